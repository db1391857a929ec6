// A shell as the toolkit's vertex and face lists, and a toolkit loaded with one, shared by the
// shell toolkit's tests and its benchmark.
#pragma once

#include <BK_Gi/KvGiShellToolkit.h>

#include <cstdint>
#include <vector>

struct GiShellLists {
    std::vector<KvGePoint3d> vertices;
    std::vector<int32_t> faces;
};

/// A toolkit holding the shell, its point and vector tolerances 1e-6.
inline KvGiShellToolkitPtr load(const GiShellLists& s) {
    KvGiShellToolkitPtr t = KvGiShellToolkit::create();
    t->tolerance().equalPoint = 1e-6;
    t->tolerance().equalVector = 1e-6;
    t->setShellData(int32_t(s.vertices.size()), s.vertices.data(), int32_t(s.faces.size()),
                    s.faces.data());
    return t;
}
