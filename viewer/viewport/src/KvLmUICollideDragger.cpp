// KvLmUICollideDragger: movable copies of picked shells, collisions while they are dragged.
#include <ViewerViewport/KvLmUICollideDragger.h>

#include <ViewerViewport/KvLmUIBaseView.h>
#include <ViewerViewport/KvLmUISelectionOptions.h>
#include <ViewerViewport/KvLmUIViewHelpers.h>

#include <ViewerOptions/KvLmUISettingsRecords.h>
#include <ViewerShellBase/KvLmUIPrompts.h>

#include <LM_Orrery/KvLmDatabase.h>
#include <LM_Orrery/KvLmEntity.h>
#include <LM_Orrery/KvLmGeometry.h>
#include <LM_Orrery/KvLmGs.h>
#include <LM_Orrery/KvLmModel.h>

#include <QAction>

namespace {

// Lets the user pick shells, puts copies of them in a model of their own, moves that model with an
// axis control and marks what the copies hit. m_collideState steers the mouse methods: 0 is
// picking, done by the base class, 1 means the copies are placed, and 2 means an axis drag is
// running. Enter places the copies and later emits the results of the last drag step. The sources
// change their look meanwhile, so placeCopies records style and transparency, and processEscape,
// which the destructor also calls, puts them back.
constexpr KvSetting kSelectionKey = KvSetting::kSelectionOptCollideDragger;
constexpr KvSetting kResultKey = KvSetting::kSelectionOptCollideDraggerRes;

// A shell that cannot be opened counts as vertices only, which keeps it out of the moving set.
// Other kinds, breps included, give false.
bool verticesOnly(const KvLmGeometryDataId& g) {
    if (g.getType() != KvLmGeometryType::kShell)
        return false;
    KvLmShellDataPtr shell = g.openAsShell();
    if (!shell)
        return true;
    bool show = false;
    int32_t size = 0;
    shell->getShowVertices(show, size);
    return show;
}

bool isShellKind(int32_t kind) {
    return kind == KvLmGeometryType::kShell || kind == KvLmGeometryType::kBrep;
}

// Calls `f` with the entity, or for an insert with each plain entity below it.
template <class F>
void forEachPlainEntity(const KvLmEntityId& entity, const F& f) {
    // Inserts may be nested, so the function calls itself: an insert holding entity A and an
    // insert with entity B calls f for A and then for B. Other entity types are passed over.
    const int32_t type = entity.getType();
    if (type == KvLmEntityId::kEntity) {
        f(entity);
    } else if (type == KvLmEntityId::kInsert) {
        KvLmInsertPtr insert = entity.openObjectAsInsert(0);
        if (!insert)
            return;
        for (KvLmEntityIterator it = insert->getSubEntitiesIterator(); !it.done(); it.step())
            forEachPlainEntity(it.current(), f);
    }
}
} // namespace

