// KvLmUIGeneralParamsPage.
#include <ViewerOptions/KvLmUIGeneralParamsPage.h>

#include <ViewerOptions/KvLmUIAppearanceParamsPage.h>
#include <ViewerOptions/KvLmUIImportForms.h>
#include <ViewerOptions/KvLmUIPerformanceParamsPage.h>
#include <ViewerShellBase/KvLmUIPrompts.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <span>

namespace {
bool boxChecked(const QCheckBox* box) {
    return box->checkState() == Qt::Checked;
}
} // namespace

// Tables that drive the check boxes: one row ties a caption to the page's box pointer, the
// GeneralParams field and the slot that stores it. addBoxes builds widgets from a table and
// fillRows reads the same rows to show m_working, so a new plain option needs a row here and a
// slot. Being nested in the page, the struct can name its private members.
struct KvLmUIGeneralParamsPage::Rows {
    using Page = KvLmUIGeneralParamsPage;
    using G = GeneralParams;
    // The last value of a row, given only for "Use Internal Scene Graph", is perFormatHides:
    // addBoxes skips that row when per-format vectorization is on.
    static inline const Box display[] = {
        {"Double Buffering", &Page::m_doubleBuffer, &G::doubleBufferEnabled,
         &Page::wrDoubleBufferEnabled},
        {"Software HLR", &Page::m_softwareHlr, &G::enableSoftwareHLR, &Page::wrEnableSoftwareHLR},
        {"Use Visual Styles", &Page::m_visualStyles, &G::useVisualStyles, &Page::wrUseVisualStyles},
        {"Use Overlay Buffers", &Page::m_overlayBuffers, &G::useOverlayBuffers,
         &Page::wrUseOverlayBuffers},
        {"Use Internal Scene Graph", &Page::m_sceneGraph, &G::useSceneGraph, &Page::wrUseSceneGraph,
         true},
    };
    static inline const Box common[] = {
        {"Isolate/Hide per session", &Page::m_isolateHide, &G::isolateHidePerSession,
         &Page::wrIsolateHideSl},
        {"Use GPU for selection while hovering", &Page::m_gpuSelection, &G::useGpuForSelection,
         &Page::wrUseGPUForSelectionSl},
    };
    static inline const Box navigation[] = {
        {"Use animation", &Page::m_animation, &G::useAnimation, &Page::wrUseAnimationSl},
    };
    static inline const Box lsf[] = {
        {"Partial indexing", &Page::m_partialIndexes, &G::partialIndexes, &Page::wrPartialIndexes},
        {"Partial open", &Page::m_partialOpen, &G::partialOpen, &Page::wrPartialOpen},
        {"MT Open", &Page::m_mtOpen, &G::mtOpen, &Page::wrMtOpenSl},
    };
    // Two columns: "Enable WCS" over "Enable FPS", "Enable View Cube" over "Enable Grid".
    static inline const Box render[] = {
        {"Enable WCS", &Page::m_wcs, &G::enableWcs, &Page::wrEnableWcs},
        {"Enable FPS", &Page::m_fps, &G::enableFps, &Page::wrEnableFps},
        {"Enable View Cube", &Page::m_viewCube, &G::enableViewCube, &Page::wrEnableViewCube},
        {"Enable Grid", &Page::m_grid, &G::enableGrid, &Page::wrEnableGrid},
    };
    // fillRows walks this list. A table missing here would still get its boxes built, but they
    // would not be set from m_working.
    static inline const std::span<const Box> all[] = {display, common, navigation, lsf, render};
};

