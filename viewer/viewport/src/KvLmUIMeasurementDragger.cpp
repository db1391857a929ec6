// KvLmUIMeasurementDragger: snapping to the geometry under the pointer and the measurements.
#include <ViewerViewport/KvLmUIMeasurementDragger.h>

#include <ViewerViewport/KvLmUIBaseView.h>

#include <ViewerShellBase/KvLmUIPrompts.h>
#include <ViewerShellBase/KvViewerSettings.h>

#include <LM_Orrery/KvLmDatabase.h>
#include <LM_Orrery/KvLmEntity.h>
#include <LM_Orrery/KvLmGeometry.h>
#include <LM_Orrery/KvLmGs.h>
#include <LM_Orrery/KvLmGsDepthProbe.h>
#include <LM_Orrery/KvLmModel.h>

#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeyEvent>

#include <algorithm>
#include <map>

using namespace KvLmDraggerResult;

namespace {

double screenPixelRatio() {
    return qApp ? qApp->devicePixelRatio() : 1.0;
}

// The flag is only ever raised, never cleared, so one variable can collect the outcome of several
// calls. An object already in the wanted state is left alone and causes no redraw.
void setShown(KvLmUIBaseMeasureObject* object, bool shown, bool& changed) {
    if (object && object->isVisible() != shown) {
        object->setVisible(shown);
        changed = true;
    }
}

// Every geometry of an entity with its path, sub-entities entered at any depth.
void collectEntityGeometries(const KvLmEntityPtr& entity, const KvLmSubItemPath& path,
                             std::vector<SnapCandidate>& out) {
    for (KvLmGeometryIterator it = entity->getGeometriesIterator(); !it.done(); it.step()) {
        const KvLmGeometryDataId g = it.current();
        // Each geometry gets its own copy of the path, so siblings do not pile up in one another's
        // paths.
        KvLmSubItemPath inner = path;
        inner.geometries().push_back(g);
        if (g.getType() == KvLmGeometryType::kSubEntity) {
            if (KvLmEntityPtr sub = g.openAsSubEntity(0))
                collectEntityGeometries(sub, inner, out);
            // A sub-entity is not a candidate itself; only the geometries inside it are, with the
            // sub-entity as a step in their path.
            continue;
        }
        out.push_back(SnapCandidate{g, inner});
    }
}

bool isIdentity(const KvGeMatrix3d& m) {
    return m == KvGeMatrix3d::kIdentity;
}

} // namespace

// ---- free functions ---------------------------------------------------------------------------

namespace KvLmUISnap {

// Multiplies the matrices from the outermost entity down to the last geometry, so the result
// carries a point from the innermost space to the world. An insert adds its block transform after
// its own matrix, and other entity types such as lights add nothing. An empty path gives the
// identity.
KvGeMatrix3d pathTransform(const KvLmSubItemPath& path) {
    KvGeMatrix3d t = KvGeMatrix3d::kIdentity;
    for (const KvLmEntityId& e : path.entities()) {
        const int32_t type = e.getType();
        if (type == KvLmEntityId::kEntity) {
            t = t * e.openObject(0).checked()->getModelingMatrix();
        } else if (type == KvLmEntityId::kInsert) {
            KvLmInsertPtr insert = e.openObjectAsInsert(0);
            t = t * insert.checked()->getModelingMatrix() * insert->getBlockTransform();
        }
    }
    // A sub-entity item and its nested entity are one object with one matrix.
    for (const KvLmGeometryDataId& g : path.geometries())
        t = t * g.openObject(nullptr).checked()->getModelingMatrix();
    return t;
}

void loadSnapOptions(SnapOptions& options) {
    const auto settings = openViewerSettings();
    // The current values serve as defaults, so a setting that is absent changes nothing.
    const uint32_t size =
        settings->valueOr(KvSetting::kSnapOptSnapSize, uint32_t(options.snapSize)).toUInt();
    // Clamped while still unsigned, so a huge stored value cannot turn negative in the cast: 0
    // becomes 1 and 9 becomes 5.
    options.snapSize = int32_t(std::clamp<uint32_t>(size, 1, 5));
    // Only the 24 colour bits are kept, so stray high bits do not make updateSnapOptions see a new
    // colour.
    options.color =
        settings->valueOr(KvSetting::kSnapOptSnapColor, options.color).toUInt() & 0xFFFFFFu;
}

} // namespace KvLmUISnap

