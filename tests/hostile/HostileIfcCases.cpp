// Hostile physical files for ifctool: inputs that are no regular file or do not start as a
// physical file are refused at once by stats, check and copy; references to an instance of
// the wrong entity are read with a warning naming the record, the attribute and both types.
#include "HostileSuite.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include <sys/stat.h>

namespace Hostile {

namespace {

// The header takes lines 1 to 7, so the first record stands on line 8.
const char* const kIfcHead = "ISO-10303-21;\nHEADER;\nFILE_DESCRIPTION((''),'2;1');\n"
                             "FILE_NAME('','',(''),(''),'','','');\nFILE_SCHEMA(('IFC4X2'));\n"
                             "ENDSEC;\nDATA;\n";
const char* const kIfcTail = "ENDSEC;\nEND-ISO-10303-21;\n";

std::string physicalFile(const std::string& path, const std::string& records) {
    writeText(path, kIfcHead + records + kIfcTail);
    return path;
}

// A point, its vertex, and a style of the point: every reference names a subtype of what the
// attribute wants.
const std::string kStyledPoint = "#1=IFCCARTESIANPOINT((0.,0.,0.));\n"
                                 "#2=IFCVERTEXPOINT(#1);\n"
                                 "#3=IFCSURFACESTYLE($,.BOTH.,(#4));\n"
                                 "#4=IFCSURFACESTYLESHADING(#5,$);\n"
                                 "#5=IFCCOLOURRGB($,1.,0.,0.);\n"
                                 "#6=IFCSTYLEDITEM(#1,(#3),$);\n";

// A refusal costs a program start and one block of the file.
const Bounds kAtOnce{3, 256};

// stats, check and copy of an input that is refused: one line that names the file and says
// why, exit 1, and copy writes nothing.
std::vector<Run> ifcRefusedRuns(const std::string& why) {
    const std::string line = "cannot read {file}: " + why;
    return {
        {"ifctool", {"stats", "{file}"}, 1, {"ifctool: error: " + line, "instances 0\nerrors 1\n"}},
        {"ifctool", {"check", "{file}"}, 1, {"error: " + line, "instances 0\nerrors 1\n"}},
        {"ifctool",
         {"copy", "{file}", "{dir}/out.ifc"},
         1,
         {line, "1 errors in {file}: {dir}/out.ifc not written"}},
    };
}

void nothingWritten(const std::string& dir) {
    EXPECT_FALSE(std::filesystem::exists(dir + "/out.ifc"));
}

} // namespace

HOSTILE_CASES(ifcFiles)
({
    // (Under the sanitizers a call of memchr with the empty file's null data would end the run.)
    {"ifctool reads an empty file as no physical file",
     [](const std::string& dir) {
         writeText(dir + "/empty.ifc", "");
         return dir + "/empty.ifc";
     },
     {
         {"ifctool",
          {"check", "{file}"},
          1,
          {"error #0 line 1 col 1 attr 0: not an ISO 10303-21 file: \"ISO-10303-21;\" expected, "
           "found the end of the file\n",
           "instances 0\nerrors 1\n"},
          {"runtime error"}},
         {"ifctool", {"stats", "{file}"}, 1, {"instances 0\nerrors 1\n"}, {"runtime error"}},
         {"ifctool",
          {"copy", "{file}", "{dir}/out.ifc"},
          1,
          {"out.ifc not written"},
          {"runtime error"}},
     },
     nothingWritten,
     kAtOnce},
    {"ifctool refuses a FIFO without waiting for a writer",
     [](const std::string& dir) {
         const std::string path = dir + "/fifo.ifc";
         EXPECT_EQ(::mkfifo(path.c_str(), 0600), 0);
         return path;
     },
     ifcRefusedRuns("it is a FIFO, not a regular file"), nothingWritten, kAtOnce},
    {"ifctool refuses /dev/zero without reading it",
     [](const std::string&) { return std::string("/dev/zero"); },
     ifcRefusedRuns("it is a device, not a regular file"), nothingWritten, kAtOnce},
    {"ifctool refuses a 3 GB sparse file by its first byte",
     [](const std::string& dir) { return writeSparse(dir + "/sparse.ifc", "X", kThreeGigabytes); },
     ifcRefusedRuns("not an ISO 10303-21 file: it does not start with \"ISO-10303-21;\""),
     nothingWritten, kAtOnce},
    {"ifctool refuses a 3 GB sparse file of zeros",
     [](const std::string& dir) { return writeSparse(dir + "/zeros.ifc", "", kThreeGigabytes); },
     ifcRefusedRuns("not an ISO 10303-21 file: it does not start with \"ISO-10303-21;\""),
     nothingWritten, kAtOnce},
    {"ifctool refuses a folder",
     [](const std::string& dir) {
         std::filesystem::create_directories(dir + "/folder.ifc");
         return dir + "/folder.ifc";
     },
     ifcRefusedRuns("it is a folder"), nothingWritten, kAtOnce},
    {"ifctool still reads a small regular file",
     [](const std::string& dir) {
         return physicalFile(dir + "/small.ifc", "#1=IFCCARTESIANPOINT((0.,0.,0.));\n"
                                                 "#2=IFCDIRECTION((0.,0.,1.));\n"
                                                 "#3=IFCAXIS2PLACEMENT3D(#1,#2,$);\n");
     },
     {
         {"ifctool",
          {"stats", "{file}"},
          0,
          {"instances 3\nerrors 0\nwarnings 0\n", "entity IfcAxis2Placement3D 1\n",
           "entity IfcCartesianPoint 1\n", "entity IfcDirection 1\n"}},
         {"ifctool", {"check", "{file}"}, 0, {"instances 3\nerrors 0\nwarnings 0\n"}, {"error #"}},
         {"ifctool", {"copy", "{file}", "{dir}/out.ifc"}, 0, {}, {"error", "warning"}},
         {"ifctool",
          {"check", "{dir}/out.ifc"},
          0,
          {"instances 3\nerrors 0\nwarnings 0\n", "entity IfcAxis2Placement3D 1\n"}},
     },
     [](const std::string& dir) {
         const std::vector<uint8_t> out = readBytes(dir + "/out.ifc");
         const std::string text(out.begin(), out.end());
         EXPECT_NE(text.find("#3=IFCAXIS2PLACEMENT3D(#1,#2,$);\n"), std::string::npos) << text;
     }},
    {"ifctool warns of a Location that is an IfcDirection",
     [](const std::string& dir) {
         return physicalFile(dir + "/location.ifc", "#5=IFCAXIS2PLACEMENT3D(#6,$,$);\n"
                                                    "#6=IFCDIRECTION((1.,0.,0.));\n");
     },
     {
         {"ifctool",
          {"check", "{file}"},
          0,
          {"warning #5 line 8 ",
           " attr 1: attribute Location refers to #6 of IfcDirection, not of IfcCartesianPoint "
           "or a subtype\n",
           "instances 2\nerrors 0\nwarnings 1\n"}},
         {"ifctool", {"stats", "{file}"}, 0, {"instances 2\nerrors 0\nwarnings 1\n"}},
         // The reference is kept as read: the copy says the same again.
         {"ifctool",
          {"copy", "{file}", "{dir}/out.ifc"},
          0,
          {"ifctool: warning #5 line 8 ", "Location refers to #6 of IfcDirection"}},
         {"ifctool",
          {"check", "{dir}/out.ifc"},
          0,
          {"Location refers to #6 of IfcDirection", "warnings 1\n"}},
     }},
    {"ifctool checks an attribute of a supertype along the entity's supertypes",
     [](const std::string& dir) {
         // VertexGeometry wants an IfcPoint, Item an IfcRepresentationItem: an IfcCartesianPoint
         // is one of them by one and three steps up; an IfcDirection is no IfcPoint.
         return physicalFile(dir + "/supertypes.ifc", kStyledPoint +
                                                          "#7=IFCDIRECTION((0.,0.,1.));\n"
                                                          "#8=IFCVERTEXPOINT(#7);\n"
                                                          "#9=IFCSTYLEDITEM(#3,(#3),$);\n");
     },
     {
         {"ifctool",
          {"check", "{file}"},
          0,
          {"warning #8 line 15 ",
           " attr 1: attribute VertexGeometry refers to #7 of IfcDirection, not of IfcPoint or "
           "a subtype\n",
           "warning #9 line 16 ",
           " attr 1: attribute Item refers to #3 of IfcSurfaceStyle, not of "
           "IfcRepresentationItem or a subtype\n",
           "instances 9\nerrors 0\nwarnings 2\n"},
          {"warning #2 ", "warning #6 "}},
     }},
    {"ifctool reads references to subtypes clean",
     [](const std::string& dir) { return physicalFile(dir + "/clean.ifc", kStyledPoint); },
     {
         {"ifctool",
          {"check", "{file}"},
          0,
          {"instances 6\nerrors 0\nwarnings 0\n"},
          {"warning #", "error #"}},
     }},
});

} // namespace Hostile
