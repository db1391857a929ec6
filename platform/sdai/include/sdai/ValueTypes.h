// Runtime value types of the SDAI values.
#pragma once

#include <BK_Root/KvRxValue.h>
#include <sdai/Aggr.h>
#include <sdai/Boolean.h>
#include <sdai/KvDAIObjectId.h>
#include <sdai/Select.h>
#include <sdai/sdaiExport.h>

namespace KvDAI {
/// The record of an enumeration item as runtime values carry it: the item's text (null for no
/// item) and its value.
struct EnumValueInfo {
    const char* text = nullptr;
    int32_t value = -1;
    friend bool operator==(const EnumValueInfo& a, const EnumValueInfo& b) {
        return a.value == b.value && a.text == b.text;
    }
};
/// A block of attribute data handed to the select conversions: the select whose value it
/// carries (not owned).
struct AttributeDataBlock {
    const Select* select = nullptr;
};
} // namespace KvDAI

/// Value types of the SDAI values: KvDAIObjectId (8 bytes; its text is "#n" or "$"), Boolean and
/// Logical (4 bytes), EnumValueInfo, AttributeDataBlock (by value and by pointer), and the
/// non-owning pointers to aggregates and selects. Each pointer type is named after the pointee
/// ("KvDAI::List<double>"), size 8.
KV_RX_DECLARE_VALUE_TYPE(KvDAIObjectId, SDAI_EXPORT)
KV_RX_DECLARE_VALUE_TYPE(KvDAI::EnumValueInfo, SDAI_EXPORT)
KV_RX_DECLARE_VALUE_TYPE(KvDAI::AttributeDataBlock, SDAI_EXPORT)
KV_RX_DECLARE_VALUE_TYPE(KvDAI::AttributeDataBlock*, SDAI_EXPORT)
KV_RX_DECLARE_VALUE_TYPE(KvDAI::List<KvDAIObjectId>*, SDAI_EXPORT)
KV_RX_DECLARE_VALUE_TYPE(KvDAI::Set<KvDAIObjectId>*, SDAI_EXPORT)
KV_RX_DECLARE_VALUE_TYPE(KvDAI::List2d<KvDAI::List<KvDAIObjectId>>*, SDAI_EXPORT)
KV_RX_DECLARE_VALUE_TYPE(KvDAI::List<double>*, SDAI_EXPORT)
KV_RX_DECLARE_VALUE_TYPE(KvDAI::List2d<KvDAI::List<double>>*, SDAI_EXPORT)
KV_RX_DECLARE_VALUE_TYPE(KvDAI::Array<double>*, SDAI_EXPORT)
KV_RX_DECLARE_VALUE_TYPE(KvDAI::List<int>*, SDAI_EXPORT)
KV_RX_DECLARE_VALUE_TYPE(KvDAI::Set<int>*, SDAI_EXPORT)
KV_RX_DECLARE_VALUE_TYPE(KvDAI::List2d<KvDAI::List<int>>*, SDAI_EXPORT)
KV_RX_DECLARE_VALUE_TYPE(KvDAI::List<KvAnsiString>*, SDAI_EXPORT)
KV_RX_DECLARE_VALUE_TYPE(KvDAI::Boolean, SDAI_EXPORT)
KV_RX_DECLARE_VALUE_TYPE(KvDAI::Logical, SDAI_EXPORT)
KV_RX_DECLARE_VALUE_TYPE(KvDAI::Aggr*, SDAI_EXPORT)
KV_RX_DECLARE_VALUE_TYPE(KvDAI::Select*, SDAI_EXPORT)

namespace KvDAI {
/// Fills a select from a runtime value: a KvDAIObjectId value stores a handle (true only when
/// the select then exists), a Select* or AttributeDataBlock (by value or pointer) copies the
/// select it carries, int/double/KvAnsiString/Boolean/Logical/uint32_t values are stored with
/// their kind. False when nothing could be stored.
SDAI_EXPORT bool _subFromValueType(const KvRxValue& value, Select* select);
/// The select's held value as a runtime value (an id, number, text, truth value, enum item as
/// uint32_t, or Aggr*); the empty value when it holds nothing.
SDAI_EXPORT KvRxValue _subToValueType(const Select* select);
/// The id a runtime value holds or converts to; the null id otherwise.
SDAI_EXPORT KvDAIObjectId objectIdFromValue(const KvRxValue& value);
} // namespace KvDAI
