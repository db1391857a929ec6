// The runtime value type of KvIfcGUID.
#include <Trestle/KvIfcGUID.h>

#include <BK_Root/KvRxValueTypeCache.h>

namespace {
class GuidType : public KvRxValueTypePOD<KvIfcGUID> {
public:
    GuidType(const char16_t* name, uint32_t size)
        : KvRxValueTypePOD(name, size) {}

protected:
    KvString subToString(const void* instance, StringFormat) const override {
        const auto* guid = static_cast<const KvIfcGUID*>(instance);
        return !guid || guid->isUnset() ? KvString() : KvString::fromUtf8(guid->toString().str());
    }
};
} // namespace

KV_RX_DEFINE_PLATFORM_VALUE_TYPE(KvIfcGUID, GuidType, u"KvIfcGUID")
