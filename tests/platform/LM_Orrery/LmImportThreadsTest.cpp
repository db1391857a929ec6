// The importers on several threads: the same shells as the serial readers, vertex by vertex, and
// the same first error.
#include "LmImportThreads.h"
#include "../../support/KeptWarnings.h"
#include "LmTestUtil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <limits>
#include <random>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>

#include <pthread.h>
#include <sched.h>

namespace {

using namespace LmTest;

/// In place of a thread count: the serial readers, for every file.
constexpr unsigned kSerial = 0;

/// Sets the importers' thread count (or kSerial) for the scope's life.
class ThreadLimit {
public:
    explicit ThreadLimit(unsigned threads) {
        LmImport::setSerialImportReaders(threads == kSerial);
        LmImport::setImportThreadLimit(threads == kSerial ? 1 : threads);
    }
    ~ThreadLimit() {
        LmImport::setSerialImportReaders(false);
        LmImport::setImportThreadLimit(0);
    }
};

struct Shell {
    std::vector<KvGePoint3d> vertices;
    std::vector<int32_t> faces;
    std::vector<KvGeVector3d> normals;
};

class LmImportThreadsTest : public ::testing::Test {
protected:
    void SetUp() override { kvLmInitialize(); }
    void TearDown() override { kvLmUninitialize(); }

    /// The shell an import on `threads` threads (or kSerial) makes, or the error detail.
    static Shell importShell(const std::string& path, const KvLmBaseImportParams& params,
                             unsigned threads, std::string* detail = nullptr) {
        const ThreadLimit limit(threads);
        int32_t result = -1;
        const KvLmDatabaseId db = import(path, params, &result);
        if (detail)
            *detail = lastImportDetail().toUtf8();
        return takeShell(db);
    }

    /// The shell of the first geometry of db's first model (none for a null db); removes db.
    static Shell takeShell(const KvLmDatabaseId& db) {
        Shell out;
        if (db.isNull())
            return out;
        KvLmModelPtr model = db.openObject()->getModelsIterator().current().openObject();
        KvLmShellDataPtr shell =
            model->getFirstEntity().openObject()->getGeometriesIterator().current().openAsShell();
        out.vertices = shell->getVertices();
        out.faces = shell->getFaceList();
        kvLmGetFactory().removeDatabase(db);
        return out;
    }
};

/// A binary STL whose triangles share corners near and far in the file: corners come from a
/// pool, mostly from a window that moves along it, sometimes from anywhere; some coordinates
/// are -0 where others of the same vertex are +0; stored normals point either way or are NaN.
std::vector<uint8_t> sharedCornerStl(uint32_t triangles, uint32_t seed) {
    std::mt19937 rng(seed);
    std::vector<float> pool;
    for (uint32_t i = 0; i < triangles; ++i)
        for (int k = 0; k < 3; ++k)
            pool.push_back(rng() % 7 == 0 ? 0.0f : float(int(rng() % 20000) - 10000) * 0.125f);
    const size_t vertices = pool.size() / 3;
    std::vector<uint8_t> out(84, ' ');
    std::memcpy(out.data() + 80, &triangles, 4);
    out.resize(84 + size_t(triangles) * 50, 0);
    for (uint32_t t = 0; t < triangles; ++t) {
        float rec[12];
        const float nan = std::numeric_limits<float>::quiet_NaN();
        const float normals[4][3] = {{0, 0, 1}, {0, 0, -1}, {1, 0, 0}, {nan, 0, 0}};
        std::memcpy(rec, normals[rng() % 4], 12);
        for (int k = 0; k < 3; ++k) {
            const size_t v =
                rng() % 10 == 0 ? rng() % vertices : (size_t(t) / 2 + rng() % 64) % vertices;
            for (int d = 0; d < 3; ++d) {
                float c = pool[v * 3 + size_t(d)];
                if (c == 0.0f && rng() % 2)
                    c = -0.0f;
                rec[3 + k * 3 + d] = c;
            }
        }
        std::memcpy(out.data() + 84 + size_t(t) * 50, rec, 48);
    }
    return out;
}

/// A binary STL whose first `strip` triangles are a strip (each shares two corners with the one
/// before) and whose others have three corners of their own: from few vertices a triangle to
/// three.
std::vector<uint8_t> stripThenSoupStl(uint32_t triangles, uint32_t strip) {
    std::vector<uint8_t> out(84 + size_t(triangles) * 50, 0);
    std::memcpy(out.data() + 80, &triangles, 4);
    for (uint32_t t = 0; t < triangles; ++t) {
        float rec[12] = {0, 0, 1};
        for (uint32_t k = 0; k < 3; ++k) {
            const uint32_t v = t < strip ? t + k : strip + 3 * (t - strip) + k;
            rec[3 + k * 3] = float(v % 2048), rec[4 + k * 3] = float(v / 2048);
            rec[5 + k * 3] = float(v % 7) * 0.5f;
        }
        std::memcpy(out.data() + 84 + size_t(t) * 50, rec, 48);
    }
    return out;
}

/// Counts a loop's tasks and checks its workers: each task once, no worker on two tasks at once,
/// and no worker beyond the loop's threads.
class TaskTally {
public:
    TaskTally(size_t tasks, unsigned threads)
        : m_runs(tasks)
        , m_busy(threads)
        , m_threads(threads) {}
    void run(size_t task, unsigned worker) {
        if (worker >= m_threads || m_busy[worker].exchange(true)) {
            ++m_faults;
            return;
        }
        ++m_runs[task];
        std::this_thread::yield();
        m_busy[worker] = false;
    }
    /// Tasks not run exactly once, and workers seen out of place.
    size_t faults() const {
        size_t n = m_faults;
        for (const std::atomic<int>& r : m_runs)
            n += r.load() != 1;
        return n;
    }

private:
    std::vector<std::atomic<int>> m_runs;
    std::vector<std::atomic<bool>> m_busy;
    unsigned m_threads;
    std::atomic<size_t> m_faults{0};
};

cpu_set_t cpusOfThisThread() {
    cpu_set_t set;
    CPU_ZERO(&set);
    pthread_getaffinity_np(pthread_self(), sizeof set, &set);
    return set;
}

TEST(LmImportRunTasks, EveryTaskRunsOnceOnWorkersOfItsOwnLoop) {
    // Loops of every size on up to more threads than CPUs, loops inside tasks (their threads
    // may all be busy) and loops started on several threads at once: each task once, each
    // worker on one task at a time, and nothing of a loop runs after it returned.
    struct Case {
        const char* name;
        size_t tasks;
        unsigned threads;
        size_t inner; // tasks of a loop inside each task (0: none)
        unsigned callers;
    };
    const Case cases[] = {
        {"no task", 0, 4, 0, 1},           {"one task, many threads", 1, 8, 0, 1},
        {"one thread", 100, 1, 0, 1},      {"fewer tasks than threads", 3, 8, 0, 1},
        {"many tasks", 5000, 3, 0, 1},     {"loops inside tasks", 40, 4, 30, 1},
        {"several callers", 500, 4, 0, 3}, {"several callers, loops inside", 20, 8, 10, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (int round = 0; round < 20; ++round) {
            std::atomic<size_t> faults{0};
            auto loop = [&] {
                TaskTally outer(c.tasks, c.threads);
                std::atomic<size_t> innerFaults{0};
                LmImport::runTasks(c.tasks, c.threads, [&](size_t t, unsigned w) {
                    if (c.inner) {
                        TaskTally inner(c.inner, c.threads);
                        LmImport::runTasks(c.inner, c.threads,
                                           [&](size_t k, unsigned v) { inner.run(k, v); });
                        innerFaults += inner.faults();
                    }
                    outer.run(t, w);
                });
                faults += outer.faults() + innerFaults.load();
            };
            std::vector<std::thread> callers;
            for (unsigned k = 1; k < c.callers; ++k)
                callers.emplace_back(loop);
            const cpu_set_t before = cpusOfThisThread();
            loop();
            // (The caller may be held to one CPU during the loop, not after.)
            const cpu_set_t after = cpusOfThisThread();
            EXPECT_TRUE(CPU_EQUAL(&before, &after));
            for (std::thread& t : callers)
                t.join();
            ASSERT_EQ(faults.load(), 0u) << "round " << round;
        }
    }
}

TEST(LmImportRunTasks, AnExceptionOfATaskStopsTheLoopAndIsThrownAgain) {
    const cpu_set_t before = cpusOfThisThread();
    for (unsigned threads : {1u, 2u, 4u, 8u}) {
        SCOPED_TRACE(threads);
        std::atomic<size_t> ran{0};
        try {
            LmImport::runTasks(1000, threads, [&](size_t t, unsigned) {
                if (t == 37)
                    throw std::runtime_error("task 37");
                ++ran;
            });
            ADD_FAILURE() << "no exception";
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), "task 37");
        }
        const cpu_set_t all = cpusOfThisThread();
        EXPECT_EQ(CPU_COUNT(&all), CPU_COUNT(&before));
        // One thread takes the tasks in order: none after the one that threw.
        if (threads == 1)
            EXPECT_EQ(ran.load(), 37u);
        // The threads serve the next loop as before.
        TaskTally next(300, threads);
        LmImport::runTasks(300, threads, [&](size_t t, unsigned w) { next.run(t, w); });
        EXPECT_EQ(next.faults(), 0u);
    }
}

