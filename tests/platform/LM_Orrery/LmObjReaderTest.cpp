// The OBJ importer tells what it does not keep: statements of geometry it does not build,
// unknown statements, values after x, y and z, texture indices out of range, materials no
// library defines, and material colours it refuses or clamps; each warning names the line
// (the first and the count where many).
#include "../../support/KeptWarnings.h"
#include "LmTestUtil.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

using namespace LmTest;

class LmObjReaderTest : public ToolkitTest {
protected:
    /// Imports the OBJ text (with a material library "m.mtl" of `mtl` when given) and returns
    /// the warnings in order; `color` gets the colour of the first shell.
    std::vector<std::string> warningsOf(const std::string& obj, const std::string& mtl,
                                        KvLmColorDef* color = nullptr) {
        // A folder of its own: the library is found by its name beside the file.
        const std::string dir = tempPath("obj-notes");
        std::filesystem::create_directories(dir);
        const std::string path = dir + "/notes.obj";
        writeFile(path, std::vector<uint8_t>(obj.begin(), obj.end()));
        if (!mtl.empty())
            writeFile(dir + "/m.mtl", std::vector<uint8_t>(mtl.begin(), mtl.end()));
        KvLmObjImportParams params;
        params.setFeedbackForWarningCallback(KeptWarnings::keep);
        KeptWarnings::start(false);
        int32_t result = -1;
        const KvLmDatabaseId db = import(path, params, &result);
        EXPECT_FALSE(db.isNull());
        EXPECT_EQ(result, KeptWarnings::texts().empty() ? KvLmResult::kOk
                                                        : KvLmResult::kSuccessWithWarnings);
        if (!db.isNull()) {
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
};

const char* const kTriangle = "v 0 0 0\nv 1 0 0\nv 0 1 0\n";

TEST_F(LmObjReaderTest, WhatIsNotKeptIsToldByLine) {
    struct Case {
        const char* name;
        std::string obj;
        std::vector<std::string> warnings;
    };
    const Case cases[] = {
        {"a polyline",
         std::string(kTriangle) + "l 1 2\nf 1 2 3\n",
         {"OBJ: line 4 holds a \"l\" statement: points, lines, curves and surfaces are not kept"}},
        {"points, a curve and a surface",
         std::string(kTriangle) + "f 1 2 3\np 1\ncstype bspline\ncurv 0 1 1 2\n"
                                  "surf 0 1 0 1 1 2 3\nend\n",
         {"OBJ: 5 lines hold points, lines, curves or surfaces, which are not kept, the first "
          "line 5 (\"p\")"}},
        {"an unknown statement",
         std::string(kTriangle) + "f 1 2 3\nfoo bar\n",
         {"OBJ: line 5 holds the unknown statement \"foo\", which was passed over"}},
        {"unknown statements: the count and the first",
         "bar\n" + std::string(kTriangle) + "f 1 2 3\nbaz\nbar\n",
         {"OBJ: 3 lines hold unknown statements, which were passed over, the first line 1 "
          "(\"bar\")"}},
        {"vertex colours",
         std::string("v 0 0 0 1 0 0\nv 1 0 0\nv 0 1 0 0.5\nf 1 2 3\n"),
         {"OBJ: 2 lines have values after x, y and z (a weight or a colour), which are not "
          "kept, the first line 1 (\"v\")"}},
        {"a normal with a fourth value",
         std::string(kTriangle) + "vn 0 0 1 9\nf 1//1 2//1 3//1\n",
         {"OBJ: line 4 has values after x, y and z (a weight or a colour), which are not kept "
          "(\"vn\")"}},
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

} // namespace
