// Welding in chunks: each chunk welds its own corners on the thread that reads it (a small table
// that stays in cache, its look-ups started ahead); then, chunk after chunk in list order, its
// distinct vertices are looked up in the table of all vertices so far and the new ones numbered
// in their order, by whichever thread finds the numbering free; a numbered chunk's faces get the
// numbers on whichever thread claims it next.
#include "LmChunkWelder.h"

#include "LmImportCommon.h"
#include "LmImportThreads.h"

#include <algorithm>
#include <cstring>

namespace LmImport {

namespace {

/// In a worker's table slot: empty.
constexpr uint32_t kNone = UINT32_MAX;
/// Corners whose table slots are fetched before they are looked up.
constexpr size_t kAhead = 8;

[[gnu::always_inline]] inline uint64_t hashOf(const float* p) {
    return weldHash(weldBits(p[0]), weldBits(p[1]), weldBits(p[2]));
}

} // namespace

/// A chunk's distinct vertices by first use (3 words each), their hashes and, once the chunk is
/// numbered, their numbers.
struct ChunkWelder::Welded {
    std::vector<uint32_t> keys;
    std::vector<uint64_t> hashes;
    std::vector<uint32_t> index;
};

/// The table one thread welds its chunks with, reused from chunk to chunk.
struct ChunkWelder::Worker {
    struct Slot {
        uint32_t a, b, c;
        uint32_t index; // kNone: empty
    };
    std::vector<Slot> table;
    std::vector<uint32_t> taken; // slots in use
    static constexpr size_t kFirstSlots = 4096;

