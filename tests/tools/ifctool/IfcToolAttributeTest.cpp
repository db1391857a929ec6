// ifctool get and put on a small file: the line form by name and by id, the void value, the
// parameter forms of the simple kinds, a select and an aggregate, and refused writes that leave
// OUT unwritten.
#include "IfcToolRun.h"

#include <cstdio>
#include <fstream>
#include <sstream>

namespace {

using namespace IfcToolTest;

TEST(IfcToolAttributes, GetPrintsNameTypeAndParameterText) {
    // The first column repeats each word as it was typed, so Name and NAME give two lines that
    // differ there alone. An id that names nothing, such as 5000, still gets a line with void and
    // "-" and exit 0, while an unknown name is an error. The doubled apostrophes are the file's
    // escape: 'Wall ''A''' holds the text Wall 'A'.
    const std::vector<OutputCase> cases = {
        {{"42", "name", "globalid", "predefinedtype", "ownerhistory", "description"},
         "name\tconst char*\t'Wall ''A'''\nglobalid\tconst char*\t'2O2Fr$t4X7Zf8NOew3FLOH'\n"
         "predefinedtype\tKvIfc4x2::IfcWallTypeEnum\t.NOTDEFINED.\n"
         "ownerhistory\tKvDAIObjectId\t$\ndescription\tconst char*\t$\n"},
        {{"#42", "859", "5000", "-1", "--id"},
         "859\tconst char*\t'Wall ''A'''\n5000\tvoid\t-\n-1\tvoid\t-\n"},
        {{"42", "Name", "NAME", "IsDefinedBy"},
         "Name\tconst char*\t'Wall ''A'''\nNAME\tconst char*\t'Wall ''A'''\n"
         "IsDefinedBy\tKvDAI::Set<KvDAIObjectId>\t$\n"},
        {{"10", "name", "dimensions", "prefix"},
         "name\tKvIfc4x2::IfcSIUnitName\t.METRE.\ndimensions\tvoid\t-\n"
         "prefix\tKvIfc4x2::IfcSIPrefix\t.MILLI.\n"},
        {{"10", "859", "--id"}, "859\tKvIfc4x2::IfcSIUnitName\t.METRE.\n"},
        {{"12", "radius", "position"},
         "radius\tdouble\t2.5\nposition\tKvIfc4x2::IfcAxis2Placement*\t#3\n"},
        {{"1", "coordinates"}, "coordinates\tKvDAI::List<double>\t(0.,0.,1.5)\n"},
        {{"20", "nominalvalue", "name"},
         "nominalvalue\tKvIfc4x2::IfcValue*\tIFCLABEL('x')\nname\tconst char*\t'Mark'\n"},
    };
    expectOutputs({"get", kAttributesFile}, cases);
    expectNoInstance43("get", kAttributesFile);
    // An instance number without an attribute is a usage error with code 3, apart from code 1 for
    // a well-formed command that fails.
    EXPECT_EQ(run({"get", kAttributesFile, "42"}).code, 3);
}

// A refused value may have the right form and still not fit: the GlobalId among the refused writes
// is quoted like a valid one but has 25 characters, where its type holds exactly 22.
TEST(IfcToolAttributes, PutWritesTheRecordOrNothing) {
    const std::string out = scratchPath("attributes", "out.ifc");
    struct Case {
        std::vector<std::string> arguments; // N ATTR VALUE [--id]
        std::string record;                 // the record as written
    };
    // put takes looser text than it writes: the UTF-8 bytes C3 BC become \X\FC, .shear. becomes
    // .SHEAR. and 7 becomes 7. with the point of a real. The other parameters must come out
    // unchanged, so each row spells out the whole record.
    const Case cases[] = {
        {{"42", "name", "'New'"},
         "#42=IFCWALL('2O2Fr$t4X7Zf8NOew3FLOH',$,'New',$,$,$,$,$,.NOTDEFINED.);"},
        {{"42", "859", "'Gr\xC3\xBCn'", "--id"},
         "#42=IFCWALL('2O2Fr$t4X7Zf8NOew3FLOH',$,'Gr\\X\\FCn',$,$,$,$,$,.NOTDEFINED.);"},
        {{"42", "predefinedtype", ".shear."},
         "#42=IFCWALL('2O2Fr$t4X7Zf8NOew3FLOH',$,'Wall ''A''',$,$,$,$,$,.SHEAR.);"},
        {{"42", "ownerhistory", "#3"},
         "#42=IFCWALL('2O2Fr$t4X7Zf8NOew3FLOH',#3,'Wall ''A''',$,$,$,$,$,.NOTDEFINED.);"},
        {{"42", "name", "$"}, "#42=IFCWALL('2O2Fr$t4X7Zf8NOew3FLOH',$,$,$,$,$,$,$,.NOTDEFINED.);"},
        {{"12", "radius", "7"}, "#12=IFCCIRCLE(#3,7.);"},
    };
    // Each run reads the input file again, not the OUT of the row before, so the rows are
    // independent: the name 'New' of the first row is 'Wall ''A''' again in the third.
    for (const Case& c : cases)
        expectWritten("put", kAttributesFile, out, c.arguments, c.record);
    // Refused writes: the reason, exit 1, and no OUT.
    expectRefusedWrites("put", kAttributesFile, out,
                        {
                            {"42", "predefinedtype", ".LETTER."},
                            {"42", "globalid", "'0123456789012345678901234'"},
                            {"42", "nosuchname", "'x'"},
                            {"43", "name", "'x'"},
                            {"42", "ownerhistory", "#99"},
                            {"12", "radius", "'wide'"},
                        });
    std::remove(out.c_str());
}

// A BINARY is printed as the file writes it and put takes that form; a text in another form is
// refused and OUT is not written.
TEST(IfcToolAttributes, BinaryReadsAndWritesInItsFileForm) {
    const std::string in = scratchPath("attributes", "binary-in.ifc");
    const std::string out = scratchPath("attributes", "binary-out.ifc");
    writePhysicalFile(in, "#9=IFCBLOBTEXTURE(.T.,.T.,$,$,$,'PNG',\"0A1\");\n"
                          "#10=IFCPIXELTEXTURE(.T.,.F.,$,$,$,1,1,1,(\"0A\",\"1F\"));\n");
    const Result got = run({"get", in, "9", "RasterCode", "rasterformat"});
    EXPECT_EQ(got.out, "RasterCode\tconst char*\t\"0A1\"\nrasterformat\tconst char*\t'PNG'\n");
    EXPECT_EQ(run({"get", in, "10", "Pixel"}).out,
              "Pixel\tKvDAI::List<KvAnsiString>\t(\"0A\",\"1F\")\n");
    struct Case {
        const char* value;
        int code;
        const char* record; // in OUT, or null when nothing is written
    };
    // In the file form of a BINARY the first hex digit tells how many fill bits there are, 0 to 3.
    // "1FF" begins with 1 and passes, "4F" begins beyond that range, "0G" has a letter that is no
    // hex digit, and '1FF' in apostrophes is a STRING.
    const Case cases[] = {
        {"\"1FF\"", 0, "#9=IFCBLOBTEXTURE(.T.,.T.,$,$,$,'PNG',\"1FF\");"},
        {"$", 0, "#9=IFCBLOBTEXTURE(.T.,.T.,$,$,$,'PNG',$);"},
        {"'1FF'", 1, nullptr},
        {"\"4F\"", 1, nullptr},
        {"\"0G\"", 1, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        // An accepted row leaves OUT behind, and without this removal the refused rows after it
        // would find that old content.
        std::remove(out.c_str());
        const Result r = run({"put", in, out, "9", "RASTERCODE", c.value});
        EXPECT_EQ(r.code, c.code) << r.err;
        if (c.record)
            EXPECT_NE(slurp(out).find(std::string(c.record) + "\n"), std::string::npos)
                << slurp(out);
        else
            EXPECT_TRUE(slurp(out).empty());
    }
    std::remove(in.c_str());
    std::remove(out.c_str());
}

// test answers "unset" exactly where the file has $, by name and by id alike.
TEST(IfcToolTestUnset, TestAnswersUnsetWhereTheFileHasADollar) {
    // The second row asks for the attributes of the first in the same order by id, 508 for
    // globalid and 992 for predefinedtype, so both must answer set at the first, third and ninth
    // place. An id the entity has no attribute for answers unset, as 859 (Name) does on the point
    // #1, and does not fail as a name would.
    const std::vector<OutputCase> cases = {
        {{"42", "globalid", "ownerhistory", "name", "description", "objecttype", "objectplacement",
          "representation", "tag", "predefinedtype"},
         "globalid set\nownerhistory unset\nname set\ndescription unset\nobjecttype unset\n"
         "objectplacement unset\nrepresentation unset\ntag unset\npredefinedtype set\n"},
        {{"42", "508", "919", "859", "317", "882", "881", "1190", "1395", "992", "--id"},
         "508 set\n919 unset\n859 set\n317 unset\n882 unset\n881 unset\n1190 unset\n1395 unset\n"
         "992 set\n"},
        {{"42", "Name", "name", "NAME", "isdefinedby", "ObjectType"},
         "Name set\nname set\nNAME set\nisdefinedby unset\nObjectType unset\n"},
        {{"#1", "235", "859", "--id"}, "235 set\n859 unset\n"},
        {{"12", "radius", "position"}, "radius set\nposition set\n"},
        {{"10", "dimensions", "prefix", "name"}, "dimensions unset\nprefix set\nname set\n"},
    };
    expectOutputs({"test", kAttributesFile}, cases);
    expectNoInstance43("test", kAttributesFile);
    // With --id each attribute word must be a number, so name is refused here although the wall
    // has an attribute of that name.
    EXPECT_EQ(run({"test", kAttributesFile, "42", "name", "x", "--id"}).code, 1);
    EXPECT_EQ(run({"test", kAttributesFile, "42"}).code, 3);
}

// A name the entity does not have is an error naming the entity and the name, in every
// subcommand that takes names; nothing is printed and OUT is not written.
TEST(IfcToolTestUnset, AnUnknownNameIsAnErrorNamingTheEntity) {
    const std::string out = scratchPath("attributes", "unknown.ifc");
    struct Case {
        std::vector<std::string> line;
        const char* message;
    };
    // In the test and unset rows a valid name comes before the unknown one, so the checks below
    // show that a command stops before it prints or writes the part it could already do.
    const Case cases[] = {
        {{"test", kAttributesFile, "42", "name", "nosuchname"},
         "IfcWall has no attribute nosuchname"},
        {{"get", kAttributesFile, "42", "NoSuchName"}, "IfcWall has no attribute NoSuchName"},
        {{"unset", kAttributesFile, out, "12", "radius", "nosuchname"},
         "IfcCircle has no attribute nosuchname"},
        {{"put", kAttributesFile, out, "42", "nosuchname", "'x'"},
         "IfcWall has no attribute nosuchname"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line[0]);
        std::remove(out.c_str());
        const Result r = run(c.line);
        EXPECT_EQ(r.code, 1);
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_EQ(r.out, "");
        EXPECT_TRUE(slurp(out).empty());
    }
    std::remove(out.c_str());
}

// unset writes $ at the attribute's position, and a test of the new file answers unset.
TEST(IfcToolTestUnset, UnsetWritesADollarThatTestThenReads) {
    const std::string out = scratchPath("attributes", "unset.ifc");
    struct Case {
        std::vector<std::string> arguments; // N ATTR... [--id]
        std::string record;
        // Read back by a second run, so the answer comes from the written file and not from the
        // memory of the process that wrote it.
        std::vector<std::string> test; // test of OUT: N ATTR...
        std::string answer;
    };
    // The second row clears two attributes in one call and names them as 992 then 859, against
    // their order in the record; the $ must still land at places 9 and 3.
    const Case cases[] = {
        {{"42", "name"},
         "#42=IFCWALL('2O2Fr$t4X7Zf8NOew3FLOH',$,$,$,$,$,$,$,.NOTDEFINED.);",
         {"42", "name", "globalid"},
         "name unset\nglobalid set\n"},
        {{"42", "992", "859", "--id"},
         "#42=IFCWALL('2O2Fr$t4X7Zf8NOew3FLOH',$,$,$,$,$,$,$,$);",
         {"42", "predefinedtype", "name"},
         "predefinedtype unset\nname unset\n"},
        {{"12", "Radius"},
         "#12=IFCCIRCLE(#3,$);",
         {"12", "radius", "position"},
         "radius unset\nposition set\n"},
        {{"1", "coordinates"},
         "#1=IFCCARTESIANPOINT($);",
         {"1", "coordinates"},
         "coordinates unset\n"},
        {{"20", "nominalvalue"},
         "#20=IFCPROPERTYSINGLEVALUE('Mark',$,$,$);",
         {"20", "nominalvalue"},
         "nominalvalue unset\n"},
    };
    for (const Case& c : cases) {
        expectWritten("unset", kAttributesFile, out, c.arguments, c.record);
        EXPECT_EQ(run(joined({"test", out}, c.test)).out, c.answer) << c.arguments[1];
    }
    // Bad arguments: the reason, exit 1 (3 for the usage), and no OUT.
    expectRefusedWrites("unset", kAttributesFile, out,
                        {{"43", "name"}, {"42", "name", "--id"}, {"42", "859", "12x", "--id"}});
    // A missing attribute list ends with the usage code 3, so this line cannot go into the list
    // above, whose helper wants code 1.
    EXPECT_EQ(run({"unset", kAttributesFile, out, "42"}).code, 3);
    std::remove(out.c_str());
}

} // namespace
