// Interface objects for nodes: one open function per object family.
#pragma once

#include "LmStore.h"

#include <LM_Orrery/KvLmIds.h>

namespace LmImpl {

KvLmDatabasePtr openDatabase(const LmStore::Node* n, int32_t mode);
KvLmModelPtr openModel(const LmStore::Node* n, int32_t mode);
KvLmBlockPtr openBlock(const LmStore::Node* n, int32_t mode);
/// An entity node as its interface (insert, light and camera nodes get theirs); a sub-entity
/// geometry node as an entity interface.
KvLmEntityPtr openEntity(const LmStore::Node* n, int32_t mode);
/// A geometry node as the data interface of its kind.
KvLmGeometryDataPtr openGeometry(const LmStore::Node* n, int32_t mode);
KvLmGsDevicePtr openDevice(const LmStore::Node* n, int32_t mode);
KvLmGsViewPtr openView(const LmStore::Node* n, int32_t mode);
KvLmRegAppPtr openRegApp(const LmStore::Node* n, int32_t mode);
KvLmLayerPtr openLayer(const LmStore::Node* n, int32_t mode);
KvLmLinetypePtr openLinetype(const LmStore::Node* n, int32_t mode);
KvLmMaterialPtr openMaterial(const LmStore::Node* n, int32_t mode);
KvLmTextStylePtr openTextStyle(const LmStore::Node* n, int32_t mode);
KvLmHighlightStylePtr openHighlightStyle(const LmStore::Node* n, int32_t mode);
KvLmVisualStylePtr openVisualStyle(const LmStore::Node* n, int32_t mode);
KvLmGsViewBackgroundPtr openBackground(const LmStore::Node* n, int32_t mode);
KvLmRasterImagePtr openRasterImage(const LmStore::Node* n, int32_t mode);
KvLmMHBTreeStoragePtr openMHBTreeStorage(const LmStore::Node* n, int32_t mode);

} // namespace LmImpl
