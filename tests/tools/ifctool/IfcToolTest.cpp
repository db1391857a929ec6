// ifctool from the outside: standard output, standard error and exit code of each command line.
#include "IfcToolRun.h"

#include <sys/stat.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace IfcToolTest;

TEST(IfcTool, DictPrintsEachKindOfDefinition) {
    // Names are found whatever their case, and the answer gives the spelling of the schema:
    // ifclabel prints IfcLabel. An aggregate is asked for by its whole text, and its line ends
    // with its element type, so LIST [1:?] of LIST [3:3] shows the inner list as the element. An
    // upper bound such as UUpper has no fixed number and prints as population-dependent. With
    // --chain the entity blocks start at the root, and a derived line ends with the entity that
    // declared the attribute, IfcEdge for both.
    const std::vector<OutputCase> cases = {
        {{"dict", "--summary"}, "entities 816\nnamed 407\nanonymous 250\n"},
        {{"dict", "IfcBoxAlignment", "ifclabel", "IFCPOSITIVELENGTHMEASURE", "IfcTimeStamp"},
         "type IfcBoxAlignment simple IfcLabel\ntype IfcLabel simple STRING(255)\n"
         "type IfcPositiveLengthMeasure simple IfcLengthMeasure\ntype IfcTimeStamp simple "
         "integer\n"},
        {{"dict", "string(22)fixed", "STRING(255)"},
         "type STRING(22)FIXED string 22 fixed\ntype STRING(255) string 255 variable\n"},
        {{"dict", "IfcLayerSetDirectionEnum"},
         "type IfcLayerSetDirectionEnum enumeration 3\nitem AXIS1\nitem AXIS2\nitem AXIS3\n"},
        {{"dict", "IfcColourOrFactor", "ifcpresentationstyleselect"},
         "type IfcColourOrFactor select 2\nmember IfcNormalisedRatioMeasure\nmember IfcColourRgb\n"
         "type IfcPresentationStyleSelect select 5\nmember IfcNullStyle\nmember IfcCurveStyle\n"
         "member IfcFillAreaStyle\nmember IfcSurfaceStyle\nmember IfcTextStyle\n"},
        {{"dict", "IfcArcIndex", "list [1:?] of LIST [3:3] of ifcpositiveinteger",
          "ARRAY [0:UUpper] of ARRAY [0:VUpper] of IfcCartesianPoint", "IfcComplexNumber"},
         "type IfcArcIndex aggregation LIST 3 3 IfcPositiveInteger\n"
         "type LIST [1:?] of LIST [3:3] of IfcPositiveInteger aggregation LIST 1 ? "
         "LIST [3:3] of IfcPositiveInteger\n"
         "type ARRAY [0:UUpper] of ARRAY [0:VUpper] of IfcCartesianPoint aggregation ARRAY 0 "
         "population-dependent ARRAY [0:VUpper] of IfcCartesianPoint\n"
         "type IfcComplexNumber aggregation ARRAY 1 2 real\n"},
        {{"dict", "IfcActorRole", "IfcMaterialLayer"},
         "entity IfcActorRole instantiable -\nexplicit Role mandatory ifcroleenum\n"
         "explicit UserDefinedRole optional ifclabel\nexplicit Description optional ifctext\n"
         "inverse HasExternalReference 0 2147483647 IfcExternalReferenceRelationship "
         "RelatedResourceObjects\n"
         "entity IfcMaterialLayer instantiable IfcMaterialDefinition\n"
         "explicit Material optional ifcmaterial\n"
         "explicit LayerThickness mandatory ifcnonnegativelengthmeasure\n"
         "explicit IsVentilated optional ifclogical\nexplicit Name optional ifclabel\n"
         "explicit Description optional ifctext\nexplicit Category optional ifclabel\n"
         "explicit Priority optional ifcinteger\n"
         "inverse ToMaterialLayerSet 2147483647 2147483647 IfcMaterialLayerSet MaterialLayers\n"},
        {{"dict", "ifcorientededge", "--chain"},
         "entity IfcRepresentationItem abstract -\n"
         "inverse LayerAssignment 0 1 IfcPresentationLayerAssignment AssignedItems\n"
         "inverse StyledByItem 0 1 IfcStyledItem Item\n"
         "entity IfcTopologicalRepresentationItem abstract IfcRepresentationItem\n"
         "entity IfcEdge instantiable IfcTopologicalRepresentationItem\n"
         "explicit EdgeStart mandatory ifcvertex\nexplicit EdgeEnd mandatory ifcvertex\n"
         "entity IfcOrientedEdge instantiable IfcEdge\n"
         "explicit EdgeElement mandatory ifcedge\nexplicit Orientation mandatory ifcboolean\n"
         "derived EdgeStart ifcvertex IfcEdge\nderived EdgeEnd ifcvertex IfcEdge\n"},
    };
    expectOutputs({}, cases);
}

TEST(IfcTool, DictWallChainAndTheLongLists) {
    const Result wall = run({"dict", "IfcWall", "--chain"});
    EXPECT_EQ(wall.code, 0);
    std::vector<std::string> blocks;
    // rfind from position 0 can match just at the start, so this is a prefix test; the attribute
    // lines, which begin with other words, are passed over.
    for (const std::string& line : lines(wall.out))
        if (line.rfind("entity ", 0) == 0)
            blocks.push_back(line);
    EXPECT_EQ(blocks, (std::vector<std::string>{
                          "entity IfcRoot abstract -",
                          "entity IfcObjectDefinition abstract IfcRoot",
                          "entity IfcObject abstract IfcObjectDefinition",
                          "entity IfcProduct abstract IfcObject",
                          "entity IfcElement abstract IfcProduct",
                          "entity IfcBuildingElement abstract IfcElement",
                          "entity IfcWall instantiable IfcBuildingElement",
                      }));
    EXPECT_NE(wall.out.find("explicit GlobalId mandatory ifcgloballyuniqueid\n"),
              std::string::npos);
    EXPECT_NE(wall.out.find("explicit PredefinedType optional ifcwalltypeenum\n"),
              std::string::npos);

    const std::vector<std::string> value = lines(run({"dict", "IfcValue"}).out);
    // One header line and 108 members make 109 lines; the assertion also keeps value[108] inside
    // the vector. The enumeration below counts the same way, 53 items and a header.
    ASSERT_EQ(value.size(), 109u);
    EXPECT_EQ(value[0], "type IfcValue select 108");
    EXPECT_EQ(value[1], "member IfcAbsorbedDoseMeasure");
    EXPECT_EQ(value[108], "member IfcTimeStamp");
    const std::vector<std::string> units = lines(run({"dict", "IfcDerivedUnitEnum"}).out);
    ASSERT_EQ(units.size(), 54u);
    EXPECT_EQ(units[0], "type IfcDerivedUnitEnum enumeration 53");
    EXPECT_EQ(units[53], "item USERDEFINED");
}

