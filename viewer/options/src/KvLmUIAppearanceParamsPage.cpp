// KvLmUIAppearanceParamsPage.
#include <ViewerOptions/KvLmUIAppearanceParamsPage.h>

#include <ViewerOptions/KvLmUIOptionsView.h>
#include <ViewerShellBase/KvLmUIHelpers.h>
#include <ViewerShellBase/KvLmUIPrompts.h>

#include <LM_Orrery/KvLmDatabase.h>

#include <QCheckBox>
#include <QColor>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <utility>

namespace {
// In the order of the "Map size override" items after "None". mapSizeIndex and wrShadowSizeOver
// both count on exactly seven entries, so a change here must be made in them too.
const uint16_t kMapSizes[] = {64, 128, 256, 512, 1024, 2048, 4096};

// Only the full check counts; a partially checked box would read as off.
bool checked(const QCheckBox* box) {
    return box->checkState() == Qt::Checked;
}

// Red sits in the low byte, then green, then blue; the top byte is ignored. 0x00FF8000 gives red
// 0, green 128, blue 255.
QColor colorOf(uint32_t packed) {
    return QColor(int(packed & 0xFF), int(packed >> 8 & 0xFF), int(packed >> 16 & 0xFF));
}

// A dark colour gets white text.
void showColor(QPushButton* button, uint32_t packed) {
    const QColor c = colorOf(packed);
    // value() is the HSV value, the largest of the three channels. Pure blue (0, 0, 255) has 255
    // and keeps the default text colour, while (0, 0, 128) has 128 and gets white text.
    if (c.value() <= 128)
        button->setStyleSheet(QStringLiteral("background-color: %1; color: %2")
                                  .arg(c.name(), QColor(Qt::white).name()));
    else
        button->setStyleSheet(QStringLiteral("background-color: %1").arg(c.name()));
}

// The transparency modes' names by mode; every other mode reads as the last.
QString blendingName(int32_t mode) {
    static const char* const names[] = {"None", "Sorted", "Multi-pass OIT", "Single-pass OIT"};
    // Modes 0 to 2 take their own name; -1, 3 or 7 take index 3, so the array is never read
    // outside its bounds.
    return QString::fromLatin1(names[mode >= 0 && mode < 3 ? mode : 3]);
}

// Turns a stored size into the index of its combo item; wrShadowSizeOver does the reverse. Index 0
// is "None", so array entry i is item i + 1: 2048 is entry 5 and item 6.
int mapSizeIndex(uint16_t size) {
    if (size == 0)
        return 0;
    for (int i = 0; i < 7; ++i)
        if (kMapSizes[i] == size)
            return i + 1;
    // A size that is not in the list still needs an item to show: 300 shows item 4 (512), and 8192
    // shows item 7 (4096). Only the display is affected, because updateControls puts the record's
    // own value back.
    return size <= 4096 ? 4 : 7;
}

// The tolerance keeps tiny rounding differences from counting as an edit.
bool differ(double a, double b) {
    return std::abs(a - b) > 1e-10;
}

// Decides whether okSl commits. A record field left out of this comparison would be lost when it
// is the only one changed, because okSl would return before copying it. Floating-point fields go
// through differ, the others compare exactly.
bool recordsDiffer(const AppearanceParams& a, const AppearanceParams& b) {
    return a.backgroundColor != b.backgroundColor || a.markupColor != b.markupColor ||
           a.markupWeight != b.markupWeight || a.highlightType != b.highlightType ||
           a.highlightColor != b.highlightColor ||
           differ(a.highlightTransparency, b.highlightTransparency) ||
           a.highlightSubEntities != b.highlightSubEntities ||
           a.transparencyMode != b.transparencyMode ||
           a.antialiasing3dFor2d != b.antialiasing3dFor2d || a.antialiasing2d != b.antialiasing2d ||
           differ(a.antialiasing2dLevel, b.antialiasing2dLevel) ||
           differ(a.antialiasing2dLevelExt, b.antialiasing2dLevelExt) ||
           a.antialiasing != b.antialiasing || a.antialiasingQuality != b.antialiasingQuality ||
           a.shadowParameters != b.shadowParameters || differ(a.shadowVsm, b.shadowVsm) ||
           a.shadowSoftnessOverride != b.shadowSoftnessOverride ||
           a.shadowMapSizeOverride != b.shadowMapSizeOverride || a.ssaoEnable != b.ssaoEnable ||
           a.ssaoLoops != b.ssaoLoops || differ(a.ssaoRadius, b.ssaoRadius) ||
           differ(a.ssaoPower, b.ssaoPower) || a.ssaoBlurRadius != b.ssaoBlurRadius;
}

// The box clamps what it is given into the range and rounds it to two decimals, so 1.234 shows as
// 1.23.
QDoubleSpinBox* doubleSpin(QWidget* parent, double low, double high, double step) {
    auto* box = new QDoubleSpinBox(parent);
    box->setRange(low, high);
    box->setSingleStep(step);
    box->setDecimals(2);
    return box;
}

// A row of a label and a control, ending in a stretch.
QHBoxLayout* labelledRow(const QString& text, QWidget* control, QWidget* parent) {
    // The row is created without a parent; the caller's addLayout takes it over. The label belongs
    // to `parent`, which should be the widget whose layout receives the row.
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(text, parent));
    row->addWidget(control);
    row->addStretch();
    return row;
}
} // namespace

