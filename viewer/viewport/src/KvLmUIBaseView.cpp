// KvLmUIBaseView: construction, queries, extended views, device set-up and highlight styles.
#include <ViewerViewport/KvLmUIBaseView.h>

#include <ViewerViewport/KvLmUIHighlightStylesDlg.h>

#include <ViewerViewport/KvLmUISelectDragger.h>
#include <ViewerViewport/KvLmUIViewHelpers.h>

#include <ViewerShellBase/KvLmUIBaseMainWindow.h>
#include <ViewerShellBase/KvLmUIHelpers.h>
#include <ViewerShellBase/KvLmUIPrompts.h>
#include <ViewerShellBase/KvViewerFormats.h>
#include <ViewerShellBase/KvViewerSettings.h>

#include <BK_Root/KvError.h>
#include <LM_Orrery/KvLmDatabase.h>
#include <LM_Orrery/KvLmGsRenderer.h>
#include <LM_Orrery/KvLmModel.h>
#include <LM_OrreryTools/KvLmMarkupDragger.h>

#include <QCloseEvent>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QWheelEvent>

#include <cmath>

using namespace KvLmDraggerResult;

namespace {
// Program-wide counters of the service objects' names.
enum NameCounter { kWindows, kViews, kSectioningViews, kSectioningModels };
// The pattern with the next number of its counter.
KvString nextName(NameCounter counter, const char16_t* pattern) {
    // The counters start at 0, are shared by all views and only grow, so a number is not reused
    // after its view closes. The increment comes first: the pattern "View_%d" gives View_1, then
    // View_2.
    static int s_counts[4] = {};
    return KvString::format(pattern, ++s_counts[counter]);
}
bool isDeviceSuccess(int32_t code) {
    // Both codes count as success; any other makes setupDevice() offer the default device.
    return code == 0 || code == 121;
}
// The file kind of revision storages (".psf").
constexpr int kRevisionStorageKind = 11;
} // namespace

int KvLmUIBaseView::fileKindOf(const QString& fileName) {
    if (fileName.isEmpty())
        return 0;
    // The suffix is upper-cased before the lookup, so "a.PSF" and "a.psf" find the same row. A
    // suffix without a row gives 0, as an empty name does.
    const KvViewerFormat* row = kvViewerFormatOf(kvViewerUpperAscii(QFileInfo(fileName).suffix()));
    return row ? row->fileKind : 0;
}

