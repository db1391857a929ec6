// KvLmUICollisionDetectionResults: the collided pairs as a two-column list.
#include <ViewerDialogs/KvLmUICollisionDetectionResults.h>

#include <LM_Orrery/KvLmEntity.h>
#include <LM_Orrery/KvLmGeometry.h>

#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {
// Shows collided pairs as rows of two name paths. setPairs replaces the whole list and builds each
// cell with namesOf, which reads the names from the database objects at that moment, so a later
// rename does not reach the rows. The tree widget is the only store: numPairs and rowTexts read
// back from it.
QString toQ(const KvString& s) {
    return QString::fromUtf16(s.c_str(), int(s.length()));
}
// A null id, or one whose openObject returns null, gives an empty name.
QString nameOf(const KvLmEntityId& id) {
    KvLmEntityPtr e = id.isNull() ? KvLmEntityPtr() : id.openObject(0);
    return e ? toQ(e->getName()) : QString();
}
} // namespace

KvLmUICollisionDetectionResults::KvLmUICollisionDetectionResults(QWidget* parent)
    : QWidget(parent)
    , m_list(new QTreeWidget(this)) {
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(tr("Collisions"), this));
    m_list->setColumnCount(2);
    m_list->setHeaderLabels({tr("Object"), tr("Collides with")});
    m_list->setRootIsDecorated(false);
    m_list->header()->setSectionResizeMode(QHeaderView::Stretch);
    layout->addWidget(m_list);
    auto* close = new QPushButton(tr("Close"), this);
    connect(close, &QPushButton::clicked, this, &KvLmUICollisionDetectionResults::closeRequestSg);
    layout->addWidget(close);
}

QString KvLmUICollisionDetectionResults::namesOf(const KvLmSelectionItem& item) {
    QStringList names;
    const auto& entities = item.m_path.entities();
    // Without a path the item's own entity stands in. A path of entities A and B gives "A / B",
    // and a subentity C makes it "A / B / C".
    if (entities.empty())
        names << nameOf(item.m_entity);
    for (const KvLmEntityId& e : entities)
        names << nameOf(e);
    // Geometry of other kinds adds no part to the name path.
    for (const KvLmGeometryDataId& g : item.m_path.geometries())
        if (g.getType() == KvLmGeometryType::kSubEntity)
            if (KvLmEntityPtr sub = g.openAsSubEntity(0))
                names << toQ(sub->getName());
    return names.join(QStringLiteral(" / "));
}

void KvLmUICollisionDetectionResults::setPairs(const std::vector<KvLmCollidedPair>& pairs) {
    m_list->clear();
    for (const KvLmCollidedPair& p : pairs)
        m_list->addTopLevelItem(new QTreeWidgetItem({namesOf(p.who), namesOf(p.withWhom)}));
}

void KvLmUICollisionDetectionResults::clearPairs() {
    m_list->clear();
}

int KvLmUICollisionDetectionResults::numPairs() const {
    return m_list->topLevelItemCount();
}

QStringList KvLmUICollisionDetectionResults::rowTexts(int row) const {
    QTreeWidgetItem* item = m_list->topLevelItem(row);
    // topLevelItem returns null for a row out of range, which becomes an empty list here.
    return item ? QStringList{item->text(0), item->text(1)} : QStringList();
}
