// KvLmUIOrreryObjectExplorer: filling, lazy expansion by category, announcing and selecting.
#include <ViewerBrowserPanels/KvLmUIOrreryObjectExplorer.h>

#include "KvLmUIPanelsShared.h"

#include <ViewerBrowserPanels/KvLmUIMHBObjectTreeExplorer.h>
#include <ViewerProperties/KvLmUIPropertyFactory.h>
#include <ViewerShellBase/KvLmUIPrompts.h>
#include <ViewerViewport/KvLmUIBaseView.h>

#include <LM_Orrery/KvLmDatabase.h>
#include <LM_Orrery/KvLmEntity.h>
#include <LM_Orrery/KvLmGeometry.h>
#include <LM_Orrery/KvLmGs.h>
#include <LM_Orrery/KvLmModel.h>
#include <LM_OrreryTools/KvLmExtendedView.h>

#include <QGuiApplication>
#include <QMenu>

#include <algorithm>
#include <functional>

namespace {
using KvLmUIPanelsShared::toQ;
// Only the first character counts: "$Grid" gives true, "A$1" gives false. The empty check comes
// first because s[0] needs at least one character. listedModel is stricter and turns away a "$" at
// any position.
bool dollar(const KvString& s) {
    return !s.isEmpty() && s[0] == u'$';
}
// The models the explorer lists: all but the draggers' and those with a "$" in their name.
bool listedModel(const KvLmModelPtr& model) {
    // A negative find result means the name holds no "$" at all, so both "$Tmp" and "A$1" are
    // refused. A null pointer gives false, which lets callers pass the result of openObject(0)
    // straight in. addFolders counts with this test and expandModelsFolder lists with it, so a
    // change here keeps the folder's number and its children in step.
    return model && model->getName() != KvString(u"Draggers") && model->getName().find(u'$') < 0;
}
// Builds labels such as Layer<Walls>, or Entity<0> when the name came from a Namer.
QString caption(const char* word, const QString& name) {
    return QString::fromLatin1(word) + QLatin1Char('<') + name + QLatin1Char('>');
}
// Running numbers for nameless objects of one listing.
struct Namer {
    // Advances only when a name is empty, so the names "", "Wall", "" come out as 0, Wall, 1. A
    // new Namer is made per listing, which makes the numbers unique among the nameless children of
    // one walk and not across the tree; they are labels only, and lookups go by id.
    int counter = 0;
    QString operator()(const KvString& name) {
        return name.isEmpty() ? QStringLiteral("%1").arg(counter++) : toQ(name);
    }
};
// Serves as the NameOf argument of addFolderItems for object types that have getName(). Raster
// images pass a lambda there instead, because they are listed by their source path.
template <class Ptr>
KvString nameOfObject(const Ptr& object) {
    return object->getName();
}
// Lists the objects of one category folder: each opened for one step, nameless ones numbered
// in order, names beginning with "$" left out where the category asks for it.
template <class Iterator, class NameOf, class Id>
void addFolderItems(KvLmUIBaseObjectExplorer* explorer, QTreeWidgetItem* folder, Iterator it,
                    BrowserItemType kind, const char* word, const QIcon& icon, bool skipDollar,
                    NameOf nameOf,
                    QTreeWidgetItem* (KvLmUIBaseObjectExplorer::*create)(QTreeWidgetItem*,
                                                                         const Id&, BrowserItemType,
                                                                         const QString&, int)) {
    // The creating method arrives as a pointer to a member of the base class, which is what lets
    // one loop serve item types whose ids have different types. The item is given the id, not the
    // opened object, so the object is let go at the end of its round and has to be opened again by
    // whoever needs it later.
    Namer name;
    for (; !it.done(); it.step()) {
        const auto object = it.current().openObject(0);
        // An id that no longer opens is passed over before anything is created or numbered, so it
        // leaves no gap in the running numbers.
        if (!object)
            continue;
        const KvString objectName = nameOf(object);
        if (skipDollar && dollar(objectName))
            continue;
        (explorer->*create)(folder, it.current(), kind, caption(word, name(objectName)), 0)
            ->setIcon(0, icon);
    }
}
namespace Ico {
// The values are positions in m_icons, so they have to match the order in which that container is
// filled. A new entry put in the middle shifts all the later ones; for example Model is 3 only
// because Entity, Db and Geom stand before it.
enum : int {
    Entity = 0,
    Db,
    Geom,
    Model,
    ModelFold,
    Device,
    View,
    Material,
    MaterialsFold,
    Light,
    Linetype,
    Linetypes,
    TxtStyle,
    TxtStylesFold,
    Image,
    ImagesFold,
    Block,
    Layer,
    Layers,
    Background,
    BackgroundsFold
};
} // namespace Ico
} // namespace

KvLmUIOrreryObjectExplorer::KvLmUIOrreryObjectExplorer(QWidget* parent)
    : KvLmUIBaseObjectExplorer(parent) {
    // Qt needs the type registered under this name before it can carry the collision results
    // through a queued signal, where the arguments are stored and delivered later.
    qRegisterMetaType<KvLmCollidedResultPtr>("KvLmCollidedResultPtr");
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    // These two connections drive the panel: a change of the current item announces it and selects
    // it in the view, and an expansion creates the children on demand. Code that moves the current
    // item by itself therefore blocks signals around the move, while code that relies on expansion
    // to fill an item has to leave them on.
    connect(this, &QTreeWidget::currentItemChanged, this,
            &KvLmUIOrreryObjectExplorer::browserItemChanged);
    connect(this, &QTreeWidget::itemExpanded, this,
            &KvLmUIOrreryObjectExplorer::browserItemExpanded);
    // Without this policy Qt does not emit customContextMenuRequested, and createContextMenu would
    // not be reached by a right click.
    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &QWidget::customContextMenuRequested, this,
            &KvLmUIOrreryObjectExplorer::createContextMenu);
}

KvLmUIOrreryObjectExplorer::~KvLmUIOrreryObjectExplorer() = default;

QString KvLmUIOrreryObjectExplorer::geometryTypeName(int type) {
    return KvLmUIMHBObjectTreeExplorer::geometryTypeName(type);
}

// Returns true only when the walk reaches its last step, since filled is set there. With no view
// nothing is touched; with a null id the old tree is already gone by the time false is returned,
// so this call can also serve to empty the explorer.
bool KvLmUIOrreryObjectExplorer::fillFromDatabase(KvLmDatabaseId id) {
    if (!m_view)
        return false;
    bool filled = false;
    guarded("fill the scene tree", [&] {
        // The view's list and the records are let go before clear() deletes the items, because
        // both are tied to those items. The three item pointers are reset right after for the same
        // reason: the reveal and delete methods test them for null to learn whether a folder
        // exists.
        m_view->clearSelectedTreeItems();
        unhighlightSelection(KvLmSelectionSetPtr());
        deleteItemRecords();
        clear();
        m_rootItem = m_modelsFolderItem = m_blocksFolderItem = nullptr;
        if (id.isNull())
            return;
        emit enableOrreryPropertiesTabSg(true);
        // Has to be set before the root is expanded below: setExpanded raises itemExpanded, which
        // leads through expandItem to addFolders, and that opens m_databaseId to count and create
        // the category folders.
        m_databaseId = id;
        m_empty = false;
        m_rootItem =
            createDatabaseItem(nullptr, id, KvBrowserItem::kDatabase, QStringLiteral("Database"));
        selectTreeItem(m_rootItem, true, 0, true);
        m_rootItem->setIcon(0, m_icons[Ico::Db]);
        m_rootItem->setExpanded(true);
        emit dbChangedSg(m_databaseId, m_view->databaseInfo().fileName());
        // The root shown selected is the current item too: the properties panel shows the
        // database's page from the first frame.
        makeRootCurrent();
        filled = true;
    });
    return filled;
}

// The two folder pointers are dropped before the base class clears, so that revealEntity,
// expandedBlock and addEntityItemSl find null and return early instead of using an item of the
// former tree.
void KvLmUIOrreryObjectExplorer::clearExplorer() {
    m_modelsFolderItem = m_blocksFolderItem = nullptr;
    KvLmUIBaseObjectExplorer::clearExplorer();
}

// Gives the handle kept in the object's user data under the registered application name, or -1
// when the object or database is null or the database does not open. Callers test for a negative
// value before they cast to unsigned, where -1 would turn into a huge number.
int64_t KvLmUIOrreryObjectExplorer::nativeHandleOf(const KvLmObject* object,
                                                   const KvLmDatabaseId& db) {
    if (!object || db.isNull())
        return -1;
    KvLmDatabasePtr d = db.openObject(0);
    if (!d)
        return -1;
    return KvLmUIPropertyFactory::userDataHandle(object, d->registerApp(u"ExGsOrreryDevice"));
}

