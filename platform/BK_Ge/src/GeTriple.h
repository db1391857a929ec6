// Indexed access to the three factors of a scale.
#pragma once

#include <cassert>

namespace GeTriple {

/// Member i of the three (0 the first); i must be below 3.
template <class D>
D& at(D& a, D& b, D& c, unsigned i) {
    assert(i < 3 && "index of a 3D coordinate, component or factor out of range");
    return i == 0 ? a : (i == 1 ? b : c);
}

} // namespace GeTriple
