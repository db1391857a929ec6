// Switches of picking that tests compare results across.
#pragma once

#include <LM_Orrery/LM_OrreryExport.h>

namespace LmGs {

/// Whether window and crossing picks take plain entities that lie inside the frame straight from
/// the store (the default) or walk every entity the frame may reach.
LM_ORRERY_EXPORT void setWholeEntityShortcut(bool on);

} // namespace LmGs
