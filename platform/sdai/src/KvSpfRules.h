// KvSpfRules: what a record of a physical file must hold beyond its syntax, read from the schema
// dictionary (each parameter's OPTIONAL mark, its entity or select, the bounds of its aggregates
// at every level, the positions redeclared as derived), and the check of one record against it.
#pragma once

#include <sdai/KvSpfFilers.h>

#include <cstdint>
#include <deque>
#include <string>
#include <unordered_map>
#include <vector>

namespace KvDAI {

class DictionaryInstance;
class Entity;
class ExplicitAttribute;
class Schema;

class KvSpfRules {
public:
    /// The ordinal of no entity (an instance without a definition of the schema).
    static constexpr uint16_t kNoEntity = 0xFFFF;

    /// What one value must be: anything of its simple kind, an instance of an entity or a subtype
    /// (the entities are numbered so that an entity's subtypes follow it: [first, last)), one of a
    /// select's alternatives, or an aggregate within bounds of an element type.
    struct Type {
        enum Kind : uint8_t { kValue, kEntity, kSelect, kAggregate };
        Kind kind = kValue;
        uint8_t aggregation = 2; // 0 ARRAY, 2 LIST, 3 SET
        uint16_t first = 0;
        uint16_t last = 0;
        int32_t lower = 0;
        int32_t upper = -1; // -1: unbounded
        int32_t width = 0;  // a STRING(width), FIXED when `fixed`; 0: any length
        bool fixed = false;
        const Type* element = nullptr;
        std::string name;               // an entity's or a select's, as the dictionary holds it
        std::vector<uint64_t> entities; // a select: a bit per entity ordinal
        /// A select's alternatives whose values are aggregates, by upper-case type name.
        std::vector<std::pair<std::string, const Type*>> typed;
        /// Its alternatives whose values are strings of a width, the same way.
        std::vector<std::pair<std::string, const Type*>> strings;

        [[gnu::always_inline]] bool takes(uint16_t ordinal) const {
            if (kind == kEntity)
                return ordinal >= first && ordinal < last;
            if (kind == kSelect)
                return size_t(ordinal / 64) < entities.size() &&
                       (entities[ordinal / 64] >> (ordinal % 64) & 1) != 0;
            return true;
        }
    };

    /// One parameter of a record.
    struct Slot {
        const Type* type = nullptr;
        const ExplicitAttribute* attribute = nullptr;
        std::string name;
        bool optional = false;
        bool derived = false; // redeclared as DERIVE by the entity or a supertype: "*"
        /// What a value of it can break, for a check that knows where it begins: nothing (an
        /// optional simple value), its "$" only (a required simple value), the entity of its
        /// reference (an entity's instance), or more (a walk of the value).
        enum Breaks : uint8_t { kNothing, kUnset, kReference, kMore };
        Breaks breaks = kMore;
        /// The next parameter that a value can break something in (the count when none).
        uint32_t next = 0;
    };

    /// The rules of every entity of the schema.
    explicit KvSpfRules(const Schema& schema);
    KvSpfRules(const KvSpfRules&) = delete;
    KvSpfRules& operator=(const KvSpfRules&) = delete;

    /// The rules of a schema, made on first use and kept with it (thread-safe); null for no
    /// schema.
    static const KvSpfRules* of(const Schema* schema);

    uint16_t ordinal(const Entity* entity) const;
    const Entity* entity(uint16_t ordinal) const { return m_entities[ordinal]; }
    const std::vector<Slot>& slots(uint16_t ordinal) const { return m_slots[ordinal]; }
    /// The parameters of a record from the first on that a value can break a rule in (the
    /// optional simple ones after the last of them cannot).
    size_t ruledSlots(uint16_t ordinal) const { return m_ruled[ordinal]; }
    size_t entityCount() const { return m_entities.size(); }

private:
    const Type* typeOf(const DictionaryInstance* definition, int depth);
    void addAlternatives(Type& select, const DictionaryInstance* definition, int depth);

