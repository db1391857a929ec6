// Hierarchy trees of the toolkit: builder, entity per view, selection sets, visibility through a
// read open, and the trees the STL and OBJ importers build.
#include <LM_Orrery/KvLmMHBTreeNode.h>

#include <LM_Orrery/LM_Orrery.h>

#include "../../support/LmDatabaseFixture.h"
#include "LmStreamCodec.h"
#include "LmTestUtil.h"

#include <BK_Root/KvMemoryStream.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

// Two models, a block and a view for the tests to draw on. Only Shown is added to the view, so c
// in Other stands for entities a view query must leave out.
class KvLmMHBTreeNodeTest : public LmDatabaseFixture {
protected:
    void fill(const KvLmDatabasePtr& db) override {
        m_shown = db->createModel(u"Shown");
        m_other = db->createModel(u"Other");
        m_block = db->createBlock(u"Door block");
        KvLmModelPtr shown = m_shown.openObject(1);
        m_a = shown->appendEntity(u"a");
        m_b = shown->appendEntity(u"b");
        // The insert sits in Shown and refers to the block, so leaf can be reached from the view
        // only through ref.
        m_insert = shown->appendInsert(u"ref", m_block);
        m_inBlock = m_block.openObject(1)->appendEntity(u"leaf");
        m_elsewhere = m_other.openObject(1)->appendEntity(u"c");
        KvLmGsDevicePtr dev = db->createDevice(u"Device").openObject(1);
        m_view = dev->createView(u"View");
        dev->addView(m_view);
        m_view.openObject(1)->addModel(m_shown);
    }
    KvLmModelId m_shown, m_other;
    KvLmBlockId m_block;
    KvLmEntityId m_a, m_b, m_insert, m_inBlock, m_elsewhere;
    KvLmGsViewId m_view;
};

using B = KvLmMHBTreeBuilder;

TEST_F(KvLmMHBTreeNodeTest, EntityForViewPrefersTheSetOneThenAShownOwner) {
    KvLmMHBTreeNodePtr n = B::createNode(4, u"n");
    // The order is deliberate: c comes first but its model is not shown, and b comes before a. A
    // lookup that simply took the first entity would return c.
    n->setEntities({m_elsewhere, m_b, m_a});
    EXPECT_EQ(n->getEntityForView(m_view), m_b); // c's model is not in the view
    // An entity set for the view outranks list order: a is now returned although b still precedes
    // it.
    n->setEntityForView(m_view, m_a);
    EXPECT_EQ(n->getEntityForView(m_view), m_a);
    // A null view yields a null id, even though the node has entities and one set for another
    // view.
    EXPECT_TRUE(n->getEntityForView(KvLmGsViewId()).isNull());
    KvLmMHBTreeNodePtr none = B::createNode(4, u"none");
    none->setEntities({m_elsewhere});
    // There is no fallback to an entity whose model the view does not show.
    EXPECT_TRUE(none->getEntityForView(m_view).isNull());
}