TEST(IfcTool, ErrorsAndCommandLines) {
    struct Case {
        std::vector<std::string> arguments;
        std::string out, err;
        int code;
    };
    const std::string dictUsage =
        "ifctool: usage: ifctool dict NAME... [--chain] | ifctool dict --summary\n";
    // One unknown name does not stop the others: the first row prints IfcNullStyle on standard
    // output, reports both unknown names on standard error and ends with 1. The blank after
    // "ifcroot " is kept and makes it unknown, and the simple type real, though other definitions
    // refer to it, is no definition by itself. A wrong set of words or options prints the usage
    // and no definition, even next to a valid name, and ends with 3.
    const Case cases[] = {
        {{"dict", "IfcNothing", "IfcNullStyle", "ifcroot "},
         "type IfcNullStyle enumeration 1\nitem NULL\n",
         "ifctool: no definition named IfcNothing\nifctool: no definition named ifcroot \n",
         1},
        {{"dict", "real"}, "", "ifctool: no definition named real\n", 1},
        {{"dict", ""}, "", "ifctool: no definition named \n", 1},
        {{"dict"}, "", dictUsage, 3},
        {{"dict", "--summary", "IfcWall"}, "", dictUsage, 3},
        {{"dict", "--summary", "--chain"}, "", dictUsage, 3},
        {{"dict", "IfcWall", "--deep"}, "", dictUsage, 3},
    };
    for (const Case& c : cases) {
        const Result r = run(c.arguments);
        EXPECT_EQ(r.out, c.out) << c.arguments.size();
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(r.code, c.code);
    }
    const Result help = run({"--help"});
    EXPECT_EQ(help.code, 0);
    EXPECT_NE(help.out.find("  dict NAME... [--chain] | --summary\n"), std::string::npos);
    const Result none = run({});
    EXPECT_EQ(none.code, 3);
    EXPECT_NE(none.err.find("usage: ifctool COMMAND"), std::string::npos);
    const Result unknown = run({"frobnicate"});
    EXPECT_EQ(unknown.code, 3);
    // Compared as a prefix, since further text may follow the message.
    EXPECT_EQ(unknown.err.rfind("ifctool: unknown command frobnicate\n", 0), 0u);
}

TEST(IfcToolValueTypes, ListsTheValueTypesInRemovalOrderAndChecksAReload) {
    const Result r = run({"valuetypes"});
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.err, "");
    const std::vector<std::string> rows = lines(r.out);
    // The order of the rows is checked too: enumerations fill rows 0 to 216, and the rows of the
    // select types start after them. The size is asserted first because the rows below are read by
    // fixed index up to 384.
    ASSERT_EQ(rows.size(), 385u);
    EXPECT_EQ(rows[0], "KvIfc4x2::IfcActionRequestTypeEnum 4 7 "
                       "KvIfc4x2::kIfcActionRequestTypeEnum_EMAIL "
                       "KvIfc4x2::kIfcActionRequestTypeEnum_NOTDEFINED");
    EXPECT_EQ(rows[15],
              "KvIfc4x2::IfcBSplineCurveForm 4 6 KvIfc4x2::kIfcBSplineCurveForm_POLYLINE_FORM "
              "KvIfc4x2::kIfcBSplineCurveForm_UNSPECIFIED");
    EXPECT_EQ(rows[216], "KvIfc4x2::IfcWorkScheduleTypeEnum 4 5 "
                         "KvIfc4x2::kIfcWorkScheduleTypeEnum_ACTUAL "
                         "KvIfc4x2::kIfcWorkScheduleTypeEnum_NOTDEFINED");
    // Compares each pair of neighbours among rows 0 to 216. The strict less-than also rules out a
    // repeated enumeration row, unlike rows 233 and 234, which must be equal.
    for (size_t i = 1; i < 217; ++i)
        EXPECT_LT(rows[i - 1], rows[i]) << "enumerations in byte order of their names";
    // For a type that is no enumeration, dashes stand where an enumeration row has its two item
    // names.
    EXPECT_EQ(rows[217], "KvArray<KvIfc4x2::IfcActorSelect> 8 0 - -");
    EXPECT_EQ(rows[233], "KvDAI::Set<KvIfc4x2::IfcActorSelect> 8 0 - -");
    EXPECT_EQ(rows[234], rows[233]) << "a set and its pointer form share one name";
    EXPECT_EQ(rows[235], "KvDAI::List<KvIfc4x2::IfcValue> 8 0 - -");
    EXPECT_EQ(rows[265], "KvIfc4x2::IfcActorSelect* 8 0 - -");
    EXPECT_EQ(rows[325].rfind("KvIfc4x2::IfcActorSelect ", 0), 0u);
    EXPECT_EQ(rows[384].rfind("KvIfc4x2::IfcWarpingStiffnessSelect ", 0), 0u);

    const Result check = run({"valuetypes", "--check"});
    EXPECT_EQ(check.code, 0) << check.err;
    // The check must not change the listing: with --check the rows are the same bytes as without
    // it.
    EXPECT_EQ(check.out, r.out);
    EXPECT_EQ(run({"valuetypes", "--all"}).code, 3);
}

// Physical files -------------------------------------------------------------------------------

void spill(const std::string& path, const std::string& text) {
    FILE* f = std::fopen(path.c_str(), "wb");
    // A fatal assertion returns from this function alone, so the calling test goes on; it also
    // needs a function that returns void.
    ASSERT_TRUE(f);
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
}

