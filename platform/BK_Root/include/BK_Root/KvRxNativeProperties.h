// The native properties service of a source-format module: the runtime members and values of the
// objects of the source file a scene was imported from, by native handle.
#pragma once

#include <BK_Root/BK_RootExport.h>

#include <BK_Root/KvResult.h>
#include <BK_Root/KvRxMember.h>
#include <BK_Root/KvRxModule.h>
#include <BK_Root/KvRxValue.h>
#include <BK_Root/KvSharedPtr.h>
#include <BK_Root/KvSmartPtr.h>
#include <BK_Root/KvString.h>

#include <cstdint>

/// Walks the members of one native object: current() until done(), next() to move on.
class BK_ROOT_EXPORT KvRxMemberIterator : public KvRxObject {
    KV_RX_DECLARE_MEMBERS(KvRxMemberIterator)
public:
    virtual bool done() const = 0;
    /// Moves to the next member; false at the end.
    virtual bool next() = 0;
    /// The member under the iterator (a KvRxProperty or a KvRxCollectionProperty, usually).
    virtual KvSmartPtr<KvRxMember> current() const = 0;
};
using KvRxMemberIteratorPtr = KvSmartPtr<KvRxMemberIterator>;

/// One source file open at a time; objects are named by their 64-bit native handle.
class BK_ROOT_EXPORT KvRxNativePropertiesService {
public:
    virtual ~KvRxNativePropertiesService();
    /// Whether the service can serve files at all.
    virtual bool isReady() const = 0;
    /// Opens a source file (closing the one open); 0 on success. `flags` is 0.
    virtual int32_t openFile(const KvString& path, int32_t flags) = 0;
    virtual bool isFileOpen(const KvString& path) const = 0;
    virtual void closeFile() = 0;
    /// The members of the object with the handle; null when the open file has none such.
    /// `result` (may be null) gets the reason.
    virtual KvRxMemberIteratorPtr newMemberIterator(uint64_t handle, int32_t* result) = 0;
    /// The property's value for the object; the empty value when there is none. `readOnly`
    /// (may be null) tells whether the value can be written; `flags` is 0.
    virtual KvRxValue readValue(uint64_t handle, const KvRxProperty* property, bool* readOnly,
                                int32_t flags) = 0;
    virtual KvResult writeValue(uint64_t handle, const KvRxProperty* property,
                                const KvRxValue& value) = 0;
    /// A walker over the values of a collection property of the object; the base serves none
    /// (null, `result` eNotApplicable). `readOnly` and `result` may be null.
    virtual KvSmartPtr<KvRxValueIterator> newValueIterator(uint64_t handle,
                                                           const KvRxCollectionProperty* property,
                                                           bool* readOnly, int32_t* result);
};
using KvRxNativePropertiesServicePtr = KvSharedPtr<KvRxNativePropertiesService>;

/// A module that serves native properties.
class BK_ROOT_EXPORT KvRxNativePropertiesModule : public KvRxModule {
    KV_RX_DECLARE_MEMBERS(KvRxNativePropertiesModule)
public:
    /// A new service (null when the module cannot make one).
    virtual KvRxNativePropertiesServicePtr createNativePropertiesService() = 0;
};
