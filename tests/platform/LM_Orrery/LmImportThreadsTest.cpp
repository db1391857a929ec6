// The importers on several threads: the same shells as the serial readers, vertex by vertex, and
// the same first error.
#include "LmImportThreads.h"
#include "LmTestUtil.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>

namespace {

using namespace LmTest;

/// Sets the importers' thread count for the scope's life.
class ThreadLimit {
public:
    explicit ThreadLimit(unsigned threads) { LmImport::setImportThreadLimit(threads); }
    ~ThreadLimit() { LmImport::setImportThreadLimit(0); }
};

struct Shell {
    std::vector<KvGePoint3d> vertices;
    std::vector<int32_t> faces;
};

class LmImportThreadsTest : public ::testing::Test {
protected:
    void SetUp() override { kvLmInitialize(); }
    void TearDown() override { kvLmUninitialize(); }

    /// The shell an import on `threads` threads makes, or the error detail.
    static Shell importShell(const std::string& path, const KvLmBaseImportParams& params,
                             unsigned threads, std::string* detail = nullptr) {
        const ThreadLimit limit(threads);
        int32_t result = -1;
        const KvLmDatabaseId db = import(path, params, &result);
        Shell out;
        if (detail)
            *detail = kvLmGetLastResultDetail().toUtf8();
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

TEST_F(LmImportThreadsTest, ABinaryStlReadOnManyThreadsEqualsTheSerialRead) {
    const std::string path = tempPath("threads.stl");
    writeFile(path, sharedCornerStl(150000, 7));
    struct Case {
        const char* name;
        bool unify, fix;
    };
    const Case cases[] = {{"welded, normals fixed", true, true},
                          {"welded, as stored", true, false},
                          {"not welded", false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KvLmStlImportParams params;
        params.setUnifyDuplicatedVertices(c.unify);
        params.setFixNormals(c.fix);
        const Shell serial = importShell(path, params, 1);
        ASSERT_EQ(serial.faces.size(), 150000u * 4);
        if (c.unify)
            EXPECT_LT(serial.vertices.size(), 150000u * 3);
        for (unsigned threads : {2u, 3u, 8u}) {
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
    std::remove(path.c_str());
}

TEST_F(LmImportThreadsTest, TheFirstBadTriangleIsReportedOnAnyNumberOfThreads) {
    std::vector<uint8_t> bytes = sharedCornerStl(100000, 3);
    const float inf = std::numeric_limits<float>::infinity();
    for (uint32_t t : {90000u, 61234u, 99999u})
        std::memcpy(bytes.data() + 84 + size_t(t) * 50 + 12 + 4 * (t % 9), &inf, 4);
    const std::string path = tempPath("threads-bad.stl");
    writeFile(path, bytes);
    for (unsigned threads : {1u, 4u}) {
        SCOPED_TRACE(threads);
        std::string detail;
        EXPECT_TRUE(importShell(path, KvLmStlImportParams(), threads, &detail).faces.empty());
        EXPECT_NE(detail.find("triangle 61234 at byte 3061784 "), std::string::npos) << detail;
    }
    std::remove(path.c_str());
}

} // namespace