// Gives each test a folder of its own with bad.ifc in it, and the path of the shared fixture.
// bad.ifc has one sound record, one with an error and one with references that cannot hold, so its
// counts and positions serve as the known truth in several tests.
class IfcToolFiles : public testing::Test {
protected:
    void SetUp() override {
        // mkdtemp replaces the X's in place, so the name must be a writable array, and dir takes
        // it afterwards.
        char name[] = "/tmp/ifctool-spf-XXXXXX";
        ASSERT_TRUE(mkdtemp(name));
        dir = name;
        fixture = std::string(KESTREL_TEST_DATA_DIR) + "/spf/fixture-a.ifc";
        const char* head = "ISO-10303-21;\nHEADER;\nFILE_DESCRIPTION((''),'2;1');\n"
                           "FILE_NAME('','',(''),(''),'','','');\nFILE_SCHEMA(('IFC4X2'));\n"
                           "ENDSEC;\nDATA;\n";
        // In #2 the string 'x' stands where a number belongs, at column 21 counted from 1. #3
        // refers to #2, which the read drops, and to #7, which the file lacks.
        spill(dir + "/bad.ifc", std::string(head) + "#1=IFCCARTESIANPOINT((0.,0.));\n"
                                                    "#2=IFCDIRECTION((1.,'x'));\n"
                                                    "#3=IFCAXIS2PLACEMENT3D(#1,#2,#7);\n"
                                                    "ENDSEC;\nEND-ISO-10303-21;\n");
    }
    void TearDown() override {
        for (const char* f : {"/bad.ifc", "/b.ifc", "/c.ifc", "/out.ifc"})
            unlink((dir + f).c_str());
        rmdir(dir.c_str());
    }
    std::string dir, fixture;
};

TEST_F(IfcToolFiles, StatsCountsTheInstancesByEntity) {
    const Result r = run({"stats", fixture});
    EXPECT_EQ(r.code, 0) << r.err;
    const std::vector<std::string> out = lines(r.out);
    // The entity lines are taken from the fourth line on, past the three totals, so there must be
    // more than three.
    ASSERT_GT(out.size(), 3u);
    EXPECT_EQ(out[0], "instances 131");
    EXPECT_EQ(out[1], "errors 0");
    EXPECT_EQ(out[2], "warnings 3");
    std::vector<std::string> entities(out.begin() + 3, out.end());
    EXPECT_TRUE(std::is_sorted(entities.begin(), entities.end())) << "byte order of the names";
    for (const char* line : {"entity IfcCartesianPoint 10", "entity IfcWall 2",
                             "entity IfcGeometricRepresentationSubContext 2", "entity IfcVertex 1"})
        EXPECT_NE(std::find(entities.begin(), entities.end(), line), entities.end()) << line;

    const Result bad = run({"stats", dir + "/bad.ifc"});
    EXPECT_EQ(bad.code, 1);
    // A record with an error is not counted: three records give 2 instances, and IfcDirection is
    // missing from the list. The one warning is for the reference to #7; that #3 also refers to
    // the dropped #2 adds no second one.
    EXPECT_EQ(lines(bad.out), (std::vector<std::string>{"instances 2", "errors 1", "warnings 1",
                                                        "entity IfcAxis2Placement3D 1",
                                                        "entity IfcCartesianPoint 1"}));
}

TEST_F(IfcToolFiles, CheckNamesEachProblemInFileOrder) {
    const Result r = run({"check", dir + "/bad.ifc"});
    EXPECT_EQ(r.code, 1);
    // check prints the problems first and then the same totals and entity lines as stats.
    EXPECT_EQ(lines(r.out),
              (std::vector<std::string>{
                  "error #2 line 9 col 21 attr 1: expected a number, found \"'\"",
                  "warning #3 line 10 col 30 attr 3: reference to missing instance #7",
                  "instances 2", "errors 1", "warnings 1", "entity IfcAxis2Placement3D 1",
                  "entity IfcCartesianPoint 1"}));
    const Result fine = run({"check", fixture});
    // Warnings alone leave the exit code at 0; an error makes it 1.
    EXPECT_EQ(fine.code, 0);
    EXPECT_EQ(lines(fine.out)[0],
              "warning #18 line 23 col 20 attr 1: 1 duplicate SET member dropped");
}

