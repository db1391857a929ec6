// Runtime value types of the drawing values, so that members of these types travel as
// KvRxValue: handles, entity colours and transparencies.
#pragma once

#include <BK_DbRoot/BK_DbRootExport.h>
#include <BK_DbRoot/KvCmEntityColor.h>
#include <BK_DbRoot/KvCmTransparency.h>
#include <BK_DbRoot/KvDbHandle.h>

#include <BK_Root/KvRxValue.h>

// Named after the class ("KvDbHandle"); a handle converts to text as its unsigned decimal value.
KV_RX_DECLARE_VALUE_TYPE(KvDbHandle, BK_DBROOT_EXPORT)
KV_RX_DECLARE_VALUE_TYPE(KvCmEntityColor, BK_DBROOT_EXPORT)
KV_RX_DECLARE_VALUE_TYPE(KvCmTransparency, BK_DBROOT_EXPORT)