TEST_F(LmImportThreadsTest, ABinaryStlReadOnManyThreadsEqualsTheSerialRead) {
    const std::string shared = tempPath("threads.stl"), soup = tempPath("threads-soup.stl");
    writeFile(shared, sharedCornerStl(150000, 7));
    // The first chunks have few vertices, the rest three a triangle: the lists of all vertices
    // outgrow the room the first chunk asks for.
    writeFile(soup, stripThenSoupStl(120000, 40000));
    struct Case {
        const char* name;
        const std::string& path;
        bool unify, fix;
    };
    const Case cases[] = {{"welded, normals fixed", shared, true, true},
                          {"welded, as stored", shared, true, false},
                          {"not welded", shared, false, true},
                          {"a strip, then corners of their own, welded", soup, true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string& path = c.path;
        const uint32_t count = path == soup ? 120000u : 150000u;
        KvLmStlImportParams params;
        params.setUnifyDuplicatedVertices(c.unify);
        params.setFixNormals(c.fix);
        const Shell serial = importShell(path, params, kSerial);
        ASSERT_EQ(serial.faces.size(), count * 4);
        if (c.unify)
            EXPECT_LT(serial.vertices.size(), count * 3);
        for (unsigned threads : {1u, 2u, 3u, 8u}) {
            SCOPED_TRACE(threads);
            const Shell parallel = importShell(path, params, threads);
            ASSERT_EQ(parallel.vertices.size(), serial.vertices.size());
            for (size_t i = 0; i < serial.vertices.size(); ++i) {
                ASSERT_EQ(parallel.vertices[i], serial.vertices[i]) << "vertex " << i;
                ASSERT_EQ(std::signbit(parallel.vertices[i].x), std::signbit(serial.vertices[i].x))
                    << "vertex " << i;
            }
            ASSERT_EQ(parallel.faces, serial.faces);
        }
    }
    std::remove(shared.c_str());
    std::remove(soup.c_str());
}

TEST_F(LmImportThreadsTest, TheExtentsOfALargeShellHoldEveryVertex) {
    // Over a million distinct vertices are measured in slices on the threads: the extremes sit
    // on the vertices at the bounds of slices and at the very end.
    const uint32_t triangles = 370000;
    const size_t vertices = size_t(triangles) * 3;
    std::vector<float> xyz(vertices * 3);
    for (size_t v = 0; v < vertices; ++v)
        xyz[3 * v] = float(v % 1000), xyz[3 * v + 1] = float(v / 1000), xyz[3 * v + 2] = 0.0f;
    const struct {
        size_t vertex;
        int axis;
        float value;
    } extremes[] = {{262143, 2, 5.0f},    {262144, 2, -5.0f},  {524288, 0, -7.0f},
                    {786431, 0, 2000.0f}, {1048576, 1, -3.0f}, {vertices - 1, 1, 5000.0f}};
    for (const auto& e : extremes)
        xyz[3 * e.vertex + size_t(e.axis)] = e.value;
    std::vector<uint8_t> bytes(84 + size_t(triangles) * 50, 0);
    std::memcpy(bytes.data() + 80, &triangles, 4);
    for (uint32_t t = 0; t < triangles; ++t)
        std::memcpy(bytes.data() + 84 + size_t(t) * 50 + 12, &xyz[size_t(t) * 9], 36);
    const std::string path = tempPath("extents.stl");
    writeFile(path, bytes);
    for (unsigned threads : {kSerial, 1u, 4u}) {
        SCOPED_TRACE(threads);
        const ThreadLimit limit(threads);
        int32_t result = -1;
        const KvLmDatabaseId db = import(path, KvLmStlImportParams(), &result);
        ASSERT_FALSE(db.isNull());
        KvLmModelPtr model = db.openObject()->getModelsIterator().current().openObject();
        KvGeExtents3d ext;
        ASSERT_EQ(model->getFirstEntity().openObject()->getExtents(ext), 0);
        EXPECT_EQ(ext.minPoint(), KvGePoint3d(-7, -3, -5));
        EXPECT_EQ(ext.maxPoint(), KvGePoint3d(2000, 5000, 5));
        kvLmGetFactory().removeDatabase(db);
    }
    std::remove(path.c_str());
}

TEST_F(LmImportThreadsTest, TheFirstBadTriangleIsReportedOnAnyNumberOfThreads) {
    std::vector<uint8_t> bytes = sharedCornerStl(100000, 3);
    const float inf = std::numeric_limits<float>::infinity();
    for (uint32_t t : {90000u, 61234u, 99999u})
        std::memcpy(bytes.data() + 84 + size_t(t) * 50 + 12 + 4 * (t % 9), &inf, 4);
    const std::string path = tempPath("threads-bad.stl");
    writeFile(path, bytes);
    for (unsigned threads : {kSerial, 1u, 4u}) {
        SCOPED_TRACE(threads);
        std::string detail;
        EXPECT_TRUE(importShell(path, KvLmStlImportParams(), threads, &detail).faces.empty());
        EXPECT_NE(detail.find("triangle 61234 at byte 3061784 "), std::string::npos) << detail;
    }
    std::remove(path.c_str());
}

/// Every entity's name and shell of an import on `threads` threads or kSerial (empty when it
/// failed).
std::vector<std::pair<std::string, Shell>> importAll(const std::string& path,
                                                     const KvLmBaseImportParams& params,
                                                     unsigned threads, std::string* detail) {
    const ThreadLimit limit(threads);
    int32_t result = -1;
    const KvLmDatabaseId db = import(path, params, &result);
    *detail = lastImportDetail().toUtf8();
    std::vector<std::pair<std::string, Shell>> out;
    if (db.isNull())
        return out;
    KvLmModelPtr model = db.openObject()->getModelsIterator().current().openObject();
    for (KvLmEntityIterator it = model->getEntitiesIterator(); !it.done(); it.step()) {
        KvLmEntityPtr e = it.current().openObject();
        Shell shell;
        for (KvLmGeometryIterator g = e->getGeometriesIterator(); !g.done(); g.step())
            if (KvLmShellDataPtr sh = g.current().openAsShell()) {
                shell.vertices = sh->getVertices();
                shell.faces = sh->getFaceList();
                if (sh->hasVertexNormals())
                    shell.normals = sh->getVertexNormals(0, int32_t(shell.vertices.size()));
            }
        out.emplace_back(e->getName().toUtf8(), std::move(shell));
    }
    kvLmGetFactory().removeDatabase(db);
    return out;
}

/// Checks that two imports gave the same entities: names, vertices, faces and normals.
void expectSameEntities(const std::vector<std::pair<std::string, Shell>>& got,
                        const std::vector<std::pair<std::string, Shell>>& want) {
    ASSERT_EQ(got.size(), want.size());
    for (size_t e = 0; e < want.size(); ++e) {
        SCOPED_TRACE(e);
        EXPECT_EQ(got[e].first, want[e].first);
        EXPECT_EQ(got[e].second.vertices, want[e].second.vertices);
        EXPECT_EQ(got[e].second.faces, want[e].second.faces);
        EXPECT_EQ(got[e].second.normals, want[e].second.normals);
    }
}

/// An ASCII STL of several solids over more than four chunks of a parallel read: corners
/// shared along the file, a solid without facets, one without a name, tabs, CR LF, '+' and -0;
/// with `trap` the second solid's name holds the words of a facet right where a chunk would
/// begin.
std::string asciiSolids(uint32_t seed, bool trap) {
    std::mt19937 rng(seed);
    std::string s;
    auto coordinate = [&] {
        const int v = int(rng() % 200) - 100;
        if (v == 0)
            return std::string(rng() % 2 ? "-0" : "0");
        return (v > 0 && rng() % 5 == 0 ? "+" : "") + std::to_string(v * 0.25);
    };
    auto facets = [&](int n) {
        for (int i = 0; i < n; ++i) {
            s += rng() % 3 ? "facet normal 0 0 1\n" : "  facet\tnormal 0 0 -1\r\n";
            s += " outer loop\n";
            for (int k = 0; k < 3; ++k)
                s += "  vertex " + coordinate() + " " + coordinate() + " " + coordinate() + "\n";
            s += " endloop\nendfacet\n";
        }
    };
    s += "solid first part\n";
    facets(9000);
    s += "endsolid first part\nsolid trap";
    s.append((size_t(1) << 20) * 2 - 1 - s.size(), 'x');
    if (trap)
        s += " facet normal 0 0 1 outer loop vertex 0 0 0 vertex 1 0 0 vertex 0 1 0 endloop "
             "endfacet";
    s += "\n";
    facets(100);
    s += "endsolid trap\nsolid empty\nendsolid empty\nsolid\n";
    facets(25000);
    s += "endsolid\nsolid last\n";
    facets(3000);
    s += "endsolid last";
    return s;
}

TEST_F(LmImportThreadsTest, AnAsciiStlReadOnManyThreadsEqualsTheSerialRead) {
    const std::string good = asciiSolids(5, false);
    ASSERT_GT(good.size(), size_t(5) << 20);
    std::string bad = good;
    bad.replace(bad.rfind("endloop", bad.size() - 50000), 7, "endlop");
    struct Case {
        const char* name;
        std::string text;
        bool ok;
    };
    const Case cases[] = {{"solids", good, true},
                          {"a facet in a name where a chunk begins", asciiSolids(6, true), true},
                          {"a fault late in the file", bad, false}};
    KvLmStlImportParams params;
    params.setFeedbackForWarningCallback(KeptWarnings::keep);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = tempPath("threads-ascii.stl");
        writeFile(path, std::vector<uint8_t>(c.text.begin(), c.text.end()));
        std::string serialDetail;
        KeptWarnings::start(false);
        const auto serial = importAll(path, params, kSerial, &serialDetail);
        const std::vector<std::string> serialWarnings = KeptWarnings::texts();
        // (The solid without facets adds no entity; the faulty facet is left out with a warning.)
        ASSERT_EQ(serial.size(), 4u) << serialDetail;
        EXPECT_EQ(serialWarnings.size(), c.ok ? 0u : 1u);
        if (!c.ok && !serialWarnings.empty())
            EXPECT_NE(
                serialWarnings[0].find("\"endloop endfacet\" expected: the facet was left out"),
                std::string::npos)
                << serialWarnings[0];
        EXPECT_EQ(serial[3].second.faces.size(), (c.ok ? 3000u : 2999u) * 4);
        for (unsigned threads : {1u, 3u, 8u}) {
            SCOPED_TRACE(threads);
            std::string detail;
            KeptWarnings::start(false);
            const auto parallel = importAll(path, params, threads, &detail);
            EXPECT_EQ(detail, serialDetail);
            EXPECT_EQ(KeptWarnings::texts(), serialWarnings);
            expectSameEntities(parallel, serial);
        }
        EXPECT_EQ(serial[1].first.substr(0, 16), "trapxxxxxxxxxxxx");
        EXPECT_EQ(serial[1].first.find("facet") != std::string::npos, c.text != good && c.ok);
        EXPECT_EQ(serial[1].second.faces.size(), 100u * 4);
        EXPECT_EQ(serial[2].second.faces.size(), 25000u * 4);
        std::remove(path.c_str());
    }
    KeptWarnings::stop();
}

