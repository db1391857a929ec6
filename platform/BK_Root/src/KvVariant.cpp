// KvVariant and KvRxVariant.
#include <BK_Root/KvVariant.h>

#include <BK_Root/KvRxClass.h>
#include <BK_Root/KvRxObjectImpl.h>

KvVariant KvVariant::fromBool(bool v) {
    KvVariant r;
    r.m_type = kBool;
    r.m_u.b = v;
    return r;
}
KvVariant KvVariant::fromUInt8(uint8_t v) {
    KvVariant r;
    r.m_type = kUInt8;
    r.m_u.u8 = v;
    return r;
}
KvVariant KvVariant::fromInt32(int32_t v) {
    KvVariant r;
    r.m_type = kInt32;
    r.m_u.i32 = v;
    return r;
}
KvVariant KvVariant::fromUInt32(uint32_t v) {
    KvVariant r;
    r.m_type = kUInt32;
    r.m_u.u32 = v;
    return r;
}
KvVariant KvVariant::fromInt64(int64_t v) {
    KvVariant r;
    r.m_type = kInt64;
    r.m_u.i64 = v;
    return r;
}
KvVariant KvVariant::fromDouble(double v) {
    KvVariant r;
    r.m_type = kDouble;
    r.m_u.d = v;
    return r;
}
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