// The controls are built, filled from the working copy and only then connected, so the first fill
// runs no slot. Without a view the page still works, but its highlight style controls stay
// disabled and empty.
KvLmUIAppearanceParamsPage::KvLmUIAppearanceParamsPage(const AppearanceParams& params,
                                                       KvLmUIOptionsView* view, QWidget* parent)
    : QWidget(parent)
    , m_view(view) {
    initAppearanceParams(m_committed);
    initAppearanceParams(m_working);
    m_committed = params;
    m_working = params;

    auto* layout = new QVBoxLayout(this);
    buildBackgroundRow(layout);
    buildHighlightRow(layout);
    buildAntiAliasingRow(layout);
    buildShadowGroup(layout);
    buildAmbientOcclusionGroup(layout);
    layout->addStretch();

    updateControls();
    connectControls();

    if (m_view) {
        // Filled before the connection below, because adding items to an empty combo box makes the
        // first one current and would otherwise choose that style.
        fillHighlightStyles();
        connect(m_styles, &QComboBox::currentTextChanged, this,
                &KvLmUIAppearanceParamsPage::chooseHighlightStyle);
        connect(m_editStyles, &QPushButton::clicked, this,
                &KvLmUIAppearanceParamsPage::editHighlightStyles);
        // Remembers the device's style even when the combo box cannot show it. The id is null
        // without a device, and okSl then leaves the style alone unless the user picks one.
        m_chosenStyle = m_view->activeHighlightStyle();
        showHighlightStyle(m_chosenStyle);
    }
    m_ready = true;
}

KvLmUIAppearanceParamsPage::~KvLmUIAppearanceParamsPage() = default;

// The "Background color" button, centred.
void KvLmUIAppearanceParamsPage::buildBackgroundRow(QVBoxLayout* layout) {
    auto* bgRow = new QHBoxLayout;
    m_bgColor = new QPushButton(QStringLiteral("Background color"), this);
    m_bgColor->setObjectName(QStringLiteral("bgColor"));
    m_bgColor->setFixedWidth(200);
    bgRow->addStretch();
    bgRow->addWidget(m_bgColor);
    bgRow->addStretch();
    layout->addLayout(bgRow);
}

