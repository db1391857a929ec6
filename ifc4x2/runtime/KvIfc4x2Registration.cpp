// Registration of the runtime classes of all entity classes, walking the generated class table.
#include "KvIfc4x2Registration.h"

#include "KvIfc4x2ClassTable.h"

namespace KvIfc4x2 {

void registerEntityClasses() {
    for (const EntityClassRow& row : kEntityClasses)
        row.rxInit();
}

void unregisterEntityClasses() {
    for (std::int16_t index : kUnregistrationOrder)
        kEntityClasses[index].rxUninit();
}

void unregisterRegisteredEntityClasses() noexcept {
    for (std::int16_t index : kUnregistrationOrder) {
        const EntityClassRow& row = kEntityClasses[index];
        if (*row.descSlot) {
            try {
                row.rxUninit();
            } catch (...) {
                // A class the platform cannot delete stays as it is; the others still go.
            }
        }
    }
}

} // namespace KvIfc4x2
