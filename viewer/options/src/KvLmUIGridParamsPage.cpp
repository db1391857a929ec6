// KvLmUIGridParamsPage.
#include <ViewerOptions/KvLmUIGridParamsPage.h>

#include <ViewerShellBase/KvLmUIPrompts.h>

#include <BK_Ge/KvGeContext.h>

#include <QCheckBox>
#include <QColor>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <cmath>

namespace {
// Lets the user edit a grid's settings while the accepted values stay untouched until OK. The page
// keeps two records: m_working, which the control slots write during editing, and m_committed,
// which okSl replaces once validateInput passes and gridRecordsDiffer finds a change. The
// constructor fills both records, builds the groups, shows the values and then connects the
// signals, and that order matters. resetSl refills m_working and shows it again. Small helpers
// carry colours and points between the records and the controls.
QColor gridColorOf(const KvLmColorDef& c) {
    uint8_t r = 0, g = 0, b = 0;
    c.getColor(r, g, b);
    return QColor(r, g, b, 255);
}

// QColor::name() gives the #rrggbb form, so pure red yields "background-color: #ff0000". The new
// sheet replaces the button's previous one.
void showGridColor(QPushButton* button, const QColor& c) {
    button->setStyleSheet(QStringLiteral("background-color: %1").arg(c.name()));
}

// The colour dialog on `color`; a cancelled dialog changes nothing.
void pickColor(KvLmColorDef& color, QPushButton* button) {
    const QColor c = KvLmUIPrompts::current().getColor(gridColorOf(color), nullptr, QString());
    if (!c.isValid())
        return;
    // `color` refers to a field of m_working, so the pick counts as an edit at once but reaches
    // m_committed only through okSl.
    color = KvLmColorDef(uint8_t(c.red()), uint8_t(c.green()), uint8_t(c.blue()));
    showGridColor(button, c);
}

// Compares within the library tolerance rather than exactly. updateControls uses it to recognise
// an automatic grid, validateInput to refuse a radial grid without axis points.
bool atOrigin(const KvGePoint3d& p) {
    return p.isEqualTo(KvGePoint3d(), KvGeContext::gTol);
}

// Reads the three boxes together, so a change on one axis rewrites the whole point in the record.
KvGePoint3d pointOf(QDoubleSpinBox* const boxes[3]) {
    return KvGePoint3d(boxes[0]->value(), boxes[1]->value(), boxes[2]->value());
}

// Each setValue rounds to the box's two decimals and clamps to its range. Once signals are
// connected, a valueChanged slot can run between these calls and see the new X beside the old Y
// and Z; updateControls undoes such writes at its end.
void showPoint(QDoubleSpinBox* const boxes[3], const KvGePoint3d& p) {
    boxes[0]->setValue(p.x);
    boxes[1]->setValue(p.y);
    boxes[2]->setValue(p.z);
}

// Decides whether OK has anything to report. gridStep is not compared, so a record that differs in
// that alone counts as unchanged. Points use the geometry tolerance, and the cell area a margin of
// 1e-6, well below the 0.0001 step of its box, so one step is still seen as a change.
bool gridRecordsDiffer(const GridParams& a, const GridParams& b) {
    const KvGeTol& tol = KvGeContext::gTol;
    return a.autoRegen != b.autoRegen || a.gridType != b.gridType || a.gridStyle != b.gridStyle ||
           a.minorGrid != b.minorGrid || a.crossSize != b.crossSize ||
           a.firstCount != b.firstCount || a.secondCount != b.secondCount ||
           a.xDivide != b.xDivide || a.yDivide != b.yDivide || a.majorColor != b.majorColor ||
           a.minorColor != b.minorColor || !a.origin.isEqualTo(b.origin, tol) ||
           !a.firstPoint.isEqualTo(b.firstPoint, tol) ||
           !a.secondPoint.isEqualTo(b.secondPoint, tol) ||
           std::abs(a.minCellArea - b.minCellArea) > 1e-6;
}

// A row of a caption, a stretch and three labelled coordinate boxes.
QHBoxLayout* pointRow(const QString& caption, QDoubleSpinBox* boxes[3], double low,
                      QWidget* parent) {
    // Created without a parent; the caller's addLayout attaches it to the group's layout.
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(caption, parent));
    row->addStretch();
    const char* const axes[3] = {"X", "Y", "Z"};
    for (int i = 0; i < 3; ++i) {
        row->addWidget(new QLabel(QString::fromLatin1(axes[i]), parent));
        // The array is an output: the page keeps these pointers for reading and showing the point,
        // while `parent` owns the boxes.
        boxes[i] = new QDoubleSpinBox(parent);
        // `low` is -9999 for the origin and 0 for the axis points, so a stored axis coordinate of
        // -5 would be shown as 0.
        boxes[i]->setRange(low, 9999.0);
        boxes[i]->setSingleStep(0.1);
        boxes[i]->setDecimals(2);
        row->addWidget(boxes[i]);
    }
    return row;
}
} // namespace

