// The STL and OBJ importers: content, options and the table of malformed files.
#include "../../support/KeptWarnings.h"
#include "LmTestUtil.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace {

using namespace LmTest;

// Writes small STL and OBJ files or takes fixtures, imports them, and checks the resulting shells,
// result codes, warnings and details. The fixture class adds onlyShell to the toolkit test base
// for files that give one entity. Warning cases go through importWarnedBothWays, which imports a
// file once ignoring and once aborting, with KeptWarnings holding the texts between callback and
// check. entitiesOf turns a whole import into text, so two spellings of one file can be compared
// as strings. Many refusals are also checked against a databaseCount taken before the import.
class LmImportTest : public ToolkitTest {
protected:
    /// The single shell of a single-entity import.
    static KvLmShellDataPtr onlyShell(const KvLmDatabaseId& db) {
        // Follows the first model, first entity and first geometry without looking for others, so
        // the id must be of a successful import.
        KvLmModelPtr model = db.openObject()->getModelsIterator().current().openObject();
        KvLmEntityPtr e = model->getFirstEntity().openObject();
        return e->getGeometriesIterator().current().openAsShell();
    }
};

// One cube is imported under three option sets. Its 12 triangles have 3 corners each, so 36
// vertices stay when nothing is merged and 8 remain when equal corners are unified. The number of
// faces stays 12 throughout, since merging touches vertices only.
TEST_F(LmImportTest, BinaryStlOptionsShapeTheShell) {
    const std::string path = tempPath("cube.stl");
    writeFile(path, binaryStl(cubeTriangles(), 12));
    struct Case {
        const char* name;
        bool unify, fix, vertexNormals;
        int vertices;
    };
    const Case cases[] = {{"unified", true, false, false, 8},
                          {"not unified", false, false, false, 36},
                          {"vertex normals", true, false, true, 8}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KvLmStlImportParams params;
        params.setUnifyDuplicatedVertices(c.unify);
        params.setFixNormals(c.fix);
        params.setCalcNormalsAtVertices(c.vertexNormals);
        // The low byte is the first component: 0x00332211 comes back as KvLmColorDef(0x11, 0x22,
        // 0x33) below.
        params.setDefaultColor(0x00332211);
        int32_t result = -1;
        KvLmDatabaseId db = import(path, params, &result);
        ASSERT_EQ(result, 0);
        KvLmShellDataPtr shell = onlyShell(db);
        ASSERT_TRUE(shell);
        EXPECT_EQ(shell->numVertices(), c.vertices);
        EXPECT_EQ(shell->numFaces(), 12);
        EXPECT_EQ(shell->numTriangles(), 12);
        EXPECT_EQ(shell->hasVertexNormals(), c.vertexNormals);
        if (c.vertexNormals) {
            // The corner (1,1,1) normal points out along the diagonal.
            const std::vector<KvGePoint3d> v = shell->getVertices();
            for (int i = 0; i < shell->numVertices(); ++i)
                if (v[size_t(i)] == KvGePoint3d(1, 1, 1)) {
                    const KvGeVector3d n = shell->getVertexNormals(i, 1)[0];
                    // A unit vector along the diagonal has components of about 0.577. A plain face
                    // normal fails one of the two checks: (0,0,1) has an x of 0, and (1,0,0) has x
                    // and z apart.
                    EXPECT_GT(n.x, 0.5);
                    EXPECT_NEAR(n.x, n.z, 1e-9);
                }
        }
        KvLmEntityPtr e = shell->getParentEntity().openObject();
        EXPECT_EQ(e->getColor(KvLm::kAll), KvLmColorDef(0x11, 0x22, 0x33));
        // Every import leaves a device with an active view showing the model.
        KvLmGsDevicePtr dev = db.openObject()->getDevicesIterator().current().openObject();
        ASSERT_TRUE(dev);
        KvLmGsViewPtr view = dev->getActiveView().openObject();
        ASSERT_TRUE(view);
        EXPECT_EQ(view->numModels(), 1);
    }
    std::remove(path.c_str());
}

// The corners (0,0,0), (0,1,0), (1,0,0) give the cross product (0,1,0) x (1,0,0) = (0,0,-1),
// against the stored (0,0,1). With the option the importer must reverse the winding; without it
// the order of the file stays.
TEST_F(LmImportTest, FixNormalsTurnsTrianglesToTheirStoredNormal) {
    // One triangle wound clockwise seen from +z, stored normal +z.
    std::vector<uint8_t> bytes = binaryStl({0, 0, 0, 0, 1, 0, 1, 0, 0}, 1);
    const float up[3] = {0, 0, 1};
    // Byte 84 follows the 80-byte header and the 4-byte count; the first 12 bytes of a triangle
    // record are its normal as three floats.
    std::memcpy(bytes.data() + 84, up, 12);
    const std::string path = tempPath("flip.stl");
    writeFile(path, bytes);
    for (bool fix : {false, true}) {
        SCOPED_TRACE(fix ? "fixed" : "as stored");
        KvLmStlImportParams params;
        params.setFixNormals(fix);
        int32_t result = -1;
        KvLmShellDataPtr shell = onlyShell(import(path, params, &result));
        ASSERT_TRUE(shell);
        const std::vector<KvGePoint3d> v = shell->getVertices();
        const std::vector<int32_t> f = shell->getFaceList();
        // The corner indices start at f[1], behind the entry that opens the face, so the normal is
        // (second - first) x (third - first).
        const KvGeVector3d n =
            (v[size_t(f[2])] - v[size_t(f[1])]).crossProduct(v[size_t(f[3])] - v[size_t(f[1])]);
        // One check for both passes: z is negative as stored and positive when fixed.
        EXPECT_EQ(n.z > 0, fix);
    }
    std::remove(path.c_str());
}