TEST_F(KvLmMHBTreeNodeTest, SelectionSetCoversDescendantsOnceAndPathsThroughReferences) {
    KvLmMHBTreeNodePtr top = B::createNode(0, u"top");
    KvLmMHBTreeNodePtr group = B::createNode(1, u"group", {top.get()});
    KvLmMHBTreeNodePtr x = B::createNode(4, u"x", {group.get()});
    // A walk from group reaches y twice, directly and through x. The entity a is also listed by
    // both x and y, so the test covers repeated nodes as well as repeated entities.
    KvLmMHBTreeNodePtr y = B::createNode(4, u"y", {group.get(), x.get()}); // two parents
    x->setEntities({m_a});
    y->setEntities({m_b, m_a, m_elsewhere});
    KvLmMHBTreeNodePtr ref = B::createNode(3, u"BlockReference", {group.get()});
    ref->setEntities({m_insert});
    KvLmMHBTreeNodePtr leaf = B::createNode(4, u"leaf", {ref.get()});
    leaf->setEntities({m_inBlock});

    KvLmSelectionSetPtr set = group->getSelectionSet(m_view);
    // From x comes a, from y only b (a is already in, c is not in the view), then the insert, then
    // the leaf through the insert: four items in tree order.
    ASSERT_EQ(set->numItems(), 4u);
    EXPECT_EQ(set->items()[0].m_entity, m_a);
    EXPECT_EQ(set->items()[1].m_entity, m_b);
    EXPECT_EQ(set->items()[2].m_entity, m_insert);
    // The insert selected as a whole has no path; the next item names the same insert but carries
    // a path into the block.
    EXPECT_TRUE(set->items()[2].m_path.isEmpty());
    EXPECT_EQ(set->items()[3].m_entity, m_insert);
    EXPECT_EQ(set->items()[3].m_path.entities(), (std::vector<KvLmEntityId>{m_insert, m_inBlock}));

    // The leaf alone, with the reference among its ancestors.
    KvLmSelectionSetPtr viaPath = leaf->getSelectionSet(m_view, {ref, group});
    // The ancestors passed in are what supply the insert: ref holds it, so the path can run from
    // there to the entity in the block.
    ASSERT_EQ(viaPath->numItems(), 1u);
    EXPECT_EQ(viaPath->items()[0].m_path.entities().back(), m_inBlock);
    // Without ancestors nothing connects the block's entity to the view, so the set is empty
    // instead of holding an entity with no path.
    EXPECT_TRUE(leaf->getSelectionSet(m_view)->isEmpty());
    EXPECT_TRUE(group->getSelectionSet(KvLmGsViewId())->isEmpty());
}

TEST_F(KvLmMHBTreeNodeTest, CyclesAreRefusedAndErasedEntitiesSkipped) {
    int32_t result = -1;
    KvLmMHBTreeNodePtr a = B::createNode(1, u"a", {}, &result);
    EXPECT_EQ(result, eOk);
    KvLmMHBTreeNodePtr b = B::createNode(1, u"b", {a.get()}, &result);
    KvLmMHBTreeNodePtr c = B::createNode(4, u"c", {b.get()}, &result);
    // The chain is a, then b, then c below it. Making c a parent of a would close the loop, and a
    // recursive walk over the children would not end.
    EXPECT_EQ(B::addParent(a.get(), c.get()), eInvalidInput);
    // Naming the same parent twice in one list is an error with its own code, not a silent merge.
    B::createNode(4, u"d", {c.get(), c.get()}, &result);
    EXPECT_EQ(result, eDuplicateKey);
    c->setEntities({m_a, m_b});
    // The entity goes after the node has taken its id, so the stale id has to be passed over while
    // the set is gathered, here from two levels above c.
    m_shown.openObject(1)->removeEntity(m_b);
    KvLmSelectionSetPtr set = a->getSelectionSet(m_view);
    ASSERT_EQ(set->numItems(), 1u);
    EXPECT_EQ(set->items()[0].m_entity, m_a);
}

TEST_F(KvLmMHBTreeNodeTest, IsolateAndHideWorkThroughAReadOpen) {
    KvLmMHBTreeNodePtr n = B::createNode(4, u"n");
    n->setEntities({m_a});
    ASSERT_EQ(n->isolate(m_view, true), 0);
    {
        // The braces end this pointer's life before hide() is called, so the test holds no open on
        // the model at that point.
        KvLmModelPtr m = m_shown.openObject(0);
        EXPECT_TRUE(m->isIsolated());
        EXPECT_TRUE(m->isEntityShown(m_a));
        // The node lists only a, so isolating it takes b out of sight although b is not mentioned
        // anywhere in the node.
        EXPECT_FALSE(m->isEntityShown(m_b));
        m->unisolate(true); // accepted on a read open as well
        EXPECT_FALSE(m->isIsolated());
    }
    ASSERT_EQ(n->hide(m_view, true), 0);
    KvLmModelPtr m = m_shown.openObject(0);
    EXPECT_FALSE(m->isEntityShown(m_a));
    // Hiding is the opposite of isolating: only the node's own entity disappears and b stays
    // visible.
    EXPECT_TRUE(m->isEntityShown(m_b));
    m->unhide({m_a}, false, true);
    EXPECT_TRUE(m->isEntityShown(m_a));
}

