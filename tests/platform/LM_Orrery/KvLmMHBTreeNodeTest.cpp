// Hierarchy trees of the toolkit: builder, entity per view, selection sets, visibility through a
// read open, and the trees the STL and OBJ importers build.
#include <LM_Orrery/KvLmMHBTreeNode.h>

#include <LM_Orrery/LM_Orrery.h>

#include "LmTestUtil.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class KvLmMHBTreeNodeTest : public ::testing::Test {
protected:
    void SetUp() override {
        kvLmInitialize();
        m_db = kvLmGetFactory().createDatabase();
        KvLmDatabasePtr db = m_db.openObject(1);
        m_shown = db->createModel(u"Shown");
        m_other = db->createModel(u"Other");
        m_block = db->createBlock(u"Door block");
        KvLmModelPtr shown = m_shown.openObject(1);
        m_a = shown->appendEntity(u"a");
        m_b = shown->appendEntity(u"b");
        m_insert = shown->appendInsert(u"ref", m_block);
        m_inBlock = m_block.openObject(1)->appendEntity(u"leaf");
        m_elsewhere = m_other.openObject(1)->appendEntity(u"c");
        KvLmGsDevicePtr dev = db->createDevice(u"Device").openObject(1);
        m_view = dev->createView(u"View");
        dev->addView(m_view);
        m_view.openObject(1)->addModel(m_shown);
    }
    void TearDown() override {
        kvLmGetFactory().removeDatabase(m_db);
        kvLmUninitialize();
    }
    KvLmDatabaseId m_db;
    KvLmModelId m_shown, m_other;
    KvLmBlockId m_block;
    KvLmEntityId m_a, m_b, m_insert, m_inBlock, m_elsewhere;
    KvLmGsViewId m_view;
};

using B = KvLmMHBTreeBuilder;

TEST_F(KvLmMHBTreeNodeTest, EntityForViewPrefersTheSetOneThenAShownOwner) {
    KvLmMHBTreeNodePtr n = B::createNode(4, u"n");
    n->setEntities({m_elsewhere, m_b, m_a});
    EXPECT_EQ(n->getEntityForView(m_view), m_b); // c's model is not in the view
    n->setEntityForView(m_view, m_a);
    EXPECT_EQ(n->getEntityForView(m_view), m_a);
    EXPECT_TRUE(n->getEntityForView(KvLmGsViewId()).isNull());
    KvLmMHBTreeNodePtr none = B::createNode(4, u"none");
    none->setEntities({m_elsewhere});
    EXPECT_TRUE(none->getEntityForView(m_view).isNull());
}

TEST_F(KvLmMHBTreeNodeTest, SelectionSetCoversDescendantsOnceAndPathsThroughReferences) {
    KvLmMHBTreeNodePtr top = B::createNode(0, u"top");
    KvLmMHBTreeNodePtr group = B::createNode(1, u"group", {top.get()});
    KvLmMHBTreeNodePtr x = B::createNode(4, u"x", {group.get()});
    KvLmMHBTreeNodePtr y = B::createNode(4, u"y", {group.get(), x.get()}); // two parents
    x->setEntities({m_a});
    y->setEntities({m_b, m_a, m_elsewhere});
    KvLmMHBTreeNodePtr ref = B::createNode(3, u"BlockReference", {group.get()});
    ref->setEntities({m_insert});
    KvLmMHBTreeNodePtr leaf = B::createNode(4, u"leaf", {ref.get()});
    leaf->setEntities({m_inBlock});

    KvLmSelectionSetPtr set = group->getSelectionSet(m_view);
    ASSERT_EQ(set->numItems(), 4u);
    EXPECT_EQ(set->items()[0].m_entity, m_a);
    EXPECT_EQ(set->items()[1].m_entity, m_b);
    EXPECT_EQ(set->items()[2].m_entity, m_insert);
    EXPECT_TRUE(set->items()[2].m_path.isEmpty());
    EXPECT_EQ(set->items()[3].m_entity, m_insert);
    EXPECT_EQ(set->items()[3].m_path.entities(), (std::vector<KvLmEntityId>{m_insert, m_inBlock}));

    // The leaf alone, with the reference among its ancestors.
    KvLmSelectionSetPtr viaPath = leaf->getSelectionSet(m_view, {ref, group});
    ASSERT_EQ(viaPath->numItems(), 1u);
    EXPECT_EQ(viaPath->items()[0].m_path.entities().back(), m_inBlock);
    EXPECT_TRUE(leaf->getSelectionSet(m_view)->isEmpty());
    EXPECT_TRUE(group->getSelectionSet(KvLmGsViewId())->isEmpty());
}

TEST_F(KvLmMHBTreeNodeTest, CyclesAreRefusedAndErasedEntitiesSkipped) {
    int32_t result = -1;
    KvLmMHBTreeNodePtr a = B::createNode(1, u"a", {}, &result);
    EXPECT_EQ(result, eOk);
    KvLmMHBTreeNodePtr b = B::createNode(1, u"b", {a.get()}, &result);
    KvLmMHBTreeNodePtr c = B::createNode(4, u"c", {b.get()}, &result);
    EXPECT_EQ(B::addParent(a.get(), c.get()), eInvalidInput);
    B::createNode(4, u"d", {c.get(), c.get()}, &result);
    EXPECT_EQ(result, eDuplicateKey);
    c->setEntities({m_a, m_b});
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
        KvLmModelPtr m = m_shown.openObject(0);
        EXPECT_TRUE(m->isIsolated());
        EXPECT_TRUE(m->isEntityShown(m_a));
        EXPECT_FALSE(m->isEntityShown(m_b));
        m->unisolate(true); // accepted on a read open as well
        EXPECT_FALSE(m->isIsolated());
    }
    ASSERT_EQ(n->hide(m_view, true), 0);
    KvLmModelPtr m = m_shown.openObject(0);
    EXPECT_FALSE(m->isEntityShown(m_a));
    EXPECT_TRUE(m->isEntityShown(m_b));
    m->unhide({m_a}, false, true);
    EXPECT_TRUE(m->isEntityShown(m_a));
}

