// The host entity base: interface query, chain ends and inverse storage through putAttr.
#include <Trestle/KvIfcEntity.h>

#include <BK_Root/KvRxObjectImpl.h>
#include <sdai/Aggr.h>
#include <sdai/Entity.h>
#include <sdai/Model.h>
#include <sdai/Schema.h>
#include <sdai/ValueTypes.h>

#include <gtest/gtest.h>

#include <climits>

namespace {

// An entity class deriving straight from the host base, as IfcCartesianPoint does.
class TestPoint : public KvIfc::KvIfcEntity {
public:
    static KvDAI::Entity* s_def;
    KvDAI::Entity* getInstanceType() const override { return s_def; }
};
KvDAI::Entity* TestPoint::s_def = nullptr;

class KvIfcEntityTest : public ::testing::Test {
protected:
    void SetUp() override {
        schema = KvDAI::Schema::createObject();
        KvDAI::Entity* s = nullptr;
        KvDAI::Entity* item =
            KvDAI::Entity::createObject(schema.get(), "IfcRepresentationItem", false, s, nullptr)
                .get();
        KvDAI::InverseAttribute::createObject("StyledByItem", item, nullptr, nullptr, 0, 1, false);
        KvDAI::InverseAttribute::createObject("PositioningElement", item, nullptr, nullptr,
                                              2147483647, 2147483647, false);
        KvDAI::Entity::createObject(schema.get(), "IfcCartesianPoint", true, TestPoint::s_def,
                                    item);
        model = KvDAI::Model::createObject(schema, KvDAI::kSdaiReadWrite);
        point = KvRxObjectImpl<TestPoint>::createObject();
        pointId = model->appendEntityInstance(KvSmartPtr<KvDAI::ApplicationInstance>(point.get()));
        otherId = model->appendEntityInstance(
            KvSmartPtr<KvDAI::ApplicationInstance>(KvRxObjectImpl<TestPoint>::createObject()));
        KvIfc::resetChainEndCall();
    }
    KvSmartPtr<KvDAI::Schema> schema;
    KvSmartPtr<KvDAI::Model> model;
    KvSmartPtr<TestPoint> point;
    KvDAIObjectId pointId, otherId;
};

TEST_F(KvIfcEntityTest, QueryAnswersItselfForItsChainAndNullOtherwise) {
    for (KvRxClass* cls : {KvIfc::KvIfcEntity::desc(), KvDAI::ApplicationInstance::desc(),
                           KvDAI::KvDAIObjectSDAI::desc(), KvGiDrawable::desc()}) {
        KvRxObject* answer = point->queryX(cls);
        EXPECT_EQ(answer, point.get());
        if (answer)
            answer->release();
    }
    EXPECT_EQ(point->queryX(KvDAI::Model::desc()), nullptr);
    EXPECT_EQ(point->numRefs(), 2) << "queries gave back their references (test + model)";
    KvSmartPtr<KvDAI::ApplicationInstance> opened = pointId.openObject();
    KvSmartPtr<KvIfc::KvIfcEntity> entity(opened);
    EXPECT_EQ(entity.get(), point.get());
}

TEST_F(KvIfcEntityTest, ByIdChainEndsAnswerNothingAndSeeTheArgumentUnchanged) {
    struct Case {
        const char* name;
        int32_t id;
    };
    const Case cases[] = {
        {"a schema id", 680}, {"beyond the table", 4000}, {"negative", -1}, {"largest", INT_MAX}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto id = KvIfc::KvIfcAttribute(c.id);
        EXPECT_TRUE(point->getAttr(id).isEmpty());
        EXPECT_EQ(KvIfc::lastChainEndCall().op, KvIfc::ChainEndCall::kGetById);
        EXPECT_EQ(KvIfc::lastChainEndCall().id, c.id);
        EXPECT_FALSE(point->testAttr(id));
        EXPECT_EQ(KvIfc::lastChainEndCall().op, KvIfc::ChainEndCall::kTestById);
        point->unsetAttr(id);
        EXPECT_EQ(KvIfc::lastChainEndCall().op, KvIfc::ChainEndCall::kUnsetById);
        EXPECT_FALSE(point->putAttr(id, KvRxValue(1.0)));
        EXPECT_EQ(KvIfc::lastChainEndCall().op, KvIfc::ChainEndCall::kPutById);
        EXPECT_EQ(KvIfc::lastChainEndCall().id, c.id);
        EXPECT_EQ(KvIfc::lastChainEndCall().instance, point.get());
    }
    EXPECT_FALSE(point->isKindOf(KvIfc::KvIfcEntityType(606)));
    EXPECT_EQ(int32_t(point->type()), 0);
}

TEST_F(KvIfcEntityTest, ByNamePutStoresInversesOfTheExpressChain) {
    // The host base's put is where a cartesian point's inherited inverses end.
    EXPECT_TRUE(point->putAttr("positioningelement", KvRxValue(otherId)));
    EXPECT_EQ(KvIfc::lastChainEndCall().op, KvIfc::ChainEndCall::kPutByName);
    EXPECT_EQ(KvIfc::lastChainEndCall().name, "positioningelement");
    EXPECT_TRUE(point->putAttr("styledbyitem", KvRxValue(otherId)));
    auto* styled = static_cast<KvDAI::Aggr*>(point->getDynamicAttributeByName("styledbyitem"));
    ASSERT_NE(styled, nullptr);
    EXPECT_EQ(styled->getMemberCount(), 1);
    EXPECT_FALSE(point->putAttr("nosuchname", KvRxValue(otherId)));
}

// Inverse attributes belong to the inverse maintenance: the test and unset ends by name answer
// false and leave the slots as they are, like the ends by id.
TEST_F(KvIfcEntityTest, ByNameTestAndUnsetLeaveInversesAlone) {
    ASSERT_TRUE(point->putAttr("positioningelement", KvRxValue(otherId)));
    ASSERT_TRUE(point->putAttr("styledbyitem", KvRxValue(otherId)));
    auto* single =
        static_cast<KvDAIObjectId*>(point->getDynamicAttributeByName("positioningelement"));
    auto* styled = static_cast<KvDAI::Aggr*>(point->getDynamicAttributeByName("styledbyitem"));
    using Call = KvIfc::ChainEndCall;
    for (const char* name : {"positioningelement", "styledbyitem", "PositioningElement", "", "x"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(point->testAttr(name));
        EXPECT_EQ(KvIfc::lastChainEndCall().op, Call::kTestByName);
        EXPECT_EQ(KvIfc::lastChainEndCall().name, name);
        EXPECT_EQ(KvIfc::lastChainEndCall().instance, point.get());
        point->unsetAttr(name);
        EXPECT_EQ(KvIfc::lastChainEndCall().op, Call::kUnsetByName);
        EXPECT_EQ(KvIfc::lastChainEndCall().name, name);
        EXPECT_EQ(*single, otherId);
        EXPECT_EQ(styled->getMemberCount(), 1);
    }
    // A null name is recorded as the empty name and read no further.
    EXPECT_FALSE(point->testAttr(static_cast<const char*>(nullptr)));
    EXPECT_EQ(KvIfc::lastChainEndCall().name, "");
    point->unsetAttr(static_cast<const char*>(nullptr));
    EXPECT_EQ(KvIfc::lastChainEndCall().op, Call::kUnsetByName);
}

TEST_F(KvIfcEntityTest, GraphicsNodeIsKept) {
    auto* node = reinterpret_cast<KvGsCache*>(uintptr_t(0x40));
    EXPECT_EQ(point->gsNode(), nullptr);
    point->setGsNode(node);
    EXPECT_EQ(point->gsNode(), node);
    EXPECT_TRUE(point->subWorldDraw(nullptr));
    EXPECT_EQ(point->ownId(), pointId.stub());
    EXPECT_TRUE(point->hasOwnId());
}

} // namespace
