// Hostile STL and OBJ files: binary counts that disagree with the size, files of zeros, sparse
// files of 3 GB and a 10 MB number, read by lmtool and the viewer. What the size holds is read
// with a warning that gives both figures; a file that holds no triangle is refused at once.
#include "HostileSuite.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace Hostile {

namespace {

// A binary STL: an 80-byte header, the count `announced` and `triangles` triangles, the i-th
// from (i, 0, 0) to (i + 1, 0, 0) and (i, 1, 0) (so the extents end at x = triangles), then
// `extra` bytes of 0x01.
std::string binaryStl(const std::string& path, uint32_t announced, uint32_t triangles,
                      size_t extra = 0) {
    // The header is padded with spaces and opens with "binary", not "solid", the word an ASCII STL
    // begins with. The six letters go in without a terminating null, so the header stays exactly
    // 80 bytes and the count lands at byte 80, the offset the expected messages name.
    std::vector<uint8_t> bytes(80, ' ');
    std::memcpy(bytes.data(), "binary", 6);
    // Appends the raw bytes of a value in the host's byte order. Binary STL is little-endian, so
    // the files come out as intended on a little-endian host.
    auto put = [&](const void* p, size_t n) {
        const auto* b = static_cast<const uint8_t*>(p);
        bytes.insert(bytes.end(), b, b + n);
    };
    // The count is written as given and never compared with `triangles`; that independence is what
    // lets a case announce 9 or 200 while the body holds 96.
    put(&announced, 4);
    // The body follows `triangles` alone, at 50 bytes apiece after the 84 bytes of header and
    // count: 96 triangles make 84 + 4800 = 4884 bytes, and with 20 extra bytes 4904.
    for (uint32_t i = 0; i < triangles; ++i) {
        const float x = float(i);
        // The normal (0, 0, 1) comes first, then the three corners. For i = 95 they are (95, 0,
        // 0), (96, 0, 0) and (95, 1, 0), which gives the extents (96, 1, 0) that miscountedRuns
        // expects.
        const float t[12] = {0, 0, 1, x, 0, 0, x + 1, 0, 0, x, 1, 0};
        const uint16_t attribute = 0;
        // The 48 bytes of floats and the 2-byte attribute are appended separately, because a
        // struct of both would normally be padded to 52 bytes and shift the triangles after the
        // first.
        put(t, sizeof t);
        put(&attribute, 2);
    }
    bytes.insert(bytes.end(), extra, 0x01);
    writeBytes(path, bytes);
    return path;
}

// An ASCII STL of one facet whose first vertex's x is `x`.
std::string asciiStl(const std::string& path, const std::string& x) {
    writeText(path, "solid long\nfacet normal 0 0 1\nouter loop\nvertex " + x +
                        " 0 0\nvertex 1 0 0\nvertex 0 1 0\nendloop\nendfacet\nendsolid long\n");
    return path;
}

// lmtool info and the viewer of a binary STL whose count disagrees with its size: the 96
// triangles it holds are read (to x = 96), with one warning that gives both figures.
std::vector<Run> miscountedRuns(const std::string& warning, const char* tab) {
    // The figures 96 and (96, 1, 0) are fixed here, so a caller must build its file with 96
    // triangles. The line break right after `warning` makes the match cover the end of the
    // message: a text ending in "96 read" does not match one that goes on about left-out bytes.
    // The last list of a run holds what its output must not contain.
    return {
        {"lmtool",
         {"info", "{file}"},
         0,
         {"lmtool: {file}: warning: STL: " + warning + "\n", "triangles: 96\n",
          "extents: (0, 0, 0) - (96, 1, 0)\n"}},
        {"kvload",
         {"{file}"},
         0,
         {"message: The file \"{file}\" was opened with warnings:\n  STL: " + warning + "\n",
          std::string("tab: ") + tab + "\n"},
         {"Error"}},
    };
}

// lmtool info and the viewer of a file that is refused: exit 1 and one message saying why, no
// tab in the viewer.
std::vector<Run> meshRefusedRuns(const std::string& why) {
    // The viewer is expected to exit with 0 even for a refused file, so only its message and the
    // absence of a tab show the failure. `why` is a separate string from the prefix, which leaves
    // the words between them free. It must not itself contain "warning" or "triangles:", since
    // lmtool's output may not hold either.
    return {
        {"lmtool", {"info", "{file}"}, 1, {"lmtool: {file}: ", why}, {"warning", "triangles:"}},
        {"kvload",
         {"{file}"},
         0,
         {"message: Error: Importing of file \"{file}\" was failed", why},
         {"tab: ", "opened with warnings"}},
    };
}

} // namespace