// The "Highlight" group beside the "Markup" and "Transparency" groups.
void KvLmUIAppearanceParamsPage::buildHighlightRow(QVBoxLayout* layout) {
    auto* middle = new QHBoxLayout;
    auto* highlight = new QGroupBox(QStringLiteral("Highlight"), this);
    auto* highlightLayout = new QVBoxLayout(highlight);
    auto* stylesGrid = new QGridLayout;
    auto* stylesLabel = new QLabel(QStringLiteral("Highlight styles:"), highlight);
    m_styles = new QComboBox(highlight);
    m_styles->setObjectName(QStringLiteral("highlightStyles"));
    m_editStyles = new QPushButton(QStringLiteral("Edit"), highlight);
    m_editStyles->setFixedHeight(25);
    stylesGrid->addWidget(stylesLabel, 0, 0);
    stylesGrid->addWidget(m_styles, 0, 1);
    stylesGrid->addWidget(m_editStyles, 1, 1);
    highlightLayout->addLayout(stylesGrid);
    m_subEntities = new QCheckBox(QStringLiteral("Dynamic Subentity Highlight"), highlight);
    highlightLayout->addWidget(m_subEntities);
    // The style list and the editor are both reached through the view, so these controls are of no
    // use without one.
    stylesLabel->setEnabled(m_view != nullptr);
    m_styles->setEnabled(m_view != nullptr);
    m_editStyles->setEnabled(m_view != nullptr);
    middle->addWidget(highlight);

    auto* right = new QVBoxLayout;
    auto* markup = new QGroupBox(QStringLiteral("Markup"), this);
    auto* markupLayout = new QVBoxLayout(markup);
    auto* weightRow = new QHBoxLayout;
    weightRow->addWidget(new QLabel(QStringLiteral("Weight"), markup));
    // No range is set, so Qt's default of 0 to 99 applies. A heavier stored weight shows as 99,
    // and any value from the box fits the record's 8 bits.
    m_markupWeight = new QSpinBox(markup);
    weightRow->addWidget(m_markupWeight);
    markupLayout->addLayout(weightRow);
    m_markupColor = new QPushButton(QStringLiteral("Color"), markup);
    m_markupColor->setObjectName(QStringLiteral("markupColor"));
    m_markupColor->setFixedWidth(70);
    markupLayout->addWidget(m_markupColor);
    right->addWidget(markup);
    auto* transparency = new QGroupBox(QStringLiteral("Transparency"), this);
    auto* transparencyLayout = new QHBoxLayout(transparency);
    m_blendingLabel = new QLabel(QStringLiteral("Blending Mode:"), transparency);
    m_blending = new QComboBox(transparency);
    m_blending->setObjectName(QStringLiteral("blendingMode"));
    for (int32_t mode = 0; mode < 4; ++mode)
        m_blending->addItem(blendingName(mode));
    transparencyLayout->addWidget(m_blendingLabel);
    transparencyLayout->addWidget(m_blending);
    right->addWidget(transparency);
    middle->addLayout(right);
    layout->addLayout(middle);
}

// The "Anti-aliasing 3D" and "Anti-aliasing 2D" groups.
void KvLmUIAppearanceParamsPage::buildAntiAliasingRow(QVBoxLayout* layout) {
    auto* antialiasing = new QHBoxLayout;
    auto* aa3dGroup = new QGroupBox(QStringLiteral("Anti-aliasing 3D"), this);
    auto* aa3dLayout = new QVBoxLayout(aa3dGroup);
    m_aa3d = new QCheckBox(QStringLiteral("Enable"), aa3dGroup);
    m_aa3d->setObjectName(QStringLiteral("aa3dEnable"));
    m_aa3dFor2d = new QCheckBox(QStringLiteral("Use for 2D"), aa3dGroup);
    aa3dLayout->addWidget(m_aa3d);
    aa3dLayout->addWidget(m_aa3dFor2d);
    // The quality controls sit in a widget of their own so that one setEnabled call greys the
    // label, slider and text together. The 2D level rows and the ambient-occlusion rows are
    // wrapped for the same reason.
    m_qualityRow = new QWidget(aa3dGroup);
    auto* qualityLayout = new QHBoxLayout(m_qualityRow);
    qualityLayout->setContentsMargins(0, 0, 0, 0);
    qualityLayout->addWidget(new QLabel(QStringLiteral("Quality:"), m_qualityRow));
    m_quality = new QSlider(Qt::Horizontal, m_qualityRow);
    m_quality->setObjectName(QStringLiteral("quality"));
    // The slider has no position for 0 or for anything above 5, so what it sends to
    // wrAntiAliasingQualitySl is always 1 to 5.
    m_quality->setRange(1, 5);
    m_quality->setSingleStep(1);
    m_quality->setTickPosition(QSlider::TicksBelow);
    m_quality->setTickInterval(1);
    qualityLayout->addWidget(m_quality, 1);
    m_qualityText = new QLineEdit(m_qualityRow);
    m_qualityText->setObjectName(QStringLiteral("qualityText"));
    m_qualityText->setReadOnly(true);
    m_qualityText->setMaximumWidth(30);
    qualityLayout->addWidget(m_qualityText);
    aa3dLayout->addWidget(m_qualityRow);
    antialiasing->addWidget(aa3dGroup);

    m_aa2dGroup = new QGroupBox(QStringLiteral("Anti-aliasing 2D"), this);
    auto* aa2dLayout = new QVBoxLayout(m_aa2dGroup);
    m_aa2d = new QCheckBox(QStringLiteral("Enable"), m_aa2dGroup);
    m_aa2d->setObjectName(QStringLiteral("aa2dEnable"));
    aa2dLayout->addWidget(m_aa2d);
    m_aa2dRows = new QWidget(m_aa2dGroup);
    auto* aa2dRowsLayout = new QVBoxLayout(m_aa2dRows);
    aa2dRowsLayout->setContentsMargins(0, 0, 0, 0);
    m_aa2dLevel = doubleSpin(m_aa2dRows, 1.0, 100.0, 0.01);
    m_aa2dLevelExt = doubleSpin(m_aa2dRows, 0.0, 10.0, 0.01);
    aa2dRowsLayout->addLayout(labelledRow(QStringLiteral("Level:"), m_aa2dLevel, m_aa2dRows));
    aa2dRowsLayout->addLayout(
        labelledRow(QStringLiteral("Level multiplier:"), m_aa2dLevelExt, m_aa2dRows));
    aa2dLayout->addWidget(m_aa2dRows);
    antialiasing->addWidget(m_aa2dGroup);
    layout->addLayout(antialiasing);
}

