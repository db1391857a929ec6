// KvLmUIBaseView: cutting planes, their rectangles in the sectioning view, the one-time
// geometry check of section filling and the cutting-plane dragger's start and end.
#include <ViewerViewport/KvLmUIBaseView.h>
#include <ViewerViewport/KvLmUICuttingPlaneDragger.h>
#include <ViewerViewport/KvLmUIMovableTitle.h>
#include <ViewerViewport/KvLmUIViewHelpers.h>

#include <ViewerShellBase/KvLmUIPrompts.h>
#include <ViewerShellBase/KvViewerSettings.h>

#include <LM_Orrery/KvLmDatabase.h>
#include <LM_Orrery/KvLmEntity.h>
#include <LM_Orrery/KvLmGeometry.h>
#include <LM_Orrery/KvLmGs.h>
#include <LM_Orrery/KvLmModel.h>
#include <LM_Orrery/KvLmUserData.h>
#include <LM_OrreryTools/KvLmExtendedView.h>

#include <BK_Ge/KvGeContext.h>
#include <BK_Ge/KvGePlane.h>

#include <QApplication>
#include <QProgressBar>

#include <cmath>
#include <cstring>

namespace {

// Adds, shows and removes the cutting planes of the active view. While sectioning is enabled, each
// new plane also gets a rectangle entity in a separate sectioning model, shown through a sibling
// view laid over the active one. The entity carries its plane's index both in its name and in its
// user data, and that index has to match the plane's position in the view, which is why entities
// are rebuilt or renumbered when planes change. Before the first plane is added with filling on,
// the model's geometry is checked and marked, so a completed check is not repeated. The cutting
// plane dragger is started and finished here and is told about new rectangles.
KvString planeEntityName(int32_t index) {
    return KvString::format(u"$_CUTTINGPLANE_ENTITY%d", int(index));
}

// Opposite vectors do not count as the same direction, so callers test the normal against both
// signs of an axis.
bool sameDirection(const KvGeVector3d& a, const KvGeVector3d& b) {
    return a.isEqualTo(b, KvGeContext::gTol);
}

/// The check marker: one byte 1 under the registered application.
bool carriesCheckMarker(const KvLmModelPtr& model, const KvLmRegAppId& app) {
    const KvLmUserDataPtr data = model->getUserData(app);
    const KvLmByteUserData* bytes = KvLmByteUserData::cast(data.get());
    // The length is tested before the first byte is read, and user data of another kind gives a
    // null cast, so both count as not checked.
    return bytes && bytes->length() >= 1 && bytes->data()[0] == 1;
}

// Any earlier data under the application is removed first, so the model ends up with a single
// marker.
void attachCheckMarker(const KvLmModelPtr& model, const KvLmRegAppId& app) {
    const uint8_t one = 1;
    model->removeUserData(app);
    model->appendUserData(KvLmByteUserData(&one, 1), app);
}

// A missing or non-numeric setting reads as 0, which the callers take as permission to show their
// message.
int settingsInt(KvSetting key) {
    bool ok = false;
    const int v = openViewerSettings()->value(key).toInt(&ok);
    return ok ? v : 0;
}

} // namespace

// Lays the sectioning view over the given one. Both the device and the sectioning view are opened
// before anything changes, so a failure leaves no half-attached view.
void KvLmUIBaseView::attachSectioningView(const KvLmGsViewPtr& view) {
    if (m_sectioningViewId.isNull() || !view)
        return;
    KvLmGsDevicePtr device = view->getDevice().openObject(1);
    KvLmGsViewPtr sectioning = m_sectioningViewId.openObject(1);
    if (!device || !sectioning)
        return;
    device->addView(m_sectioningViewId);
    // The camera and viewport are copied so that the rectangles line up with the planes they stand
    // for, and the sibling link is made last.
    sectioning->setCamera(view->getCamera());
    KvGePoint2d ll, ur;
    view->getViewport(ll, ur);
    sectioning->setViewport(ll, ur);
    view->addSiblingView(m_sectioningViewId);
}

void KvLmUIBaseView::detachSectioningView(const KvLmGsViewPtr& view) {
    if (m_sectioningViewId.isNull() || !view)
        return;
    // Taken out of the device it leaves its owner too, and stays for the next attach (the
    // toolkit's removeSiblingView would erase it).
    if (KvLmGsDevicePtr device = view->getDevice().openObject(1))
        device->removeView(m_sectioningViewId);
}

