// What a scene stream holds must make sense, not only its bytes: the checks of the reader.
#pragma once

#include "LmStore.h"

#include <BK_Root/KvString.h>

#include <cstdint>
#include <functional>
#include <vector>

namespace LmStreamCheck {

/// A fault in what a stream holds: a toolkit result code and what is wrong (no fault: code 0).
struct Fault {
    int32_t code = 0;
    KvString what;
    explicit operator bool() const { return code != 0; }
};

/// Every value one node holds finite: the part of checkNode a writer checks before it writes.
Fault checkValues(const LmStore::Node& n);

/// What one node holds by itself: every coordinate, matrix and extent finite, known kinds, and
/// geometry data whose counts match their lists and whose indices stay inside their arrays.
Fault checkNode(const LmStore::Node& n);

/// The links between the objects of a database read from a stream, after its references were
/// remapped: inserts name blocks, devices name their own views, views show models, block
/// inserts form no cycle and add no more drawing work than a file of `fileBytes` bytes may
/// (LmScene::insertWorkBound). `offsets` holds every node's stream offset in pre-order (the
/// fault names where the object that holds the bad link was read). Linear in the size of the
/// tree.
Fault checkLinks(const LmStore::Node& db, const std::vector<uint64_t>& offsets, uint64_t fileBytes);

/// The name of an object kind in messages ("model", "view", ...; "object" for the others).
const char16_t* kindName(LmStore::Kind k);

/// A cycle of the directed graph of `edges` (each vertex's successors), found by one colouring
/// walk with a stack of its own, linear in the graph: the vertices along it, the first repeated
/// at the end; empty when there is none. `done`, when given, sees each vertex once all its
/// successors are done (every vertex after those it reaches, when there is no cycle).
std::vector<uint32_t> findCycle(const std::vector<std::vector<uint32_t>>& edges,
                                const std::function<void(uint32_t)>& done = nullptr);

/// The face list check of shells and meshes: every loop's corner count (negative for a hole)
/// fits what follows and every corner is a vertex. Counts the faces (positive loops) and edges.
Fault checkFaceList(const int32_t* faces, size_t length, size_t vertices, uint64_t* faceCount,
                    uint64_t* edgeCount);

} // namespace LmStreamCheck