TEST_F(KvLmMHBTreeNodeTest, StoragesKeepTheirTree) {
    KvLmMHBTreeStorageId s = B::createStorage(m_db, u"Tree");
    ASSERT_FALSE(s.isNull());
    // A new storage starts with a null tree until setTree() gives it one.
    EXPECT_TRUE(s.openObject()->getTree().isNull());
    KvLmMHBTreeNodePtr top = B::createNode(0, u"top");
    ASSERT_TRUE(B::setTree(s, top));
    // The pointers are compared, so the storage must hand back the very node it was given, not a
    // copy.
    EXPECT_EQ(s.openObject()->getTree().get(), top.get());
    // A node of the base class alone converts to null. dumpTrees() relies on this to tell such
    // nodes apart.
    EXPECT_EQ(KvLmMHBTreeNode::fromBase(KvRxModelTreeBaseNode::createObject().get()).get(),
              nullptr);
    // A null storage id is reported by the return value.
    EXPECT_FALSE(B::setTree(KvLmMHBTreeStorageId(), top));
}

namespace {

// Ids are turned into names so that the dumps of two databases can be compared. The serial is
// tried as an entity, then a model, then a view, and the first that opens wins; "-" is a null id
// and "?" one that opens as none of these.
std::string nameOf(const KvLmLinkId& id, const KvLmDatabaseId& db) {
    if (id.isNull())
        return "-";
    if (KvLmEntityPtr e = KvLmEntityId::fromSerial(id.serial()).openObject())
        return e->getName().toUtf8();
    if (KvLmModelPtr m = KvLmModelId::fromSerial(id.serial()).openObject())
        return m->getName().toUtf8();
    if (KvLmGsViewPtr v = KvLmGsViewId::fromSerial(id.serial()).openObject())
        return v->getName().toUtf8();
    (void)db;
    return "?";
}

// Prints the type code and the result of each getter whatever the type, so a value that comes back
// with another type or content changes the text. Array elements are written recursively in
// brackets.
std::string variantText(const KvRxPropertyVariant& v) {
    std::string out = std::to_string(v.type()) + ":" + v.getString().toUtf8() + "/" +
                      std::to_string(v.getInt64()) + "/" + std::to_string(v.getDouble());
    for (double c : v.getCoordinates())
        out += "," + std::to_string(c);
    for (const KvRxPropertyVariant& e : v.getArray())
        out += "[" + variantText(e) + "]";
    return out;
}

// Nested records follow in braces, so a change in their order or depth shows up as well as a
// change in a value.
std::string recordText(const KvLmModelTreePropertyRecord& r) {
    std::string out = r.name.toUtf8() + "|" + r.localName.toUtf8() + "|" + r.uiPlacement.toUtf8() +
                      "|" + std::to_string(r.weight) + "|" + variantText(r.value);
    for (const KvLmModelTreePropertyRecord& sub : r.subProperties)
        out += "{" + recordText(sub) + "}";
    return out;
}

// The tree storages of a database, in its order.
std::vector<KvLmMHBTreeStoragePtr> storagesOf(const KvLmDatabaseId& db) {
    std::vector<KvLmMHBTreeStoragePtr> out;
    KvLmDatabasePtr d = db.openObject();
    for (KvLmMHBTreeStorageIterator it = d->getMHBTreeStoragesIterator(); !it.done(); it.step())
        out.push_back(it.current().openObject());
    return out;
}

// Calls `visit` for `n` and each node below it, depth first, with its depth counted from `depth`.
void eachNode(const KvRxModelTreeBaseNode* n, int depth,
              const std::function<void(const KvRxModelTreeBaseNode*, int)>& visit) {
    // The node comes before its children. A node with two parents is visited once under each of
    // them, and the recursion ends only because parent links form no cycle.
    visit(n, depth);
    for (int32_t i = 0; i < n->numChildren(); ++i)
        eachNode(n->childAt(i), depth + 1, visit);
}

// Every storage and every node field, ids by the names of their objects.
std::string dumpTrees(const KvLmDatabaseId& db) {
    std::string out;
    for (const KvLmMHBTreeStoragePtr& s : storagesOf(db)) {
        out += "storage '" + s->getName().toUtf8() + "'\n";
        auto line = [&](const KvRxModelTreeBaseNode* n, int depth) {
            out += std::string(size_t(depth) * 2, ' ') + n->getName().toUtf8() + " parents " +
                   std::to_string(n->numParents());
            // Only hierarchy nodes have the extra fields. Other nodes get the word "plain", so one
            // read back as the wrong class makes the dumps differ.
            if (KvLmMHBTreeNodePtr t = KvLmMHBTreeNode::fromBase(n)) {
                out += " kind " + std::to_string(t->getKindCode()) + " flags " +
                       std::to_string(t->getFlags()) + " native " +
                       std::to_string(t->getNativeHandle()) + " model " +
                       nameOf(t->getModelId(), db) + " view " + nameOf(t->getViewId(), db);
                for (const KvLmEntityId& e : t->getEntities())
                    out += " e:" + nameOf(e, db);
                for (const auto& [v, e] : t->getViewEntities())
                    out += " v:" + nameOf(v, db) + "=" + nameOf(e, db);
                // Linked and reference nodes are printed by name and not followed, since they may
                // point anywhere in the tree.
                out += " linked " +
                       (t->getLinkedNode() ? t->getLinkedNode()->getName().toUtf8() : "-");
                out += " reference " +
                       (t->getReferenceNode() ? t->getReferenceNode()->getName().toUtf8() : "-");
            } else {
                out += " plain";
            }
            // Each property gets its own line, indented one space more than its node.
            for (const KvLmModelTreePropertyRecord& r : n->getProperties())
                out += "\n" + std::string(size_t(depth) * 2 + 1, ' ') + recordText(r);
            out += "\n";
        };
        if (KvRxModelTreeBaseNodePtr root = s->getTree())
            eachNode(root.get(), 1, line);
        else
            out += "  no tree\n";
    }
    return out;
}

// EXPECT is used because gtest's ASSERT macros return without a value and cannot stand in a
// function that returns one.
std::vector<uint8_t> bytesOf(const KvLmDatabaseId& db) {
    KvSmartPtr<KvMemoryStream> mem = KvMemoryStream::createNew();
    EXPECT_EQ(db.openObject()->writeStream(mem.get()), 0);
    return mem->bytes();
}

// The code is reset to -1 first, so a value left from an earlier read cannot pass for this one's.
// A caller that gets a database back has to remove it.
KvLmDatabaseId readBytes(const std::vector<uint8_t>& bytes, int32_t& result) {
    KvSmartPtr<KvFlatMemStream> in = KvFlatMemStream::createNew(bytes.data(), bytes.size());
    result = -1;
    return kvLmGetFactory().readStream(in.get(), false, false, &result);
}

// The tag reads as text with the low byte first: 0x48 is H, 0x54 T, 0x52 R and 0x45 E.
constexpr uint32_t kHierarchyTag = 0x45525448; // "HTRE"

} // namespace

