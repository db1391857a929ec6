// Reference counting and the hand-over rules of KvRxObjectPtr, KvSmartPtr and KvSharedPtr.
#include "TestObjects.h"

#include <BK_Root/KvSharedPtr.h>

#include <gtest/gtest.h>

// The tests follow an object's reference count through the ways a smart pointer can take, share,
// move and give up a reference, and then through class queries and failed allocations. Destruction
// is observed through the static counter defined here, which the fixture resets so that tests do
// not see each other's objects. The last part covers KvSharedPtr, which owns plain structs that
// have no count of their own.
int TestThing::s_destroyed = 0;
// The second argument is the parent class. It lets TestThingChild answer for TestThing in the
// queries below, while TestOther sits on a separate branch.
KV_RX_DEFINE_MEMBERS(TestThing, KvRxObject, u"TestThing")
KV_RX_DEFINE_MEMBERS(TestThingChild, TestThing, u"TestThingChild")
KV_RX_DEFINE_MEMBERS(TestOther, KvRxObject, u"TestOther")

namespace {
class SmartPtrTest : public ::testing::Test {
protected:
    void SetUp() override { TestThing::s_destroyed = 0; }
};

TEST_F(SmartPtrTest, NewObjectHasOneReferenceAndLastReleaseDestroys) {
    KvSmartPtr<TestThing> p = KvRxObjectImpl<TestThing>::createObject();
    EXPECT_EQ(p->numRefs(), 1);
    p->addRef();
    p->release();
    EXPECT_EQ(p->numRefs(), 1);
    // With a dot this is the smart pointer's own release, which gives up its reference and empties
    // it; the arrow form above acts on the object's count.
    p.release();
    EXPECT_TRUE(p.isNull());
    EXPECT_EQ(TestThing::s_destroyed, 1);
}

TEST_F(SmartPtrTest, PlainPointerTakesReferenceAttachAdopts) {
    KvSmartPtr<TestThing> owner = KvRxObjectImpl<TestThing>::createObject();
    TestThing* raw = owner.get();
    {
        KvSmartPtr<TestThing> second(raw);
        EXPECT_EQ(raw->numRefs(), 2);
    }
    EXPECT_EQ(raw->numRefs(), 1);
    // Supplies the reference that the attaching pointer takes over. Without it, that pointer's
    // destructor would use up the owner's reference and destroy the object early.
    raw->addRef();
    {
        KvSmartPtr<TestThing> adopted(raw, kKvRxObjAttach);
        EXPECT_EQ(raw->numRefs(), 2);
    }
    EXPECT_EQ(raw->numRefs(), 1);
    EXPECT_EQ(TestThing::s_destroyed, 0);
}

TEST_F(SmartPtrTest, DetachHandsReferenceOutWithoutRelease) {
    KvSmartPtr<TestThing> p = KvRxObjectImpl<TestThing>::createObject();
    // The reference now belongs to the caller, who must release it by hand or the object leaks.
    TestThing* raw = p.detach();
    EXPECT_TRUE(p.isNull());
    EXPECT_EQ(raw->numRefs(), 1);
    EXPECT_EQ(TestThing::s_destroyed, 0);
    raw->release();
    EXPECT_EQ(TestThing::s_destroyed, 1);
}

TEST_F(SmartPtrTest, CopiesAndMovesBalanceReferences) {
    KvSmartPtr<TestThing> a = KvRxObjectImpl<TestThing>::createObject();
    KvSmartPtr<TestThing> b = a;
    EXPECT_EQ(a->numRefs(), 2);
    KvSmartPtr<TestThing> c = std::move(b);
    EXPECT_TRUE(b.isNull());
    EXPECT_EQ(a->numRefs(), 2);
    // Both sides already share the object, so the reference gained and the one dropped must cancel
    // out.
    c = a; // same object
    EXPECT_EQ(a->numRefs(), 2);
    c = nullptr;
    EXPECT_EQ(a->numRefs(), 1);
    KvRxObjectPtr generic(a);
    EXPECT_EQ(a->numRefs(), 2);
    generic = nullptr;
    // This is the only reference left, so releasing before adding would destroy the object in the
    // middle of the assignment.
    a = a; // self-assignment
    EXPECT_EQ(a->numRefs(), 1);
}

TEST_F(SmartPtrTest, InterfaceTestingConstruction) {
    KvSmartPtr<TestThingChild> child = KvRxObjectImpl<TestThingChild>::createObject();
    // The base type matters: constructing from it makes the smart pointers below query the
    // object's class instead of just adding a reference.
    const KvRxObject* asObject = child.get();

    KvSmartPtr<TestThing> asBase(asObject); // queries, child is a TestThing
    EXPECT_EQ(asBase.get(), child.get());
    EXPECT_EQ(child->numRefs(), 2);

    KvSmartPtr<TestThing> fromNull(static_cast<const KvRxObject*>(nullptr));
    EXPECT_TRUE(fromNull.isNull());

    try {
        KvSmartPtr<TestOther> wrong(asObject);
        FAIL() << "expected KvError_NotThatKindOfClass";
    } catch (const KvError_NotThatKindOfClass& e) {
        EXPECT_EQ(e.objectClass(), TestThingChild::desc());
        EXPECT_EQ(e.wantedClass(), TestOther::desc());
        EXPECT_EQ(e.code(), eNotThatKindOfClass);
    }
    EXPECT_EQ(child->numRefs(), 2); // the failed query took nothing
}

TEST_F(SmartPtrTest, QueryFollowsClassTreeAndExtensions) {
    KvSmartPtr<TestThing> thing = KvRxObjectImpl<TestThing>::createObject();
    EXPECT_EQ(thing->queryX(nullptr), nullptr);
    EXPECT_EQ(thing->queryX(TestThingChild::desc()), nullptr);
    // queryX returns a reference that is already counted, so it is attached; taking it as a plain
    // pointer would count it twice.
    KvRxObjectPtr self(thing->queryX(KvRxObject::desc()), kKvRxObjAttach);
    EXPECT_EQ(self.get(), thing.get());

    // An extension object of TestThing's class answers for TestOther.
    KvSmartPtr<TestOther> ext = KvRxObjectImpl<TestOther>::createObject();
    TestThing::desc()->addX(TestOther::desc(), ext.get());
    // Only the growth of the counter is checked, because earlier queries may have raised it too.
    const int64_t before = TestThing::desc()->getXCallCount();
    KvSmartPtr<TestOther> viaExt = TestOther::cast(thing.get());
    EXPECT_EQ(viaExt.get(), ext.get());
    EXPECT_GT(TestThing::desc()->getXCallCount(), before);
    // The class descriptor outlives the test, so an extension left registered would answer in
    // later queries and keep ext alive.
    TestThing::desc()->delX(TestOther::desc());
    viaExt = nullptr;
    EXPECT_EQ(ext->numRefs(), 1);
    EXPECT_TRUE(TestOther::cast(thing.get()).isNull());
}

TEST_F(SmartPtrTest, AllocationRuleOfCreateObject) {
    KvAllocTest::reset();
    KvAllocTest::failNextAllocations(1);
    EXPECT_THROW(KvRxObjectImpl<TestThing>::createObject(), std::bad_alloc);

    // Static so that the handler below can reach it without a capture; a capturing lambda does not
    // convert to a function pointer.
    static int s_handlerCalls = 0;
    s_handlerCalls = 0;
    std::new_handler previous = std::set_new_handler([] { ++s_handlerCalls; });
    // Just one allocation fails, so a retry after the handler would succeed. The null result shows
    // that none is made, unlike the standard operator new, which loops.
    KvAllocTest::failNextAllocations(1);
    KvSmartPtr<TestThing> none = KvRxObjectImpl<TestThing>::createObject();
    std::set_new_handler(previous);
    EXPECT_TRUE(none.isNull());
    EXPECT_EQ(s_handlerCalls, 1);
    KvAllocTest::reset();
}

struct SharedBase {
    static int s_deleted;
    // Virtual because the owner below deletes a SharedDerived through a pointer to the base.
    virtual ~SharedBase() { ++s_deleted; }
};
int SharedBase::s_deleted = 0;
struct SharedDerived : SharedBase {};

TEST(SharedPtrTest, LastOwnerDeletesThroughVirtualDestructor) {
    SharedBase::s_deleted = 0;
    KvSharedPtr<SharedBase> a(new SharedDerived);
    EXPECT_EQ(a.numRefs(), 1);
    {
        KvSharedPtr<SharedBase> b = a;
        EXPECT_EQ(a.numRefs(), 2);
    }
    EXPECT_EQ(SharedBase::s_deleted, 0);
    KvSharedPtr<SharedBase> c = std::move(a);
    EXPECT_TRUE(a.isNull());
    c = nullptr;
    EXPECT_EQ(SharedBase::s_deleted, 1);
}
} // namespace