HOSTILE_CASES(meshes)
({
    {"a binary STL announcing 9 of its 96 triangles",
     [](const std::string& dir) { return binaryStl(dir + "/fewer.stl", 9, 96); },
     miscountedRuns("9 triangles announced at byte 80, the file's size holds 96: 96 read",
                    "fewer.stl")},
    {"a binary STL announcing more triangles than it holds",
     [](const std::string& dir) { return binaryStl(dir + "/more.stl", 200, 96); },
     miscountedRuns("200 triangles announced at byte 80, the file's size holds 96: 96 read",
                    "more.stl")},
    {"a binary STL announcing no triangle and holding 96",
     [](const std::string& dir) { return binaryStl(dir + "/none.stl", 0, 96); },
     miscountedRuns("0 triangles announced at byte 80, the file's size holds 96: 96 read",
                    "none.stl")},
    {"a binary STL with part of a triangle after the last",
     [](const std::string& dir) { return binaryStl(dir + "/part.stl", 96, 96, 20); },
     miscountedRuns("96 triangles announced at byte 80, the file's size holds 96: 96 read, the "
                    "20 bytes after the last left out",
                    "part.stl")},
    {"a binary STL announcing 5 triangles and holding part of one",
     [](const std::string& dir) { return binaryStl(dir + "/short.stl", 5, 0, 30); },
     meshRefusedRuns(
         "STL: 5 triangles announced at byte 80, the file holds none (30 bytes after the "
         "header)")},
    {"a text file named .stl",
     [](const std::string& dir) {
         // Twenty lines of 44 characters make 880 bytes, enough for a binary header and count.
         // Read as binary, the count at byte 80 would be the letters "g na", so the refusal has to
         // come from seeing that the content is text.
         std::string text;
         for (int i = 0; i < 20; ++i)
             text += "A note that was saved under the wrong name.\n";
         writeText(dir + "/x.stl", text);
         return dir + "/x.stl";
     },
     meshRefusedRuns("STL: not an STL file: it is text")},
    {"5 KB of zeros as STL",
     [](const std::string& dir) {
         // By size alone this file would hold triangles: 5120 - 84 = 5036 bytes, or 100 triangles
         // and 36 bytes over. It announces 0 just as none.stl does, but that one is read because
         // its body is not all zeros.
         writeBytes(dir + "/zeros.stl", std::vector<uint8_t>(5120, 0));
         return dir + "/zeros.stl";
     },
     meshRefusedRuns("STL: 0 triangles announced at byte 80, and bytes 84 to 5120 hold only zeros: "
                     "no triangles")},
    {"a sparse STL of 3 GB",
     [](const std::string& dir) { return writeSparse(dir + "/sparse.stl", "", kThreeGigabytes); },
     meshRefusedRuns(
         "STL: 0 triangles announced at byte 80, and bytes 84 to 65536 hold only zeros: "
         "no triangles")},
    {"a sparse STL of 3 GB whose count fits its size",
     [](const std::string& dir) {
         // Count and size agree here: 84 + 50 * 60000000 = 3000000084 bytes. No mismatch can give
         // the file away, only the zeros after the count.
         const uint32_t triangles = 60000000;
         std::string head(80, '\0');
         // The length is passed explicitly because the count contains a zero byte (60000000 is
         // 0x03938700), at which a null-terminated append would stop.
         head.append(reinterpret_cast<const char*>(&triangles), 4);
         // The product is widened to 64 bits first; in 32 bits it would wrap for counts from about
         // 86 million on.
         return writeSparse(dir + "/counted.stl", head, 84 + uint64_t(50) * triangles);
     },
     meshRefusedRuns("STL: 60000000 triangles announced at byte 80, and bytes 84 to 65536 hold "
                     "only zeros: no triangles")},
    {"a sparse OBJ of 3 GB",
     [](const std::string& dir) { return writeSparse(dir + "/sparse.obj", "", kThreeGigabytes); },
     meshRefusedRuns("OBJ: byte 0 is a zero byte: the file is not text")},
    {"a sparse OBJ of 3 GB after one face",
     [](const std::string& dir) {
         // The four lines are 8 bytes long each, so the zeros begin at byte 32, the offset the
         // message must name. Changing this text moves that figure.
         return writeSparse(dir + "/face.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n",
                            kThreeGigabytes);
     },
     meshRefusedRuns("OBJ: byte 32 is a zero byte: the file is not text")},
    {"an ASCII STL with a 10 MB number that is 1",
     [](const std::string& dir) {
         // The number is "1." and 10485760 zeros, exactly 1 in value, so its length alone must not
         // change the result or raise a warning.
         return asciiStl(dir + "/long.stl", "1." + std::string(size_t(10) << 20, '0'));
     },
     {
         {"lmtool",
          {"info", "{file}"},
          0,
          {"triangles: 1\n", "extents: (0, 0, 0) - (1, 1, 0)\n"},
          {"warning"}},
         {"kvload", {"{file}"}, 0, {"tab: long.stl\n"}, {"message:"}},
     }},
    {"an ASCII STL with a byte-order mark and keywords in capitals",
     [](const std::string& dir) {
         // The literal can run on after \xBF only because S is no hexadecimal digit; a letter from
         // A to F there would be taken into the escape.
         writeText(dir + "/caps.stl", "\xEF\xBB\xBFSOLID caps\nFACET NORMAL 0 0 1\nOUTER LOOP\n"
                                      "VERTEX 0 0 0\nVERTEX 1 0 0\nVERTEX 0 1 0\nENDLOOP\n"
                                      "ENDFACET\nENDSOLID caps\n");
         return dir + "/caps.stl";
     },
     {
         {"lmtool",
          {"info", "{file}"},
          0,
          {"entities: 1\n", "triangles: 1\n", "extents: (0, 0, 0) - (1, 1, 0)\n"},
          {"warning"}},
         {"kvload", {"{file}"}, 0, {"tab: caps.stl\n"}, {"message:"}},
     }},
    {"an ASCII STL of one solid without facets",
     [](const std::string& dir) {
         // The runs are spelled out instead of using meshRefusedRuns because the reason itself
         // contains "triangles:", which that helper forbids. Here only a line that starts with
         // "triangles: " is ruled out.
         writeText(dir + "/empty.stl", "solid nothing\nendsolid nothing\n");
         return dir + "/empty.stl";
     },
     {
         {"lmtool",
          {"info", "{file}"},
          1,
          {"lmtool: {file}: ", "STL: the file holds no triangles: nothing to draw"},
          {"warning", "\ntriangles: "}},
         {"kvload",
          {"{file}"},
          0,
          {"message: Error: Importing of file \"{file}\" was failed",
           "STL: the file holds no triangles: nothing to draw"},
          {"tab: "}},
     }},
    {"an ASCII STL with a 10 MB number past the float range",
     [](const std::string& dir) {
         // Without the decimal point of long.stl the same zeros make the number 10 to the power
         // 10485760, far above the largest float, about 3.4e38. The only facet is lost with its
         // vertex, so nothing is left to draw.
         return asciiStl(dir + "/huge.stl", "1" + std::string(size_t(10) << 20, '0'));
     },
     meshRefusedRuns("STL: nothing to draw: bad vertex at line 4")},
});

} // namespace Hostile

