// The rules of a schema's records, from its dictionary, and the check of records against them.
#include "KvSpfRules.h"

#include "KvSpfScan.h"

#include <sdai/Dictionary.h>
#include <sdai/Entity.h>
#include <sdai/Schema.h>

#include <algorithm>
#include <cstring>
#include <iterator>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace KvDAI {

namespace {

int32_t boundValue(const KvSmartPtr<Bound>& bound, int32_t otherwise) {
    if (bound && bound->isKindOf(IntegerBound::desc()))
        return static_cast<const IntegerBound*>(bound.get())->value();
    return otherwise; // unbounded, or bound by the population: nothing to check
}

std::string upper(const KvAnsiString& name) {
    std::string text = name.str();
    for (char& c : text)
        if (c >= 'a' && c <= 'z')
            c = char(c - 'a' + 'A');
    return text;
}

inline bool isRuleBlank(char c) {
    return c == ' ' || c == '\n' || c == '\r' || c == '\t';
}
inline bool isRuleNameChar(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
}

// The bytes at which a value's scan looks closer: quotes, comments, nesting and separators.
struct ValueStops {
    bool t[256] = {};
    ValueStops() {
        for (unsigned char c : {'\'', '"', '/', '(', ')', ','})
            t[c] = true;
    }
};
const ValueStops kValueStops;

std::string members(int32_t count) {
    return std::to_string(count) + (count == 1 ? " member" : " members");
}

} // namespace

KvSpfRules::KvSpfRules(const Schema& schema) {
    // Entities in the order of a walk down the supertype tree, so that the subtypes of an entity
    // are the ordinals from its own up to its subtree's end.
    const int32_t count = std::min<int32_t>(schema.numEntities(), kNoEntity);
    std::unordered_map<const Entity*, std::vector<const Entity*>> children;
    std::vector<const Entity*> roots;
    std::unordered_map<const Entity*, bool> known;
    for (int32_t i = 0; i < count; ++i)
        known[schema.entityAt(i)] = true;
    for (int32_t i = 0; i < count; ++i) {
        const Entity* e = schema.entityAt(i);
        if (e->supertype() && known.count(e->supertype()))
            children[e->supertype()].push_back(e);
        else
            roots.push_back(e);
    }
    m_entities.reserve(size_t(count));
    m_subtreeEnds.resize(size_t(count));
    struct Step {
        const Entity* entity;
        size_t next; // the child to visit next
    };
    for (const Entity* root : roots) {
        std::vector<Step> stack{{root, 0}};
        m_ordinals[root] = uint16_t(m_entities.size());
        m_entities.push_back(root);
        while (!stack.empty()) {
            Step& top = stack.back();
            const std::vector<const Entity*>& below = children[top.entity];
            if (top.next < below.size()) {
                const Entity* child = below[top.next++];
                if (m_ordinals.count(child))
                    continue;
                m_ordinals[child] = uint16_t(m_entities.size());
                m_entities.push_back(child);
                stack.push_back({child, 0});
                continue;
            }
            m_subtreeEnds[m_ordinals[top.entity]] = uint16_t(m_entities.size());
            stack.pop_back();
        }
    }
    m_slots.resize(m_entities.size());
    for (size_t o = 0; o < m_entities.size(); ++o) {
        const Entity* e = m_entities[o];
        const std::vector<const ExplicitAttribute*> all = e->allExplicitAttributes();
        std::vector<Slot>& slots = m_slots[o];
        slots.resize(all.size());
        for (size_t i = 0; i < all.size(); ++i) {
            slots[i].name = all[i]->name().str();
            slots[i].attribute = all[i];
            slots[i].optional = all[i]->isOptional();
            slots[i].type = typeOf(all[i]->domain(), 0);
        }
        for (const DerivedAttribute* d : e->allDerivedAttributes())
            for (size_t i = 0; i < all.size(); ++i)
                if (d->redeclaring() == all[i])
                    slots[i].derived = true;
        for (Slot& slot : slots)
            if (!slot.derived && slot.type->kind == Type::kValue)
                slot.breaks = slot.optional ? Slot::kNothing : Slot::kUnset;
            else if (!slot.derived && slot.type->kind == Type::kEntity)
                slot.breaks = Slot::kReference;
        for (size_t i = slots.size(), next = slots.size(); i-- > 0;) {
            slots[i].next = uint32_t(next);
            if (slots[i].breaks != Slot::kNothing)
                next = i;
        }
    }
    m_ruled.resize(m_slots.size());
    for (size_t o = 0; o < m_slots.size(); ++o)
        for (size_t i = 0; i < m_slots[o].size(); ++i) {
            const Slot& slot = m_slots[o][i];
            if (!slot.optional || slot.derived || slot.type->kind != Type::kValue)
                m_ruled[o] = i + 1;
        }
}

