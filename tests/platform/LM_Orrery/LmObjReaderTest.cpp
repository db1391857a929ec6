// The OBJ importer: the forms real files use read as the plain ones (empty trailing slots,
// continued lines, keywords in capitals, byte-order marks); what is malformed is left out and
// told; points, lines and vertex colours are kept; vertices at one position are welded for
// shading. It tells what it does not keep or leaves out, each warning naming the line (the first
// and the count where many).
#include "../../support/KeptWarnings.h"
#include "LmTestUtil.h"
#include "gs/LmGsShellCache.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using namespace LmTest;

// Writes small OBJ texts to a temporary folder, imports them and compares what comes out. Scenes
// are flattened to text, so two files can be compared as strings, and a test says what a form
// means by giving a plain file beside it. Warnings go through the process-wide KeptWarnings list,
// which is started afresh right before an import and read after it. The shading tests go one step
// further: they parse the scene text back into points and triangles and compute normals from it.
// The database an import makes is removed before its helper returns.
class LmObjReaderTest : public ToolkitTest {
protected:
    /// Imports the OBJ text (with a material library "m.mtl" of `mtl` when given) and returns
    /// the warnings in order; `color` gets the colour of the first shell.
    std::vector<std::string> warningsOf(const std::string& obj, const std::string& mtl,
                                        KvLmColorDef* color = nullptr) {
        // A folder of its own: the library is found by its name beside the file.
        const std::string dir = tempPath("obj-notes");
        // The folder is made anew and removed at the end, so an m.mtl written for one case cannot
        // be found by the next one that passes no library.
        std::filesystem::create_directories(dir);
        const std::string path = dir + "/notes.obj";
        writeFile(path, std::vector<uint8_t>(obj.begin(), obj.end()));
        if (!mtl.empty())
            writeFile(dir + "/m.mtl", std::vector<uint8_t>(mtl.begin(), mtl.end()));
        KvLmObjImportParams params;
        params.setFeedbackForWarningCallback(KeptWarnings::keep);
        // Must come after the previous case's warnings were read and before the import, so that
        // the list holds this import's warnings alone.
        KeptWarnings::start(false);
        int32_t result = -1;
        const KvLmDatabaseId db = import(path, params, &result);
        EXPECT_FALSE(db.isNull());
        // The result code has to follow from the warnings: kOk with none, kSuccessWithWarnings
        // with one or more. Every caller gets this check without asking for it.
        EXPECT_EQ(result, KeptWarnings::texts().empty() ? KvLmResult::kOk
                                                        : KvLmResult::kSuccessWithWarnings);
        if (!db.isNull()) {
            // Only for texts whose first geometry is a shell: the result of openAsShell is used
            // without a check. The pointers opened here end with this block, before the database
            // is removed, and the colour leaves as a value.
            if (color) {
                KvLmModelPtr model = db.openObject()->getModelsIterator().current().openObject();
                KvLmEntityPtr e = model->getFirstEntity().openObject();
                *color = e->getGeometriesIterator().current().openAsShell()->getColor(KvLm::kAll);
            }
            kvLmGetFactory().removeDatabase(db);
        }
        std::filesystem::remove_all(dir);
        return KeptWarnings::texts();
    }