// The "Shadows" group: the shadow options beside their overrides.
void KvLmUIAppearanceParamsPage::buildShadowGroup(QVBoxLayout* layout) {
    auto* shadows = new QGroupBox(QStringLiteral("Shadows"), this);
    auto* shadowsLayout = new QHBoxLayout(shadows);
    auto* shadowOptions = new QGroupBox(QStringLiteral("Shadow options"), shadows);
    auto* shadowOptionsLayout = new QVBoxLayout(shadowOptions);
    // The order is the bit order of shadowParameters: text i labels box i, which stands for bit i
    // in updateControls and wrShadowOptions. Reordering the texts would change what a stored mask
    // shows.
    const char* const shadowTexts[5] = {"Enable shadows", "Variance shadows generation",
                                        "Invoke cube maps", "Singlepass cube generation",
                                        "Enable shadow smoothing"};
    for (int i = 0; i < 5; ++i) {
        m_shadowBoxes[i] = new QCheckBox(QString::fromLatin1(shadowTexts[i]), shadowOptions);
        shadowOptionsLayout->addWidget(m_shadowBoxes[i]);
    }
    shadowsLayout->addWidget(shadowOptions);
    auto* overrides = new QGroupBox(QStringLiteral("Shadow overrides"), shadows);
    auto* overridesLayout = new QVBoxLayout(overrides);
    m_shadowVsm = doubleSpin(overrides, 0.0, 1.0, 0.01);
    m_softness = new QComboBox(overrides);
    m_softness->setObjectName(QStringLiteral("softness"));
    // The item index is the stored value itself, 0 for "None" up to 3 for "7x7", so items can't be
    // reordered without changing the meaning of stored records.
    m_softness->addItems({QStringLiteral("None"), QStringLiteral("3x3"), QStringLiteral("5x5"),
                          QStringLiteral("7x7")});
    m_mapSize = new QComboBox(overrides);
    m_mapSize->setObjectName(QStringLiteral("mapSize"));
    m_mapSize->addItem(QStringLiteral("None"));
    for (uint16_t size : kMapSizes)
        m_mapSize->addItem(QString::number(size));
    overridesLayout->addLayout(labelledRow(QStringLiteral("Shadow vsm:"), m_shadowVsm, overrides));
    overridesLayout->addLayout(
        labelledRow(QStringLiteral("Softness override:"), m_softness, overrides));
    overridesLayout->addLayout(
        labelledRow(QStringLiteral("Map size override:"), m_mapSize, overrides));
    shadowsLayout->addWidget(overrides);
    layout->addWidget(shadows);
}

// The "Ambient-occlusion" group.
void KvLmUIAppearanceParamsPage::buildAmbientOcclusionGroup(QVBoxLayout* layout) {
    auto* ssao = new QGroupBox(QStringLiteral("Ambient-occlusion"), this);
    auto* ssaoLayout = new QVBoxLayout(ssao);
    m_ssao = new QCheckBox(QStringLiteral("Enable"), ssao);
    m_ssao->setObjectName(QStringLiteral("ssaoEnable"));
    ssaoLayout->addWidget(m_ssao);
    m_ssaoRows = new QWidget(ssao);
    auto* ssaoRowsLayout = new QVBoxLayout(m_ssaoRows);
    ssaoRowsLayout->setContentsMargins(0, 0, 0, 0);
    m_ssaoRadius = doubleSpin(m_ssaoRows, 0.1, 5.0, 0.1);
    m_ssaoLoops = new QSpinBox(m_ssaoRows);
    m_ssaoLoops->setRange(8, 128);
    m_ssaoPower = doubleSpin(m_ssaoRows, 1.0, 10.0, 0.1);
    m_ssaoBlur = new QSpinBox(m_ssaoRows);
    m_ssaoBlur->setRange(0, 16);
    ssaoRowsLayout->addLayout(labelledRow(QStringLiteral("Radius:"), m_ssaoRadius, m_ssaoRows));
    ssaoRowsLayout->addLayout(labelledRow(QStringLiteral("Loops:"), m_ssaoLoops, m_ssaoRows));
    ssaoRowsLayout->addLayout(labelledRow(QStringLiteral("Power:"), m_ssaoPower, m_ssaoRows));
    ssaoRowsLayout->addLayout(labelledRow(QStringLiteral("Blur radius:"), m_ssaoBlur, m_ssaoRows));
    ssaoLayout->addWidget(m_ssaoRows);
    layout->addWidget(ssao);
}

