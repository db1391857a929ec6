// KvLmUIBaseView: applying the settings records, the background grid, render modes, visual
// styles and regeneration. Every apply compares before it writes, so an unchanged setting
// costs nothing and never rebuilds or regenerates.
#include <ViewerViewport/KvLmUIBaseView.h>

#include <ViewerViewport/KvLmUISelectDragger.h>
#include <ViewerViewport/KvLmUIViewHelpers.h>

#include <LM_Orrery/KvLmDatabase.h>
#include <LM_Orrery/KvLmEntity.h>
#include <LM_Orrery/KvLmGeometry.h>
#include <LM_Orrery/KvLmModel.h>
#include <LM_OrreryTools/KvLmExtendedView.h>

#include <BK_Ge/KvGeContext.h>

// Applies settings records to the device, the active and extended views, the markups model and the
// grid model, and runs regeneration. Values are compared either with the stored record, which must
// happen before that record is replaced, or with the options the device holds, which are read
// before they are overwritten. A device without a native window just receives option values, while
// one that is set up is also regenerated, invalidated or set up again when a value that needs it
// has changed. Grid changes end in rebuildGrid, whether they come from the grid record or from the
// general one.
KvLmSelectabilityDef KvLmUIBaseView::selectabilityOfName(const QString& name, bool acceptPoints) {
    KvLmSelectabilityDef value;
    if (name == QLatin1String("Geometries"))
        value.setGeometries(true);
    else if (name == QLatin1String("Faces"))
        value.setFaces(true);
    else if (name == QLatin1String("Edges"))
        value.setEdges(true);
    else if (name == QLatin1String("Vertices") || (acceptPoints && name == QLatin1String("Points")))
        value.setVertices(true);
    return value;
}

// A device object alone is not enough: until it has a native window, the callers write option
// values to it and skip regeneration and the new setup.
bool KvLmUIBaseView::deviceIsSetUp() const {
    KvLmGsDevicePtr d = m_deviceId.openObject(0);
    return d && d->getNativeWindow() != 0;
}

// With keepBackground the stored background colour survives and the rest of params is taken over.
// The background and markup steps compare with m_appearanceParams, so they have to run before the
// record is replaced further down.
void KvLmUIBaseView::setAppearanceParams(const AppearanceParams& params, bool keepBackground) {
    const uint32_t previousBackground = m_appearanceParams.backgroundColor;
    if (!keepBackground) {
        KvLmGsViewPtr view = openActiveView();
        const bool hasBackgroundObject = view && !view->getBackground().isNull();
        // A background object on the view leads into this branch even when the colour is
        // unchanged, because the object is detached here in favour of the plain colour.
        if (hasBackgroundObject || params.backgroundColor != m_appearanceParams.backgroundColor) {
            finishActiveDragger();
            m_appearanceParams.backgroundColor = params.backgroundColor;
            if (KvLmGsDevicePtr d = m_deviceId.openObject(1)) {
                if (hasBackgroundObject)
                    view->setBackground(KvLmGsViewBackgroundId());
                d->setBackgroundColor(params.backgroundColor);
            }
            update();
        }
    }
    if (params.markupColor != m_appearanceParams.markupColor && !m_markupsModelId.isNull()) {
        const uint32_t c = params.markupColor;
        forEachOpenEntity(m_markupsModelId, 1, [&](const KvLmEntityId&, const KvLmEntityPtr& e) {
            // The colour is packed with its first component in the low byte: 0x00FF8040 is passed
            // on as 0x40, 0x80, 0xFF, and the top byte is dropped.
            e->setColor(KvLmColorDef(uint8_t(c), uint8_t(c >> 8), uint8_t(c >> 16)));
        });
    }
    if (params.markupWeight != m_appearanceParams.markupWeight && !m_markupsModelId.isNull()) {
        const KvLmLineWeightDef weight(params.markupWeight);
        forEachOpenEntity(m_markupsModelId, 1, [&](const KvLmEntityId&, const KvLmEntityPtr& e) {
            // The weight goes to the geometries inside each sub-entity of a markup, not to the
            // markup entity itself. A geometry that does not open as a sub-entity is skipped.
            for (KvLmGeometryIterator g = e->getGeometriesIterator(); !g.done(); g.step()) {
                KvLmEntityPtr sub = g.current().openAsSubEntity(1);
                if (!sub)
                    continue;
                for (KvLmGeometryIterator s = sub->getGeometriesIterator(); !s.done(); s.step())
                    if (KvLmGeometryDataPtr geometry = s.current().openObject(1))
                        geometry->setLineWeight(weight);
            }
        });
    }
    // The assignment overwrites the background too, so the colour saved at the top is put back
    // when the caller asked to keep it.
    m_appearanceParams = params;
    if (keepBackground)
        m_appearanceParams.backgroundColor = previousBackground;
    if (KvLmGsDevicePtr d = m_deviceId.openObject(1)) {
        if (deviceIsSetUp()) {
            // Read before the new settings go to the device, since the comparison below needs the
            // old value to decide whether everything must be regenerated.
            const bool subEntities = d->getOptionBool(KvLmDeviceOption::kSubEntityHighlight);
            const bool invalidate = applyAppearanceToDevice(m_appearanceParams, d);
            if (m_appearanceParams.highlightSubEntities != subEntities)
                d->regenAll();
            if (invalidate)
                d->invalidate();
        } else {
            applyAppearanceToDevice(m_appearanceParams, d);
        }
    }
    update();
}

