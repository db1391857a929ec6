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

namespace {
bool checked(const QCheckBox* box) {
    return box->checkState() == Qt::Checked;
}
} // namespace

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
    auto group = [&](const QString& title, int row, int column) {
        auto* box = new QGroupBox(title, this);
        grid->addWidget(box, row, column);
        return box;
    };
    auto check = [](const QString& text, QWidget* parent, QBoxLayout* layout) {
        auto* box = new QCheckBox(text, parent);
        layout->addWidget(box);
        return box;
    };

    // Display: the device and its options. These boxes are connected as they are made.
    QGroupBox* display = group(QStringLiteral("Display"), 0, 0);
    auto* displayLayout = new QVBoxLayout(display);
    auto* deviceRow = new QHBoxLayout;
    deviceRow->addWidget(new QLabel(QStringLiteral("<b>Device:</b>"), display));
    m_device = new QComboBox(display);
    m_device->addItems({QStringLiteral("OpenGL"), QStringLiteral("OpenGLES2"),
                        QStringLiteral("DirectX"), QStringLiteral("GDI")});
    deviceRow->addWidget(m_device);
    displayLayout->addLayout(deviceRow);
    connect(m_device, &QComboBox::textActivated, this,
            &KvLmUIGeneralParamsPage::checkDeviceOptions);
    m_doubleBuffer = check(QStringLiteral("Double Buffering"), display, displayLayout);
    connect(m_doubleBuffer, &QCheckBox::stateChanged, this,
            &KvLmUIGeneralParamsPage::wrDoubleBufferEnabled);
    m_softwareHlr = check(QStringLiteral("Software HLR"), display, displayLayout);
    connect(m_softwareHlr, &QCheckBox::stateChanged, this,
            &KvLmUIGeneralParamsPage::wrEnableSoftwareHLR);
    m_visualStyles = check(QStringLiteral("Use Visual Styles"), display, displayLayout);
    connect(m_visualStyles, &QCheckBox::stateChanged, this,
            &KvLmUIGeneralParamsPage::wrUseVisualStyles);
    m_overlayBuffers = check(QStringLiteral("Use Overlay Buffers"), display, displayLayout);
    connect(m_overlayBuffers, &QCheckBox::stateChanged, this,
            &KvLmUIGeneralParamsPage::wrUseOverlayBuffers);
    if (!m_perFormatVectorization) {
        m_sceneGraph = check(QStringLiteral("Use Internal Scene Graph"), display, displayLayout);
        connect(m_sceneGraph, &QCheckBox::stateChanged, this,
                &KvLmUIGeneralParamsPage::wrUseSceneGraph);
    }

    QGroupBox* common = group(QStringLiteral("Common"), 0, 1);
    auto* commonLayout = new QVBoxLayout(common);
    m_isolateHide = check(QStringLiteral("Isolate/Hide per session"), common, commonLayout);
    m_gpuSelection =
        check(QStringLiteral("Use GPU for selection while hovering"), common, commonLayout);
    auto* columns = new QGridLayout;
    int row = 0;
    if (!m_perFormatVectorization) {
        columns->addWidget(new QLabel(QStringLiteral("Selectability:"), common), row, 0);
        m_selectability = new QComboBox(common);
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

    QGroupBox* navigation = group(QStringLiteral("Navigation"), 1, 0);
    auto* navigationLayout = new QVBoxLayout(navigation);
    m_animation = check(QStringLiteral("Use animation"), navigation, navigationLayout);
    auto* zoomRow = new QHBoxLayout;
    zoomRow->addWidget(new QLabel(QStringLiteral("Zoom step:"), navigation));
    m_zoomStep = new QDoubleSpinBox(navigation);
    m_zoomStep->setRange(1.0, 99.0);
    m_zoomStep->setSingleStep(1.0);
    zoomRow->addWidget(m_zoomStep);
    zoomRow->addStretch();
    navigationLayout->addLayout(zoomRow);

    QGroupBox* lsf = group(QStringLiteral("LSF"), 1, 1);
    auto* lsfLayout = new QVBoxLayout(lsf);
    m_partialIndexes = check(QStringLiteral("Partial indexing"), lsf, lsfLayout);
    connect(m_partialIndexes, &QCheckBox::stateChanged, this,
            &KvLmUIGeneralParamsPage::wrPartialIndexes);
    m_partialOpen = check(QStringLiteral("Partial open"), lsf, lsfLayout);
    connect(m_partialOpen, &QCheckBox::stateChanged, this, &KvLmUIGeneralParamsPage::wrPartialOpen);
    m_mtOpen = check(QStringLiteral("MT Open"), lsf, lsfLayout);
    connect(m_mtOpen, &QCheckBox::stateChanged, this, &KvLmUIGeneralParamsPage::wrMtOpenSl);

    QGroupBox* render = group(QStringLiteral("Render"), 2, 0);
    auto* renderLayout = new QGridLayout(render);
    m_wcs = new QCheckBox(QStringLiteral("Enable WCS"), render);
    m_fps = new QCheckBox(QStringLiteral("Enable FPS"), render);
    m_viewCube = new QCheckBox(QStringLiteral("Enable View Cube"), render);
    m_grid = new QCheckBox(QStringLiteral("Enable Grid"), render);
    renderLayout->addWidget(m_wcs, 0, 0);
    renderLayout->addWidget(m_fps, 1, 0);
    renderLayout->addWidget(m_viewCube, 0, 1);
    renderLayout->addWidget(m_grid, 1, 1);

    QGroupBox* properties = group(QStringLiteral("Properties type"), 2, 1);
    auto* propertiesLayout = new QHBoxLayout(properties);
    propertiesLayout->addWidget(new QLabel(QStringLiteral("Properties type:"), properties));
    m_propertiesType = new QComboBox(properties);
    m_propertiesType->addItems({QStringLiteral("Orrery and native"), QStringLiteral("MHB node")});
    propertiesLayout->addWidget(m_propertiesType);
    connect(m_propertiesType, QOverload<int>::of(&QComboBox::activated), this,
            &KvLmUIGeneralParamsPage::checkPropertiesTypeOptions);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addStretch();

    fillRows();

    connect(m_isolateHide, &QCheckBox::stateChanged, this,
            &KvLmUIGeneralParamsPage::wrIsolateHideSl);
    connect(m_gpuSelection, &QCheckBox::stateChanged, this,
            &KvLmUIGeneralParamsPage::wrUseGPUForSelectionSl);
    connect(m_animation, &QCheckBox::stateChanged, this,
            &KvLmUIGeneralParamsPage::wrUseAnimationSl);
    connect(m_zoomStep, &QDoubleSpinBox::editingFinished, this,
            &KvLmUIGeneralParamsPage::wrZoomStepSl);
    connect(m_wcs, &QCheckBox::stateChanged, this, &KvLmUIGeneralParamsPage::wrEnableWcs);
    connect(m_fps, &QCheckBox::stateChanged, this, &KvLmUIGeneralParamsPage::wrEnableFps);
    connect(m_viewCube, &QCheckBox::stateChanged, this, &KvLmUIGeneralParamsPage::wrEnableViewCube);
    connect(m_grid, &QCheckBox::stateChanged, this, &KvLmUIGeneralParamsPage::wrEnableGrid);

    checkDeviceOptions(m_device->currentText());
    m_ready = true;
}

