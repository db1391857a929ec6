// Select: the base of the schema's select classes.
#pragma once

#include <BK_Root/KvAnsiString.h>
#include <BK_Root/KvArray.h>
#include <BK_Root/KvResult.h>
#include <sdai/Aggr.h>
#include <sdai/Boolean.h>
#include <sdai/KvDAIObjectId.h>
#include <sdai/sdaiExport.h>

#include <cstdint>
#include <type_traits>

namespace KvDAI {

class KvSpfFilerBase;
class NamedType;

/// Value-kind codes of a select.
enum SelectValueKind : int32_t {
    kSelectEmpty = 0,
    kSelectInt32 = 2,
    kSelectDouble = 6,
    kSelectBoolean = 7,
    kSelectLogical = 8,
    kSelectString = 12,
    kSelectHandle = 13,
    kSelectEnum = 15,
    kSelectAggr = 16,
};

/// One 64-bit value slot of a select.
union SelectValue {
    int64_t i; // an INTEGER, all 64 bits
    double d;
    int32_t b;
    int32_t l;
    uint32_t e;
    KvDbStub* h;
    KvAnsiString* str;
    Aggr* aggr;
    uint64_t bits;
};
static_assert(sizeof(SelectValue) == 8, "one 64-bit slot");

/// Holds one value of a select: its kind (m_valueKind) and its slot (m_value), both written
/// directly by the generated select classes, which add their discriminator after these fields.
///
/// Ownership: a string in the slot is owned by the select; an aggregate in the slot is owned
/// once it is there, whether a store operation or the generated code put it there (generated
/// code writes the slot only to put a new aggregate there). The base remembers what it owns and
/// the slot it last left, so a kind or slot overwritten by generated code never leaks.
///
/// Virtual operations in slot order: destructor, _d, underlyingTypeName(name),
/// underlyingTypeName(), type, setHandleD, setHandleOnLoad, refreshSelectHandle, unset,
/// readTypedField, writeTypedField. The derived classes add underlyingTypeByName last.
class SDAI_EXPORT Select {
public:
    /// Holds nothing.
    Select();
    /// Copies the value and its kind (strings and aggregates deeply).
    Select(const Select& other);
    /// Copies the value and its kind; safe against self-assignment.
    Select& operator=(const Select& other);
    /// Releases the held value.
    virtual ~Select();

    /// The derived class's discriminator; the base answers -1.
    virtual int32_t _d() const;
    /// Chooses the alternative by name (any case); the base knows none: false.
    virtual bool underlyingTypeName(KvAnsiString name);
    /// The current alternative's lower-case name; the base: the empty name.
    virtual const KvAnsiString& underlyingTypeName() const;
    /// The select's type in the schema dictionary; the base: null.
    virtual const NamedType* type() const;

    /// 1 when a value (or a pending handle) is held, else 0.
    int exists() const;
    /// Drops the value and calls unset(), which returns the derived discriminator to N.
    void nullify();

    /// Store operations: each releases what was held and stores the value with its kind.
    bool setInt32(int value);
    /// An INTEGER of any 64-bit value (kind kSelectInt32, which holds all 64 bits).
    bool setInt64(int64_t value);
    bool setDouble(double value);
    bool setBoolean(const Boolean& value);
    bool setLogical(const Logical& value);
    bool setString(const KvAnsiString& value);
    bool setEnum(unsigned long value);
    /// Copy the array into the aggregate in the slot (a List<int64_t>, List<double> or
    /// Set<KvDAIObjectId> is made when the slot holds none); false when the aggregate in the
    /// slot has another member type. An ARRAY in the slot refuses a longer array with 1000.
    /// INTEGER members are 64 bits: setInt32Array widens them.
    bool setInt32Array(const KvArray<int>& values);
    bool setInt64Array(const KvArray<int64_t>& values);
    bool setDoubleArray(const KvArray<double>& values);
    bool setHandleArray(const KvArray<KvDAIObjectId>& values);
    /// Records the id (kind 13) and takes the discriminator from setHandleD. When setHandleD
    /// answers false (the instance belongs to no alternative, or the id opens nothing) the
    /// select becomes empty and false is returned.
    bool setHandle(KvDAIObjectId id);

