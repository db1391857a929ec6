// The runtime classes of the native properties interfaces.
#include <BK_Root/KvRxNativeProperties.h>

#include <BK_Root/KvRxClass.h>

KV_RX_DEFINE_MEMBERS(KvRxMemberIterator, KvRxObject, u"KvRxMemberIterator")
KV_RX_DEFINE_MEMBERS(KvRxNativePropertiesModule, KvRxModule, u"KvRxNativePropertiesModule")

KvRxNativePropertiesService::~KvRxNativePropertiesService() = default;

KvSmartPtr<KvRxValueIterator>
KvRxNativePropertiesService::newValueIterator(uint64_t, const KvRxCollectionProperty*, bool*,
                                              int32_t* result) {
    if (result)
        *result = eNotApplicable;
    return KvSmartPtr<KvRxValueIterator>();
}