uint16_t KvSpfRules::ordinal(const Entity* entity) const {
    const auto it = m_ordinals.find(entity);
    return it == m_ordinals.end() ? kNoEntity : it->second;
}

const KvSpfRules::Type* KvSpfRules::typeOf(const DictionaryInstance* definition, int depth) {
    if (!definition || depth > 16)
        return &m_value;
    if (const auto it = m_types.find(definition); it != m_types.end())
        return it->second;
    const Type* made = &m_value;
    if (definition->isKindOf(Entity::desc())) {
        const auto* entity = static_cast<const Entity*>(definition);
        const uint16_t o = ordinal(entity);
        if (o != kNoEntity) {
            Type& t = m_store.emplace_back();
            t.kind = Type::kEntity;
            t.first = o;
            t.last = m_subtreeEnds[o];
            t.name = entity->name().str();
            made = &t;
        }
    } else if (definition->isKindOf(DefinedType::desc()) ||
               definition->isKindOf(AggregationType::desc())) {
        const AggregationType* aggregation =
            definition->isKindOf(AggregationType::desc())
                ? static_cast<const AggregationType*>(definition)
                : static_cast<const DefinedType*>(definition)->aggregationType();
        const auto* defined = definition->isKindOf(DefinedType::desc())
                                  ? static_cast<const DefinedType*>(definition)
                                  : nullptr;
        if (defined && defined->selectType()) {
            Type& t = m_store.emplace_back();
            t.kind = Type::kSelect;
            t.name = defined->name().str();
            t.entities.assign((m_entities.size() + 63) / 64, 0);
            m_types[definition] = &t; // before its alternatives: a select may hold itself
            for (const DictionaryInstance* member : defined->selectType()->selections())
                addAlternatives(t, member, depth + 1);
            return &t;
        }
        if (aggregation) {
            Type& t = m_store.emplace_back();
            t.kind = Type::kAggregate;
            t.aggregation = uint8_t(aggregation->aggregationKind());
            t.lower = boundValue(aggregation->lowerBound(), 0);
            t.upper = boundValue(aggregation->upperBound(), -1);
            m_types[definition] = &t;
            t.element = typeOf(aggregation->elementType(), depth + 1);
            return &t;
        }
        const KvStringType* string = defined ? defined->stringType() : nullptr;
        if (string && string->width() > 0) {
            Type& t = m_store.emplace_back();
            t.width = string->width();
            t.fixed = string->isFixed();
            t.name = "STRING(" + std::to_string(t.width) + (t.fixed ? ") FIXED" : ")");
            made = &t;
        } else if (defined && !defined->enumerationType() && defined->domain() != definition) {
            made = typeOf(defined->domain(), depth + 1);
            if (made->width > 0) {
                // Named after the defined type: "IfcLabel, STRING(255)".
                Type& t = m_store.emplace_back(*made);
                t.name = defined->name().str() + ", " +
                         (made->name.find(", ") == std::string::npos
                              ? made->name
                              : made->name.substr(made->name.find(", ") + 2));
                made = &t;
            }
        }
    }
    m_types[definition] = made;
    return made;
}

// The entities a select member stands for (with their subtypes), and the alternatives whose
// values are aggregates, through nested selects.
void KvSpfRules::addAlternatives(Type& select, const DictionaryInstance* member, int depth) {
    if (!member || depth > 16)
        return;
    const Type* type = typeOf(member, depth);
    if (type->kind == Type::kEntity) {
        for (uint32_t o = type->first; o < type->last; ++o)
            select.entities[o / 64] |= uint64_t(1) << (o % 64);
    } else if (type->kind == Type::kSelect && type != &select) {
        for (size_t i = 0; i < select.entities.size() && i < type->entities.size(); ++i)
            select.entities[i] |= type->entities[i];
        for (const auto& alternative : type->typed)
            select.typed.push_back(alternative);
        for (const auto& alternative : type->strings)
            select.strings.push_back(alternative);
    } else if (type->kind == Type::kAggregate) {
        select.typed.emplace_back(upper(member->name()), type);
    } else if (type->width > 0) {
        select.strings.emplace_back(upper(member->name()), type);
    }
}

