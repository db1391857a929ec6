// Where late-bound requests go: the chain ends of representative classes for the four operations
// (with the host base's recorder), the access tests and their location texts, exact names, ids
// whose kind changes by class, and the redeclared names and ids.
#include "JoineryAccessTestSupport.h"

#include <KvIfc4x2/KvIfc4x2Entities.h>
#include <KvIfc4x2/KvIfc4x2ValueTypes.h>
#include <sdai/ValueTypes.h>

#include <cstring>
#include <string>

namespace {

using namespace JoineryTest;
using namespace KvIfc4x2;
using KvIfc::ChainEndCall;

// Compares the addresses of the type descriptors, so only the exact type matches and no conversion
// counts.
template <class T>
bool is(const KvRxValue& v) {
    return &v.type() == &KvRxValueType::Desc<T>::value();
}

class JoineryLateBoundChain : public Loaded {
protected:
    // Creates an instance by its schema name. Without a model it stays loose, which the access
    // tests use for the case where no mode applies.
    KvSmartPtr<KvIfc::KvIfcEntity> make(const char* entity, KvDAI::Model* in = nullptr) {
        KvRxObjectPtr object = createAt(entityIndex(entity));
        if (in)
            appendTo(in, object);
        return KvSmartPtr<KvIfc::KvIfcEntity>(object.get());
    }
    KvSmartPtr<KvDAI::Model> model = modelIn();
};

TEST_F(JoineryLateBoundChain, UnansweredRequestsEndWhereTheClassTreeSays) {
    // The expected end of the chain for each operation. Reads by name have no field, because they
    // must not reach the host base for any class listed.
    struct Case {
        const char* entity;
        ChainEndCall::Op getById; // kNone: the empty value without reaching the host base
        ChainEndCall::Op putByName;
        ChainEndCall::Op putById;
    };
    // The ends differ per operation, not just per class. IfcColourRgb passes unknown ids to the
    // host base for reads and writes, but ends a write by name before it; IfcVertex does the
    // reverse and passes on only the write by name.
    const Case cases[] = {
        {"IfcActorRole", ChainEndCall::kNone, ChainEndCall::kNone, ChainEndCall::kNone},   // a root
        {"IfcVertexPoint", ChainEndCall::kNone, ChainEndCall::kNone, ChainEndCall::kNone}, // of 102
        {"IfcCartesianPoint", ChainEndCall::kGetById, ChainEndCall::kPutByName,
         ChainEndCall::kPutById},
        {"IfcColourRgb", ChainEndCall::kGetById, ChainEndCall::kNone, ChainEndCall::kPutById},
        {"IfcAnnotation", ChainEndCall::kNone, ChainEndCall::kNone, ChainEndCall::kNone},
        {"IfcVertex", ChainEndCall::kNone, ChainEndCall::kPutByName, ChainEndCall::kNone},
        {"IfcPolyline", ChainEndCall::kNone, ChainEndCall::kNone, ChainEndCall::kNone},
    };
    const KvRxValue value(int32_t(1));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entity);
        KvSmartPtr<KvIfc::KvIfcEntity> instance = make(c.entity, model.get());
        // The recorder keeps the last call, so it is cleared before a request whose end is
        // checked. Otherwise a class expecting kNone would see the call of the previous case.
        KvIfc::resetChainEndCall();
        EXPECT_TRUE(instance->getAttr("nosuchname").isEmpty());
        EXPECT_EQ(KvIfc::lastChainEndCall().op, ChainEndCall::kNone)
            << "read by name: the SDAI end";

        // No reset is needed here, since the check above found the recorder still at kNone.
        EXPECT_TRUE(instance->getAttr(KvIfc::KvIfcAttribute(5000)).isEmpty());
        EXPECT_EQ(KvIfc::lastChainEndCall().op, c.getById);
        if (c.getById != ChainEndCall::kNone) {
            EXPECT_EQ(KvIfc::lastChainEndCall().id, 5000) << "the id reaches the end unchanged";
            // The recorded instance must be the one asked, so the request was handed up the chain
            // on the same object.
            EXPECT_EQ(KvIfc::lastChainEndCall().instance, instance.get());
        }
        KvIfc::resetChainEndCall();
        EXPECT_FALSE(instance->putAttr("nosuchname", value));
        EXPECT_EQ(KvIfc::lastChainEndCall().op, c.putByName);
        if (c.putByName != ChainEndCall::kNone)
            EXPECT_EQ(KvIfc::lastChainEndCall().name, "nosuchname");
        KvIfc::resetChainEndCall();
        // A negative id has to travel the chain like any other and arrive as -1.
        EXPECT_FALSE(instance->putAttr(KvIfc::KvIfcAttribute(-1), value));
        EXPECT_EQ(KvIfc::lastChainEndCall().op, c.putById);
        if (c.putById != ChainEndCall::kNone)
            EXPECT_EQ(KvIfc::lastChainEndCall().id, -1);
    }
    // IfcBoundedCurve's own write by id refuses every id, reached on a subtype by its name.
    auto polyline = IfcPolyline::createObject(model.get());
    // The qualified call bypasses virtual dispatch and runs the base's version on a polyline,
    // whose own override would otherwise answer.
    EXPECT_FALSE(polyline->IfcBoundedCurve::putAttr(KvIfc::kName, KvRxValue("x")));
}

