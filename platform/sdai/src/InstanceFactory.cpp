// The instance factory base: it creates nothing.
#include <sdai/InstanceFactory.h>

#include <BK_Root/KvRxClass.h>
#include <sdai/ApplicationInstance.h>

namespace KvDAI {

// Supplies the defaults of an instance factory: both createEntityInstance overloads give a null
// pointer and entityMaker a default-constructed EntityMaker, whatever the argument, so callers
// have to be ready for a null instance.
KV_RX_DEFINE_MEMBERS(InstanceFactory, KvRxObject, u"KvDAI::InstanceFactory")

InstanceFactory::~InstanceFactory() = default;
KvSmartPtr<ApplicationInstance> InstanceFactory::createEntityInstance(const Entity*) {
    return KvSmartPtr<ApplicationInstance>();
}
KvSmartPtr<ApplicationInstance> InstanceFactory::createEntityInstance(const char*) {
    return KvSmartPtr<ApplicationInstance>();
}
EntityMaker InstanceFactory::entityMaker(const char*) {
    return EntityMaker();
}

} // namespace KvDAI
