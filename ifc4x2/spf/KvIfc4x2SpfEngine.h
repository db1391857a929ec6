// The field transfer engine: every generated inFields/outFields is one call here with the
// class's constant row. The engine makes the calls the row lists, in its order and with its
// flags, after the guard and the ancestor's row (called by its row, never virtually).
#pragma once

#include <BK_Root/KvAnsiString.h>
#include <BK_Root/KvResult.h>
#include <Joinery/JoineryExport.h>
#include <sdai/Aggr.h>
#include <sdai/KvSpfAggregates.h>
#include <sdai/KvSpfFilerBase.h>

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace KvDAI {
class ApplicationInstance;
class Entity;
} // namespace KvDAI

namespace KvIfc4x2::spf {

/// Kind of one position: the filer operation (or aggregate template) that moves it.
enum FieldKind : std::uint8_t {
    kString,
    kBinary,
    kReal,
    kInteger,
    kBoolean,
    kLogical,
    kGlobalId,
    kReference,
    kEnumeration,
    kSelect,
    kAggregate,
    kDerived,
};

/// The items of one enumeration by their texts, for the item of a token: its bytes in any case
/// against the item texts, which are compared whole with the token upper-cased (as the
/// enumeration's own text lookup does). Made once from the texts, then only read.
class JOINERY_EXPORT EnumIndex {
public:
    /// `text(i)`: the text of item i of the `count`, or null.
    EnumIndex(std::int32_t count, const char* (*text)(std::int32_t));
    /// The item index of the token, or -1 when it names no item.
    std::int32_t find(std::string_view token) const;

private:
    struct Slot {
        const char* text = nullptr;
        std::uint32_t length = 0;
        std::uint32_t hash = 0;
        std::int32_t item = -1;
    };
    std::vector<Slot> m_slots; // open addressing, a power of two, at most half full
    std::size_t m_mask = 0;
    std::size_t m_longest = 0;
};

/// The conversions of one enumeration class.
struct EnumOps {
    /// The item index of a text (any case), or -1 when it names no item.
    std::int32_t (*toValue)(const char* text);
    /// Stores an item index (-1: unset) into the member.
    void (*store)(void* member, std::int32_t value);
    /// The member's item text, empty when unset.
    KvAnsiString (*toText)(const void* member);
    /// The item index of a token's bytes (any case), as toValue gives it for the same text.
    std::int32_t (*find)(std::string_view token);
};

/// The reader and writer of one aggregate type.
struct AggrOps {
    KvResult (*read)(KvDAI::KvSpfFilerBase*, KvDAI::Aggr&, bool optional, bool notFirst);
    void (*write)(KvDAI::KvSpfFilerBase*, const KvDAI::Aggr&, bool optional, bool notFirst);
};

/// One position of a class's own transfer.
struct Field {
    FieldKind kind;
    bool optional;
    bool notFirst;
    std::uint32_t offset; // of the member in the class
    const EnumOps* enumOps;
    const AggrOps* aggrOps;
    // Of an entity reference: the slot of the dictionary definition of the entity it names.
    KvDAI::Entity* const* entitySlot;
    const char* name;       // the attribute
    const char* entityName; // of an entity reference: the entity it names, else null
};

/// A class's transfer: the locations of its guard, the ancestor's row it runs first (or null),
/// its own positions and those of the whole chain (the ancestors' rows first, in the order they
/// run, the own ones last).
struct ClassRow {
    const char* inLocation;
    const char* outLocation;
    const ClassRow* ancestor;
    const Field* fields;
    std::int32_t count;
    const Field* chainFields;
    std::int32_t chainCount;
};

JOINERY_EXPORT KvResult readFields(KvDAI::ApplicationInstance* self, char* base,
                                   const ClassRow& row, KvDAI::KvSpfFilerBase* filer);
JOINERY_EXPORT KvResult writeFields(KvDAI::ApplicationInstance* self, char* base,
                                    const ClassRow& row, KvDAI::KvSpfFilerBase* filer);

/// While set, every guard the engine runs appends its location (tests follow the chain so).
JOINERY_EXPORT void setGuardTrace(std::vector<const char*>* trace);

template <class E>
std::int32_t enumToValue(const char* text) {
    const std::int32_t value = std::int32_t(E::toValue(text));
    return value == kvEnumUpperBound(decltype(E::toValue(text))()) ? -1 : value;
}
template <class E>
void enumStore(void* member, std::int32_t value) {
    using Item = decltype(E::toValue(""));
    *static_cast<E*>(member) = value < 0 ? E() : E(Item(value));
}
template <class E>
KvAnsiString enumToText(const void* member) {
    return static_cast<const E*>(member)->toString();
}
template <class E>
const char* enumItemText(std::int32_t item) {
    using Item = decltype(E::toValue(""));
    return E::toString(Item(item));
}
template <class E>
std::int32_t enumFind(std::string_view token) {
    // The item texts of E are constants of the module: the index is made on first use
    // (once, on any thread) and holds for every read.
    static const EnumIndex index(kvEnumUpperBound(decltype(E::toValue(""))()), &enumItemText<E>);
    return index.find(token);
}
template <class E>
inline constexpr EnumOps kEnumOps{&enumToValue<E>, &enumStore<E>, &enumToText<E>, &enumFind<E>};

template <class T>
inline constexpr AggrOps kListOps{&KvDAI::rdAggrOrdered<T>, &KvDAI::wrAggrList<T>};
template <class T>
inline constexpr AggrOps kArrayOps{&KvDAI::rdAggrOrdered<T>, &KvDAI::wrAggrArray<T>};
template <class T>
inline constexpr AggrOps kSetOps{&KvDAI::rdAggrUnordered<T>, &KvDAI::wrAggrUnordered<T>};
template <class T>
inline constexpr AggrOps kList2dOps{&KvDAI::rdAggrList2d<T>, &KvDAI::wrAggrList2d<T>};
/// A LIST of BINARY: members in "..." form.
JOINERY_EXPORT extern const AggrOps kBinaryListOps;

} // namespace KvIfc4x2::spf
