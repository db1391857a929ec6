// Switches of picking that tests compare results across, and the depth of a view's region.
#pragma once

#include <LM_Orrery/KvLmGs.h>
#include <LM_Orrery/LM_OrreryExport.h>

class KvLmRasterFrame;

namespace LmGs {

/// Draws what the view shows in the region x0, y0 .. x0 + w, y0 + h of its w x h view pixels
/// (vw x vh) into `frame`, resized and cleared here, for its depth: only the entities whose
/// bounds reach the region, as a point pick draws them.
void drawRegionDepth(const KvLmGsViewPtr& view, const KvLmGsDevicePtr& device, int vw, int vh,
                     int x0, int y0, int w, int h, KvLmRasterFrame& frame);

/// Whether window and crossing picks take plain entities that lie inside the frame straight from
/// the store (the default) or walk every entity the frame may reach.
LM_ORRERY_EXPORT void setWholeEntityShortcut(bool on);

} // namespace LmGs
