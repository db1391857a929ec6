// KvRxObject: the base of every reference-counted runtime object of the platform.
#pragma once

#include <BK_Root/BK_RootExport.h>

#include <cstdint>

class KvRxClass;
class KvRxObjectPtr;
template <class T>
class KvSmartPtr;

namespace KvRx {
/// Result of comparedTo.
enum Ordering : int32_t { kLessThan = -1, kEqual = 0, kGreaterThan = 1, kNotOrderable = 2 };
} // namespace KvRx

/// Tag for holders that adopt a reference the caller already owns.
enum KvRxObjMod { kKvRxObjAttach };

/// A reference-counted runtime object. The order of the virtual operations is part of the
/// platform's interface: destructor, queryX, x, isA, addRef, release, numRefs, clone, copyFrom,
/// comparedTo, isEqualTo; derived classes append theirs after these.
class BK_ROOT_EXPORT KvRxObject {
public:
    KvRxObject() = default;
    KvRxObject(const KvRxObject&) = delete;
    KvRxObject& operator=(const KvRxObject&) = delete;
    virtual ~KvRxObject();

    /// The object as the given class, with one reference for the caller, or null when it is not
    /// of that class (or the class is null). The base answers itself for its own class and every
    /// ancestor of it, else the extension object that its class holds for the asked class.
    virtual KvRxObject* queryX(const KvRxClass* pClass) const;
    /// As queryX, but throws KvError_NotThatKindOfClass instead of answering null.
    virtual KvRxObject* x(const KvRxClass* pClass) const;
    /// The runtime class of the object's own class.
    virtual KvRxClass* isA() const;
    virtual void addRef() = 0;
    virtual void release() = 0;
    /// The current reference count; the base reports 1.
    virtual int32_t numRefs() const;
    /// A copy of the object; the base makes a new object of the same class and copies into it.
    virtual KvRxObjectPtr clone() const;
    /// Copies the state of another object; the base throws KvError 4 (not applicable).
    virtual void copyFrom(const KvRxObject* pSource);
    /// The base orders by identity of the objects.
    virtual KvRx::Ordering comparedTo(const KvRxObject* pOther) const;
    /// The base compares by identity.
    virtual bool isEqualTo(const KvRxObject* pOther) const;

    /// The runtime class "KvRxObject".
    static KvRxClass* desc();
    /// True when the object's class is pClass or derives from it.
    bool isKindOf(const KvRxClass* pClass) const;
};

/// Declares the runtime-class members of a platform class: desc, isA, queryX and cast.
#define KV_RX_DECLARE_MEMBERS(ClassName)                                                           \
public:                                                                                            \
    static KvRxClass* desc();                                                                      \
    KvRxClass* isA() const override;                                                               \
    KvRxObject* queryX(const KvRxClass* pClass) const override;                                    \
    static KvSmartPtr<ClassName> cast(const KvRxObject* pObj) {                                    \
        if (!pObj)                                                                                 \
            return KvSmartPtr<ClassName>();                                                        \
        return KvSmartPtr<ClassName>(static_cast<ClassName*>(pObj->queryX(ClassName::desc())),     \
                                     kKvRxObjAttach);                                              \
    }
