// The display attribute of collection properties.
#include <Trestle/KvIfcRxDisplayAsAttribute.h>

#include <BK_Root/KvRxClass.h>
#include <BK_Root/KvRxObjectImpl.h>

KV_RX_DEFINE_MEMBERS(KvIfcRxDisplayAsAttribute, KvRxAttribute, u"KvIfcRxDisplayAsAttribute")

KvIfcRxDisplayAsAttribute::KvIfcRxDisplayAsAttribute(bool first, bool second)
    : m_first(first)
    , m_second(second) {}
KvIfcRxDisplayAsAttribute::~KvIfcRxDisplayAsAttribute() = default;

KvSmartPtr<KvRxAttribute> KvIfcRxDisplayAsAttribute::createObject(bool first, bool second) {
    return KvRxObjectImpl<KvIfcRxDisplayAsAttribute, KvRxAttribute>::newObject(first, second);
}
