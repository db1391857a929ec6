// BrowserItemType: the kind code that travels with every object a browser announces.
#pragma once

/// 1 database, 2 device, 3 devices folder, 4 view, 5 material, 6 materials folder, 7 linetype,
/// 8 linetypes folder, 9 text style, 10 text styles folder, 11 model, 12 models folder, 13 raster
/// image, 14 raster images folder, 15 block, 16 blocks folder, 17 layer, 18 layers folder, 19
/// entity, 20 geometry, 21 selection set, 22 background, 23 backgrounds folder, 24 face, 25
/// edge, 26 vertex, 27 hierarchy node; any other value shows the folder page.
using BrowserItemType = int;

namespace KvBrowserItem {
enum : int {
    kDatabase = 1,
    kDevice = 2,
    kDevicesFolder = 3,
    kView = 4,
    kMaterial = 5,
    kMaterialsFolder = 6,
    kLinetype = 7,
    kLinetypesFolder = 8,
    kTextStyle = 9,
    kTextStylesFolder = 10,
    kModel = 11,
    kModelsFolder = 12,
    kRasterImage = 13,
    kRasterImagesFolder = 14,
    kBlock = 15,
    kBlocksFolder = 16,
    kLayer = 17,
    kLayersFolder = 18,
    kEntity = 19,
    kGeometry = 20,
    kSelectionSet = 21,
    kBackground = 22,
    kBackgroundsFolder = 23,
    kFace = 24,
    kEdge = 25,
    kVertex = 26,
    kHierarchyNode = 27,
};
/// Item data role of the record pointer in column 0 (a plain role number).
constexpr int kRecordRole = 32;
} // namespace KvBrowserItem
