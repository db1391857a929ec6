// KvLmUIHighlightStylesPreview.
#include <ViewerViewport/KvLmUIHighlightStylesPreview.h>

#include <ViewerShellBase/KvLmUIGuard.h>
#include <ViewerShellBase/KvLmUIHelpers.h>
#include <ViewerViewport/KvLmUIViewHelpers.h>

#include <LM_Orrery/KvLmDatabase.h>
#include <LM_Orrery/KvLmEntity.h>
#include <LM_Orrery/KvLmFactory.h>
#include <LM_Orrery/KvLmGs.h>
#include <LM_Orrery/KvLmModel.h>
#include <LM_Orrery/KvLmSelectionSet.h>

#include <BK_Ge/KvGeMatrix3d.h>

#include <QEvent>
#include <QPaintEvent>

#include <cmath>

// Only the database is created here. The scene and the graphics device wait for the first paint,
// when initScene builds them, so methods called earlier must cope with null gsDevice and gsView.
// Painting goes straight to the screen with no background role, because the device draws into the
// widget's own window.
KvLmUIHighlightStylesPreview::KvLmUIHighlightStylesPreview(QWidget* parent)
    : QWidget(parent) {
    setAttribute(Qt::WA_PaintOnScreen);
    setBackgroundRole(QPalette::NoRole);
    database = kvLmGetFactory().createDatabase();
}

// The widget owns the database it created, so it hands it back to the factory here.
KvLmUIHighlightStylesPreview::~KvLmUIHighlightStylesPreview() {
    if (!database.isNull())
        kvLmGetFactory().removeDatabase(database);
}

// The widget is installed as its own filter only while initScene runs. Swallowing paint events
// then keeps a nested paint, arriving while sceneReady is still false, from starting a second
// build.
bool KvLmUIHighlightStylesPreview::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Paint)
        return true;
    return QWidget::eventFilter(watched, event);
}

void KvLmUIHighlightStylesPreview::paintEvent(QPaintEvent*) {
    if (!sceneReady) {
        installEventFilter(this);
        runGuarded(this, [&] { initScene(); });
        removeEventFilter(this);
        // Set however initScene ended, including its early returns, so a failed build is not
        // repeated on every paint. Later paints then stop at the null device check below.
        sceneReady = true;
    } else {
        setAttribute(Qt::WA_NoSystemBackground);
    }
    if (gsDevice.isNull())
        return;
    runGuarded(this, [&] {
        if (KvLmGsDevicePtr d = gsDevice.openObject(1))
            d->update(false);
    });
}

// Builds the model first and then the device, view and camera that show it. An early return leaves
// the later ids null, which the other methods test before they do anything.
void KvLmUIHighlightStylesPreview::initScene() {
    ++sceneBuilds;
    KvLmDatabasePtr db = database.openObject(1);
    if (!db)
        return;
    model = db->createModel(u"Model", 0);
    KvLmModelPtr m = model.openObject(1);
    const double quarter = -std::atan(1.0); // -pi/4
    const KvGeMatrix3d rz = KvGeMatrix3d::rotation(quarter, KvGeVector3d::kZAxis);
    const KvGeMatrix3d rx = KvGeMatrix3d::rotation(quarter, KvGeVector3d::kXAxis);
    // Matrix products depend on order: both turns are -45 degrees, but swapping the factors would
    // tilt the solids differently.
    KvGeMatrix3d matrix = rx * rz;
    sphereEntity = m->appendEntity(u"Entity_Sphere");
    {
        KvLmEntityPtr e = sphereEntity.openObject(1);
        e->setColor(KvLmColorDef(0, 0, 255));
        e->appendSphere(KvGePoint3d(-0.14, 0, 0), 0.24, KvGeVector3d(0, 1, 0),
                        KvGeVector3d(1, 0, 0), 0);
        e->setModelingMatrix(matrix);
    }
    boxEntity = m->appendEntity(u"Entity_Cube");
    {
        KvLmEntityPtr e = boxEntity.openObject(1);
        e->setColor(KvLmColorDef(255, 0, 0));
        e->appendBox(KvGePoint3d(0.2175, 0.1715, 0.0425), 0.285, 0.297, 0.385, KvGeVector3d::kZAxis,
                     KvGeVector3d::kXAxis, 0);
        // The box reuses the sphere's rotation and adds a shift of -0.1 along x. The sphere was
        // given the matrix before this, with no translation in it.
        matrix.setTranslation(KvGeVector3d(-0.1, 0, 0));
        e->setModelingMatrix(matrix);
    }
    int32_t result = 0;
    gsDevice =
        db->createDevice(u"Device", int64_t(winId()), devicePixelRect(*this, size()), 0, &result);
    if (gsDevice.isNull())
        return;
    KvLmGsDevicePtr device = gsDevice.openObject(1);
    device->setOptionBool(12, true);
    device->setOptionBool(17, true);
    gsView = device->createView(u"Device");
    device->addView(gsView);
    KvLmGsViewPtr view = gsView.openObject(1);
    KvLmViewCamera camera;
    camera.m_position = KvGePoint3d(0, 0, 1);
    camera.m_target = KvGePoint3d(0, 0, 0);
    camera.m_up = KvGeVector3d::kYAxis;
    camera.m_fieldWidth = 1.0;
    camera.m_fieldHeight = 0.6;
    camera.m_projection = 0;
    view->setCamera(camera);
    view->addModel(model);
    // The boolean view setting this preview switches on: the default lighting.
    KvLmDefaultLighting light = view->getDefaultLighting();
    light.m_on = true;
    view->setDefaultLighting(light);
    view->zoom(1.22);
    const KvLmVisualStyleId shaded = db->findVisualStyle(u"Shaded");
    // If the database has no style of that name the view keeps the one it has, and the render mode
    // below still applies.
    if (!shaded.isNull())
        view->setVisualStyle(shaded);
    // The built-in "Shaded" and "2dWireframe" styles carry no face options, so the render mode
    // beside them says how the faces draw.
    view->setRenderMode(KvLmRenderMode::kGouraudShaded);
    // A style chosen before the first paint was only stored by setCurrentStyle, as there was no
    // device yet. This is where it takes effect.
    if (!currentStyle.isNull())
        device->setHighlightStyle(currentStyle, true);
}