    /// What an import of an OBJ text (with the library "m.mtl" of `mtl` when given) made: its
    /// result, detail and warnings, and its scene as text (entities, each geometry with its
    /// points, faces, normals and colours).
    struct Scene {
        int32_t result = -1;
        std::string detail;
        std::vector<std::string> warnings;
        std::string text;
    };
    // Unlike warningsOf it expects nothing of the result, so it also serves imports that are
    // refused: the text then stays empty and the result and detail say why. The file's name
    // matters, since elements outside a group come out in an entity called "scene".
    static Scene sceneOf(const std::string& obj, const std::string& mtl = std::string(),
                         const KvLmObjImportParams& params = KvLmObjImportParams()) {
        const std::string dir = tempPath("obj-scene");
        std::filesystem::create_directories(dir);
        const std::string path = dir + "/scene.obj";
        writeFile(path, std::vector<uint8_t>(obj.begin(), obj.end()));
        if (!mtl.empty())
            writeFile(dir + "/m.mtl", std::vector<uint8_t>(mtl.begin(), mtl.end()));
        // A copy, because the caller's parameters are const. The warning callback is replaced even
        // if the caller had set one, as the returned warnings depend on it.
        KvLmObjImportParams p = params;
        p.setFeedbackForWarningCallback(KeptWarnings::keep);
        KeptWarnings::start(false);
        Scene out;
        const KvLmDatabaseId db = import(path, p, &out.result);
        out.detail = lastImportDetail().toUtf8();
        out.warnings = KeptWarnings::texts();
        if (!db.isNull()) {
            // The scene is turned into text while the database still exists; nothing in the
            // returned struct refers to it afterwards.
            out.text = describe(db);
            kvLmGetFactory().removeDatabase(db);
        }
        std::filesystem::remove_all(dir);
        return out;
    }
    /// A text beside one of the same meaning, and the warnings the text gives.
    struct Alike {
        const char* name;
        std::string text;
        std::string plain;
        std::vector<std::string> warnings;
    };
    /// Each case's text reads as its plain one: the same scene, its warnings (and a result that
    /// says whether there are any).
    static void expectAlike(const std::vector<Alike>& cases, const std::string& mtl = {}) {
        // Both texts get the same library, which counts only for texts that name it with mtllib.
        // Warnings of the plain text are not compared, so a plain text that warns would go
        // unnoticed here.
        for (const Alike& c : cases) {
            SCOPED_TRACE(c.name);
            const Scene got = sceneOf(c.text, mtl), want = sceneOf(c.plain, mtl);
            // Two refused imports would both have an empty scene and pass as alike, so the plain
            // one must have drawn something. A failure here leaves the function, and the cases
            // after it do not run.
            ASSERT_FALSE(want.text.empty()) << want.detail;
            EXPECT_EQ(got.result,
                      c.warnings.empty() ? KvLmResult::kOk : KvLmResult::kSuccessWithWarnings)
                << got.detail;
            EXPECT_EQ(got.text, want.text);
            EXPECT_EQ(got.warnings, c.warnings);
        }
    }
    // Reads the first model only and takes for granted that there is one. The exact wording and
    // spacing are relied on elsewhere: tests search for pieces such as "Shell colour " and "
    // faces", and cornerNormals parses the text again, so a change of format has to be made in
    // those places too.
    static std::string describe(const KvLmDatabaseId& db) {
        std::string t;
        char buf[128];
        auto point = [&](const KvGePoint3d& q) {
            // Nine significant digits are enough to tell any two different floats apart, so equal
            // text means equal coordinates at float precision. Three such numbers stay far below
            // the 128 bytes of the buffer.
            std::snprintf(buf, sizeof buf, " (%.9g %.9g %.9g)", q.x, q.y, q.z);
            t += buf;
        };
        KvLmModelPtr model = db.openObject()->getModelsIterator().current().openObject();
        for (KvLmEntityIterator e = model->getEntitiesIterator(); !e.done(); e.step()) {
            KvLmEntityPtr ent = e.current().openObject();
            t += "entity " + ent->getName().toUtf8() + "\n";
            for (KvLmGeometryIterator g = ent->getGeometriesIterator(); !g.done(); g.step()) {
                t += "  " + KvString(KvLmGeometryType::name(g.current().getType())).toUtf8();
                // Eight hexadecimal digits of the packed colour; a geometry without a colour of
                // its own shows 00000000, which the tests for points and lines expect.
                std::snprintf(buf, sizeof buf, " colour %08x:",
                              g.current().openObject()->getColor(KvLm::kAll).packed());
                t += buf;
                if (KvLmShellDataPtr sh = g.current().openAsShell()) {
                    for (const KvGePoint3d& q : sh->getVertices())
                        point(q);
                    t += " faces";
                    // The list is written as the shell holds it: a count, then that many vertex
                    // indices from 0. One triangle gives "3 0 1 2", where the OBJ text said "f 1 2
                    // 3".
                    for (int32_t f : sh->getFaceList())
                        t += " " + std::to_string(f);
                    if (sh->hasVertexNormals()) {
                        t += " normals";
                        for (const KvGeVector3d& n : sh->getVertexNormals(0, sh->numVertices()))
                            point(KvGePoint3d(n.x, n.y, n.z));
                    }
                    // The packed value is written whole, so a vertex set to black (0x1000000) can
                    // be told from one with no colour (0).
                    if (sh->hasVertexColors()) {
                        t += " colours";
                        for (const KvLmRGBColorDef& c : sh->getVertexColors(0, sh->numVertices()))
                            t += " " + std::to_string(c.packed());
                    }
                } else if (KvLmPolylineDataPtr pl = g.current().openAsPolyline()) {
                    for (const KvGePoint3d& q : pl->getPoints())
                        point(q);
                } else if (KvLmPointCloudDataPtr pc = g.current().openAsPointCloud()) {
                    for (const KvGePoint3d& q : pc->getPoints(0, pc->numPoints()))
                        point(q);
                    if (pc->hasColors()) {
                        t += " colours";
                        // Only the three colour bytes are kept, red lowest: pure red is 255 and
                        // pure blue 16711680. The top byte is dropped here, unlike for shells, and
                        // the expected values of the colour test differ accordingly.
                        for (uint32_t c : pc->getColors(0, pc->numPoints()))
                            t += " " + std::to_string(c & 0xFFFFFF);
                    }
                }
                t += "\n";
            }
        }
        return t;
    }
};

const char* const kTriangle = "v 0 0 0\nv 1 0 0\nv 0 1 0\n";

// The same format describe uses for a geometry's colour, so the result can be searched for in a
// scene text.
std::string hex(uint32_t v) {
    char text[16];
    std::snprintf(text, sizeof text, "%08x", v);
    return text;
}