bool KvLmUIBaseView::isSectioningViewAttached() const {
    KvLmGsDevicePtr device = m_deviceId.isNull() ? KvLmGsDevicePtr() : m_deviceId.openObject(0);
    if (!device || m_sectioningViewId.isNull())
        return false;
    for (int32_t i = 0; i < device->numViews(); ++i)
        if (device->viewAt(i) == m_sectioningViewId)
            return true;
    return false;
}

// Adds a plane through the centre of the extents. The result pointer is optional and is written
// only when there is no active view or the normal has zero length; other refusals just return
// false.
bool KvLmUIBaseView::addCuttingPlane(const KvGeVector3d& normal, int* result) {
    stopRotation();
    KvLmGsViewPtr view = openActiveView();
    if (!view) {
        if (result)
            *result = 77;
        return false;
    }
    // This is the count before the new plane, and it is tested again below to recognise the first
    // one. Counts 0 to 4 pass, so a view holds at most five planes from here.
    const int32_t planes = view->numCuttingPlanes();
    if (planes >= 5)
        return false;
    if (normal.isZeroLength()) {
        if (result)
            *result = 117;
        return false;
    }
    KvLmExtendedView* extended = activeExtendedView();
    if (!extended)
        return false;
    KvGeExtents3d box;
    if (!extended->getCachedExtents(box)) {
        KvGeExtents3d eye;
        if (view->getEyeExtents(eye) == 0 && eye.isValidExtents()) {
            // Eye extents are in the view's own coordinates, so they are brought back to world
            // space before their centre can serve as a point of the plane.
            eye.transformBy(view->worldToEyeMatrix().inverse());
            box = eye;
        }
    }
    // Without extents the plane passes through the camera target.
    const KvGePoint3d centre = box.isValidExtents() ? box.center() : view->getCamera().m_target;
    const KvGePlane plane(centre, normal);
    // Done before the plane exists, so problem entities are already left out of the fill when the
    // first section is drawn.
    if (planes == 0 && m_cuttingPlaneFillParams.fillingEnabled())
        checkSectionFillGeometry();
    if (view->addCuttingPlane(plane) != 0)
        return false;
    // Fill settings belong to the view and not to a single plane, so they are passed on once, with
    // the first plane.
    if (planes == 0) {
        const CuttingPlaneFillParams& f = m_cuttingPlaneFillParams;
        view->setSectionFill(f.fillingEnabled(), f.fillingColor());
        view->setSectionFillPattern(f.fillingPatternEnabled(), f.fillingPatternStyle(),
                                    f.fillingPatternColor());
    }
    emit updateStateRemoveCuttingPlanesButtonSg();
    if (m_cuttingPlaneFillParams.sectioningEnabled()) {
        if (planes == 0)
            attachSectioningView(view);
        // The new plane is the last one: with two planes before, the count is now 3 and the index
        // 2.
        createCuttingPlaneEntity(view->numCuttingPlanes() - 1);
    }
    if (KvLmGsDevicePtr d = view->getDevice().openObject(1))
        d->invalidate();
    update();
    return true;
}

// Returns the state reached, so switching off gives false, just as a missing view does. In that
// last case the stored setting is left unchanged.
bool KvLmUIBaseView::setSectioningEnabled(bool on) {
    stopRotation();
    KvLmGsViewPtr view = openActiveView();
    if (!view)
        return false;
    m_cuttingPlaneFillParams.setSectioningEnabled(on);
    if (on) {
        attachSectioningView(view);
        // Rebuilt from the planes: names and stored indices run 0 .. count - 1.
        if (KvLmModelPtr model = m_sectioningModelId.openObject(1))
            model->removeAllEntities();
        const int32_t n = view->numCuttingPlanes();
        for (int32_t i = 0; i < n; ++i)
            createCuttingPlaneEntity(i);
        if (n > 0) {
            // The dragger needs at least one plane to work on. With none, sectioning is merely
            // enabled.
            KvLmDraggerPtr dragger(
                new KvLmUICuttingPlaneDragger(m_deviceId, m_draggersModelId, this));
            startDragger(dragger, true);
        }
        if (KvLmGsDevicePtr d = view->getDevice().openObject(1))
            d->invalidate();
        update();
        return true;
    }
    if (auto* cutting = dynamic_cast<KvLmUICuttingPlaneDragger*>(m_activeDragger.get())) {
        // The request is set before the dragger is finished so that it can be seen while
        // finishing. The planes themselves stay in the view; only their rectangles and the
        // sectioning view go.
        cutting->finishRequested = true;
        finishActiveDragger();
    }
    if (KvLmModelPtr model = m_sectioningModelId.openObject(1))
        model->removeAllEntities();
    detachSectioningView(view);
    update();
    return false;
}