// Works before and after the scene exists: the style is remembered first, then applied at once if
// there is a device, or later by initScene. A null style is ignored and the previous one stays.
void KvLmUIHighlightStylesPreview::setCurrentStyle(const KvLmHighlightStyleId& style) {
    if (style.isNull())
        return;
    currentStyle = style;
    if (gsDevice.isNull())
        return;
    runGuarded(this, [&] {
        if (KvLmGsDevicePtr d = gsDevice.openObject(1)) {
            d->setHighlightStyle(currentStyle, true);
            // Invalidating marks the device content as outdated, and the update() after the guard
            // schedules the paintEvent that redraws it.
            d->invalidate();
        }
    });
    update();
}

// Does nothing until initScene has made the view, which starts out shaded.
void KvLmUIHighlightStylesPreview::setPreviewMode(bool is2D) {
    if (gsView.isNull())
        return;
    runGuarded(this, [&] {
        KvLmDatabasePtr db = database.openObject(0);
        const KvLmVisualStyleId style =
            db ? db->findVisualStyle(is2D ? u"2dWireframe" : u"Shaded") : KvLmVisualStyleId();
        // This leaves only the lambda. With no style found, the view, the render mode and is2DMode
        // all keep their values, so the flag matches what is shown.
        if (style.isNull())
            return;
        if (KvLmGsViewPtr view = gsView.openObject(1)) {
            view->setVisualStyle(style);
            view->setRenderMode(is2D ? KvLmRenderMode::k2DWireframe
                                     : KvLmRenderMode::kGouraudShaded);
        }
        refresh();
        is2DMode = is2D;
    });
}

// Besides asking for a repaint, this notes the current style's name as changed and highlights the
// box again, while the sphere stays plain for comparison.
void KvLmUIHighlightStylesPreview::refresh() {
    runGuarded(
        this,
        [&] {
            if (!gsDevice.isNull())
                if (KvLmGsDevicePtr d = gsDevice.openObject(1))
                    d->invalidate();
            update();
            if (!currentStyle.isNull())
                if (KvLmHighlightStylePtr s = currentStyle.openObject(0)) {
                    const QString name = toQString(s->getName());
                    // Each name is kept once however often refresh runs. The comparison is case
                    // sensitive, so "Glow" and "glow" would be two entries.
                    if (!changedStyleNames.contains(name, Qt::CaseSensitive))
                        changedStyleNames.append(name);
                }
            if (gsView.isNull())
                return;
            KvLmSelectionSetPtr set = KvLmSelectionSet::createObject(KvLmSelectionOptions());
            // The set holds just the box, so its first path is the box's own path, which the
            // highlight call needs beside the entity id.
            set->append(boxEntity);
            const KvLmSubItemPath path = set->getFirstPath();
            if (KvLmGsViewPtr view = gsView.openObject(1))
                view->highlight(boxEntity, path, true, 0);
        });
}
