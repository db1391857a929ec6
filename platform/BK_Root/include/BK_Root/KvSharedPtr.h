// KvSharedPtr<T>: a shared owner of a plain (not runtime) object, count in its own block.
#pragma once

#include <BK_Alloc/KvAlloc.h>

#include <atomic>
#include <cstdint>
#include <new>
#include <type_traits>
#include <utility>

/// Owns T together with other holders; the last holder deletes T (through T's virtual
/// destructor, so a holder of a base may own a derived object). The count starts at 1.
template <class T>
class KvSharedPtr {
public:
    KvSharedPtr() = default;
    KvSharedPtr(std::nullptr_t) {}
    /// Takes ownership of p (which must come from new).
    template <class U>
    requires std::is_convertible_v<U*, T*>
    explicit KvSharedPtr(U* p) { reset(p); }
    KvSharedPtr(const KvSharedPtr& o)
        : m_p(o.m_p)
        , m_refs(o.m_refs) {
        addRef();
    }
    KvSharedPtr(KvSharedPtr&& o) noexcept
        : m_p(o.m_p)
        , m_refs(o.m_refs) {
        o.m_p = nullptr;
        o.m_refs = nullptr;
    }
    template <class U>
    requires std::is_convertible_v<U*, T*> KvSharedPtr(const KvSharedPtr<U>& o)
        : m_p(o.m_p)
        , m_refs(o.m_refs) {
        addRef();
    }
    ~KvSharedPtr() { drop(); }

    KvSharedPtr& operator=(const KvSharedPtr& o) {
        if (this != &o) {
            KvSharedPtr tmp(o);
            swap(tmp);
        }
        return *this;
    }
    KvSharedPtr& operator=(KvSharedPtr&& o) noexcept {
        if (this != &o) {
            KvSharedPtr tmp(std::move(o));
            swap(tmp);
        }
        return *this;
    }
    KvSharedPtr& operator=(std::nullptr_t) {
        drop();
        return *this;
    }

    /// Replaces the owned object with p (owned from now on; null empties).
    template <class U = T>
    void reset(U* p = nullptr) {
        drop();
        if (!p)
            return;
        void* block = kvrxAlloc(sizeof(std::atomic<int32_t>));
        if (!block) {
            delete p;
            throw std::bad_alloc();
        }
        m_refs = ::new (block) std::atomic<int32_t>(1);
        m_p = p;
    }
    void swap(KvSharedPtr& o) noexcept {
        std::swap(m_p, o.m_p);
        std::swap(m_refs, o.m_refs);
    }

    T* get() const { return m_p; }
    T* operator->() const { return m_p; }
    T& operator*() const { return *m_p; }
    bool isNull() const { return m_p == nullptr; }
    explicit operator bool() const { return m_p != nullptr; }
    int32_t numRefs() const { return m_refs ? m_refs->load() : 0; }
    friend bool operator==(const KvSharedPtr& a, const KvSharedPtr& b) { return a.m_p == b.m_p; }

private:
    template <class U>
    friend class KvSharedPtr;
    void addRef() {
        if (m_refs)
            m_refs->fetch_add(1);
    }
    void drop() {
        if (m_refs && m_refs->fetch_sub(1) == 1) {
            delete m_p;
            m_refs->~atomic();
            kvrxFree(m_refs);
        }
        m_p = nullptr;
        m_refs = nullptr;
    }
    T* m_p = nullptr;
    std::atomic<int32_t>* m_refs = nullptr;
};
