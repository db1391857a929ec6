// The module tables the hand-written runtime walks; the generator fills them.
#pragma once

#include <BK_Root/KvRxClass.h>

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

namespace KvDAI {
class Entity;
class NamedType;
} // namespace KvDAI

namespace KvIfc4x2 {

inline constexpr int kEntityClassCount = 816;
inline constexpr int kSelectCount = 60;
inline constexpr int kFactoryMaxLength = 46;

/// One entity class; rows in registration order (the index is the registration position - 1,
/// the same as in SchemaIndex::kEntityRows).
struct EntityClassRow {
    const char* name;
    void (*rxInit)();
    void (*rxUninit)();
    KvRxClass** descSlot;
    KvDAI::Entity** definitionSlot;
};

/// The last eight bytes of a name of `length` bytes (all of a shorter one) as one number: the
/// first, cheap test of the lookups by name, which then compare the whole name.
constexpr std::uint64_t nameWord(const char* name, std::size_t length) {
    if (!std::is_constant_evaluated() && length >= 8) {
        std::uint64_t word;
        std::memcpy(&word, name + length - 8, sizeof word);
        if constexpr (std::endian::native == std::endian::little)
            word = __builtin_bswap64(word);
        return word;
    }
    std::uint64_t word = 0;
    for (std::size_t i = length > 8 ? length - 8 : 0; i < length; ++i)
        word = (word << 8) | static_cast<unsigned char>(name[i]);
    return word;
}
template <std::size_t N>
constexpr std::uint64_t nameWord(const char (&name)[N]) {
    return nameWord(name, N - 1);
}

/// One name of the instance factory: the runtime class slot of its class, the class's own
/// creation function (the one it registers) and its row in kEntityClasses.
struct FactoryEntry {
    const char* key;
    KvRxClass* const* descSlot;
    KvPseudoConstructorType construct;
    std::int16_t row;
};

/// The factory names of one length, in ascending order of their nameWords, and the words side
/// by side.
struct FactoryGroup {
    const FactoryEntry* entries;
    const std::uint64_t* words;
    std::int32_t count;
};

extern const EntityClassRow kEntityClasses[kEntityClassCount];
/// Indices into kEntityClasses, each subtype before its supertype.
extern const std::int16_t kUnregistrationOrder[kEntityClassCount];
/// Factory names grouped by length (index = length; empty groups have no entries).
extern const FactoryGroup kFactoryByLength[kFactoryMaxLength + 1];
/// The sType slots of the select classes, in byte order of their names.
extern const KvDAI::NamedType** const kSelectTypeSlots[kSelectCount];

} // namespace KvIfc4x2
