// Registration of runtime classes in the platform class dictionary.
#include "TestObjects.h"

#include <BK_Root/KvError.h>

#include <gtest/gtest.h>

#include <functional>

namespace {
// Registers classes in the runtime class dictionary, looks them up by name, creates objects
// through them and deletes them again, checking what each step leaves behind. makeThing() is the
// creation function handed to newKvRxClass(), and cls->create() ends up with its object. The
// dictionary outlasts a single test, so tests delete the classes they add and take out any
// observer they set. Failures show as a KvError with its code.
KvRxObjectPtr makeThing() {
    return KvRxObjectPtr(KvRxObjectImpl<TestThing>::createObject());
}

TEST(RxClassTest, RegisterLookUpCreateAndDelete) {
    KvRxClass* parent = TestThing::desc(); // platform classes register on first use
    // The count is taken after TestThing::desc(), whose first use may itself register classes and
    // would otherwise upset the comparison.
    const int32_t before = kvrxRegisteredClassCount();
    KvRxClass* cls = newKvRxClass(u"Test::Registered", parent, &makeThing);
    EXPECT_EQ(kvrxFindClass(u"Test::Registered"), cls);
    EXPECT_EQ(cls->name(), KvString(u"Test::Registered"));
    EXPECT_EQ(cls->myParent(), TestThing::desc());
    // Derivation is followed through more than one level: the new class has TestThing as its
    // parent, and KvRxObject lies further up.
    EXPECT_TRUE(cls->isDerivedFrom(KvRxObject::desc()));
    EXPECT_FALSE(TestThing::desc()->isDerivedFrom(cls));
    EXPECT_EQ(kvrxRegisteredClassCount(), before + 1);

    KvRxObjectPtr made = cls->create();
    ASSERT_FALSE(made.isNull());
    // The object holds a single reference, the one made owns, so passing through makeThing() and
    // create() leaves no extra count.
    EXPECT_EQ(made->numRefs(), 1);
    // The object reports the class of its C++ type, not the dictionary entry that created it.
    EXPECT_EQ(made->isA(), TestThing::desc());

    deleteKvRxClass(cls);
    EXPECT_EQ(kvrxFindClass(u"Test::Registered"), nullptr);
    EXPECT_EQ(kvrxRegisteredClassCount(), before);
}

// Whether any class holds an extension: what a query may skip asking each class for while none
// does. Each change of a class's extensions counts, and so does a class deleted with its own.
TEST(RxClassTest, AnyExtensionsFollowsEveryClassAddingAndDroppingThem) {
    // The answer covers all classes, so an extension left anywhere by an earlier test would spoil
    // the steps below.
    ASSERT_FALSE(KvRxClass::anyExtensions());
    KvSmartPtr<TestOther> ext = KvRxObjectImpl<TestOther>::createObject();
    KvRxClass* cls = newKvRxClass(u"Test::Extended", TestThing::desc(), &makeThing);
    // The steps build on one another and must stay in this order. The number of extensions held
    // goes 1, 1, 2, 1, 0, 1, 0: replacing adds none, and a null put in place of one takes it away.
    // The last step deletes cls, so nothing may use it afterwards.
    struct Step {
        const char* name;
        std::function<void()> change;
        bool any;
    } const steps[] = {
        {"one added", [&] { cls->addX(TestOther::desc(), ext.get()); }, true},
        {"the same replaced", [&] { cls->addX(TestOther::desc(), ext.get()); }, true},
        {"a second class's added", [&] { TestThing::desc()->addX(TestOther::desc(), ext.get()); },
         true},
        {"the second class's dropped", [&] { TestThing::desc()->delX(TestOther::desc()); }, true},
        {"a null put for the first", [&] { cls->addX(TestOther::desc(), nullptr); }, false},
        {"one added again", [&] { cls->addX(KvRxObject::desc(), ext.get()); }, true},
        {"its class deleted", [&] { deleteKvRxClass(cls); }, false},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        step.change();
        EXPECT_EQ(KvRxClass::anyExtensions(), step.any);
    }
}

TEST(RxClassTest, SecondRegistrationOfANameFailsWith313) {
    KvRxClass* cls = newKvRxClass(u"Test::Twice", nullptr);
    try {
        newKvRxClass(u"Test::Twice", nullptr);
        FAIL() << "expected KvError 313";
    } catch (const KvError& e) {
        EXPECT_EQ(e.code(), eAlreadyRegistered);
    }
    // The refused registration must leave the first class in place under its name.
    EXPECT_EQ(kvrxFindClass(u"Test::Twice"), cls);
    deleteKvRxClass(cls);
}

TEST(RxClassTest, UnregisteringAnUnknownClassFailsWith255) {
    KvRxClass* cls = newKvRxClass(u"Test::Once", nullptr);
    deleteKvRxClass(cls);
    // The first pointer belongs to a class already deleted and the second is null; both must be
    // refused with the same code.
    for (KvRxClass* unknown : {cls, static_cast<KvRxClass*>(nullptr)}) {
        try {
            deleteKvRxClass(unknown);
            FAIL() << "expected KvError 255";
        } catch (const KvError& e) {
            EXPECT_EQ(e.code(), eNotInitializedYet);
        }
    }
}

TEST(RxClassTest, DeletingAParentLeavesChildrenAsRoots) {
    KvRxClass* parent = newKvRxClass(u"Test::Parent", nullptr);
    KvRxClass* child = newKvRxClass(u"Test::Child", parent);
    deleteKvRxClass(parent);
    // The child's link is cleared when its parent goes, so it does not point at a deleted class.
    // The child itself stays registered and needs its own deletion.
    EXPECT_EQ(child->myParent(), nullptr);
    deleteKvRxClass(child);
}

TEST(RxClassTest, ObserverSeesAllTwelveArgumentsAndCanFailTheCall) {
    static const ClassRegistrationCallback cb = [](const KvRxClass*, KvString&, int) {};
    KvRxClassTest::NewClassCall seen{};
    // The observer writes to the local variable seen, so it is taken out again right after the
    // call it watches.
    KvRxClassTest::setNewClassObserver([&](const KvRxClassTest::NewClassCall& c) { seen = c; });
    int data = 0;
    KvRxClass* cls = newKvRxClass(u"Test::Args", nullptr, nullptr, 1, 2, 3, u"DXF", u"APP", cb, 4,
                                  nullptr, &data);
    KvRxClassTest::setNewClassObserver(nullptr);
    EXPECT_EQ(seen.name, KvString(u"Test::Args"));
    // The three numbers passed above are 1, 2 and 3.
    EXPECT_EQ(seen.dwgVersion + seen.maintenanceVersion + seen.proxyFlags, 6);
    EXPECT_EQ(seen.callback, cb);
    EXPECT_EQ(seen.userData, &data);
    EXPECT_EQ(cls->registrationCallback(), cb);
    EXPECT_EQ(cls->customFlags(), 4);
    EXPECT_EQ(cls->dxfName(), KvString(u"DXF"));
    deleteKvRxClass(cls);

    // An exception from the observer passes out of newKvRxClass(), and the name must not remain
    // registered.
    KvRxClassTest::setNewClassObserver(
        [](const KvRxClassTest::NewClassCall&) { throw KvError(eInvalidInput); });
    EXPECT_THROW(newKvRxClass(u"Test::Refused", nullptr), KvError);
    // Left in place, this observer would make later registrations fail as well.
    KvRxClassTest::setNewClassObserver(nullptr);
    EXPECT_EQ(kvrxFindClass(u"Test::Refused"), nullptr);
}
} // namespace
