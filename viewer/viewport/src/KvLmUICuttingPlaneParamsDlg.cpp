// KvLmUICuttingPlaneParamsDlg.
#include <ViewerViewport/KvLmUICuttingPlaneParamsDlg.h>

#include <ViewerViewport/KvLmUIBaseView.h>

#include <ViewerBrowsers/KvLmUIColorComboBox.h>
#include <ViewerDialogs/KvLmUIApplyButton.h>
#include <ViewerShellBase/KvLmUIGuard.h>
#include <ViewerShellBase/KvLmUIPrompts.h>
#include <ViewerShellBase/KvViewerSettings.h>
#include <ViewerShellBase/KvViewerStaticData.h>

#include <LM_Orrery/KvLmGs.h>

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Red in the low byte, then green, then blue.
KvLmColorDef colorDefOf(uint32_t c) {
    // The top byte, where the fill colour carries its alpha, is ignored: 0x800080FF gives (255,
    // 128, 0).
    return KvLmColorDef(uint8_t(c & 0xff), uint8_t((c >> 8) & 0xff), uint8_t((c >> 16) & 0xff));
}

// The inverse of colorDefOf() except for the top byte, which comes out as zero; a caller that
// needs alpha has to add it.
uint32_t packedRgbOf(const KvLmColorDef& color) {
    uint8_t r = 0, g = 0, b = 0;
    color.getColor(r, g, b);
    return uint32_t(b) << 16 | uint32_t(g) << 8 | uint32_t(r);
}

// The popup at least as wide as its widest item.
void widenPopup(QComboBox* combo) {
    // Measured with the popup's own font, which can differ from that of the closed combo box.
    const QFontMetrics metrics(combo->view()->font());
    int widest = 0;
    for (int i = 0; i < combo->count(); ++i)
        widest = std::max(widest, metrics.horizontalAdvance(combo->itemText(i)));
    // The frame counts on both sides, and 20 pixels are spare. An empty combo box gets just these.
    combo->view()->setMinimumWidth(widest + 2 * combo->view()->frameWidth() + 20);
}

/// A group of label and control rows.
QGroupBox* group(const QString& title, const std::vector<std::pair<QString, QWidget*>>& rows,
                 QWidget* parent) {
    // Labels and controls sit in two separate columns. They line up by order only, so each pass of
    // the loop must add exactly one widget to both.
    auto* box = new QGroupBox(title, parent);
    auto* labels = new QVBoxLayout;
    auto* controls = new QVBoxLayout;
    for (const auto& [label, control] : rows) {
        labels->addWidget(new QLabel(label, box));
        controls->addWidget(control);
    }
    auto* row = new QHBoxLayout(box);
    row->addLayout(labels);
    row->addLayout(controls);
    return box;
}

} // namespace