KvLmUICollideDragger::KvLmUICollideDragger(const KvLmGsDeviceId& device, const KvLmModelId& model,
                                           const KvLmModelId& draggersModel, KvLmUIBaseView* view,
                                           bool isolatePerSession)
    : KvLmUISelectDragger(device, model, draggersModel, view, true, isolatePerSession)
    , m_collisionHighlight(device) {
    // Registering the type lets Qt carry the result pointers as arguments of queued signals too.
    qRegisterMetaType<KvLmCollidedResultPtr>("KvLmCollidedResultPtr");
    setFreeMove(true);
    m_emitSelection = false;

    // The tool reads its picking options under a key of its own; the level for reported collisions
    // is a separate record under kResultKey.
    m_settingsKey = kSelectionKey;
    const KvLmUISelectionOptions stored = KvLmUISelectionOptions::read(m_settingsKey);
    m_options.setLevel(stored.level);
    m_options.setMode(stored.mode);
    m_options.setPickBoxSize(stored.pickBoxSize);
    m_resultOptions = KvLmUISelectionOptions::read(kResultKey).toSelectionOptions();
    m_hoverHighlight = false;

    KvLmModelPtr modelPtr = model.isNull() ? KvLmModelPtr() : model.openObject(0);
    KvLmDatabasePtr db = modelPtr ? modelPtr->getDatabaseId().openObject(1) : KvLmDatabasePtr();
    if (db) {
        // Takes the place of the draggers model handed to the base class. With the copies alone in
        // one model, a single modelling matrix moves them all, and the destructor can remove the
        // model whole.
        m_draggersModel = db->createModel(u"$KESTREL_LMVIEWER_COLLIDEMODEL");
        // Sectioning is switched off for this model so that cutting planes do not cut the movable
        // copies.
        if (KvLmModelPtr collide = m_draggersModel.openObject(1))
            collide->setSectionable(false);
        const KvString styleName(u"$X-Ray_for_collide");
        // The destructor removes the model but leaves the style in the database, so a later run
        // looks it up by name before creating one.
        m_xrayStyleId = db->findVisualStyle(styleName);
        if (m_xrayStyleId.isNull())
            m_xrayStyleId = db->createVisualStyle(styleName, u"X-Ray");
        if (KvLmVisualStylePtr style = m_xrayStyleId.openObject(1)) {
            style->setOption(3, 1.0);
            style->setOption(KvLmVisualStyleOption::kFaceOpacity, 0.25);
            style->setOption(7, 0.0);
        }
    }

    // The menu: the selection level and the result level only.
    m_contextMenu.clear();
    // Clearing a QMenu deletes the actions it owns, so these pointers are reset and cannot be used
    // after that.
    m_isolateAction = m_hideAction = m_unisolateAction = m_hoverHighlightAction = nullptr;
    m_entityLevelAction->setVisible(true);
    m_nestedEntityLevelAction->setVisible(true);
    m_geometryLevelAction->setVisible(true);
    m_subGeometryLevelAction->setVisible(false);
    m_levelMenu->menuAction()->setVisible(true);
    m_contextMenu.addMenu(m_levelMenu);
    QMenu* results = m_contextMenu.addMenu(tr("Result level"));
    auto addResult = [&](const QString& text, int32_t level, void (KvLmUICollideDragger::*slot)()) {
        QAction* a = results->addAction(text);
        a->setCheckable(true);
        // The check mark shows the stored result level from the start; later changes go through
        // setResultLevel.
        a->setChecked(m_resultOptions.getLevel() == level);
        connect(a, &QAction::triggered, this, slot);
        return a;
    };
    m_resultEntityAction =
        addResult(tr("Entity"), 0, &KvLmUICollideDragger::setResultEntitySelectLevel);
    m_resultNestedEntityAction =
        addResult(tr("Nested entity"), 1, &KvLmUICollideDragger::setResultNestedEntitySelectLevel);
    m_resultGeometryAction =
        addResult(tr("Geometry"), 2, &KvLmUICollideDragger::setResultGeometrySelectLevel);
    // The nested level is offered only when the device has its blocks cache on. Without a device
    // the value stays false and both nested entries are hidden.
    bool blocksCache = false;
    if (KvLmGsDevicePtr d = m_device.isNull() ? KvLmGsDevicePtr() : m_device.openObject(0))
        blocksCache = d->getOptionBool(KvLmDeviceOption::kBlocksCache);
    m_nestedEntityLevelAction->setVisible(blocksCache);
    m_resultNestedEntityAction->setVisible(blocksCache);

    if (KvLmGsViewPtr active = getActiveLmViewPtr())
        m_axisControl.setParentView(active->getId());
}

// Escape handling comes first, because it restores the sources and empties the copies while the
// tool's model still exists. Only then is the model removed from its database.
KvLmUICollideDragger::~KvLmUICollideDragger() {
    processEscape();
    if (m_view)
        m_view->setToolPrompt(QString());
    if (KvLmModelPtr collide =
            m_draggersModel.isNull() ? KvLmModelPtr() : m_draggersModel.openObject(0)) {
        if (KvLmDatabasePtr db = collide->getDatabaseId().openObject(1))
            db->removeModel(m_draggersModel);
    }
    m_draggersModel = KvLmModelId();
    if (m_view)
        m_view->update();
    m_whoResult = nullptr;
    m_withWhomResult = nullptr;
    m_lastCollidedSet = nullptr;
    m_movingSet = nullptr;
}

// ---- choosing -------------------------------------------------------------------------------