// Removes the planes but leaves sectioning enabled, so the next first plane attaches the
// sectioning view again.
void KvLmUIBaseView::removeCuttingPlanes() {
    KvLmGsViewPtr view = openActiveView();
    if (!view)
        return;
    if (m_cuttingPlaneFillParams.sectioningEnabled()) {
        // The dragger is reset before the model is emptied, as it was given the ids of these
        // entities by createCuttingPlaneEntity().
        if (auto* cutting = dynamic_cast<KvLmUICuttingPlaneDragger*>(m_activeDragger.get()))
            cutting->resetPlanes();
        if (KvLmModelPtr model = m_sectioningModelId.openObject(1))
            model->removeAllEntities();
        detachSectioningView(view);
    }
    view->removeAllCuttingPlanes();
    emit updateStateRemoveCuttingPlanesButtonSg();
    if (KvLmGsDevicePtr d = view->getDevice().openObject(1))
        d->invalidate();
    update();
}

// Switching on does nothing when sectioning is off, no view is active or the dragger already runs.
// Switching off leaves a dragger of another kind alone.
void KvLmUIBaseView::setCuttingPlaneDraggerActive(bool on) {
    auto* cutting = dynamic_cast<KvLmUICuttingPlaneDragger*>(m_activeDragger.get());
    if (on) {
        if (!m_cuttingPlaneFillParams.sectioningEnabled() || cutting || activeViewId().isNull())
            return;
        KvLmDraggerPtr dragger(new KvLmUICuttingPlaneDragger(m_deviceId, m_draggersModelId, this));
        startDragger(dragger, true);
        update();
        return;
    }
    if (!cutting)
        return;
    cutting->finishRequested = true;
    finishActiveDragger();
    update();
}

void KvLmUIBaseView::applyCuttingPlaneFillPattern(bool enabled, int32_t style, uint32_t color) {
    // Without an active view there is nothing to apply it to.
    KvLmGsViewPtr view = openActiveView();
    if (!view)
        return;
    view->setSectionFillPattern(enabled, style, color);
    if (KvLmGsDevicePtr d = view->getDevice().openObject(1))
        d->invalidate();
    update();
}

void KvLmUIBaseView::createCuttingPlaneEntity(int32_t index) {
    KvLmGsViewPtr view = openActiveView();
    if (!view)
        return;
    KvGePlane plane;
    // The outcome is used only further down: if the plane cannot be read, the entity is still
    // created, indexed and registered, but stays without geometry.
    const int32_t got = view->getCuttingPlane(index, plane);
    KvLmModelPtr model = m_sectioningModelId.openObject(1);
    KvLmEntityId id = model.checked()->appendEntity(planeEntityName(index));
    KvLmEntityPtr e = id.openObject(1);
    if (!e)
        return;
    e->setColor(KvLmColorDef(175, 175, 175));
    e->setLineWeight(KvLmLineWeightDef(3));
    e->setTransparency(KvLmTransparencyDef(0.8));
    e->setViews({m_sectioningViewId});
    // The index is stored as raw bytes of an int32_t, and renumberCuttingPlaneEntities() reads it
    // back in the same form. Change the two together.
    e->appendUserData(KvLmByteUserData(&index, sizeof(index)), m_appRegAppId);
    if (got == 0) {
        KvGePoint3d o;
        KvGeVector3d u, v;
        plane.getCoordSystem(o, u, v);
        sizeCuttingPlaneAxes(u, v, plane.normal());
        // The corners run round the rectangle and the fifth repeats the first, so the polyline
        // closes while the shell uses only four. With o at 0, u = (2, 0, 0) and v = (0, 1, 0) they
        // are (-2, -1), (-2, 1), (2, 1), (2, -1) and (-2, -1).
        const KvGePoint3d c[5] = {o - v - u, o + v - u, o + v + u, o + u - v, o - v - u};
        // The leading 4 is the number of vertices in the face; the corner indices follow.
        const int32_t faces[5] = {4, 0, 1, 2, 3};
        const KvLmGeometryDataId shell = e->appendShell(4, c, 5, faces);
        if (KvLmShellDataPtr s = shell.openAsShell())
            s->setDisableLighting(true);
        e->appendPolyline(5, c);
    }
    if (auto* cutting = dynamic_cast<KvLmUICuttingPlaneDragger*>(m_activeDragger.get()))
        cutting->registerPlaneEntity(id);
}

