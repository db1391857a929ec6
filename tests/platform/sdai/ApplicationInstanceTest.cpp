// The instance base outside a model: its class chain and the answers of an unset instance.
#include <sdai/ApplicationInstance.h>
#include <sdai/Model.h>

#include "TestInstance.h"

#include <gtest/gtest.h>

using namespace KvDAI;

namespace {

TEST(ApplicationInstanceTest, AnswersItsClassChain) {
    KvSmartPtr<ApplicationInstance> inst = TestInstance::make();
    KvRxObject* asked = inst->queryX(ApplicationInstance::desc());
    EXPECT_EQ(asked, inst.get());
    asked->release();
    EXPECT_EQ(inst->queryX(Model::desc()), nullptr);
    EXPECT_TRUE(inst->isKindOf(KvGiDrawable::desc()));
    EXPECT_EQ(inst->drawableKind(), 0);
    EXPECT_FALSE(inst->hasOwnId()) << "outside a model there is no stub";
    EXPECT_EQ(inst->inFields(nullptr), eNotImplementedYet);
    EXPECT_TRUE(inst->getAttr("anything").isEmpty());
    EXPECT_FALSE(inst->putAttr("anything", KvRxValue(1)));
}

} // namespace