// What check finds beyond what a read needs, each rule in a record of its own, with the truth
// of the IFC4X2 schema text: IfcGloballyUniqueId is STRING(22) FIXED, IfcLabel and
// IfcIdentifier STRING(255), IfcText STRING; IfcRoot's GlobalId is UNIQUE. Widths count
// characters, not bytes. A record an unknown entity leaves out is named where it is referred
// to. Everything in file order, the unknown entity among the rest.
TEST_F(IfcToolFiles, CheckFindsWidthsRepeatedIdsAndLeftOutRecordsInFileOrder) {
    const std::string head = "ISO-10303-21;\nHEADER;\nFILE_DESCRIPTION((''),'2;1');\n"
                             "FILE_NAME('','',(''),(''),'','','');\nFILE_SCHEMA(('IFC4X2'));\n"
                             "ENDSEC;\nDATA;\n";
    const std::string id = "2O2Fr$t4X7Zf8NOew3FLOH"; // 22 characters
    const std::string e255(255, 'e');
    std::string accents; // 255 characters of two bytes each
    // \X\E9 is five bytes in the file for one character. The 255 of them fill 1275 bytes yet fit
    // IfcLabel, so nothing is said of the name of #5. They also explain column 1316 below: 27
    // bytes come before the text, it ends at 1302, and the opening apostrophe of the label value
    // is fourteen bytes further on.
    for (int i = 0; i < 255; ++i)
        accents += "\\X\\E9";
    // From line 8 on, one rule a line.
    const std::vector<std::string> rows = {
        "#1=IFCWALL('abc',$,$,$,$,$,$,$,$);",
        "#2=IFCWALL('" + id + "',$,'" + e255 + "',$,$,$,$,$,$);", // fits
        "#3=IFCWALL('1O2Fr$t4X7Zf8NOew3FLOH',$,'" + e255 + "e',$,$,$,$,$,$);",
        "#4=IFCWALL('" + id + "',$,$,'" + e255 + e255 + "',$,$,$,$,$);", // #2's id, IfcText
        "#5=IFCPROPERTYSINGLEVALUE('" + accents + "',$,IFCLABEL('" + e255 + "e'),$);",
        "#6=IFCRELCONTAINEDINSPATIALSTRUCTURE('3O2Fr$t4X7Zf8NOew3FLOH',$,$,$,(#9),#8);",
        "#9=IFCALIGNMENTSEGMENT($);", // an IFC4X3 entity
        "#8=IFCBUILDINGSTOREY('4O2Fr$t4X7Zf8NOew3FLOH',$,$,$,$,$,$,$,$,$);",
        "#7=IFCPERSON($,$,$,('" + e255 + "e'),$,$,$,$);",
    };
    // A row's place in the vector sets its line: the first is on 8, #9 on 14, #8 on 15 and #7 on
    // 16. So #9 is reported before #7, and #6 before the #9 it refers to: the order is that of the
    // lines, not of the numbers.
    std::string records;
    for (const std::string& row : rows)
        records += row + "\n";
    spill(dir + "/rules.ifc", head + records + "ENDSEC;\nEND-ISO-10303-21;\n");
    const Result r = run({"check", dir + "/rules.ifc"});
    EXPECT_EQ(r.code, 1);
    const std::vector<std::string> got = lines(r.out);
    // Seven problems and the first total, instances 8, make the eight lines taken; min keeps the
    // range inside a shorter output. Nine records give 8 instances because #9 is left out. The
    // 510-character description of #4 has no entry, since IfcText has no width.
    const std::vector<std::string> problems(got.begin(),
                                            got.begin() + std::min<size_t>(got.size(), 8));
    EXPECT_EQ(
        problems,
        (std::vector<std::string>{
            "warning #1 line 8 col 12 attr 1: attribute GlobalId has 3 characters, not the "
            "22 of IfcGloballyUniqueId, STRING(22) FIXED",
            "warning #3 line 10 col 39 attr 3: attribute Name has 256 characters, more than "
            "the 255 of IfcLabel, STRING(255)",
            "warning #4 line 11 col 12 attr 1: attribute GlobalId repeats the value of #2 ('" + id +
                "'): a UNIQUE rule wants each value once",
            "warning #5 line 12 col 1316 attr 3: attribute NominalValue IFCLABEL has 256 "
            "characters, more than the 255 of IfcLabel, STRING(255)",
            "warning #6 line 13 col 70 attr 5: refers to #9, left out: unknown entity "
            "IFCALIGNMENTSEGMENT (1 bound warning follows from it)",
            "error #9 line 14 col 4 attr 0: unknown entity IFCALIGNMENTSEGMENT",
            "warning #7 line 16 col 21 attr 4: attribute MiddleNames member 1 has 256 "
            "characters, more than the 255 of IfcLabel, STRING(255)",
            "instances 8"}))
        << r.out;
    // A read that does not check (stats, copy) says nothing of widths and repeated ids.
    const Result stats = run({"stats", dir + "/rules.ifc"});
    EXPECT_EQ(stats.out.find("characters"), std::string::npos) << stats.out;
    EXPECT_EQ(stats.out.find("UNIQUE"), std::string::npos) << stats.out;
    // --help says what check leaves out.
    EXPECT_NE(run({"--help"}).out.find("WHERE rules and other global rules are not checked"),
              std::string::npos);
}

TEST_F(IfcToolFiles, CopyWritesOnlyWhatReadsAndTwiceGivesTheSameBytes) {
    // The fixture names a SET member twice in three records: the read keeps it once, a loss.
    ASSERT_EQ(run({"copy", fixture, dir + "/b.ifc"}).code, 2);
    // b.ifc has lost the repeated members already, so the second copy has nothing to drop and ends
    // with 0 where the first ended with 2.
    ASSERT_EQ(run({"copy", dir + "/b.ifc", dir + "/c.ifc"}).code, 0);
    EXPECT_EQ(slurp(dir + "/b.ifc"), slurp(dir + "/c.ifc"));
    // slurp gives an empty string for a file it cannot read, so two missing files would pass the
    // comparison above.
    EXPECT_FALSE(slurp(dir + "/b.ifc").empty());

    // Known content in OUT shows whether a refused copy touches it, which a missing file could
    // not.
    spill(dir + "/out.ifc", "keep me");
    const Result refused = run({"copy", dir + "/bad.ifc", dir + "/out.ifc"});
    EXPECT_EQ(refused.code, 1);
    EXPECT_NE(refused.err.find("ifctool: error #2 line 9 col 21"), std::string::npos)
        << refused.err;
    EXPECT_EQ(slurp(dir + "/out.ifc"), "keep me") << "a refused copy leaves OUT as it was";

    const Result partial = run({"copy", dir + "/bad.ifc", dir + "/out.ifc", "--partial"});
    EXPECT_EQ(partial.code, 2) << "written with losses";
    const std::string written = slurp(dir + "/out.ifc");
    // #1 and #3 follow each other directly, so #2 is left out. The reference to it in #3 becomes $
    // like the one to the missing #7, while the one to #1 stays.
    EXPECT_NE(written.find("#1=IFCCARTESIANPOINT((0.,0.));\n#3=IFCAXIS2PLACEMENT3D(#1,$,$);\n"),
              std::string::npos)
        << written;
}