TEST_F(LmImportThreadsTest, AnAsciiStlWithANumberOfTenMegabytesLeavesOutItsFacetAtItsLine) {
    // Most chunks of a parallel read lie inside the number and hold no facet.
    std::string text = "solid long\n";
    for (int i = 0; i < 3; ++i)
        text += "facet normal 0 0 1\nouter loop\nvertex 0 0 0\nvertex 1 0 0\nvertex 0 1 0\n"
                "endloop\nendfacet\n";
    text += "facet normal 0 0 1\nouter loop\nvertex 1";
    text.append(size_t(10) << 20, '7');
    text += " 0 0\nvertex 1 0 0\nvertex 0 1 0\nendloop\nendfacet\nendsolid long\n";
    const std::string path = tempPath("long-number.stl");
    writeFile(path, std::vector<uint8_t>(text.begin(), text.end()));
    KvLmStlImportParams params;
    params.setFeedbackForWarningCallback(KeptWarnings::keep);
    for (unsigned threads : {kSerial, 1u, 4u}) {
        SCOPED_TRACE(threads);
        KeptWarnings::start(false);
        EXPECT_EQ(importShell(path, params, threads).faces.size(), 3u * 4);
        EXPECT_EQ(KeptWarnings::texts(),
                  std::vector<std::string>{"STL: line 25: bad vertex: the facet was left out"});
    }
    KeptWarnings::stop();
    std::remove(path.c_str());
}