// Stores the settings and finds or creates the service models. The device's window is not set up
// here but in initializeOnFirstPaint(), so until then the view has no dragger.
KvLmUIBaseView::KvLmUIBaseView(const KvLmUIDatabaseInfo& info, const KvLmModelId& model,
                               const KvLmGsDeviceId& device, const PerformanceParams& performance,
                               const GridParams& grid, const AppearanceParams& appearance,
                               const GeneralParams& general, const KvString& appName,
                               QWidget* parent)
    : QWidget(parent)
    , m_deviceId(device)
    , m_modelId(model)
    , m_databaseInfo(info)
    , m_mainWindow(qobject_cast<QMainWindow*>(parent))
    , m_owner(parent)
    , m_gridParams(grid)
    , m_performanceParams(performance)
    , m_appearanceParams(appearance)
    , m_generalParams(general)
    , m_appName(appName) {
    registerViewRecordTypes();
    readCuttingPlaneFillParams(m_cuttingPlaneFillParams);
    // Qt carries an argument through a queued connection only if its type is registered; an
    // unregistered one would make it drop the call with a warning.
    qRegisterMetaType<KvLmSelectionSetPtr>("KvLmSelectionSetPtr");
    qRegisterMetaType<KvLmModelId>("KvLmModelId");
    qRegisterMetaType<KvLmGsViewId>("KvLmGsViewId");
    qRegisterMetaType<KvLmDatabaseId>("KvLmDatabaseId");
    // The device draws the widget; Qt never paints it.
    setAttribute(Qt::WA_PaintOnScreen);
    setAttribute(Qt::WA_NoSystemBackground);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setBackgroundRole(QPalette::NoRole);
    setFocusPolicy(Qt::ClickFocus);
    // Hover moves reach free-move draggers and the view cube.
    setAttribute(Qt::WA_MouseTracking);

    const QString fileName = QFileInfo(toQString(info.fileName())).fileName();
    m_fileKind = fileKindOf(fileName);
    m_drawingFile = m_fileKind == 1 || m_fileKind == 2 || m_fileKind == 3;

    // The model's own database comes first; the device's is the substitute when the model names
    // none.
    m_databaseId = model.getDatabase();
    if (!device.isNull()) {
        if (KvLmGsDevicePtr d = device.openObject(0)) {
            if (m_databaseId.isNull())
                m_databaseId = d->getDatabaseId();
            // A stored scene, a drawing or a revision's layout (a sheet's paper grey) keeps its
            // own background; an imported model shows the background of the appearance
            // settings, so that a chosen colour outlives a restart.
            if (m_drawingFile || m_fileKind == kRevisionStorageKind)
                m_appearanceParams.backgroundColor = d->getBackgroundColor();
        }
    }
    if (!m_databaseId.isNull()) {
        // The dragger and grid models are looked up by fixed names, so views of the same database
        // share them. The sectioning model below gets a numbered name and so belongs to this view
        // alone.
        m_draggersModelId = findOrCreateServiceModel(u"$Draggers", 1);
        m_gridModelId = findOrCreateServiceModel(u"$KESTREL_LMVIEWER_BGGRID", -1);
        // The grid model may come from an earlier view of this database; its old lines are cleared
        // before a grid is built again.
        if (KvLmModelPtr grid = m_gridModelId.openObject(1))
            grid->removeAllEntities();
        KvLmDatabasePtr db = m_databaseId.openObject(1);
        if (db) {
            // Only looked up, not created: the id stays null in a scene without markups, and
            // initializeOnFirstPaint() tests for that.
            m_markupsModelId = db->findModel(u"$KESTREL_LMVIEWER_MARKUPS");
            m_sectioningModelId = db->createModel(
                nextName(kSectioningModels, u"$KESTREL_LMVIEWER_SECTIONING_MODEL_%d"), 0);
            if (KvLmModelPtr m = m_sectioningModelId.openObject(1))
                m->setSectionable(false);
            m_appRegAppId = db->registerApp(appName);
        }
    }
    m_savedMarkupsState = markupsState();
    m_savedVisibilityState = visibilityState();
    if (!device.isNull()) {
        // Remembered so that activateView() can return to the view that was active when the scene
        // opened. It stays null when no device was passed in.
        if (KvLmGsDevicePtr d = device.openObject(0))
            m_initialViewId = d->getActiveView();
    }
    connect(&m_autoUpdateTimer, &QTimer::timeout, this, &KvLmUIBaseView::autoUpdateTimeout);
    // The main window is known here only as a QMainWindow, so the slot is looked up by its
    // signature. Without the check, connecting to a window that lacks it would fail with a warning
    // at run time.
    if (m_mainWindow &&
        m_mainWindow->metaObject()->indexOfSlot("updateStateRemoveCuttingPlanesButtonSl()") >= 0)
        connect(this, SIGNAL(updateStateRemoveCuttingPlanesButtonSg()), m_mainWindow,
                SLOT(updateStateRemoveCuttingPlanesButtonSl()));
}

KvLmUIBaseView::~KvLmUIBaseView() {
    // Stopped first, so that no timeout arrives while the draggers and the selection are being
    // released.
    m_autoUpdateTimer.stop();
    m_selectDragger = nullptr;
    m_activeDragger = nullptr;
    m_selectionSet = nullptr;
}

// Returns the service model of that name, or a null id when the database does not open. `kind`
// counts only for a model created here; one that is found keeps its own. Sectioning is switched
// off in both cases, since a found model may not have it off yet.
KvLmModelId KvLmUIBaseView::findOrCreateServiceModel(const KvString& name, int32_t kind) {
    KvLmDatabasePtr db = m_databaseId.openObject(1);
    if (!db)
        return KvLmModelId();
    KvLmModelId id = db->findModel(name);
    if (id.isNull())
        id = db->createModel(name, kind);
    if (KvLmModelPtr m = id.openObject(1))
        m->setSectionable(false);
    return id;
}

KvLmGsViewId KvLmUIBaseView::activeViewId() const {
    KvLmGsDevicePtr d = m_deviceId.openObject(0);
    if (!d)
        return KvLmGsViewId();
    KvLmGsViewId id = d->getActiveView();
    // A device may hold views with none of them active; the first one then stands in. The id is
    // null only when that gives nothing either.
    if (id.isNull() && d->numViews() > 0)
        id = d->viewAt(0);
    return id;
}

KvLmGsViewPtr KvLmUIBaseView::openActiveView() const {
    const KvLmGsViewId id = activeViewId();
    return id.isNull() ? KvLmGsViewPtr() : id.openObject(1);
}

