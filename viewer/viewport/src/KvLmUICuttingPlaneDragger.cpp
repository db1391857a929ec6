// KvLmUICuttingPlaneDragger: picking, hovering, dragging and deleting cutting-plane rectangles.
#include <ViewerViewport/KvLmUICuttingPlaneDragger.h>

#include <ViewerViewport/KvLmUIBaseView.h>
#include <ViewerViewport/KvLmUIViewHelpers.h>

#include <LM_Orrery/KvLmEntity.h>
#include <LM_Orrery/KvLmGs.h>
#include <LM_Orrery/KvLmModel.h>
#include <LM_Orrery/KvLmUserData.h>

#include <BK_Ge/KvGePlane.h>
#include <BK_Ge/KvGePoint2d.h>

#include <QMainWindow>

#include <algorithm>
#include <cstring>

using namespace KvLmDraggerResult;

namespace {
// Lets the user pick a cutting-plane rectangle, drag its plane with an axis control, and delete
// it. m_cuttingState steers the mouse handlers: 0 hovers and picks, 1 has a chosen plane and waits
// for a press on a lit axis, 2 is dragging. Starting the dragger fills a map from rectangle to
// plane index using the index stored in each rectangle's user data, and later steps read plane
// numbers from that map. The plane belongs to the active view and the rectangle to the sectioning
// model, so every drag step or removal has to be applied to both.
enum Look { kNormal = 0, kHovered = 1, kChosen = 2 };
}

KvLmUICuttingPlaneDragger::KvLmUICuttingPlaneDragger(const KvLmGsDeviceId& device,
                                                     const KvLmModelId& draggersModel,
                                                     KvLmUIBaseView* view)
    : QObject(nullptr)
    , KvLmUIBaseDragger(device, draggersModel)
    , m_view(view) {
    // Fits pick(), which selects with a single point.
    m_selectionOptions.setMode(KvLmSelectionOptions::kPoint);
    if (m_view) {
        m_sectioningViewId = m_view->sectioningViewId();
        m_sectioningModelId = m_view->sectioningModelId();
        QWidget* window = m_view->window();
        // The slot is looked up by name first, so a window without it is simply left unconnected.
        if (window &&
            window->metaObject()->indexOfSlot("updateStateRemoveCuttingPlanesButtonSl()") >= 0)
            connect(this, SIGNAL(updateStateRemoveCuttingPlanesButtonSg()), window,
                    SLOT(updateStateRemoveCuttingPlanesButtonSl()));
        m_axisControl.setParentView(m_view->activeViewId());
    }
    m_freeMove = 1;
}

KvLmUICuttingPlaneDragger::~KvLmUICuttingPlaneDragger() = default;

// Ignores a null id or an entity that cannot be opened, so callers need not check first.
void KvLmUICuttingPlaneDragger::setPlaneEntityLook(const KvLmEntityId& entity, int look) {
    if (entity.isNull())
        return;
    KvLmEntityPtr e = entity.openObject(1);
    if (!e)
        return;
    switch (look) {
    case kHovered:
        e->setColor(KvLmColorDef(255, 128, 0));
        e->setLineWeight(KvLmLineWeightDef(5));
        break;
    case kChosen:
        e->setColor(KvLmColorDef(255, 0, 0));
        e->setLineWeight(KvLmLineWeightDef(5));
        break;
    default:
        e->setColor(KvLmColorDef(175, 175, 175));
        e->setLineWeight(KvLmLineWeightDef(3));
        break;
    }
}

void KvLmUICuttingPlaneDragger::setPlaneEntityHighlight(const KvLmEntityId& entity, bool on) {
    setPlaneEntityLook(entity, on ? kHovered : kNormal);
}

// Reads the plane index kept in the entity's user data. It succeeds only for entities shown in the
// sectioning view; otherwise index is left as it was.
bool KvLmUICuttingPlaneDragger::storedIndex(const KvLmEntityId& entity, int32_t& index) const {
    KvLmEntityPtr e = entity.isNull() ? KvLmEntityPtr() : entity.openObject(0);
    if (!e || !m_view)
        return false;
    const std::vector<KvLmGsViewId> views = e->getViews();
    if (std::find(views.begin(), views.end(), m_sectioningViewId) == views.end())
        return false;
    const KvLmUserDataPtr data = e->getUserData(m_view->appRegAppId());
    const KvLmByteUserData* bytes = KvLmByteUserData::cast(data.get());
    // A rectangle whose data is too short to hold an index is not one of ours.
    if (!bytes || bytes->length() < sizeof(int32_t))
        return false;
    // Copied rather than cast, since the byte buffer need not be aligned for an int32_t.
    std::memcpy(&index, bytes->data(), sizeof(int32_t));
    return true;
}

bool KvLmUICuttingPlaneDragger::planeOf(const KvLmEntityId& entity, int32_t& index) const {
    auto it = m_planeByEntity.find(entity);
    if (it == m_planeByEntity.end())
        return false;
    index = it->second;
    return true;
}