/// An OBJ over more than four chunks of a parallel read: vertices between the faces that use
/// them, relative and absolute indices, normals, quads, groups, objects and materials that
/// alternate (so parts share vertices), comments, CR LF, and a material library that is missing.
/// With `onePart` every face goes to one part, named once before the first face and again
/// (the same name) later on.
std::string objParts(uint32_t seed, bool onePart = false) {
    std::mt19937 rng(seed);
    std::string s = "# parts\nmtllib missing.mtl\n";
    if (onePart)
        s += "o single\nusemtl red\n";
    int vertices = 0, normals = 0;
    const char* groups[] = {"g left", "g right", "o single", "g", "usemtl red", "usemtl"};
    for (int block = 0; block < 2800; ++block) {
        if (block % 7 == 0)
            s += onePart ? std::string(block % 2 ? "o single\n" : "usemtl red\r\n")
                         : std::string(groups[rng() % 6]) + (rng() % 4 ? "\n" : "\r\n");
        for (int i = 0; i < 40; ++i, ++vertices)
            s += "v " + std::to_string(int(rng() % 1000) - 500) + " " +
                 std::to_string(int(rng() % 1000)) + ".5 " + std::to_string(block) + "\n";
        for (int i = 0; i < 10; ++i, ++normals)
            s += "vn 0 0." + std::to_string(rng() % 10) + " 1\n";
        for (int i = 0; i < 40; ++i) {
            auto corner = [&](int back) {
                const int v = vertices - 1 - back;
                std::string c = rng() % 3 ? std::to_string(v + 1) : std::to_string(v - vertices);
                if (rng() % 2)
                    c += "//" + std::to_string(rng() % 2 ? normals - int(rng() % 10)
                                                         : -1 - int(rng() % 10));
                return c;
            };
            // Now and then a corner from far back: a vertex of an earlier chunk.
            const int far = rng() % 20 == 0 ? int(rng() % unsigned(vertices)) : int(rng() % 60);
            s += "f " + corner(int(rng() % 40)) + " " + corner(std::min(far, vertices - 1)) + " " +
                 corner(int(rng() % 40));
            if (rng() % 4 == 0)
                s += " " + corner(int(rng() % 40));
            s += rng() % 5 ? "\n" : " # comment\n";
        }
    }
    return s;
}

std::vector<std::string> s_objWarnings;
void keepObjWarning(KvLmFilerFeedbackForWarning& w) {
    s_objWarnings.push_back(w.getDisplayString().toUtf8());
}

/// The warnings of objParts' text, counted in the text: the library is missing, `leftOut` (a
/// warning of the line that begins with `late`, when given), faces whose corners have a normal
/// index and others not (not the face of `late` when it is left out), and the usemtl lines of
/// "red" (the one material named).
std::vector<std::string> objPartsWarnings(const std::string& text, const char* late = nullptr,
                                          const std::string& leftOut = std::string()) {
    uint64_t line = 0, uses = 0, first = 0, mixed = 0, firstMixed = 0, lateLine = 0;
    for (size_t at = 0; at < text.size(); at = text.find('\n', at) + 1) {
        ++line;
        const std::string l = text.substr(at, text.find('\n', at) - at);
        if (l.compare(0, 10, "usemtl red") == 0 && uses++ == 0)
            first = line;
        const bool isLate = late && l.compare(0, std::strlen(late), late) == 0;
        if (isLate)
            lateLine = line;
        if (l.compare(0, 2, "f ") == 0 && !(isLate && leftOut.find("left out") != leftOut.npos)) {
            std::istringstream words(l.substr(0, l.find('#')).substr(2));
            std::set<bool> forms;
            for (std::string w; words >> w;)
                forms.insert(w.find("//") != std::string::npos);
            if (forms.size() > 1 && mixed++ == 0)
                firstMixed = line;
        }
        if (text.find('\n', at) == std::string::npos)
            break;
    }
    std::vector<std::string> out = {"Material library \"missing.mtl\" not found"};
    if (late)
        out.push_back("OBJ: line " + std::to_string(lateLine) + leftOut);
    out.push_back("OBJ: " + std::to_string(mixed) +
                  " elements have corners written in different forms (v, v/vt, v//vn, v/vt/vn), "
                  "the first line " +
                  std::to_string(firstMixed) + " (\"f\")");
    out.push_back("OBJ: " + std::to_string(uses) +
                  " usemtl lines use materials that no material library defines, the first line " +
                  std::to_string(first) + " (\"red\"): their faces keep the default colour");
    return out;
}

TEST_F(LmImportThreadsTest, AnObjReadOnManyThreadsEqualsTheSerialRead) {
    const std::string good = objParts(11);
    ASSERT_GT(good.size(), size_t(5) << 20);
    // A face near the end whose first corner is `face`'s.
    auto withLateFace = [](std::string text, const char* face) {
        const size_t late = text.find("\nf ", text.size() - 200000);
        return text.replace(late + 1, 2, face);
    };
    // A bad index leaves its face out, a bad normal index the corner's normal, told.
    const char* zero = "f 0 ";
    const char* farNormal = "f 1//99999999 ";
    const char* farVertex = "f 1 99999999 ";
    const char* farBack = "f 1//-99999999 ";
    const std::string bad = withLateFace(good, zero);
    const std::string badNormal = withLateFace(good, farNormal);
    const std::string noVertex = ": the \"f\" element names a vertex that is not there (index 0 or "
                                 "out of range) and was left out";
    const std::string noNormal = ": a normal index names no normal (out of range): its corner has "
                                 "none";
    struct Case {
        const char* name;
        const std::string& text;
        const char* late;
        std::string leftOut;
    };
    const std::string single = objParts(12, true);
    const std::string singleBad = withLateFace(single, farVertex);
    const std::string singleBadNormal = withLateFace(single, farBack);
    const Case cases[] = {
        {"parts", good, nullptr, ""},
        {"one part", single, nullptr, ""},
        {"a bad index late in the file", bad, zero, noVertex},
        {"a bad normal index late in the file", badNormal, farNormal, noNormal},
        {"a bad index late in one part", singleBad, farVertex, noVertex},
        {"a bad normal index late in one part", singleBadNormal, farBack, noNormal}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = tempPath("threads.obj");
        writeFile(path, std::vector<uint8_t>(c.text.begin(), c.text.end()));
        KvLmObjImportParams params;
        params.setFeedbackForWarningCallback(keepObjWarning);
        const std::vector<std::string> warnings = objPartsWarnings(c.text, c.late, c.leftOut);
        s_objWarnings.clear();
        std::string serialDetail;
        const auto serial = importAll(path, params, kSerial, &serialDetail);
        EXPECT_EQ(s_objWarnings, warnings);
        ASSERT_FALSE(serial.empty()) << serialDetail;
        EXPECT_FALSE(serial.front().second.normals.empty());
        for (unsigned threads : {1u, 3u, 8u}) {
            SCOPED_TRACE(threads);
            s_objWarnings.clear();
            std::string detail;
            const auto parallel = importAll(path, params, threads, &detail);
            EXPECT_EQ(s_objWarnings, warnings);
            EXPECT_EQ(detail, serialDetail);
            expectSameEntities(parallel, serial);
        }
        std::remove(path.c_str());
    }
}

