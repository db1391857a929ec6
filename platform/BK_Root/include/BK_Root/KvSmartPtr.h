// Holders of reference-counted runtime objects: KvRxObjectPtr and KvSmartPtr<T>.
#pragma once

#include <BK_Root/KvError.h>
#include <BK_Root/KvRxObject.h>

#include <cstddef>
#include <type_traits>
#include <utility>

template <class T>
class KvSmartPtr;

/// Holds one reference to a KvRxObject, or nothing. Made from a plain pointer it takes a
/// reference; with kKvRxObjAttach it adopts the caller's. Destroying or emptying releases.
class KvRxObjectPtr {
public:
    KvRxObjectPtr() = default;
    KvRxObjectPtr(std::nullptr_t) {}
    KvRxObjectPtr(const KvRxObject* p)
        : m_p(const_cast<KvRxObject*>(p)) {
        if (m_p)
            m_p->addRef();
    }
    KvRxObjectPtr(const KvRxObject* p, KvRxObjMod)
        : m_p(const_cast<KvRxObject*>(p)) {}
    KvRxObjectPtr(const KvRxObjectPtr& o)
        : KvRxObjectPtr(o.m_p) {}
    KvRxObjectPtr(KvRxObjectPtr&& o) noexcept
        : m_p(o.m_p) {
        o.m_p = nullptr;
    }
    template <class T>
    KvRxObjectPtr(const KvSmartPtr<T>& o);
    ~KvRxObjectPtr() { release(); }

    KvRxObjectPtr& operator=(const KvRxObjectPtr& o) {
        if (this != &o)
            *this = o.m_p;
        return *this;
    }
    KvRxObjectPtr& operator=(KvRxObjectPtr&& o) noexcept {
        if (this != &o) {
            release();
            m_p = o.m_p;
            o.m_p = nullptr;
        }
        return *this;
    }
    KvRxObjectPtr& operator=(const KvRxObject* p) {
        if (p)
            const_cast<KvRxObject*>(p)->addRef();
        release();
        m_p = const_cast<KvRxObject*>(p);
        return *this;
    }
    KvRxObjectPtr& operator=(std::nullptr_t) {
        release();
        return *this;
    }

    /// Adopts a reference the caller owns (no addRef); the previous one is released.
    void attach(const KvRxObject* p) {
        release();
        m_p = const_cast<KvRxObject*>(p);
    }
    /// Hands the pointer and its reference to the caller; the holder is left empty.
    KvRxObject* detach() {
        KvRxObject* p = m_p;
        m_p = nullptr;
        return p;
    }
    /// Releases the held reference, if any.
    void release() {
        if (m_p) {
            KvRxObject* p = m_p;
            m_p = nullptr;
            p->release();
        }
    }

    KvRxObject* get() const { return m_p; }
    KvRxObject* operator->() const { return m_p; }
    KvRxObject& operator*() const { return *m_p; }
    bool isNull() const { return m_p == nullptr; }
    explicit operator bool() const { return m_p != nullptr; }
    friend bool operator==(const KvRxObjectPtr& a, const KvRxObjectPtr& b) {
        return a.m_p == b.m_p;
    }
    friend bool operator==(const KvRxObjectPtr& a, const KvRxObject* b) { return a.m_p == b; }

private:
    KvRxObject* m_p = nullptr;
};