// Edits are collected in m_params, a working copy. Apply sends the copy to the scene, Ok also
// stores it in the view's record, and closing any other way sends the record back to the scene.
// The view is used at once and must not be null.
KvLmUICuttingPlaneParamsDlg::KvLmUICuttingPlaneParamsDlg(KvLmUIBaseView* view, QWidget* parent)
    : QDialog(parent)
    , m_view(view) {
    readCuttingPlaneFillParams(m_params);
    // Done before any of the setters below run, so the edits go to a copy marked as not
    // persistent.
    m_params.setPersistent(false);
    setObjectName(QStringLiteral("CuttingPlanesParamDlg"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    setWindowTitle(tr("Cutting plane options"));
    setStyleSheet(QStringLiteral(
        "QGroupBox{ font-weight: bold; } QGroupBox::title{ color: rgb(40, 53, 142); }"));
    // The scene's values when the active view has planes, else the view's record.
    const CuttingPlaneFillParams& own = *m_view->cuttingPlaneFillParams();
    // These start from the record, so the controls have usable values even when the guarded read
    // below finds no view or no planes.
    bool fill = own.fillingEnabled(), pattern = own.fillingPatternEnabled();
    uint32_t fillColor = own.fillingColor(), patternColor = own.fillingPatternColor();
    int32_t style = own.fillingPatternStyle();
    runGuarded(m_view, [&] {
        KvLmGsViewPtr active =
            m_view->activeViewId().isNull() ? KvLmGsViewPtr() : m_view->openActiveView();
        if (active && active->numCuttingPlanes() > 0) {
            active->getSectionFill(fill, fillColor);
            active->getSectionFillPattern(pattern, style, patternColor);
        }
    });
    // The copy gets the same values the controls are about to show, so Apply without an edit sends
    // what the user sees.
    m_params.setFillingEnabled(fill);
    m_params.setFillingColor(fillColor);
    m_params.setFillingPatternEnabled(pattern);
    m_params.setFillingPatternStyle(style);
    m_params.setFillingPatternColor(patternColor);

    const KvLmGsDeviceId device = m_view->deviceId();
    m_filling = new QCheckBox(this);
    m_filling->setChecked(fill);
    m_fillingColor = new KvLmUIColorComboBox(device, colorDefOf(fillColor), false, this);
    m_fillingColor->setObjectName(QStringLiteral("TreeQComboBox"));
    // The colour box shows only RGB; alpha is edited here as a number from the top byte.
    // 0x800080FF shows 128.
    m_alpha = new QLineEdit(QString::number(fillColor >> 24), this);
    m_alpha->setObjectName(QStringLiteral("TreeQLineEdit"));
    m_alpha->setValidator(new QIntValidator(0, 255, m_alpha));
    m_alpha->setCursorPosition(0);
    m_alpha->setStyleSheet(QStringLiteral("background-color: white;"));
    // The edit and its button share one widget because group() takes a single control per row.
    auto* alphaRow = new QWidget(this);
    m_alphaButton = new KvLmUIApplyButton(m_alpha, alphaRow);
    m_alphaButton->setFixedSize(20, 18);
    auto* alphaLayout = new QHBoxLayout(alphaRow);
    alphaLayout->setContentsMargins(0, 0, 0, 0);
    alphaLayout->setSpacing(0);
    alphaLayout->addWidget(m_alpha);
    alphaLayout->addWidget(m_alphaButton);
    auto* fillGroup = group(tr("Cutting plane filling"),
                            {{tr("Filling enabled"), m_filling},
                             {tr("Filling color"), m_fillingColor},
                             {tr("Alpha"), alphaRow}},
                            this);

    m_pattern = new QCheckBox(this);
    m_pattern->setChecked(pattern);
    m_patternStyle = new QComboBox(this);
    m_patternStyle->setObjectName(QStringLiteral("TreeQComboBox"));
    m_patternStyle->setStyleSheet(QStringLiteral("QComboBox{background: white;}"));
    m_patternStyle->addItems(hatchNameList());
    m_patternStyle->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    widenPopup(m_patternStyle);
    // The style number doubles as the row in the hatch name list, and fillingPatternStyleSl()
    // relies on the same order to turn a name back into a number.
    m_patternStyle->setCurrentIndex(style);
    m_patternColor = new KvLmUIColorComboBox(device, colorDefOf(patternColor), false, this);
    m_patternColor->setObjectName(QStringLiteral("TreeQComboBox"));
    m_patternGroup = group(tr("Cutting plane filling pattern"),
                           {{tr("Filling pattern enabled"), m_pattern},
                            {tr("Filling pattern style"), m_patternStyle},
                            {tr("Filling pattern color"), m_patternColor}},
                           this);
    // Pattern controls are usable only while filling is on; fillingEnable() keeps up the same rule
    // afterwards.
    m_patternGroup->setEnabled(fill);

    auto* apply = new QPushButton(tr("Apply"), this);
    apply->setObjectName(QStringLiteral("CommonParamsApplyBtn"));
    auto* ok = new QPushButton(tr("Ok"), this);
    ok->setObjectName(QStringLiteral("CommonParamsOkBtn"));
    auto* close = new QPushButton(tr("Close"), this);
    close->setObjectName(QStringLiteral("CommonParamsOkBtn"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(close);
    buttons->addWidget(apply);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(fillGroup);
    layout->addWidget(m_patternGroup);
    layout->addLayout(buttons);

    // Connected only after the initial values are set. Otherwise checking the filling box above
    // would already run fillingEnable() and could show its message while the dialog is being
    // built.
    connect(m_filling, &QCheckBox::stateChanged, this, &KvLmUICuttingPlaneParamsDlg::fillingEnable);
    connect(m_fillingColor, QOverload<KvLmColorDef>::of(&KvLmUIColorComboBox::colorChanged), this,
            &KvLmUICuttingPlaneParamsDlg::cuttingPlaneColor);
    connect(m_alphaButton, &QPushButton::clicked, this, &KvLmUICuttingPlaneParamsDlg::alphaEdited);
    // Return in the edit is the button's click.
    connect(m_alpha, &QLineEdit::returnPressed, this, [this] { emit m_alphaButton->clicked(); });
    connect(m_pattern, &QCheckBox::stateChanged, this,
            &KvLmUICuttingPlaneParamsDlg::fillingPatternEnable);
    // textActivated comes only from a choice made by the user, not from setCurrentIndex() in code.
    connect(m_patternStyle, &QComboBox::textActivated, this,
            &KvLmUICuttingPlaneParamsDlg::fillingPatternStyleSl);
    connect(m_patternColor, QOverload<KvLmColorDef>::of(&KvLmUIColorComboBox::colorChanged), this,
            &KvLmUICuttingPlaneParamsDlg::cuttingPlanePatternColor);
    connect(apply, &QPushButton::clicked, this, &KvLmUICuttingPlaneParamsDlg::onApplyBtn);
    connect(ok, &QPushButton::clicked, this, &KvLmUICuttingPlaneParamsDlg::onOkBtn);
    connect(close, &QPushButton::clicked, this, &KvLmUICuttingPlaneParamsDlg::onCancelBtn);
}

KvLmUICuttingPlaneParamsDlg::~KvLmUICuttingPlaneParamsDlg() = default;

void KvLmUICuttingPlaneParamsDlg::fillingEnable(int state) {
    // Stored before the early returns, so switching off is recorded as well as switching on.
    m_params.setFillingEnabled(state == Qt::Checked);
    m_patternGroup->setEnabled(state == Qt::Checked);
    if (state != Qt::Checked)
        return;
    bool ok = false;
    // A missing or non-numeric setting leaves ok false, and the message is shown. Only a readable
    // non-zero number suppresses it.
    const int skip =
        openViewerSettings()->value(KvSetting::kDonshowdlgsCuttingPlaneFill).toInt(&ok);
    if (ok && skip != 0)
        return;
    KvLmUIPrompts::Message m;
    m.icon = QMessageBox::Information;
    m.parent = this; // over the dialog whose check box asked for it
    m.title = tr("Cutting plane: Filling");
    m.text =
        tr("For working of this feature an option 'Back-face culling' at the 'Options/General' "
           "\npage should be switched on. Also, in the presence of incorrect geometry "
           "\n(non waterproof objects or incorrectly oriented faces), artifacts may occur.");
    KvLmUIPrompts::message(m);
}

void KvLmUICuttingPlaneParamsDlg::cuttingPlaneColor(const KvLmColorDef& color) {
    // Keeps the alpha byte and replaces the rest: 0x800080FF with magenta chosen becomes
    // 0x80FF00FF.
    m_params.setFillingColor((m_params.fillingColor() & 0xff000000u) | packedRgbOf(color));
}

void KvLmUICuttingPlaneParamsDlg::cuttingPlanePatternColor(const KvLmColorDef& color) {
    // Unlike the fill colour, the pattern colour is stored with a zero top byte, as the dialog has
    // no alpha control for it.
    m_params.setFillingPatternColor(packedRgbOf(color));
}

void KvLmUICuttingPlaneParamsDlg::alphaEdited() {
    // The alpha button's bound edit (the slot also runs without a sender).
    const uint32_t value = uint32_t(KvLmUIApplyButton::boundIntValue(m_alphaButton)) & 0xffu;
    // Replaces only the top byte: alpha 64 turns 0x800080FF into 0x400080FF. The mask above keeps
    // the low eight bits of the number, so 300 would count as 44.
    m_params.setFillingColor(value << 24 | (m_params.fillingColor() & 0xffffffu));
}

void KvLmUICuttingPlaneParamsDlg::fillingPatternEnable(int state) {
    m_params.setFillingPatternEnabled(state == Qt::Checked);
}

void KvLmUICuttingPlaneParamsDlg::fillingPatternStyleSl(const QString& text) {
    // indexOf() would give -1 for an unknown name, but the text comes from a combo box filled from
    // this same list.
    m_params.setFillingPatternStyle(int32_t(hatchNameList().indexOf(text)));
}

// Writes only what differs from the scene's present state. It serves both ways: with the working
// copy for Apply and with the view's record for a restore. Without an active view it does nothing.
void KvLmUICuttingPlaneParamsDlg::pushToScene(const CuttingPlaneFillParams& from) {
    KvLmGsViewPtr view =
        m_view->activeViewId().isNull() ? KvLmGsViewPtr() : m_view->openActiveView();
    if (!view)
        return;
    bool on = false;
    uint32_t color = 0;
    view->getSectionFill(on, color);
    // The whole packed value is compared, so a change of alpha alone is sent too.
    if (on != from.fillingEnabled() || color != from.fillingColor())
        view->setSectionFill(from.fillingEnabled(), from.fillingColor());
    bool pattern = false;
    int32_t style = 1;
    uint32_t patternColor = 0;
    view->getSectionFillPattern(pattern, style, patternColor);
    // One difference among the three is enough to send all of them together, through the view
    // widget rather than the scene view.
    if (pattern != from.fillingPatternEnabled() || style != from.fillingPatternStyle() ||
        patternColor != from.fillingPatternColor())
        m_view->applyCuttingPlaneFillPattern(
            from.fillingPatternEnabled(), from.fillingPatternStyle(), from.fillingPatternColor());
}

// Changes the scene but not the view's record, so closing the dialog after Apply still brings the
// recorded values back.
void KvLmUICuttingPlaneParamsDlg::onApplyBtn() {
    runGuarded(m_view, [&] {
        pushToScene(m_params);
        // Checked after the push, and only when filling is on.
        if (m_params.fillingEnabled())
            m_view->checkSectionFillGeometry();
        if (!m_view->deviceId().isNull())
            if (KvLmGsDevicePtr d = m_view->deviceId().openObject(1))
                d->invalidate();
    });
    m_view->update();
}

void KvLmUICuttingPlaneParamsDlg::onOkBtn() {
    // Ok first does all that Apply does; what it adds is storing the values.
    onApplyBtn();
    if (!m_view->activeViewId().isNull()) {
        // This record is what restoreScene() pushes and what the next dialog starts from when the
        // scene has no planes.
        CuttingPlaneFillParams* own = m_view->cuttingPlaneFillParams();
        own->setFillingEnabled(m_params.fillingEnabled());
        own->setFillingColor(m_params.fillingColor());
        own->setFillingPatternEnabled(m_params.fillingPatternEnabled());
        own->setFillingPatternStyle(m_params.fillingPatternStyle());
        own->setFillingPatternColor(m_params.fillingPatternColor());
    }
    // Ok keeps what it stored: nothing to restore.
    m_restored = true;
    accept();
}

// Sends the view's record back to the scene, at most once per dialog and never after Ok.
void KvLmUICuttingPlaneParamsDlg::restoreScene() {
    if (m_restored)
        return;
    // Set before the work starts, so a repeated reject() does not push the values a second time.
    m_restored = true;
    if (m_view->activeViewId().isNull())
        return;
    runGuarded(m_view, [&] {
        pushToScene(*m_view->cuttingPlaneFillParams());
        if (!m_view->deviceId().isNull())
            if (KvLmGsDevicePtr d = m_view->deviceId().openObject(1))
                d->invalidate();
    });
}

void KvLmUICuttingPlaneParamsDlg::onCancelBtn() {
    // Goes through the override below, so the button restores the scene just as Esc does.
    reject();
}

void KvLmUICuttingPlaneParamsDlg::reject() {
    // Close, Esc and the window's close button all restore the scene view first.
    restoreScene();
    // The base call comes last, so the scene is already restored when the dialog closes and
    // reports its result.
    QDialog::reject();
}