/// The bytes of the colour of material i of a library of many: three of its own for each.
std::array<int, 3> materialBytes(int i) {
    return {i % 256, (i / 256) % 256, (i * 7) % 256};
}

TEST_F(LmImportThreadsTest, AnObjOfManyGroupsAndMaterialsMakesAShellPerPairWithItsFacesAndColour) {
    // A library of 2,000 materials and "2y" and "y"; faces of 20 groups and "x1" and "x12" over
    // more than four chunks, each group or material change before a face. ("x1", "2y") and
    // ("x12", "y") run together as the same text.
    constexpr int kMaterials = 2000;
    std::vector<std::string> materials, groups;
    for (int i = 0; i < kMaterials; ++i)
        materials.push_back("m" + std::to_string(i));
    materials.insert(materials.end(), {"2y", "y"});
    for (int i = 0; i < 20; ++i)
        groups.push_back("g" + std::to_string(i));
    groups.insert(groups.end(), {"x1", "x12"});
    std::string mtl;
    for (size_t i = 0; i < materials.size(); ++i) {
        const std::array<int, 3> c = materialBytes(int(i));
        char line[96];
        std::snprintf(line, sizeof line, "newmtl %s\nKd %.6f %.6f %.6f\n", materials[i].c_str(),
                      c[0] / 255.0, c[1] / 255.0, c[2] / 255.0);
        mtl += line;
    }
    // The truth: the groups in the order they first hold a face, and in each its materials in
    // the order they first do, with the faces of each pair.
    struct Pair {
        size_t material;
        int faces;
    };
    std::vector<std::pair<size_t, std::vector<Pair>>> truth;
    std::string obj = "mtllib many.mtl\nv 0 0 0\nv 1 0 0\nv 0 1 0\n";
    std::mt19937 rng(60);
    size_t group = 0, material = 0;
    auto face = [&] {
        obj += "f 1 2 3\n";
        auto g =
            std::find_if(truth.begin(), truth.end(), [&](auto& t) { return t.first == group; });
        if (g == truth.end())
            g = truth.insert(truth.end(), {group, {}});
        auto m = std::find_if(g->second.begin(), g->second.end(),
                              [&](const Pair& p) { return p.material == material; });
        if (m == g->second.end())
            m = g->second.insert(g->second.end(), {material, 0});
        ++m->faces;
    };
    auto use = [&](size_t g, size_t m) {
        group = g, material = m;
        obj += "g " + groups[g] + "\nusemtl " + materials[m] + "\n";
        face();
    };
    use(groups.size() - 2, materials.size() - 2); // x1 2y
    use(groups.size() - 1, materials.size() - 1); // x12 y
    while (obj.size() < (size_t(5) << 20)) {
        if (rng() % 3 == 0) {
            group = rng() % groups.size();
            obj += "g " + groups[group] + "\n";
        } else {
            material = rng() % materials.size();
            obj += "usemtl " + materials[material] + "\n";
        }
        face();
    }
    use(groups.size() - 2, materials.size() - 2);
    use(groups.size() - 1, materials.size() - 1);
    const std::string dir = tempPath("many-materials");
    std::filesystem::create_directories(dir);
    writeFile(dir + "/many.mtl", std::vector<uint8_t>(mtl.begin(), mtl.end()));
    writeFile(dir + "/many.obj", std::vector<uint8_t>(obj.begin(), obj.end()));
    for (unsigned threads : {kSerial, 4u}) {
        SCOPED_TRACE(threads);
        const ThreadLimit limit(threads);
        int32_t result = -1;
        const KvLmDatabaseId db = import(dir + "/many.obj", KvLmObjImportParams(), &result);
        ASSERT_EQ(result, KvLmResult::kOk) << lastImportDetail().toUtf8();
        KvLmModelPtr model = db.openObject()->getModelsIterator().current().openObject();
        KvLmEntityIterator it = model->getEntitiesIterator();
        for (const auto& [g, pairs] : truth) {
            ASSERT_FALSE(it.done());
            KvLmEntityPtr e = it.current().openObject();
            EXPECT_EQ(e->getName().toUtf8(), groups[g]);
            KvLmGeometryIterator shells = e->getGeometriesIterator();
            for (const Pair& p : pairs) {
                SCOPED_TRACE(groups[g] + " " + materials[p.material]);
                ASSERT_FALSE(shells.done());
                KvLmShellDataPtr s = shells.current().openAsShell();
                EXPECT_EQ(s->numTriangles(), p.faces);
                const std::array<int, 3> c = materialBytes(int(p.material));
                EXPECT_EQ(s->getColor(KvLm::kAll),
                          KvLmColorDef(uint8_t(c[0]), uint8_t(c[1]), uint8_t(c[2])));
                shells.step();
            }
            EXPECT_TRUE(shells.done());
            it.step();
        }
        EXPECT_TRUE(it.done());
        kvLmGetFactory().removeDatabase(db);
    }
    std::filesystem::remove_all(dir);
}

/// An OBJ over more than four chunks: texture coordinates throughout that faces of later
/// chunks name (in range), curves, unknown statements and a vertex weight here and there;
/// with `badTexture` one texture index out of range late in the file.
std::string objWithNotes(bool badTexture) {
    std::string text;
    int vertices = 0;
    for (int block = 0; block < 80000; ++block) {
        text += "v " + std::to_string(block) + " 0 0\nv " + std::to_string(block) +
                " 1 0\nv 0 0 1\nvt 0 0\n";
        vertices += 3;
        if (block % 997 == 5)
            text += "curv 0 1 1 2\n";
        if (block == 41000 || block == 79000)
            text += "frob 1\n";
        if (block == 30000)
            text += "v 0 0 0 0.5\n", ++vertices;
        // A texture coordinate from far back (another chunk), or past them all once.
        const std::string t =
            badTexture && block == 70000 ? "99999999" : std::to_string(1 + block / 2);
        text += "f " + std::to_string(vertices - 2) + "/" + t + " " + std::to_string(vertices - 1) +
                "/-1 " + std::to_string(vertices) + "/1\n";
    }
    return text;
}

