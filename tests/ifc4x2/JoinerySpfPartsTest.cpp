// A DATA section read in parts, on one thread or on several, gives what one thread reading it
// whole gives: the same model (its written text and instance order, its inverses) and the same
// problems, each with its record, line, column, parameter and text. Parts are made small so that
// small files split at many places, inside strings and comments too.
#include "JoineryAccessTestSupport.h"

#include <KvIfc4x2/KvIfc4x2Entities.h>
#include <sdai/Aggr.h>
#include <sdai/ApplicationInstance.h>
#include <sdai/Entity.h>
#include <sdai/KvDbStub.h>
#include <sdai/KvSpfReader.h>
#include <sdai/ValueTypes.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <random>
#include <sched.h>
#include <sstream>
#include <string>
#include <vector>

#ifndef KESTREL_SPF_FIXTURE_DIR
#define KESTREL_SPF_FIXTURE_DIR "."
#endif

// Its own names: the test binary compiles its files in batches.
namespace spfParts {

using namespace JoineryTest;

std::string readText(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

std::string written(const KvDAI::Model& model, int32_t partInstances);

// The ids each instance's inverse attributes hold, in stored order.
std::string inverses(const KvDAI::Model& model) {
    std::string out;
    for (const KvDAIObjectId& id : model.entityInstances()) {
        const KvDAI::ApplicationInstance* instance = id.stub()->object();
        out += "#" + std::to_string(id.stub()->instanceNumber());
        for (const KvDAI::Entity* e = instance->getInstanceType(); e; e = e->supertype()) {
            for (const auto& inverse : e->inverseAttributes()) {
                KvAnsiString name = inverse->name();
                name.makeLower();
                const KvRxValue value = instance->getAttr(name.c_str());
                if (const KvDAIObjectId* one = value.getPtr<KvDAIObjectId>()) {
                    if (one->stub())
                        out +=
                            " " + name.str() + " #" + std::to_string(one->stub()->instanceNumber());
                } else if (KvDAI::Set<KvDAIObjectId>* const* set =
                               value.getPtr<KvDAI::Set<KvDAIObjectId>*>()) {
                    if (*set && !(*set)->isNil()) {
                        out += " " + name.str();
                        for (const KvDAIObjectId& member :
                             (*set)->instance<KvDAIObjectId>()->getArray())
                            out += " #" + std::to_string(member.stub()->instanceNumber());
                    }
                }
            }
        }
        out += "\n";
    }
    return out;
}

// Everything a read leaves: the problems, the counts, the instances in id order with their
// inverse attributes and the file the model writes (in one part).
std::string outcome(const std::string& text, int64_t partBytes) {
    KvSmartPtr<KvDAI::Model> model = modelIn();
    KvDAI::KvSpfReader::Options options;
    options.partBytes = partBytes;
    KvDAI::KvSpfReadResult result;
    const bool ok = KvDAI::KvSpfReader(factory().get(), options).read(text, *model, result);
    std::string out =
        "ok " + std::to_string(ok) + " instances " + std::to_string(result.instances) + " errors " +
        std::to_string(result.errors) + " warnings " + std::to_string(result.warnings) + "\n";
    for (const KvDAI::KvSpfProblem& p : result.problems)
        out += (p.error ? "error #" : "warning #") + std::to_string(p.record) + " line " +
               std::to_string(p.line) + " col " + std::to_string(p.column) + " attr " +
               std::to_string(p.attribute) + ": " + p.message + "\n";
    out += "ids";
    for (const KvDAIObjectId& id : model->entityInstances())
        out += " #" + std::to_string(id.stub()->instanceNumber());
    out += "\n";
    return out + inverses(*model) + written(*model, 1 << 30);
}

// The file a model writes in parts of `partInstances` instances, and its problems.
std::string written(const KvDAI::Model& model, int32_t partInstances) {
    KvDAI::KvSpfWriter::Options options;
    options.partInstances = partInstances;
    std::string out;
    std::vector<KvDAI::KvSpfProblem> problems;
    const bool ok = KvDAI::KvSpfWriter(options).write(model, out, problems);
    for (const KvDAI::KvSpfProblem& p : problems)
        out += (p.error ? "write error #" : "write warning #") + std::to_string(p.record) +
               " attr " + std::to_string(p.attribute) + ": " + p.message + "\n";
    return out + "written " + std::to_string(ok) + "\n";
}

// While it lives, the calling thread (and the threads a read starts from it) may run on the
// first `count` of the CPUs it could run on before: a read uses as many threads as that.
class CpusScope {
public:
    explicit CpusScope(int count) {
        sched_getaffinity(0, sizeof m_before, &m_before);
        cpu_set_t some;
        CPU_ZERO(&some);
        for (int cpu = 0, taken = 0; cpu < CPU_SETSIZE && taken < count; ++cpu)
            if (CPU_ISSET(cpu, &m_before))
                CPU_SET(cpu, &some), ++taken;
        sched_setaffinity(0, sizeof some, &some);
    }
    ~CpusScope() { sched_setaffinity(0, sizeof m_before, &m_before); }
    CpusScope(const CpusScope&) = delete;
    CpusScope& operator=(const CpusScope&) = delete;

private:
    cpu_set_t m_before;
};

// The CPU counts the reads run on: one, where parts are read one after the other on the calling
// thread and inverse links are made as each record is read, and four, where parts are read on
// threads of their own and the links are collected by target and made after the pass.
constexpr int kCpuCounts[] = {1, 4};

// One thread (a single part on one CPU) against parts of a few sizes, down to one byte (a part
// for every record), on one CPU and on several.
void expectSameInParts(const std::string& text, const std::string& name) {
    SCOPED_TRACE(name);
    std::string one;
    {
        const CpusScope cpus(1);
        one = outcome(text, int64_t(1) << 40);
    }
    for (const int cpuCount : kCpuCounts) {
        const CpusScope cpus(cpuCount);
        SCOPED_TRACE(std::to_string(cpuCount) + " CPUs");
        for (const int64_t partBytes :
             {int64_t(1), int64_t(13), int64_t(97), int64_t(1000), int64_t(1) << 40}) {
            SCOPED_TRACE("parts of " + std::to_string(partBytes) + " bytes");
            ASSERT_EQ(outcome(text, partBytes), one);
        }
    }
}

class JoinerySpfParts : public Loaded {};

// Models whose records write in parts as in one: read from the test files, and made in code
// with reals that have no form (each a warning of its record).
TEST_F(JoinerySpfParts, RecordsWrittenInPartsAreTheSameBytesAndProblems) {
    std::vector<std::string> texts = {
        readText(std::string(KESTREL_TEST_DATA_DIR) + "/spf/fixture-a.ifc"),
        readText(std::filesystem::path(KESTREL_SPF_FIXTURE_DIR) / "KvIfc4x2SpfFull.ifc")};
    for (const std::string& text : texts) {
        KvSmartPtr<KvDAI::Model> model = modelIn();
        KvDAI::KvSpfReadResult result;
        ASSERT_TRUE(KvDAI::KvSpfReader(factory().get()).read(text, *model, result));
        const std::string one = written(*model, 1 << 30);
        for (const int32_t partInstances : {1, 2, 7, 100})
            EXPECT_EQ(written(*model, partInstances), one) << partInstances;
    }
    KvSmartPtr<KvDAI::Model> model = modelIn();
    for (int i = 0; i < 40; ++i) {
        KvSmartPtr<KvIfc4x2::IfcCartesianPoint> point =
            KvIfc4x2::IfcCartesianPoint::createObject(model.get());
        point->setCoordinates(KvArray<double>{double(i), i % 3 ? 1.0 : std::nan("")});
        if (i % 9 == 4)
            KvIfc4x2::IfcWall::createObject(model.get())->setObjectPlacement(idOf(point.get()));
    }
    const std::string one = written(*model, 1 << 30);
    ASSERT_NE(one.find("write warning #"), std::string::npos) << one;
    for (const int32_t partInstances : {1, 3, 16})
        EXPECT_EQ(written(*model, partInstances), one) << partInstances;
}

TEST_F(JoinerySpfParts, EveryFileOfTheTestDataReadsAlikeInParts) {
    std::vector<std::filesystem::path> files = {
        std::filesystem::path(KESTREL_SPF_FIXTURE_DIR) / "KvIfc4x2SpfFull.ifc",
        std::filesystem::path(KESTREL_SPF_FIXTURE_DIR) / "KvIfc4x2SpfSparse.ifc"};
    for (const char* folder : {"spf", "ifc4x2", "fuzz/SpfFuzz"})
        for (const auto& entry :
             std::filesystem::directory_iterator(std::string(KESTREL_TEST_DATA_DIR) + "/" + folder))
            if (entry.is_regular_file())
                files.push_back(entry.path());
    ASSERT_GE(files.size(), 7u);
    for (const std::filesystem::path& path : files) {
        const std::string text = readText(path);
        ASSERT_FALSE(text.empty()) << path;
        expectSameInParts(text, path.string());
    }
}

const char* const kHead = "ISO-10303-21;\nHEADER;\nFILE_DESCRIPTION((''),'2;1');\n"
                          "FILE_NAME('','',(''),(''),'','','');\nFILE_SCHEMA(('IFC4X2'));\n"
                          "ENDSEC;\nDATA;\n";
const char* const kPoints = "#1=IFCCARTESIANPOINT((0.,0.,0.));\n#2=IFCDIRECTION((0.,0.,1.));\n"
                            "#3=IFCAXIS2PLACEMENT3D(#1,#2,$);\n";
const char* const kTail = "#99=IFCCARTESIANPOINT((1.,2.,3.));\nENDSEC;\nEND-ISO-10303-21;\n";

TEST_F(JoinerySpfParts, FaultyAndTrickySectionsReadAlikeInParts) {
    struct Case {
        const char* name;
        const char* records;
    } const cases[] = {
        {"records inside a string", "#4=IFCPERSON($,'a;\n#5=IFCCARTESIANPOINT((7.));\n#6="
                                    "IFCDIRECTION((1.));',$,$,$,$,$,$);\n"},
        {"records inside a comment",
         "/* ;\n#5=IFCCARTESIANPOINT((7.));\n;#6=IFCDIRECTION((1.)); */\n#7=IFCVERTEX();\n"},
        {"a binary with a semicolon", "#4=IFCPIXELTEXTURE(.T.,.T.,$,$,$,1,1,1,(\"0;\n#5=\"));\n"},
        {"out of order and duplicates",
         "#8=IFCVERTEX();\n#4=IFCVERTEX();\n#8=IFCCARTESIANPOINT((5.));\n#5=IFCVERTEX();\n"
         "#4=IFCVERTEX();\n"},
        {"a record cut short", "#4=IFCCARTESIANPOINT((1.,2.,\n#5=IFCVERTEX();\n"},
        {"a record without its semicolon", "#4=IFCVERTEX()\n#5=IFCVERTEX() x;\n#6=IFCVERTEX();\n"},
        {"an unterminated string", "#4=IFCPERSON($,'a,$,$,$,$,$,$);\n#5=IFCVERTEX();\n"},
        {"an unterminated comment", "#4=IFCVERTEX();\n/* #5=IFCVERTEX();\n"},
        {"the section ends early",
         "#4=IFCVERTEX();\nENDSEC;\nEND-ISO-10303-21;\n#5=IFCVERTEX();\n#6=IFCVERTEX();\n"},
        {"a second DATA section", "#4=IFCVERTEX();\nENDSEC;\nDATA;\n#5=IFCVERTEX();\n"},
        {"bad numbers and names",
         "#0=IFCVERTEX();\n#=IFCVERTEX();\n#12345678901=IFCVERTEX();\n#4 IFCVERTEX();\n"
         "#5=IFCNOSUCH();\n#6=IFCROOT('x',$,$,$);\n#7=(IFCA()IFCB());\n#8=;\nIFCVERTEX();\n"},
        {"faulty parameters",
         "#4=IFCCARTESIANPOINT((1.,'a'));\n#5=IFCAXIS2PLACEMENT3D(#1,$);\n"
         "#6=IFCAXIS2PLACEMENT3D(#77,$,$);\n#7=IFCSIUNIT(5,.LENGTHUNIT.,.NOSUCH.,.METRE.);\n"
         "#8=IFCPROPERTYSINGLEVALUE('a',$,#2,$);\n#10=IFCCARTESIANPOINT((1.E999));\n"},
        {"references across parts and inverses",
         "#4=IFCPROJECT('0YvctVUKr0kugbFTf53O9L',$,'p',$,$,$,$,$,$);\n"
         "#5=IFCSITE('2lY3xuWHj7gf3kS6I$mlfJ',$,'s',$,$,$,$,$,$,$,$,$,$,$);\n"
         "#6=IFCRELAGGREGATES('1XkxNN8fT3YQuPqTt9M4N7',$,$,$,#4,(#5,#12));\n"
         "#12=IFCBUILDING('3XkxNN8fT3YQuPqTt9M4N7',$,'b',$,$,$,$,$,$,$,$,$);\n"
         "#13=IFCRELAGGREGATES('4XkxNN8fT3YQuPqTt9M4N7',$,$,$,#12,(#5),$);\n"
         "#14=IFCRELCONTAINEDINSPATIALSTRUCTURE('5XkxNN8fT3YQuPqTt9M4N7',$,$,$,(#12),#5);\n"},
        {"blanks, comments and CRLF between records",
         "\r\n\r\n#4=IFCVERTEX();/**/#5=IFCVERTEX();\t\r\n  /* x;y */  #6 = IFCVERTEX ( ) ;\r\n"},
        {"deep nesting", "#4=IFCCARTESIANPOINT(((((((((((((((((((((((((((((((((((((((((((("
                         "((((((((((((((((((((((((1.))))))))))))))))))))))))))))))))))))))))))"
                         "))))))))))))))))))))))));\n#5=IFCVERTEX();\n"},
    };
    for (const Case& c : cases)
        expectSameInParts(std::string(kHead) + kPoints + c.records + kTail, c.name);
    // The end of the file inside a record, a string and a comment.
    for (const char* end : {"#4=IFCVERTEX(", "#4=IFCPERSON($,'abc", "/* #4=IFCVERTEX();"})
        expectSameInParts(std::string(kHead) + kPoints + end, end);
}

TEST_F(JoinerySpfParts, SeededMutationsReadAlikeInParts) {
    const std::string base = readText(std::string(KESTREL_TEST_DATA_DIR) + "/spf/fixture-a.ifc");
    ASSERT_FALSE(base.empty());
    const char specials[] = "'\"()#$*,;=./\\\n";
    std::mt19937 random(5021);
    for (int round = 0; round < 60; ++round) {
        std::string text = base;
        for (int e = 0, edits = 1 + int(random() % 3); e < edits; ++e) {
            const size_t at = random() % text.size();
            if (random() % 2)
                text.insert(at, 1, specials[random() % (sizeof specials - 1)]);
            else
                text.erase(at, random() % 30);
        }
        expectSameInParts(text, "mutation round " + std::to_string(round));
    }
}

// The inverses of a read, made from the file's records in parts of `partBytes` bytes.
std::string inversesRead(const std::string& text, int64_t partBytes) {
    KvSmartPtr<KvDAI::Model> model = modelIn();
    KvDAI::KvSpfReader::Options options;
    options.partBytes = partBytes;
    KvDAI::KvSpfReadResult result;
    KvDAI::KvSpfReader(factory().get(), options).read(text, *model, result);
    return inverses(*model);
}

// The records of a file (one a line in its DATA section) in a seeded random order.
std::string shuffled(const std::string& text, unsigned seed) {
    std::istringstream in(text);
    std::string head, tail, line;
    std::vector<std::string> records;
    bool data = false;
    while (std::getline(in, line))
        if (line == "ENDSEC;" && data)
            data = false, tail += line + "\n";
        else if (data)
            records.push_back(line + "\n");
        else if (!tail.empty())
            tail += line + "\n";
        else
            head += line + "\n", data = data || line == "DATA;";
    std::shuffle(records.begin(), records.end(), std::mt19937(seed));
    std::string out = head;
    for (const std::string& r : records)
        out += r;
    return out + tail;
}

// Records in number order have their inverse links made as each is read (on several threads
// collected in parts, and made after the pass on the threads); out of order, they are made after
// the pass one instance after the other in id order. All give the same inverses, on one CPU and
// on four: the fixtures with their records shuffled, and two relations that each put themselves
// into the one single-valued inverse of an opening (the later one stays), the inverse set of a
// target that a record after it fails, and one of a record that fails.
TEST_F(JoinerySpfParts, InversesLinkedAsRecordsAreReadAreThoseLinkedAfterThePass) {
    const std::string voids =
        std::string(kHead) + "#20=IFCOPENINGELEMENT('0YvctVUKr0kugbFTf53O9L',$,$,$,$,$,$,$,$);\n"
                             "#21=IFCWALL('1YvctVUKr0kugbFTf53O9L',$,$,$,$,$,$,$,$);\n"
                             "#22=IFCRELVOIDSELEMENT('2YvctVUKr0kugbFTf53O9L',$,$,$,#21,#20);\n"
                             "#23=IFCWALL('3YvctVUKr0kugbFTf53O9L',$,$,$,$,$,$,$,$);\n"
                             "#24=IFCRELVOIDSELEMENT('4YvctVUKr0kugbFTf53O9L',$,$,$,#23,#20);\n"
                             "#25=IFCRELAGGREGATES('5YvctVUKr0kugbFTf53O9L',$,$,$,#26,(#21,#23));\n"
                             "#26=IFCBUILDING('6YvctVUKr0kugbFTf53O9L',$,$,$,$,$,$,$,$,$,$,'x');\n"
                             "#27=IFCRELAGGREGATES('7YvctVUKr0kugbFTf53O9L',$,$,$,#21,(#23),'x');\n"
                             "ENDSEC;\nEND-ISO-10303-21;\n";
    const std::string one = inversesRead(voids, int64_t(1) << 40);
    EXPECT_EQ(one, "#20 voidselements #24\n#21 hasopenings #22 decomposes #25\n#22\n"
                   "#23 hasopenings #24 decomposes #25\n#24\n#25\n");
    std::vector<std::string> texts = {
        voids, readText(std::string(KESTREL_TEST_DATA_DIR) + "/spf/fixture-a.ifc"),
        readText(std::filesystem::path(KESTREL_SPF_FIXTURE_DIR) / "KvIfc4x2SpfFull.ifc"),
        readText(std::filesystem::path(KESTREL_SPF_FIXTURE_DIR) / "KvIfc4x2SpfSparse.ifc")};
    for (size_t t = 0; t < texts.size(); ++t) {
        SCOPED_TRACE("file " + std::to_string(t));
        for (unsigned seed : {1u, 2u}) {
            const std::string other = shuffled(texts[t], seed);
            ASSERT_NE(other, texts[t]);
            std::string expected;
            {
                const CpusScope cpus(1);
                expected = inversesRead(other, int64_t(1) << 40);
            }
            ASSERT_GT(expected.size(), 100u);
            for (const int cpuCount : kCpuCounts) {
                const CpusScope cpus(cpuCount);
                SCOPED_TRACE(std::to_string(cpuCount) + " CPUs");
                for (const int64_t partBytes : {int64_t(1) << 40, int64_t(1), int64_t(97)}) {
                    SCOPED_TRACE("parts of " + std::to_string(partBytes) + " bytes");
                    EXPECT_EQ(inversesRead(texts[t], partBytes), expected);
                    EXPECT_EQ(inversesRead(other, partBytes), expected);
                }
            }
        }
    }
}

} // namespace spfParts
