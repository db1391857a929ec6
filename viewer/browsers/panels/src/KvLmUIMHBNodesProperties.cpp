// KvLmUIMHBNodesProperties: node records by category, scene properties and file timings.
#include <ViewerBrowserPanels/KvLmUIMHBNodesProperties.h>

#include <ViewerProperties/KvLmUIPropertyRows.h>
#include <ViewerViewport/KvLmUIBaseView.h>

#include <LM_Orrery/KvLmDatabase.h>
#include <LM_Orrery/KvLmEntity.h>
#include <LM_Orrery/KvLmMHBTreeNode.h>
#include <LM_Orrery/KvLmModel.h>

#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {
QString toQ(const KvString& s) {
    return QString::fromUtf16(s.c_str(), s.getLength());
}
QString pointText(double x, double y, double z) {
    using KvLmUIPropertyRows::numberText;
    return QStringLiteral("%1, %2, %3").arg(numberText(x), numberText(y), numberText(z));
}
QString seconds(int64_t ms) {
    return QStringLiteral("%1 s").arg(double(ms) / 1000.0, 0, 'g');
}
} // namespace

KvLmUIMHBNodesProperties::KvLmUIMHBNodesProperties(QWidget* parent)
    : KvLmUIBaseObjectProperties(parent) {
    m_propertyTree = new QTreeWidget(this);
    m_propertyTree->setObjectName(QStringLiteral("PropertiesTree"));
    initTreeWidget(m_propertyTree);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_propertyTree);
    m_panelLayout = layout;
}

KvLmUIMHBNodesProperties::~KvLmUIMHBNodesProperties() {
    deleteControls();
}

QString KvLmUIMHBNodesProperties::variantText(const KvRxPropertyVariant& v) {
    switch (v.type()) {
    case KvRxPropertyVariant::kString:
    case KvRxPropertyVariant::kAnsiString:
        return toQ(v.getString());
    case KvRxPropertyVariant::kBool:
        return v.getBool() ? QStringLiteral("true") : QStringLiteral("false");
    case KvRxPropertyVariant::kInt8:
    case KvRxPropertyVariant::kInt16:
    case KvRxPropertyVariant::kInt32:
    case KvRxPropertyVariant::kInt64:
        return QStringLiteral("%1").arg(qlonglong(v.getInt64()));
    case KvRxPropertyVariant::kDouble:
        return QStringLiteral("%1").arg(v.getDouble(), 0, 'g');
    default:
        return QString();
    }
}

std::vector<std::pair<QString, QString>>
KvLmUIMHBNodesProperties::fileRows(const KvLmUIDatabaseInfo& info, bool ifc) {
    std::vector<std::pair<QString, QString>> rows;
    switch (info.sourceKind()) {
    case 2:
        rows.push_back({tr("Load"), seconds(info.getLoadingTime())});
        break;
    case 4:
        rows.push_back({tr("Loading"), seconds(info.getLoadingTime())});
        if (ifc)
            rows.push_back({tr("Composing entities"), seconds(info.getComposingTime())});
        rows.push_back({tr("Import"), seconds(info.getImportTime())});
        rows.push_back({tr("MHB creation"), seconds(info.getMhbCreationTime())});
        break;
    case 5:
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

void KvLmUIMHBNodesProperties::deleteControls() {
    for (QWidget* w : m_propertyControls)
        delete w;
    m_propertyControls.clear();
    m_categoryItems.clear();
}

bool KvLmUIMHBNodesProperties::beginUpdate(QSize& size) {
    deleteControls();
    delete m_panelLayout;
    m_panelLayout = nullptr;
    delete m_propertyTree;
    size = this->size();
    resize(1, 1);
    hide();
    m_propertyTree = new QTreeWidget(this);
    m_propertyTree->setObjectName(QStringLiteral("PropertiesTree"));
    initTreeWidget(m_propertyTree);
    m_propertyTree->setUniformRowHeights(false);
    return true;
}

void KvLmUIMHBNodesProperties::endUpdate(const QSize& size) {
    auto* layout = new QVBoxLayout();
    layout->setContentsMargins(0, 0, 0, 0);
    if (m_propertyTree)
        layout->addWidget(m_propertyTree);
    setLayout(layout);
    m_panelLayout = layout;
    resize(size);
    show();
}

void KvLmUIMHBNodesProperties::setKvLmObject(KvRxModelTreeBaseNodePtr node, BrowserItemType) {
    m_node = node;
    fillNodeProperties(m_node);
}

void KvLmUIMHBNodesProperties::setKvLmObject(KvLmGeometryDataId id) {
    m_node = nullptr;
    fillGeometryOrreryProperties(id);
}

void KvLmUIMHBNodesProperties::rebuildProperties() {
    if (!isPropertiesShown())
        return;
    KvLmUIBaseObjectProperties::rebuildProperties();
    fillNodeProperties(m_node);
}

void KvLmUIMHBNodesProperties::onClearCollisionResultsSl() {
    KvLmUIBaseObjectProperties::onClearCollisionResultsSl();
    UpdateScope scope(this);
    showFileInformation();
}

void KvLmUIMHBNodesProperties::onSetEmpty() {
    KvLmUIBaseObjectProperties::rebuildProperties();
    deleteControls();
    m_node = nullptr;
    if (m_propertyTree)
        m_propertyTree->clear();
}

void KvLmUIMHBNodesProperties::showMatrix() {
    showMatrixDialog(this, sender());
}

QTreeWidgetItem* KvLmUIMHBNodesProperties::categoryItem(const QString& category) {
    auto it = m_categoryItems.find(category);
    if (it != m_categoryItems.end())
        return it.value();
    auto* item = new QTreeWidgetItem();
    item->setText(0, category);
    KvLmUIPropertyRows::setItemBold(item);
    m_categoryItems.insert(category, item);
    return item;
}

void KvLmUIMHBNodesProperties::fillNodeProperties(const KvRxModelTreeBaseNodePtr& node) {
    if (!node)
        return;
    UpdateScope scope(this);
    struct Row {
        const KvLmModelTreePropertyRecord* record;
        QString category;
        float weight;
    };
    std::vector<Row> rows;
    for (const KvLmModelTreePropertyRecord& r : node->getProperties())
        if (!r.uiPlacement.isEmpty() && !variantText(r.value).isNull())
            rows.push_back({&r, toQ(r.uiPlacement), r.weight});
    std::stable_sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) {
        return double(a.weight) < double(b.weight) - 1e-10;
    });
    // Category items are added to the tree in their final order below; rows go in first.
    std::vector<std::pair<QTreeWidgetItem*, Row>> pending;
    for (const Row& r : rows)
        pending.push_back({categoryItem(r.category), r});
    KvLmMHBTreeNodePtr mhb = KvLmMHBTreeNode::fromBase(node.get());
    if (mhb && !mhb->getEntities().empty())
        fillSceneProperties(mhb);
    if (mhb && mhb->getKindCode() == 0)
        showFileInformation();
    QList<QString> order = m_categoryItems.keys();
    order.removeAll(QStringLiteral("General"));
    std::sort(order.begin(), order.end());
    if (m_categoryItems.contains(QStringLiteral("General")))
        order.prepend(QStringLiteral("General"));
    for (const QString& c : order) {
        QTreeWidgetItem* item = m_categoryItems.value(c);
        m_propertyTree->addTopLevelItem(item);
        item->setExpanded(true);
    }
    for (auto& [item, r] : pending)
        addReadOnlyTextRow(
            m_propertyTree, item,
            toQ(r.record->localName.isEmpty() ? r.record->name : r.record->localName),
            variantText(r.record->value));
}

