// Write counters: how often each value of each object was written through its setter. Off until
// enabled (tests enable them to check that an edit writes exactly when the value changed).
#pragma once

#include <LM_Orrery/KvLmIds.h>
#include <LM_Orrery/LM_OrreryExport.h>

#include <cstdint>

namespace KvLmWriteCounters {
/// Switches counting on or off; switching clears every count.
LM_ORRERY_EXPORT void enable(bool on);
LM_ORRERY_EXPORT bool enabled();
LM_ORRERY_EXPORT void clear();
/// Writes of one value (the setter's name, "setColor") of one object since the last clear.
LM_ORRERY_EXPORT int64_t count(const KvLmLinkId& object, const char* setter);
/// Writes of every value of one object.
LM_ORRERY_EXPORT int64_t count(const KvLmLinkId& object);
/// Every write counted since the last clear.
LM_ORRERY_EXPORT int64_t total();
/// Counts one write (a no-op while counting is off).
LM_ORRERY_EXPORT void note(uint64_t serial, const char* setter);
} // namespace KvLmWriteCounters