TEST_F(KvLmMHBTreeNodeTest, SceneStreamsKeepTheTreesWithEveryNodeField) {
    KvLmMHBTreeStorageId s = B::createStorage(m_db, u"Project");
    B::createStorage(m_db, u"Empty");
    KvLmMHBTreeStorageId nameless = B::createStorage(m_db, u"unnamed");
    nameless.openObject(1)->setName(u""); // the toolkit asks a name to create
    KvLmMHBTreeNodePtr top = B::createNode(0, u"top");
    top->addProperty(B::record(u"File", KvRxPropertyVariant(KvString(u"a.obj")), u"General"));
    KvLmMHBTreeNodePtr storey = B::createNode(1, u"storey", {top.get()});
    storey->setFlags(KvLmMHBTreeNode::kGroupWhenSeveral | KvLmMHBTreeNode::kFlatten);
    storey->setModelId(m_shown);
    storey->setViewId(m_view);
    KvLmMHBTreeNodePtr pair = B::createNode(4, u"pair", {storey.get()});
    pair->setEntities({m_a, m_b});
    // Picks b although a is first in the list, so "v:View=b" in the dump can come only from the
    // stored pair and not from list order.
    pair->setEntityForView(m_view, m_b);
    // All eight bytes differ, so a handle cut to 32 bits or with its bytes swapped would be
    // noticed.
    pair->setNativeHandle(0x1122334455667788ull);
    // The last argument is about 1.00000095, which std::to_string prints as 1.000001. A weight
    // that fell back to 1 would print as 1.000000 and fail the comparison.
    KvLmModelTreePropertyRecord rich =
        B::record(u"Mark", KvRxPropertyVariant(int16_t(-7)), u"Identity", 1.0f + 1e-6f);
    rich.localName = KvString(u"Markierung");
    // The values are chosen to expose narrowing: 1 << 40 does not fit 32 bits, 70000 does not fit
    // 16, and -3 would lose its sign if read as unsigned. The last record has a variant without a
    // value.
    rich.subProperties = {
        B::record(u"Flag", KvRxPropertyVariant(true)),
        B::record(u"Big", KvRxPropertyVariant(int64_t(1) << 40)),
        B::record(u"Small", KvRxPropertyVariant(int8_t(-3))),
        B::record(u"Int", KvRxPropertyVariant(int32_t(70000))),
        B::record(u"Real", KvRxPropertyVariant(2.5)),
        B::record(u"Narrow", KvRxPropertyVariant(KvAnsiString("gr\xC3\xBCn"))),
        B::record(u"Where", KvRxPropertyVariant::ofCode(KvRxPropertyVariant::kPoint3d, {1, 2, 3})),
        B::record(u"List", KvRxPropertyVariant::arrayOf(
                               KvRxPropertyVariant::kInt32,
                               {KvRxPropertyVariant(int32_t(1)), KvRxPropertyVariant(int32_t(2))})),
        B::record(u"None", KvRxPropertyVariant()),
    };
    pair->addProperty(rich);
    KvLmMHBTreeNodePtr ref = B::createNode(3, u"ref", {storey.get()});
    ref->addEntity(m_insert);
    // Two parents make this node appear twice in the dump, each time with "parents 2". If it were
    // read back as two separate nodes, each would show one parent.
    KvLmMHBTreeNodePtr shared = B::createNode(4, u"shared", {storey.get(), top.get()});
    shared->addEntity(m_inBlock);
    // Both links point at nodes that come later in the walk: pair to ref, and ref to shared. The
    // reader therefore has to cope with references to nodes it has not met yet.
    pair->setLinkedNode(ref);
    ref->setReferenceNode(shared);
    // A base class node with just a name, to show that the stream keeps the class of each node.
    KvRxModelTreeBaseNodePtr foreign = KvRxModelTreeBaseNode::createObject();
    foreign->setName(u"foreign");
    ASSERT_EQ(B::addParent(foreign.get(), storey.get()), eOk);
    ASSERT_TRUE(B::setTree(s, top));
    ASSERT_TRUE(B::setTree(nameless, B::createNode(0, u"lonely")));

    const std::vector<uint8_t> bytes = bytesOf(m_db);
    const std::optional<LmStreamCodec::Stream> decoded = LmStreamCodec::decode(bytes);
    ASSERT_TRUE(decoded);
    ASSERT_EQ(decoded->sections.size(), 3u);
    EXPECT_EQ(decoded->sections[1].tag, kHierarchyTag) << "after the scene section";
    int32_t result = -1;
    const KvLmDatabaseId back = readBytes(bytes, result);
    ASSERT_EQ(result, 0);
    // Equal dumps cover names, parents, kinds, flags, links, entities and properties in one
    // comparison; the searches below make sure the dump really contained the interesting parts.
    const std::string before = dumpTrees(m_db), after = dumpTrees(back);
    EXPECT_EQ(before, after);
    EXPECT_NE(after.find("e:a e:b v:View=b"), std::string::npos) << after;
    EXPECT_NE(after.find("Markierung"), std::string::npos);
    EXPECT_NE(after.find("storage 'Empty'\n  no tree"), std::string::npos);
    // The tree's ids name the read database's objects.
    KvLmMHBTreeNodePtr backStorey = KvLmMHBTreeNode::fromBase(
        back.openObject()->getMHBTreeStoragesIterator().current().openObject()->getTree()->childAt(
            0));
    ASSERT_TRUE(backStorey);
    // Names are the same in both databases, so the dump could not tell an id that still points
    // into m_db. This checks the owning database itself.
    EXPECT_EQ(backStorey->getModelId().getDatabase(), back);
    kvLmGetFactory().removeDatabase(back);
}