KvLmUIGridParamsPage::KvLmUIGridParamsPage(const GridParams& params, QWidget* parent)
    : QWidget(parent) {
    // Both records are initialised before anything is copied into them, and the destructor passes
    // both to destroyGridParams.
    initGridParams(m_committed);
    initGridParams(m_working);
    copyGridParams(m_committed, params);
    copyGridParams(m_working, params);

    auto* layout = new QVBoxLayout(this);
    // The calls follow the order of the groups on the page, top to bottom. They must all have run
    // before updateControls, which uses the controls they create.
    buildCommonGroup(layout);
    buildTypeAndStyleGroups(layout);
    buildStepGroup(layout);
    buildCountGroup(layout);
    buildMinorGroup(layout);
    buildColourGroup(layout);

    // Filled before any signal is connected, so filling writes nothing back.
    updateControls();
    connectControls();

    // No slot ran while the controls were filled, so the enabled states that slots normally
    // maintain are set here by hand.
    onOffOptions();
    minorOptOnOffSl();
    // autoRegenRule reads the counts from m_working, so they are first taken from the boxes. A
    // count beyond the box range is clamped on the way: 1500 is shown as 999 and becomes 999 in
    // the record.
    m_working.firstCount = m_firstCount->value();
    m_working.secondCount = m_secondCount->value();
    autoRegenRule();
}

KvLmUIGridParamsPage::~KvLmUIGridParamsPage() {
    destroyGridParams(m_committed);
    destroyGridParams(m_working);
}

// The "Common" group: automatic regeneration, the minimum cell area and the origin.
void KvLmUIGridParamsPage::buildCommonGroup(QVBoxLayout* layout) {
    auto* common = new QGroupBox(QStringLiteral("Common"), this);
    auto* commonLayout = new QVBoxLayout(common);
    commonLayout->setSpacing(7);
    auto* regenRow = new QHBoxLayout;
    m_autoRegen = new QCheckBox(QStringLiteral("Auto regen"), common);
    regenRow->addWidget(m_autoRegen);
    regenRow->addStretch();
    m_minAreaLabel = new QLabel(QStringLiteral("Min area of cell"), common);
    regenRow->addWidget(m_minAreaLabel);
    // No range is set, so Qt's default of 0 to 99.99 applies and a larger area is shown as 99.99.
    m_minArea = new QDoubleSpinBox(common);
    // Four decimals are needed for the 0.0001 step; with the default two, a step would round away
    // to nothing.
    m_minArea->setDecimals(4);
    m_minArea->setSingleStep(0.0001);
    m_minArea->setPrefix(QStringLiteral("% "));
    regenRow->addWidget(m_minArea);
    commonLayout->addLayout(regenRow);
    commonLayout->addLayout(pointRow(QStringLiteral("Origin"), m_origin, -9999.0, common));
    layout->addWidget(common);
}

// The "Type" and "Style" groups side by side.
void KvLmUIGridParamsPage::buildTypeAndStyleGroups(QVBoxLayout* layout) {
    auto* typeStyle = new QHBoxLayout;
    // Radio buttons exclude one another within the same parent. Giving type and style a group box
    // each keeps the two choices independent.
    auto* type = new QGroupBox(QStringLiteral("Type"), this);
    auto* typeLayout = new QVBoxLayout(type);
    m_quadratic = new QRadioButton(QStringLiteral("Quadratic"), type);
    m_radial = new QRadioButton(QStringLiteral("Radial"), type);
    typeLayout->addWidget(m_quadratic);
    typeLayout->addWidget(m_radial);
    typeStyle->addWidget(type);
    auto* style = new QGroupBox(QStringLiteral("Style"), this);
    auto* styleLayout = new QVBoxLayout(style);
    m_lines = new QRadioButton(QStringLiteral("Lines"), style);
    styleLayout->addWidget(m_lines);
    auto* crossRow = new QHBoxLayout;
    m_crosses = new QRadioButton(QStringLiteral("Crosses"), style);
    // Keeps Qt's default range of 0 to 99, which fits the 8-bit field that wrCrossSize writes.
    m_crossSize = new QSpinBox(style);
    m_sizeLabel = new QLabel(QStringLiteral("Size"), style);
    crossRow->addWidget(m_crosses);
    crossRow->addWidget(m_crossSize);
    crossRow->addWidget(m_sizeLabel);
    styleLayout->addLayout(crossRow);
    typeStyle->addWidget(style);
    layout->addLayout(typeStyle);
}

