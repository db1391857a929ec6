// KvArray<T>: the platform's growable array, with a shared copy-on-write buffer.
#pragma once

#include <BK_Alloc/KvAlloc.h>
#include <BK_Root/BK_RootExport.h>
#include <BK_Root/KvError.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <new>
#include <type_traits>
#include <utility>

/// The header of an array buffer; the elements follow it. Every empty array without a buffer of
/// its own refers to the one shared empty buffer, which is never written and never freed.
struct KvArrayBuffer {
    std::atomic<int32_t> m_nRefCounter;
    int32_t m_nGrowBy;
    int32_t m_nPhysicalLength;
    int32_t m_nLength;

    static BK_ROOT_EXPORT KvArrayBuffer g_empty_array_buffer;
};
static_assert(sizeof(KvArrayBuffer) == 16, "elements start 16 bytes after the header");

/// A growable array of T, one buffer pointer wide. Copies share one reference-counted buffer;
/// the first change through a copy gives it a buffer of its own. Indexes out of range throw
/// KvError_InvalidIndex; growth that finds no memory throws KvError(eOutOfMemory) and leaves the
/// array as it was. Elements are destroyed last to first.
template <class T>
class KvArray {
    static_assert(alignof(T) <= 16, "elements are aligned to the buffer header");

public:
    using value_type = T;
    using size_type = int32_t;
    using iterator = T*;
    using const_iterator = const T*;

    KvArray() noexcept = default;
    /// An empty array with room for `physicalLength` elements, growing by `growLength` (0: by
    /// half its size, at least 8).
    explicit KvArray(int32_t physicalLength, int32_t growLength = 0) {
        reallocate(std::max(physicalLength, 0), growLength);
    }
    KvArray(std::initializer_list<T> items) {
        reserve(int32_t(items.size()));
        for (const T& v : items)
            append(v);
    }
    /// The bytes of a buffer that holds `count` elements.
    static constexpr size_t bufferBytes(int32_t count) {
        return sizeof(KvArrayBuffer) + sizeof(T) * size_t(count);
    }
    /// An array of the `count` values copied into a buffer laid out at `block`, which holds
    /// bufferBytes(count) bytes aligned for T and is given back through kvrxFree with the last
    /// reference (a block of its own, or a part of a kvrxAllocParts block). With no values the
    /// array takes the shared empty buffer and `block` stays unused.
    static KvArray placed(void* block, const T* values, int32_t count) noexcept {
        static_assert(std::is_trivially_copyable_v<T>, "placed arrays copy their values bytewise");
        KvArray array;
        if (count <= 0)
            return array;
        KvArrayBuffer* buffer = ::new (block) KvArrayBuffer{{1}, 0, count, count};
        std::memcpy(static_cast<void*>(items(buffer)), values, sizeof(T) * size_t(count));
        array.m_buf = buffer;
        return array;
    }
    KvArray(const KvArray& o) noexcept
        : m_buf(o.m_buf) {
        addRef(m_buf);
    }
    KvArray(KvArray&& o) noexcept
        : m_buf(o.m_buf) {
        o.m_buf = empty();
    }
    ~KvArray() { drop(m_buf); }

    KvArray& operator=(const KvArray& o) noexcept {
        if (m_buf != o.m_buf) {
            addRef(o.m_buf);
            drop(m_buf);
            m_buf = o.m_buf;
        }
        return *this;
    }
    KvArray& operator=(KvArray&& o) noexcept {
        if (this != &o) {
            drop(m_buf);
            m_buf = o.m_buf;
            o.m_buf = empty();
        }
        return *this;
    }

    int32_t size() const { return m_buf->m_nLength; }
    int32_t length() const { return size(); }
    int32_t logicalLength() const { return size(); }
    int32_t physicalLength() const { return m_buf->m_nPhysicalLength; }
    bool isEmpty() const { return size() == 0; }
    /// True when this array shares its buffer with another (a test aid).
    bool isShared() const { return m_buf != empty() && m_buf->m_nRefCounter.load() > 1; }
    /// True while the array refers to the shared empty buffer.
    bool usesEmptyBuffer() const { return m_buf == empty(); }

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
    /// The last element for writing (the buffer is made the array's own first).
    T& last() { return (*this)[size() - 1]; }

    const T* asArrayPtr() const { return data(); }
    const T* getPtr() const { return data(); }
    T* asArrayPtr() { return mutableData(); }
    const_iterator begin() const { return data(); }
    const_iterator end() const { return data() + size(); }
    iterator begin() { return mutableData(); }
    iterator end() { return mutableData() + size(); }

