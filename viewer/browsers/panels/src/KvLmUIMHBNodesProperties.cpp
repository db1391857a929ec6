// KvLmUIMHBNodesProperties: node records by category, scene properties and file timings.
#include <ViewerBrowserPanels/KvLmUIMHBNodesProperties.h>

#include "KvLmUIPanelsShared.h"

#include "KvLmUIPropertyTreeSteps.h"

#include <ViewerProperties/KvLmUIPropertyRows.h>
#include <ViewerPropertyEditors/KvLmUIEntityAttributeControls.h>
#include <ViewerPropertyEditors/KvLmUIMaterialControls.h>
#include <ViewerPropertyEditors/KvLmUINonCOMGeometryControls.h>
#include <ViewerPropertyEditors/KvLmUINonCOMPropertyFactory.h>
#include <ViewerPropertyEditors/KvLmUINonCOMValueControls.h>
#include <ViewerPropertyEditors/KvLmUIPropertyControlRows.h>
#include <ViewerPropertyEditors/KvLmUIPropertyEditorErrors.h>
#include <ViewerViewport/KvLmUIBaseView.h>

#include <LM_Orrery/KvLmDatabase.h>
#include <LM_Orrery/KvLmEntity.h>
#include <LM_Orrery/KvLmMHBTreeNode.h>
#include <LM_Orrery/KvLmModel.h>

#include <QTreeWidget>

#include <algorithm>
#include <cmath>

namespace {
using KvLmUIPanelsShared::toQ;
QString seconds(int64_t ms) {
    return QStringLiteral("%1 s").arg(double(ms) / 1000.0, 0, 'g');
}
} // namespace

// The tree made here serves until the first update, when beginUpdate puts a new one in its place.
// Both carry the same object name, so a lookup by name finds whichever is current.
KvLmUIMHBNodesProperties::KvLmUIMHBNodesProperties(QWidget* parent)
    : KvLmUIBaseObjectProperties(parent) {
    m_propertyTree = new QTreeWidget(this);
    m_propertyTree->setObjectName(QStringLiteral("PropertiesTree"));
    initTreeWidget(m_propertyTree);
    setPanelContent(m_propertyTree);
}

// Done here and not left to Qt's deletion of child widgets, which comes after m_propertyControls
// and m_categoryItems are gone.
KvLmUIMHBNodesProperties::~KvLmUIMHBNodesProperties() {
    deleteControls();
}

// Chooses the timing rows by how the file was loaded and ends with vectorization and total in
// every case. An import gives five rows, or six when ifc adds "Composing entities"; a stream gives
// three. The flag has no effect on the other kinds.
std::vector<std::pair<QString, QString>>
KvLmUIMHBNodesProperties::fileRows(const KvLmUIDatabaseInfo& info, bool ifc) {
    std::vector<std::pair<QString, QString>> rows;
    switch (info.sourceKind()) {
    case KvViewerLoadKind::kStream:
        rows.push_back({tr("Load"), seconds(info.getLoadingTime())});
        break;
    case KvViewerLoadKind::kImport:
        rows.push_back({tr("Loading"), seconds(info.getLoadingTime())});
        if (ifc)
            rows.push_back({tr("Composing entities"), seconds(info.getComposingTime())});
        rows.push_back({tr("Import"), seconds(info.getImportTime())});
        rows.push_back({tr("MHB creation"), seconds(info.getMhbCreationTime())});
        break;
    case KvViewerLoadKind::kRevisionStorage:
        rows.push_back({tr("Import"), seconds(info.getImportTime())});
        break;
    default:
        rows.push_back({tr("Import"), seconds(info.getImportTime())});
        break;
    }
    rows.push_back({tr("Vectorization"), seconds(info.vectorizationTime())});
    rows.push_back({tr("Total"), seconds(info.totalTime())});
    return rows;
}

// Both containers refer to rows of the present tree, so they are dealt with together and before
// that tree is replaced or cleared.
void KvLmUIMHBNodesProperties::deleteControls() {
    KvLmUIPropertyTreeSteps::deleteControls(m_propertyControls, m_categoryItems);
}

// Starts an update with a fresh tree instead of emptying the old one. The controls go first, while
// their tree still exists; size then carries the old measure to endUpdate. Item pointers taken
// before this call belong to the former tree and must not be used after it.
bool KvLmUIMHBNodesProperties::beginUpdate(QSize& size) {
    deleteControls();
    size = KvLmUIPropertyTreeSteps::takeDown(this, m_panelLayout, m_propertyTree);
    m_propertyTree = new QTreeWidget(this);
    m_propertyTree->setObjectName(QStringLiteral("PropertiesTree"));
    initTreeWidget(m_propertyTree);
    // Rows hold editing controls of differing heights, so the tree has to measure them one by one.
    m_propertyTree->setUniformRowHeights(false);
    return true;
}

