// Finishing the scene device a layout of a revision was drawn into: the device, its views and
// models named after the layout and the views' roles, the main view active with a border, and
// the viewports of a paper layout tied to the sheet's overall view.
#pragma once

#include <ViewerShell/ViewerShellExport.h>

#include <LM_DbCore/KvLmDbGs.h>
#include <LM_Orrery/KvLmIds.h>

#include <BK_Ge/KvGePoint2d.h>
#include <BK_Root/KvString.h>

#include <cstdint>
#include <vector>

/// A viewport registered with the overall view of a paper layout as a viewport object: its
/// view, and its rectangle and clip boundary in the overall view's (sheet) coordinates.
struct VIEWERSHELL_EXPORT KvPaperViewportObject {
    KvLmGsViewId view;
    KvGePoint2d lowerLeft;
    KvGePoint2d upperRight;
    std::vector<int32_t> contourSizes;
    std::vector<KvGePoint2d> points;
};

/// Names the scene device after the layout and its views and models after their roles, makes
/// the main view active and gives it a border of `borderColor` (0x00BBGGRR) when it shows
/// one; for a paper layout the active viewport becomes a sibling of the overall view and every
/// other viewport a viewport object of it. `modelName` becomes "Model" once a model-space
/// view's model is named so. Stops quietly when the device or its main view is missing;
/// KvLmError 12 when a view being named does not open, KvError_NotThatKindOfClass when the
/// layout id is not a layout.
VIEWERSHELL_EXPORT void nameSceneDevice(const KvLmDbObjectId& layoutId,
                                        const KvLmGsLayoutHelper& helper,
                                        const KvLmGsDeviceId& device, uint32_t borderColor,
                                        KvString& modelName);
/// Names a scene device drawn before, and its views and models, after what its layout is
/// called now (a layout renamed in the revision shown); true when a name changed.
VIEWERSHELL_EXPORT bool renameSceneDevice(const KvLmDbObjectId& layoutId,
                                          const KvLmGsLayoutHelper& helper,
                                          const KvLmGsDeviceId& device);
/// Names one view and its models from the device name and what the view tells of itself.
VIEWERSHELL_EXPORT void nameSceneView(const KvLmGsViewId& view, const KvString& deviceName,
                                      const KvGsClientViewInfo& info, KvString* modelName);
/// Registers the viewport's scene view with the overall scene view as a viewport object, its
/// rectangle and clip region taken from the helper's views and mapped back onto the sheet.
VIEWERSHELL_EXPORT void addPaperViewport(const KvLmGsViewId& viewport, const KvLmGsViewId& overall,
                                         const KvLmGsLayoutHelper& helper, int32_t overallIndex,
                                         int32_t viewportIndex);
/// The viewport objects of an overall view, in the order they were added.
VIEWERSHELL_EXPORT std::vector<KvPaperViewportObject> paperViewportsOf(const KvLmGsViewId& overall);