// ---- the dragger ------------------------------------------------------------------------------

KvLmUIMeasurementDragger::KvLmUIMeasurementDragger(const KvLmGsDeviceId& device,
                                                   const KvLmModelId& draggersModel,
                                                   const KvLmModelId& viewModel,
                                                   KvLmUIBaseView* viewWidget)
    : KvLmUIBaseDragger(device, draggersModel)
    , m_viewModel(viewModel)
    , m_viewWidget(viewWidget) {
    // Five pixels scaled by the screen: ratio 1 gives 5, and ratio 1.5 gives 7 after truncation.
    m_options.pickBoxSize = int32_t(screenPixelRatio() * 5);
    // Must come before createMeasureObjects, since the entities take their colour from these
    // options when they are created.
    KvLmUISnap::loadSnapOptions(m_options);
    if (!device.isNull()) {
        KvLmGsDevicePtr dev = device.openObject(1);
        KvLmDatabasePtr db = dev.checked()->getDatabaseId().openObject(1);
        m_snapView = dev->createView(u"$Snap_View", false);
        dev->addView(m_snapView);
        // Without an active view there is no snap model and there are no measure objects, which is
        // why the later methods test the current markers, text and line for null.
        if (KvLmGsViewPtr active = getActiveLmViewPtr()) {
            active->addSiblingView(m_snapView);
            m_snapModel = db.checked()->createModel(u"$Snap_Model", 1, false);
            m_snapView.openObject(1).checked()->addModel(m_snapModel);
            KvLmModelPtr model = m_snapModel.openObject(1);
            model.checked()->removeAllEntities();
            model->setSectionable(false);
            createMeasureObjects();
        }
    }
    // State 1 waits for the first point and state 2 for the second, while processMouseMove ignores
    // moves in state 0. nextpoint switches between 1 and 2.
    m_measureState = 1;
    setFreeMove(true);
    findHoverStyle();
}

KvLmUIMeasurementDragger::~KvLmUIMeasurementDragger() {
    if (!m_device.isNull()) {
        KvLmGsDevicePtr dev = m_device.openObject(1);
        KvLmDatabasePtr db = dev.checked()->getDatabaseId().openObject(1);
        // The style is taken out of the device list only if findHoverStyle put it there. It is
        // searched for again by id, because the list may have changed since and the stored index
        // may no longer fit.
        if (m_hoverStyleAdded) {
            std::vector<KvLmHighlightStyleId> styles = dev->getHighlightStyles();
            const KvLmHighlightStyleId def = db.checked()->findHighlightStyle(u"Default");
            auto it = std::find(styles.begin(), styles.end(), def);
            if (!def.isNull() && it != styles.end()) {
                styles.erase(it);
                dev->setHighlightStyles(styles);
            }
        }
        // The view that shows the snap model goes before the model itself.
        if (!m_snapView.isNull())
            dev->eraseView(m_snapView);
        if (!m_snapModel.isNull() && db)
            db->removeModel(m_snapModel);
    }
    // The view widget was given bare pointers to the markers and labels, so it has to drop them
    // before they are deleted below.
    if (m_viewWidget)
        m_viewWidget->clearMeasureObjects();
    for (auto* list : {&m_firstMarkers, &m_secondMarkers})
        for (KvLmUISnapPoint* p : *list)
            delete p;
    // Deleting the last label can remove the shared text style, so this comes after the snap model
    // with its text entities has been removed.
    for (KvLmUIMeasureText* t : m_texts)
        delete t;
    for (KvLmUIMeasureLine* l : m_lines)
        delete l;
    m_lastPick = nullptr;
}

// Adds one complete set for a single measurement: two markers, a label and a line, all hidden.
// Called at the start and again each time a measurement is completed, so finished sets stay in the
// lists until the destructor.
void KvLmUIMeasurementDragger::createMeasureObjects() {
    auto* first = new KvLmUISnapPoint();
    auto* second = new KvLmUISnapPoint();
    auto* text = new KvLmUIMeasureText();
    auto* line = new KvLmUIMeasureLine();
    // The objects keep the pointer to m_options, which is why the destructor of this dragger must
    // delete them and they cannot outlive it.
    first->create(m_snapModel, &m_snapView, &m_options);
    second->create(m_snapModel, &m_snapView, &m_options);
    text->create(m_snapModel, &m_snapView, &m_options);
    line->create(m_snapModel, &m_snapView, &m_options);
    m_firstMarkers.push_back(first);
    m_secondMarkers.push_back(second);
    m_texts.push_back(text);
    m_lines.push_back(line);
    // The line is not registered for view refreshes: it is just two world points, and nothing in
    // it is sized in pixels.
    if (m_viewWidget) {
        m_viewWidget->addMeasureObject(first);
        m_viewWidget->addMeasureObject(second);
        m_viewWidget->addMeasureObject(text);
    }
}