    /// Readers: false (and the argument unchanged) when the select holds another kind.
    /// An INTEGER outside the 32-bit range throws DaiException 410 "Value invalid".
    bool getInt32(int& value) const;
    bool getInt64(int64_t& value) const;
    bool getDouble(double& value) const;
    bool getBoolean(Boolean& value) const;
    bool getLogical(Logical& value) const;
    bool getString(KvAnsiString& value) const;
    bool getEnum(unsigned long& value) const;
    /// The aggregate in the slot (null when none); returns true when there is one.
    bool getAggr(Aggr*& aggr) const;
    /// The held instance id (pending or resolved), else the null id.
    KvDAIObjectId getHandle() const;
    /// Public doors to the protected hooks, for the physical-file reader and writer.
    void loadHandle(const KvDAIObjectId& id) { setHandleOnLoad(id); }
    void resolvePendingHandle() { refreshSelectHandle(); }
    KvResult readTyped(const KvAnsiString& typeName, KvSpfFilerBase* filer) {
        return readTypedField(typeName, filer);
    }
    KvResult writeTyped(KvSpfFilerBase* filer) const { return writeTypedField(filer); }
    /// The raw kind and slot.
    int32_t valueKind() const { return m_valueKind; }
    const SelectValue& value() const { return m_value; }

    /// Strict total order: empty first, then instance ids (compared by id only, so resolving a
    /// handle never reorders a set), then typed values by (discriminator, kind, value).
    friend SDAI_EXPORT bool operator<(const Select& a, const Select& b);
    friend SDAI_EXPORT bool operator==(const Select& a, const Select& b);
    friend bool operator!=(const Select& a, const Select& b) { return !(a == b); }
    /// -1, 0 or 1 by the order above.
    static int compare(const Select& a, const Select& b);

protected:
    /// Sets the discriminator from the id's instance; the base knows no alternative: false.
    virtual bool setHandleD(const KvDAIObjectId& id);
    /// Records the id without opening it (kind 13); the derived class then marks it pending.
    virtual void setHandleOnLoad(const KvDAIObjectId& id);
    /// Resolves a recorded id through setHandleD; an id that resolves to nothing stays pending.
    virtual void refreshSelectHandle();
    /// Hook: the derived class returns its discriminator to N. The base does nothing.
    virtual void unset();
    /// Typed field of a physical file for aggregate and enumeration alternatives; the base
    /// reads nothing and answers kDaiResultNotImplemented (3).
    virtual KvResult readTypedField(const KvAnsiString& typeName, KvSpfFilerBase* filer);
    virtual KvResult writeTypedField(KvSpfFilerBase* filer) const;

    /// Releases what the select owns and clears kind and slot (no unset hook).
    void releaseValue();
    /// Takes ownership of an aggregate the generated code wrote into the slot.
    void adoptSlotAggr() const;
    /// A new nil aggregate on `nilInstance`, owned by the select from the start; generated code
    /// writes it into the slot with kind 16 (`m_value.aggr = newSlotAggr(...)`).
    Aggr* newSlotAggr(Aggr::AggrInstance* nilInstance);
    /// The aggregate to store an array into: the slot's, or a new one from `nilInstance`.
    Aggr* slotAggrOr(Aggr::AggrInstance* nilInstance);

    int32_t m_valueKind;
    SelectValue m_value;

private:
    // Replaces the value by `value` of kind `kind` in the slot's `field`.
    template <class T>
    bool store(int32_t kind, T SelectValue::*field, std::type_identity_t<T> value);

    mutable void* m_owned;       // the string or aggregate the select frees
    mutable int32_t m_ownedKind; // kSelectString or kSelectAggr while m_owned is set
    // The slot as the base last left it: a slot that differs holds an aggregate written by the
    // generated code (it writes the slot for aggregates only), which the select then owns.
    mutable uint64_t m_seenBits;
};

} // namespace KvDAI