// Says whether the object behind an item is gone, judged by whether its id still opens. The
// record's kind decides which id is asked. Folders fall to the default and never count as stale,
// and neither does an item without a record; this is what stops the upward walk in removeStaleItem
// at a folder.
bool KvLmUIOrreryObjectExplorer::isStaleItem(const QTreeWidgetItem* item) {
    BrowserItemData* d = itemData(item);
    if (!d)
        return false;
    using namespace KvBrowserItem;
    switch (d->kind) {
    case kDatabase:
        return d->databaseId.isNull() || !d->databaseId.openObject(0);
    case kDevice:
        return d->deviceId.isNull() || !d->deviceId.openObject(0);
    case kView:
        return d->viewId.isNull() || !d->viewId.openObject(0);
    case kMaterial:
        return d->materialId.isNull() || !d->materialId.openObject(0);
    case kLinetype:
        return d->linetypeId.isNull() || !d->linetypeId.openObject(0);
    case kTextStyle:
        return d->textStyleId.isNull() || !d->textStyleId.openObject(0);
    case kModel:
        return d->modelId.isNull() || !d->modelId.openObject(0);
    case kRasterImage:
        return d->rasterImageId.isNull() || !d->rasterImageId.openObject(0);
    case kBlock:
        return d->blockId.isNull() || !d->blockId.openObject(0);
    case kLayer:
        return d->layerId.isNull() || !d->layerId.openObject(0);
    case kEntity: {
        if (d->entityId.isNull())
            return true;
        // The id has to be opened by the call that fits its type. A camera is not opened at all:
        // while its id is not null and still answers as a camera, the item counts as live.
        switch (d->entityId.getType()) {
        case KvLmEntityId::kEntity:
            return !d->entityId.openObject(0);
        case KvLmEntityId::kInsert:
            return !d->entityId.openObjectAsInsert(0);
        case KvLmEntityId::kLight:
            return !d->entityId.openObjectAsLight(0);
        case KvLmEntityId::kCamera:
            return false;
        default:
            return true; // erased: the id answers no type any more
        }
    }
    // A geometry record carries its id in geometryId or, for a sub-entity, in subEntityId. The
    // item is stale when both are null; otherwise the one that is set is opened, with geometryId
    // taken first.
    case kGeometry:
        if (d->geometryId.isNull() && d->subEntityId.isNull())
            return true;
        return !(d->geometryId.isNull() ? d->subEntityId : d->geometryId).openObject(0);
    case kBackground:
        return d->backgroundId.isNull() || !d->backgroundId.openObject(0);
    default:
        return false;
    }
}

// Deletes the item if its object is gone, then tests the parent, and so on up to the first live
// item or folder. If a model was erased, its entity's item goes, then the model's item, and the
// walk ends at the Models folder. A live item is left alone, so callers must change the database
// first. The item pointer and its record must not be used after this call.
void KvLmUIOrreryObjectExplorer::removeStaleItem(QTreeWidgetItem* item) {
    // Deleting the current item makes Qt choose another one, which would run browserItemChanged in
    // the middle of the removal. The block at the end is lifted without regard to an earlier
    // state, so this method should be called outside any other stretch with blocked signals.
    blockSignals(true);
    while (item && isStaleItem(item)) {
        // The parent is read while the item still exists, since the loop continues from it after
        // the delete.
        QTreeWidgetItem* parent = item->parent();
        // The view's list of selected items holds bare pointers, so the item leaves that list
        // before it is deleted.
        if (m_view)
            m_view->removeSelectedTreeItem(item);
        freeRecords(item);
        if (item == m_rootItem)
            m_rootItem = nullptr;
        if (item == m_modelsFolderItem)
            m_modelsFolderItem = nullptr;
        if (item == m_blocksFolderItem)
            m_blocksFolderItem = nullptr;
        delete item;
        item = parent;
    }
    blockSignals(false);
}

// ---- expansion --------------------------------------------------------------------------------

void KvLmUIOrreryObjectExplorer::browserItemExpanded(QTreeWidgetItem* current) {
    // Slot for the expansion signal, also called directly by expandedChild, expandedBlock and
    // deleteGeometryItem. Repeated calls are cheap because expandItem returns as soon as the
    // children exist.
    guarded(
        "expand the item", [&] { expandItem(current); });
}

// Creates the category folders below the root, with their counts but without their contents; those
// come when a folder is expanded. A database that does not open raises the toolkit's error, which
// leaves through the guarded call around the expansion.
void KvLmUIOrreryObjectExplorer::addFolders(QTreeWidgetItem* root) {
    KvLmDatabasePtr db = m_databaseId.openObject(0);
    if (!db)
        KvLmBaseIObjectPtr::kvLmThrow();
    int models = 0;
    // The folder counts the models it lists.
    for (KvLmModelIterator it = db->getModelsIterator(); !it.done(); it.step())
        if (listedModel(it.current().openObject(0)))
            ++models;
    int linetypes = 0;
    // Counts by the rule that addFolderItems applies to linetypes, leaving out ids that do not
    // open and names beginning with "$", so that a folder whose linetypes would all be skipped is
    // not created.
    for (KvLmLinetypeIterator it = db->getLinetypesIterator(); !it.done(); it.step())
        if (KvLmLinetypePtr l = it.current().openObject(0); l && !dollar(l->getName()))
            ++linetypes;
    // The order of the rows is the order of the folders in the tree. Kind is what expandItem later
    // switches on, and icon is a position in m_icons.
    const struct {
        const char* text;
        int kind;
        size_t count;
        int icon;
    } rows[] = {
        {"Devices", KvBrowserItem::kDevicesFolder, db->getDevicesIterator().count(), Ico::Device},
        {"Models", KvBrowserItem::kModelsFolder, size_t(models), Ico::ModelFold},
        {"Blocks", KvBrowserItem::kBlocksFolder, db->getBlocksIterator().count(), Ico::ModelFold},
        {"Linetypes", KvBrowserItem::kLinetypesFolder, size_t(linetypes), Ico::Linetypes},
        {"TextStyles", KvBrowserItem::kTextStylesFolder, db->getTextStylesIterator().count(),
         Ico::TxtStylesFold},
        {"Raster images", KvBrowserItem::kRasterImagesFolder, db->getRasterImagesIterator().count(),
         Ico::ImagesFold},
        {"Layers", KvBrowserItem::kLayersFolder, db->getLayersIterator().count(), Ico::Layers},
        {"Materials", KvBrowserItem::kMaterialsFolder, db->getMaterialsIterator().count(),
         Ico::MaterialsFold},
        {"Backgrounds", KvBrowserItem::kBackgroundsFolder, db->getBackgroundsIterator().count(),
         Ico::BackgroundsFold},
    };
    for (const auto& r : rows) {
        // An empty category gets no folder. A database without a listed model therefore leaves
        // m_modelsFolderItem null, and likewise for blocks, which is why the users of these
        // pointers test them first.
        if (r.count == 0)
            continue;
        auto* d = new BrowserItemData;
        d->kind = r.kind;
        // Kept as a number because the folder has no children yet. browserItemChanged sends it
        // with the folder's signal, so the properties panel can show a count before the folder was
        // ever expanded.
        d->childCount = int(r.count);
        QTreeWidgetItem* folder = createTreeItem(root, d, QString::fromLatin1(r.text));
        folder->setIcon(0, m_icons[size_t(r.icon)]);
        selectTreeItem(folder, false, 0, true);
        // Qt draws no expander for an item without children. Forcing the indicator gives the user
        // something to open, and opening it is what creates the children.
        folder->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
        // Only the models and blocks folders are remembered, because their records hold the maps
        // from model or block id to item that lead from a picked object back to the tree.
        if (r.kind == KvBrowserItem::kModelsFolder)
            m_modelsFolderItem = folder;
        if (r.kind == KvBrowserItem::kBlocksFolder)
            m_blocksFolderItem = folder;
    }
}

