// Holders of reference-counted runtime objects: KvRxObjectPtr and KvSmartPtr<T>.
#pragma once

#include <BK_Root/KvError.h>
#include <BK_Root/KvRxObject.h>

#include <cstddef>
#include <type_traits>
#include <utility>

template <class T>
class KvSmartPtr;

/// What KvRxObjectPtr and KvSmartPtr<T> do with the one reference they hold to a T, or nothing.
template <class T>
class KvRxRefHolder {
public:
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

protected:
    KvRxRefHolder() = default;
    /// Holds p without taking a reference.
    explicit KvRxRefHolder(T* p)
        : m_p(p) {}
    KvRxRefHolder(const KvRxRefHolder&) = delete;
    KvRxRefHolder& operator=(const KvRxRefHolder&) = delete;
    ~KvRxRefHolder() { release(); }

    /// Takes a reference to p, then releases the one held.
    void assign(T* p) {
        if (p)
            p->addRef();
        release();
        m_p = p;
    }
    /// Takes o's pointer and reference, leaving o empty.
    void take(KvRxRefHolder& o) noexcept {
        if (this != &o) {
            release();
            m_p = o.m_p;
            o.m_p = nullptr;
        }
    }

    T* m_p = nullptr;
};

/// Holds one reference to a KvRxObject, or nothing. Made from a plain pointer it takes a
/// reference; with kKvRxObjAttach it adopts the caller's. Destroying or emptying releases.
class KvRxObjectPtr : public KvRxRefHolder<KvRxObject> {
public:
    KvRxObjectPtr() = default;
    KvRxObjectPtr(std::nullptr_t) {}
    KvRxObjectPtr(const KvRxObject* p)
        : KvRxRefHolder(const_cast<KvRxObject*>(p)) {
        if (m_p)
            m_p->addRef();
    }
    KvRxObjectPtr(const KvRxObject* p, KvRxObjMod)
        : KvRxRefHolder(const_cast<KvRxObject*>(p)) {}
    KvRxObjectPtr(const KvRxObjectPtr& o)
        : KvRxObjectPtr(o.m_p) {}
    KvRxObjectPtr(KvRxObjectPtr&& o) noexcept
        : KvRxRefHolder(o.detach()) {}
    template <class T>
    KvRxObjectPtr(const KvSmartPtr<T>& o);

    KvRxObjectPtr& operator=(const KvRxObjectPtr& o) {
        if (this != &o)
            assign(o.m_p);
        return *this;
    }
    KvRxObjectPtr& operator=(KvRxObjectPtr&& o) noexcept {
        take(o);
        return *this;
    }
    KvRxObjectPtr& operator=(const KvRxObject* p) {
        assign(const_cast<KvRxObject*>(p));
        return *this;
    }
    KvRxObjectPtr& operator=(std::nullptr_t) {
        release();
        return *this;
    }

    friend bool operator==(const KvRxObjectPtr& a, const KvRxObjectPtr& b) {
        return a.m_p == b.m_p;
    }
    friend bool operator==(const KvRxObjectPtr& a, const KvRxObject* b) { return a.m_p == b; }
};

/// Holds one reference to an object of class T (which has a static desc()), or nothing.
/// - From a T pointer: takes a reference. With kKvRxObjAttach: adopts the caller's reference.
/// - From any KvRxObject pointer (interface-testing): null gives an empty holder without a
///   query; otherwise the object's queryX(T::desc()) answer is adopted, and a null answer throws
///   KvError_NotThatKindOfClass(object's isA(), T::desc()).
template <class T>
class KvSmartPtr : public KvRxRefHolder<T> {
    using Holder = KvRxRefHolder<T>;

public:
    using Holder::release;

    KvSmartPtr() = default;
    KvSmartPtr(std::nullptr_t) {}
    template <class U>
    requires std::is_base_of_v<T, U> KvSmartPtr(const U* p)
        : Holder(const_cast<U*>(p)) {
        if (m_p)
            m_p->addRef();
    }
    template <class U>
    requires std::is_base_of_v<T, U> KvSmartPtr(const U* p, KvRxObjMod)
        : Holder(const_cast<U*>(p)) {}
    KvSmartPtr(const KvRxObject* p) requires(!std::is_same_v<T, KvRxObject>) { internalQuery(p); }
    KvSmartPtr(const KvRxObjectPtr& p) requires(!std::is_same_v<T, KvRxObject>) {
        internalQuery(p.get());
    }
    KvSmartPtr(const KvSmartPtr& o)
        : KvSmartPtr(o.m_p) {}
    KvSmartPtr(KvSmartPtr&& o) noexcept
        : Holder(o.detach()) {}
    template <class U>
    requires std::is_base_of_v<T, U> KvSmartPtr(KvSmartPtr<U>&& o)
    noexcept
        : Holder(o.detach()) {}
    template <class U>
    requires std::is_base_of_v<T, U> KvSmartPtr(const KvSmartPtr<U>& o)
        : KvSmartPtr(o.get()) {}
    /// Interface-testing construction from a holder of an unrelated class.
    template <class U>
    requires(!std::is_base_of_v<T, U> &&
             !std::is_same_v<T, KvRxObject>) explicit KvSmartPtr(const KvSmartPtr<U>& o) {
        internalQuery(o.get());
    }

    KvSmartPtr& operator=(const KvSmartPtr& o) {
        if (this != &o)
            this->assign(o.m_p);
        return *this;
    }
    KvSmartPtr& operator=(KvSmartPtr&& o) noexcept {
        this->take(o);
        return *this;
    }
    template <class U>
    requires std::is_base_of_v<T, U> KvSmartPtr& operator=(const U* p) {
        this->assign(const_cast<U*>(p));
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

    template <class U>
    friend bool operator==(const KvSmartPtr& a, const KvSmartPtr<U>& b) {
        return static_cast<const KvRxObject*>(a.get()) == static_cast<const KvRxObject*>(b.get());
    }
    friend bool operator==(const KvSmartPtr& a, const T* b) { return a.m_p == b; }

private:
    using Holder::m_p;

    void internalQuery(const KvRxObject* p) {
        if (!p)
            return;
        KvRxObject* answer = p->queryX(T::desc());
        if (!answer)
            throw KvError_NotThatKindOfClass(p->isA(), T::desc());
        m_p = static_cast<T*>(answer);
    }
};

template <class T>
KvRxObjectPtr::KvRxObjectPtr(const KvSmartPtr<T>& o)
    : KvRxObjectPtr(o.get()) {}
