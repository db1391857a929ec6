// KvLmUISelectDragger: picking, the selection frame, hover highlight and the context menu.
#include <ViewerViewport/KvLmUISelectDragger.h>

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
#include <LM_OrreryTools/KvLmExtendedView.h>

#include <BK_Ge/KvGePoint2d.h>

#include <QAction>
#include <QApplication>
#include <QColor>
#include <QDialog>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QTableWidget>
#include <QVBoxLayout>

#include <atomic>

namespace {

// Shared by all draggers in the process and atomic, so two of them cannot draw the same number for
// their selector view's name, whichever threads create them.
std::atomic<int> s_selectorCounter{1};

const char* const kMenuStyle =
    " QMenu::item{ color: rgb(45, 50, 82); } QMenu::item::selected{ color: rgb(91, 99, 164); } "
    "QMenu::item::disabled{ color: rgb(134, 132, 130); } ";

// Both string types hold 16-bit units, so the text is copied without conversion. The size is
// passed along, which means the copy does not depend on a terminator.
KvString toKvText(const QString& s) {
    return KvString(reinterpret_cast<const char16_t*>(s.utf16()), s.size());
}

bool ctrlHeld() {
    // The modifiers of the input event being handled.
    return QGuiApplication::keyboardModifiers() & Qt::ControlModifier;
}

// Keeps the order of `all` and compares each index with the whole of `held`. For {1, 2, 3} and {2}
// it gives {1, 3}; when everything is already held the result is empty, which applySelection takes
// as nothing to add.
std::vector<int32_t> without(const std::vector<int32_t>& all, const std::vector<int32_t>& held) {
    std::vector<int32_t> out;
    for (int32_t i : all)
        if (std::find(held.begin(), held.end(), i) == held.end())
            out.push_back(i);
    return out;
}

// Whether an item of the set is this entity or has it innermost in its path.
bool holdsNestedEntity(const KvLmSelectionSet& set, const KvLmEntityId& entity) {
    if (set.isMember(entity))
        return true;
    return std::any_of(set.items().begin(), set.items().end(), [&](const KvLmSelectionItem& i) {
        return !i.m_path.entities().empty() && i.m_path.entities().back() == entity;
    });
}

// The frame's look: a crossing frame (given the selector's `dashes`) is green with the dashed
// outline at `dashScale`, a window frame blue; `solidWindow` gives a window frame's outline the
// plain linetype back.
void setFrameLook(KvLmEntity& e, const KvLmGeometryDataPtr& outline, const KvLmLinetypeId* dashes,
                  double dashScale, bool solidWindow) {
    if (dashes) {
        e.setColor(KvLmColorDef(0, 255, 0));
        e.setLinetypeScale(dashScale);
        if (outline)
            outline->setLinetype(KvLmLinetypeDef(*dashes));
    } else {
        e.setColor(KvLmColorDef(0, 0, 255));
        if (outline && solidWindow)
            outline->setLinetype(KvLmLinetypeDef());
    }
}

} // namespace

