// ifctool props and setprop: the members of one instance as a property browser lists them, a
// write through one of them, and what both do when runtime properties are off.
#include "IfcToolRun.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

using namespace IfcToolTest;
namespace fs = std::filesystem;

bool hasLine(const Result& r, const std::string& line) {
    // Whole lines are compared, so a longer value or a member whose name merely ends the same way
    // does not match.
    for (const std::string& l : lines(r.out))
        if (l == line)
            return true;
    return false;
}

TEST(IfcToolProperties, PropsListsEveryMemberOfTheClassChainSupertypesFirst) {
    const Result r = run({"props", kAttributesFile, "42"});
    ASSERT_EQ(r.code, 0) << r.err;
    const std::vector<std::string> all = lines(r.out);
    // Stops here when lines are missing, since the fixed indexes below would read past the end.
    ASSERT_GE(all.size(), 9u);
    // The first four lines are pinned by position, which checks that the members of the supertypes
    // come first; the later ones are looked up wherever they stand.
    EXPECT_EQ(all[0], "GlobalId\tKvIfcGUID\t'2O2Fr$t4X7Zf8NOew3FLOH'");
    EXPECT_EQ(all[1], "OwnerHistory\tKvDAIObjectId\t$");
    EXPECT_EQ(all[2], "Name\tKvString\t'Wall ''A'''");
    EXPECT_EQ(all[3], "Description\tKvString\t$");
    for (const char* line :
         {"ObjectType\tKvString\t$", "ObjectPlacement\tKvDAIObjectId\t$",
          "Representation\tKvDAIObjectId\t$", "Tag\tKvString\t$",
          "PredefinedType\tKvIfc4x2::IfcWallTypeEnum\t.NOTDEFINED.",
          "IsDecomposedBy\tKvArray<KvDAIObjectId>\t$", "HasOpenings\tKvArray<KvDAIObjectId>\t$"})
        EXPECT_TRUE(hasLine(r, line)) << line << "\n" << r.out;
    // Two tabs a line mean three columns, name, type and value, so no value may contain a raw tab.
    for (const std::string& line : all)
        EXPECT_EQ(std::count(line.begin(), line.end(), '\t'), 2) << line;
    // A select member answers no read.
    const Result unit = run({"props", kAttributesFile, "20"});
    ASSERT_EQ(unit.code, 0) << unit.err;
    EXPECT_TRUE(hasLine(unit, "NominalValue\tKvIfc4x2::IfcValue*\tnot readable")) << unit.out;
}

