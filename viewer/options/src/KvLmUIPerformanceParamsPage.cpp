// KvLmUIPerformanceParamsPage.
#include <ViewerOptions/KvLmUIPerformanceParamsPage.h>

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSlider>
#include <QSpacerItem>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <utility>

namespace {
// Builds a settings page for regeneration and visualization options and keeps its widgets in step
// with two records. Edits go through one slot per widget into m_working; after construction
// m_committed changes only in okSl, which signals just when the stored fields differ. fillRows and
// updateThreadsRow push the working record back into the widgets, and m_ready shuts the guarded
// slots while code, not the user, moves a widget. applyDeviceRules uses that to untick boxes for a
// device without losing the stored choices.
bool boxTicked(const QCheckBox* box) {
    return box->checkState() == Qt::Checked;
}
} // namespace

KvLmUIPerformanceParamsPage::KvLmUIPerformanceParamsPage(const PerformanceParams& params,
                                                         QWidget* parent)
    : QWidget(parent)
    , m_perFormatVectorization(params.perFormatVectorization) {
    initPerformanceParams(m_committed);
    initPerformanceParams(m_working);
    m_committed = params;
    m_working = params;

    auto* columns = new QHBoxLayout;
    auto* regeneration = new QGroupBox(QStringLiteral("Regeneration"), this);
    auto* regenerationLayout = new QVBoxLayout(regeneration);
    auto check = [](const QString& text, QWidget* parent, QBoxLayout* layout) {
        auto* box = new QCheckBox(text, parent);
        layout->addWidget(box);
        return box;
    };
    // With per-format vectorization the two cache boxes are not made, so fillRows and the
    // connection loop below both have to skip them.
    if (!m_perFormatVectorization) {
        m_blocksCache = check(QStringLiteral("Blocks Cache"), regeneration, regenerationLayout);
        m_ttfCache = check(QStringLiteral("Use TTF Cache"), regeneration, regenerationLayout);
    }
    m_metafiles =
        check(QStringLiteral("Use Composite Metafiles"), regeneration, regenerationLayout);
    m_multithread = check(QStringLiteral("Enable Multithread"), regeneration, regenerationLayout);
    auto* threadsRow = new QHBoxLayout;
    threadsRow->addSpacing(18);
    m_threadsLabel = new QLabel(QStringLiteral("Max. Threads:"), regeneration);
    threadsRow->addWidget(m_threadsLabel);
    m_threads = new QSpinBox(regeneration);
    threadsRow->addWidget(m_threads);
    regenerationLayout->addLayout(threadsRow);

    auto* visualization = new QGroupBox(QStringLiteral("Visualization"), this);
    auto* visualizationLayout = new QVBoxLayout(visualization);
    m_backFaces = check(QStringLiteral("Back-face culling"), visualization, visualizationLayout);
    m_shaders = check(QStringLiteral("Use Geometry Shaders"), visualization, visualizationLayout);
    m_fixedFrameRate =
        check(QStringLiteral("Fixed frame rate"), visualization, visualizationLayout);
    auto* fpsRow = new QHBoxLayout;
    fpsRow->addSpacing(18);
    m_fpsLabel = new QLabel(QStringLiteral("FPS:"), visualization);
    fpsRow->addWidget(m_fpsLabel);
    m_fpsSlider = new QSlider(Qt::Horizontal, visualization);
    // The range also limits later setValue calls, so a stored rate of 60 shows as 45 on the
    // slider.
    m_fpsSlider->setRange(1, 45);
    m_fpsSlider->setSingleStep(1);
    m_fpsSlider->setPageStep(1);
    m_fpsSlider->setTickPosition(QSlider::NoTicks);
    m_fpsSlider->setTickInterval(1);
    fpsRow->addWidget(m_fpsSlider);
    m_fpsText = new QLineEdit(visualization);
    m_fpsText->setObjectName(QStringLiteral("fpsText"));
    m_fpsText->setReadOnly(true);
    m_fpsText->setFixedWidth(25);
    m_fpsText->setAlignment(Qt::AlignCenter);
    fpsRow->addWidget(m_fpsText);
    visualizationLayout->addLayout(fpsRow);
    visualizationLayout->addStretch();

    columns->addWidget(regeneration);
    columns->addWidget(visualization);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(columns);
    layout->addItem(new QSpacerItem(0, 0, QSizePolicy::Minimum, QSizePolicy::Expanding));
    layout->addStretch();

    // Filling comes before the connections, so loading cannot write limited widget values back
    // into m_working. A spin box runs from 0 to 99 by default: a stored count of 200 shows as 99
    // but stays 200 in the record.
    fillRows();
    updateThreadsRow();

    // Each box writes its field through its own slot; the two cache boxes exist only without
    // the per-format vectorization rows.
    using P = KvLmUIPerformanceParamsPage;
    const std::pair<QCheckBox*, void (P::*)()> boxes[] = {
        {m_blocksCache, &P::wrBlocksCache},         {m_ttfCache, &P::wrUseTTFCache},
        {m_metafiles, &P::wrUseCompositeMetafiles}, {m_multithread, &P::wrEnableMultithread},
        {m_backFaces, &P::wrDiscardBackFaces},      {m_shaders, &P::wrGeometryShaderUsage},
        {m_fixedFrameRate, &P::wrFixedFrameRate},
    };
    for (const auto& [box, slot] : boxes)
        if (box)
            connect(box, &QCheckBox::stateChanged, this, slot);
    connect(m_threads, QOverload<int>::of(&QSpinBox::valueChanged), this,
            &KvLmUIPerformanceParamsPage::wrMaxRegenThreads);
    connect(m_fpsSlider, &QSlider::valueChanged, this,
            &KvLmUIPerformanceParamsPage::wrFixedFrameRateValue);
    m_ready = true;
}

