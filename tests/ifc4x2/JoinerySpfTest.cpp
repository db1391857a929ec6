// Physical-file field transfer: the calls each class makes (a recording filer against the
// telling rows), the guards, round trips of the committed fixture and of the generated fixtures of
// every entity, and a table of faulty records.
#include "JoineryAccessTestSupport.h"

#include <BK_Alloc/KvAlloc.h>

#include <KvIfc4x2/KvIfc4x2Entities.h>
#include <KvIfc4x2SpfEngine.h>
#include <sdai/Entity.h>
#include <sdai/KvDbStub.h>
#include <sdai/KvSpfReader.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#ifndef KESTREL_SPF_FIXTURE_DIR
// Used when the build does not define the directory itself: the generated fixtures are then looked
// for in the working directory, and the test that needs them stops at its non-empty check if they
// are not there.
#define KESTREL_SPF_FIXTURE_DIR "."
#endif

namespace {

using namespace JoineryTest;
using namespace KvIfc4x2;

// Records each per-attribute call as "op/optional/notFirst" ("-" where the call takes no
// optional flag); aggregates show as one "aggregate" call. Readers read nothing.
class Recorder : public KvDAI::KvSpfFilerBase, public KvDAI::KvSpfReadHelper {
public:
    // The calls in the order they came. The order is part of what the tests compare, since a
    // field's place in a record is its only identity there.
    std::vector<std::string> calls;
    // What isReading() answers. It starts true for readCalls; writeCalls sets it to false before
    // outFields.
    bool reading = true;
    // Whether a ',' has gone by since the last aggregate. An aggregate comes to the filer as
    // single characters with no notFirst argument, so the flag is rebuilt from the separator: ','
    // then '$' gives "aggregate/-/1", a '$' alone gives "aggregate/-/0".
    bool comma = false;

