// Runtime value types of the geometry values, so that members of these types travel as KvRxValue.
#pragma once

#include <BK_Ge/BK_GeExport.h>
#include <BK_Ge/KvGeExtents3d.h>
#include <BK_Ge/KvGeMatrix3d.h>
#include <BK_Ge/KvGePoint2d.h>
#include <BK_Ge/KvGePoint3d.h>
#include <BK_Ge/KvGeVector2d.h>
#include <BK_Ge/KvGeVector3d.h>
#include <BK_Root/KvRxValue.h>

// Named after the class ("KvGePoint3d"); points and vectors are kept inside a value, a matrix
// (128 bytes) and extents (48 bytes) in a block of their own.
KV_RX_DECLARE_VALUE_TYPE(KvGePoint2d, BK_GE_EXPORT)
KV_RX_DECLARE_VALUE_TYPE(KvGePoint3d, BK_GE_EXPORT)
KV_RX_DECLARE_VALUE_TYPE(KvGeVector2d, BK_GE_EXPORT)
KV_RX_DECLARE_VALUE_TYPE(KvGeVector3d, BK_GE_EXPORT)
KV_RX_DECLARE_VALUE_TYPE(KvGeMatrix3d, BK_GE_EXPORT)
KV_RX_DECLARE_VALUE_TYPE(KvGeExtents3d, BK_GE_EXPORT)