KvLmUIPerformanceParamsPage::~KvLmUIPerformanceParamsPage() = default;

void KvLmUIPerformanceParamsPage::enableFpsRow(bool on) {
    m_fpsLabel->setEnabled(on);
    m_fpsSlider->setEnabled(on);
    m_fpsText->setEnabled(on);
}

void KvLmUIPerformanceParamsPage::fillRows() {
    // A copy, because the setters below can fire slots that write m_working while other fields are
    // still to be shown.
    const PerformanceParams p = m_working;
    m_threads->setValue(p.maxRegenThreads);
    if (!m_perFormatVectorization) {
        m_blocksCache->setChecked(p.blocksCache);
        m_ttfCache->setChecked(p.useTTFCache);
    }
    m_multithread->setChecked(p.enableMultithread);
    m_backFaces->setChecked(p.discardBackFaces);
    m_metafiles->setChecked(p.useCompositeMetafiles);
    m_shaders->setChecked(p.geometryShaderUsage);
    m_fixedFrameRate->setChecked(p.fixedFrameRate);
    // The slider shows what it can (1 to 45); the record keeps any stored rate until it moves.
    const QSignalBlocker block(m_fpsSlider);
    // The clamp brings the double within what an int can hold before the cast, and a rate that is
    // not finite shows as 1. The blocker above keeps wrFixedFrameRateValue from replacing, say,
    // 22.5 with the slider's 22.
    m_fpsSlider->setValue(std::isfinite(p.fps) ? int(std::clamp(p.fps, -1e9, 1e9)) : 1);
    m_fpsText->setText(QString::number(p.fps, 'g'));
    enableFpsRow(p.fixedFrameRate);
    m_working.fps = p.fps;
}