// Fills one level of the tree on demand. Kinds without a case, such as layers or materials, have
// nothing below them and fall through to the default.
void KvLmUIOrreryObjectExplorer::expandItem(QTreeWidgetItem* item) {
    BrowserItemData* d = itemData(item);
    if (!d || d->childrenCreated)
        return;
    // Set before the work starts, so an expansion signal raised while the children are being made
    // does not list them a second time. The direct calls of browserItemExpanded rely on this flag
    // too.
    d->childrenCreated = true;
    using namespace KvBrowserItem;
    KvLmDatabasePtr db = m_databaseId.isNull() ? KvLmDatabasePtr() : m_databaseId.openObject(0);
    switch (d->kind) {
    case kDatabase:
        addFolders(item);
        break;
    case kDevicesFolder:
        expandDevicesFolder(item, db);
        break;
    case kDevice:
        expandDevice(item, d);
        break;
    case kModelsFolder:
        expandModelsFolder(item, d, db);
        break;
    case kModel:
        expandModel(item, d);
        break;
    case kBlocksFolder:
        expandBlocksFolder(item, d, db);
        break;
    case kBlock:
        expandBlock(item, d);
        break;
    case kLinetypesFolder:
        // The boolean asks for names beginning with "$" to be left out. Linetypes, text styles,
        // layers and materials ask for it, raster images and backgrounds do not.
        addFolderItems(this, item, db->getLinetypesIterator(), kLinetype, "Linetype",
                       m_icons[Ico::Linetype], true, nameOfObject<KvLmLinetypePtr>,
                       &KvLmUIBaseObjectExplorer::createLinetypeItem);
        break;
    case kTextStylesFolder:
        addFolderItems(this, item, db->getTextStylesIterator(), kTextStyle, "TextStyle",
                       m_icons[Ico::TxtStyle], true, nameOfObject<KvLmTextStylePtr>,
                       &KvLmUIBaseObjectExplorer::createTextStyleItem);
        break;
    case kRasterImagesFolder:
        // An image is labelled by its source path, and one with an empty path gets a running
        // number like any other nameless object.
        addFolderItems(
            this, item, db->getRasterImagesIterator(), kRasterImage, "Raster image",
            m_icons[Ico::Image], false,
            [](const KvLmRasterImagePtr& r) { return KvString(r->getSourcePath()); },
            &KvLmUIBaseObjectExplorer::createRasterImageItem);
        break;
    case kLayersFolder:
        addFolderItems(this, item, db->getLayersIterator(), kLayer, "Layer", m_icons[Ico::Layer],
                       true, nameOfObject<KvLmLayerPtr>,
                       &KvLmUIBaseObjectExplorer::createLayerItem);
        break;
    case kMaterialsFolder:
        addFolderItems(this, item, db->getMaterialsIterator(), kMaterial, "Material",
                       m_icons[Ico::Material], true, nameOfObject<KvLmMaterialPtr>,
                       &KvLmUIBaseObjectExplorer::createMaterialItem);
        break;
    case kBackgroundsFolder:
        addFolderItems(this, item, db->getBackgroundsIterator(), kBackground, "Background",
                       m_icons[Ico::Background], false, nameOfObject<KvLmGsViewBackgroundPtr>,
                       &KvLmUIBaseObjectExplorer::createBackgroundItem);
        break;
    case kEntity:
        expandEntity(item, d);
        break;
    case kGeometry:
        expandGeometry(item, d);
        break;
    default:
        break;
    }
}

// The devices of the database, each with a child indicator when it has views.
void KvLmUIOrreryObjectExplorer::expandDevicesFolder(QTreeWidgetItem* item,
                                                     const KvLmDatabasePtr& db) {
    using namespace KvBrowserItem;
    // Device names are not filtered for "$", in line with the plain iterator count that addFolders
    // uses for this folder.
    Namer name;
    for (KvLmGsDeviceIterator it = db->getDevicesIterator(); !it.done(); it.step()) {
        KvLmGsDevicePtr dev = it.current().openObject(0);
        if (!dev)
            continue;
        QTreeWidgetItem* c =
            createDeviceItem(item, it.current(), kDevice, caption("Device", name(dev->getName())));
        c->setIcon(0, m_icons[Ico::Device]);
        if (dev->numViews() > 0)
            c->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
    }
}

// A device's views, but those named with a "$".
void KvLmUIOrreryObjectExplorer::expandDevice(QTreeWidgetItem* item, BrowserItemData* d) {
    using namespace KvBrowserItem;
    // The device may have been erased since its item was made. In that case the item is taken away
    // and the method returns at once, because removeStaleItem has deleted the item. The other
    // expand methods below follow the same pattern.
    KvLmGsDevicePtr dev = d->deviceId.openObject(0);
    if (!dev) {
        removeStaleItem(item);
        return;
    }
    for (int32_t i = 0; i < dev->numViews(); ++i) {
        const KvLmGsViewId v = dev->viewAt(i);
        KvLmGsViewPtr view = v.isNull() ? KvLmGsViewPtr() : v.openObject(0);
        if (!view || dollar(view->getName()))
            continue;
        // A nameless view is numbered by its position in the device, not by a Namer. Views named
        // "", "$aux" and "" appear as View<0> and View<2>, where a Namer would have given 0 and 1,
        // so the number always matches the index for viewAt.
        const QString name =
            view->getName().isEmpty() ? QStringLiteral("%1").arg(i) : toQ(view->getName());
        createViewItem(item, v, kView, caption("View", name))->setIcon(0, m_icons[Ico::View]);
    }
}

// The listed models, each expandable when it holds entities.
void KvLmUIOrreryObjectExplorer::expandModelsFolder(QTreeWidgetItem* item, BrowserItemData* d,
                                                    const KvLmDatabasePtr& db) {
    using namespace KvBrowserItem;
    for (KvLmModelIterator it = db->getModelsIterator(); !it.done(); it.step()) {
        KvLmModelPtr m = it.current().openObject(0);
        if (!listedModel(m))
            continue;
        QTreeWidgetItem* c =
            createModelItem(item, it.current(), kModel, caption("Model", toQ(m->getName())), 0);
        c->setIcon(0, m_icons[Ico::Model]);
        if (!m->getEntitiesIterator().done())
            c->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
        // This map on the folder's record is how the rest of the class gets from a model id to its
        // item: revealEntity, expandedChild, addEntityItemSl and markHiddenEntities all go through
        // it. It is empty until the folder has been expanded.
        d->links().modelItems[it.current()] = c;
    }
}

void KvLmUIOrreryObjectExplorer::expandModel(QTreeWidgetItem* item, BrowserItemData* d) {
    KvLmModelPtr m = d->modelId.openObject(0);
    if (!m) {
        removeStaleItem(item);
        return;
    }
    // The entity items have to exist before the greying, since markHiddenEntities walks the
    // entityItems map that addEntityItems fills. Marking here covers entities hidden while the
    // model was still collapsed.
    addEntityItems(item, d, m->getEntitiesIterator());
    markHiddenEntities(d);
}

void KvLmUIOrreryObjectExplorer::expandBlocksFolder(QTreeWidgetItem* item, BrowserItemData* d,
                                                    const KvLmDatabasePtr& db) {
    using namespace KvBrowserItem;
    Namer name;
    for (KvLmBlockIterator it = db->getBlocksIterator(); !it.done(); it.step()) {
        KvLmBlockPtr b = it.current().openObject(0);
        if (!b)
            continue;
        QTreeWidgetItem* c =
            createBlockItem(item, it.current(), kBlock, caption("Block", name(b->getName())), 0);
        c->setIcon(0, m_icons[Ico::Block]);
        if (!b->getEntitiesIterator().done())
            c->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
        // Read by expandedBlock to find the item of the block that an insert refers to.
        d->links().blockItems[it.current()] = c;
    }
}

void KvLmUIOrreryObjectExplorer::expandBlock(QTreeWidgetItem* item, BrowserItemData* d) {
    KvLmBlockPtr b = d->blockId.openObject(0);
    if (!b) {
        removeStaleItem(item);
        return;
    }
    // No greying follows here as it does for a model: visibility is asked of a model, and a
    // block's record has no model id.
    addEntityItems(item, d, b->getEntitiesIterator());
}

// An insert's sub-entities or an entity's geometries.
void KvLmUIOrreryObjectExplorer::expandEntity(QTreeWidgetItem* item, BrowserItemData* d) {
    const int type = d->entityId.getType();
    if (type == KvLmEntityId::kLight || type == KvLmEntityId::kCamera)
        return; // lights and cameras hold nothing to list
    // The id of an insert is opened by its own call. The sub-entities are recorded on the insert's
    // own record, apart from the items of the same entities below the Blocks folder, which are the
    // ones revealNestedEntity and deleteSelectedSl look up.
    if (type == KvLmEntityId::kInsert) {
        KvLmInsertPtr insert = d->entityId.openObjectAsInsert(0);
        if (!insert) {
            removeStaleItem(item);
            return;
        }
        addEntityItems(item, d, insert->getSubEntitiesIterator());
        return;
    }
    KvLmEntityPtr e = d->entityId.openObject(0);
    if (!e) {
        removeStaleItem(item);
        return;
    }
    addGeometryItems(item, d, e->getGeometriesIterator());
}

