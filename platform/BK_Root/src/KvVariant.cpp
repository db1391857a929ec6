// KvVariant and KvRxVariant.
#include <BK_Root/KvVariant.h>

#include <BK_Root/KvRxClass.h>
#include <BK_Root/KvRxObjectImpl.h>

// The tag and the string are set together, so that the type names the member that was filled.
KvVariant KvVariant::fromString(const KvString& v) {
    KvVariant r;
    r.m_type = kString;
    r.m_s = v;
    return r;
}

KV_RX_DEFINE_MEMBERS(KvRxVariant, KvRxObject, u"KvRxVariant")

KvSmartPtr<KvRxVariant> KvRxVariant::createObject(const KvVariant& value) {
    return KvRxObjectImpl<KvRxVariant>::createObject(value);
}
