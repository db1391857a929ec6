// KvDAIObjectSDAI: the SDAI object base between the drawable and the application instance.
#pragma once

#include <BK_Root/KvRxValue.h>
#include <sdai/KvGiDrawable.h>
#include <sdai/sdaiExport.h>

class KvDbStub;

namespace KvDAI {

/// Keeps the instance's handle stub in its model (null outside a model); ownId answers it.
class SDAI_EXPORT KvDAIObjectSDAI : public KvGiDrawable {
    KV_RX_DECLARE_MEMBERS(KvDAIObjectSDAI)
public:
    KvDAIObjectSDAI();
    ~KvDAIObjectSDAI() override;
    /// The stub the model gave the instance, or null.
    KvDbStub* ownId() const override;
    /// The attribute of that name matched without regard to ASCII case (no locale): the name in
    /// lower case goes to the application instance's getAttr; the empty value for an object that
    /// is no application instance.
    KvRxValue getAttrCaseInsensitive(const char* name) const;

protected:
    friend class Model;
    KvDbStub* m_stub;
};

} // namespace KvDAI
