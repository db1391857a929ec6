// The schema's rules a read checks each record against, on the hand-written pairs of
// tests/data/spf/rules: each pass file reads without a word, and its fail twin, which breaks one
// rule in each of some records, gives exactly the warnings written here (record, parameter, line
// and column counted in the file by hand, message), reads every record all the same and writes a
// copy whose copy is the same bytes.
#include "JoineryAccessTestSupport.h"

#include <sdai/KvSpfReader.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace spf_rules {

using namespace JoineryTest;

class JoinerySpfRules : public Loaded {};

std::string rulesFile(const std::string& name) {
    std::ifstream in(std::string(KESTREL_TEST_DATA_DIR) + "/spf/rules/" + name, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

struct Read {
    KvSmartPtr<KvDAI::Model> model;
    KvDAI::KvSpfReadResult result;
};

Read read(const std::string& text) {
    Read r;
    r.model = modelIn();
    KvDAI::KvSpfReader(factory().get()).read(text, *r.model, r.result);
    return r;
}

std::string write(const KvDAI::Model& model) {
    std::string out;
    std::vector<KvDAI::KvSpfProblem> problems;
    EXPECT_TRUE(KvDAI::KvSpfWriter().write(model, out, problems));
    return out;
}

struct Expected {
    int record;
    int attribute;
    int line;
    int column;
    const char* message; // the whole message
    bool lost;
};

TEST_F(JoinerySpfRules, EachRuleHasAValidAndAnInvalidFile) {
    struct Case {
        const char* rule;
        int instances;
        std::vector<Expected> warnings; // of the fail file, in order
    };
    const Case cases[] = {
        {"required",
         6,
         {{1, 1, 8, 22, "attribute Coordinates is required and given as $", false},
          {2, 1, 9, 24, "attribute Location is required and given as $", false},
          {3, 1, 10, 12, "attribute GlobalId is required and given as $", false},
          {4, 1, 11, 28, "attribute CoordList is required and given as $", false},
          {5, 4, 12, 37, "attribute Name is required and given as $", false},
          {6, 1, 13, 23, "attribute ValueComponent is required and given as $", false}}},
        {"bounds",
         13,
         {{1, 1, 8, 17, "attribute DirectionRatios has 0 members, fewer than its lower bound 2",
           false},
          {2, 1, 9, 22, "attribute Coordinates has 5 members, more than its upper bound 3", false},
          {4, 4, 11, 45, "attribute CoordIndex member 2 has 4 members, more than its upper bound 3",
           false},
          {7, 2, 14, 23, "attribute Trim1 has 3 members, more than its upper bound 2", false},
          {10, 3, 17, 42, "1 duplicate SET member dropped", true},
          {10, 3, 17, 42, "attribute Profiles has 1 member, fewer than its lower bound 2", false},
          {12, 9, 19, 60, "attribute OffsetValues has 1 member, not the 2 of its ARRAY [1:2]",
           false},
          {13, 3, 20, 70,
           "attribute NominalValue IFCCOMPOUNDPLANEANGLEMEASURE has 2 members, fewer than its "
           "lower bound 3",
           false}}},
        {"types",
         9,
         {{3, 1, 10, 24,
           "attribute Location refers to #2 of IfcDirection, not of IfcCartesianPoint or a subtype",
           false},
          {5, 1, 12, 20,
           "attribute Points member 2 refers to #2 of IfcDirection, not of IfcCartesianPoint or a "
           "subtype",
           false},
          {7, 1, 14, 26,
           "attribute Units member 2 refers to #2 of IfcDirection, which is none of the "
           "alternatives of IfcUnit: the member is left out",
           true},
          {9, 3, 16, 45,
           "attribute ControlPointsList member 2.1 refers to #2 of IfcDirection, not of "
           "IfcCartesianPoint or a subtype",
           false}}},
        {"derived",
         9,
         {{1, 1, 8, 14, "attribute Dimensions is derived and given as $, not as *: read as *",
           false},
          {2, 1, 9, 14,
           "attribute Dimensions is derived and given as #3, not as *: the value is skipped", true},
          {9, 2, 16, 22,
           "attribute EdgeEnd is derived and given as #7, not as *: the value is skipped", true}}},
        {"header",
         1,
         {{0, 1, 3, 18,
           "header: FILE_DESCRIPTION parameter 1 (description) is a string, not a list of at "
           "least one string",
           false},
          {0, 0, 4, 1, "header: FILE_NAME has 6 parameters, not 7", false}}},
        {"end",
         1,
         {{0, 0, 11, 1,
           "277 bytes after END-ISO-10303-21; not read (another exchange structure begins here)",
           true}}},
        {"strings",
         2,
         {{1, 2, 8, 18,
           "byte 0xFC in a string: a physical file holds only 0x20-0x7E there, other characters "
           "as escapes (1 such byte in the string, kept as they stand)",
           false},
          {1, 3, 8, 27,
           "byte 0xC3 in a string: a physical file holds only 0x20-0x7E there, other characters "
           "as escapes (2 such bytes in the string, kept as they stand)",
           false},
          {2, 2, 9, 26,
           "byte 0xE9 in a string: a physical file holds only 0x20-0x7E there, other characters "
           "as escapes (2 such bytes in the string, kept as they stand)",
           false}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rule);
        const std::string passText = rulesFile(std::string("pass-") + c.rule + ".ifc");
        const std::string failText = rulesFile(std::string("fail-") + c.rule + ".ifc");
        ASSERT_FALSE(passText.empty());
        ASSERT_FALSE(failText.empty());
        const Read pass = read(passText);
        EXPECT_TRUE(pass.result.problems.empty())
            << pass.result.problems.front().message << " at line "
            << pass.result.problems.front().line;
        EXPECT_EQ(pass.result.instances, c.instances);
        const Read fail = read(failText);
        EXPECT_EQ(fail.result.errors, 0);
        EXPECT_EQ(fail.result.instances, c.instances) << "a broken rule keeps the record";
        ASSERT_EQ(fail.result.problems.size(), c.warnings.size());
        EXPECT_EQ(fail.result.warnings, int32_t(c.warnings.size()));
        for (size_t i = 0; i < c.warnings.size(); ++i) {
            const KvDAI::KvSpfProblem& p = fail.result.problems[i];
            const Expected& e = c.warnings[i];
            SCOPED_TRACE(e.message);
            EXPECT_FALSE(p.error);
            EXPECT_EQ(p.record, e.record);
            EXPECT_EQ(p.attribute, e.attribute);
            EXPECT_EQ(p.line, e.line);
            EXPECT_EQ(p.column, e.column);
            EXPECT_EQ(p.message, e.message);
            EXPECT_EQ(p.lost, e.lost);
        }
        // What is written reads back with the rules it still breaks only, and writes the same.
        const std::string copy = write(*fail.model);
        const Read again = read(copy);
        EXPECT_EQ(again.result.errors, 0);
        EXPECT_EQ(write(*again.model), copy);
        for (const KvDAI::KvSpfProblem& p : again.result.problems)
            EXPECT_FALSE(p.lost) << p.message;
    }
}

// A written record that lost a value names the attribute and says what the loss leaves under
// the rules: a required reference written as $, a SET left under its lower bound. A write has
// no line and column: each problem names the record's entity as the file does.
TEST_F(JoinerySpfRules, AWriteThatLosesSaysWhatTheRecordBreaksNow) {
    Read r = read(rulesFile("pass-types.ifc"));
    ASSERT_TRUE(r.result.problems.empty());
    // #1 (a point) goes: #3 loses its Location, #5 a member of its Points, #8 its vertex.
    ASSERT_TRUE(r.model->removeEntityInstance(r.model->getEntityInstance(1)));
    ASSERT_TRUE(r.model->removeEntityInstance(r.model->getEntityInstance(6)));
    std::string out;
    std::vector<KvDAI::KvSpfProblem> problems;
    ASSERT_TRUE(KvDAI::KvSpfWriter().write(*r.model, out, problems));
    std::vector<std::string> lines;
    for (const KvDAI::KvSpfProblem& p : problems)
        lines.push_back("#" + std::to_string(p.record) + " " + p.entity + " " +
                        std::to_string(p.attribute) + (p.lost ? " lost: " : ": ") + p.message);
    const char* const gone = "an instance no longer in the model";
    EXPECT_EQ(lines,
              (std::vector<std::string>{
                  "#3 IFCAXIS2PLACEMENT3D 1 lost: reference to #1, " + std::string(gone) +
                      ", written as $ (attribute Location)",
                  "#3 IFCAXIS2PLACEMENT3D 1: attribute Location is required and written as $",
                  "#5 IFCPOLYLINE 1 lost: aggregate member left out: " + std::string(gone) +
                      " #1 (attribute Points)",
                  "#5 IFCPOLYLINE 1: attribute Points written with 1 member, fewer than its lower "
                  "bound 2",
                  "#7 IFCUNITASSIGNMENT 1 lost: aggregate member left out: " + std::string(gone) +
                      " #6 (attribute Units)",
                  "#7 IFCUNITASSIGNMENT 1: attribute Units written with 0 members, fewer than its "
                  "lower bound 1",
                  "#8 IFCVERTEXPOINT 1 lost: reference to #1, " + std::string(gone) +
                      ", written as $ (attribute VertexGeometry)",
                  "#8 IFCVERTEXPOINT 1: attribute VertexGeometry is required and written as $",
                  "#9 IFCBSPLINESURFACEWITHKNOTS 3 lost: aggregate member left out: " +
                      std::string(gone) + " #1 (attribute ControlPointsList)",
                  "#9 IFCBSPLINESURFACEWITHKNOTS 3 lost: aggregate member left out: " +
                      std::string(gone) + " #1 (attribute ControlPointsList)",
                  "#9 IFCBSPLINESURFACEWITHKNOTS 3: attribute ControlPointsList member 1 written "
                  "with 1 member, fewer than its lower bound 2",
                  "#9 IFCBSPLINESURFACEWITHKNOTS 3: attribute ControlPointsList member 2 written "
                  "with 1 member, fewer than its lower bound 2"}))
        << out;
}

// Every problem of a read, one line each: the record, line, column, parameter, kind and text.
std::string problemLines(const std::string& text, bool rulesByWalk) {
    KvSmartPtr<KvDAI::Model> model = modelIn();
    KvDAI::KvSpfReader::Options options;
    options.rulesByWalk = rulesByWalk;
    KvDAI::KvSpfReadResult result;
    KvDAI::KvSpfReader(factory().get(), options).read(text, *model, result);
    std::string out = std::to_string(result.errors) + " errors " + std::to_string(result.warnings) +
                      " warnings\n";
    for (const KvDAI::KvSpfProblem& p : result.problems)
        out += "#" + std::to_string(p.record) + " " + std::to_string(p.line) + ":" +
               std::to_string(p.column) + " " + std::to_string(p.attribute) +
               (p.error  ? " error "
                : p.lost ? " lost "
                         : " warning ") +
               p.message + "\n";
    return out;
}

// Lists of numbers and lists of such lists, which reading takes whole: their counts and the
// counts of their rows against the bounds, each row that breaks them with its own column, as a
// walk reports them.
TEST_F(JoinerySpfRules, PlainListsOfNumbersKeepTheirBoundsAndThoseOfTheirRows) {
    struct Case {
        const char* record;
        const char* problems;
    } const cases[] = {
        {"#1=IFCCARTESIANPOINTLIST3D(((0.,0.,0.),(1.,0.,0.)),$);", ""},
        {"#1=IFCCARTESIANPOINTLIST3D(((0.,0.,0.),(1.,0.)),$);",
         "#1 8:40 1 warning attribute CoordList member 2 has 2 members, fewer than its lower "
         "bound 3\n"},
        {"#1=IFCCARTESIANPOINTLIST3D(((0.,0.),(1.,0.,0.),(1.,0.,0.,5.)),$);",
         "#1 8:29 1 warning attribute CoordList member 1 has 2 members, fewer than its lower "
         "bound 3\n#1 8:48 1 warning attribute CoordList member 3 has 4 members, more than its "
         "upper bound 3\n"},
        {"#1=IFCCARTESIANPOINTLIST3D((),$);",
         "#1 8:28 1 warning attribute CoordList has 0 members, fewer than its lower bound 1\n"},
        {"#1=IFCTRIANGULATEDFACESET($,((0.,0.),(1.,1.,1.)),.T.,((1,2,3),(2,3,1)),$);",
         "#1 8:27 1 warning attribute Coordinates is required and given as $\n"
         "#1 8:30 2 warning attribute Normals member 1 has 2 members, fewer than its lower "
         "bound 3\n"},
        {"#1=IFCTRIANGULATEDFACESET($,$,.T.,((1,2,3,4)),(1,2));",
         "#1 8:27 1 warning attribute Coordinates is required and given as $\n"
         "#1 8:36 4 warning attribute CoordIndex member 1 has 4 members, more than its upper "
         "bound 3\n"},
        {"#1=IFCCARTESIANPOINT((0.,0.,0.,0.));",
         "#1 8:22 1 warning attribute Coordinates has 4 members, more than its upper bound 3\n"},
        {"#1=IFCCARTESIANPOINT((0.,0.));", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.record);
        const std::string text =
            std::string("ISO-10303-21;\nHEADER;\nFILE_DESCRIPTION((''),'2;1');\n"
                        "FILE_NAME('','',(''),(''),'','','');\nFILE_SCHEMA(('IFC4X2'));\n"
                        "ENDSEC;\nDATA;\n") +
            c.record + "\nENDSEC;\nEND-ISO-10303-21;\n";
        const std::string found = problemLines(text, false);
        const int warnings = int(std::count(c.problems, c.problems + strlen(c.problems), '\n'));
        EXPECT_EQ(found, "0 errors " + std::to_string(warnings) + " warnings\n" + c.problems);
        EXPECT_EQ(found, problemLines(text, true));
    }
}

// Each problem's line and column, counted here from its place in the text: lines that end in
// CRLF or LF, some of them tens of kilobytes long, comments that span many lines, and problems on
// the first line and after the last line feed.
TEST_F(JoinerySpfRules, ProblemsHaveTheLineAndColumnOfTheirPlace) {
    std::string text = "ISO-10303-21;\nHEADER;\nFILE_DESCRIPTION((''),'2;1');\n"
                       "FILE_NAME('','',(''),(''),'','','');\nFILE_SCHEMA(('IFC4X2'));\n"
                       "ENDSEC;\nDATA;";
    std::vector<size_t> places; // of the "$" of each record, in file order
    const size_t pads[] = {0, 3, 4079, 4080, 4081, 9000, 70000, 1, 16 * 255 * 3 + 7};
    for (int i = 0; i < 40; ++i) {
        const size_t pad = pads[i % (sizeof pads / sizeof *pads)];
        std::string comment(pad, 'x');
        if (i % 4 == 3) // a line feed every seventh byte
            for (size_t at = 6; at < pad; at += 7)
                comment[at] = '\n';
        text += "/*" + comment + (i % 3 ? "\n" : "") + "*/";
        text += "#" + std::to_string(i + 1) + "=IFCDIRECTION(";
        places.push_back(text.size());
        text += "$);";
        text += i % 2 ? "\r\n" : (i % 5 ? "\n" : "");
    }
    text += "ENDSEC;\nEND-ISO-10303-21;\n";
    std::string expected = "0 errors 40 warnings\n";
    for (size_t i = 0; i < places.size(); ++i) {
        const size_t place = places[i];
        const size_t feeds = size_t(std::count(text.begin(), text.begin() + long(place), '\n'));
        const size_t lineStart = text.rfind('\n', place);
        const size_t column = lineStart == std::string::npos ? place + 1 : place - lineStart;
        expected += "#" + std::to_string(i + 1) + " " + std::to_string(feeds + 1) + ":" +
                    std::to_string(column) +
                    " 1 warning attribute DirectionRatios is required and given as $\n";
    }
    EXPECT_EQ(problemLines(text, false), expected);
}

// A read checks each record from where reading it found its parameters, and passes over the
// values that break no rule: it reports what the check by a walk of the record's own reports,
// on the corpus and the fixture and on seeded mutations of them that put other values in place
// of parameters ("$", "*", references to instances of other entities, aggregates of other sizes,
// typed values, comments, strings with quotes) or change bytes.
TEST_F(JoinerySpfRules, TheCheckFromTheParametersFoundReportsWhatAWalkReports) {
    std::vector<std::string> bases;
    std::vector<std::filesystem::path> files;
    for (const auto& entry :
         std::filesystem::directory_iterator(std::string(KESTREL_TEST_DATA_DIR) + "/spf/rules"))
        files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    files.push_back(std::string(KESTREL_TEST_DATA_DIR) + "/spf/fixture-a.ifc");
    for (const auto& file : files) {
        std::ifstream in(file, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        bases.push_back(text.str());
    }
    ASSERT_EQ(bases.size(), 15u);
    const char* const values[] = {"$",
                                  "*",
                                  "()",
                                  "(())",
                                  "#1",
                                  "#2",
                                  "#7",
                                  "#99999",
                                  "(#1,#1)",
                                  "(#1,#2,#3)",
                                  "(#2, $,#3)",
                                  "(0.,1.)",
                                  "(1.,2.,3.,4.,5.)",
                                  ".T.",
                                  "'x'",
                                  "'a''b,)'",
                                  "\"0FF\"",
                                  "1",
                                  "2.5",
                                  "IFCLABEL('a')",
                                  "((1,2),(3))",
                                  "((1,2,3),(4,5,6))",
                                  "((1.,2.),(3.,4.))",
                                  "((1.,2.,3.,4.),(5.,6.,7.,8.))",
                                  "/* c, ) */ #1",
                                  "( #1 , /*x*/ #2 )"};
    std::mt19937 random(6262);
    int reads = 0;
    std::string all; // the problems of every read, for the rules they reach
    for (const std::string& base : bases) {
        for (int round = 0; round < 60; ++round) {
            std::string text = base;
            const int edits = 1 + int(random() % 3);
            for (int e = 0; e < edits; ++e) {
                const size_t at = random() % text.size();
                if (random() % 6 == 0) {
                    text[at] = "',()#$*;"[random() % 8];
                    continue;
                }
                // The parameter around `at`: from after the "," or "(" before it to the ",",
                // ")" or ";" after it.
                const size_t open = text.find_last_of(",(", at);
                if (open == std::string::npos)
                    continue;
                const size_t close = text.find_first_of(",);", open + 1);
                if (close == std::string::npos)
                    continue;
                text.replace(open + 1, close - open - 1,
                             values[random() % (sizeof values / sizeof *values)]);
            }
            SCOPED_TRACE(text);
            const std::string found = problemLines(text, false);
            ASSERT_EQ(found, problemLines(text, true));
            all += found;
            ++reads;
        }
    }
    EXPECT_EQ(reads, 900);
    for (const char* rule :
         {"is required and given as $", "not of", "which is none of", "fewer than its lower bound",
          "more than its upper bound", "of its ARRAY", "is derived and given as"}) {
        size_t count = 0;
        for (size_t at = all.find(rule); at != std::string::npos; at = all.find(rule, at + 1))
            ++count;
        EXPECT_GE(count, 10u) << "the mutations reach the rule: " << rule;
    }
}

// Each problem about a value names its record and parameter, and the line and column where the
// value begins (found here in the text by the value's own token, after blanks, line feeds and a
// comment before it): unknown enumeration items, unset integers, values of the wrong type, of an
// unknown select type or out of range, "$" members, references of the wrong kind or to nothing,
// a SET's duplicate members (at the SET).
TEST_F(JoinerySpfRules, ValueProblemsPointWhereTheValueBegins) {
    struct Case {
        const char* name;
        const char* before; // records the case refers to
        const char* record; // the record with the value, its number #9
        const char* value;  // the value's token, once in the record
        int attribute;
        const char* kind; // "error", "lost" or "warning"
        const char* message;
    } const cases[] = {
        {"an unknown enumeration item", "", "#9=IFCSIUNIT(*,/* unit */\n  .BOGUS.,$,.METRE.);",
         ".BOGUS.", 2, "lost", "unknown enumeration item .BOGUS."},
        {"an unknown enumeration item of a typed select member", "",
         "#9=IFCPRESENTATIONSTYLEASSIGNMENT((\n IFCNULLSTYLE( /* x */ .BOGUS.)));", ".BOGUS.", 1,
         "lost", "unknown enumeration item in IFCNULLSTYLE"},
        {"an integer outside 64 bits", "#1=IFCCARTESIANPOINT((0.,0.,0.));",
         "#9=IFCBSPLINECURVEWITHKNOTS(\r\n\t-9223372036854775809,(#1,#1),.UNSPECIFIED.,.F.,.F.,"
         "(2,2),(0.,1.),.UNSPECIFIED.);",
         "-9223372036854775809", 1, "error",
         "integer -9223372036854775809 outside the 64-bit INTEGER range"},
        {"a real that underflows", "", "#9=IFCCARTESIANPOINT((0.,\n 1.0E-400,0.));", "1.0E-400", 1,
         "lost", "real 1.0E-400 underflows the double range: read as the nearest double, 0."},
        {"a \"$\" member", "", "#9=IFCCARTESIANPOINT((0.,\n  $,1.));", "$", 1, "lost",
         "\"$\" as an aggregate member dropped"},
        {"a \"$\" member of a row", "",
         "#9=IFCCARTESIANPOINTLIST3D(((0.,0.,0.),(1.,1.,1.),\n(1., /**/ $,0.)),$);", "$,0.", 1,
         "lost", "\"$\" as an aggregate member dropped"},
        {"a real where an integer belongs", "",
         "#9=IFCPROPERTYSINGLEVALUE('a',$,IFCINTEGER(\n 1.5),$);", "1.5", 3, "error",
         "expected an integer, found a real"},
        {"a string where a number belongs", "", "#9=IFCPROPERTYSINGLEVALUE('a',$,IFCREAL( 'x'),$);",
         "'x'", 3, "error", "expected a number, found \"'\""},
        {"a string where an enumeration item belongs", "",
         "#9=IFCSIUNIT(*,\n'LENGTHUNIT',$,.METRE.);", "'LENGTHUNIT'", 2, "error",
         "expected an enumeration item, found \"'\""},
        {"a number where a string belongs", "", "#9=IFCPROPERTYSINGLEVALUE(\n   5,$,$,$);", "5", 1,
         "error", "expected a string, found \"5\""},
        {"an item that is no truth value", "",
         "#9=IFCPROPERTYSINGLEVALUE('a',$,IFCBOOLEAN(/*b*/.X.),$);", ".X.", 3, "error",
         "expected .T. or .F., found .X."},
        {"a type that is none of the select's alternatives", "",
         "#9=IFCPROPERTYSINGLEVALUE('a',$,\n  IFCNOSUCHTYPE(1),$);", "IFCNOSUCHTYPE", 3, "error",
         "type IFCNOSUCHTYPE is none of the select's alternatives"},
        {"an integer outside its range", "",
         "#9=IFCPROPERTYSINGLEVALUE('a',$,IFCINTEGER(\n99999999999999999999),$);",
         "99999999999999999999", 3, "error", "integer 99999999999999999999 outside the 64-bit"},
        {"a real outside the double range", "", "#9=IFCCARTESIANPOINT((0.,\n 1.E999,0.));",
         "1.E999", 1, "error", "real outside the double range"},
        {"a reference to an instance of another entity", "#1=IFCDIRECTION((1.,0.,0.));",
         "#9=IFCAXIS2PLACEMENT3D(\n  #1,$,$);", "#1", 1, "warning",
         "attribute Location refers to #1 of IfcDirection"},
        {"a reference to no instance", "", "#9=IFCAXIS2PLACEMENT3D( /* p */ #99,$,$);", "#99", 1,
         "lost", "reference to missing instance #99"},
        {"a value where \"*\" belongs", "", "#9=IFCSIUNIT(\n 5,.LENGTHUNIT.,$,.METRE.);", "5", 1,
         "lost", "attribute Dimensions is derived and given as 5"},
        {"duplicate SET members",
         "#1=IFCSIUNIT(*,.LENGTHUNIT.,$,.METRE.);\n#2=IFCSIUNIT(*,.TIMEUNIT.,$,.SECOND.);\n"
         "#3=IFCDERIVEDUNITELEMENT(#1,1);\n#4=IFCDERIVEDUNITELEMENT(#2,-1);",
         "#9=IFCDERIVEDUNIT(/* e */\n (#3,#4,#3),.LINEARVELOCITYUNIT.,$);", "(#3,#4,#3)", 1, "lost",
         "1 duplicate SET member dropped"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string record = c.record;
        ASSERT_NE(record.find(c.value), std::string::npos);
        ASSERT_EQ(record.find(c.value, record.find(c.value) + 1), std::string::npos);
        const std::string text =
            std::string("ISO-10303-21;\nHEADER;\nFILE_DESCRIPTION((''),'2;1');\n"
                        "FILE_NAME('','',(''),(''),'','','');\nFILE_SCHEMA(('IFC4X2'));\n"
                        "ENDSEC;\nDATA;\n") +
            c.before + "\n" + record + "\nENDSEC;\nEND-ISO-10303-21;\n";
        const size_t place = text.find(record) + record.find(c.value);
        const size_t lineStart = text.rfind('\n', place);
        const std::string where =
            "#9 " + std::to_string(std::count(text.begin(), text.begin() + long(place), '\n') + 1) +
            ":" + std::to_string(place - lineStart) + " " + std::to_string(c.attribute) + " " +
            c.kind + " " + c.message;
        const std::string found = problemLines(text, false);
        EXPECT_NE(found.find("\n" + where), std::string::npos) << found;
    }
}

} // namespace spf_rules
