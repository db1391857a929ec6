// What the collision benchmarks hand to FCL, their yardstick: a shell as FCL's bounding-volume
// model and the broad-phase callback that counts the pairs that collide.
#pragma once

#include <BK_Ge/KvGePoint3d.h>

#include <fcl/geometry/bvh/BVH_model.h>
#include <fcl/narrowphase/collision.h>
#include <fcl/narrowphase/collision_object.h>

#include <cstdint>
#include <memory>
#include <vector>

using FclModel = fcl::BVHModel<fcl::OBBRSSd>;

/// The model of a shell of `points` whose face list holds triangles only (3, a, b, c each).
inline std::shared_ptr<FclModel> fclModelOf(const std::vector<KvGePoint3d>& points,
                                            const std::vector<int32_t>& faces) {
    auto model = std::make_shared<FclModel>();
    std::vector<fcl::Vector3d> vertices;
    vertices.reserve(points.size());
    for (const KvGePoint3d& p : points)
        vertices.emplace_back(p.x, p.y, p.z);
    std::vector<fcl::Triangle> triangles;
    for (size_t i = 0; i + 3 < faces.size(); i += 4)
        triangles.emplace_back(faces[i + 1], faces[i + 2], faces[i + 3]);
    model->beginModel();
    model->addSubModel(vertices, triangles);
    model->endModel();
    return model;
}

/// A broad-phase callback: adds 1 to the size_t that `data` points to when the pair collides.
inline bool fclCountCollision(fcl::CollisionObjectd* o1, fcl::CollisionObjectd* o2, void* data) {
    fcl::CollisionRequestd request;
    fcl::CollisionResultd result;
    fcl::collide(o1, o2, request, result);
    *static_cast<size_t*>(data) += result.isCollision();
    return false;
}