// A refused read gives 190 and a refused write 180. The location names the class that made the
// test, which may be a base of the instance's class.
TEST_F(JoineryLateBoundChain, AccessTestsAndTheirLocations) {
    KvSmartPtr<KvDAI::Model> undefined = modelIn();
    auto actuator = make("IfcActuator", undefined.get());
    auto beam = make("IfcBeamStandardCase", undefined.get());
    auto project = make("IfcProject", undefined.get());
    auto brep = make("IfcAdvancedBrep", undefined.get());
    auto terminal = make("IfcFlowTerminal", undefined.get());
    auto costValue = make("IfcCostValue", undefined.get());
    auto proxy = make("IfcBuildingElementProxy", undefined.get());
    // Set after all the instances were appended, so creating them is not affected by the mode.
    undefined->setMode(KvDAI::kSdaiAccessUndefined);

    expectDai([&] { actuator->getAttr("predefinedtype"); }, 190, "KvIfc4x2::IfcActuator::getAttr");
    // The standard-case beam makes no test of its own, so the error is located at IfcBeam.
    expectDai([&] { beam->getAttr("name"); }, 190, "KvIfc4x2::IfcBeam::getAttr");
    // The test comes before the name is looked up: even an unknown name throws and does not read
    // as empty.
    expectDai([&] { proxy->getAttr("nosuchname"); }, 190,
              "KvIfc4x2::IfcBuildingElementProxy::getAttr");
    EXPECT_TRUE(is<const char*>(project->getAttr("name"))) << "never tested";
    EXPECT_FALSE(brep->getAttr("outer").isEmpty()) << "answered by an abstract member, untested";
    EXPECT_FALSE(actuator->getAttr(KvIfc::kPredefinedType).isEmpty()) << "reads by id test nothing";
    expectDai([&] { terminal->putAttr(KvIfc::kName, KvRxValue("x")); }, 180,
              "KvIfc4x2::IfcElement::putAttr");
    expectDai([&] { costValue->putAttr("name", KvRxValue("x")); }, 180,
              "KvIfc4x2::IfcAppliedValue::putAttr");

    KvSmartPtr<KvDAI::Model> readOnly = modelIn();
    auto wall = make("IfcWall", readOnly.get());
    auto vertex = make("IfcVertex", readOnly.get());
    auto polyline = make("IfcPolyline", readOnly.get());
    auto representation = make("IfcShapeRepresentation", readOnly.get());
    readOnly->setMode(KvDAI::kSdaiReadOnly);
    // Writes also test first. The name is unknown, yet the result is an exception and not false.
    expectDai([&] { wall->putAttr("nosuchname", KvRxValue(1)); }, 180,
              "KvIfc4x2::IfcWall::putAttr");
    // The same holds for an unknown id: 5000 matches no attribute here but still meets the guard.
    expectDai([&] { representation->putAttr(KvIfc::KvIfcAttribute(5000), KvRxValue(1)); }, 180,
              "KvIfc4x2::IfcRepresentation::putAttr");
    EXPECT_FALSE(vertex->putAttr(KvIfc::kName, KvRxValue("x"))) << "no guard on its chain";
    expectDai([&] { polyline->putAttr(KvIfc::kPoints, KvRxValue(1)); }, 180,
              "KvIfc4x2::IfcPolyline::putAttr");
    auto curve = IfcPolyline::cast(polyline.get());
    // The same instance and id as in the check above, which threw. Called through the base's
    // version, the write is merely refused, because the guard belongs to IfcPolyline.
    EXPECT_FALSE(curve->IfcBoundedCurve::putAttr(KvIfc::kPoints, KvRxValue(1)))
        << "an inverse-only class hands on without a guard";
    EXPECT_FALSE(wall->getAttr("name").isEmpty()) << "reads pass in read-only models";

    auto loose = make("IfcActuator");
    EXPECT_TRUE(loose->putAttr("name", KvRxValue(KvAnsiString("free")))) << "no model, no test";
}