// Keeps the new layout in m_panelLayout, where the next beginUpdate needs it to take the tree down
// again.
void KvLmUIMHBNodesProperties::endUpdate(const QSize& size) {
    m_panelLayout = KvLmUIPropertyTreeSteps::putUp(this, m_propertyTree, size);
}

// The node is remembered so that rebuildProperties can fill the panel again without a new
// selection.
void KvLmUIMHBNodesProperties::setKvLmObject(KvRxModelTreeBaseNodePtr node, BrowserItemType) {
    m_node = node;
    fillNodeProperties(m_node);
}

void KvLmUIMHBNodesProperties::setKvLmObject(KvLmGeometryDataId id) {
    // Forgets the node, so a later rebuild does not bring back its properties: fillNodeProperties
    // returns at once on null.
    m_node = nullptr;
    fillGeometryOrreryProperties(id);
}

void KvLmUIMHBNodesProperties::rebuildProperties() {
    if (startRebuild())
        fillNodeProperties(m_node);
}

// Afterwards the panel shows the file rows alone. The node is kept, so the next rebuildProperties
// brings its properties back.
void KvLmUIMHBNodesProperties::onClearCollisionResultsSl() {
    KvLmUIBaseObjectProperties::onClearCollisionResultsSl();
    UpdateScope scope(this);
    showFileInformation();
}

void KvLmUIMHBNodesProperties::onSetEmpty() {
    // Names the base class on purpose: this class's own version would fill the panel again from
    // m_node, which is still set at this point.
    KvLmUIBaseObjectProperties::rebuildProperties();
    // Comes before the tree is cleared, since clearing deletes the items that the controls and
    // categories refer to.
    deleteControls();
    m_node = nullptr;
    if (m_propertyTree)
        m_propertyTree->clear();
}

void KvLmUIMHBNodesProperties::showMatrix() {
    // sender() tells which button was pressed and is valid only while this runs as a slot; called
    // directly, it would give null.
    showMatrixDialog(this, sender());
}

// Makes the category's item on first use and finds it again later. The items join the tree in a
// separate step, addCategoryItems.
QTreeWidgetItem* KvLmUIMHBNodesProperties::categoryItem(const QString& category) {
    return KvLmUIPropertyTreeSteps::categoryItem(m_categoryItems, category);
}

// Builds the controls first, then the category items, the scene and file sections, and finally the
// rows under their categories. A null node returns before the update starts, so what is shown
// stays.
void KvLmUIMHBNodesProperties::fillNodeProperties(const KvRxModelTreeBaseNodePtr& node) {
    if (!node)
        return;
    // The first error of the fill is shown once; the rows that could be built stay.
    KvLmUIPropertyEditorErrors::Scope errors(this);
    UpdateScope scope(this);
    if (!scope.started())
        return;
    std::vector<KvLmUIPropertyRowEntry> rows;
    for (const KvLmModelTreePropertyRecord& r : node->getProperties()) {
        // The placement text names the category, so a record without one has no place in the tree.
        if (r.uiPlacement.isEmpty())
            continue;
        // Stays null if the creation below fails, and the property is then left out while the loop
        // goes on.
        KvLmUINonCOMPropertyControl* control = nullptr;
        KvLmUIPropertyEditorErrors::guard([&] { control = createVariantControl(r, true, nullptr); },
                                          this);
        if (control)
            rows.push_back({control, toQ(r.uiPlacement), r.weight});
    }
    sortPropertyRows(rows.begin(), rows.end());
    // Called for its effect: it makes an item for each category in use, so the lookup by value()
    // further down finds one for each row.
    for (const KvLmUIPropertyRowEntry& r : rows)
        categoryItem(r.category);
    // The result may be null, so the node's own properties are shown in any case and the scene and
    // file sections depend on the test.
    KvLmMHBTreeNodePtr mhb = KvLmMHBTreeNode::fromBase(node.get());
    KvLmUIPropertyEditorErrors::guard(
        [&] {
            // Guarded apart from the rest, so an error while reading the scene does not stop the
            // categories and rows that follow.
            if (mhb && !mhb->getEntities().empty())
                fillSceneProperties(mhb);
        },
        this);
    if (mhb && mhb->getKindCode() == 0)
        showFileInformation();
    const QStringList order =
        KvLmUIPropertyTreeSteps::addCategoryItems(m_propertyTree, m_categoryItems);
    // Runs after addCategoryItems, so the rows are added to categories that are already in the
    // tree.
    for (const KvLmUIPropertyRowEntry& r : rows)
        KvLmUIPropertyControlRows::addControlRow(m_propertyTree, m_categoryItems.value(r.category),
                                                 r.control, true, &m_propertyControls);
    KvLmUIPropertyTreeSteps::expandCategories(m_propertyTree, m_categoryItems, order);
}

