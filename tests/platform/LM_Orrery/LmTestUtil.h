// Helpers of the toolkit tests: fixture paths, files written on the fly, imports.
#pragma once

#include "../../support/ImportOrCode.h"

#include <LM_Orrery/LM_Orrery.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace LmTest {

inline std::string dataPath(const std::string& name) {
    const char* root = std::getenv("KESTREL_TEST_DATA");
    return std::string(root ? root : KESTREL_TEST_DATA_DIR) + "/LM_Orrery/" + name;
}

inline std::string tempPath(const std::string& name) {
    const char* dir = std::getenv("TMPDIR");
    return std::string(dir ? dir : "/tmp") + "/lmtest-" + std::to_string(::getpid()) + "-" + name;
}

inline void writeFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return;
    if (!bytes.empty())
        std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
}

inline std::vector<uint8_t> readFile(const std::string& path) {
    std::vector<uint8_t> out;
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f)
        return out;
    std::fseek(f, 0, SEEK_END);
    out.resize(size_t(std::ftell(f)));
    std::fseek(f, 0, SEEK_SET);
    if (!out.empty() && std::fread(out.data(), 1, out.size(), f) != out.size())
        out.clear();
    std::fclose(f);
    return out;
}

/// A binary STL of the given triangles (each 9 floats), with zero normals.
inline std::vector<uint8_t> binaryStl(const std::vector<float>& tris, uint32_t announced) {
    std::vector<uint8_t> out(84, ' ');
    std::memcpy(out.data() + 80, &announced, 4);
    for (size_t t = 0; t + 9 <= tris.size(); t += 9) {
        const float n[3] = {0, 0, 0};
        const size_t at = out.size();
        out.resize(at + 50, 0);
        std::memcpy(out.data() + at, n, 12);
        std::memcpy(out.data() + at + 12, &tris[t], 36);
    }
    return out;
}

/// The 12 triangles of the unit cube, wound outwards.
inline std::vector<float> cubeTriangles() {
    const float v[8][3] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0},
                           {0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}};
    const int t[12][3] = {{0, 2, 1}, {0, 3, 2}, {4, 5, 6}, {4, 6, 7}, {0, 1, 5}, {0, 5, 4},
                          {1, 2, 6}, {1, 6, 5}, {2, 3, 7}, {2, 7, 6}, {3, 0, 4}, {3, 4, 7}};
    std::vector<float> out;
    for (auto& tri : t)
        for (int i : tri)
            out.insert(out.end(), v[i], v[i] + 3);
    return out;
}

/// The detail of the last failure of import() on this thread (empty after a success).
inline KvString& lastImportDetail() {
    thread_local KvString t_detail;
    return t_detail;
}

/// Imports the file with a copy of the parameters: the database, or the null id with *result
/// the failure's code (see importOrCode).
inline KvLmDatabaseId import(const std::string& path, const KvLmBaseImportParams& proto,
                             int32_t* result) {
    std::unique_ptr<KvLmBaseImportParams> p(proto.clone());
    p->setFilePath(KvString::fromUtf8(path));
    return importOrCode(*p, result, &lastImportDetail());
}

/// A point source over a list of points; optionally throws when it reaches `failAt`.
class ListSource : public KvPointCloudDataSource {
public:
    explicit ListSource(std::vector<KvSourcePoint> pts, long failAt = -1)
        : m_points(std::move(pts))
        , m_failAt(failAt) {}
    uint64_t pointCount() const override { return m_points.size(); }
    int32_t constructionValue() const override { return 2; }
    KvSourcePointIteratorPtr createPointIterator() override {
        struct It : KvSourcePointIterator {
            const ListSource* src = nullptr;
            size_t i = 0;
            void rewindPoints() override { i = 0; }
            bool isExhausted() const override { return i >= src->m_points.size(); }
            bool readNextPoint(KvSourcePoint& p) override {
                if (long(i) == src->m_failAt)
                    throw KvError_InvalidIndex();
                p = src->m_points[i++];
                return true;
            }
        };
        auto* it = new It();
        it->src = this;
        return KvSourcePointIteratorPtr(it);
    }
    std::vector<KvSourcePoint> m_points;
    long m_failAt;
};

/// Blocks B0 ... B<levels - 1> of `db`, each inserting the next `fanOut` times (inserts i0, i1,
/// ...), the last holding a line: B0, whose every insert reaches fanOut^(levels - 1) lines.
inline KvLmBlockId appendFanOutBlocks(KvLmDatabase& db, int levels, int fanOut) {
    KvLmBlockId next;
    for (int i = levels - 1; i >= 0; --i) {
        KvLmBlockId b = db.createBlock(KvString::format(u"B%d", i));
        if (next.isNull()) {
            const KvGePoint3d pts[] = {{0, 0, 0}, {1, 1, 0}};
            b.openObject(1)->appendEntity(u"e").openObject(1)->appendPolyline(2, pts);
        } else {
            for (int k = 0; k < fanOut; ++k)
                b.openObject(1)->appendInsert(KvString::format(u"i%d", k), next);
        }
        next = b;
    }
    return next;
}

inline size_t databaseCount() {
    return kvLmGetFactory().getDatabasesIterator().count();
}

/// A test with the toolkit initialised that removes every database it left at the end.
class ToolkitTest : public ::testing::Test {
protected:
    void SetUp() override { kvLmInitialize(); }
    void TearDown() override {
        for (KvLmDatabaseIterator it = kvLmGetFactory().getDatabasesIterator(); !it.done();
             it.step())
            kvLmGetFactory().removeDatabase(it.current());
        kvLmUninitialize();
    }
};

} // namespace LmTest
