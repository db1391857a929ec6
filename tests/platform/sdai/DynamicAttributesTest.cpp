// Dynamic attributes: keys along the EXPRESS chain, lazy blocks and the late-bound chain ends.
#include <sdai/Aggr.h>
#include <sdai/KvInverseLinkSink.h>
#include <sdai/Model.h>
#include <sdai/Schema.h>
#include <sdai/ValueTypes.h>

#include "TestInstance.h"

#include <gtest/gtest.h>

#include <memory>
#include <thread>
#include <vector>

using namespace KvDAI;

namespace {

// Builds a three-level entity chain, item to point to cartesian, plus two entities outside it. The
// inverses sit on the item and on the layer; plain has none and serves as a source of ids to link.
// The entity members are plain pointers; the fixture itself owns only the schema and the model.
class DynamicAttributesTest : public ::testing::Test {
protected:
    void SetUp() override {
        schema = Schema::createObject();
        // A slot is required for every entity, but the tests use the returned pointers, so one
        // local takes them all and its value is never read.
        Entity* s = nullptr;
        item = Entity::createObject(schema.get(), "IfcRepresentationItem", false, s, nullptr).get();
        point = Entity::createObject(schema.get(), "IfcPoint", false, s, item).get();
        cartesian = Entity::createObject(schema.get(), "IfcCartesianPoint", true, s, point).get();
        layer = Entity::createObject(schema.get(), "IfcMaterialLayer", true, s, nullptr).get();
        plain = Entity::createObject(schema.get(), "IfcActorRole", true, s, nullptr).get();
        // The two numbers are the bounds and they decide the kind of key. 0 to 2147483647 and 0 to
        // 1 both give an aggregate, while 2147483647 for both ends marks a single reference, as on
        // the layer below.
        InverseAttribute::createObject("LayerAssignment", item, nullptr, nullptr, 0, 2147483647,
                                       false);
        InverseAttribute::createObject("StyledByItem", item, nullptr, nullptr, 0, 1, false);
        InverseAttribute::createObject("ToMaterialLayerSet", layer, nullptr, nullptr, 2147483647,
                                       2147483647, false);
        model = Model::createObject(schema, kSdaiReadWrite);
    }
    // Creates an instance of the type and appends it to the model, which gives it its id. Ids rise
    // in the order of these calls, and the tests on sorted members depend on that.
    KvSmartPtr<ApplicationInstance> make(Entity* type, KvDAIObjectId* id = nullptr) {
        KvSmartPtr<ApplicationInstance> inst = TestInstance::make(type);
        const KvDAIObjectId got = model->appendEntityInstance(inst);
        if (id)
            *id = got;
        return inst;
    }