// Each control to the slot that writes its field.
void KvLmUIAppearanceParamsPage::connectControls() {
    using Page = KvLmUIAppearanceParamsPage;
    connect(m_bgColor, &QPushButton::clicked, this, &Page::wrBgColor);
    connect(m_markupWeight, QOverload<int>::of(&QSpinBox::valueChanged), this,
            &Page::wrMarkupWeight);
    connect(m_markupColor, &QPushButton::clicked, this, &Page::wrMarkupColor);
    // textActivated, like activated on the two combo boxes below, comes only from a choice of the
    // user. Filling or selecting from code therefore never writes the record through them.
    connect(m_blending, &QComboBox::textActivated, this, &Page::wrBlendingMode);
    connect(m_quality, &QSlider::valueChanged, this, &Page::wrAntiAliasingQualitySl);
    connect(m_softness, QOverload<int>::of(&QComboBox::activated), this, &Page::wrShadowSoftOver);
    connect(m_mapSize, QOverload<int>::of(&QComboBox::activated), this, &Page::wrShadowSizeOver);
    // The check boxes write when their state changes, the number boxes when editing ends.
    const std::pair<QCheckBox*, void (Page::*)()> boxes[] = {
        {m_subEntities, &Page::wrUseDynamicSubEntHlt},
        {m_aa3dFor2d, &Page::wrEnableAntiAliasing3DFor2DSl},
        {m_aa2d, &Page::wrEnableAntiAliasing2dSl},
        {m_aa3d, &Page::wrEnableAntiAliasingSl},
        {m_ssao, &Page::wrEnableAmbientOcclusionSl},
    };
    for (const auto& [box, slot] : boxes)
        connect(box, &QCheckBox::stateChanged, this, slot);
    // All five boxes share one slot, which rebuilds the whole mask from their states instead of
    // changing a single bit.
    for (QCheckBox* box : m_shadowBoxes)
        connect(box, &QCheckBox::stateChanged, this, &Page::wrShadowOptions);
    const std::pair<QAbstractSpinBox*, void (Page::*)()> numbers[] = {
        {m_aa2dLevel, &Page::wrAntiAliasing2dLevelSl},
        {m_aa2dLevelExt, &Page::wrAntiAliasing2dLevelExtSl},
        {m_shadowVsm, &Page::wrShadowVSM},
        {m_ssaoRadius, &Page::wrAmbientOcclusionRadiusSl},
        {m_ssaoLoops, &Page::wrAmbientOcclusionLoopsSl},
        {m_ssaoPower, &Page::wrAmbientOcclusionPowerSl},
        {m_ssaoBlur, &Page::wrAmbientOcclusionBlurRadiusSl},
    };
    // setValue does not emit editingFinished, so updateControls never runs these slots. They run
    // when Return is pressed or the focus leaves the box, not for each typed digit.
    for (const auto& [number, slot] : numbers)
        connect(number, &QAbstractSpinBox::editingFinished, this, slot);
}

// The whole 2D group depends on the 3D switch, so turning 3D off greys the 2D controls too. The 2D
// rows keep their own disabled state in Qt: when the group comes back while 2D is off, they stay
// grey.
void KvLmUIAppearanceParamsPage::enableAntiAliasingRows(bool on) {
    m_qualityRow->setEnabled(on);
    m_aa3dFor2d->setEnabled(on);
    m_aa2dGroup->setEnabled(on);
}

void KvLmUIAppearanceParamsPage::enableAntiAliasing2dRows(bool on) {
    m_aa2dRows->setEnabled(on);
}

void KvLmUIAppearanceParamsPage::enableAmbientOcclusionRows(bool on) {
    m_ssaoRows->setEnabled(on);
}

