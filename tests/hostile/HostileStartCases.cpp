// Starts of the viewer itself without a display to show on: a line that says so and an exit
// code, never an abort.
#include "HostileSuite.h"

#include <string>

#include <unistd.h>

namespace Hostile {

namespace {
// A local display that no server is listening for.
std::string absentDisplay() {
    return "DISPLAY=:" + std::to_string(500000 + ::getpid() % 100000);
}
} // namespace

HOSTILE_CASES(starts)
({
    {"a start on a display nobody serves",
     [](const std::string&) { return std::string(); },
     {
         {"viewer",
          {},
          2,
          {"the display \":", "cannot be reached; the viewer does not start"},
          {"Aborted", "failed to start because"},
          {"QT_QPA_PLATFORM", absentDisplay()}},
         {"viewer",
          {},
          2,
          {"no display is set (DISPLAY is empty)"},
          {"failed to start because"},
          {"QT_QPA_PLATFORM", "DISPLAY"}},
     }},
});

} // namespace Hostile