// The "Step" group: the two axis points.
void KvLmUIGridParamsPage::buildStepGroup(QVBoxLayout* layout) {
    auto* step = new QGroupBox(QStringLiteral("Step"), this);
    auto* stepLayout = new QVBoxLayout(step);
    stepLayout->addLayout(pointRow(QStringLiteral("First point"), m_firstPoint, 0.0, step));
    stepLayout->addLayout(pointRow(QStringLiteral("Second point"), m_secondPoint, 0.0, step));
    layout->addWidget(step);
}

// The "Count" group.
void KvLmUIGridParamsPage::buildCountGroup(QVBoxLayout* layout) {
    auto* count = new QGroupBox(QStringLiteral("Count"), this);
    auto* countLayout = new QHBoxLayout(count);
    m_firstCount = new QSpinBox(count);
    m_secondCount = new QSpinBox(count);
    for (QSpinBox* box : {m_firstCount, m_secondCount})
        box->setRange(-999, 999);
    countLayout->addWidget(new QLabel(QStringLiteral("First count"), count));
    countLayout->addWidget(m_firstCount);
    countLayout->addWidget(new QLabel(QStringLiteral("Second count"), count));
    countLayout->addWidget(m_secondCount);
    layout->addWidget(count);
}

// The "Minor settings" group.
void KvLmUIGridParamsPage::buildMinorGroup(QVBoxLayout* layout) {
    auto* minor = new QGroupBox(QStringLiteral("Minor settings"), this);
    auto* minorLayout = new QHBoxLayout(minor);
    m_minorGrid = new QCheckBox(QStringLiteral("Enable minor grid"), minor);
    minorLayout->addWidget(m_minorGrid);
    minorLayout->addStretch();
    m_xDivideLabel = new QLabel(QStringLiteral("X divide"), minor);
    m_xDivide = new QSpinBox(minor);
    m_yDivideLabel = new QLabel(QStringLiteral("Y divide"), minor);
    m_yDivide = new QSpinBox(minor);
    minorLayout->addWidget(m_xDivideLabel);
    minorLayout->addWidget(m_xDivide);
    minorLayout->addWidget(m_yDivideLabel);
    minorLayout->addWidget(m_yDivide);
    layout->addWidget(minor);
}

// The "Color of Grid" group.
void KvLmUIGridParamsPage::buildColourGroup(QVBoxLayout* layout) {
    auto* colors = new QGroupBox(QStringLiteral("Color of Grid"), this);
    auto* colorsLayout = new QHBoxLayout(colors);
    m_major = new QPushButton(QStringLiteral("Major"), colors);
    m_minor = new QPushButton(QStringLiteral("Minor"), colors);
    colorsLayout->addWidget(m_major);
    colorsLayout->addWidget(m_minor);
    layout->addWidget(colors);
}