// The exit status and the last line of a write say whether it holds all that was read: 0 for an
// exact copy, 2 when values or records were left out or changed (each reported, their count on
// the last line), 1 when nothing was written. put, unset and setprop end the same way.
TEST_F(IfcToolFiles, TheExitStatusSaysWhetherAWriteIsExactLossyOrRefused) {
    const char* head = "ISO-10303-21;\nHEADER;\nFILE_DESCRIPTION((''),'2;1');\n"
                       "FILE_NAME('','',(''),(''),'','','');\nFILE_SCHEMA(('IFC4X2'));\n"
                       "ENDSEC;\nDATA;\n";
    const std::string tail = "ENDSEC;\nEND-ISO-10303-21;\n";
    spill(dir + "/item.ifc",
          head + std::string("#1=IFCWALL('2O2Fr$t4X7Zf8NOew3FLOH',$,$,$,$,$,$,$,.NOSUCHITEM.);\n") +
              tail);
    spill(dir + "/point.ifc", head +
                                  std::string("#1=IFCCARTESIANPOINT((0.,'x'));\n"
                                              "#2=IFCAXIS2PLACEMENT3D(#1,$,$);\n") +
                                  tail);
    // This local name hides the helper joined() for the rest of the test.
    const std::string joined = std::string(KESTREL_TEST_DATA_DIR) + "/spf/rules/fail-end.ifc";
    const std::string out = dir + "/out.ifc";
    // The fixture without its three duplicate SET members: a file that copies exactly.
    const std::string exact = dir + "/exact.ifc";
    // This copy drops the three repeats and so ends with 2. What it writes is then the input of
    // the rows that expect exit 0, 131 instances and nothing lost.
    ASSERT_EQ(run({"copy", fixture, exact}).code, 2);
    // Each change a read makes is a loss of the copy, one file a change.
    const std::string wide = "#1=IFCDIMENSIONALEXPONENTS(2147483647,2147483648,-2147483649,"
                             "9223372036854775807,-9223372036854775808,0,0);\n"
                             "#2=IFCPROPERTYSINGLEVALUE('t',$,IFCTIMESTAMP(1700000000000),$);\n"
                             "#3=IFCPROPERTYSINGLEVALUE('i',$,IFCINTEGER(2147483648),$);\n";
    // wide is both input and expected output: its row looks for all three records byte for byte
    // through wide.c_str(), so the string must outlive the table. The first values lie at and just
    // past the 32-bit ends, 2147483647, 2147483648 and -2147483649, then at the 64-bit ends.
    spill(dir + "/wide.ifc", head + wide + tail);
    spill(dir + "/twice.ifc", head +
                                  std::string("#1=IFCSIUNIT(*,.LENGTHUNIT.,$,.METRE.);\n"
                                              "#2=IFCUNITASSIGNMENT((#1,#1));\n") +
                                  tail);
    spill(dir + "/page.ifc",
          head + std::string("#1=IFCPERSON($,'\\PE\\\\S\\@',$,$,$,$,$,$);\n") + tail);
    spill(dir + "/nochar.ifc",
          head + std::string("#1=IFCPERSON($,'\\PC\\\\S\\%',$,$,$,$,$,$);\n") + tail);
    // 1.0E-400 lies below the smallest double, so it becomes 0. and the change is a loss although
    // the record stays.
    spill(dir + "/tiny.ifc", head + std::string("#1=IFCCARTESIANPOINT((1.0E-400,0.));\n") + tail);
    struct Case {
        const char* name;
        std::vector<std::string> arguments;
        int code;
        std::vector<std::string> reported; // in the messages, in this order
        std::string last;                  // the last line of the messages
        const char* written;               // a record of OUT, or null when nothing is written
    };
    // The count on the last line is of losses, not of messages: the partial copy of point.ifc
    // expects three messages and counts 2. An exact copy has a last line as well, so each row has
    // one to compare.
    const Case cases[] = {
        {"an exact copy",
         {"copy", exact, out},
         0,
         {},
         "ifctool: wrote " + out + ": 131 instances, nothing lost",
         "#33=IFCSITE("},
        {"integers beyond 32 bits, copied exactly",
         {"copy", dir + "/wide.ifc", out},
         0,
         {},
         "ifctool: wrote " + out + ": 3 instances, nothing lost",
         wide.c_str()},
        {"a duplicate SET member dropped",
         {"copy", dir + "/twice.ifc", out},
         2,
         {"warning #2 line 9 col 22 attr 1: 1 duplicate SET member dropped"},
         "ifctool: wrote " + out +
             " with losses: 2 instances, 1 value or record of the input left out or changed "
             "(reported above)",
         "#2=IFCUNITASSIGNMENT((#1));"},
        {"a character of ISO 8859-5, kept",
         {"copy", dir + "/page.ifc", out},
         0,
         {},
         "ifctool: wrote " + out + ": 1 instances, nothing lost",
         "#1=IFCPERSON($,'\\X2\\0420\\X0\\',$,$,$,$,$,$);"},
        {"a code that names no character of its part",
         {"copy", dir + "/nochar.ifc", out},
         2,
         {"warning #1 line 8 col 16 attr 2: \\S\\% (0xA5) names no character of ISO 8859-3"},
         "ifctool: wrote " + out +
             " with losses: 1 instances, 1 value or record of the input left out or changed "
             "(reported above)",
         "#1=IFCPERSON($,'\\X2\\FFFD\\X0\\',$,$,$,$,$,$);"},
        {"a real that underflows",
         {"copy", dir + "/tiny.ifc", out},
         2,
         {"warning #1 line 8 col 23 attr 1: real 1.0E-400 underflows the double range"},
         "ifctool: wrote " + out +
             " with losses: 1 instances, 1 value or record of the input left out or changed "
             "(reported above)",
         "#1=IFCCARTESIANPOINT((0.,0.));"},
        {"an enumeration item IFC4X2 does not have",
         {"copy", dir + "/item.ifc", out},
         2,
         {"warning #1 line 8 col 51 attr 9: unknown enumeration item .NOSUCHITEM."},
         "ifctool: wrote " + out +
             " with losses: 1 instances, 1 value or record of the input left out or changed "
             "(reported above)",
         "#1=IFCWALL('2O2Fr$t4X7Zf8NOew3FLOH',$,$,$,$,$,$,$,$);"},
        {"a second file after the end of the first",
         {"copy", joined, out},
         2,
         {"bytes after END-ISO-10303-21; not read"},
         "ifctool: wrote " + out +
             " with losses: 1 instances, 1 value or record of the input left out or changed "
             "(reported above)",
         "#1=IFCCARTESIANPOINT((0.,0.,0.));"},
        {"a partial copy writes a required reference as $",
         {"copy", dir + "/point.ifc", out, "--partial"},
         2,
         {"error #1 line 8",
          "warning #2 IFCAXIS2PLACEMENT3D attr 1: reference to #1, an instance no "
          "longer in the model, written as $ (attribute Location)",
          "warning #2 IFCAXIS2PLACEMENT3D attr 1: attribute Location is required and written as "
          "$"},
         "ifctool: wrote " + out +
             " with losses: 1 instances, 2 values or records of the input left out or changed "
             "(reported above)",
         "#2=IFCAXIS2PLACEMENT3D($,$,$);"},
        {"a copy refused",
         {"copy", dir + "/point.ifc", out},
         1,
         {"error #1 line 8"},
         "ifctool: 1 errors in " + dir + "/point.ifc: " + out + " not written",
         nullptr},
        {"put of an exact file",
         {"put", exact, out, "42", "name", "'Renamed'"},
         0,
         {},
         "ifctool: wrote " + out + ": 131 instances, nothing lost",
         "#42=IFCWALL('3cUkl32yn9qRSPvBJVyWYp',#5,'Renamed',"},
        {"unset in a file that loses a value",
         {"unset", dir + "/item.ifc", out, "1", "name"},
         2,
         {"unknown enumeration item .NOSUCHITEM."},
         "ifctool: wrote " + out +
             " with losses: 1 instances, 1 value or record of the input left out or changed "
             "(reported above)",
         "#1=IFCWALL("},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // OUT is one path for the whole table, so what the row before wrote must go, or a refused
        // copy would seem to have written it.
        unlink(out.c_str());
        const Result r = run(c.arguments);
        EXPECT_EQ(r.code, c.code) << r.err;
        size_t at = 0;
        for (const std::string& piece : c.reported) {
            // Each search starts where the last piece was found, which fixes the order. After a
            // miss the position is npos, so the pieces after it fail as well.
            at = r.err.find(piece, at);
            EXPECT_NE(at, std::string::npos) << piece << "\n" << r.err;
        }
        const std::vector<std::string> messages = lines(r.err);
        ASSERT_FALSE(messages.empty());
        EXPECT_EQ(messages.back(), c.last);
        const std::string written = slurp(out);
        if (c.written)
            EXPECT_NE(written.find(c.written), std::string::npos) << written;
        else
            EXPECT_EQ(written, "");
    }
    const Result help = run({"--help"});
    for (const char* line :
         {"  0  done; copy, put, unset and setprop wrote every value and record",
          "  1  refused or failed", "  2  written with losses", "  3  a wrong command line"})
        EXPECT_NE(help.out.find(line), std::string::npos) << line;
    unlink((dir + "/item.ifc").c_str());
    unlink((dir + "/point.ifc").c_str());
}