// The collection members list the ids the file states: the parts of a whole (IsDecomposedBy)
// and the elements of a storey (ContainsElements); an aggregate of selects lists its members as
// get gives them, a BINARY reads as the file writes it, and an empty aggregate is "()" or, when
// unset, "$".
TEST(IfcToolProperties, PropsListsCollectionMembersSelectAggregatesAndBinaries) {
    const std::string fixture = std::string(KESTREL_TEST_DATA_DIR) + "/spf/fixture-a.ifc";
    const std::string small = scratchPath("props", "selects.ifc");
    // The records serve the rows of the table below. The set of #1 is given as (#3,#2) and listed
    // as (#2,#3). #10 and #11 hold empty aggregates while #12 has $ for its second list, so that
    // set but empty and unset can be told apart.
    writePhysicalFile(small, "#1=IFCPRESENTATIONLAYERASSIGNMENT('L',$,(#3,#2),$);\n"
                             "#2=IFCCARTESIANPOINT((0.,0.));\n#3=IFCCARTESIANPOINT((1.,0.));\n"
                             "#6=IFCPROPERTYLISTVALUE('P',$,(IFCLABEL('a'),IFCINTEGER(3)),$);\n"
                             "#9=IFCBLOBTEXTURE(.T.,.T.,$,$,$,'PNG',\"0A1\");\n"
                             "#10=IFCCLOSEDSHELL(());\n#11=IFCUNITASSIGNMENT(());\n"
                             "#12=IFCCARTESIANPOINTLIST3D(((0.,0.,0.)),$);\n");
    struct Case {
        const char* name;
        std::string file;
        const char* number;
        const char* line;
    };
    const Case cases[] = {
        {"parts of a building", fixture, "35", "IsDecomposedBy\tKvArray<KvDAIObjectId>\t(#37)"},
        {"parts of a project", fixture, "30", "IsDecomposedBy\tKvArray<KvDAIObjectId>\t(#33)"},
        {"elements of a storey", fixture, "37",
         "ContainsElements\tKvArray<KvDAIObjectId>\t(#42,#43,#70)"},
        {"no elements", fixture, "35", "ContainsElements\tKvArray<KvDAIObjectId>\t$"},
        {"a set of selects", small, "1",
         "AssignedItems\tKvArray<KvIfc4x2::IfcLayeredItem>\t(#2,#3)"},
        {"a list of selects", small, "6",
         "ListValues\tKvArray<KvIfc4x2::IfcValue>\t(IFCLABEL('a'),IFCINTEGER(3))"},
        {"a binary", small, "9", "RasterCode\tKvString\t\"0A1\""},
        // An empty aggregate that is set (test says so) is "()", a nil one "$".
        {"an empty set", small, "10", "CfsFaces\tKvArray<KvDAIObjectId>\t()"},
        {"an empty set of selects", small, "11", "Units\tKvArray<KvIfc4x2::IfcUnit>\t()"},
        {"an unset list", small, "12", "TagList\tKvArray<KvAnsiString>\t$"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Result r = run({"props", c.file, c.number});
        ASSERT_EQ(r.code, 0) << r.err;
        EXPECT_TRUE(hasLine(r, c.line)) << r.out;
        // No member of the instance may show "?" as its value, even one the row does not look at.
        EXPECT_EQ(r.out.find("\t?\n"), std::string::npos) << r.out;
    }
    std::remove(small.c_str());
}

TEST(IfcToolProperties, SetPropWritesThroughTheMemberOrNothing) {
    const std::string out = scratchPath("props", "renamed.ifc");
    Result r = run({"setprop", kAttributesFile, out, "42", "Name",
                    "'Wand \\X2\\2013\\X0\\ \\X2\\00D8\\X0\\'"});
    ASSERT_EQ(r.code, 0) << r.err;
    r = run({"props", out, "42"});
    EXPECT_TRUE(hasLine(r, "Name\tKvString\t'Wand \\X2\\2013\\X0\\ \\X\\D8'")) << r.out;
    r = run({"setprop", kAttributesFile, out, "42", "Name", "'Renamed'"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_NE(slurp(out).find("IFCWALL('2O2Fr$t4X7Zf8NOew3FLOH',$,'Renamed',"), std::string::npos);
    // OUT must be gone before the refused rows, which check that the file does not exist and do
    // not remove it themselves.
    fs::remove(out);

    struct Refused {
        const char* member;
        const char* value;
    };
    for (const Refused& c : {Refused{"PredefinedType", ".SOLIDWALL."}, Refused{"Name", "12"},
                             Refused{"NoSuchMember", "$"}}) {
        r = run({"setprop", kAttributesFile, out, "42", c.member, c.value});
        EXPECT_EQ(r.code, 1) << c.member;
        EXPECT_FALSE(r.err.empty()) << c.member;
        EXPECT_FALSE(fs::exists(out)) << c.member << ": nothing is written";
    }
}

TEST(IfcToolProperties, WithoutQuillonRuntimePropertiesAreOff) {
    // A program folder with every module but Quillon.
    const fs::path folder = scratchPath("props", "no-quillon");
    fs::create_directories(folder);
    for (const fs::directory_entry& e : fs::directory_iterator(programFolder())) {
        const std::string name = e.path().filename().string();
        // Quillon.qpx fails this condition and the next one too, since its name has no .so in it,
        // so that module is left out. ifctool matches neither and is added after the loop.
        if (name.ends_with(".qpx") && name != "Quillon.qpx")
            fs::create_symlink(e.path(), folder / name);
        else if (name.ends_with(".so") || name.find(".so.") != std::string::npos)
            fs::create_symlink(e.path(), folder / name);
    }
    // A copy and not a link: /proc/self/exe names the target of a link, so a program that finds
    // its folder that way would land in the full one.
    fs::copy_file(fs::path(programFolder()) / "ifctool", folder / "ifctool");
    const std::string outFile = (folder / "out.txt").string(),
                      errFile = (folder / "err.txt").string();
    // run() starts the ifctool beside the test program, so this one goes through the shell, with
    // quotes around the paths and both streams sent to files.
    const std::string command = "\"" + (folder / "ifctool").string() + "\" props \"" +
                                kAttributesFile + "\" 42 >\"" + outFile + "\" 2>\"" + errFile +
                                "\"";
    // system gives a wait status, from which WEXITSTATUS takes the exit code: on Linux a status of
    // 256 is code 1.
    const int status = std::system(command.c_str());
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_EQ(slurp(outFile), "");
    EXPECT_EQ(slurp(errFile), "ifctool: runtime properties are off\n");
    // Removes the links themselves and not the modules they point to.
    fs::remove_all(folder);
}

} // namespace