TEST_F(KvLmMHBTreeNodeTest, TreeSectionsThatMakeNoSenseAreRefused) {
    KvLmMHBTreeStorageId s = B::createStorage(m_db, u"Tree");
    KvLmMHBTreeNodePtr top = B::createNode(0, u"top");
    KvLmMHBTreeNodePtr leaf = B::createNode(4, u"leaf", {top.get()});
    leaf->addEntity(m_a);
    ASSERT_TRUE(B::setTree(s, top));
    const std::vector<uint8_t> good = bytesOf(m_db);
    const LmStreamCodec::Stream stream = *LmStreamCodec::decode(good);
    ASSERT_EQ(stream.sections.size(), 3u);
    using Edit = std::function<void(LmStreamCodec::Stream&)>;
    // Each row damages a good stream in one way and gives the code the reader must answer with.
    // The edits work on decoded sections, which are encoded again before reading.
    const struct {
        const char* what;
        Edit edit;
        int32_t code; // -1: any refusal
    } rows[] = {
        {"before the scene", [](auto& st) { std::swap(st.sections[0], st.sections[1]); }, 85},
        {"twice",
         [](auto& st) {
             // Inserting an element of the same vector is allowed by the standard. The section
             // count is raised along with it, so the refusal is for the repeated section and not
             // for a wrong count.
             st.sections.insert(st.sections.begin() + 1, st.sections[1]);
             ++st.sectionCount;
         },
         85},
        {"one byte short", [](auto& st) { st.sections[1].payload.pop_back(); }, -1},
        {"one byte over", [](auto& st) { st.sections[1].payload.push_back(0); }, 80},
        {"a storage the file does not hold",
         [](auto& st) { std::memset(st.sections[1].payload.data() + 4, 0xEE, 8); }, 82},
        {"no nodes",
         [](auto& st) {
             // The storage id takes bytes 4 to 11 and the node count bytes 12 to 15. Cutting the
             // payload to 16 bytes and clearing the last four leaves a storage whose tree has zero
             // nodes.
             st.sections[1].payload.resize(16);
             std::memset(st.sections[1].payload.data() + 12, 0, 4);
         },
         70},
        {"a child count beyond the section",
         [](auto& st) {
             // The payload ends with the child count of the last node, the leaf. Filling it with
             // 0x7F gives 2139062143 children, far more than the remaining bytes can describe.
             std::memset(st.sections[1].payload.data() + st.sections[1].payload.size() - 4, 0x7F,
                         4);
         },
         -1},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        // Every row starts from a fresh copy, so edits do not add up.
        LmStreamCodec::Stream edited = stream;
        r.edit(edited);
        int32_t result = -1;
        const KvLmDatabaseId id = readBytes(LmStreamCodec::encode(edited), result);
        EXPECT_TRUE(id.isNull());
        if (r.code >= 0)
            EXPECT_EQ(result, r.code);
        else
            EXPECT_NE(result, 0);
    }
    // A stream without the section reads, its storage without a tree.
    LmStreamCodec::Stream old = stream;
    // The section and the count go together, leaving two sections and a stream that is consistent
    // in itself.
    old.sections.erase(old.sections.begin() + 1);
    old.sectionCount = 2;
    int32_t result = -1;
    const KvLmDatabaseId back = readBytes(LmStreamCodec::encode(old), result);
    ASSERT_EQ(result, 0);
    // The storage and its name survive because they are not kept in the removed section; only the
    // tree is gone.
    EXPECT_EQ(dumpTrees(back), "storage 'Tree'\n  no tree\n");
    kvLmGetFactory().removeDatabase(back);

    // A node that owns itself through its linked node is refused, and freed.
    leaf->setLinkedNode(top);
    // Top owns leaf as a child and leaf now owns top through its link. Unlike addParent(),
    // setLinkedNode() lets this through, and so does writing, which leaves the reader to catch it.
    const std::vector<uint8_t> cyclic = bytesOf(m_db);
    // Undone once the bytes are taken, because the two nodes would otherwise keep each other
    // alive.
    leaf->setLinkedNode(KvLmMHBTreeNodePtr());
    EXPECT_TRUE(readBytes(cyclic, result).isNull());
    EXPECT_EQ(result, 70);
}

