// KvInverseLinkSink: the calling thread's sink and the making of one link.
#include <sdai/KvInverseLinkSink.h>

#include <BK_Root/KvRxValue.h>
#include <sdai/Aggr.h>
#include <sdai/ApplicationInstance.h>
#include <sdai/KvKnownClasses.h>
#include <sdai/ValueTypes.h>

#include <atomic>
#include <typeinfo>

namespace KvDAI {

namespace {
thread_local KvInverseLinkSink* t_sink = nullptr;
// The threads that have a sink. While none has, no thread's is looked up (a thread sees its own
// change of the count, so one with a sink always looks).
std::atomic<int32_t> s_threadsWithSink{0};
// The classes of the set instances that passed unorderedInstanceOf. Only an instance of a set of
// its own passes: a nil slot's shared default instance is of another class.
KvKnownClasses<8> s_passed;

// The set instance of a slot that is not nil, as unorderedInstanceOf gives it (380 when there is
// none). What that tests depends on the class of the instance alone.
AggrUnordered::AggrUnorderedInstance<KvDAIObjectId>* setOf(const Aggr& slot) {
    Aggr::AggrInstance* instance = slot.aggrInstance();
    AggrUnordered::AggrUnorderedInstance<KvDAIObjectId>* set =
        unorderedInstanceOf<KvDAIObjectId>(slot);
    s_passed.add(&typeid(*instance));
    return set;
}

// The slot's instance when it is of the class that passed: a set of the slot's own, not nil.
[[gnu::always_inline]] inline AggrUnordered::AggrUnorderedInstance<KvDAIObjectId>*
passedSetOf(const Aggr& slot) {
    Aggr::AggrInstance* instance = slot.aggrInstance();
    if (instance && s_passed.has(&typeid(*instance)))
        return static_cast<AggrUnordered::AggrUnorderedInstance<KvDAIObjectId>*>(
            static_cast<Aggr::AggrInstanceCommon<KvDAIObjectId>*>(instance));
    return nullptr;
}

// The set of an inverse slot, given an empty one of its own while nil.
AggrUnordered::AggrUnorderedInstance<KvDAIObjectId>* filledSetOf(Aggr& slot) {
    if (auto* set = passedSetOf(slot))
        return set;
    if (slot.isNil()) {
        slot.createEmpty();
        if (auto* set = passedSetOf(slot))
            return set;
    }
    return setOf(slot);
}
} // namespace

KvInverseLinkSink::~KvInverseLinkSink() = default;

KvInverseLinkSink* KvInverseLinkSink::current() {
    if (s_threadsWithSink.load(std::memory_order_relaxed) == 0)
        return nullptr;
    return t_sink;
}

KvInverseLinkSink* KvInverseLinkSink::setCurrent(KvInverseLinkSink* sink) {
    KvInverseLinkSink* before = t_sink;
    if (!before && sink)
        s_threadsWithSink.fetch_add(1, std::memory_order_relaxed);
    else if (before && !sink)
        s_threadsWithSink.fetch_sub(1, std::memory_order_relaxed);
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
    AggrUnordered::AggrUnorderedInstance<KvDAIObjectId>* set = filledSetOf(*slot);
    // A set refuses an id it already holds, so linking twice changes nothing.
    set->add(own);
}

} // namespace KvDAI