// The constructor restores the stored options, creates the selector view and its dashed linetype,
// and builds the context menu. The view is only created here; nextpoint adds it to the device when
// a frame starts and removeSelectionFrame takes it off again. Without a view or an open device the
// related steps are skipped.
KvLmUISelectDragger::KvLmUISelectDragger(const KvLmGsDeviceId& device, const KvLmModelId& model,
                                         const KvLmModelId& draggersModel, KvLmUIBaseView* view,
                                         bool checkNestedLevelOnMenu, bool isolatePerSession)
    : KvLmUIBaseDragger(device, draggersModel)
    , m_modelId(model)
    , m_view(view)
    , m_isolatePerSession(isolatePerSession)
    , m_checkNestedLevelOnMenu(checkNestedLevelOnMenu) {
    // Qt needs these types registered by name before a queued connection can carry them as signal
    // arguments.
    qRegisterMetaType<KvLmSelectionSetPtr>("KvLmSelectionSetPtr");
    qRegisterMetaType<KvLmModelId>("KvLmModelId");

    m_settingsKey = KvSetting::kSelectionOptSelDragger;
    const KvLmUISelectionOptions stored = KvLmUISelectionOptions::read(m_settingsKey);
    m_options = stored.toSelectionOptions();
    m_hoverHighlight = stored.hoverHighlightFlag;
    // Hovering is handled in processMouseMove, so free moves are switched on along with it, just
    // as enableHoverHighlight does later.
    if (m_hoverHighlight)
        setFreeMove(true);

    if (m_view)
        m_gpuHoverSelection = m_view->generalParams().useGpuForSelection;
    KvLmGsDevicePtr dev = m_device.isNull() ? KvLmGsDevicePtr() : m_device.openObject(1);
    // The device gets the GPU flag only while hovering is on. setUseGpuSelection and
    // enableHoverHighlight keep to the same rule when either setting changes afterwards.
    if (dev && m_hoverHighlight)
        dev->setOptionBool(KvLmDeviceOption::kGpuHoverSelection, m_gpuHoverSelection);

    if (dev) {
        m_selectorViewId = dev->createView(
            toKvText(QStringLiteral("$KESTREL_LMVIEWER_SELECTORVIEW%1").arg(s_selectorCounter++)));
    }
    KvLmModelPtr modelPtr = model.isNull() ? KvLmModelPtr() : model.openObject(0);
    if (KvLmDatabasePtr db =
            modelPtr ? modelPtr->getDatabaseId().openObject(1) : KvLmDatabasePtr()) {
        const KvString name(u"$KESTREL_LMVIEWER_SELECTORLINETYPE");
        // The linetype is looked up by name first, so draggers working on the same database share
        // one. Only a newly created linetype gets its elements: a dash of 0.25 followed by a space
        // of 0.25.
        m_selectorLinetypeId = db->findLinetype(name);
        if (m_selectorLinetypeId.isNull()) {
            m_selectorLinetypeId = db->createLinetype(name);
            if (KvLmLinetypePtr lt = m_selectorLinetypeId.openObject(1)) {
                KvLmLinetypeElement dash, space;
                dash.m_type = KvLmLinetypeElementType::kDash;
                dash.m_size = 0.25;
                space.m_type = KvLmLinetypeElementType::kSpace;
                space.m_size = 0.25;
                lt->setElements({dash, space});
            }
        }
        // Done for a linetype that was found as well as for a new one.
        if (KvLmLinetypePtr lt = m_selectorLinetypeId.openObject(1))
            lt->setScaledToFit(true);
    }

    // The stored level is not used: the file decides it.
    m_options.setLevel(nestedLevelAvailable() ? 1 : 0);

    m_contextMenu.setStyleSheet(QString::fromLatin1(kMenuStyle));
    m_levelMenu = m_contextMenu.addMenu(tr("Selection level"));
    // The slots take no argument, so Qt drops the checked flag of triggered. That is why each
    // level has a slot of its own rather than one slot that is told the level.
    auto addLevel = [&](const QString& text, int32_t level, void (KvLmUISelectDragger::*slot)()) {
        QAction* a = m_levelMenu->addAction(text);
        a->setCheckable(true);
        a->setChecked(m_options.getLevel() == level);
        connect(a, &QAction::triggered, this, slot);
        return a;
    };
    m_entityLevelAction = addLevel(tr("Entity"), 0, &KvLmUISelectDragger::setEntitySelectLevel);
    m_nestedEntityLevelAction =
        addLevel(tr("Nested entity"), 1, &KvLmUISelectDragger::setNestedEntitySelectLevel);
    m_geometryLevelAction =
        addLevel(tr("Geometry"), 2, &KvLmUISelectDragger::setGeometrySelectLevel);
    m_subGeometryLevelAction =
        addLevel(tr("Sub geometry"), 3, &KvLmUISelectDragger::setSubGeometrySelectLevel);
    // The actions must all exist by now, since updateLevelMenu uses them without a null check.
    updateLevelMenu();
    m_hoverHighlightAction = m_contextMenu.addAction(tr("Highlight while hover"));
    m_hoverHighlightAction->setCheckable(true);
    m_hoverHighlightAction->setChecked(m_hoverHighlight);
    connect(m_hoverHighlightAction, &QAction::triggered, this,
            &KvLmUISelectDragger::enableHoverHighlight);
    auto addCommand = [&](const QString& text, void (KvLmUISelectDragger::*slot)()) {
        QAction* a = m_contextMenu.addAction(text);
        a->setStatusTip(text);
        connect(a, &QAction::triggered, this, slot);
        return a;
    };
    m_isolateAction = addCommand(tr("Isolate"), &KvLmUISelectDragger::isolateSelectedObjects);
    m_hideAction = addCommand(tr("Hide"), &KvLmUISelectDragger::hideSelectedObjects);
    m_unisolateAction = addCommand(tr("Unisolate"), &KvLmUISelectDragger::unisolateSelectedObjects);
}

KvLmUISelectDragger::~KvLmUISelectDragger() {
    m_frameFillId = KvLmGeometryDataId();
    m_frameOutlineId = KvLmGeometryDataId();
    m_hoverSet = nullptr;
    m_selectionSet = nullptr;
}

// Nested picking needs all three: a view, its blocks cache switched on, and a drawing file. The
// constructor takes the starting level from this answer, and the menu uses it to show or hide the
// nested entry.
bool KvLmUISelectDragger::nestedLevelAvailable() const {
    return m_view && m_view->performanceParams().blocksCache && m_view->isDrawingFile();
}

void KvLmUISelectDragger::updateLevelMenu() {
    // Two separate conditions open up the submenu: geometry selectability in the general
    // parameters, or nested picking. With neither of them, the whole submenu is hidden instead of
    // its single entries.
    const bool geometries =
        m_view && m_view->generalParams().selectability == QLatin1String("Geometries");
    const bool nested = nestedLevelAvailable();
    const int32_t level = m_options.getLevel();
    if (geometries || nested) {
        m_entityLevelAction->setVisible(true);
        m_entityLevelAction->setChecked(level == 0);
        // A level of 1 is not shown as checked when nested picking is unavailable, because the
        // entry itself is hidden then.
        m_nestedEntityLevelAction->setChecked(nested && level == 1);
        m_nestedEntityLevelAction->setVisible(nested);
        m_geometryLevelAction->setVisible(true);
        m_geometryLevelAction->setChecked(level == 2);
        m_subGeometryLevelAction->setVisible(false);
    } else {
        m_levelMenu->menuAction()->setVisible(false);
    }
}