// The page keeps two copies of the settings. Slots write user edits into m_working, okSl copies
// that into m_committed and signals, and resetSl refills m_working alone. importParams may be
// null, which disables the import button; otherwise it must stay valid while the page can open the
// import dialog.
KvLmUIGeneralParamsPage::KvLmUIGeneralParamsPage(const GeneralParams& params,
                                                 ImportParamsSet* importParams, QWidget* parent)
    : QWidget(parent)
    , m_importParams(importParams)
    , m_perFormatVectorization(params.perFormatVectorization) {
    initGeneralParams(m_committed);
    initGeneralParams(m_working);
    copyGeneralParams(m_committed, params);
    copyGeneralParams(m_working, params);

    auto* grid = new QGridLayout;
    // The groups must be built before fillRows, which uses m_mtOpen, m_zoomStep, m_device and
    // m_propertiesType without null checks.
    buildDisplayGroup(addGroup(grid, QStringLiteral("Display"), 0, 0));
    buildCommonGroup(addGroup(grid, QStringLiteral("Common"), 0, 1));
    buildNavigationGroup(addGroup(grid, QStringLiteral("Navigation"), 1, 0));
    QGroupBox* lsf = addGroup(grid, QStringLiteral("LSF"), 1, 1);
    addBoxes(Rows::lsf, lsf, new QVBoxLayout(lsf));
    buildRenderGroup(addGroup(grid, QStringLiteral("Render"), 2, 0));
    buildPropertiesGroup(addGroup(grid, QStringLiteral("Properties type"), 2, 1));
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addStretch();

    fillRows();
    // editingFinished comes on Enter or loss of focus, so typing 25 stores 25 once and not 2
    // first.
    connect(m_zoomStep, &QDoubleSpinBox::editingFinished, this,
            &KvLmUIGeneralParamsPage::wrZoomStepSl);
    // This must follow fillRows. The device list starts on its first item, so an earlier call
    // would read "OpenGL" and store it over the device passed in params.
    checkDeviceOptions(m_device->currentText());
    m_ready = true;
}

QGroupBox* KvLmUIGeneralParamsPage::addGroup(QGridLayout* grid, const QString& title, int row,
                                             int column) {
    auto* box = new QGroupBox(title, this);
    grid->addWidget(box, row, column);
    return box;
}

// Each box is connected as it is made: its slot stores the value the rows show, or is gated.
void KvLmUIGeneralParamsPage::addBoxes(std::span<const Box> rows, QWidget* group,
                                       QBoxLayout* layout) {
    // Works for any table. The group becomes the Qt parent and so owns the boxes, while the page
    // keeps plain pointers to them.
    for (const Box& r : rows) {
        // No box is made for a skipped row, so code that uses its pointer has to test it for null,
        // as fillRows and checkDeviceOptions do.
        if (r.perFormatHides && m_perFormatVectorization)
            continue;
        auto* box = new QCheckBox(QString::fromUtf8(r.caption), group);
        // A null layout means the caller places the boxes itself, as buildRenderGroup does.
        if (layout)
            layout->addWidget(box);
        this->*r.box = box;
        // stateChanged also fires when code calls setChecked, not just on a user's click. That is
        // why the slots of boxes that can be shown off while their field is on test m_ready.
        connect(box, &QCheckBox::stateChanged, this, r.slot);
    }
}

// A line with "<b>Device:</b>" and the device list, then the device's options.
void KvLmUIGeneralParamsPage::buildDisplayGroup(QGroupBox* display) {
    auto* displayLayout = new QVBoxLayout(display);
    auto* deviceRow = new QHBoxLayout;
    deviceRow->addWidget(new QLabel(QStringLiteral("<b>Device:</b>"), display));
    m_device = new QComboBox(display);
    // These texts are also keys: checkDeviceOptions compares them with "GDI" and "OpenGLES2", and
    // fillRows selects an entry by the name from generalDeviceName. Changing one means changing
    // the others.
    m_device->addItems({QStringLiteral("OpenGL"), QStringLiteral("OpenGLES2"),
                        QStringLiteral("DirectX"), QStringLiteral("GDI")});
    deviceRow->addWidget(m_device);
    displayLayout->addLayout(deviceRow);
    // textActivated fires only on a user's choice, so setting the device from code has to be
    // followed by a direct call to checkDeviceOptions.
    connect(m_device, &QComboBox::textActivated, this,
            &KvLmUIGeneralParamsPage::checkDeviceOptions);
    addBoxes(Rows::display, display, displayLayout);
}