KvSpfOrdinals::~KvSpfOrdinals() = default;

struct KvSpfRuleCheck::Place {
    const KvSpfRules::Slot* slot = nullptr;
    int32_t attribute = 0;
    int32_t depth = 0;
    int32_t path[4] = {};
    std::string_view typedName; // of a select's typed value
};

KvSpfRuleCheck::KvSpfRuleCheck(const KvSpfRules& rules, const KvSpfOrdinals& ordinals,
                               std::string_view file, KvSpfSink& sink, bool writing)
    : m_rules(rules)
    , m_ordinals(ordinals)
    , m_file(file)
    , m_sink(sink)
    , m_writing(writing) {}

inline const char* KvSpfRuleCheck::blanks(const char* p) const {
    if (p<m_end&& static_cast<unsigned char>(*p)> ' ' && *p != '/') [[likely]]
        return p;
    return passBlanks(p);
}

const char* KvSpfRuleCheck::passBlanks(const char* p) const {
    for (;;) {
        while (p < m_end && isRuleBlank(*p))
            ++p;
        if (p + 1 < m_end && p[0] == '/' && p[1] == '*') {
            const char* q = p + 2;
            while (q + 1 < m_end && !(q[0] == '*' && q[1] == '/'))
                ++q;
            p = q + 1 < m_end ? q + 2 : m_end;
            continue;
        }
        return p;
    }
}

// Past one value of any form: up to the "," or ")" that ends it.
const char* KvSpfRuleCheck::skipValue(const char* p) const {
    int depth = 0;
    while (p < m_end) {
        while (p < m_end && !kValueStops.t[static_cast<unsigned char>(*p)])
            ++p;
        if (p >= m_end)
            break;
        const char c = *p;
        if (c == '\'' || c == '"') {
            const char* q = p + 1;
            for (;;) {
                q = static_cast<const char*>(std::memchr(q, c, size_t(m_end - q)));
                if (!q)
                    return m_end;
                ++q;
                if (c == '\'' && q < m_end && *q == '\'') {
                    ++q;
                    continue;
                }
                break;
            }
            p = q;
            continue;
        }
        if (c == '/' && p + 1 < m_end && p[1] == '*') {
            p = blanks(p);
            continue;
        }
        if (c == '(') {
            ++depth;
        } else if (c == ')') {
            if (depth == 0)
                return p;
            --depth;
        } else if (c == ',' && depth == 0) {
            return p;
        }
        ++p;
    }
    return m_end;
}

bool KvSpfRuleCheck::reported(const Place& place) const {
    return !m_only || std::binary_search(m_only->begin(), m_only->end(), place.attribute);
}

void KvSpfRuleCheck::warn(const char* at, const Place& place, const std::string& message,
                          bool lost) {
    if (!reported(place))
        return;
    std::string text = "attribute " + place.slot->name;
    for (int32_t i = 0; i < place.depth; ++i)
        text += (i ? "." : " member ") + std::to_string(place.path[i]);
    if (!place.typedName.empty())
        text += " " + std::string(place.typedName);
    text += ' ';
    text += message;
    const int64_t offset = int64_t(at - m_file.data());
    if (lost)
        m_sink.lost(offset, place.attribute, text);
    else
        m_sink.warn(offset, place.attribute, text);
}

void KvSpfRuleCheck::record(int64_t begin, int64_t end, uint16_t ordinal,
                            const std::vector<int32_t>* attributes) {
    if (ordinal >= m_rules.entityCount() || begin < 0 || end > int64_t(m_file.size()) ||
        begin > end)
        return;
    m_only = attributes;
    m_end = m_file.data() + end;
    check(m_file.data() + begin, ordinal, nullptr, 0);
}