// Shows the working record without changing it. Check boxes, the weight box and their slots write
// to m_working while the rows are being set, so all values are read from a copy, which is put back
// at the end.
void KvLmUIAppearanceParamsPage::updateControls() {
    // Reading m_working directly would go wrong halfway. Checking the first shadow box, for
    // example, runs wrShadowOptions, which rebuilds the mask from boxes that are not yet updated,
    // and the later boxes would then be set from that mask.
    const AppearanceParams p = m_working;
    showColor(m_bgColor, p.backgroundColor);
    showColor(m_markupColor, p.markupColor);
    m_markupWeight->setValue(p.markupWeight);
    m_subEntities->setChecked(p.highlightSubEntities);
    // The combo box is disabled when updateDeviceOptions has left it with a single blank item;
    // there is no mode name to select then.
    if (m_blending->isEnabled())
        m_blending->setCurrentText(blendingName(p.transparencyMode));
    m_aa3dFor2d->setChecked(p.antialiasing3dFor2d);
    m_aa2d->setChecked(p.antialiasing2d);
    m_aa2dLevel->setValue(p.antialiasing2dLevel);
    m_aa2dLevelExt->setValue(p.antialiasing2dLevelExt);
    enableAntiAliasing2dRows(p.antialiasing2d);
    m_aa3d->setChecked(p.antialiasing);
    // A stored quality above 5 shows as 5; the record keeps it until the slider moves.
    const uint32_t quality = std::min<uint32_t>(p.antialiasingQuality, 5);
    {
        // With the slider's signal blocked, wrAntiAliasingQualitySl does not run and the text
        // beside the slider would go stale, so it is set separately below.
        const QSignalBlocker block(m_quality);
        m_quality->setValue(int(quality));
    }
    m_qualityText->setText(QString::number(quality));
    enableAntiAliasingRows(p.antialiasing);
    // Bit i drives box i: a mask of 19 (binary 10011) checks boxes 0, 1 and 4.
    for (int i = 0; i < 5; ++i)
        m_shadowBoxes[i]->setChecked((p.shadowParameters >> i & 1) != 0);
    m_shadowVsm->setValue(p.shadowVsm);
    // An unknown value of 4 or more selects nothing instead of showing a wrong kernel size.
    m_softness->setCurrentIndex(p.shadowSoftnessOverride < 4 ? int(p.shadowSoftnessOverride) : -1);
    m_mapSize->setCurrentIndex(mapSizeIndex(p.shadowMapSizeOverride));
    m_ssao->setChecked(p.ssaoEnable);
    m_ssaoRadius->setValue(p.ssaoRadius);
    // Limited before the cast, since a large unsigned value could turn negative as an int:
    // 4294967295 shows as 128. The box's own lower limit raises anything under 8. The blur radius
    // is handled the same way with 16.
    m_ssaoLoops->setValue(int(std::min<uint32_t>(p.ssaoLoops, 128)));
    m_ssaoPower->setValue(p.ssaoPower);
    m_ssaoBlur->setValue(int(std::min<uint32_t>(p.ssaoBlurRadius, 16)));
    enableAmbientOcclusionRows(p.ssaoEnable);
    // Setting the rows wrote back only what they could show; the record keeps what it holds.
    m_working = p;
}

// Refits the blending mode row to a device name. Only "OpenGLES2" offers the modes; any other name
// leaves one blank item in a disabled box. The record's mode is untouched, so it shows again when
// the name returns to "OpenGLES2".
void KvLmUIAppearanceParamsPage::updateDeviceOptions(const QString& name) {
    // While this is false wrBlendingMode ignores what it is sent, so emptying and refilling the
    // list cannot alter the record.
    m_ready = false;
    const bool es2 = name == QLatin1String("OpenGLES2");
    m_blending->clear();
    m_blendingLabel->setEnabled(es2);
    m_blending->setEnabled(es2);
    if (es2) {
        for (int32_t mode = 0; mode < 4; ++mode)
            m_blending->addItem(blendingName(mode));
        m_blending->setCurrentText(blendingName(m_working.transparencyMode));
    } else {
        m_blending->addItem(QString());
    }
    m_ready = true;
}

