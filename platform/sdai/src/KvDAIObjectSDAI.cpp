// The SDAI object base: the instance's handle stub in its model.
#include <sdai/KvDAIObjectSDAI.h>

#include <BK_Root/KvRxClass.h>

namespace KvDAI {

KV_RX_DEFINE_MEMBERS(KvDAIObjectSDAI, KvGiDrawable, u"KvDAI::KvDAIObjectSDAI")

KvDAIObjectSDAI::KvDAIObjectSDAI()
    : m_stub(nullptr) {}
KvDAIObjectSDAI::~KvDAIObjectSDAI() = default;
KvDbStub* KvDAIObjectSDAI::ownId() const {
    return m_stub;
}

} // namespace KvDAI