bool KvLmUICollideDragger::hasCollidableShell(const KvLmEntityPtr& entity) {
    if (!entity)
        return false;
    for (KvLmGeometryIterator it = entity->getGeometriesIterator(); !it.done(); it.step()) {
        const KvLmGeometryDataId g = it.current();
        const int32_t kind = g.getType();
        // A sub-entity without a usable shell does not end the search; the loop goes on with the
        // next geometry beside it.
        if (kind == KvLmGeometryType::kSubEntity) {
            if (hasCollidableShell(g.openAsSubEntity(0)))
                return true;
            continue;
        }
        if (isShellKind(kind))
            return !verticesOnly(g);
    }
    return false;
}

// Fills a new set and leaves the given one untouched, so adoptPreselection can still remember the
// full earlier selection. An item that names a geometry is judged by that geometry. An item
// without one is judged by its whole entity, and only if it is a plain entity, so a whole insert
// is dropped.
KvLmSelectionSetPtr KvLmUICollideDragger::collidableItems(const KvLmSelectionSetPtr& set) {
    KvLmSelectionSetPtr kept = KvLmSelectionSet::createObject(set->getOptions());
    for (const KvLmSelectionItem& item : set->items()) {
        const KvLmGeometryDataId g = item.geometry();
        const int32_t kind = g.getType();
        if (!g.isNull() && isShellKind(kind)) {
            if (!verticesOnly(g))
                kept->append(item.m_entity, item.m_path);
        } else if (!g.isNull() && kind == KvLmGeometryType::kSubEntity) {
            if (hasCollidableShell(g.openAsSubEntity(0)))
                kept->append(item.m_entity, item.m_path);
        } else if (g.isNull() && item.m_entity.getType() == KvLmEntityId::kEntity) {
            if (hasCollidableShell(item.m_entity.openObject(0)))
                kept->append(item.m_entity, item.m_path);
        }
    }
    return kept;
}

void KvLmUICollideDragger::applySelection(KvLmSelectionSetPtr set) {
    if (!set)
        return;
    // The set is filtered before anything is replaced: when nothing movable remains, the user gets
    // a warning and the current selection stays.
    KvLmSelectionSetPtr kept = collidableItems(set);
    if (!kept->isEmpty()) {
        // A selection from before the tool with nothing to move in it stays the scene's, as
        // the explorer shows it: the first pick starts a set of the tool's own beside it.
        if (m_preselection && (!m_selectionSet || m_selectionSet->isEmpty())) {
            m_selectionSet = kept;
            highlightSelection(m_selectionSet, true);
        } else {
            KvLmUISelectDragger::applySelection(kept);
        }
        showPrompt();
        return;
    }
    showViewWarning(
        m_view, tr("Warning"),
        tr("Any shell was not selected or selected shells have show only vertices property."));
    showPrompt();
}

// The prompt text depends on whether something is selected, so it is renewed after the base class
// has let the set go.
void KvLmUICollideDragger::releaseSelectionSet() {
    KvLmUISelectDragger::releaseSelectionSet();
    showPrompt();
}

// Takes over a selection made before the tool, looking at the view's own set first and at its
// select dragger's set when the view has none. It does nothing once a moving set exists. True
// means that movable items were found and placeCopies was called.
bool KvLmUICollideDragger::adoptPreselection() {
    if (m_movingSet || m_collideState != 0) {
        showPrompt();
        return false;
    }
    KvLmSelectionSetPtr before;
    if (m_view && m_view->selectionSet() && !m_view->selectionSet()->isEmpty())
        before = m_view->selectionSet();
    else if (KvLmUISelectDragger* select = m_view ? m_view->selectDragger() : nullptr)
        before = select->selectionSet();
    KvLmSelectionSetPtr kept =
        before && !before->isEmpty() ? collidableItems(before) : KvLmSelectionSetPtr();
    // Two cases end here. With no earlier selection kept is null and nothing is remembered; with
    // one that has nothing movable kept is empty, and the earlier set is remembered.
    if (!kept || kept->isEmpty()) {
        // Nothing in it to move: it is kept as it is shown, and shown so when the tool ends.
        m_preselection = kept ? before : nullptr;
        showPrompt();
        return false;
    }
    // The unfiltered set is remembered, so that processEscape can highlight all that was selected
    // before, including items that could not be moved.
    m_preselection = before;
    m_selectionSet = kept;
    for (const KvLmSelectionItem& item : m_selectionSet->items())
        highlightItem(item, true);
    placeCopies();
    showPrompt();
    return true;
}