/// The 1-based numbers of the lines of the text that hold `piece`.
std::vector<uint64_t> linesHolding(const std::string& text, const std::string& piece) {
    std::vector<uint64_t> out;
    uint64_t line = 1;
    for (size_t at = 0; at < text.size(); ++line) {
        const size_t end = std::min(text.find('\n', at), text.size());
        if (text.substr(at, end - at).find(piece) != std::string::npos)
            out.push_back(line);
        at = end + 1;
    }
    return out;
}

TEST_F(LmImportThreadsTest, WhatAnObjDoesNotKeepIsToldAlikeOnThreads) {
    for (bool badTexture : {false, true}) {
        SCOPED_TRACE(badTexture ? "a texture index out of range" : "texture indices in range");
        const std::string text = objWithNotes(badTexture);
        ASSERT_GT(text.size(), size_t(5) << 20);
        // The warnings name the lines the text holds them at, counted here.
        const std::vector<uint64_t> curves = linesHolding(text, "curv 0"),
                                    unknown = linesHolding(text, "frob "),
                                    weight = linesHolding(text, "v 0 0 0 0.5"),
                                    texture = linesHolding(text, "/99999999 ");
        ASSERT_EQ(curves.size(), 81u);
        ASSERT_EQ(unknown.size(), 2u);
        ASSERT_EQ(weight.size(), 1u);
        ASSERT_EQ(texture.size(), badTexture ? 1u : 0u);
        std::vector<std::string> expected = {
            "OBJ: 81 lines hold curves or surfaces, which are not kept, the first line " +
                std::to_string(curves[0]) + " (\"curv\")",
            "OBJ: 2 lines hold unknown statements, which were passed over, the first line " +
                std::to_string(unknown[0]) + " (\"frob\")",
            "OBJ: line " + std::to_string(weight[0]) +
                " has values after x, y and z, which are not kept (\"v\")"};
        if (badTexture)
            expected.push_back("OBJ: line " + std::to_string(texture[0]) +
                               " has a texture index out of range (texture coordinates are not "
                               "kept; \"f\")");
        const std::string path = tempPath("notes.obj");
        writeFile(path, std::vector<uint8_t>(text.begin(), text.end()));
        KvLmObjImportParams params;
        params.setFeedbackForWarningCallback(keepObjWarning);
        for (unsigned threads : {kSerial, 1u, 3u, 8u}) {
            SCOPED_TRACE(threads);
            s_objWarnings.clear();
            std::string detail;
            EXPECT_EQ(importAll(path, params, threads, &detail).size(), 1u) << detail;
            EXPECT_EQ(s_objWarnings, expected);
        }
        std::remove(path.c_str());
    }
}

/// The text with the space after each line's key "v", "vn" or "f" made a tab.
std::string tabsAfterKeys(std::string text) {
    for (const char* key : {"\nv ", "\nvn ", "\nf "}) {
        const size_t n = std::strlen(key);
        for (size_t at = text.find(key); at != std::string::npos; at = text.find(key, at + n))
            text[at + n - 1] = '\t';
    }
    return text;
}