// Changes the level for this dragger only. Unlike setLevelFromMenu it neither stores the options
// nor drops the current selection.
void KvLmUISelectDragger::setSelectLevel(int32_t level) {
    m_options.setLevel(level);
    updateLevelMenu();
}

// ---- clicks and moves -------------------------------------------------------------------------

DraggerResult KvLmUISelectDragger::nextpoint(int x, int y) {
    // A frame takes two clicks. The first is tried as a point pick; if it hits something, that
    // becomes the selection and no frame starts. If it hits nothing, its position becomes the
    // first corner, processMouseMove draws the frame, and the second click picks with both
    // corners.
    KvLmGsViewPtr active = getActiveLmViewPtr();
    if (!active)
        return KvLmDraggerResult::kNothing;
    DraggerResult result = KvLmDraggerResult::kNothing;
    KvGePoint2d points[2];
    int32_t count = 1;
    const int32_t wasFrame = m_frameState;
    if (m_frameState == 0) {
        m_firstPoint[0] = x;
        m_firstPoint[1] = y;
        if (KvLmGsDevicePtr d = m_device.isNull() ? KvLmGsDevicePtr() : m_device.openObject(0)) {
            const uint32_t bg = d->getBackgroundColor();
            // The lowest byte is red, then green, then blue. value() is the largest of the three
            // channels, so white and pure blue both give 255 and get a black outline colour, while
            // a grey of 128 still gets white.
            const QColor c(int(bg & 0xFF), int((bg >> 8) & 0xFF), int((bg >> 16) & 0xFF), 255);
            m_color = c.value() > 128 ? KvLmColorDef(0, 0, 0) : KvLmColorDef(255, 255, 255);
        }
        m_options.setMode(KvLmSelectionOptions::kPoint);
        points[0] = KvGePoint2d(x, y);
    } else {
        // State 1 is a window frame and state 2 a crossing one. updateSelectionFrame sets the
        // state from the drag direction, so the mode follows the frame as last drawn.
        m_options.setMode(m_frameState == 1 ? KvLmSelectionOptions::kWindow
                                            : KvLmSelectionOptions::kCrossing);
        removeSelectionFrame();
        points[0] = KvGePoint2d(m_firstPoint[0], m_firstPoint[1]);
        points[1] = KvGePoint2d(x, y);
        count = 2;
        result |= KvLmDraggerResult::kRedraw;
    }
    KvLmSelectionSetPtr set = active->select(count, points, m_options);

    if (set && !set->isEmpty()) {
        // The model follows the pick: the first item's owner becomes the target of isolate, hide
        // and unisolate, and is what selectSg and deleteSelectedSg report. A null entity or owner
        // leaves the earlier model in place.
        const KvLmEntityId first = set->items().front().m_entity;
        if (!first.isNull()) {
            const KvLmModelId owner = first.getOwnerModel();
            if (!owner.isNull())
                m_modelId = owner;
        }
        m_frameState = 0;
        applySelection(set);
        return result | KvLmDraggerResult::kRedraw;
    }
    if (wasFrame == 0) {
        // A null set is not the same as an empty one: only an empty set, a pick that ran and hit
        // nothing, goes on to start a frame.
        if (!set)
            return KvLmDraggerResult::kNothing;
        // Window is the starting assumption. It stands until the first move compares the two
        // corners.
        m_frameState = 1;
        if (KvLmGsDevicePtr d = m_device.isNull() ? KvLmGsDevicePtr() : m_device.openObject(1))
            d->addView(m_selectorViewId);
        if (KvLmGsViewPtr sv =
                m_selectorViewId.isNull() ? KvLmGsViewPtr() : m_selectorViewId.openObject(1)) {
            // A fixed view of its own, looking along the z axis with y up, keeps the frame
            // independent of the scene's camera. Orbiting or zooming the scene does not change how
            // the frame is laid out.
            sv->setView(KvGePoint3d(0, 0, 1), KvGePoint3d(0, 0, 0), KvGeVector3d(0, 1, 0), 1.0, 1.0,
                        0);
            sv->addModel(m_draggersModel);
            // The wireframe modes draw no faces: the frame's polygon is filled in a shaded one.
            if (sv->getRenderMode() < KvLmRenderMode::kFlatShaded)
                sv->setRenderMode(KvLmRenderMode::kFlatShaded);
        }
        // The frame grows in processMouseMove, so moves are needed even when hover highlighting is
        // off.
        setFreeMove(true);
        return KvLmDraggerResult::kNothing;
    }
    // The frame caught nothing. It is already removed, so only the state is reset; the selection
    // made earlier stays as it was, because applySelection is not called.
    m_frameState = 0;
    return result | KvLmDraggerResult::kRedraw;
}