// INTEGER members of aggregates, as EXPRESS sets INTEGER no bound: every 64-bit value read,
// checked, copied byte for byte (exit 0), given by get and taken by put, in a LIST, a LIST OF
// LIST, a SET and a select's LIST; a member past 64 bits is an error of its record.
TEST_F(IfcToolFiles, IntegerListMembersKeepAll64Bits) {
    const std::string head = "ISO-10303-21;\nHEADER;\nFILE_DESCRIPTION((''),'2;1');\n"
                             "FILE_NAME('','',(''),(''),'','','');\nFILE_SCHEMA(('IFC4X2'));\n"
                             "ENDSEC;\nDATA;\n";
    const std::string tail = "ENDSEC;\nEND-ISO-10303-21;\n";
    const std::string points = "#1=IFCCARTESIANPOINTLIST3D(((0.,0.,0.),(1.,0.,0.)),$);\n";
    struct Case {
        const char* name;
        std::string record; // #2, after the point list #1
        const char* attribute;
        const char* members; // what get gives: the members as the file holds them
    };
    // The values lie at edges where a narrower type would change them. 2147483648 is one past the
    // signed 32-bit maximum, 4294967296 and 8589934592 have nothing but zeros in their low 32
    // bits, so a cut to 32 bits would give 0, and 9223372036854775807 and -9223372036854775808 are
    // the 64-bit ends. 2147483647 still fits in 32 bits and must come back as a plain value.
    const Case cases[] = {
        {"a LIST of IfcPositiveInteger past 32 bits",
         "#2=IFCINDEXEDPOLYGONALFACE((1,2147483648,9223372036854775807));", "CoordIndex",
         "(1,2147483648,9223372036854775807)"},
        {"the top 32-bit value is a value, not unset",
         "#2=IFCINDEXEDPOLYGONALFACE((2147483647,2147483647,1));", "CoordIndex",
         "(2147483647,2147483647,1)"},
        {"a LIST OF LIST with the 64-bit ends",
         "#2=IFCTRIANGULATEDFACESET(#1,$,$,((1,2,-9223372036854775808),(4294967296,5,6)),$);",
         "CoordIndex", "((1,2,-9223372036854775808),(4294967296,5,6))"},
        {"a SET of IfcDayInMonthNumber past 32 bits",
         "#2=IFCRECURRENCEPATTERN(.DAILY.,(1,4294967296),$,$,$,$,$,$);", "DayComponent",
         "(1,4294967296)"},
        {"a select's LIST (IfcCompoundPlaneAngleMeasure)",
         "#2=IFCPROPERTYSINGLEVALUE('a',$,IFCCOMPOUNDPLANEANGLEMEASURE((-2147483649,2,3)),$);",
         "NominalValue", "IFCCOMPOUNDPLANEANGLEMEASURE((-2147483649,2,3))"},
        {"IfcLineIndex lists in a LIST of selects",
         "#2=IFCINDEXEDPOLYCURVE(#1,(IFCLINEINDEX((1,8589934592)),IFCARCINDEX((1,2,3))),$);",
         "Segments", "(IFCLINEINDEX((1,8589934592)),IFCARCINDEX((1,2,3)))"},
    };
    const std::string in = dir + "/wide.ifc", out = dir + "/out.ifc";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The copy is compared with this text as a whole, header and all, so the input has to be
        // spelled exactly as ifctool spells its output.
        const std::string text = head + points + c.record + "\n" + tail;
        spill(in, text);
        const Result check = run({"check", in});
        EXPECT_EQ(check.code, 0) << check.out << check.err;
        EXPECT_NE(check.out.find("errors 0\nwarnings 0"), std::string::npos) << check.out;
        unlink(out.c_str());
        const Result copy = run({"copy", in, out});
        EXPECT_EQ(copy.code, 0) << copy.err;
        EXPECT_EQ(slurp(out), text) << "a byte-exact copy";
        const Result get = run({"get", in, "2", c.attribute});
        EXPECT_EQ(get.code, 0) << get.err;
        // The tab before and the newline after make the members the whole last column, not a part
        // of a longer list.
        EXPECT_NE(get.out.find(std::string("\t") + c.members + "\n"), std::string::npos) << get.out;
    }
    // put takes lists of 64-bit INTEGERs and writes them as given.
    spill(in, head + points + "#2=IFCINDEXEDPOLYGONALFACE((1,2,3));\n" +
                  "#3=IFCTRIANGULATEDFACESET(#1,$,$,((1,2,3)),$);\n" + tail);
    struct Put {
        const char* record;
        const char* attribute;
        const char* value;
        int code;
        const char* written; // null: nothing written
    };
    // The blank after the first comma in the first value is accepted and not written back. The
    // refused values are a member one past the 64-bit maximum and a list whose outer parenthesis
    // is not closed.
    const Put puts[] = {
        {"2", "CoordIndex", "(9223372036854775807, -9223372036854775808,2147483648)", 0,
         "#2=IFCINDEXEDPOLYGONALFACE((9223372036854775807,-9223372036854775808,2147483648));"},
        {"3", "CoordIndex", "((1,2,4294967296),(2147483647,1,2))", 0,
         "#3=IFCTRIANGULATEDFACESET(#1,$,$,((1,2,4294967296),(2147483647,1,2)),$);"},
        {"2", "CoordIndex", "(1,9223372036854775808,2)", 1, nullptr},
        {"3", "CoordIndex", "((1,2,3)", 1, nullptr},
    };
    for (const Put& p : puts) {
        SCOPED_TRACE(p.value);
        unlink(out.c_str());
        const Result r = run({"put", in, out, p.record, p.attribute, p.value});
        EXPECT_EQ(r.code, p.code) << r.err;
        const std::string written = slurp(out);
        if (p.written)
            EXPECT_NE(written.find(std::string(p.written) + "\n"), std::string::npos) << written;
        else
            EXPECT_EQ(written, "");
    }
    // Past 64 bits: an error naming the record; nothing is written.
    spill(in, head + "#2=IFCINDEXEDPOLYGONALFACE((1,9223372036854775808,3));\n" + tail);
    unlink(out.c_str());
    const Result past = run({"copy", in, out});
    EXPECT_EQ(past.code, 1);
    EXPECT_NE(past.err.find("error #2 line 8 col 31 attr 1: integer 9223372036854775808 outside "
                            "the 64-bit INTEGER range"),
              std::string::npos)
        << past.err;
    EXPECT_EQ(slurp(out), "");
    unlink(in.c_str());
}

