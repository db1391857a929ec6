// Runtime value types of the SDAI values.
#pragma once

#include <BK_Root/KvRxValue.h>
#include <sdai/Aggr.h>
#include <sdai/Boolean.h>
#include <sdai/KvDAIObjectId.h>
#include <sdai/Select.h>
#include <sdai/sdaiExport.h>

/// KvDAIObjectId (a plain 8-byte value; converts from Aggr* is not offered), Boolean, Logical,
/// and non-owning pointers to aggregates and selects.
KV_RX_DECLARE_VALUE_TYPE(KvDAIObjectId, SDAI_EXPORT)
KV_RX_DECLARE_VALUE_TYPE(KvDAI::Boolean, SDAI_EXPORT)
KV_RX_DECLARE_VALUE_TYPE(KvDAI::Logical, SDAI_EXPORT)
KV_RX_DECLARE_VALUE_TYPE(KvDAI::Aggr*, SDAI_EXPORT)
KV_RX_DECLARE_VALUE_TYPE(KvDAI::Select*, SDAI_EXPORT)

namespace KvDAI {
/// Fills a select from a runtime value: a KvDAIObjectId value stores a handle, a Select* value
/// copies the select, int/double/KvAnsiString/Boolean/Logical values store by the select's
/// current kind. False when nothing could be stored.
SDAI_EXPORT bool _subFromValueType(const KvRxValue& value, Select* select);
/// The select's held value as a runtime value (an id, number, text, truth value, enum item as
/// uint32_t, or Aggr*); the empty value when it holds nothing.
SDAI_EXPORT KvRxValue _subToValueType(const Select* select);
/// The id a runtime value holds or converts to; the null id otherwise.
SDAI_EXPORT KvDAIObjectId objectIdFromValue(const KvRxValue& value);
} // namespace KvDAI