DraggerResult KvLmUISelectDragger::processMouseMove(int x, int y) {
    if (m_frameState == 0) {
        if (!m_hoverHighlight)
            return KvLmDraggerResult::kNothing;
        KvLmGsViewPtr active = getActiveLmViewPtr();
        if (!active)
            return KvLmDraggerResult::kNothing;
        // The old highlight goes before the new pick replaces m_hoverSet, because
        // highlightHoverSet works on the set held there. In the other order the old items would
        // stay lit with nothing left to refer to them.
        if (m_hoverSet) {
            highlightHoverSet(active, false);
            m_hoverSet = nullptr;
        }
        KvLmSelectionOptions hover;
        hover.setMode(KvLmSelectionOptions::kPoint);
        // Hovering picks whole entities, whatever level is chosen for clicks. A separate options
        // object leaves the mode and level in m_options untouched.
        hover.setLevel(0);
        const KvGePoint2d point(x, y);
        m_hoverSet = active->select(1, &point, hover);
        if (m_hoverSet)
            highlightHoverSet(active, true);
        return KvLmDraggerResult::kRedraw;
    }
    // There is no frame entity until the first move after the first click, and
    // removeSelectionFrame clears the id again. A failed open therefore means the frame has to be
    // created rather than updated.
    KvLmEntityPtr frame =
        m_frameEntityId.isNull() ? KvLmEntityPtr() : m_frameEntityId.openObject(1);
    updateSelectionFrame(!frame, x, y);
    return KvLmDraggerResult::kRedraw;
}

KvGePoint3d KvLmUISelectDragger::toSelectorWorld(int x, int y) const {
    // Falls back to the origin when the selector view cannot be opened.
    if (m_selectorViewId.isNull() || !m_selectorViewId.openObject(0))
        return KvGePoint3d();
    return screenToWorld(x, y, m_selectorViewId);
}

void KvLmUISelectDragger::updateSelectionFrame(bool create, int x, int y) {
    KvGePoint3d p[5];
    p[0] = toSelectorWorld(m_firstPoint[0], m_firstPoint[1]);
    p[2] = toSelectorWorld(x, y);
    // The outline is a polyline of five points, so the first corner is repeated to close it. The
    // polygon takes just the first four.
    p[4] = p[0];
    KvLmGsViewPtr sv = m_selectorViewId.isNull() ? KvLmGsViewPtr() : m_selectorViewId.openObject(0);
    if (!sv)
        return;
    // The other two corners are worked out in eye space, where the axes run along the screen, and
    // then taken back to world space. With eye corners (0, 0) and (4, 3) they come out as (0, 3)
    // and (4, 0), which gives the ring (0, 0), (0, 3), (4, 3), (4, 0).
    const KvGeMatrix3d toEye = sv->worldToEyeMatrix();
    const KvGeMatrix3d toWorld = sv->eyeToWorldMatrix();
    KvGePoint3d e0 = p[0], e2 = p[2];
    e0.transformBy(toEye);
    e2.transformBy(toEye);
    p[1] = KvGePoint3d(e0.x, e2.y, e2.z);
    p[3] = KvGePoint3d(e2.x, e0.y, e2.z);
    p[1].transformBy(toWorld);
    p[3].transformBy(toWorld);
    // Dragging to the left makes a crossing frame, dragging to the right or straight up or down a
    // window one. This is decided anew on each move, so the frame changes kind as the pointer
    // passes the first corner: from x = 5 to x = 2 gives 2, and back to x = 8 gives 1.
    m_frameState = e0.x > e2.x ? 2 : 1;
    const bool crossing = m_frameState == 2;
    if (create) {
        KvLmModelPtr draggers =
            m_draggersModel.isNull() ? KvLmModelPtr() : m_draggersModel.openObject(1);
        if (!draggers)
            return;
        m_frameEntityId = draggers->appendEntity(KvString());
        KvLmEntityPtr e = m_frameEntityId.openObject(1);
        if (!e)
            return;
        m_frameFillId = e->appendPolygon(4, p);
        if (KvLmGeometryDataPtr fill = m_frameFillId.openObject()) {
            fill->setTransparency(KvLmTransparencyDef(0.7));
            fill->setFilled(true);
        }
        m_frameOutlineId = e->appendPolyline(5, p);
        KvLmGeometryDataPtr outline = m_frameOutlineId.openObject();
        if (outline)
            outline->setColor(m_color);
        setFrameLook(*e, outline, crossing ? &m_selectorLinetypeId : nullptr, 0.02, false);
        return;
    }
    KvLmEntityPtr e = m_frameEntityId.openObject(1);
    // The points are replaced only while the stored id still refers to a polygon; otherwise this
    // move leaves the frame as it is.
    if (!e || m_frameFillId.getType() != KvLmGeometryType::kPolygon)
        return;
    if (KvLmPolygonDataPtr fill = m_frameFillId.openAsPolygon())
        fill->setPoints(std::vector<KvGePoint3d>(p, p + 4));
    KvLmGeometryDataPtr outline = m_frameOutlineId.openObject();
    if (KvLmPolylineDataPtr line = m_frameOutlineId.openAsPolyline())
        line->setPoints(std::vector<KvGePoint3d>(p, p + 5));
    setFrameLook(*e, outline, crossing ? &m_selectorLinetypeId : nullptr, 0.03, true);
}

