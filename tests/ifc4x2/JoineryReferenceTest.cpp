// Reference accessors over all 239 of them: the referenced instance comes back as the declared
// class, a wrong class is refused, the read guard applies, and IfcCartesianPoint and IfcDirection
// are accepted where the declared class is one of their schema ancestors.
#include "JoineryTestSupport.h"

#include "KvIfc4x2SchemaIndex.h"
#include "KvIfc4x2TestTables.h"

#include <BK_Root/KvError.h>
#include <KvIfc4x2/KvIfc4x2Entities.h>
#include <sdai/DaiException.h>
#include <sdai/Model.h>

namespace {

using namespace JoineryTest;
namespace SI = KvIfc4x2::SchemaIndex;
namespace TT = KvIfc4x2::TestTables;

// Gives each test a fresh model and a way to add instances by table position. References are
// stored as object ids, so an instance must be in the model before it can be the target of one.
class JoineryReferences : public Loaded {
protected:
    /// A new instance of the class at `position`, appended to the model.
    KvRxObjectPtr add(int position) {
        // The position counts for both tables: the same index finds the constructor in
        // TT::kEntities and the name and supertype in SI::kEntityRows.
        KvRxObjectPtr object = TT::kEntities[position].pseudoConstructor();
        model->appendEntityInstance(KvSmartPtr<KvDAI::ApplicationInstance>(object.get()));
        return object;
    }
    // Climbs the supertype links of the schema table until they turn negative. A class counts as
    // its own kind, so isKindOf(wall, wall) is true.
    bool isKindOf(int entity, int ancestor) {
        for (int e = entity; e >= 0; e = SI::kEntityRows[e].supertype)
            if (e == ancestor)
                return true;
        return false;
    }
    KvSmartPtr<KvDAI::Model> model = KvDAI::Model::createObject();
};

TEST_F(JoineryReferences, EveryAccessorReadsItsInstanceAndRefusesAnotherClass) {
    const int wall = entityIndex("IfcWall");
    const int role = entityIndex("IfcActorRole");
    // Pins the table size, so that a lost row fails the test instead of quietly shortening it.
    ASSERT_EQ(TT::kReferenceCount, 239);
    for (const TT::ReferenceRow& ref : TT::kReferences) {
        SCOPED_TRACE(std::string(SI::kEntityRows[ref.entity].name) + "." + ref.attribute);
        KvRxObjectPtr owner = add(ref.entity);
        EXPECT_FALSE(ref.read(owner.get())) << "unset reads as null";
        KvRxObjectPtr target = add(ref.target);
        ref.store(owner.get(), target.get());
        KvRxObjectPtr read = ref.read(owner.get());
        EXPECT_EQ(read.get(), target.get());
        // The three are target, the model and read. Setting read to null afterwards gives the
        // third one back.
        EXPECT_EQ(target->numRefs(), 3) << "caller, model and the accessor's result";
        read = nullptr;
        // The stranger has to be a class the accessor refuses. A wall would pass where the target
        // class is IfcWall or one of its ancestors, so an actor role takes its place there.
        const int stranger = isKindOf(wall, ref.target) ? role : wall;
        KvRxObjectPtr other = add(stranger);
        ref.store(owner.get(), other.get());
        EXPECT_THROW(ref.read(owner.get()), KvError_NotThatKindOfClass);
        // Only other and the model remain. A third reference would mean that the accessor opened
        // the instance and kept it when it threw.
        EXPECT_EQ(other->numRefs(), 2) << "the opened instance was given back";
    }
}

TEST_F(JoineryReferences, SubtypeInstancesComeBackAsTheDeclaredClass) {
    auto offset = KvIfc4x2::IfcOffsetCurve2D::createObject(model.get());
    auto polyline = KvIfc4x2::IfcPolyline::createObject(model.get());
    // The id goes straight into the field, so nothing checks the class on the way in; the accessor
    // does that when it opens the instance.
    offset->m_BasisCurve = polyline->ownObjectId();
    KvSmartPtr<KvIfc4x2::IfcCurve> curve = offset->BasisCurve();
    EXPECT_EQ(static_cast<KvRxObject*>(curve.get()), static_cast<KvRxObject*>(polyline.get()));

    auto bound = KvIfc4x2::IfcFaceBound::createObject(model.get());
    auto wall = KvIfc4x2::IfcWall::createObject(model.get());
    bound->m_Bound = wall->ownObjectId();
    try {
        bound->Bound();
        ADD_FAILURE();
    } catch (const KvError_NotThatKindOfClass&) {
    }
}

TEST_F(JoineryReferences, PointsAndDirectionsAreAcceptedThroughTheirSchemaAncestors) {
    auto vertex = KvIfc4x2::IfcVertexPoint::createObject(model.get());
    auto point = KvIfc4x2::IfcCartesianPoint::createObject(model.get());
    auto direction = KvIfc4x2::IfcDirection::createObject(model.get());
    auto styled = KvIfc4x2::IfcStyledItem::createObject(model.get());
    auto axis = KvIfc4x2::IfcAxis1Placement::createObject(model.get());
    // Brings pointers of different static types to one common base, so that comparing addresses
    // tells whether they are the same object.
    auto toObject = [](const auto& p) {
        return static_cast<const KvRxObject*>(static_cast<const KvIfc::KvIfcEntity*>(p.get()));
    };

    vertex->m_VertexGeometry = point->ownObjectId();
    EXPECT_EQ(toObject(vertex->VertexGeometry()), toObject(point));
    styled->m_Item = point->ownObjectId();
    EXPECT_EQ(toObject(styled->Item()), toObject(point));
    styled->m_Item = direction->ownObjectId();
    EXPECT_EQ(toObject(styled->Item()), toObject(direction));
    // A direction is no point, and an axis placement is no representation item of that kind.
    vertex->m_VertexGeometry = direction->ownObjectId();
    EXPECT_THROW(vertex->VertexGeometry(), KvError_NotThatKindOfClass);
    vertex->m_VertexGeometry = axis->ownObjectId();
    EXPECT_THROW(vertex->VertexGeometry(), KvError_NotThatKindOfClass);
    // Attributes typed as the classes themselves read them as always.
    axis->m_Location = point->ownObjectId();
    EXPECT_EQ(axis->Location().get(), point.get());
}

// Goes through the modes on one model: undefined access refuses the read, read-only allows it but
// refuses the non-const aggregate accessor, and read-write allows both. The mode is looked up at
// each call, so instances made earlier follow the change.
TEST_F(JoineryReferences, ReadGuardNamesTheDeclaringClass) {
    auto rel = KvIfc4x2::IfcRelAssignsToActor::createObject(model.get());
    model->setMode(KvDAI::kSdaiAccessUndefined);
    try {
        rel->ActingRole();
        ADD_FAILURE() << "an undefined access mode refuses even an unset reference";
    } catch (const KvDAI::DaiException& e) {
        EXPECT_EQ(e.daiCode(), 190u);
        EXPECT_EQ(e.text(), KvAnsiString("SDAI-model access not defined"));
        EXPECT_EQ(e.location(), KvAnsiString("KvIfc4x2::IfcRelAssignsToActor::ActingRole"));
    }
    model->setMode(KvDAI::kSdaiReadOnly);
    EXPECT_FALSE(rel->ActingRole());
    auto layer = KvIfc4x2::IfcPresentationLayerAssignment::createObject(model.get());
    // The non-const overload hands out an aggregate that can be changed, so it asks for write
    // access. The const overload below reads the same attribute in the same mode without an
    // exception.
    EXPECT_THROW(layer->AssignedItems(), KvDAI::DaiException);
    const KvIfc4x2::IfcPresentationLayerAssignment& constLayer = *layer;
    EXPECT_TRUE(constLayer.AssignedItems().isNil());
    model->setMode(KvDAI::kSdaiReadWrite);
    // Creating an empty aggregate ends the nil state, so unset and empty stay distinct for the
    // reader.
    EXPECT_TRUE(layer->AssignedItems().createEmpty());
    EXPECT_FALSE(constLayer.AssignedItems().isNil());
    // Outside a model nothing is checked.
    auto loose = KvIfc4x2::IfcRelAssignsToActor::createObject();
    EXPECT_FALSE(loose->ActingRole());
}

} // namespace
