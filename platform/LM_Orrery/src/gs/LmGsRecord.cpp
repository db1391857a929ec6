// A scene walk kept as a list of sink calls.
#include "LmGsRecord.h"

#include <algorithm>

namespace LmGs {

// Turns the calls a scene walk makes on a sink into a list of objects that can make the same calls
// again later. RecordingSink builds an object for a call, copies or keeps the arrays it points at,
// and appends it to the Recording; replay then goes through the list and hands each object the
// target. The order of the list is the order of drawing, and pass markers sit in it between the
// draw calls, so nothing may be reordered. The Recording also gathers whether it still points into
// scene memory and roughly what drawing it costs.
struct RecordedCall {
    virtual ~RecordedCall() = default;
    virtual void play(ReplayTarget& target) const = 0;
};

// Constructor and destructor are defined here because the header only forward-declares
// RecordedCall, and destroying the list of unique_ptrs needs the complete type.
Recording::Recording() = default;
Recording::~Recording() = default;

namespace {

// Points of clouds beyond this many are not copied but read where the scene keeps them.
constexpr uint32_t kBorrowPointsFrom = 1u << 20;

// Returns a pointer into the copy, so the call that owns `into` must not be copied afterwards and
// the vector must not grow. Calls live on the heap behind a unique_ptr; moving that pointer into
// the list leaves these addresses valid.
template <class T>
const T* keepCopy(std::vector<T>& into, const T* from, size_t n) {
    // An absent array stays absent whatever its count says, so the sink sees the same null on
    // replay.
    if (!from)
        return nullptr;
    into.assign(from, from + n);
    return into.data();
}

struct PassCall : RecordedCall {
    int kind = 0;
    void play(ReplayTarget& t) const override { t.pass(kind); }
};

struct MeshCall : RecordedCall {
    bool sides = false; // edgeSides rather than mesh
    Attr a;
    KvGeMatrix3d m;
    MeshView v;
    std::vector<float> pos, normals;
    std::vector<uint32_t> tris, triFace, triColors, vertexColors, edges, isolines, sideTris,
        looseEdges;
    std::vector<uint8_t> ownedSides;

