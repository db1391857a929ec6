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
    // Numbers 0..n store (n is the explicit unset); anything else is refused and stores nothing.
    if (&type == &KvRxValueType::Desc<std::uint32_t>::value()) {
        std::uint32_t number = 0;
        if (!value.get(number) || number > std::uint32_t(count))
            return false;
        enumBind(slot, table);
        target = std::int32_t(number);
        return true;
    }
    if (&type == &KvRxValueType::Desc<std::int32_t>::value()) {
        std::int32_t number = 0;
        if (!value.get(number) || number < 0 || number > count)
            return false;
        enumBind(slot, table);
        target = number;
        return true;
    }
    // A text that names no item is refused; the member keeps its item.
    if (&type == &KvRxValueType::Desc<const char*>::value()) {
        const char* text = nullptr;
        if (!value.get(text))
            return false;
        const std::int32_t found = enumValueOf(slot, table, count, text ? text : "");
        if (found == count)
            return false;
        target = found;
        return true;
    }
    if (&type == &KvRxValueType::Desc<KvAnsiString>::value()) {
        KvAnsiString text;
        if (!value.get(text))
            return false;
        const std::int32_t found = enumValueOf(slot, table, count, text.c_str());
        if (found == count)
            return false;
        target = found;
        return true;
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
