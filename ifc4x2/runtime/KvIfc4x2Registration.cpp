// Registration of the runtime classes of all entity classes, walking the generated class table.
#include "KvIfc4x2Registration.h"

#include "KvIfc4x2ClassTable.h"

#include <exception>

namespace KvIfc4x2 {

void registerEntityClasses() {
    for (const EntityClassRow& row : kEntityClasses)
        row.rxInit();
}

void unregisterEntityClasses() {
    std::exception_ptr first;
    for (std::int16_t index : kUnregistrationOrder) {
        try {
            kEntityClasses[index].rxUninit();
        } catch (...) {
            if (!first)
                first = std::current_exception();
        }
    }
    if (first)
        std::rethrow_exception(first);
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
