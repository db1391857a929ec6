// Shared bodies of the select classes, written once over the generated leaf tables. Every
// generated select member is one call into SelectAccess, a friend of each select class.
#pragma once

#include "KvIfc4x2ClassTable.h"

#include <BK_Root/KvAnsiString.h>
#include <BK_Root/KvArray.h>
#include <BK_Root/KvError.h>
#include <Trestle/KvIfcEntity.h>
#include <sdai/Aggr.h>
#include <sdai/DaiException.h>
#include <sdai/KvSpfFilerBase.h>
#include <sdai/Select.h>

#include <cstdint>
#include <cstring>
#include <memory>

namespace KvIfc4x2 {

/// One alternative of a select, in the numbering order (entity leaves first).
struct SelectLeaf {
    const KvAnsiString* name; // the lower-case name constant
    std::int32_t valueKind;   // value-kind code of the base (13 entity, 16 aggregate, ...)
    std::int32_t entityType;  // host entity type of an entity leaf, else 0
    KvDAI::Aggr::AggrInstance* (*nilAggregate)(); // shared nil instance of an aggregate leaf
    std::int32_t element;                         // aggregate members: 1 int, 2 double, 3 ids
    std::int32_t (*enumToValue)(const char*);     // the enumeration leaf's conversions
    const char* (*enumToString)(std::int32_t);
    std::int32_t enumCount;
};

/// An alternative among a select's names by length: the nameWord of its name
/// (KvIfc4x2ClassTable.h) and its index.
struct SelectName {
    std::uint64_t word;
    std::int32_t index;
};

/// The leaves of one select: N, the number E of entity leaves, the table, and the names by
/// length: those of length L are names[starts[L]] to names[starts[L + 1] - 1], in numbering
/// order; longest is the greatest length.
struct SelectInfo {
    std::int32_t count;
    std::int32_t entityLeaves;
    const SelectLeaf* leaves;
    const SelectName* names;
    const std::int16_t* starts;
    std::int32_t longest;
};

/// The name the getter answers for no alternative.
extern const KvAnsiString kEmptySelectName;

/// The first leaf whose name equals `name` byte for byte, or N.
std::int32_t selectLeafByName(const SelectInfo& info, const KvAnsiString& name);
/// The leaf among the entity leaves that the instance behind `id` is a kind of, or -1 (also when
/// nothing opens). Throws KvError_NotThatKindOfClass for an instance that is no IFC entity.
std::int32_t selectEntityLeafOf(const SelectInfo& info, const KvDAIObjectId& id);
/// Fills the aggregate from the filer's "(...)" (or leaves it for "$"); KvError 464 when no
/// list or no first member can be read.
void readSelectAggregate(KvDAI::Aggr& aggr, std::int32_t element, KvDAI::KvSpfFilerBase* filer);
/// Writes the aggregate as "$" (nil) or "(m,...)"; null and erased ids are left out.
void writeSelectAggregate(const KvDAI::Aggr& aggr, std::int32_t element,
                          KvDAI::KvSpfFilerBase* filer);

struct SelectAccess {
    template <class S>
    static bool setName(S& s, const SelectInfo& info, KvAnsiString name) {
        name.makeLower();
        const std::int32_t k = std::int32_t(s.underlyingTypeByName(name));
        if (k < 0 || k >= info.count)
            return false;
        const SelectLeaf& leaf = info.leaves[k];
        // The new aggregate is made before the old value goes, so a failed allocation leaves
        // the select as it was.
        std::unique_ptr<KvDAI::Aggr> aggr;
        if (leaf.valueKind == KvDAI::kSelectAggr)
            aggr = std::make_unique<KvDAI::Aggr>(leaf.nilAggregate());
        s.nullify();
        s.m_valueKind = leaf.valueKind;
        if (aggr)
            s.m_value.aggr = aggr.release();
        s.m_d = decltype(s.m_d)(k);
        return true;
    }

    template <class S>
    static const KvAnsiString& getName(const S& s, const SelectInfo& info) {
        std::int32_t d = s.m_d;
        if (d == info.count + 1) {
            const_cast<S&>(s).refreshSelectHandle();
            d = s.m_d;
        }
        return (d >= 0 && d < info.count) ? *info.leaves[d].name : kEmptySelectName;
    }

    static std::int32_t byName(const SelectInfo& info, const KvAnsiString& name) {
        return selectLeafByName(info, name);
    }

    template <class S>
    static KvResult setUnderlyingType(S& s, const SelectInfo& info, std::int32_t k) {
        if (k < info.entityLeaves || k >= info.count)
            return KvResult(KvDAI::kDaiResultNoSuchAlternative);
        const SelectLeaf& leaf = info.leaves[k];
        // Owned by the select from the start, so a second call does not lose the first one.
        KvDAI::Aggr* aggr = nullptr;
        if (leaf.valueKind == KvDAI::kSelectAggr)
            aggr = s.newSlotAggr(leaf.nilAggregate());
        s.m_valueKind = leaf.valueKind;
        if (aggr)
            s.m_value.aggr = aggr;
        s.m_d = decltype(s.m_d)(k);
        return eOk;
    }

    template <class S>
    static bool setHandleD(S& s, const SelectInfo& info, const KvDAIObjectId& id) {
        if (info.entityLeaves == 0)
            return false;
        const std::int32_t k = selectEntityLeafOf(info, id);
        if (k < 0)
            return false;
        s.m_d = decltype(s.m_d)(k);
        return true;
    }

