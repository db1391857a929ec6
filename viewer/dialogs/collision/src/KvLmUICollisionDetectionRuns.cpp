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
    // Events are processed right after the cursor is set, because the run then blocks the GUI
    // thread and the cursor might otherwise not appear. Queued clicks and timers are delivered
    // here too, so other slots can run before the constructor returns.
    WaitCursor() {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        QApplication::processEvents();
    }
    // Runs however the scope is left, so an exception or early return cannot leave the wait cursor
    // on. It pops exactly the one cursor the constructor pushed on Qt's override stack.
    ~WaitCursor() {
        QApplication::restoreOverrideCursor();
        QApplication::processEvents();
    }
    // A copy would pop the override cursor a second time for a single push.
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

qint64 now() {
    return QDateTime::currentMSecsSinceEpoch();
}

} // namespace

// Walks the geometries in order, calling itself for sub-entities. A null object, or one where no
// shell, brep or sub-entity with either is met, gives false.
bool KvLmUICollisionDetectionResults::hasCollidableGeometry(const KvLmEntityPtr& object) {
    if (!object)
        return false;
    for (KvLmGeometryIterator it = object->getGeometriesIterator(); !it.done(); it.step()) {
        const KvLmGeometryDataId g = it.current();
        const int32_t type = g.getType();
        if (type == KvLmGeometryType::kShell || type == KvLmGeometryType::kBrep) {
            // The first shell or brep decides: a shell shown only as vertices does not count.
            KvLmShellDataPtr shell = g.openAsShell();
            // When openAsShell() gives null the object still counts as collidable; only a shell
            // that opens and shows nothing but vertices is ruled out.
            return !shell || !shell->getShowOnlyVertices();
        }
        // A sub-entity without collidable geometry does not end the walk, unlike a shell. A
        // vertices-only sub-entity followed by a normal shell gives true, while a vertices-only
        // shell followed by a normal shell gives false.
        if (type == KvLmGeometryType::kSubEntity && hasCollidableGeometry(g.openAsSubEntity(0)))
            return true;
    }
    return false;
}

// The geometry test is made on the entities that forEachBlockEntity() hands to the callback, and
// those are what the set receives.
void KvLmUICollisionDetectionResults::appendCollidableEntities(const KvLmEntityId& id,
                                                               const KvLmSelectionSetPtr& set) {
    forEachBlockEntity(
        id, 0,
        [&set](const KvLmEntityId& entity) {
            if (hasCollidableGeometry(entity.openObject(0)))
                set->append(entity);
        });
}

// Puts a whole model into set form, for runs that need a set on side A. If the model cannot be
// opened the set comes back empty, not null.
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