    std::vector<const Entity*> m_entities;  // by ordinal
    std::vector<uint16_t> m_subtreeEnds;    // by ordinal
    std::vector<std::vector<Slot>> m_slots; // by ordinal
    std::vector<size_t> m_ruled;            // by ordinal
    std::unordered_map<const Entity*, uint16_t> m_ordinals;
    std::unordered_map<const DictionaryInstance*, const Type*> m_types;
    std::deque<Type> m_store;
    Type m_value;
};

/// Where a rule check finds the entity of an instance by its number: kNoEntity when no instance
/// has it.
class KvSpfOrdinals {
public:
    virtual ~KvSpfOrdinals();
    virtual uint16_t ordinalOf(int32_t number) const = 0;
    /// ordinalOf(number), read from the table when the number is within it.
    uint16_t ordinal(int32_t number) const {
        return uint32_t(number) < m_tableSize ? m_table[number] : ordinalOf(number);
    }

protected:
    /// The ordinals of the numbers [0, size) as ordinalOf() gives them, for as long as the
    /// check runs.
    void setTable(const uint16_t* table, size_t size) {
        m_table = table;
        m_tableSize = table ? size : 0;
    }

private:
    const uint16_t* m_table = nullptr;
    size_t m_tableSize = 0;
};

/// Checks records against the rules and reports what breaks them as warnings at their byte
/// offsets: a required parameter given as "$", a reference to an instance of another entity, an
/// aggregate with fewer or more members than its bounds (at every level), a value where a
/// derived "*" belongs. The records have passed the reading filer, so their syntax is sound;
/// the check still never reads past a record's end.
class KvSpfRuleCheck {
public:
    /// `writing`: the records are written ones (the messages say so); what they report is the
    /// consequence of a loss reported already, so none of it is marked lost.
    KvSpfRuleCheck(const KvSpfRules& rules, const KvSpfOrdinals& ordinals, std::string_view file,
                   KvSpfSink& sink, bool writing = false);

    /// The parameters [begin, end) of a record (after its "(", at its ")") of an instance of the
    /// entity `ordinal`. `attributes`, when not null, are the only parameters (1-based, sorted)
    /// whose breaks are reported.
    void record(int64_t begin, int64_t end, uint16_t ordinal,
                const std::vector<int32_t>* attributes = nullptr);
    /// The same check of a record just read, given where its parameters begin and which were
    /// plain lists (the reading filer's parameterStarts() and plainLists()): a parameter whose
    /// value can break no rule but its "$" is not walked, nor a plain list whose members or rows
    /// are known to keep their bounds. What it reports is what record() reports.
    void record(int64_t begin, int64_t end, uint16_t ordinal,
                const std::vector<const char*>& starts,
                const std::vector<KvSpfPlainList>& plainLists);

    /// A value of an attribute whose values a UNIQUE rule wants once in a file.
    struct UniqueValue {
        const ExplicitAttribute* attribute;
        std::string value; // decoded
        int32_t record;
        int64_t offset;
        int32_t parameter;
    };
    /// Also the values, not only the rules a read needs: strings against their type's width
    /// (STRING(n), FIXED; in characters), and the string values of `unique` attributes, which
    /// are collected into `values` for the caller to compare across the file. Every parameter
    /// is then walked.
    void checkValues(const std::vector<const ExplicitAttribute*>* unique,
                     std::vector<UniqueValue>* values) {
        m_values = true;
        m_unique = unique;
        m_uniqueValues = values;
    }
    /// The record's number, for the unique values.
    void setRecordNumber(int32_t number) { m_number = number; }

private:
    struct Place; // the parameter and the member positions of a value, for its message
    [[gnu::always_inline]] inline void check(const char* p, uint16_t ordinal,
                                             const char* const* starts, size_t count);
    const char* parameter(const char* p, const KvSpfRules::Slot& slot, Place& place, bool walk);
    const char* plainList(const char* p, const KvSpfRules::Type* type, Place& place,
                          const KvSpfPlainList& list);
    // `leftOut`: the last member reference the read left out, where its warning stands; a lower
    // bound that leaves unmet is counted under that warning.
    void bounds(const char* start, const KvSpfRules::Type* type, Place& place, int32_t count,
                const char* leftOut = nullptr);
    const char* value(const char* p, const KvSpfRules::Type* type, Place& place);
    const char* aggregate(const char* p, const KvSpfRules::Type* type, Place& place);
    // `number`: the instance number, 0 or above 32 bits when the reference has none.
    const char* reference(const char* p, const KvSpfRules::Type* type, Place& place, bool& kept,
                          int64_t& number);
    const char* longNumber(const char* p, int64_t& number) const;
    void wrongEntity(const char* start, const KvSpfRules::Type* type, Place& place, int64_t number,
                     uint16_t ordinal, bool& kept);
    const char* typed(const char* p, const KvSpfRules::Type* select, Place& place);
    const char* stringValue(const char* p, const KvSpfRules::Type* type, Place& place);
    const char* blanks(const char* p) const;
    const char* passBlanks(const char* p) const;
    const char* skipValue(const char* p) const;
    bool reported(const Place& place) const;
    void warn(const char* at, const Place& place, const std::string& message, bool lost);

    const KvSpfRules& m_rules;
    const KvSpfOrdinals& m_ordinals;
    std::string_view m_file;
    KvSpfSink& m_sink;
    bool m_writing;
    const char* m_end = nullptr;
    const std::vector<int32_t>* m_only = nullptr;
    const std::vector<KvSpfPlainList>* m_plainLists = nullptr;
    std::vector<int32_t> m_setNumbers; // the references of a SET, for their distinct count
    bool m_values = false;
    const std::vector<const ExplicitAttribute*>* m_unique = nullptr;
    std::vector<UniqueValue>* m_uniqueValues = nullptr;
    int32_t m_number = 0;
};

} // namespace KvDAI