TEST_F(LmImportThreadsTest, ObjLinesReadAlikeWhicheverBlankFollowsTheirKey) {
    // Each text beside one of the same meaning read word by word: keys followed by a tab, or
    // without the lines whose keys only begin like "v", "vn" and "f" (which are no vertices,
    // normals or faces). The same scene, and the same detail, serially and on threads (a key
    // that ends the text is a vertex or face left out).
    const std::string head = "# keys\nv 0 0 0\nv 1 0 0\nv 0 1 0\nv 1 1 0\nvn 0 0 1\n";
    const std::string parts = objParts(11);
    struct Case {
        const char* name;
        std::string text;
        std::string alike;
        bool ok;
    };
    const Case cases[] = {
        {"keys that begin like the usual ones",
         head + "vt 5 5\nvp 1\nvnx 1 2 3\nfo 1 2 3\nf 1//1 2//1 3//1\n",
         head + "f 1//1 2//1 3//1\n", true},
        {"a face that ends the text", head + "f 1 4 2", tabsAfterKeys(head) + "f\t1 4 2", true},
        {"a key that ends the text", head + "f 1 4 2\nv ", tabsAfterKeys(head) + "f 1 4 2\nv\t",
         true},
        {"a key alone that ends the text", head + "f 1 4 2\nf", tabsAfterKeys(head) + "f 1 4 2\nf",
         true},
        {"many chunks", parts, tabsAfterKeys(parts), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NE(c.text, c.alike);
        // One path for both: an entity without a group is named after the file.
        const std::string path = tempPath("keys.obj");
        writeFile(path, std::vector<uint8_t>(c.alike.begin(), c.alike.end()));
        std::string wantDetail;
        const auto want = importAll(path, KvLmObjImportParams(), kSerial, &wantDetail);
        EXPECT_EQ(want.empty(), !c.ok) << wantDetail;
        writeFile(path, std::vector<uint8_t>(c.text.begin(), c.text.end()));
        for (unsigned threads : {kSerial, 1u, 4u}) {
            SCOPED_TRACE(threads);
            std::string detail;
            const auto got = importAll(path, KvLmObjImportParams(), threads, &detail);
            EXPECT_EQ(detail, wantDetail);
            expectSameEntities(got, want);
        }
        std::remove(path.c_str());
    }
}

TEST_F(LmImportThreadsTest, ObjVerticesAndNormalsBeyondAFloatAreLeftOutNamingTheirLine) {
    // A vertex or normal that is no finite float is left out, told at its line, after a few
    // lines and after many chunks, serially and on threads; the face after it is read.
    const std::string few = "v 0 0 0\nv 1 0 0\nv 0 1 0\nvn 0 0 1\nf 1//1 2//1 3//1\n";
    const std::string many = objParts(11);
    const std::string vertex =
        ": a vertex coordinate is not finite or lies outside the float range: the vertex was "
        "left out";
    const std::string normal =
        ": the normal is not finite or lies outside the float range and was left out";
    struct Case {
        const char* name;
        const char* line;
        const std::string& what;
    };
    const Case cases[] = {
        {"a vertex of nan", "v nan 0 0\n", vertex},
        {"a vertex past the float range", "v 0 1e39 0\n", vertex},
        {"a normal of inf", "vn 0 0 inf\n", normal},
        {"a normal of nan", "vn nan nan nan\n", normal},
        {"a normal past the float range", "vn -1e39 0 0\n", normal},
        {"a normal just past the float range", "vn 0 3.5e38 0\n", normal},
    };
    KvLmObjImportParams params;
    params.setFeedbackForWarningCallback(keepObjWarning);
    for (const Case& c : cases) {
        for (const std::string* before : {&few, &many}) {
            SCOPED_TRACE(std::string(c.name) + (before == &few ? ", after a few lines" : ", late"));
            const std::string text = *before + c.line + "f 1 2 3\n";
            const auto line = std::count(before->begin(), before->end(), '\n') + 1;
            const std::string path = tempPath("beyond-float.obj");
            writeFile(path, std::vector<uint8_t>(text.begin(), text.end()));
            std::vector<std::pair<std::string, Shell>> serial;
            for (unsigned threads : {kSerial, 1u, 4u}) {
                SCOPED_TRACE(threads);
                s_objWarnings.clear();
                std::string detail;
                const auto read = importAll(path, params, threads, &detail);
                EXPECT_EQ(detail, "");
                EXPECT_NE(std::find(s_objWarnings.begin(), s_objWarnings.end(),
                                    "OBJ: line " + std::to_string(line) + c.what),
                          s_objWarnings.end());
                if (threads == kSerial)
                    serial = read;
                else
                    expectSameEntities(read, serial);
            }
            ASSERT_FALSE(serial.empty());
            std::remove(path.c_str());
        }
    }
}

/// A number of random digits: a sign or none, 1 to `maxWhole` digits, and mostly a point with
/// up to `decimalsRange` - 4 digits after it.
std::string randomDecimal(std::mt19937_64& rng, int maxWhole, int decimalsRange) {
    std::string t = rng() % 3 ? "" : rng() % 2 ? "-" : "+";
    const int whole = 1 + int(rng() % unsigned(maxWhole));
    const int decimals = int(rng() % unsigned(decimalsRange)) - 3;
    for (int k = 0; k < whole; ++k)
        t += char('0' + rng() % 10);
    if (decimals >= 0) {
        t += '.';
        for (int k = 0; k < decimals; ++k)
            t += char('0' + rng() % 10);
    }
    return t;
}

/// A number next to the midpoint of two floats, where a double one step off rounds the float
/// the other way.
std::string nearFloatMidpoint(std::mt19937_64& rng) {
    const float f = float(int(rng() % 2000000) - 1000000) / 997.0f;
    const double mid = (double(f) + double(std::nextafter(f, 1e9f))) / 2;
    char text[40];
    std::snprintf(text, sizeof text, "%.16g", mid);
    return text;
}

TEST_F(LmImportThreadsTest, AsciiStlCoordinatesReadAsStrtofReadsThem) {
    // Coordinates of every length of digits, with signs, exponents and a point without digits
    // after it; decimals exactly halfway between two floats (ties go to the even one) and a
    // hair off it, where a number rounded to a double first could round the float the wrong
    // way: each the float strtof makes. Not welded: every corner is a vertex, in file order.
    std::mt19937_64 rng(21);
    const char* tails[] = {"", "", "e3", "E-2", "e+1"};
    std::vector<std::string> texts;
    std::string stl = "solid numbers\n";
    const int facets = 50000;
    for (int i = 0; i < facets * 9; ++i) {
        std::string t = randomDecimal(rng, 18, 24);
        if (i % 7 == 0)
            t += tails[rng() % 5];
        char text[48];
        if (i % 5 == 1) {
            // Exactly halfway: a float of [2^23, 2^24) and a half, or of [2^20, 2^21) and an
            // odd sixteenth.
            const uint32_t n = uint32_t(rng() % (1u << 20));
            if (rng() % 2)
                std::snprintf(text, sizeof text, "%u.5", (1u << 23) + n);
            else
                std::snprintf(text, sizeof text, "%.4f",
                              (1u << 20) + n + (2 * (rng() % 8) + 1) / 16.0);
            t = text;
        } else if (i % 5 == 3) {
            t = nearFloatMidpoint(rng);
        }
        if (i == 0)
            t = "16777217"; // 2^24 + 1
        if (i == 1)
            t = "-0";
        texts.push_back(t);
        if (i % 9 == 0)
            stl += "facet normal 0 0 1\n outer loop\n";
        stl += (i % 3 == 0 ? "  vertex " : " ") + t + (i % 3 == 2 ? "\n" : "");
        if (i % 9 == 8)
            stl += " endloop\nendfacet\n";
    }
    stl += "endsolid numbers\n";
    const std::string path = tempPath("numbers.stl");
    writeFile(path, std::vector<uint8_t>(stl.begin(), stl.end()));
    KvLmStlImportParams params;
    params.setUnifyDuplicatedVertices(false);
    params.setFixNormals(false);
    for (unsigned threads : {kSerial, 1u, 4u}) {
        SCOPED_TRACE(threads);
        const Shell shell = importShell(path, params, threads);
        ASSERT_EQ(shell.vertices.size(), size_t(facets) * 3);
        for (size_t i = 0; i < texts.size(); ++i) {
            const KvGePoint3d& p = shell.vertices[i / 3];
            const double got = i % 3 == 0 ? p.x : i % 3 == 1 ? p.y : p.z;
            ASSERT_EQ(got, double(std::strtof(texts[i].c_str(), nullptr))) << texts[i];
        }
    }
    std::remove(path.c_str());
}

TEST_F(LmImportThreadsTest, ObjNormalIndicesWrittenAsTheVertexIndexReadAsWritten) {
    // Twelve vertices "v i 0 0" and normals "vn i 1 0", then one face: each corner's vertex
    // gets the normal its text names, however much of the two indices' text is alike.
    struct Case {
        const char* name;
        const char* face;
        std::vector<std::pair<int, int>> corners; // vertex and normal, 1-based; empty: fails
        const char* detail;
    };
    const Case cases[] = {
        {"the same text", "f 1//1 2//2 3//3\n", {{1, 1}, {2, 2}, {3, 3}}, ""},
        {"a longer normal index", "f 1//12 2//2 3//3\n", {{1, 12}, {2, 2}, {3, 3}}, ""},
        {"a shorter normal index", "f 12//1 2//2 3//3\n", {{12, 1}, {2, 2}, {3, 3}}, ""},
        {"the vertex index and a digit", "f 1//11 2//2 3//3\n", {{1, 11}, {2, 2}, {3, 3}}, ""},
        {"negative indices", "f -1//-1 -2//-3 -3//-3\n", {{12, 12}, {11, 10}, {10, 10}}, ""},
        {"leading zeros", "f 01//1 2//02 003//003\n", {{1, 1}, {2, 2}, {3, 3}}, ""},
        {"eight digits",
         "f 00000001//00000001 00000002//00000012 3//3\n",
         {{1, 1}, {2, 12}, {3, 3}},
         ""},
        {"nine digits",
         "f 000000001//000000001 000000002//000000003 3//3\n",
         {{1, 1}, {2, 3}, {3, 3}},
         ""},
        {"texture indices", "f 1/5/1 2/2/2 3//3 4//4\n", {{1, 1}, {2, 2}, {3, 3}, {4, 4}}, ""},
        {"tabs and CR LF", "f 1//1\t2//2 3//3\r\n", {{1, 1}, {2, 2}, {3, 3}}, ""},
        {"the end of the file", "f 1//1 2//2 3//3", {{1, 1}, {2, 2}, {3, 3}}, ""},
        {"a letter after",
         "f 1//1x 2//2 3//3\n",
         {},
         "OBJ: nothing to draw: bad face index at line 25"},
        {"a slash after",
         "f 1//1/ 2//2 3//3\n",
         {},
         "OBJ: nothing to draw: bad face index at line 25"},
        {"out of range",
         "f 2//2 13//13 3//3\n",
         {},
         "OBJ: nothing to draw: face index out of range at line 25"},
    };
    std::string head;
    for (int i = 1; i <= 12; ++i)
        head += "v " + std::to_string(i) + " 0 0\nvn " + std::to_string(i) + " 1 0\n";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string text = head + c.face;
        const std::string path = tempPath("normal-indices.obj");
        writeFile(path, std::vector<uint8_t>(text.begin(), text.end()));
        std::string detail;
        const auto read = importAll(path, KvLmObjImportParams(), kSerial, &detail);
        std::remove(path.c_str());
        if (c.corners.empty()) {
            EXPECT_TRUE(read.empty());
            EXPECT_EQ(detail, c.detail);
            continue;
        }
        ASSERT_EQ(read.size(), 1u) << detail;
        const Shell& shell = read[0].second;
        ASSERT_EQ(shell.vertices.size(), c.corners.size());
        ASSERT_EQ(shell.normals.size(), c.corners.size());
        for (size_t k = 0; k < c.corners.size(); ++k) {
            EXPECT_EQ(shell.faces[k + 1], int32_t(k));
            EXPECT_EQ(shell.vertices[k], KvGePoint3d(c.corners[k].first, 0, 0));
            EXPECT_EQ(shell.normals[k], KvGeVector3d(c.corners[k].second, 1, 0));
        }
    }
}