// Each control to the slot that writes its field.
void KvLmUIGridParamsPage::connectControls() {
    using Page = KvLmUIGridParamsPage;
    connect(m_major, &QPushButton::clicked, this, &Page::majorClrSl);
    connect(m_minor, &QPushButton::clicked, this, &Page::minorClrSl);
    // Both counts share one slot because autoRegenRule depends on the pair.
    for (QSpinBox* box : {m_firstCount, m_secondCount})
        connect(box, QOverload<int>::of(&QSpinBox::valueChanged), this, &Page::cntCheckSl);
    for (int i = 0; i < 3; ++i) {
        // editingFinished comes when the user presses Enter or leaves the box, not from setValue,
        // so showing an origin never runs originSl. The axis points use valueChanged, which
        // setValue does emit.
        connect(m_origin[i], &QDoubleSpinBox::editingFinished, this, &Page::originSl);
        connect(m_firstPoint[i], QOverload<double>::of(&QDoubleSpinBox::valueChanged), this,
                &Page::fPointSl);
        connect(m_secondPoint[i], QOverload<double>::of(&QDoubleSpinBox::valueChanged), this,
                &Page::sPointSl);
    }
    connect(m_minArea, &QDoubleSpinBox::editingFinished, this, &Page::minCellAreaSlot);
    connect(m_autoRegen, &QCheckBox::stateChanged, this, &Page::wrAutoRegenSl);
    // Switching the type toggles both buttons, so wrTypeSl runs twice. It reads the state of
    // m_quadratic instead of the sender, so both runs store the same type.
    connect(m_quadratic, &QRadioButton::toggled, this, &Page::wrTypeSl);
    connect(m_radial, &QRadioButton::toggled, this, &Page::wrTypeSl);
    connect(m_lines, &QRadioButton::toggled, this, &Page::wrStyleSl);
    connect(m_crosses, &QRadioButton::toggled, this, &Page::wrStyleSl);
    connect(m_crossSize, QOverload<int>::of(&QSpinBox::valueChanged), this, &Page::wrCrossSize);
    connect(m_minorGrid, &QCheckBox::stateChanged, this, &Page::wrMinorGrid);
    connect(m_xDivide, QOverload<int>::of(&QSpinBox::valueChanged), this, &Page::wrMinorXDiv);
    connect(m_yDivide, QOverload<int>::of(&QSpinBox::valueChanged), this, &Page::wrMinorYDiv);
}

void KvLmUIGridParamsPage::updateControls() {
    // After a reset the signals are connected and the setters below run slots that write to
    // m_working. The copy keeps the intended values, and is put back at the end.
    const GridParams p = m_working;
    m_autoRegen->setChecked(p.autoRegen);
    m_quadratic->setChecked(p.gridType == 0);
    m_radial->setChecked(p.gridType == 1);
    m_lines->setChecked(p.gridStyle == 0);
    m_crosses->setChecked(p.gridStyle == 1);
    m_minorGrid->setChecked(p.minorGrid);
    m_crossSize->setValue(p.crossSize);
    m_minArea->setValue(p.minCellArea);
    showPoint(m_origin, p.origin);
    if (atOrigin(p.firstPoint) && atOrigin(p.secondPoint)) {
        // An automatic grid shows the step the scene toolkit chose; the record keeps the
        // points at the origin.
        showPoint(m_firstPoint, KvGePoint3d(p.gridStep, 0, 0));
        showPoint(m_secondPoint, KvGePoint3d(0, p.gridStep, 0));
    } else {
        showPoint(m_firstPoint, p.firstPoint);
        showPoint(m_secondPoint, p.secondPoint);
    }
    m_firstCount->setValue(p.firstCount);
    m_secondCount->setValue(p.secondCount);
    m_xDivide->setValue(p.xDivide);
    m_yDivide->setValue(p.yDivide);
    showGridColor(m_major, gridColorOf(p.majorColor));
    showGridColor(m_minor, gridColorOf(p.minorColor));
    // Showing values writes back only what the boxes can hold; the record keeps its own.
    m_working = p;
}

// A quadratic grid needs both counts at zero for automatic regeneration, a radial one just the
// first, since validateInput refuses a zero second count there. Counts 0 and 8 enable the controls
// for radial and disable them for quadratic. The stored autoRegen value is left as it is.
void KvLmUIGridParamsPage::autoRegenRule() {
    const bool on =
        (m_quadratic->isChecked() && m_working.firstCount == 0 && m_working.secondCount == 0) ||
        (m_radial->isChecked() && m_working.firstCount == 0);
    m_autoRegen->setEnabled(on);
    m_minAreaLabel->setEnabled(on);
    m_minArea->setEnabled(on);
}

// Tests run in order and the first failure picks the message, so one warning appears even when
// several rules are broken. Values come from the boxes, not from m_working: an automatic grid
// whose record holds points at the origin is judged by the step shown, such as (5, 0, 0).
bool KvLmUIGridParamsPage::validateInput() {
    const int first = m_firstCount->value(), second = m_secondCount->value();
    QString text, informative;
    if (m_radial->isChecked() && second == 0) {
        text = QStringLiteral("Second count can't be zero.");
        informative = QStringLiteral("Please change second value");
    } else if (m_radial->isChecked() &&
               (atOrigin(pointOf(m_firstPoint)) || atOrigin(pointOf(m_secondPoint)))) {
        text = QStringLiteral("First and second points can't be equal origin.");
        informative = QStringLiteral("Please change values");
    } else if ((m_quadratic->isChecked() && first == 0 && second != 0) ||
               (first != 0 && second == 0)) {
        // Quadratic counts of 0 and 4, or 3 and 0, end here, while 0 and 0 pass. A radial grid
        // with a zero second count was already caught by the first test.
        text = QStringLiteral("Both values must be zero or greater than zero.");
        informative = QStringLiteral("Please check the correctness of the data.");
    } else {
        return true;
    }
    KvLmUIPrompts::Message m;
    m.icon = QMessageBox::Warning;
    m.parent = this;
    m.text = text;
    m.informativeText = informative;
    m.buttons = QMessageBox::Ok;
    m.defaultButton = QMessageBox::Ok;
    KvLmUIPrompts::message(m);
    return false;
}