// Default parameters merge the ASCII cube's corners to 8, as the unified binary case does. The OBJ
// must give one entity for each group, named after it.
TEST_F(LmImportTest, AsciiStlAndObjGroupsWithMaterials) {
    int32_t result = -1;
    KvLmDatabaseId stl = import(dataPath("pass-cube-ascii.stl"), KvLmStlImportParams(), &result);
    ASSERT_EQ(result, 0);
    KvLmShellDataPtr shell = onlyShell(stl);
    EXPECT_EQ(shell->numVertices(), 8);
    EXPECT_EQ(shell->numTriangles(), 12);
    EXPECT_EQ(shell->getParentEntity().openObject()->getName(), KvString(u"cube"));
    // The device the import makes has a background to show (the viewer keeps a device's own).
    KvLmGsDeviceIterator devices = stl.openObject()->getDevicesIterator();
    ASSERT_FALSE(devices.done());
    EXPECT_EQ(devices.current().openObject()->getBackgroundColor(), 0xFFFFFFu);

    KvLmObjImportParams params;
    params.setCalculateNormals(true);
    KvLmDatabaseId obj = import(dataPath("pass-groups.obj"), params, &result);
    // Its "usemtl none" names no material of the library: told, and left uncoloured.
    ASSERT_EQ(result, KvLmResult::kSuccessWithWarnings);
    KvLmModelPtr model = obj.openObject()->getModelsIterator().current().openObject();
    EXPECT_EQ(model->getName(), KvString(u"pass-groups"));
    struct Expect {
        const char16_t* name;
        int triangles;
        KvLmColorDef color;
    };
    // 2 + 2 + 8 triangles make up the 12 of a cube. The default KvLmColorDef stands for a group
    // that got no material.
    const Expect expect[] = {{u"bottom", 2, KvLmColorDef(255, 0, 0)},
                             {u"top", 2, KvLmColorDef(0, 0, 255)},
                             {u"sides", 8, KvLmColorDef()}};
    // The iterator advances in step with the table, so the entities must come in the table's
    // order.
    KvLmEntityIterator it = model->getEntitiesIterator();
    for (const Expect& e : expect) {
        SCOPED_TRACE(KvString(e.name).toUtf8());
        ASSERT_FALSE(it.done());
        KvLmEntityPtr ent = it.current().openObject();
        EXPECT_EQ(ent->getName(), KvString(e.name));
        KvLmGeometryDataId g = ent->getGeometriesIterator().current();
        KvLmShellDataPtr s = g.openAsShell();
        EXPECT_EQ(s->numTriangles(), e.triangles);
        EXPECT_EQ(s->getColor(KvLm::kAll), e.color);
        EXPECT_TRUE(s->hasVertexNormals()); // from the file (sides) or calculated
        it.step();
    }
    KvGeExtents3d ext;
    ASSERT_EQ(model->getExtents(ext), 0);
    EXPECT_EQ(ext.minPoint(), KvGePoint3d(0, 0, 0));
    EXPECT_EQ(ext.maxPoint(), KvGePoint3d(1, 1, 1));
}

// Imports `path` with its warnings ignored, then aborting on them: each time one warning that
// holds every piece of `says`. The aborted import leaves no database; the other one's is handed
// to `check` and removed after.
void importWarnedBothWays(const std::string& path, KvLmBaseImportParams& params,
                          const std::vector<const char*>& says,
                          const std::function<void(const KvLmDatabaseId&)>& check) {
    // KeptWarnings is reached through static calls, so its state is shared by the whole program:
    // each pass starts it afresh and the end of the function stops it. The callback stays set in
    // the caller's params after the return.
    params.setFeedbackForWarningCallback(KeptWarnings::keep);
    for (bool abort : {false, true}) {
        SCOPED_TRACE(abort ? "abort" : "ignore");
        KeptWarnings::start(abort);
        const size_t before = databaseCount();
        int32_t result = -1;
        const KvLmDatabaseId db = import(path, params, &result);
        const std::vector<std::string>& warnings = KeptWarnings::texts();
        EXPECT_EQ(warnings.size(), 1u);
        // An empty list is mapped to npos, so a missing warning fails the expectation instead of
        // indexing warnings[0].
        for (const char* piece : says)
            EXPECT_NE(warnings.empty() ? std::string::npos : warnings[0].find(piece),
                      std::string::npos)
                << piece;
        if (abort) {
            EXPECT_TRUE(db.isNull());
            EXPECT_EQ(result, KvLmResult::kAborted);
            EXPECT_EQ(databaseCount(), before);
            continue;
        }
        EXPECT_FALSE(db.isNull());
        EXPECT_EQ(result, KvLmResult::kSuccessWithWarnings);
        // The failure is already recorded above; check would open the database, so a null id must
        // not reach it.
        if (db.isNull())
            continue;
        check(db);
        kvLmGetFactory().removeDatabase(db);
    }
    KeptWarnings::stop();
}

TEST_F(LmImportTest, MissingMaterialLibraryWarnsAndMayAbort) {
    KvLmObjImportParams params;
    importWarnedBothWays(dataPath("pass-missing-mtl.obj"), params, {"does-not-exist.mtl"},
                         [](const KvLmDatabaseId&) {});
}

