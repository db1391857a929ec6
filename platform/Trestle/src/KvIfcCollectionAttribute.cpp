// The display attribute of collection properties.
#include <Trestle/KvIfcCollectionAttribute.h>

#include <BK_Root/KvRxClass.h>
#include <BK_Root/KvRxObjectImpl.h>

namespace KvIfc {

KV_RX_DEFINE_MEMBERS(KvIfcCollectionAttribute, KvRxObject, u"KvIfc::KvIfcCollectionAttribute")

KvIfcCollectionAttribute::~KvIfcCollectionAttribute() = default;
KvSmartPtr<KvIfcCollectionAttribute> KvIfcCollectionAttribute::createObject() {
    return KvRxObjectImpl<KvIfcCollectionAttribute>::createObject();
}

} // namespace KvIfc