void KvLmUIMHBNodesProperties::fillSceneProperties(const KvLmMHBTreeNodePtr& node) {
    const KvLmGsViewId view = m_activeView ? m_activeView->activeViewId() : KvLmGsViewId();
    const KvLmEntityId e = node->getEntityForView(view);
    if (e.isNull())
        return;
    QTreeWidgetItem* orrery = addTreeItem(m_propertyTree, nullptr, tr("Orrery properties"), false);
    KvLmUIPropertyRows::setItemBold(orrery);
    auto row = [&](const QString& caption, const QString& text) {
        addReadOnlyTextRow(m_propertyTree, orrery, caption, text);
    };
    if (e.getType() == KvLmEntityId::kEntity) {
        KvLmEntityPtr entity = e.openObject(0);
        if (entity) {
            const KvLmColorDef color = entity->getColor();
            if (color.getType() != 0)
                row(tr("Color"), QStringLiteral("%1").arg(color.packed(), 8, 16, QLatin1Char('0')));
            const KvLmLayerDef layer = entity->getLayer();
            if (!layer.getLayer().isNull())
                if (KvLmLayerPtr l = layer.getLayer().openObject(0))
                    row(tr("Layer"), toQ(l->getName()));
            if (entity->getVisibility().getType() != 2)
                row(tr("Visibility"), QString::number(entity->getVisibility().getType()));
            const KvGeMatrix3d m = entity->getModelingMatrix();
            if (m != KvGeMatrix3d::kIdentity)
                addMatrixRow(this, m_propertyTree,
                             addTreeItem(m_propertyTree, orrery, tr("Modeling matrix"), false), m);
        }
    } else if (e.getType() == KvLmEntityId::kInsert) {
        KvLmInsertPtr insert = e.openObjectAsInsert(0);
        if (insert) {
            if (!insert->getBlock().isNull())
                if (KvLmBlockPtr b = insert->getBlock().openObject(0))
                    row(tr("Block name"), toQ(b->getName()));
            const KvGePoint3d p = insert->getPosition();
            row(tr("Position"), pointText(p.x, p.y, p.z));
            const KvGeScale3d s = insert->getScaleFactors();
            row(tr("Scale factors"), pointText(s.sx, s.sy, s.sz));
            row(tr("Rotation"), QStringLiteral("%1").arg(insert->getRotation(), 0, 'g'));
            const KvGeVector3d n = insert->getNormal();
            row(tr("Normal"), pointText(n.x, n.y, n.z));
            addMatrixRow(this, m_propertyTree,
                         addTreeItem(m_propertyTree, orrery, tr("Block transform"), false),
                         insert->getBlockTransform());
            row(tr("Visibility"), QString::number(insert->getVisibility().getType()));
        }
    }
    orrery->setExpanded(true);
}

void KvLmUIMHBNodesProperties::showFileInformation() {
    if (!m_propertyTree)
        return;
    const KvLmUIDatabaseInfo info =
        m_activeView ? m_activeView->databaseInfo() : KvLmUIDatabaseInfo();
    QTreeWidgetItem* file = addTreeItem(m_propertyTree, nullptr, tr("File"), false);
    KvLmUIPropertyRows::setItemBold(file);
    const bool ifc = m_activeView && m_activeView->fileKind() == 9;
    for (const auto& [caption, value] : fileRows(info, ifc))
        addReadOnlyTextRow(m_propertyTree, file, caption, value);
    file->setExpanded(true);
}