// A sub-entity's geometries.
void KvLmUIOrreryObjectExplorer::expandGeometry(QTreeWidgetItem* item, BrowserItemData* d) {
    // An ordinary geometry has a null subEntityId, so expanding it adds nothing.
    if (!d->subEntityId.isNull()) {
        KvLmEntityPtr sub = d->subEntityId.openAsSubEntity(0);
        if (!sub) {
            removeStaleItem(item);
            return;
        }
        addGeometryItems(item, d, sub->getGeometriesIterator());
    }
}

// Keeps the tree in step with a newly added entity without forcing anything open. If the Models
// folder or the model's item has not been created there is nothing to do, because a later
// expansion lists the entity from the database. A collapsed model only gains its expander, and
// only a model that was already filled gets the new item directly.
void KvLmUIOrreryObjectExplorer::addEntityItemSl(const KvLmEntityId& entity) {
    guarded(
        "add the new entity's item",
        [&] {
            BrowserItemData* folder = m_modelsFolderItem ? itemData(m_modelsFolderItem) : nullptr;
            if (!folder)
                return;
            const auto& models = folder->linksRead().modelItems;
            const auto at = models.find(entity.getOwnerModel());
            BrowserItemData* d = at == models.end() ? nullptr : itemData(at->second);
            if (!d)
                return;
            if (d->childrenCreated) {
                addEntityItems(at->second, d, KvLmEntityIterator({entity}));
                markHiddenEntities(d);
            } else
                at->second->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
        });
}

// Serves models, blocks and inserts alike: it makes an item for each listable entity, and records
// it by id on the given record so that it can be found later without walking the tree.
void KvLmUIOrreryObjectExplorer::addEntityItems(QTreeWidgetItem* parent, BrowserItemData* record,
                                                KvLmEntityIterator it) {
    Namer name;
    // The items join the parent at once when the walk ends, also when a toolkit error ends it.
    struct Batch {
        // The destructor does the joining, so it runs on whichever way the function is left.
        // Adding the whole list in one call spares the view an update per item, which matters for
        // models with many entities. Until then the new items have no parent, although the
        // record's map already points to them.
        QTreeWidgetItem* parent;
        QList<QTreeWidgetItem*> items;
        ~Batch() { parent->addChildren(items); }
    } batch{parent, {}};
    for (; !it.done(); it.step()) {
        const KvLmEntityId id = it.current();
        const int type = id.getType();
        // Stays empty for a camera, which is not opened here, so a camera is always numbered. The
        // counter is shared between the types: a nameless entity, a camera and a nameless insert
        // in this order become Entity<0>, Camera<1> and Insert<2>.
        KvString n;
        const char* word = nullptr;
        bool expandable = false;
        if (type == KvLmEntityId::kEntity) {
            KvLmEntityPtr e = id.openObject(0);
            if (!e)
                continue;
            n = e->getName();
            word = "Entity";
            // Asking whether the iterator is already done tells if there is a child without
            // walking or creating any. The result only decides whether an expander is drawn.
            expandable = !e->getGeometriesIterator().done();
        } else if (type == KvLmEntityId::kInsert) {
            KvLmInsertPtr e = id.openObjectAsInsert(0);
            if (!e)
                continue;
            n = e->getName();
            word = "Insert";
            expandable = !e->getSubEntitiesIterator().done();
        } else if (type == KvLmEntityId::kLight) {
            KvLmLightPtr e = id.openObjectAsLight(0);
            if (!e)
                continue;
            n = e->getName();
            word = "Light";
        } else if (type == KvLmEntityId::kCamera) {
            word = "Camera";
        } else {
            // An id that answers none of the four types, as an erased one does, gets no item.
            continue;
        }
        // Tested before the record is allocated, so a name that is left out leaves nothing behind.
        if (dollar(n))
            continue;
        auto* d = new BrowserItemData;
        d->kind = KvBrowserItem::kEntity;
        d->entityId = id;
        QTreeWidgetItem* c = detachedItem(d, caption(word, name(n)));
        batch.items.append(c);
        c->setIcon(0, m_icons[type == KvLmEntityId::kLight ? Ico::Light : Ico::Entity]);
        if (expandable)
            c->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
        // The hint at the end makes the insertion cheap when ids arrive in rising order, and the
        // result is the same when they do not. An id that is already in the map keeps its earlier
        // item, as emplace does not overwrite.
        record->links().entityItems.emplace_hint(record->links().entityItems.end(), id, c);
    }
}

void KvLmUIOrreryObjectExplorer::addGeometryItems(QTreeWidgetItem* parent, BrowserItemData* record,
                                                  KvLmGeometryIterator it) {
    Namer name;
    for (; !it.done(); it.step()) {
        const KvLmGeometryDataId g = it.current();
        const int type = g.getType();
        QTreeWidgetItem* c = nullptr;
        // Only sub-entities are named or numbered; other geometries carry just their type name, so
        // several of them may read alike. An unnamed sub-entity, a mesh and another unnamed
        // sub-entity give SubEntity<0>, the mesh's type name and SubEntity<1>. A sub-entity that
        // does not open still gets an item, with a number and no expander.
        if (type == KvLmGeometryType::kSubEntity) {
            KvLmEntityPtr sub = g.openAsSubEntity(0);
            c = createGeometryItem(parent, g, KvBrowserItem::kGeometry,
                                   caption("SubEntity", name(sub ? sub->getName() : KvString())),
                                   true);
            if (sub && !sub->getGeometriesIterator().done())
                c->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
        } else {
            c = createGeometryItem(parent, g, KvBrowserItem::kGeometry, geometryTypeName(type),
                                   false);
        }
        // Filled for direct children only: the geometries inside a sub-entity are recorded on that
        // sub-entity's record once it is expanded. This is why deleteGeometryItem descends level
        // by level.
        record->links().geometryItems[g] = c;
    }
}

// ---- announcing -------------------------------------------------------------------------------