// Turns the plane's axes into half-sides of its rectangle, sized from the joint extents of the
// database's models. If the database cannot be opened, u and v stay as they came.
void KvLmUIBaseView::sizeCuttingPlaneAxes(KvGeVector3d& u, KvGeVector3d& v,
                                          const KvGeVector3d& normal) {
    KvLmDatabasePtr db = m_databaseId.isNull() ? KvLmDatabasePtr() : m_databaseId.openObject(0);
    if (!db)
        return;
    KvGeExtents3d box(KvGePoint3d(1e20, 1e20, 1e20), KvGePoint3d(-1e20, -1e20, -1e20));
    bool any = false;
    for (KvLmModelIterator it = db->getModelsIterator(); !it.done(); it.step()) {
        KvLmModelPtr model = it.current().openObject(0);
        if (!model)
            continue;
        // Models whose name begins with $ are left out, so they cannot enlarge the rectangle.
        const KvString name = model->getName();
        if (!name.isEmpty() && name.c_str()[0] == u'$')
            continue;
        KvGeExtents3d ext;
        if (model->getExtents(ext) != 0 || !ext.isValidExtents())
            continue;
        // The first valid box replaces the start value and later ones extend it; the flag also
        // tells below whether there was one.
        if (!any)
            box = ext;
        else
            box.addExt(ext);
        any = true;
    }
    if (!any) {
        // No extents: the plane's own axes, half the view's field width.
        double half = 0.5;
        if (KvLmGsViewPtr view = openActiveView())
            half = 0.5 * view->getCamera().m_fieldWidth;
        // Written as a negated comparison so that NaN is caught along with zero and negative
        // widths. A field width of 10 gives half-sides of 5.
        if (!(half > 0) || !std::isfinite(half))
            half = 0.5;
        u *= half;
        v *= half;
        return;
    }
    const KvGePoint3d c = box.center();
    const KvGePoint3d& lo = box.minPoint();
    const KvGePoint3d& hi = box.maxPoint();
    const KvGeVector3d x = KvGeVector3d::kXAxis, y = KvGeVector3d::kYAxis, z = KvGeVector3d::kZAxis;
    // For a normal along an axis the rectangle covers the full cross-section of the box. With a
    // box from (0, 0, 0) to (10, 4, 6) and a normal along X, u is (0, -2, 0) and v is (0, 0, 3),
    // so it measures 4 by 6.
    if (sameDirection(normal, x) || sameDirection(normal, -x)) {
        u = KvGeVector3d(0, lo.y - c.y, 0);
        v = KvGeVector3d(0, 0, hi.z - c.z);
    } else if (sameDirection(normal, y) || sameDirection(normal, -y)) {
        u = KvGeVector3d(lo.x - c.x, 0, 0);
        v = KvGeVector3d(0, 0, hi.z - c.z);
    } else if (sameDirection(normal, z) || sameDirection(normal, -z)) {
        u = KvGeVector3d(lo.x - c.x, 0, 0);
        v = KvGeVector3d(0, hi.y - c.y, 0);
    } else {
        // For a slanted normal the plane's own axes are kept and scaled by a quarter of the box
        // diagonal. A diagonal of 20 turns unit axes into half-sides of 5.
        const double s = 0.25 * (hi - lo).length();
        u *= s;
        v *= s;
    }
    // Negating both axes covers the same rectangle but starts the corners from the opposite one.
    if (sameDirection(normal, -x) || sameDirection(normal, -y) || sameDirection(normal, -z)) {
        u = -u;
        v = -v;
    }
}