void KvSpfRuleCheck::record(int64_t begin, int64_t end, uint16_t ordinal,
                            const std::vector<const char*>& starts,
                            const std::vector<KvSpfPlainList>& plainLists) {
    if (ordinal >= m_rules.entityCount() || begin < 0 || end > int64_t(m_file.size()) ||
        begin > end || starts.empty() || starts[0] != m_file.data() + begin)
        return;
    m_only = nullptr;
    m_end = m_file.data() + end;
    m_plainLists = &plainLists;
    check(starts[0], ordinal, starts.data(), starts.size());
    m_plainLists = nullptr;
}

// The parameters from p (the first one's begin) on. While the walk is known to stand where the
// reading filer found the `count` parameters to begin, a parameter is taken up at its begin and
// one whose value breaks no rule is not walked; once a walk ends elsewhere, the walk goes on from
// there alone, as it does without starts.
void KvSpfRuleCheck::check(const char* p, uint16_t ordinal, const char* const* starts,
                           size_t count) {
    const std::vector<KvSpfRules::Slot>& slots = m_rules.slots(ordinal);
    const size_t ruled = m_values ? slots.size() : m_rules.ruledSlots(ordinal);
    bool aligned = count > 0;
    size_t list = 0; // the next of the plain lists
    Place place;     // the walks leave its depth and typed name as they found them
    // While every start is known, the parameters that can break nothing are passed at once.
    const bool passes = !m_values && ruled <= count;
    // A parameter that reading found to be a plain list, taken as a whole; null otherwise.
    auto plain = [&](const char* at, size_t i, const KvSpfRules::Slot& slot) -> const char* {
        if (!m_plainLists || slot.type->kind != KvSpfRules::Type::kAggregate)
            return nullptr;
        while (list < m_plainLists->size() && (*m_plainLists)[list].attribute < int32_t(i + 1))
            ++list;
        if (list < m_plainLists->size() && (*m_plainLists)[list].attribute == int32_t(i + 1) &&
            !slot.derived)
            return plainList(at, slot.type, place, (*m_plainLists)[list]);
        return nullptr;
    };
    // Any other value: the plain list reading found there (when the starts line up), else the
    // parameter's walk; null when it is not walked.
    auto other = [&](const char* at, size_t i, const KvSpfRules::Slot& slot, bool lined,
                     bool known) -> const char* {
        const char* q = lined ? plain(at, i, slot) : nullptr;
        return q ? q : parameter(at, slot, place, !known);
    };
    size_t i = 0;
    if (passes && aligned) {
        // Every parameter up to the last ruled one at its known start: only those that can
        // break something are taken up, and a required simple value that is given is passed.
        const KvSpfRules::Slot* const slotList = slots.data();
        for (; i < ruled; i = slotList[i].next) {
            const KvSpfRules::Slot& slot = slotList[i];
            if (slot.breaks == KvSpfRules::Slot::kNothing)
                continue;
            p = blanks(starts[i]);
            if (p >= m_end)
                return;
            if (slot.breaks == KvSpfRules::Slot::kUnset && *p != '$')
                continue;
            place.slot = &slot;
            place.attribute = int32_t(i + 1);
            const bool known = i + 1 < count;
            const char* q = unsetOrReference(p, slot, place);
            if (!q && *p == '(' && !slot.derived &&
                slot.type->kind == KvSpfRules::Type::kAggregate) {
                q = plain(p, i, slot);
                if (!q)
                    q = aggregate(p, slot.type, place); // what parameter() comes to
            } else if (!q) {
                q = other(p, i, slot, true, known);
                if (!q)
                    continue; // not walked: the next parameter begins where the filer found it
            }
            p = q;
            // Mostly the walk ends at the "," before the next start.
            if (known && !(p < m_end && *p == ',' && p + 1 == starts[i + 1])) {
                const char* comma = blanks(p);
                if (!(comma < m_end && *comma == ',' && comma + 1 == starts[i + 1])) {
                    aligned = false; // the walk goes on from where it ended
                    ++i;
                    break;
                }
            }
        }
        if (aligned)
            return;
    }
    for (; i < ruled; i = passes && aligned ? slots[i].next : i + 1) {
        const KvSpfRules::Slot& slot = slots[i];
        const bool known = aligned && i + 1 < count && !m_values;
        // A simple optional value at a known start breaks nothing; its end is needed only
        // when the next start is not known and a parameter follows.
        if (slot.breaks == KvSpfRules::Slot::kNothing && (known || (i + 1 == ruled && !m_values)))
            continue;
        place.slot = &slot;
        place.attribute = int32_t(i + 1);
        if (aligned && i < count) {
            p = blanks(starts[i]);
        } else {
            aligned = false;
            p = blanks(p);
            if (i > 0) {
                if (p >= m_end || *p != ',')
                    return;
                p = blanks(p + 1);
            }
        }
        if (p >= m_end)
            return;
        if (slot.breaks == KvSpfRules::Slot::kUnset && *p != '$' &&
            (known || (i + 1 == ruled && !m_values)))
            continue; // a required simple value that is given
        const char* q = unsetOrReference(p, slot, place);
        if (!q) {
            q = other(p, i, slot, aligned, known);
            if (!q)
                continue; // not walked: the next parameter begins where the filer found it
        }
        p = q;
        if (known) {
            const char* comma = blanks(p);
            aligned = comma < m_end && *comma == ',' && comma + 1 == starts[i + 1];
        }
    }
}

