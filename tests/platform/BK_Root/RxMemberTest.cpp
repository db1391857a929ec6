// Members, attributes, member construction and its caches, the class dictionary's value-type
// entries, and allocation failure injection.
#include <BK_Alloc/KvAlloc.h>
#include <BK_Root/KvRxAttributes.h>
#include <BK_Root/KvRxDictionary.h>
#include <BK_Root/KvRxMember.h>
#include <BK_Root/KvRxObjectImpl.h>
#include <BK_Root/KvRxValue.h>

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

/// A property holding nothing; enough to be listed.
class PlainProperty : public KvRxProperty {};

KvSmartPtr<KvRxMember> makeProperty(const char16_t* name, const KvRxObject* owner) {
    KvSmartPtr<KvRxMember> p = KvRxObjectImpl<PlainProperty, KvRxMember>::newObject();
    p->init(name, &KvRxValueType::Desc<double>::value(), owner);
    return p;
}

std::vector<KvString> names(const KvRxMemberArray& members) {
    std::vector<KvString> out;
    for (const KvSmartPtr<KvRxMember>& m : members)
        out.push_back(m->name());
    return out;
}

// The module side of the member tests: every made member, by class name, holding one reference.
std::map<std::u16string, int> s_constructorRuns;
KvRxMemberArray s_registry;

void makeMembers(KvRxMemberCollectionBuilder& builder, void* data) {
    const auto* memberNames = static_cast<const std::vector<const char16_t*>*>(data);
    ++s_constructorRuns[builder.owner()->name().str()];
    for (const char16_t* name : *memberNames) {
        s_registry.append(makeProperty(name, builder.owner()));
        builder.add(s_registry.last().get());
    }
}

class RxMemberDriverTest : public ::testing::Test {
protected:
    void SetUp() override {
        s_constructorRuns.clear();
        base = newKvRxClass(u"RxTest::Base", nullptr);
        derived = newKvRxClass(u"RxTest::Derived", base);
        leaf = newKvRxClass(u"RxTest::Leaf", derived);
    }
    void TearDown() override {
        KvRxMemberTest::setRegistrationObserver(nullptr);
        for (const KvSmartPtr<KvRxMember>& m : s_registry)
            KvRxMember::deleteMember(m.get());
        s_registry.clear();
        deleteKvRxClass(leaf);
        deleteKvRxClass(derived);
        deleteKvRxClass(base);
    }
    KvRxClass* base = nullptr;
    KvRxClass* derived = nullptr;
    KvRxClass* leaf = nullptr;
    std::vector<const char16_t*> baseNames{u"A", u"B"};
    std::vector<const char16_t*> derivedNames{u"C"};
};

TEST(RxMemberTest, InitStoresNameTypeAndOwnerOnce) {
    KvRxClass* owner = KvRxMember::desc();
    KvSmartPtr<KvRxMember> p = makeProperty(u"Width", owner);
    EXPECT_EQ(p->name(), KvString(u"Width"));
    EXPECT_EQ(p->localName(), KvString(u"Width"));
    EXPECT_EQ(p->type(), &KvRxValueType::Desc<double>::value());
    EXPECT_EQ(p->owner(), owner);
    EXPECT_EQ(p->numRefs(), 1);
    EXPECT_THROW(p->init(u"Other", nullptr, nullptr), KvError);
    EXPECT_EQ(p->name(), KvString(u"Width"));

    EXPECT_TRUE(p->isKindOf(KvRxProperty::desc()));
    EXPECT_TRUE(p->isKindOf(KvRxPropertyBase::desc()));
    KvRxObjectPtr asMember(p->queryX(KvRxMember::desc()), kKvRxObjAttach);
    EXPECT_EQ(asMember.get(), p.get());
    EXPECT_EQ(p->numRefs(), 2) << "the query hands out a reference";
    auto* property = static_cast<const KvRxProperty*>(p.get());
    KvRxValue value(int32_t(1));
    EXPECT_EQ(property->getValue(nullptr, value), eNotApplicable);
    EXPECT_EQ(property->setValue(nullptr, value), eNotApplicable);
    EXPECT_TRUE(value == KvRxValue(int32_t(1))) << "the defaults touch nothing";
    EXPECT_FALSE(property->isReadOnly());
    EXPECT_TRUE(p->children().isEmpty());
}

