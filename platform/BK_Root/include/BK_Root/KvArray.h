// KvArray<T>: the platform's growable array, with a shared copy-on-write buffer.
#pragma once

#include <BK_Alloc/KvAlloc.h>
#include <BK_Root/KvError.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <initializer_list>
#include <new>
#include <utility>

/// A growable array of T. Copies share one reference-counted buffer; the first change through a
/// copy gives it a buffer of its own. Indexes out of range throw KvError_InvalidIndex; growth
/// that finds no memory throws KvError(eOutOfMemory) and leaves the array as it was.
template <class T>
class KvArray {
public:
    using value_type = T;
    using size_type = int32_t;
    using iterator = T*;
    using const_iterator = const T*;

    KvArray() = default;
    /// An empty array with room for `physicalLength` elements.
    explicit KvArray(int32_t physicalLength, int32_t growLength = 8)
        : m_growLength(growLength) {
        reserve(physicalLength);
    }
    KvArray(std::initializer_list<T> items) {
        reserve(int32_t(items.size()));
        for (const T& v : items)
            append(v);
    }
    KvArray(const KvArray& o)
        : m_buf(o.m_buf)
        , m_growLength(o.m_growLength) {
        if (m_buf)
            m_buf->refs.fetch_add(1);
    }
    KvArray(KvArray&& o) noexcept
        : m_buf(o.m_buf)
        , m_growLength(o.m_growLength) {
        o.m_buf = nullptr;
    }
    ~KvArray() { drop(m_buf); }

    KvArray& operator=(const KvArray& o) {
        if (m_buf != o.m_buf) {
            if (o.m_buf)
                o.m_buf->refs.fetch_add(1);
            drop(m_buf);
            m_buf = o.m_buf;
        }
        m_growLength = o.m_growLength;
        return *this;
    }
    KvArray& operator=(KvArray&& o) noexcept {
        if (this != &o) {
            drop(m_buf);
            m_buf = o.m_buf;
            m_growLength = o.m_growLength;
            o.m_buf = nullptr;
        }
        return *this;
    }

    int32_t size() const { return m_buf ? m_buf->length : 0; }
    int32_t length() const { return size(); }
    int32_t logicalLength() const { return size(); }
    int32_t physicalLength() const { return m_buf ? m_buf->capacity : 0; }
    bool isEmpty() const { return size() == 0; }
    /// True when this array shares its buffer with another (a test aid).
    bool isShared() const { return m_buf && m_buf->refs.load() > 1; }

    const T& operator[](int32_t i) const { return data()[checked(i)]; }
    T& operator[](int32_t i) { return mutableData()[checked(i)]; }
    const T& at(int32_t i) const { return (*this)[i]; }
    T& at(int32_t i) { return (*this)[i]; }
    const T& getAt(int32_t i) const { return (*this)[i]; }
    KvArray& setAt(int32_t i, const T& v) {
        (*this)[i] = v;
        return *this;
    }
    const T& first() const { return (*this)[0]; }
    T& first() { return (*this)[0]; }
    const T& last() const { return (*this)[size() - 1]; }
    T& last() { return (*this)[size() - 1]; }

    const T* asArrayPtr() const { return data(); }
    const T* getPtr() const { return data(); }
    T* asArrayPtr() { return mutableData(); }
    const_iterator begin() const { return data(); }
    const_iterator end() const { return data() + size(); }
    iterator begin() { return mutableData(); }
    iterator end() { return mutableData() + size(); }

