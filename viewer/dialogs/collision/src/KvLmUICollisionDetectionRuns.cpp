// KvLmUICollisionDetectionResults: the all-with-all and side-against-side runs.
#include <ViewerCollisionPanel/KvLmUICollisionDetectionResults.h>

#include <ViewerCollisionPanel/KvLmUISelectionTree.h>

#include <ViewerShellBase/KvLmUIPrompts.h>
#include <ViewerViewport/KvLmUIBaseView.h>
#include <ViewerViewport/KvLmUIViewHelpers.h>

#include <LM_Orrery/KvLmEntity.h>
#include <LM_Orrery/KvLmGeometry.h>
#include <LM_Orrery/KvLmGs.h>
#include <LM_Orrery/KvLmMHBTreeNode.h>
#include <LM_Orrery/KvLmModel.h>

#include <QApplication>
#include <QComboBox>
#include <QDateTime>
#include <QTableWidget>

#include <algorithm>

namespace {

// The wait cursor for a run, with pending events processed before and after it.
class WaitCursor {
public:
    WaitCursor() {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        QApplication::processEvents();
    }
    ~WaitCursor() {
        QApplication::restoreOverrideCursor();
        QApplication::processEvents();
    }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

qint64 now() {
    return QDateTime::currentMSecsSinceEpoch();
}

} // namespace

bool KvLmUICollisionDetectionResults::hasCollidableGeometry(const KvLmEntityPtr& object) {
    if (!object)
        return false;
    for (KvLmGeometryIterator it = object->getGeometriesIterator(); !it.done(); it.step()) {
        const KvLmGeometryDataId g = it.current();
        const int32_t type = g.getType();
        if (type == KvLmGeometryType::kShell || type == KvLmGeometryType::kBrep) {
            // The first shell or brep decides: a shell shown only as vertices does not count.
            KvLmShellDataPtr shell = g.openAsShell();
            return !shell || !shell->getShowOnlyVertices();
        }
        if (type == KvLmGeometryType::kSubEntity && hasCollidableGeometry(g.openAsSubEntity(0)))
            return true;
    }
    return false;
}

void KvLmUICollisionDetectionResults::appendCollidableEntities(const KvLmEntityId& id,
                                                               const KvLmSelectionSetPtr& set) {
    forEachBlockEntity(
        id, 0,
        [&set](const KvLmEntityId& entity) {
            if (hasCollidableGeometry(entity.openObject(0)))
                set->append(entity);
        });
}

KvLmSelectionSetPtr
KvLmUICollisionDetectionResults::modelSelectionSet(const KvLmModelId& model) const {
    KvLmSelectionOptions options;
    options.setLevel(levelCode());
    KvLmSelectionSetPtr set = KvLmSelectionSet::createObject(options);
    if (KvLmModelPtr m = model.openObject(0))
        for (KvLmEntityIterator it = m->getEntitiesIterator(); !it.done(); it.step())
            appendCollidableEntities(it.current(), set);
    return set;
}

KvLmModelId KvLmUICollisionDetectionResults::itemModelId(const QTreeWidgetItem* item) {
    const SelectionTreeItemData* data = KvLmUISelectionTree::itemData(item);
    if (!data)
        return KvLmModelId();
    if (data->entityId.getType() == KvLmEntityId::kEntity)
        return data->entityId.getOwnerModel();
    if (const KvLmMHBTreeNodePtr node = KvLmMHBTreeNode::fromBase(data->node.get())) {
        if (node->getKindCode() == 4) {
            auto ownerOf = [](const KvLmMHBTreeNodePtr& n, KvLmModelId& out) {
                const std::vector<KvLmEntityId>& ids = n->getEntities();
                if (ids.empty() || ids.front().isNull() ||
                    ids.front().getType() != KvLmEntityId::kEntity)
                    return false;
                out = ids.front().getOwnerModel();
                return true;
            };
            KvLmModelId model;
            if (!node->getEntities().empty()) {
                if (ownerOf(node, model))
                    return model;
            } else {
                for (int32_t i = 0; i < node->numChildren(); ++i)
                    if (const KvLmMHBTreeNodePtr child =
                            KvLmMHBTreeNode::fromBase(node->childAt(i)))
                        if (ownerOf(child, model))
                            return model;
            }
        }
    }
    for (const QTreeWidgetItem* up = item->parent(); up; up = up->parent())
        if (const SelectionTreeItemData* d = KvLmUISelectionTree::itemData(up))
            if (!d->modelId.isNull())
                return d->modelId;
    return KvLmModelId();
}

void KvLmUICollisionDetectionResults::appendGeometryItem(const KvLmSelectionSetPtr& set,
                                                         const QTreeWidgetItem* item) {
    const SelectionTreeItemData* data = KvLmUISelectionTree::itemData(item);
    if (!data || data->geometryId.isNull())
        return;
    std::vector<KvLmGeometryDataId> geometries{data->geometryId};
    std::vector<KvLmEntityId> entities;
    KvLmEntityId owner;
    for (const QTreeWidgetItem* up = item->parent(); up; up = up->parent()) {
        const SelectionTreeItemData* d = KvLmUISelectionTree::itemData(up);
        if (!d)
            continue;
        if (!d->modelId.isNull())
            break;
        if (!d->subEntityId.isNull()) {
            geometries.push_back(d->subEntityId);
        } else if (!d->entityId.isNull()) {
            entities.push_back(d->entityId);
            owner = d->entityId;
        }
    }
    std::reverse(geometries.begin(), geometries.end());
    std::reverse(entities.begin(), entities.end());
    if (entities.empty() || owner.isNull())
        return;
    // The object tested: the entity, or for a shell inside sub-entities the sub-entity that
    // holds it.
    KvLmEntityPtr tested;
    if (geometries.size() == 1) {
        if (entities.front().getType() == KvLmEntityId::kEntity)
            tested = entities.front().openObject(0);
    } else {
        const KvLmGeometryDataId& holder = geometries[geometries.size() - 2];
        if (holder.getType() == KvLmGeometryType::kSubEntity)
            tested = holder.openAsSubEntity(0);
    }
    if (hasCollidableGeometry(tested))
        set->append(owner, KvLmSubItemPath(entities, geometries, KvLmSubGeometryId()));
}

std::vector<CollisionSideGroup>
KvLmUICollisionDetectionResults::collectSideGroups(const KvLmUISelectionTree* tree) const {
    std::vector<CollisionSideGroup> groups;
    if (!tree)
        return groups;
    KvLmSelectionOptions options;
    options.setLevel(tree->level());
    auto groupOf = [&](const KvLmModelId& model) -> CollisionSideGroup* {
        for (CollisionSideGroup& g : groups)
            if (g.model == model)
                return &g;
        return nullptr;
    };
    for (const QTreeWidgetItem* item : tree->selectedList()) {
        const SelectionTreeItemData* data = KvLmUISelectionTree::itemData(item);
        if (!data)
            continue;
        const bool shellItem =
            !data->geometryId.isNull() && data->geometryId.getType() == KvLmGeometryType::kShell;
        if (data->entityId.isNull() && !data->node && !shellItem) {
            if (data->modelId.isNull())
                continue;
            if (CollisionSideGroup* g = groupOf(data->modelId)) {
                g->wholeModel = data->modelId;
                g->selection->clear();
            } else {
                groups.push_back(
                    {data->modelId, data->modelId, KvLmSelectionSet::createObject(options)});
            }
            continue;
        }
        const KvLmModelId model = itemModelId(item);
        if (model.isNull())
            continue;
        CollisionSideGroup* g = groupOf(model);
        if (!g) {
            groups.push_back({model, KvLmModelId(), KvLmSelectionSet::createObject(options)});
            g = &groups.back();
        }
        if (!data->entityId.isNull()) {
            const int32_t kind = data->entityId.getType();
            if (kind == KvLmEntityId::kEntity) {
                if (hasCollidableGeometry(data->entityId.openObject(0)))
                    g->selection->append(data->entityId);
            } else if (kind == KvLmEntityId::kInsert) {
                // The collidable entities of the block, one level deep.
                KvLmInsertPtr insert = data->entityId.openObjectAsInsert(0);
                KvLmBlockPtr block = insert ? insert->getBlock().openObject(0) : KvLmBlockPtr();
                if (block)
                    for (KvLmEntityIterator it = block->getEntitiesIterator(); !it.done();
                         it.step())
                        if (it.current().getType() == KvLmEntityId::kEntity &&
                            hasCollidableGeometry(it.current().openObject(0)))
                            g->selection->append(it.current());
            }
        } else if (const KvLmMHBTreeNodePtr node = KvLmMHBTreeNode::fromBase(data->node.get())) {
            const KvLmSelectionSetPtr objects =
                node->getSelectionSet(m_view ? m_view->activeViewId() : KvLmGsViewId());
            for (const KvLmSelectionItem& it : objects->items())
                g->selection->append(it.m_entity, it.m_path);
        } else if (!data->geometryId.isNull()) {
            appendGeometryItem(g->selection, item);
        }
    }
    return groups;
}

void KvLmUICollisionDetectionResults::collideAllSg() {
    guarded([&] {
        collideModel(m_modelCombo ? m_modelCombo->currentIndex() : -1,
                     m_options.level ? m_options.level->currentIndex() : 0);
    });
}

bool KvLmUICollisionDetectionResults::collideModel(int modelPosition, int levelIndex) {
    if (!m_view)
        return false;
    KvLmGsViewPtr view = m_view->activeViewId().openObject(0);
    if (!view || levelIndex < 0 || levelIndex > 1)
        return false;
    const std::vector<KvLmModelId> models = viewModels();
    if (modelPosition < 0 || modelPosition >= int(models.size()))
        return false;
    m_modelId = models[size_t(modelPosition)];
    if (!m_modelId.openObject(0))
        return false;
    KvLmCollidedPairsArray pairs;
    int32_t result = 0;
    qint64 start = 0, end = 0;
    KvLmCollisionCut cut;
    uint32_t bound = 0;
    {
        const WaitCursor wait;
        start = now();
        const KvLmCollisionOptions options = m_options.toCollisionOptions();
        bound = options.getMaxPairs();
        result = view->collide(m_modelId, pairs, options, &cut);
        end = now();
    }
    if (result != 0) {
        if (m_resultsTable)
            m_resultsTable->setRowCount(0);
        return false;
    }
    showResults(pairs, uint64_t(end - start));
    if (cut.cut)
        tellCut(cut, bound);
    return true;
}

void KvLmUICollisionDetectionResults::tellCut(const KvLmCollisionCut& cut, uint32_t bound) {
    const QString at = cut.at.entities().empty() ? QString() : entityName(cut.at.entities().back());
    kvPromptWarning(this, tr("Collision detection"),
                    tr("The list stops at %1 pairs, the most a run lists: the later pairs of "
                       "\"%2\" and those of the %3 objects after it (of %4) were left out.")
                        .arg(bound)
                        .arg(at)
                        .arg(cut.objects - cut.compared - 1)
                        .arg(cut.objects));
}

void KvLmUICollisionDetectionResults::collideSelected() {
    guarded([&] {
        KvLmGsViewPtr view = m_view ? m_view->activeViewId().openObject(0) : KvLmGsViewPtr();
        if (!view)
            return;
        KvLmCollidedPairsArray pairs;
        qint64 start = 0, end = 0;
        KvLmCollisionCut cut;
        uint32_t bound = 0;
        {
            const WaitCursor wait;
            const std::vector<CollisionSideGroup> groupsA = collectSideGroups(m_treeA);
            const std::vector<CollisionSideGroup> groupsB = collectSideGroups(m_treeB);
            const KvLmCollisionOptions options = m_options.toCollisionOptions();
            bound = options.getMaxPairs();
            start = now();
            // The calls share the array and its bound: the first that meets it ends the run.
            for (const CollisionSideGroup& a : groupsA)
                for (const CollisionSideGroup& b : groupsB) {
                    if (cut.cut)
                        break;
                    if (!a.wholeModel.isNull() && !b.wholeModel.isNull()) {
                        if (a.wholeModel == b.wholeModel)
                            view->collide(a.model, pairs, options, &cut);
                        else
                            view->collide(modelSelectionSet(a.wholeModel), b.wholeModel, pairs,
                                          options, &cut);
                    } else if (!a.wholeModel.isNull()) {
                        // B's set against A's model names B's object first: turned round, so
                        // that every pair gives "Object 1" and side A's colour to side A.
                        const int32_t from = pairs.size();
                        view->collide(b.selection, a.wholeModel, pairs, options, &cut);
                        for (int32_t i = from; i < pairs.size(); ++i)
                            std::swap(pairs[i].m_first, pairs[i].m_second);
                    } else if (!b.wholeModel.isNull()) {
                        view->collide(a.selection, b.wholeModel, pairs, options, &cut);
                    } else {
                        // Side A's set first (B's first would give side A's colour to B).
                        view->collide(a.selection, b.selection, pairs, options, &cut);
                    }
                }
            end = now();
        }
        if (pairs.isEmpty() && m_resultsTable)
            m_resultsTable->setRowCount(0);
        showResults(pairs, uint64_t(end - start));
        if (cut.cut)
            tellCut(cut, bound);
    });
}
