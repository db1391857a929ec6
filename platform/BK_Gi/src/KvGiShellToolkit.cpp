// KvGiShellToolkit: the runtime class, the default orientation callback and the factory.
#include <BK_Gi/KvGiShellToolkit.h>

#include "KvGiShellToolkitImpl.h"

#include <BK_Root/KvRxObjectImpl.h>

// Registers the toolkit's runtime class, supplies a default orientation callback that accepts
// every face, and lets the factory return the concrete implementation behind the abstract
// interface, so callers need not name it.
KV_RX_DEFINE_MEMBERS(KvGiShellToolkit, KvRxObject, u"KvGiShellToolkit")

KvGiShellToolkit::KvGiShellFaceOrientationCallback::~KvGiShellFaceOrientationCallback() = default;

bool KvGiShellToolkit::KvGiShellFaceOrientationCallback::isFaceOrientedCorrectly(
    const KvGiShellToolkit&, uint32_t) const {
    return true;
}

KvSmartPtr<KvGiShellToolkit> KvGiShellToolkit::create() {
    return KvRxObjectImpl<KvGiShellToolkitImpl, KvGiShellToolkit>::newObject();
}