// The state is tested before the selection, because m_selectionSet is still filled after the
// copies are placed and would bring up the Enter prompt again.
QString KvLmUICollideDragger::promptText() const {
    if (m_collideState != 0)
        return tr("Collide: drag an arrow to move the copies; Enter lists the collisions, "
                  "Escape ends the tool.");
    if (m_selectionSet && !m_selectionSet->isEmpty())
        return tr("Collide: press Enter to place movable copies of the selected objects.");
    return tr("Collide: click the objects to move (Ctrl adds more), then press Enter.");
}

void KvLmUICollideDragger::showPrompt() {
    if (m_view)
        m_view->setToolPrompt(promptText());
}

// ---- copies ---------------------------------------------------------------------------------

void KvLmUICollideDragger::applyXRayStyle(const KvLmEntityId& entity) {
    forEachPlainEntity(
        entity,
        [this](const KvLmEntityId& id) {
            KvLmEntityPtr e = id.openObject(1);
            if (!e)
                return;
            // Only the first style met for an entity is saved. If the same entity is reached
            // again, it already wears the X-ray style, and saving that would lose the real one.
            const bool known = std::any_of(
                m_savedStyles.begin(), m_savedStyles.end(),
                [&](const auto& s) { return s.first == id; });
            if (!known)
                m_savedStyles.emplace_back(id, e->getVisualStyle());
            e->setVisualStyle(m_xrayStyleId);
        });
}

void KvLmUICollideDragger::restoreVisualStyle(const KvLmEntityId& entity,
                                              const KvLmVisualStyleId& previous) {
    forEachPlainEntity(
        entity,
        [&previous](const KvLmEntityId& id) {
            if (KvLmEntityPtr e = id.openObject(1))
                e->setVisualStyle(previous);
        });
}

// Enter has two meanings: at first it places the copies, and once a moving set exists it emits the
// results. They go out only between drags, in state 1, and only if a drag step has produced both
// sets, so Enter before the first drag emits nothing.
DraggerResult KvLmUICollideDragger::processEnter() {
    if (m_movingSet) {
        if (m_collideState == 1 && m_whoResult && m_withWhomResult)
            emit onDraggerCollideSg(m_whoResult, m_withWhomResult);
        return KvLmDraggerResult::kNothing;
    }
    if (m_collideState != 0)
        return KvLmDraggerResult::kRedraw;
    // Nothing to copy leaves the tool ready for a later selection and Enter.
    if (!m_selectionSet || m_selectionSet->isEmpty()) {
        showPrompt();
        return KvLmDraggerResult::kNothing;
    }
    placeCopies();
    showPrompt();
    return KvLmDraggerResult::kRedraw;
}