TEST_F(LmImportThreadsTest, ObjCoordinatesReadAsFromCharsReadsThem) {
    // Vertex coordinates of every length of digits, around the limits of the short exact way
    // (19 digits, 2^53, 22 decimals) and beyond, with signs, exponents, a point without digits
    // after it: each the float of the double strtod makes. Faces use the vertices in file order.
    std::mt19937_64 rng(9);
    const char* tails[] = {"", "", "", "e3", "E-2", "e+1"};
    std::vector<std::string> texts;
    std::string obj;
    const int count = 150000;
    for (int i = 0; i < count * 3; ++i) {
        std::string t = randomDecimal(rng, 20, 26);
        if (i % 7 == 0)
            t += tails[rng() % 6];
        if (i % 5 == 1)
            t = nearFloatMidpoint(rng);
        if (i == 0)
            t = "9007199254740993"; // 2^53 + 1
        texts.push_back(t);
        obj += (i % 3 == 0 ? "v " : " ") + t + (i % 3 == 2 ? "\n" : "");
    }
    for (int f = 0; f < count / 3; ++f)
        obj += "f " + std::to_string(3 * f + 1) + " " + std::to_string(3 * f + 2) + " -" +
               std::to_string(count - 3 * f - 2) + "\n";
    const std::string path = tempPath("numbers.obj");
    writeFile(path, std::vector<uint8_t>(obj.begin(), obj.end()));
    for (unsigned threads : {kSerial, 1u, 4u}) {
        SCOPED_TRACE(threads);
        const Shell shell = importShell(path, KvLmObjImportParams(), threads);
        ASSERT_EQ(shell.vertices.size(), size_t(count));
        for (int i = 0; i < count; ++i)
            for (int d = 0; d < 3; ++d) {
                const std::string& t = texts[size_t(3 * i + d)];
                const double want = double(float(std::strtod(t.c_str(), nullptr)));
                const double got = d == 0   ? shell.vertices[size_t(i)].x
                                   : d == 1 ? shell.vertices[size_t(i)].y
                                            : shell.vertices[size_t(i)].z;
                // Exactly equal (the shell's points are offsets from a base: -0 reads +0).
                ASSERT_EQ(got, want) << t;
            }
    }
    std::remove(path.c_str());
}

/// CRC-32C bit by bit, the reference of the stream's checksums.
uint32_t referenceCrc32c(const uint8_t* p, size_t n) {
    uint32_t c = ~0u;
    for (size_t i = 0; i < n; ++i) {
        c ^= p[i];
        for (int k = 0; k < 8; ++k)
            c = c & 1 ? (c >> 1) ^ 0x82F63B78u : c >> 1;
    }
    return ~c;
}

TEST_F(LmImportThreadsTest, AStreamReadOnManyThreadsEqualsTheSerialRead) {
    // A scene stream whose shell lists are read in slices on several threads: the same shell,
    // checksums that are CRC-32C (computed here bit by bit), and the same fault for a damaged
    // byte in the middle of a list.
    const std::string stl = tempPath("threads-stream.stl");
    writeFile(stl, sharedCornerStl(700000, 5));
    const Shell imported = importShell(stl, KvLmStlImportParams(), kSerial);
    ASSERT_EQ(imported.faces.size(), 700000u * 4);
    const std::string path = tempPath("threads-stream.lsf");
    {
        int32_t result = -1;
        const KvLmDatabaseId db = import(stl, KvLmStlImportParams(), &result);
        ASSERT_FALSE(db.isNull());
        db.openObject()->writeFile(KvString::fromUtf8(path));
        kvLmGetFactory().removeDatabase(db);
    }
    std::remove(stl.c_str());

    const std::vector<uint8_t> bytes = LmTest::readFile(path);
    ASSERT_GT(bytes.size(), size_t(24));
    uint32_t stored;
    std::memcpy(&stored, bytes.data() + 20, 4);
    EXPECT_EQ(stored, referenceCrc32c(bytes.data(), 20)) << "header";
    size_t sections = 0;
    for (size_t at = 24; at + 16 <= bytes.size(); ++sections) {
        uint64_t length;
        std::memcpy(&length, bytes.data() + at + 8, 8);
        ASSERT_LE(at + 16 + length + 4, bytes.size());
        std::memcpy(&stored, bytes.data() + at + 16 + length, 4);
        EXPECT_EQ(stored, referenceCrc32c(bytes.data() + at + 16, size_t(length)))
            << "section at byte " << at;
        at += 16 + size_t(length) + 4;
    }
    EXPECT_GE(sections, 2u);

    auto readShell = [](const std::string& file, unsigned threads, int32_t& result,
                        std::string& detail) {
        const ThreadLimit limit(threads);
        result = -1;
        const KvLmDatabaseId db =
            kvLmGetFactory().readFile(KvString::fromUtf8(file), true, false, &result);
        detail = kvLmGetLastResultDetail().toUtf8();
        return takeShell(db);
    };
    for (unsigned threads : {1u, 4u}) {
        SCOPED_TRACE(threads);
        int32_t result;
        std::string detail;
        const Shell read = readShell(path, threads, result, detail);
        ASSERT_EQ(result, KvLmResult::kOk) << detail;
        ASSERT_EQ(read.vertices, imported.vertices);
        ASSERT_EQ(read.faces, imported.faces);
    }

    std::vector<uint8_t> damaged = bytes;
    damaged[damaged.size() / 2] ^= 0x10;
    const std::string bad = tempPath("threads-stream-bad.lsf");
    writeFile(bad, damaged);
    std::string serialDetail;
    for (unsigned threads : {1u, 4u}) {
        SCOPED_TRACE(threads);
        int32_t result;
        std::string detail;
        EXPECT_TRUE(readShell(bad, threads, result, detail).faces.empty());
        EXPECT_EQ(result, KvLmResult::kChecksumMismatch) << detail;
        if (threads == 1)
            serialDetail = detail;
        else
            EXPECT_EQ(detail, serialDetail);
    }
    std::remove(path.c_str());
    std::remove(bad.c_str());
}

} // namespace