// Appends the names to whatever the combo box holds, so a refill must clear it first. With signals
// on, the first name added to an empty box would choose that style; both callers avoid this, one
// by filling before connecting, the other by blocking signals.
void KvLmUIAppearanceParamsPage::fillHighlightStyles() {
    KvLmDatabasePtr db = m_view->databaseId().openObject(0);
    if (!db)
        return;
    QStringList names;
    for (KvLmHighlightStyleIterator it = db->getHighlightStylesIterator(); !it.done(); it.step())
        if (KvLmHighlightStylePtr s = it.current().openObject(0))
            names.append(toQString(s->getName()));
    m_styles->addItems(names);
}

// Selects by name. A style that does not open, or whose name is not in the list, leaves the
// selection as it was.
void KvLmUIAppearanceParamsPage::showHighlightStyle(const KvLmHighlightStyleId& style) {
    KvLmHighlightStylePtr s = style.openObject(0);
    if (s)
        m_styles->setCurrentText(toQString(s->getName()));
}

// Only remembers the style; the device gets it in okSl. If the database does not open, the earlier
// choice stays.
void KvLmUIAppearanceParamsPage::chooseHighlightStyle(const QString& name) {
    if (!m_view)
        return;
    if (KvLmDatabasePtr db = m_view->databaseId().openObject(0))
        m_chosenStyle = db->findHighlightStyle(toKvString(name));
}

void KvLmUIAppearanceParamsPage::editHighlightStyles() {
    if (!m_view)
        return;
    // The editor starts on the style the combo box shows, which can differ from m_chosenStyle when
    // the active style was not in the list. The id stays null if the database does not open.
    KvLmHighlightStyleId style;
    if (KvLmDatabasePtr db = m_view->databaseId().openObject(0))
        style = db->findHighlightStyle(toKvString(m_styles->currentText()));
    const KvLmHighlightStyleId before = m_chosenStyle;
    KvLmHighlightStyleId returned;
    // Passing false for `apply` keeps the device unchanged: the editor only reports its choice,
    // and okSl applies it later.
    const bool accepted = m_view->showHighlightStylesDialog(style, false, &returned);
    // The refill would make the first style the chosen one; the choice stays what it was
    // unless the editor was accepted.
    {
        const QSignalBlocker block(m_styles);
        m_styles->clear();
        fillHighlightStyles();
    }
    const KvLmHighlightStyleId keep = accepted ? returned : before;
    KvLmHighlightStylePtr kept = keep.openObject(0);
    // The editor may have changed the set of styles, so the one to keep must still open and its
    // name must be in the refilled list.
    if (kept && m_styles->findText(toQString(kept->getName())) >= 0) {
        m_chosenStyle = keep;
        const QSignalBlocker block(m_styles);
        showHighlightStyle(keep);
    } else {
        // The style to keep is gone, so the item the refill made current becomes the choice. The
        // refill ran with signals blocked, which is why the slot is called by hand.
        chooseHighlightStyle(m_styles->currentText());
    }
}

// The highlight style is not part of the compared record, so it is handled first and on its own.
// Changing only the style updates the view without emitting okSg.
void KvLmUIAppearanceParamsPage::okSl() {
    if (m_view && !m_chosenStyle.isNull() && m_chosenStyle != m_view->activeHighlightStyle()) {
        m_view->setHighlightStyle(m_chosenStyle);
        m_view->scheduleRepaint();
    }
    if (!recordsDiffer(m_working, m_committed))
        return;
    // Copied before the signal, so a directly connected receiver already finds both copies equal.
    // A second Ok without further edits emits nothing.
    m_committed = m_working;
    emit okSg();
}

// Changes only the working copy and the controls; nothing is committed until okSl. The chosen
// highlight style is not reset.
void KvLmUIAppearanceParamsPage::resetSl() {
    firstStartAppearanceParams(m_working);
    updateControls();
}

void KvLmUIAppearanceParamsPage::wrBgColor() {
    const QColor c =
        KvLmUIPrompts::current().getColor(colorOf(m_working.backgroundColor), this, QString());
    // An invalid colour means none was chosen; the record and the button stay as they are.
    if (!c.isValid())
        return;
    // Packs the channels the way colorOf unpacks them: red 255, green 128, blue 0 becomes
    // 0x000080FF.
    m_working.backgroundColor =
        uint32_t(c.red()) | uint32_t(c.green()) << 8 | uint32_t(c.blue()) << 16;
    showColor(m_bgColor, m_working.backgroundColor);
    // Sent at once, before Ok, while the committed copy still holds the old colour. The markup
    // colour has no such signal.
    emit changeApperanceOptions();
}

void KvLmUIAppearanceParamsPage::wrMarkupWeight(int value) {
    m_working.markupWeight = uint8_t(value);
}

