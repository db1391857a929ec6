// KvInverseLinkSink: the calling thread's sink and the making of one link.
#include <sdai/KvInverseLinkSink.h>

#include <BK_Root/KvRxValue.h>
#include <sdai/Aggr.h>
#include <sdai/ApplicationInstance.h>
#include <sdai/ValueTypes.h>

namespace KvDAI {

namespace {
thread_local KvInverseLinkSink* t_sink = nullptr;
} // namespace

KvInverseLinkSink::~KvInverseLinkSink() = default;

KvInverseLinkSink* KvInverseLinkSink::current() {
    return t_sink;
}

KvInverseLinkSink* KvInverseLinkSink::setCurrent(KvInverseLinkSink* sink) {
    KvInverseLinkSink* before = t_sink;
    t_sink = sink;
    return before;
}

void KvInverseLinkSink::link(ApplicationInstance& target, const char* name, bool single,
                             const KvDAIObjectId& own) {
    if (single) {
        target.putAttr(name, KvRxValue(own));
        return;
    }
    auto* slot = static_cast<Aggr*>(target.getDynamicAttributeByStableName(name));
    if (!slot)
        return;
    if (slot->isNil())
        slot->createEmpty();
    // A set refuses an id it already holds, so linking twice changes nothing.
    unorderedInstanceOf<KvDAIObjectId>(*slot)->add(own);
}

} // namespace KvDAI
