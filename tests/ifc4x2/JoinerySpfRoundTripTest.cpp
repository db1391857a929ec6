// Physical files read, written, read again and written again: small hand-written files per case
// (members without a value in aggregates, records out of order, large INTEGER tokens, missing and
// extra parameters, a BINARY, strings in every form, a reference to an instance of another
// entity). The second output
// equals the first byte for byte, the reader reports nothing on our own output (beyond what the
// case still holds), and a tokenizer of its own finds no "$" inside an aggregate.
#include "JoineryAccessTestSupport.h"

#include <BK_Root/KvRxObjectImpl.h>
#include <KvIfc4x2/KvIfc4x2Entities.h>
#include <sdai/KvDbStub.h>
#include <sdai/KvSpfReader.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include <sched.h>
#include <unistd.h>

// A namespace of its own: the test binary compiles its files together.
namespace spf_round_trip {

using namespace JoineryTest;
using namespace KvIfc4x2;

class JoinerySpfRoundTrip : public Loaded {};

const char* const kFileHead = "ISO-10303-21;\nHEADER;\nFILE_DESCRIPTION((''),'2;1');\n"
                              "FILE_NAME('','',(''),(''),'','','');\nFILE_SCHEMA(('IFC4X2'));\n"
                              "ENDSEC;\nDATA;\n";
const char* const kFileTail = "ENDSEC;\nEND-ISO-10303-21;\n";

struct Read {
    KvSmartPtr<KvDAI::Model> model;
    KvDAI::KvSpfReadResult result;
    std::string problems; // "error|warning #n attr k: message" lines
};

Read readText(std::string_view text) {
    Read r;
    r.model = modelIn();
    KvDAI::KvSpfReader(factory().get()).read(text, *r.model, r.result);
    for (const KvDAI::KvSpfProblem& p : r.result.problems)
        r.problems += (p.error ? "error #" : "warning #") + std::to_string(p.record) + " attr " +
                      std::to_string(p.attribute) + ": " + p.message + "\n";
    return r;
}

template <class T>
KvSmartPtr<T> at(const Read& r, int number) {
    const KvDAIObjectId id = r.model->getEntityInstance(number);
    return T::cast(id.isNull() ? nullptr : id.stub()->object());
}

std::string writeText(const KvDAI::Model& model, std::string* problems = nullptr) {
    std::string out;
    std::vector<KvDAI::KvSpfProblem> found;
    EXPECT_TRUE(KvDAI::KvSpfWriter().write(model, out, found));
    for (const KvDAI::KvSpfProblem& p : found)
        if (problems)
            *problems += "#" + std::to_string(p.record) + ": " + p.message + "\n";
    return out;
}

// The "$" tokens of a file's DATA section that stand inside an aggregate (or a typed value):
// nesting counted over parentheses outside strings, binaries and comments. Written for the test,
// independent of the reader.
std::vector<std::string> dollarsInsideAggregates(std::string_view file) {
    std::vector<std::string> found;
    size_t i = file.find("DATA;");
    int depth = 0;
    size_t recordStart = i;
    for (; i != std::string_view::npos && i < file.size(); ++i) {
        const char c = file[i];
        if (c == '\'' || c == '"') {
            for (++i; i < file.size(); ++i)
                if (file[i] == c) {
                    if (c == '\'' && i + 1 < file.size() && file[i + 1] == '\'')
                        ++i;
                    else
                        break;
                }
        } else if (c == '/' && i + 1 < file.size() && file[i + 1] == '*') {
            i = file.find("*/", i + 2) + 1;
        } else if (c == '(') {
            ++depth;
        } else if (c == ')') {
            --depth;
        } else if (c == '#' && depth == 0) {
            recordStart = i;
        } else if (c == '$' && depth >= 2) {
            found.emplace_back(file.substr(recordStart, file.find(';', i) - recordStart));
        }
    }
    return found;
}

// Every problem line contains one of `wanted` in its order, and there are as many.
void expectProblems(const std::string& problems, const std::vector<const char*>& wanted) {
    std::vector<std::string> lines;
    for (size_t start = 0, end; (end = problems.find('\n', start)) != std::string::npos;
         start = end + 1)
        lines.push_back(problems.substr(start, end - start));
    ASSERT_EQ(lines.size(), wanted.size()) << problems;
    for (size_t i = 0; i < lines.size(); ++i)
        EXPECT_NE(lines[i].find(wanted[i]), std::string::npos) << lines[i];
}

TEST_F(JoinerySpfRoundTrip, EachCaseReadsWritesAndReadsBackStable) {
    struct Case {
        const char* name;
        const char* records;
        std::vector<const char*> firstRead; // the problems of the first read, in order
        const char* written;                // a record of the first output
        std::vector<const char*> againRead; // the problems of reading our own output
    };
    const Case cases[] = {
        {"dangling select member",
         "#1=IFCPRESENTATIONLAYERASSIGNMENT('L',$,($,#2,#9),$);\n#9=IFCCARTESIANPOINT((1.,2.));\n",
         {"warning #1 attr 3: \"$\" as an aggregate member dropped",
          "warning #1 attr 3: reference to missing instance #2"},
         "#1=IFCPRESENTATIONLAYERASSIGNMENT('L',$,(#9),$);",
         {}},
        {"required select set left empty",
         "#4=IFCUNITASSIGNMENT(($,#3));\n",
         // The bound that the left-out reference leaves unmet is counted under its warning.
         {"\"$\" as an aggregate member dropped",
          "reference to missing instance #3 (1 bound warning follows from it)"},
         "#4=IFCUNITASSIGNMENT(());",
         {"warning #4 attr 1: attribute Units has 0 members, fewer than its lower bound 1"}},
        {"dollar in a list of references",
         "#5=IFCPOLYLINE((#9,$,#8));\n#8=IFCCARTESIANPOINT((0.,0.));\n"
         "#9=IFCCARTESIANPOINT((1.,2.));\n",
         {"warning #5 attr 1: \"$\" as an aggregate member dropped"},
         "#5=IFCPOLYLINE((#9,#8));",
         {}},
        {"dollar in a list of reals",
         "#5=IFCCARTESIANPOINT((1.,$,2.));\n",
         {"\"$\" as an aggregate member dropped"},
         "#5=IFCCARTESIANPOINT((1.,2.));",
         {}},
        {"dollar row in a list of lists",
         "#5=IFCCARTESIANPOINTLIST3D(((0.,0.,0.),$,(1.,1.,1.)),$);\n",
         {"\"$\" as an aggregate member dropped"},
         "#5=IFCCARTESIANPOINTLIST3D(((0.,0.,0.),(1.,1.,1.)),$);",
         {}},
        {"dollar in an integer row",
         "#5=IFCTRIANGULATEDFACESET(#6,$,$,((1,$,1),(1,1,1)),$);\n"
         "#6=IFCCARTESIANPOINTLIST3D(((0.,0.,0.)),$);\n",
         // In file order: the row begins before its "$".
         {"attribute CoordIndex member 1 has 2 members, fewer than its lower bound 3",
          "\"$\" as an aggregate member dropped"},
         "#5=IFCTRIANGULATEDFACESET(#6,$,$,((1,1),(1,1,1)),$);",
         {"attribute CoordIndex member 1 has 2 members, fewer than its lower bound 3"}},
        {"dollar in a list of binaries",
         "#5=IFCPIXELTEXTURE(.T.,.F.,$,$,$,1,1,1,(\"0A\",$,\"1F\"));\n",
         {"\"$\" as an aggregate member dropped"},
         "#5=IFCPIXELTEXTURE(.T.,.F.,$,$,$,1,1,1,(\"0A\",\"1F\"));",
         {}},
        {"dollar in a list of selects",
         "#5=IFCPROPERTYLISTVALUE('P',$,(IFCLABEL('a'),$,IFCINTEGER(3)),$);\n",
         {"\"$\" as an aggregate member dropped"},
         "#5=IFCPROPERTYLISTVALUE('P',$,(IFCLABEL('a'),IFCINTEGER(3)),$);",
         {}},
        {"records out of order",
         "#20=IFCPROPERTYSET('2O2Fr$t4X7Zf8NOew3FLOH',$,'P',$,(#22,#21));\n"
         "#22=IFCPROPERTYSINGLEVALUE('b',$,$,$);\n#21=IFCPROPERTYSINGLEVALUE('a',$,$,$);\n"
         "#32=IFCCARTESIANPOINT((1.,1.));\n#30=IFCPRESENTATIONLAYERASSIGNMENT('L',$,(#32,#31),$);\n"
         "#31=IFCCARTESIANPOINT((0.,0.));\n",
         {},
         "#20=IFCPROPERTYSET('2O2Fr$t4X7Zf8NOew3FLOH',$,'P',$,(#21,#22));",
         {}},
        {"large integer tokens in real positions",
         "#5=IFCCARTESIANPOINT((2000000000000,-30000000000000000000,1099511627776));\n",
         {},
         "#5=IFCCARTESIANPOINT((2000000000000.,-3.E19,1099511627776.));",
         {}},
        // EXPRESS sets INTEGER no bound: every 64-bit value is kept, none stands for unset.
        {"an integer position outside 64 bits",
         "#5=IFCDIMENSIONALEXPONENTS(0,9223372036854775808,0,0,0,0,0);\n"
         "#6=IFCCARTESIANPOINT((0.,0.));\n",
         {"error #5 attr 2: integer 9223372036854775808 outside the 64-bit INTEGER range"},
         "#6=IFCCARTESIANPOINT((0.,0.));",
         {}},
        {"integers beyond 32 bits and the top 32-bit one",
         "#5=IFCDIMENSIONALEXPONENTS(2147483647,2147483648,-2147483649,9223372036854775807,"
         "-9223372036854775808,0,-0);\n",
         {},
         "#5=IFCDIMENSIONALEXPONENTS(2147483647,2147483648,-2147483649,9223372036854775807,"
         "-9223372036854775808,0,0);",
         {}},
        {"a millisecond IfcTimeStamp and a 64-bit IfcInteger in selects",
         "#5=IFCPROPERTYSINGLEVALUE('t',$,IFCTIMESTAMP(1700000000000),$);\n"
         "#6=IFCPROPERTYSINGLEVALUE('i',$,IFCINTEGER(2147483648),$);\n"
         "#7=IFCPROPERTYSINGLEVALUE('m',$,IFCINTEGER(2147483647),$);\n",
         {},
         "#5=IFCPROPERTYSINGLEVALUE('t',$,IFCTIMESTAMP(1700000000000),$);\n"
         "#6=IFCPROPERTYSINGLEVALUE('i',$,IFCINTEGER(2147483648),$);\n"
         "#7=IFCPROPERTYSINGLEVALUE('m',$,IFCINTEGER(2147483647),$);",
         {}},
        {"a missing trailing parameter",
         "#5=IFCCARTESIANPOINTLIST3D(((0.,0.,0.)));\n#6=IFCCARTESIANPOINT((0.,0.));\n",
         {"error #5 attr 2: parameter 2 missing: the record ends after parameter 1"},
         "#6=IFCCARTESIANPOINT((0.,0.));",
         {}},
        {"an extra parameter",
         "#5=IFCCARTESIANPOINT((1.),$);\n#6=IFCCARTESIANPOINT((0.,0.));\n",
         {"error #5 attr 2: parameter 2 is one more than the entity's 1"},
         "#6=IFCCARTESIANPOINT((0.,0.));",
         {}},
        {"a binary",
         "#5=IFCBLOBTEXTURE(.T.,.T.,$,$,$,'PNG',\"0A1\");\n",
         {},
         "#5=IFCBLOBTEXTURE(.T.,.T.,$,$,$,'PNG',\"0A1\");",
         {}},
        // Strings: every form a file may give, and the bytes a string may not hold as they
        // stand; each is written in escapes of valid characters that read back to the same.
        {"a raw ISO 8859-1 byte in a string",
         "#5=IFCPERSON($,'M\xFCller',$,$,$,$,$,$);\n",
         {"warning #5 attr 2: byte 0xFC in a string"},
         "#5=IFCPERSON($,'M\\X\\FCller',$,$,$,$,$,$);",
         {}},
        {"a raw TAB in a string",
         "#5=IFCPERSON($,'a\tb',$,$,$,$,$,$);\n",
         {"warning #5 attr 2: byte 0x09 in a string"},
         "#5=IFCPERSON($,'a\\X\\09b',$,$,$,$,$,$);",
         {}},
        {"raw UTF-8 in a string",
         "#5=IFCPERSON($,'J\xC3\xBCrgen \xE2\x80\x93 \xF0\x9F\x98\x80',$,$,$,$,$,$);\n",
         {"warning #5 attr 2: byte 0xC3 in a string"},
         "#5=IFCPERSON($,'J\\X\\FCrgen \\X2\\2013\\X0\\ \\X4\\0001F600\\X0\\',$,$,$,$,$,$);",
         {}},
        {"the escapes \\X\\, \\X2\\ and \\X4\\",
         "#5=IFCPERSON($,'\\X\\C4 \\X2\\00FC2013\\X0\\ \\X4\\0001F600\\X0\\',$,$,$,$,$,$);\n",
         {},
         "#5=IFCPERSON($,'\\X\\C4 \\X\\FC\\X2\\2013\\X0\\ \\X4\\0001F600\\X0\\',$,$,$,$,$,$);",
         {}},
        {"the escape \\S\\ and an alphabet",
         "#5=IFCPERSON($,'Caf\\S\\i \\PA\\\\S\\D',$,$,$,$,$,$);\n",
         {},
         "#5=IFCPERSON($,'Caf\\X\\E9 \\X\\C4',$,$,$,$,$,$);",
         {}},
        {"a byte that is no UTF-8 as its lone surrogate, as older writers gave it",
         "#5=IFCPERSON($,'M\\X2\\DCFC\\X0\\ller',$,$,$,$,$,$);\n",
         {},
         "#5=IFCPERSON($,'M\\X\\FCller',$,$,$,$,$,$);",
         {}},
        {"a GlobalId with a byte that is no UTF-8",
         "#5=IFCWALL('2O2Fr$t4X7Zf8NOew3FL\xD3H',$,$,$,$,$,$,$,$);\n",
         {"warning #5 attr 1: byte 0xD3 in a string"},
         "#5=IFCWALL('2O2Fr$t4X7Zf8NOew3FL\\X\\D3H',$,$,$,$,$,$,$,$);",
         {}},
        {"a reference to an instance of another entity",
         "#5=IFCAXIS2PLACEMENT3D(#6,$,$);\n#6=IFCDIRECTION((1.,0.,0.));\n"
         "#7=IFCVERTEXPOINT(#8);\n#8=IFCCARTESIANPOINT((0.,0.,0.));\n",
         {"warning #5 attr 1: attribute Location refers to #6 of IfcDirection, not of "
          "IfcCartesianPoint or a subtype"},
         "#5=IFCAXIS2PLACEMENT3D(#6,$,$);",
         {"warning #5 attr 1: attribute Location refers to #6 of IfcDirection"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Read first = readText(std::string(kFileHead) + c.records + kFileTail);
        expectProblems(first.problems, c.firstRead);
        std::string writeProblems;
        const std::string out1 = writeText(*first.model, &writeProblems);
        EXPECT_EQ(writeProblems, "");
        EXPECT_NE(out1.find(std::string(c.written) + "\n"), std::string::npos) << out1;
        EXPECT_EQ(dollarsInsideAggregates(out1), std::vector<std::string>{}) << out1;
        const Read again = readText(out1);
        expectProblems(again.problems, c.againRead);
        EXPECT_EQ(writeText(*again.model), out1);
    }
}

// The writer's output does not depend on the order of the records read: the same records in
// three orders give one output.
TEST_F(JoinerySpfRoundTrip, TheOutputDoesNotDependOnTheOrderOfTheRecords) {
    const std::vector<std::string> records = {
        "#3=IFCRELCONTAINEDINSPATIALSTRUCTURE('1TmgsXfa92Jg5NWr3mvK8n',$,$,$,(#12,#10,#11),#2);\n",
        "#2=IFCBUILDINGSTOREY('2O2Fr$t4X7Zf8NOew3FLOH',$,'S',$,$,$,$,$,.ELEMENT.,0.);\n",
        "#10=IFCWALL('0lCxPiQTH7_v04V8IlKiEz',$,'A',$,$,$,$,$,$);\n",
        "#11=IFCWALL('1ZrWuNWJjD7AbR7a4gP8sG',$,'B',$,$,$,$,$,$);\n",
        "#12=IFCWALL('2EtGTzhDH3gv8nRBalVBz4',$,'C',$,$,$,$,$,$);\n",
        "#20=IFCUNITASSIGNMENT((#22,#21));\n",
        "#21=IFCSIUNIT(*,.LENGTHUNIT.,.MILLI.,.METRE.);\n",
        "#22=IFCSIUNIT(*,.AREAUNIT.,$,.SQUARE_METRE.);\n",
    };
    const std::vector<std::vector<size_t>> orders = {
        {0, 1, 2, 3, 4, 5, 6, 7}, {7, 6, 5, 4, 3, 2, 1, 0}, {4, 0, 6, 2, 7, 1, 5, 3}};
    std::vector<std::string> outputs;
    for (const std::vector<size_t>& order : orders) {
        std::string file = kFileHead;
        for (size_t i : order)
            file += records[i];
        file += kFileTail;
        const Read r = readText(file);
        EXPECT_EQ(r.problems, "");
        outputs.push_back(writeText(*r.model));
    }
    EXPECT_NE(outputs[0].find("(#10,#11,#12),#2);"), std::string::npos) << outputs[0];
    EXPECT_NE(outputs[0].find("#20=IFCUNITASSIGNMENT((#21,#22));"), std::string::npos);
    EXPECT_EQ(outputs[1], outputs[0]);
    EXPECT_EQ(outputs[2], outputs[0]);
}

// Members that have no form in an aggregate (ISO 10303-21 has no "$" member) are left out when
// written, each with a diagnostic naming the record and, for an instance, its number; what is
// written reads back without a word.
TEST_F(JoinerySpfRoundTrip, MembersWithoutAFormAreLeftOutWithADiagnostic) {
    Read r = readText(std::string(kFileHead) +
                      "#1=IFCCARTESIANPOINT((0.,0.,0.));\n"
                      "#2=IFCCARTESIANPOINT((1.,0.,0.));\n#3=IFCCARTESIANPOINT((2.,0.,0.));\n"
                      "#4=IFCPOLYLINE((#2,#3,#1));\n"
                      "#5=IFCPRESENTATIONLAYERASSIGNMENT('L',$,(#2,#3),$);\n"
                      "#6=IFCPROPERTYLISTVALUE('P',$,(IFCLABEL('x')),$);\n"
                      "#7=IFCINDEXEDPOLYGONALFACE((1,2,3));\n" +
                      kFileTail);
    ASSERT_EQ(r.problems, "");
    const double nan = std::nan("");
    at<IfcCartesianPoint>(r, 1)->m_Coordinates.instance<double>()->assign(
        KvArray<double>{1., nan, 2., INFINITY});
    // Every 64-bit INTEGER is a value: 2147483647 is written as it is.
    at<IfcIndexedPolygonalFace>(r, 7)->m_CoordIndex.instance<std::int64_t>()->assign(
        KvArray<std::int64_t>{1, 2147483647, 2, 3});
    IfcValue label, unsetValue, real, noReal;
    label.setIfcLabel(KvAnsiString("y"));
    real.setIfcReal(1.5);
    noReal.setIfcReal(nan);
    at<IfcPropertyListValue>(r, 6)->m_ListValues.instance<IfcValue>()->assign(
        KvArray<IfcValue>{label, noReal, unsetValue, real});
    ASSERT_TRUE(r.model->removeEntityInstance(r.model->getEntityInstance(3)));
    std::string problems;
    const std::string out = writeText(*r.model, &problems);
    for (const char* record : {"#1=IFCCARTESIANPOINT((1.,2.));", "#4=IFCPOLYLINE((#2,#1));",
                               "#5=IFCPRESENTATIONLAYERASSIGNMENT('L',$,(#2),$);",
                               "#6=IFCPROPERTYLISTVALUE('P',$,(IFCLABEL('y'),IFCREAL(1.5)),$);",
                               "#7=IFCINDEXEDPOLYGONALFACE((1,2147483647,2,3));"})
        EXPECT_NE(out.find(std::string(record) + "\n"), std::string::npos) << record << "\n" << out;
    expectProblems(problems,
                   {"#1: aggregate member left out: a REAL without a value",
                    "#1: aggregate member left out: a REAL without a value",
                    "#4: aggregate member left out: an instance no longer in the model #3",
                    "#5: aggregate member left out: an instance no longer in the model #3",
                    "#6: aggregate member left out: a REAL without a value",
                    "#6: aggregate member left out: an empty select"});
    EXPECT_EQ(dollarsInsideAggregates(out), std::vector<std::string>{}) << out;
    const Read again = readText(out);
    EXPECT_EQ(again.problems, "");
    EXPECT_EQ(writeText(*again.model), out);
}

// The schema's factory, which cuts the file at `path` to its first page when the reader asks for
// its first instance: the reader has found the records then and reads their values from the
// pages that are gone.
class CuttingFactory : public KvDAI::InstanceFactory {
public:
    explicit CuttingFactory(std::string path)
        : m_path(std::move(path)) {}
    KvSmartPtr<KvDAI::ApplicationInstance> createEntityInstance(const char* name) override {
        std::call_once(m_once, [this] { m_cut = ::truncate(m_path.c_str(), 4096) == 0; });
        return factory()->createEntityInstance(name);
    }
    KvSmartPtr<KvDAI::ApplicationInstance>
    createEntityInstance(const KvDAI::Entity* entity) override {
        return factory()->createEntityInstance(entity);
    }
    bool cut() const { return m_cut; }

private:
    std::string m_path;
    std::once_flag m_once;
    bool m_cut = false;
};

// A file cut short while it is read (its pages gone from under the reader's view of it) ends the
// read with an error that says so, and the process lives on; a file that stays as it was reads.
TEST_F(JoinerySpfRoundTrip, AFileThatShrinksWhileItIsReadIsReportedAndNothingDies) {
    char folder[] = "/tmp/joinery-spf-XXXXXX";
    ASSERT_TRUE(mkdtemp(folder));
    const std::string path = std::string(folder) + "/shrinks.ifc";
    std::string text = kFileHead;
    for (int i = 1; i <= 600000; ++i)
        text += "#" + std::to_string(i) + "=IFCCARTESIANPOINT((1.,2.,3.));\n";
    text += kFileTail;
    {
        std::ofstream out(path, std::ios::binary);
        out << text;
    }
    const KvDAI::KvSpfReader reader(factory().get());
    KvSmartPtr<KvDAI::Model> whole = modelIn();
    KvDAI::KvSpfReadResult wholeResult;
    EXPECT_TRUE(reader.readFile(path, *whole, wholeResult));
    EXPECT_EQ(wholeResult.instances, 600000);

    KvSmartPtr<KvDAI::Model> model = modelIn();
    KvDAI::KvSpfReadResult result;
    KvSmartPtr<CuttingFactory> cutting = KvRxObjectImpl<CuttingFactory>::createObject(path);
    const bool ok = KvDAI::KvSpfReader(cutting.get()).readFile(path, *model, result);
    ASSERT_TRUE(cutting->cut());
    EXPECT_FALSE(ok);
    ASSERT_FALSE(result.problems.empty());
    EXPECT_EQ(result.problems.back().message,
              "cannot read " + path + ": the file changed while it was read");
    ::unlink(path.c_str());
    ::rmdir(folder);
}

// The pages of a mapped file go back behind each pass of a read and are read again where a later
// pass, or the line of a problem, needs them: a file of some MB reads from the file as its bytes
// read from memory, each problem at the line and column where the file has it.
TEST_F(JoinerySpfRoundTrip, AFileReadsAsItsBytesInMemoryWithEachProblemInPlace) {
    char folder[] = "/tmp/joinery-spf-XXXXXX";
    ASSERT_TRUE(mkdtemp(folder));
    const std::string path = std::string(folder) + "/pages.ifc";
    std::string text = kFileHead;
    int64_t line = std::count(text.begin(), text.end(), '\n');
    struct Expected {
        int64_t line;
        int64_t column;
    };
    std::vector<Expected> expected;
    for (int i = 1; i <= 150000; ++i) {
        ++line;
        if (i % 9973 == 0) {
            const std::string record =
                "#" + std::to_string(i) + "= IFCSIUNIT(*,.LENGTHUNIT.,$,.NOSUCHNAME.);";
            expected.push_back({line, int64_t(record.find(".NOSUCHNAME.")) + 1});
            text += record + "\n";
        } else {
            text += "#" + std::to_string(i) + "=IFCCARTESIANPOINT((1.,2.,3.));\n";
        }
    }
    text += kFileTail;
    ASSERT_GT(text.size(), size_t(4) << 20);
    {
        std::ofstream out(path, std::ios::binary);
        out << text;
    }
    // From the file on the CPUs the test may use (in parts on threads) and on one CPU (the whole
    // section in one pass, and the problems' lines counted in one stretch).
    KvSmartPtr<KvDAI::Model> fromFile = modelIn(), onOne = modelIn();
    KvDAI::KvSpfReadResult fileResult, oneResult;
    const KvDAI::KvSpfReader reader(factory().get());
    EXPECT_TRUE(reader.readFile(path, *fromFile, fileResult));
    cpu_set_t all, one;
    ASSERT_EQ(sched_getaffinity(0, sizeof all, &all), 0);
    CPU_ZERO(&one);
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
        if (CPU_ISSET(cpu, &all)) {
            CPU_SET(cpu, &one);
            break;
        }
    ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
    EXPECT_TRUE(reader.readFile(path, *onOne, oneResult));
    ASSERT_EQ(sched_setaffinity(0, sizeof all, &all), 0);
    const Read fromMemory = readText(text);
    const KvDAI::KvSpfReadResult* const results[] = {&fileResult, &oneResult, &fromMemory.result};
    for (const KvDAI::KvSpfReadResult* result : results) {
        EXPECT_EQ(result->instances, 150000);
        ASSERT_EQ(result->problems.size(), expected.size());
        for (size_t k = 0; k < expected.size(); ++k) {
            const KvDAI::KvSpfProblem& p = result->problems[k];
            EXPECT_EQ(p.line, expected[k].line) << k;
            EXPECT_EQ(p.column, expected[k].column) << k;
            EXPECT_EQ(p.message, "unknown enumeration item .NOSUCHNAME.") << k;
        }
    }
    const std::string written = writeText(*fromMemory.model);
    EXPECT_EQ(writeText(*fromFile), written);
    EXPECT_EQ(writeText(*onOne), written);
    EXPECT_EQ(writeText(*fromFile), writeText(*fromMemory.model));
    ::unlink(path.c_str());
    ::rmdir(folder);
}

} // namespace spf_round_trip
