// Late-bound test and unset: the access guards with the location of the operation entered.
#include "KvIfc4x2LateBoundTestUnset.h"

#include <BK_Root/KvSmartPtr.h>
#include <sdai/DaiException.h>
#include <sdai/Model.h>

#include <cstring>

namespace KvIfc4x2::LateBound {

namespace {
/// "KvIfc4x2::<C>::<operation>" from the read location "KvIfc4x2::<C>::getAttr" of the rows.
KvAnsiString locationOf(const ClassRows& rows, const char* operation) {
    const char* get = rows.getLocation;
    const size_t prefix = std::strlen(get) - std::strlen("getAttr");
    return KvAnsiString(std::string(get, prefix) + operation);
}
} // namespace

void guardTest(const KvDAI::ApplicationInstance& self, const ClassRows& rows) {
    KvDAI::Model* model = self.owningModel();
    if (!model)
        return;
    KvSmartPtr<KvDAI::Model> hold(model);
    if (hold->mode() == KvDAI::kSdaiAccessUndefined)
        KvDAI::DaiException::throwNotDefined(locationOf(rows, "testAttr").c_str());
}

void guardUnset(const KvDAI::ApplicationInstance& self, const ClassRows& rows) {
    KvDAI::Model* model = self.owningModel();
    if (!model)
        return;
    KvSmartPtr<KvDAI::Model> hold(model);
    if (hold->mode() != KvDAI::kSdaiReadWrite)
        KvDAI::DaiException::throwNotReadWrite(locationOf(rows, "unsetAttr").c_str());
}

} // namespace KvIfc4x2::LateBound
