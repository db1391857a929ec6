// Building blocks of the toolkit's importers: vertex welding, normals and scene assembly.
#pragma once

#include "LmStore.h"

#include <cstdint>
#include <cstring>
#include <vector>

namespace LmImport {

/// Merges vertices with identical coordinates (bitwise, -0 equal to +0) into one index.
class VertexWelder {
public:
    explicit VertexWelder(std::vector<float>& xyz, size_t expected);
    /// The index of the vertex (added when new).
    int32_t add(const float* p);

private:
    static uint32_t bits(float f) {
        if (f == 0.0f)
            f = 0.0f;
        uint32_t b;
        std::memcpy(&b, &f, 4);
        return b;
    }
    void grow();
    std::vector<float>& m_xyz;
    std::vector<int32_t> m_slots;
    size_t m_mask = 0;
    size_t m_count = 0;
};

/// Area-weighted vertex normals of a triangle list (face list of 3-loops).
std::vector<double> vertexNormals(const std::vector<float>& xyz, const std::vector<int32_t>& faces);

/// A new database holding one model with the given name.
LmStore::NodePtr newSceneWithModel(const KvString& modelName, LmStore::Node*& model);
/// Adds a shell geometry to an entity node.
LmStore::Node* addShell(LmStore::Node* entity, std::vector<float>&& xyz,
                        std::vector<int32_t>&& faces);
/// A colour word 0x00BBGGRR as a colour definition.
uint32_t colorFromWord(uint32_t bgr);

} // namespace LmImport