// Shows the attributes of the one entity that stands for the node in the active view. If there is
// none, it returns before the heading is made, so no empty section appears. An entity lists
// attributes that pass their tests; an insert also lists its placement, whatever the values.
void KvLmUIMHBNodesProperties::fillSceneProperties(const KvLmMHBTreeNodePtr& node) {
    const KvLmGsViewId view = m_activeView ? m_activeView->activeViewId() : KvLmGsViewId();
    const KvLmEntityId e = node->getEntityForView(view);
    if (e.isNull())
        return;
    QTreeWidgetItem* orrery = new QTreeWidgetItem();
    orrery->setText(0, tr("Orrery properties"));
    KvLmUIPropertyRows::setItemBold(orrery);
    // Joins the tree before the rows are added and before setExpanded below, which has no effect
    // on an item outside a tree.
    m_propertyTree->addTopLevelItem(orrery);
    // Enters each control in m_propertyControls, where deleteControls finds it at the next update.
    auto add = [&](KvLmUINonCOMPropertyControl* control) {
        KvLmUIPropertyControlRows::addControlRow(m_propertyTree, orrery, control, true,
                                                 &m_propertyControls);
    };
    auto kv = [](const char16_t* text) { return KvString(text); };
    if (e.getType() == KvLmEntityId::kEntity) {
        KvLmEntityPtr entity = e.openObject(0);
        if (entity) {
            const KvLmColorDef color = entity->getColor(KvLm::kAll);
            if (color.getType() != 0)
                add(new KvLmUINonCOMPropertyCmEntityColorControl(
                    e, color, kv(u"Color"), QStringLiteral("KvLmColorDef"), nullptr));
            const KvLmLineWeightDef lineWeight = entity->getLineWeight(KvLm::kAll);
            // Both type and value must be nonzero: a line weight of 0 gets no row even when its
            // type is set.
            if (lineWeight.getType() != 0 && lineWeight.getValue() != 0)
                add(new KvLmUIPropertyLineWeightControl(e, nullptr));
            const KvLmTransparencyDef transparency = entity->getTransparency(KvLm::kAll);
            if (transparency.getType() != 0 && std::fabs(transparency.getValue()) <= 1e-10)
                add(new KvLmUINonCOMPropertyKvCmTransparencyControl(
                    e, transparency, kv(u"Transparency"), QStringLiteral("KvLmTransparencyDef"),
                    nullptr));
            if (!entity->getLayer(KvLm::kAll).getLayer().isNull())
                add(new KvLmUIPropertyLayerControl(e, nullptr));
            const KvLmTextStyleDef style = entity->getTextStyle();
            // Shows the style's name, so the style has to be opened; if it cannot be, the row is
            // left out.
            if (!style.getTextStyle().isNull())
                if (KvLmTextStylePtr t = style.getTextStyle().openObject(0))
                    add(new KvLmUINonCOMPropertyLineEditControl(
                        e, toQ(t->getName()), kv(u"Text style"), QStringLiteral("KvLmTextStyleId"),
                        nullptr));
            if (entity->getMaterial().getType() != 0)
                add(new KvLmUIPropertyMaterialControl(e, nullptr));
            const KvLmMapperDef mapper = entity->getMapper();
            if (mapper.getType() != 0)
                add(new KvLmUIPropertyMapperControl(mapper, kv(u"Mapper"), nullptr));
            if (entity->getVisibility(KvLm::kAll).getType() != 2)
                add(new KvLmUIPropertyVisibilityControl(e, nullptr));
            const KvGeMatrix3d m = entity->getModelingMatrix();
            // An identity matrix moves nothing and gets no row.
            if (m != KvGeMatrix3d::kIdentity)
                addMatrixRow(this, m_propertyTree,
                             addTreeItem(m_propertyTree, orrery, tr("Modeling matrix"), false), m);
            if (entity->getTargetDisplayMode() != 0)
                add(new KvLmUINonCOMPropertyEnumControl(
                    e, entity->getTargetDisplayMode(),
                    {QStringLiteral("EveryWhere"), QStringLiteral("Wireframe"),
                     QStringLiteral("Render")},
                    kv(u"Target display mode"),
                    QStringLiteral("KvLmGeometryData::TargetDisplayMode"), nullptr));
            // Compared with a tolerance, so a scale that differs from 1 by rounding alone gets no
            // row, while 2.5 does.
            if (std::fabs(entity->getLinetypeScale(KvLm::kAll) - 1.0) > 1e-10)
                add(new KvLmUIPropertyLinetypeScaleControl(e, nullptr));
            // The row appears just when the flag is set, hence the fixed true.
            if (entity->getAutoRegen())
                add(new KvLmUINonCOMPropertyCheckBoxControl(e, true, kv(u"Auto regen"),
                                                            QStringLiteral("bool"), nullptr));
        }
    } else if (e.getType() == KvLmEntityId::kInsert) {
        KvLmInsertPtr insert = e.openObjectAsInsert(0);
        if (insert) {
            if (!insert->getBlock().isNull())
                if (KvLmBlockPtr b = insert->getBlock().openObject(0))
                    add(new KvLmUINonCOMPropertyLineEditControl(
                        e, toQ(b->getName()), kv(u"Block name"), QStringLiteral("KvString"),
                        nullptr));
            // From here to the block transform the rows have no condition, so an insert at the
            // origin with no rotation still shows them.
            add(new KvLmUIPropertyPoint3dControl(e, insert->getPosition(), kv(u"Position"),
                                                 nullptr));
            add(new KvLmUIPropertyScaleControl(e, insert->getScaleFactors(), kv(u"Scale factors"),
                                               nullptr));
            // Printed as the number the insert returns, without conversion of units.
            add(new KvLmUINonCOMPropertyLineEditControl(
                e, QStringLiteral("%1").arg(insert->getRotation(), 0, 'g'), kv(u"Rotation"),
                QStringLiteral("double"), nullptr));
            add(new KvLmUIPropertyVector3dControl(e, insert->getNormal(), kv(u"Normal"), nullptr));
            addMatrixRow(this, m_propertyTree,
                         addTreeItem(m_propertyTree, orrery, tr("Block transform"), false),
                         insert->getBlockTransform());
            const KvLmLineWeightDef lineWeight = insert->getLineWeight();
            if (lineWeight.getType() != 0 && lineWeight.getValue() != 0)
                add(new KvLmUIPropertyLineWeightControl(e, nullptr));
            if (!insert->getLayer().getLayer().isNull())
                add(new KvLmUIPropertyLayerControl(e, nullptr));
            add(new KvLmUIPropertyVisibilityControl(e, nullptr));
        }
    }
    m_propertyTree->setUniformRowHeights(false);
    orrery->setExpanded(true);
}