// Only a regular file is read, and one that is no physical file from its first bytes on is
// refused before the rest is read: a FIFO without a writer, a device that never ends, a folder
// and a large sparse file whose first byte is wrong all give one error at once.
TEST_F(IfcToolFiles, OnlyRegularFilesThatStartAsPhysicalFilesAreRead) {
    const std::string fifo = dir + "/fifo.ifc";
    const std::string sparse = dir + "/sparse.ifc";
    // Opening a FIFO to read normally blocks until someone opens it to write, and no one does
    // here, so a command that simply opened the path would hang the test instead of failing it.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    spill(sparse, "X");
    // Extends the one-byte file to 3 GiB without storing the data. The cast comes before the shift
    // because 3 << 30 does not fit in a 32-bit int.
    ASSERT_EQ(truncate(sparse.c_str(), off_t(3) << 30), 0);
    struct Case {
        const char* name;
        std::string path;
        const char* why;
    };
    const Case cases[] = {
        {"a FIFO", fifo, "it is a FIFO, not a regular file"},
        {"a device", "/dev/zero", "it is a device, not a regular file"},
        {"a folder", dir, "it is a folder"},
        {"a sparse file", sparse,
         "not an ISO 10303-21 file: it does not start with \"ISO-10303-21;\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const char* command : {"check", "stats", "copy"}) {
            std::vector<std::string> line{command, c.path};
            // Without OUT, copy would end with the usage code 3 and not get as far as the input
            // file.
            if (std::string(command) == "copy")
                line.push_back(dir + "/out.ifc");
            const Result r = run(line);
            EXPECT_EQ(r.code, 1);
            // Both streams are searched together, so the row does not depend on which of them a
            // command uses for the reason.
            const std::string text = r.out + r.err;
            EXPECT_NE(text.find("cannot read " + c.path + ": " + c.why), std::string::npos)
                << command << ": " << text;
        }
    }
    EXPECT_TRUE(slurp(dir + "/out.ifc").empty());
    unlink(fifo.c_str());
    unlink(sparse.c_str());
}

TEST_F(IfcToolFiles, WrongCommandLinesAndUnreadableFiles) {
    // The lines are wrong in their number of words or by an unknown option. The files a and b need
    // not exist: the command line is judged before a file is read, so the code is 3 and not the 1
    // of an unreadable file.
    for (const std::vector<std::string>& args : {std::vector<std::string>{"stats"},
                                                 {"stats", "a", "b"},
                                                 {"check"},
                                                 {"copy", "a"},
                                                 {"copy", "a", "b", "c"},
                                                 {"copy", "a", "b", "--whole"}})
        EXPECT_EQ(run(args).code, 3) << args.size();
    const Result missing = run({"stats", dir + "/none.ifc"});
    EXPECT_EQ(missing.code, 1);
    EXPECT_EQ(missing.err.rfind("ifctool: error: cannot read", 0), 0u) << missing.err;
    // The input is sound and the folder of OUT does not exist, so the failure must come from the
    // writing side.
    const Result copy = run({"copy", fixture, dir + "/no/such/folder/out.ifc"});
    EXPECT_EQ(copy.code, 1);
    EXPECT_NE(copy.err.find("ifctool: error: cannot write"), std::string::npos) << copy.err;
}

// Where record #n of `text` stands, found by a walk of its text: its entity's name and the
// parameter (1 for the first) whose value holds the reference "#m" (0 when none does).
std::pair<std::string, int> placeOf(const std::string& text, int n, int m) {
    // The newline before and the = after the number pick out the start of the record: #1= matches
    // neither #15= nor a reference to #1. The record therefore cannot be the very first line of
    // the text.
    const std::string head = "\n#" + std::to_string(n) + "=";
    size_t p = text.find(head);
    if (p == std::string::npos)
        return {"", 0};
    p += head.size();
    const size_t open = text.find('(', p);
    const std::string entity = text.substr(p, open - p);
    // Parameters are counted by the commas at depth 0. For record 18 and reference 17 of the test
    // below, the walk passes four commas, enters the inner list and finds #17 there, which gives
    // parameter 5.
    int parameter = 1;
    int depth = 0;
    for (size_t i = open + 1; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\'') {
            // Skips to the closing apostrophe, so commas, parentheses and # inside a string do not
            // count. A doubled apostrophe ends one string and at once begins the next, so the skip
            // still covers the whole text.
            while (++i < text.size() && text[i] != '\'')
                ;
        } else if (c == '(') {
            ++depth;
        } else if (c == ')') {
            // At depth 0 this parenthesis closes the record itself; a deeper one brings the depth
            // back by one.
            if (depth-- == 0)
                break;
        } else if (c == ',' && depth == 0) {
            ++parameter;
        } else if (c == '#') {
            size_t end = i + 1;
            while (end < text.size() && text[end] >= '0' && text[end] <= '9')
                ++end;
            // The whole run of digits is compared, so a search for 1 passes over #10 and #17.
            if (text.substr(i + 1, end - i - 1) == std::to_string(m))
                return {entity, parameter};
        }
    }
    return {entity, 0};
}