// Each bad file must give its own result code, a null id and an unchanged number of databases. The
// table tells apart files that are empty or too short (kTruncated), numbers that are not finite or
// text that breaks off (kBadGeometry), face indices that point at no vertex (kIndexOutOfRange) and
// a file that can't be opened.
TEST_F(LmImportTest, MalformedFilesGiveTheirErrorAndLeaveNothing) {
    // Generated variants of a valid binary cube.
    const std::vector<float> cube = cubeTriangles();
    std::vector<float> nanCube = cube;
    // A triangle is nine floats, x y z for each corner, so index 4 is the y of the first
    // triangle's second corner.
    nanCube[4] = std::numeric_limits<float>::quiet_NaN();
    const std::vector<uint8_t> nanStl = binaryStl(nanCube, 12);
    writeFile(tempPath("nan.stl"), nanStl);
    writeFile(tempPath("short.stl"), {1, 2, 3});

    struct Case {
        const char* name;
        std::string path;
        int32_t result;
    };
    const Case cases[] = {
        {"empty stl", dataPath("fail-empty.stl"), KvLmResult::kTruncated},
        {"empty obj", dataPath("fail-empty.obj"), KvLmResult::kTruncated},
        {"binary stl shorter than its header", tempPath("short.stl"), KvLmResult::kTruncated},
        {"NaN coordinate in binary stl", tempPath("nan.stl"), KvLmResult::kBadGeometry},
        {"infinite coordinate in ascii stl", dataPath("fail-nan-ascii.stl"),
         KvLmResult::kBadGeometry},
        {"truncated ascii stl", dataPath("fail-truncated-ascii.stl"), KvLmResult::kBadGeometry},
        {"NaN coordinate in obj", dataPath("fail-nan.obj"), KvLmResult::kBadGeometry},
        {"obj face index out of range", dataPath("fail-index-out-of-range.obj"),
         KvLmResult::kIndexOutOfRange},
        {"obj negative face index before the first vertex", dataPath("fail-negative-index.obj"),
         KvLmResult::kIndexOutOfRange},
        {"obj face index 0", dataPath("fail-zero-index.obj"), KvLmResult::kIndexOutOfRange},
        {"missing file", dataPath("no-such-file.stl"), KvLmResult::kCantOpenFile},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const size_t before = databaseCount();
        int32_t result = -1;
        // The base parameters name no format, so the importer is picked from the path's suffix.
        KvLmBaseImportParams params;
        KvLmDatabaseId db = import(c.path, params, &result);
        EXPECT_TRUE(db.isNull());
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(databaseCount(), before);
    }
    for (const char* n : {"nan.stl", "short.stl"})
        std::remove(tempPath(n).c_str());
}

