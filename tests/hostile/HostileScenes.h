// Scene streams for the hostile suite, written through the toolkit and, where the toolkit would
// refuse to build them, patched in their object tree with the checksums made again.
#pragma once

#include "HostileSuite.h"
#include "LmStreamCodec.h"

#include <functional>
#include <string>

namespace Hostile {

/// Writes a scene with a model "Model" holding a triangle, one device and its view showing the
/// model, then lets `patch` change the object tree (null: no change). The writers below write
/// that scene with more in it and return the path they wrote.
void writeScene(const std::string& path,
                const std::function<void(LmStreamCodec::Node& root)>& patch = nullptr);
/// The model shows `times` times in its view's model list.
std::string writeRepeatedModelScene(const std::string& path, int times);
/// Blocks each inserting the next `fanOut` times over `levels` levels, the last holding a
/// line, and the model inserting the first.
std::string writeFanOutScene(const std::string& path, int levels, int fanOut);
/// A hierarchy tree whose nodes form one chain `depth` deep.
std::string writeHierarchyChain(const std::string& path, int depth);
/// A hierarchy tree of `levels` levels of two nodes, each below both nodes of the level above:
/// 2 * levels nodes, 2^levels paths to the last level.
std::string writeHierarchyLadder(const std::string& path, int levels);
/// A hierarchy tree of two nodes whose second names the scene's view as its model.
std::string writeHierarchyWrongKind(const std::string& path);
/// A model of `triangles` triangles in rows of one shell per entity (a few MB).
std::string writeLargeScene(const std::string& path, int triangles);

/// The runs of every kind kvpages prints on one file: the pages of all object kinds, the entity
/// pages, the shell toolkit and the collision panel. None may wait on a dialog (the suite's
/// bounds stop a run that does); what a page tells is printed.
std::vector<Run> kvpagesEveryKind(const std::string& file);

} // namespace Hostile