/// Holds one reference to an object of class T (which has a static desc()), or nothing.
/// - From a T pointer: takes a reference. With kKvRxObjAttach: adopts the caller's reference.
/// - From any KvRxObject pointer (interface-testing): null gives an empty holder without a
///   query; otherwise the object's queryX(T::desc()) answer is adopted, and a null answer throws
///   KvError_NotThatKindOfClass(object's isA(), T::desc()).
template <class T>
class KvSmartPtr {
public:
    KvSmartPtr() = default;
    KvSmartPtr(std::nullptr_t) {}
    template <class U>
    requires std::is_base_of_v<T, U> KvSmartPtr(const U* p)
        : m_p(const_cast<U*>(p)) {
        if (m_p)
            m_p->addRef();
    }
    template <class U>
    requires std::is_base_of_v<T, U> KvSmartPtr(const U* p, KvRxObjMod)
        : m_p(const_cast<U*>(p)) {}
    KvSmartPtr(const KvRxObject* p) requires(!std::is_same_v<T, KvRxObject>) { internalQuery(p); }
    KvSmartPtr(const KvRxObjectPtr& p) requires(!std::is_same_v<T, KvRxObject>) {
        internalQuery(p.get());
    }
    KvSmartPtr(const KvSmartPtr& o)
        : KvSmartPtr(o.m_p) {}
    KvSmartPtr(KvSmartPtr&& o) noexcept
        : m_p(o.m_p) {
        o.m_p = nullptr;
    }
    template <class U>
    requires std::is_base_of_v<T, U> KvSmartPtr(KvSmartPtr<U>&& o)
    noexcept
        : m_p(o.detach()) {}
    template <class U>
    requires std::is_base_of_v<T, U> KvSmartPtr(const KvSmartPtr<U>& o)
        : KvSmartPtr(o.get()) {}
    /// Interface-testing construction from a holder of an unrelated class.
    template <class U>
    requires(!std::is_base_of_v<T, U> &&
             !std::is_same_v<T, KvRxObject>) explicit KvSmartPtr(const KvSmartPtr<U>& o) {
        internalQuery(o.get());
    }
    ~KvSmartPtr() { release(); }

    KvSmartPtr& operator=(const KvSmartPtr& o) {
        if (this != &o)
            assign(o.m_p);
        return *this;
    }
    KvSmartPtr& operator=(KvSmartPtr&& o) noexcept {
        if (this != &o) {
            release();
            m_p = o.m_p;
            o.m_p = nullptr;
        }
        return *this;
    }
    template <class U>
    requires std::is_base_of_v<T, U> KvSmartPtr& operator=(const U* p) {
        assign(const_cast<U*>(p));
        return *this;
    }
    KvSmartPtr& operator=(const KvRxObject* p) requires(!std::is_same_v<T, KvRxObject>) {
        KvSmartPtr tmp(p);
        *this = std::move(tmp);
        return *this;
    }
    KvSmartPtr& operator=(std::nullptr_t) {
        release();
        return *this;
    }

    /// Adopts a reference the caller owns (no addRef); the previous one is released.
    void attach(const T* p) {
        release();
        m_p = const_cast<T*>(p);
    }
    /// Hands the pointer and its reference to the caller; the holder is left empty.
    T* detach() {
        T* p = m_p;
        m_p = nullptr;
        return p;
    }
    /// Releases the held reference, if any.
    void release() {
        if (m_p) {
            T* p = m_p;
            m_p = nullptr;
            p->release();
        }
    }

    T* get() const { return m_p; }
    T* operator->() const { return m_p; }
    T& operator*() const { return *m_p; }
    bool isNull() const { return m_p == nullptr; }
    explicit operator bool() const { return m_p != nullptr; }
    template <class U>
    friend bool operator==(const KvSmartPtr& a, const KvSmartPtr<U>& b) {
        return static_cast<const KvRxObject*>(a.get()) == static_cast<const KvRxObject*>(b.get());
    }
    friend bool operator==(const KvSmartPtr& a, const T* b) { return a.m_p == b; }

private:
    void assign(T* p) {
        if (p)
            p->addRef();
        release();
        m_p = p;
    }
    void internalQuery(const KvRxObject* p) {
        if (!p)
            return;
        KvRxObject* answer = p->queryX(T::desc());
        if (!answer)
            throw KvError_NotThatKindOfClass(p->isA(), T::desc());
        m_p = static_cast<T*>(answer);
    }

    T* m_p = nullptr;
};

template <class T>
KvRxObjectPtr::KvRxObjectPtr(const KvSmartPtr<T>& o)
    : KvRxObjectPtr(o.get()) {}
