// KvLmUIOrreryObjectProperties: selection setters, page dispatch and the update cycle.
#include <ViewerProperties/KvLmUIOrreryObjectProperties.h>

#include <ViewerProperties/KvLmUIPropertyRows.h>

#include <ViewerCollisionPanel/KvLmUICollisionDetectionResults.h>
#include <ViewerViewport/KvLmUIBaseView.h>

#include <LM_Orrery/KvLmError.h>
#include <LM_Orrery/LM_Orrery.h>

#include <ViewerShellBase/KvLmUIHelpers.h>
#include <ViewerShellBase/KvLmUIPrompts.h>
#include <ViewerShellBase/KvLmUITextRows.h>

#include <BK_Root/KvError.h>

#include <QDialog>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <optional>

KvLmUIOrreryObjectProperties::KvLmUIOrreryObjectProperties(QWidget* parent)
    : KvLmUIBaseObjectProperties(parent)
    , m_applyIcon(QStringLiteral(":/browserModel/apply.png")) {
    // Queued signal connections look an argument's type up by its registered name, so this pointer
    // type has to be registered before such a connection can deliver it.
    qRegisterMetaType<KvLmCollidedResultPtr>("KvLmCollidedResultPtr");
    m_propertyTree = new QTreeWidget(this);
    m_propertyTree->setObjectName(QStringLiteral("PropertiesTree"));
    initTreeWidget(m_propertyTree);
    // The constructor's tree is a shown tree like every later one: the next rebuild deletes it.
    m_shownTrees.append(m_propertyTree);
    setPanelContent(m_propertyTree);
}

KvLmUIOrreryObjectProperties::~KvLmUIOrreryObjectProperties() = default;

// Clears the ids and recorded lists of the previous selection, so that a page cannot pick up an id
// left by another kind of object. The database id is kept on purpose: the entity slots look up
// layers, linetypes, text styles and materials by name through it. The background id, item count,
// selection set and tree node also keep their last value.
void KvLmUIOrreryObjectProperties::forgetSelection() {
    m_modelId = KvLmModelId();
    m_linetypeId = KvLmLinetypeId();
    m_textStyleId = KvLmTextStyleId();
    m_rasterImageId = KvLmRasterImageId();
    m_blockId = KvLmBlockId();
    m_layerId = KvLmLayerId();
    m_entityId = KvLmEntityId();
    m_geometryId = KvLmGeometryDataId();
    m_deviceId = KvLmGsDeviceId();
    m_viewId = KvLmGsViewId();
    m_materialId = KvLmMaterialId();
    m_subGeometryIndices.clear();
    m_selectedSubIndex.reset();
    m_lists.clear();
    m_devicePalette.clear();
}

// Makes one setter per id type. The order matters: forgetSelection() clears most of these fields,
// so the new id is stored after it, and the item type must be in place before rebuildProperties(),
// because buildPage() chooses the page by it.
#define KV_PANEL_SETTER(IdType, field)                                                             \
    void KvLmUIOrreryObjectProperties::setKvLmObject(IdType id, BrowserItemType type) {            \
        forgetSelection();                                                                         \
        field = id;                                                                                \
        m_itemType = type;                                                                         \
        rebuildProperties();                                                                       \
    }
KV_PANEL_SETTER(KvLmDatabaseId, m_databaseId)
KV_PANEL_SETTER(KvLmModelId, m_modelId)
KV_PANEL_SETTER(KvLmLinetypeId, m_linetypeId)
KV_PANEL_SETTER(KvLmTextStyleId, m_textStyleId)
KV_PANEL_SETTER(KvLmRasterImageId, m_rasterImageId)
KV_PANEL_SETTER(KvLmBlockId, m_blockId)
KV_PANEL_SETTER(KvLmLayerId, m_layerId)
KV_PANEL_SETTER(KvLmEntityId, m_entityId)
KV_PANEL_SETTER(KvLmGeometryDataId, m_geometryId)
KV_PANEL_SETTER(KvLmGsDeviceId, m_deviceId)
KV_PANEL_SETTER(KvLmGsViewId, m_viewId)
KV_PANEL_SETTER(KvLmMaterialId, m_materialId)
KV_PANEL_SETTER(KvLmGsViewBackgroundId, m_backgroundId)
KV_PANEL_SETTER(int, m_itemCount)
KV_PANEL_SETTER(KvLmSelectionSetPtr, m_selectionSet)
KV_PANEL_SETTER(KvRxModelTreeBaseNodePtr, m_treeNode)
#undef KV_PANEL_SETTER

