// STL importer: binary (read in bulk) and ASCII (std::from_chars), with vertex welding and the
// normal options.
#include "LmArena.h"
#include "LmChunkWelder.h"
#include "LmImport.h"
#include "LmImportCommon.h"
#include "LmImportThreads.h"
#include "LmScene.h"

#include <BK_Root/KvNumberText.h>
#include <BK_Root/KvPlainDecimal.h>
#include <LM_Orrery/KvLmError.h>
#include <LM_Orrery/KvLmGeometry.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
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
// The triangles of one chunk of a parallel binary read (400 kB), the bytes of one of an ASCII
// read.
constexpr size_t kChunkTriangles = size_t(1) << 13;
constexpr size_t kStlChunkBytes = size_t(1) << 20;
// What is read first to tell binary from text, and a binary file of zeros from a mesh.
constexpr size_t kStlFirstBlock = size_t(64) << 10;

Result fail(int32_t code, const KvString& message) {
    Result r;
    r.code = code;
    r.message = message;
    return r;
}

/// A file that holds no triangle is refused, as an OBJ or a point file without anything to draw.
Result nothingToDraw() {
    return fail(KvLmResult::kBadGeometry, u"STL: the file holds no triangles: nothing to draw");
}

bool finite3(const float* p) {
    return std::isfinite(p[0]) && std::isfinite(p[1]) && std::isfinite(p[2]);
}