// emplace does not overwrite, so a rectangle already in the map keeps its index until
// resetPlanes() clears the map.
void KvLmUICuttingPlaneDragger::registerPlaneEntity(const KvLmEntityId& entity) {
    int32_t index = 0;
    if (storedIndex(entity, index))
        m_planeByEntity.emplace(entity, index);
}

void KvLmUICuttingPlaneDragger::resetPlanes() {
    m_planeByEntity.clear();
    // Works from m_chosenEntity and not from the map, so the chosen rectangle still gets its
    // normal look back after the clear.
    processEscape();
}

DraggerResult KvLmUICuttingPlaneDragger::startWithCursor(KvLmDraggerPtr previous, const QCursor&,
                                                         KvLmExtendedView* view) {
    m_cuttingState = 0;
    if (!m_sectioningModelId.isNull()) {
        // Every entity of the model is offered; storedIndex() filters out those that are not plane
        // rectangles.
        if (KvLmModelPtr model = m_sectioningModelId.openObject(0))
            for (KvLmEntityIterator it = model->getEntitiesIterator(); !it.done(); it.step())
                registerPlaneEntity(it.current());
    }
    return start(std::move(previous), view) | kRedraw;
}

KvLmSelectionSetPtr KvLmUICuttingPlaneDragger::pick(int x, int y) const {
    KvLmGsViewPtr view =
        m_sectioningViewId.isNull() ? KvLmGsViewPtr() : m_sectioningViewId.openObject(0);
    if (!view)
        return KvLmSelectionSetPtr();
    const KvGePoint2d point(x, y);
    return view->select(1, &point, m_selectionOptions, m_sectioningModelId);
}

void KvLmUICuttingPlaneDragger::choosePlane(const KvLmSelectionSetPtr& set) {
    // Only state 0 accepts a choice, so another rectangle cannot be chosen until the current one
    // is let go.
    if (m_cuttingState != 0 || !set || set->isEmpty())
        return;
    const KvLmEntityId picked = set->items().front().m_entity;
    int32_t index = 0;
    // A rectangle the dragger has no plane for is not chosen.
    if (picked.isNull() || !planeOf(picked, index))
        return;
    m_chosenEntity = picked;
    // The hovered rectangle goes back to the normal look before the chosen one turns red.
    if (!m_hoverEntity.isNull()) {
        // The picked rectangle is recoloured just below, so only a different one needs resetting.
        // Clearing the hover id keeps a later pointer-left from turning the chosen one grey.
        if (m_hoverEntity != picked)
            setPlaneEntityLook(m_hoverEntity, kNormal);
        m_hoverEntity = KvLmEntityId();
    }
    setPlaneEntityLook(m_chosenEntity, kChosen);
    KvLmGsViewPtr active = getActiveLmViewPtr();
    KvGePlane plane;
    if (!active || active->getCuttingPlane(index, plane) != 0)
        return;
    KvGePoint3d origin;
    KvGeVector3d u, v;
    plane.getCoordSystem(origin, u, v);
    m_axisControl.setParentView(active->getId());
    m_axisControl.createRotationAt(origin, u, v);
    // Must follow createRotationAt(), because the scale is updated only once the control exists.
    notifyAboutViewChange(1);
    m_cuttingState = 1;
    m_freeMove = 1;
}

// A click chooses a plane in state 0 and starts a drag in state 1. During a drag it only asks for
// a redraw.
DraggerResult KvLmUICuttingPlaneDragger::nextpoint(int x, int y) {
    if (m_sectioningViewId.isNull() || !m_sectioningViewId.openObject(0))
        return kNothing;
    switch (m_cuttingState) {
    case 0: {
        KvLmSelectionSetPtr set = pick(x, y);
        if (!set || set->isEmpty())
            return kNothing;
        choosePlane(set);
        return kRedraw;
    }
    case 1:
        // The axis was lit by an earlier mouse move or release; a press with no lit axis does
        // nothing.
        if (m_axisControl.created() && !m_axisControl.highlighted().isNull()) {
            m_axisControl.beginDrag(x, y);
            m_cuttingState = 2;
            return kRedraw;
        }
        return kNothing;
    default:
        return kRedraw;
    }
}