void KvLmUIBaseView::setGeneralParams(const GeneralParams& params) {
    KvLmExtendedView* extended = activeExtendedView();
    // A view overlay switched on or off: the extended view shows the new state.
    auto toggleOverlay = [&](bool GeneralParams::*flag, void (KvLmExtendedView::*show)(bool)) {
        if (params.*flag == m_generalParams.*flag)
            return;
        // The stored flag is flipped before the overlay is told, so the value passed on is the new
        // one. Without an extended view the record still changes.
        m_generalParams.*flag = !(m_generalParams.*flag);
        if (extended)
            (extended->*show)(m_generalParams.*flag);
        update();
    };
    toggleOverlay(&GeneralParams::enableWcs, &KvLmExtendedView::showWcs);
    if (params.enableGrid != m_generalParams.enableGrid) {
        // rebuildGrid looks at m_generalParams.enableGrid, so the flag has to change before the
        // call.
        m_generalParams.enableGrid = !m_generalParams.enableGrid;
        rebuildGrid();
    }
    toggleOverlay(&GeneralParams::enableViewCube, &KvLmExtendedView::showViewCube);
    if (params.enableFps != m_generalParams.enableFps) {
        if (KvLmGsDevicePtr d = m_deviceId.openObject(1))
            d->setShowFrameRate(params.enableFps);
    }
    // The comparisons with the former record are finished here; the device part below compares
    // params with the state of the device instead.
    m_generalParams = params;

    if (KvLmGsDevicePtr d = m_deviceId.openObject(0)) {
        if (deviceIsSetUp()) {
            const bool differs = generalDeviceDiffers(params, d);
            if (differs) {
                KvLmGsRect rect;
                // The rectangle is taken before the graphics are released, so that the new setup
                // covers the same area. deviceRect() serves when the device cannot report one.
                if (!d->getDeviceRect(rect))
                    rect = deviceRect();
                // The first pointer is let go before the same device is opened again in the other
                // mode and its graphics are released.
                d = nullptr;
                if (KvLmGsDevicePtr w = m_deviceId.openObject(1))
                    w->releaseGraphics();
                setupDevice(rect, true);
            }
        } else if (KvLmGsDevicePtr w = m_deviceId.openObject(1)) {
            applyGeneralToDevice(params, w);
        }
    }

    // Fetched again rather than reused, because setupDevice may have run since the pointer was
    // taken at the top.
    if ((extended = activeExtendedView())) {
        if (extended->isAnimationEnabled() != params.useAnimation)
            extended->setAnimationEnabled(params.useAnimation);
        if (extended->getZoomScale() != params.zoomStep)
            extended->setZoomScale(params.zoomStep);
    }

    if (KvLmModelPtr model = m_modelId.openObject(1)) {
        // With acceptPoints false the name "Points" is not taken for vertices. Like "Default", it
        // gives a KvLmSelectabilityDef with nothing set, and that value is applied as well if the
        // model holds another.
        const KvLmSelectabilityDef value = selectabilityOfName(params.selectability, false);
        if (model->getSelectability() != value)
            model->setSelectability(value);
        // This reads the stored performance record, so a new blocksCache value counts here only
        // once setPerformanceParams has stored it.
        if (m_selectDragger && m_activeDragger.get() == m_selectDragger &&
            params.selectability == QLatin1String("Default") && m_performanceParams.blocksCache)
            model->setBlocksSelection(true);
    }
    if (m_selectDragger && m_activeDragger.get() == m_selectDragger) {
        // "Geometries" 2, "Faces", "Edges", "Vertices" 3; "Default" and unknown names 0.
        const QString& sel = params.selectability;
        int32_t level = 0;
        if (sel == QLatin1String("Geometries"))
            level = 2;
        else if (sel == QLatin1String("Faces") || sel == QLatin1String("Edges") ||
                 sel == QLatin1String("Vertices"))
            level = 3;
        m_selectDragger->setSelectLevel(level);
    }
    update();
}