// Undoes what nextpoint and updateSelectionFrame set up. The selector view leaves the device but
// its id is kept, so the next frame can add the same view again. Emptying the draggers model
// removes whatever it holds, not only the frame.
void KvLmUISelectDragger::removeSelectionFrame() {
    if (KvLmGsDevicePtr d = m_device.isNull() ? KvLmGsDevicePtr() : m_device.openObject(1))
        d->removeView(m_selectorViewId);
    if (KvLmGsViewPtr sv =
            m_selectorViewId.isNull() ? KvLmGsViewPtr() : m_selectorViewId.openObject(1))
        sv->removeModel(m_draggersModel);
    if (KvLmModelPtr draggers =
            m_draggersModel.isNull() ? KvLmModelPtr() : m_draggersModel.openObject(1))
        draggers->removeAllEntities();
    // Must be cleared, as a null id is what makes the next frame's first move create a new entity.
    m_frameEntityId = KvLmEntityId();
    if (KvLmGsDevicePtr d = m_device.isNull() ? KvLmGsDevicePtr() : m_device.openObject(1))
        d->invalidate();
}

// ---- selection ------------------------------------------------------------------------------

void KvLmUISelectDragger::applySelection(KvLmSelectionSetPtr set) {
    if (!set)
        return;
    // With nothing of its own, the dragger takes over the view's set. This lets a Ctrl click
    // extend a selection made elsewhere, or one this dragger let go of after reporting it.
    if ((!m_selectionSet || m_selectionSet->isEmpty()) && m_view)
        m_selectionSet = m_view->selectionSet();
    const bool ctrl = ctrlHeld();
    // With Ctrl held, items are added one by one and those already held are skipped. Otherwise, or
    // when there is nothing to add to, the new set replaces the old one further down.
    if (m_selectionSet && !m_selectionSet->isEmpty() && ctrl) {
        for (const KvLmSelectionItem& item : set->items()) {
            const KvLmEntityId& e = item.m_entity;
            const KvLmGeometryDataId g = item.geometry();
            const KvLmSubItemPath& path = item.m_path;
            if (!g.isNull()) {
                const int32_t kind = path.subGeometry().getKind();
                const std::vector<int32_t>& indices = path.subGeometry().getIndices();
                // No sub geometry means the geometry was picked as a whole, so membership of the
                // geometry alone decides.
                if (path.subGeometry().isNull()) {
                    if (m_selectionSet->isMember(g))
                        continue;
                    m_selectionSet->append(e, path);
                    highlightItem(item, true);
                    continue;
                }
                // Faces, edges and vertices alike: only the indices not yet held are added.
                const std::vector<int32_t> fresh =
                    without(indices, m_selectionSet->heldIndices(g, kind, indices));
                // If the pick brings indices {1, 2, 3} and 2 is already held, {1, 3} is left to
                // add. An empty remainder means the whole item is already selected.
                if (fresh.empty())
                    continue;
                KvLmSelectionItem added = item;
                // The path is narrowed to the new indices, so the set and the highlight both
                // receive just those. When all of them are new, the picked path is used as it
                // stands.
                if (fresh.size() != indices.size())
                    added.m_path.setSubGeometry(KvLmSubGeometryId(kind, fresh));
                m_selectionSet->append(e, added.m_path);
                highlightItem(added, true);
                continue;
            }
            if (e.isNull())
                continue;
            if (e.getType() == KvLmEntityId::kInsert && set->getLevel() == 1) {
                // Paths run from the reference inwards: the nested entity is the last one.
                const KvLmEntityId inner =
                    path.entities().empty() ? KvLmEntityId() : path.entities().back();
                // Compared by the innermost entity, because several nested entities can share one
                // reference. Testing the reference alone would refuse the second entity picked
                // inside the same insert.
                if (!inner.isNull() && holdsNestedEntity(*m_selectionSet, inner))
                    continue;
                m_selectionSet->append(e, path);
                highlightItem(item, true);
                continue;
            }
            if (m_selectionSet->isMember(e))
                continue;
            // Added without a path, so the entity is selected and highlighted as a whole.
            m_selectionSet->append(e);
            highlightItem(KvLmSelectionItem{e, KvLmSubItemPath()}, true);
        }
        repaintView();
        if (m_emitSelection) {
            // The single-selection signal needs both the held set and the new one to be point
            // picks, at a level other than sub geometry. A Ctrl click added to a framed selection
            // goes out through selectMultipleSg instead.
            if (m_selectionSet->getMode() == KvLmSelectionOptions::kPoint &&
                set->getMode() == KvLmSelectionOptions::kPoint && m_options.getLevel() != 3)
                emit selectSg(m_selectionSet, true, true, m_modelId);
            else
                emit selectMultipleSg(m_selectionSet, true,
                                      set->getMode() != KvLmSelectionOptions::kPoint);
            // Released once it has been reported; the next applySelection fetches the view's set
            // again. When signals are off, the dragger keeps its own set.
            m_selectionSet = nullptr;
        }
        return;
    }
    if (m_selectionSet) {
        // The old highlight is cleared before the new one is set. An entity in both sets would
        // otherwise end up unlit although it is selected.
        highlightSelection(m_selectionSet, false);
        m_selectionSet = nullptr;
    }
    m_selectionSet = set;
    highlightSelection(m_selectionSet, true);
}