// Shows the thread count only while multithreading is on. Otherwise the spin box sits at its
// minimum, where the special text of one blank hides the number, and m_ready is down so that this
// minimum is not written as the count. The former m_ready is put back, since the constructor calls
// this before the page is ready.
void KvLmUIPerformanceParamsPage::updateThreadsRow() {
    const bool wasReady = m_ready;
    m_ready = false;
    const bool on = m_working.enableMultithread;
    m_threads->setSpecialValueText(on ? QString() : QStringLiteral(" "));
    m_threads->setEnabled(on);
    m_threadsLabel->setEnabled(on);
    m_threads->setValue(on ? m_working.maxRegenThreads : m_threads->minimum());
    m_ready = wasReady;
}

// Back-face culling is barred for GDI, while metafiles and shaders are offered for OpenGLES2
// alone. A barred box is unticked with m_ready down, so m_working keeps the choice and switching
// the device back ticks the box again.
void KvLmUIPerformanceParamsPage::applyDeviceRules(const QString& name) {
    m_ready = false;
    const bool gdi = name == QLatin1String("GDI");
    const bool es2 = name == QLatin1String("OpenGLES2");
    m_backFaces->setEnabled(!gdi);
    m_backFaces->setChecked(m_working.discardBackFaces && !gdi);
    m_metafiles->setEnabled(es2);
    m_metafiles->setChecked(m_working.useCompositeMetafiles && es2);
    m_shaders->setEnabled(es2);
    m_shaders->setChecked(m_working.geometryShaderUsage && es2);
    m_ready = true;
}

// Without a changed stored field nothing is signalled. m_committed is updated before the signal,
// so a slot run by it already finds the new record.
void KvLmUIPerformanceParamsPage::okSl() {
    if (!performanceStoredFieldsDiffer(m_working, m_committed))
        return;
    m_committed = m_working;
    emit okBtnDownSg();
}

// Resets the working record alone; m_committed waits for okSl. updateThreadsRow is called by hand
// because wrEnableMultithread runs only if the multithread box really changes state, while
// fillRows has just put a number into the spin box.
void KvLmUIPerformanceParamsPage::resetSl() {
    firstStartPerformanceParams(m_working);
    fillRows();
    updateThreadsRow();
}

// Needs no m_ready test: applyDeviceRules does not touch this box, so a change of its state is
// meant for the record.
void KvLmUIPerformanceParamsPage::wrBlocksCache() {
    m_working.blocksCache = boxTicked(m_blocksCache);
}

void KvLmUIPerformanceParamsPage::wrEnableMultithread() {
    m_working.enableMultithread = boxTicked(m_multithread);
    updateThreadsRow();
}

void KvLmUIPerformanceParamsPage::wrMaxRegenThreads(int count) {
    // Skips the values that updateThreadsRow puts into the spin box for display.
    if (m_ready)
        m_working.maxRegenThreads = int16_t(count);
}

void KvLmUIPerformanceParamsPage::wrDiscardBackFaces() {
    if (m_ready)
        m_working.discardBackFaces = boxTicked(m_backFaces);
}

void KvLmUIPerformanceParamsPage::wrUseTTFCache() {
    m_working.useTTFCache = boxTicked(m_ttfCache);
}

void KvLmUIPerformanceParamsPage::wrUseCompositeMetafiles() {
    if (m_ready)
        m_working.useCompositeMetafiles = boxTicked(m_metafiles);
}

void KvLmUIPerformanceParamsPage::wrGeometryShaderUsage() {
    if (m_ready)
        m_working.geometryShaderUsage = boxTicked(m_shaders);
}

void KvLmUIPerformanceParamsPage::wrFixedFrameRate() {
    m_working.fixedFrameRate = boxTicked(m_fixedFrameRate);
    enableFpsRow(m_working.fixedFrameRate);
}

void KvLmUIPerformanceParamsPage::wrFixedFrameRateValue(int value) {
    // The first move of the slider replaces a stored fraction or out-of-range rate with a whole
    // number from 1 to 45.
    m_working.fps = value;
    m_fpsText->setText(QString::number(value));
}
