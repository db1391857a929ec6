// Instance ids: opening the instance a stub names.
#include <sdai/KvDAIObjectId.h>

#include <sdai/ApplicationInstance.h>

const KvDAIObjectId KvDAIObjectId::kNull;

KvSmartPtr<KvDAI::ApplicationInstance> KvDAIObjectId::openObject(KvDAI::OpenMode, bool) const {
    if (!m_stub || m_stub->isErased())
        return KvSmartPtr<KvDAI::ApplicationInstance>();
    return KvSmartPtr<KvDAI::ApplicationInstance>(m_stub->object());
}