    /// The table a chunk of so many triangles of a closed surface (two thirds of a vertex a
    /// triangle) grows to.
    static size_t slotsFor(size_t triangles) {
        size_t slots = kFirstSlots;
        while (slots < triangles * 4 / 3)
            slots <<= 1;
        return slots;
    }
    /// Doubles the table and puts the chunk's vertices so far back.
    void grow(const Welded& w) {
        table.assign(std::max(table.size() * 2, kFirstSlots), Slot{0, 0, 0, kNone});
        taken.clear();
        const size_t mask = table.size() - 1;
        for (uint32_t i = 0; i < w.hashes.size(); ++i) {
            size_t j = size_t(w.hashes[i]) & mask;
            while (table[j].index != kNone)
                j = (j + 1) & mask;
            table[j] = Slot{w.keys[i * 3], w.keys[i * 3 + 1], w.keys[i * 3 + 2], i};
            taken.push_back(uint32_t(j));
        }
    }
};

ChunkWelder::ChunkWelder(std::vector<size_t> chunkTriangles, bool unify, unsigned workers)
    : m_unify(unify) {
    m_first.assign(chunkTriangles.size() + 1, 0);
    for (size_t c = 0; c < chunkTriangles.size(); ++c)
        m_first[c + 1] = m_first[c] + chunkTriangles[c];
    // (Sized by build: at once, or chunk by chunk on one thread.)
    reserveLarge(m_faces, triangles() * 4);
    if (!unify) {
        reserveLarge(m_xyz, triangles() * 9);
        return;
    }
    // Room for the table of a chunk of a closed surface, taken here: mappings made on the
    // threads while the others fault pages in would wait for them.
    const size_t most = chunkTriangles.empty()
                            ? 0
                            : *std::max_element(chunkTriangles.begin(), chunkTriangles.end());
    for (unsigned w = 0; w < std::max(1u, workers); ++w) {
        m_workers.push_back(std::make_unique<Worker>());
        m_workers.back()->table.reserve(Worker::slotsFor(most));
    }
    m_ready = std::make_unique<std::atomic<Welded*>[]>(chunks());
    for (size_t c = 0; c < chunks(); ++c)
        m_ready[c].store(nullptr, std::memory_order_relaxed);
    // A closed surface has about half as many vertices as triangles, a grid a few more; the
    // first chunk tells when there are many more (number() then makes room).
    const size_t expected = triangles() / 2 + 1024;
    size_t slots = 4096;
    while (slots * 3 < expected * 4)
        slots <<= 1;
    makeTable(slots);
    m_xyz.reserve((expected + triangles() / 8) * 3);
    makeResidentOnThreads(m_xyz.data(), expected * 12);
}

ChunkWelder::~ChunkWelder() = default;

void ChunkWelder::build(unsigned threads,
                        const std::function<const float*(size_t, unsigned)>& corners) {
    const unsigned n = std::max(1u, std::min<unsigned>(threads, unsigned(m_workers.size())));
    // On one thread the chunks come in order: each one's part of the lists is sized as it
    // comes, where zeroing and filling meet in cache; on several they are sized at once.
    m_inOrder = (m_unify ? n : threads) <= 1;
    if (!m_inOrder) {
        m_faces.resize(triangles() * 4);
        if (!m_unify)
            m_xyz.resize(triangles() * 9);
    }
    runTasks(chunks(), m_unify ? n : threads, [&](size_t chunk, unsigned worker) {
        try {
            const float* c = corners(chunk, worker);
            if (!c)
                m_ended = true;
            else if (!m_ended.load(std::memory_order_relaxed))
                addChunk(chunk, c, m_unify ? m_workers[worker].get() : nullptr);
        } catch (...) {
            m_ended = true;
            throw;
        }
    });
    // What no thread numbered yet (it was welded while another numbered), and the faces of the
    // chunks numbered last, on the threads.
    if (m_unify && !m_ended.load()) {
        numberReady();
        const size_t from = m_remapped.load();
        runTasks(chunks() - from, n, [&](size_t k, unsigned) { remap(from + k); });
        m_remapped.store(chunks());
    }
}

ChunkWelder::Welded* ChunkWelder::takeBuffer() {
    const std::lock_guard<std::mutex> guard(m_buffersLock);
    if (m_free.empty()) {
        m_buffers.push_back(std::make_unique<Welded>());
        return m_buffers.back().get();
    }
    Welded* w = m_free.back();
    m_free.pop_back();
    return w;
}

void ChunkWelder::addChunk(size_t chunk, const float* corners, Worker* w) {
    const size_t first = m_first[chunk], n = m_first[chunk + 1] - first;
    if (m_inOrder) {
        m_faces.resize((first + n) * 4);
        if (!m_unify)
            m_xyz.resize((first + n) * 9);
    }
    if (!m_unify) {
        int32_t* f = m_faces.data() + first * 4;
        std::memcpy(m_xyz.data() + first * 9, corners, n * 36);
        for (size_t i = 0; i < n; ++i) {
            const int32_t v = int32_t((first + i) * 3);
            f[i * 4] = 3, f[i * 4 + 1] = v, f[i * 4 + 2] = v + 1, f[i * 4 + 3] = v + 2;
        }
        return;
    }
    Welded* welded = takeBuffer();
    weldLocally(chunk, corners, *w, *welded);
    m_ready[chunk].store(welded);
    numberReady();
    remapNumbered();
}

// The chunk's corners welded among themselves: the faces get the corners' places in the list of
// the chunk's distinct vertices.
void ChunkWelder::weldLocally(size_t chunk, const float* corners, Worker& w, Welded& out) {
    const size_t first = m_first[chunk], n = (m_first[chunk + 1] - first) * 3;
    int32_t* f = m_faces.data() + first * 4;
    out.keys.clear();
    out.hashes.clear();
    if (w.table.empty())
        w.grow(out);
    size_t mask = w.table.size() - 1;
    uint64_t ahead[2 * kAhead];
    for (size_t i = 0; i < std::min(n, kAhead); ++i)
        ahead[i] = hashOf(corners + i * 3);
    for (size_t i = 0; i < n; ++i) {
        if (i + kAhead < n) {
            const uint64_t h = hashOf(corners + (i + kAhead) * 3);
            ahead[(i + kAhead) % (2 * kAhead)] = h;
            __builtin_prefetch(&w.table[size_t(h) & mask]);
        }
        const uint64_t h = ahead[i % (2 * kAhead)];
        const float* p = corners + i * 3;
        const uint32_t a = weldBits(p[0]), b = weldBits(p[1]), c = weldBits(p[2]);
        size_t j = size_t(h) & mask;
        while (w.table[j].index != kNone &&
               !(w.table[j].a == a && w.table[j].b == b && w.table[j].c == c))
            j = (j + 1) & mask;
        uint32_t index = w.table[j].index;
        if (index == kNone) {
            index = uint32_t(out.hashes.size());
            w.table[j] = Worker::Slot{a, b, c, index};
            w.taken.push_back(uint32_t(j));
            out.keys.insert(out.keys.end(), {a, b, c});
            out.hashes.push_back(h);
            if (out.hashes.size() * 2 > w.table.size()) {
                w.grow(out);
                mask = w.table.size() - 1;
            }
        }
        if (i % 3 == 0)
            f[i / 3 * 4] = 3;
        f[i / 3 * 4 + 1 + i % 3] = int32_t(index);
    }
    for (uint32_t j : w.taken)
        w.table[j].index = kNone;
    w.taken.clear();
}

// Whoever finds the numbering free numbers the chunks that are welded, in order; the others go
// on welding. (No thread waits for another: one that is held up holds up no one.)
void ChunkWelder::numberReady() {
    while (true) {
        std::unique_lock<std::mutex> lock(m_numbering, std::try_to_lock);
        if (!lock.owns_lock())
            return;
        size_t next = m_next.load();
        for (Welded* w; next < chunks() && (w = m_ready[next].load()) != nullptr; ++next)
            if (!m_ended.load(std::memory_order_relaxed))
                number(next, *w);
        m_next.store(next);
        lock.unlock();
        // A chunk welded while the lock was held, whose thread found it taken, is numbered by
        // this one.
        std::atomic_thread_fence(std::memory_order_seq_cst);
        if (next == chunks() || m_ready[next].load() == nullptr)
            return;
    }
}

// The chunk's distinct vertices looked up among all before them (the chunks before it are
// numbered), the new ones numbered in their order.
void ChunkWelder::number(size_t chunk, Welded& welded) {
    const size_t count = welded.hashes.size();
    welded.index.resize(count);
    for (size_t i = 0; i < count; ++i) {
        if (i + kAhead < count)
            __builtin_prefetch(&m_table[size_t(welded.hashes[i + kAhead]) & m_mask]);
        const uint64_t h = welded.hashes[i];
        const uint32_t tag = uint32_t(h >> 32);
        const uint32_t* key = &welded.keys[i * 3];
        size_t j = size_t(h) & m_mask;
        uint32_t index;
        while (true) {
            const Slot s = m_table[j];
            if (s.index == 0) {
                index = uint32_t(m_xyz.size() / 3);
                float v[3];
                std::memcpy(v, key, 12);
                m_xyz.push_back(v[0]), m_xyz.push_back(v[1]), m_xyz.push_back(v[2]);
                m_table[j] = Slot{tag, index + 1};
                if ((size_t(index) + 1) * 4 > (m_mask + 1) * 3)
                    grow();
                break;
            }
            if (s.tag == tag && std::memcmp(&m_xyz[size_t(s.index - 1) * 3], key, 12) == 0) {
                index = s.index - 1;
                break;
            }
            j = (j + 1) & m_mask;
        }
        welded.index[i] = index;
    }
    const size_t first = m_first[chunk], n = m_first[chunk + 1] - first;
    if (chunk == 0 && n) {
        // Room for as many vertices a triangle as the first chunk has.
        const size_t guess = m_xyz.size() / 3 * triangles() / n + 1024;
        if (guess * 3 > m_xyz.capacity())
            m_xyz.reserve(guess * 3 + guess / 4 * 3);
    }
}

// Claims the numbered chunks whose faces still hold their places among the chunk's vertices, one
// at a time, and gives the faces the numbers.
void ChunkWelder::remapNumbered() {
    for (size_t r = m_remapped.load(); r < m_next.load();)
        if (m_remapped.compare_exchange_weak(r, r + 1))
            remap(r++);
}

// A numbered chunk's faces get its vertices' numbers; its buffer is free again.
void ChunkWelder::remap(size_t chunk) {
    Welded* w = m_ready[chunk].exchange(nullptr);
    if (!w)
        return;
    if (!m_ended.load(std::memory_order_relaxed)) {
        const size_t first = m_first[chunk], n = m_first[chunk + 1] - first;
        const uint32_t* index = w->index.data();
        int32_t* f = m_faces.data() + first * 4;
        for (size_t t = 0; t < n; ++t)
            for (size_t k = 1; k <= 3; ++k)
                f[t * 4 + k] = int32_t(index[size_t(f[t * 4 + k])]);
    }
    const std::lock_guard<std::mutex> guard(m_buffersLock);
    m_free.push_back(w);
}

// An empty table of all vertices: the fresh pages of an arena are zeros, an empty slot.
void ChunkWelder::makeTable(size_t slots) {
    m_tableArena = std::make_unique<Arena>(slots * sizeof(Slot));
    m_table = m_tableArena->make<Slot>(slots);
    makeResidentOnThreads(m_table, slots * sizeof(Slot));
    m_mask = slots - 1;
}

// Doubles the table of all vertices and puts them back.
void ChunkWelder::grow() {
    makeTable((m_mask + 1) * 2);
    for (size_t v = 0; v * 3 < m_xyz.size(); ++v) {
        const uint64_t h = hashOf(&m_xyz[v * 3]);
        size_t j = size_t(h) & m_mask;
        while (m_table[j].index != 0)
            j = (j + 1) & m_mask;
        m_table[j] = Slot{uint32_t(h >> 32), uint32_t(v + 1)};
    }
}

void ChunkWelder::finish(std::vector<float>& xyz, std::vector<int32_t>& faces) {
    m_workers.clear();
    m_buffers.clear();
    m_tableArena.reset();
    xyz = std::move(m_xyz);
    faces = std::move(m_faces);
}

} // namespace LmImport
