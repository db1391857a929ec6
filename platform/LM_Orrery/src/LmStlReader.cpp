// STL importer: binary (read in bulk) and ASCII (std::from_chars), with vertex welding and the
// normal options.
#include "LmChunkWelder.h"
#include "LmImport.h"
#include "LmImportCommon.h"
#include "LmImportThreads.h"
#include "LmScene.h"

#include <LM_Orrery/KvLmError.h>
#include <LM_Orrery/KvLmGeometry.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cmath>
#include <cstring>
#include <string_view>

namespace LmImport {

namespace K = LmStore;

namespace {

struct Mesh {
    std::vector<float> xyz;
    std::vector<int32_t> faces;
};

// How often the readers look at the cancel flag: about every 3 MB of binary or 100,000 lines.
constexpr uint32_t kTrianglesPerCheck = 1u << 16;
constexpr uint64_t kFacetsPerCheck = 1u << 14;
// The triangles of one chunk of a parallel read (400 kB of binary STL).
constexpr size_t kChunkTriangles = size_t(1) << 13;

Result fail(int32_t code, const KvString& message) {
    Result r;
    r.code = code;
    r.message = message;
    return r;
}

bool finite3(const float* p) {
    return std::isfinite(p[0]) && std::isfinite(p[1]) && std::isfinite(p[2]);
}

/// True when the triangle's corners turn against its stored normal.
bool windsAgainst(const float* normal, const float* v0, const float* v1, const float* v2) {
    const float u[3] = {v1[0] - v0[0], v1[1] - v0[1], v1[2] - v0[2]};
    const float w[3] = {v2[0] - v0[0], v2[1] - v0[1], v2[2] - v0[2]};
    const float n[3] = {u[1] * w[2] - u[2] * w[1], u[2] * w[0] - u[0] * w[2],
                        u[0] * w[1] - u[1] * w[0]};
    return n[0] * normal[0] + n[1] * normal[1] + n[2] * normal[2] < 0.0f;
}

/// Adds one triangle; the stored normal decides the winding when fixing normals.
class TriangleSink {
public:
    TriangleSink(Mesh& mesh, bool unify, bool fixNormals, size_t expected)
        : m_mesh(mesh)
        , m_welder(mesh.xyz, unify ? expected / 2 + 16 : 0)
        , m_unify(unify)
        , m_fix(fixNormals) {
        resizeLarge(mesh.faces, expected * 4);
        if (!unify)
            resizeLarge(mesh.xyz, expected * 9);
    }
    /// Starts loading what adding these vertices will touch.
    void prefetch(const float* v) const {
        if (m_unify)
            for (int k = 0; k < 3; ++k)
                m_welder.prefetch(v + 3 * k);
    }
    void add(const float* normal, const float* v0, const float* v1, const float* v2) {
        const float* b = v1;
        const float* c = v2;
        if (m_fix && normal && windsAgainst(normal, v0, v1, v2))
            std::swap(b, c);
        int32_t* f = grow();
        f[0] = 3;
        f[1] = index(v0);
        f[2] = index(b);
        f[3] = index(c);
    }
    /// Cuts the face list to what was written.
    void finish() {
        m_mesh.faces.resize(m_used);
        if (!m_unify)
            m_mesh.xyz.resize(m_vertices * 3);
    }

private:
    int32_t* grow() {
        if (m_used + 4 > m_mesh.faces.size())
            m_mesh.faces.resize(std::max<size_t>(m_mesh.faces.size() * 2, 64));
        int32_t* f = m_mesh.faces.data() + m_used;
        m_used += 4;
        return f;
    }
    int32_t index(const float* p) {
        if (m_unify)
            return m_welder.add(p);
        if (m_vertices * 3 + 3 > m_mesh.xyz.size())
            m_mesh.xyz.resize(std::max<size_t>(m_mesh.xyz.size() * 2, 96));
        std::memcpy(m_mesh.xyz.data() + m_vertices * 3, p, 12);
        return int32_t(m_vertices++);
    }
    size_t m_used = 0;
    size_t m_vertices = 0;
    Mesh& m_mesh;
    VertexWelder m_welder;
    bool m_unify;
    bool m_fix;
};

/// ASCII tokens: words separated by white space.
class Tokens {
public:
    Tokens(const char* p, const char* end)
        : m_p(p)
        , m_end(end) {}
    std::string_view next() {
        while (m_p < m_end && (*m_p == ' ' || *m_p == '\t' || *m_p == '\r' || *m_p == '\n')) {
            if (*m_p == '\n')
                ++m_line;
            ++m_p;
        }
        const char* s = m_p;
        while (m_p < m_end && *m_p != ' ' && *m_p != '\t' && *m_p != '\r' && *m_p != '\n')
            ++m_p;
        return std::string_view(s, size_t(m_p - s));
    }
    /// The rest of the current line (the solid's name).
    std::string_view restOfLine() {
        while (m_p < m_end && (*m_p == ' ' || *m_p == '\t'))
            ++m_p;
        const char* s = m_p;
        while (m_p < m_end && *m_p != '\n' && *m_p != '\r')
            ++m_p;
        return std::string_view(s, size_t(m_p - s));
    }
    bool number(float& out) {
        std::string_view t = next();
        if (!t.empty() && t[0] == '+')
            t.remove_prefix(1);
        const auto r = std::from_chars(t.data(), t.data() + t.size(), out);
        return r.ec == std::errc() && r.ptr == t.data() + t.size();
    }
    bool atEnd() {
        const char* save = m_p;
        const uint64_t line = m_line;
        const bool end = next().empty();
        m_p = save, m_line = line;
        return end;
    }
    unsigned long long line() const { return m_line; }

private:
    const char* m_p;
    const char* m_end;
    uint64_t m_line = 1;
};

bool startsWithSolid(const uint8_t* data, size_t size) {
    size_t i = 0;
    while (i < size && (data[i] == ' ' || data[i] == '\t' || data[i] == '\r' || data[i] == '\n'))
        ++i;
    return size - i >= 5 && std::memcmp(data + i, "solid", 5) == 0;
}

void finishEntity(std::vector<TreeEntity>& made, K::Node* model, Mesh& mesh, const KvString& name,
                  const KvLmStlImportParams& params) {
    K::Node* e = LmScene::appendEntity(model, 1, name);
    made.push_back({e->serial, u"Solid", KvString()});
    for (int part = 0; part < 5; ++part)
        e->setInt(uint16_t(K::kColor + part), colorFromWord(params.getDefaultColor()));
    placeByTransform(mesh.xyz, nullptr, params.getAppendTransform());
    std::vector<double> normals;
    if (params.getCalcNormalsAtVertices())
        normals = vertexNormals(mesh.xyz, mesh.faces);
    K::Node* g = addShell(e, std::move(mesh.xyz), std::move(mesh.faces));
    if (!normals.empty())
        g->props.set(K::kVertexNormals, std::move(normals));
    mesh = Mesh();
}

Result readAscii(const uint8_t* data, size_t size, const KvString& name,
                 const KvLmStlImportParams& params) {
    Tokens tk(reinterpret_cast<const char*>(data), reinterpret_cast<const char*>(data) + size);
    K::Node* model = nullptr;
    Result out;
    out.database = newSceneWithModel(name, model);
    size_t solids = 0;
    uint64_t facets = 0;
    auto bad = [&](const char* what) {
        return fail(KvLmResult::kBadGeometry,
                    KvString::format(u"STL: %hs at line %llu", what, tk.line()));
    };
    while (!tk.atEnd()) {
        if (tk.next() != "solid")
            return bad("\"solid\" expected");
        const std::string_view solidName = tk.restOfLine();
        Mesh mesh;
        TriangleSink sink(mesh, params.getUnifyDuplicatedVertices(), params.getFixNormals(),
                          size / 256 + 16);
        while (true) {
            const std::string_view t = tk.next();
            if (t == "endsolid") {
                tk.restOfLine();
                break;
            }
            if (t != "facet")
                return bad(t.empty() ? "unexpected end of file" : "\"facet\" expected");
            float n[3], v[3][3];
            if (tk.next() != "normal" || !tk.number(n[0]) || !tk.number(n[1]) || !tk.number(n[2]))
                return bad("bad facet normal");
            if (tk.next() != "outer" || tk.next() != "loop")
                return bad("\"outer loop\" expected");
            for (auto& p : v) {
                if (tk.next() != "vertex" || !tk.number(p[0]) || !tk.number(p[1]) ||
                    !tk.number(p[2]))
                    return bad("bad vertex");
                if (!finite3(p))
                    return bad("coordinate is not a finite number");
            }
            if (tk.next() != "endloop" || tk.next() != "endfacet")
                return bad("\"endloop endfacet\" expected");
            sink.add(n, v[0], v[1], v[2]);
            if (++facets % kFacetsPerCheck == 0 && params.isCancelled())
                return fail(KvLmResult::kAborted,
                            KvString::format(u"STL: cancelled at line %llu", tk.line()));
        }
        sink.finish();
        const KvString entityName = solidName.empty() ? name : KvString::fromUtf8(solidName);
        finishEntity(out.entities, model, mesh, entityName, params);
        ++solids;
    }
    if (!solids)
        return fail(KvLmResult::kTruncated, u"STL: the file is empty");
    return out;
}

KvString nonFiniteAt(uint64_t triangle) {
    return KvString::format(u"STL: triangle %u at byte %llu has a coordinate that is not a "
                            u"finite number",
                            unsigned(triangle), (unsigned long long)(84 + triangle * 50));
}

/// Binary triangles in chunks on several threads; the same mesh as the serial loop, and the
/// same first fault.
int32_t readBinaryChunks(const InputFile& file, uint32_t count, const KvLmStlImportParams& params,
                         unsigned threads, Mesh& mesh, KvString& message) {
    std::vector<size_t> sizes(size_t((uint64_t(count) + kChunkTriangles - 1) / kChunkTriangles),
                              kChunkTriangles);
    sizes.back() = count - (sizes.size() - 1) * kChunkTriangles;
    ChunkWelder welder(std::move(sizes), params.getUnifyDuplicatedVertices(), threads);
    const bool fix = params.getFixNormals();
    struct Buffers {
        std::vector<uint8_t> bytes;
        std::vector<float> corners;
    };
    std::vector<Buffers> buffers(threads);
    std::atomic<uint64_t> firstBad{UINT64_MAX};
    std::atomic<uint64_t> stoppedAt{UINT64_MAX};
    std::atomic<int32_t> stop{KvLmResult::kOk};
    runTasks(welder.chunks(), threads, [&](size_t chunk, unsigned worker) {
        const uint64_t first = welder.firstTriangle(chunk);
        const size_t n = welder.firstTriangle(chunk + 1) - first;
        if (first > firstBad.load() || stop.load() != KvLmResult::kOk)
            return;
        const uint64_t at = 84 + first * 50;
        auto stopWith = [&](int32_t code) {
            stoppedAt = at;
            stop = code;
        };
        if (params.isCancelled())
            return stopWith(KvLmResult::kAborted);
        Buffers& b = buffers[worker];
        b.bytes.resize(n * 50);
        b.corners.resize(n * 9);
        if (!file.read(at, b.bytes.data(), b.bytes.size()))
            return stopWith(KvLmResult::kTruncated);
        const uint8_t* p = b.bytes.data();
        float t[12];
        for (size_t i = 0; i < n; ++i, p += 50) {
            std::memcpy(t, p, 48);
            if (!finite3(t + 3) || !finite3(t + 6) || !finite3(t + 9)) {
                for (uint64_t seen = firstBad.load();
                     first + i < seen && !firstBad.compare_exchange_weak(seen, first + i);)
                    ;
                return;
            }
            float* c = b.corners.data() + i * 9;
            const bool swap = fix && finite3(t) && windsAgainst(t, t + 3, t + 6, t + 9);
            std::memcpy(c, t + 3, 12);
            std::memcpy(c + 3, swap ? t + 9 : t + 6, 12);
            std::memcpy(c + 6, swap ? t + 6 : t + 9, 12);
        }
        welder.addChunk(chunk, b.corners.data(), worker);
    });
    if (firstBad.load() != UINT64_MAX) {
        message = nonFiniteAt(firstBad.load());
        return KvLmResult::kBadGeometry;
    }
    if (stop.load() == KvLmResult::kAborted) {
        message =
            KvString::format(u"STL: cancelled at byte %llu", (unsigned long long)stoppedAt.load());
        return KvLmResult::kAborted;
    }
    if (stop.load() != KvLmResult::kOk) {
        message = KvString::format(u"STL: the file could not be read at byte %llu",
                                   (unsigned long long)stoppedAt.load());
        return stop.load();
    }
    buffers.clear();
    welder.finish(threads, mesh.xyz, mesh.faces);
    return KvLmResult::kOk;
}

/// The serial loop over binary triangles in memory.
int32_t readBinaryTriangles(const uint8_t* data, uint32_t count, const KvLmStlImportParams& params,
                            Mesh& mesh, KvString& message) {
    TriangleSink sink(mesh, params.getUnifyDuplicatedVertices(), params.getFixNormals(), count);
    const uint8_t* p = data + 84;
    float t[12];
    for (uint32_t i = 0; i < count; ++i, p += 50) {
        if (i + 8 < count) {
            float ahead[9];
            std::memcpy(ahead, p + 8 * 50 + 12, 36);
            sink.prefetch(ahead);
        }
        std::memcpy(t, p, 48);
        if (!finite3(t + 3) || !finite3(t + 6) || !finite3(t + 9)) {
            message = nonFiniteAt(i);
            return KvLmResult::kBadGeometry;
        }
        if ((i + 1) % kTrianglesPerCheck == 0 && params.isCancelled()) {
            message =
                KvString::format(u"STL: cancelled at byte %llu", (unsigned long long)(p - data));
            return KvLmResult::kAborted;
        }
        sink.add(finite3(t) ? t : nullptr, t + 3, t + 6, t + 9);
    }
    sink.finish();
    return KvLmResult::kOk;
}

/// A binary file: `head` holds its first 84 bytes.
Result readBinary(const InputFile& file, const uint8_t* head, const KvString& name,
                  const KvLmStlImportParams& params) {
    const uint64_t size = file.size();
    if (size < 84)
        return fail(KvLmResult::kTruncated, u"STL: the file is shorter than a binary header");
    uint32_t count;
    std::memcpy(&count, head + 80, 4);
    if (uint64_t(count) * 50 + 84 > size)
        return fail(KvLmResult::kTruncated,
                    KvString::format(u"STL: %u triangles announced at byte 80, the file holds %u",
                                     count, unsigned((size - 84) / 50)));
    K::Node* model = nullptr;
    Result out;
    out.database = newSceneWithModel(name, model);
    Mesh mesh;
    KvString message;
    int32_t code = KvLmResult::kOk;
    const unsigned threads = importThreads();
    if (threads > 1 && count >= 2 * kChunkTriangles && uint64_t(count) * 3 < INT32_MAX) {
        code = readBinaryChunks(file, count, params, threads, mesh, message);
    } else {
        std::vector<uint8_t> bytes;
        if (!file.readAll(bytes))
            return fail(KvLmResult::kTruncated, u"STL: the file could not be read");
        code = readBinaryTriangles(bytes.data(), count, params, mesh, message);
    }
    if (code != KvLmResult::kOk)
        return fail(code, message);
    finishEntity(out.entities, model, mesh, name, params);
    return out;
}

} // namespace

Result readStl(const InputFile& file, const KvString& name, const KvLmStlImportParams& params) {
    const uint64_t size = file.size();
    if (size == 0)
        return fail(KvLmResult::kTruncated, u"STL: the file is empty");
    uint8_t head[84] = {};
    if (!file.read(0, head, size_t(std::min<uint64_t>(size, 84))))
        return fail(KvLmResult::kTruncated, u"STL: the file could not be read");
    // A binary file may start with "solid" too: its size decides.
    if (size >= 84) {
        uint32_t count;
        std::memcpy(&count, head + 80, 4);
        if (uint64_t(count) * 50 + 84 == size)
            return readBinary(file, head, name, params);
    }
    std::vector<uint8_t> bytes;
    if (!file.readAll(bytes))
        return fail(KvLmResult::kTruncated, u"STL: the file could not be read");
    if (startsWithSolid(bytes.data(), bytes.size()))
        return readAscii(bytes.data(), bytes.size(), name, params);
    return readBinary(file, head, name, params);
}

} // namespace LmImport