// Two boxes, then "Selectability:" (unless the import forms carry it) and "Import
// parameters:" beside their controls.
void KvLmUIGeneralParamsPage::buildCommonGroup(QGroupBox* common) {
    auto* commonLayout = new QVBoxLayout(common);
    addBoxes(Rows::common, common, commonLayout);
    auto* columns = new QGridLayout;
    // With the selectability line present, the import line lands in row 1; without it, in row 0.
    int row = 0;
    if (!m_perFormatVectorization) {
        columns->addWidget(new QLabel(QStringLiteral("Selectability:"), common), row, 0);
        m_selectability = new QComboBox(common);
        // wrSelectability stores the chosen text itself and fillRows looks it up again, so
        // rewording an entry changes the stored value and older values no longer match.
        m_selectability->addItems({QStringLiteral("Default"), QStringLiteral("Geometries"),
                                   QStringLiteral("Faces"), QStringLiteral("Edges"),
                                   QStringLiteral("Vertices")});
        columns->addWidget(m_selectability, row++, 1);
        connect(m_selectability, &QComboBox::textActivated, this,
                &KvLmUIGeneralParamsPage::wrSelectability);
    }
    columns->addWidget(new QLabel(QStringLiteral("Import parameters:"), common), row, 0);
    m_importButton = new QPushButton(QStringLiteral("..."), common);
    m_importButton->setEnabled(m_importParams != nullptr);
    connect(m_importButton, &QPushButton::clicked, this, &KvLmUIGeneralParamsPage::importBtnDownSl);
    columns->addWidget(m_importButton, row, 1);
    commonLayout->addLayout(columns);
}

void KvLmUIGeneralParamsPage::buildNavigationGroup(QGroupBox* navigation) {
    auto* navigationLayout = new QVBoxLayout(navigation);
    addBoxes(Rows::navigation, navigation, navigationLayout);
    auto* zoomRow = new QHBoxLayout;
    zoomRow->addWidget(new QLabel(QStringLiteral("Zoom step:"), navigation));
    m_zoomStep = new QDoubleSpinBox(navigation);
    // The range also limits what fillRows can show: a stored step of 0.5 appears as 1.0, and the
    // next finished edit stores the shown value.
    m_zoomStep->setRange(1.0, 99.0);
    m_zoomStep->setSingleStep(1.0);
    zoomRow->addWidget(m_zoomStep);
    zoomRow->addStretch();
    navigationLayout->addLayout(zoomRow);
}

void KvLmUIGeneralParamsPage::buildRenderGroup(QGroupBox* render) {
    auto* renderLayout = new QGridLayout(render);
    // The grid needs explicit cells, so the boxes are created without a layout and placed below.
    // This has to run first because it sets the four pointers.
    addBoxes(Rows::render, render, nullptr);
    renderLayout->addWidget(m_wcs, 0, 0);
    renderLayout->addWidget(m_fps, 1, 0);
    renderLayout->addWidget(m_viewCube, 0, 1);
    renderLayout->addWidget(m_grid, 1, 1);
}

void KvLmUIGeneralParamsPage::buildPropertiesGroup(QGroupBox* properties) {
    auto* propertiesLayout = new QHBoxLayout(properties);
    propertiesLayout->addWidget(new QLabel(QStringLiteral("Properties type:"), properties));
    m_propertiesType = new QComboBox(properties);
    // The position is what gets stored: 0 for the first entry, 1 for the second. Reordering the
    // entries would change the meaning of saved values.
    m_propertiesType->addItems({QStringLiteral("Orrery and native"), QStringLiteral("MHB node")});
    propertiesLayout->addWidget(m_propertiesType);
    connect(m_propertiesType, QOverload<int>::of(&QComboBox::activated), this,
            &KvLmUIGeneralParamsPage::checkPropertiesTypeOptions);
}

KvLmUIGeneralParamsPage::~KvLmUIGeneralParamsPage() = default;

