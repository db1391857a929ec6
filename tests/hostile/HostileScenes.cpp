// Scene streams for the hostile suite.
#include "HostileScenes.h"

#include "HostileSuite.h"
#include "LmStore.h"
#include "LmTestUtil.h"

#include <LM_Orrery/LM_Orrery.h>

#include <gtest/gtest.h>

namespace Hostile {

namespace C = LmStreamCodec;
namespace K = LmStore;

namespace {

// Writes the database to `path` and removes it.
void writeAndDrop(KvLmDatabaseId id, const std::string& path) {
    // ASSERT_EQ returns from this helper alone: after a failed write the database stays in the
    // factory and writeBuiltScene still goes on to kvLmUninitialize. The failure stops the case
    // later, at the HasFatalFailure check behind its generator.
    ASSERT_EQ(id.openObject()->writeFile(KvString::fromUtf8(path)), 0) << path;
    kvLmGetFactory().removeDatabase(id);
}

// A database with a model "Model" holding one triangle and a device whose view shows it.
KvLmDatabaseId sceneWithView(KvLmGsViewId* viewOut = nullptr) {
    KvLmDatabaseId id = kvLmGetFactory().createDatabase();
    KvLmDatabasePtr db = id.openObject(1);
    KvLmModelId model = db->createModel(u"Model", 0, true);
    const KvGePoint3d p3[] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}};
    const int32_t faces[] = {3, 0, 1, 2};
    // The face list is a corner count followed by that many point indices, so one triangle takes
    // four integers: 3, then 0, 1, 2.
    model.openObject(1)->appendEntity(u"t").openObject(1)->appendShell(3, p3, 4, faces);
    KvLmGsDevicePtr device = db->createDevice(u"Device").openObject(1);
    const KvLmGsViewId view = device->createView(u"View");
    device->addView(view);
    view.openObject(1)->addModel(model);
    device->setActiveView(view);
    device->setActive();
    if (viewOut)
        *viewOut = view;
    return id;
}

// Writes to `path` the scene sceneWithView makes, once `build` (if any) has added to it; the
// toolkit is initialised for the while.
void writeBuiltScene(const std::string& path,
                     const std::function<void(KvLmDatabaseId id, KvLmGsViewId view)>& build) {
    // Ids and databases are used between this call and kvLmUninitialize, so `build` must not keep
    // any of them for later. Each writer opens and closes the toolkit for itself, which lets a
    // generator call several in a row.
    kvLmInitialize();
    KvLmGsViewId view;
    const KvLmDatabaseId id = sceneWithView(&view);
    if (build)
        build(id, view);
    writeAndDrop(id, path);
    kvLmUninitialize();
}

// Stores the hierarchy tree below `top` in a new storage `name` of the scene.
void storeTree(KvLmDatabaseId id, const char16_t* name, const KvLmMHBTreeNodePtr& top) {
    // The storage belongs to the scene's database, so the tree has to be stored before
    // writeAndDrop runs. That holds for callers that do it inside their `build` function.
    const KvLmMHBTreeStorageId storage = KvLmMHBTreeBuilder::createStorage(id, name);
    ASSERT_TRUE(KvLmMHBTreeBuilder::setTree(storage, KvRxModelTreeBaseNodePtr(top.get())));
}

} // namespace

// Works in two passes: the toolkit writes a valid file, then the codec decodes its bytes, hands
// the tree to `patch` and writes the file again. The second pass comes after kvLmUninitialize and
// needs no live database.
void writeScene(const std::string& path, const std::function<void(C::Node& root)>& patch) {
    writeBuiltScene(path, nullptr);
    if (!patch)
        return;
    std::optional<C::Stream> s = C::decode(readBytes(path));
    ASSERT_TRUE(s) << path;
    // Sections with another tag go back as they were decoded. `patch` runs once for each tree
    // section, on a decoded copy that replaces the payload when it returns.
    for (C::Section& sec : s->sections) {
        if (sec.tag != C::kTree)
            continue;
        std::optional<C::Node> root = C::decodeTree(sec.payload);
        ASSERT_TRUE(root) << path;
        patch(*root);
        sec.payload = C::encodeTree(*root);
    }
    writeBytes(path, C::encode(*s));
}

std::string writeRepeatedModelScene(const std::string& path, int times) {
    writeScene(path, [&](C::Node& root) {
        C::Node* model = root.find(uint8_t(K::Kind::kModel));
        C::Node* view = root.find(uint8_t(K::Kind::kView));
        // On a failure this leaves the lambda, not writeScene, which then encodes the tree without
        // the repeated list.
        ASSERT_TRUE(model && view && view->prop(K::kModels));
        // The new list replaces the one the toolkit wrote. With `times` 3 and a model serial of 17
        // it holds 17, 17, 17; with 0 it is empty.
        view->prop(K::kModels)->value =
            C::list(std::vector<uint64_t>(size_t(times), model->serial));
    });
    return path;
}

std::string writeFanOutScene(const std::string& path, int levels, int fanOut) {
    writeBuiltScene(path, [&](KvLmDatabaseId id, KvLmGsViewId) {
        KvLmDatabasePtr db = id.openObject(1);
        // The number of blocks follows `levels`, while the insertions met on expanding them
        // multiply by `fanOut` from level to level, so a small file stands for a huge drawing.
        const KvLmBlockId top = LmTest::appendFanOutBlocks(*db, levels, fanOut);
        // sceneWithView makes a single model, so the iterator's first item is the one the view
        // shows.
        db->getModelsIterator().current().openObject(1)->appendInsert(u"top", top);
    });
    return path;
}