bool KvLmUIMeasurementDragger::hoverHighlightEnabled() const {
    return m_viewWidget && m_viewWidget->isHoverHighlightEnabled();
}

// Finds the position of the "Default" style in the device's list, or appends the style and
// remembers that it did. The position is needed because highlighting refers to styles by index.
// Nothing is done when hover highlighting is off.
void KvLmUIMeasurementDragger::findHoverStyle() {
    if (!hoverHighlightEnabled() || m_device.isNull())
        return;
    KvLmGsDevicePtr dev = m_device.openObject(1);
    std::vector<KvLmHighlightStyleId> styles = dev.checked()->getHighlightStyles();
    for (size_t i = 0; i < styles.size(); ++i) {
        KvLmHighlightStylePtr style =
            styles[i].isNull() ? KvLmHighlightStylePtr() : styles[i].openObject(0);
        if (style && style->getName() == KvString(u"Default")) {
            m_hoverStyleIndex = int8_t(i);
            return;
        }
    }
    KvLmDatabasePtr db = dev->getDatabaseId().openObject(1);
    const KvLmHighlightStyleId def = db.checked()->findHighlightStyle(u"Default");
    if (def.isNull())
        return;
    styles.push_back(def);
    // The device takes a whole list, so the existing styles are sent back along with the new one.
    // With two styles present, the added one gets index 2.
    dev->setHighlightStyles(styles);
    m_hoverStyleIndex = int8_t(styles.size() - 1);
    m_hoverStyleAdded = true;
}

KvLmUISnapPoint* KvLmUIMeasurementDragger::currentMarker() const {
    return m_measureState == 2 ? currentSecondMarker() : currentFirstMarker();
}

// Moves the marker of the point being sought and, once the first point is fixed, stretches the
// line and label to the pointer. The search for a snap point also updates the hover highlight and
// the marker's shape.
DraggerResult KvLmUIMeasurementDragger::processMouseMove(int x, int y) {
    if (m_measureState == 0)
        return kNothing;
    DraggerResult result = kNothing;
    const std::optional<KvGePoint3d> snap = findSnapPoint(x, y);
    bool changed = false;
    if (snap) {
        if (KvLmUISnapPoint* marker = currentMarker()) {
            setShown(marker, true, changed);
            marker->update(&*snap);
            result = kRedraw;
        }
    } else if (m_measureState == 1) {
        // Nothing is fixed yet in state 1, so with no snap point the whole current set disappears.
        // In state 2 only the second marker does, as the first already marks a chosen point.
        setShown(currentFirstMarker(), false, changed);
        setShown(currentSecondMarker(), false, changed);
        setShown(currentLine(), false, changed);
        setShown(currentText(), false, changed);
        if (changed)
            result = kRedraw;
    } else {
        setShown(currentSecondMarker(), false, changed);
        if (changed)
            result = kRedraw;
    }
    if (m_measureState == 2 && currentFirstMarker() && currentSecondMarker()) {
        setShown(currentLine(), true, changed);
        setShown(currentText(), true, changed);
        const KvGePoint3d start = currentFirstMarker()->position();
        // With no snap point under the pointer the line ends at the pointer's own world position,
        // so it follows the mouse, though nextpoint will not accept such an end.
        const KvGePoint3d end = currentSecondMarker()->isVisible()
                                    ? currentSecondMarker()->position()
                                    : toEyeToWorld(x, y);
        if (KvLmUIMeasureText* text = currentText())
            text->update(&start, &end);
        if (KvLmUIMeasureLine* line = currentLine())
            line->update(&start, &end);
        result = kRedraw;
    }
    return result;
}