// Either page may be null. Linking does not pass on the current device; the pages are told at the
// next device choice or reset.
void KvLmUIGeneralParamsPage::setLinkedPages(KvLmUIPerformanceParamsPage* performance,
                                             KvLmUIAppearanceParamsPage* appearance) {
    m_performancePage = performance;
    m_appearancePage = appearance;
}

// Shows m_working in the widgets. Setting a box can run its slot at once, which writes back the
// value just read. The combo boxes are connected to user-only signals, so their slots stay quiet,
// and callers run checkDeviceOptions afterwards.
void KvLmUIGeneralParamsPage::fillRows() {
    const GeneralParams& p = m_working;
    const bool wasReady = m_ready;
    for (const auto& rows : Rows::all)
        for (const Box& r : rows)
            if (QCheckBox* box = this->*r.box)
                box->setChecked(p.*r.field);
    // "MT Open" is greyed and shown off while scene streams open partially; its field stays.
    if (p.partialOpen) {
        // With the gate closed, wrMtOpenSl ignores this uncheck. Otherwise showing the box off
        // would overwrite mtOpen with false.
        m_ready = false;
        m_mtOpen->setChecked(false);
        m_mtOpen->setEnabled(false);
        m_ready = wasReady;
    } else {
        m_mtOpen->setEnabled(true);
    }
    if (m_selectability)
        m_selectability->setCurrentText(p.selectability);
    m_zoomStep->setValue(p.zoomStep);
    m_device->setCurrentText(generalDeviceName(p.device));
    m_propertiesType->setCurrentIndex(p.propertiesType);
}

// Stores the device and greys the options it does not support. A greyed box shows off but its
// field is kept: with useVisualStyles on, going from OpenGLES2 to DirectX clears the box, and
// going back ticks it again.
void KvLmUIGeneralParamsPage::checkDeviceOptions(const QString& name) {
    m_working.device = generalDeviceCode(name, m_working.device);
    const bool gdi = name == QLatin1String("GDI");
    const bool es2 = name == QLatin1String("OpenGLES2");
    // Closed while the boxes change, so the gated slots do not store the forced "off" states.
    m_ready = false;
    m_softwareHlr->setEnabled(gdi);
    m_softwareHlr->setChecked(m_working.enableSoftwareHLR && gdi);
    m_visualStyles->setEnabled(es2);
    m_visualStyles->setChecked(m_working.useVisualStyles && es2);
    m_overlayBuffers->setEnabled(es2);
    m_overlayBuffers->setChecked(m_working.useOverlayBuffers && es2);
    if (m_sceneGraph) {
        m_sceneGraph->setEnabled(es2);
        m_sceneGraph->setChecked(m_working.useSceneGraph && es2);
    }
    m_ready = true;
    if (m_performancePage)
        m_performancePage->applyDeviceRules(name);
    if (m_appearancePage)
        m_appearancePage->updateDeviceOptions(name);
}

// Without a difference in the stored fields nothing is emitted, so a second "Ok" in a row is
// silent.
void KvLmUIGeneralParamsPage::okSl() {
    if (!generalStoredFieldsDiffer(m_working, m_committed))
        return;
    // Copied before the signal, so a directly connected slot already finds the new values
    // committed.
    copyGeneralParams(m_committed, m_working);
    emit okBtnSg();
}

// Changes only m_working and the widgets; the committed values stay until okSl. The import
// parameters are not touched.
void KvLmUIGeneralParamsPage::resetSl() {
    // The values a first start has. The flag is the page's and the main window's, not a
    // setting: a reset keeps it, so an "Ok" after a reset does not bring back the rows the
    // import forms carry.
    const bool perFormat = m_working.perFormatVectorization;
    initGeneralParams(m_working);
    firstStartGeneralParams(m_working);
    m_working.perFormatVectorization = perFormat;
    // Must come before the device check, which reads the list's text. In the other order the
    // previously chosen device would be written back over the reset one.
    fillRows();
    // The device-dependent rows show what the reset device allows.
    checkDeviceOptions(m_device->currentText());
}