void KvLmUIOrreryObjectProperties::setKvLmObject(KvLmGeometryDataId id, BrowserItemType type,
                                                 uint32_t index) {
    forgetSelection();
    m_geometryId = id;
    // The index goes in after forgetSelection(), which has just emptied the list, so the list
    // holds this index alone. For index 7 the list is {7} and the selected sub-index is 7.
    m_subGeometryIndices.push_back(index);
    m_selectedSubIndex = index;
    m_itemType = type;
    rebuildProperties();
}

void KvLmUIOrreryObjectProperties::setKvLmObject(KvLmGeometryDataId id) {
    setKvLmObject(id, KvBrowserItem::kGeometry);
}

// Stores the id before the signal goes out, so a slot that asks the panel back already meets the
// new database. The shown page is not rebuilt here.
void KvLmUIOrreryObjectProperties::onDatabaseChanged(KvLmDatabaseId id, const KvString& fileName) {
    m_databaseId = id;
    emit dbChangedSg(id, fileName);
}

bool KvLmUIOrreryObjectProperties::beginUpdate(QSize& size) {
    // buildNodePage() may have disabled this tab when it handed over to the native page; each new
    // update starts with the tab usable again.
    if (m_tabIndex >= 0 && m_tabWidget)
        m_tabWidget->setTabEnabled(m_tabIndex, true);
    // A widget takes a new layout only when it has none, so the old one must be gone before
    // endUpdate() calls setLayout().
    delete m_panelLayout;
    m_panelLayout = nullptr;
    // The size is read before the panel shrinks to 1 x 1 and is handed to the caller, who passes
    // it to endUpdate(). A panel of 300 x 500 thus comes back at 300 x 500.
    size = this->size();
    resize(1, 1);
    hide();
    for (QWidget* tree : m_shownTrees)
        delete tree;
    m_shownTrees.clear();
    m_matrixSections.clear(); // their buttons went with the trees
    // The pointer referred to one of the trees just deleted. While it is null, endUpdate() adds no
    // tree to the layout.
    m_propertyTree = nullptr;
    m_pmCountEditsValid = false;
    return true;
}

void KvLmUIOrreryObjectProperties::endUpdate(const QSize& size) {
    auto* layout = new QVBoxLayout();
    if (m_propertyTree)
        layout->addWidget(m_propertyTree);
    layout->setContentsMargins(0, 0, 0, 0);
    setLayout(layout);
    m_panelLayout = layout;
    resize(size);
    // Rows read as text are never shown: showing would only lay out and paint their captions.
    if (KvLmUITextRows::active())
        return;
    // Undoes the hide() of beginUpdate(); the page is painted once, when its rows are complete.
    show();
    repaint();
}

void KvLmUIOrreryObjectProperties::restoreSize(const QSize& size) {
    resize(size);
    show();
}