// Ignores the click's coordinates and uses the marker positions left by the last mouse move, so
// what was shown is what gets measured. A hidden marker means no snap point was found, and the
// click then changes nothing.
DraggerResult KvLmUIMeasurementDragger::nextpoint(int, int) {
    KvLmUISnapPoint* first = currentFirstMarker();
    KvLmUISnapPoint* second = currentSecondMarker();
    KvLmUIMeasureText* text = currentText();
    KvLmUIMeasureLine* line = currentLine();
    if (!first || !second || !text || !line)
        return kNothing;
    if (m_measureState == 1) {
        if (first->isVisible())
            m_measureState = 2;
        return kNothing;
    }
    if (m_measureState != 2 || !second->isVisible())
        return kNothing;
    bool changed = false;
    setShown(line, true, changed);
    setShown(text, true, changed);
    const KvGePoint3d start = first->position(), end = second->position();
    line->update(&start, &end);
    text->update(&start, &end);
    // The finished line and label stay visible, and a new hidden set is added before the state
    // returns to 1, so the next move works on the new set.
    createMeasureObjects();
    m_measureState = 1;
    return kRedraw;
}

KvLmDraggerPtr KvLmUIMeasurementDragger::finish(DraggerResult& result) {
    KvLmDraggerPtr previous = KvLmDragger::finish(result);
    // Replaces whatever result the call above reported, so ending the dragger never asks for a
    // redraw through it.
    result = kNothing;
    return previous;
}

// Copies the active view's camera to the snap view. findSnapPoint takes its camera and matrices
// from the snap view, so without this, snapping would be calculated for the old viewpoint. Kinds
// are tested as bits: 12 contains 8 and passes, 4 does not.
void KvLmUIMeasurementDragger::notifyAboutViewChange(unsigned kind) {
    if (!(kind & 8) || m_snapView.isNull())
        return;
    KvLmGsViewPtr active = getActiveLmViewPtr();
    if (!active)
        return;
    m_snapView.openObject(1).checked()->setCamera(active->getCamera());
}

DraggerResult KvLmUIMeasurementDragger::startWithCursor(KvLmDraggerPtr previous,
                                                        const QCursor& cursor,
                                                        KvLmExtendedView* view) {
    return KvLmUIBaseDragger::startWithCursor(previous, cursor, view);
}

void KvLmUIMeasurementDragger::updateSnapOptions() {
    const uint32_t old = m_options.color;
    KvLmUISnap::loadSnapOptions(m_options);
    // A new snap size needs no further step here, as the objects read it through their options
    // pointer. The colour is stored in each entity and has to be sent to all of them, finished
    // measurements included.
    if (m_options.color == old)
        return;
    for (KvLmUISnapPoint* p : m_firstMarkers)
        p->setColor(m_options.color);
    for (KvLmUISnapPoint* p : m_secondMarkers)
        p->setColor(m_options.color);
    for (KvLmUIMeasureText* t : m_texts)
        t->setColor(m_options.color);
    for (KvLmUIMeasureLine* l : m_lines)
        l->setColor(m_options.color);
}

// The modes form a set, so excluding one twice or readmitting one that was not excluded does no
// harm. snapPointsOfGeometry skips the modes in it.
void KvLmUIMeasurementDragger::setSnapModeExcluded(int mode, bool excluded) {
    if (excluded)
        m_excludedModes.insert(mode);
    else
        m_excludedModes.erase(mode);
}

// ---- snapping ---------------------------------------------------------------------------------

bool KvLmUIMeasurementDragger::checkModelSelectability() {
    KvLmGsViewPtr active = getActiveLmViewPtr();
    if (!active)
        return false;
    for (int32_t i = 0; i < active->numModels(); ++i) {
        const KvLmModelId id = active->modelAt(i);
        KvLmModelPtr model = id.isNull() ? KvLmModelPtr() : id.openObject(1);
        if (!model)
            continue;
        const KvString name = model->getName();
        // Names starting with "$" mark helper models such as "$Snap_Model", which are not to be
        // measured. The length test guards the character access for unnamed models.
        if (name.getLength() > 0 && name.getAt(0) == u'$')
            continue;
        KvLmSelectabilityDef selectability = model->getSelectability();
        if (selectability.getGeometries())
            continue;
        if (!m_selectabilityAgreed) {
            KvLmUIPrompts::Message m;
            m.icon = QMessageBox::Warning;
            m.text = QStringLiteral("Model selectability should be Geometries!");
            m.informativeText = QStringLiteral("Do you want to change selectability?");
            m.buttons = QMessageBox::Ok | QMessageBox::Cancel;
            m.defaultButton = QMessageBox::Ok;
            const QMessageBox::StandardButton answer = KvLmUIPrompts::message(m);
            if (answer == QMessageBox::Cancel) {
                // The Escape key is posted rather than sent, so the widget receives it only after
                // the current mouse handling has returned to the event loop.
                if (m_viewWidget)
                    QCoreApplication::postEvent(
                        m_viewWidget,
                        new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier, QString()));
                return false;
            }
            if (answer != QMessageBox::Ok)
                continue;
            // One agreement covers the remaining models and all later moves, so the question is
            // not repeated.
            m_selectabilityAgreed = true;
        }
        selectability.setGeometries(true);
        model->setSelectability(selectability);
    }
    return true;
}

