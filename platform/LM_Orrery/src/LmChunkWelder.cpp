// Parallel welding in three steps: each chunk welds its own corners (a small table that stays in
// cache); the distinct vertices of all chunks, split by hash into shards, are matched in chunk
// order to find each one's first use; the first uses, counted in list order, give the indices.
#include "LmChunkWelder.h"

#include "LmImportCommon.h"
#include "LmImportThreads.h"

#include <algorithm>
#include <cstring>

namespace LmImport {

namespace {

constexpr unsigned kShardBits = 10;
constexpr size_t kShards = size_t(1) << kShardBits;
/// In Chunk::owner: the vertex is first used in this chunk. In a table slot: empty.
constexpr uint32_t kFirst = UINT32_MAX;

size_t tableSize(size_t items) {
    size_t n = 64;
    while (n < 2 * items)
        n <<= 1;
    return n;
}

uint32_t shardOf(uint64_t hash) {
    return uint32_t(hash >> (64 - kShardBits));
}

} // namespace

/// What one thread reuses from chunk to chunk, and the arena its chunks' lists live in.
struct ChunkWelder::Worker {
    struct Slot {
        Key key;
        uint32_t index; // kFirst: empty
    };
    explicit Worker(size_t arenaBytes)
        : arena(arenaBytes) {}
    Arena arena;
    std::vector<Slot> table;
    std::vector<uint32_t> taken; // slots of `table` in use
    std::vector<Key> keys;       // the chunk's distinct vertices by first use
    std::vector<uint32_t> shards;
    std::vector<uint32_t> cursor;

    /// Doubles the table and puts the keys back.
    void grow() {
        table.assign(std::max<size_t>(table.size() * 2, 4096), Slot{Key{0, 0, 0}, kFirst});
        taken.clear();
        const size_t mask = table.size() - 1;
        for (uint32_t i = 0; i < keys.size(); ++i) {
            const Key& k = keys[i];
            size_t j = size_t(weldHash(k.a, k.b, k.c)) & mask;
            while (table[j].index != kFirst)
                j = (j + 1) & mask;
            table[j] = Slot{k, i};
            taken.push_back(uint32_t(j));
        }
    }
};

ChunkWelder::ChunkWelder(std::vector<size_t> chunkTriangles, bool unify, unsigned workers)
    : m_unify(unify)
    , m_chunks(chunkTriangles.size()) {
    m_first.assign(chunkTriangles.size() + 1, 0);
    for (size_t c = 0; c < chunkTriangles.size(); ++c)
        m_first[c + 1] = m_first[c] + chunkTriangles[c];
    resizeLarge(m_faces, triangles() * 4);
    if (!unify) {
        resizeLarge(m_xyz, triangles() * 9);
        return;
    }
    // Room for the case that one worker gets every chunk and no two corners are alike.
    const size_t arenaBytes =
        triangles() * 3 * (sizeof(Key) + 8) + chunks() * ((kShards + 1) * 4 + 64);
    for (unsigned w = 0; w < std::max(1u, workers); ++w)
        m_workers.push_back(std::make_unique<Worker>(arenaBytes));
}

ChunkWelder::~ChunkWelder() = default;

void ChunkWelder::addChunk(size_t chunk, const float* corners, unsigned worker) {
    const size_t first = m_first[chunk], n = m_first[chunk + 1] - first;
    int32_t* f = m_faces.data() + first * 4;
    if (!m_unify) {
        std::memcpy(m_xyz.data() + first * 9, corners, n * 36);
        for (size_t i = 0; i < n; ++i) {
            const int32_t v = int32_t((first + i) * 3);
            f[i * 4] = 3, f[i * 4 + 1] = v, f[i * 4 + 2] = v + 1, f[i * 4 + 3] = v + 2;
        }
        return;
    }
    Worker& w = *m_workers[worker];
    w.keys.clear();
    w.shards.clear();
    if (w.table.empty())
        w.grow();
    size_t mask = w.table.size() - 1;
    for (size_t i = 0; i < n; ++i) {
        f[i * 4] = 3;
        for (int k = 0; k < 3; ++k) {
            const float* p = corners + i * 9 + size_t(k) * 3;
            const Key key{weldBits(p[0]), weldBits(p[1]), weldBits(p[2])};
            const uint64_t h = weldHash(key.a, key.b, key.c);
            size_t j = size_t(h) & mask;
            while (w.table[j].index != kFirst && !(w.table[j].key == key))
                j = (j + 1) & mask;
            uint32_t index = w.table[j].index;
            if (index == kFirst) {
                index = uint32_t(w.keys.size());
                w.table[j] = Worker::Slot{key, index};
                w.taken.push_back(uint32_t(j));
                w.keys.push_back(key);
                w.shards.push_back(shardOf(h));
                if (w.keys.size() * 2 > w.table.size()) {
                    w.grow();
                    mask = w.table.size() - 1;
                }
            }
            f[i * 4 + 1 + size_t(k)] = int32_t(index);
        }
    }
    for (uint32_t j : w.taken)
        w.table[j].index = kFirst;
    w.taken.clear();

    // The distinct vertices grouped by shard, each shard's in first-use order.
    Chunk& ch = m_chunks[chunk];
    const uint32_t count = uint32_t(w.keys.size());
    ch.count = count;
    ch.shardStart = w.arena.make<uint32_t>(kShards + 1);
    std::fill(ch.shardStart, ch.shardStart + kShards + 1, 0u);
    for (uint32_t shard : w.shards)
        ++ch.shardStart[shard + 1];
    for (size_t k = 0; k < kShards; ++k)
        ch.shardStart[k + 1] += ch.shardStart[k];
    w.cursor.assign(ch.shardStart, ch.shardStart + kShards);
    ch.keys = w.arena.make<Key>(count);
    ch.position = w.arena.make<uint32_t>(count);
    ch.owner = w.arena.make<uint32_t>(count);
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t q = w.cursor[w.shards[i]]++;
        ch.keys[q] = w.keys[i];
        ch.position[i] = q;
    }
}