    // The flag is an int so that -1 can stand for "no such argument", while a bool passed by the
    // callers becomes 0 or 1. add("string", true, false) therefore records "string/1/0", and
    // add("reference", -1, true) records "reference/-/1".
    void add(const char* op, int optional, bool notFirst) {
        calls.push_back(std::string(op) + "/" +
                        (optional < 0 ? "-"
                         : optional   ? "1"
                                      : "0") +
                        "/" + (notFirst ? "1" : "0"));
    }
    bool isReading() const override { return reading; }
    // The recorder is its own helper, so the character calls made through the helper land in the
    // same list, in order with the typed calls.
    KvDAI::KvSpfReadHelper* readHelper() override { return this; }
    // Claims success for whatever character is asked for, as there is no text behind the recorder.
    // The only thing kept is that a separator was asked for, which a later '$' uses up.
    bool skipUntil(char c) override {
        comma = comma || c == ',';
        return true;
    }
    // Agrees only to '$', the mark of an unset value, so an aggregate is seen as unset and no
    // members are asked for. That is what keeps an aggregate to one entry. The separator flag is
    // cleared so that it does not leak into the next aggregate.
    bool skipUntilRet(char c) override {
        if (c == '$') {
            add("aggregate", -1, comma);
            comma = false;
        }
        return c == '$';
    }
    // The writing side of the same rule: ',' sets the flag and '$' records the aggregate. Other
    // characters are dropped, so an aggregate written with parentheses would leave no entry; the
    // rows match because a newly created instance has its aggregates unset.
    void wrChar(char c) override {
        if (c == ',')
            comma = true;
        else if (c == '$') {
            add("aggregate", -1, comma);
            comma = false;
        }
    }
    // The comma operator records the call and then yields eOk, and the id is left as it was. The
    // other typed readers below follow the same pattern, so inFields runs through to its last
    // field.
    KvResult rdReference(KvDAIObjectId&, bool nf) override { return add("reference", -1, nf), eOk; }
    void wrReference(const KvDAIObjectId&, bool nf) override { add("reference", -1, nf); }
    KvResult rdKvAnsiString(KvAnsiString&, bool o, bool nf) override {
        return add("string", o, nf), eOk;
    }
    void wrKvAnsiString(const KvAnsiString&, bool o, bool nf) override { add("string", o, nf); }
    KvResult rdBinary(KvAnsiString&, bool o, bool nf) override { return add("binary", o, nf), eOk; }
    void wrBinary(const KvAnsiString&, bool o, bool nf) override { add("binary", o, nf); }
    KvResult rdDouble(double&, bool o, bool nf) override { return add("real", o, nf), eOk; }
    void wrDouble(double, bool o, bool nf) override { add("real", o, nf); }
    KvResult rdInt(int&, bool o, bool nf) override { return add("integer", o, nf), eOk; }
    void wrInt(int, bool o, bool nf) override { add("integer", o, nf); }
    KvResult rdBoolean(KvDAI::Boolean&, bool o, bool nf) override {
        return add("boolean", o, nf), eOk;
    }
    void wrBoolean(const KvDAI::Boolean&, bool o, bool nf) override { add("boolean", o, nf); }
    KvResult rdLogical(KvDAI::Logical&, bool o, bool nf) override {
        return add("logical", o, nf), eOk;
    }
    void wrLogical(KvDAI::Logical&, bool o, bool nf) override { add("logical", o, nf); }
    KvResult rdSelect(KvDAI::Select&, bool o, bool nf) override {
        return add("select", o, nf), eOk;
    }
    void wrSelect(const KvDAI::Select&, bool o, bool nf) override { add("select", o, nf); }
    KvAnsiString rdEnumerationToStr(bool o, bool nf) override {
        add("enumeration", o, nf);
        return KvAnsiString();
    }
    void wrEnumerationStr(const KvAnsiString&, bool o, bool nf) override {
        add("enumeration", o, nf);
    }
    // Recorded as "guid", the name the expected rows use for the first position of a wall. The
    // buffer is not written to and the length is not recorded, so a wrong limit would not show
    // here; the faulty records test covers it with a text of 23 characters.
    KvResult rdLimitedString(char*, int, bool o, bool nf) override {
        return add("guid", o, nf), eOk;
    }
    void wrLimitedString(const char*, int, bool o, bool nf) override { add("guid", o, nf); }
    // A position that a subclass redeclares as derived still takes up a place in the record, so it
    // is recorded like a field. It has no optional flag, hence the -1.
    KvResult rdDerive(bool nf) override { return add("derived", -1, nf), eOk; }
    void wrDerive(bool nf) override { add("derived", -1, nf); }
};

// Makes an instance that belongs to no model, so the access guards have nothing to check and the
// transfer goes ahead. The callers use the result without testing it: the key has to name an
// entity that can be instantiated.
KvSmartPtr<KvDAI::ApplicationInstance> create(const char* key) {
    return factory()->createEntityInstance(key);
}

// Returns the calls inFields makes on a fresh instance. When a trace is given, the locations of
// the guards passed on the way are collected in it as well; with the default null the transfer
// runs untraced.
std::vector<std::string> readCalls(const char* key, std::vector<const char*>* trace = nullptr) {
    Recorder r;
    KvSmartPtr<KvDAI::ApplicationInstance> instance = create(key);
    spf::setGuardTrace(trace);
    instance->inFields(&r);
    // The vector belongs to the caller, so tracing is switched off before returning; otherwise a
    // later transfer would append to a vector that may be gone.
    spf::setGuardTrace(nullptr);
    return r.calls;
}

// The counterpart of readCalls. The instance is a temporary that lives until outFields has
// returned, and the strings returned are copies that need nothing from it.
std::vector<std::string> writeCalls(const char* key) {
    Recorder r;
    r.reading = false;
    create(key)->outFields(&r);
    return r.calls;
}

// Puts one blank between entries and none at the ends. An empty list gives an empty text, which is
// what the rows of ifcvertex and ifcloop are compared with.
std::string joined(const std::vector<std::string>& calls) {
    std::string out;
    for (const std::string& c : calls)
        out += (out.empty() ? "" : " ") + c;
    return out;
}

class JoinerySpf : public Loaded {};

// An enumeration item token names the item whose text is the token upper-cased, the first
// such item; a text with lower-case letters is named by no token.
TEST(JoinerySpfEnumIndex, ATokenNamesTheItemOfItsUpperCasedText) {
    // The index in this array is the item number. Item 5 repeats the text of item 3, so "ELEM" has
    // to give 3; item 7 has no text at all and must be passed over; item 9 is 37 characters long,
    // to reach past short-text comparisons.
    static const char* const texts[] = {
        "NOTDEFINED", "USERDEFINED", "A_1",   "ELEM", "ELEMENT",
        "ELEM",       "lower",       nullptr, "X",    "ABCDEFGHIJKLMNOPQRSTUVWXYZ_0123456789"};
    // The count has to equal the number of texts above, null entry included. The lambda can read
    // texts without a capture because the array is static.
    const spf::EnumIndex index(10, [](std::int32_t i) { return texts[i]; });
    // Beside the matches, the table has near misses that must give -1: a prefix (ELE), a longer
    // text (ELEMENTS), a changed last character (NOTDEFINEE), a lost first one (OTDEFINED), and
    // the long text with its last character changed or cut off. "lower" fails as well, because it
    // is upper-cased to LOWER before it is compared and item 6 is spelled in small letters.
    const struct {
        const char* token;
        std::int32_t item;
    } cases[] = {
        {"NOTDEFINED", 0},
        {"notdefined", 0},
        {"NotDefined", 0},
        {"USERDEFINED", 1},
        {"A_1", 2},
        {"a_1", 2},
        {"ELEM", 3},
        {"elem", 3},
        {"ELEMENT", 4},
        {"Element", 4},
        {"ELEMENTS", -1},
        {"ELE", -1},
        {"lower", -1},
        {"LOWER", -1},
        {"X", 8},
        {"x", 8},
        {"Y", -1},
        {"", -1},
        {"NOTDEFINEE", -1},
        {"OTDEFINED", -1},
        {"abcdefghijklmnopqrstuvwxyz_0123456789", 9},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZ_0123456788", -1},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZ_012345678", -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(index.find(c.token), c.item) << c.token;
    // A generated enumeration answers as its own text lookup does.
    const std::int32_t notDefined = spf::enumFind<IfcWallTypeEnum>("notdefined");
    // The lower-case token must give the same number as the enumeration's own lookup of the
    // upper-case text, so the index and toValue cannot drift apart.
    EXPECT_EQ(notDefined, std::int32_t(IfcWallTypeEnum::toValue("NOTDEFINED")));
    EXPECT_EQ(spf::enumFind<IfcWallTypeEnum>("NOSUCHITEM"), -1);
}

TEST_F(JoinerySpf, AWallRunsSixGuardsThenNineCalls) {
    std::vector<const char*> trace;
    const std::vector<std::string> calls = readCalls("ifcwall", &trace);
    // Copied into strings so that the comparison below is by text; the const char* entries
    // themselves would compare by address.
    std::vector<std::string> locations(trace.begin(), trace.end());
    // The guards run from the most derived class to the root, the opposite of the order of the
    // fields: IfcWall is checked first, but its own field is read last.
    EXPECT_EQ(locations,
              (std::vector<std::string>{
                  "KvIfc4x2::IfcWall::inFields", "KvIfc4x2::IfcElement::inFields",
                  "KvIfc4x2::IfcProduct::inFields", "KvIfc4x2::IfcObject::inFields",
                  "KvIfc4x2::IfcObjectDefinition::inFields", "KvIfc4x2::IfcRoot::inFields"}));
    // Root fields come first: four of IfcRoot, one of IfcObject, two of IfcProduct, one of
    // IfcElement, one of IfcWall, nine in all. IfcObjectDefinition has a guard but adds no field,
    // which is why six guards go with only five groups of fields.
    EXPECT_EQ(joined(calls), "guid/0/0 reference/-/1 string/1/1 string/1/1 string/1/1 "
                             "reference/-/1 reference/-/1 string/1/1 enumeration/1/1");
}

TEST_F(JoinerySpf, TellingRowsOfTheIrregularClasses) {
    // Each entry is op/optional/notFirst. The rows show what a plain list of attributes would get
    // wrong: positions redeclared as derived (ifcsiunit starts with one, and ifcmirroredprofiledef
    // has one where ifcderivedprofiledef has a reference), records that start with an aggregate,
    // and classes with no fields, whose row is empty.
    const std::pair<const char*, const char*> rows[] = {
        {"ifcsiunit", "derived/-/0 enumeration/0/1 enumeration/1/1 enumeration/0/1"},
        {"ifcgeometricrepresentationsubcontext",
         "string/1/0 string/1/1 derived/-/1 derived/-/1 derived/-/1 derived/-/1 reference/-/1 "
         "real/1/1 enumeration/0/1 string/1/1"},
        {"ifcorientededge", "derived/-/0 derived/-/1 reference/-/1 boolean/0/1"},
        {"ifcmirroredprofiledef",
         "enumeration/0/0 string/1/1 reference/-/1 derived/-/1 string/1/1"},
        {"ifcderivedprofiledef",
         "enumeration/0/0 string/1/1 reference/-/1 reference/-/1 string/1/1"},
        {"ifcactorrole", "enumeration/0/0 string/1/1 string/1/1"},
        {"ifccartesianpoint", "aggregate/-/0"},
        {"ifcalignment2dvertical", "aggregate/-/0"},
        {"ifcvertex", ""},
        {"ifcloop", ""},
        {"ifcblobtexture",
         "boolean/0/0 boolean/0/1 string/1/1 reference/-/1 aggregate/-/1 string/0/1 binary/0/1"},
    };
    // Reading and writing are held to the same row, so a field swapped or flagged wrongly on one
    // side alone is still caught.
    for (const auto& [key, expected] : rows) {
        EXPECT_EQ(joined(readCalls(key)), expected) << key;
        EXPECT_EQ(joined(writeCalls(key)), expected) << key;
    }
    // For these only the number of positions is checked, inherited ones included. ifcgroup and
    // ifcsystem have the same count because the subclass adds no field of its own.
    const std::pair<const char*, size_t> counts[] = {
        {"ifcbuilding", 12},
        {"ifcdocumentinformation", 17},
        {"ifcrelspaceboundary2ndlevel", 11},
        {"ifctasktimerecurring", 21},
        {"ifcgroup", 5},
        {"ifcsystem", 5},
        {"ifcannotation", 7},
        {"ifccartesiantransformationoperator2d", 4},
        {"ifccompositecurveonsurface", 2},
    };
    for (const auto& [key, n] : counts)
        EXPECT_EQ(readCalls(key).size(), n) << key;
}

TEST_F(JoinerySpf, EveryClassWritesAsItReadsOnePositionPerAttribute) {
    modelIn(); // the dictionary, for the definitions of the instances
    int instantiable = 0;
    for (int i = 0; i < SchemaIndex::kEntityCount; ++i) {
        const SchemaIndex::EntityRow& row = SchemaIndex::kEntityRows[i];
        // An abstract entity has no instances to create, so its row is skipped before readCalls
        // would use the result of create.
        if (row.abstract)
            continue;
        ++instantiable;
        const std::vector<std::string> in = readCalls(row.key);
        // Both lists carry the optional and notFirst flags, so equality covers the flags and the
        // order of the fields as well as their types.
        EXPECT_EQ(in, writeCalls(row.key)) << row.name;
        // The instance is released at the end of this statement while the definition is used
        // below, so the pointer must lead to the dictionary's own object and not into the
        // instance.
        const KvDAI::Entity* entity = create(row.key)->getInstanceType();
        ASSERT_NE(entity, nullptr);
        // Derived positions count too: ifcsiunit makes four calls, the first of them for its
        // derived Dimensions, and must have four explicit attributes here.
        EXPECT_EQ(in.size(), entity->allExplicitAttributes().size()) << row.name;
        // The last character of an entry is its notFirst flag, which decides whether a separator
        // goes before the field. It must be 0 at the first position and 1 after it; an entity
        // without attributes has nothing to check.
        for (size_t k = 0; k < in.size(); ++k)
            EXPECT_EQ(in[k].back(), k == 0 ? '0' : '1') << row.name << " position " << k + 1;
    }
    // Fixes the number of entities covered, so that a row lost from the index or wrongly marked
    // abstract is noticed. The generated fixtures hold the same number of instances and have to
    // change together with this.
    EXPECT_EQ(instantiable, 687);
}

TEST_F(JoinerySpf, GuardsByAccessMode) {
    Recorder r;
    create("ifcwall")->inFields(&r); // no model: no check
    EXPECT_EQ(r.calls.size(), 9u);
    // A code of 0 means that the transfer must return eOk; another value is the error it must
    // raise. With undefined access both directions are refused, a read-only model may still be
    // written out, and a read-write one allows both.
    struct Case {
        KvDAI::SdaiAccessMode mode;
        int inCode, outCode;
    } const cases[] = {{KvDAI::kSdaiAccessUndefined, 180, 190},
                       {KvDAI::kSdaiReadOnly, 180, 0},
                       {KvDAI::kSdaiReadWrite, 0, 0}};
    for (const Case& c : cases) {
        // The second name is the class whose guard has to speak first. For ifcbeamstandardcase and
        // ifcvertex it is an ancestor, as those classes are expected to go through the transfer
        // they inherit; a wall has its own.
        for (const auto& [key, owner] :
             {std::pair{"ifcbeamstandardcase", "IfcBeam"},
              std::pair{"ifcvertex", "IfcRepresentationItem"}, std::pair{"ifcwall", "IfcWall"}}) {
            // The model starts read-write so that the instance can be added; the mode under test
            // is set only after that. Setting it first would test the adding and not the transfer.
            KvSmartPtr<KvDAI::Model> model = modelIn(KvDAI::kSdaiReadWrite);
            KvSmartPtr<KvDAI::ApplicationInstance> instance = create(key);
            model->appendEntityInstance(instance);
            model->setMode(c.mode);
            // New recorders for each pair, so that an empty list below speaks of this transfer
            // alone.
            Recorder in, out;
            const std::string prefix = std::string("KvIfc4x2::") + owner;
            if (c.inCode)
                expectDai([&] { instance->inFields(&in); }, uint32_t(c.inCode),
                          prefix + "::inFields");
            else
                EXPECT_EQ(instance->inFields(&in), eOk);
            if (c.outCode)
                expectDai([&] { instance->outFields(&out); }, uint32_t(c.outCode),
                          prefix + "::outFields");
            else
                EXPECT_EQ(instance->outFields(&out), eOk);
            // Applies only where reading is refused. Since guards run before fields, a refused
            // read must leave no call at all, not even the GlobalId of the root.
            EXPECT_TRUE(c.inCode == 0 || in.calls.empty()) << "nothing read before the guard";
        }
    }
    // The three attribute-less roots keep the platform's default.
    KvSmartPtr<KvDAI::ApplicationInstance> proxy = create("ifcbuildingelementproxy");
    // The qualified name bypasses the override and calls the base version directly. The recorder
    // is only an argument here, and what it holds from the wall above no longer matters.
    EXPECT_EQ(proxy->KvDAI::ApplicationInstance::inFields(&r), eNotImplementedYet);
}

// Files -----------------------------------------------------------------------------------------

std::string readText(const std::string& path) {
    // Binary mode keeps line ends as they are in the file, which the byte-for-byte comparisons and
    // the columns of reported problems depend on. A file that cannot be opened gives an empty
    // text, so callers check for that first.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Keeps the model together with the report of its read. The instances looked up through at() come
// from this model, and setting the pointer to null is how a test lets go of it.
struct Loaded2 {
    KvSmartPtr<KvDAI::Model> model;
    KvDAI::KvSpfReadResult result;
};

// The model gets its access mode before the read, so a read-only one makes the reader meet the
// guard. The text is only viewed and must stay in place until the call returns; reader problems
// are left in the result for the test to judge.
Loaded2 load(std::string_view text, KvDAI::SdaiAccessMode mode = KvDAI::kSdaiReadWrite) {
    Loaded2 l;
    l.model = modelIn(mode);
    KvDAI::KvSpfReader reader(factory().get());
    reader.read(text, *l.model, l.result);
    return l;
}

// A failed write is noted without ending the test, and the text produced so far is still returned,
// so the comparison that follows shows where it differs.
std::string write(const KvDAI::Model& model) {
    std::string out;
    std::vector<KvDAI::KvSpfProblem> problems;
    EXPECT_TRUE(KvDAI::KvSpfWriter().write(model, out, problems));
    return out;
}

template <class T>
KvSmartPtr<T> at(const Loaded2& l, int number) {
    // The number is the one after "#" in the file. A missing or removed record gives a null id,
    // whose stub must not be followed, so the cast gets a null pointer and the caller sees an
    // empty result.
    KvDAIObjectId id = l.model->getEntityInstance(number);
    return T::cast(id.isNull() ? nullptr : id.stub()->object());
}

// One line for each problem, for use as the message of a failed check.
std::string problems(const KvDAI::KvSpfReadResult& r) {
    std::string out;
    for (const KvDAI::KvSpfProblem& p : r.problems)
        out += (p.error ? "error #" : "warning #") + std::to_string(p.record) + " attr " +
               std::to_string(p.attribute) + ": " + p.message + "\n";
    return out;
}

TEST_F(JoinerySpf, FixtureAReadsWritesAndReadsBackByteForByte) {
    const std::string a = readText(std::string(KESTREL_TEST_DATA_DIR) + "/spf/fixture-a.ifc");
    ASSERT_FALSE(a.empty());
    Loaded2 first = load(a);
    EXPECT_EQ(first.result.errors, 0) << problems(first.result);
    EXPECT_EQ(first.result.warnings, 3) << problems(first.result); // three duplicate SET members
    EXPECT_EQ(first.result.instances, 131);

    auto project = at<IfcProject>(first, 30);
    ASSERT_TRUE(project);
    EXPECT_STREQ(project->getGlobalId().c_str(), "0YvctVUKr0kugbFTf53O9L");
    EXPECT_EQ(project->getDescription().str(), "A depot on the 'north' quay");
    auto site = at<IfcSite>(first, 33);
    KvArray<int> latitude;
    site->getRefLatitude(latitude);
    EXPECT_EQ(latitude, (KvArray<int>{51, 30, 12, 0}));
    // Compared by sign bit because -0. and 0. are equal as numbers. The sign has to survive, as
    // the site's line is expected to be written back with -0.
    EXPECT_TRUE(std::signbit(site->getRefElevation()));
    auto address = at<IfcPostalAddress>(first, 31);
    KvArray<KvAnsiString> lines;
    address->getAddressLines(lines);
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[1].str(), "Caf\xC3\xA9 corner");
    auto building = at<IfcBuilding>(first, 35);
    // The largest finite double: a conversion that rounds up would turn it into infinity, or have
    // it refused as out of range.
    EXPECT_EQ(building->getElevationOfTerrain(), 1.7976931348623157E308);
    auto unit = at<IfcSIUnit>(first, 10);
    EXPECT_EQ(unit->getPrefix().toString().str(), "MILLI");
    EXPECT_TRUE(unit->m_Dimensions.isNull()) << "the redeclared position is not read";
    auto derived = at<IfcDerivedUnit>(first, 18);
    // A SET keeps one of two equal members and warns about the other. This is one of the three
    // warnings counted above, and since the duplicate is not stored, the text written below reads
    // back without warnings.
    EXPECT_EQ(derived->m_Elements.getMemberCount(), 2) << "the duplicate is dropped";
    auto sub = at<IfcGeometricRepresentationSubContext>(first, 27);
    EXPECT_EQ(sub->getTargetScale(), 0.5);
    // The third position of a subcontext is derived, as its row above shows, so nothing may be
    // stored there. The member is looked at directly to see that it stayed unset.
    EXPECT_FALSE(sub->m_CoordinateSpaceDimension.isSet());
    auto contained = at<IfcRelContainedInSpatialStructure>(first, 45);
    EXPECT_EQ(contained->m_RelatedElements.getMemberCount(), 3);
    auto mesh = at<IfcTriangulatedFaceSet>(first, 62);
    EXPECT_TRUE(mesh->m_Normals.isNil());
    KvArray<KvArray<int>> triangles;
    mesh->getCoordIndex(triangles);
    EXPECT_EQ(triangles.size(), 2);
    auto curve = at<IfcTrimmedCurve>(first, 73);
    KvArray<IfcTrimmingSelect> trim;
    curve->getTrim1(trim);
    // The two members are of different kinds, a reference to a point and a typed value,
    // IFCPARAMETERVALUE(0.), in a single list of selects.
    ASSERT_EQ(trim.size(), 2);
    auto set = at<IfcGeometricSet>(first, 74);
    EXPECT_EQ(set->m_Elements.getMemberCount(), 3) << "an IfcCartesianPoint is an IfcPoint";
    auto label = at<IfcPropertySingleValue>(first, 90);
    KvAnsiString text;
    EXPECT_TRUE(label->getNominalValue().getString(text));
    // The two bytes are the UTF-8 form of the accented letter. The same value is expected below as
    // \X\E9 with its apostrophe doubled, so both directions of the text encoding are covered.
    EXPECT_EQ(text.str(), "it's a \xC3\xA9 label");
    auto tiny = at<IfcPropertySingleValue>(first, 95);
    double value = 0;
    EXPECT_TRUE(tiny->getNominalValue().getDouble(value));
    // Very small but still a normal double, so it has to be read exactly and not flushed to zero.
    EXPECT_EQ(value, 1e-300);
    auto offsets = at<IfcMaterialLayerWithOffsets>(first, 109);
    EXPECT_EQ(offsets->m_OffsetValues.instance<double>()->getArray(), (KvArray<double>{0.0, 0.1}));
    auto recurrence = at<IfcRecurrencePattern>(first, 111);
    EXPECT_EQ(recurrence->m_DayComponent.instance<std::int64_t>()->getArray(),
              (KvArray<std::int64_t>{1, 15}));
    auto blob = at<IfcBlobTexture>(first, 113);
    EXPECT_EQ(blob->getRasterCode().str(), "0A1");
    auto edge = at<IfcOrientedEdge>(first, 123);
    EXPECT_TRUE(edge->m_EdgeStart.isNull());
    EXPECT_EQ(edge->getOrientation().value(), KvDAI::Boolean::kFalse);

    // The first text cannot be compared with fixture A itself, which spells some values in other
    // forms and holds duplicates. What is required is that the writer's form is stable: A is read
    // and written as B, B is read and written as C, and C equals B.
    const std::string b = write(*first.model);
    Loaded2 second = load(b);
    // No warnings are allowed this time: what the first read complained about must not have been
    // stored or written.
    EXPECT_EQ(second.result.errors + second.result.warnings, 0) << problems(second.result);
    EXPECT_EQ(second.result.instances, 131);
    const std::string c = write(*second.model);
    EXPECT_EQ(c, b);
    // What B says of the values is what A says, in the writer's forms.
    for (const char* line :
         {"#33=IFCSITE('2lY3xuWHj7gf3kS6I$mlfJ',#5,'North quay',$,$,#32,$,$,.ELEMENT.,(51,30,12,0),"
          "(4,17,1,500000),-0.,$,#31);",
          "#18=IFCDERIVEDUNIT((#16,#17),.LINEARVELOCITYUNIT.,$);",
          "#73=IFCTRIMMEDCURVE(#71,(#20,IFCPARAMETERVALUE(0.)),(IFCPARAMETERVALUE(1.)),.T.,"
          ".PARAMETER.);",
          "#90=IFCPROPERTYSINGLEVALUE('Reference',$,IFCLABEL('it''s a \\X\\E9 label'),$);",
          "#93=IFCPROPERTYSINGLEVALUE('Impedance',$,IFCCOMPLEXNUMBER((1.,2.)),$);",
          "#98=IFCRELDEFINESBYPROPERTIES('1XkxNN8fT3YQuPqTt9M4N7',#5,$,$,(#42),"
          "IFCPROPERTYSETDEFINITIONSET((#96,#97)));",
          "#104=IFCPRESENTATIONSTYLEASSIGNMENT((#103,IFCNULLSTYLE(.NULL.)));",
          "#114=IFCPIXELTEXTURE(.T.,.T.,$,$,$,2,1,3,(\"3FF\",\"200\"));",
          "#119=IFCMIRROREDPROFILEDEF(.AREA.,'mirrored',#52,*,$);",
          "#137=IFCCARTESIANPOINT((1.E16,-1.5E-07,123456.789));", "#129=IFCVERTEX();"})
        EXPECT_NE(b.find(std::string(line) + "\n"), std::string::npos) << line;
    EXPECT_EQ(b.find("/*"), std::string::npos);
}

TEST_F(JoinerySpf, GeneratedFixturesOfEveryEntityRoundTrip) {
    for (const char* name : {"KvIfc4x2SpfFull.ifc", "KvIfc4x2SpfSparse.ifc"}) {
        const std::string text = readText(std::string(KESTREL_SPF_FIXTURE_DIR) + "/" + name);
        ASSERT_FALSE(text.empty()) << name;
        Loaded2 l = load(text);
        EXPECT_EQ(l.result.errors + l.result.warnings, 0) << name << "\n" << problems(l.result);
        // One instance for each of the 687 entities counted as instantiable above.
        EXPECT_EQ(l.result.instances, 687) << name;
        // Every value is in the writer's form, so writing gives the fixture after its banner.
        const std::string out = write(*l.model);
        // Drops the first line, the banner, and compares the rest. If the text had no line end,
        // find would give npos, npos + 1 wraps to 0, and the whole text would be compared.
        EXPECT_EQ(out, text.substr(text.find('\n') + 1)) << name;
    }
}

// A read builds its instances and aggregates in bulk areas; an instance held past its model
// keeps its values, and the areas go back once the last of their blocks is freed (nothing of
// the read stays behind, a select member collected aside included).
TEST_F(JoinerySpf, AReadModelLivesInBulkAreasUntilItsLastInstanceGoes) {
    // Without bulk areas the counts below would say nothing, so the test is skipped and not
    // failed.
    if (!KvAllocTest::bulkEnabled())
        GTEST_SKIP() << "bulk areas are off in this build";
    const std::string a = readText(std::string(KESTREL_TEST_DATA_DIR) + "/spf/fixture-a.ifc");
    // A first read may make what the module keeps for good; each later read leaves nothing.
    load(a);
    // The baseline is taken after the warm-up read, so that whatever the module sets up once does
    // not count as left over by the second read.
    const int64_t before = KvAllocTest::bulkAreas();
    Loaded2 l = load(a);
    ASSERT_EQ(l.result.errors, 0) << problems(l.result);
    EXPECT_GT(KvAllocTest::bulkAreas(), before);
    KvSmartPtr<IfcTriangulatedFaceSet> mesh = at<IfcTriangulatedFaceSet>(l, 62);
    ASSERT_TRUE(mesh);
    // Both the instance and the aggregate inside it must come from the areas; otherwise the counts
    // below could be right while only half of the read was covered.
    EXPECT_TRUE(KvAllocTest::isBulkBlock(mesh.get()));
    EXPECT_TRUE(KvAllocTest::isBulkBlock(mesh->m_CoordIndex.aggrInstance()));
    // Releases the model while mesh still refers to one of its instances.
    l.model = nullptr;
    EXPECT_GT(KvAllocTest::bulkAreas(), before) << "the held instance keeps its area";
    {
        // The 32-bit getter copies the 64-bit members; the rows of the members share theirs.
        KvArray<KvDAI::Aggr*> rows = mesh->m_CoordIndex.list2dInstance()->getArray();
        ASSERT_EQ(rows.size(), 2);
        KvArray<std::int64_t> second = rows[1]->instance<std::int64_t>()->getArray();
        // From here on the pointers in rows must not be followed. Only the array second is still
        // used; it shares its buffer and so keeps the area in place.
        mesh = nullptr;
        EXPECT_GT(KvAllocTest::bulkAreas(), before) << "the rows share their buffers";
        EXPECT_EQ(second, (KvArray<std::int64_t>{1, 3, 4}));
    }
    // The closing brace above has destroyed both arrays, the last users of the read's blocks. The
    // count must be back at the baseline exactly.
    EXPECT_EQ(KvAllocTest::bulkAreas(), before);
    // Instances made in code come from the heap.
    KvSmartPtr<IfcWall> wall = IfcWall::createObject();
    EXPECT_FALSE(KvAllocTest::isBulkBlock(wall.get()));
}

TEST_F(JoinerySpf, AReadOnlyModelFailsAtTheFirstRecord) {
    const std::string a = readText(std::string(KESTREL_TEST_DATA_DIR) + "/spf/fixture-a.ifc");
    Loaded2 l = load(a, KvDAI::kSdaiReadOnly);
    // A single error although the file has 131 records: a refused model ends the read at once,
    // where a faulty record would let the next ones be read.
    ASSERT_EQ(l.result.errors, 1) << problems(l.result);
    EXPECT_EQ(l.result.problems[0].record, 1);
    // rfind with position 0 can only match at the start, so a result of 0 means "begins with". The
    // same check is used for the other messages below, whose ends carry details that are not
    // compared.
    EXPECT_EQ(l.result.problems[0].message.rfind("180 SDAI-model access not read-write", 0), 0u);
}

const char* const kHead = "ISO-10303-21;\nHEADER;\nFILE_DESCRIPTION((''),'2;1');\n"
                          "FILE_NAME('','',(''),(''),'','','');\nFILE_SCHEMA(('IFC4X2'));\n"
                          "ENDSEC;\nDATA;\n";
// A correct record followed by the end of the file. Finding #9 with its three coordinates shows
// that the reader recovered after the faulty record before it.
const char* const kTail = "#9=IFCCARTESIANPOINT((1.,2.,3.));\nENDSEC;\nEND-ISO-10303-21;\n";

TEST_F(JoinerySpf, FaultyRecordsAreReportedAndTheOthersStillRead) {
    // Attributes are numbered from 1, and 0 means the record as a whole. A placement has three
    // parameters: given two, the problem is put on attribute 3, the first one missing; given four,
    // on attribute 4, the first one too many.
    struct Case {
        const char* records;
        // True for an error, which costs the record; false for a warning, after which the record
        // is kept.
        bool error;
        int record;
        int attribute;
        const char* message;
    } const cases[] = {
        {"#5=IFCCARTESIANPOINT((1.,2.);\n", true, 5, 0, "record ends before its parameters"},
        {"#5=IFCCARTESIANPOINT((1.,2.,\n", true, 5, 0, "record is not complete"},
        {"#5=IFCAXIS2PLACEMENT3D(#9 $,$);\n", true, 5, 1, "expected \",\""},
        {"#5=IFCAXIS2PLACEMENT3D(#9,$);\n", true, 5, 3,
         "parameter 3 missing: the record ends after parameter 2"},
        {"#5=IFCAXIS2PLACEMENT3D(#9,$,$,$);\n", true, 5, 4,
         "parameter 4 is one more than the entity's 3"},
        {"#5=IFCAXIS2PLACEMENT3D('x',$,$);\n", true, 5, 1, "expected a reference"},
        {"#5=IFCCARTESIANPOINT(1.);\n", true, 5, 1, "expected an aggregate"},
        {"#5=IFCCARTESIANPOINT((1.,'a'));\n", true, 5, 1, "expected a number"},
        {"#5=IFCSIUNIT(*,'LENGTHUNIT',$,.METRE.);\n", true, 5, 2, "expected an enumeration"},
        {"#5=IFCDIMENSIONALEXPONENTS(0,0,0,.T.,0,0,0);\n", true, 5, 4, "expected a number"},
        {"#5=IFCPROPERTYSINGLEVALUE('a',$,#9,$);\n", false, 5, 3,
         "attribute NominalValue refers to #9 of IfcCartesianPoint, which is none of"},
        {"#5=IFCPROPERTYSINGLEVALUE('a',$,IFCWALL(1),$);\n", true, 5, 3, "type IFCWALL is none"},
        {"#5=IFCNOTANENTITY(1);\n", true, 5, 0, "unknown entity IFCNOTANENTITY"},
        {"#5=IFCROOT('x',$,$,$);\n", true, 5, 0, "abstract entity IFCROOT"},
        {"#5=IFCSIUNIT(*,.LENGTHUNIT.,.NOSUCH.,.METRE.);\n", false, 5, 3,
         "unknown enumeration item .NOSUCH."},
        {"#5=IFCAXIS2PLACEMENT3D(#77,$,$);\n", false, 5, 1, "reference to missing instance #77"},
        {"#5=IFCPROJECT('01234567890123456789012',$,$,$,$,$,$,$,$);\n", true, 5, 1,
         "text of 23 characters"},
        {"#5=IFCDIMENSIONALEXPONENTS(0,0,0,99999999999999999999,0,0,0);\n", true, 5, 4,
         "integer 99999999999999999999 outside the 64-bit INTEGER range"},
        {"#5=IFCLABEL('\\Z\\');\n", true, 5, 0, "unknown entity IFCLABEL"},
        {"#5=IFCPERSON($,'\\X2\\0\\X0\\',$,$,$,$,$,$);\n", true, 5, 2, "bad escape"},
        {"#5=IFCTRIMMEDCURVE(#6,(#9,IFCPARAMETERVALUE(0.),IFCPARAMETERVALUE(1.)),(#9),.T.,"
         ".PARAMETER.);\n#6=IFCLINE(#9,#7);\n#7=IFCVECTOR(#8,1.);\n#8=IFCDIRECTION((1.,0.,0.));\n",
         false, 5, 2, "attribute Trim1 has 3 members, more than its upper bound 2"},
        {"#9=IFCCARTESIANPOINT((1.,2.,3.));\n", true, 9, 0, "duplicate instance number #9"},
        {"#5=(IFCA()IFCB());\n", true, 5, 0, "complex (multi-leaf) instances"},
        {"#5=IFCSIUNIT(5,.LENGTHUNIT.,$,.METRE.);\n", false, 5, 1,
         "attribute Dimensions is derived and given as 5, not as *"},
        {"#0=IFCCARTESIANPOINT((0.));\n", true, 0, 0, "instance number #0"},
        {"#5=IFCCARTESIANPOINT((1.E999));\n", true, 5, 1, "real outside the double range"},
    };
    for (const Case& c : cases) {
        const std::string file = std::string(kHead) + c.records + kTail;
        Loaded2 l = load(file);
        const std::string report = problems(l.result);
        ASSERT_FALSE(l.result.problems.empty()) << c.records;
        // Only the first problem is compared, so a case may lead to others after it.
        const KvDAI::KvSpfProblem& p = l.result.problems[0];
        EXPECT_EQ(p.error, c.error) << c.records << report;
        EXPECT_EQ(p.record, c.record) << c.records << report;
        EXPECT_EQ(p.attribute, c.attribute) << c.records << report;
        EXPECT_EQ(p.message.rfind(c.message, 0), 0u) << c.records << report;
        EXPECT_GT(p.line, 7) << c.records;
        // Warnings must not be counted as errors: a case that only warns has to leave the error
        // count at zero.
        EXPECT_EQ(l.result.errors > 0, c.error) << c.records << report;
        // The record after it reads with its own fields.
        auto point = at<IfcCartesianPoint>(l, 9);
        ASSERT_TRUE(point) << c.records << report;
        EXPECT_EQ(point->m_Coordinates.instance<double>()->getArray(),
                  (KvArray<double>{1., 2., 3.}))
            << c.records;
        // Left out where the number is 9, since an instance with that number remains, and where it
        // is 0, which is not a number an instance can have.
        if (c.error && c.record == 5)
            EXPECT_TRUE(l.model->getEntityInstance(5).isNull()) << "the failed record is removed";
    }
}

TEST_F(JoinerySpf, AWrongSchemaOrAHeaderThatNeverEndsReadsNothing) {
    // The texts are std::string because one of them holds zero bytes: its length of 10 is passed
    // along, as a plain literal would end at the first zero. The other cases stop the reader at
    // the schema, inside the header or inside a string.
    const std::pair<std::string, const char*> cases[] = {
        {"ISO-10303-21;\nHEADER;\nFILE_SCHEMA(('IFC2X3'));\nENDSEC;\nDATA;\n" + std::string(kTail),
         "file schema IFC2X3 is not IFC4X2"},
        {"ISO-10303-21;\nHEADER;\nFILE_DESCRIPTION((''),'2;1');\n", "header without its ENDSEC"},
        {"ISO-10303-21;\nHEADER;\nFILE_NAME('", "string without its closing quote"},
        {std::string("\x89PNG\r\n\x1a\n\0\0", 10), "not an ISO 10303-21 file"},
        {"", "not an ISO 10303-21 file"},
    };
    for (const auto& [text, message] : cases) {
        Loaded2 l = load(text);
        ASSERT_EQ(l.result.errors, 1) << problems(l.result);
        EXPECT_EQ(l.result.problems[0].message.rfind(message, 0), 0u) << problems(l.result);
        // The first case does have a well-formed record after its header, so the zero shows that a
        // refused schema stops the read before the data.
        EXPECT_EQ(l.result.instances, 0);
    }
}

TEST_F(JoinerySpf, StopAtTheFirstErrorAndNumbersOfInstancesMadeInCode) {
    const std::string file = std::string(kHead) +
                             "#5=IFCCARTESIANPOINT((1.,'a'));\n#6=IFCDIRECTION((1.,'b'));\n" +
                             kTail;
    KvSmartPtr<KvDAI::Model> model = modelIn();
    KvDAI::KvSpfReadResult result;
    KvDAI::KvSpfReader::Options options;
    // Both records below are faulty. With this option only #5 is reported; without it the reader
    // would go on and report #6 too.
    options.stopAtFirstError = true;
    KvDAI::KvSpfReader(factory().get(), options).read(file, *model, result);
    EXPECT_EQ(result.errors, 1) << problems(result);
    EXPECT_EQ(result.problems[0].record, 5);

    Loaded2 l = load(std::string(kHead) + "#40=IFCCARTESIANPOINT((0.,0.));\n" + kTail);
    ASSERT_EQ(l.result.errors, 0);
    // Made in code and so without a number from a file. It has to be written as #41, one above the
    // highest number in the model.
    auto added = IfcDirection::createObject(l.model.get());
    added->setDirectionRatios(KvArray<double>{0., 1.});
    const std::string out = write(*l.model);
    // The order also changes: #40 comes before #9 in the text that was read, but the writer puts
    // the records in the order of their numbers.
    EXPECT_NE(out.find("#9=IFCCARTESIANPOINT((1.,2.,3.));\n#40=IFCCARTESIANPOINT((0.,0.));\n"
                       "#41=IFCDIRECTION((0.,1.));\n"),
              std::string::npos)
        << out;
}

// Where the record scan ends a record, and how the check reads references, from the file's rules:
// a record start inside a cut record ("#n" and "=" with blanks between), quotes that pair across
// the scan's blocks (doubled ones, a comment with a quote), a string that runs to the end of the
// file (reported at its opening quote), and instance numbers of up to eleven digits.
TEST_F(JoinerySpf, RecordEndsStringsAndNumbersOfEveryLength) {
    const std::string quotes(40, '\''); // twenty doubled quotes: twenty quotes of the value
    // The value holds text that looks like the start of record #6. Since it lies inside the
    // string, no record may begin there, which is why 6 is listed as absent.
    const std::string doubled =
        "#5=IFCPERSON($,'a''#6=IFCVERTEX();" + quotes + "b',$,$,$,$,$,$);\n";
    // Numbers of one to eleven digits, with and without leading zeros: #0000000009 has to mean #9,
    // and #00012345678 has to mean #12345678. #5 and #6 point their Location at a direction, which
    // only warns, and #8 names an instance that does not exist.
    const std::string numbers =
        "#1234567=IFCDIRECTION((1.,0.,0.));\n#12345678=IFCDIRECTION((0.,1.,0.));\n"
        "#5=IFCAXIS2PLACEMENT3D(#1234567,$,$);\n#6=IFCAXIS2PLACEMENT3D(#12345678,$,$);\n"
        "#7=IFCAXIS2PLACEMENT3D(#0000000009,#00012345678,$);\n"
        "#8=IFCAXIS2PLACEMENT3D(#9,#7654321,$);\n#000000010=IFCVERTEX();\n";
    struct Case {
        std::string records;
        bool tail;
        // The whole report has to match, so an empty text means that no problem at all is allowed.
        // Columns count from 1: in "#4=IFCPERSON($,'abc" thirteen characters precede the "$",
        // which puts the opening quote at column 16.
        const char* problems; // "line:column #record attribute message", one a line
        std::vector<int> present;
        std::vector<int> absent;
        std::string familyName; // of #5, when not empty
    } const cases[] = {
        {"#5=IFCCARTESIANPOINT((1.,2.,\n#6 \t\r\n= IFCVERTEX();\n",
         true,
         "9:1 #5 0 record is not complete\n",
         {6, 9},
         {5},
         ""},
        {doubled, true, "", {5, 9}, {6}, "a'#6=IFCVERTEX();" + std::string(20, '\'') + "b"},
        {"#5=IFCPERSON($,/* it's ( #6=x; */'ab',$,$,$,$,$,$);\n", true, "", {5, 9}, {6}, "ab"},
        {"#4=IFCPERSON($,'ab''cdefghijklmnopqrstuvwxyz0123456789",
         false,
         "8:16 #4 0 string without its closing quote\n",
         {},
         {4, 9},
         ""},
        {"#4=IFCPERSON(/* it's */$,'ab''cdefghijklmnopqrstuvwxyz",
         false,
         "8:26 #4 0 string without its closing quote\n",
         {},
         {4},
         ""},
        {"#4=IFCPERSON($,'abc", false, "8:16 #4 0 string without its closing quote\n", {}, {4}, ""},
        {numbers,
         true,
         "10:24 #5 1 attribute Location refers to #1234567 of IfcDirection, not of "
         "IfcCartesianPoint or a subtype\n"
         "11:24 #6 1 attribute Location refers to #12345678 of IfcDirection, not of "
         "IfcCartesianPoint or a subtype\n"
         "13:27 #8 2 reference to missing instance #7654321\n",
         {5, 6, 7, 8, 9, 10, 1234567, 12345678},
         {7654321},
         ""},
    };
    for (const Case& c : cases) {
        // Without the tail the file ends inside the cut record. The #9 of the tail is then missing
        // as well, along with the closing lines of the file.
        Loaded2 l = load(std::string(kHead) + c.records + (c.tail ? kTail : ""));
        std::string found;
        for (const KvDAI::KvSpfProblem& p : l.result.problems)
            found += std::to_string(p.line) + ":" + std::to_string(p.column) + " #" +
                     std::to_string(p.record) + " " + std::to_string(p.attribute) + " " +
                     p.message + "\n";
        EXPECT_EQ(found, c.problems) << c.records;
        for (const int n : c.present)
            EXPECT_FALSE(l.model->getEntityInstance(n).isNull()) << c.records << " #" << n;
        for (const int n : c.absent)
            EXPECT_TRUE(l.model->getEntityInstance(n).isNull()) << c.records << " #" << n;
        if (!c.familyName.empty()) {
            auto person = at<IfcPerson>(l, 5);
            ASSERT_TRUE(person) << c.records;
            EXPECT_EQ(person->m_FamilyName.str(), c.familyName) << c.records;
        }
    }
    // The Location of #7 is the point #9 and its Axis the direction #12345678.
    Loaded2 l = load(std::string(kHead) + numbers + kTail);
    auto placement = at<IfcAxis2Placement3D>(l, 7);
    ASSERT_TRUE(placement);
    // The ids are compared with those found by plain number, which shows that the padded
    // references were resolved to the same instances and not merely accepted.
    EXPECT_EQ(placement->m_Location, l.model->getEntityInstance(9));
    EXPECT_EQ(placement->m_Axis, l.model->getEntityInstance(12345678));
}

// The record scan and the line count at every place of their blocks: records shifted by 0 to 70
// blanks, a string holding every byte the scan stops at, a cut record; then a warning after 0 to
// 600 records, at the line and column the records before it put it on.
TEST_F(JoinerySpf, RecordEndsAndLinesAtEveryPlaceOfTheScanBlocks) {
    auto found = [](const Loaded2& l) {
        std::string out;
        for (const KvDAI::KvSpfProblem& p : l.result.problems)
            out += std::to_string(p.line) + ":" + std::to_string(p.column) + " #" +
                   std::to_string(p.record) + " " + p.message + "\n";
        return out;
    };
    // Each step moves the quotes, the special characters and the cut by one more byte, so that
    // they meet the block edges at different places. The result must not depend on the shift.
    for (int shift = 0; shift <= 70; ++shift) {
        const std::string blank(size_t(shift), ' ');
        Loaded2 l = load(std::string(kHead) + "#5=IFCPERSON(" + blank +
                         "$,'a(;=''\"/*)',$,$,$,$,$,$);\n#6=IFCCARTESIANPOINT(" + blank +
                         "(1.,2.,\n#7 \n= IFCVERTEX();\n" + kTail);
        EXPECT_EQ(found(l), "10:1 #6 record is not complete\n") << shift;
        auto person = at<IfcPerson>(l, 5);
        ASSERT_TRUE(person) << shift;
        EXPECT_EQ(person->m_FamilyName.str(), "a(;='\"/*)") << shift;
        EXPECT_TRUE(l.model->getEntityInstance(6).isNull()) << shift;
        EXPECT_FALSE(l.model->getEntityInstance(7).isNull()) << shift;
        EXPECT_FALSE(l.model->getEntityInstance(9).isNull()) << shift;
    }
    // A "<" (no part of the syntax) outside strings, at every place of a block, is passed by
    // the scan as any other byte: only the field reader refuses it, and the next record reads.
    for (int shift = 0; shift <= 40; ++shift) {
        const std::string blank(size_t(shift), ' ');
        Loaded2 l = load(std::string(kHead) + "#5=IFCPERSON(" + blank +
                         "$,<,$,$,$,$,$,$);\n#6=IFCVERTEX();\n" + kTail);
        // Thirteen characters, then the blanks, then "$" and ",": the "<" stands at column 16
        // without a shift and moves by one with each blank.
        EXPECT_EQ(found(l),
                  "8:" + std::to_string(16 + shift) + " #5 expected a string, found \"<\"\n")
            << shift;
        EXPECT_TRUE(l.model->getEntityInstance(5).isNull()) << shift;
        EXPECT_FALSE(l.model->getEntityInstance(6).isNull()) << shift;
    }
    // The counts reach from none to 600 lines before the faulty record, so that the line count is
    // tried within a single block and over many.
    for (const int before : {0, 1, 3, 70, 250, 600}) {
        std::string records;
        for (int i = 0; i < before; ++i)
            records += "#" + std::to_string(100 + i) + "=IFCVERTEX();\n";
        Loaded2 l = load(std::string(kHead) + records + "#5=IFCDIRECTION( $);\n" + kTail);
        EXPECT_EQ(found(l), std::to_string(8 + before) +
                                ":18 #5 attribute DirectionRatios is required and given as $\n")
            << before;
    }
}

// Lists each warning as "offset attribute message".
struct ListSink : KvDAI::KvSpfSink {
    // Grows for as long as the sink lives, so each filer gets a sink of its own. Errors do not
    // come here: they are thrown and caught in the test.
    std::string text;
    void warn(int64_t offset, int32_t attribute, const std::string& message) override {
        text += std::to_string(offset) + " " + std::to_string(attribute) + " " + message + "\n";
    }
};

// A class derived from the reading filer: field transfer reads through its virtual operations.
class DerivedReadFiler : public KvDAI::KvSpfReadFiler {
public:
    using KvDAI::KvSpfReadFiler::KvSpfReadFiler;
};

// Field transfer reads through the reading filer's inline forms (strings, references,
// enumeration items, reals, GlobalIds) what its virtual operations read: the same members (as
// written back), warnings and errors.
TEST_F(JoinerySpf, InlineAndVirtualReadsOfTheReadingFilerAgree) {
    Loaded2 l = load(std::string(kHead) + "#1=IFCDIRECTION((1.,0.,0.));\n" + kTail);
    // Only 1 and 9 are known to this index, so a reference to #7 is one to a missing instance. The
    // stubs belong to the model in l, which has to outlive the filers.
    KvDAI::KvSpfIdIndex ids;
    ids.reserve(10, 2);
    ids.put(1, l.model->getEntityInstance(1).stub());
    ids.put(9, l.model->getEntityInstance(9).stub());
    // Twenty-two characters between the quotes, the most a GlobalId may have, and 24 with them.
    // After the comma at offset 24 the next parameter starts at 25, which is where the case with
    // #1x expects its warning.
    const std::string guid = "'0abcdefghijklmnopqrstu'";
    // The parameters are read and then written back, so the expected text is in the writer's form:
    // 1.E2 comes back as 100., +2.5E-1 as 0.25 and .solidwall. in capitals. Offsets count from 0
    // at the start of the parameters.
    struct Case {
        const char* entity;
        std::string parameters;
        const char* written;  // or the error, "error offset message"
        const char* problems; // the warnings, one a line
    } const cases[] = {
        {"ifcwall", guid + ",$,'Name','',$,$,$,'T',.NOTDEFINED.",
         "'0abcdefghijklmnopqrstu',$,'Name','',$,$,$,'T',.NOTDEFINED.", ""},
        {"ifcwall",
         " " + guid + " , /* c */ #1 ,'a''b' ,'\\X2\\00E9\\X0\\',$,#9,$ , $ , .solidwall.",
         "'0abcdefghijklmnopqrstu',#1,'a''b','\\X\\E9',$,#9,$,$,.SOLIDWALL.",
         "36 2 attribute OwnerHistory refers to #1 of IfcDirection, not of IfcOwnerHistory or a "
         "subtype\n"
         "65 6 attribute ObjectPlacement refers to #9 of IfcCartesianPoint, not of "
         "IfcObjectPlacement or a subtype\n"},
        {"ifcwall", "$,#7,'x',$,$,$,$,$,.NOSUCH.", "$,$,'x',$,$,$,$,$,$",
         "2 2 reference to missing instance #7\n19 9 unknown enumeration item .NOSUCH.\n"},
        {"ifcwall", "'abc',$,$,$,$,$,$,$,$", "'abc',$,$,$,$,$,$,$,$", ""},
        {"ifcwall", "'0abcdefghijklmnopqrstuv',$,$,$,$,$,$,$,$",
         "error 0 text of 23 characters, longer than 22", ""},
        {"ifcwall", guid + ",#1x,$,$,$,$,$,$,$", "error 27 expected \",\", found \"x\"",
         "25 2 attribute OwnerHistory refers to #1 of IfcDirection, not of IfcOwnerHistory or a "
         "subtype\n"},
        {"ifcwall", guid + ",$,'x", "error 27 string without its closing quote", ""},
        {"ifcwall", guid + ",$,$,$,$,$,$,$,.NOTDEFINED", "error 50 malformed enumeration item", ""},
        {"ifcalignment2dversegline", ".F.,$,$,-0.125,1.E2,3,+2.5E-1", ".F.,$,$,-0.125,100.,3.,0.25",
         ""},
        {"ifcalignment2dversegline", ".T.,'a','b',$,1.5E-400,-0,1.", ".T.,'a','b',$,0.,0.,1.",
         "14 5 real 1.5E-400 underflows the double range: read as the nearest double, 0.\n"},
        {"ifcalignment2dversegline", ".T.,$,$,1.,2.,3.,x",
         "error 17 expected a number, found \"x\"", ""},
    };
    for (const Case& c : cases) {
        // The record's closing ")" after its parameters.
        const std::string file = c.parameters + ")";
        // Takes the filer by its base class, so that both kinds run through exactly the same
        // steps, each on a fresh instance.
        auto read = [&](KvDAI::KvSpfReadFiler& filer, const ListSink& sink) {
            KvSmartPtr<KvDAI::ApplicationInstance> instance = create(c.entity);
            // The record runs from offset 0 to the length of the parameters, which is the index of
            // the ")" appended to them.
            filer.setRecord(0, int64_t(c.parameters.size()));
            std::string result;
            try {
                instance->inFields(&filer);
                // Comes before the writing, so that a record which does not end properly gives an
                // error as its result and not a text that looks complete.
                filer.expectRecordEnd();
                KvDAI::KvSpfWriteFiler writer(result);
                writer.beginRecord();
                instance->outFields(&writer);
            } catch (const KvDAI::KvSpfError& e) {
                // Replaces the result, so a failed case yields the error alone, with its offset
                // and message.
                result = "error " + std::to_string(e.offset()) + " " + e.message();
            }
            // Warnings are added in both outcomes: those given before an error must be reported
            // too, as in the case with #1x, which expects one of each.
            return result + "\n" + sink.text;
        };
        ListSink inlineSink, virtualSink;
        KvDAI::KvSpfReadFiler inlineFiler(file, &ids, &inlineSink);
        DerivedReadFiler virtualFiler(file, &ids, &virtualSink);
        const std::string expected = std::string(c.written) + "\n" + c.problems;
        // Both results are held to the same expected text, not merely to each other, so an error
        // shared by the two ways of reading would still be found.
        EXPECT_EQ(read(inlineFiler, inlineSink), expected) << c.parameters;
        EXPECT_EQ(read(virtualFiler, virtualSink), expected) << c.parameters;
    }
}

} // namespace
