// The text lookup of the enumeration template.
#include <sdai/KvEnum.h>

#include <cstring>

namespace KvDAI {

int32_t kvEnumStringToValue(const char* const* table, int32_t n, const char* text) {
    if (!table || !text)
        return n;
    KvAnsiString upper(text);
    upper.makeUpper();
    for (int32_t i = 0; i < n; ++i)
        if (table[i] && std::strcmp(table[i], upper.c_str()) == 0)
            return i;
    return n;
}

} // namespace KvDAI
