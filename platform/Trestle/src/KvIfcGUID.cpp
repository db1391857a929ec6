// The runtime value type of KvIfcGUID.
#include <Trestle/KvIfcGUID.h>

#include <BK_Root/KvRxValueTypeCache.h>

#include <cstring>

namespace {
class GuidType : public KvRxValueTypePOD<KvIfcGUID> {
public:
    using KvRxValueTypePOD::KvRxValueTypePOD;

protected:
    KvString subToString(const void* instance, StringFormat) const override {
        const auto* guid = static_cast<const KvIfcGUID*>(instance);
        return !guid || guid->isUnset() ? KvString() : KvString::fromUtf8(guid->toString().str());
    }
    // From a KvAnsiString or const char* of at most 22 bytes; a longer text does not fit.
    bool subFromValueType(const KvRxValue& source, KvRxValue& result) const override {
        const char* text = nullptr;
        size_t length = 0;
        if (const KvAnsiString* s = source.getPtr<KvAnsiString>()) {
            text = s->c_str();
            length = size_t(s->length());
        } else if (const char* const* p = source.getPtr<const char*>()) {
            text = *p;
            length = text ? std::strlen(text) : 0;
        } else {
            return false;
        }
        if (length > size_t(KvIfcGUID::kLength))
            return false;
        const KvIfcGUID guid(KvAnsiString(text ? text : "", length));
        result = KvRxValue(*this, &guid);
        return true;
    }
};
} // namespace

KV_RX_DEFINE_PLATFORM_VALUE_TYPE(KvIfcGUID, GuidType, u"KvIfcGUID")
