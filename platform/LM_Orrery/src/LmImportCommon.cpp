// Building blocks of the toolkit's importers.
#include "LmImportCommon.h"

#include "LmImportThreads.h"
#include "LmScene.h"

#include <BK_Ge/KvGePoint3d.h>
#include <LM_Orrery/KvLmGeometry.h>
#include <LM_Orrery/KvLmValueDefs.h>

#include <algorithm>
#include <cmath>

#include <sys/mman.h>
#include <unistd.h>

namespace LmImport {

namespace K = LmStore;

namespace {

void makeResident(const void* p, size_t bytes) {
#ifndef MADV_POPULATE_WRITE
    constexpr int MADV_POPULATE_WRITE = 23; // Linux 5.14
#endif
    static const uintptr_t s_page = uintptr_t(::sysconf(_SC_PAGESIZE));
    const uintptr_t begin = reinterpret_cast<uintptr_t>(p) & ~(s_page - 1);
    const uintptr_t end = (reinterpret_cast<uintptr_t>(p) + bytes + s_page - 1) & ~(s_page - 1);
    ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_POPULATE_WRITE);
}

} // namespace

void makeResidentOnThreads(const void* p, size_t bytes) {
    constexpr size_t kSlice = size_t(2) << 20;
    // Small blocks first: asking for the threads is a system call, and a file of many parts
    // reserves a small block for each.
    if (bytes < 2 * kSlice)
        return;
    const unsigned threads = std::min(4u, importThreads());
    const char* begin = static_cast<const char*>(p);
    const size_t slices = (bytes + kSlice - 1) / kSlice;
    runTasks(slices, threads, [&](size_t i, unsigned) {
        makeResident(begin + i * kSlice, std::min(kSlice, bytes - i * kSlice));
    });
}

std::vector<uint64_t> chunkStarts(uint64_t size, size_t chunkBytes, unsigned threads,
                                  const std::function<uint64_t(uint64_t, uint64_t)>& find) {
    const size_t chunks = size_t((size + chunkBytes - 1) / chunkBytes);
    std::vector<uint64_t> start(chunks + 1, size);
    start[0] = 0;
    runTasks(chunks - 1, threads, [&](size_t k, unsigned) {
        const uint64_t from = (k + 1) * uint64_t(chunkBytes);
        start[k + 1] = find(from, std::min<uint64_t>(size, from + chunkBytes));
    });
    for (size_t k = chunks - 1; k > 0; --k)
        if (start[k] == kNoChunkStart)
            start[k] = start[k + 1];
    return start;
}

void releasePages(const void* begin, const void* end) {
    static const uintptr_t s_page = uintptr_t(::sysconf(_SC_PAGESIZE));
    const uintptr_t from = (reinterpret_cast<uintptr_t>(begin) + s_page - 1) & ~(s_page - 1);
    const uintptr_t to = reinterpret_cast<uintptr_t>(end) & ~(s_page - 1);
    if (to > from)
        ::madvise(reinterpret_cast<void*>(from), to - from, MADV_DONTNEED);
}

VertexWelder::VertexWelder(std::vector<float>& xyz, size_t expected)
    : m_xyz(xyz) {
    size_t cap = 64;
    while (cap < expected + expected / 2)
        cap <<= 1;
    xyz.reserve(expected * 3);
    // Small inputs get a small cache: most imports of tiny files should cost nothing.
    m_recent.assign(std::min(kRecent, cap), Slot{0, 0, 0, -1});
    m_recentMask = m_recent.size() - 1;
    m_slots.assign(cap, Slot{0, 0, 0, -1});
    m_mask = cap - 1;
}

int32_t VertexWelder::add(const float* p) {
    const uint32_t a = weldBits(p[0]), b = weldBits(p[1]), c = weldBits(p[2]);
    const uint64_t h = weldHash(a, b, c);
    Slot& recent = m_recent[size_t(h >> 40) & m_recentMask];
    if (recent.index >= 0 && recent.a == a && recent.b == b && recent.c == c)
        return recent.index;
    size_t i = size_t(h) & m_mask;
    while (true) {
        const Slot& s = m_slots[i];
        if (s.index < 0)
            break;
        if (s.a == a && s.b == b && s.c == c) {
            recent = s;
            return s.index;
        }
        i = (i + 1) & m_mask;
    }
    const int32_t index = int32_t(m_count++);
    m_slots[i] = Slot{a, b, c, index};
    recent = m_slots[i];
    const float v[3] = {p[0] == 0.0f ? 0.0f : p[0], p[1] == 0.0f ? 0.0f : p[1],
                        p[2] == 0.0f ? 0.0f : p[2]};
    if (m_xyz.size() + 3 > m_xyz.capacity())
        m_xyz.reserve(std::max<size_t>(m_xyz.capacity() * 2, 96));
    m_xyz.insert(m_xyz.end(), v, v + 3);
    if (m_count * 10 > m_slots.size() * 7)
        grow();
    return index;
}

