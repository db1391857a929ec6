// The SDAI object base: the instance's handle stub in its model.
#include <sdai/KvDAIObjectSDAI.h>

#include <BK_Root/KvRxClass.h>
#include <sdai/ApplicationInstance.h>

#include <string>

namespace KvDAI {

// Holds an SDAI object's handle stub, null at construction, and reads attributes by name in any
// letter case.
KV_RX_DEFINE_MEMBERS(KvDAIObjectSDAI, KvGiDrawable, u"KvDAI::KvDAIObjectSDAI")

KvDAIObjectSDAI::KvDAIObjectSDAI()
    : m_stub(nullptr) {}
KvDAIObjectSDAI::~KvDAIObjectSDAI() = default;
KvDbStub* KvDAIObjectSDAI::ownId() const {
    return m_stub;
}

KvRxValue KvDAIObjectSDAI::getAttrCaseInsensitive(const char* name) const {
    const auto* instance = dynamic_cast<const ApplicationInstance*>(this);
    if (!instance || !name)
        return KvRxValue();
    std::string lower(name);
    // Folds ASCII letters only, whatever the locale. Lower case is also the form in which
    // Entity::attributeKeys stores inverse names.
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    return instance->getAttr(lower.c_str());
}

} // namespace KvDAI