// One parameter from its first byte: where its walk ends, or null when `walk` is false and its
// value can break no rule (a simple value that is not "$").
const char* KvSpfRuleCheck::parameter(const char* p, const KvSpfRules::Slot& slot, Place& place,
                                      bool walk) {
    if (slot.derived) {
        if (*p == '*')
            return p + 1;
        const char* q = skipValue(p);
        const bool value = *p != '$';
        warn(p, place,
             "is derived and given as " + std::string(p, size_t(std::min<int64_t>(q - p, 40))) +
                 (q - p > 40 ? "..." : "") +
                 ", not as *: " + (value ? "the value is skipped" : "read as *"),
             value);
        return q;
    }
    if (*p == '$') {
        if (!slot.optional)
            warn(p, place,
                 m_writing ? "is required and written as $" : "is required and given as $", false);
        return p + 1;
    }
    if (!walk && slot.type->kind == KvSpfRules::Type::kValue)
        return nullptr;
    return value(p, slot.type, place);
}

const char* KvSpfRuleCheck::value(const char* p, const KvSpfRules::Type* type, Place& place) {
    p = blanks(p);
    if (p >= m_end)
        return m_end;
    const char c = *p;
    switch (type->kind) {
    case KvSpfRules::Type::kEntity:
    case KvSpfRules::Type::kSelect:
        if (c == '#') {
            bool kept = false;
            int64_t number = 0;
            return reference(p, type, place, kept, number);
        }
        if (type->kind == KvSpfRules::Type::kSelect &&
            (!type->typed.empty() || (m_values && !type->strings.empty())) && isRuleNameChar(c))
            return typed(p, type, place);
        return skipValue(p);
    case KvSpfRules::Type::kAggregate:
        if (c == '(')
            return aggregate(p, type, place);
        return skipValue(p);
    case KvSpfRules::Type::kValue:
        if (m_values && c == '\'')
            return stringValue(p, type, place);
        break;
    }
    return skipValue(p);
}

namespace {
// The characters of UTF-8 text: each byte that begins one (a byte that is no UTF-8 counts as
// one character, as the read keeps it).
int64_t characters(std::string_view text) {
    int64_t n = 0;
    for (const char c : text)
        n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return n;
}
} // namespace

// A string from its quote: its length against its type's width, and its value where a UNIQUE
// rule wants the attribute's values once.
const char* KvSpfRuleCheck::stringValue(const char* p, const KvSpfRules::Type* type, Place& place) {
    const char* end = skipValue(p);
    const char* close = end;
    while (close > p && *(close - 1) != '\'')
        --close;
    if (close <= p + 1)
        return end;
    std::string decoded, message, warning;
    if (!KvSpfText::decodeString(std::string_view(p + 1, size_t(close - 1 - (p + 1))), decoded,
                                 message, warning))
        return end; // the filer reported it
    const bool unique =
        m_unique && place.depth == 0 && place.typedName.empty() &&
        std::find(m_unique->begin(), m_unique->end(), place.slot->attribute) != m_unique->end();
    if (unique && m_uniqueValues)
        m_uniqueValues->push_back({place.slot->attribute, decoded, m_number,
                                   int64_t(p - m_file.data()), place.attribute});
    if (type->width > 0) {
        const int64_t n = characters(decoded);
        const bool breaks = type->fixed ? n != type->width : n > type->width;
        if (breaks)
            warn(p, place,
                 "has " + std::to_string(n) + (n == 1 ? " character, " : " characters, ") +
                     (type->fixed ? "not the " : "more than the ") + std::to_string(type->width) +
                     " of " + type->name,
                 false);
    }
    return end;
}