TEST_F(LmObjReaderTest, WhatIsNotKeptIsToldByLine) {
    struct Case {
        const char* name;
        std::string obj;
        std::vector<std::string> warnings;
    };
    const Case cases[] = {
        {"a curve",
         std::string(kTriangle) + "curv 0 1 1 2\nf 1 2 3\n",
         {"OBJ: line 4 holds a \"curv\" statement: curves and surfaces are not kept"}},
        {"a curve and a surface, beside points",
         std::string(kTriangle) + "f 1 2 3\np 1\ncstype bspline\ncurv 0 1 1 2\n"
                                  "surf 0 1 0 1 1 2 3\nend\n",
         {"OBJ: 4 lines hold curves or surfaces, which are not kept, the first line 6 "
          "(\"cstype\")"}},
        {"an unknown statement",
         std::string(kTriangle) + "f 1 2 3\nfoo bar\n",
         {"OBJ: line 5 holds the unknown statement \"foo\", which was passed over"}},
        {"unknown statements: the count and the first",
         "bar\n" + std::string(kTriangle) + "f 1 2 3\nbaz\nbar\n",
         {"OBJ: 3 lines hold unknown statements, which were passed over, the first line 1 "
          "(\"bar\")"}},
        {"vertex weights",
         std::string("v 0 0 0 1\nv 1 0 0\nv 0 1 0 0.5\nf 1 2 3\n"),
         {"OBJ: 2 lines have values after x, y and z, which are not kept, the first line 1 "
          "(\"v\")"}},
        {"a normal with a fourth value",
         std::string(kTriangle) + "vn 0 0 1 9\nf 1//1 2//1 3//1\n",
         {"OBJ: line 4 has values after x, y and z, which are not kept (\"vn\")"}},
        {"a texture index past the coordinates",
         std::string(kTriangle) + "vt 0 0\nf 1/1 2/2 3/1\n",
         {"OBJ: line 5 has a texture index out of range (texture coordinates are not kept; "
          "\"f\")"}},
        {"texture indices on two faces, one line each",
         std::string(kTriangle) + "f 1/1 2/2 3/3\nvt 0 0\nf 1/-2 2/0 3/1\n",
         {"OBJ: 2 faces have texture indices out of range (texture coordinates are not kept), "
          "the first line 4 (\"f\")"}},
        {"a material no library defines",
         std::string(kTriangle) + "usemtl stone\nf 1 2 3\n",
         {"OBJ: line 4 uses the material \"stone\", which no material library defines: its "
          "faces keep the default colour"}},
        {"undefined materials: all their lines and the first",
         std::string(kTriangle) + "usemtl b\nf 1 2 3\nusemtl a\nf 1 2 3\nusemtl b\nf 1 2 3\n",
         {"OBJ: 3 usemtl lines use materials that no material library defines, the first line 4 "
          "(\"b\"): their faces keep the default colour"}},
        {"what the importer may pass over in silence",
         std::string(kTriangle) + "# comment\n\nvt 0 0\nvt 1 0 0\ns 1\nmg 1 0.5\nlod 2\n"
                                  "bevel on\nusemap x\nf 1/1 2/2 3/1\ns off\nusemtl\nf 1 2 3\n",
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // No library text is passed, so no m.mtl exists and the materials named in these cases are
        // undefined.
        EXPECT_EQ(warningsOf(c.obj, ""), c.warnings);
    }
}

TEST_F(LmObjReaderTest, MaterialColoursAreOneOrThreeNumbersInZeroToOne) {
    struct Case {
        const char* name;
        const char* kd;
        KvLmColorDef color; ///< of the face; the default colour when the Kd is refused
        std::vector<std::string> warnings;
    };
    const KvLmColorDef none; // what a shell without a material colour gives
    const Case cases[] = {
        {"three values", "Kd 1 0.5 0", KvLmColorDef(255, 128, 0), {}},
        {"one value is a grey", "Kd 0.2", KvLmColorDef(51, 51, 51), {}},
        {"two values",
         "Kd 1 0",
         none,
         {"Material library \"m.mtl\": line 2: the colour Kd is not one or three finite numbers "
          "and was not kept"}},
        {"four values",
         "Kd 1 0 0 1",
         none,
         {"Material library \"m.mtl\": line 2: the colour Kd is not one or three finite numbers "
          "and was not kept"}},
        {"a word",
         "Kd spectral x.rfl",
         none,
         {"Material library \"m.mtl\": line 2: the colour Kd is not one or three finite numbers "
          "and was not kept"}},
        {"not finite",
         "Kd nan 0 0",
         none,
         {"Material library \"m.mtl\": line 2: the colour Kd is not one or three finite numbers "
          "and was not kept"}},
        {"beyond 0-1",
         "Kd 2 -1 0.5",
         KvLmColorDef(255, 0, 128),
         {"Material library \"m.mtl\": line 2: a Kd value outside 0-1 was clamped"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh colour for each case, filled in by the call below; it has to be compared after
        // that call.
        KvLmColorDef color;
        EXPECT_EQ(warningsOf(std::string("mtllib m.mtl\n") + kTriangle + "usemtl a\nf 1 2 3\n",
                             std::string("newmtl a\n") + c.kd + "\n", &color),
                  c.warnings);
        EXPECT_EQ(color, c.color);
    }
    // Many refused lines: their count and the first.
    EXPECT_EQ(warningsOf(std::string("mtllib m.mtl\n") + kTriangle + "f 1 2 3\n",
                         "newmtl a\nKd 1\nnewmtl b\nKd x\nKd 1 2\n"),
              std::vector<std::string>{"Material library \"m.mtl\": 2 Kd lines are not one or "
                                       "three finite numbers and were not kept, the first line 4"});
}

TEST_F(LmObjReaderTest, FormsRealFilesUseReadAsThePlainFile) {
    // Each text beside one of the same meaning: the same scene, and the warnings given.
    const std::string tri = kTriangle;
    const std::vector<Alike> cases = {
        {"corners v/vt/", tri + "vt 0 0\nf 1/1/ 2/1/ 3/1/\n", tri + "vt 0 0\nf 1/1 2/1 3/1\n", {}},
        {"corners v//", tri + "f 1// 2// 3//\n", tri + "f 1 2 3\n", {}},
        {"corners v/", tri + "f 1/ 2/ 3/\n", tri + "f 1 2 3\n", {}},
        {"corners v//vn without normals",
         tri + "f 1//1 2//1 3//1\n",
         tri + "f 1 2 3\n",
         {"OBJ: line 4: a normal index names no normal (out of range): its corner has none"}},
        {"a face continued on the next line",
         tri + "f 1 2 \\\n3\nfrob\n",
         tri + "f 1 2 3\n",
         {"OBJ: line 6 holds the unknown statement \"frob\", which was passed over"}},
        {"a vertex continued twice, with CR LF",
         "v 0 0 0\r\nv 1\\\r\n 0\\\r\n 0\r\nv 0 1 0\r\nf 1 2 3\r\nfrob\r\n",
         tri + "f 1 2 3\n",
         {"OBJ: line 7 holds the unknown statement \"frob\", which was passed over"}},
        {"keywords in capitals",
         "MTLLIB m.mtl\nV 0 0 0\nV 1 0 0\nV 0 1 0\nVn 0 0 1\nVT 0 0\nO Top\nUSEMTL red\nS 1\n"
         "F 1/1/1 2/1/1 3/1/1\nL 1 2\nP 3\n",
         "mtllib m.mtl\nv 0 0 0\nv 1 0 0\nv 0 1 0\nvn 0 0 1\nvt 0 0\no Top\nusemtl red\ns 1\n"
         "f 1/1/1 2/1/1 3/1/1\nl 1 2\np 3\n",
         {}},
        {"a byte-order mark", "\xEF\xBB\xBF" + tri + "f 1 2 3\n", tri + "f 1 2 3\n", {}},
        {"a byte-order mark before a group",
         "\xEF\xBB\xBFg top\n" + tri + "f 1 2 3\n",
         "g top\n" + tri + "f 1 2 3\n",
         {}},
    };
    // The library of the capitals' case: a byte-order mark and keys in capitals too.
    const std::string mtl = "\xEF\xBB\xBFNEWMTL red\nKD 1 0 0\n";
    // The plain text of the capitals' case reads the same library, so equal scenes alone would not
    // show that KD was understood. That is why the red is looked for by value afterwards.
    expectAlike(cases, mtl);
    // The capitals' material colours the face (red, packed as the toolkit packs it).
    EXPECT_NE(sceneOf(cases[6].text, mtl)
                  .text.find("Shell colour " + hex(KvLmColorDef(255, 0, 0).packed())),
              std::string::npos)
        << sceneOf(cases[6].text, mtl).text;
}

TEST_F(LmObjReaderTest, AMalformedElementIsLeftOutAndToldByItsLine) {
    // Each text beside one without the statement left out: the same scene, and the warning.
    // A vertex or normal left out keeps its place in the numbering.
    const std::string tri = kTriangle;
    // The part of the message shared by the warnings for one element and for several, kept in one
    // place so that they cannot drift apart.
    const std::string few = "(a face needs 3, a line 2, points 1)";
    // Where a vertex is left out, the plain text has an unused one in its place (7 7 7), so that
    // index 4 means the same in both; the scenes can match only because a shell holds just the
    // vertices its faces use. A normal left out is replaced by 0 0 1, the direction of the
    // triangle itself, which is what a corner without a normal gets. In "f 1 2 4" followed by a
    // fourth vertex, the index is still refused: it counts only the vertices above the face.
    const std::vector<Alike> cases = {
        {"a vertex no face uses written 3.1+e2",
         "v 0 0 0\nv 1 0 0\nv 3.1+e2 0 0\nv 0 1 0\nf 1 2 4\n",
         "v 0 0 0\nv 1 0 0\nv 7 7 7\nv 0 1 0\nf 1 2 4\n",
         {"OBJ: line 3: the vertex is not three numbers and was left out"}},
        {"a vertex of two numbers, and the face that uses it",
         tri + "v 1 1\nf 1 2 4\nf 1 2 3\n",
         tri + "f 1 2 3\n",
         {"OBJ: line 4: the vertex is not three numbers and was left out",
          "OBJ: line 5: the \"f\" element uses a vertex that was left out, and was left out too"}},
        {"a vertex of nan",
         tri + "v nan 0 0\nf 1 2 3\n",
         tri + "f 1 2 3\n",
         {"OBJ: line 4: a vertex coordinate is not finite or lies outside the float range: the "
          "vertex was left out"}},
        {"vertices left out: the count and the first",
         "v a\n" + tri + "v b\nf 2 3 4\n",
         "v 9 9 9\n" + tri + "f 2 3 4\n",
         {"OBJ: 2 vertices are not three numbers and were left out, the first line 1"}},
        {"a bare f",
         tri + "f\nf 1 2 3\n",
         tri + "f 1 2 3\n",
         {"OBJ: line 4: the \"f\" element has too few vertices " + few + " and was left out"}},
        {"a face of two corners",
         tri + "f 1 2\nf 1 2 3\n",
         tri + "f 1 2 3\n",
         {"OBJ: line 4: the \"f\" element has too few vertices " + few + " and was left out"}},
        {"a line of one vertex, points of none",
         tri + "l 1\np\nf 1 2 3\n",
         tri + "f 1 2 3\n",
         {"OBJ: 2 elements have too few vertices " + few +
          " and were left out, the first line 4 (\"l\")"}},
        {"an index that is no number",
         tri + "f 1 2 x\nf 1 2 3\n",
         tri + "f 1 2 3\n",
         {"OBJ: line 4: the \"f\" element has an index that is not a number and was left out"}},
        {"a vertex index 0",
         tri + "f 0 1 2\nf 1 2 3\n",
         tri + "f 1 2 3\n",
         {"OBJ: line 4: the \"f\" element names a vertex that is not there (index 0 or out of "
          "range) and was left out"}},
        {"a vertex index past the vertices",
         tri + "f 1 2 4\nv 1 1 1\nf 1 2 3\n",
         tri + "v 1 1 1\nf 1 2 3\n",
         {"OBJ: line 4: the \"f\" element names a vertex that is not there (index 0 or out of "
          "range) and was left out"}},
        {"a normal index 0",
         tri + "vn 0 0 1\nf 1//1 2//0 3//1\n",
         tri + "vn 0 0 1\nvn 0 0 1\nf 1//1 2//2 3//1\n",
         {"OBJ: line 5: a normal index names no normal (index 0): its corner has none"}},
        {"a normal that is not three numbers",
         tri + "vn 0 1\nvn 0 0 1\nf 1//2 2//1 3//2\n",
         tri + "vn 0 0 1\nvn 0 0 1\nf 1//2 2//1 3//2\n",
         {"OBJ: line 4: the normal is not three numbers and was left out",
          "OBJ: line 6: a normal index names no normal (left out): its corner has none"}},
        {"a normal of length 0",
         tri + "vn 0 0 1\nvn 0 0 0\nf 1//1 2//2 3//1\n",
         tri + "vn 0 0 1\nvn 0 0 1\nf 1//1 2//2 3//1\n",
         {"OBJ: line 5: the normal has length 0 and was left out",
          "OBJ: line 6: a normal index names no normal (left out): its corner has none"}},
        {"a texture coordinate that is no number",
         tri + "vt x 0\nvt 0 0\nf 1/2 2/2 3/2\n",
         tri + "vt 0 0\nvt 0 0\nf 1/2 2/2 3/2\n",
         {"OBJ: line 4: the texture coordinate is not one to three numbers and was left out"}},
        {"corners written in different forms",
         tri + "vn 0 0 1\nvt 0 0\nf 1/1/1 2//1 3\n",
         tri + "vn 0 0 1\nvn 0 0 1\nf 1//1 2//1 3//2\n",
         {"OBJ: line 6: the corners of the \"f\" element are written in different forms (v, "
          "v/vt, v//vn, v/vt/vn)"}},
    };
    expectAlike(cases);
}

TEST_F(LmObjReaderTest, AFileIsRefusedOnlyWhenNothingIsLeftToDraw) {
    struct Case {
        const char* name;
        std::string text;
        int32_t result;
        const char* detail;
    };
    const Case cases[] = {
        {"faces all left out: the first reason", "v 0 0 0\nv 1 0 0\nf 1 2 9\nf 1 2\n",
         KvLmResult::kIndexOutOfRange, "OBJ: nothing to draw: face index out of range at line 3"},
        {"a face using a vertex of nan", "v 0 0 0\nv 1 0 nan\nv 0 1 0\nf 1 2 3\n",
         KvLmResult::kBadGeometry,
         "OBJ: nothing to draw: vertex coordinate is not finite or lies outside the float range "
         "at line 2"},
        {"only vertices left out", "v 1 2\nv x y z\n", KvLmResult::kBadGeometry,
         "OBJ: nothing to draw: bad vertex at line 1"},
        {"groups and comments only", "# nothing\ng a\no b\n", KvLmResult::kBadGeometry,
         "OBJ: the file holds no faces, lines or points: nothing to draw"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Counted anew for each case; a refused import must leave no half-made database behind.
        const size_t before = databaseCount();
        const Scene got = sceneOf(c.text);
        EXPECT_EQ(got.result, c.result);
        EXPECT_EQ(got.detail, c.detail);
        EXPECT_TRUE(got.text.empty());
        // The reason for a refusal is told in the detail alone; what was left out on the way is
        // not given as warnings too.
        EXPECT_TRUE(got.warnings.empty());
        EXPECT_EQ(databaseCount(), before);
    }
}

TEST_F(LmObjReaderTest, PointsAndLinesArePointCloudsAndPolylines) {
    struct Case {
        const char* name;
        std::string text;
        std::string scene;
    };
    const std::string grey = "colour 00000000:";
    // The p statements of a group end up in one cloud, in the order written: "p 1 3" and then -2,
    // which counts back from the last of three vertices to the second, (1 0 0). Each l statement
    // stays a polyline of its own, and the closed one repeats its first point. In the mixed group
    // the cloud comes before the polyline although l is written before p: the order is by kind,
    // not by statement.
    const Case cases[] = {
        {"vertices only: the file's points, in an entity named after the file",
         "v 0 0 0\nv 1 2 3\n# end\n", "entity scene\n  PointCloud " + grey + " (0 0 0) (1 2 3)\n"},
        {"vertices with colours only", "v 0 0 0 1 0 0\nv 1 2 3 0 0 1\n",
         "entity scene\n  PointCloud " + grey + " (0 0 0) (1 2 3) colours 255 16711680\n"},
        {"points elements in a group", "v 0 0 0\nv 1 0 0\nv 0 1 0\ng dots\np 1 3\np -2\n",
         "entity dots\n  PointCloud " + grey + " (0 0 0) (0 1 0) (1 0 0)\n"},
        {"lines, with texture slots", "v 0 0 0\nv 1 0 0\nv 0 1 0\nvt 0 0\nl 1 2 3 1\nl 2/1 3/1\n",
         "entity scene\n  Polyline " + grey + " (0 0 0) (1 0 0) (0 1 0) (0 0 0)\n  Polyline " +
             grey + " (1 0 0) (0 1 0)\n"},
        {"faces, lines and points of one group",
         "v 0 0 0\nv 1 0 0\nv 0 1 0\ng all\nf 1 2 3\nl 1 2\np 3\n",
         "entity all\n  Shell " + grey + " (0 0 0) (1 0 0) (0 1 0) faces 3 0 1 2\n  PointCloud " +
             grey + " (0 1 0)\n  Polyline " + grey + " (0 0 0) (1 0 0)\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Scene got = sceneOf(c.text);
        EXPECT_EQ(got.result, KvLmResult::kOk) << got.detail;
        EXPECT_EQ(got.text, c.scene);
        EXPECT_TRUE(got.warnings.empty());
    }
}

TEST_F(LmObjReaderTest, VertexColoursAreTheVerticesColours) {
    // The colour of one triangle's vertices (and of the same vertices as points): 0-1, or 0-255
    // once a value of the file goes beyond 1; a bad field is told as a point file's is.
    struct Case {
        const char* name;
        const char* colours; // after the first vertex's x, y and z
        // As 0 stands for no colour, a case cannot expect black for the first vertex.
        uint32_t rgb;        // red in bits 0-7; 0: none
        std::vector<std::string> warnings;
    };
    const uint32_t none = 0;
    // The bytes run blue, green, red from the top: 0x0080FF is red 255, green 128, blue 0, reached
    // from 1 0.5 0 and from 255 128 0 alike. In the last case 300 is clamped to 255 and 127.6
    // rounded to 128, which gives the same colour again and three warnings.
    const Case cases[] = {
        {"0-1", " 1 0.5 0", 0x0080FF, {}},
        {"0-255, told once",
         " 255 128 0",
         0x0080FF,
         {"OBJ: vertex colour values go beyond 1, the first at line 1: the colours were read as "
          "0-255"}},
        {"a value that is no number",
         " 1 x 0",
         none,
         {"OBJ: line 1: a vertex colour value is not a finite number: the vertex has the default "
          "colour"}},
        {"two values",
         " 1 0",
         none,
         {"OBJ: line 1 has too few values for a vertex colour (red, green and blue after x, y and "
          "z): the vertex has the default colour"}},
        {"a value after the colour",
         " 0 0 1 1",
         0xFF0000,
         {"OBJ: line 1 has more values than x, y, z and a colour: the others were left out"}},
        {"below 0",
         " -0.5 0 1",
         0xFF0000,
         {"OBJ: line 1: a vertex colour value lies outside 0-1 and was clamped"}},
        {"0-255: above 255 and a fraction",
         " 300 127.6 0",
         0x0080FF,
         {"OBJ: vertex colour values go beyond 1, the first at line 1: the colours were read as "
          "0-255",
          "OBJ: line 1: a vertex colour value lies outside 0-255 and was clamped",
          "OBJ: line 1: a vertex colour value is not a whole number and was rounded"}},
    };
    for (const Case& c : cases) {
        for (const bool points : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (points ? ", points" : ", a face"));
            // The second vertex is black, which reads the same on the 0-1 and 0-255 scales, so the
            // case's own values alone decide the scale. It also gives the file a vertex colour
            // when the first one is refused. The third vertex has none at all.
            const Scene got =
                sceneOf(std::string("v 0 0 0") + c.colours + "\nv 1 0 0 0 0 0\nv 0 1 0\n" +
                        (points ? "p 1 2 3\n" : "f 1 2 3\n"));
            EXPECT_EQ(got.warnings, c.warnings);
            // The shell's colours are set or unset (packed: 0x1000000 and the bytes), the
            // points' the default colour (0xBFBFBF) for a vertex without.
            const uint32_t black = points ? 0 : 0x1000000;
            // For a red, green and blue of 0x0080FF a face expects 0x10080FF and points expect
            // 0x0080FF. With the colour refused they expect 0 and 0xBFBFBF.
            const uint32_t first =
                points ? (c.rgb ? c.rgb : 0xBFBFBF) : (c.rgb ? (0x1000000 | c.rgb) : 0);
            const uint32_t third = points ? 0xBFBFBF : 0;
            const std::string colours = " colours " + std::to_string(first) + " " +
                                        std::to_string(black) + " " + std::to_string(third);
            // The line break in the search ties the three colours to the end of the line, so a
            // fourth colour would fail the test.
            EXPECT_NE(got.text.find(colours + "\n"), std::string::npos) << got.text;
        }
    }
}

/// The shading normal at each triangle corner of a shell, as its smooth shading makes it.
std::vector<KvGeVector3d> cornerNormals(const std::string& sceneText) {
    // The first shell's points and faces from the scene text.
    std::vector<float> pos;
    std::vector<uint32_t> tris;
    // The text must hold a shell; a second one would not be read.
    const size_t shell = sceneText.find("Shell");
    const size_t faces = sceneText.find(" faces", shell);
    const size_t end = sceneText.find('\n', faces);
    // Stops at " faces", since normals written after the faces are in brackets too and would be
    // taken for points. When no bracket is left, find gives npos, which is never below the limit,
    // so the loop ends as well.
    for (size_t at = sceneText.find('(', shell); at < faces; at = sceneText.find('(', at + 1)) {
        double x, y, z;
        std::sscanf(sceneText.c_str() + at, "(%lf %lf %lf)", &x, &y, &z);
        pos.insert(pos.end(), {float(x), float(y), float(z)});
    }
    std::vector<int32_t> list;
    // Six is the length of " faces". The numbers have to run to the end of the line, so this is
    // for shells without normals or colours. Skipping the blanks after a number makes the position
    // reach the end exactly.
    for (size_t at = faces + 6; at < end;) {
        char* next = nullptr;
        list.push_back(int32_t(std::strtol(sceneText.c_str() + at, &next, 10)));
        at = size_t(next - sceneText.c_str());
        while (at < end && sceneText[at] == ' ')
            ++at;
    }
    // Steps from count to count and cuts a face into a fan from its first corner: "4 a b c d"
    // gives a b c and a c d, a triangle one.
    for (size_t i = 0; i < list.size(); i += size_t(list[i]) + 1)
        for (int32_t k = 2; k < list[i]; ++k)
            tris.insert(tris.end(),
                        {uint32_t(list[i + 1]), uint32_t(list[i + k]), uint32_t(list[i + k + 1])});
    const LmGs::CreaseShading s =
        LmGs::creaseShading(pos.data(), uint32_t(pos.size() / 3), tris.data(), tris.size() / 3, 1);
    std::vector<KvGeVector3d> out;
    for (size_t c = 0; c < tris.size(); ++c) {
        // An empty index list in the answer means the triangles keep their own indices; otherwise
        // the normals are numbered by the new list. Either way there is one normal per triangle
        // corner, in the order of the faces, so surfaces with different vertex lists can be
        // compared corner by corner.
        const uint32_t v = s.tris.empty() ? tris[c] : s.tris[c];
        out.emplace_back(s.normals[3 * v], s.normals[3 * v + 1], s.normals[3 * v + 2]);
    }
    return out;
}

TEST_F(LmObjReaderTest, WithoutNormalsShadingSmoothsAcrossVerticesAtOnePosition) {
    // A surface the file writes in patches, each with vertices of its own along the borders
    // (as a teapot of patches repeats them), beside the same surface with its positions welded
    // here: each triangle corner shades alike (the 40 degree rule unchanged: a cube's
    // creases stay). With the file's own normals, or vertex colours that differ, nothing is
    // welded.
    auto patches = [](bool welded, int patchCount, const auto& at) {
        // A grid of 4 x 4 cells a patch; patch p covers columns [4p, 4p + 4].
        std::string text;
        std::vector<std::pair<int, int>> keys; // (column, row) of each vertex written
        // Gives the vertex's number as OBJ counts, from 1. When welded, a grid position seen
        // before gives its first number again; otherwise a new vertex is written each time. For
        // three patches that is 13 x 5 = 65 vertices against 3 x 25 = 75.
        auto vertex = [&](int u, int v) {
            if (welded)
                for (size_t i = 0; i < keys.size(); ++i)
                    if (keys[i] == std::pair(u, v))
                        return int(i) + 1;
            keys.emplace_back(u, v);
            const KvGePoint3d q = at(u, v);
            char line[96];
            std::snprintf(line, sizeof line, "v %.9g %.9g %.9g\n", q.x, q.y, q.z);
            text += line;
            return int(keys.size());
        };
        std::string faces;
        for (int p = 0; p < patchCount; ++p) {
            // The 25 vertices of the patch, row by row. Its last column is the first column of the
            // next patch, computed from the same u and v, so the repeated vertices are written
            // with the very same digits.
            std::vector<int> ids;
            for (int v = 0; v <= 4; ++v)
                for (int u = 4 * p; u <= 4 * p + 4; ++u)
                    ids.push_back(vertex(u, v));
            for (int v = 0; v < 4; ++v)
                for (int u = 0; u < 4; ++u) {
                    // The corners of a cell in order round it, five ids to a row: for u = 2, v = 1
                    // they are 7, 8, 13 and 12.
                    const int a = ids[size_t(v * 5 + u)], b = ids[size_t(v * 5 + u + 1)];
                    const int c = ids[size_t((v + 1) * 5 + u + 1)],
                              d = ids[size_t((v + 1) * 5 + u)];
                    faces += "f " + std::to_string(a) + " " + std::to_string(b) + " " +
                             std::to_string(c) + " " + std::to_string(d) + "\n";
                }
        }
        return text + faces;
    };
    // A half cylinder: smooth across the patches' borders.
    auto cylinder = [](int u, int v) {
        // Twelve columns make half a turn, 15 degrees a cell, well below the 40 degrees at which
        // shading would crease.
        const double a = u * 3.14159265 / 12;
        return KvGePoint3d(std::cos(a), std::sin(a), v * 0.25);
    };
    // Three faces of a cube, one a patch: creases at the borders.
    auto cube = [](int u, int v) {
        const double t = (u % 4) * 0.25, s = v * 0.25;
        const int face = u / 4;
        // The last column needs a case of its own: u = 12 would start a fourth face with t = 0,
        // while it has to be the far end of the third, at (0, 1). The other borders come out right
        // by themselves, as u = 4 gives (1, 0) both as the end of one face and the start of the
        // next.
        if (u == 12)
            return KvGePoint3d(0, 1, s);
        return face == 0   ? KvGePoint3d(t, 0, s)
               : face == 1 ? KvGePoint3d(1, t, s)
                           : KvGePoint3d(1 - t, 1, s);
    };
    struct Case {
        const char* name;
        std::string text, welded;
    };
    const Case cases[] = {
        {"a half cylinder of three patches", patches(false, 3, cylinder),
         patches(true, 3, cylinder)},
        {"three faces of a cube", patches(false, 3, cube), patches(true, 3, cube)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Scene got = sceneOf(c.text), want = sceneOf(c.welded);
        ASSERT_FALSE(got.text.empty()) << got.detail;
        EXPECT_TRUE(got.warnings.empty());
        const std::vector<KvGeVector3d> a = cornerNormals(got.text), b = cornerNormals(want.text);
        ASSERT_EQ(a.size(), b.size());
        // Three patches of 16 cells, two triangles a cell, three corners each: 288. Without this,
        // two results equally short would pass.
        ASSERT_EQ(a.size(), size_t(3 * 16 * 2 * 3));
        for (size_t k = 0; k < a.size(); ++k)
            EXPECT_LT((a[k] - b[k]).length(), 1e-6) << "corner " << k;
        // Stricter than the normals: welding has to keep the first vertex at a position and the
        // order of first use, which is how the welded text numbers its vertices.
        EXPECT_EQ(got.text, want.text);
    }
    // Without the weld the cylinder's borders would show: the corners at a border, shaded on
    // the vertex list as the file writes it, differ from the welded surface's.
    {
        const std::string text = patches(false, 3, cylinder);
        const std::string faces = text.substr(text.find("\nf ") + 1);
        // Builds by hand the scene text an import without welding would give, in the format
        // cornerNormals reads. It looks at neither the entity's name nor the colour, so these can
        // be anything.
        std::string asWritten = "entity e\n  Shell colour 0:";
        // Walks the vertex lines; the limit is the line break before the first face, so the loop
        // ends after the last vertex.
        for (size_t at = 0; at < text.find("\nf "); at = text.find('\n', at) + 1) {
            double x, y, z;
            std::sscanf(text.c_str() + at, "v %lf %lf %lf", &x, &y, &z);
            char p[96];
            std::snprintf(p, sizeof p, " (%.9g %.9g %.9g)", x, y, z);
            asWritten += p;
        }
        asWritten += " faces";
        for (size_t at = 0; at < faces.size(); at = faces.find('\n', at) + 1) {
            int q[4];
            std::sscanf(faces.c_str() + at, "f %d %d %d %d", &q[0], &q[1], &q[2], &q[3]);
            asWritten += " 4";
            // OBJ counts vertices from 1, the face list from 0.
            for (int k : q)
                asWritten += " " + std::to_string(k - 1);
        }
        asWritten += "\n";
        const std::vector<KvGeVector3d> seams = cornerNormals(asWritten);
        const std::vector<KvGeVector3d> smooth = cornerNormals(sceneOf(text).text);
        // Both lists follow the faces as written, so corner k is the same corner in both.
        ASSERT_EQ(seams.size(), smooth.size());
        size_t differ = 0;
        // Counts the corners that are clearly apart. At least one must be, or the comparison above
        // would pass even if nothing were welded.
        for (size_t k = 0; k < seams.size(); ++k)
            differ += (seams[k] - smooth[k]).length() > 1e-3;
        EXPECT_GT(differ, 0u);
    }
    // The file's own normals win: nothing welded (the border's vertices stay two each).
    {
        // Vertices 2 and 4 share a position, as do 3 and 6, and all the corners have the same
        // normal. They could be merged without a visible change, yet all six must come out.
        const std::string text = "v 0 0 0\nv 1 0 0\nv 0 1 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\n"
                                 "vn 0 0 1\nf 1//1 2//1 3//1\nf 4//1 5//1 6//1\n";
        EXPECT_NE(sceneOf(text).text.find(" (0 0 0) (1 0 0) (0 1 0) (1 0 0) (1 1 0) (0 1 0) "),
                  std::string::npos);
    }
    // Vertices of other colours stay apart; of the same colour, they are one.
    {
        // Vertices 3 and 6 are both red and become one; 2 is red and 4 blue at the same position,
        // so both stay. Five vertices are left, and "f 4 5 6" turns into the indices 3 4 2.
        const std::string text = "v 0 0 0 1 0 0\nv 1 0 0 1 0 0\nv 0 1 0 1 0 0\nv 1 0 0 0 0 1\n"
                                 "v 1 1 0 1 0 0\nv 0 1 0 1 0 0\nf 1 2 3\nf 4 5 6\n";
        EXPECT_NE(sceneOf(text).text.find(" (0 0 0) (1 0 0) (0 1 0) (1 0 0) (1 1 0) faces 3 0 1 "
                                          "2 3 3 4 2 "),
                  std::string::npos)
            << sceneOf(text).text;
    }
}

} // namespace