DraggerResult KvLmUICuttingPlaneDragger::processMouseMove(int x, int y) {
    switch (m_cuttingState) {
    case 0: {
        if (m_sectioningViewId.isNull() || !m_sectioningViewId.openObject(0))
            return kNothing;
        const auto mark = [this](const KvLmEntityId& e, bool on) {
            setPlaneEntityHighlight(e, on);
        };
        return moveHoverMark(m_hoverEntity, pick(x, y).get(), mark) ? kRedraw : kNothing;
    }
    case 1:
        return m_axisControl.created() && m_axisControl.highlightAt(x, y) ? kRedraw : kNothing;
    default: {
        int32_t index = 0;
        if (!planeOf(m_chosenEntity, index))
            return kNothing;
        KvLmGsViewPtr active = getActiveLmViewPtr();
        KvGePlane plane;
        if (!active || active->getCuttingPlane(index, plane) != 0)
            return kNothing;
        KvGeMatrix3d step;
        // The step is applied to the plane as it stands now, with earlier steps already in it. It
        // therefore has to be the movement since the previous call, not since the press.
        if (!m_axisControl.drag(x, y, step))
            return kNothing;
        KvGePlane moved = plane;
        moved.transformBy(step);
        // The view's plane goes first: if it cannot be replaced, the rectangle is not moved either
        // and the two stay together.
        if (active->replaceCuttingPlane(index, moved) != 0)
            return kNothing;
        if (KvLmGsDevicePtr device = active->getDevice().openObject(1))
            device->invalidate();
        if (KvLmEntityPtr e = m_chosenEntity.openObject(1))
            e->transformBy(step);
        return kRedraw;
    }
    }
}

DraggerResult KvLmUICuttingPlaneDragger::processMouseRelease(int x, int y) {
    if (m_cuttingState != 2)
        return kNothing;
    // Back to waiting, with the plane still chosen, so another drag can follow.
    m_cuttingState = 1;
    if (!m_axisControl.created())
        return kNothing;
    m_axisControl.transformAxes();
    m_axisControl.commitTransform();
    // Lights the axis under the cursor again, so that the next press can start a drag without a
    // move in between.
    return m_axisControl.highlightAt(x, y) ? kRedraw : kNothing;
}

// Clears hover marks only. In state 2 neither branch applies, so a drag survives the pointer
// leaving the view.
DraggerResult KvLmUICuttingPlaneDragger::processPointerLeft() {
    bool changed = false;
    if (m_cuttingState == 0 && !m_hoverEntity.isNull()) {
        setPlaneEntityHighlight(m_hoverEntity, false);
        m_hoverEntity = KvLmEntityId();
        changed = true;
    }
    if (m_cuttingState == 1 && m_axisControl.created() && !m_axisControl.highlighted().isNull()) {
        m_axisControl.clearHighlight();
        changed = true;
    }
    return changed ? kRedraw : kNothing;
}

// Drops the chosen plane and returns to picking. A hover mark is not touched here, which is why
// finish() clears it separately.
DraggerResult KvLmUICuttingPlaneDragger::processEscape() {
    m_cuttingState = 0;
    m_axisControl.clearHighlight();
    m_axisControl.hide();
    if (!m_chosenEntity.isNull()) {
        setPlaneEntityLook(m_chosenEntity, kNormal);
        m_chosenEntity = KvLmEntityId();
    }
    return kRedraw;
}

void KvLmUICuttingPlaneDragger::removeChosenPlane() {
    // Copied out of the map here, because the entry is erased before the index is last used.
    int32_t index = 0;
    if (m_chosenEntity.isNull() || !planeOf(m_chosenEntity, index) || !m_view)
        return;
    if (KvLmGsViewPtr active = m_view->openActiveView())
        active->removeCuttingPlane(index);
    m_planeByEntity.erase(m_chosenEntity);
    // Planes behind the removed one move down by one: with index 1 gone, 2 becomes 1 and 3 becomes
    // 2, while 0 stays.
    for (auto& [entity, plane] : m_planeByEntity)
        if (plane > index)
            --plane;
    // The rectangles keep their stored index and name in step with the planes, so a dragger
    // started later rebuilds the same map.
    m_view->renumberCuttingPlaneEntities(index);
    m_view->removeCuttingPlaneEntity(m_chosenEntity);
    // Cleared before processEscape(), which would otherwise try to restyle the rectangle just
    // removed.
    m_chosenEntity = KvLmEntityId();
    processEscape();
}

// The signal goes out even when no plane was chosen.
DraggerResult KvLmUICuttingPlaneDragger::processDelete() {
    removeChosenPlane();
    emit updateStateRemoveCuttingPlanesButtonSg();
    return kRedraw;
}

KvLmDraggerPtr KvLmUICuttingPlaneDragger::finish(DraggerResult& result) {
    processEscape();
    if (!m_hoverEntity.isNull()) {
        setPlaneEntityHighlight(m_hoverEntity, false);
        m_hoverEntity = KvLmEntityId();
    }
    return KvLmUIBaseDragger::finish(result);
}

// Uses up the request: one request yields true once, and further calls yield false until the next.
bool KvLmUICuttingPlaneDragger::canFinish() {
    if (!finishRequested)
        return false;
    finishRequested = false;
    return true;
}

void KvLmUICuttingPlaneDragger::notifyAboutViewChange(unsigned kind) {
    // 13 is 8 + 4 + 1, so a kind with any of those bits rescales the control, while kind 2 alone
    // does not.
    if (m_axisControl.created() && (kind & 13u) != 0)
        m_axisControl.updateScale();
}
