// NativePropertyAccessor: reads and writes the runtime-member values of one source object for the
// property editors; the accessor over a runtime object's own members and the one over a native
// properties service.
#pragma once

#include <BK_Root/BK_RootExport.h>

#include <BK_Root/KvRxMember.h>
#include <BK_Root/KvRxNativeProperties.h>
#include <BK_Root/KvRxObject.h>
#include <BK_Root/KvRxValue.h>
#include <BK_Root/KvSmartPtr.h>

#include <cstdint>

/// The accessor of a source object. `instance` names the object to the accessor and is passed
/// through by the editors unchanged. Implementations may throw KvError; the editors catch it.
class BK_ROOT_EXPORT NativePropertyAccessor {
public:
    virtual ~NativePropertyAccessor();
    /// The member's current value (the empty value when there is none); `readOnly` (may be
    /// null) tells whether it can be written, `second` (may be null) is an extra flag of the
    /// source that the editors do not use.
    virtual KvRxValue getValue(uint64_t instance, const KvSmartPtr<KvRxMember>& member,
                               bool* readOnly, bool* second) = 0;
    /// A walker over the values of a collection; null when there is none. `status` (may be null)
    /// is 0 on success.
    virtual KvSmartPtr<KvRxValueIterator>
    getCollectionValues(uint64_t instance, const KvSmartPtr<KvRxCollectionProperty>& collection,
                        bool* readOnly, int32_t* status) = 0;
    /// Writes the value; the result says whether the source took it.
    virtual KvResult setValue(uint64_t instance, const KvSmartPtr<KvRxMember>& member,
                              const KvRxValue& value) = 0;
};
using NativePropertyAccessorPtr = KvSharedPtr<NativePropertyAccessor>;

/// The accessor over the members of one runtime object (the instance handle is not looked at):
/// a KvRxProperty reads and writes through the object, a collection walks it. Read-only is the
/// property's own isReadOnly(); a member that is no property reads as the empty value and
/// writes nothing (eNotApplicable).
class BK_ROOT_EXPORT KvRxObjectPropertyAccessor : public NativePropertyAccessor {
public:
    explicit KvRxObjectPropertyAccessor(KvRxObjectPtr object);
    ~KvRxObjectPropertyAccessor() override;
    KvRxValue getValue(uint64_t instance, const KvSmartPtr<KvRxMember>& member, bool* readOnly,
                       bool* second) override;
    KvSmartPtr<KvRxValueIterator>
    getCollectionValues(uint64_t instance, const KvSmartPtr<KvRxCollectionProperty>& collection,
                        bool* readOnly, int32_t* status) override;
    KvResult setValue(uint64_t instance, const KvSmartPtr<KvRxMember>& member,
                      const KvRxValue& value) override;
    const KvRxObjectPtr& object() const { return m_object; }

private:
    KvRxObjectPtr m_object;
};

/// The accessor over a native properties service: the instance is the native handle.
class BK_ROOT_EXPORT KvRxServicePropertyAccessor : public NativePropertyAccessor {
public:
    explicit KvRxServicePropertyAccessor(KvRxNativePropertiesServicePtr service);
    ~KvRxServicePropertyAccessor() override;
    KvRxValue getValue(uint64_t instance, const KvSmartPtr<KvRxMember>& member, bool* readOnly,
                       bool* second) override;
    KvSmartPtr<KvRxValueIterator>
    getCollectionValues(uint64_t instance, const KvSmartPtr<KvRxCollectionProperty>& collection,
                        bool* readOnly, int32_t* status) override;
    KvResult setValue(uint64_t instance, const KvSmartPtr<KvRxMember>& member,
                      const KvRxValue& value) override;

private:
    KvRxNativePropertiesServicePtr m_service;
};