void KvLmUIGridParamsPage::okSl() {
    // The result is kept in a member, so it stays available after the slot returns, including when
    // a valid record brings no signal.
    m_lastCheckPassed = validateInput();
    if (!m_lastCheckPassed)
        return;
    if (!gridRecordsDiffer(m_working, m_committed))
        return;
    // The copy comes before the signal, so m_committed already holds the new values while
    // receivers run. It also means a second OK without further edits emits nothing.
    copyGridParams(m_committed, m_working);
    emit okBtnSg();
}

// Changes m_working alone. The defaults take effect only when okSl accepts them, and it compares
// them with the unchanged m_committed.
void KvLmUIGridParamsPage::resetSl() {
    // The stored fields as a first start reads them; the step of no grid yet.
    initGridParams(m_working);
    firstStartGridParams(m_working);
    updateControls();
}

void KvLmUIGridParamsPage::onOffOptions() {
    m_crossSize->setEnabled(m_crosses->isChecked());
    m_sizeLabel->setEnabled(m_crosses->isChecked());
}

// The minor colour button follows the check box together with the two divide boxes and their
// labels. Values are kept while disabled.
void KvLmUIGridParamsPage::minorOptOnOffSl() {
    const bool on = m_minorGrid->isChecked();
    // The list type is spelled out because the elements are of different widget classes, from
    // which a bare braced list could deduce no common type.
    for (QWidget* w : std::initializer_list<QWidget*>{m_xDivideLabel, m_xDivide, m_yDivideLabel,
                                                      m_yDivide, m_minor})
        w->setEnabled(on);
}

void KvLmUIGridParamsPage::majorClrSl() {
    pickColor(m_working.majorColor, m_major);
}

void KvLmUIGridParamsPage::minorClrSl() {
    pickColor(m_working.minorColor, m_minor);
}

// Both counts are stored before the rule runs, because autoRegenRule reads them from m_working and
// not from the boxes.
void KvLmUIGridParamsPage::cntCheckSl() {
    m_working.firstCount = m_firstCount->value();
    m_working.secondCount = m_secondCount->value();
    autoRegenRule();
}

void KvLmUIGridParamsPage::originSl() {
    m_working.origin = pointOf(m_origin);
}

// An edit to one coordinate also stores the other two as shown. On an automatic grid showing (5,
// 0, 0), changing X to 6 puts (6, 0, 0) in the record in place of the origin.
void KvLmUIGridParamsPage::fPointSl() {
    m_working.firstPoint = pointOf(m_firstPoint);
}

void KvLmUIGridParamsPage::sPointSl() {
    m_working.secondPoint = pointOf(m_secondPoint);
}

void KvLmUIGridParamsPage::minCellAreaSlot() {
    m_working.minCellArea = m_minArea->value();
}

void KvLmUIGridParamsPage::wrAutoRegenSl() {
    m_working.autoRegen = m_autoRegen->checkState() == Qt::Checked;
}

void KvLmUIGridParamsPage::wrTypeSl() {
    m_working.gridType = m_quadratic->isChecked() ? 0 : 1;
}

// The size box is usable for crosses alone, so its enabled state is refreshed along with the
// stored style.
void KvLmUIGridParamsPage::wrStyleSl() {
    m_working.gridStyle = m_lines->isChecked() ? 0 : 1;
    onOffOptions();
}

void KvLmUIGridParamsPage::wrCrossSize(int value) {
    // The narrowing cast loses nothing, as the box stops at 99.
    m_working.crossSize = uint8_t(value);
}

void KvLmUIGridParamsPage::wrMinorGrid() {
    m_working.minorGrid = m_minorGrid->checkState() == Qt::Checked;
    minorOptOnOffSl();
}

void KvLmUIGridParamsPage::wrMinorXDiv(int value) {
    m_working.xDivide = value;
}

void KvLmUIGridParamsPage::wrMinorYDiv(int value) {
    m_working.yDivide = value;
}
