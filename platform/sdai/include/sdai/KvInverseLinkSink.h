// KvInverseLinkSink: where the inverse links instances make go while a read collects them, and
// the making of one link.
#pragma once

#include <sdai/KvDAIObjectId.h>
#include <sdai/sdaiExport.h>

class KvDbStub;

namespace KvDAI {

class ApplicationInstance;

/// Takes the inverse links that instances make (setInverseCounterParts) on a thread while it is
/// that thread's sink: a read collects them so as it reads records on several threads, and makes
/// them afterwards, each target's in the order they came.
class SDAI_EXPORT KvInverseLinkSink {
public:
    virtual ~KvInverseLinkSink();
    /// `own` goes into the inverse `name` (lower case, a name that lives as long as the schema
    /// module) of the instance of `target`: put when `single`, else added to its set.
    virtual void add(KvDbStub* target, const char* name, bool single, const KvDAIObjectId& own) = 0;

    /// The calling thread's sink; null while links are made at once.
    static KvInverseLinkSink* current();
    /// Makes `sink` the calling thread's (null: links are made at once); returns the one before.
    static KvInverseLinkSink* setCurrent(KvInverseLinkSink* sink);

    /// Makes one link: `own` put into the single-valued inverse `name` of `target` through its
    /// late-bound write (the last one made stays), or added to the set of that name (which holds
    /// an id once). A target without the inverse is left as it is. Throws what those throw.
    static void link(ApplicationInstance& target, const char* name, bool single,
                     const KvDAIObjectId& own);
};

} // namespace KvDAI
