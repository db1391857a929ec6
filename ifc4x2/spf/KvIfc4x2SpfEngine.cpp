// The field transfer engine.
#include "KvIfc4x2SpfEngine.h"

#include <Trestle/KvIfcGUID.h>
#include <sdai/ApplicationInstance.h>
#include <sdai/Boolean.h>
#include <sdai/Entity.h>
#include <sdai/KvDAIObjectId.h>
#include <sdai/KvSpfFilers.h>
#include <sdai/Select.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <string>
#include <typeinfo>

namespace KvIfc4x2::spf {

namespace {

thread_local std::vector<const char*>* t_trace = nullptr;
// The threads that have a trace set: while none has, a read does not look at its own.
std::atomic<int> g_traces{0};

[[gnu::noinline]] void traceOwn(const char* location) {
    if (t_trace)
        t_trace->push_back(location);
}
// True while some thread has a trace set.
inline bool tracing() {
    return g_traces.load(std::memory_order_relaxed) != 0;
}
inline void trace(const char* location) {
    if (tracing()) [[unlikely]]
        traceOwn(location);
}

// A-Z for a-z, every other byte as it is.
constexpr std::array<unsigned char, 256> kUpper = [] {
    std::array<unsigned char, 256> upper{};
    for (int c = 0; c < 256; ++c)
        upper[std::size_t(c)] = (c >= 'a' && c <= 'z') ? (unsigned char)(c - 32) : (unsigned char)c;
    return upper;
}();

// A hash of a text that a-z and A-Z give alike (bit 5 of each byte is left out): from its
// length and its first and last eight bytes (all of a shorter one).
[[gnu::always_inline]] inline std::uint32_t foldedHash(std::string_view text) {
    constexpr std::uint64_t kFold = ~std::uint64_t(0x2020202020202020u);
    const char* p = text.data();
    const std::size_t n = text.size();
    std::uint64_t first = 0, last = 0;
    if (n >= 8) {
        std::memcpy(&first, p, 8);
        std::memcpy(&last, p + n - 8, 8);
    } else if (n >= 4) {
        std::uint32_t a, b;
        std::memcpy(&a, p, 4);
        std::memcpy(&b, p + n - 4, 4);
        first = a;
        last = b;
    } else if (n > 0) {
        first = std::uint64_t(static_cast<unsigned char>(p[0])) |
                std::uint64_t(static_cast<unsigned char>(p[n / 2])) << 8 |
                std::uint64_t(static_cast<unsigned char>(p[n - 1])) << 16;
    }
    std::uint64_t h = (first & kFold) * 0x9E3779B97F4A7C15u;
    h ^= ((last & kFold) + n) * 0xC2B2AE3D27D4EB4Fu;
    return std::uint32_t(h ^ (h >> 29) ^ (h >> 43));
}

// True when the n bytes at a and b are the same: eight at a time (n of 8 or more), as two
// overlapping fours (4 to 7) or one by one.
inline bool sameBytes(const char* a, const char* b, std::size_t n) {
    if (n < 8) {
        if (n >= 4) {
            std::uint32_t x0, y0, x1, y1;
            std::memcpy(&x0, a, 4);
            std::memcpy(&y0, b, 4);
            std::memcpy(&x1, a + n - 4, 4);
            std::memcpy(&y1, b + n - 4, 4);
            return ((x0 ^ y0) | (x1 ^ y1)) == 0;
        }
        for (std::size_t k = 0; k < n; ++k)
            if (a[k] != b[k])
                return false;
        return true;
    }
    std::uint64_t x, y;
    for (std::size_t k = 0; k + 8 <= n; k += 8) {
        std::memcpy(&x, a + k, 8);
        std::memcpy(&y, b + k, 8);
        if (x != y)
            return false;
    }
    // The last eight bytes (overlapping the ones before when n is no multiple of eight).
    std::memcpy(&x, a + n - 8, 8);
    std::memcpy(&y, b + n - 8, 8);
    return x == y;
}

// True when the token, upper-cased, is the text (of the same length).
bool upperEquals(std::string_view token, const char* text) {
    if (sameBytes(token.data(), text, token.size()))
        return true;
    for (std::size_t k = 0; k < token.size(); ++k)
        if (kUpper[static_cast<unsigned char>(token[k])] != static_cast<unsigned char>(text[k]))
            return false;
    return true;
}

template <class T>
T& member(char* base, const Field& f) {
    return *reinterpret_cast<T*>(base + f.offset);
}

KvResult readBinaryList(KvDAI::KvSpfFilerBase* filer, KvDAI::Aggr& aggr, bool, bool notFirst) {
    KvDAI::KvSpfReadHelper* helper = KvDAI::spf_detail::beginAggregate(filer, aggr, notFirst);
    if (!helper)
        return eOk;
    auto* typed = KvDAI::orderedInstanceOf<KvAnsiString>(aggr);
    if (helper->skipUntilRet(')'))
        return eOk;
    bool more = false;
    do {
        if (!KvDAI::spf_detail::dollarMember(filer, helper, more)) {
            KvAnsiString value;
            filer->rdBinary(value, false, false);
            typed->m_array.append(value);
        }
        more = true;
    } while (!helper->skipUntilRet(')'));
    return eOk;
}

void writeBinaryList(KvDAI::KvSpfFilerBase* filer, const KvDAI::Aggr& aggr, bool, bool notFirst) {
    if (notFirst)
        filer->wrChar(',');
    if (aggr.isNil()) {
        filer->wrChar('$');
        return;
    }
    filer->wrChar('(');
    if (const auto* typed = aggr.tryInstance<KvAnsiString>()) {
        bool first = true;
        for (const KvAnsiString& value : typed->getArray()) {
            if (!KvDAI::KvSpfText::isBinaryText(value.view())) {
                filer->lost("aggregate member left out: a BINARY without a value");
                continue;
            }
            filer->wrBinary(value, false, !first);
            first = false;
        }
    }
    filer->wrChar(')');
}

// A plain entity reference to an instance of another entity than the attribute names, by the
// schema's supertypes (the dictionary's, so IfcCartesianPoint is an IfcPoint): kept, and reported
// with the attribute and both entities (unless the reader checks its records against the
// schema's rules, which report it).
void checkReference(KvDAI::KvSpfFilerBase* filer, const KvDAIObjectId& id, const Field& f) {
    const KvDAI::Entity* wanted = *f.entitySlot;
    const KvDAI::ApplicationInstance* target = id.stub() ? id.stub()->object() : nullptr;
    if (!wanted || !target)
        return;
    const KvDAI::Entity* entity = target->getInstanceType();
    if (entity == wanted || (entity && entity->isSubtypeOf(wanted)))
        return;
    const std::string message = std::string("attribute ") + f.name + " refers to #" +
                                std::to_string(id.stub()->instanceNumber()) + " of " +
                                (entity ? entity->name().str() : std::string("another schema")) +
                                ", not of " + f.entityName + " or a subtype";
    filer->valueProblem(message.c_str(), false);
}

} // namespace

const AggrOps kBinaryListOps{&readBinaryList, &writeBinaryList};

EnumIndex::EnumIndex(std::int32_t count, const char* (*text)(std::int32_t)) {
    std::size_t size = 4;
    while (size < 2 * std::size_t(count > 0 ? count : 0))
        size *= 2;
    m_slots.resize(size);
    m_mask = size - 1;
    for (std::int32_t i = 0; i < count; ++i) {
        const char* t = text(i);
        if (!t)
            continue;
        const std::string_view item(t);
        // An upper-cased token never matches a text with a-z in it.
        if (std::any_of(item.begin(), item.end(), [](char c) { return c >= 'a' && c <= 'z'; }))
            continue;
        const std::uint32_t hash = foldedHash(item);
        std::size_t at = hash & m_mask;
        // The first item of a text is the one found (a later one of the same text never is).
        bool known = false;
        for (; m_slots[at].text; at = (at + 1) & m_mask)
            known = known || std::string_view(m_slots[at].text, m_slots[at].length) == item;
        if (known)
            continue;
        m_slots[at] = Slot{t, std::uint32_t(item.size()), hash, i};
        m_longest = std::max(m_longest, item.size());
    }
}

std::int32_t EnumIndex::find(std::string_view token) const {
    if (token.size() > m_longest)
        return -1;
    // A text the token matches has the token's hash: upper-casing leaves the hash as it is.
    const std::uint32_t hash = foldedHash(token);
    for (std::size_t at = hash & m_mask; m_slots[at].text; at = (at + 1) & m_mask) {
        const Slot& slot = m_slots[at];
        if (slot.hash == hash && slot.length == token.size() && upperEquals(token, slot.text))
            return slot.item;
    }
    return -1;
}

void setGuardTrace(std::vector<const char*>* trace) {
    if ((trace != nullptr) != (t_trace != nullptr))
        g_traces.fetch_add(trace ? 1 : -1, std::memory_order_relaxed);
    t_trace = trace;
}

namespace {

[[gnu::noinline]] void unknownItem(KvDAI::KvSpfFilerBase* filer, std::string_view item) {
    filer->valueProblem(("unknown enumeration item ." + std::string(item) + ".").c_str(), true);
}

// An enumeration read through a filer that gives no item in place: by its text.
[[gnu::noinline]] std::int32_t enumerationByText(KvDAI::KvSpfFilerBase* filer, const Field& f) {
    const KvAnsiString text = filer->rdEnumerationToStr(f.optional, f.notFirst);
    const std::int32_t value = f.enumOps->toValue(text.c_str());
    if (value < 0 && !text.isEmpty())
        unknownItem(filer, text.view());
    return value;
}

// The reads that a reading filer of the physical file has inline; through the virtual
// operations for any other filer.
inline void readString(KvDAI::KvSpfFilerBase* filer, KvAnsiString& text, const Field& f) {
    filer->rdKvAnsiString(text, f.optional, f.notFirst);
}
inline void readString(KvDAI::KvSpfReadFiler* filer, KvAnsiString& text, const Field& f) {
    filer->readString(text, f.notFirst);
}
inline void readReference(KvDAI::KvSpfFilerBase* filer, KvDAIObjectId& id, const Field& f) {
    filer->rdReference(id, f.notFirst);
}
inline void readReference(KvDAI::KvSpfReadFiler* filer, KvDAIObjectId& id, const Field& f) {
    filer->readReference(id, f.notFirst);
}
inline KvResult readEnumerationItem(KvDAI::KvSpfFilerBase* filer, std::string_view& item,
                                    const Field& f) {
    return filer->rdEnumerationItem(item, f.optional, f.notFirst);
}
inline KvResult readEnumerationItem(KvDAI::KvSpfReadFiler* filer, std::string_view& item,
                                    const Field& f) {
    item = filer->readEnumerationItem(f.notFirst);
    return eOk;
}
inline void readReal(KvDAI::KvSpfFilerBase* filer, double& value, const Field& f) {
    filer->rdDouble(value, f.optional, f.notFirst);
}
inline void readReal(KvDAI::KvSpfReadFiler* filer, double& value, const Field& f) {
    filer->readReal(value, f.notFirst);
}
// A GlobalId: 22 characters, read as the first parameter.
inline void readGlobalId(KvDAI::KvSpfFilerBase* filer, char* buffer) {
    filer->rdLimitedString(buffer, 22, false, false);
}
inline void readGlobalId(KvDAI::KvSpfReadFiler* filer, char* buffer) {
    filer->readGlobalId(buffer);
}
inline bool checksRulesOf(KvDAI::KvSpfFilerBase* filer) {
    return filer->checksRules();
}
inline bool checksRulesOf(KvDAI::KvSpfReadFiler* filer) {
    return filer->KvDAI::KvSpfReadFiler::checksRules();
}

// The `count` positions at `fields`. `checksRules`: whether the filer checks its records against
// the rules, asked once a record (-1 until then).
template <class Filer>
inline void readPositions(char* base, const Field* fields, std::int32_t count, Filer* filer,
                          int& checksRules) {
    for (std::int32_t i = 0; i < count; ++i) {
        const Field& f = fields[i];
        switch (f.kind) {
        case kString:
            readString(filer, member<KvAnsiString>(base, f), f);
            break;
        case kBinary:
            filer->rdBinary(member<KvAnsiString>(base, f), f.optional, f.notFirst);
            break;
        case kReal:
            readReal(filer, member<double>(base, f), f);
            break;
        case kInteger:
            filer->rdInteger(member<KvDAI::Integer>(base, f), f.optional, f.notFirst);
            break;
        case kBoolean:
            filer->rdBoolean(member<KvDAI::Boolean>(base, f), f.optional, f.notFirst);
            break;
        case kLogical:
            filer->rdLogical(member<KvDAI::Logical>(base, f), f.optional, f.notFirst);
            break;
        case kGlobalId:
            readGlobalId(filer, static_cast<char*>(member<KvIfcGUID>(base, f)));
            break;
        case kReference:
            readReference(filer, member<KvDAIObjectId>(base, f), f);
            if (f.entitySlot) {
                if (checksRules < 0)
                    checksRules = checksRulesOf(filer) ? 1 : 0;
                if (!checksRules)
                    checkReference(filer, member<KvDAIObjectId>(base, f), f);
            }
            break;
        case kEnumeration: {
            std::string_view item;
            std::int32_t value;
            if (readEnumerationItem(filer, item, f) == eOk) {
                value = f.enumOps->find(item);
                if (value < 0 && !item.empty())
                    unknownItem(filer, item);
            } else {
                value = enumerationByText(filer, f);
            }
            f.enumOps->store(base + f.offset, value);
            break;
        }
        case kSelect:
            filer->rdSelect(member<KvDAI::Select>(base, f), f.optional, f.notFirst);
            break;
        case kAggregate:
            f.aggrOps->read(filer, member<KvDAI::Aggr>(base, f), f.optional, f.notFirst);
            break;
        case kDerived:
            filer->rdDerive(f.notFirst);
            break;
        default:
            // The generated rows hold the kinds above only.
            __builtin_unreachable();
        }
    }
}

// The positions of the chain from `row` up, the ancestors' first (the row lists them so). The
// guard ran for the row the transfer began with (the same instance answers each row's guard the
// same); the guard locations of the ancestors are traced first, in chain order, as each guard
// would be.
template <class Filer>
void readRows(char* base, const ClassRow& row, Filer* filer, int& checksRules) {
    if (tracing()) [[unlikely]]
        for (const ClassRow* above = row.ancestor; above; above = above->ancestor)
            traceOwn(above->inLocation);
    readPositions(base, row.chainFields, row.chainCount, filer, checksRules);
}

} // namespace

KvResult readFields(KvDAI::ApplicationInstance* self, char* base, const ClassRow& row,
                    KvDAI::KvSpfFilerBase* filer) {
    trace(row.inLocation);
    self->assertWriteEnabled(row.inLocation);
    // A reading filer of the physical file itself (none derived from it): its reads inline, and
    // whether it checks the rules is known from the start.
    if (typeid(*filer) == typeid(KvDAI::KvSpfReadFiler)) {
        auto* reader = static_cast<KvDAI::KvSpfReadFiler*>(filer);
        int checksRules = checksRulesOf(reader) ? 1 : 0;
        readRows(base, row, reader, checksRules);
    } else {
        int checksRules = -1;
        readRows(base, row, filer, checksRules);
    }
    return eOk;
}

KvResult writeFields(KvDAI::ApplicationInstance* self, char* base, const ClassRow& row,
                     KvDAI::KvSpfFilerBase* filer) {
    trace(row.outLocation);
    self->assertReadEnabled(row.outLocation);
    if (row.ancestor)
        writeFields(self, base, *row.ancestor, filer);
    for (std::int32_t i = 0; i < row.count; ++i) {
        const Field& f = row.fields[i];
        switch (f.kind) {
        case kString:
            filer->wrKvAnsiString(member<KvAnsiString>(base, f), f.optional, f.notFirst);
            break;
        case kBinary:
            filer->wrBinary(member<KvAnsiString>(base, f), f.optional, f.notFirst);
            break;
        case kReal:
            filer->wrDouble(member<double>(base, f), f.optional, f.notFirst);
            break;
        case kInteger:
            filer->wrInteger(member<KvDAI::Integer>(base, f), f.optional, f.notFirst);
            break;
        case kBoolean:
            filer->wrBoolean(member<KvDAI::Boolean>(base, f), f.optional, f.notFirst);
            break;
        case kLogical:
            filer->wrLogical(member<KvDAI::Logical>(base, f), f.optional, f.notFirst);
            break;
        case kGlobalId:
            filer->wrLimitedString(static_cast<char*>(member<KvIfcGUID>(base, f)), 22, false,
                                   false);
            break;
        case kReference:
            filer->wrReference(member<KvDAIObjectId>(base, f), f.notFirst);
            break;
        case kEnumeration:
            filer->wrEnumerationStr(f.enumOps->toText(base + f.offset), f.optional, f.notFirst);
            break;
        case kSelect:
            filer->wrSelect(member<KvDAI::Select>(base, f), f.optional, f.notFirst);
            break;
        case kAggregate:
            f.aggrOps->write(filer, member<KvDAI::Aggr>(base, f), f.optional, f.notFirst);
            break;
        case kDerived:
            filer->wrDerive(f.notFirst);
            break;
        }
    }
    return eOk;
}

} // namespace KvIfc4x2::spf