TEST(RxMemberTest, AttributesKeepOrderAndReferencesAndTheLastOfAClassWins) {
    KvSmartPtr<KvRxMember> p = makeProperty(u"Width", nullptr);
    const KvSmartPtr<KvRxAttribute> first = KvRxUiPlacementAttribute::createObject(u"Size", 3);
    const KvSmartPtr<KvRxAttribute> com = KvRxCOMAttribute::createObject(u"width");
    const KvSmartPtr<KvRxAttribute> second = KvRxUiPlacementAttribute::createObject(u"Shape", 1);
    for (const auto& a : {first, com, second})
        EXPECT_EQ(p->attributes().add(a.get()), eOk);
    EXPECT_EQ(p->attributes().add(nullptr), eInvalidInput);
    EXPECT_EQ(first->numRefs(), 2) << "the collection holds its own reference";
    ASSERT_EQ(p->attributes().count(), 3);
    EXPECT_EQ(p->attributes().getAt(0), first.get());
    EXPECT_EQ(p->attributes().getAt(1), com.get());
    EXPECT_EQ(p->attributes().getAt(2), second.get());
    EXPECT_THROW(p->attributes().getAt(3), KvError_InvalidIndex);

    // The editors' scan: every attribute in order, a later one of the same class overwrites.
    KvString category;
    float weight = 0;
    for (int32_t i = 0; i < p->attributes().count(); ++i) {
        const KvRxAttribute* a = p->attributes().getAt(i);
        if (a->isKindOf(KvRxUiPlacementAttribute::desc())) {
            auto* placement = static_cast<const KvRxUiPlacementAttribute*>(a);
            category = placement->getCategory(p.get());
            weight = placement->getWeight(p.get());
        }
    }
    EXPECT_EQ(category, KvString(u"Shape"));
    EXPECT_EQ(weight, 1.0f);
    EXPECT_FALSE(com->isKindOf(KvRxUiPlacementAttribute::desc()));
    p = nullptr;
    EXPECT_EQ(first->numRefs(), 1) << "the member's collection went with it";
}

TEST_F(RxMemberDriverTest, AMemberConstructorRunsOnceAndInheritedMembersComeFirst) {
    std::vector<const KvRxClass*> registered;
    KvRxMemberTest::setRegistrationObserver([&](const KvRxClass* cls,
                                                KvRxMemberCollectionConstructorPtr,
                                                void*) { registered.push_back(cls); });
    kvrxSetMemberConstructor(base, &makeMembers, &baseNames);
    kvrxSetMemberConstructor(derived, &makeMembers, &derivedNames);
    EXPECT_EQ(registered, (std::vector<const KvRxClass*>{base, derived}));
    EXPECT_TRUE(s_constructorRuns.empty()) << "registration builds nothing";
    EXPECT_EQ(derived->memberConstructor(), &makeMembers);
    EXPECT_EQ(derived->memberConstructorData(), &derivedNames);

    EXPECT_EQ(names(kvrxMembers(leaf)), (std::vector<KvString>{u"A", u"B", u"C"}));
    EXPECT_EQ(names(kvrxMembers(derived)), (std::vector<KvString>{u"A", u"B", u"C"}));
    EXPECT_EQ(names(kvrxOwnMembers(derived)), std::vector<KvString>{u"C"});
    EXPECT_TRUE(kvrxOwnMembers(leaf).isEmpty());
    KvAllocTest::reset();
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(kvrxMembers(leaf).size(), 3);
        EXPECT_EQ(kvrxMembers(base).size(), 2);
    }
    EXPECT_EQ(KvAllocTest::allocCalls(), 0) << "cached lists are handed out without allocating";
    EXPECT_EQ(s_constructorRuns[u"RxTest::Base"], 1);
    EXPECT_EQ(s_constructorRuns[u"RxTest::Derived"], 1);
    EXPECT_EQ(kvrxMembers(leaf)[0]->owner(), base);

    // A second registration replaces the first; the next query builds with it.
    static std::vector<const char16_t*> replaced{u"D"};
    kvrxSetMemberConstructor(base, &makeMembers, &replaced);
    EXPECT_EQ(names(kvrxMembers(leaf)), (std::vector<KvString>{u"D", u"C"}));
    EXPECT_EQ(s_constructorRuns[u"RxTest::Base"], 2);
    EXPECT_EQ(s_constructorRuns[u"RxTest::Derived"], 1);

    // The recording hook runs a constructor without touching the caches.
    const KvRxMemberArray recorded = KvRxMemberTest::runMemberConstructor(derived);
    EXPECT_EQ(names(recorded), std::vector<KvString>{u"C"});
    EXPECT_NE(recorded[0].get(), kvrxOwnMembers(derived)[0].get());
}