// Returns the wrapper of a view and makes it on first use. The map owns it, so the pointer is
// borrowed and lasts as long as the entry. The result is null only for a null id.
KvLmExtendedView* KvLmUIBaseView::extendedView(const KvLmGsViewId& view) {
    if (view.isNull())
        return nullptr;
    auto it = m_extendedViews.find(view);
    if (it != m_extendedViews.end())
        return it->second.get();
    // The animation and zoom settings are taken at creation, so changing m_generalParams later
    // does not reach a wrapper that exists.
    auto wrapper = std::make_unique<KvLmExtendedView>(view, m_generalParams.useAnimation,
                                                      m_generalParams.zoomStep, 0.9);
    // Extents worked out before this wrapper existed are handed over now; later ones reach the
    // active view's wrapper from extentsCenter().
    if (m_extentsCenterValid)
        wrapper->setViewExtentsForCaching(m_extents);
    return m_extendedViews.emplace(view, std::move(wrapper)).first->second.get();
}

KvLmExtendedView* KvLmUIBaseView::activeExtendedView() {
    return extendedView(activeViewId());
}

KvGePoint3d KvLmUIBaseView::extentsCenter() {
    // The scene is measured once and the result kept while the flag is set. If there is no view or
    // the scene has no extents the flag stays off, the stored centre is returned as it is, and the
    // next call tries again.
    if (!m_extentsCenterValid) {
        if (KvLmGsViewPtr v = openActiveView()) {
            KvGeExtents3d ext;
            if (sceneExtentsOf(v, ext)) {
                m_extents = ext;
                m_extentsCenter = ext.center();
                m_extentsCenterValid = true;
                // The zoom centre is reset only together with new extents, so a centre set through
                // rotationCenter() holds until the scene is measured again.
                m_zoomCenter = m_extentsCenter;
                if (KvLmExtendedView* ev = activeExtendedView())
                    ev->setViewExtentsForCaching(ext);
            }
        }
    }
    return m_extentsCenter;
}

bool KvLmUIBaseView::isWireframeView(const KvLmGsViewId& viewId) const {
    KvLmGsViewPtr view = viewId.isNull() ? KvLmGsViewPtr() : viewId.openObject(0);
    KvLmGsDevicePtr device = view ? view->getDevice().openObject(0) : KvLmGsDevicePtr();
    if (!device)
        return false;
    int32_t readResult = 0;
    const bool styles = device->getOptionBool(KvLmDeviceOption::kUseVisualStyles, &readResult);
    // Without visual styles, or a view without a style, the render mode decides.
    const KvLmVisualStyleId styleId = view->getVisualStyle();
    // The render mode also decides when the option cannot be read, which a non-zero readResult
    // reports.
    if (!styles || readResult != 0 || styleId.isNull()) {
        const int32_t mode = view->getRenderMode();
        return mode == KvLmRenderMode::k2DWireframe || mode == KvLmRenderMode::kWireframe;
    }
    KvLmVisualStylePtr style = styleId.openObject(0);
    if (!style)
        return false;
    return style->getOption(23) != 0.0 || style->getOption(0) == 0.0;
}

bool KvLmUIBaseView::isHoverHighlightEnabled() {
    return m_selectDragger && m_selectDragger->hoverHighlight();
}

// Returns the shadow settings of a view, made with the values below on first use. The map keeps
// ownership, and each view has its own object.
KvLmGroundShadow* KvLmUIBaseView::getGroundShadow(KvLmGsViewId viewId) {
    auto it = m_groundShadows.find(viewId);
    if (it != m_groundShadows.end())
        return it->second.get();
    auto shadow = std::make_unique<KvLmGroundShadow>();
    shadow->m_sizeFactor = 1.2;
    shadow->m_gapFactor = 0.01;
    shadow->m_softness = 0.1;
    return m_groundShadows.emplace(viewId, std::move(shadow)).first->second.get();
}

void KvLmUIBaseView::startSceneGraph() {
    KvLmGsDevicePtr device = m_deviceId.openObject(1);
    if (!device || !device->getOptionBool(KvLmDeviceOption::kUseSceneGraph))
        return;
    device->setOptionBool(KvLmDeviceOption::kSceneGraphPaused, false);
    // Resuming is followed by a redraw; stopSceneGraph() only sets the pause flag.
    device->update(false);
}

void KvLmUIBaseView::stopSceneGraph() {
    KvLmGsDevicePtr device = m_deviceId.openObject(1);
    if (!device || !device->getOptionBool(KvLmDeviceOption::kUseSceneGraph))
        return;
    device->setOptionBool(KvLmDeviceOption::kSceneGraphPaused, true);
}

KvGePoint3d& KvLmUIBaseView::rotationCenter() {
    // Called for its side effect: the first successful measurement also sets m_zoomCenter. The
    // reference lets the caller move the centre, and without this call a later measurement would
    // overwrite that choice.
    extentsCenter();
    return m_zoomCenter;
}