void KvLmUIOrreryObjectExplorer::browserItemChanged(QTreeWidgetItem* current,
                                                    QTreeWidgetItem* previous) {
    // Current is null when the tree loses its current item, for instance while it is emptied. A
    // view that has selection from the tree switched off also ends it here, before anything is
    // announced.
    if (!current || current == previous || (m_view && !m_view->treeSelection()))
        return;
    guarded("show the chosen item", [&] {
        // The user may choose an item whose object was erased elsewhere. The current item is then
        // moved back to the former one, or to its nearest ancestor that is still live, before the
        // stale item is deleted, and nothing is announced. With no such ancestor the tree is left
        // without a current item.
        if (isStaleItem(current)) {
            QTreeWidgetItem* keep = previous;
            while (keep && isStaleItem(keep))
                keep = keep->parent();
            // Blocked so that moving the current item back does not enter this slot again. The
            // block is lifted before removeStaleItem, which sets and lifts its own.
            blockSignals(true);
            setCurrentItem(keep);
            if (keep)
                keep->setSelected(true);
            blockSignals(false);
            removeStaleItem(current);
            return;
        }
        const bool ctrl = QGuiApplication::keyboardModifiers() & Qt::ControlModifier;
        BrowserItemData* d = itemData(current);
        if (!d)
            return;
        using namespace KvBrowserItem;
        const int k = d->kind;
        const bool plainFolder = k == kDatabase || k == kDevicesFolder || k == kMaterialsFolder ||
                                 k == kLinetypesFolder || k == kTextStylesFolder ||
                                 k == kModelsFolder || k == kRasterImagesFolder ||
                                 k == kBlocksFolder || k == kLayersFolder;
        // The folder kinds named above, and the root, stand for nothing that can be selected in
        // the view, so choosing one drops the whole selection and does not enter the item in the
        // view's list.
        if (plainFolder) {
            emit releaseSelectionSetSg();
            unhighlightSelection(KvLmSelectionSetPtr());
            clearViewItemSelection();
        } else {
            BrowserItemData* p = itemData(previous);
            // Ctrl extends the selection only from an entity or geometry to another one. Ctrl from
            // an entity to a layer starts afresh, since the two cannot share a selection. A
            // previous item without a record does not stand in the way.
            const bool keep = ctrl && (k == kEntity || k == kGeometry) &&
                              (!p || p->kind == kEntity || p->kind == kGeometry);
            if (!keep) {
                emit releaseSelectionSetSg();
                clearViewItemSelection();
                unhighlightSelection(KvLmSelectionSetPtr());
            }
            // Listed before it is selected: the tree keeps its selection to the view's list.
            if (m_view)
                m_view->addSelectedTreeItem(current);
            selectTreeItem(current, true, 0, false);
        }
        // The first id that is set decides which signal goes out, so the order matters if a record
        // carries two. In particular the model id is tested before the entity id, which is why
        // createContextMenu takes back the model id it lends to an entity's record. A record
        // without any id is a folder and is handled by its kind at the end.
        if (!d->databaseId.isNull()) {
            emit dbSg(d->databaseId, k);
        } else if (!d->blockId.isNull()) {
            emit blockSg(d->blockId, k);
        } else if (!d->layerId.isNull()) {
            emit layerSg(d->layerId, k);
        } else if (!d->linetypeId.isNull()) {
            emit linetypeSg(d->linetypeId, k);
        } else if (!d->modelId.isNull()) {
            emit modelSg(d->modelId, k);
        } else if (!d->rasterImageId.isNull()) {
            emit rasterImgSg(d->rasterImageId, k);
        } else if (!d->textStyleId.isNull()) {
            emit textStyleSg(d->textStyleId, k);
        } else if (!d->entityId.isNull()) {
            emit entitySg(d->entityId, k);
            selectEntityInView(d->entityId);
        } else if (!d->geometryId.isNull()) {
            emit geomSg(d->geometryId, k);
            selectGeometryInView(d->geometryId);
        } else if (!d->subEntityId.isNull()) {
            emit geomSg(d->subEntityId, k);
            KvLmEntityPtr sub = d->subEntityId.openAsSubEntity(0);
            // A sub-entity that does not open passes null and comes back as -1, which switches the
            // native properties off. Otherwise the handle is sent so that those properties follow
            // the choice.
            const int64_t handle = nativeHandleOf(sub.get(), m_databaseId);
            if (handle < 0)
                emit enableObjectNativePropertiesSg(false);
            else
                emit chngeCurHandleSg(uint64_t(handle));
            selectGeometryInView(d->subEntityId);
        } else if (!d->deviceId.isNull()) {
            emit deviceSg(d->deviceId, k);
        } else if (!d->viewId.isNull()) {
            emit viewSg(d->viewId, k);
        } else if (!d->materialId.isNull()) {
            emit materialSg(d->materialId, k);
        } else if (!d->backgroundId.isNull()) {
            emit backgroundSg(d->backgroundId, k);
            emit enableObjectNativePropertiesSg(false);
        } else {
            switch (k) {
            case kDevicesFolder:
                emit devicesFoldSg(d->childCount, k);
                break;
            case kMaterialsFolder:
                emit materialsFoldSg(d->childCount, k);
                break;
            case kLinetypesFolder:
                emit linetypesFoldSg(d->childCount, k);
                break;
            case kTextStylesFolder:
                emit txtStylesFoldSg(d->childCount, k);
                break;
            case kModelsFolder:
                emit modelsFoldSg(d->childCount, k);
                break;
            case kRasterImagesFolder:
                emit imagesFoldSg(d->childCount, k);
                break;
            case kBlocksFolder:
                emit blocksFoldSg(d->childCount, k);
                break;
            case kLayersFolder:
                emit layersFoldSg(d->childCount, k);
                break;
            case kBackgroundsFolder:
                emit backgroundsFoldSg(d->childCount, k);
                break;
            // An unknown kind leaves without any signal, so the native properties stay as they
            // were.
            default:
                return;
            }
            emit enableObjectNativePropertiesSg(false);
        }
    });
}

// Shows an entity chosen in the tree as selected in the view, but only when the active view
// displays the model that owns it. Otherwise it returns quietly: the properties were already
// announced by the caller.
void KvLmUIOrreryObjectExplorer::selectEntityInView(const KvLmEntityId& entity) {
    if (!m_view)
        return;
    const KvLmModelId model = entity.getOwnerModel();
    KvLmGsViewPtr active =
        m_view->activeViewId().isNull() ? KvLmGsViewPtr() : m_view->activeViewId().openObject(0);
    if (model.isNull() || !active || !active->hasModel(model))
        return;
    // The first argument is the selection level that getLevel later returns; 0 stands for whole
    // entities, as deleteSelectedSl and revealMember read it.
    KvLmSelectionSetPtr set = createSelectionSet(0, 5);
    set->append(entity);
    // Lets the opened view object go before the set is handed on, so it is not held open while the
    // selection is applied.
    active = nullptr;
    addToViewSelection(set, true);
}

// Selects one geometry at level 2. The set needs the entity that stands in the model and the path
// down to the geometry, and the geometry's direct parent may be a sub-entity, so the owner is
// searched among the model's entities rather than taken from getParentEntity.
void KvLmUIOrreryObjectExplorer::selectGeometryInView(const KvLmGeometryDataId& geometry) {
    if (!m_view)
        return;
    const KvLmEntityId parent = geometry.getParentEntity();
    const KvLmModelId model = parent.getOwnerModel();
    KvLmModelPtr m = model.isNull() ? KvLmModelPtr() : model.openObject(0);
    KvLmGsViewPtr active =
        m_view->activeViewId().isNull() ? KvLmGsViewPtr() : m_view->activeViewId().openObject(0);
    if (!m || !active || !active->hasModel(model))
        return;
    std::vector<KvLmGeometryDataId> path;
    const KvLmEntityId owner = findSubEntityOwner(m->getEntitiesIterator(), geometry, path);
    if (owner.isNull())
        return;
    KvLmSelectionSetPtr set = createSelectionSet(2, 5);
    // The path is turned round because selection paths keep the innermost geometry first. A mesh
    // inside a sub-entity is collected as sub-entity, mesh and stored as mesh, sub-entity, and
    // deleteGeometryItem reads it from the back to go downwards again.
    set->append(owner, KvLmSubItemPath({owner}, {path.rbegin(), path.rend()}));
    active = nullptr;
    addToViewSelection(set, true);
}

// ---- from the view ----------------------------------------------------------------------------

QTreeWidgetItem* KvLmUIOrreryObjectExplorer::revealNestedEntity(const KvLmSelectionSetIterator& it,
                                                                bool isMultiselect) {
    // The outermost insert of the path and the outermost entity that is none.
    KvLmEntityId insertId, entity;
    const std::vector<KvLmEntityId>& path = it.getSubItemPath().entities();
    // Walking from the back and overwriting leaves the entry nearest the front in each variable.
    // For a path of I1, I2, E the loop sees E, I2, I1 and ends with insertId = I1 and entity = E.
    for (auto e = path.rbegin(); e != path.rend(); ++e)
        (e->getType() == KvLmEntityId::kInsert ? insertId : entity) = *e;
    // An entity outside any reference (a drawing's own entities, picked at this level too) is
    // found in its model as at the entity level.
    const bool plain = insertId.isNull();
    if (plain && entity.isNull())
        entity = it.getEntity();
    KvLmInsertPtr insert = plain ? KvLmInsertPtr() : insertId.openObjectAsInsert(0);
    if ((!plain && !insert) || entity.isNull())
        return nullptr;
    const KvLmSelectionSetPtr& set = m_view->selectionSet();
    // With multiple selection the picked entity itself joins the view's set, unless it is already
    // a member. This happens before the tree is searched, so it holds even when no item is found.
    if (isMultiselect && set && !set->isMember(entity))
        set->append(entity);
    if (plain)
        return revealEntity(entity);
    // The entity is defined in the block, so its item is sought below the Blocks folder and not
    // below the model that holds the insert. expandedBlock makes sure that the block's children
    // exist before the lookup.
    BrowserItemData* bd = itemData(expandedBlock(insert->getBlock()));
    if (!bd)
        return nullptr;
    auto found = bd->links().entityItems.find(entity);
    return found == bd->links().entityItems.end() ? nullptr : found->second;
}

