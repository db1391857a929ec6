// The access guards of getters, setters and the instance-pointer setters in every kind of model:
// none, access undefined, read-only and read-write. The model's reference count is the same
// after every call, whether it passed or threw.
#include "JoineryAccessTestSupport.h"

#include <KvIfc4x2/KvIfc4x2Entities.h>

#include <functional>
#include <optional>

namespace {

using namespace JoineryTest;
using KvIfc4x2::IfcActorRole;
using KvIfc4x2::IfcCircleProfileDef;
using KvIfc4x2::IfcRelAssignsToActor;

class JoineryAccessGuard : public Loaded {};

// One kind of model and the error code each kind of call must throw in it.
struct ModelCase {
    const char* name;
    std::optional<KvDAI::SdaiAccessMode> mode; // none: the instance is in no model
    std::uint32_t getter;                      // 0: passes
    std::uint32_t setter;
    std::uint32_t pointerSetter;
};

TEST_F(JoineryAccessGuard, GettersNeedDefinedAccessAndEverySetterReadWrite) {
    const ModelCase cases[] = {
        {"no model", std::nullopt, 0, 0, 0},
        {"access undefined", KvDAI::kSdaiAccessUndefined, 190, 180, 180},
        {"read-only", KvDAI::kSdaiReadOnly, 0, 180, 180},
        {"read-write", KvDAI::kSdaiReadWrite, 0, 0, 0},
    };
    // The role lives in a separate model whose mode the loop never changes, so the outcome of the
    // pointer setter depends only on the model of `assigns`.
    KvSmartPtr<KvDAI::Model> others = modelIn();
    auto role = IfcActorRole::createObject(others.get());
    for (const ModelCase& c : cases) {
        SCOPED_TRACE(c.name);
        KvSmartPtr<KvDAI::Model> model = modelIn();
        // Created outside any model and added below only when the row has a mode. In the "no
        // model" row they stay outside, and all four calls must pass.
        auto circle = IfcCircleProfileDef::createObject();
        auto assigns = IfcRelAssignsToActor::createObject();
        if (c.mode) {
            appendTo(model.get(), KvRxObjectPtr(circle.get()));
            appendTo(model.get(), KvRxObjectPtr(assigns.get()));
            // The mode is set last, after both instances have been added.
            model->setMode(*c.mode);
        }
        // Taken after the instances were added, so whatever references they hold are already in
        // the baseline.
        const int32_t refs = model->numRefs();
        // The order matters: the null pointer is stored last, which is why the role must read as
        // null at the end even where the call before it stored one.
        const std::pair<std::uint32_t, std::function<void()>> calls[] = {
            {c.getter, [&] { circle->getRadius(); }},
            {c.setter, [&] { circle->setRadius(4.0); }},
            {c.pointerSetter, [&] { assigns->setActingRole(role.get()); }},
            {c.pointerSetter, [&] { assigns->setActingRole(static_cast<IfcActorRole*>(nullptr)); }},
        };
        // Runs parallel to `calls`: entry i is the location that the error of call i must carry.
        // Both pointer calls share one name.
        const char* locations[] = {"KvIfc4x2::IfcCircleProfileDef::getRadius",
                                   "KvIfc4x2::IfcCircleProfileDef::setRadius",
                                   "KvIfc4x2::IfcRelAssignsToActor::setActingRole",
                                   "KvIfc4x2::IfcRelAssignsToActor::setActingRole"};
        for (size_t i = 0; i < std::size(calls); ++i) {
            SCOPED_TRACE(locations[i]);
            if (calls[i].first)
                expectDai(calls[i].second, calls[i].first, locations[i]);
            else
                EXPECT_NO_THROW(calls[i].second());
            // Checked after each call, so a guard that took a reference to the model and lost it
            // while throwing is found at the call that did it.
            EXPECT_EQ(model->numRefs(), refs);
        }
        // A refused write stored nothing.
        model->setMode(KvDAI::kSdaiReadWrite);
        // True for "no model" and "read-write", where the radius must be 4.0. In the other two
        // rows it must not be. The switch to read-write comes first because getRadius would throw
        // 190 while access is undefined.
        const bool stored = c.setter == 0;
        EXPECT_EQ(circle->getRadius() == 4.0, stored);
        EXPECT_TRUE(assigns->getActingRole().isNull()) << "the last call stored the null pointer";
    }
}

TEST_F(JoineryAccessGuard, InheritedAccessorsNameTheDeclaringClass) {
    KvSmartPtr<KvDAI::Model> model = modelIn(KvDAI::kSdaiReadOnly);
    auto wall = KvIfc4x2::IfcWall::createObject(model.get());
    // Called on a wall, yet the error names the class that declares the accessor: IfcRoot for the
    // name, IfcProduct for the placement.
    expectDai([&] { wall->setName(KvAnsiString("W")); }, 180, "KvIfc4x2::IfcRoot::setName");
    expectDai([&] { wall->setObjectPlacement(KvDAIObjectId()); }, 180,
              "KvIfc4x2::IfcProduct::setObjectPlacement");
    // The guard looks at the model's mode at the time of the call, so switching it affects the
    // existing wall. Read-only would not do here, as getters pass in it.
    model->setMode(KvDAI::kSdaiAccessUndefined);
    expectDai([&] { wall->getName(); }, 190, "KvIfc4x2::IfcRoot::getName");
    expectDai([&] { wall->getGlobalId(); }, 190, "KvIfc4x2::IfcRoot::getGlobalId");
    KvArray<KvDAIObjectId> out;
    expectDai([&] { wall->getInvIsDefinedBy(out); }, 190, "KvIfc4x2::IfcObject::getInvIsDefinedBy");
    // Holds after refused setters, plain getters and an inverse getter alike: each was stopped
    // before it made storage for the wall's attributes.
    EXPECT_FALSE(wall->dynamicAttributes().hasBlock()) << "a refused read makes no storage";
}

} // namespace
