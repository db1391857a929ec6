// An entity class shaped like the generated ones, driven through the paths the schema module
// takes: construction with unset members, guarded setters and getters, aggregates, nested
// lists, selects, enumerations and inverse links.
#include <Trestle/KvIfcEntity.h>
#include <Trestle/KvIfcGUID.h>

#include <BK_Root/KvRxClass.h>
#include <BK_Root/KvRxObjectImpl.h>
#include <sdai/Aggr.h>
#include <sdai/Boolean.h>
#include <sdai/Entity.h>
#include <sdai/KvEnum.h>
#include <sdai/Model.h>
#include <sdai/Schema.h>
#include <sdai/Select.h>
#include <sdai/ValueTypes.h>

#include <gtest/gtest.h>

#include <bit>
#include <cmath>

namespace KvTestSchema {

enum IfcLayerSetDirectionEnum_ { kAxis1, kAxis2, kAxis3 };
constexpr int32_t kvEnumUpperBound(IfcLayerSetDirectionEnum_) noexcept {
    return 3;
}
class IfcLayerSetDirectionEnum : public KvDAI::KvEnum<IfcLayerSetDirectionEnum_> {
public:
    using KvEnum::KvEnum;
};

// A select of one entity alternative and one REAL alternative.
class IfcTrimmingSelect : public KvDAI::Select {
public:
    enum eIfcTrimmingSelect : int32_t { kIfcCartesianPoint, kIfcParameterValue, kUnset, kPending };
    static const char* daiTypeName() { return "class KvTestSchema::IfcTrimmingSelect"; }
    IfcTrimmingSelect() = default;
    IfcTrimmingSelect(const IfcTrimmingSelect& o)
        : Select(o)
        , m_d(o.m_d) {}
    IfcTrimmingSelect& operator=(const IfcTrimmingSelect& o) {
        Select::operator=(o);
        m_d = o.m_d;
        return *this;
    }
    int32_t _d() const override { return m_d; }
    void setIfcParameterValue(double v) {
        m_valueKind = KvDAI::kSelectDouble;
        m_d = kIfcParameterValue;
        setDouble(v);
    }

protected:
    bool setHandleD(const KvDAIObjectId& id) override {
        KvSmartPtr<KvDAI::ApplicationInstance> opened = id.openObject(KvDAI::kForRead, false);
        if (!opened)
            return false;
        KvSmartPtr<KvIfc::KvIfcEntity> entity(opened);
        if (!entity->isKindOf(KvIfc::KvIfcEntityType(1))) // stands for IfcCartesianPoint
            return false;
        m_d = kIfcCartesianPoint;
        return true;
    }
    void unset() override { m_d = kUnset; }
    eIfcTrimmingSelect m_d = kUnset;
};

// A root entity with one member of every kind.
class IfcShapeRoot : public KvIfc::KvIfcEntity {
public:
    static KvDAI::Entity* g_pExpEntityDef;
    static KvRxClass* desc() {
        static KvRxClass* s_desc =
            kvrxBuiltinClass(u"KvTestSchema::IfcShapeRoot", KvIfc::KvIfcEntity::desc());
        return s_desc;
    }
    KvRxClass* isA() const override { return desc(); }
    KvRxObject* queryX(const KvRxClass* cls) const override {
        if (cls == desc()) {
            const_cast<IfcShapeRoot*>(this)->addRef();
            return const_cast<IfcShapeRoot*>(this);
        }
        return KvIfc::KvIfcEntity::queryX(cls);
    }
    KvDAI::Entity* getInstanceType() const override { return g_pExpEntityDef; }
    bool isKindOf(KvIfc::KvIfcEntityType t) const override { return int32_t(t) == 1; }
    KvIfc::KvIfcEntityType type() const override { return KvIfc::KvIfcEntityType(1); }