// Finds an entity's item by opening the way to it. Returns null when the entity has no owner
// model, when the model is not listed, or when the entity was left out of the listing.
QTreeWidgetItem* KvLmUIOrreryObjectExplorer::revealEntity(const KvLmEntityId& entity) {
    const KvLmModelId model = entity.getOwnerModel();
    if (model.isNull() || !m_modelsFolderItem)
        return nullptr;
    // The order from the root down is needed: each expansion raises itemExpanded, which creates
    // the children and fills the map that the next lookup reads. Signals must be on here,
    // otherwise the levels not yet filled stay empty.
    m_rootItem->setExpanded(true);
    m_modelsFolderItem->setExpanded(true);
    BrowserItemData* folder = itemData(m_modelsFolderItem);
    // The second branch only supplies a value of the right type. The folder is tested first in the
    // condition below, so that iterator is never compared or followed.
    auto mi = folder ? folder->links().modelItems.find(model)
                     : decltype(folder->links().modelItems)::iterator();
    if (!folder || mi == folder->links().modelItems.end())
        return nullptr;
    mi->second->setExpanded(true);
    BrowserItemData* md = itemData(mi->second);
    auto ei = md->links().entityItems.find(entity);
    return ei == md->links().entityItems.end() ? nullptr : ei->second;
}

QTreeWidgetItem* KvLmUIOrreryObjectExplorer::revealMember(const KvLmSelectionSetIterator& it,
                                                          int32_t level, bool isMultiselect,
                                                          bool& skip) {
    // Level 1 is a pick inside an insert, so the item comes from the block; at the other levels
    // the search begins at the entity in its model.
    QTreeWidgetItem* item =
        level == 1 ? revealNestedEntity(it, isMultiselect) : revealEntity(it.getEntity());
    if (item && level >= 2) {
        // A light has no geometry to go down to. The skip flag tells selectSl to pass over the
        // member altogether, as opposed to a plain null, which means that the item is not in the
        // tree but the pick is still to be announced.
        if (it.getEntity().getType() == KvLmEntityId::kLight) {
            skip = true;
            return nullptr;
        }
        // The geometry's item when it has one, else the entity's.
        item->setExpanded(true);
        BrowserItemData* ed = itemData(item);
        // Only geometries directly below the entity are found here, after the expansion has
        // recorded them. For one inside a sub-entity the lookup fails and the entity's item stands
        // for it.
        auto gi = ed->links().geometryItems.find(it.getGeometry());
        if (gi != ed->links().geometryItems.end())
            item = gi->second;
    }
    return item;
}

// Shows an existing selection in the tree without announcing it or altering the view's set.
// Multiple selection is passed as false so that revealNestedEntity does not append to the set
// while it may be the one being walked. The skip flag needs no test, as it comes with a null item.
void KvLmUIOrreryObjectExplorer::revealSelectedItems(const KvLmSelectionSetPtr& set) {
    if (!set || !m_view)
        return;
    const int32_t level = set->getLevel();
    std::vector<QTreeWidgetItem*> items;
    for (KvLmSelectionSetIterator it = set->getIterator(); !it.done(); it.step()) {
        bool skip = false;
        if (QTreeWidgetItem* item = revealMember(it, level, false, skip))
            items.push_back(item);
    }
    // Listed first: the tree keeps its selection to the view's list as each item is selected.
    for (QTreeWidgetItem* item : items)
        m_view->addSelectedTreeItem(item);
    for (QTreeWidgetItem* item : items)
        selectTreeItem(item, true, 0, false);
    if (!items.empty())
        scrollToItem(items.back());
}

void KvLmUIOrreryObjectExplorer::selectSl(const KvLmSelectionSetPtr& pSSet, bool isMultiselect,
                                          bool bNeedUnhighlight, const KvLmModelId&) {
    if (!m_view || !pSSet)
        return;
    guarded("show the view's selection", [&] {
        // True for a single pick, and also for the first pick of a multiple selection, when there
        // is no set to merge into. In that second case the new set is installed, but the selected
        // items of the view are not cleared.
        const bool fresh = !m_view->selectionSet() || !isMultiselect;
        if (fresh) {
            if (bNeedUnhighlight)
                unhighlightSelection(pSSet);
            m_view->setSelectionSet(pSSet);
            if (!isMultiselect)
                clearViewItemSelection();
        } else {
            addToViewSelection(pSSet, false);
        }
        // A pick replaces what the tree shows: no earlier choice stays selected beside it.
        blockSignals(true);
        // Signals are off only for this call. They have to be on again before revealMember, which
        // depends on the expansion signal to create the items it looks for.
        clearSelection();
        blockSignals(false);
        const int32_t level = pSSet->getLevel();
        QTreeWidgetItem* last = nullptr;
        for (KvLmSelectionSetIterator it = pSSet->getIterator(); !it.done(); it.step()) {
            bool skip = false;
            QTreeWidgetItem* item = revealMember(it, level, isMultiselect, skip);
            if (skip)
                continue;
            if (!item) {
                // Not in the tree (an entity the listing leaves out): the panel still shows
                // what was picked, never the earlier choice.
                announceSelected(it, level, fresh);
                continue;
            }
            blockSignals(true);
            // NoUpdate moves the current item without touching the selection, so the items
            // selected in earlier rounds stay selected. Signals are blocked because
            // browserItemChanged would otherwise release the selection that the view has just
            // made.
            setCurrentItem(item, 0, QItemSelectionModel::NoUpdate);
            blockSignals(false);
            // Listed first: the tree keeps its selection to the view's list.
            m_view->addSelectedTreeItem(item);
            selectTreeItem(item, true, 0, false);
            last = item;
            announceSelected(it, level, fresh);
        }
        if (last)
            scrollToItem(last);
    });
}

// Chooses what the properties panel shows for a member of a pick, by the selection level: whole
// entities at 0 and 1, geometries at 2, faces, edges and vertices at 3. Other levels announce
// nothing.
void KvLmUIOrreryObjectExplorer::announceSelected(const KvLmSelectionSetIterator& it, int32_t level,
                                                  bool fresh) {
    const KvLmSelectionSetPtr& set = m_view->selectionSet();
    switch (level) {
    case 0:
    case 1:
        // A merged set with fewer than two members is treated like a fresh pick and shows the
        // entity itself; from two on, the selection as a whole is shown.
        if (fresh || !set || set->numItems() < 2)
            emit showEntityInfo(it.getEntity(), KvBrowserItem::kEntity);
        else
            emit showSelectedInfo(set, KvBrowserItem::kSelectionSet);
        break;
    case 2:
        // Counts the selected tree items here, not the members of the set. selectSl lists an item
        // before it calls this, so the second geometry of a multiple selection already finds two.
        if (fresh || m_view->selectedTreeItems().size() < 2)
            emit geomSg(it.getGeometry(), KvBrowserItem::kGeometry);
        else
            emit showSelectedInfo(set, KvBrowserItem::kSelectionSet);
        break;
    case 3: {
        // One face, edge or vertex (or several of them merged into the view's set) shows that
        // one; several in a fresh selection show the selection.
        const struct {
            int32_t kind;
            BrowserItemType type;
        } parts[] = {{KvLmSubGeometryId::kFaces, KvBrowserItem::kFace},
                     {KvLmSubGeometryId::kEdges, KvBrowserItem::kEdge},
                     {KvLmSubGeometryId::kVertices, KvBrowserItem::kVertex}};
        bool several = false;
        for (const auto& part : parts) {
            const std::vector<int32_t> indices = it.getIndices(part.kind);
            // Faces are tried first, then edges, then vertices, and the first match ends the
            // method. With faces 3 and 8 and nothing else, a merged pick shows face 3, while a
            // fresh one only sets several and shows the selection after the loop.
            if (indices.size() == 1 || (indices.size() > 1 && !fresh)) {
                emit subGeomSg(it.getGeometry(), part.type, uint32_t(indices.front()));
                return;
            }
            several = several || indices.size() > 1;
        }
        if (several)
            emit showSelectedInfo(set, KvBrowserItem::kSelectionSet);
        break;
    }
    default:
        break;
    }
}

