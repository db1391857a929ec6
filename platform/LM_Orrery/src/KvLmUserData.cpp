// User data: byte arrays stored per registered application.
#include <LM_Orrery/KvLmUserData.h>

#include <LM_Orrery/KvLmImportParams.h>
#include <LM_Orrery/KvLmPointCloudSource.h>
#include <LM_Orrery/KvLmValueDefs.h>

#include <BK_Alloc/KvAlloc.h>

#include <cstring>
#include <new>

// Keeps byte arrays that an object either copies or takes over, and packs a transparency value
// into 56 bits. Construction settles who owns the buffer, so the copy operations and the
// destructor need no ownership flag afterwards.
KvLmUserData::~KvLmUserData() = default;

KvLmByteUserData::KvLmByteUserData() = default;

KvLmByteUserData::KvLmByteUserData(const void* data, uint32_t length, int32_t ownership, bool last)
    : m_last(last) {
    // Null or zero-length input leaves the object empty. A block handed over with length 0 is
    // freed here, since no member would remember it.
    if (!data || !length) {
        if (ownership == kTakeOwnership && data)
            kvrxFree(const_cast<void*>(data));
        return;
    }
    // The caller's pointer itself is kept and later goes to kvrxFree, so it must come from the
    // matching allocator.
    if (ownership == kTakeOwnership) {
        m_data = static_cast<uint8_t*>(const_cast<void*>(data));
        m_length = length;
        return;
    }
    m_data = static_cast<uint8_t*>(kvrxAlloc(length));
    if (!m_data)
        throw std::bad_alloc();
    std::memcpy(m_data, data, length);
    m_length = length;
}

KvLmByteUserData::KvLmByteUserData(const KvLmByteUserData& o)
    : KvLmByteUserData(o.m_data, o.m_length, kCopyOwnership, o.m_last) {}

KvLmByteUserData& KvLmByteUserData::operator=(const KvLmByteUserData& o) {
    if (this != &o) {
        // Copying first means a failed allocation leaves this object unchanged; after the swaps
        // the old buffer is freed by the temporary's destructor.
        KvLmByteUserData copy(o);
        std::swap(m_data, copy.m_data);
        std::swap(m_length, copy.m_length);
        m_last = o.m_last;
    }
    return *this;
}

KvLmByteUserData::~KvLmByteUserData() {
    if (m_data)
        kvrxFree(m_data);
}

KvLmUserData* KvLmByteUserData::clone() const {
    return new KvLmByteUserData(*this);
}

KvSourcePointIterator::~KvSourcePointIterator() = default;
KvPointCloudDataSource::~KvPointCloudDataSource() = default;
KvLmFilerTimeProfiling::~KvLmFilerTimeProfiling() = default;

KvLmTransparencyDef::KvLmTransparencyDef(double value) {
    // Written as a negated comparison so that NaN, like a negative value, becomes 0.
    if (!(value >= 0.0))
        value = 0.0;
    if (value > 1.0)
        value = 1.0;
    m_type = kValue;
    uint64_t bits;
    std::memcpy(&bits, &value, 8);
    m_value = bits >> 8; // 56 bits keep the value to better than 1e-12
}

double KvLmTransparencyDef::getValue() const {
    if (m_type != kValue)
        return 0.0;
    // The eight low mantissa bits come back as zeros: 0.5 returns exactly, 0.1 minimally smaller.
    const uint64_t bits = m_value << 8;
    double v;
    std::memcpy(&v, &bits, 8);
    return v;
}
