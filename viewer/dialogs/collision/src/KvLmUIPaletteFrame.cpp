// KvLmUIPaletteFrame.
#include <ViewerCollisionPanel/KvLmUIPaletteFrame.h>

// Defines the destructor out of line; it only destroys members and bases.
KvLmUIPaletteFrame::~KvLmUIPaletteFrame() = default;
