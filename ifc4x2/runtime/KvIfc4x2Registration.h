// Registration of the runtime classes of all entity classes.
#pragma once

namespace KvIfc4x2 {

/// rxInit() of every entity class, each supertype before its subtypes. The first failure ends
/// the list and leaves the classes before it registered.
void registerEntityClasses();
/// rxUninit() of every entity class, each subtype before its supertype. A class that fails does
/// not stop the others; the first failure is thrown once all were tried.
void unregisterEntityClasses();
/// Unregisters whichever entity classes are registered, subtypes first, ignoring the others: the
/// undo of a start that failed part way.
void unregisterRegisteredEntityClasses() noexcept;

} // namespace KvIfc4x2
