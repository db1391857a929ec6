// KvRxObjectImpl<T>: the reference-counted concrete type of a runtime object class.
#pragma once

#include <BK_Alloc/KvAlloc.h>
#include <BK_Root/KvSmartPtr.h>

#include <atomic>
#include <cstdint>
#include <new>
#include <utility>

/// Adds an atomic 32-bit reference count to T. The count is 1 once the object is built; the
/// release that takes it from 1 to 0 destroys the object and frees its block with kvrxFree.
template <class T, class TInterface = T>
class KvRxObjectImpl : public T {
public:
    template <class... Args>
    explicit KvRxObjectImpl(Args&&... args)
        : T(std::forward<Args>(args)...) {
        // Not shared yet: a plain store, no locked exchange.
        m_nRefCounter.store(1, std::memory_order_relaxed);
    }
    ~KvRxObjectImpl() override = default;

    void addRef() override { m_nRefCounter.fetch_add(1); }
    void release() override {
        if (m_nRefCounter.fetch_sub(1) == 1)
            delete this;
    }
    int32_t numRefs() const override { return m_nRefCounter.load(); }

    /// A new object with one reference (owned by the result). Allocation follows the platform's
    /// rule: without memory and no new-handler std::bad_alloc; with a handler, the handler is
    /// called once and the result is empty.
    template <class... Args>
    static KvSmartPtr<TInterface> createObject(Args&&... args) {
        void* block = kvrxAllocOrNewHandler(sizeof(KvRxObjectImpl));
        if (!block)
            return KvSmartPtr<TInterface>();
        return constructIn(block, std::forward<Args>(args)...);
    }

    /// A new object with one reference (owned by the result), never empty: the memory comes from
    /// the standard allocation loop (retried while a new-handler is installed, std::bad_alloc
    /// when none is).
    template <class... Args>
    static KvSmartPtr<TInterface> newObject(Args&&... args) {
        return constructIn(kvrxAllocOrThrow(sizeof(KvRxObjectImpl)), std::forward<Args>(args)...);
    }

    static void* operator new(size_t size) {
        void* block = kvrxAlloc(size);
        if (!block)
            throw std::bad_alloc();
        return block;
    }
    static void operator delete(void* block) { kvrxFree(block); }
    static void* operator new(size_t, void* place) { return place; }
    static void operator delete(void*, void*) {}

private:
    // Constructs the object in `block`, which goes back to the allocator when construction throws.
    template <class... Args>
    static KvSmartPtr<TInterface> constructIn(void* block, Args&&... args) {
        KvRxObjectImpl* obj;
        try {
            obj = ::new (block) KvRxObjectImpl(std::forward<Args>(args)...);
        } catch (...) {
            kvrxFree(block);
            throw;
        }
        return KvSmartPtr<TInterface>(static_cast<TInterface*>(obj), kKvRxObjAttach);
    }

    std::atomic<int32_t> m_nRefCounter{0};
};

/// A runtime object that is never counted: addRef and release do nothing (static instances).
template <class T>
class KvRxStaticObject : public T {
public:
    template <class... Args>
    explicit KvRxStaticObject(Args&&... args)
        : T(std::forward<Args>(args)...) {}
    void addRef() override {}
    void release() override {}
};
