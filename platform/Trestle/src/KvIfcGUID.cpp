// The runtime value type of KvIfcGUID.
#include <Trestle/KvIfcGUID.h>

namespace {
class GuidType : public KvRxValueType {
public:
    GuidType()
        : KvRxValueType(u"KvIfcGUID", sizeof(KvIfcGUID)) {}
    KvString toString(const void* payload) const override {
        const auto* guid = static_cast<const KvIfcGUID*>(payload);
        return guid->isUnset() ? KvString() : KvString::fromUtf8(guid->toString().str());
    }
};
} // namespace

const KvRxValueType& KvRxValueType::Desc<KvIfcGUID>::value() {
    static const GuidType s_type;
    return s_type;
}