namespace Hostile {

namespace {

// The corners of one triangle, then `parts` times a line of `key` with its running number and
// one face of that triangle.
std::string objOfParts(const std::string& path, const char* key, int parts) {
    std::string text = "v 0 0 0\nv 1 0 0\nv 0 1 0\n";
    for (int i = 0; i < parts; ++i)
        text += std::string(key) + " p" + std::to_string(i) + "\nf 1 2 3\n";
    writeText(path, text);
    return path;
}

// What the importer does not keep, one line of each, with a library whose Kd lines are a grey
// (one value, kept), two values (refused) and 2 (clamped); a coloured vertex, a line and a point
// are kept.
std::string objOfUnkeptLines(const std::string& dir) {
    writeText(dir + "/notes.mtl",
              "newmtl grey\nKd 0.5\nnewmtl two\nKd 1 0\nnewmtl hot\nKd 2 0 0\n");
    writeText(dir + "/notes.obj", "mtllib notes.mtl\n" // 1
                                  "v 0 0 0\nv 1 0 0\n" // 2-3
                                  "v 0 1 0 1 0 0\n"    // 4: a colour after x, y, z, kept
                                  "vt 0 0\n"           // 5
                                  "l 1 2\n"            // 6: a polyline
                                  "p 3\n"              // 7: a point
                                  "curv 0 1 1 2\n"     // 8
                                  "frobnicate 1\n"     // 9
                                  "usemtl grey\n"      // 10
                                  "f 1/1 2/1 3/2\n"    // 11: texture 2 of 1
                                  "usemtl nowhere\n"   // 12
                                  "f 1 2 3\n");        // 13
    return dir + "/notes.obj";
}

} // namespace

// In the collision case pairs are listed by first object, and p(i) has 2999 - i later partners.
// The objects p0 to p32 give 98439 pairs, so the bound of 100000 falls within p33, with 2966
// objects after it. In kvpages p0 to p2 give 8994, and the 1006th pair of p3 is the one with
// p1009. The convert run must come before kvpages, which reads the file it writes.
HOSTILE_CASES(meshParts)
({
    {"an OBJ of 66000 groups of one face each is read in linear time",
     [](const std::string& dir) { return objOfParts(dir + "/groups.obj", "g", 66000); },
     {{"lmtool", {"info", "{file}"}, 0, {"entities: 66000\n", "triangles: 66000\n"}}}},
    {"an OBJ of 66000 materials of one face each is read in linear time",
     [](const std::string& dir) { return objOfParts(dir + "/materials.obj", "usemtl", 66000); },
     {{"lmtool",
       {"info", "{file}"},
       0,
       {"geometries: 66000\n", "warning: OBJ: 66000 usemtl lines use materials that no material "
                               "library defines, the first line 4 (\"p0\")"}}}},
    {"collisions of 3000 groups holding one triangle stop at the bound",
     [](const std::string& dir) { return objOfParts(dir + "/same.obj", "g", 3000); },
     {
         {"lmtool",
          {"collide", "{file}"},
          0,
          {"pair\tp0\tp1\t-1\n",
           "lmtool: {file}: warning: collide: the list stops at 100000 pairs, the bound "
           "(--max-pairs N): the later pairs of p33 and those of the 2966 objects after it (of "
           "3000) were left out\n"}},
         {"lmtool", {"collide", "{file}", "--max-pairs", "10"}, 0, {"the list stops at 10 pairs"}},
         {"lmtool", {"convert", "{file}", "{dir}/same.lsf"}, 0},
         {"kvpages",
          {"{dir}/same.lsf", "collide"},
          0,
          {"row\tCollision 10000\tp3\tp1009\t-\n",
           "kvpages: Collision detection: The list stops at 10000 pairs, the most a run lists: "
           "the later pairs of \"p3\" and those of the 2996 objects after it (of 3000) were left "
           "out.\n"},
          {"Collision 10001\t"}},
     }},
    {"an OBJ of the forms exporters write: v//, v/vt/, a continued line, capitals, a mark",
     [](const std::string& dir) {
         // The doubled backslash and \n write a real continuation: the second face has two corners
         // on its first line and the third on the next. Unless the lines are joined it has too few
         // vertices, and "triangles: 2" fails.
         writeText(dir + "/forms.obj", "\xEF\xBB\xBFV 0 0 0\nv 1 0 0\nv 0 1 0\nv 1 1 0\nvt 0 0\n"
                                       "f 1// 2// 3//\nF 2/1/ 4/1/ \\\n 3/1/\n");
         return dir + "/forms.obj";
     },
     {{"lmtool",
       {"info", "{file}"},
       0,
       {"triangles: 2\n", "extents: (0, 0, 0) - (1, 1, 0)\n"},
       {"warning"}},
      {"kvload", {"{file}"}, 0, {"tab: forms.obj\n"}, {"message:"}}}},
    {"an OBJ of coloured points only",
     [](const std::string& dir) {
         // Six numbers on a vertex line are a position and a colour from 0 to 1, so 1 0 0 is
         // expected as 255 0 0. There is neither a face nor a point element, yet the file is
         // accepted: the bare vertices become the point cloud.
         writeText(dir + "/points.obj", "v 0 0 0 1 0 0\nv 1 2 3 0 1 0\nv 4 5 6 0 0 1\n");
         return dir + "/points.obj";
     },
     {{"lmtool",
       {"info", "{file}"},
       0,
       {"points: 3\n", "  PointCloud: 3 points, point size 1\n",
        "    first: (0, 0, 0) colour 255 0 0\n", "    last: (4, 5, 6) colour 0 0 255\n"},
       {"warning"}},
      {"kvload", {"{file}"}, 0, {"tab: points.obj\n"}, {"message:"}}}},
    {"an OBJ of one face and a malformed one is read with a warning",
     [](const std::string& dir) {
         writeText(dir + "/one.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\nf 1 2\n");
         return dir + "/one.obj";
     },
     {{"lmtool",
       {"info", "{file}"},
       0,
       {"warning: OBJ: line 5: the \"f\" element has too few vertices (a face needs 3, a line 2, "
        "points 1) and was left out\n",
        "triangles: 1\n"}},
      {"kvload",
       {"{file}"},
       0,
       {"message: The file \"{file}\" was opened with warnings:\n", "tab: one.obj\n"},
       {"Error"}}}},
    {"an OBJ whose every face is malformed is refused with the first reason",
     [](const std::string& dir) {
         writeText(dir + "/none.obj", "v 0 0 0\nv 1 0 0\nf 1 2 7\nf 1 x 2\n");
         return dir + "/none.obj";
     },
     meshRefusedRuns("OBJ: nothing to draw: face index out of range at line 3")},
    {"OBJ content that is not kept is told, line by line",
     [](const std::string& dir) { return objOfUnkeptLines(dir); },
     {
         {"lmtool",
          {"info", "{file}"},
          0,
          {"warning: Material library \"notes.mtl\": line 4: the colour Kd is not one or three "
           "finite numbers and was not kept\n",
           "warning: Material library \"notes.mtl\": line 6: a Kd value outside 0-1 was clamped\n",
           "warning: OBJ: line 8 holds a \"curv\" statement: curves and surfaces are not kept\n",
           "warning: OBJ: line 9 holds the unknown statement \"frobnicate\", which was passed "
           "over\n",
           "warning: OBJ: line 11 has a texture index out of range (texture coordinates are not "
           "kept; \"f\")\n",
           "warning: OBJ: line 12 uses the material \"nowhere\", which no material library "
           "defines: its faces keep the default colour\n",
           "triangles: 2\n", "  Polyline: 1\n", "  PointCloud: 1\n"},
          {"values after x, y and z"}},
         {"kvload",
          {"{file}"},
          0,
          {"message: The file \"{file}\" was opened with warnings:\n", "tab: notes.obj\n"},
          {"Error"}},
     }},
});

} // namespace Hostile