// A picked geometry is copied into one shared temporary entity and its source is made more
// transparent. A whole entity gets a copy entity of its own and its source takes the X-ray style.
// Both kinds of copy join m_movingSet, which is what collision detection tests.
void KvLmUICollideDragger::placeCopies() {
    m_movingSet = KvLmSelectionSet::createObject(m_options);
    KvLmModelPtr collide =
        m_draggersModel.isNull() ? KvLmModelPtr() : m_draggersModel.openObject(1);
    if (!collide)
        return;
    // The copies of whole entities sit where their model places its entities.
    if (KvLmModelPtr scene = m_modelId.isNull() ? KvLmModelPtr() : m_modelId.openObject(0))
        collide->setModelingMatrix(scene->getModelingMatrix());
    m_tempEntity = collide->appendEntity(u"TempCollideModel");
    KvLmEntityPtr temp = m_tempEntity.openObject(1);
    // The box starts inverted, so the first valid extents replace both corners. If no entity adds
    // extents, lo.x stays above hi.x and the centre falls back to the origin.
    KvGePoint3d lo(1e20, 1e20, 1e20), hi(-1e20, -1e20, -1e20);
    for (const KvLmSelectionItem& item : m_selectionSet->items()) {
        const KvLmGeometryDataId g = item.geometry();
        if (!g.isNull()) {
            if (!temp)
                continue;
            const KvLmGeometryDataId copy = temp->copyGeometry(g);
            // The path names the temporary entity and this one copied geometry, so the item stands
            // for a single copy although all of them share the entity.
            m_movingSet->append(m_tempEntity, KvLmSubItemPath({m_tempEntity}, {copy}));
            if (g.getType() != KvLmGeometryType::kSubEntity) {
                if (KvLmGeometryDataPtr source = g.openObject()) {
                    // The old transparency has to be recorded before the next line overwrites it,
                    // as processEscape restores from this list.
                    m_savedTransparency.emplace_back(g, source->getTransparency());
                    source->setTransparency(KvLmTransparencyDef(0.75));
                    m_fadedGeometries.push_back(g);
                }
            }
            continue;
        }
        if (item.m_entity.getType() != KvLmEntityId::kEntity)
            continue;
        KvLmEntityPtr source = item.m_entity.openObject(0);
        if (!source)
            continue;
        KvGeExtents3d ext;
        // Extents are used only when the call returns 0 and the box is valid. An entity that fails
        // this is still copied, it just has no say in the centre.
        if (source->getExtents(ext, 2) == 0 && ext.isValidExtents()) {
            const KvGePoint3d a = ext.minPoint(), b = ext.maxPoint();
            lo = KvGePoint3d(std::min(lo.x, a.x), std::min(lo.y, a.y), std::min(lo.z, a.z));
            hi = KvGePoint3d(std::max(hi.x, b.x), std::max(hi.y, b.y), std::max(hi.z, b.z));
        }
        const KvLmEntityId copyId = collide->appendEntity(source->getName() + KvString(u"_copy"));
        if (KvLmEntityPtr copy = copyId.openObject(1)) {
            // Colour and modelling matrix are set besides the content; without the matrix the copy
            // of a displaced entity could appear away from its source.
            copy->copyContentFrom(item.m_entity);
            copy->setColor(source->getColor());
            copy->setModelingMatrix(source->getModelingMatrix());
        }
        m_movingSet->append(copyId);
        applyXRayStyle(item.m_entity);
        m_xrayEntities.push_back(item.m_entity);
    }
    m_collideState = 1;
    const bool valid = lo.x <= hi.x && lo.y <= hi.y && lo.z <= hi.z;
    // The axis control goes to the middle of the box: corners (0, 0, 0) and (10, 4, 2) give (5, 2,
    // 1).
    const KvGePoint3d centre =
        valid ? KvGePoint3d(lo.x + (hi.x - lo.x) * 0.5, lo.y + (hi.y - lo.y) * 0.5,
                            lo.z + (hi.z - lo.z) * 0.5)
              : KvGePoint3d();
    // The active view can be another one than at construction, so the control is attached again
    // before it is created.
    if (KvLmGsViewPtr active = getActiveLmViewPtr())
        m_axisControl.setParentView(active->getId());
    m_axisControl.createAt(centre);
    KvLmGsViewPtr active = getActiveLmViewPtr();
    if (active && active->isOutsideView(centre) && m_view)
        m_view->zoomExtents(lo, hi);
}

// ---- axis drags ---------------------------------------------------------------------------------

DraggerResult KvLmUICollideDragger::nextpoint(int x, int y) {
    if (m_collideState == 0)
        return KvLmUISelectDragger::nextpoint(x, y);
    // A press starts a drag only when an axis is highlighted, so highlightAt must have found one
    // under the cursor before. Once the copies are placed, a press elsewhere does nothing.
    if (m_collideState == 1 && m_axisControl.created() && !m_axisControl.highlighted().isNull()) {
        m_axisControl.beginDrag(x, y);
        m_collideState = 2;
    }
    return KvLmDraggerResult::kNothing;
}

DraggerResult KvLmUICollideDragger::processMouseRelease(int x, int y) {
    if (m_collideState != 2)
        return KvLmDraggerResult::kNothing;
    // If the control is gone by the time the button is released, the drag ends without a commit.
    if (!m_axisControl.created()) {
        m_collideState = 1;
        return KvLmDraggerResult::kNothing;
    }
    // The finished move is committed before the axis is looked up again at the release point.
    // Going back to state 1 stops further moves from dragging and allows the next press.
    m_axisControl.commitTransform();
    const bool changed = m_axisControl.highlightAt(x, y);
    m_collideState = 1;
    return changed ? KvLmDraggerResult::kRedraw : KvLmDraggerResult::kNothing;
}

// The copies start on top of their sources, so detection can report the selected objects
// themselves. An item counts as foreign only if no selected item has both the same entity and the
// same path; a null entity or a light does not count.
bool KvLmUICollideDragger::isForeignItem(const KvLmSelectionItem& item) const {
    auto usable = [](const KvLmEntityId& e) {
        return !e.isNull() && e.getType() != KvLmEntityId::kLight;
    };
    if (!usable(item.m_entity))
        return false;
    if (!m_selectionSet)
        return true;
    for (const KvLmSelectionItem& s : m_selectionSet->items()) {
        if (!usable(s.m_entity))
            return false;
        if (s.m_entity == item.m_entity && s.m_path == item.m_path)
            return false;
    }
    return true;
}