// The importers' trees, printed as lmtool prints them.
std::string describe(const KvLmDatabaseId& db) {
    // Unlike dumpTrees(), this prints only kind, name, entity count and properties, which is
    // enough to spell out the expected text by hand in the cases below.
    std::string out;
    for (const KvLmMHBTreeStoragePtr& s : storagesOf(db)) {
        out += "storage " + s->getName().toUtf8() + "\n";
        auto line = [&](const KvRxModelTreeBaseNode* n, int depth) {
            KvLmMHBTreeNodePtr t = KvLmMHBTreeNode::fromBase(n);
            out += std::string(size_t(depth) * 2, ' ') + std::to_string(t->getKindCode()) + " " +
                   n->getName().toUtf8() + " " + std::to_string(t->getEntities().size());
            // Values are printed as strings, and those of type 5 also get their number, which
            // gives "Vertices[General]=3". An empty placement leaves "[]".
            for (const KvLmModelTreePropertyRecord& r : n->getProperties())
                out += " " + r.name.toUtf8() + "[" + r.uiPlacement.toUtf8() +
                       "]=" + r.value.getString().toUtf8() +
                       (r.value.type() == 5 ? std::to_string(r.value.getInt32()) : "");
            out += "\n";
        };
        // Depth starts at 0, so the root stands at the margin, the model node at two spaces and
        // the objects at four.
        eachNode(s->getTree().get(), 0, line);
    }
    return out;
}