// Looks for entities that could spoil section filling and, if the user agrees, takes the failing
// ones out of the fill. The marker is written when there are no candidates or the check has run;
// after a No the model stays unmarked and the question can come again.
void KvLmUIBaseView::checkSectionFillGeometry() {
    KvLmModelPtr model = m_modelId.isNull() ? KvLmModelPtr() : m_modelId.openObject(1);
    if (!model || carriesCheckMarker(model, m_appRegAppId))
        return;
    std::vector<KvLmEntityId> candidates;
    for (KvLmEntityIterator it = model->getEntitiesIterator(); !it.done(); it.step()) {
        const KvLmEntityId id = it.current();
        if (id.getType() != KvLmEntityId::kEntity)
            continue;
        KvLmEntityPtr e = id.openObject(0);
        if (e && e->hasSectionFillingRisk())
            candidates.push_back(id);
    }
    if (candidates.empty()) {
        attachCheckMarker(model, m_appRegAppId);
        return;
    }
    const int total = int(candidates.size());
    // No is the starting answer, so when the setting suppresses the question the function returns
    // without checking or marking.
    QMessageBox::StandardButton answer = QMessageBox::No;
    if (settingsInt(KvSetting::kDonshowdlgsCuttingPlaneFillGeometryCheck) == 0) {
        KvLmUIPrompts::Message m;
        m.icon = QMessageBox::Information;
        m.parent = this;
        m.title = tr("Cutting plane: Geometry check");
        m.text = tr("Models contains %1 entities which potentially may be a reason of artifacts "
                    "\nin section filling. Do you want to check and fix (if it will be possible) "
                    "such entities?")
                     .arg(total);
        m.buttons = QMessageBox::Yes | QMessageBox::No;
        answer = KvLmUIPrompts::message(m);
    }
    if (answer != QMessageBox::Yes)
        return;
    int fixed = 0;
    {
        KvLmUIProgressDialog progress(tr("Checking and fixing entities"), total, this);
        progress.show();
        QApplication::processEvents();
        int shown = -1;
        for (int j = 1; j <= total; ++j) {
            if (KvLmEntityPtr e = candidates[size_t(j - 1)].openObject(1)) {
                if (!e->passesTopologyTest()) {
                    // The geometry is not changed. The entity is only excluded from filling, and
                    // the counter reports those exclusions.
                    e->setSectionFilled(false);
                    ++fixed;
                }
            }
            int p = int(double(j) / double(total) * 100.0);
            if (p > 100)
                p = 100;
            // Keeps 100 for the last entity, whatever the rounding gives.
            if (p == 100 && j < total)
                p = 99;
            // Repainting and event handling happen only when the whole percentage changes. With
            // 1000 candidates that is about once in ten entities.
            if (p != shown) {
                shown = p;
                progress.setDone(j);
                progress.bar()->setValue(p);
                progress.repaint();
                QApplication::processEvents();
            }
        }
        progress.close();
    }
    if (settingsInt(KvSetting::kDonshowdlgsCuttingPlaneFill) == 0) {
        KvLmUIPrompts::Message m;
        m.icon = QMessageBox::Information;
        m.parent = this;
        m.title = tr("Cutting plane: Geometry check results");
        m.text = fixed > 0 ? tr("%1 out of %2 entities were identified as having problems with "
                                "topology and removed from sections filling.")
                                 .arg(fixed)
                                 .arg(total)
                           : tr("No entities found as having problems with topology.");
        KvLmUIPrompts::message(m);
    }
    // Opened anew from its id, since events were processed during the check and a message may have
    // been shown.
    if (KvLmModelPtr again = m_modelId.openObject(1))
        attachCheckMarker(again, m_appRegAppId);
}

// The plane itself must already be gone from the view, because the sectioning view is detached
// only when the plane count has reached 0.
void KvLmUIBaseView::removeCuttingPlaneEntity(const KvLmEntityId& entity) {
    KvLmModelPtr model = m_sectioningModelId.openObject(1);
    model.checked()->removeEntity(entity);
    KvLmGsViewPtr view = openActiveView();
    if (view && view->numCuttingPlanes() == 0)
        detachSectioningView(view);
}

// Closes the gap left by a removed plane. With planes 0 to 3 and plane 1 removed, 2 becomes 1, 3
// becomes 2 and 0 stays. The entity of the removed plane must be gone first, or two entities would
// carry the same index.
void KvLmUIBaseView::renumberCuttingPlaneEntities(int32_t removed) {
    forEachOpenEntity(
        m_sectioningModelId, 1,
        [&](const KvLmEntityId&, const KvLmEntityPtr& e) {
            const KvLmUserDataPtr data = e->getUserData(m_appRegAppId);
            const KvLmByteUserData* bytes = KvLmByteUserData::cast(data.get());
            // Data of another kind or too short for an index is skipped, which keeps the copy
            // below within its bytes.
            if (!bytes || bytes->length() < sizeof(int32_t))
                return;
            int32_t index = 0;
            std::memcpy(&index, bytes->data(), sizeof(index));
            if (index <= removed)
                return;
            --index;
            // The old index is taken off before the new one is attached, so the entity keeps one,
            // and the name is changed to agree with it.
            e->removeUserData(m_appRegAppId);
            e->appendUserData(KvLmByteUserData(&index, sizeof(index)), m_appRegAppId);
            e->setName(planeEntityName(index));
        });
}