void KvLmUISelectDragger::highlightSelection(const KvLmSelectionSetPtr& set, bool on) {
    if (!set)
        return;
    for (const KvLmSelectionItem& item : set->items())
        highlightItem(item, on);
    repaintView();
    // Only switching a highlight on reports a selection. Clearing the old set passes through here
    // silently, so replacing a selection sends one signal and not two.
    if (on && m_emitSelection) {
        if (set->getMode() == KvLmSelectionOptions::kPoint)
            emit selectSg(set, ctrlHeld(), true, m_modelId);
        else
            emit selectMultipleSg(set, ctrlHeld(), true);
    }
}

void KvLmUISelectDragger::highlightItem(const KvLmSelectionItem& item, bool on) {
    KvLmGsViewPtr active = getActiveLmViewPtr();
    if (!active || item.m_entity.isNull())
        return;
    active->highlight(item.m_entity, item.m_path, on);
}

void KvLmUISelectDragger::highlightHoverSet(const KvLmGsViewPtr& view, bool on) {
    if (!view || !m_hoverSet)
        return;
    for (const KvLmSelectionItem& item : m_hoverSet->items()) {
        const KvLmEntityId& e = item.m_entity;
        if (e.isNull() || e.getType() == KvLmEntityId::kLight)
            break;
        std::vector<KvLmSubItemPath> selected;
        // An already selected entity needs care, since hover and selection use the same highlight.
        // At entity level it is lit as a whole already and is skipped, both on and off. At deeper
        // levels its selected paths are collected so they can be restored.
        if (m_selectionSet && m_selectionSet->isMember(e)) {
            if (m_options.getLevel() == 0)
                continue;
            for (const KvLmSelectionItem& s : m_selectionSet->items())
                if (s.m_entity == e)
                    selected.push_back(s.m_path);
        }
        view->highlight(e, item.m_path, on);
        // Taking the hover highlight off can also switch off selected parts of the same entity, so
        // these are lit again afterwards.
        if (!on)
            for (const KvLmSubItemPath& p : selected)
                view->highlight(e, p, true);
    }
}

// ---- keys and menu ----------------------------------------------------------------------------

DraggerResult KvLmUISelectDragger::processEscape() {
    // An unfinished frame is dropped first. The selection is released in either case, and the
    // browser is told to reset if signals are on.
    if (m_frameState != 0) {
        removeSelectionFrame();
        m_frameState = 0;
    }
    if (m_emitSelection)
        emit resetBrowserSg();
    m_selectionSet = nullptr;
    return KvLmDraggerResult::kRedraw;
}

DraggerResult KvLmUISelectDragger::processDelete() {
    return KvLmDraggerResult::kRedraw;
}

DraggerResult KvLmUISelectDragger::processMouseRightBtn(int x, int y) {
    KvLmSelectionSetPtr viewSet;
    if (m_view) {
        viewSet = m_view->selectionSet();
        // An empty selection is replaced by the view's, so the menu commands that follow act on
        // what is selected there.
        if (!m_selectionSet || m_selectionSet->isEmpty())
            m_selectionSet = viewSet;
    }
    const bool any =
        (m_selectionSet && !m_selectionSet->isEmpty()) || (viewSet && !viewSet->isEmpty());
    if (m_isolateAction)
        m_isolateAction->setEnabled(any);
    if (m_hideAction)
        m_hideAction->setEnabled(any);
    // The nested entry is checked again at each opening only if the constructor was asked for it;
    // otherwise it stays as updateLevelMenu left it.
    if (m_checkNestedLevelOnMenu && m_nestedEntityLevelAction)
        m_nestedEntityLevelAction->setVisible(nestedLevelAvailable());
    // The menu needs a screen position. Without a view to convert them, the device coordinates are
    // used directly.
    const QPoint global = m_view ? m_view->globalPointOfDevice(x, y) : QPoint(x, y);
    KvLmUIPrompts::current().execMenu(m_contextMenu, global);
    return KvLmDraggerResult::kNothing;
}

bool KvLmUISelectDragger::updateCursor() {
    // State 2 gives back the saved cursor, and any other state shows the plain arrow.
    m_cursor = m_state == 2 ? m_savedCursor : QCursor(Qt::ArrowCursor);
    return true;
}

// Level and hover flag are stored together under this dragger's key. The constructor reads both
// back but then sets the level from the file.
void KvLmUISelectDragger::writeOptions() const {
    KvLmUISelectionOptions::write(
        m_settingsKey, KvLmUISelectionOptions::fromSelectionOptions(m_options, m_hoverHighlight));
}

void KvLmUISelectDragger::setLevelFromMenu(int32_t level) {
    QAction* actions[4] = {m_entityLevelAction, m_nestedEntityLevelAction, m_geometryLevelAction,
                           m_subGeometryLevelAction};
    // Qt has already toggled the clicked action by the time its slot runs. Setting all four makes
    // them exclusive, and keeps the current level checked when it is clicked a second time.
    for (int i = 0; i < 4; ++i)
        if (actions[i])
            actions[i]->setChecked(i == level);
    m_options.setLevel(level);
    writeOptions();
    emit resetBrowserSg();
    // A set picked at the old level is not carried over to the new one, where Ctrl clicks would
    // mix items of different depth.
    releaseSelectionSet();
}