    void setName(const KvAnsiString& v) {
        assertWriteEnabled("KvTestSchema::IfcShapeRoot::setName");
        m_Name = v;
    }
    KvAnsiString getName() const {
        assertReadEnabled("KvTestSchema::IfcShapeRoot::getName");
        return m_Name;
    }
    void setPoints(const KvArray<KvDAIObjectId>& v) {
        assertWriteEnabled("KvTestSchema::IfcShapeRoot::setPoints");
        if (m_Points.isNil())
            m_Points.createEmpty();
        m_Points.instance<KvDAIObjectId>()->assign(v);
    }
    void getPoints(KvArray<KvDAIObjectId>& out) const {
        assertReadEnabled("KvTestSchema::IfcShapeRoot::getPoints");
        if (m_Points.isNil())
            return;
        out = m_Points.instance<KvDAIObjectId>()->getArray();
    }
    void setCoordList(const KvArray<KvArray<double>>& rows) {
        assertWriteEnabled("KvTestSchema::IfcShapeRoot::setCoordList");
        m_CoordList.createEmpty();
        const int32_t lower = m_CoordList.getLowerBound();
        for (int32_t i = 0; i < rows.size(); ++i) {
            KvDAI::Aggr* row = m_CoordList.createAggrInstanceByIndex(lower + i);
            if (!row)
                return;
            row->createEmpty();
            for (int32_t j = 0; j < rows[i].size(); ++j)
                KvDAI::orderedInstanceOf<double>(*row)->putByIndex(row->getLowerBound() + j,
                                                                   rows[i][j]);
        }
    }
    void setInverseCounterParts() override {
        assertWriteEnabled("KvTestSchema::IfcShapeRoot::setInverseCounterParts");
        for (const KvDAIObjectId& id : m_Points.instance<KvDAIObjectId>()->getArray()) {
            KvSmartPtr<KvDAI::ApplicationInstance> target = id.openObject(KvDAI::kForRead, false);
            if (!target)
                continue;
            KvSmartPtr<KvIfc::KvIfcEntity> entity(target);
            auto* slot = static_cast<KvDAI::Aggr*>(entity->getDynamicAttributeByName("usedby"));
            if (!slot)
                continue;
            if (slot->isNil())
                slot->createEmpty();
            KvDAI::unorderedInstanceOf<KvDAIObjectId>(*slot)->add(ownObjectId());
            entity->putAttr("ownedby", KvRxValue(ownObjectId()));
        }
    }

    KvIfcGUID m_GlobalId;
    KvAnsiString m_Name{"\xFF"};
    int m_Count = 2147483647;
    double m_Length = std::bit_cast<double>(uint64_t(0x7FF0000000000001ull));
    KvDAI::Boolean m_Closed{2};
    KvDAI::Logical m_SelfIntersect{3};
    IfcLayerSetDirectionEnum m_Direction;
    KvDAIObjectId m_Placement;
    IfcTrimmingSelect m_Trim;
    KvDAI::List<KvDAIObjectId> m_Points;
    KvDAI::SetBounded<IfcTrimmingSelect, 1, 2> m_Trims;
    KvDAI::ArrayBounded<double, 1, 2> m_Offsets;
    KvDAI::List2d<KvDAI::List<double>> m_CoordList;
};
KvDAI::Entity* IfcShapeRoot::g_pExpEntityDef = nullptr;

} // namespace KvTestSchema