TEST_F(JoineryLateBoundChain, NamesCompareWholeAndExact) {
    auto wall = make("IfcWall", model.get());
    // Stores a value that must survive all the refused writes below.
    wall->putAttr("name", KvRxValue(KvAnsiString("W")));
    // The near misses cover upper case, a trailing blank, a missing or additional letter and the
    // empty name. The last seven replace one letter of "globalid" each, from the second position
    // to the eighth, so a comparison that skips any of these positions would be caught.
    for (const char* name :
         {"GlobalId", "globalid ", "globali", "", "Name", "nam", "names", "dim", "gxobalid",
          "glxbalid", "gloxalid", "globxlid", "globaxid", "globalxd", "globalix"}) {
        SCOPED_TRACE(std::string("'") + name + "'");
        EXPECT_TRUE(wall->getAttr(name).isEmpty());
        KvIfc::resetChainEndCall();
        EXPECT_FALSE(wall->putAttr(name, KvRxValue(KvAnsiString("x"))));
    }
    EXPECT_STREQ(*wall->getAttr("name").getPtr<const char*>(), "W") << "nothing stored";

    auto surface = make("IfcRectangularTrimmedSurface", model.get());
    // Names of two letters next to longer ones with the same first letter: each must be found,
    // while the prefix "u" and the extension "u1x" must not.
    for (const char* name : {"u1", "v1", "u2", "v2", "usense", "vsense"})
        EXPECT_FALSE(surface->getAttr(name).isEmpty()) << name;
    EXPECT_TRUE(surface->getAttr("u").isEmpty());
    EXPECT_TRUE(surface->getAttr("u1x").isEmpty());

    // 829 and 830: one lower-case name, two spellings, each class answers its own.
    auto curveStyle = make("IfcCurveStyle", model.get());
    auto fillStyle = make("IfcFillAreaStyle", model.get());
    // Each class accepts its own id and refuses the other one for both reading and writing,
    // although both answer to the same lower-case name.
    EXPECT_TRUE(curveStyle->putAttr(KvIfc::KvIfcAttribute(829), KvRxValue(KvDAI::Boolean(1))));
    EXPECT_FALSE(curveStyle->putAttr(KvIfc::KvIfcAttribute(830), KvRxValue(KvDAI::Boolean(1))));
    EXPECT_TRUE(is<KvDAI::Boolean>(curveStyle->getAttr(KvIfc::KvIfcAttribute(829))));
    EXPECT_TRUE(curveStyle->getAttr(KvIfc::KvIfcAttribute(830)).isEmpty());
    EXPECT_TRUE(fillStyle->putAttr(KvIfc::KvIfcAttribute(830), KvRxValue(KvDAI::Boolean(0))));
    EXPECT_FALSE(fillStyle->putAttr(KvIfc::KvIfcAttribute(829), KvRxValue(KvDAI::Boolean(0))));
    EXPECT_TRUE(fillStyle->getAttr(KvIfc::KvIfcAttribute(829)).isEmpty());
    // Written by id 830 and read back by name, so both ways lead to one member. The refused write
    // through 829 has left it unchanged.
    EXPECT_TRUE(*fillStyle->getAttr("modelordraughting").getPtr<KvDAI::Boolean>() == 0);
}

TEST_F(JoineryLateBoundChain, IdsWhoseKindChangesByClass) {
    // The form is kept as a reference to the type's descriptor and compared by address, so the
    // exact value type must match.
    struct Case {
        const char* entity;
        int32_t id;
        const KvRxValueType& form;
    };
    // One id can mean a different kind of value in each class: 984 reads as a select pointer on a
    // circle, an object id on a block and an integer on a recurrence pattern. The void descriptor
    // stands for an empty value, expected where the class does not answer the id.
    const Case cases[] = {
        {"IfcCartesianPoint", 235, KvRxValueType::Desc<KvDAI::List<double>*>::value()},
        {"IfcTriangulatedFaceSet", 235, KvRxValueType::Desc<KvDAIObjectId>::value()},
        {"IfcSIUnit", 859, KvRxValueType::Desc<IfcSIUnitName>::value()},
        {"IfcWall", 859, KvRxValueType::Desc<const char*>::value()},
        {"IfcBooleanResult", 902, KvRxValueType::Desc<IfcBooleanOperator>::value()},
        {"IfcDerivedProfileDef", 902, KvRxValueType::Desc<KvDAIObjectId>::value()},
        {"IfcMirroredProfileDef", 902, KvRxValueType::Desc<KvDAIObjectId>::value()},
        {"IfcCircle", 984, KvRxValueType::Desc<IfcAxis2Placement*>::value()},
        {"IfcBlock", 984, KvRxValueType::Desc<KvDAIObjectId>::value()},
        {"IfcRecurrencePattern", 984, KvRxValueType::Desc<int32_t>::value()},
        {"IfcBSplineCurveWithKnots", 1278, KvRxValueType::Desc<KvDAI::Logical>::value()},
        {"IfcIndexedPolyCurve", 1278, KvRxValueType::Desc<KvDAI::Boolean>::value()},
        {"IfcRationalBSplineSurfaceWithKnots", 1638,
         KvRxValueType::Desc<KvDAI::List2d<KvDAI::List<double>>*>::value()},
        {"IfcRationalBSplineCurveWithKnots", 1638,
         KvRxValueType::Desc<KvDAI::List<double>*>::value()},
        {"IfcProject", 992, KvRxValueType::Desc<void>::value()},
        {"IfcWall", 5000, KvRxValueType::Desc<void>::value()},
        {"IfcWall", -1, KvRxValueType::Desc<void>::value()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.entity) + " " + std::to_string(c.id));
        auto instance = make(c.entity, model.get());
        // Nothing was written to the instance, so the form comes from the attribute's declared
        // kind and not from a stored value.
        EXPECT_EQ(&instance->getAttr(KvIfc::KvIfcAttribute(c.id)).type(), &c.form);
    }
}

