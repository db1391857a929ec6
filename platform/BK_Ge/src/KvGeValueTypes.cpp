// The runtime value types of the geometry values.
#include <BK_Ge/KvGeValueTypes.h>

#include <BK_Root/KvRxValueTypeCache.h>

#define KV_GE_VALUE_TYPE(T) KV_RX_DEFINE_PLATFORM_VALUE_TYPE(T, KvRxValueTypePOD<T>, u"" #T)
KV_GE_VALUE_TYPE(KvGePoint2d)
KV_GE_VALUE_TYPE(KvGePoint3d)
KV_GE_VALUE_TYPE(KvGeVector2d)
KV_GE_VALUE_TYPE(KvGeVector3d)
KV_GE_VALUE_TYPE(KvGeMatrix3d)
KV_GE_VALUE_TYPE(KvGeExtents3d)
#undef KV_GE_VALUE_TYPE