DraggerResult KvLmUICollideDragger::processMouseMove(int x, int y) {
    if (m_collideState == 0)
        return KvLmUISelectDragger::processMouseMove(x, y);
    // Between drags a move only looks for an axis under the cursor, and a redraw is asked for only
    // if the highlight changed. The code after this block belongs to a running drag.
    if (m_collideState == 1) {
        return m_axisControl.created() && m_axisControl.highlightAt(x, y)
                   ? KvLmDraggerResult::kRedraw
                   : KvLmDraggerResult::kNothing;
    }
    // The sources lose their selection highlight once, at the first move of the first drag; the
    // flag then stays false for later drags.
    if (m_firstDragMove) {
        if (m_selectionSet)
            for (const KvLmSelectionItem& item : m_selectionSet->items())
                highlightItem(item, false);
        m_firstDragMove = false;
    }
    addDraggersModelToView();
    KvGeMatrix3d step;
    m_axisControl.drag(x, y, step);
    // The step is multiplied onto the matrix reached so far, so moves add up: a model already
    // shifted by 3 along an axis and a step of 2 end at 5.
    if (KvLmModelPtr collide =
            m_draggersModel.isNull() ? KvLmModelPtr() : m_draggersModel.openObject(1))
        collide->setModelingMatrix(step * collide->getModelingMatrix());
    KvLmGsViewPtr active = getActiveLmViewPtr();
    if (!active)
        return KvLmDraggerResult::kNothing;
    // The marks of the previous step are removed before detecting again, or objects that are no
    // longer touched would stay highlighted. This has to precede the clearing below, because
    // m_lastCollidedSet and m_withWhomResult were set from the same result.
    if (m_lastCollidedSet)
        for (const KvLmSelectionItem& item : m_lastCollidedSet->items())
            highlightItem(item, false);
    // The old results are emptied here, so if detection fails further down, Enter has no outdated
    // collisions to send.
    if (m_whoResult && m_withWhomResult) {
        m_whoResult->clear();
        m_withWhomResult->clear();
    }
    KvLmCollidedResultPtr who = KvLmCollidedResult::createObject(m_resultOptions.getLevel());
    int32_t status = 0;
    KvLmCollidedResultPtr withWhom = active->collisionDetection(
        m_movingSet, m_modelId, who, m_resultOptions.getLevel(), true, 1e-10, &status);
    // On failure the copies keep their new position, and no collision is marked for this step.
    if (status != 0 || !withWhom)
        return KvLmDraggerResult::kNothing;
    m_whoResult = who;
    m_withWhomResult = withWhom;
    // Items to drop are collected first, since removing them from withWhom inside the loop would
    // change the list while it is being walked.
    std::vector<KvLmSelectionItem> own;
    for (const KvLmSelectionItem& item : withWhom->items())
        if (isForeignItem(item))
            m_collisionHighlight.highlight(active, item, true);
        else
            own.push_back(item);
    // An empty path means the item stands for the whole entity and is removed by entity alone;
    // otherwise the path is needed to remove just that part.
    for (const KvLmSelectionItem& item : own)
        if (item.m_path.entities().empty())
            withWhom->remove(item.m_entity);
        else
            withWhom->remove(item.m_entity, item.m_path);
    // By now only foreign items are left. m_withWhomResult was set from the same pointer, so Enter
    // emits this filtered set.
    m_lastCollidedSet = withWhom;
    return KvLmDraggerResult::kRedraw;
}

// ---- ending ---------------------------------------------------------------------------------

