// Scene building helpers shared by the interfaces, the importers and the stream reader.
#pragma once

#include "LmStore.h"

#include <BK_Ge/KvGeExtents3d.h>

namespace LmScene {

using LmStore::Node;

/// Options of the built-in visual styles "X-Ray", "Sketchy" and "Conceptual" (codes of
/// KvLmVisualStyleOption): a style of that name that has no options gets them. False for other
/// names.
bool giveBuiltInStyleOptions(Node* style);
/// A new database node with the built-in highlight and visual styles.
LmStore::NodePtr newDatabase();
/// The next entity handle of a database.
uint64_t nextHandle(Node* db);
/// Appends a child of a kind, registered when the parent is.
Node* append(Node* parent, LmStore::Kind kind, int32_t subKind, const KvString& name);
/// The first child of a kind with that name (exact), or null.
Node* findChild(const Node* parent, LmStore::Kind kind, const KvString& name);
/// Appends an entity (kind 1..4) to a model, block or sub-entity with a fresh handle.
Node* appendEntity(Node* owner, int32_t type, const KvString& name);
/// Creates a device with a view that shows the model (the view becomes active, the device
/// active when it is the database's first) and fits the camera to the model's extents.
Node* addDeviceAndView(Node* db, Node* model, const KvString& deviceName, const KvString& viewName);
/// Makes sure the database has a device with an active view; a view is made for the first
/// model when none exists.
void ensureDeviceWithActiveView(Node* db);
/// How deep walks follow block inserts: a cycle a caller builds through the interface (the
/// stream reader refuses cyclic files) ends there instead of overflowing the stack.
constexpr size_t kMaxInsertDepth = 32;
/// The drawing work that block inserts may add to a stream's models, in units of one small
/// object drawn (a few us and at most 1 KB of a picture's work; a text counts 256, a surface
/// 64, a curve 4, each KB of data one more), per MB of the file and for any file under 1 MB: so a
/// small file of blocks each inserting the next many times draws in seconds or is refused, and a
/// larger file may repeat its parts in proportion to its size. The stream reader refuses a stream
/// beyond it.
constexpr uint64_t kInsertWorkPerMegabyte = 300000;
/// The insert work a stream of `fileBytes` bytes may add.
constexpr uint64_t insertWorkBound(uint64_t fileBytes) {
    const uint64_t megabytes = fileBytes >> 20;
    return kInsertWorkPerMegabyte * (megabytes > 1 ? megabytes : 1);
}

/// Extents of a geometry in its entity's coordinates; false when empty. Inserts are followed
/// to kMaxInsertDepth; one walk measures each block once.
bool geometryExtents(const Node* g, KvGeExtents3d& ext);
/// Extents of an entity (its modelling matrix applied) / a model or block; false when empty.
bool entityExtents(const Node* e, KvGeExtents3d& ext);
bool containerExtents(const Node* c, KvGeExtents3d& ext);
/// Marks a subtree changed (extents and derived caches are built again on next use).
void regenerate(Node* n);
/// Regenerates the models of the list and every block of their database.
void regenerateModels(Node* db, const std::vector<uint64_t>& models);
/// The step a grid of `count` lines each side chooses: a round number for which the lines
/// cover the models of the database not named "$..."; 0 when they are empty.
double automaticGridStep(const Node* db, int32_t count);
/// Fits a view's camera to a box, keeping its direction. False, the camera as it was, when the
/// box is not valid or a camera that fits it lies beyond the number range (a scene stream
/// holds finite values only).
bool zoomViewToExtents(Node* view, const KvGeExtents3d& ext);

} // namespace LmScene