void VertexWelder::grow() {
    std::vector<Slot> old(m_slots.size() * 2, Slot{0, 0, 0, -1});
    old.swap(m_slots);
    m_mask = m_slots.size() - 1;
    for (const Slot& s : old) {
        if (s.index < 0)
            continue;
        size_t i = size_t(weldHash(s.a, s.b, s.c)) & m_mask;
        while (m_slots[i].index >= 0)
            i = (i + 1) & m_mask;
        m_slots[i] = s;
    }
}

std::vector<double> vertexNormals(const std::vector<float>& xyz,
                                  const std::vector<int32_t>& faces) {
    std::vector<double> n(xyz.size(), 0.0);
    for (size_t i = 0; i < faces.size(); i += size_t(std::abs(faces[i])) + 1) {
        const int32_t count = faces[i];
        if (count < 3)
            continue;
        const float* a = &xyz[size_t(faces[i + 1]) * 3];
        // Fan normal of the loop (Newell would also do; fans are what importers make).
        for (int32_t k = 2; k < count; ++k) {
            const float* b = &xyz[size_t(faces[i + k]) * 3];
            const float* c = &xyz[size_t(faces[i + k + 1]) * 3];
            const double u[3] = {double(b[0]) - a[0], double(b[1]) - a[1], double(b[2]) - a[2]};
            const double v[3] = {double(c[0]) - a[0], double(c[1]) - a[1], double(c[2]) - a[2]};
            const double cr[3] = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2],
                                  u[0] * v[1] - u[1] * v[0]};
            for (int32_t corner : {faces[i + 1], faces[i + k], faces[i + k + 1]})
                for (int d = 0; d < 3; ++d)
                    n[size_t(corner) * 3 + d] += cr[d];
        }
    }
    for (size_t i = 0; i < n.size(); i += 3) {
        const double len = std::sqrt(n[i] * n[i] + n[i + 1] * n[i + 1] + n[i + 2] * n[i + 2]);
        if (len > 0.0)
            n[i] /= len, n[i + 1] /= len, n[i + 2] /= len;
    }
    return n;
}

LmStore::NodePtr newSceneWithModel(const KvString& modelName, LmStore::Node*& model) {
    LmStore::NodePtr db = LmScene::newDatabase();
    model = LmScene::append(db.get(), LmStore::Kind::kModel, 0, modelName);
    return db;
}

void placeByTransform(std::vector<float>& xyz, std::vector<double>* normals,
                      const KvGeMatrix3d& m) {
    bool identity = true;
    for (unsigned r = 0; r < 4; ++r)
        for (unsigned c = 0; c < 4; ++c)
            identity = identity && m(r, c) == (r == c ? 1.0 : 0.0);
    if (identity)
        return;
    for (size_t i = 0; i + 2 < xyz.size(); i += 3) {
        KvGePoint3d p(xyz[i], xyz[i + 1], xyz[i + 2]);
        p.transformBy(m);
        xyz[i] = float(p.x), xyz[i + 1] = float(p.y), xyz[i + 2] = float(p.z);
    }
    if (!normals)
        return;
    for (size_t i = 0; i + 2 < normals->size(); i += 3) {
        double* n = normals->data() + i;
        double t[3];
        for (unsigned r = 0; r < 3; ++r)
            t[r] = m(r, 0) * n[0] + m(r, 1) * n[1] + m(r, 2) * n[2];
        const double len = std::sqrt(t[0] * t[0] + t[1] * t[1] + t[2] * t[2]);
        if (len > 0)
            n[0] = t[0] / len, n[1] = t[1] / len, n[2] = t[2] / len;
    }
}

LmStore::Node* addShell(LmStore::Node* entity, std::vector<float>&& xyz,
                        std::vector<int32_t>&& faces) {
    LmStore::Node* g =
        LmScene::append(entity, LmStore::Kind::kGeometry, KvLmGeometryType::kShell, KvString());
    K::Float3 pts;
    pts.xyz = std::move(xyz);
    // Room left over is given back without moving the lists.
    trimLarge(pts.xyz);
    trimLarge(faces);
    g->props.set(K::kPoints, std::move(pts));
    g->props.set(K::kFaces, std::move(faces));
    return g;
}

uint32_t colorFromWord(uint32_t bgr) {
    return KvLmColorDef(uint8_t(bgr), uint8_t(bgr >> 8), uint8_t(bgr >> 16)).packed();
}

} // namespace LmImport