// "#n": an instance of the entity, or of one of the select's alternatives. A reference of the
// wrong entity stays; one a select cannot hold is not read.
[[gnu::always_inline]] inline const char* KvSpfRuleCheck::reference(const char* p,
                                                                    const KvSpfRules::Type* type,
                                                                    Place& place, bool& kept,
                                                                    int64_t& number) {
    const char* start = p;
    ++p;
    uint64_t value = 0;
    const int digitCount =
        m_file.data() + m_file.size() - p >= 8 ? spf_scan::leadingDigits(p, value) : 8;
    if (digitCount < 8 && p + digitCount <= m_end) { // all the digits, within 32 bits
        number = int64_t(value);
        p += digitCount;
    } else {
        p = longNumber(p, number);
    }
    kept = false;
    if (number <= 0 || number > INT32_MAX)
        return p;
    const uint16_t ordinal = m_ordinals.ordinal(int32_t(number));
    if (ordinal == KvSpfRules::kNoEntity)
        return p; // a missing instance: the filer reports it
    kept = true;
    if (!type->takes(ordinal))
        wrongEntity(start, type, place, number, ordinal, kept);
    return p;
}

[[gnu::always_inline]] inline const char*
KvSpfRuleCheck::unsetOrReference(const char* p, const KvSpfRules::Slot& slot, Place& place) {
    if (*p == '$' && slot.optional && !slot.derived)
        return p + 1;
    if (slot.breaks == KvSpfRules::Slot::kReference && *p == '#') {
        bool kept = false;
        int64_t number = 0;
        return reference(p, slot.type, place, kept, number); // never null
    }
    return nullptr;
}

// The digits from p, as long as the number stays within 32 bits.
const char* KvSpfRuleCheck::longNumber(const char* p, int64_t& number) const {
    number = 0;
    while (p < m_end && *p >= '0' && *p <= '9' && number <= INT32_MAX)
        number = number * 10 + (*p++ - '0');
    return p;
}

void KvSpfRuleCheck::wrongEntity(const char* start, const KvSpfRules::Type* type, Place& place,
                                 int64_t number, uint16_t ordinal, bool& kept) {
    const Entity* entity = m_rules.entity(ordinal);
    const std::string what = "refers to #" + std::to_string(number) + " of " +
                             (entity ? entity->name().str() : std::string("?"));
    if (type->kind == KvSpfRules::Type::kEntity) {
        warn(start, place, what + ", not of " + type->name + " or a subtype", false);
        return;
    }
    kept = false;
    warn(start, place,
         what + ", which is none of the alternatives of " + type->name +
             (place.depth ? ": the member is left out" : ": read as unset"),
         true);
}

// "NAME(...)" in a select: an aggregate value is checked as its type; anything else is passed.
const char* KvSpfRuleCheck::typed(const char* p, const KvSpfRules::Type* select, Place& place) {
    const char* name = p;
    while (p < m_end && isRuleNameChar(*p))
        ++p;
    const std::string_view typeName(name, size_t(p - name));
    const char* open = blanks(p);
    const char* inside = open < m_end && *open == '(' ? blanks(open + 1) : m_end;
    // An aggregate value, or a string of a width when the values are checked.
    const bool string = m_values && inside < m_end && *inside == '\'';
    if (inside >= m_end || (*inside != '(' && !string))
        return skipValue(name);
    const KvSpfRules::Type* typedType = nullptr;
    for (const auto& [upperName, type] : string ? select->strings : select->typed) {
        if (upperName.size() != typeName.size())
            continue;
        bool same = true;
        for (size_t i = 0; i < typeName.size() && same; ++i) {
            char c = typeName[i];
            if (c >= 'a' && c <= 'z')
                c = char(c - 'a' + 'A');
            same = c == upperName[i];
        }
        if (same) {
            typedType = type;
            break;
        }
    }
    if (!typedType)
        return skipValue(name);
    const std::string_view outer = place.typedName;
    place.typedName = typeName;
    const char* q = blanks(string ? stringValue(inside, typedType, place)
                                  : aggregate(inside, typedType, place));
    place.typedName = outer;
    return q < m_end && *q == ')' ? q + 1 : skipValue(q);
}