// This test does not use the database fixture, so it starts and ends the toolkit itself.
TEST(KvLmImportTree, StlAndObjTreesWithAndWithoutProperties) {
    kvLmInitialize();
    const std::string obj = LmTest::tempPath("tree.obj");
    const std::string stl = LmTest::tempPath("tree.stl");
    // Door declares only vertex 4 but its face uses 1, 2 and 4, hence its count of 3. Outline has
    // two l lines and one p line with two points, which gives Polylines 2, Points 2 and no faces.
    // The test writes no none.mtl, so the import has to succeed without it and take Brick from
    // usemtl.
    const std::string objText = "mtllib none.mtl\no Wall\nv 0 0 0\nv 1 0 0\nv 0 1 0\nusemtl Brick\n"
                                "f 1 2 3\ng Door\nv 0 0 1\nf 1 2 4\ng Outline\nl 1 2 3\nl 3 4\n"
                                "p 1 2\n";
    LmTest::writeFile(obj, std::vector<uint8_t>(objText.begin(), objText.end()));
    const std::string stlText = "solid one\nfacet normal 0 0 1\nouter loop\nvertex 0 0 0\n"
                                "vertex 1 0 0\nvertex 0 1 0\nendloop\nendfacet\nendsolid one\n";
    LmTest::writeFile(stl, std::vector<uint8_t>(stlText.begin(), stlText.end()));
    // Keeps what follows the last slash. With no slash, rfind() gives npos, and adding 1 wraps to
    // 0, so the whole path is kept.
    const std::string objName = obj.substr(obj.rfind('/') + 1);
    const std::string stlName = stl.substr(stl.rfind('/') + 1);
    // Drops the four characters of ".obj", as the model node is named without the extension.
    const std::string objModel = objName.substr(0, objName.size() - 4);
    // The expected text must match exactly. Without a tree it is empty, because no storage is
    // created; without properties, objects still carry a ClassName with no placement.
    struct Case {
        const char* name;
        std::string path;
        bool tree, properties;
        std::string expected;
    } cases[] = {
        {"obj, no tree", obj, false, false, ""},
        {"obj, tree", obj, true, false,
         "storage " + objName + "\n0 " + objName + " 0\n  1 " + objModel +
             " 0\n    4 Wall 1 ClassName[]=Object\n    4 Door 1 ClassName[]=Group\n"
             "    4 Outline 1 ClassName[]=Group\n"},
        {"obj, tree with properties", obj, true, true,
         "storage " + objName + "\n0 " + objName + " 0 File[General]=" + obj +
             " Format[General]=OBJ\n  1 " + objModel +
             " 0\n    4 Wall 1 Name[General]=Wall ClassName[General]=Object "
             "Vertices[General]=3 Faces[General]=1 Material[General]=Brick\n"
             "    4 Door 1 Name[General]=Door ClassName[General]=Group Vertices[General]=3 "
             "Faces[General]=1 Material[General]=Brick\n" // usemtl lasts across groups
             // Lines and points: what the entity holds.
             "    4 Outline 1 Name[General]=Outline ClassName[General]=Group Vertices[General]=0 "
             "Faces[General]=0 Material[General]=Brick Polylines[General]=2 Points[General]=2\n"},
        {"stl, tree", stl, true, false,
         "storage " + stlName + "\n0 " + stlName + " 0\n  1 " +
             stlName.substr(0, stlName.size() - 4) + " 0\n    4 one 1 ClassName[]=Solid\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KvLmBaseImportParams params;
        params.setFilePath(KvString::fromUtf8(c.path));
        params.setNeedMHBTree(c.tree);
        params.setNeedCollectPropertiesInMHB(c.properties);
        int32_t result = -1;
        KvLmDatabaseId db = importOrCode(params, &result);
        ASSERT_FALSE(db.isNull()) << result;
        EXPECT_EQ(describe(db), c.expected);
        if (c.tree) {
            // The model node carries the model and groups when there are several children.
            KvLmMHBTreeStorageIterator it = db.openObject()->getMHBTreeStoragesIterator();
            KvLmMHBTreeNodePtr model =
                KvLmMHBTreeNode::fromBase(it.current().openObject()->getTree()->childAt(0));
            // The database's first model must be the one the node refers to.
            EXPECT_EQ(model->getModelId(), db.openObject()->getModelsIterator().current());
            EXPECT_TRUE(model->isGroupWhenSeveral());
        }
        // Removed in each round, so no imported database is left when the toolkit is shut down
        // after the loop.
        kvLmGetFactory().removeDatabase(db);
    }
    std::remove(obj.c_str());
    std::remove(stl.c_str());
    kvLmUninitialize();
}

} // namespace
