// User data attached to scene objects per registered application.
#pragma once

#include <LM_Orrery/LM_OrreryExport.h>

#include <BK_Root/KvSharedPtr.h>

#include <cstdint>

/// Base of user data. Objects store their own copy (clone) of what is appended.
class LM_ORRERY_EXPORT KvLmUserData {
public:
    virtual ~KvLmUserData();
    /// A heap copy of this user data.
    virtual KvLmUserData* clone() const = 0;
    /// 1 for byte user data.
    virtual int32_t type() const = 0;
};

using KvLmUserDataPtr = KvSharedPtr<KvLmUserData>;

/// An array of bytes.
class LM_ORRERY_EXPORT KvLmByteUserData : public KvLmUserData {
public:
    /// How the constructor treats the caller's buffer.
    enum Ownership : int32_t {
        kReference = 0, ///< copied all the same: the object never points into the caller's memory
        kTakeOwnership = 1, ///< the buffer came from kvrxAlloc; the object frees it
        kCopyOwnership = 2  ///< copied
    };
    KvLmByteUserData();
    /// Bytes [data, data + length); the buffer is not needed after the call unless ownership is
    /// kTakeOwnership. A null buffer gives length 0.
    KvLmByteUserData(const void* data, uint32_t length, int32_t ownership = kCopyOwnership,
                     bool last = false);
    KvLmByteUserData(const KvLmByteUserData& other);
    KvLmByteUserData& operator=(const KvLmByteUserData& other);
    ~KvLmByteUserData() override;

    KvLmUserData* clone() const override;
    int32_t type() const override { return 1; }

    const uint8_t* data() const { return m_data; }
    uint32_t length() const { return m_length; }
    bool isLast() const { return m_last; }
    /// The user data as byte user data, or null.
    static const KvLmByteUserData* cast(const KvLmUserData* p) {
        return p && p->type() == 1 ? static_cast<const KvLmByteUserData*>(p) : nullptr;
    }

private:
    uint8_t* m_data = nullptr;
    uint32_t m_length = 0;
    bool m_last = false;
};