void KvLmUISelectDragger::setEntitySelectLevel() {
    setLevelFromMenu(0);
}
void KvLmUISelectDragger::setNestedEntitySelectLevel() {
    setLevelFromMenu(1);
}
void KvLmUISelectDragger::setGeometrySelectLevel() {
    setLevelFromMenu(2);
}
void KvLmUISelectDragger::setSubGeometrySelectLevel() {
    setLevelFromMenu(3);
}

void KvLmUISelectDragger::enableHoverHighlight() {
    m_hoverHighlight = !m_hoverHighlight;
    setFreeMove(m_hoverHighlight);
    if (m_hoverHighlightAction)
        m_hoverHighlightAction->setChecked(m_hoverHighlight);
    writeOptions();
    if (!m_hoverHighlight && m_hoverSet) {
        if (KvLmGsViewPtr active = getActiveLmViewPtr()) {
            // The highlight is removed while m_hoverSet still names its items; only then is the
            // set let go.
            highlightHoverSet(active, false);
            m_hoverSet = nullptr;
        }
    }
    if (!m_device.isNull()) {
        // The device flag needs both settings on: turning hover off clears it, while
        // m_gpuHoverSelection remembers the choice for the next time hover is turned on.
        if (KvLmGsDevicePtr d = m_device.openObject(1))
            d->setOptionBool(KvLmDeviceOption::kGpuHoverSelection,
                             m_gpuHoverSelection && m_hoverHighlight);
    }
}

void KvLmUISelectDragger::clearCachedExtents() {
    if (m_extendedView)
        m_extendedView->clearCachedExtents();
}

void KvLmUISelectDragger::updateDevice() {
    if (KvLmGsDevicePtr d = m_device.isNull() ? KvLmGsDevicePtr() : m_device.openObject(1)) {
        d->invalidate();
        d->update();
    }
    repaintView();
}

void KvLmUISelectDragger::repaintView() {
    if (m_view)
        m_view->update();
}

// One entity can appear in several items, for instance with different paths. It is returned once,
// at its first position: items A, B, A give A, B. Null entities are left out, and a null set gives
// an empty list.
static std::vector<KvLmEntityId> entitiesOf(const KvLmSelectionSetPtr& set) {
    std::vector<KvLmEntityId> out;
    if (set)
        for (const KvLmSelectionItem& item : set->items())
            if (!item.m_entity.isNull() &&
                std::find(out.begin(), out.end(), item.m_entity) == out.end())
                out.push_back(item.m_entity);
    return out;
}

void KvLmUISelectDragger::changeSelectedVisibility(
    void (KvLmModel::*change)(const std::vector<KvLmEntityId>&, bool)) {
    // When another component does the work on the model, the signal sent by the caller is all that
    // happens here, and the selection is kept.
    if (!m_needActionsWithModel)
        return;
    // The member pointer is KvLmModel::isolate or KvLmModel::hide. Both take the same arguments,
    // so everything around the call is shared.
    if (KvLmModelPtr model = m_modelId.isNull() ? KvLmModelPtr() : m_modelId.openObject(1))
        (model.get()->*change)(entitiesOf(m_selectionSet), m_isolatePerSession);
    // The set is released after the model has used it. The cached extents are cleared before the
    // device is redrawn, because the visible entities have changed.
    m_selectionSet = nullptr;
    clearCachedExtents();
    updateDevice();
    markView(true);
    emit resetBrowserSg();
}

void KvLmUISelectDragger::isolateSelectedObjects() {
    // Sent before the model is touched and before the set is released, and also when
    // m_needActionsWithModel is off.
    emit isolateSg();
    changeSelectedVisibility(&KvLmModel::isolate);
}

void KvLmUISelectDragger::hideSelectedObjects() {
    emit hideSg();
    changeSelectedVisibility(&KvLmModel::hide);
}

// Works on the whole model and needs no selection, so m_selectionSet is left alone. The signal
// goes out last here, after the view has been marked.
void KvLmUISelectDragger::unisolateSelectedObjects() {
    if (KvLmModelPtr model = m_modelId.isNull() ? KvLmModelPtr() : m_modelId.openObject(1))
        model->unisolate(m_isolatePerSession);
    clearCachedExtents();
    updateDevice();
    markView(false);
    emit unIsolateSg();
}

void KvLmUISelectDragger::markView(bool isolated) {
    // The view's isolated mark (and the main window's buttons) follow what the tool did to
    // the model; an explorer that does the work itself marks the view in its turn.
    if (!m_view)
        return;
    if (isolated)
        m_view->markIsolated();
    else
        m_view->markUnIsolated();
}

// Nothing is erased here: the deletion is left to whoever receives deleteSelectedSg. The selection
// is released afterwards so it does not go on referring to deleted entities.
void KvLmUISelectDragger::deleteSelectedObjects() {
    emit deleteSelectedSg(m_modelId);
    emit resetBrowserSg();
    m_selectionSet = nullptr;
    clearCachedExtents();
}

// Lets go of the set without changing any highlight.
void KvLmUISelectDragger::releaseSelectionSet() {
    m_selectionSet = nullptr;
}

void KvLmUISelectDragger::setNeedActionsWithModelSl(bool bNeed) {
    m_needActionsWithModel = bNeed;
}