namespace {

// The members of a list of plain values from after its "(" (blanks passed, not at its ")"):
// their count and where the list ends (after its ")"), or null when a member is not plain (a
// string, a typed or nested value, "$", a comment), for the member by member walk.
inline int bitCount(uint32_t bits) {
    int n = 0;
    for (; bits; bits &= bits - 1)
        ++n;
    return n;
}

inline const char* plainCount(const char* p, const char* end, int32_t& count) {
    int32_t commas = 0;
#if defined(__SSE2__)
    for (; p + 16 <= end; p += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const uint32_t comma = uint32_t(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_set1_epi8(','))));
        const __m128i stops =
            _mm_or_si128(_mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8(')')),
                                                   _mm_cmpeq_epi8(v, _mm_set1_epi8('('))),
                                      _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('\'')),
                                                   _mm_cmpeq_epi8(v, _mm_set1_epi8('"')))),
                         _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('/')),
                                      _mm_cmpeq_epi8(v, _mm_set1_epi8('$'))));
        const uint32_t stop = uint32_t(_mm_movemask_epi8(stops));
        if (stop) {
            const int at = __builtin_ctz(stop);
            commas += bitCount(comma & ((1u << at) - 1));
            p += at;
            break;
        }
        commas += bitCount(comma);
    }
#endif
    for (; p < end; ++p) {
        const char c = *p;
        if (c == ',')
            ++commas;
        else if (c == ')')
            break;
        else if (c == '(' || c == '\'' || c == '"' || c == '/' || c == '$')
            return nullptr;
    }
    if (p >= end || *p != ')')
        return nullptr;
    count = commas + 1;
    return p + 1;
}

// The rows of a list of lists of plain values from after its "(" (blanks passed, not at its
// ")"), each within [lower, upper] (upper -1: unbounded): their count and where the list ends,
// or null when a row is not plain or breaks its bounds, for the member by member walk.
const char* plainRows(const char* p, const char* end, int32_t lower, int32_t upper,
                      int32_t& count) {
    int32_t rows = 0;
    for (;;) {
        while (p < end && isRuleBlank(*p))
            ++p;
        if (p >= end || *p != '(')
            return nullptr;
        ++p;
        while (p < end && isRuleBlank(*p))
            ++p;
        int32_t members = 0;
        if (p < end && *p == ')')
            ++p;
        else if (!(p = plainCount(p, end, members)))
            return nullptr;
        if (members < lower || (upper >= 0 && members > upper))
            return nullptr;
        ++rows;
        while (p < end && isRuleBlank(*p))
            ++p;
        if (p < end && *p == ',') {
            ++p;
            continue;
        }
        if (p >= end || *p != ')')
            return nullptr;
        count = rows;
        return p + 1;
    }
}

} // namespace