// Underflow must end as 0 and overflow as kBadGeometry in both readers. The limits are those of
// float: 1e-46 lies below its smallest denormal of about 1.4e-45, and 1e39 lies above its largest
// value of about 3.4e38, although a double holds both.
TEST_F(LmImportTest, CoordinatesTooSmallForTheirTypeReadAsZeroTooLargeOnesAreRefused) {
    // The third corner's z in an ASCII STL and an OBJ.
    const std::string stlPath = tempPath("tiny.stl");
    const std::string objPath = tempPath("tiny.obj");
    // This is 1e-401 written without an exponent, below even a double's denormals, so a reader has
    // to keep the scale over 400 digits.
    const std::string manyZeros = "0." + std::string(400, '0') + "1";
    struct Case {
        const char* name;
        std::string z;
        bool stlReads, objReads;
    };
    const Case cases[] = {
        {"below a float's denormals", "1e-46", true, true},
        {"negative, below a float's", "-1e-50", true, true},
        {"below a double's", "1e-400", true, true},
        {"400 zeros after the point", manyZeros, true, true},
        {"an exponent of twenty digits", "1e-99999999999999999999", true, true},
        {"above a float's range", "1e39", false, false},
        {"above a double's range", "1e400", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string stl = "solid t\nfacet normal 0 0 1\nouter loop\nvertex 0 0 0\n"
                                "vertex 1 0 0\nvertex 0 1 " +
                                c.z + "\nendloop\nendfacet\nendsolid t\n";
        const std::string obj = "v 0 0 0\nv 1 0 0\nv 0 1 " + c.z + "\nf 1 2 3\n";
        writeFile(stlPath, std::vector<uint8_t>(stl.begin(), stl.end()));
        writeFile(objPath, std::vector<uint8_t>(obj.begin(), obj.end()));
        for (const auto& [path, reads] : {std::pair{stlPath, c.stlReads}, {objPath, c.objReads}}) {
            SCOPED_TRACE(path);
            int32_t result = -1;
            KvLmBaseImportParams params;
            KvLmDatabaseId db = import(path, params, &result);
            if (!reads) {
                EXPECT_TRUE(db.isNull());
                EXPECT_EQ(result, KvLmResult::kBadGeometry);
                continue;
            }
            ASSERT_EQ(result, 0);
            const std::vector<KvGePoint3d> v = onlyShell(db)->getVertices();
            ASSERT_EQ(v.size(), 3u);
            // strtod gives 0 for values below a double's range, and the cast to float takes 1e-46
            // and -1e-50 to zero; -0.0 compares equal to 0.0, so the sign doesn't matter.
            const double z = std::strtod(c.z.c_str(), nullptr);
            EXPECT_EQ(v[2].z, double(float(z))) << "both keep floats";
        }
    }
    std::remove(stlPath.c_str());
    std::remove(objPath.c_str());
}

// The number of whole triangles comes from the size, (size - 84) / 50, and the count at byte 80
// only leads to a warning when it differs. Each case names the triangles that must arrive and the
// pieces the one warning must hold.
TEST_F(LmImportTest, ABinaryStlWhoseCountDisagreesWithItsSizeIsReadAsItsSizeSaysWithAWarning) {
    // Eight unit cubes side by side along x: 96 triangles.
    std::vector<float> cubes;
    for (int k = 0; k < 8; ++k) {
        std::vector<float> cube = cubeTriangles();
        // Steps over x only. Shifts of 2 * k put the cubes at 0 to 1, 2 to 3 and so on up to 14 to
        // 15, which is where the maxX of 15 comes from.
        for (size_t i = 0; i < cube.size(); i += 3)
            cube[i] += float(2 * k);
        cubes.insert(cubes.end(), cube.begin(), cube.end());
    }
    std::vector<uint8_t> partOfOneMore = binaryStl(cubeTriangles(), 12);
    // 12 triangles take 84 + 12 * 50 = 684 bytes. Without the last 30, 654 remain: (654 - 84) / 50
    // = 11 triangles and 20 bytes left over, as the warning must say.
    partOfOneMore.resize(partOfOneMore.size() - 30);
    std::vector<uint8_t> solidHeader = binaryStl(cubeTriangles(), 5);
    // An ASCII STL also begins with solid, so this word alone must not send a binary file to the
    // text reader.
    std::memcpy(solidHeader.data(), "solid cube", 10);
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        int triangles;
        double maxX;
        std::vector<const char*> says; // pieces of the one warning
    };
    const Case cases[] = {
        {"9 announced, 96 present",
         binaryStl(cubes, 9),
         96,
         15,
         {"9 triangles announced", "holds 96"}},
        {"none announced", binaryStl(cubes, 0), 96, 15, {"0 triangles announced", "holds 96"}},
        {"more announced than present",
         binaryStl(cubeTriangles(), 1000000),
         12,
         1,
         {"1000000 triangles announced", "holds 12: 12 read"}},
        {"a part of a triangle after the last",
         partOfOneMore,
         11,
         1,
         {"12 triangles announced", "holds 11", "the 20 bytes after the last left out"}},
        {"a header that begins with solid",
         solidHeader,
         12,
         1,
         {"5 triangles announced", "holds 12"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = tempPath("miscounted.stl");
        writeFile(path, c.bytes);
        KvLmStlImportParams params;
        importWarnedBothWays(path, params, c.says, [&](const KvLmDatabaseId& db) {
            EXPECT_EQ(onlyShell(db)->numTriangles(), c.triangles);
            KvGeExtents3d ext;
            ASSERT_EQ(db.openObject()->getModelsIterator().current().openObject()->getExtents(ext),
                      0);
            EXPECT_EQ(ext.minPoint(), KvGePoint3d(0, 0, 0));
            // For the eight cubes this shows that the last one was read too: stopping at the 9
            // announced triangles would end at x = 1.
            EXPECT_EQ(ext.maxPoint(), KvGePoint3d(c.maxX, 1, 1));
        });
        std::remove(path.c_str());
    }
}

// When the count disagrees with the size, the content decides. Text or a corner that isn't finite
// means the file is refused as no STL, and no miscount warning is raised for it.
TEST_F(LmImportTest, TextAndNonFiniteDataWhoseCountDisagreesAreNotAnStlFile) {
    // 834 bytes of prose: a count at byte 80 of " (an" and room for 15 "triangles".
    std::string prose;
    while (prose.size() < 834)
        prose += "Notes on the bracket, written by hand (and not an STL at all).\n";
    prose.resize(834);
    // 312 bytes, well over the 84 of a header, with two-byte and three-byte characters and control
    // characters, which a test for printable ASCII alone would not take for text.
    const std::string umlauts = "Gr\xc3\xbc\xc3\x9f" + std::string(300, 'e') + "\r\n\t\xe2\x82\xac";
    // 16 bytes: the text check must win here over kTruncated, which the three bytes 1, 2, 3 of the
    // malformed files get.
    const std::string shortText = "just a few words";
    // A binary cube announcing 5 of its 12 triangles, its third triangle's corner a NaN.
    std::vector<float> cube = cubeTriangles();
    // Index 22 is the y of the second corner of the triangle with index 2. The message counts from
    // 1 and calls it triangle 3.
    cube[2 * 9 + 4] = std::numeric_limits<float>::quiet_NaN();
    std::vector<float> infinite = cubeTriangles();
    infinite[0] = std::numeric_limits<float>::infinity();
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        const char* says;
    };
    auto bytesOf = [](const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); };
    const Case cases[] = {
        {"ASCII prose", bytesOf(prose), "not an STL file: it is text"},
        {"UTF-8 text with line ends and tabs", bytesOf(umlauts), "not an STL file: it is text"},
        {"text shorter than a binary header", bytesOf(shortText), "not an STL file: it is text"},
        {"a NaN corner in the third triangle", binaryStl(cube, 5),
         "not an STL file: 5 triangles announced at byte 80 disagree with the size, and "
         "triangle 3 holds a corner that is not a finite number"},
        {"an infinite corner in the first triangle", binaryStl(infinite, 40), "triangle 1 holds"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = tempPath("not-stl.stl");
        writeFile(path, c.bytes);
        KvLmStlImportParams params;
        params.setFeedbackForWarningCallback(KeptWarnings::keep);
        KeptWarnings::start(false);
        const size_t before = databaseCount();
        int32_t result = -1;
        EXPECT_TRUE(import(path, params, &result).isNull());
        EXPECT_EQ(result, KvLmResult::kBadGeometry);
        EXPECT_NE(lastImportDetail().toUtf8().find(c.says), std::string::npos)
            << lastImportDetail().toUtf8();
        EXPECT_TRUE(KeptWarnings::texts().empty());
        EXPECT_EQ(databaseCount(), before);
        std::remove(path.c_str());
    }
    KeptWarnings::stop();
}

/// The bytes this process has read through system calls so far.
uint64_t bytesRead() {
    // Linux's account of this process. Its rchar line counts the bytes returned by read calls,
    // also those served from the page cache, so reading a cached file again counts too. Where the
    // file can't be opened the function returns 0.
    std::FILE* f = std::fopen("/proc/self/io", "r");
    unsigned long long n = 0;
    if (f) {
        char key[32];
        // Each turn takes one key and its value, so n holds the rchar value when the key matches.
        // The width 31 leaves room in key for the closing zero.
        while (std::fscanf(f, "%31s %llu", key, &n) == 2 && std::strcmp(key, "rchar:") != 0)
            ;
        std::fclose(f);
    }
    return n;
}

// Refusals that must come early: during each import in the table the process may read less than 1
// MiB, whether the file has 5 KB or 3 GB. The expected texts show how far the zeros are looked at:
// to byte 65536, or to the end of a shorter file.
TEST_F(LmImportTest, FilesOfZerosAndBinaryTextAreRefusedAfterTheirFirstBlock) {
    // A sparse file of 3 GB costs no disk; its reading must not cost 3 GB either.
    const std::string sparseStl = tempPath("sparse.stl"), sparseObj = tempPath("sparse.obj");
    for (const std::string& path : {sparseStl, sparseObj}) {
        // An empty file first, then truncate stretches it: the added range is a hole that reads as
        // zeros.
        writeFile(path, {});
        // off_t(3) widens before the shift, since 3 << 30 is 3,221,225,472 and does not fit a
        // 32-bit int.
        ASSERT_EQ(::truncate(path.c_str(), off_t(3) << 30), 0);
    }
    // The same with a count that fits the size exactly: 60,000,000 triangles of zeros.
    const std::string countedSparse = tempPath("counted-sparse.stl");
    std::vector<uint8_t> header(84, 0);
    const uint32_t sixtyMillion = 60000000;
    std::memcpy(header.data() + 80, &sixtyMillion, 4);
    writeFile(countedSparse, header);
    // 84 + 50 * 60,000,000 = 3,000,000,084 bytes, so the count and the size agree and only the
    // content can give the file away.
    ASSERT_EQ(::truncate(countedSparse.c_str(), off_t(84) + off_t(50) * sixtyMillion), 0);
    const std::string zeros = tempPath("zeros.stl"), shortOne = tempPath("no-triangle.stl");
    // 5000 zeros announce 0 triangles but have room for (5000 - 84) / 50 = 98 whole ones, which
    // must not be read with a mere warning.
    writeFile(zeros, std::vector<uint8_t>(5000, 0));
    // 100 triangles of zeros behind a count of 100.
    const std::string countedZeros = tempPath("counted-zeros.stl");
    std::vector<uint8_t> hundred(84 + 100 * 50, 0);
    hundred[80] = 100;
    writeFile(countedZeros, hundred);
    std::vector<uint8_t> noTriangle = binaryStl(cubeTriangles(), 3);
    // 30 bytes after the header are less than one record of 50, while the count still says 3.
    noTriangle.resize(84 + 30);
    writeFile(shortOne, noTriangle);
    const std::string nulObj = tempPath("nul.obj");
    // The zero byte is added as a char, since a string built from a C literal would end at it. The
    // three v lines take 8 bytes each, which puts it at byte 24.
    const std::string obj = std::string("v 0 0 0\nv 1 0 0\nv 0 1 0\n") + '\0' + "\nf 1 2 3\n";
    writeFile(nulObj, std::vector<uint8_t>(obj.begin(), obj.end()));
    struct Case {
        const char* name;
        std::string path;
        int32_t result;
        const char* says;
    };
    const Case cases[] = {
        {"5 KB of zeros as STL", zeros, KvLmResult::kBadGeometry, "only zeros"},
        {"a sparse STL of 3 GB", sparseStl, KvLmResult::kBadGeometry, "only zeros"},
        {"a sparse STL of 3 GB whose count fits its size", countedSparse, KvLmResult::kBadGeometry,
         "60000000 triangles announced at byte 80, and bytes 84 to 65536 hold only zeros"},
        {"100 triangles of zeros whose count fits the size", countedZeros, KvLmResult::kBadGeometry,
         "100 triangles announced at byte 80, and bytes 84 to 5084 hold only zeros"},
        {"a sparse OBJ of 3 GB", sparseObj, KvLmResult::kBadGeometry, "byte 0 is a zero byte"},
        {"an OBJ with a zero byte", nulObj, KvLmResult::kBadGeometry, "byte 24 is a zero byte"},
        {"a binary STL that holds no whole triangle", shortOne, KvLmResult::kTruncated,
         "3 triangles announced at byte 80, the file holds none"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const size_t before = databaseCount();
        // Read just before the import and again right after it, as anything else the process reads
        // in between counts as well.
        const uint64_t read = bytesRead();
        int32_t result = -1;
        KvLmBaseImportParams params;
        EXPECT_TRUE(import(c.path, params, &result).isNull());
        EXPECT_LT(bytesRead() - read, uint64_t(1) << 20);
        EXPECT_EQ(result, c.result);
        EXPECT_NE(lastImportDetail().toUtf8().find(c.says), std::string::npos)
            << lastImportDetail().toUtf8();
        EXPECT_EQ(databaseCount(), before);
    }
    for (const std::string& path :
         {sparseStl, sparseObj, countedSparse, zeros, countedZeros, shortOne, nulObj})
        std::remove(path.c_str());
}

// Each name has a suffix that leads to an importer, so the refusal has to come from the kind of
// the file. Had an importer opened a FIFO first, the test would hang instead of failing.
TEST_F(LmImportTest, SpecialFilesAreRefusedBeforeAnyRead) {
    // A FIFO without a writer would block an open for ever; folders and devices are no files.
    const std::string dir = tempPath("special");
    std::filesystem::create_directories(dir + "/folder.stl");
    ASSERT_EQ(::mkfifo((dir + "/fifo.stl").c_str(), 0600), 0);
    ASSERT_EQ(::mkfifo((dir + "/fifo.obj").c_str(), 0600), 0);
    // The kind must be taken from what the link leads to: /dev/zero is a device that gives zeros
    // without end.
    std::filesystem::create_symlink("/dev/zero", dir + "/zero.obj");
    for (const char* name : {"folder.stl", "fifo.stl", "fifo.obj", "zero.obj"}) {
        SCOPED_TRACE(name);
        int32_t result = -1;
        KvLmBaseImportParams params;
        EXPECT_TRUE(import(dir + "/" + name, params, &result).isNull());
        EXPECT_EQ(result, KvLmResult::kCantOpenFile);
        EXPECT_NE(lastImportDetail().toUtf8().find("it is a"), std::string::npos)
            << lastImportDetail().toUtf8();
    }
    std::filesystem::remove_all(dir);
}

// Each library name goes into the same one-triangle OBJ, overwritten for each case. In the table
// only the absent file is "not found"; the folders, the FIFO and the empty name "can't be read".
TEST_F(LmImportTest, AMaterialLibraryThatCannotBeReadIsAWarning) {
    // Names that are folders (its own, ".", "..", none) or a FIFO lose the colours only, with one
    // warning; answered with an abort, it leaves no database.
    const std::string dir = tempPath("mtl");
    std::filesystem::create_directories(dir + "/lib");
    ASSERT_EQ(::mkfifo((dir + "/pipe.mtl").c_str(), 0600), 0);
    struct Case {
        const char* name;
        const char* lib;
        const char* says;
    };
    const Case cases[] = {
        {"its own folder", "lib", "can't be read"}, {"dot", ".", "can't be read"},
        {"dot dot", "..", "can't be read"},         {"no name", "", "can't be read"},
        {"a FIFO", "pipe.mtl", "can't be read"},    {"missing", "none.mtl", "not found"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string obj = dir + "/model.obj";
        const std::string text =
            std::string("mtllib ") + c.lib + "\nv 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n";
        writeFile(obj, std::vector<uint8_t>(text.begin(), text.end()));
        KvLmObjImportParams params;
        importWarnedBothWays(obj, params, {c.says}, [](const KvLmDatabaseId&) {});
    }
    std::filesystem::remove_all(dir);
}

TEST_F(LmImportTest, ErrorsSayWhereReadingStopped) {
    std::vector<float> nanCube = cubeTriangles();
    // Index 31 falls into the triangle with index 3, whose record starts at 84 + 3 * 50 = 234.
    // This message counts triangles from 0, unlike the one for a file whose count disagrees with
    // its size.
    nanCube[9 * 3 + 4] = std::numeric_limits<float>::infinity(); // triangle 3
    writeFile(tempPath("where.stl"), binaryStl(nanCube, 12));
    const std::string badObj = "v 0 0 0\nv 1 0 0\nv 0 1 0\n\nf 1 2 9\n";
    writeFile(tempPath("where.obj"), std::vector<uint8_t>(badObj.begin(), badObj.end()));
    struct Case {
        const char* name;
        std::string path;
        const char* where;
    };
    const Case cases[] = {
        {"binary stl: the byte offset", tempPath("where.stl"), "triangle 3 at byte 234"},
        {"ascii stl: the line", dataPath("fail-nan-ascii.stl"), "at line "},
        {"obj: the line", tempPath("where.obj"), "at line 5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int32_t result = -1;
        KvLmBaseImportParams params;
        EXPECT_TRUE(import(c.path, params, &result).isNull());
        EXPECT_NE(lastImportDetail().toUtf8().find(c.where), std::string::npos)
            << lastImportDetail().toUtf8();
    }
    // A success leaves no detail behind.
    int32_t result = -1;
    KvLmBaseImportParams params;
    // Comes right after three refusals, so a detail kept from the last one would show.
    EXPECT_FALSE(import(dataPath("pass-cube-ascii.stl"), params, &result).isNull());
    EXPECT_TRUE(lastImportDetail().isEmpty());
    std::remove(tempPath("where.stl").c_str());
    std::remove(tempPath("where.obj").c_str());
}

// The flag is set before the first import of each file, so the reader must give up with kAborted
// and leave no database. Clearing it then lets the same params object import the same file, which
// shows that the flag is read through the pointer and not copied when it is set.
TEST_F(LmImportTest, ASetCancelFlagStopsTheReadersAndLeavesNothing) {
    // Files long enough for the readers to look at the flag on their way.
    std::vector<float> many;
    // Nine running numbers for each triangle, up to 629,999, which a float holds exactly. The
    // three corners lie on one line, and such flat triangles still import with result 0.
    for (int i = 0; i < 70000; ++i)
        for (int k = 0; k < 9; ++k)
            many.push_back(float(i * 9 + k));
    writeFile(tempPath("long.stl"), binaryStl(many, 70000));
    std::string ascii = "solid s\n", obj = "v 0 0 0\nv 1 0 0\nv 0 1 0\n";
    for (int i = 0; i < 20000; ++i)
        ascii += "facet normal 0 0 1\nouter loop\nvertex 0 0 0\nvertex 1 0 0\nvertex 0 1 0\n"
                 "endloop\nendfacet\n";
    ascii += "endsolid s\n";
    for (int i = 0; i < 70000; ++i)
        obj += "f 1 2 3\n";
    writeFile(tempPath("long-ascii.stl"), std::vector<uint8_t>(ascii.begin(), ascii.end()));
    writeFile(tempPath("long.obj"), std::vector<uint8_t>(obj.begin(), obj.end()));
    std::atomic<bool> cancel{true};
    for (const char* name : {"long.stl", "long-ascii.stl", "long.obj"}) {
        SCOPED_TRACE(name);
        KvLmStlImportParams stl;
        KvLmObjImportParams objParams;
        // Both arms are base lvalues, so the reference binds to the chosen object itself and no
        // sliced copy is made. Without the cast the two parameter types have no common one.
        KvLmBaseImportParams& params = std::string(name).ends_with(".obj")
                                           ? static_cast<KvLmBaseImportParams&>(objParams)
                                           : stl;
        params.setCancelFlag(&cancel);
        EXPECT_TRUE(params.isCancelled());
        const size_t before = databaseCount();
        int32_t result = -1;
        EXPECT_TRUE(import(tempPath(name), params, &result).isNull());
        EXPECT_EQ(result, KvLmResult::kAborted);
        EXPECT_EQ(databaseCount(), before);
        // Without the flag the same file imports.
        cancel = false;
        EXPECT_FALSE(import(tempPath(name), params, &result).isNull());
        EXPECT_EQ(result, 0);
        cancel = true;
        std::remove(tempPath(name).c_str());
    }
}

TEST_F(LmImportTest, StlAndObjPlaceWhatTheyReadByTheirTransform) {
    const std::string stl = tempPath("placed.stl");
    writeFile(stl, binaryStl(cubeTriangles(), 12));
    const std::string obj = tempPath("placed.obj");
    const std::string text =
        "v 0 0 0\nv 1 0 0\nv 0 1 0\nvn 0 0 1\nvn 0 0 1\nvn 0 0 1\nf 1//1 2//2 3//3\n";
    writeFile(obj, std::vector<uint8_t>(text.begin(), text.end()));
    // With the turn set in the next line, m takes (x, y, z) to (10 - y, 20 + x, 30 + z). The unit
    // cube then spans x 9 to 10 and y 20 to 21, so its lowest corner is (9, 20, 30); the
    // triangle's corner (0, 1, 0) goes there too.
    KvGeMatrix3d m = KvGeMatrix3d::translation(KvGeVector3d(10, 20, 30));
    m(0, 0) = 0, m(0, 1) = -1, m(1, 0) = 1, m(1, 1) = 0; // a quarter turn about z
    // The least x, y and z are taken apart, so the result need not be a vertex of the shell. at(0)
    // throws on an empty list.
    const auto lowest = [](const std::vector<KvGePoint3d>& v) {
        KvGePoint3d lo = v.at(0);
        for (const KvGePoint3d& p : v)
            lo = KvGePoint3d(std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z));
        return lo;
    };
    for (bool placed : {false, true}) {
        SCOPED_TRACE(placed ? "placed" : "identity");
        KvLmStlImportParams s;
        KvLmObjImportParams o;
        if (placed) {
            s.setAppendTransform(m);
            o.setAppendTransform(m);
        }
        int32_t result = -1;
        KvLmShellDataPtr cube = onlyShell(import(stl, s, &result));
        ASSERT_EQ(result, 0);
        const KvGePoint3d c = lowest(cube->getVertices());
        EXPECT_EQ(c, placed ? KvGePoint3d(9, 20, 30) : KvGePoint3d(0, 0, 0));
        KvLmShellDataPtr tri = onlyShell(import(obj, o, &result));
        ASSERT_EQ(result, 0);
        EXPECT_EQ(lowest(tri->getVertices()),
                  placed ? KvGePoint3d(9, 20, 30) : KvGePoint3d(0, 0, 0));
        ASSERT_TRUE(tri->hasVertexNormals());
        // A turn about z leaves (0,0,1) as it is. If the translation were added, the normal would
        // be (10, 20, 31), with a z of about 0.81 after scaling to length 1.
        EXPECT_NEAR(tri->getVertexNormals(0, 1)[0].z, 1.0, 1e-9) << "normals turn with the shape";
    }
    std::remove(stl.c_str());
    std::remove(obj.c_str());
}

/// The entities of an import (names, and each shell's vertices and face list) as text, or the
/// detail of its failure; the database is removed.
std::string entitiesOf(const std::string& path, const KvLmBaseImportParams& params) {
    // The code enters the text only for a refusal, so a read with warnings and one without give
    // equal text when their entities are equal.
    int32_t result = -1;
    const KvLmDatabaseId db = import(path, params, &result);
    if (db.isNull())
        return "refused " + std::to_string(result) + ": " + lastImportDetail().toUtf8();
    std::string t;
    KvLmModelPtr model = db.openObject()->getModelsIterator().current().openObject();
    for (KvLmEntityIterator e = model->getEntitiesIterator(); !e.done(); e.step()) {
        KvLmEntityPtr ent = e.current().openObject();
        t += "entity " + ent->getName().toUtf8() + ":";
        for (KvLmGeometryIterator g = ent->getGeometriesIterator(); !g.done(); g.step())
            if (KvLmShellDataPtr sh = g.current().openAsShell()) {
                // std::to_string writes six decimals, so equal texts mean equal coordinates to
                // that precision. The order of vertices and the face lists are part of the
                // comparison.
                for (const KvGePoint3d& q : sh->getVertices())
                    t += " " + std::to_string(q.x) + "," + std::to_string(q.y) + "," +
                         std::to_string(q.z);
                t += " faces";
                for (int32_t f : sh->getFaceList())
                    t += " " + std::to_string(f);
            }
        t += "\n";
    }
    kvLmGetFactory().removeDatabase(db);
    return t;
}

/// The text with each ASCII STL keyword written `as` does ("upper", or "title" for a capital
/// and small letters).
std::string keywordsIn(std::string text, const std::string& as) {
    // The long words come first. Were "solid" changed before "endsolid", the latter would have
    // become "endSOLID" and never be found. In the title form "endsolid" turns into "Endsolid" and
    // then, when "solid" has its turn, into "EndSolid".
    for (const char* word : {"endsolid", "endfacet", "endloop", "facet", "normal", "outer", "loop",
                             "vertex", "solid"}) {
        std::string to = word;
        for (size_t i = 0; i < to.size(); ++i)
            if (as == "upper" || i == 0)
                to[i] = char(to[i] - 'a' + 'A');
        // The search goes on from the replaced word, which now begins with a capital and can't
        // match again, so the loop ends. Solid names are searched as well, so they must hold no
        // keyword.
        for (size_t at = text.find(word); at != std::string::npos; at = text.find(word, at))
            text.replace(at, to.size(), to);
    }
    return text;
}

TEST_F(LmImportTest, AsciiStlKeywordsInAnyCaseAndAByteOrderMarkReadAsThePlainFile) {
    // The fixture, and a file of two solids long enough to be read in chunks on threads.
    const std::vector<uint8_t> cube = readFile(dataPath("pass-cube-ascii.stl"));
    const std::string small(cube.begin(), cube.end());
    std::string big = "solid first\n";
    for (int i = 0; i < 45000; ++i)
        big += "facet normal 0 0 1\nouter loop\nvertex " + std::to_string(i) + " 0 0\nvertex " +
               std::to_string(i + 1) + " 0 0\nvertex " + std::to_string(i) +
               " 1 0\nendloop\nendfacet\n";
    big += "endsolid first\n" + small;
    // Keeps the file above 4 MiB if the facet text is ever made shorter; 45000 facets of about 98
    // bytes give about 4.4 million.
    ASSERT_GT(big.size(), size_t(4) << 20);
    // A braced list needs one element type, and &big is a pointer to a non-const string.
    for (const std::string* plain : {&small, static_cast<const std::string*>(&big)}) {
        SCOPED_TRACE(plain == &small ? "a cube" : "read in chunks");
        const std::string path = tempPath("forms.stl");
        writeFile(path, std::vector<uint8_t>(plain->begin(), plain->end()));
        const std::string want = entitiesOf(path, KvLmStlImportParams());
        // Without this, a refusal of the plain file would compare equal to the same refusal of its
        // variants.
        ASSERT_EQ(want.compare(0, 7, "entity "), 0) << want;
        const std::string bom = "\xEF\xBB\xBF";
        const std::pair<const char*, std::string> forms[] = {
            {"a byte-order mark", bom + *plain},
            {"keywords in capitals", keywordsIn(*plain, "upper")},
            {"keywords with a capital", keywordsIn(*plain, "title")},
            {"both", bom + keywordsIn(*plain, "upper")},
        };
        for (const auto& [name, text] : forms) {
            SCOPED_TRACE(name);
            writeFile(path, std::vector<uint8_t>(text.begin(), text.end()));
            EXPECT_EQ(entitiesOf(path, KvLmStlImportParams()), want);
        }
        std::remove(path.c_str());
    }
}

TEST_F(LmImportTest, AnStlWithoutTrianglesIsRefusedAndASolidWithoutFacetsAddsNoEntity) {
    const std::vector<uint8_t> cube = readFile(dataPath("pass-cube-ascii.stl"));
    const std::string nothing = "refused 74: STL: the file holds no triangles: nothing to draw";
    // 80 spaces and a count of 0, exactly 84 bytes: count and size agree, so nothing but the lack
    // of triangles speaks against the file.
    std::vector<uint8_t> noTriangles(84, ' ');
    std::fill(noTriangles.begin() + 80, noTriangles.end(), 0);
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        std::string entities;
    };
    auto text = [](const std::string& t) { return std::vector<uint8_t>(t.begin(), t.end()); };
    const std::string cubeText(cube.begin(), cube.end());
    const Case cases[] = {
        {"an empty solid", text("solid nothing\nendsolid nothing\n"), nothing},
        {"empty solids", text("solid a\nendsolid a\nsolid\nendsolid\n"), nothing},
        {"a binary file of no triangles", noTriangles, nothing},
        {"an empty solid before a cube", text("solid nothing\nendsolid nothing\n" + cubeText),
         "cube"},
        {"an empty solid after a cube", text(cubeText + "solid nothing\nendsolid nothing\n"),
         "cube"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = tempPath("empty.stl");
        writeFile(path, c.bytes);
        const size_t before = databaseCount();
        const std::string got = entitiesOf(path, KvLmStlImportParams());
        if (c.entities == nothing) {
            EXPECT_EQ(got, nothing);
            EXPECT_EQ(databaseCount(), before);
        } else {
            EXPECT_EQ(got.substr(0, got.find(':')), "entity " + c.entities);
            // entitiesOf ends each entity with one line break, so 1 means that the empty solid
            // added none.
            EXPECT_EQ(std::count(got.begin(), got.end(), '\n'), 1) << got;
        }
        std::remove(path.c_str());
    }
}

TEST_F(LmImportTest, AMalformedAsciiStlFacetIsLeftOutWithItsLineAndTheRestRead) {
    // Two good facets around a third written wrong: the file reads as the two alone, with one
    // warning naming the faulty line (the facet starts at line 9).
    auto facet = [](const std::string& x) {
        return "facet normal 0 0 1\nouter loop\nvertex " + x + " 0 0\nvertex " + x +
               ".5 0 0\nvertex " + x + " 1 0\nendloop\nendfacet\n";
    };
    const std::string head = "solid s\n" + facet("1");
    const std::string tail = facet("3") + "endsolid s\n";
    const std::string wrongVertex = "facet normal 0 0 1\nouter loop\nvertex 0 0 x\n";
    struct Case {
        const char* name;
        std::string bad; // between the two good facets
        std::string tail;
        const char* warning;
    };
    const Case cases[] = {
        {"a vertex that is no number",
         wrongVertex + "vertex 1 0 0\nvertex 0 1 0\nendloop\nendfacet\n", tail,
         "STL: line 11: bad vertex: the facet was left out"},
        {"a normal of two numbers",
         "facet normal 0 0\nouter loop\nvertex 0 0 0\nendloop\nendfacet\n", tail,
         "STL: line 10: bad facet normal: the facet was left out"},
        {"no outer loop",
         "facet normal 0 0 1\nvertex 0 0 0\nvertex 1 0 0\nvertex 0 1 0\n"
         "endloop\nendfacet\n",
         tail, "STL: line 10: \"outer loop\" expected: the facet was left out"},
        {"an infinite corner",
         "facet normal 0 0 1\nouter loop\nvertex inf 0 0\n"
         "vertex 1 0 0\nvertex 0 1 0\nendloop\nendfacet\n",
         tail, "STL: line 11: coordinate is not a finite number: the facet was left out"},
        {"two corners, then the next facet",
         "facet normal 0 0 1\nouter loop\nvertex 0 0 0\n"
         "vertex 1 0 0\nendloop\n",
         tail, "STL: line 13: bad vertex: the facet was left out"},
        {"a stray word", "junk\n", tail, "STL: line 9: \"facet\" expected: the facet was left out"},
        {"a facet cut off by endsolid", wrongVertex,
         "endsolid s\nsolid t\n" + facet("3") + "endsolid t\n",
         "STL: line 11: bad vertex: the facet was left out"},
        {"two faults", wrongVertex + "endfacet\n" + wrongVertex + "endfacet\n", tail,
         "STL: 2 facets were malformed and left out, the first at line 11 (bad vertex)"},
        {"the file ends inside the solid", "", facet("3"),
         "STL: the file ends inside a solid, after line 15, without \"endsolid\": the facets "
         "before it are kept"},
    };
    const std::string path = tempPath("skip.stl");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The same file without the faulty text (the truncated one keeps its facets).
        std::string without = head + c.tail;
        // Only the case that ends inside the solid lacks this line; it is measured against the
        // same two facets, properly closed.
        if (without.find("endsolid s\n") == std::string::npos)
            without += "endsolid s\n";
        writeFile(path, std::vector<uint8_t>(without.begin(), without.end()));
        const std::string want = entitiesOf(path, KvLmStlImportParams());
        ASSERT_EQ(want.compare(0, 7, "entity "), 0) << want;
        const std::string text = head + c.bad + c.tail;
        writeFile(path, std::vector<uint8_t>(text.begin(), text.end()));
        KvLmStlImportParams params;
        importWarnedBothWays(path, params, {c.warning}, [&](const KvLmDatabaseId&) {});
        // Reads the faulty file, still in place, once more and without a callback: the warning
        // then goes unanswered and the good facets must arrive all the same.
        EXPECT_EQ(entitiesOf(path, KvLmStlImportParams()), want);
    }
    // Only faulty facets: refused with the first reason.
    const std::string none = "solid s\n" + wrongVertex + "endfacet\nendsolid s\n";
    writeFile(path, std::vector<uint8_t>(none.begin(), none.end()));
    EXPECT_EQ(entitiesOf(path, KvLmStlImportParams()),
              "refused 74: STL: nothing to draw: bad vertex at line 4");
    std::remove(path.c_str());
}

} // namespace
