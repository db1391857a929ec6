// Bad input for the physical-file reader: a bounded, seeded mutation run over the committed
// fixture and the hostile shapes (NUL bytes, deep nesting, huge numbers and lines, self
// references). Every read ends with a report; what reads without an error writes and reads back
// the same.
#include "JoineryAccessTestSupport.h"

#include <sdai/KvSpfReader.h>

#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace JoineryTest;

// Binary mode keeps the bytes as stored. A file that does not open gives an empty string, not an
// error, so the caller checks for that before it mutates the text.
std::string fixtureA() {
    std::ifstream in(std::string(KESTREL_TEST_DATA_DIR) + "/spf/fixture-a.ifc", std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// The written text is filled after a failed read too; it means a full round trip only when the
// result has no errors.
struct Read {
    KvDAI::KvSpfReadResult result;
    std::string written;
};

// Each call reads into a model of its own, so nothing carries over between rounds. The writer runs
// whatever the read reported, which puts it to work on partly filled models as well; its own
// problems are dropped here.
Read readAndWrite(const std::string& text) {
    Read r;
    KvSmartPtr<KvDAI::Model> model = modelIn();
    EXPECT_NO_THROW(KvDAI::KvSpfReader(factory().get()).read(text, *model, r.result));
    std::vector<KvDAI::KvSpfProblem> problems;
    KvDAI::KvSpfWriter().write(*model, r.written, problems);
    return r;
}

class JoinerySpfBadInput : public Loaded {};

TEST_F(JoinerySpfBadInput, SeededMutationsOfTheFixtureEndInAReport) {
    const std::string base = fixtureA();
    ASSERT_FALSE(base.empty());
    // The literal holds a NUL of its own before the newline. Taking 1 from sizeof leaves out only
    // the terminator, so 15 characters can be drawn, that NUL among them.
    const char specials[] = "'\"()#$*,;=./\\\0\n";
    // The fixed seed repeats the same 400 texts on each run. One more or one fewer draw below
    // shifts every later mutation, and with it the count of failed reads checked at the end.
    std::mt19937 random(2910);
    int failedReads = 0;
    for (int round = 0; round < 400; ++round) {
        std::string text = base;
        const int edits = 1 + int(random() % 4);
        for (int e = 0; e < edits; ++e) {
            const size_t at = random() % text.size();
            switch (random() % 5) {
            case 0: // a byte changed
                text[at] = char(random() % 256);
                break;
            case 1: // a special character put in
                text.insert(at, 1, specials[random() % (sizeof specials - 1)]);
                break;
            case 2: // a stretch removed
                text.erase(at, random() % 40);
                break;
            case 3: // the file cut short
                text.resize(at);
                break;
            default: // a stretch doubled
                text.insert(at, text.substr(at, random() % 60));
            }
            // Cutting at offset 0 empties the text; the next edit would then take a remainder by a
            // size of zero.
            if (text.empty())
                text = "x";
        }
        const Read first = readAndWrite(text);
        // Warnings alone must leave the read ok.
        EXPECT_EQ(first.result.errors > 0, !first.result.ok());
        for (const KvDAI::KvSpfProblem& p : first.result.problems)
            ASSERT_FALSE(p.message.empty());
        if (first.result.errors) {
            ++failedReads;
            continue;
        }
        // The first output need only read without errors; byte equality is asked from the second
        // output on.
        const Read second = readAndWrite(first.written);
        ASSERT_EQ(second.result.errors, 0) << first.written;
        ASSERT_EQ(readAndWrite(second.written).written, second.written);
    }
    // Guards the test itself: if over 100 of the 400 rounds did not fail, it would mostly be
    // reading valid files.
    EXPECT_GT(failedReads, 100) << "the mutations reach the error roads";
}

TEST_F(JoinerySpfBadInput, HostileShapesEndInAnError) {
    const std::string head = "ISO-10303-21;\nHEADER;\nFILE_SCHEMA(('IFC4X2'));\nENDSEC;\nDATA;\n";
    const std::string tail = "ENDSEC;\nEND-ISO-10303-21;\n";
    struct Case {
        std::string text;
        const char* message;
    } const cases[] = {
        {head + "#1=IFCCARTESIANPOINT(" + std::string(1000000, '(') + "1." +
             std::string(1000000, ')') + ");\n" + tail,
         "nesting deeper than 64"},
        {head + "#1=IFCPERSON('" + std::string(100 * 1000 * 1000, 'a'),
         "string without its closing quote"},
        {head + "#123456789012345678901234567890=IFCCARTESIANPOINT((0.));\n" + tail,
         "instance number outside 32 bits"},
        {head + "#1=IFCCARTESIANPOINT((0.));\n#2=IFCPOLYLOOP((#1,#1,#12345678901234567890123));\n" +
             tail,
         "instance number outside 32 bits"},
        {head + std::string("#1=IFCCARTESIANPOINT((0.\0,1.));\n", 31) + tail, "expected \",\""},
        {head + std::string(1000, '\0') + tail, "record \"#n=\" expected"},
        {head + "#1=IFCCARTESIANPOINT((0.,0.));\n", "DATA section without its ENDSEC"},
        {"ISO-10303-21;\nHEADER;\nFILE_SCHEMA(('IFC4X2'));\n" + std::string(5000, ' '),
         "header without its ENDSEC"},
    };
    for (const Case& c : cases) {
        const Read r = readAndWrite(c.text);
        ASSERT_GE(r.result.errors, 1) << c.message;
        bool found = false;
        // A prefix match, so a message may go on with details, and other problems may stand beside
        // the expected one.
        for (const KvDAI::KvSpfProblem& p : r.result.problems)
            found = found || p.message.rfind(c.message, 0) == 0;
        EXPECT_TRUE(found) << c.message;
    }
    // A record that refers to itself reads (the reference is legal) and writes back.
    const Read self = readAndWrite(head + "#1=IFCLOCALPLACEMENT(#1,$);\n" + tail);
    EXPECT_EQ(self.result.errors, 0);
    EXPECT_NE(self.written.find("#1=IFCLOCALPLACEMENT(#1,$);"), std::string::npos);
}

} // namespace