DraggerResult KvLmUICollideDragger::processEscape() {
    // Each step below copes with having nothing to undo, and the saved lists are emptied after
    // use. The call from the destructor therefore restores nothing twice when Escape was pressed
    // before.
    if (m_lastCollidedSet) {
        for (const KvLmSelectionItem& item : m_lastCollidedSet->items())
            highlightItem(item, false);
        m_lastCollidedSet->clear();
    }
    if (KvLmModelPtr collide =
            m_draggersModel.isNull() ? KvLmModelPtr() : m_draggersModel.openObject(1))
        collide->removeAllEntities();
    removeDraggersModelFromView();
    // The sources still carry their highlight only if no drag has moved yet; otherwise
    // processMouseMove has already removed it.
    if (m_firstDragMove && m_collideState < 2) {
        if (m_selectionSet)
            for (const KvLmSelectionItem& item : m_selectionSet->items())
                highlightItem(item, false);
        m_firstDragMove = false;
    }
    // A selection made before the tool is the view's and the explorer's again, as they show it.
    if (m_preselection) {
        // This follows the removal of the tool's own highlight, because both sets can hold the
        // same items and the later call decides how they look.
        for (const KvLmSelectionItem& item : m_preselection->items())
            highlightItem(item, true);
        m_preselection = nullptr;
    }
    m_axisControl.clearHighlight();
    m_axisControl.hide();
    // Each source gets back exactly the style and transparency it had.
    for (auto it = m_savedStyles.rbegin(); it != m_savedStyles.rend(); ++it)
        restoreVisualStyle(it->first, it->second);
    m_savedStyles.clear();
    m_xrayEntities.clear();
    // Going backwards lets the oldest value win. A geometry picked twice with transparency 0 is
    // saved as 0 and then as 0.75; the reverse order sets 0.75 first and 0 last.
    for (auto it = m_savedTransparency.rbegin(); it != m_savedTransparency.rend(); ++it)
        if (KvLmGeometryDataPtr g = it->first.openObject())
            g->setTransparency(it->second);
    m_savedTransparency.clear();
    m_fadedGeometries.clear();
    emit clearCollisionResultsSg();
    if (m_frameState != 0) {
        removeSelectionFrame();
        m_frameState = 0;
    }
    m_selectionSet = nullptr;
    if (KvLmGsDevicePtr d = m_device.isNull() ? KvLmGsDevicePtr() : m_device.openObject(1))
        d->invalidate();
    // An empty text hides the prompt, as the tool has nothing more to ask for.
    if (m_view)
        m_view->setToolPrompt(QString());
    return KvLmDraggerResult::kRedraw;
}

// The check marks are brought in line with both option sets each time, just before the menu opens,
// so they are right even if a level was changed by other means than the menu.
DraggerResult KvLmUICollideDragger::processMouseRightBtn(int x, int y) {
    const int32_t level = m_options.getLevel();
    m_entityLevelAction->setChecked(level == 0);
    m_nestedEntityLevelAction->setChecked(level == 1);
    m_geometryLevelAction->setChecked(level == 2);
    const int32_t result = m_resultOptions.getLevel();
    m_resultEntityAction->setChecked(result == 0);
    m_resultNestedEntityAction->setChecked(result == 1);
    m_resultGeometryAction->setChecked(result == 2);
    // Without a view there is nothing to convert with, so the device coordinates are taken as
    // global ones.
    const QPoint global = m_view ? m_view->globalPointOfDevice(x, y) : QPoint(x, y);
    KvLmUIPrompts::current().execMenu(m_contextMenu, global);
    return KvLmDraggerResult::kNothing;
}

// The control's scale is tied to the view, so it is renewed when the view changes. Before the
// copies are placed there is no control to update.
void KvLmUICollideDragger::notifyAboutViewChange(unsigned) {
    if (m_axisControl.created())
        m_axisControl.updateScale();
}

// The three actions are not put in an exclusive group, so each mark is set by hand. The level is
// stored under kResultKey for later sessions and is used by the next drag step, which reads
// m_resultOptions anew; results already found keep the level they were made with.
void KvLmUICollideDragger::setResultLevel(int32_t level) {
    m_resultEntityAction->setChecked(level == 0);
    m_resultNestedEntityAction->setChecked(level == 1);
    m_resultGeometryAction->setChecked(level == 2);
    m_resultOptions.setLevel(level);
    KvLmUISelectionOptions::write(
        kResultKey, KvLmUISelectionOptions::fromSelectionOptions(m_resultOptions, false));
}

void KvLmUICollideDragger::setResultEntitySelectLevel() {
    setResultLevel(0);
}
void KvLmUICollideDragger::setResultNestedEntitySelectLevel() {
    setResultLevel(1);
}
void KvLmUICollideDragger::setResultGeometrySelectLevel() {
    setResultLevel(2);
}
