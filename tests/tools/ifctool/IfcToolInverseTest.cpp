// ifctool type and inverse on a small file with a wall, an opening, their voiding and
// containment, and a point on a layer: the exact line forms, the inverses the read filled and
// refused command lines.
#include "IfcToolRun.h"

namespace {

using namespace IfcToolTest;

const std::string kInverseFile = std::string(KESTREL_TEST_DATA_DIR) + "/ifc4x2/inverse.ifc";

// The kinds are the ids of the entity and its supertypes in ascending order, not in chain order:
// for the wall 823 (IfcRoot) stands just before its own 1056, while the point's own 133 comes
// first. Lines follow the order of the arguments, which may have a "#" or not.
TEST(IfcToolInverse, TypePrintsClassIdDefinitionAndKinds) {
    const Result r = run({"type", kInverseFile, "10", "#1", "12"});
    EXPECT_EQ(r.out,
              "#10 IfcWall type 1056 def IfcWall kinds 106 346 574 575 659 823 1056\n"
              "#1 IfcCartesianPoint type 133 def IfcCartesianPoint kinds 133 446 626 808\n"
              "#12 IfcRelVoidsElement type 798 def IfcRelVoidsElement kinds 763 780 798 823\n");
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.code, 0);
}

TEST(IfcToolInverse, InverseByNamePrintsTheHeldIds) {
    // An inverse attribute that the entity has but nothing fills prints nothing and still ends
    // with code 0; an unknown name is an error, as RefusedCommandLines shows.
    const std::vector<OutputCase> cases = {
        {{"10", "hasopenings"}, "#12\n"},
        {{"11", "voidselements"}, "#12\n"},
        {{"11", "containedinstructure"}, "#14\n"},
        {{"13", "containselements"}, "#14\n"},
        {{"#1", "layerassignment"}, "#2\n"},
        {{"1", "styledbyitem"}, ""},
        {{"10", "fillsvoids"}, ""},
    };
    expectOutputs({"inverse", kInverseFile}, cases);
}

TEST(IfcToolInverse, InverseWithoutANameListsTheChainSupertypesFirst) {
    // A line of this list is the name and then the held ids; an empty inverse keeps its line as a
    // bare name without a trailing space.
    EXPECT_EQ(run({"inverse", kInverseFile, "1"}).out, "layerassignment #2\nstyledbyitem\n");
    const Result wall = run({"inverse", kInverseFile, "10"});
    EXPECT_EQ(wall.out,
              "hasassignments\nnests\nisnestedby\nhascontext\nisdecomposedby\ndecomposes\n"
              "hasassociations\nisdeclaredby\ndeclares\nistypedby\nisdefinedby\nreferencedby\n"
              "positionedrelativeto\nfillsvoids\nconnectedto\nisinterferedbyelements\n"
              "interfereselements\nhasprojections\nreferencedinstructures\nhasopenings #12\n"
              "isconnectionrealization\nprovidesboundaries\nconnectedfrom\n"
              "containedinstructure #14\nhascoverings\n");
    EXPECT_EQ(wall.code, 0);
}

TEST(IfcToolInverse, RefusedCommandLines) {
    struct Case {
        std::vector<std::string> arguments;
        int code;
        std::string err;
    };
    // Code 3 goes with a malformed line and prints the usage; code 1 goes with a request that
    // cannot be met. The message quotes the word as typed, so x is reported as a missing instance
    // just like 99.
    const Case cases[] = {
        {{"type", kInverseFile}, 3, "ifctool: usage: ifctool type FILE N...\n"},
        {{"inverse", kInverseFile}, 3, "ifctool: usage: ifctool inverse FILE N [ATTR]\n"},
        {{"inverse", kInverseFile, "99"}, 1, "ifctool: no instance 99 in " + kInverseFile + "\n"},
        {{"inverse", kInverseFile, "10", "nosuch"},
         1,
         "ifctool: nosuch: no inverse attribute of that name on #10\n"},
        {{"type", kInverseFile, "10", "x"}, 1, "ifctool: no instance x in " + kInverseFile + "\n"},
    };
    for (const Case& c : cases) {
        const Result r = run(c.arguments);
        EXPECT_EQ(r.code, c.code) << c.arguments.back();
        EXPECT_EQ(r.err, c.err) << c.arguments.back();
    }
}

} // namespace