// Matches the shard's vertices of every chunk, chunk by chunk: the first chunk to hold a
// vertex owns it, the later ones note where it was first used.
void ChunkWelder::weldShard(size_t shard, Worker& w) {
    size_t count = 0;
    for (const Chunk& ch : m_chunks)
        count += ch.shardStart[shard + 1] - ch.shardStart[shard];
    w.table.assign(tableSize(count), Worker::Slot{Key{0, 0, 0}, kFirst});
    const size_t mask = w.table.size() - 1;
    for (Chunk& ch : m_chunks) {
        for (uint32_t q = ch.shardStart[shard]; q < ch.shardStart[shard + 1]; ++q) {
            const Key& key = ch.keys[q];
            size_t j = size_t(weldHash(key.a, key.b, key.c)) & mask;
            while (w.table[j].index != kFirst && !(w.table[j].key == key))
                j = (j + 1) & mask;
            if (w.table[j].index == kFirst) {
                w.table[j] = Worker::Slot{key, uint32_t(ch.keyBase + q)};
                ch.owner[q] = kFirst;
            } else {
                ch.owner[q] = w.table[j].index;
            }
        }
    }
}

void ChunkWelder::finish(unsigned threads, std::vector<float>& xyz, std::vector<int32_t>& faces) {
    if (m_unify) {
        size_t keys = 0;
        for (Chunk& ch : m_chunks) {
            ch.keyBase = keys;
            keys += ch.count;
        }
        // Shard tables in the workers' reused tables; more workers than chunk workers need
        // their own.
        std::vector<std::unique_ptr<Worker>> extra;
        std::vector<Worker*> tables;
        for (auto& w : m_workers)
            tables.push_back(w.get());
        while (tables.size() < threads) {
            extra.push_back(std::make_unique<Worker>(0));
            tables.push_back(extra.back().get());
        }
        runTasks(kShards, threads,
                 [&](size_t shard, unsigned worker) { weldShard(shard, *tables[worker]); });
        extra.clear();
        for (auto& w : m_workers)
            w->table = std::vector<Worker::Slot>();
        runTasks(chunks(), threads, [&](size_t c, unsigned) {
            Chunk& ch = m_chunks[c];
            ch.vertices = size_t(std::count(ch.owner, ch.owner + ch.count, kFirst));
        });
        size_t vertices = 0;
        for (Chunk& ch : m_chunks) {
            ch.vertexBase = vertices;
            vertices += ch.vertices;
        }
        // The index of every distinct vertex of every chunk: first uses numbered in list
        // order, then every other use takes the index of its first.
        std::vector<uint32_t> index;
        resizeLarge(index, keys);
        resizeLarge(m_xyz, vertices * 3);
        runTasks(chunks(), threads, [&](size_t c, unsigned) {
            const Chunk& ch = m_chunks[c];
            size_t v = ch.vertexBase;
            for (uint32_t i = 0; i < ch.count; ++i) {
                const uint32_t q = ch.position[i];
                if (ch.owner[q] != kFirst)
                    continue;
                index[ch.keyBase + q] = uint32_t(v);
                std::memcpy(m_xyz.data() + v * 3, &ch.keys[q], 12);
                ++v;
            }
        });
        runTasks(chunks(), threads, [&](size_t c, unsigned) {
            const Chunk& ch = m_chunks[c];
            uint32_t* local = index.data() + ch.keyBase;
            for (uint32_t q = 0; q < ch.count; ++q)
                if (ch.owner[q] != kFirst)
                    local[q] = index[ch.owner[q]];
            int32_t* f = m_faces.data() + m_first[c] * 4;
            for (size_t t = m_first[c]; t < m_first[c + 1]; ++t, f += 4)
                for (int k = 1; k <= 3; ++k)
                    f[k] = int32_t(local[ch.position[f[k]]]);
        });
        m_workers.clear();
    }
    xyz = std::move(m_xyz);
    faces = std::move(m_faces);
}

} // namespace LmImport