// Deletes the selected entities or geometries from the database and takes their items away. It
// relies on the given model having an item with children; otherwise it returns before anything is
// deleted.
void KvLmUIOrreryObjectExplorer::deleteSelectedSl(const KvLmModelId& modelId) {
    if (!m_view || !m_view->selectionSet())
        return;
    guarded("take the deleted entities' items away", [&] {
        // A pointer of its own keeps the set alive through the loop and past the point where the
        // view's set is replaced by null.
        KvLmSelectionSetPtr set = m_view->selectionSet();
        KvLmGsViewPtr active = m_view->openActiveView();
        // Expands the folder and the model first, because the entity items are looked up in a map
        // that is filled only by expansion.
        QTreeWidgetItem* modelItem = expandedChild(m_modelsFolderItem, modelId);
        if (!active || !modelItem || modelItem->childCount() == 0)
            return;
        // Opened with 1 because the model is changed below; objects that are only read are opened
        // with 0.
        KvLmModelPtr model = modelId.openObject(1);
        if (!model)
            return;
        BrowserItemData* md = itemData(modelItem);
        const int32_t level = set->getLevel();
        for (const KvLmSelectionItem& member : set->items()) {
            if (level == 0) {
                auto it = md->links().entityItems.find(member.m_entity);
                if (it == md->links().entityItems.end())
                    continue;
                // The item pointer is copied before the map entry is erased, as the iterator is
                // invalid afterwards. The order then is link, database, item: removeStaleItem
                // takes the item away only when its entity no longer opens. The live model's item
                // above it stays.
                QTreeWidgetItem* item = it->second;
                md->links().entityItems.erase(it);
                model->removeEntity(member.m_entity);
                removeStaleItem(item);
            } else if (level == 1 && member.m_entity.getType() == KvLmEntityId::kInsert) {
                if (member.m_path.entities().empty())
                    continue;
                // Paths run from the reference inwards: the picked entity is the last one.
                const KvLmEntityId entity = member.m_path.entities().back();
                KvLmInsertPtr insert = member.m_entity.openObjectAsInsert(0);
                QTreeWidgetItem* blockItem = insert ? expandedBlock(insert->getBlock()) : nullptr;
                BrowserItemData* bd = itemData(blockItem);
                auto it = bd ? bd->links().entityItems.find(entity)
                             : decltype(md->links().entityItems.end())();
                if (!bd || it == bd->links().entityItems.end())
                    continue;
                QTreeWidgetItem* item = it->second;
                bd->links().entityItems.erase(it);
                if (KvLmBlockPtr block = insert->getBlock().openObject(1))
                    block->removeEntity(entity);
                removeStaleItem(item);
            } else if (level == 2) {
                deleteGeometryItem(md, member);
            }
        }
        // Done after the loop, since the old set still names entities and geometries that are now
        // gone.
        m_view->setSelectionSet(KvLmSelectionSetPtr());
        m_view->update();
        // A model left without an item below it is listed again from the database.
        if (modelItem->childCount() == 0)
            fillFromDatabase(m_databaseId);
    });
}

// Returns the item of a model with its children in place, or null if the model is not listed. It
// differs from the reveal methods in that it fills each level by a direct call and does not depend
// on the expansion signal.
QTreeWidgetItem* KvLmUIOrreryObjectExplorer::expandedChild(QTreeWidgetItem* folder,
                                                           const KvLmModelId& model) {
    if (!folder)
        return nullptr;
    // An item that is already open raises no signal when expanded again, so the children are
    // created by this call first. The signal that setExpanded may raise afterwards finds them made
    // and does nothing.
    browserItemExpanded(folder);
    folder->setExpanded(true);
    BrowserItemData* fd = itemData(folder);
    auto it = fd ? fd->links().modelItems.find(model)
                 : std::map<KvLmModelId, QTreeWidgetItem*>::iterator();
    if (!fd || it == fd->links().modelItems.end())
        return nullptr;
    browserItemExpanded(it->second);
    it->second->setExpanded(true);
    return it->second;
}

// The counterpart of expandedChild for blocks, starting from the remembered Blocks folder. It
// returns null when the database has no blocks or the block has no item.
QTreeWidgetItem* KvLmUIOrreryObjectExplorer::expandedBlock(const KvLmBlockId& block) {
    if (!m_blocksFolderItem)
        return nullptr;
    browserItemExpanded(m_blocksFolderItem);
    m_blocksFolderItem->setExpanded(true);
    BrowserItemData* fd = itemData(m_blocksFolderItem);
    auto it = fd ? fd->links().blockItems.find(block)
                 : std::map<KvLmBlockId, QTreeWidgetItem*>::iterator();
    if (!fd || it == fd->links().blockItems.end())
        return nullptr;
    browserItemExpanded(it->second);
    it->second->setExpanded(true);
    return it->second;
}

void KvLmUIOrreryObjectExplorer::deleteGeometryItem(BrowserItemData* modelRecord,
                                                    const KvLmSelectionItem& member) {
    const std::vector<KvLmEntityId>& entities = member.m_path.entities();
    // The walk starts at the item of the first entity on the path, or at the member's own entity
    // when the path names none. That item is sought below the model first and, for an insert,
    // below its block.
    const KvLmEntityId first = entities.empty() ? member.m_entity : entities.front();
    auto entityIt = modelRecord->links().entityItems.find(first);
    QTreeWidgetItem* item = nullptr;
    if (entityIt != modelRecord->links().entityItems.end()) {
        item = entityIt->second;
    } else if (member.m_entity.getType() == KvLmEntityId::kInsert) {
        KvLmInsertPtr insert = member.m_entity.openObjectAsInsert(0);
        BrowserItemData* bd = itemData(insert ? expandedBlock(insert->getBlock()) : nullptr);
        auto it =
            bd ? bd->links().entityItems.find(first) : decltype(bd->links().entityItems.end())();
        if (bd && it != bd->links().entityItems.end())
            item = it->second;
    }
    if (!item)
        return;
    // Down the geometry path, through sub-entities and sub-inserts, to the geometry to delete.
    QTreeWidgetItem* holder = nullptr;
    // The holder and the target are set only on reaching a geometry that is not a container. For
    // the stored path mesh, sub-entity, the loop sees the sub-entity first and steps into its
    // item, then sets the holder to that item and the target to the mesh's item. A path that ends
    // in a sub-entity sets no target, and nothing is deleted.
    QTreeWidgetItem* target = nullptr;
    KvLmGeometryDataId geometry;
    const std::vector<KvLmGeometryDataId>& path = member.m_path.geometries();
    for (auto g = path.rbegin(); g != path.rend() && item; ++g) {
        browserItemExpanded(item);
        item->setExpanded(true);
        BrowserItemData* d = itemData(item);
        auto gi =
            d ? d->links().geometryItems.find(*g) : decltype(d->links().geometryItems.end())();
        // A step without an item ends the descent.
        if (!d || gi == d->links().geometryItems.end())
            break;
        const int32_t type = g->getType();
        if (type == KvLmGeometryType::kSubEntity || type == KvLmGeometryType::kSubInsert) {
            item = gi->second;
            continue;
        }
        holder = item;
        target = gi->second;
        geometry = *g;
    }
    if (!target)
        return;
    BrowserItemData* hd = itemData(holder);
    // As with entities, the link goes first, then the geometry in the database, and the item last,
    // because removeStaleItem keeps an item whose geometry still opens.
    hd->links().geometryItems.erase(geometry);
    // The geometry has to be removed from the object that directly holds it, which is either an
    // entity or a sub-entity, and each is opened for the change by its own call.
    if (hd->kind == KvBrowserItem::kEntity) {
        if (KvLmEntityPtr e = hd->entityId.openObject(1))
            e->removeGeometry(geometry);
    } else if (hd->kind == KvBrowserItem::kGeometry && !hd->subEntityId.isNull()) {
        if (KvLmEntityPtr sub = hd->subEntityId.openAsSubEntity(1))
            sub->removeGeometry(geometry);
    }
    removeStaleItem(target);
}

// ---- menu and visibility ----------------------------------------------------------------------