TEST_F(KvLmMHBTreeNodeTest, StoragesKeepTheirTree) {
    KvLmMHBTreeStorageId s = B::createStorage(m_db, u"Tree");
    ASSERT_FALSE(s.isNull());
    EXPECT_TRUE(s.openObject()->getTree().isNull());
    KvLmMHBTreeNodePtr top = B::createNode(0, u"top");
    ASSERT_TRUE(B::setTree(s, top));
    EXPECT_EQ(s.openObject()->getTree().get(), top.get());
    EXPECT_EQ(KvLmMHBTreeNode::fromBase(KvRxModelTreeBaseNode::createObject().get()).get(),
              nullptr);
    EXPECT_FALSE(B::setTree(KvLmMHBTreeStorageId(), top));
}

// The importers' trees, printed as lmtool prints them.
std::string describe(const KvLmDatabaseId& db) {
    std::string out;
    KvLmDatabasePtr d = db.openObject();
    for (KvLmMHBTreeStorageIterator it = d->getMHBTreeStoragesIterator(); !it.done(); it.step()) {
        KvLmMHBTreeStoragePtr s = it.current().openObject();
        out += "storage " + s->getName().toUtf8() + "\n";
        std::function<void(const KvRxModelTreeBaseNode*, int)> walk =
            [&](const KvRxModelTreeBaseNode* n, int depth) {
                KvLmMHBTreeNodePtr t = KvLmMHBTreeNode::fromBase(n);
                out += std::string(size_t(depth) * 2, ' ') + std::to_string(t->getKindCode()) +
                       " " + n->getName().toUtf8() + " " + std::to_string(t->getEntities().size());
                for (const KvLmModelTreePropertyRecord& r : n->getProperties())
                    out += " " + r.name.toUtf8() + "[" + r.uiPlacement.toUtf8() +
                           "]=" + r.value.getString().toUtf8() +
                           (r.value.type() == 5 ? std::to_string(r.value.getInt32()) : "");
                out += "\n";
                for (int32_t i = 0; i < n->numChildren(); ++i)
                    walk(n->childAt(i), depth + 1);
            };
        walk(s->getTree().get(), 0);
    }
    return out;
}

TEST(KvLmImportTree, StlAndObjTreesWithAndWithoutProperties) {
    kvLmInitialize();
    const std::string obj = LmTest::tempPath("tree.obj");
    const std::string stl = LmTest::tempPath("tree.stl");
    const std::string objText = "mtllib none.mtl\no Wall\nv 0 0 0\nv 1 0 0\nv 0 1 0\nusemtl Brick\n"
                                "f 1 2 3\ng Door\nv 0 0 1\nf 1 2 4\n";
    LmTest::writeFile(obj, std::vector<uint8_t>(objText.begin(), objText.end()));
    const std::string stlText = "solid one\nfacet normal 0 0 1\nouter loop\nvertex 0 0 0\n"
                                "vertex 1 0 0\nvertex 0 1 0\nendloop\nendfacet\nendsolid one\n";
    LmTest::writeFile(stl, std::vector<uint8_t>(stlText.begin(), stlText.end()));
    const std::string objName = obj.substr(obj.rfind('/') + 1);
    const std::string stlName = stl.substr(stl.rfind('/') + 1);
    const std::string objModel = objName.substr(0, objName.size() - 4);
    struct Case {
        const char* name;
        std::string path;
        bool tree, properties;
        std::string expected;
    } cases[] = {
        {"obj, no tree", obj, false, false, ""},
        {"obj, tree", obj, true, false,
         "storage " + objName + "\n0 " + objName + " 0\n  1 " + objModel +
             " 0\n    4 Wall 1 ClassName[]=Object\n    4 Door 1 ClassName[]=Group\n"},
        {"obj, tree with properties", obj, true, true,
         "storage " + objName + "\n0 " + objName + " 0 File[General]=" + obj +
             " Format[General]=OBJ\n  1 " + objModel +
             " 0\n    4 Wall 1 Name[General]=Wall ClassName[General]=Object "
             "Vertices[General]=3 Faces[General]=1 Material[General]=Brick\n"
             "    4 Door 1 Name[General]=Door ClassName[General]=Group Vertices[General]=3 "
             "Faces[General]=1 Material[General]=Brick\n"}, // usemtl lasts across groups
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
        KvLmDatabaseId db = kvLmGetFactory().importFile(params, &result);
        ASSERT_FALSE(db.isNull()) << result;
        EXPECT_EQ(describe(db), c.expected);
        if (c.tree) {
            // The model node carries the model and groups when there are several children.
            KvLmMHBTreeStorageIterator it = db.openObject()->getMHBTreeStoragesIterator();
            KvLmMHBTreeNodePtr model =
                KvLmMHBTreeNode::fromBase(it.current().openObject()->getTree()->childAt(0));
            EXPECT_EQ(model->getModelId(), db.openObject()->getModelsIterator().current());
            EXPECT_TRUE(model->isGroupWhenSeveral());
        }
        kvLmGetFactory().removeDatabase(db);
    }
    std::remove(obj.c_str());
    std::remove(stl.c_str());
    kvLmUninitialize();
}

} // namespace
