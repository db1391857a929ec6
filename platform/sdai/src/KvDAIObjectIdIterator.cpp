// The value iterator over instance ids.
#include <sdai/KvDAIObjectIdIterator.h>

#include <BK_Root/KvRxClass.h>
#include <sdai/ValueTypes.h>

// Walks an array of instance ids by index and gives each out as a KvRxValue, or an empty value
// past the end.
KV_RX_DEFINE_MEMBERS(KvDAIObjectIdIterator, KvRxValueIterator, u"KvDAIObjectIdIterator")

KvDAIObjectIdIterator::KvDAIObjectIdIterator() = default;
KvDAIObjectIdIterator::~KvDAIObjectIdIterator() = default;

void KvDAIObjectIdIterator::init(KvArray<KvDAIObjectId>& ids) {
    m_ids = ids;
    m_position = 0;
}

bool KvDAIObjectIdIterator::done() const {
    return m_position >= m_ids.length();
}

bool KvDAIObjectIdIterator::next() {
    if (done())
        return false;
    // The result says whether current has an id after the step: with two ids the first call gives
    // true, the second false.
    ++m_position;
    return !done();
}

KvRxValue KvDAIObjectIdIterator::current() const {
    if (done())
        return KvRxValue();
    return KvRxValue(m_ids[m_position]);
}
