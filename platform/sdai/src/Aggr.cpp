// Aggregates: the non-template half of Aggr, the member helpers, iterators and nested lists.
#include <sdai/Aggr.h>

#include <sdai/Select.h>
#include <sdai/ValueTypes.h>

#include <bit>
#include <cmath>
#include <string>

namespace KvDAI {

// Aggregates are handles over an AggrInstance, which is either owned by a single handle or a
// shared default instance that stands for nil. Copying clones an owned instance and shares a
// default one, createEmpty takes a handle from nil to owned, and clear takes it back. Iterators
// keep only a position and read through the handle, so they see whatever instance it holds at that
// moment. The comparison helpers give unset reals a fixed place, and List2dRows manages rows that
// are themselves heap-allocated handles.
bool aggrLess(double a, double b) {
    const bool na = std::isnan(a), nb = std::isnan(b);
    // With NaN, a < b is false both ways, which would make NaN equivalent to every number and
    // break the strict ordering that sorting needs.
    if (na || nb)
        return !na && nb; // NaN (unset) sorts last; two NaNs are equal
    return a < b;
}
// Must agree with aggrLess: two NaNs are equal here whatever their bits, although a == b is false
// for them.
bool aggrEqual(double a, double b) {
    const bool na = std::isnan(a), nb = std::isnan(b);
    return (na || nb) ? (na && nb) : a == b;
}

KvRxValue aggrMemberValue(int v) {
    return KvRxValue(int32_t(v));
}
KvRxValue aggrMemberValue(int64_t v) {
    return KvRxValue(v);
}
KvRxValue aggrMemberValue(double v) {
    return KvRxValue(v);
}
KvRxValue aggrMemberValue(const KvAnsiString& v) {
    return KvRxValue(v);
}
KvRxValue aggrMemberValue(const KvDAIObjectId& v) {
    return KvRxValue(v);
}
KvRxValue aggrMemberValue(Aggr* v) {
    // The payload is the pointer itself, so its address is passed, not the address of the
    // aggregate.
    return KvRxValue(KvRxValueType::Desc<Aggr*>::value(), &v);
}
KvRxValue aggrMemberValue(const Select& v) {
    // The value carries a pointer to the caller's Select, so it must not be used after that member
    // is gone. The cast is needed because the descriptor is for a non-const pointer.
    Select* p = const_cast<Select*>(&v);
    return KvRxValue(KvRxValueType::Desc<Select*>::value(), &p);
}

template <>
int aggrUnset<int>() {
    // A member that really holds this largest 32-bit int cannot be told from an unset one.
    return 2147483647;
}
template <>
double aggrUnset<double>() {
    // All exponent bits set with a non-zero fraction make a NaN, so aggrLess puts it last and
    // aggrEqual matches it to any other NaN.
    return std::bit_cast<double>(uint64_t(0x7FF0000000000001ull));
}
template <>
KvAnsiString aggrUnset<KvAnsiString>() {
    return KvAnsiString("\xFF");
}

void throwOrderedIndexInvalid(const char* typeName) {
    const std::string location =
        std::string("KvDAI::AggrOrdered::AggrOrderedInstance<") + typeName + ">::indexCheck";
    DaiException::throwIndexInvalid(location.c_str());
}
void throwArrayTooLong(const char* typeName) {
    const std::string location =
        std::string("KvDAI::Array<") + typeName + ">::ArrayInstance::checkArrayBeforeSet";
    DaiException::throwSystemError(location.c_str());
}
void throwList2dRowInvalid(const char* typeName) {
    const std::string location = std::string("KvDAI::List2d<class KvDAI::List<") + typeName +
                                 "> >::List2dInstance::createAggrInstanceByIndex";
    DaiException::throwAggrInstanceInvalid(location.c_str());
}

Aggr::Aggr(AggrInstance* instance)
    : m_instance(instance) {}

// Two handles must never own the same instance, or both destructors would delete it.
Aggr::Aggr(const Aggr& other)
    : m_instance(other.m_instance && !other.m_instance->isDefault() ? other.m_instance->clone()
                                                                    : other.m_instance) {}

Aggr& Aggr::operator=(const Aggr& other) {
    if (this == &other)
        return *this;
    // Cloning comes before the delete: if it throws, this handle keeps its old contents, and a
    // source stored inside the old instance is still alive while it is read.
    AggrInstance* fresh = other.m_instance && !other.m_instance->isDefault()
                              ? other.m_instance->clone()
                              : other.m_instance;
    if (m_instance && !m_instance->isDefault())
        delete m_instance;
    m_instance = fresh;
    return *this;
}

Aggr::~Aggr() {
    if (m_instance && !m_instance->isDefault())
        delete m_instance;
}

Aggr::AggrInstance::~AggrInstance() = default;

bool Aggr::isNil() const {
    return !m_instance || m_instance->isDefault();
}

// True means the handle now owns an empty instance. With no instance at all there is nothing to
// create one from, so the call fails.
bool Aggr::createEmpty() {
    if (!m_instance)
        return false;
    if (m_instance->isDefault()) {
        m_instance = m_instance->createEmptyInstance();
        return m_instance != nullptr;
    }
    m_instance->clearMembers();
    return true;
}

void Aggr::clear() {
    if (!m_instance || m_instance->isDefault())
        return;
    AggrInstance* owned = m_instance;
    // The owned instance is the one that knows its nil counterpart, so it must be asked before it
    // is deleted.
    m_instance = owned->nilInstance();
    delete owned;
}

bool Aggr::empty() const {
    return isNil() || m_instance->memberCount() == 0;
}
int32_t Aggr::getMemberCount() const {
    return m_instance ? m_instance->memberCount() : 0;
}
int32_t Aggr::getLowerBound() const {
    return m_instance ? m_instance->lowerBound() : 0;
}
int32_t Aggr::getUpperBound() const {
    return m_instance ? m_instance->upperBound() : 0;
}
AggrType Aggr::aggrType() const {
    return m_instance ? m_instance->aggrType() : kListAggr;
}

// The iterator stores a bare pointer to this handle, which must outlive it.
KvSharedPtr<Iterator> Aggr::createIterator() const {
    return KvSharedPtr<Iterator>(new Iterator(this));
}
KvSharedPtr<Iterator> Aggr::createConstIterator() const {
    return createIterator();
}

// Nil sorts before non-nil and equals nil. The member type keys are compared next, so
// compareMembers runs only on instances with equal keys.
int Aggr::compare(const Aggr& a, const Aggr& b) {
    const bool na = a.isNil(), nb = b.isNil();
    if (na || nb)
        return na == nb ? 0 : (na ? -1 : 1);
    const int c = std::strcmp(a.m_instance->memberTypeKey(), b.m_instance->memberTypeKey());
    if (c != 0)
        return c < 0 ? -1 : 1;
    return a.m_instance->compareMembers(*b.m_instance);
}

Iterator::Iterator(const Aggr* aggr)
    : m_aggr(aggr)
    , m_pos(-1) {}
Iterator::~Iterator() = default;
void Iterator::beginning() {
    m_pos = -1;
}
// With two members the position goes from -1 to 0, 1 and 2, and the calls return true, true,
// false. Further calls stay at 2.
bool Iterator::next() {
    const int32_t count = m_aggr ? m_aggr->getMemberCount() : 0;
    if (m_pos < count)
        ++m_pos;
    return m_pos < count;
}
KvRxValue Iterator::getCurrentMember() const {
    if (!m_aggr || m_pos < 0 || m_pos >= m_aggr->getMemberCount())
        return KvRxValue();
    return m_aggr->aggrInstance()->memberValue(m_pos);
}
const void* Iterator::currentMemberPtr() const {
    if (!m_aggr || m_pos < 0)
        return nullptr;
    return m_aggr->aggrInstance()->memberAt(m_pos);
}

void List2dRows::freeRows(KvArray<Aggr*>& rows) {
    // The pointers are taken out first, so the caller's array no longer holds them while the rows
    // are being deleted.
    const KvArray<Aggr*> taken = std::move(rows);
    rows = KvArray<Aggr*>();
    for (Aggr* row : taken)
        delete row;
}

KvArray<Aggr*> List2dRows::copyRows(const KvArray<Aggr*>& rows) {
    KvArray<Aggr*> copies(rows.size());
    try {
        // Null rows stay null, so a copy has the same row at the same index.
        for (Aggr* row : rows)
            copies.append(row ? new Aggr(*row) : nullptr);
    } catch (...) {
        freeRows(copies);
        throw;
    }
    return copies;
}

Aggr* List2dRows::createRow(KvArray<Aggr*>& rows, int32_t index, Aggr::AggrInstance* rowDefault,
                            const char* typeName) {
    // An index equal to the size appends: with 3 rows, 3 grows the array to 4, while 4 throws.
    if (index < 0 || index > rows.size())
        throwOrderedIndexInvalid("class KvDAI::Aggr *");
    if (index >= rows.size())
        rows.resize(index + 1, nullptr);
    Aggr* row = new Aggr(rowDefault);
    // A row without an instance of its own is deleted here, because no slot owns it yet.
    if (!row->createEmpty() || row->isNil()) {
        delete row;
        throwList2dRowInvalid(typeName);
    }
    // The slot changes only once the new row is ready. Any pointer to the replaced row is invalid
    // from here on.
    Aggr*& slot = rows[index];
    delete slot;
    slot = row;
    return row;
}

} // namespace KvDAI
