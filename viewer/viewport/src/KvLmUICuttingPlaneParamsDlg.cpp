// KvLmUICuttingPlaneParamsDlg.
#include <ViewerViewport/KvLmUICuttingPlaneParamsDlg.h>

#include <ViewerViewport/KvLmUIBaseView.h>

#include <ViewerShellBase/KvLmUIPrompts.h>
#include <ViewerShellBase/KvViewerSettings.h>
#include <ViewerShellBase/KvViewerStaticData.h>

#include <LM_Orrery/KvLmGs.h>

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QColor qColorOf(uint32_t c) {
    return QColor(int(c & 0xff), int((c >> 8) & 0xff), int((c >> 16) & 0xff));
}

void paintSwatch(QPushButton* b, uint32_t c) {
    b->setStyleSheet(QStringLiteral("background-color: %1;").arg(qColorOf(c).name()));
}

/// A group of label and control rows.
QGroupBox* group(const QString& title, const std::vector<std::pair<QString, QWidget*>>& rows,
                 QWidget* parent) {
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

KvLmUICuttingPlaneParamsDlg::KvLmUICuttingPlaneParamsDlg(KvLmUIBaseView* view, QWidget* parent)
    : QDialog(parent)
    , m_view(view) {
    readCuttingPlaneFillParams(m_params);
    m_params.setPersistent(false);
    setObjectName(QStringLiteral("CuttingPlanesParamDlg"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    setWindowTitle(tr("Cutting plane options"));
    // The scene's values when the active view has planes, else the view's record.
    const CuttingPlaneFillParams& own = *m_view->cuttingPlaneFillParams();
    bool fill = own.fillingEnabled(), pattern = own.fillingPatternEnabled();
    uint32_t fillColor = own.fillingColor(), patternColor = own.fillingPatternColor();
    int32_t style = own.fillingPatternStyle();
    KvLmGsViewPtr active =
        m_view->activeViewId().isNull() ? KvLmGsViewPtr() : m_view->openActiveView();
    if (active && active->numCuttingPlanes() > 0) {
        active->getSectionFill(fill, fillColor);
        active->getSectionFillPattern(pattern, style, patternColor);
    }
    m_params.setFillingEnabled(fill);
    m_params.setFillingColor(fillColor);
    m_params.setFillingPatternEnabled(pattern);
    m_params.setFillingPatternStyle(style);
    m_params.setFillingPatternColor(patternColor);

    m_filling = new QCheckBox(this);
    m_filling->setChecked(fill);
    m_fillingColor = new QPushButton(this);
    paintSwatch(m_fillingColor, fillColor);
    m_alpha = new QLineEdit(QString::number(fillColor >> 24), this);
    m_alpha->setObjectName(QStringLiteral("TreeQLineEdit"));
    m_alpha->setValidator(new QIntValidator(0, 255, m_alpha));
    auto* alphaApply = new QPushButton(this);
    alphaApply->setFixedSize(20, 18);
    alphaApply->setIcon(QIcon(QStringLiteral(":/browserModel/apply.png")));
    auto* alphaRow = new QWidget(this);
    auto* alphaLayout = new QHBoxLayout(alphaRow);
    alphaLayout->setContentsMargins(0, 0, 0, 0);
    alphaLayout->setSpacing(0);
    alphaLayout->addWidget(m_alpha);
    alphaLayout->addWidget(alphaApply);
    auto* fillGroup = group(tr("Cutting plane filling"),
                            {{tr("Filling enabled"), m_filling},
                             {tr("Filling color"), m_fillingColor},
                             {tr("Alpha"), alphaRow}},
                            this);

    m_pattern = new QCheckBox(this);
    m_pattern->setChecked(pattern);
    m_patternStyle = new QComboBox(this);
    m_patternStyle->setObjectName(QStringLiteral("TreeQComboBox"));
    m_patternStyle->addItems(hatchNameList());
    m_patternStyle->setCurrentIndex(style);
    m_patternColor = new QPushButton(this);
    paintSwatch(m_patternColor, patternColor);
    m_patternGroup = group(tr("Cutting plane filling pattern"),
                           {{tr("Filling pattern enabled"), m_pattern},
                            {tr("Filling pattern style"), m_patternStyle},
                            {tr("Filling pattern color"), m_patternColor}},
                           this);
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

    connect(m_filling, &QCheckBox::stateChanged, this, &KvLmUICuttingPlaneParamsDlg::fillingEnable);
    connect(m_fillingColor, &QPushButton::clicked, this,
            &KvLmUICuttingPlaneParamsDlg::chooseFillingColor);
    connect(alphaApply, &QPushButton::clicked, this, &KvLmUICuttingPlaneParamsDlg::alphaEdited);
    connect(m_alpha, &QLineEdit::returnPressed, alphaApply, &QPushButton::click);
    connect(m_pattern, &QCheckBox::stateChanged, this,
            &KvLmUICuttingPlaneParamsDlg::fillingPatternEnable);
    connect(m_patternStyle, QOverload<const QString&>::of(&QComboBox::activated), this,
            &KvLmUICuttingPlaneParamsDlg::fillingPatternStyleSl);
    connect(m_patternColor, &QPushButton::clicked, this,
            &KvLmUICuttingPlaneParamsDlg::choosePatternColor);
    connect(apply, &QPushButton::clicked, this, &KvLmUICuttingPlaneParamsDlg::onApplyBtn);
    connect(ok, &QPushButton::clicked, this, &KvLmUICuttingPlaneParamsDlg::onOkBtn);
    connect(close, &QPushButton::clicked, this, &KvLmUICuttingPlaneParamsDlg::onCancelBtn);
}

KvLmUICuttingPlaneParamsDlg::~KvLmUICuttingPlaneParamsDlg() = default;

void KvLmUICuttingPlaneParamsDlg::fillingEnable(int state) {
    m_params.setFillingEnabled(state == Qt::Checked);
    m_patternGroup->setEnabled(state == Qt::Checked);
    if (state != Qt::Checked)
        return;
    bool ok = false;
    const int skip = openViewerSettings()
                         ->value(QStringLiteral("settings/donshowdlgs/CuttingPlaneFill"), 0)
                         .toInt(&ok);
    if (ok && skip != 0)
        return;
    KvLmUIPrompts::Message m;
    m.icon = QMessageBox::Information;
    m.parent = m_view;
    m.title = tr("Cutting plane: Filling");
    m.text =
        tr("For working of this feature an option 'Back-face culling' at the 'Options/General' "
           "\npage should be switched on. Also, in the presence of incorrect geometry "
           "\n(non waterproof objects or incorrectly oriented faces), artifacts may occur.");
    KvLmUIPrompts::message(m);
}

void KvLmUICuttingPlaneParamsDlg::chooseFillingColor() {
    const QColor c = KvLmUIPrompts::current().getColor(qColorOf(m_params.fillingColor()), this,
                                                       tr("Filling color"));
    if (!c.isValid())
        return;
    m_params.setFillingColor((m_params.fillingColor() & 0xff000000u) | uint32_t(c.blue()) << 16 |
                             uint32_t(c.green()) << 8 | uint32_t(c.red()));
    paintSwatch(m_fillingColor, m_params.fillingColor());
}

void KvLmUICuttingPlaneParamsDlg::choosePatternColor() {
    const QColor c = KvLmUIPrompts::current().getColor(qColorOf(m_params.fillingPatternColor()),
                                                       this, tr("Filling pattern color"));
    if (!c.isValid())
        return;
    m_params.setFillingPatternColor(uint32_t(c.blue()) << 16 | uint32_t(c.green()) << 8 |
                                    uint32_t(c.red()));
    paintSwatch(m_patternColor, m_params.fillingPatternColor());
}

void KvLmUICuttingPlaneParamsDlg::alphaEdited() {
    const uint32_t value = uint32_t(m_alpha->text().toInt()) & 0xffu;
    m_params.setFillingColor(value << 24 | (m_params.fillingColor() & 0xffffffu));
}

void KvLmUICuttingPlaneParamsDlg::fillingPatternEnable(int state) {
    m_params.setFillingPatternEnabled(state == Qt::Checked);
}

void KvLmUICuttingPlaneParamsDlg::fillingPatternStyleSl(const QString& text) {
    m_params.setFillingPatternStyle(int32_t(hatchNameList().indexOf(text)));
}

void KvLmUICuttingPlaneParamsDlg::pushToScene(const CuttingPlaneFillParams& from) {
    KvLmGsViewPtr view =
        m_view->activeViewId().isNull() ? KvLmGsViewPtr() : m_view->openActiveView();
    if (!view)
        return;
    bool on = false;
    uint32_t color = 0;
    view->getSectionFill(on, color);
    if (on != from.fillingEnabled() || color != from.fillingColor())
        view->setSectionFill(from.fillingEnabled(), from.fillingColor());
    bool pattern = false;
    int32_t style = 1;
    uint32_t patternColor = 0;
    view->getSectionFillPattern(pattern, style, patternColor);
    if (pattern != from.fillingPatternEnabled() || style != from.fillingPatternStyle() ||
        patternColor != from.fillingPatternColor())
        m_view->applyCuttingPlaneFillPattern(
            from.fillingPatternEnabled(), from.fillingPatternStyle(), from.fillingPatternColor());
}

void KvLmUICuttingPlaneParamsDlg::onApplyBtn() {
    pushToScene(m_params);
    if (m_params.fillingEnabled())
        m_view->checkSectionFillGeometry();
    if (!m_view->deviceId().isNull())
        if (KvLmGsDevicePtr d = m_view->deviceId().openObject(1))
            d->invalidate();
    m_view->update();
}

void KvLmUICuttingPlaneParamsDlg::onOkBtn() {
    onApplyBtn();
    if (!m_view->activeViewId().isNull()) {
        CuttingPlaneFillParams* own = m_view->cuttingPlaneFillParams();
        own->setFillingEnabled(m_params.fillingEnabled());
        own->setFillingColor(m_params.fillingColor());
        own->setFillingPatternEnabled(m_params.fillingPatternEnabled());
        own->setFillingPatternStyle(m_params.fillingPatternStyle());
        own->setFillingPatternColor(m_params.fillingPatternColor());
    }
    accept();
}

void KvLmUICuttingPlaneParamsDlg::onCancelBtn() {
    if (!m_view->activeViewId().isNull()) {
        pushToScene(*m_view->cuttingPlaneFillParams());
        if (!m_view->deviceId().isNull())
            if (KvLmGsDevicePtr d = m_view->deviceId().openObject(1))
                d->invalidate();
    }
    reject();
}