void KvLmUIGeneralParamsPage::wrMtOpenSl() {
    if (m_ready)
        m_working.mtOpen = boxChecked(m_mtOpen);
}

void KvLmUIGeneralParamsPage::wrIsolateHideSl() {
    m_working.isolateHidePerSession = boxChecked(m_isolateHide);
}

void KvLmUIGeneralParamsPage::wrCreateLsfSl() {}

void KvLmUIGeneralParamsPage::wrSelectability(const QString& text) {
    m_working.selectability = text;
}

void KvLmUIGeneralParamsPage::wrPartialIndexes() {
    m_working.partialIndexes = boxChecked(m_partialIndexes);
}

// Partial open overrides "MT Open" on screen only. If mtOpen is true, ticking this box greys and
// clears the other while the field stays true, and unticking shows it ticked again.
void KvLmUIGeneralParamsPage::wrPartialOpen() {
    m_working.partialOpen = boxChecked(m_partialOpen);
    const bool wasReady = m_ready;
    m_ready = false;
    m_mtOpen->setChecked(m_working.partialOpen ? false : m_working.mtOpen);
    m_mtOpen->setEnabled(!m_working.partialOpen);
    // Restores the earlier state instead of forcing true, because this slot can also run from
    // within fillRows.
    m_ready = wasReady;
}

void KvLmUIGeneralParamsPage::wrUseAnimationSl() {
    m_working.useAnimation = boxChecked(m_animation);
}

void KvLmUIGeneralParamsPage::wrUseGPUForSelectionSl() {
    m_working.useGpuForSelection = boxChecked(m_gpuSelection);
}

void KvLmUIGeneralParamsPage::wrZoomStepSl() {
    if (m_zoomStep->value() != m_working.zoomStep)
        m_working.zoomStep = m_zoomStep->value();
}

void KvLmUIGeneralParamsPage::wrEnableGrid() {
    m_working.enableGrid = boxChecked(m_grid);
}

void KvLmUIGeneralParamsPage::wrEnableWcs() {
    m_working.enableWcs = boxChecked(m_wcs);
}

void KvLmUIGeneralParamsPage::wrEnableFps() {
    m_working.enableFps = boxChecked(m_fps);
}

void KvLmUIGeneralParamsPage::wrEnableViewCube() {
    m_working.enableViewCube = boxChecked(m_viewCube);
}

void KvLmUIGeneralParamsPage::importBtnDownSl() {
    if (!m_importParams)
        return;
    // The dialog has no Qt parent to own it, so it is deleted here once the prompt call returns.
    auto* dialog =
        new KvLmUIImportOptionsDialog(*m_importParams, m_perFormatVectorization, nullptr);
    KvLmUIPrompts::dialog(*dialog);
    delete dialog;
}

void KvLmUIGeneralParamsPage::wrDoubleBufferEnabled() {
    m_working.doubleBufferEnabled = boxChecked(m_doubleBuffer);
}

// Gated, as are the three slots below: checkDeviceOptions clears these boxes for devices without
// the option, and that must not reach the stored choice.
void KvLmUIGeneralParamsPage::wrEnableSoftwareHLR() {
    if (m_ready)
        m_working.enableSoftwareHLR = boxChecked(m_softwareHlr);
}

void KvLmUIGeneralParamsPage::wrUseVisualStyles() {
    if (m_ready)
        m_working.useVisualStyles = boxChecked(m_visualStyles);
}

void KvLmUIGeneralParamsPage::wrUseOverlayBuffers() {
    if (m_ready)
        m_working.useOverlayBuffers = boxChecked(m_overlayBuffers);
}

void KvLmUIGeneralParamsPage::wrUseSceneGraph() {
    if (m_ready && m_sceneGraph)
        m_working.useSceneGraph = boxChecked(m_sceneGraph);
}

void KvLmUIGeneralParamsPage::checkPropertiesTypeOptions(int index) {
    m_working.propertiesType = index;
}