KvLmHighlightStyleId KvLmUIBaseView::activeHighlightStyle() const {
    KvLmGsDevicePtr d = m_deviceId.openObject(0);
    return d ? d->getHighlightStyle() : KvLmHighlightStyleId();
}

KvLmUIBaseMainWindow* KvLmUIBaseView::ownerMainWindow() const {
    // Null when the owner is a widget of another class, so the callers test it before use.
    return qobject_cast<KvLmUIBaseMainWindow*>(m_owner.data());
}

void KvLmUIBaseView::markIsolated() {
    m_isolated = true;
    if (KvLmUIBaseMainWindow* w = ownerMainWindow())
        w->updateIsolationButtons();
}

void KvLmUIBaseView::markUnIsolated() {
    m_isolated = false;
    if (KvLmUIBaseMainWindow* w = ownerMainWindow())
        w->updateIsolationButtons();
}

void KvLmUIBaseView::addSelectedTreeItem(QTreeWidgetItem* item) {
    // Each item is listed once, and a null item is ignored.
    if (item && !m_selectedTreeItems.contains(item))
        m_selectedTreeItems.append(item);
}

// The return value speaks of wireframe views only; a view of another kind that holds the model
// sets otherKind instead. otherKind is never set to false, so the caller has to initialise it.
// With one view of each kind both end up true.
bool KvLmUIBaseView::isModelShown(const KvLmModelId& model, bool& otherKind) const {
    if (model.isNull())
        return false;
    KvLmGsDevicePtr device = m_deviceId.isNull() ? KvLmGsDevicePtr() : m_deviceId.openObject(0);
    if (!device)
        return false;
    bool shown = false;
    for (int32_t i = 0; i < device->numViews(); ++i) {
        const KvLmGsViewId id = device->viewAt(i);
        KvLmGsViewPtr v = id.isNull() ? KvLmGsViewPtr() : id.openObject(0);
        if (!v || !v->hasModel(model))
            continue;
        if (isWireframeView(id))
            shown = true;
        else
            otherKind = true;
    }
    return shown;
}

void KvLmUIBaseView::activateView() {
    if (m_initialViewId.isNull())
        return;
    if (KvLmGsDevicePtr d = m_deviceId.openObject(1))
        d->setActiveView(m_initialViewId);
    // Sent even when the device did not open, so listeners hear of the initial view in either
    // case.
    emit activeViewChangedSg(m_initialViewId);
}

void KvLmUIBaseView::repaintNow() {
    // The event is delivered directly, so the paint handler has run by the time this returns.
    // sendEvent does not take ownership, which is why an event on the stack will do.
    QPaintEvent event(rect());
    QCoreApplication::sendEvent(this, &event);
}

KvLmGsRect KvLmUIBaseView::deviceRect() const {
    return devicePixelRect(*this, size());
}