void KvLmUIBaseView::setPerformanceParams(const PerformanceParams& params) {
    m_performanceParams = params;
    if (KvLmGsDevicePtr d = m_deviceId.openObject(1)) {
        if (deviceIsSetUp()) {
            using namespace KvLmDeviceOption;
            // These four options need a regeneration when they change, so their old values are
            // read before the device is overwritten. If blocksCache alone goes from false to true,
            // the test below holds and the whole device is regenerated; a change to some other
            // performance value is applied without that.
            const bool blocksCache = d->getOptionBool(kBlocksCache);
            const bool discardBackFaces = d->getOptionBool(kDiscardBackFaces);
            const bool ttfCache = d->getOptionBool(kUseTtfCache);
            const bool metafiles = d->getOptionBool(kUseCompositeMetafiles);
            applyPerformanceToDevice(m_performanceParams, d);
            if (params.blocksCache != blocksCache || params.discardBackFaces != discardBackFaces ||
                params.useTTFCache != ttfCache || params.useCompositeMetafiles != metafiles) {
                d->regenAll();
                d->invalidate();
            }
        } else {
            applyPerformanceToDevice(m_performanceParams, d);
        }
    }
    update();
}

void KvLmUIBaseView::setGridParams(const GridParams& params) {
    m_gridParams = params;
    rebuildGrid();
}

// More than a getter: while the grid is on and the record is blank, with both points at the origin
// within tolerance and a step of exactly 0, the step is read from the grid geometry and stored.
// Once the step is non-zero the stored record is returned as it is.
GridParams KvLmUIBaseView::gridParams() {
    const KvGeTol& tol = KvGeContext::gTol;
    if (m_generalParams.enableGrid && m_gridParams.firstPoint.isEqualTo(KvGePoint3d(), tol) &&
        m_gridParams.secondPoint.isEqualTo(KvGePoint3d(), tol) && m_gridParams.gridStep == 0.0) {
        if (KvLmModelPtr model = m_gridModelId.openObject(0)) {
            if (KvLmEntityPtr grid = model->getFirstEntity().openObject(0)) {
                KvLmGeometryIterator g = grid->getGeometriesIterator();
                if (KvLmGridDataPtr data = g.current().openAsGrid())
                    m_gridParams.gridStep = data->getStep();
            }
        }
    }
    return m_gridParams;
}

// An empty grid model gets a new GRID entity, otherwise the first entity is updated in place.
// Switching the grid off removes all entities of the model.
void KvLmUIBaseView::rebuildGrid() {
    KvLmModelPtr model = m_gridModelId.openObject(1);
    if (!model)
        return;
    KvLmEntityId first = model->getFirstEntity();
    if (m_generalParams.enableGrid) {
        if (first.isNull()) {
            first = model->appendEntity(u"GRID");
            if (KvLmEntityPtr e = first.openObject(1))
                appendGridGeometry(m_gridParams, e);
        }
        if (KvLmEntityPtr e = first.openObject(1)) {
            // Runs for a new entity as well as for an existing one, so both take their settings
            // the same way. The grid is expected as the first geometry of the entity.
            applyGridToEntity(m_gridParams, e);
            KvLmGeometryIterator g = e->getGeometriesIterator();
            if (KvLmGridDataPtr data = g.current().openAsGrid())
                applyGridToGridData(m_gridParams, data);
        }
        update();
    } else if (!first.isNull()) {
        model->removeAllEntities();
    }
}

void KvLmUIBaseView::refreshGrid() {
    KvLmModelPtr model = m_gridModelId.openObject(0);
    if (!model)
        return;
    if (KvLmEntityPtr e = model->getFirstEntity().openObject(1))
        e->refresh();
}

// Rotation stops even if there is no extended view to take the mode. The repaint and the signal
// follow only when the extended view returns true for the change.
void KvLmUIBaseView::setRenderMode(int mode) {
    stopRotation();
    KvLmExtendedView* extended = activeExtendedView();
    if (!extended)
        return;
    warnGroundShadowRenderMode(mode);
    if (extended->setRenderMode(mode)) {
        update();
        emit renderModeChangedSg();
    }
}

// Unlike in setRenderMode, the repaint and the signal do not depend on a result: they follow even
// without an active extended view.
void KvLmUIBaseView::setVisualStyle(const KvLmVisualStyleId& style) {
    if (KvLmExtendedView* extended = activeExtendedView()) {
        warnGroundShadowVisualStyle(style);
        extended->setVisualStyle(style);
    }
    update();
    emit renderModeChangedSg();
}

// Kind 0 regenerates everything, 1 what is visible and 2 the active view alone. Another value
// regenerates nothing, yet the device is still invalidated and the view repainted.
void KvLmUIBaseView::regen(int kind) {
    stopRotation();
    KvLmGsDevicePtr d = m_deviceId.openObject(1);
    if (!d)
        return;
    if (kind == 0) {
        d->regenAll();
    } else if (kind == 1) {
        d->regenVisible();
    } else if (kind == 2) {
        if (KvLmGsViewPtr view = openActiveView())
            view->regen();
    }
    d->invalidate();
    update();
}
