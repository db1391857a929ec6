// Shared bodies of the enumeration classes.
#include "KvIfc4x2EnumSupport.h"

#include <BK_Root/KvRxValue.h>
#include <sdai/KvEnum.h>

#include <cstring>

namespace KvIfc4x2 {

void enumBind(EnumTextSlot& slot, const char* const* table) {
    if (!slot.load(std::memory_order_acquire))
        slot.store(table, std::memory_order_release);
}

const char* enumTextPointer(EnumTextSlot& slot, const char* const* table, std::int32_t count,
                            std::int32_t value) {
    enumBind(slot, table);
    return (value >= 0 && value < count) ? table[value] : nullptr;
}

KvAnsiString enumText(EnumTextSlot& slot, const char* const* table, std::int32_t count,
                      std::int32_t value) {
    const char* text = enumTextPointer(slot, table, count, value);
    return text ? KvAnsiString(text) : KvAnsiString();
}

std::int32_t enumValueOf(EnumTextSlot& slot, const char* const* table, std::int32_t count,
                         const char* text) {
    enumBind(slot, table);
    return KvDAI::kvEnumStringToValue(table, count, text);
}

bool enumFromRxValue(const KvRxValue& value, EnumTextSlot& slot, const char* const* table,
                     std::int32_t count, const KvRxValueType& (*ownType)(), std::int32_t& target) {
    const KvRxValueType& type = value.type();
    if (&type == &KvRxValueType::Desc<std::uint32_t>::value()) {
        std::uint32_t number = 0;
        if (!value.get(number))
            return false;
        enumBind(slot, table);
        target = number > std::uint32_t(count) ? count : std::int32_t(number);
        return true;
    }
    if (&type == &KvRxValueType::Desc<std::int32_t>::value()) {
        std::int32_t number = 0;
        if (!value.get(number))
            return false;
        enumBind(slot, table);
        target = enumClamp(number, count);
        return true;
    }
    if (&type == &KvRxValueType::Desc<const char*>::value()) {
        const char* text = nullptr;
        if (!value.get(text))
            return false;
        target = enumValueOf(slot, table, count, text ? text : "");
        return target != count;
    }
    if (&type == &KvRxValueType::Desc<KvAnsiString>::value()) {
        KvAnsiString text;
        if (!value.get(text))
            return false;
        target = enumValueOf(slot, table, count, text.c_str());
        return target != count;
    }
    if (&type == &ownType()) {
        // Values of the own type hold 0..n; one made from other bytes still stores an item or n.
        std::int32_t item;
        std::memcpy(&item, value.valuePtr(), sizeof item);
        target = enumClamp(item, count);
        return true;
    }
    return false;
}

} // namespace KvIfc4x2
