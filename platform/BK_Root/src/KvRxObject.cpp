// KvRxObject: the base operations every runtime object inherits.
#include <BK_Root/KvRxObject.h>

#include <BK_Root/KvError.h>
#include <BK_Root/KvRxClass.h>

KvRxObject::~KvRxObject() = default;

KvRxClass* KvRxObject::desc() {
    static KvRxClass* s_desc = kvrxBuiltinClass(u"KvRxObject", nullptr);
    return s_desc;
}

KvRxObject* KvRxObject::queryX(const KvRxClass* pClass) const {
    return kvrxQueryX(this, pClass);
}

KvRxObject* KvRxObject::x(const KvRxClass* pClass) const {
    KvRxObject* answer = queryX(pClass);
    if (!answer)
        throw KvError_NotThatKindOfClass(isA(), pClass);
    return answer;
}

KvRxClass* KvRxObject::isA() const {
    return KvRxObject::desc();
}

int32_t KvRxObject::numRefs() const {
    return 1;
}

KvRxObjectPtr KvRxObject::clone() const {
    KvRxClass* cls = isA();
    KvRxObjectPtr copy = cls ? cls->create() : KvRxObjectPtr();
    if (copy)
        copy->copyFrom(this);
    return copy;
}

void KvRxObject::copyFrom(const KvRxObject*) {
    throw KvError(eNotApplicable);
}

KvRx::Ordering KvRxObject::comparedTo(const KvRxObject* pOther) const {
    return pOther == this ? KvRx::kEqual : KvRx::kNotOrderable;
}

bool KvRxObject::isEqualTo(const KvRxObject* pOther) const {
    return comparedTo(pOther) == KvRx::kEqual;
}

bool KvRxObject::isKindOf(const KvRxClass* pClass) const {
    const KvRxClass* cls = isA();
    return cls && pClass && cls->isDerivedFrom(pClass);
}