void KvLmUIBaseView::initializeOnFirstPaint() {
    KvLmDatabasePtr db = m_databaseId.openObject(1);
    // If the set-up fails or is declined, everything below is skipped and the view stays without a
    // select dragger.
    if (!setupDevice(deviceRect(), false))
        return;
    KvLmGsDevicePtr device = m_deviceId.openObject(1);
    if (device) {
        // Read only after setupDevice(), which makes a view active if the device had none.
        const KvLmGsViewId active = device->getActiveView();
        if (!active.isNull()) {
            if (KvLmGsViewPtr v = active.openObject(1)) {
                if (!m_gridModelId.isNull() && !v->hasModel(m_gridModelId))
                    v->addModel(m_gridModelId);
            }
            // Comes after the grid model has been added to the view, so that the new grid has a
            // view to appear in.
            if (m_generalParams.enableGrid)
                rebuildGrid();
            // The markups a stored scene keeps are drawn over the view (its visible ones show).
            if (!m_markupsModelId.isNull())
                KvLmMarkupDragger::showMarkupsOver(active, m_markupsModelId);
            // The world axes and the view cube of the active view.
            KvLmExtendedView* ev = extendedView(active);
            // `ev` needs no test: extendedView() returns null only for a null id, and `active` was
            // checked above.
            if (m_generalParams.enableWcs)
                ev->showWcs(true);
            if (m_generalParams.enableViewCube)
                ev->showViewCube(true);
            // Building models open looking from the south-west; the first frame shows it.
            if (m_fileKind == 9)
                ev->setStandardView(KvLmStandardView::kSWIsometric, false);
        }
        if (m_generalParams.enableFps)
            device->setShowFrameRate(true);
        m_appearanceParams.backgroundColor = device->getBackgroundColor();
    }
    HighlightStyleParams stored;
    readHighlightStyleParams(stored);
    // Replaces the style setupDevice() has just chosen, so it has to come later. A record marked
    // as default, or file kind 1, keeps that choice.
    if (!stored.useDefault && m_fileKind != 1)
        applyStoredHighlightStyle(stored);

    KvLmUIBaseMainWindow* mainWindow = ownerMainWindow();
    const bool mainMode = mainWindow && mainWindow->mode() == 0;
    auto* select = new KvLmUISelectDragger(m_deviceId, m_modelId, m_draggersModelId, this, mainMode,
                                           m_generalParams.isolateHidePerSession);
    m_selectDragger = select;
    // The select dragger is both the view's standing tool and the first active one; the two
    // members refer to the same object.
    m_activeDragger = KvLmDraggerPtr(select);
    // Starts before the connections below are made, so a signal sent while starting would not
    // reach the view's slots.
    applyDraggerResult(select->start(KvLmDraggerPtr(), activeExtendedView()));
    connect(select, &KvLmUISelectDragger::resetBrowserSg, this, &KvLmUIBaseView::resetBrowserSl);
    connect(select, &KvLmUISelectDragger::selectMultipleSg, this,
            &KvLmUIBaseView::selectMultipleSl);
    connect(select, &KvLmUISelectDragger::selectSg, this, &KvLmUIBaseView::selectSl);
    connect(select, &KvLmUISelectDragger::deleteSelectedSg, this,
            &KvLmUIBaseView::deleteSelectedSl);
    connect(select, &KvLmUISelectDragger::isolateSg, this, &KvLmUIBaseView::isolateSl);
    connect(select, &KvLmUISelectDragger::hideSg, this, &KvLmUIBaseView::hideSl);
    connect(select, &KvLmUISelectDragger::unIsolateSg, this, &KvLmUIBaseView::unIsolateSl);
    // From here the direction turns round: the view signals and the dragger listens.
    connect(this, &KvLmUIBaseView::releaseSelectionSetSg, select,
            &KvLmUISelectDragger::releaseSelectionSet);
    connect(this, &KvLmUIBaseView::setNeedActionsWithModelSg, select,
            &KvLmUISelectDragger::setNeedActionsWithModelSl);
}

// Attaches the device to this widget's window, creating the device if there is none, and returns
// the result code of setupWindow(). An existing device gets the general and performance settings
// here, before its window; a new one gets them later in setupDevice(), which learns of it through
// `created`.
int KvLmUIBaseView::setupOrCreateDevice(const KvLmGsRect& rect, int kind, bool& created) {
    const int64_t window = static_cast<int64_t>(winId());
    if (!m_deviceId.isNull()) {
        KvLmGsDevicePtr d = m_deviceId.openObject(1);
        d.checked();
        // The toolkit's devices have no partial-open switch: partial loading is the reader's.
        applyGeneralToDevice(m_generalParams, d);
        applyPerformanceToDevice(m_performanceParams, d);
        const int32_t result = d->setupWindow(window, rect, kind);
        // The size is set again after the window, so an existing device does not keep the size it
        // had before.
        d->resize(rect);
        return result;
    }
    KvLmDatabasePtr db = m_databaseId.openObject(1);
    db.checked();
    m_deviceId = db->createDevice(nextName(kWindows, u"Window_%d"));
    // Set before setupWindow() is tried, so it stays true when that fails; the device then exists
    // and still lacks a view.
    created = true;
    KvLmGsDevicePtr d = m_deviceId.openObject(1);
    d.checked();
    return d->setupWindow(window, rect, kind);
}