// Switches the highlight of the last pick on or off, with the same style index for both. A
// negative index means findHoverStyle found none, and 0 is used instead.
void KvLmUIMeasurementDragger::highlightHovered(bool on) {
    KvLmGsViewPtr active = getActiveLmViewPtr();
    if (!m_lastPick || !active)
        return;
    const int32_t style = m_hoverStyleIndex < 0 ? 0 : m_hoverStyleIndex;
    for (const KvLmSelectionItem& item : m_lastPick->items()) {
        // A null entity or a light ends the loop, so items after it are not highlighted either.
        if (item.m_entity.isNull() || item.m_entity.getType() == KvLmEntityId::kLight)
            break;
        active->highlight(item.m_entity, item.m_path, on, style);
    }
}

// Selects at the pointer and returns the geometries to search for snap points: usually just the
// picked one, or all of its entity when mode 2 is excluded. The pick is kept in m_lastPick so that
// the next call can undo its highlight.
std::vector<SnapCandidate> KvLmUIMeasurementDragger::pickCandidates(int x, int y) {
    KvLmSelectionOptions options;
    options.setMode(KvLmSelectionOptions::kPoint);
    options.setLevel(KvLmSelectionOptions::kGeometry);
    options.setPickBoxSize(int32_t(uint16_t(m_options.pickBoxSize)));
    const bool hover = hoverHighlightEnabled();
    if (hover && m_lastPick && !m_lastPick->isEmpty()) {
        // This must run before the new selection replaces m_lastPick, or the old items would stay
        // highlighted.
        highlightHovered(false);
        m_lastPick = nullptr;
    }
    KvLmGsViewPtr active = getActiveLmViewPtr();
    if (!active)
        return {};
    const KvGePoint2d point(x, y);
    m_lastPick = active->select(1, &point, options);
    if (!m_lastPick || m_lastPick->isEmpty())
        return {};
    const KvLmSelectionItem& first = m_lastPick->items().front();
    const KvLmGeometryDataId geometry = first.geometry();
    if (geometry.isNull())
        return {};
    if (hover)
        highlightHovered(true);
    SnapCandidate picked{geometry, first.m_path};
    // A pick directly on an entity may come with no entities in its path. Adding the entity makes
    // the transform complete and guarantees that back() below has an element.
    if (picked.path.entities().empty())
        picked.path.entities().push_back(first.m_entity);
    if (!m_excludedModes.count(2))
        return {picked};
    // Every geometry of the picked geometry's entity, when it holds more than one.
    KvLmSubItemPath owner = picked.path;
    // The path is cut back to the entity, because collectEntityGeometries appends each geometry
    // itself and the picked one must not remain in front.
    owner.geometries().clear();
    owner.setSubGeometry(KvLmSubGeometryId());
    const KvLmEntityId entityId = owner.entities().back();
    if (entityId.getType() != KvLmEntityId::kEntity)
        return {picked};
    KvLmEntityPtr entity = entityId.openObject(0);
    // With a single geometry the picked candidate is already the full answer.
    if (!entity || entity->numGeometries(true, true) == 1)
        return {picked};
    std::vector<SnapCandidate> all;
    collectEntityGeometries(entity, owner, all);
    return all;
}

