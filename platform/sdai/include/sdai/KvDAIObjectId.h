// KvDAIObjectId: the id of an instance in a model.
#pragma once

#include <sdai/KvDbStub.h>
#include <sdai/sdaiExport.h>

#include <cstdint>

template <class T>
class KvSmartPtr;

namespace KvDAI {
/// How an instance is opened; the schema module only passes kForRead (0).
enum OpenMode : int32_t { kForRead = 0, kForWrite = 1, kForNotify = 2 };
} // namespace KvDAI

/// A plain value naming one instance through its stub. The default is the null id. Ids order by
/// the stub's creation serial (null first), never by address, so sets of ids sort the same way in
/// every run.
class SDAI_EXPORT KvDAIObjectId {
public:
    /// The null id.
    static const KvDAIObjectId kNull;

    KvDAIObjectId() = default;
    /// The id of the instance that has this stub (null stub: the null id).
    KvDAIObjectId(const KvDbStub* stub)
        : m_stub(const_cast<KvDbStub*>(stub)) {}

    bool isNull() const { return m_stub == nullptr; }
    /// True when the id names an instance that is no longer in its model. False for the null id.
    bool isErased() const { return m_stub && m_stub->isErased(); }
    /// The stub, or null.
    KvDbStub* stub() const { return m_stub; }
    /// The serial of the stub; 0 for the null id.
    uint64_t serial() const { return m_stub ? m_stub->serial() : 0; }
    /// The instance with one reference for the caller; empty for the null id or an erased
    /// instance. The mode and flag are accepted for compatibility and do not change the answer.
    KvSmartPtr<KvDAI::ApplicationInstance> openObject(KvDAI::OpenMode mode = KvDAI::kForRead,
                                                      bool openErased = false) const;

    friend bool operator==(const KvDAIObjectId& a, const KvDAIObjectId& b) {
        return a.m_stub == b.m_stub;
    }
    friend bool operator!=(const KvDAIObjectId& a, const KvDAIObjectId& b) { return !(a == b); }
    friend bool operator<(const KvDAIObjectId& a, const KvDAIObjectId& b) {
        return a.serial() < b.serial();
    }

private:
    KvDbStub* m_stub = nullptr;
};
