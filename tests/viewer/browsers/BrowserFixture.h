// The sample database of the browser tests and a painted view of it.
#pragma once

#include "../viewport/ViewportFixture.h"

#include <LM_Orrery/LM_Orrery.h>

#include <array>

/// Two devices ("Main" with views "Plan" and a nameless one, "Second"), models "Building",
/// "Draggers" and "$Service", a block "Door block" with an entity holding a sub-entity, text
/// styles "Standard" and a nameless one, a palette raster image "logo.png", a solid, a nameless
/// gradient and an image background, a light
/// and a camera, layers and linetypes some of which begin with "$", three nameless materials,
/// byte user data under "ExGsOrreryDevice" (one shorter than 8 bytes) and a tree storage
/// "Project": top > "Storey" (group when several) > 12 walls, 2 doors, 1 window, a
/// "BlockReference" node without entities, a node with two entities, a node with two
/// parents and two nodes that carry a view id ("Plan view" of "Plan", "Other view" of "Other").
class BrowserFixture : public ViewDatabaseFixture {
protected:
    void SetUp() override {
        ViewDatabaseFixture::SetUp();
        KvLmDatabasePtr db = m_db.openObject(1);
        m_model.openObject(1)->setName(u"Building");
        db->createModel(u"Draggers");
        db->createModel(u"$Service");
        m_block = db->createBlock(u"Door block");
        KvLmBlockPtr block = m_block.openObject(1);
        m_blockEntity = block->appendEntity(u"Leaf");
        addPolyline(m_blockEntity);
        KvLmModelPtr model = m_model.openObject(1);
        for (int i = 0; i < 15; ++i) {
            m_walls.push_back(model->appendEntity(KvString::format(u"Part %d", i)));
            addPolyline(m_walls.back());
        }
        m_twin = model->appendEntity(u"Twin");
        addPolyline(m_twin);
        m_insert = model->appendInsert(u"Door", m_block);
        m_light = model->appendLight(u"Lamp");
        m_camera = model->appendCamera(u"Cam");
        db->createLayer(u"0");
        db->createLayer(u"$hidden");
        db->createLinetype(u"Dashed");
        db->createLinetype(u"$internal");
        for (int i = 0; i < 3; ++i) // nameless: named first, the toolkit asks a name to create
            db->createMaterial(KvString::format(u"m%d", i)).openObject(1)->setName(u"");
        db->createTextStyle(u"Standard");
        db->createTextStyle(u"t").openObject(1)->setName(u"");
        {
            KvLmRasterImagePtr image = db->createRasterImage(u"logo").openObject(1);
            image->setSourcePath(u"logo.png");
            image->setPaletteData({0, 0, 0, 255, 255, 255}); // a two-colour palette image
        }
        db->createBackground(u"Sky", 0);
        db->createBackground(u"", 1);
        db->createBackground(u"Photo", 2);
        // A sub-entity nested in the block's entity.
        m_blockEntity.openObject(1)->appendSubEntity(u"Hinge").openAsSubEntity(1)->appendPolyline(
            2, std::array<KvGePoint3d, 2>{KvGePoint3d(0, 0, 0), KvGePoint3d(0, 1, 0)}.data());
        const KvLmRegAppId app = db->registerApp(u"ExGsOrreryDevice");
        const uint8_t handle[8] = {0x2a, 0, 0, 0, 0, 0, 0, 0};
        const uint8_t shortData[3] = {1, 2, 3};
        KvLmByteUserData full(handle, 8), part(shortData, 3);
        m_walls[0].openObject(1)->appendUserData(&full, app);
        m_walls[1].openObject(1)->appendUserData(&part, app);

        KvLmGsDevicePtr dev = db->createDevice(u"Main").openObject(1);
        m_device = dev->getId();
        m_viewId = dev->createView(u"Plan");
        dev->addView(m_viewId);
        m_viewId.openObject(1)->addModel(m_model);
        const KvLmGsViewId nameless = dev->createView(u"");
        dev->addView(nameless);
        KvLmGsDevicePtr second = db->createDevice(u"Second").openObject(1);
        const KvLmGsViewId sv = second->createView(u"Other");
        second->addView(sv);

        using B = KvLmMHBTreeBuilder;
        m_top = B::createNode(0, u"Project file");
        m_storey = B::createNode(1, u"Storey", {m_top.get()});
        m_storey->setModelId(m_model);
        m_storey->setFlags(KvLmMHBTreeNode::kGroupWhenSeveral);
        const struct {
            const char16_t* cls;
            int count;
        } groups[] = {{u"Wall", 12}, {u"Door", 2}, {u"Window", 1}};
        int next = 0;
        for (const auto& g : groups)
            for (int i = 0; i < g.count; ++i) {
                KvLmMHBTreeNodePtr n =
                    B::createNode(4, KvString::format(u"Part %d", next), {m_storey.get()});
                n->addEntity(m_walls[size_t(next++)]);
                n->addProperty(B::record(u"ClassName", KvRxPropertyVariant(KvString(g.cls))));
                m_leaves.push_back(n);
            }
        m_reference = B::createNode(3, u"BlockReference", {m_storey.get()});
        m_twinNode = B::createNode(4, u"Twin", {m_storey.get()});
        m_twinNode->setEntities({m_twin, m_walls[14]});
        m_twinNode->addProperty(
            B::record(u"Name", KvRxPropertyVariant(KvString(u"Twin")), u"General", 1.0f));
        m_twinNode->addProperty(
            B::record(u"Mark", KvRxPropertyVariant(int32_t(7)), u"Identity", 1.0f + 1e-11f));
        m_storey->addProperty(B::record(u"Level", KvRxPropertyVariant(2.5), u"Geometry"));
        // Nodes that stand for one view each.
        m_planNode = B::createNode(2, u"Plan view", {m_top.get()});
        m_planNode->setViewId(m_viewId);
        m_planNode->addEntity(m_light);
        m_otherNode = B::createNode(2, u"Other view", {m_top.get()});
        m_otherNode->setViewId(sv);
        m_storage = B::createStorage(m_db, u"Project");
        B::setTree(m_storage, m_top);
    }
    void addPolyline(const KvLmEntityId& id) {
        const KvGePoint3d pts[2] = {KvGePoint3d(0, 0, 0), KvGePoint3d(1, 1, 0)};
        id.openObject(1)->appendPolyline(2, pts);
    }

