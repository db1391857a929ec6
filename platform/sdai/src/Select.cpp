// The select base: one value with its kind, owned strings and aggregates, and the order.
#include <sdai/Select.h>

#include <sdai/Aggr.h>
#include <sdai/Integer.h>

#include <cmath>
#include <cstring>

namespace KvDAI {

namespace {
// Holds one value as a kind tag plus a union, with a separate owner pointer for the heap string or
// aggregate behind it. The setters release the old value and then write the kind, the union, the
// owner and m_seenBits together. m_seenBits records the union bits last known here, and
// adoptSlotAggr compares against it to notice an aggregate pointer written straight into the
// union. Copying, releasing, exists() and getAggr run that check first, so ownership is settled
// before the value is used. Comparison starts from exists() and goes on to the content only when
// both sides agree in alternative and kind.
const KvAnsiString& emptyName() {
    static const KvAnsiString s_empty;
    return s_empty;
}
// Only kSelectString is told apart; any other kind is deleted as an Aggr. The kind passed must
// therefore be the one recorded together with the pointer, not the select's current value kind.
void freeOwned(void* owned, int32_t kind) {
    if (!owned)
        return;
    if (kind == kSelectString)
        delete static_cast<KvAnsiString*>(owned);
    else
        delete static_cast<Aggr*>(owned);
}
} // namespace

Select::Select()
    : m_valueKind(kSelectEmpty)
    , m_owned(nullptr)
    , m_ownedKind(0)
    , m_seenBits(0) {
    m_value.bits = 0;
}

// Delegating first gives operator= initialised members: it releases the old value and would
// otherwise read an indeterminate owner pointer.
Select::Select(const Select& other)
    : Select() {
    *this = other;
}

Select& Select::operator=(const Select& other) {
    if (this == &other)
        return *this;
    other.adoptSlotAggr();
    // Build the copy first, so a failing allocation leaves this select as it was.
    SelectValue value = other.m_value;
    void* owned = nullptr;
    int32_t ownedKind = 0;
    if (other.m_valueKind == kSelectString) {
        // The string is copied only while the union still points at the owned one. Otherwise the
        // copy keeps the kind kSelectString with a null pointer, which exists() reports as 0.
        if (other.m_owned && other.m_ownedKind == kSelectString &&
            other.m_value.str == other.m_owned)
            owned = value.str = new KvAnsiString(*other.m_value.str);
        else
            value.bits = 0;
        ownedKind = kSelectString;
    } else if (other.m_valueKind == kSelectAggr) {
        // Aggregates are copied deeply, so the two selects never share an owner. A null aggregate
        // stays null and keeps its kind.
        if (other.m_value.aggr)
            owned = value.aggr = new Aggr(*other.m_value.aggr);
        ownedKind = kSelectAggr;
    }
    // Every allocation is done by now. The release must come before the assignments below because
    // it resets the kind, the union and the owner.
    releaseValue();
    m_valueKind = other.m_valueKind;
    m_value = value;
    m_owned = owned;
    m_ownedKind = owned ? ownedKind : 0;
    m_seenBits = m_value.bits;
    return *this;
}

Select::~Select() {
    releaseValue();
}

// With -1 on both sides, compare finds no difference in alternative and goes on to the kinds.
int32_t Select::_d() const {
    return -1;
}
bool Select::underlyingTypeName(KvAnsiString) {
    return false;
}
// The return type is a reference, so the empty name has to be an object that outlives the call,
// hence the function static.
const KvAnsiString& Select::underlyingTypeName() const {
    return emptyName();
}
const NamedType* Select::type() const {
    return nullptr;
}

// Takes ownership of an aggregate whose pointer was stored in the union without a setter. It is
// const because readers such as exists() and getAggr need it too; only the ownership bookkeeping
// changes, not the value.
void Select::adoptSlotAggr() const {
    const bool written = m_value.bits != m_seenBits;
    // A number in the union also looks like a non-null pointer, so a pointer counts only if the
    // bits changed since the last setter or the kind is already an aggregate. After setInt32(5)
    // the bits equal m_seenBits and the kind is kSelectInt32, so 5 is not taken for an address.
    if (m_value.aggr && m_value.aggr != m_owned && (written || m_valueKind == kSelectAggr)) {
        freeOwned(m_owned, m_ownedKind);
        m_owned = m_value.aggr;
        m_ownedKind = kSelectAggr;
    }
    m_seenBits = m_value.bits;
}

// Changes the ownership only: the union and the kind keep their former content, so the caller must
// store the returned pointer, as slotAggrOr does. Allocating before freeing keeps the old
// aggregate if the constructor throws.
Aggr* Select::newSlotAggr(Aggr::AggrInstance* nilInstance) {
    adoptSlotAggr();
    Aggr* aggr = new Aggr(nilInstance);
    freeOwned(m_owned, m_ownedKind);
    m_owned = aggr;
    m_ownedKind = kSelectAggr;
    return aggr;
}

void Select::releaseValue() {
    // Without this step an aggregate placed in the union from outside would be leaked when the
    // union is cleared below.
    adoptSlotAggr();
    freeOwned(m_owned, m_ownedKind);
    m_owned = nullptr;
    m_ownedKind = 0;
    m_valueKind = kSelectEmpty;
    m_value.bits = 0;
    m_seenBits = 0;
}

// Pointer kinds exist only with a pointer behind them, while for the numeric kinds the tag is
// enough: after setInt32(0) the result is 1.
int Select::exists() const {
    adoptSlotAggr();
    switch (m_valueKind) {
    case kSelectEmpty:
        return 0;
    case kSelectHandle:
        return m_value.h ? 1 : 0;
    case kSelectString:
        return (m_owned && m_value.str == m_owned) ? 1 : 0;
    case kSelectAggr:
        return m_value.aggr ? 1 : 0;
    default:
        return 1;
    }
}

// Unlike releaseValue alone, this also calls unset(). Assignment and the setters use releaseValue,
// which leaves unset() uncalled.
void Select::nullify() {
    releaseValue();
    unset();
}

// type_identity_t keeps the value out of deduction, so T comes from the member pointer alone and
// the value converts to it. The value is passed by copy and so survives the release.
template <class T>
bool Select::store(int32_t kind, T SelectValue::*field, std::type_identity_t<T> value) {
    releaseValue();
    m_valueKind = kind;
    m_value.bits = 0; // the 32-bit kinds leave no stale high bytes
    m_value.*field = value;
    m_seenBits = m_value.bits;
    return true;
}

bool Select::setInt32(int value) {
    return store(kSelectInt32, &SelectValue::i, int64_t(value));
}
// Both integer widths share the kind kSelectInt32, so the kind does not tell whether the value
// fits in 32 bits.
bool Select::setInt64(int64_t value) {
    return store(kSelectInt32, &SelectValue::i, value);
}
bool Select::setDouble(double value) {
    return store(kSelectDouble, &SelectValue::d, value);
}
bool Select::setBoolean(const Boolean& value) {
    return store(kSelectBoolean, &SelectValue::b, value.m_value);
}
bool Select::setLogical(const Logical& value) {
    return store(kSelectLogical, &SelectValue::l, value.m_value);
}
bool Select::setString(const KvAnsiString& value) {
    auto* text = new KvAnsiString(value); // before releasing: value may be our own string
    releaseValue();
    m_valueKind = kSelectString;
    m_value.str = text;
    m_owned = text;
    m_ownedKind = kSelectString;
    m_seenBits = m_value.bits;
    return true;
}
// The cast keeps the low 32 bits: where unsigned long has 64 bits, 4294967297 is stored as 1.
bool Select::setEnum(unsigned long value) {
    return store(kSelectEnum, &SelectValue::e, uint32_t(value));
}

// An aggregate already held is returned with its contents and its member type; nilInstance matters
// only when a new one is made. A value of another kind is released first.
Aggr* Select::slotAggrOr(Aggr::AggrInstance* nilInstance) {
    adoptSlotAggr();
    if (m_valueKind == kSelectAggr && m_value.aggr)
        return m_value.aggr;
    releaseValue();
    Aggr* aggr = newSlotAggr(nilInstance);
    m_valueKind = kSelectAggr;
    m_value.aggr = aggr;
    m_seenBits = m_value.bits;
    return aggr;
}

namespace {
template <class T>
bool storeArray(Aggr* aggr, const KvArray<T>& values) {
    if (aggr->isNil())
        aggr->createEmpty();
    Aggr::AggrInstanceCommon<T>* typed = aggr->tryInstance<T>();
    // The held aggregate has members of another type, for example doubles when integers are being
    // stored.
    if (!typed)
        return false;
    try {
        typed->assign(values);
    } catch (const DaiException&) {
        return false; // an ARRAY refused a longer array; its members are unchanged
    }
    return true;
}
} // namespace

// Integer arrays are stored with 64-bit members, so the values are widened and an aggregate of
// int64_t is asked for, not one of int.
bool Select::setInt32Array(const KvArray<int>& values) {
    KvArray<int64_t> wide(values.size());
    for (int value : values)
        wide.append(value);
    return setInt64Array(wide);
}
bool Select::setInt64Array(const KvArray<int64_t>& values) {
    return storeArray(slotAggrOr(List<int64_t>::defaultInstance()), values);
}
bool Select::setDoubleArray(const KvArray<double>& values) {
    return storeArray(slotAggrOr(List<double>::defaultInstance()), values);
}
bool Select::setHandleArray(const KvArray<KvDAIObjectId>& values) {
    return storeArray(slotAggrOr(Set<KvDAIObjectId>::defaultInstance()), values);
}

bool Select::setHandle(KvDAIObjectId id) {
    releaseValue();
    if (id.isNull()) {
        unset();
        return false;
    }
    // The handle is stored before setHandleD decides on it. A false result or an exception then
    // empties the select, so no undecided handle stays behind; the base setHandleD refuses every
    // id.
    m_valueKind = kSelectHandle;
    m_value.h = id.stub();
    m_seenBits = m_value.bits;
    bool ok = false;
    try {
        ok = setHandleD(id);
    } catch (...) {
        nullify();
        throw;
    }
    if (!ok)
        nullify(); // no alternative takes this instance: empty rather than a stale alternative
    return ok;
}

bool Select::getInt32(int& value) const {
    if (m_valueKind != kSelectInt32)
        return false;
    // The slot may hold a 64-bit value, so the narrowing is left to Integer::toInt32 instead of a
    // plain cast. getInt64 reads the same slot unchanged.
    value = Integer(m_value.i).toInt32("KvDAI::Select::getInt32");
    return true;
}
bool Select::getInt64(int64_t& value) const {
    if (m_valueKind != kSelectInt32)
        return false;
    value = m_value.i;
    return true;
}
bool Select::getDouble(double& value) const {
    if (m_valueKind != kSelectDouble)
        return false;
    value = m_value.d;
    return true;
}
bool Select::getBoolean(Boolean& value) const {
    if (m_valueKind != kSelectBoolean)
        return false;
    value = Boolean(m_value.b);
    return true;
}
bool Select::getLogical(Logical& value) const {
    if (m_valueKind != kSelectLogical)
        return false;
    value = Logical(m_value.l);
    return true;
}
bool Select::getString(KvAnsiString& value) const {
    if (m_valueKind != kSelectString || !m_owned || m_value.str != m_owned)
        return false;
    value = *m_value.str;
    return true;
}
bool Select::getEnum(unsigned long& value) const {
    if (m_valueKind != kSelectEnum)
        return false;
    value = m_value.e;
    return true;
}
// The out parameter is overwritten with null on failure, whereas the other getters leave theirs
// alone. The select keeps ownership of the aggregate.
bool Select::getAggr(Aggr*& aggr) const {
    adoptSlotAggr();
    aggr = m_valueKind == kSelectAggr ? m_value.aggr : nullptr;
    return aggr != nullptr;
}
KvDAIObjectId Select::getHandle() const {
    return m_valueKind == kSelectHandle ? KvDAIObjectId(m_value.h) : KvDAIObjectId();
}

bool Select::setHandleD(const KvDAIObjectId&) {
    return false;
}
// Stores the handle without asking setHandleD; refreshSelectHandle makes that call later and
// ignores its result.
void Select::setHandleOnLoad(const KvDAIObjectId& id) {
    releaseValue();
    if (id.isNull())
        return;
    m_valueKind = kSelectHandle;
    m_value.h = id.stub();
    m_seenBits = m_value.bits;
}
void Select::refreshSelectHandle() {
    if (m_valueKind == kSelectHandle && m_value.h)
        setHandleD(KvDAIObjectId(m_value.h));
}
void Select::unset() {}
KvResult Select::readTypedField(const KvAnsiString&, KvSpfFilerBase*) {
    return KvResult(kDaiResultNotImplemented);
}
KvResult Select::writeTypedField(KvSpfFilerBase*) const {
    return KvResult(kDaiResultNotImplemented);
}

// An empty select sorts before a present one, and two empty ones are equal. Among present values
// handles come first, then the alternative number decides, then the kind, then the content.
int Select::compare(const Select& a, const Select& b) {
    const int ea = a.exists(), eb = b.exists();
    if (!ea || !eb)
        return ea == eb ? 0 : (ea ? 1 : -1);
    const bool ha = a.m_valueKind == kSelectHandle, hb = b.m_valueKind == kSelectHandle;
    if (ha != hb)
        return ha ? -1 : 1;
    if (ha) {
        const KvDAIObjectId ia(a.m_value.h), ib(b.m_value.h);
        return ia < ib ? -1 : (ib < ia ? 1 : 0);
    }
    const int32_t da = a._d(), db = b._d();
    if (da != db)
        return da < db ? -1 : 1;
    // Past this test both sides have the same kind, so the switch can read the same union field
    // from each. exists() has already ruled out null strings and aggregates, which are
    // dereferenced below.
    if (a.m_valueKind != b.m_valueKind)
        return a.m_valueKind < b.m_valueKind ? -1 : 1;
    switch (a.m_valueKind) {
    case kSelectDouble:
        return aggrLess(a.m_value.d, b.m_value.d) ? -1
                                                  : (aggrLess(b.m_value.d, a.m_value.d) ? 1 : 0);
    case kSelectString: {
        const int c = a.m_value.str->str().compare(b.m_value.str->str());
        return c < 0 ? -1 : (c > 0 ? 1 : 0);
    }
    case kSelectEnum:
        return a.m_value.e < b.m_value.e ? -1 : (a.m_value.e > b.m_value.e ? 1 : 0);
    case kSelectAggr:
        return Aggr::compare(*a.m_value.aggr, *b.m_value.aggr);
    case kSelectInt32:
        return a.m_value.i < b.m_value.i ? -1 : (a.m_value.i > b.m_value.i ? 1 : 0);
    default: // the 32-bit kinds
        return a.m_value.l < b.m_value.l ? -1 : (a.m_value.l > b.m_value.l ? 1 : 0);
    }
}

bool operator<(const Select& a, const Select& b) {
    return Select::compare(a, b) < 0;
}
bool operator==(const Select& a, const Select& b) {
    return Select::compare(a, b) == 0;
}

} // namespace KvDAI