    template <class S>
    static void setHandleOnLoad(S& s, const SelectInfo& info, const KvDAIObjectId& id) {
        s.KvDAI::Select::setHandleOnLoad(id);
        s.m_d = decltype(s.m_d)(info.count + 1);
    }

    template <class S>
    static void refreshSelectHandle(S& s, const SelectInfo& info) {
        if (s.m_d == info.count + 1)
            s.KvDAI::Select::refreshSelectHandle();
    }

    // Typed setters: each replaces the whole value, releasing the previous one first.
    template <class S>
    static void setSimple(S& s, std::int32_t k, std::int32_t, int value) {
        s.m_d = decltype(s.m_d)(k);
        s.setInt32(value);
    }
    template <class S>
    static void setSimple(S& s, std::int32_t k, std::int32_t, double value) {
        s.m_d = decltype(s.m_d)(k);
        s.setDouble(value);
    }
    template <class S>
    static void setSimple(S& s, std::int32_t k, std::int32_t, const KvDAI::Boolean& value) {
        s.m_d = decltype(s.m_d)(k);
        s.setBoolean(value);
    }
    template <class S>
    static void setSimple(S& s, std::int32_t k, std::int32_t, const KvDAI::Logical& value) {
        s.m_d = decltype(s.m_d)(k);
        s.setLogical(value);
    }
    template <class S>
    static void setSimple(S& s, std::int32_t k, std::int32_t, const KvAnsiString& value) {
        s.m_d = decltype(s.m_d)(k);
        s.setString(value);
    }
    template <class S>
    static void setEnum(S& s, std::int32_t k, std::int32_t value, std::int32_t count) {
        if (value == count || value < 0) {
            s.nullify();
            return;
        }
        s.m_d = decltype(s.m_d)(k);
        s.setEnum(static_cast<unsigned long>(value));
    }
    template <class S, class T>
    static void setArray(S& s, const SelectInfo& info, std::int32_t k, const KvArray<T>& values) {
        std::unique_ptr<KvDAI::Aggr> aggr =
            std::make_unique<KvDAI::Aggr>(info.leaves[k].nilAggregate());
        s.releaseValue();
        s.m_valueKind = KvDAI::kSelectAggr;
        s.m_value.aggr = aggr.release();
        s.m_d = decltype(s.m_d)(k);
        storeArray(s, values);
    }
    template <class S>
    static void setEntity(S& s, const KvGiDrawable* instance) {
        KvDbStub* stub = instance ? instance->ownId() : nullptr;
        if (!stub) {
            s.nullify();
            return;
        }
        s.setHandle(KvDAIObjectId(stub));
    }

    template <class S>
    static KvResult readTypedField(S& s, const SelectInfo& info, const KvAnsiString& name,
                                   KvDAI::KvSpfFilerBase* filer) {
        const std::int32_t k = std::int32_t(s.underlyingTypeByName(name));
        if (k < 0 || k >= info.count)
            return KvResult(KvDAI::kDaiResultNoSuchAlternative);
        const SelectLeaf& leaf = info.leaves[k];
        if (leaf.valueKind == KvDAI::kSelectAggr) {
            KvDAI::Aggr* aggr = s.slotAggrOr(leaf.nilAggregate());
            readSelectAggregate(*aggr, leaf.element, filer);
            return eOk;
        }
        if (leaf.valueKind == KvDAI::kSelectEnum) {
            const KvAnsiString text = filer->rdEnumerationToStr(false, false);
            std::int32_t value = leaf.enumToValue(text.c_str());
            if (value > leaf.enumCount || value < 0)
                value = leaf.enumCount;
            if (value == leaf.enumCount)
                return KvResult(KvDAI::kDaiResultBadEnumText);
            s.setEnum(static_cast<unsigned long>(value));
            return eOk;
        }
        return KvResult(KvDAI::kDaiResultNoSuchAlternative);
    }

    template <class S>
    static KvResult writeTypedField(const S& s, const SelectInfo& info,
                                    KvDAI::KvSpfFilerBase* filer) {
        const std::int32_t k = s.m_d;
        if (k < 0 || k >= info.count)
            return KvResult(KvDAI::kDaiResultNoSuchAlternative);
        const SelectLeaf& leaf = info.leaves[k];
        if (leaf.valueKind == KvDAI::kSelectAggr) {
            KvDAI::Aggr* aggr = nullptr;
            if (!s.getAggr(aggr))
                return KvResult(KvDAI::kDaiResultNoSuchAlternative);
            writeSelectAggregate(*aggr, leaf.element, filer);
            return eOk;
        }
        if (leaf.valueKind == KvDAI::kSelectEnum) {
            unsigned long value = 0;
            if (!s.getEnum(value))
                return KvResult(KvDAI::kDaiResultEnumNotFetched);
            const std::int32_t item = value > static_cast<unsigned long>(leaf.enumCount)
                                          ? leaf.enumCount
                                          : std::int32_t(value);
            const char* text = leaf.enumToString(item);
            filer->wrEnumerationStr(KvAnsiString(text ? text : ""), false, false);
            return eOk;
        }
        return KvResult(KvDAI::kDaiResultNoSuchAlternative);
    }

private:
    template <class S>
    static void storeArray(S& s, const KvArray<int>& values) {
        s.setInt32Array(values);
    }
    template <class S>
    static void storeArray(S& s, const KvArray<double>& values) {
        s.setDoubleArray(values);
    }
    template <class S>
    static void storeArray(S& s, const KvArray<KvDAIObjectId>& values) {
        s.setHandleArray(values);
    }
};

} // namespace KvIfc4x2