    /// A view widget of the "Main" device, painted once.
    KvLmUIBaseView& makeView(const KvString& file = KvString(u"/models/project.obj")) {
        KvLmUIDatabaseInfo info;
        info.setFileName(file);
        info.setSourceKind(KvViewerLoadKind::kImport);
        return paintView(info, m_device, 320, 240);
    }

    KvLmBlockId m_block;
    KvLmEntityId m_blockEntity, m_twin, m_insert, m_light, m_camera;
    std::vector<KvLmEntityId> m_walls;
    KvLmGsDeviceId m_device;
    KvLmGsViewId m_viewId;
    KvLmMHBTreeStorageId m_storage;
    KvLmMHBTreeNodePtr m_top, m_storey, m_reference, m_twinNode, m_planNode, m_otherNode;
    std::vector<KvLmMHBTreeNodePtr> m_leaves;
};

/// The painted view and an explorer of the kind on it.
template <class Explorer>
class ExplorerFixture : public BrowserFixture {
protected:
    void SetUp() override {
        BrowserFixture::SetUp();
        makeView();
        m_host = std::make_unique<QWidget>();
        m_explorer = new Explorer(m_host.get());
        m_explorer->setView(m_view.get());
    }
    void TearDown() override {
        m_host.reset();
        BrowserFixture::TearDown();
    }

    std::unique_ptr<QWidget> m_host; // the explorer's parent, as the dock panel's widget
    Explorer* m_explorer = nullptr;
};