// "(" members ")": each member as the element type, and their count within the bounds. The
// members that a read leaves out ("$", a missing instance, one a select cannot hold) do not
// count, and a SET counts each instance once.
const char* KvSpfRuleCheck::aggregate(const char* p, const KvSpfRules::Type* type, Place& place) {
    if (place.depth >= int32_t(std::size(place.path)))
        return skipValue(p);
    const char* start = p;
    ++p;
    const KvSpfRules::Type* element = type->element ? type->element : type;
    const bool references =
        element->kind == KvSpfRules::Type::kEntity || element->kind == KvSpfRules::Type::kSelect;
    const bool distinct = type->aggregation == 3 && references;
    const size_t mark = m_setNumbers.size();
    int32_t count = 0;
    int32_t index = 0;
    const char* leftOut = nullptr;
    const char* plain = nullptr;
    const KvSpfRules::Type* inner = element->kind == KvSpfRules::Type::kAggregate &&
                                            element->aggregation != 0 && element->element &&
                                            element->element->kind == KvSpfRules::Type::kValue
                                        ? element
                                        : nullptr;
    if (element->kind == KvSpfRules::Type::kValue || inner) {
        const char* first = blanks(p);
        if (first < m_end && *first != ')')
            plain = inner ? plainRows(first, m_end, inner->lower, inner->upper, count)
                          : plainCount(first, m_end, count);
    }
    if (plain)
        p = plain;
    for (; !plain;) {
        p = blanks(p);
        if (p >= m_end) {
            m_setNumbers.resize(mark);
            return m_end;
        }
        if (*p == ')') {
            ++p;
            break;
        }
        ++index;
        if (*p == '$') {
            ++p;
        } else {
            place.path[place.depth++] = index;
            if (*p == '#' && references) {
                bool kept = false;
                int64_t number = 0;
                const char* at = p;
                p = reference(p, element, place, kept, number);
                if (!kept)
                    leftOut = at;
                if (kept) {
                    ++count;
                    if (distinct)
                        m_setNumbers.push_back(int32_t(number));
                }
            } else {
                p = value(p, element, place);
                ++count;
            }
            --place.depth;
        }
        p = blanks(p);
        if (p < m_end && *p == ',') {
            ++p;
            continue;
        }
        if (p < m_end && *p == ')') {
            ++p;
            break;
        }
        m_setNumbers.resize(mark);
        return m_end; // not an aggregate the reader took: no count
    }
    if (distinct && m_setNumbers.size() - mark > 1) {
        const auto first = m_setNumbers.begin() + std::ptrdiff_t(mark);
        std::sort(first, m_setNumbers.end());
        count -= int32_t(m_setNumbers.end() - std::unique(first, m_setNumbers.end()));
    }
    m_setNumbers.resize(mark);
    if (type->aggregation == 0 || count < type->lower || (type->upper >= 0 && count > type->upper))
        bounds(start, type, place, count, leftOut); // outside its bounds, or an ARRAY
    return p;
}

// The count of an aggregate's members against its bounds.
void KvSpfRuleCheck::bounds(const char* start, const KvSpfRules::Type* type, Place& place,
                            int32_t count, const char* leftOut) {
    auto has = [&] { return (m_writing ? "written with " : "has ") + members(count); };
    if (type->aggregation == 0) {
        const int32_t size = type->upper >= type->lower ? type->upper - type->lower + 1 : -1;
        if (size >= 0 && count != size)
            warn(start, place,
                 has() + ", not the " + std::to_string(size) + " of its ARRAY [" +
                     std::to_string(type->lower) + ":" + std::to_string(type->upper) + "]",
                 false);
    } else if (count < type->lower) {
        if (leftOut && !m_writing && reported(place) &&
            m_sink.countUnder(int64_t(leftOut - m_file.data())))
            return;
        warn(start, place, has() + ", fewer than its lower bound " + std::to_string(type->lower),
             false);
    } else if (type->upper >= 0 && count > type->upper) {
        warn(start, place, has() + ", more than its upper bound " + std::to_string(type->upper),
             false);
    }
}

// A parameter that reading found to be a plain list of numbers or of such lists, when its type
// walks it as one (its members plain values, or rows of plain values each within their bounds):
// where it ends, its count checked against its bounds; otherwise null, for the walk.
const char* KvSpfRuleCheck::plainList(const char* p, const KvSpfRules::Type* type, Place& place,
                                      const KvSpfPlainList& list) {
    if (type->kind != KvSpfRules::Type::kAggregate || *p != '(' || type->aggregation == 0)
        return nullptr;
    const KvSpfRules::Type* element = type->element ? type->element : type;
    if (!list.rows && element->kind != KvSpfRules::Type::kValue)
        return nullptr;
    if (list.rows) {
        const KvSpfRules::Type* row = element;
        if (row->kind != KvSpfRules::Type::kAggregate || row->aggregation == 0 || !row->element ||
            row->element->kind != KvSpfRules::Type::kValue || list.fewest < row->lower ||
            (row->upper >= 0 && list.most > row->upper))
            return nullptr;
    }
    bounds(p, type, place, list.count);
    return list.end;
}

} // namespace KvDAI
