// Reading shell face lists: n, i0 .. in-1, ...; a negative n is a hole of the face before.
#pragma once

#include <cstdint>
#include <vector>

namespace LmGs {

/// Calls fn(indices, count, hole, face) for each record of a face list (a hole's `face` is the
/// face it belongs to), up to the first record that is empty or runs past the end.
template <class Fn>
void forEachFaceRecord(const std::vector<int32_t>& faces, Fn&& fn) {
    uint32_t face = 0;
    for (size_t i = 0; i < faces.size();) {
        const int32_t n = faces[i++];
        const bool hole = n < 0;
        const uint32_t cnt = uint32_t(hole ? -int64_t(n) : n);
        if (cnt == 0 || i + cnt > faces.size())
            break;
        const int32_t* idx = &faces[i];
        i += cnt;
        fn(idx, cnt, hole, hole ? (face ? face - 1 : 0) : face++);
    }
}

/// Whether the record's indices all lie in [0, nv).
inline bool indicesBelow(const int32_t* idx, uint32_t cnt, uint32_t nv) {
    for (uint32_t k = 0; k < cnt; ++k)
        if (idx[k] < 0 || uint32_t(idx[k]) >= nv)
            return false;
    return true;
}

} // namespace LmGs