void KvLmUISelectDragger::setUseGpuSelection(bool on) {
    if (on == m_gpuHoverSelection)
        return;
    // Remembered even when it cannot be applied yet; enableHoverHighlight passes it to the device
    // once hovering is turned on.
    m_gpuHoverSelection = on;
    if (!m_hoverHighlight || m_device.isNull())
        return;
    if (KvLmGsDevicePtr d = m_device.openObject(1))
        d->setOptionBool(KvLmDeviceOption::kGpuHoverSelection, on);
}

// ---- selection output -------------------------------------------------------------------------

namespace {

// Indexed directly by the geometry type, so the order must match the type values. The 24 entries
// are the bound tested in showSelectionOutput, and the two have to change together.
const char* const kGeometryKindNames[] = {
    "Undefinied",  "Polyline",  "Circle",       "CircleWedge", "CircularArc",  "Ellipse",
    "EllipticArc", "Polygon",   "Text",         "Shell",       "Sphere",       "Cylinder",
    "SubInsert",   "SubEntity", "Nurbs",        "RasterImage", "InfiniteLine", "Mesh",
    "PointCloud",  "Grid",      "ColoredShape", "Box",         "Brep",         "RcsPointCloud"};

QString toQText(const KvString& s) {
    return QString::fromUtf16(s.c_str(), int(s.length()));
}

void setCell(QTableWidget& t, int row, uint64_t handle, const QString& name) {
    auto* h = new QTableWidgetItem(QString::number(handle));
    auto* n = new QTableWidgetItem(name);
    // Cells are for display, so the editable flag is removed. The table takes ownership of both
    // items through setItem.
    h->setFlags(h->flags() & ~Qt::ItemIsEditable);
    n->setFlags(n->flags() & ~Qt::ItemIsEditable);
    t.setItem(row, 0, h);
    t.setItem(row, 1, n);
}

bool entityRow(QTableWidget& t, int row, const KvLmEntityId& id) {
    const int32_t type = id.getType();
    // Only these two types are opened for a handle and a name. Other types, and entities that fail
    // to open, get handle 0 and an empty name.
    if (type == KvLmEntityId::kEntity || type == KvLmEntityId::kInsert) {
        KvLmEntityPtr e = id.openObject(0);
        setCell(t, row, e ? e->getHandle() : 0, e ? toQText(e->getName()) : QString());
        return true;
    }
    setCell(t, row, 0, QString());
    return true;
}

} // namespace

void KvLmUISelectDragger::showSelectionOutput() {
    if (!m_selectionSet || m_selectionSet->isEmpty()) {
        kvPromptWarning(m_view, tr("Selection path"), tr("Selection set is empty!"));
        return;
    }
    QDialog dialog(m_view);
    dialog.setWindowTitle(tr("Selection path"));
    // The layout, table and buttons have the dialog as parent, directly or through the layout, and
    // are deleted with it when the function ends.
    auto* layout = new QVBoxLayout(&dialog);
    auto* table = new QTableWidget(&dialog);
    table->setColumnCount(2);
    table->setHorizontalHeaderLabels({tr("Handle"), tr("Name")});
    table->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    layout->addWidget(table);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, &dialog);
    // A Close button has the reject role, so rejected is the signal it sends.
    connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addWidget(buttons);
    const int32_t level = m_selectionSet->getLevel();
    // At entity and nested entity level one row per item is enough. Deeper levels list the whole
    // path of each item instead.
    if (level <= 1) {
        table->setRowCount(int(m_selectionSet->numItems()));
        int row = 0;
        for (const KvLmSelectionItem& item : m_selectionSet->items())
            entityRow(*table, row++, item.m_entity);
    } else {
        int row = 0;
        for (const KvLmSelectionItem& item : m_selectionSet->items()) {
            const auto& ents = item.m_path.entities();
            const auto& geos = item.m_path.geometries();
            const int start = table->rowCount();
            // Each item gets its own block below the earlier ones: 2 entities and 1 geometry add 3
            // rows. The rows have to exist before setCell can fill them.
            table->setRowCount(start + int(ents.size() + geos.size()));
            row = start;
            // Paths run from the outside in, so walking backwards lists the innermost entity
            // first. The geometries follow below in the same manner.
            for (auto it = ents.rbegin(); it != ents.rend(); ++it) {
                if (it->isNull() || it->getType() == KvLmEntityId::kLight)
                    continue;
                entityRow(*table, row++, *it);
            }
            for (auto it = geos.rbegin(); it != geos.rend(); ++it) {
                const int32_t kind = it->getType();
                if (kind == KvLmGeometryType::kSubEntity) {
                    KvLmEntityPtr sub = it->openAsSubEntity(0);
                    setCell(*table, row++, sub ? sub->getHandle() : 0,
                            sub ? toQText(sub->getName()) : QString());
                } else {
                    // A type outside the table gives an empty name instead of reading past its
                    // end.
                    const QString name = kind >= 0 && kind < 24
                                             ? QString::fromLatin1(kGeometryKindNames[kind])
                                             : QString();
                    setCell(*table, row++, 0, name);
                }
            }
        }
        // Items can be present and still have empty paths, which leaves no rows. The same warning
        // is then shown in place of an empty table.
        if (table->rowCount() == 0) {
            kvPromptWarning(m_view, tr("Selection path"), tr("Selection set is empty!"));
            return;
        }
    }
    KvLmUIPrompts::dialog(dialog);
}
