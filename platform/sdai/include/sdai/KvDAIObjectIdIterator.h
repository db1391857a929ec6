// KvDAIObjectIdIterator: a value iterator over an array of instance ids.
#pragma once

#include <BK_Root/KvArray.h>
#include <BK_Root/KvRxMember.h>
#include <BK_Root/KvRxValue.h>
#include <sdai/KvDAIObjectId.h>
#include <sdai/sdaiExport.h>

#include <cstdint>

/// Yields the ids of an array in order, each as a KvRxValue of KvDAIObjectId. Made as
/// KvRxObjectImpl<KvDAIObjectIdIterator>; answers queryX(KvRxValueIterator::desc()) with itself.
class SDAI_EXPORT KvDAIObjectIdIterator : public KvRxValueIterator {
    KV_RX_DECLARE_MEMBERS(KvDAIObjectIdIterator)
public:
    KvDAIObjectIdIterator();
    ~KvDAIObjectIdIterator() override;

    /// Keeps a reference to the array's buffer and sets the position on the first id.
    void init(KvArray<KvDAIObjectId>& ids);
    /// True once the position is past the last id.
    bool done() const override;
    /// Moves to the next id; false at the end.
    bool next() override;
    /// The id at the position; the empty value when done.
    KvRxValue current() const override;

private:
    KvArray<KvDAIObjectId> m_ids;
    int32_t m_position = 0;
};