// A subclass that redeclares an attribute still accepts writes to it, but reads it as empty by
// name and by id. A successful write therefore cannot be confirmed by reading it back through the
// same class.
TEST_F(JoineryLateBoundChain, RedeclaredAttributesReadEmptyAndWriteTheAncestorsMember) {
    struct Case {
        const char* entity;
        const char* name;
        int32_t id;
        KvRxValue value;
    };
    // The same id also serves for the edge ends and the north direction below. The writes must
    // succeed although it names an entity of another kind.
    const KvDAIObjectId ref = idOf(make("IfcDimensionalExponents", model.get()).get());
    const KvDAIObjectId placement = idOf(make("IfcAxis2Placement3D", model.get()).get());
    const Case cases[] = {
        {"IfcSIUnit", "dimensions", 328, KvRxValue(ref)},
        {"IfcOrientedEdge", "edgestart", 374, KvRxValue(ref)},
        {"IfcOrientedEdge", "edgeend", 370, KvRxValue(ref)},
        {"IfcGeometricRepresentationSubContext", "worldcoordinatesystem", 1657,
         KvRxValue(placement)},
        {"IfcGeometricRepresentationSubContext", "coordinatespacedimension", 236,
         KvRxValue(int32_t(3))},
        {"IfcGeometricRepresentationSubContext", "truenorth", 1517, KvRxValue(ref)},
        {"IfcGeometricRepresentationSubContext", "precision", 991, KvRxValue(1e-5)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.entity) + "." + c.name);
        auto instance = make(c.entity, model.get());
        // Name and id are each written once, with reads in between, so neither way of writing may
        // make the value visible to a later read.
        EXPECT_TRUE(instance->putAttr(c.name, c.value)) << "the ancestor's member stores it";
        EXPECT_TRUE(instance->getAttr(c.name).isEmpty());
        EXPECT_TRUE(instance->getAttr(KvIfc::KvIfcAttribute(c.id)).isEmpty());
        EXPECT_TRUE(instance->putAttr(KvIfc::KvIfcAttribute(c.id), c.value));
        EXPECT_TRUE(instance->getAttr(c.name).isEmpty());
    }
    auto unit = IfcSIUnit::createObject(model.get());
    unit->putAttr("dimensions", KvRxValue(ref));
    // The typed getter does return the id, which proves that the late-bound write was stored and
    // not dropped.
    EXPECT_EQ(unit->getDimensions(), ref);
    // The counterpart on the ancestor class itself: there the precision that the subcontext hides
    // is read back as written.
    auto context = IfcGeometricRepresentationContext::createObject(model.get());
    context->putAttr("precision", KvRxValue(0.25));
    EXPECT_EQ(*context->getAttr("precision").getPtr<double>(), 0.25);
    auto mirrored = IfcMirroredProfileDef::createObject(model.get());
    // A contrast to the cases above: this attribute of the mirrored profile can be read back, by
    // name and by id 902, after a write by name.
    EXPECT_TRUE(mirrored->putAttr("operator", KvRxValue(ref)));
    EXPECT_EQ(*mirrored->getAttr("operator").getPtr<KvDAIObjectId>(), ref);
    EXPECT_EQ(*mirrored->getAttr(KvIfc::KvIfcAttribute(902)).getPtr<KvDAIObjectId>(), ref);
}

} // namespace
