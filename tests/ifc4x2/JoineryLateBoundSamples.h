// Samples of every attribute kind for the late-bound tests: the class that holds an attribute
// and a value of its kind chosen by the form of its read.
#pragma once

#include "JoineryAccessTestSupport.h"

#include <BK_Root/KvRxValue.h>
#include <sdai/Aggr.h>
#include <sdai/ValueTypes.h>

#include <cstdint>
#include <string>

namespace JoineryTest {

namespace SI = KvIfc4x2::SchemaIndex;

template <class T>
bool is(const KvRxValue& v) {
    return &v.type() == &KvRxValueType::Desc<T>::value();
}
inline std::string typeName(const KvRxValue& v) {
    return v.type().name().toUtf8();
}

// The first instantiable class whose schema chain holds entity `declaring`.
inline int holderOf(int declaring) {
    for (int e = 0; e < SI::kEntityCount; ++e) {
        if (SI::kEntityRows[e].abstract)
            continue;
        for (int s = e; s >= 0; s = SI::kEntityRows[s].supertype)
            if (s == declaring)
                return e;
    }
    return -1;
}
inline int declaringEntity(int attribute) {
    for (int e = 0; e < SI::kEntityCount; ++e) {
        const SI::EntityRow& row = SI::kEntityRows[e];
        if (attribute >= row.firstAttribute && attribute < row.firstAttribute + row.attributeCount)
            return e;
    }
    return -1;
}

/// Calls `check(attribute, holder)` for every explicit attribute of the schema with its holder
/// (holderOf the entity that declares it), under a trace "Holder.attribute"; the number of
/// attributes checked. An attribute no class holds is a failure that ends the walk.
template <class Check>
int forEachHeldAttribute(const Check& check) {
    int checked = 0;
    for (int k = 0; k < SI::kAttributeCount; ++k) {
        const SI::AttributeRow& attribute = SI::kAttributeRows[k];
        const int holder = holderOf(declaringEntity(k));
        if (holder < 0) {
            ADD_FAILURE() << "no instantiable class holds " << attribute.name;
            break;
        }
        SCOPED_TRACE(std::string(SI::kEntityRows[holder].name) + "." + attribute.name);
        check(attribute, holder);
        ++checked;
    }
    return checked;
}

inline const KvDAI::Aggr* aggregateOf(const KvRxValue& v) {
    return *static_cast<const KvDAI::Aggr* const*>(v.valuePtr());
}

// A value of the attribute's kind, chosen by the value type of its read (`round` 0 or 1 gives
// two different samples). `size` is the member count an aggregate then has.
inline KvRxValue sampleFor(const KvRxValue& read, int round, const KvDAIObjectId& id, int& size) {
    size = -1;
    const std::string name = typeName(read);
    if (is<const char*>(read))
        return KvRxValue(KvAnsiString(round ? "2O2Fr$t4X7Zf8NOew3FLOH" : "1a0Dg3tSv8qA9bX4YfRm_C"));
    if (is<KvAnsiString>(read))
        return KvRxValue(KvAnsiString(round ? "en" : "de"));
    if (is<double>(read))
        return KvRxValue(round ? 4.25 : 2.5);
    if (is<int32_t>(read))
        return KvRxValue(int32_t(round ? 9 : 7));
    if (is<KvDAI::Boolean>(read))
        return KvRxValue(KvDAI::Boolean(round ? 0 : 1));
    if (is<KvDAI::Logical>(read))
        return KvRxValue(KvDAI::Logical(round ? 0 : 2));
    if (is<KvDAIObjectId>(read))
        return KvRxValue(round ? KvDAIObjectId() : id);
    if (read.type().enumeration())
        return KvRxValue(int32_t(round ? 0 : 1));
    if (name.starts_with("KvIfc4x2::") && name.ends_with("*"))
        return read; // the select pointer converts to the select
    if (is<KvDAI::List<double>*>(read) || is<KvDAI::Array<double>*>(read)) {
        size = 2 - round;
        return round ? KvRxValue(KvArray<double>{0.5}) : KvRxValue(KvArray<double>{1.5, 2.5});
    }
    // INTEGER members are 64 bits; the 32-bit arrays are taken too.
    if (is<KvDAI::List<std::int64_t>*>(read) || is<KvDAI::Set<std::int64_t>*>(read)) {
        size = round ? 4 : 3;
        return round ? KvRxValue(KvArray<std::int64_t>{1, 2, 3, std::int64_t(1) << 40})
                     : KvRxValue(KvArray<int>{3, 4, 5});
    }
    if (is<KvDAI::List<KvAnsiString>*>(read)) {
        size = 1 + round;
        return round ? KvRxValue(KvArray<KvAnsiString>{KvAnsiString("a"), KvAnsiString("b")})
                     : KvRxValue(KvArray<KvAnsiString>{KvAnsiString("c")});
    }
    if (is<KvDAI::List<KvDAIObjectId>*>(read) || is<KvDAI::Set<KvDAIObjectId>*>(read)) {
        size = 1 - round;
        return round ? KvRxValue(KvArray<KvDAIObjectId>()) : KvRxValue(KvArray<KvDAIObjectId>{id});
    }
    if (is<KvDAI::List2d<KvDAI::List<double>>*>(read)) {
        size = 2 - round;
        return round ? KvRxValue(KvArray<KvArray<double>>{{1.0}})
                     : KvRxValue(KvArray<KvArray<double>>{{1.0, 2.0}, {3.0, 4.0}});
    }
    if (is<KvDAI::List2d<KvDAI::List<std::int64_t>>*>(read)) {
        size = 1 + round;
        return round ? KvRxValue(KvArray<KvArray<std::int64_t>>{{1, 2, 3}, {2, 3, INT64_MAX}})
                     : KvRxValue(KvArray<KvArray<int>>{{1, 2, 3}});
    }
    if (is<KvDAI::List2d<KvDAI::List<KvDAIObjectId>>*>(read)) {
        size = 1;
        return KvRxValue(KvArray<KvArray<KvDAIObjectId>>{{id}});
    }
    if (name.starts_with("KvDAI::List<KvIfc4x2::") || name.starts_with("KvDAI::Set<KvIfc4x2::")) {
        size = 0; // selects of any member: an empty array makes the aggregate empty, not nil
        return KvRxValue(KvArray<KvRxValue>());
    }
    return KvRxValue();
}

} // namespace JoineryTest