/// True when the triangle's corners turn against its stored normal.
[[gnu::always_inline]] inline bool windsAgainst(const float* normal, const float* v0,
                                                const float* v1, const float* v2) {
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

/// Whether a double (of a float's range) lies halfway between two floats.
inline bool halfwayBetweenFloats(double d) {
    uint64_t b;
    std::memcpy(&b, &d, 8);
    return (b & ((uint64_t(1) << 29) - 1)) == (uint64_t(1) << 28);
}

/// A number as std::from_chars reads it into a float. A plain decimal's double from
/// kvPlainDecimal is the exact value rounded once; rounding it to a float gives the float of the
/// exact value unless the double is halfway between two floats (the exact value may then lie on
/// either side): those, and all other forms, go to kvNumberFromChars.
inline std::from_chars_result floatFromChars(const char* p, const char* end, float& out) {
    double d;
    if (const char* q = kvPlainDecimal(p, end, false, d); q && !halfwayBetweenFloats(d)) {
        out = float(d);
        return {q, std::errc()};
    }
    return kvNumberFromChars(p, end, out);
}

/// ASCII tokens: words separated by white space.
class Tokens {
public:
    Tokens(const char* p, const char* end)
        : m_p(p)
        , m_end(end) {}
    static bool space(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
    void skipSpace() {
        while (m_p < m_end && space(*m_p)) {
            if (*m_p == '\n')
                ++m_line;
            ++m_p;
        }
    }
    std::string_view next() {
        skipSpace();
        const char* s = m_p;
        while (m_p < m_end && !space(*m_p))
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
    /// A word that is a number as a whole (one leading '+' allowed).
    bool number(float& out) {
        skipSpace();
        const char* s = m_p < m_end && *m_p == '+' ? m_p + 1 : m_p;
        const auto r = floatFromChars(s, m_end, out);
        const bool whole = r.ec == std::errc() && (r.ptr == m_end || space(*r.ptr));
        if (whole)
            m_p = r.ptr;
        else
            next();
        return whole;
    }
    /// After restOfLine: whether the line ended before the text did.
    bool lineEnded() const { return m_p < m_end; }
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

/// Whether a token is the keyword `word` (lower-case letters) in any letter case.
inline bool is(std::string_view t, std::string_view word) {
    if (t == word)
        return true;
    if (t.size() != word.size())
        return false;
    for (size_t i = 0; i < t.size(); ++i)
        if ((t[i] | 0x20) != word[i])
            return false;
    return true;
}

/// The length of a byte-order mark the file begins with (0: none).
size_t bomOf(const InputFile& file) {
    uint8_t head[3];
    return file.size() >= 3 && file.read(0, head, 3) ? utf8BomLength(head, 3) : 0;
}

/// Whether the first word of the file (after a byte-order mark) begins with "solid", in any
/// letter case.
bool startsWithSolid(const InputFile& file) {
    uint8_t block[4096];
    for (uint64_t at = bomOf(file); at < file.size();) {
        const size_t n = size_t(std::min<uint64_t>(sizeof block, file.size() - at));
        if (!file.read(at, block, n))
            return false;
        size_t i = 0;
        while (i < n &&
               (block[i] == ' ' || block[i] == '\t' || block[i] == '\r' || block[i] == '\n'))
            ++i;
        if (i < n) {
            uint8_t word[5] = {};
            const size_t got = size_t(std::min<uint64_t>(5, file.size() - (at + i)));
            return got == 5 && file.read(at + i, word, 5) &&
                   is(std::string_view(reinterpret_cast<const char*>(word), 5), "solid");
        }
        at += n;
    }
    return false;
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

/// The facets an ASCII read leaves out: each is told by its first line, many by the first and
/// the count.
struct SkippedFacets {
    uint64_t count = 0;
    uint64_t firstLine = 0;
    std::string firstWhy;
    void add(uint64_t line, const char* why) {
        if (!count++)
            firstLine = line, firstWhy = why;
    }
    /// True when the user aborts at the warning.
    bool tell() const {
        if (!count)
            return false;
        return kvLmImportWarning(
            count == 1 ? KvString::format(u"STL: line %llu: %hs: the facet was left out",
                                          (unsigned long long)firstLine, firstWhy.c_str())
                       : KvString::format(u"STL: %llu facets were malformed and left out, the "
                                          u"first at line %llu (%hs)",
                                          (unsigned long long)count, (unsigned long long)firstLine,
                                          firstWhy.c_str()));
    }
};

Result readAscii(const uint8_t* data, size_t size, const KvString& name,
                 const KvLmStlImportParams& params) {
    Tokens tk(reinterpret_cast<const char*>(data), reinterpret_cast<const char*>(data) + size);
    K::Node* model = nullptr;
    Result out;
    out.database = newSceneWithModel(name, model);
    size_t solids = 0;
    uint64_t facets = 0;
    SkippedFacets skipped;
    bool truncated = false;
    uint64_t truncatedAt = 0;
    auto bad = [&](const char* what) {
        return fail(KvLmResult::kBadGeometry,
                    KvString::format(u"STL: %hs at line %llu", what, tk.line()));
    };
    while (!truncated && !tk.atEnd()) {
        if (!is(tk.next(), "solid"))
            return bad("\"solid\" expected");
        const std::string_view solidName = tk.restOfLine();
        Mesh mesh;
        TriangleSink sink(mesh, params.getUnifyDuplicatedVertices(), params.getFixNormals(),
                          size / 256 + 16);
        // A malformed facet is left out: the read goes on at its "endfacet", or at the next
        // "facet" or "endsolid" (kept in `pending`).
        std::string_view pending;
        while (true) {
            const uint64_t before = tk.line(); // where the last word ended
            const std::string_view t = pending.empty() ? tk.next() : pending;
            pending = {};
            if (is(t, "endsolid")) {
                tk.restOfLine();
                break;
            }
            if (t.empty()) {
                truncated = true, truncatedAt = before;
                break;
            }
            const char* why = nullptr;
            float n[3], v[3][3];
            if (!is(t, "facet"))
                why = "\"facet\" expected";
            else if (!is(tk.next(), "normal") || !tk.number(n[0]) || !tk.number(n[1]) ||
                     !tk.number(n[2]))
                why = "bad facet normal";
            else if (!is(tk.next(), "outer") || !is(tk.next(), "loop"))
                why = "\"outer loop\" expected";
            for (int k = 0; k < 3 && !why; ++k) {
                float* p = v[k];
                if (!is(tk.next(), "vertex") || !tk.number(p[0]) || !tk.number(p[1]) ||
                    !tk.number(p[2]))
                    why = "bad vertex";
                else if (!finite3(p))
                    why = "coordinate is not a finite number";
            }
            if (!why && (!is(tk.next(), "endloop") || !is(tk.next(), "endfacet")))
                why = "\"endloop endfacet\" expected";
            if (why) {
                skipped.add(tk.line(), why);
                for (std::string_view w = tk.next(); !w.empty(); w = tk.next()) {
                    if (is(w, "endfacet"))
                        break;
                    if (is(w, "facet") || is(w, "endsolid")) {
                        pending = w;
                        break;
                    }
                }
                continue;
            }
            sink.add(n, v[0], v[1], v[2]);
            if (++facets % kFacetsPerCheck == 0 && params.isCancelled())
                return fail(KvLmResult::kAborted,
                            KvString::format(u"STL: cancelled at line %llu", tk.line()));
        }
        sink.finish();
        // A solid without facets adds nothing.
        if (!mesh.faces.empty())
            finishEntity(out.entities, model, mesh,
                         solidName.empty() ? name : KvString::fromUtf8(solidName), params);
        ++solids;
    }
    if (!solids)
        return fail(KvLmResult::kTruncated, u"STL: the file is empty");
    if (!facets) {
        if (skipped.count)
            return fail(KvLmResult::kBadGeometry,
                        KvString::format(u"STL: nothing to draw: %hs at line %llu",
                                         skipped.firstWhy.c_str(),
                                         (unsigned long long)skipped.firstLine));
        return nothingToDraw();
    }
    if (skipped.tell())
        return fail(KvLmResult::kAborted, u"STL: import aborted");
    if (truncated &&
        kvLmImportWarning(KvString::format(u"STL: the file ends inside a solid, after line %llu, "
                                           u"without \"endsolid\": the facets before it are kept",
                                           (unsigned long long)truncatedAt)))
        return fail(KvLmResult::kAborted, u"STL: import aborted");
    return out;
}

/// A run of facets of one solid in a chunk of an ASCII file.
struct AsciiSegment {
    bool startsSolid = false; // begins with a "solid" line, whose name follows
    std::string name;
    size_t facets = 0;
    size_t firstCorner = 0; // in the chunk's corners
};

/// What the parse of one chunk made: its runs, and 9 floats a facet (corners in face order).
struct AsciiChunk {
    std::vector<AsciiSegment> segments;
    const float* corners = nullptr;
};

bool isSpace(uint8_t c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

/// Where the first word "facet" (in any letter case) that begins in [from, to) begins (from >
/// 0), or kNoChunkStart.
uint64_t facetIn(const InputFile& file, uint64_t from, uint64_t to) {
    uint8_t block[4096];
    // A block holds the blank before a word, the word and the byte after it.
    for (uint64_t at = from - 1; at + 1 < to; at += sizeof block - 6) {
        const size_t n = size_t(std::min<uint64_t>(sizeof block, file.size() - at));
        if (!file.read(at, block, n))
            return kNoChunkStart; // the chunk's own read meets the fault
        for (size_t i = 0; i + 6 <= n && at + i + 1 < to; ++i)
            if (isSpace(block[i]) &&
                is(std::string_view(reinterpret_cast<const char*>(&block[i + 1]), 5), "facet") &&
                (at + i + 6 == file.size() || (i + 6 < n && isSpace(block[i + 6]))))
                return at + i + 1;
        if (at + n == file.size())
            break;
    }
    return kNoChunkStart;
}

/// Parses one chunk of an ASCII file as the serial reader would see it there: the first chunk
/// from the start of the file, every other one from a "facet" inside a solid. False when the
/// chunk does not stand alone so (a fault, or text the serial reader would take otherwise): the
/// caller then reads the whole file serially.
bool parseAsciiChunk(const char* p, const char* end, bool first, bool last, bool fix,
                     std::vector<float>& corners, std::vector<AsciiSegment>& segments) {
    Tokens tk(p, end);
    bool inSolid = !first;
    if (!first)
        segments.emplace_back();
    while (true) {
        const std::string_view t = tk.next();
        if (!inSolid) {
            if (t.empty())
                return last && !segments.empty();
            if (!is(t, "solid"))
                return false;
            AsciiSegment seg;
            seg.startsSolid = true;
            seg.name = std::string(tk.restOfLine());
            seg.firstCorner = corners.size();
            if (!tk.lineEnded() && !last)
                return false;
            segments.push_back(std::move(seg));
            inSolid = true;
            continue;
        }
        if (t.empty())
            return !last; // a chunk ends before the next one's "facet"
        if (is(t, "endsolid")) {
            tk.restOfLine();
            if (!tk.lineEnded() && !last)
                return false;
            inSolid = false;
            continue;
        }
        float n[3], v[3][3];
        if (!is(t, "facet") || !is(tk.next(), "normal") || !tk.number(n[0]) || !tk.number(n[1]) ||
            !tk.number(n[2]) || !is(tk.next(), "outer") || !is(tk.next(), "loop"))
            return false;
        for (auto& c : v)
            if (!is(tk.next(), "vertex") || !tk.number(c[0]) || !tk.number(c[1]) ||
                !tk.number(c[2]) || !finite3(c))
                return false;
        if (!is(tk.next(), "endloop") || !is(tk.next(), "endfacet"))
            return false;
        const bool swap = fix && windsAgainst(n, v[0], v[1], v[2]);
        corners.insert(corners.end(), v[0], v[0] + 3);
        corners.insert(corners.end(), swap ? v[2] : v[1], (swap ? v[2] : v[1]) + 3);
        corners.insert(corners.end(), swap ? v[1] : v[2], (swap ? v[1] : v[2]) + 3);
        ++segments.back().facets;
    }
}

/// An ASCII file in chunks on several threads: false when a chunk does not stand alone (the
/// caller reads serially); `code` says when the read was cancelled or failed.
bool readAsciiChunks(const InputFile& file, const KvString& name, const KvLmStlImportParams& params,
                     unsigned threads, Result& out) {
    const uint64_t size = file.size();
    const std::vector<uint64_t> start =
        chunkStarts(size, kStlChunkBytes, threads,
                    [&](uint64_t from, uint64_t to) { return facetIn(file, from, to); });
    const size_t chunks = start.size() - 1;

    const bool fix = params.getFixNormals();
    struct Worker {
        std::vector<float> corners;
        std::unique_ptr<Arena> arena;
    };
    std::vector<Worker> workers(threads);
    for (Worker& w : workers)
        w.arena = std::make_unique<Arena>(size / 2 + (size_t(1) << 20));
    std::vector<AsciiChunk> parsed(chunks);
    const ChunkRun run =
        parseChunks(file, start, threads, params,
                    [&](size_t k, unsigned worker, const std::vector<char>& bytes) {
                        Worker& w = workers[worker];
                        w.corners.clear();
                        AsciiChunk& c = parsed[k];
                        const size_t bom = k == 0 ? utf8BomLength(bytes.data(), bytes.size()) : 0;
                        if (!parseAsciiChunk(bytes.data() + bom, bytes.data() + bytes.size(),
                                             k == 0, k + 1 == chunks, fix, w.corners, c.segments))
                            return KvLmResult::kInvalidInput;
                        // (A chunk inside one long word holds no corners: its list may never have
                        // had any.)
                        float* kept = w.arena->make<float>(w.corners.size());
                        std::copy(w.corners.begin(), w.corners.end(), kept);
                        c.corners = kept;
                        return KvLmResult::kOk;
                    });
    if (run.stop != KvLmResult::kOk) {
        out = fail(run.stop, run.stop == KvLmResult::kAborted
                                 ? KvString(u"STL: cancelled")
                                 : KvString(u"STL: the file could not be read"));
        return true;
    }
    if (!run.alone)
        return false;
    for (Worker& w : workers)
        w.corners = std::vector<float>();

    // The solids: runs of facets across chunks, each welded on its own.
    struct Solid {
        std::string name;
        std::vector<size_t> facets;
        std::vector<const float*> corners;
    };
    std::vector<Solid> solids;
    for (const AsciiChunk& c : parsed)
        for (const AsciiSegment& seg : c.segments) {
            if (seg.startsSolid)
                solids.push_back(Solid{seg.name, {}, {}});
            if (seg.facets) {
                solids.back().facets.push_back(seg.facets);
                solids.back().corners.push_back(c.corners + seg.firstCorner);
            }
        }
    if (std::all_of(solids.begin(), solids.end(),
                    [](const Solid& s) { return s.facets.empty(); })) {
        out = solids.empty() ? fail(KvLmResult::kTruncated, u"STL: the file is empty")
                             : nothingToDraw();
        return true;
    }
    K::Node* model = nullptr;
    out.database = newSceneWithModel(name, model);
    for (Solid& solid : solids) {
        // A solid without facets adds nothing.
        if (solid.facets.empty())
            continue;
        Mesh mesh;
        ChunkWelder welder(std::move(solid.facets), params.getUnifyDuplicatedVertices(), threads);
        welder.build(threads, [&](size_t piece, unsigned) { return solid.corners[piece]; });
        welder.finish(mesh.xyz, mesh.faces);
        finishEntity(out.entities, model, mesh,
                     solid.name.empty() ? name : KvString::fromUtf8(solid.name), params);
    }
    return true;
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
    // (Sized here: mappings made on the threads while the others fault pages in would wait for
    // them.)
    std::vector<Buffers> buffers(threads);
    for (Buffers& b : buffers) {
        b.bytes.reserve(kChunkTriangles * 50);
        b.corners.reserve(kChunkTriangles * 9);
    }
    std::atomic<uint64_t> firstBad{UINT64_MAX};
    std::atomic<uint64_t> stoppedAt{UINT64_MAX};
    std::atomic<int32_t> stop{KvLmResult::kOk};
    // (A null ends the build: the read stops, or a triangle is not finite.)
    welder.build(threads, [&](size_t chunk, unsigned worker) -> const float* {
        const uint64_t first = welder.firstTriangle(chunk);
        const size_t n = welder.firstTriangle(chunk + 1) - first;
        if (first > firstBad.load() || stop.load() != KvLmResult::kOk)
            return nullptr;
        const uint64_t at = 84 + first * 50;
        auto stopWith = [&](int32_t code) -> const float* {
            stoppedAt = at;
            stop = code;
            return nullptr;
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
                return nullptr;
            }
            float* c = b.corners.data() + i * 9;
            const bool swap = fix && finite3(t) && windsAgainst(t, t + 3, t + 6, t + 9);
            std::memcpy(c, t + 3, 12);
            std::memcpy(c + 3, swap ? t + 9 : t + 6, 12);
            std::memcpy(c + 6, swap ? t + 6 : t + 9, 12);
        }
        return b.corners.data();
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
    welder.finish(mesh.xyz, mesh.faces);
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

/// A binary file of `count` triangles (the file holds them all).
Result readBinary(const InputFile& file, uint32_t count, const KvString& name,
                  const KvLmStlImportParams& params) {
    if (count == 0)
        return nothingToDraw();
    K::Node* model = nullptr;
    Result out;
    out.database = newSceneWithModel(name, model);
    Mesh mesh;
    KvString message;
    int32_t code = KvLmResult::kOk;
    if (!serialImportReaders() && count >= 2 * kChunkTriangles && uint64_t(count) * 3 < INT32_MAX) {
        code = readBinaryChunks(file, count, params, importThreads(), mesh, message);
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

/// True when the triangles in the first block (`first`, past the header) are only zero bytes:
/// no STL writer makes those; a file of zeros, sparse or not, is no mesh, whatever its count.
bool firstTrianglesAreZeros(const std::vector<uint8_t>& first) {
    return first.size() > 84 &&
           std::all_of(
               first.begin() + 84, first.end(), [](uint8_t b) { return b == 0; });
}

Result zerosRefused(uint32_t count, const std::vector<uint8_t>& first) {
    return fail(KvLmResult::kBadGeometry,
                KvString::format(u"STL: %u triangles announced at byte 80, and bytes 84 to %llu "
                                 u"hold only zeros: no triangles",
                                 count, (unsigned long long)first.size()));
}

/// Whether the block reads as text: UTF-8 without control characters other than blanks and line
/// ends (a sequence cut by the block's end counts as text). The floats of a binary file hold
/// zero, control or stray high bytes nearly always.
bool looksLikeText(const std::vector<uint8_t>& block) {
    const size_t n = block.size();
    for (size_t i = 0; i < n;) {
        const uint8_t b = block[i];
        if (b < 0x80) {
            if ((b < 0x20 && b != '\t' && b != '\n' && b != '\r' && b != '\f' && b != '\v') ||
                b == 0x7F)
                return false;
            ++i;
            continue;
        }
        const size_t more = (b & 0xE0) == 0xC0   ? 1
                            : (b & 0xF0) == 0xE0 ? 2
                            : (b & 0xF8) == 0xF0 ? 3
                                                 : 0;
        if (more == 0 || b == 0xC0 || b == 0xC1 || b > 0xF4)
            return false;
        for (size_t k = 1; k <= more; ++k)
            if (i + k < n && (block[i + k] & 0xC0) != 0x80)
                return false;
        i += 1 + more;
    }
    return true;
}

/// The first triangle of the block (past the header) with a corner that is no finite number,
/// counted from 1; 0 when every whole triangle of the block is finite.
uint64_t firstNonFiniteTriangle(const std::vector<uint8_t>& first, uint64_t holds) {
    const uint64_t inBlock =
        std::min<uint64_t>(holds, first.size() < 84 ? 0 : (first.size() - 84) / 50);
    for (uint64_t t = 0; t < inBlock; ++t) {
        float corners[9];
        std::memcpy(corners, first.data() + 84 + 50 * t + 12, sizeof corners);
        if (!finite3(corners) || !finite3(corners + 3) || !finite3(corners + 6))
            return t + 1;
    }
    return 0;
}

/// A binary file whose count at byte 80 disagrees with its size (`first` holds its first
/// bytes): the triangles its size holds are read, with a warning that gives both figures, when
/// they look like triangles. A file that holds no whole triangle, whose first triangles are only
/// zero bytes or not finite numbers, or that is text, is refused.
Result readMiscounted(const InputFile& file, const std::vector<uint8_t>& first,
                      const KvString& name, const KvLmStlImportParams& params) {
    if (looksLikeText(first))
        return fail(KvLmResult::kBadGeometry,
                    u"STL: not an STL file: it is text, and text STL begins with \"solid\"");
    const uint64_t size = file.size();
    if (size < 84)
        return fail(KvLmResult::kTruncated, u"STL: the file is shorter than a binary header");
    uint32_t count;
    std::memcpy(&count, first.data() + 80, 4);
    const uint64_t holds = (size - 84) / 50, over = (size - 84) % 50;
    if (holds == 0)
        return fail(KvLmResult::kTruncated,
                    KvString::format(u"STL: %u triangles announced at byte 80, the file holds "
                                     u"none (%llu bytes after the header)",
                                     count, (unsigned long long)(size - 84)));
    if (firstTrianglesAreZeros(first))
        return zerosRefused(count, first);
    if (const uint64_t bad = firstNonFiniteTriangle(first, holds))
        return fail(KvLmResult::kBadGeometry,
                    KvString::format(u"STL: not an STL file: %u triangles announced at byte 80 "
                                     u"disagree with the size, and triangle %llu holds a corner "
                                     u"that is not a finite number",
                                     count, (unsigned long long)bad));
    if (holds > UINT32_MAX)
        return fail(KvLmResult::kBadGeometry,
                    KvString::format(u"STL: the file's size holds %llu triangles, more than a "
                                     u"binary STL can count",
                                     (unsigned long long)holds));
    KvString text = KvString::format(u"STL: %u triangles announced at byte 80, the file's size "
                                     u"holds %llu: %llu read",
                                     count, (unsigned long long)holds, (unsigned long long)holds);
    if (over)
        text +=
            KvString::format(u", the %llu bytes after the last left out", (unsigned long long)over);
    if (kvLmImportWarning(text))
        return fail(KvLmResult::kAborted, u"STL: import aborted");
    return readBinary(file, uint32_t(holds), name, params);
}

} // namespace

Result readStl(const InputFile& file, const KvString& name, const KvLmStlImportParams& params) {
    const uint64_t size = file.size();
    if (size == 0)
        return fail(KvLmResult::kTruncated, u"STL: the file is empty");
    std::vector<uint8_t> first(size_t(std::min<uint64_t>(size, kStlFirstBlock)));
    if (!file.read(0, first.data(), first.size()))
        return fail(KvLmResult::kTruncated, u"STL: the file could not be read");
    // A binary file may start with "solid" too: its size decides, and where it disagrees with
    // the count, a zero byte in the first block (text holds none; the count and the attribute
    // bytes of a binary file nearly always do).
    if (size >= 84) {
        uint32_t count;
        std::memcpy(&count, first.data() + 80, 4);
        if (uint64_t(count) * 50 + 84 == size)
            return firstTrianglesAreZeros(first) ? zerosRefused(count, first)
                                                 : readBinary(file, count, name, params);
    }
    if (!startsWithSolid(file) || std::memchr(first.data(), 0, first.size()))
        return readMiscounted(file, first, name, params);
    if (!serialImportReaders() && size >= 4 * kStlChunkBytes) {
        Result out;
        if (readAsciiChunks(file, name, params, importThreads(), out))
            return out;
    }
    std::vector<uint8_t> bytes;
    if (!file.readAll(bytes))
        return fail(KvLmResult::kTruncated, u"STL: the file could not be read");
    const size_t bom = utf8BomLength(bytes.data(), bytes.size());
    return readAscii(bytes.data() + bom, bytes.size() - bom, name, params);
}

} // namespace LmImport