    /// Appends v; returns its index.
    int32_t append(const T& v) {
        T copy(v); // v may live in this array's buffer
        prepareGrow(size() + 1);
        ::new (m_buf->items() + m_buf->length) T(std::move(copy));
        return m_buf->length++;
    }
    int32_t append(T&& v) {
        T moved(std::move(v));
        prepareGrow(size() + 1);
        ::new (m_buf->items() + m_buf->length) T(std::move(moved));
        return m_buf->length++;
    }
    KvArray& append(const KvArray& other) {
        const KvArray keep(other);
        reserve(size() + keep.size());
        for (const T& v : keep)
            append(v);
        return *this;
    }
    void push_back(const T& v) { append(v); }
    KvArray& insertAt(int32_t index, const T& v) {
        if (index < 0 || index > size())
            throw KvError_InvalidIndex();
        append(v);
        std::rotate(begin() + index, end() - 1, end());
        return *this;
    }
    KvArray& removeAt(int32_t index) {
        checked(index);
        T* items = mutableData();
        std::move(items + index + 1, items + size(), items + index);
        items[size() - 1].~T();
        --m_buf->length;
        return *this;
    }
    KvArray& removeFirst() { return removeAt(0); }
    KvArray& removeLast() { return removeAt(size() - 1); }
    /// Removes the first element equal to v; returns true when one was found.
    bool remove(const T& v) {
        int32_t index;
        if (!find(v, index))
            return false;
        removeAt(index);
        return true;
    }
    bool contains(const T& v) const {
        int32_t index;
        return find(v, index);
    }
    bool find(const T& v, int32_t& index, int32_t start = 0) const {
        for (int32_t i = std::max(start, 0); i < size(); ++i) {
            if (data()[i] == v) {
                index = i;
                return true;
            }
        }
        return false;
    }
    void clear() { resize(0); }
    void resize(int32_t n) { resize(n, T()); }
    void resize(int32_t n, const T& fill) {
        if (n < 0)
            throw KvError_InvalidIndex();
        if (n == size())
            return;
        if (n < size()) {
            T* items = mutableData();
            for (int32_t i = n; i < size(); ++i)
                items[i].~T();
            m_buf->length = n;
            return;
        }
        const T copy(fill);
        prepareGrow(n);
        while (m_buf->length < n) {
            ::new (m_buf->items() + m_buf->length) T(copy);
            ++m_buf->length;
        }
    }
    KvArray& setLogicalLength(int32_t n) {
        resize(n);
        return *this;
    }
    /// Makes room for n elements without changing the length.
    void reserve(int32_t n) {
        if (n > physicalLength() || isShared())
            reallocate(std::max(n, size()));
    }
    KvArray& setPhysicalLength(int32_t n) {
        if (n < size())
            resize(n);
        reallocate(n);
        return *this;
    }
    KvArray& setGrowLength(int32_t n) {
        m_growLength = n;
        return *this;
    }
    friend bool operator==(const KvArray& a, const KvArray& b) {
        return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin());
    }

private:
    struct alignas(16) Buffer {
        std::atomic<int32_t> refs;
        int32_t length;
        int32_t capacity;
        T* items() { return reinterpret_cast<T*>(this + 1); }
    };

    const T* data() const { return m_buf ? m_buf->items() : nullptr; }
    T* mutableData() {
        if (isShared())
            reallocate(physicalLength());
        return m_buf ? m_buf->items() : nullptr;
    }
    int32_t checked(int32_t i) const {
        if (i < 0 || i >= size())
            throw KvError_InvalidIndex();
        return i;
    }
    void prepareGrow(int32_t needed) {
        if (needed <= physicalLength() && !isShared())
            return;
        int32_t capacity = physicalLength();
        if (needed > capacity) {
            const int32_t step = m_growLength > 0 ? m_growLength : std::max(capacity / 2, 8);
            capacity = std::max(needed, capacity + std::max(step, capacity / 2));
        }
        reallocate(capacity);
    }
    // A buffer of its own with room for `capacity` (>= size()) elements.
    void reallocate(int32_t capacity) {
        const int32_t n = size();
        if (capacity < n)
            capacity = n;
        if (capacity == 0) {
            drop(m_buf);
            m_buf = nullptr;
            return;
        }
        void* block = kvrxAlloc(sizeof(Buffer) + sizeof(T) * size_t(capacity));
        if (!block)
            throw KvError(eOutOfMemory);
        Buffer* fresh = ::new (block) Buffer{{1}, 0, capacity};
        const bool shared = isShared();
        try {
            for (int32_t i = 0; i < n; ++i) {
                if (shared)
                    ::new (fresh->items() + i) T(m_buf->items()[i]);
                else
                    ::new (fresh->items() + i) T(std::move(m_buf->items()[i]));
                fresh->length = i + 1;
            }
        } catch (...) {
            drop(fresh);
            throw;
        }
        drop(m_buf);
        m_buf = fresh;
    }
    static void drop(Buffer* buf) {
        if (!buf || buf->refs.fetch_sub(1) != 1)
            return;
        for (int32_t i = 0; i < buf->length; ++i)
            buf->items()[i].~T();
        buf->~Buffer();
        kvrxFree(buf);
    }

    Buffer* m_buf = nullptr;
    int32_t m_growLength = 8;
};