    // Copies what the view points at, unless its owner is kept.
    void take(const MeshView& from) {
        // Takes over the counts and flags as well as keepAlive, which then holds the arrays for as
        // long as this call exists.
        v = from;
        if (from.keepAlive)
            return;
        // The count is widened before the multiplication: 1.5 billion vertices times 3 would not
        // fit in 32 bits.
        v.pos = keepCopy(pos, from.pos, 3 * size_t(from.vertexCount));
        v.normals = keepCopy(normals, from.normals, 3 * size_t(from.vertexCount));
        v.vertexColors = keepCopy(vertexColors, from.vertexColors, from.vertexCount);
        v.tris = keepCopy(tris, from.tris, 3 * size_t(from.triangleCount));
        v.triFace = keepCopy(triFace, from.triFace, from.triangleCount);
        v.triColors = keepCopy(triColors, from.triColors, from.triangleCount);
        v.edges = keepCopy(edges, from.edges, 2 * size_t(from.edgeCount));
        v.isolines = keepCopy(isolines, from.isolines, 2 * size_t(from.isolineCount));
        v.sideTris = keepCopy(sideTris, from.sideTris, 3 * size_t(from.sideTriCount));
        v.ownedSides = keepCopy(ownedSides, from.ownedSides, from.sideTriCount);
        v.looseEdges = keepCopy(looseEdges, from.looseEdges, 2 * size_t(from.looseEdgeCount));
    }
    void play(ReplayTarget& t) const override {
        // The result of edgeSides is dropped, since the question was already settled when the call
        // was recorded.
        if (sides)
            t.sink.edgeSides(a, m, v);
        else
            t.sink.mesh(a, m, v);
    }
};

struct LinesCall : RecordedCall {
    Attr a;
    KvGeMatrix3d m;
    std::vector<float> ownPos;
    std::vector<uint32_t> ownIdx;
    // Copies, or the arrays of the owner kept.
    const float* pos = nullptr;
    const uint32_t* idx = nullptr;
    // Null when the arrays were copied; otherwise it keeps alive the memory that pos and idx point
    // into.
    std::shared_ptr<const void> owner;
    uint32_t vertexCount = 0, segments = 0;
    void play(ReplayTarget& t) const override {
        t.sink.lines(a, m, pos, vertexCount, idx, segments);
    }
};

struct PointsCall : RecordedCall {
    Attr a;
    KvGeMatrix3d m, cellsToWorld;
    std::vector<float> ownPos;
    std::vector<uint32_t> ownColors;
    const float* pos = nullptr;
    const uint32_t* colors = nullptr;
    uint32_t count = 0;
    float size = 1;
    const CloudCells* cells = nullptr; // a cloud with its cells, else plain points
    void play(ReplayTarget& t) const override {
        if (cells)
            t.sink.cloud(a, m, cellsToWorld, pos, count, colors, size, *cells);
        else
            t.sink.points(a, m, pos, count, colors, size);
    }
};

struct TextCall : RecordedCall {
    Attr a;
    KvGeMatrix3d m;
    TextRun run;
    TextMask mask;
    void play(ReplayTarget& t) const override { t.text(a, m, run, mask); }
};

struct ImageCall : RecordedCall {
    Attr a;
    KvGeMatrix3d m;
    ImageQuad quad;
    void play(ReplayTarget& t) const override { t.sink.image(a, m, quad); }
};

} // namespace

// Both references are kept, so the answering sink and the recording must outlive this object.
RecordingSink::RecordingSink(const Sink& answers, Recording& out)
    : m_answers(answers)
    , m_out(out) {}

// The marker takes its place in the list, so the calls recorded after it are replayed with that
// pass switched on.
void RecordingSink::pass(int kind) {
    auto c = std::make_unique<PassCall>();
    c->kind = kind;
    m_out.calls.push_back(std::move(c));
}

namespace {
std::unique_ptr<MeshCall> meshCall(bool sides, const Attr& a, const KvGeMatrix3d& m,
                                   const MeshView& v, Recording& out) {
    auto c = std::make_unique<MeshCall>();
    c->sides = sides;
    c->a = a;
    c->m = m;
    c->take(v);
    // Trees of a mesh whose owner is not kept would be read where they are.
    out.borrows |= !v.keepAlive && (v.triTree || v.edgeTree);
    // With 100 triangles, 30 edges and 20 side triangles the cost grows by 150.
    out.primitives += size_t(v.triangleCount) + v.edgeCount + v.sideTriCount;
    return c;
}
} // namespace

// Asks the answering sink first, because the walk needs its answer now and not at replay. On false
// nothing is recorded.
bool RecordingSink::edgeSides(const Attr& a, const KvGeMatrix3d& m, const MeshView& v) {
    if (!m_answers.drawsEdgeSides(a, v))
        return false;
    m_out.calls.push_back(meshCall(true, a, m, v, m_out));
    return true;
}

void RecordingSink::mesh(const Attr& a, const KvGeMatrix3d& m, const MeshView& v) {
    m_out.calls.push_back(meshCall(false, a, m, v, m_out));
}

void RecordingSink::lines(const Attr& a, const KvGeMatrix3d& m, const float* pos,
                          uint32_t vertexCount, const uint32_t* idx, uint32_t segmentCount) {
    // Without an owner nothing guarantees the arrays after this call returns, so keptLines copies
    // them.
    keptLines(a, m, pos, vertexCount, idx, segmentCount, nullptr);
}

void RecordingSink::keptLines(const Attr& a, const KvGeMatrix3d& m, const float* pos,
                              uint32_t vertexCount, const uint32_t* idx, uint32_t segmentCount,
                              const std::shared_ptr<const void>& owner) {
    auto c = std::make_unique<LinesCall>();
    c->a = a;
    c->m = m;
    if (owner) {
        c->owner = owner;
        c->pos = pos;
        c->idx = idx;
    } else {
        c->pos = keepCopy(c->ownPos, pos, 3 * size_t(vertexCount));
        c->idx = keepCopy(c->ownIdx, idx, 2 * size_t(segmentCount));
    }
    c->vertexCount = vertexCount;
    // Without indices there is nothing to read at replay, so the segment count becomes 0.
    c->segments = idx ? segmentCount : 0;
    m_out.primitives += segmentCount;
    m_out.calls.push_back(std::move(c));
}

namespace {
void takePoints(PointsCall& c, const float* pos, uint32_t count, const uint32_t* colors,
                Recording& out) {
    c.count = count;
    // The limit itself already borrows: from 1,048,576 points on, positions alone would take a
    // copy of 12 MiB (three 4-byte floats a point). Below it both arrays are copied and the borrow
    // flag stays as it was.
    if (count >= kBorrowPointsFrom) {
        c.pos = pos;
        c.colors = colors;
        out.borrows = true;
    } else {
        c.pos = keepCopy(c.ownPos, pos, 3 * size_t(count));
        c.colors = keepCopy(c.ownColors, colors, count);
    }
    out.primitives += count;
}
} // namespace

void RecordingSink::points(const Attr& a, const KvGeMatrix3d& m, const float* pos, uint32_t count,
                           const uint32_t* colors, float size) {
    auto c = std::make_unique<PointsCall>();
    c->a = a;
    c->m = m;
    c->size = size;
    takePoints(*c, pos, count, colors, m_out);
    m_out.calls.push_back(std::move(c));
}

void RecordingSink::cloud(const Attr& a, const KvGeMatrix3d& m, const KvGeMatrix3d& cellsToWorld,
                          const float* pos, uint32_t count, const uint32_t* colors, float size,
                          const CloudCells& cells) {
    auto c = std::make_unique<PointsCall>();
    c->a = a;
    c->m = m;
    c->cellsToWorld = cellsToWorld;
    c->size = size;
    // The cells are the cloud's cache, read where it is.
    c->cells = &cells;
    // Set even for a small cloud whose points are copied, because the cells are still read in
    // place.
    m_out.borrows = true;
    takePoints(*c, pos, count, colors, m_out);
    m_out.calls.push_back(std::move(c));
}

void RecordingSink::text(const Attr& a, const KvGeMatrix3d& m, const TextRun& run) {
    auto c = std::make_unique<TextCall>();
    c->a = a;
    c->m = m;
    c->run = run;
    // The mask is made during the walk and handed to the target's text function at replay, which
    // therefore bypasses the sink's own text call. Text adds nothing to the primitive count.
    c->mask = textMask(run.text, run.typeface, run.bold, run.italic);
    m_out.calls.push_back(std::move(c));
}

void RecordingSink::image(const Attr& a, const KvGeMatrix3d& m, const ImageQuad& quad) {
    auto c = std::make_unique<ImageCall>();
    c->a = a;
    c->m = m;
    c->quad = quad;
    // A quad counts as two triangles.
    m_out.primitives += 2;
    m_out.calls.push_back(std::move(c));
}

// A null `cancel` means the replay runs to the end. On false the target holds the calls made so
// far; the recording itself is unchanged and can be replayed again.
bool replay(const Recording& recording, ReplayTarget& target, const std::atomic<bool>* cancel) {
    for (const std::unique_ptr<RecordedCall>& c : recording.calls) {
        // Relaxed order is enough because the flag only says stop and publishes no other data. A
        // call already under way is finished.
        if (cancel && cancel->load(std::memory_order_relaxed))
            return false;
        c->play(target);
    }
    return true;
}

} // namespace LmGs