    /// Appends v; returns its index. A shared buffer is copied first.
    int32_t append(const T& v) {
        T copy(v); // v may live in this array's buffer
        prepareGrow(size() + 1);
        ::new (m_buf_items() + m_buf->m_nLength) T(std::move(copy));
        return m_buf->m_nLength++;
    }
    int32_t append(T&& v) {
        T moved(std::move(v));
        prepareGrow(size() + 1);
        ::new (m_buf_items() + m_buf->m_nLength) T(std::move(moved));
        return m_buf->m_nLength++;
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
        return removeRange(index, index + 1);
    }
    /// Removes the elements from `from` up to, not including, `to`; the rest moves down and the
    /// freed places are destroyed last to first.
    KvArray& removeRange(int32_t from, int32_t to) {
        if (from < 0 || to < from || to > size())
            throw KvError_InvalidIndex();
        if (from == to)
            return *this;
        T* items = mutableData();
        std::move(items + to, items + size(), items + from);
        shrinkTo(size() - (to - from));
        return *this;
    }
    /// Removes [first, last) of this array's elements; returns the position after the removed
    /// range.
    iterator erase(iterator first, iterator last) {
        const int32_t from = int32_t(first - items(m_buf));
        removeRange(from, int32_t(last - items(m_buf)));
        return begin() + from;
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
            mutableData();
            shrinkTo(n);
            return;
        }
        const T copy(fill);
        prepareGrow(n);
        while (m_buf->m_nLength < n) {
            ::new (m_buf_items() + m_buf->m_nLength) T(copy);
            ++m_buf->m_nLength;
        }
    }
    KvArray& setLogicalLength(int32_t n) {
        resize(n);
        return *this;
    }
    /// Makes room for n elements without changing the length.
    void reserve(int32_t n) {
        if (n > physicalLength() || isShared())
            reallocate(std::max(n, size()), m_buf->m_nGrowBy);
    }
    KvArray& setPhysicalLength(int32_t n) {
        if (n < size())
            resize(n);
        reallocate(n, m_buf->m_nGrowBy);
        return *this;
    }
    /// The growth step (0: by half the size, at least 8); kept in the array's own buffer.
    KvArray& setGrowLength(int32_t n) {
        if (m_buf == empty() || isShared())
            reallocate(physicalLength(), n, true);
        m_buf->m_nGrowBy = n;
        return *this;
    }
    int32_t growLength() const { return m_buf->m_nGrowBy; }
    friend bool operator==(const KvArray& a, const KvArray& b) {
        return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin());
    }

private:
    static KvArrayBuffer* empty() { return &KvArrayBuffer::g_empty_array_buffer; }
    static T* items(KvArrayBuffer* buf) { return reinterpret_cast<T*>(buf + 1); }
    T* m_buf_items() const { return items(m_buf); }
    const T* data() const { return items(m_buf); }
    T* mutableData() {
        if (isShared())
            reallocate(physicalLength(), m_buf->m_nGrowBy);
        return items(m_buf);
    }
    int32_t checked(int32_t i) const {
        if (i < 0 || i >= size())
            throw KvError_InvalidIndex();
        return i;
    }
    // Destroys the elements from n on, last to first (the buffer is the array's own).
    void shrinkTo(int32_t n) {
        T* base = items(m_buf);
        while (m_buf->m_nLength > n) {
            --m_buf->m_nLength;
            base[m_buf->m_nLength].~T();
        }
    }
    void prepareGrow(int32_t needed) {
        if (needed <= physicalLength() && !isShared() && m_buf != empty())
            return;
        int32_t capacity = physicalLength();
        if (needed > capacity) {
            const int32_t growBy = m_buf->m_nGrowBy;
            const int32_t step = growBy > 0 ? growBy : std::max(capacity / 2, 8);
            capacity = std::max(needed, capacity + std::max(step, capacity / 2));
        }
        reallocate(capacity, m_buf->m_nGrowBy);
    }
    // A buffer of its own with room for `capacity` (>= size()) elements. An array left with no
    // elements and no room goes back to the shared empty buffer unless `keep` asks for a buffer.
    void reallocate(int32_t capacity, int32_t growBy, bool keep = false) {
        const int32_t n = size();
        if (capacity < n)
            capacity = n;
        if (capacity == 0 && !keep) {
            drop(m_buf);
            m_buf = empty();
            return;
        }
        void* block = kvrxAlloc(sizeof(KvArrayBuffer) + sizeof(T) * size_t(capacity));
        if (!block)
            throw KvError(eOutOfMemory);
        KvArrayBuffer* fresh = ::new (block) KvArrayBuffer{{1}, growBy, capacity, 0};
        const bool shared = m_buf == empty() || m_buf->m_nRefCounter.load() > 1;
        try {
            for (int32_t i = 0; i < n; ++i) {
                if (shared)
                    ::new (items(fresh) + i) T(items(m_buf)[i]);
                else
                    ::new (items(fresh) + i) T(std::move(items(m_buf)[i]));
                fresh->m_nLength = i + 1;
            }
        } catch (...) {
            drop(fresh);
            throw;
        }
        drop(m_buf);
        m_buf = fresh;
    }
    static void addRef(KvArrayBuffer* buf) noexcept {
        if (buf != empty())
            buf->m_nRefCounter.fetch_add(1);
    }
    static void drop(KvArrayBuffer* buf) noexcept {
        if (buf == empty() || buf->m_nRefCounter.fetch_sub(1) != 1)
            return;
        T* base = items(buf);
        for (int32_t i = buf->m_nLength; i-- > 0;)
            base[i].~T();
        buf->~KvArrayBuffer();
        kvrxFree(buf);
    }

    KvArrayBuffer* m_buf = empty();
};