TEST_F(RxMemberDriverTest, DeleteMemberLeavesOnlyTheRegistrysReference) {
    kvrxSetMemberConstructor(base, &makeMembers, &baseNames);
    kvrxSetMemberConstructor(derived, &makeMembers, &derivedNames);
    ASSERT_EQ(kvrxMembers(leaf).size(), 3);
    kvrxMembers(derived);
    const KvRxMember* a = s_registry[0].get();
    EXPECT_GT(a->numRefs(), 1);
    const int64_t calls = KvRxMemberTest::deleteMemberCalls();
    KvRxMember::deleteMember(a);
    EXPECT_EQ(KvRxMemberTest::deleteMemberCalls(), calls + 1);
    EXPECT_EQ(a->numRefs(), 1) << "the registry's reference remains";
    EXPECT_EQ(names(kvrxMembers(leaf)), (std::vector<KvString>{u"B", u"C"}));
    EXPECT_EQ(names(kvrxOwnMembers(base)), std::vector<KvString>{u"B"});
    KvRxMember::deleteMember(a); // harmless again
    KvRxMember::deleteMember(nullptr);
    EXPECT_EQ(a->numRefs(), 1);
}

TEST(RxAllocTest, AForcedFailureHitsExactlyTheNthAllocation) {
    for (int n = 1; n <= 4; ++n) {
        SCOPED_TRACE(n);
        KvAllocTest::reset();
        KvAllocTest::failAfter(n - 1);
        std::vector<void*> blocks;
        for (int i = 1; i <= 4; ++i) {
            void* block = kvrxAlloc(16);
            EXPECT_EQ(block == nullptr, i >= n) << "allocation " << i;
            blocks.push_back(block);
        }
        KvAllocTest::reset();
        for (void* block : blocks)
            kvrxFree(block);
    }
    KvAllocTest::reset();
}

template <class T>
class SharedName : public KvRxValueTypePOD<T> {
public:
    SharedName()
        : KvRxValueTypePOD<T>(u"RxTest::Shared", sizeof(T)) {}
};

TEST(RxClassDictionaryTest, TwoTypesUnderOneNameAndRemovalTwiceIsHarmless) {
    KvSmartPtr<KvRxDictionary> dictionary = kvrxClassDictionary();
    EXPECT_EQ(dictionary.get(), kvrxClassDictionary().get()) << "one dictionary";
    const uint32_t before = dictionary->numEntries();
    auto* set = new SharedName<int32_t>;
    auto* pointer = new SharedName<int32_t*>;
    EXPECT_EQ(dictionary->numEntries(), before + 2);
    EXPECT_EQ(dictionary->getAt(u"RxTest::Shared").get(), pointer) << "the latest answers";
    EXPECT_EQ(dictionary->remove(u"RxTest::Shared").get(), pointer);
    EXPECT_EQ(dictionary->remove(u"RxTest::Shared").get(), set);
    EXPECT_TRUE(dictionary->remove(u"RxTest::Shared").isNull());
    EXPECT_TRUE(dictionary->remove(u"RxTest::Shared").isNull());
    EXPECT_EQ(dictionary->numEntries(), before);
    delete set; // both are still alive: removal releases nothing of theirs
    delete pointer;
    EXPECT_EQ(dictionary->numEntries(), before);

    auto* kept = new SharedName<double>;
    EXPECT_TRUE(dictionary->has(u"RxTest::Shared"));
    delete kept;
    EXPECT_FALSE(dictionary->has(u"RxTest::Shared")) << "a deleted type takes its entry along";
    EXPECT_THROW(dictionary->putAt(u"RxTest::NotAClass",
                                   KvRxObjectImpl<PlainProperty, KvRxMember>::newObject().get()),
                 KvError_NotThatKindOfClass);
}

} // namespace