// Adds a "File" section to the current tree without clearing it, so callers start an update first
// or they get a second section. Without an active view the rows still appear, with the values of a
// default info record.
void KvLmUIMHBNodesProperties::showFileInformation() {
    if (!m_propertyTree)
        return;
    const KvLmUIDatabaseInfo info =
        m_activeView ? m_activeView->databaseInfo() : KvLmUIDatabaseInfo();
    QTreeWidgetItem* file = addTreeItem(m_propertyTree, nullptr, tr("File"), false);
    KvLmUIPropertyRows::setItemBold(file);
    // False without a view. It matters for imported files alone, where it adds the composing time.
    const bool ifc = m_activeView && m_activeView->fileKind() == 9;
    // The captions are handed over as UTF-16 with an explicit length, and size() counts the same
    // 16-bit units, so translated captions arrive whole. The controls are registered like the
    // node's own, so the next update removes them too.
    for (const auto& [caption, value] : fileRows(info, ifc))
        KvLmUIPropertyControlRows::addControlRow(
            m_propertyTree, file,
            new KvLmUINonCOMPropertyLineEditControl(
                value,
                KvString(std::u16string(reinterpret_cast<const char16_t*>(caption.utf16()),
                                        size_t(caption.size()))),
                QStringLiteral("double"), nullptr),
            true, &m_propertyControls);
    file->setExpanded(true);
}

// Looks in the current tree, so the row must come from it; the widget returned is good until the
// next update deletes the controls.
QWidget* KvLmUIMHBNodesProperties::rowWidget(QTreeWidgetItem* row) const {
    return KvLmUIPropertyControlRows::rowControl(m_propertyTree, row);
}