namespace {
using KvTestSchema::IfcShapeRoot;

class GeneratedShapeTest : public ::testing::Test {
protected:
    void SetUp() override {
        schema = KvDAI::Schema::createObject();
        KvSmartPtr<KvDAI::Entity> def = KvDAI::Entity::createObject(
            schema.get(), "IfcShapeRoot", true, IfcShapeRoot::g_pExpEntityDef, nullptr);
        KvDAI::InverseAttribute::createObject("UsedBy", def.get(), nullptr, nullptr, 0, 2147483647,
                                              false);
        KvDAI::InverseAttribute::createObject("OwnedBy", def.get(), nullptr, nullptr, 2147483647,
                                              2147483647, false);
        model = KvDAI::Model::createObject(schema, KvDAI::kSdaiReadWrite);
    }
    KvSmartPtr<IfcShapeRoot> make(KvDAIObjectId* id) {
        KvSmartPtr<IfcShapeRoot> inst = KvRxObjectImpl<IfcShapeRoot>::createObject();
        *id = model->appendEntityInstance(KvSmartPtr<KvDAI::ApplicationInstance>(inst.get()));
        return inst;
    }
    KvSmartPtr<KvDAI::Schema> schema;
    KvSmartPtr<KvDAI::Model> model;
};

TEST_F(GeneratedShapeTest, NewInstanceHoldsEveryMemberUnset) {
    KvSmartPtr<IfcShapeRoot> e = KvRxObjectImpl<IfcShapeRoot>::createObject();
    EXPECT_TRUE(e->m_GlobalId.isUnset());
    EXPECT_EQ(e->m_Name, "\xFF");
    EXPECT_TRUE(std::isnan(e->m_Length));
    EXPECT_TRUE(e->m_Closed.isUnset());
    EXPECT_TRUE(e->m_SelfIntersect.isUnset());
    EXPECT_EQ(e->m_Direction.exists(), 0);
    EXPECT_TRUE(e->m_Placement.isNull());
    EXPECT_EQ(e->m_Trim.exists(), 0);
    EXPECT_TRUE(e->m_Points.isNil());
    EXPECT_TRUE(e->m_Trims.isNil());
    EXPECT_TRUE(e->m_Offsets.isNil());
    EXPECT_TRUE(e->m_CoordList.isNil());
    EXPECT_EQ(e->getName(), "\xFF") << "no model: no guard";
}

TEST_F(GeneratedShapeTest, GuardsSettersAndGettersFollowTheModelsMode) {
    KvDAIObjectId id;
    KvSmartPtr<IfcShapeRoot> e = make(&id);
    e->setName(KvAnsiString("wall"));
    model->setMode(KvDAI::kSdaiReadOnly);
    EXPECT_EQ(e->getName(), "wall");
    try {
        e->setName(KvAnsiString("x"));
        FAIL();
    } catch (const KvDAI::DaiException& ex) {
        EXPECT_EQ(ex.daiCode(), 180u);
        EXPECT_EQ(ex.location(), "KvTestSchema::IfcShapeRoot::setName");
    }
    model->setMode(KvDAI::kSdaiAccessUndefined);
    EXPECT_THROW(e->getName(), KvError);
    KvArray<KvDAIObjectId> out{KvDAIObjectId()};
    EXPECT_THROW(e->getPoints(out), KvDAI::DaiException);
    EXPECT_EQ(out.size(), 1) << "a refused getter leaves the caller's array";
}

TEST_F(GeneratedShapeTest, AggregateSelectAndNestedMembersTakeTheirValues) {
    KvDAIObjectId a, b;
    KvSmartPtr<IfcShapeRoot> e = make(&a);
    make(&b);
    KvArray<KvDAIObjectId> out;
    e->getPoints(out);
    EXPECT_TRUE(out.isEmpty()) << "nil: the array is left as it was";
    e->setPoints(KvArray<KvDAIObjectId>{b, a, b});
    e->getPoints(out);
    ASSERT_EQ(out.size(), 3);
    EXPECT_EQ(out[0], b);

    e->m_Trim.setHandle(a);
    EXPECT_EQ(e->m_Trim._d(), KvTestSchema::IfcTrimmingSelect::kIfcCartesianPoint);
    KvTestSchema::IfcTrimmingSelect p1, p2, p3;
    p1.setIfcParameterValue(0.5);
    p2.setIfcParameterValue(0.25);
    p3.setIfcParameterValue(1.0);
    e->m_Trims.createEmpty();
    auto* trims = KvDAI::unorderedInstanceOf<KvTestSchema::IfcTrimmingSelect>(e->m_Trims);
    EXPECT_TRUE(trims->add(p1));
    EXPECT_TRUE(trims->add(p2));
    EXPECT_FALSE(trims->add(p3)) << "SET [1:2] keeps two on reading";
    double first = 0;
    EXPECT_TRUE(trims->getArray()[0].getDouble(first));
    EXPECT_EQ(first, 0.25);

    e->setCoordList(KvArray<KvArray<double>>{KvArray<double>{1, 2, 3}, KvArray<double>{}});
    EXPECT_EQ(e->m_CoordList.getMemberCount(), 2);
    KvDAI::Aggr* row0 = KvDAI::orderedInstanceOf<KvDAI::Aggr*>(e->m_CoordList)->getByIndex(0);
    EXPECT_EQ(row0->getMemberCount(), 3);
    try {
        KvDAI::orderedInstanceOf<KvDAI::Aggr*>(e->m_CoordList)->getByIndex(5);
        FAIL();
    } catch (const KvDAI::DaiException& ex) {
        EXPECT_EQ(ex.location(),
                  "KvDAI::AggrOrdered::AggrOrderedInstance<class KvDAI::Aggr *>::indexCheck");
    }

    e->m_Offsets.createEmpty();
    try {
        e->m_Offsets.instance<double>()->assign(KvArray<double>{1, 2, 3});
        FAIL();
    } catch (const KvDAI::DaiException& ex) {
        EXPECT_EQ(ex.daiCode(), 1000u);
    }
}

TEST_F(GeneratedShapeTest, InverseLinksReachTheTargetsDynamicAttributes) {
    KvDAIObjectId ownerId, targetId;
    KvSmartPtr<IfcShapeRoot> owner = make(&ownerId);
    KvSmartPtr<IfcShapeRoot> target = make(&targetId);
    owner->setPoints(KvArray<KvDAIObjectId>{targetId, KvDAIObjectId()});
    owner->setInverseCounterParts();
    owner->setInverseCounterParts();
    auto* usedBy = static_cast<KvDAI::Aggr*>(target->getDynamicAttributeByName("usedby"));
    ASSERT_NE(usedBy, nullptr);
    EXPECT_EQ(usedBy->getMemberCount(), 1) << "a second link is refused as a repeat";
    const KvRxValue ownedBy = target->getAttr("ownedby");
    ASSERT_NE(ownedBy.getPtr<KvDAIObjectId>(), nullptr);
    EXPECT_EQ(*ownedBy.getPtr<KvDAIObjectId>(), ownerId);
    model->setMode(KvDAI::kSdaiReadOnly);
    EXPECT_THROW(owner->setInverseCounterParts(), KvDAI::DaiException);
}

} // namespace