KvLmUIGeneralParamsPage::~KvLmUIGeneralParamsPage() = default;

void KvLmUIGeneralParamsPage::setLinkedPages(KvLmUIPerformanceParamsPage* performance,
                                             KvLmUIAppearanceParamsPage* appearance) {
    m_performancePage = performance;
    m_appearancePage = appearance;
}

void KvLmUIGeneralParamsPage::fillRows() {
    const GeneralParams& p = m_working;
    const bool wasReady = m_ready;
    m_mtOpen->setChecked(p.mtOpen);
    m_isolateHide->setChecked(p.isolateHidePerSession);
    if (m_selectability)
        m_selectability->setCurrentText(p.selectability);
    m_partialIndexes->setChecked(p.partialIndexes);
    m_partialOpen->setChecked(p.partialOpen);
    if (p.partialOpen) {
        m_ready = false;
        m_mtOpen->setChecked(false);
        m_mtOpen->setEnabled(false);
        m_ready = wasReady;
    } else {
        m_mtOpen->setEnabled(true);
    }
    m_animation->setChecked(p.useAnimation);
    m_gpuSelection->setChecked(p.useGpuForSelection);
    m_zoomStep->setValue(p.zoomStep);
    m_wcs->setChecked(p.enableWcs);
    m_fps->setChecked(p.enableFps);
    m_grid->setChecked(p.enableGrid);
    m_viewCube->setChecked(p.enableViewCube);
    m_device->setCurrentText(generalDeviceName(p.device));
    m_doubleBuffer->setChecked(p.doubleBufferEnabled);
    m_softwareHlr->setChecked(p.enableSoftwareHLR);
    m_visualStyles->setChecked(p.useVisualStyles);
    m_overlayBuffers->setChecked(p.useOverlayBuffers);
    if (m_sceneGraph)
        m_sceneGraph->setChecked(p.useSceneGraph);
    m_propertiesType->setCurrentIndex(p.propertiesType);
}