// Brings the device, its highlight style, its views and the model's selectability in line with the
// settings. Returns false when the user declines the default device or an error was reported; the
// members then stay as far as the set-up got. keepSectioning leaves the sectioning view of an
// earlier call in place.
bool KvLmUIBaseView::setupDevice(const KvLmGsRect& rect, bool keepSectioning) {
    bool created = false;
    try {
        int32_t result = setupOrCreateDevice(rect, m_generalParams.device, created);
        if (!isDeviceSuccess(result)) {
            KvLmUIPrompts::Message m;
            m.icon = QMessageBox::Critical;
            m.parent = this;
            m.title = toQString(m_appName);
            m.text = QStringLiteral("GS device can't be loaded.");
            m.informativeText =
                QStringLiteral("Do you want to change the device on default (OpenGLES2)?");
            m.buttons = QMessageBox::Ok | QMessageBox::Cancel;
            m.defaultButton = QMessageBox::Ok;
            if (KvLmUIPrompts::message(m) != QMessageBox::Ok) {
                // The parent the view was made for closes; a view made without one closes
                // itself. Queued: the first paint is still on the stack.
                QWidget* closing = m_owner ? m_owner.data() : this;
                QMetaObject::invokeMethod(closing, "close", Qt::QueuedConnection);
                return false;
            }
            // Kept in the settings record, so later set-ups of this view start with the default
            // device and do not ask again.
            m_generalParams.device = 0;
            resetPerformanceParams(m_performanceParams);
            // The second attempt's result is not looked at: the default device is taken as it
            // comes, without another question.
            bool createdAgain = false;
            setupOrCreateDevice(rect, 0, createdAgain);
            // When the first attempt made a device and failed on its window, the second finds that
            // device and reports createdAgain = false. Combining the two keeps `created` true, or
            // the new device would get no view below.
            created = created || createdAgain;
        }
    } catch (const KvLmError& e) {
        // The view stays empty: the user is told why.
        kvPromptWarning(this, toQString(m_appName),
                        tr("The view can't be set up.\n (%1).").arg(toQString(e.description())));
        return false;
    }

    KvLmGsDevicePtr device = m_deviceId.openObject(1);
    device.checked();
    applyAppearanceToDevice(m_appearanceParams, device);
    device->setBackgroundColor(m_appearanceParams.backgroundColor);

    if (KvLmDatabasePtr db = m_databaseId.openObject(1)) {
        KvLmHighlightStyleId style;
        if (m_appearanceParams.highlightType != 0) {
            style = db->findHighlightStyle(u"Default");
            if (KvLmHighlightStylePtr s = style.openObject(1)) {
                const uint32_t c = m_appearanceParams.highlightColor;
                // Entry 5 starts as a copy of entry 4, so it differs only in the colours and
                // transparencies set here.
                KvLmHighlightEntry entry = s->getEntry(4);
                // The setting packs red in the lowest byte, then green, blue and transparency:
                // 0x400080FF gives red 255, green 128, blue 0 and transparency 64.
                entry.m_facesColor.setColor(uint8_t(c), uint8_t(c >> 8), uint8_t(c >> 16));
                entry.m_edgesColor.setColor(uint8_t(c), uint8_t(c >> 8), uint8_t(c >> 16));
                entry.m_facesTransparency = uint8_t(c >> 24);
                entry.m_edgesTransparency = uint8_t(c >> 24);
                s->setEntry(5, entry);
            }
        } else {
            style = db->findHighlightStyle(u"Stipple");
        }
        // A style the database does not have leaves the device's current one in force.
        if (!style.isNull())
            device->setHighlightStyle(style);
    }

    if (created) {
        applyGeneralToDevice(m_generalParams, device);
        applyPerformanceToDevice(m_performanceParams, device);
        // A device made here has no views yet, so it gets one that shows the model and becomes the
        // active view.
        const KvLmGsViewId viewId = device->createView(nextName(kViews, u"View_%d"), true);
        device->addView(viewId);
        KvLmGsViewPtr view = viewId.openObject(1);
        view.checked();
        // Looks along the Z axis at the origin, with Y up.
        view->setView(KvGePoint3d(0, 0, 1), KvGePoint3d(0, 0, 0), KvGeVector3d(0, 1, 0), 1.0, 1.0,
                      0);
        view->addModel(m_modelId);
        device->setActiveView(viewId);
        view->setRenderMode(m_generalParams.renderMode);
        KvGeExtents3d ext;
        // A model without valid extents, such as an empty one, keeps the view as set above;
        // zooming to such extents would give no usable camera.
        if (view->getModelsExtents(ext) == 0 && ext.isValidExtents())
            view->zoomExtents(ext.minPoint(), ext.maxPoint());
    } else if (device->getActiveView().isNull()) {
        // A device that came with the scene may have views but none active. The first usable one
        // is chosen, as the set-up after this works on the active view.
        for (int32_t i = 0; i < device->numViews(); ++i) {
            if (!device->viewAt(i).isNull()) {
                device->setActiveView(device->viewAt(i));
                break;
            }
        }
    }

    if (!keepSectioning) {
        // Each call without keepSectioning makes a view under a fresh number and replaces the id
        // held so far.
        m_sectioningViewId = device->createView(
            nextName(kSectioningViews, u"$KESTREL_LMVIEWER_SECTIONING_VIEW_%d"), false);
        // The view is created but not added to the device here; it only gets its model and render
        // mode.
        if (KvLmGsViewPtr s = m_sectioningViewId.openObject(1)) {
            if (!m_sectioningModelId.isNull())
                s->addModel(m_sectioningModelId);
            s->setRenderMode(KvLmRenderMode::kGouraudShaded);
        }
    }

    if (KvLmModelPtr model = m_modelId.openObject(1)) {
        const QString& sel = m_generalParams.selectability;
        const KvLmSelectabilityDef value = selectabilityOfName(sel, true);
        if (created) {
            // With a new device, blocks are selected as a whole only if the selectability is
            // "Default" and the blocks cache is on. With an existing device the cache setting
            // alone decides.
            if (sel == QLatin1String("Default") && m_performanceParams.blocksCache)
                model->setBlocksSelection(true);
            // Compared first, so a model that already has the value is not written to.
            if (model->getSelectability() != value)
                model->setSelectability(value);
        } else {
            if (model->getSelectability() != value)
                model->setSelectability(value);
            if (m_performanceParams.blocksCache)
                model->setBlocksSelection(true);
            if (!device->getOptionBool(KvLmDeviceOption::kSubEntityHighlight) &&
                !value.getDefault()) {
                // The record follows the device, so that the settings and the option do not
                // disagree after highlighting of sub-entities has been switched on.
                m_appearanceParams.highlightSubEntities = true;
                device->setOptionBool(KvLmDeviceOption::kSubEntityHighlight, true);
            }
        }
    }
    return true;
}