std::string writeHierarchyChain(const std::string& path, int depth) {
    writeBuiltScene(path, [&](KvLmDatabaseId id, KvLmGsViewId) {
        // Deepest first: each link then walks the ancestors of a node that has none yet.
        KvLmMHBTreeNodePtr below;
        // With `depth` 3 the loop makes n2, then n1 as its parent, then n0 as the parent of n1,
        // and `below` ends as the top node n0. Built from the top, 1000 nodes would cost about
        // 500,000 ancestor steps. `depth` must be at least 1, or no top node exists.
        for (int i = depth - 1; i >= 0; --i) {
            std::vector<KvRxModelTreeBaseNode*> none;
            KvLmMHBTreeNodePtr n =
                KvLmMHBTreeBuilder::createNode(i == 0 ? 0 : 1, KvString::format(u"n%d", i), none);
            if (below)
                KvLmMHBTreeBuilder::addParent(below.get(), n.get());
            below = n;
        }
        storeTree(id, u"Chain", below);
    });
    return path;
}

std::string writeHierarchyLadder(const std::string& path, int levels) {
    writeBuiltScene(path, [&](KvLmDatabaseId id, KvLmGsViewId) {
        // The triangle's entity, the one thing the scene's model holds; both nodes of the last
        // level refer to it.
        const KvLmEntityId entity = id.openObject()
                                        ->getModelsIterator()
                                        .current()
                                        .openObject()
                                        ->getEntitiesIterator()
                                        .current();
        KvLmMHBTreeNodePtr top = KvLmMHBTreeBuilder::createNode(0, u"top");
        std::vector<KvLmMHBTreeNodePtr> above{top};
        // With `levels` 3 this makes l0_0 to l2_1, six nodes besides `top`, and eight paths down
        // to the last level. At 30 levels, 60 nodes already give 2^30 paths, over a billion, so a
        // reader that walks paths instead of nodes does not finish.
        for (int level = 0; level < levels; ++level) {
            std::vector<KvLmMHBTreeNodePtr> here;
            for (int k = 0; k < 2; ++k) {
                std::vector<KvRxModelTreeBaseNode*> parents;
                // The parents are passed as raw pointers; `above` holds the owning ones until both
                // nodes of this level are made. At level 0 it contains just `top`.
                for (const KvLmMHBTreeNodePtr& p : above)
                    parents.push_back(p.get());
                KvLmMHBTreeNodePtr n = KvLmMHBTreeBuilder::createNode(
                    level + 1 == levels ? 4 : 1, KvString::format(u"l%d_%d", level, k), parents);
                if (level + 1 == levels)
                    n->setEntities({entity});
                here.push_back(n);
            }
            // Replaced after the inner loop, so the two nodes of a level never become each other's
            // parents.
            above = std::move(here);
        }
        storeTree(id, u"Ladder", top);
    });
    return path;
}

std::string writeHierarchyWrongKind(const std::string& path) {
    writeBuiltScene(path, [&](KvLmDatabaseId id, KvLmGsViewId view) {
        KvLmMHBTreeNodePtr top = KvLmMHBTreeBuilder::createNode(0, u"top");
        KvLmMHBTreeNodePtr node = KvLmMHBTreeBuilder::createNode(1, u"wrong", {top.get()});
        // Rewraps the view's serial as a model id. The id has the right type for the call and
        // names an object that exists, so the mismatch shows when a reader looks at the object's
        // kind.
        node->setModelId(KvLmModelId::fromSerial(view.serial()));
        storeTree(id, u"Tree", top);
    });
    return path;
}

std::string writeLargeScene(const std::string& path, int triangles) {
    writeBuiltScene(path, [&](KvLmDatabaseId id, KvLmGsViewId) {
        KvLmModelPtr model = id.openObject()->getModelsIterator().current().openObject(1);
        constexpr int kPerShell = 10000;
        // 25000 triangles become the entities s0, s10000 and s20000, the last with 5000 triangles.
        // A full shell has 30000 points and 40000 face integers.
        for (int first = 0; first < triangles; first += kPerShell) {
            const int n = std::min(kPerShell, triangles - first);
            std::vector<KvGePoint3d> points;
            std::vector<int32_t> faces;
            for (int t = 0; t < n; ++t) {
                // Counts on across shells, so the row continues where the previous entity ended.
                const double x = first + t;
                points.insert(points.end(), {{x, 0, 0}, {x + 1, 0, 0}, {x, 1, 0}});
                // Triangles share no points, and indices start again at 0 in each shell: triangle
                // 2 of a shell uses points 6, 7 and 8.
                faces.insert(faces.end(), {3, 3 * t, 3 * t + 1, 3 * t + 2});
            }
            model->appendEntity(KvString::format(u"s%d", first))
                .openObject(1)
                ->appendShell(int32_t(points.size()), points.data(), int32_t(faces.size()),
                              faces.data());
        }
    });
    return path;
}

std::vector<Run> kvpagesEveryKind(const std::string& file) {
    // `file` may still hold a placeholder such as {dir}, as runOne fills in the arguments later.
    // Without a kind argument, kvpages must print at least a database and a selection page.
    std::vector<Run> runs = {{"kvpages", {file}, 0, {"page\tdatabase\t", "page\tselection\t"}}};
    for (const char* kind : {"entity", "geometry", "face", "edge", "vertex", "shelltoolkit"})
        runs.push_back({"kvpages", {file, kind}, 0, {std::string("page\t")}});
    runs.push_back({"kvpages", {file, "collide"}, 0, {"title\tResults"}});
    return runs;
}

} // namespace Hostile