// A write has no line and column: each problem it finds names its record, the record's entity
// and the parameter instead (both found here in the input by a walk of the record), for every
// kind a copy of records that lost instances meets, and the same for unset; a problem outside
// the records names no record. The exit status stays 2 for a write with losses.
TEST_F(IfcToolFiles, WriteProblemsNameTheirRecordEntityAndAttribute) {
    // The records #1, #10, #14 and #17 each have a value of the wrong form and are lost on
    // reading. The records that refer to them are sound by themselves, so what is reported for
    // them comes from the lost instances. The header takes seven lines and each record begins a
    // line, as placeOf needs.
    const std::string text =
        "ISO-10303-21;\nHEADER;\nFILE_DESCRIPTION((''),'2;1');\n"
        "FILE_NAME('','',(''),(''),'','','');\nFILE_SCHEMA(('IFC4X2'));\nENDSEC;\nDATA;\n"
        "#1=IFCCARTESIANPOINT((0.,'x'));\n"
        "#2=IFCAXIS2PLACEMENT3D(#1,$,$);\n"
        "#3=IFCCARTESIANPOINT((1.,0.,0.));\n"
        "#4=IFCPOLYLINE((#3,#1));\n"
        "#5=IFCBSPLINESURFACEWITHKNOTS(1,1,((#3,#1),(#3,#3)),.UNSPECIFIED.,.F.,.F.,.F.,(2,2),"
        "(2,2),(0.,1.),(0.,1.),.UNSPECIFIED.);\n"
        "#6=IFCSURFACESTYLE($,.BOTH.,(#7));\n"
        "#7=IFCSURFACESTYLESHADING(#8,$);\n"
        "#8=IFCCOLOURRGB($,1.,0.,0.);\n"
        "#9=IFCPRESENTATIONSTYLEASSIGNMENT((#6,#10));\n"
        "#10=IFCSURFACESTYLE($,.BOTH.,'x');\n"
        "#14=IFCMATERIAL('m',$,5);\n"
        "#15=IFCRELASSOCIATESMATERIAL('2O2Fr$t4X7Zf8NOew3FLOH',$,$,$,(#16,#17),#14);\n"
        "#16=IFCWALL('2O2Fr$t4X7Zf8NOew3FLOX',$,$,$,$,$,$,$,$);\n"
        "#17=IFCWALL('2O2Fr$t4X7Zf8NOew3FLOY',$,$,$,$,$,$,$,'x');\n"
        "#18=IFCRELCONTAINEDINSPATIALSTRUCTURE('2O2Fr$t4X7Zf8NOew3FLOZ',$,$,$,(#17),#19);\n"
        "#19=IFCBUILDINGSTOREY('2O2Fr$t4X7Zf8NOew3FLO1',$,$,$,$,$,$,$,.ELEMENT.,$);\n"
        "ENDSEC;\nEND-ISO-10303-21;\n";
    spill(dir + "/b.ifc", text);
    struct Case {
        const char* name;
        int record;
        // Must be a reference in that record, since the parameter number is looked up from it and
        // not written in the table.
        int lostInstance; // whose reference the parameter held
        const char* message;
    } const cases[] = {
        {"a required reference written as $", 2, 1,
         "reference to #1, an instance no longer in the model, written as $ (attribute Location)"},
        {"and what it breaks", 2, 1, "attribute Location is required and written as $"},
        {"a list member left out", 4, 1,
         "aggregate member left out: an instance no longer in the model #1 (attribute Points)"},
        {"the list under its bound", 4, 1,
         "attribute Points written with 1 member, fewer than its lower bound 2"},
        {"a member of a row left out", 5, 1,
         "aggregate member left out: an instance no longer in the model #1 (attribute "
         "ControlPointsList)"},
        {"the row under its bound", 5, 1,
         "attribute ControlPointsList member 1 written with 1 member, fewer than its lower bound "
         "2"},
        {"a member of a set of selects left out", 9, 10,
         "aggregate member left out: an instance no longer in the model #10 (attribute Styles)"},
        {"a select reference written as $", 15, 14,
         "reference to #14, an instance no longer in the model, written as $ (attribute "
         "RelatingMaterial)"},
        {"a member of a set of entities left out", 18, 17,
         "aggregate member left out: an instance no longer in the model #17 (attribute "
         "RelatedElements)"},
        {"the set under its bound", 18, 17,
         "attribute RelatedElements written with 0 members, fewer than its lower bound 1"},
    };
    // The unset names #16, which no row of the table looks at, so both commands must report the
    // same losses. unset has no --partial here and still ends with 2, not 1.
    for (const std::vector<std::string>& command :
         {std::vector<std::string>{"copy", dir + "/b.ifc", dir + "/out.ifc", "--partial"},
          {"unset", dir + "/b.ifc", dir + "/out.ifc", "16", "name"}}) {
        SCOPED_TRACE(command[0]);
        const Result r = run(command);
        EXPECT_EQ(r.code, 2) << r.err;
        const std::vector<std::string> messages = lines(r.err);
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            const auto [entity, attribute] = placeOf(text, c.record, c.lostInstance);
            // 0 means the walk did not find the reference; the test stops rather than look for a
            // line with attr 0.
            ASSERT_GT(attribute, 0);
            // For record 4 and instance 1 this begins "ifctool: warning #4 IFCPOLYLINE attr 1: "
            // and the message follows. The line has to match as a whole, so extra text in it would
            // fail.
            const std::string line = "ifctool: warning #" + std::to_string(c.record) + " " +
                                     entity + " attr " + std::to_string(attribute) + ": " +
                                     c.message;
            EXPECT_NE(std::find(messages.begin(), messages.end(), line), messages.end())
                << line << "\n"
                << r.err;
        }
        for (const std::string& m : messages)
            EXPECT_EQ(m.find(" line 0 "), std::string::npos) << m;
    }
    const Result refused =
        run({"copy", dir + "/b.ifc", dir + "/no/such/folder/out.ifc", "--partial"});
    EXPECT_EQ(refused.code, 1);
    // The reason is the last line but one, so one more line follows it. The temporary vector lives
    // until the whole comparison is done.
    EXPECT_EQ(lines(refused.err).end()[-2],
              "ifctool: error: cannot write " + dir +
                  "/no/such/folder/out.ifc: No such file or directory");
}

} // namespace