void KvLmUIGeneralParamsPage::checkDeviceOptions(const QString& name) {
    m_working.device = generalDeviceCode(name, m_working.device);
    const bool gdi = name == QLatin1String("GDI");
    const bool es2 = name == QLatin1String("OpenGLES2");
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

void KvLmUIGeneralParamsPage::okSl() {
    if (!generalStoredFieldsDiffer(m_working, m_committed))
        return;
    copyGeneralParams(m_committed, m_working);
    emit okBtnSg();
}

void KvLmUIGeneralParamsPage::resetSl() {
    // The flag is the page's and the main window's, not a setting: a reset keeps it, so an
    // "Ok" after a reset does not bring back the rows the import forms carry.
    const bool perFormat = m_working.perFormatVectorization;
    initGeneralParams(m_working);
    m_working.perFormatVectorization = perFormat;
    fillRows();
}

void KvLmUIGeneralParamsPage::wrMtOpenSl() {
    if (m_ready)
        m_working.mtOpen = checked(m_mtOpen);
}

void KvLmUIGeneralParamsPage::wrIsolateHideSl() {
    m_working.isolateHidePerSession = checked(m_isolateHide);
}

void KvLmUIGeneralParamsPage::wrCreateLsfSl() {}

void KvLmUIGeneralParamsPage::wrSelectability(const QString& text) {
    m_working.selectability = text;
}

void KvLmUIGeneralParamsPage::wrPartialIndexes() {
    m_working.partialIndexes = checked(m_partialIndexes);
}

void KvLmUIGeneralParamsPage::wrPartialOpen() {
    m_working.partialOpen = checked(m_partialOpen);
    const bool wasReady = m_ready;
    m_ready = false;
    m_mtOpen->setChecked(m_working.partialOpen ? false : m_working.mtOpen);
    m_mtOpen->setEnabled(!m_working.partialOpen);
    m_ready = wasReady;
}

void KvLmUIGeneralParamsPage::wrUseAnimationSl() {
    m_working.useAnimation = checked(m_animation);
}

void KvLmUIGeneralParamsPage::wrUseGPUForSelectionSl() {
    m_working.useGpuForSelection = checked(m_gpuSelection);
}

void KvLmUIGeneralParamsPage::wrZoomStepSl() {
    if (m_zoomStep->value() != m_working.zoomStep)
        m_working.zoomStep = m_zoomStep->value();
}

void KvLmUIGeneralParamsPage::wrEnableGrid() {
    m_working.enableGrid = checked(m_grid);
}

void KvLmUIGeneralParamsPage::wrEnableWcs() {
    m_working.enableWcs = checked(m_wcs);
}

void KvLmUIGeneralParamsPage::wrEnableFps() {
    m_working.enableFps = checked(m_fps);
}

void KvLmUIGeneralParamsPage::wrEnableViewCube() {
    m_working.enableViewCube = checked(m_viewCube);
}

void KvLmUIGeneralParamsPage::importBtnDownSl() {
    if (!m_importParams)
        return;
    auto* dialog =
        new KvLmUIImportOptionsDialog(*m_importParams, m_perFormatVectorization, nullptr);
    KvLmUIPrompts::dialog(*dialog);
    delete dialog;
}

void KvLmUIGeneralParamsPage::wrDoubleBufferEnabled() {
    m_working.doubleBufferEnabled = checked(m_doubleBuffer);
}

void KvLmUIGeneralParamsPage::wrEnableSoftwareHLR() {
    if (m_ready)
        m_working.enableSoftwareHLR = checked(m_softwareHlr);
}

void KvLmUIGeneralParamsPage::wrUseVisualStyles() {
    if (m_ready)
        m_working.useVisualStyles = checked(m_visualStyles);
}

void KvLmUIGeneralParamsPage::wrUseOverlayBuffers() {
    if (m_ready)
        m_working.useOverlayBuffers = checked(m_overlayBuffers);
}

void KvLmUIGeneralParamsPage::wrUseSceneGraph() {
    if (m_ready && m_sceneGraph)
        m_working.useSceneGraph = checked(m_sceneGraph);
}

void KvLmUIGeneralParamsPage::checkPropertiesTypeOptions(int index) {
    m_working.propertiesType = index;
}
