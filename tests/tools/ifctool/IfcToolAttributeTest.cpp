// ifctool get and put on a small file: the line form by name and by id, the void value, the
// parameter forms of the simple kinds, a select and an aggregate, and refused writes that leave
// OUT unwritten.
#include "IfcToolRun.h"

#include <cstdio>
#include <fstream>
#include <sstream>

namespace {

using namespace IfcToolTest;

const std::string kFile = std::string(KESTREL_TEST_DATA_DIR) + "/ifc4x2/attributes.ifc";

std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string scratch(const char* name) {
    return std::string("/tmp/ifctool-attributes-") + std::to_string(getpid()) + "-" + name;
}

TEST(IfcToolAttributes, GetPrintsNameTypeAndParameterText) {
    struct Case {
        std::vector<std::string> arguments;
        std::string out;
    };
    const Case cases[] = {
        {{"42", "name", "globalid", "predefinedtype", "ownerhistory", "description"},
         "name\tconst char*\t'Wall ''A'''\nglobalid\tconst char*\t'2O2Fr$t4X7Zf8NOew3FLOH'\n"
         "predefinedtype\tKvIfc4x2::IfcWallTypeEnum\t.NOTDEFINED.\n"
         "ownerhistory\tKvDAIObjectId\t$\ndescription\tconst char*\t$\n"},
        {{"#42", "859", "5000", "-1", "--id"},
         "859\tconst char*\t'Wall ''A'''\n5000\tvoid\t-\n-1\tvoid\t-\n"},
        {{"42", "Name", "isdefinedby"},
         "Name\tvoid\t-\nisdefinedby\tKvDAI::Set<KvDAIObjectId>\t$\n"},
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
    for (const Case& c : cases) {
        std::vector<std::string> arguments{"get", kFile};
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
        const Result r = run(arguments);
        EXPECT_EQ(r.out, c.out) << c.arguments[1];
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(r.code, 0);
    }
    const Result missing = run({"get", kFile, "43", "name"});
    EXPECT_EQ(missing.code, 1);
    EXPECT_EQ(missing.out, "");
    EXPECT_NE(missing.err.find("no instance 43"), std::string::npos);
    EXPECT_EQ(run({"get", kFile, "42"}).code, 2);
}

TEST(IfcToolAttributes, PutWritesTheRecordOrNothing) {
    const std::string out = scratch("out.ifc");
    struct Case {
        std::vector<std::string> arguments; // N ATTR VALUE [--id]
        std::string record;                 // the record as written
    };
    const Case cases[] = {
        {{"42", "name", "'New'"},
         "#42=IFCWALL('2O2Fr$t4X7Zf8NOew3FLOH',$,'New',$,$,$,$,$,.NOTDEFINED.);"},
        {{"42", "859", "'Gr\xC3\xBCn'", "--id"},
         "#42=IFCWALL('2O2Fr$t4X7Zf8NOew3FLOH',$,'Gr\\X2\\00FC\\X0\\n',$,$,$,$,$,.NOTDEFINED.);"},
        {{"42", "predefinedtype", ".shear."},
         "#42=IFCWALL('2O2Fr$t4X7Zf8NOew3FLOH',$,'Wall ''A''',$,$,$,$,$,.SHEAR.);"},
        {{"42", "ownerhistory", "#3"},
         "#42=IFCWALL('2O2Fr$t4X7Zf8NOew3FLOH',#3,'Wall ''A''',$,$,$,$,$,.NOTDEFINED.);"},
        {{"42", "name", "$"}, "#42=IFCWALL('2O2Fr$t4X7Zf8NOew3FLOH',$,$,$,$,$,$,$,.NOTDEFINED.);"},
        {{"12", "radius", "7"}, "#12=IFCCIRCLE(#3,7.);"},
    };
    for (const Case& c : cases) {
        std::remove(out.c_str());
        std::vector<std::string> arguments{"put", kFile, out};
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
        const Result r = run(arguments);
        EXPECT_EQ(r.code, 0) << c.arguments[1] << ": " << r.err;
        const std::string written = slurp(out);
        EXPECT_NE(written.find(c.record + "\n"), std::string::npos) << written;
    }
    // Refused writes: the reason, exit 1, and no OUT.
    const std::vector<std::vector<std::string>> refused = {
        {"42", "predefinedtype", ".LETTER."}, {"42", "globalid", "'0123456789012345678901234'"},
        {"42", "nosuchname", "'x'"},          {"43", "name", "'x'"},
        {"42", "ownerhistory", "#99"},        {"12", "radius", "'wide'"},
    };
    for (const auto& arguments : refused) {
        std::remove(out.c_str());
        std::vector<std::string> line{"put", kFile, out};
        line.insert(line.end(), arguments.begin(), arguments.end());
        const Result r = run(line);
        EXPECT_EQ(r.code, 1) << arguments[1];
        EXPECT_NE(r.err, "") << arguments[1];
        EXPECT_TRUE(slurp(out).empty()) << arguments[1] << ": OUT written";
    }
    std::remove(out.c_str());
}

} // namespace
