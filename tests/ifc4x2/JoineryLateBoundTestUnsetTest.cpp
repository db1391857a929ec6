// Late-bound test and unset by name and by id: the is-set rule of every kind at its boundaries,
// the sweep over every explicit attribute, the access guards with their locations, names and ids
// that no class of a chain declares, and the chain ends at the host base.
#include "JoineryAccessTestSupport.h"
#include "JoineryLateBoundSamples.h"

#include <KvIfc4x2/KvIfc4x2Entities.h>
#include <Trestle/KvIfcEntity.h>
#include <sdai/Aggr.h>
#include <sdai/Select.h>

#include <bit>
#include <climits>
#include <cstring>
#include <functional>
#include <optional>
#include <string>

namespace {

using namespace JoineryTest;
using namespace KvIfc4x2;
using Entity = KvIfc::KvIfcEntity;

// An instance of the class `name`; an abstract class is made through its runtime class.
KvSmartPtr<Entity> make(const char* name, KvDAI::Model* model = nullptr) {
    // The abstract flag of the schema row picks the route: createAt takes the row position, while
    // the runtime class is looked up by its qualified name, "KvIfc4x2::" followed by the entity
    // name.
    const int position = entityIndex(name);
    KvRxObjectPtr object =
        SI::kEntityRows[position].abstract
            ? kvrxFindClass(KvString(KvAnsiString("KvIfc4x2::") + name))->create()
            : createAt(position);
    // Without a model the instance is not appended anywhere. The guard test uses this for its "no
    // model" mode, and the sweep for its pristine instances.
    if (model)
        appendTo(model, object);
    return KvSmartPtr<Entity>(object.get());
}

// Takes the exact bit pattern, because NaN payloads and signs cannot be written as ordinary double
// literals.
double bits(std::uint64_t b) {
    return std::bit_cast<double>(b);
}

// Every expectation is checked by both routes, so a rule that holds by name but not by id fails
// with the route in its message.
void expectTest(const Entity& e, const char* name, KvIfc::KvIfcAttribute id, bool set) {
    EXPECT_EQ(e.testAttr(name), set) << "by name " << name;
    EXPECT_EQ(e.testAttr(id), set) << "by id " << int(id);
}

// Declared for use in decltype only and never defined. It turns the type of a member pointer into
// the class in it: IfcRoot for &IfcRoot::m_OwnerHistory.
template <class Member, class Class>
Class declaringClassOf(Member Class::*);

// The direct store of `v` into the member `Member`, for an instance of the class that declares it.
template <auto Member, class V>
std::function<void(Entity&)> storing(V v) {
    using Class = decltype(declaringClassOf(Member));
    // The cast is unchecked, so the entity must be of the declaring class or derive from it; each
    // table row has to pair its store with such an entity. The assignment goes around putAttr and
    // its checks. The value is captured by copy, but for a const char* that copies only the
    // pointer, so the text must outlive the function.
    return [v](Entity& e) { static_cast<Class&>(e).*Member = v; };
}

class JoineryLateBoundTestUnset : public Loaded {};

// One table over every kind: the member is written directly, then tested by name and by id.
TEST_F(JoineryLateBoundTestUnset, EveryKindAtItsBoundaries) {
    // Two models are needed because the first changes its access mode in every case, while the
    // second only holds the entities that the references and selects point to.
    KvSmartPtr<KvDAI::Model> model = modelIn();
    KvSmartPtr<KvDAI::Model> other = modelIn();
    const KvDAIObjectId live = idOf(make("IfcOwnerHistory", other.get()).get());
    const KvDAIObjectId person = idOf(make("IfcPerson", other.get()).get());
    // The id is kept while its entity is removed, which gives an id that is not null but leads to
    // an erased object. A rule that looked only for null would call it set.
    const KvDAIObjectId erased = idOf(make("IfcOwnerHistory", other.get()).get());
    ASSERT_TRUE(other->removeEntityInstance(erased));
    struct Case {
        const char* what;
        const char* entity;
        const char* name;
        KvIfc::KvIfcAttribute id;
        std::function<void(Entity&)> store;
        bool set;
    };
    // Each of these fixes the member and the type of the argument. The BOOLEAN and LOGICAL stores
    // take an int, so the raw values 2 and 3 can be written as well as false and true.
    const auto circle = &storing<&IfcCircle::m_Radius, double>;
    const auto degree = &storing<&IfcBSplineCurve::m_Degree, KvDAI::Integer>;
    const auto precedence = &storing<&IfcWindowStyle::m_ParameterTakesPrecedence, int>;
    const auto closed = &storing<&IfcBSplineCurve::m_ClosedCurve, int>;
    const auto request = &storing<&IfcActionRequest::m_PredefinedType, IfcActionRequestTypeEnum_>;
    const auto owner = &storing<&IfcRoot::m_OwnerHistory, KvDAIObjectId>;
    const auto guid = &storing<&IfcRoot::m_GlobalId, const char*>;
    auto status = [](std::string v) {
        return storing<&IfcActionRequest::m_Status>(KvAnsiString(v.data(), v.size()));
    };
    // The last field is the expected answer. A REAL is unset for a NaN of any sign or payload
    // tried here: 0x7FF0000000000000 is +inf and set, one bit more makes a NaN and unset. The
    // value 2 means unset for a BOOLEAN but unknown, and so set, for a LOGICAL, whose unset value
    // is 3. An enumeration is unset at its item count, here 7. A text is unset only when it is the
    // single byte 0xFF; an empty text is set, and so is an empty aggregate, unlike a nil one.
    const Case cases[] = {
        {"REAL quiet NaN", "IfcCircle", "radius", KvIfc::kRadius, circle(bits(0x7FF8000000000000)),
         false},
        {"REAL negative NaN", "IfcCircle", "radius", KvIfc::kRadius,
         circle(bits(0xFFF8000000000000)), false},
        {"REAL unset bits", "IfcCircle", "radius", KvIfc::kRadius, circle(bits(0x7FF0000000000001)),
         false},
        {"REAL NaN payload", "IfcCircle", "radius", KvIfc::kRadius,
         circle(bits(0x7FF00000DEADBEEF)), false},
        {"REAL negative payload", "IfcCircle", "radius", KvIfc::kRadius,
         circle(bits(0xFFF0000000000001)), false},
        {"REAL +0", "IfcCircle", "radius", KvIfc::kRadius, circle(0.0), true},
        {"REAL -0", "IfcCircle", "radius", KvIfc::kRadius, circle(-0.0), true},
        {"REAL +inf", "IfcCircle", "radius", KvIfc::kRadius, circle(bits(0x7FF0000000000000)),
         true},
        {"REAL -inf", "IfcCircle", "radius", KvIfc::kRadius, circle(bits(0xFFF0000000000000)),
         true},
        // INTEGER: unset is its flag; 2147483647 is a value like any other.
        {"INTEGER unset", "IfcBSplineCurveWithKnots", "degree", KvIfc::kDegree,
         degree(KvDAI::Integer()), false},
        {"INTEGER 2147483647", "IfcBSplineCurveWithKnots", "degree", KvIfc::kDegree,
         degree(0x7FFFFFFF), true},
        {"INTEGER beyond 32 bits", "IfcBSplineCurveWithKnots", "degree", KvIfc::kDegree,
         degree(INT64_MIN), true},
        {"INTEGER INT_MIN", "IfcBSplineCurveWithKnots", "degree", KvIfc::kDegree, degree(INT_MIN),
         true},
        {"INTEGER 0", "IfcBSplineCurveWithKnots", "degree", KvIfc::kDegree, degree(0), true},
        {"INTEGER -1", "IfcBSplineCurveWithKnots", "degree", KvIfc::kDegree, degree(-1), true},
        {"BOOLEAN false", "IfcWindowStyle", "parametertakesprecedence",
         KvIfc::kParameterTakesPrecedence, precedence(0), true},
        {"BOOLEAN true", "IfcWindowStyle", "parametertakesprecedence",
         KvIfc::kParameterTakesPrecedence, precedence(1), true},
        {"BOOLEAN unset", "IfcWindowStyle", "parametertakesprecedence",
         KvIfc::kParameterTakesPrecedence, precedence(2), false},
        {"LOGICAL false", "IfcBSplineCurveWithKnots", "closedcurve", KvIfc::kClosedCurve, closed(0),
         true},
        {"LOGICAL true", "IfcBSplineCurveWithKnots", "closedcurve", KvIfc::kClosedCurve, closed(1),
         true},
        {"LOGICAL unknown", "IfcBSplineCurveWithKnots", "closedcurve", KvIfc::kClosedCurve,
         closed(2), true},
        {"LOGICAL unset", "IfcBSplineCurveWithKnots", "closedcurve", KvIfc::kClosedCurve, closed(3),
         false},
        {"enumeration n", "IfcActionRequest", "predefinedtype", KvIfc::kPredefinedType,
         request(IfcActionRequestTypeEnum_(7)), false},
        {"enumeration n-1", "IfcActionRequest", "predefinedtype", KvIfc::kPredefinedType,
         request(kIfcActionRequestTypeEnum_NOTDEFINED), true},
        {"enumeration 0", "IfcActionRequest", "predefinedtype", KvIfc::kPredefinedType,
         request(kIfcActionRequestTypeEnum_EMAIL), true},
        {"reference null", "IfcActionRequest", "ownerhistory", KvIfc::kOwnerHistory,
         owner(KvDAIObjectId()), false},
        {"reference live", "IfcActionRequest", "ownerhistory", KvIfc::kOwnerHistory, owner(live),
         true},
        {"reference erased", "IfcActionRequest", "ownerhistory", KvIfc::kOwnerHistory,
         owner(erased), false},
        {"aggregate nil", "IfcCartesianPoint", "coordinates", KvIfc::kCoordinates, [](Entity&) {},
         false},
        {"aggregate empty", "IfcCartesianPoint", "coordinates", KvIfc::kCoordinates,
         [](Entity& e) { static_cast<IfcCartesianPoint&>(e).m_Coordinates.createEmpty(); }, true},
        {"aggregate filled", "IfcCartesianPoint", "coordinates", KvIfc::kCoordinates,
         [](Entity& e) {
             // Unlike the direct stores, this one goes through the late-bound write, so it relies
             // on the model still being in read-write mode when the store runs.
             e.putAttr("coordinates", KvRxValue(KvArray<double>{1.0, 2.0}));
         },
         true},
        {"select empty", "IfcActor", "theactor", KvIfc::kTheActor, [](Entity&) {}, false},
        {"select set", "IfcActor", "theactor", KvIfc::kTheActor,
         [person](Entity& e) { static_cast<IfcActor&>(e).m_TheActor.setHandle(person); }, true},
        {"select pending", "IfcActor", "theactor", KvIfc::kTheActor,
         [person](Entity& e) { static_cast<IfcActor&>(e).m_TheActor.loadHandle(person); }, true},
        {"string empty", "IfcActionRequest", "status", KvIfc::kStatus, status(""), true},
        {"string unset", "IfcActionRequest", "status", KvIfc::kStatus, status("\xFF"), false},
        {"string two 0xFF", "IfcActionRequest", "status", KvIfc::kStatus, status("\xFF\xFF"), true},
        {"string 0xFF and more", "IfcActionRequest", "status", KvIfc::kStatus, status("\xFFx"),
         true},
        {"string one other byte", "IfcActionRequest", "status", KvIfc::kStatus, status("x"), true},
        {"GlobalId empty", "IfcActionRequest", "globalid", KvIfc::kGlobalId, guid(""), true},
        {"GlobalId unset", "IfcActionRequest", "globalid", KvIfc::kGlobalId, guid("\xFF"), false},
        {"GlobalId 22 characters", "IfcActionRequest", "globalid", KvIfc::kGlobalId,
         guid("2O2Fr$t4X7Zf8NOew3FLOH"), true},
        {"GlobalId without a NUL in its 23 bytes", "IfcActionRequest", "globalid", KvIfc::kGlobalId,
         [](Entity& e) { std::memset(static_cast<IfcRoot&>(e).m_GlobalId.data(), 0xFF, 23); },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The previous pass left the model read-only, so the mode is put back before the next
        // instance is made and filled.
        model->setMode(KvDAI::kSdaiReadWrite);
        // A new instance for each case, so that no value stored by an earlier row can decide the
        // answer.
        KvSmartPtr<Entity> e = make(c.entity, model.get());
        c.store(*e);
        model->setMode(KvDAI::kSdaiReadOnly); // the tests make no write check
        expectTest(*e, c.name, c.id, c.set);
    }
}

// The select a read points at, or null for the reads of other kinds.
KvDAI::Select* selectOf(const KvRxValue& read) {
    // The kind is told from the type name: a pointer to a KvIfc4x2 type is a select. An aggregate
    // of selects is named KvDAI::List<KvIfc4x2::...>*, fails the prefix test and gives null.
    const std::string type = typeName(read);
    if (!type.starts_with("KvIfc4x2::") || !type.ends_with("*"))
        return nullptr;
    // The value holds a pointer to the member itself, so what is written through the result
    // changes the instance that was read.
    return *static_cast<KvDAI::Select* const*>(read.valuePtr());
}
// A value of the first kind the select takes.
bool fill(KvDAI::Select& select, const KvDAIObjectId& id) {
    // The attempts run from left to right and stop at the first one taken. A handle counts only if
    // the select then reports exists() as 1; otherwise a number and at last a text are tried.
    // False means that no kind was taken, which the caller asserts against.
    return (select.setHandle(id) && select.exists() == 1) || select.setDouble(1.5) ||
           select.setInt32(3) || select.setString(KvAnsiString("x"));
}

// The read of an unset attribute: the fresh instance's read, REAL by bits, an aggregate nil and
// a select empty.
void expectUnsetRead(const KvRxValue& got, const KvRxValue& fresh) {
    // The type must match first, because the branches below pick their comparison from the type of
    // got alone.
    ASSERT_EQ(&got.type(), &fresh.type());
    const std::string type = typeName(got);
    // REAL is compared by bits because a NaN never equals itself as a double. Aggregates and
    // selects are read as pointers into their own instance, so the pointers of two instances
    // differ even when both are unset; their state is checked instead. The remaining kinds must
    // equal the read of the fresh instance.
    if (const double* d = got.getPtr<double>())
        EXPECT_EQ(std::bit_cast<std::uint64_t>(*d), 0x7FF0000000000001ull);
    else if (const char* const* text = got.getPtr<const char*>())
        EXPECT_STREQ(*text, "\xFF");
    else if (type.starts_with("KvDAI::") && type.find('<') != std::string::npos)
        EXPECT_TRUE(aggregateOf(got)->isNil());
    else if (const KvDAI::Select* select = selectOf(got))
        EXPECT_EQ(select->exists(), 0);
    else
        EXPECT_TRUE(got == fresh);
}

TEST_F(JoineryLateBoundTestUnset, EveryExplicitAttributeIsSetAndUnsetByNameAndById) {
    KvSmartPtr<KvDAI::Model> model = modelIn();
    const KvDAIObjectId other = idOf(make("IfcWall", model.get()).get());
    const int checked = forEachHeldAttribute([&](const SI::AttributeRow& attribute, int holder) {
        KvSmartPtr<Entity> e = make(SI::kEntityRows[holder].name, model.get());
        const auto id = KvIfc::KvIfcAttribute(attribute.attributeId);
        // Made outside the model and never written to, so its read stays the reference for the
        // unset state through both halves of the check.
        KvSmartPtr<Entity> pristine = make(SI::kEntityRows[holder].name);
        const KvRxValue fresh = pristine->getAttr(attribute.key);
        int size = -1;
        // Only the first sample is needed, and the member count that comes with it is not used
        // here.
        const KvRxValue sample = sampleFor(e->getAttr(attribute.key), 0, other, size);
        // Selects are filled in place through the live pointer, because sampleFor hands back the
        // read itself for them and putting that would bring no new value. An ASSERT in here leaves
        // only the lambda, so the steps after the call still run.
        auto set = [&] {
            const KvRxValue member = e->getAttr(attribute.key);
            if (KvDAI::Select* select = selectOf(member))
                ASSERT_TRUE(fill(*select, other));
            else
                ASSERT_TRUE(e->putAttr(attribute.key, sample));
            expectTest(*e, attribute.key, id, true);
        };
        if (attribute.attributeId != KvIfc::kGlobalId) // a new GlobalId holds the unset text
            expectTest(*e, attribute.key, id, false);

        set();
        e->unsetAttr(attribute.key);
        expectTest(*e, attribute.key, id, false);
        expectUnsetRead(e->getAttr(attribute.key), fresh);
        const KvRxValue byName = e->getAttr(id);

        set();
        // The attribute was set again just before. Without that the unset by id would start from
        // an attribute already cleared by name, and would pass even if it did nothing.
        e->unsetAttr(id);
        expectTest(*e, attribute.key, id, false);
        expectUnsetRead(e->getAttr(id), fresh);
        expectUnsetRead(byName, e->getAttr(id)); // both unsets leave the same state
    });
    // The walk ends early at an attribute that no class holds, so the exact count shows that every
    // explicit attribute was reached. It has to follow the schema when attributes are added or
    // removed.
    EXPECT_EQ(checked, 1554);
}

// Which operation throws, family by family, for a model in each access mode.
TEST_F(JoineryLateBoundTestUnset, GuardsThrowAtTheFirstOperationThatChecks) {
    // The values index owner, suffix and calls, so the order of all three must stay the same as
    // here.
    enum Family { kTestName, kTestId, kUnsetName, kUnsetId };
    struct Case {
        const char* entity;
        // The class named by the location of each family's guard ("" where it has none).
        const char* owner[4];
    };
    // The owner is the class whose guard speaks first on the way up the chain, which need not be
    // the class of the instance: an unset by id on IfcGroup is stopped in IfcObject. The second
    // column is empty in every row, since a test by id makes no access check. IfcVertex has no
    // guard for the unset by id either.
    const Case cases[] = {
        {"IfcActionRequest", {"IfcActionRequest", "", "IfcActionRequest", "IfcActionRequest"}},
        {"IfcBeamStandardCase", {"IfcBeam", "", "IfcBeam", "IfcBeam"}},
        {"IfcGroup", {"IfcGroup", "", "IfcGroup", "IfcObject"}},
        {"IfcFlowTerminal",
         {"IfcDistributionFlowElement", "", "IfcDistributionFlowElement", "IfcElement"}},
        {"IfcVertex", {"IfcRepresentationItem", "", "IfcRepresentationItem", ""}},
        {"IfcCartesianPoint", {"IfcCartesianPoint", "", "IfcCartesianPoint", "IfcCartesianPoint"}},
        {"IfcPropertyDefinition",
         {"IfcPropertyDefinition", "", "IfcPropertyDefinition", "IfcRoot"}},
    };
    struct Mode {
        const char* what;
        std::optional<KvDAI::SdaiAccessMode> mode;
    };
    // Having no model and having a model in the undefined mode are different cases: the first
    // never throws here, the second makes every guard throw.
    const Mode modes[] = {{"no model", std::nullopt},
                          {"mode 0", KvDAI::kSdaiAccessUndefined},
                          {"read-only", KvDAI::kSdaiReadOnly},
                          {"read-write", KvDAI::kSdaiReadWrite}};
    const char* suffix[4] = {"::testAttr", "::testAttr", "::unsetAttr", "::unsetAttr"};
    for (const Case& c : cases) {
        for (const Mode& m : modes) {
            SCOPED_TRACE(std::string(c.entity) + ", " + m.what);
            // The model starts in read-write whatever mode is under test; that mode is set only
            // once the instance is in place.
            KvSmartPtr<KvDAI::Model> model = m.mode ? modelIn(KvDAI::kSdaiReadWrite) : nullptr;
            KvSmartPtr<Entity> e = make(c.entity, model.get());
            if (model)
                model->setMode(*m.mode);
            // The name and the id belong to no attribute, so the calls have nothing to find or
            // change and an exception can come only from an access guard.
            const std::function<void()> calls[4] = {
                [&] { e->testAttr("nosuchname"); },
                [&] { e->testAttr(KvIfc::KvIfcAttribute(4000)); },
                [&] { e->unsetAttr("nosuchname"); },
                [&] { e->unsetAttr(KvIfc::KvIfcAttribute(4000)); }};
            for (int f = kTestName; f <= kUnsetId; ++f) {
                SCOPED_TRACE(f);
                std::uint32_t code = 0;
                // The code stays 0, meaning no exception, when there is no model or the family has
                // no guard.
                if (m.mode && *c.owner[f]) {
                    // A test by name is refused only in the undefined mode, with 190. An unset is
                    // refused in every mode but read-write, with 180. For a read-only IfcGroup the
                    // test by name passes, while the unset by id must throw 180 from
                    // KvIfc4x2::IfcObject::unsetAttr.
                    if (f == kTestName && *m.mode == KvDAI::kSdaiAccessUndefined)
                        code = 190;
                    if (f >= kUnsetName && *m.mode != KvDAI::kSdaiReadWrite)
                        code = 180;
                }
                if (code)
                    expectDai(calls[f], code, std::string("KvIfc4x2::") + c.owner[f] + suffix[f]);
                else
                    EXPECT_NO_THROW(calls[f]());
            }
        }
    }
}

TEST_F(JoineryLateBoundTestUnset, AGuardedUnsetChangesNothing) {
    KvSmartPtr<KvDAI::Model> model = modelIn();
    KvSmartPtr<Entity> e = make("IfcActionRequest", model.get());
    // Stored while the model can still be written, so there is a value that a refused unset could
    // have lost.
    ASSERT_TRUE(e->putAttr("status", KvRxValue(KvAnsiString("open"))));
    model->setMode(KvDAI::kSdaiReadOnly);
    expectDai([&] { e->unsetAttr("status"); }, 180, "KvIfc4x2::IfcActionRequest::unsetAttr");
    expectDai([&] { e->unsetAttr(KvIfc::kStatus); }, 180, "KvIfc4x2::IfcActionRequest::unsetAttr");
    EXPECT_TRUE(e->testAttr("status"));
    // Reads the member itself, so the text is checked without going through the late-bound read.
    EXPECT_EQ(static_cast<IfcActionRequest&>(*e).m_Status.str(), "open");
    // A chain without explicit attributes checks nothing by id: nothing is written either way.
    KvSmartPtr<Entity> vertex = make("IfcVertex", model.get());
    // The same model is still read-only. By id the call passes silently, while by name the guard
    // of IfcRepresentationItem throws although the attribute is not an explicit one.
    EXPECT_NO_THROW(vertex->unsetAttr(KvIfc::KvIfcAttribute(680)));
    expectDai([&] { vertex->unsetAttr("layerassignment"); }, 180,
              "KvIfc4x2::IfcRepresentationItem::unsetAttr");
}

// Names and ids that no class of the chain declares: false and nothing changed at a root; handed
// unchanged to the host base where the chain ends there.
TEST_F(JoineryLateBoundTestUnset, ForeignNamesAndIdsRunTheWholeChain) {
    KvSmartPtr<KvDAI::Model> model = modelIn();
    struct Case {
        const char* entity;
        const char* name;
        int32_t id;
        bool host; // the chain ends at the host base
    };
    // The names are near misses: "Status" differs in case, "statu" is one letter short, "statusx"
    // one too long, and "name " has a space at its end. Matching must therefore be exact and by
    // the lower-case key. The ids include negative ones and both ends of the int range. Inverses
    // such as hasassignments are real attributes, but test and unset do not answer for them.
    const Case cases[] = {
        {"IfcActionRequest", "hasassignments", KvIfc::kHasAssignments, false},
        {"IfcActionRequest", "Status", 4000, false},
        {"IfcActionRequest", "statu", -1, false},
        {"IfcActionRequest", "statusx", INT_MAX, false},
        {"IfcActionRequest", "", INT_MIN, false},
        {"IfcVertex", "layerassignment", 680, false},
        {"IfcMaterial", "name ", 1373, false},
        {"IfcFillAreaStyle", "modelordraughtingx", KvIfc::kModelOrDraughting, false},
        {"IfcCurveStyle", "modelordraughtin", KvIfc::kModelorDraughting, false},
        {"IfcCartesianPoint", "dim", KvIfc::kName, true},
        {"IfcCartesianPoint", "layerassignment", 680, true},
        {"IfcDirection", "directionratio", 4000, true},
        {"IfcColourRgb", "globalid", KvIfc::kGlobalId, true},
        {"IfcConnectionPointEccentricity", "Name", -1, true},
        {"IfcImageTexture", "hasassignments", KvIfc::kHasAssignments, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.entity) + " " + c.name + " " + std::to_string(c.id));
        KvSmartPtr<Entity> e = make(c.entity, model.get());
        const auto id = KvIfc::KvIfcAttribute(c.id);
        using Call = KvIfc::ChainEndCall;
        // For a chain that ends at the host base, the record must show the operation, this very
        // instance and the argument as it was passed. For the others it must still be empty, since
        // the call has to end inside the chain.
        auto expectEnd = [&](Call::Op op, bool byName) {
            const Call& call = KvIfc::lastChainEndCall();
            if (!c.host) {
                EXPECT_EQ(call.op, Call::kNone);
                return;
            }
            EXPECT_EQ(call.op, op);
            EXPECT_EQ(call.instance, e.get());
            if (byName)
                EXPECT_EQ(call.name, c.name);
            else
                EXPECT_EQ(call.id, c.id);
        };
        // The record keeps the last call, so it is cleared before each of the four operations;
        // otherwise a call that never arrived could be judged by the one before it.
        KvIfc::resetChainEndCall();
        EXPECT_FALSE(e->testAttr(c.name));
        expectEnd(Call::kTestByName, true);
        KvIfc::resetChainEndCall();
        EXPECT_FALSE(e->testAttr(id));
        expectEnd(Call::kTestById, false);
        KvIfc::resetChainEndCall();
        e->unsetAttr(c.name);
        expectEnd(Call::kUnsetByName, true);
        KvIfc::resetChainEndCall();
        e->unsetAttr(id);
        expectEnd(Call::kUnsetById, false);
    }
}

TEST_F(JoineryLateBoundTestUnset, TwoSpellingsOfOneNameKeepTheirIds) {
    KvSmartPtr<KvDAI::Model> model = modelIn();
    KvSmartPtr<Entity> fill = make("IfcFillAreaStyle", model.get());
    KvSmartPtr<Entity> curve = make("IfcCurveStyle", model.get());
    // The two members differ only in the case of one letter and have different ids, but both
    // answer to the lower-case name "modelordraughting".
    static_cast<IfcFillAreaStyle&>(*fill).m_ModelorDraughting = 1;
    static_cast<IfcCurveStyle&>(*curve).m_ModelOrDraughting = 1;
    EXPECT_TRUE(fill->testAttr(KvIfc::kModelorDraughting));
    EXPECT_FALSE(fill->testAttr(KvIfc::kModelOrDraughting))
        << "829 falls through to IfcPresentationStyle";
    EXPECT_TRUE(curve->testAttr(KvIfc::kModelOrDraughting));
    EXPECT_FALSE(curve->testAttr(KvIfc::kModelorDraughting));
    // Each instance is given the id of the other spelling. Neither class declares that id, so both
    // values must survive, as the tests by name then show.
    fill->unsetAttr(KvIfc::kModelOrDraughting);
    curve->unsetAttr(KvIfc::kModelorDraughting);
    EXPECT_TRUE(fill->testAttr("modelordraughting")) << "the other spelling changed nothing";
    EXPECT_TRUE(curve->testAttr("modelordraughting"));
    fill->unsetAttr(KvIfc::kModelorDraughting);
    // 2 is the unset value of a BOOLEAN, the same one the boundary table uses.
    EXPECT_EQ(static_cast<IfcFillAreaStyle&>(*fill).m_ModelorDraughting.value(), 2);
}

// Attributes a subtype redeclares as derived are tested and unset through the supertype's member.
TEST_F(JoineryLateBoundTestUnset, RedeclaredAttributesUseTheInheritedMember) {
    KvSmartPtr<KvDAI::Model> model = modelIn();
    KvSmartPtr<Entity> edge = make("IfcOrientedEdge", model.get());
    const KvDAIObjectId vertex = idOf(make("IfcVertexPoint", model.get()).get());
    // Stored and later read through IfcEdge, the class that holds the member, while the late-bound
    // calls start at IfcOrientedEdge and have to find their way up to it.
    static_cast<IfcEdge&>(*edge).m_EdgeStart = vertex;
    EXPECT_TRUE(edge->testAttr("edgestart"));
    edge->unsetAttr(KvIfc::kEdgeStart);
    EXPECT_TRUE(static_cast<IfcEdge&>(*edge).m_EdgeStart.isNull());
    KvSmartPtr<Entity> unit = make("IfcSIUnit", model.get());
    // Any live id will do here, even that of a vertex point: the is-set rule for a reference looks
    // at whether the id is null or erased, and the direct store checks no type.
    static_cast<IfcNamedUnit&>(*unit).m_Dimensions = vertex;
    EXPECT_TRUE(unit->testAttr(KvIfc::kDimensions));
    unit->unsetAttr("dimensions");
    EXPECT_FALSE(unit->testAttr(KvIfc::kDimensions));
}

// A null name matches nothing in every operation that can be entered first, and never reaches
// the host base.
TEST_F(JoineryLateBoundTestUnset, ANullNameMatchesNothing) {
    KvSmartPtr<KvDAI::Model> model = modelIn();
    // The list mixes chains of both endings. For IfcCartesianPoint and IfcColourRgb an unknown
    // name is handed on to the host base, so there a null name must be stopped before that step.
    for (const char* entity : {"IfcActionRequest", "IfcGroup", "IfcVertex", "IfcCartesianPoint",
                               "IfcColourRgb", "IfcBeamStandardCase"}) {
        SCOPED_TRACE(entity);
        KvSmartPtr<Entity> e = make(entity, model.get());
        KvIfc::resetChainEndCall();
        EXPECT_FALSE(e->testAttr(static_cast<const char*>(nullptr)));
        e->unsetAttr(static_cast<const char*>(nullptr));
        // One reset covers both calls, so neither the test nor the unset may have reached the host
        // base.
        EXPECT_EQ(KvIfc::lastChainEndCall().op, KvIfc::ChainEndCall::kNone);
    }
    KvSmartPtr<Entity> request = make("IfcActionRequest", model.get());
    // The access guard comes before any look at the name: in the undefined mode even a null name
    // throws, with 190 for the test and 180 for the unset.
    model->setMode(KvDAI::kSdaiAccessUndefined);
    expectDai([&] { request->testAttr(static_cast<const char*>(nullptr)); }, 190,
              "KvIfc4x2::IfcActionRequest::testAttr");
    expectDai([&] { request->unsetAttr(static_cast<const char*>(nullptr)); }, 180,
              "KvIfc4x2::IfcActionRequest::unsetAttr");
}

} // namespace