void KvLmUIOrreryObjectExplorer::createContextMenu(const QPoint& pos) {
    // A click beside the items, or on one without a record, opens no menu.
    QTreeWidgetItem* item = itemAt(pos);
    BrowserItemData* d = itemData(item);
    if (!d)
        return;
    QMenu menu(this);
    menu.setStyleSheet(QStringLiteral(" QMenu::item{ color: rgb(45, 50, 82); } "
                                      "QMenu::item::selected{ color: rgb(91, 99, 164); } "
                                      "QMenu::item::disabled{ color: rgb(134, 132, 130); } "));
    // The record travels to the slot inside the action as a void pointer, and actionRecord casts
    // it back to the same type. It is a bare pointer, so it is of use only as long as the item's
    // record exists.
    const QVariant data = QVariant::fromValue(static_cast<void*>(d));
    auto add = [&](const QString& text, void (KvLmUIOrreryObjectExplorer::*slot)()) {
        QAction* action = menu.addAction(text);
        action->setStatusTip(text);
        action->setData(data);
        connect(action, &QAction::triggered, this, slot);
    };
    bool borrowed = false;
    if (!d->modelId.isNull()) {
        add(tr("Unisolate"), &KvLmUIOrreryObjectExplorer::unisolateAction);
    } else if (!d->entityId.isNull() || !d->subEntityId.isNull() || !d->geometryId.isNull()) {
        // The actions work on the model of the nearest model item above, for the menu's life.
        for (QTreeWidgetItem* p = item->parent(); p; p = p->parent())
            if (BrowserItemData* pd = itemData(p); pd && !pd->modelId.isNull()) {
                // The nearest model above wins. An entity below a block has no model above it, so
                // its model id stays null and isolateOrHide returns without doing anything.
                d->modelId = pd->modelId;
                break;
            }
        borrowed = true;
        // Isolate and Hide act on the view's selection and not on the clicked item, so they are
        // offered only when that selection has members.
        if (m_view && m_view->selectionSet() && !m_view->selectionSet()->isEmpty()) {
            add(tr("Isolate"), &KvLmUIOrreryObjectExplorer::isolateAction);
            add(tr("Hide"), &KvLmUIOrreryObjectExplorer::hideAction);
        }
        // As in the hierarchy tree: what Hide took away, the tree gives back.
        if (m_view)
            add(tr("Unhide"), &KvLmUIOrreryObjectExplorer::unhideAction);
    }
    // For a scroll area Qt gives the menu position in the coordinates of the viewport, so that is
    // the widget to map from; mapping from the tree itself would shift the menu by the frame and
    // header.
    KvLmUIPrompts::current().execMenu(menu, viewport()->mapToGlobal(pos));
    // The lent model id is taken back once the menu has closed. Left in place, it would make
    // browserItemChanged announce the entity or geometry as a model, and the next menu would offer
    // only Unisolate.
    if (borrowed)
        d->modelId = KvLmModelId();
}

BrowserItemData* KvLmUIOrreryObjectExplorer::actionRecord() const {
    // sender() is set only while a slot runs in answer to a signal. Called in any other way this
    // gives null, and the action methods then return without effect.
    auto* action = qobject_cast<QAction*>(sender());
    return action ? static_cast<BrowserItemData*>(action->data().value<void*>()) : nullptr;
}

// Drops the view's cached extents, which depend on what is visible, and then redraws the device.
// The caller must have tested m_view before.
void KvLmUIOrreryObjectExplorer::refreshAfterVisibility() {
    if (KvLmExtendedView* ev = m_view->activeExtendedView())
        ev->setViewExtentsForCaching(nullptr);
    if (!m_view->deviceId().isNull())
        if (KvLmGsDevicePtr dev = m_view->deviceId().openObject(0))
            dev->update();
}

// Common body of Isolate and Hide. The record supplies only the model; the entities come from the
// view's selection. For a pick inside an insert the member's entity is the insert, so the whole
// reference is hidden or isolated.
void KvLmUIOrreryObjectExplorer::isolateOrHide(bool hide) {
    BrowserItemData* d = actionRecord();
    if (!m_view || !d || d->modelId.isNull())
        return;
    guarded(hide ? "hide the chosen items" : "isolate the chosen items", [&] {
        KvLmModelPtr model = d->modelId.openObject(1);
        KvLmSelectionSetPtr set = m_view->selectionSet();
        if (!model || !set)
            return;
        std::vector<KvLmEntityId> entities;
        for (const KvLmSelectionItem& i : set->items())
            entities.push_back(i.m_entity);
        if (hide)
            model->hide(entities, m_isolateHidePerSession);
        else
            model->isolate(entities, m_isolateHidePerSession);
        // Hidden entities should not stay selected, so Hide releases the selection; isolated ones
        // remain visible and keep it.
        if (hide)
            emit releaseSelectionSetSg();
        refreshAfterVisibility();
        m_view->markIsolated();
        // Our resetBrowserSl also greys the hidden entities, so markHiddenEntities is not called
        // separately here as it is in unisolateAction and unhideAction.
        resetBrowserSl();
        emit regenSg();
    });
}

void KvLmUIOrreryObjectExplorer::isolateAction() {
    isolateOrHide(false);
}

void KvLmUIOrreryObjectExplorer::hideAction() {
    isolateOrHide(true);
}

void KvLmUIOrreryObjectExplorer::unisolateAction() {
    BrowserItemData* d = actionRecord();
    if (!m_view || !d)
        return;
    guarded("end the isolation", [&] {
        KvLmModelPtr m = d->modelId.isNull() ? KvLmModelPtr() : d->modelId.openObject(1);
        if (!m)
            return;
        m->unisolate(true);
        refreshAfterVisibility();
        m_view->markUnIsolated();
        markHiddenEntities();
        emit regenSg();
    });
}

void KvLmUIOrreryObjectExplorer::unhideAction() {
    BrowserItemData* d = actionRecord();
    if (!m_view || !d)
        return;
    guarded("show the hidden items again", [&] {
        // The view's selection, and the entity of the item the menu was opened on (a hidden
        // entity shows nothing to select in the view), by the model that owns each.
        std::map<KvLmModelId, std::vector<KvLmEntityId>> byModel;
        // Drops null ids and entities without an owner model, and keeps each entity once. With A
        // and B selected and the menu opened on B, the list is A, B and not A, B, B.
        auto add = [&](const KvLmEntityId& e) {
            const KvLmModelId model = e.isNull() ? KvLmModelId() : e.getOwnerModel();
            if (model.isNull())
                return;
            std::vector<KvLmEntityId>& list = byModel[model];
            if (std::find(list.begin(), list.end(), e) == list.end())
                list.push_back(e);
        };
        if (KvLmSelectionSetPtr set = m_view->selectionSet())
            for (const KvLmSelectionItem& i : set->items())
                add(i.m_entity);
        // Null when the menu was opened on a geometry, in which case add ignores it and only the
        // selection is shown again.
        add(d->entityId);
        // The entities are grouped so that a model is opened for change once, with all its
        // entities in a single call. A model that does not open is passed over and the others are
        // still handled.
        for (const auto& [model, entities] : byModel)
            if (KvLmModelPtr m = model.openObject(1))
                m->unhide(entities, false, m_isolateHidePerSession);
        refreshAfterVisibility();
        markHiddenEntities();
        emit regenSg();
    });
}

void KvLmUIOrreryObjectExplorer::resetBrowserSl() {
    KvLmUIBaseObjectExplorer::resetBrowserSl();
    // The view's tools end a hide or isolate by asking the tree back to its root.
    guarded("mark the hidden items", [&] { markHiddenEntities(); });
}

void KvLmUIOrreryObjectExplorer::unIsolateSl() {
    guarded(
        "mark the hidden items", [&] { markHiddenEntities(); });
}

// Brings the colours of the whole tree up to date. Models that were not expanded yet have no
// entity items to paint; expandModel marks theirs when they are created.
void KvLmUIOrreryObjectExplorer::markHiddenEntities() {
    BrowserItemData* folder = m_modelsFolderItem ? itemData(m_modelsFolderItem) : nullptr;
    if (!folder)
        return;
    for (const auto& [model, item] : folder->linksRead().modelItems)
        if (BrowserItemData* d = itemData(item); d && d->childrenCreated)
            markHiddenEntities(d);
}

void KvLmUIOrreryObjectExplorer::markHiddenEntities(BrowserItemData* record) {
    // Hidden entities are grey with everything below them, as in the hierarchy tree.
    KvLmModelPtr model = record->modelId.isNull() ? KvLmModelPtr() : record->modelId.openObject(0);
    if (!model)
        return;
    // A std::function is used because the lambda calls itself for the children, which it can do
    // only through a named variable captured by reference. The state is handed down unchanged, so
    // a whole subtree takes the colour of its entity.
    const std::function<void(QTreeWidgetItem*, bool)> paint = [&](QTreeWidgetItem* item,
                                                                  bool hidden) {
        if (hidden)
            item->setForeground(0, QBrush(Qt::gray));
        else
            item->setData(0, Qt::ForegroundRole, QVariant());
        for (int i = 0; i < item->childCount(); ++i)
            paint(item->child(i), hidden);
    };
    for (const auto& [entity, item] : record->linksRead().entityItems)
        paint(item, !model->isEntityShown(entity));
}

// ---- collisions -------------------------------------------------------------------------------

void KvLmUIOrreryObjectExplorer::onDraggerCollideSl(const KvLmCollidedResultPtr& pWho,
                                                    const KvLmCollidedResultPtr& pWithWhom) {
    // A collision is passed on only when both sides are given; with one of them null the signal is
    // not sent.
    if (pWho && pWithWhom)
        emit onDraggerCollideSg(pWho, pWithWhom);
}

void KvLmUIOrreryObjectExplorer::onClearCollisionResultsSl() {
    emit clearCollisionResultsSg();
}