// ---- highlight styles -------------------------------------------------------------------------

void KvLmUIBaseView::readHighlightStyleParams(HighlightStyleParams& params) const {
    // The type has to be registered before the fallback or the stored value is converted.
    registerViewRecordTypes();
    const auto s = openViewerSettings();
    const QVariant v =
        s->valueOr(KvSetting::kHighlightParameters, QVariant::fromValue(HighlightStyleParams()));
    // valueOr() covers a missing key; this second fallback covers a stored value that does not
    // convert to the record.
    params = storedValueAs<HighlightStyleParams>(v, qMetaTypeId<HighlightStyleParams>())
                 .value_or(HighlightStyleParams());
}

void KvLmUIBaseView::fillHighlightStyleParams(HighlightStyleParams& params,
                                              const KvLmHighlightStyleId& styleId) const {
    // A null style leaves the caller's record as it was.
    if (styleId.isNull())
        return;
    KvLmHighlightStylePtr style = styleId.openObject(0);
    style.checked();
    // Marks the record as a chosen style; initializeOnFirstPaint() applies a stored record only
    // when this is false.
    params.useDefault = false;
    params.name = QString::fromStdString(style->getName().toUtf8());
    params.onTopOfDepth = style->getOnTopOfDepth();
    // The entry numbers behind the record's four places, in order. applyStoredHighlightStyle()
    // holds the same list, and the two have to change together or entries would come back in the
    // wrong place.
    const int32_t kinds[4] = {1, 2, 4, 8};
    for (int i = 0; i < 4; ++i) {
        const KvLmHighlightEntry e = style->getEntry(kinds[i]);
        HighlightStyleEntry& out = params.entries[i];
        auto rgb = [](const KvLmRGBColorDef& c) {
            uint8_t r = 0, g = 0, b = 0;
            c.getColor(r, g, b);
            // Red goes to the lowest byte: red 255, green 128, blue 0 becomes 0x000080FF. The top
            // byte stays 0, as transparency has a field of its own.
            return uint32_t(r) | uint32_t(g) << 8 | uint32_t(b) << 16;
        };
        out.facesColor = rgb(e.m_facesColor);
        // The bits survive the signed field: 200 is held as -56, and the uint8_t cast in
        // applyStoredHighlightStyle() makes it 200 again.
        out.facesTransparency = int8_t(e.m_facesTransparency);
        out.facesVisible = e.m_facesVisible;
        out.facesStipple = e.m_facesStipple;
        out.edgesColor = rgb(e.m_edgesColor);
        out.edgesTransparency = int8_t(e.m_edgesTransparency);
        out.edgesVisible = e.m_edgesVisible;
        out.edgesStipple = e.m_edgesStipple;
        out.edgesLineweight = int8_t(e.m_edgesLineWeight);
        out.edgesDrawMode = int8_t(e.m_edgesDrawMode);
    }
}

void KvLmUIBaseView::setHighlightStyle(const KvLmHighlightStyleId& style) {
    if (m_deviceId.isNull() || style.isNull())
        return;
    KvLmGsDevicePtr d = m_deviceId.openObject(0);
    // Sets the style on the device; the full contents are then stored with the name, because a
    // style id means nothing in another database.
    d.checked()->setHighlightStyle(style, true);
    HighlightStyleParams params;
    fillHighlightStyleParams(params, style);
    openViewerSettings()->setValue(KvSetting::kHighlightParameters, QVariant::fromValue(params));
}