// Tries three sources in turn: the row's own entity, the entities of its tree node, then the
// nearest parent row that carries a model id. The result is a null id when none of them gives a
// model, and callers must test for that.
KvLmModelId KvLmUICollisionDetectionResults::itemModelId(const QTreeWidgetItem* item) {
    const SelectionTreeItemData* data = KvLmUISelectionTree::itemData(item);
    if (!data)
        return KvLmModelId();
    // Only a plain entity answers directly. An insert's id falls through to the later steps and
    // gets its model from the parent rows.
    if (data->entityId.getType() == KvLmEntityId::kEntity)
        return data->entityId.getOwnerModel();
    if (const KvLmMHBTreeNodePtr node = KvLmMHBTreeNode::fromBase(data->node.get())) {
        if (node->getKindCode() == 4) {
            // Judges a node by its first entity alone. It returns false and leaves `out` untouched
            // when the list is empty, or when that first id is null or not a plain entity.
            auto ownerOf = [](const KvLmMHBTreeNodePtr& n, KvLmModelId& out) {
                const std::vector<KvLmEntityId>& ids = n->getEntities();
                if (ids.empty() || ids.front().isNull() ||
                    ids.front().getType() != KvLmEntityId::kEntity)
                    return false;
                out = ids.front().getOwnerModel();
                return true;
            };
            KvLmModelId model;
            // The children are asked only when the node has no entities of its own. If it has some
            // but the first is unsuitable, the search goes on with the parent rows, not the
            // children.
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
    // Starts at the parent, so a model id held by the item itself is not looked at here.
    for (const QTreeWidgetItem* up = item->parent(); up; up = up->parent())
        if (const SelectionTreeItemData* d = KvLmUISelectionTree::itemData(up))
            if (!d->modelId.isNull())
                return d->modelId;
    return KvLmModelId();
}

// Appends one geometry row as a sub-item path. The rows from the item up to its model are gathered
// innermost first, then turned round, because the path is built outermost first.
void KvLmUICollisionDetectionResults::appendGeometryItem(const KvLmSelectionSetPtr& set,
                                                         const QTreeWidgetItem* item) {
    const SelectionTreeItemData* data = KvLmUISelectionTree::itemData(item);
    if (!data || data->geometryId.isNull())
        return;
    // The item's own geometry goes in first, so the list is never empty and that geometry is its
    // last element after the reversal.
    std::vector<KvLmGeometryDataId> geometries{data->geometryId};
    std::vector<KvLmEntityId> entities;
    KvLmEntityId owner;
    for (const QTreeWidgetItem* up = item->parent(); up; up = up->parent()) {
        const SelectionTreeItemData* d = KvLmUISelectionTree::itemData(up);
        if (!d)
            continue;
        // The model row ends the walk: nothing above it belongs to the path.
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
    // One geometry means no sub-entity lies between the shell and the entity, so the entity itself
    // is tested. If `tested` stays null, hasCollidableGeometry() returns false and nothing is
    // appended.
    if (geometries.size() == 1) {
        if (entities.front().getType() == KvLmEntityId::kEntity)
            tested = entities.front().openObject(0);
    } else {
        // The last element is the item's geometry, so the one before it is the direct holder: with
        // {S, shell} the size is 2 and index 0 gives S.
        const KvLmGeometryDataId& holder = geometries[geometries.size() - 2];
        if (holder.getType() == KvLmGeometryType::kSubEntity)
            tested = holder.openAsSubEntity(0);
    }
    if (hasCollidableGeometry(tested))
        set->append(owner, KvLmSubItemPath(entities, geometries, KvLmSubGeometryId()));
}

// Sorts the selected rows of one tree into a group per model, in the order the models are first
// met. A group with wholeModel set stands for the entire model, otherwise its selection holds the
// chosen parts. A null tree gives no groups.
std::vector<CollisionSideGroup>
KvLmUICollisionDetectionResults::collectSideGroups(const KvLmUISelectionTree* tree) const {
    std::vector<CollisionSideGroup> groups;
    if (!tree)
        return groups;
    KvLmSelectionOptions options;
    options.setLevel(tree->level());
    // The pointer returned leads into `groups` and is invalid after the next push_back, so it must
    // be used before a group is added.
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
        // A shell row has neither entity nor node, just like a model row, so it is told apart
        // here. Rows with another geometry type fall into the model branch below and are skipped
        // there if they carry no model id.
        const bool shellItem =
            !data->geometryId.isNull() && data->geometryId.getType() == KvLmGeometryType::kShell;
        if (data->entityId.isNull() && !data->node && !shellItem) {
            if (data->modelId.isNull())
                continue;
            if (CollisionSideGroup* g = groupOf(data->modelId)) {
                // Choosing the whole model overrides parts of it selected earlier, so their set is
                // emptied. Parts met later are still appended, but collideSelected() looks at
                // wholeModel first and then does not use the set.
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
            // The null second id marks a group of parts, not a whole model.
            groups.push_back({model, KvLmModelId(), KvLmSelectionSet::createObject(options)});
            // Taken afresh from the vector, since `g` was null and the push may have moved the
            // other groups.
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
                // An insert that cannot be opened gives a null block, and the row then adds
                // nothing.
                KvLmBlockPtr block = insert ? insert->getBlock().openObject(0) : KvLmBlockPtr();
                if (block)
                    for (KvLmEntityIterator it = block->getEntitiesIterator(); !it.done();
                         it.step())
                        if (it.current().getType() == KvLmEntityId::kEntity &&
                            hasCollidableGeometry(it.current().openObject(0)))
                            g->selection->append(it.current());
            }
        } else if (const KvLmMHBTreeNodePtr node = KvLmMHBTreeNode::fromBase(data->node.get())) {
            // The node's objects go in with their paths as the node reports them for the active
            // view; hasCollidableGeometry() is not applied to them, as it is in the other
            // branches.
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

// Without a model combo, or with nothing chosen in it, the position is -1, which collideModel()
// refuses by returning false.
void KvLmUICollisionDetectionResults::collideAllSg() {
    guarded([&] {
        collideModel(m_modelCombo ? m_modelCombo->currentIndex() : -1,
                     m_options.level ? m_options.level->currentIndex() : 0);
    });
}

// Returns true only when the detector reports 0. The old results stay in the table until every
// check on view, level and model has passed, because beginResults() comes after them.
bool KvLmUICollisionDetectionResults::collideModel(int modelPosition, int levelIndex) {
    if (!m_view)
        return false;
    KvLmGsViewPtr view = m_view->activeViewId().openObject(0);
    if (!view || levelIndex < 0 || levelIndex > 1)
        return false;
    const std::vector<KvLmModelId> models = viewModels();
    if (modelPosition < 0 || modelPosition >= int(models.size()))
        return false;
    // Kept as a member because onOpacityChanged() and unisolateAllSl() need a current model.
    m_modelId = models[size_t(modelPosition)];
    if (!m_modelId.openObject(0))
        return false;
    int32_t result = 0;
    // Declared outside the block below because they are read after the wait cursor has gone.
    qint64 start = 0, end = 0;
    KvLmCollisionCut cut;
    uint32_t bound = 0;
    {
        // The block ends before the result is handled, so the warning from tellCut() is not shown
        // under a wait cursor.
        const WaitCursor wait;
        const KvLmCollisionOptions options = m_options.toCollisionOptions();
        bound = options.getMaxPairs();
        // The rows are made a page at a time as the run finds the pairs.
        beginResults();
        // The clock starts after beginResults(), so clearing the old rows is not counted, whereas
        // building new rows is, as it happens inside the run.
        start = now();
        result = KvLmCollisionDetector::collide(
            m_view->activeViewId(), m_modelId,
            [this](const std::vector<KvLmCollidedPair>& page) {
                appendResults(page);
                return true;
            },
            options, &cut);
        end = now();
    }
    if (result != 0) {
        // Pages listed before the failure are dropped. beginResults() hid the table and
        // endResults() is not reached on this path, so the table has to be shown again here.
        if (m_resultsTable) {
            m_resultsTable->setRowCount(0);
            m_resultsTable->show();
        }
        return false;
    }
    // Comes before the warning, so the finished list is already visible behind the message.
    endResults(uint64_t(end - start));
    if (cut.cut)
        tellCut(cut, bound);
    return true;
}

// The object at the cut was begun but not finished, so it is named in the message and subtracted
// from the rest: with 10 objects and 3 compared, 10 - 3 - 1 = 6 are reported as left out.
void KvLmUICollisionDetectionResults::tellCut(const KvLmCollisionCut& cut, uint32_t bound) {
    // The innermost entity of the path is named, the same one appendResults() shows in the rows.
    const QString at = cut.at.entities().empty() ? QString() : entityName(cut.at.entities().back());
    kvPromptWarning(this, tr("Collision detection"),
                    tr("The list stops at %1 pairs, the most a run lists: the later pairs of "
                       "\"%2\" and those of the %3 objects after it (of %4) were left out.")
                        .arg(bound)
                        .arg(at)
                        .arg(cut.objects - cut.compared - 1)
                        .arg(cut.objects));
}

// Runs each group of side A against each group of side B and gathers all pairs in one list. With
// nothing selected on a side no run takes place, and an empty table is shown.
void KvLmUICollisionDetectionResults::collideSelected() {
    guarded([&] {
        KvLmGsViewPtr view = m_view ? m_view->activeViewId().openObject(0) : KvLmGsViewPtr();
        if (!view)
            return;
        qint64 start = 0, end = 0;
        KvLmCollisionCut cut;
        uint32_t bound = 0;
        {
            const WaitCursor wait;
            const std::vector<CollisionSideGroup> groupsA = collectSideGroups(m_treeA);
            const std::vector<CollisionSideGroup> groupsB = collectSideGroups(m_treeB);
            const KvLmCollisionOptions options = m_options.toCollisionOptions();
            bound = options.getMaxPairs();
            const KvLmGsViewId viewId = m_view->activeViewId();
            // The rows are made a page at a time as the runs find the pairs; with `turned` a
            // run's pairs are listed turned round.
            bool turned = false;
            // One consumer serves all the runs. It captures `turned` by reference, so the value
            // set just before each call decides how that call's pages are listed.
            const KvLmCollidedPairsConsumer list = [&](const std::vector<KvLmCollidedPair>& page) {
                if (!turned) {
                    appendResults(page);
                    return true;
                }
                // The page is const, so a copy is swapped. Only the two sides change places; the
                // distance stays as it was.
                std::vector<KvLmCollidedPair> round = page;
                for (KvLmCollidedPair& p : round)
                    std::swap(p.m_first, p.m_second);
                appendResults(round);
                return true;
            };
            beginResults();
            start = now();
            // The calls share the bound: the first that meets it ends the run.
            for (const CollisionSideGroup& a : groupsA)
                for (const CollisionSideGroup& b : groupsB) {
                    // This leaves only the inner loop, but `cut` stays set, so each later group of
                    // side A stops here at once and no further run starts.
                    if (cut.cut)
                        break;
                    // The pairs listed so far, read anew for each call: if the first run listed
                    // 400, the second is told 400 and the bound covers both together.
                    const uint32_t held = uint32_t(m_pairs.size());
                    // Reset each time, because an earlier combination may have left it true.
                    turned = false;
                    if (!a.wholeModel.isNull() && !b.wholeModel.isNull()) {
                        // The same model on both sides becomes an all-with-all run inside that
                        // model. For two different models, side A's is turned into a set, which
                        // keeps its objects first in the pairs.
                        if (a.wholeModel == b.wholeModel)
                            KvLmCollisionDetector::collide(viewId, a.model, list, options, &cut,
                                                           held);
                        else
                            KvLmCollisionDetector::collide(viewId, modelSelectionSet(a.wholeModel),
                                                           b.wholeModel, list, options, &cut, held);
                    } else if (!a.wholeModel.isNull()) {
                        // B's set against A's model names B's object first: turned round, so
                        // that every pair gives "Object 1" and side A's colour to side A.
                        turned = true;
                        KvLmCollisionDetector::collide(viewId, b.selection, a.wholeModel, list,
                                                       options, &cut, held);
                    } else if (!b.wholeModel.isNull()) {
                        KvLmCollisionDetector::collide(viewId, a.selection, b.wholeModel, list,
                                                       options, &cut, held);
                    } else {
                        // Side A's set first (B's first would give side A's colour to B).
                        KvLmCollisionDetector::collide(viewId, a.selection, b.selection, list,
                                                       options, &cut, held);
                    }
                }
            end = now();
        }
        endResults(uint64_t(end - start));
        if (cut.cut)
            tellCut(cut, bound);
    });
}