// Collects the snap points of one geometry for each permitted mode and lets snapOfGeometry choose
// among them. Nothing is returned when the snap view or the geometry is missing.
std::optional<SnapChoice>
KvLmUIMeasurementDragger::snapPointsOfGeometry(const SnapCandidate& candidate, const KvGePoint3d& p,
                                               const KvLmGsDepthProbe* probe,
                                               const SnapSeen& seen) {
    if (m_snapView.isNull() || candidate.geometry.isNull())
        return std::nullopt;
    KvLmGeometryDataPtr geometry = candidate.geometry.openObject(nullptr);
    if (!geometry)
        return std::nullopt;
    // The queries take the geometry through its own matrix: T is the way to its owner.
    KvLmSubItemPath ownerPath = candidate.path;
    if (!ownerPath.geometries().empty())
        ownerPath.geometries().pop_back();
    const KvGeMatrix3d t = KvLmUISnap::pathTransform(ownerPath);
    // A null pointer stands for no transform. Otherwise it points to the local matrix, which lives
    // until all queries are done.
    const KvGeMatrix3d* transform = isIdentity(t) ? nullptr : &t;
    KvLmGsViewPtr snapView = m_snapView.openObject(0);
    const KvGeMatrix3d viewing = snapView.checked()->viewingMatrix();
    const KvGeMatrix3d toDevice = snapView->worldToDeviceMatrix();
    std::vector<SnapQueryPoints> queries;
    for (int32_t mode = 0; mode <= 4; ++mode) {
        if (!geometry->supportsSnapMode(mode) || m_excludedModes.count(mode))
            continue;
        SnapQueryPoints q{mode, {}};
        // A return value of 0 means success. Modes that fail or find no points are dropped, so
        // every entry in queries holds at least one point.
        if (geometry->getSnapPoints(mode, p, viewing, q.points, transform, probe) == 0 &&
            !q.points.empty())
            queries.push_back(std::move(q));
    }
    return KvLmUISnap::snapOfGeometry(queries, geometry->getType(), p, toDevice, m_options,
                                      m_rememberedPoints, seen);
}

// Runs the whole search for one pointer position: check selectability, pick candidates, get the
// best point of each geometry, then choose between them. On success it also gives the current
// marker the shape for the kind of point found, before processMouseMove shows it.
std::optional<KvGePoint3d> KvLmUIMeasurementDragger::findSnapPoint(int x, int y) {
    if (m_snapView.isNull())
        return std::nullopt;
    if (!checkModelSelectability())
        return std::nullopt;
    KvLmGsViewPtr snapView = m_snapView.openObject(0);
    const KvLmViewCamera camera = snapView.checked()->getCamera();
    const KvGeMatrix3d projection = snapView->projectionMatrix();
    const KvGePoint3d p =
        KvLmUISnap::projectToGroundPlane(toEyeToWorld(x, y), camera.m_position, camera.m_target,
                                         snapView->isPerspective(), projection.entry[3][2]);
    const KvGeMatrix3d toDevice = snapView->worldToDeviceMatrix();
    const std::vector<SnapCandidate> candidates = pickCandidates(x, y);
    // What the active view shows at the points, drawn once about the pointer.
    KvLmGsViewPtr active = getActiveLmViewPtr();
    // The probed area covers the snap aperture and the pick box with 2 pixels to spare. With an
    // aperture of 10 and a pick box of 5, the value passed is 17.
    const KvLmGsDepthProbe probe(active ? active->getId() : KvLmGsViewId(), x, y,
                                 int(m_options.aperture) + m_options.pickBoxSize + 2);
    // Remembers the probe's answer for each point, so a corner shared by several geometries is
    // tested once. The map and the probe are captured by reference and serve this call only.
    std::map<KvGePoint3d, bool, SnapPointLess> asked;
    const SnapSeen seen = [&probe, &asked](const KvGePoint3d& q) {
        // emplace leaves an existing entry untouched, so the false is only a placeholder for a new
        // point and is overwritten at once.
        auto [it, added] = asked.emplace(q, false);
        if (added)
            it->second = probe.isSeen(q);
        return it->second;
    };
    std::vector<std::optional<SnapChoice>> found;
    found.reserve(candidates.size());
    for (const SnapCandidate& c : candidates)
        found.push_back(snapPointsOfGeometry(c, p, &probe, seen));
    // Whether anything was picked is passed separately, since a list with only empty choices
    // differs from a pointer over empty space.
    const std::optional<SnapChoice> choice = KvLmUISnap::snapOfCandidates(
        found, !candidates.empty(), m_rememberedPoints, p, toDevice, m_options.aperture, seen);
    if (!choice)
        return std::nullopt;
    if (KvLmUISnapPoint* marker = currentMarker())
        marker->setMarkerKind(KvLmUISnap::markerKindOf(choice->mode));
    return choice->point;
}