void KvLmUIAppearanceParamsPage::wrMarkupColor() {
    const QColor c =
        KvLmUIPrompts::current().getColor(colorOf(m_working.markupColor), this, QString());
    if (!c.isValid())
        return;
    m_working.markupColor = uint32_t(c.red()) | uint32_t(c.green()) << 8 | uint32_t(c.blue()) << 16;
    showColor(m_markupColor, m_working.markupColor);
}

void KvLmUIAppearanceParamsPage::wrUseDynamicSubEntHlt() {
    m_working.highlightSubEntities = checked(m_subEntities);
}

void KvLmUIAppearanceParamsPage::wrBlendingMode(const QString& text) {
    if (!m_ready)
        return;
    // The record stores the mode's number, found here by its name. The blank item shown for other
    // devices matches no name and so changes nothing.
    for (int32_t mode = 0; mode < 4; ++mode)
        if (text == blendingName(mode))
            m_working.transparencyMode = mode;
}

void KvLmUIAppearanceParamsPage::wrEnableAntiAliasing3DFor2DSl() {
    m_working.antialiasing3dFor2d = checked(m_aa3dFor2d);
}

// Runs on user clicks and also when updateControls sets the box, so the level rows follow the
// switch in both cases.
void KvLmUIAppearanceParamsPage::wrEnableAntiAliasing2dSl() {
    m_working.antialiasing2d = checked(m_aa2d);
    enableAntiAliasing2dRows(m_working.antialiasing2d);
}

void KvLmUIAppearanceParamsPage::wrAntiAliasing2dLevelSl() {
    m_working.antialiasing2dLevel = m_aa2dLevel->value();
}

void KvLmUIAppearanceParamsPage::wrAntiAliasing2dLevelExtSl() {
    m_working.antialiasing2dLevelExt = m_aa2dLevelExt->value();
}

void KvLmUIAppearanceParamsPage::wrEnableAntiAliasingSl() {
    m_working.antialiasing = checked(m_aa3d);
    enableAntiAliasingRows(m_working.antialiasing);
}

void KvLmUIAppearanceParamsPage::wrAntiAliasingQualitySl(int value) {
    m_working.antialiasingQuality = uint32_t(value);
    m_qualityText->setText(QString::number(value));
}

void KvLmUIAppearanceParamsPage::wrShadowOptions() {
    uint16_t bits = 0;
    // Starts from zero each time: with boxes 0, 2 and 4 checked the mask is 1 + 4 + 16 = 21.
    for (int i = 0; i < 5; ++i)
        if (checked(m_shadowBoxes[i]))
            bits |= uint16_t(1u << i);
    m_working.shadowParameters = bits;
}

void KvLmUIAppearanceParamsPage::wrShadowVSM() {
    m_working.shadowVsm = m_shadowVsm->value();
}

void KvLmUIAppearanceParamsPage::wrShadowSoftOver() {
    // With no item selected the index is -1, which would become 65535 in 16 bits; it is stored as
    // 0, "None", instead.
    m_working.shadowSoftnessOverride = uint16_t(std::max(m_softness->currentIndex(), 0));
}

void KvLmUIAppearanceParamsPage::wrShadowSizeOver() {
    const int index = m_mapSize->currentIndex();
    // Item 1 is the first array entry, so item 4 stores 512. "None" and an empty selection store
    // 0, which means no override.
    m_working.shadowMapSizeOverride = index >= 1 && index <= 7 ? kMapSizes[index - 1] : 0;
}

void KvLmUIAppearanceParamsPage::wrEnableAmbientOcclusionSl() {
    m_working.ssaoEnable = checked(m_ssao);
    enableAmbientOcclusionRows(m_working.ssaoEnable);
}

void KvLmUIAppearanceParamsPage::wrAmbientOcclusionRadiusSl() {
    m_working.ssaoRadius = m_ssaoRadius->value();
}

void KvLmUIAppearanceParamsPage::wrAmbientOcclusionLoopsSl() {
    m_working.ssaoLoops = uint32_t(m_ssaoLoops->value());
}

void KvLmUIAppearanceParamsPage::wrAmbientOcclusionPowerSl() {
    m_working.ssaoPower = m_ssaoPower->value();
}

void KvLmUIAppearanceParamsPage::wrAmbientOcclusionBlurRadiusSl() {
    // The box's range of 0 to 16 keeps the value from being negative, so the unsigned cast is
    // exact.
    m_working.ssaoBlurRadius = uint32_t(m_ssaoBlur->value());
}