// Replaces the shown page with one for the current item type. When startRebuild() refuses, nothing
// has been touched yet and the old page stays. The text scope is declared before the UpdateScope,
// and locals are destroyed in reverse order, so the text mode is still in force while the update
// ends.
void KvLmUIOrreryObjectProperties::rebuildProperties() {
    if (!startRebuild())
        return;
    std::optional<KvLmUITextRows::Scope> asText;
    if (m_rowsReadAsText)
        asText.emplace();
    UpdateScope scope(this);
    auto* tree = new QTreeWidget(this);
    tree->setObjectName(QStringLiteral("PropertiesTree"));
    initTreeWidget(tree);
    m_propertyTree = tree;
    m_shownTrees.append(tree);
    tree->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(tree, &QTreeWidget::customContextMenuRequested, this,
            &KvLmUIOrreryObjectProperties::onPropertyTreeContextMenu);
    // An error ends the page where it happened; the rows built so far stay.
    guarded([&] { buildPage(tree); });
}

// Shows a warning box. sender() is only set while a slot of this panel runs because of a signal;
// in other cases it is null and the panel itself stays the parent of the box.
void KvLmUIOrreryObjectProperties::reportProblem(const QString& text) {
    KvLmUIPrompts::Message m;
    m.icon = QMessageBox::Warning;
    m.parent = this;
    // A refusal of a dialog's row is told over that dialog, while it is open.
    if (auto* row = qobject_cast<QWidget*>(sender()))
        if (auto* dialog = qobject_cast<QDialog*>(row->window()))
            m.parent = dialog;
    m.title = tr("Properties");
    m.text = text;
    m.buttons = QMessageBox::Ok;
    KvLmUIPrompts::message(m);
}

// Runs a slot's or page's work and turns exceptions into a message, because an exception must not
// escape from a slot into Qt's event loop. std::bad_alloc derives from std::exception, so its
// handler has to come first to give its own text. The body runs at once, within the call, so
// sender() is still valid inside it.
void KvLmUIOrreryObjectProperties::guarded(const std::function<void()>& body) {
    try {
        body();
    } catch (const KvError& e) {
        // (the toolkit's KvLmError among them)
        reportProblem(toQString(e.description()));
    } catch (const std::bad_alloc&) {
        reportProblem(tr("There is not enough memory to show or change this object."));
    } catch (const std::exception& e) {
        reportProblem(QString::fromUtf8(e.what()));
    }
}

// The item type decides what is opened, not merely which id is set. For another item type, or a
// null id, the result is a null pointer, which callers must test. Mode 1 is used by the edits that
// write, mode 0 by the tests that only read.
KvLmEntityPtr KvLmUIOrreryObjectProperties::openCurrentEntity(int32_t mode) const {
    if (m_itemType == KvBrowserItem::kGeometry && !m_geometryId.isNull())
        return m_geometryId.openAsSubEntity(mode);
    if (m_itemType == KvBrowserItem::kEntity && !m_entityId.isNull())
        return m_entityId.openObject(mode);
    return KvLmEntityPtr();
}