    KvSmartPtr<Schema> schema;
    Entity *item = nullptr, *point = nullptr, *cartesian = nullptr, *layer = nullptr,
           *plain = nullptr;
    KvSmartPtr<Model> model;
};

// The cartesian point declares no inverse itself: both keys come from the item, two levels up the
// chain.
TEST_F(DynamicAttributesTest, KeysCoverOwnAndInheritedInversesByLowerCaseName) {
    const AttributeKeyCollection* keys = cartesian->attributeKeys();
    ASSERT_NE(keys, nullptr);
    EXPECT_EQ(keys->count(), 2);
    const AttributeKey* styled = keys->getByName(KvAnsiString("styledbyitem"));
    ASSERT_NE(styled, nullptr);
    EXPECT_EQ(styled->kind(), AttributeKey::kAggregate) << "[0:1] is still an aggregate";
    ASSERT_NE(keys->getByName(KvAnsiString("layerassignment")), nullptr);
    EXPECT_EQ(keys->getByName(KvAnsiString("StyledByItem")), nullptr) << "names are lower case";
    EXPECT_EQ(layer->attributeKeys()->getByName(KvAnsiString("tomateriallayerset"))->kind(),
              AttributeKey::kSingle);
    EXPECT_EQ(plain->attributeKeys(), nullptr) << "no inverse: no collection";
    // Callers may keep the pointer, since a second call answers with the same collection.
    EXPECT_EQ(cartesian->attributeKeys(), keys) << "built once";
}

// The block comes into being only when a known name is asked for. A null name or an unknown one
// answers null and leaves the instance without a block, so a failed look-up costs no memory.
TEST_F(DynamicAttributesTest, BlockIsCreatedOnFirstLookupWithUnsetPlaces) {
    KvSmartPtr<ApplicationInstance> p = make(cartesian);
    EXPECT_FALSE(p->dynamicAttributes().hasBlock());
    EXPECT_EQ(p->getDynamicAttributeByName(nullptr), nullptr);
    EXPECT_EQ(p->getDynamicAttributeByName("nosuchname"), nullptr);
    EXPECT_FALSE(p->dynamicAttributes().hasBlock()) << "a miss creates nothing";
    // The look-up returns an untyped address, and the kind of the key says what lies there: an
    // Aggr for an aggregate, a KvDAIObjectId for a single reference. The cast is unchecked, so the
    // caller has to know which one applies.
    auto* styled = static_cast<Aggr*>(p->getDynamicAttributeByName("styledbyitem"));
    ASSERT_NE(styled, nullptr);
    EXPECT_TRUE(styled->isNil());
    EXPECT_TRUE(p->dynamicAttributes().hasBlock());
    EXPECT_EQ(p->getDynamicAttributeByName("styledbyitem"), styled) << "one block";
    KvSmartPtr<ApplicationInstance> l = make(layer);
    auto* set = static_cast<KvDAIObjectId*>(l->getDynamicAttributeByName("tomateriallayerset"));
    ASSERT_NE(set, nullptr);
    EXPECT_TRUE(set->isNull());
}

// The same putAttr acts by kind: on a single reference it replaces the id, on an aggregate it adds
// one.
TEST_F(DynamicAttributesTest, ChainEndsStoreTestReadAndUnsetInverses) {
    KvDAIObjectId setA, setB, styleA, styleB;
    KvSmartPtr<ApplicationInstance> l = make(layer);
    KvSmartPtr<ApplicationInstance> p = make(cartesian);
    make(plain, &setA);
    make(plain, &setB);
    make(plain, &styleA);
    make(plain, &styleB);

    EXPECT_FALSE(l->testAttr("tomateriallayerset"));
    EXPECT_TRUE(l->putAttr("tomateriallayerset", KvRxValue(setA)));
    EXPECT_TRUE(l->testAttr("tomateriallayerset"));
    EXPECT_TRUE(l->putAttr("tomateriallayerset", KvRxValue(setB))) << "a put replaces";
    // The value stays in a named local because the pointer taken from it on the next line is used
    // after that statement.
    const KvRxValue value = l->getAttr("tomateriallayerset");
    const KvDAIObjectId* got = value.getPtr<KvDAIObjectId>();
    ASSERT_NE(got, nullptr);
    EXPECT_EQ(*got, setB);
    EXPECT_FALSE(l->putAttr("tomateriallayerset", KvRxValue(3))) << "no id in the value";
    EXPECT_FALSE(l->putAttr("ToMaterialLayerSet", KvRxValue(setA))) << "unknown name";
    l->unsetAttr("tomateriallayerset");
    EXPECT_FALSE(l->testAttr("tomateriallayerset"));

    // The larger id goes in first, then the smaller one twice. The result has two members with
    // styleA in front, which shows both the sorting and the refusal of the duplicate.
    EXPECT_TRUE(p->putAttr("styledbyitem", KvRxValue(styleB)));
    EXPECT_TRUE(p->putAttr("styledbyitem", KvRxValue(styleA)));
    EXPECT_TRUE(p->putAttr("styledbyitem", KvRxValue(styleA)));
    auto* styled = static_cast<Aggr*>(p->getDynamicAttributeByName("styledbyitem"));
    ASSERT_EQ(styled->getMemberCount(), 2) << "a repeated id is refused";
    EXPECT_EQ(styled->instance<KvDAIObjectId>()->getArray()[0], styleA) << "kept in id order";
    EXPECT_TRUE(p->testAttr("styledbyitem"));
    // Unsetting takes the aggregate back to nil, not merely to empty. The pointer fetched earlier
    // stays usable, as it addresses the place in the block and not the members.
    p->unsetAttr("styledbyitem");
    EXPECT_TRUE(styled->isNil());
}

// The two instances being reset are of the plain type and have no inverse places of their own.
// Their ids therefore have to be taken out of the places of other instances: from a set in p and
// from a single reference in l.
TEST_F(DynamicAttributesTest, ResetRemovesTheOwnIdFromEveryInverse) {
    KvDAIObjectId styleId, setId;
    KvSmartPtr<ApplicationInstance> style = make(plain, &styleId);
    KvSmartPtr<ApplicationInstance> set = make(plain, &setId);
    KvSmartPtr<ApplicationInstance> p = make(cartesian);
    KvSmartPtr<ApplicationInstance> l = make(layer);
    p->putAttr("styledbyitem", KvRxValue(styleId));
    l->putAttr("tomateriallayerset", KvRxValue(setId));
    style->resetInverseCounterParts();
    set->resetInverseCounterParts();
    // Only the member count is checked here, so the test does not say whether the emptied set is
    // nil or just empty.
    EXPECT_EQ(static_cast<Aggr*>(p->getDynamicAttributeByName("styledbyitem"))->getMemberCount(),
              0);
    EXPECT_FALSE(l->testAttr("tomateriallayerset"));
}

// Uses the holder without an instance or a model: init takes a key collection and lays out one
// place for each key in a single block.
TEST_F(DynamicAttributesTest, HolderLaysOutAndFreesItsBlock) {
    DynamicAttributeHolder holder;
    const AttributeKeyCollection* keys = cartesian->attributeKeys();
    holder.init(*keys);
    ASSERT_TRUE(holder.hasBlock());
    EXPECT_EQ(holder.keys()->count(), 2);
    // A key's position is an offset from the start of the block. It belongs to the collection the
    // block was laid out with, so never combine it with the block of another one.
    auto* place = reinterpret_cast<Aggr*>(
        holder.block() + keys->getByName(KvAnsiString("layerassignment"))->position());
    EXPECT_TRUE(place->isNil());
    // Gives the place an aggregate of its own, so that the second init has something to release
    // and the nil check afterwards proves the place was set up anew.
    place->createEmpty();
    holder.init(*keys); // re-init frees the old block and its owned aggregate
    EXPECT_TRUE(reinterpret_cast<Aggr*>(
                    holder.block() + keys->getByName(KvAnsiString("layerassignment"))->position())
                    ->isNil());
    DynamicAttributeHolder copy(holder);
    EXPECT_FALSE(copy.hasBlock()) << "copies start empty";
}

// A name found by its address gives what the name's text gives: for each collection its own
// key, null for a name a collection lacks until the name is added to it, and a collection made
// where one went (its address taken again) is not answered from what the one before held.
TEST_F(DynamicAttributesTest, AStableNameFindsWhatItsTextFinds) {
    // getByStableName goes by the address of the name, so the characters behind that address must
    // stay put and unchanged. Static arrays meet this; a buffer refilled with other text would
    // not.
    static const char kStyled[] = "styledbyitem";
    static const char kLayers[] = "tomateriallayerset";
    static const char kNone[] = "nosuchinverse";
    const AttributeKeyCollection* keys = cartesian->attributeKeys();
    const AttributeKeyCollection* layerKeys = layer->attributeKeys();
    for (int round = 0; round < 2; ++round) { // the second round is answered from the first
        EXPECT_EQ(keys->getByStableName(kStyled), keys->getByName(KvAnsiString(kStyled)));
        // A miss is asked for in both rounds as well, next to a hit for the same name in the other
        // collection, so an answer kept for one collection must not leak into the other.
        EXPECT_EQ(keys->getByStableName(kLayers), nullptr);
        EXPECT_EQ(layerKeys->getByStableName(kLayers), layerKeys->getByName(KvAnsiString(kLayers)));
        EXPECT_EQ(layerKeys->getByStableName(kStyled), nullptr);
    }
    AttributeKeyCollection grown;
    grown.add(KvAnsiString("a"), AttributeKey::kSingle);
    // The miss comes before the add on purpose: if it were remembered past the add, the next
    // look-up would still answer null.
    EXPECT_EQ(grown.getByStableName(kNone), nullptr);
    grown.add(KvAnsiString(kNone), AttributeKey::kAggregate);
    ASSERT_NE(grown.getByStableName(kNone), nullptr);
    EXPECT_EQ(grown.getByStableName(kNone)->name(), KvAnsiString(kNone));
    // Each pass gives the same name two meanings: a single reference as the first key of one
    // collection, then an aggregate behind "other" in the next. An answer kept from the earlier
    // collection would show up as the wrong pointer or the wrong kind.
    for (int i = 0; i < 50; ++i) {
        auto first = std::make_unique<AttributeKeyCollection>();
        first->add(KvAnsiString(kStyled), AttributeKey::kSingle);
        ASSERT_EQ(first->getByStableName(kStyled)->position(),
                  first->getByName(KvAnsiString(kStyled))->position());
        first.reset();
        AttributeKeyCollection second; // may take the place the first held
        second.add(KvAnsiString("other"), AttributeKey::kSingle);
        second.add(KvAnsiString(kStyled), AttributeKey::kAggregate);
        const AttributeKey* key = second.getByStableName(kStyled);
        ASSERT_NE(key, nullptr);
        EXPECT_EQ(key, second.getByName(KvAnsiString(kStyled)));
        EXPECT_EQ(key->kind(), AttributeKey::kAggregate);
    }
}

// Links into a set inverse, in whatever order the ids come, leave each id once, in id order
// (the order the instances were made in); a link to a name the target lacks changes nothing.
TEST_F(DynamicAttributesTest, LinksInAnyOrderLeaveEachIdOnceInIdOrder) {
    static const char kLayers[] = "layerassignment";
    static const char kNone[] = "nosuchinverse";
    KvSmartPtr<ApplicationInstance> p = make(cartesian);
    std::vector<KvDAIObjectId> ids(6);
    for (KvDAIObjectId& id : ids)
        make(plain, &id);
    // Ten links for six ids: 4, 2, 5 and 0 come twice. Ids 0, 1 and 3 arrive after larger ones and
    // must be inserted ahead of them, so the members end as 0 to 5.
    const int order[] = {2, 4, 0, 4, 3, 5, 1, 2, 5, 0};
    // No sink is set on this thread, so each link takes effect at once and the set can be read
    // straight after the loop.
    for (const int i : order)
        KvInverseLinkSink::link(*p, kLayers, false, ids[size_t(i)]);
    KvInverseLinkSink::link(*p, kNone, false, ids[0]);
    const auto* slot = static_cast<Aggr*>(p->getDynamicAttributeByName(kLayers));
    ASSERT_NE(slot, nullptr);
    const KvArray<KvDAIObjectId>& members = slot->instance<KvDAIObjectId>()->getArray();
    ASSERT_EQ(members.size(), 6);
    for (int32_t i = 0; i < members.size(); ++i)
        EXPECT_EQ(members[i], ids[size_t(i)]) << "member " << i;
    EXPECT_EQ(p->getDynamicAttributeByName(kNone), nullptr);

    // A bounded set in the slot keeps its bound: an id past its last member is refused too.
    KvSmartPtr<ApplicationInstance> q = make(cartesian);
    auto* bounded = static_cast<Aggr*>(q->getDynamicAttributeByName(kLayers));
    SetBounded<KvDAIObjectId, 0, 2> two;
    // The bounded set must be created empty before it goes into the slot. A nil slot is given a
    // set at its first link, and the bound of 2 would then not be the one tested.
    two.createEmpty();
    *bounded = two;
    // The ids come in ascending order, so the first two fill the set and the other four are
    // refused.
    for (const KvDAIObjectId& id : ids)
        KvInverseLinkSink::link(*q, kLayers, false, id);
    ASSERT_EQ(bounded->getMemberCount(), 2);
    EXPECT_EQ(bounded->instance<KvDAIObjectId>()->getArray()[1], ids[1]);
}

// Links to several targets, interleaved, fill a set of each target's own: a nil slot gets an
// empty set before its first member, and the nil sets of other targets stay empty and nil.
TEST_F(DynamicAttributesTest, InterleavedLinksFillASetOfEachTargetsOwn) {
    // Every link uses the same name address while the target changes each time, so anything
    // remembered from the previous link must also be tied to its target.
    static const char kLayers[] = "layerassignment";
    KvSmartPtr<ApplicationInstance> p = make(cartesian);
    KvSmartPtr<ApplicationInstance> q = make(cartesian);
    KvSmartPtr<ApplicationInstance> untouched = make(cartesian);
    std::vector<KvDAIObjectId> ids(4);
    for (KvDAIObjectId& id : ids)
        make(plain, &id);
    // The targets alternate: p takes ids 0 and 2, q takes 1 and 3.
    const struct {
        ApplicationInstance* target;
        int id;
    } links[] = {{p.get(), 0}, {q.get(), 1}, {p.get(), 2}, {q.get(), 3}};
    for (const auto& link : links)
        KvInverseLinkSink::link(*link.target, kLayers, false, ids[size_t(link.id)]);
    const struct {
        ApplicationInstance* target;
        std::vector<int> members;
    } expected[] = {{p.get(), {0, 2}}, {q.get(), {1, 3}}};
    for (const auto& row : expected) {
        const auto* slot = static_cast<Aggr*>(row.target->getDynamicAttributeByName(kLayers));
        ASSERT_NE(slot, nullptr);
        ASSERT_FALSE(slot->isNil());
        const KvArray<KvDAIObjectId>& members = slot->instance<KvDAIObjectId>()->getArray();
        // Stops here on a wrong count, as the loop below would otherwise index past the members.
        ASSERT_EQ(members.size(), int32_t(row.members.size()));
        for (size_t i = 0; i < row.members.size(); ++i)
            EXPECT_EQ(members[int32_t(i)], ids[size_t(row.members[i])]) << "member " << i;
    }
    // Asking for the place creates the block but no set, so an instance nobody linked to still
    // answers nil.
    const auto* nil = static_cast<Aggr*>(untouched->getDynamicAttributeByName(kLayers));
    ASSERT_NE(nil, nullptr);
    EXPECT_TRUE(nil->isNil());
    EXPECT_EQ(nil->getMemberCount(), 0);
    // Nil sets share one instance. Had a link written its member there instead of into a new set,
    // this unrelated set would report it too.
    EXPECT_EQ(Set<KvDAIObjectId>().getMemberCount(), 0) << "the shared nil instance stays empty";
}

// The sink a thread sets is its own: the thread finds it, another thread finds its own or none,
// and once it is taken away the links are made at once again.
TEST_F(DynamicAttributesTest, AThreadFindsTheSinkItSetAndNoOtherThreadsOne) {
    // A sink that only counts. This test makes no links; the objects serve as distinct addresses
    // to set and compare.
    struct Counting : KvInverseLinkSink {
        void add(KvDbStub*, const char*, bool, const KvDAIObjectId&) override { ++links; }
        int links = 0;
    };
    // The test needs a thread without a sink, so whatever sets one has to take it away again
    // before it ends.
    ASSERT_EQ(KvInverseLinkSink::current(), nullptr);
    Counting mine;
    // setCurrent returns the sink that was set before, so a caller can put it back. The sink is
    // held by address and must outlive its time as the current one.
    EXPECT_EQ(KvInverseLinkSink::setCurrent(&mine), nullptr);
    EXPECT_EQ(KvInverseLinkSink::current(), &mine);
    // Each result starts at the opposite of what is expected, so the checks fail if the thread
    // never wrote them.
    KvInverseLinkSink* seenThere = &mine;
    KvInverseLinkSink* ownThere = nullptr;
    std::thread other([&] {
        seenThere = KvInverseLinkSink::current();
        Counting theirs;
        KvInverseLinkSink::setCurrent(&theirs);
        // The comparison is made inside the thread because theirs ends with it. Outside, ownThere
        // is only compared with null and never followed.
        ownThere = KvInverseLinkSink::current() == &theirs ? &theirs : nullptr;
        // Has to come before theirs goes out of scope, or the thread would be left with the
        // address of a dead object.
        KvInverseLinkSink::setCurrent(nullptr);
    });
    // Both results are plain variables written by the other thread, so they may be read only after
    // the join.
    other.join();
    EXPECT_EQ(seenThere, nullptr);
    EXPECT_NE(ownThere, nullptr);
    EXPECT_EQ(KvInverseLinkSink::current(), &mine) << "the other thread's leaving keeps mine";
    Counting next;
    EXPECT_EQ(KvInverseLinkSink::setCurrent(&next), &mine);
    EXPECT_EQ(KvInverseLinkSink::current(), &next);
    // Takes the sink away while next still exists and leaves the thread as the test found it.
    EXPECT_EQ(KvInverseLinkSink::setCurrent(nullptr), &next);
    EXPECT_EQ(KvInverseLinkSink::current(), nullptr);
}

} // namespace