bool KvLmUIBaseView::showHighlightStylesDialog(const KvLmHighlightStyleId& style, bool apply,
                                               KvLmHighlightStyleId* chosen) {
    // 3D unless the active view is judged to be in a 2D mode (true without an active view).
    const KvLmGsViewId active = activeViewId();
    const bool is3D = active.isNull() || !isWireframeView(active);
    KvLmUIHighlightStylesDlg dialog(style, is3D, this, parentWidget());
    if (KvLmUIPrompts::dialog(dialog) != QDialog::Accepted)
        return false;
    // Reached only on acceptance, so after a cancel `chosen` keeps what the caller put there.
    const KvLmHighlightStyleId result = dialog.currentStyleId();
    if (chosen)
        *chosen = result;
    if (apply)
        setHighlightStyle(result);
    return true;
}

void KvLmUIBaseView::applyStoredHighlightStyle(const HighlightStyleParams& params) {
    // The style is found or created by name, so a record without one cannot be applied.
    if (params.name.isEmpty())
        return;
    KvLmDatabasePtr db = m_databaseId.openObject(1);
    if (!db)
        return;
    const KvString name = toKvString(params.name);
    // A style of this name in the scene is reused, and its entries and depth flag are overwritten
    // with the stored ones; otherwise a new one is made.
    KvLmHighlightStyleId id = db->findHighlightStyle(name);
    if (id.isNull())
        id = db->createHighlightStyle(name, KvLmHighlightStyleId());
    KvLmHighlightStylePtr style = id.openObject(1);
    if (!style)
        return;
    style->setOnTopOfDepth(params.onTopOfDepth);
    const int32_t kinds[4] = {1, 2, 4, 8};
    for (int i = 0; i < 4; ++i) {
        const HighlightStyleEntry& in = params.entries[i];
        // Starts as a fresh entry and not from the style's present one, so anything the record
        // does not carry takes its default.
        KvLmHighlightEntry e;
        // Takes the packed colour apart again: 0x000080FF gives red 255, green 128 and blue 0.
        e.m_facesColor.setColor(uint8_t(in.facesColor), uint8_t(in.facesColor >> 8),
                                uint8_t(in.facesColor >> 16));
        e.m_facesTransparency = uint8_t(in.facesTransparency);
        e.m_facesVisible = in.facesVisible;
        e.m_facesStipple = in.facesStipple;
        e.m_edgesColor.setColor(uint8_t(in.edgesColor), uint8_t(in.edgesColor >> 8),
                                uint8_t(in.edgesColor >> 16));
        e.m_edgesTransparency = uint8_t(in.edgesTransparency);
        e.m_edgesVisible = in.edgesVisible;
        e.m_edgesStipple = in.edgesStipple;
        e.m_edgesLineWeight = uint8_t(in.edgesLineweight);
        e.m_edgesDrawMode = in.edgesDrawMode;
        style->setEntry(kinds[i], e);
    }
    // Switched on last, when all four entries are in place.
    if (KvLmGsDevicePtr d = m_deviceId.openObject(1))
        d->setHighlightStyle(id);
}

// ---- relays -----------------------------------------------------------------------------------

void KvLmUIBaseView::selectMultipleSl(KvLmSelectionSetPtr pSSet, bool isMultiselect,
                                      bool bForceClearSelected) {
    // This slot and those after it pass the select dragger's signals on as the view's own, so
    // listeners connect to the view and need not know the dragger.
    emit selectMultipleSg(pSSet, isMultiselect, bForceClearSelected);
}
void KvLmUIBaseView::selectSl(KvLmSelectionSetPtr pSSet, bool isMultiselect, bool bNeedUnhighlight,
                              KvLmModelId modelId) {
    emit selectSg(pSSet, isMultiselect, bNeedUnhighlight, modelId);
}
void KvLmUIBaseView::deleteSelectedSl(KvLmModelId modelId) {
    // The explorer takes the selection out of the scene.
    if (m_selectionSet && !m_selectionSet->isEmpty())
        markSceneEdited();
    // Sent after the edit mark, because a listener may empty the selection and the test above
    // would then find nothing.
    emit deleteSelectedSg(modelId);
}
void KvLmUIBaseView::resetBrowserSl() {
    emit resetBrowserSg();
}
void KvLmUIBaseView::releaseSelectionSetSl() {
    // Runs towards the dragger, which initializeOnFirstPaint() connects to this signal; before
    // that no dragger hears it.
    emit releaseSelectionSetSg();
}
void KvLmUIBaseView::isolateSl() {
    emit isolateSg();
}
void KvLmUIBaseView::hideSl() {
    emit hideSg();
}
void KvLmUIBaseView::unIsolateSl() {
    emit unIsolateSg();
}
void KvLmUIBaseView::setNeedActionsWithModelSl(bool bNeed) {
    // Goes to the dragger as well, over the second connection made that way in
    // initializeOnFirstPaint().
    emit setNeedActionsWithModelSg(bNeed);
}