void KvLmUIOrreryObjectProperties::buildPage(QTreeWidget* tree) {
    using namespace KvBrowserItem;
    using Fill = void (KvLmUIOrreryObjectProperties::*)(QTreeWidget*, QTreeWidgetItem*);
    // The kinds whose page builder takes the tree alone (its rows become top-level items).
    static const struct {
        BrowserItemType kind;
        Fill fill;
    } kPages[] = {
        {kDatabase, &KvLmUIOrreryObjectProperties::fillDatabaseProperties},
        {kGeometry, &KvLmUIOrreryObjectProperties::fillGeometryProperties},
        {kSelectionSet, &KvLmUIOrreryObjectProperties::fillSelectionSetProperties},
        {kDevice, &KvLmUIOrreryObjectProperties::fillDeviceProperties},
        {kView, &KvLmUIOrreryObjectProperties::fillViewProperties},
        {kMaterial, &KvLmUIOrreryObjectProperties::fillMaterialProperties},
        {kLinetype, &KvLmUIOrreryObjectProperties::fillLinetypeProperties},
        {kTextStyle, &KvLmUIOrreryObjectProperties::fillTextStyleProperties},
        {kModel, &KvLmUIOrreryObjectProperties::fillModelProperties},
        {kRasterImage, &KvLmUIOrreryObjectProperties::fillRasterImageProperties},
        {kBlock, &KvLmUIOrreryObjectProperties::fillBlockProperties},
        {kLayer, &KvLmUIOrreryObjectProperties::fillLayerProperties},
        {kBackground, &KvLmUIOrreryObjectProperties::fillBackgroundProperties},
    };
    // The table is searched first; the kinds left for the switch need an extra argument, a caption
    // row or a choice of their own. A kind found in neither place gets the folder page.
    for (const auto& page : kPages)
        if (page.kind == m_itemType) {
            (this->*page.fill)(tree, nullptr);
            return;
        }
    switch (m_itemType) {
    case kEntity:
        fillEntityProperties(tree, nullptr, false);
        break;
    case kFace:
    case kEdge:
    case kVertex: {
        const char* caption = m_itemType == kFace   ? "Face info"
                              : m_itemType == kEdge ? "Edge info"
                                                    : "Vertex info";
        QTreeWidgetItem* item = addTreeItem(tree, nullptr, tr(caption), false);
        KvLmUIPropertyRows::setItemBold(item);
        fillSubGeometryInfo(item);
        item->setExpanded(true);
        break;
    }
    case kHierarchyNode:
        buildNodePage(tree);
        break;
    default:
        fillFolderProperties(tree, nullptr);
        break;
    }
}

// Chooses between the native page and an entity page by the node's kind code. Codes 0 to 3 go to
// the native page; code 4 shows the entity the node has in the active view, or the native page
// when that entity is null. Other codes add no rows. Without an active view a null view id is
// passed.
void KvLmUIOrreryObjectProperties::buildNodePage(QTreeWidget* tree) {
    KvLmMHBTreeNodePtr node = KvLmMHBTreeNode::fromBase(m_treeNode.get());
    if (!node)
        return;
    const KvLmGsViewId view = m_activeView ? m_activeView->activeViewId() : KvLmGsViewId();
    const int32_t code = node->getKindCode();
    auto toNative = [this] {
        if (m_tabIndex >= 0 && m_tabWidget)
            m_tabWidget->setTabEnabled(m_tabIndex, false);
        emit setNativePropertiesActiveSg();
    };
    if (code >= 0 && code <= 3) {
        toNative();
    } else if (code == 4) {
        const KvLmEntityId entity = node->getEntityForView(view);
        if (!entity.isNull()) {
            // fillEntityProperties() takes its object from m_entityId, so the id has to be stored
            // before the call.
            m_entityId = entity;
            fillEntityProperties(tree, nullptr, false);
        } else {
            toNative();
        }
    }
    // Sent last and for each kind code. The entity page may already have sent a handle of its own,
    // so the node's handle is the one receivers are left with.
    emit chngeCurHandleSg(node->getNativeHandle());
}

void KvLmUIOrreryObjectProperties::regen() {
    emit regenViewer();
}

void KvLmUIOrreryObjectProperties::updateWidget() {
    emit repaintViewer();
}

void KvLmUIOrreryObjectProperties::updateWidagetWithInvalidate() {
    emit updateViewer();
}

void KvLmUIOrreryObjectProperties::onEnableOrreryPropertiesTab() {
    if (m_tabWidget && m_tabIndex >= 0)
        m_tabWidget->setCurrentIndex(m_tabIndex);
}

void KvLmUIOrreryObjectProperties::onSetEmpty() {
    emit setEmptySg();
    // A null database id with the database type replaces the previous selection and rebuilds the
    // page through the ordinary setter.
    setKvLmObject(KvLmDatabaseId(), KvBrowserItem::kDatabase);
}

bool KvLmUIOrreryObjectProperties::emitNativeSg(uint64_t handle) {
    emit chngeCurHandleSg(handle);
    return true;
}

bool KvLmUIOrreryObjectProperties::emitNativeSg(const KvLmGeometryDataId& id) {
    emit geomNativeSg(id);
    return true;
}
