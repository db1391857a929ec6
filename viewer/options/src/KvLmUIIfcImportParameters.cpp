// The IFC import options form and its modeler pages.
#include <ViewerOptions/KvLmUIImportForms.h>

#include "KvLmUIFormTable.h"

#include <ViewerShellBase/KvLmUIPrompts.h>
#include <ViewerShellBase/KvViewerSettings.h>

#include <LM_Orrery/KvLmImportParams.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleValidator>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {
using Table = KvLmUIFormTable;

// Shows the IFC import options and moves them between the widgets, the parameter object m_params
// and the viewer settings. The form's constructor builds the widgets, has updateParams load the
// values, and then connects the signals. Some choices, such as modeler, thread count and logging,
// reach m_params at once; applyParams later writes to the settings. Each modeler has a page in a
// stack, and only the first page carries fields, which hold their last acceptable values between
// reads. Tables of rows tie setting keys to labels, members and accessors.
QColor colourOf(uint32_t v) {
    return QColor(int(v & 0xFF), int((v >> 8) & 0xFF), int((v >> 16) & 0xFF));
}

// Also used for the 16-bit counts, which convert to double exactly, so a difference of 1 is always
// seen. A NaN on either side gives false, which is one reason callers test deviations with
// isfinite first.
bool differs(double a, double b) {
    return std::fabs(a - b) > 1e-10;
}

QLineEdit* pageEdit(const QString& text, QValidator* validator, QWidget* owner) {
    auto* e = new QLineEdit(text, owner);
    e->setObjectName(QStringLiteral("IfcDeviationLineEdit"));
    e->setFixedWidth(60);
    // setValidator does not take ownership, so the edit is made the parent and the validator is
    // deleted with it. Callers can therefore pass one created without a parent.
    validator->setParent(e);
    e->setValidator(validator);
    return e;
}

// An edit's integer when its validator accepts the text.
bool acceptedInt(const QLineEdit* e, uint16_t& value) {
    // validate() takes its text by non-const reference, so it works on a local copy. An empty edit
    // is only Intermediate and is refused, and `value` then keeps what it had.
    QString text = e->text();
    int pos = 0;
    if (e->validator() && e->validator()->validate(text, pos) != QValidator::Acceptable)
        return false;
    bool ok = false;
    // A second check is needed because the validator judges text by its locale, while toUInt reads
    // it by C locale rules.
    const uint v = text.toUInt(&ok, 10);
    if (!ok || v > 65535)
        return false;
    value = uint16_t(v);
    return true;
}
} // namespace

// The empty bodies serve the pages without fields, so the form can call whichever page is current
// without asking which modeler it belongs to.
void KvLmUIIfcParameters::getParams(KvLmIfcImportParams&) {}
void KvLmUIIfcParameters::applyParams(KvLmIfcImportParams&, KvViewerSettingsStore&) {}
void KvLmUIIfcParameters::showParams(const KvLmIfcImportParams&) {}

KvLmUIIfcFMParameters::KvLmUIIfcFMParameters(QWidget* parent)
    : KvLmUIIfcParameters(parent) {
    auto* deviation = new QDoubleValidator();
    // The C locale fixes the dot as decimal separator on every system, and standard notation
    // refuses exponents such as 1e-3.
    deviation->setLocale(QLocale::c());
    deviation->setNotation(QDoubleValidator::StandardNotation);
    // The texts given here are starting values only; the form's updateParams calls showParams on
    // this page, which replaces them.
    m_max = pageEdit(QStringLiteral("128"), new QIntValidator(0, 65535), this);
    m_min = pageEdit(QStringLiteral("8"), new QIntValidator(0, 65535), this);
    m_deviation = pageEdit(QStringLiteral("0.5"), deviation, this);
    // The accessible names repeat the visible captions, and options() lists the same three texts.
    m_max->setAccessibleName(QStringLiteral("Max per circle:"));
    m_min->setAccessibleName(QStringLiteral("Min per circle:"));
    m_deviation->setAccessibleName(QStringLiteral("Deviation:"));
    auto* grid = new QGridLayout(this);
    grid->setAlignment(Qt::AlignTop);
    grid->addWidget(new QLabel(QStringLiteral("Deviation:"), this), 0, 0);
    grid->addWidget(m_deviation, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("Max per circle:"), this), 1, 0);
    grid->addWidget(m_max, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("Min per circle:"), this), 2, 0);
    grid->addWidget(m_min, 2, 1);
}

// The held members are the fallback for later reads: when an edit's text is not acceptable,
// takeEdits leaves the value stored here.
void KvLmUIIfcFMParameters::showParams(const KvLmIfcImportParams& params) {
    m_heldDeviation = params.getDeviation();
    m_heldMin = params.getMinPerCircle();
    m_heldMax = params.getMaxPerCircle();
    m_deviation->setText(KvLmUIImportParameters::numberText(m_heldDeviation));
    m_min->setText(QString::number(m_heldMin));
    m_max->setText(QString::number(m_heldMax));
}

// Each field is judged on its own, so one bad entry does not block the others. With 8 held and the
// minimum edit left empty, 8 stays; typing 12 replaces it.
void KvLmUIIfcFMParameters::takeEdits() {
    double d = 0;
    if (kvAcceptedNumber(m_deviation, d) && std::isfinite(d))
        m_heldDeviation = d;
    acceptedInt(m_min, m_heldMin);
    acceptedInt(m_max, m_heldMax);
}

void KvLmUIIfcFMParameters::applyParams(KvLmIfcImportParams& params,
                                        KvViewerSettingsStore& settings) {
    // The edits must be read first, since the comparisons below work on the held values and not on
    // the texts.
    takeEdits();
    // A value goes to the object and the settings together, and only if it differs from the
    // object's. A field the user never touched thus writes no setting.
    if (differs(m_heldDeviation, params.getDeviation())) {
        params.setDeviation(m_heldDeviation);
        settings.setValue(KvSetting::kImportIfcDeviation, m_heldDeviation);
    }
    if (differs(m_heldMin, params.getMinPerCircle())) {
        params.setMinPerCircle(m_heldMin);
        settings.setValue(KvSetting::kImportIfcMinpercircle, int(m_heldMin));
    }
    if (differs(m_heldMax, params.getMaxPerCircle())) {
        params.setMaxPerCircle(m_heldMax);
        settings.setValue(KvSetting::kImportIfcMaxpercircle, int(m_heldMax));
    }
}

// The same transfer as applyParams but without the settings, for the moment the dialog is
// accepted.
void KvLmUIIfcFMParameters::getParams(KvLmIfcImportParams& params) {
    takeEdits();
    if (differs(m_heldDeviation, params.getDeviation()))
        params.setDeviation(m_heldDeviation);
    if (m_heldMin != params.getMinPerCircle())
        params.setMinPerCircle(m_heldMin);
    if (m_heldMax != params.getMaxPerCircle())
        params.setMaxPerCircle(m_heldMax);
}

// Being nested, the struct may name members of the form that are not public. Each row joins a
// setting key and label to a member and its setter, so that load, store and options() work from
// one description.
struct KvLmUIIfcImportParameters::Rows
    : KvLmUIRowTypes<KvLmUIIfcImportParameters, KvLmIfcImportParams> {
    // Both colours default to the parameter object's own.
    static inline const Colour colour{S::kImportIfcDefaultColor, "Default entity color",
                                      &D::m_colourValue,         &D::setColourValue,
                                      &P::getDefaultColor,       &P::setDefaultColor};
    static inline const Colour background{S::kImportIfcBgcolor, "Background color",
                                          &D::m_bgColour,       &D::setBackgroundColour,
                                          &P::getBGColor,       &P::setBGColor};
    // The null entry means that row has no slot of its own; the other three name the slot that
    // passes the switch on to m_params.
    static inline const KvLmUISwitchRow<D> switches[] = {
        {S::kImportIfcDontshow, "Don't show this dialog again", &D::m_dontShow, nullptr, true},
        {S::kImportIfcUsecustombg, "Use custom background color", &D::m_useCustomBg,
         &D::enableBgColor},
        {S::kImportIfcUsemultithreading, "Multi-threaded Loading", &D::m_multithreading,
         &D::enableMultithreading},
        {S::kImportIfcIsLogOn, "Enable logging", &D::m_logging, &D::enableLogging},
    };
};

KvLmUIIfcImportParameters::KvLmUIIfcImportParameters(KvLmIfcImportParams& params,
                                                     bool modelHubOptions, bool hideExtraRows,
                                                     QWidget* parent)
    : KvLmUIImportParameters(parent)
    , m_params(params) {
    keepParams(params, modelHubOptions, nullptr);
    m_topSeparator = new QFrame(this);
    m_topSeparator->setObjectName(QStringLiteral("IfcImportParamsSeparator"));
    m_topSeparator->setFrameShape(QFrame::HLine);
    m_top = new QVBoxLayout();
    // Has no parent yet; the scroll area takes ownership in setWidget below.
    m_pages = new QStackedWidget();
    m_bgLabel = new QLabel(QStringLiteral("Background color"), this);
    m_bgButton = new QPushButton(QString(), this);
    m_bgButton->setFixedWidth(m_buttonWidth);
    m_useCustomBg = new QCheckBox(QStringLiteral("Use custom background color"), this);
    m_multithreading = new QCheckBox(QStringLiteral("Multi-threaded Loading"), this);
    m_threads = new QComboBox(this);
    // The entries start at 2, so the index is the thread count minus 2. updateParams, applyParams
    // and threadsCountChanged rely on this offset, and a new entry must keep the sequence
    // unbroken.
    m_threads->addItems({QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("4"),
                         QStringLiteral("5"), QStringLiteral("6")});
    m_scroll = new QScrollArea(this);
    m_logging = new QCheckBox(QStringLiteral("Enable logging"), this);
    m_facet = new QRadioButton(QStringLiteral("Kestrel Facet Modeler"), this);
    m_spatial = new QRadioButton(QStringLiteral("Spatial ACIS"), this);
    m_brep = new QRadioButton(QStringLiteral("Kestrel Brep Modeler"), this);
    // Created only with model hub options. Elsewhere the pointer itself is tested to tell whether
    // the option exists.
    if (modelHubOptions)
        m_mhbCache = new QCheckBox(QStringLiteral("MHB: cache properties"), this);

    auto* chooser = new QGroupBox(QStringLiteral("Choose Modeler"), this);
    auto* radios = new QVBoxLayout(chooser);
    radios->addWidget(m_facet);
    radios->addWidget(m_brep);
    radios->addWidget(m_spatial);
    // The page order is facet, Brep, ACIS, as in the radio buttons, but the modeler types are 0, 2
    // and 1. The facet page must stay at index 0, because updateParams shows the values on
    // widget(0).
    m_pages->addWidget(new KvLmUIIfcFMParameters(m_pages));
    m_pages->addWidget(new KvLmUIIfcParameters(m_pages));
    m_pages->addWidget(new KvLmUIIfcParameters(m_pages));
    m_pages->setCurrentIndex(0);
    m_scroll->setWidget(m_pages);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_scroll->setFrameShape(QFrame::NoFrame);
    auto* modelerRow = new QHBoxLayout();
    modelerRow->addWidget(chooser, 1);
    modelerRow->addWidget(m_scroll, 0);
    m_top->addLayout(modelerRow, 1);
    m_top->addWidget(m_topSeparator);

    auto* left = new QVBoxLayout();
    left->addWidget(m_useCustomBg);
    if (m_mhbCache)
        left->addWidget(m_mhbCache);
    left->addWidget(m_logging);
    if (!hideExtraRows)
        addVectorizationPage(left, 9, false);
    left->addWidget(m_multithreading);
    auto* threadsGrid = new QGridLayout();
    threadsGrid->addWidget(new QLabel(QStringLiteral("Threads Number:"), this), 0, 0);
    threadsGrid->addWidget(m_threads, 0, 1, Qt::AlignLeft);
    left->addLayout(threadsGrid);
    // Measured after the entries are added, since the size hint depends on them. A hint of 50
    // pixels gives a maximum of 60.
    m_threads->setMaximumWidth(int(1.2 * m_threads->minimumSizeHint().width()));
    auto* right = new QVBoxLayout();
    auto* bg = new QVBoxLayout();
    bg->addWidget(m_bgLabel, 0, Qt::AlignRight);
    bg->addWidget(m_bgButton, 0, Qt::AlignRight);
    auto* def = new QVBoxLayout();
    // The colour label and button are not created in this constructor, only captioned and placed.
    m_colourLabel->setText(QStringLiteral("Default entity color"));
    def->addWidget(m_colourLabel, 0, Qt::AlignRight);
    def->addWidget(m_colourButton, 0, Qt::AlignRight);
    right->addLayout(bg);
    right->addLayout(def);
    auto* columns = new QHBoxLayout();
    columns->addLayout(left);
    columns->addLayout(right);
    m_top->addLayout(columns);

    auto* outer = new QVBoxLayout(this);
    outer->addLayout(m_top);
    outer->addStretch();
    auto* bottomLine = new QFrame(this);
    bottomLine->setObjectName(QStringLiteral("IfcImportParamsSeparator"));
    bottomLine->setFrameShape(QFrame::HLine);
    outer->addWidget(bottomLine);
    // Runs before the connect calls below, so putting loaded values on the widgets does not
    // trigger those slots through signals.
    updateParams();
    outer->addWidget(m_buttonBox);
    // Hidden but still a row in Rows::switches, so it stays part of what is loaded and stored.
    m_dontShow->hide();
    m_separator->hide();
    setWindowTitle(QStringLiteral("IFC import parameters"));

    // clicked is emitted for user action and not for setChecked, unlike the stateChanged used for
    // the logging box. A programmatic change to this box must therefore call enableBgColor itself.
    connect(m_useCustomBg, &QCheckBox::clicked, this, &KvLmUIIfcImportParameters::enableBgColor);
    if (m_mhbCache)
        connect(m_mhbCache, &QCheckBox::stateChanged, this,
                &KvLmUIImportParameters::enableMhbCacheProperties);
    connect(m_logging, &QCheckBox::stateChanged, this, &KvLmUIIfcImportParameters::enableLogging);
    connect(m_multithreading, &QCheckBox::clicked, this,
            &KvLmUIIfcImportParameters::enableMultithreading);
    // activated reports choices by the user, so setCurrentIndex in updateParams does not write the
    // thread count to m_params.
    connect(m_threads, QOverload<int>::of(&QComboBox::activated), this,
            &KvLmUIIfcImportParameters::threadsCountChanged);
    connect(m_bgButton, &QPushButton::clicked, this, &KvLmUIIfcImportParameters::chooseBGColor);
    connect(m_facet, &QRadioButton::clicked, this, &KvLmUIIfcImportParameters::setFMWidget);
    connect(m_brep, &QRadioButton::clicked, this, &KvLmUIIfcImportParameters::setBrepWidget);
    connect(m_spatial, &QRadioButton::clicked, this, &KvLmUIIfcImportParameters::setSpaWidget);
    connect(m_buttonBox, &QDialogButtonBox::accepted, this,
            &KvLmUIIfcImportParameters::getParamsFromDialog);
    connect(m_colourButton, &QPushButton::clicked, this, &KvLmUIIfcImportParameters::changeColor);
    Table::finish(*this);
}

// Changes the look of the button and leaves m_bgColour alone, which lets customBackground grey it
// out without losing the chosen colour.
void KvLmUIIfcImportParameters::paintBackground(const QColor& c) {
    m_bgButton->setStyleSheet(QStringLiteral("background-color: %1").arg(c.name()));
}

// Page index and modeler type are separate numbers, so callers must pass a matching pair: 0 with
// 0, 1 with 2, 2 with 1. The type reaches m_params immediately, not on acceptance.
void KvLmUIIfcImportParameters::showPage(int page, uint8_t type) {
    m_pages->setCurrentIndex(page);
    m_params.setModelerType(type);
    // The resize waits for the event loop, so it happens after the page switch and, on the first
    // call, after the constructor has finished. With `this` as context the call is dropped if the
    // form is destroyed first.
    QTimer::singleShot(20, this, &KvLmUIIfcImportParameters::updateDialogSize);
}

QVector<KvLmUIFormOption> KvLmUIIfcImportParameters::options() const {
    QVector<KvLmUIFormOption> out = Table::options(Rows::colour);
    using S = KvSetting;
    out.push_back({QStringLiteral("Choose Modeler"), -1, Table::keyName(S::kImportIfcModelerType)});
    out.push_back({QStringLiteral("Deviation:"), -1, Table::keyName(S::kImportIfcDeviation)});
    out.push_back(
        {QStringLiteral("Min per circle:"), -1, Table::keyName(S::kImportIfcMinpercircle)});
    out.push_back(
        {QStringLiteral("Max per circle:"), -1, Table::keyName(S::kImportIfcMaxpercircle)});
    out += Table::options(Rows::background, Rows::switches);
    out.push_back(
        {QStringLiteral("Threads Number:"), -1, Table::keyName(S::kImportIfcThreadscount)});
    // The entry is listed only when the check box exists, so the list matches the form that was
    // built.
    if (m_mhbCache)
        out.push_back({m_mhbCache->text(), -1, Table::keyName(S::kImportIfcNeedCollectMhbProp)});
    return out;
}

void KvLmUIIfcImportParameters::setBackgroundColour(uint32_t value) {
    m_bgColour = value;
    paintBackground(colourOf(value));
}

void KvLmUIIfcImportParameters::updateParams() {
    const auto settings = openViewerSettings();
    using S = KvSetting;
    Table::load(*this, m_params, Rows::colour, m_params);
    m_modelerType = uint8_t(
        settings->valueOr(S::kImportIfcModelerType, int(m_params.getModelerType())).toUInt());
    // A type of 3 or more matches no branch: no radio button is set here, the page stays as it
    // was, and the object keeps its own modeler type.
    if (m_modelerType == 0) {
        m_facet->setChecked(true);
        showPage(0, 0);
    } else if (m_modelerType == 1) {
        m_spatial->setChecked(true);
        showPage(2, 1);
    } else if (m_modelerType == 2) {
        m_brep->setChecked(true);
        showPage(1, 2);
    }
    bool ok = false;
    const double deviation =
        settings->valueOr(S::kImportIfcDeviation, m_params.getDeviation()).toDouble(&ok);
    // The object keeps its deviation when the setting does not parse as a number, is infinite or
    // NaN, or is the same within the tolerance.
    if (ok && std::isfinite(deviation) && differs(deviation, m_params.getDeviation()))
        m_params.setDeviation(deviation);
    const auto perCircle = [&](KvSetting key, uint16_t current) {
        const qlonglong v = settings->valueOr(key, int(current)).toLongLong();
        // Clamping comes before the narrowing cast, so 70000 becomes 65535 and not 4464, and -5
        // becomes 0.
        return uint16_t(std::clamp<qlonglong>(v, 0, 65535));
    };
    const uint16_t minPer = perCircle(S::kImportIfcMinpercircle, m_params.getMinPerCircle());
    if (differs(minPer, m_params.getMinPerCircle()))
        m_params.setMinPerCircle(minPer);
    const uint16_t maxPer = perCircle(S::kImportIfcMaxpercircle, m_params.getMaxPerCircle());
    if (differs(maxPer, m_params.getMaxPerCircle()))
        m_params.setMaxPerCircle(maxPer);
    // Must follow the setters above, because the page shows what m_params holds. It addresses page
    // 0 rather than the current page, so the fields are filled even when another modeler is
    // selected.
    static_cast<KvLmUIIfcParameters*>(m_pages->widget(0))->showParams(m_params);
    // The colour comes before the switches because setBackgroundColour paints the button in full
    // colour, while a switched-off custom background paints it grey. The reverse order could leave
    // a disabled button in colour.
    Table::load(*this, m_params, Rows::background, m_params);
    Table::load(*this, Rows::switches);
    const qlonglong n = settings->value(S::kImportIfcThreadscount).toLongLong();
    // A stored 4 selects index 2, a 10 is cut to 6 and selects index 4, and 0 or unreadable text
    // selects index 0, which is two threads.
    m_threads->setCurrentIndex(int(std::clamp<qlonglong>(n, 2, 6) - 2));
    if (m_mhbCache) {
        m_params.setNeedMHBTree(true);
        const bool collect =
            settings
                ->valueOr(S::kImportIfcNeedCollectMhbProp, m_params.getNeedCollectPropertiesInMHB())
                .toBool();
        if (collect != m_params.getNeedCollectPropertiesInMHB())
            m_params.setNeedCollectPropertiesInMHB(collect);
        m_mhbCache->setChecked(collect);
    } else {
        // Without the check box both flags are cleared, so an object that arrives with them set
        // does not keep them.
        m_params.setNeedMHBTree(false);
        m_params.setNeedCollectPropertiesInMHB(false);
    }
    loadVectorizationSettings(QStringLiteral("IFC"));
}

void KvLmUIIfcImportParameters::customBackground(bool on) {
    m_bgButton->setEnabled(on);
    // Grey stands in while the option is off. m_bgColour is kept, so switching back on repaints
    // the earlier choice.
    paintBackground(on ? colourOf(m_bgColour) : QColor(218, 218, 218));
    m_bgLabel->setEnabled(on);
    m_params.setEnableBGColor(on);
}

void KvLmUIIfcImportParameters::applyParams() {
    using S = KvSetting;
    const auto settings = openViewerSettings();
    Table::store(*this, m_params, Rows::colour, *settings);
    // Only the current page is applied. With Brep or ACIS selected the facet edits are neither
    // read nor saved.
    static_cast<KvLmUIIfcParameters*>(m_pages->currentWidget())->applyParams(m_params, *settings);
    // Written without a comparison, because showPage has already put the choice into m_params and
    // a comparison with the object would find no change.
    settings->setValue(S::kImportIfcModelerType, int(m_params.getModelerType()));
    if (m_mhbCache && m_mhbCache->isChecked() != m_params.getNeedCollectPropertiesInMHB()) {
        m_params.setNeedCollectPropertiesInMHB(m_mhbCache->isChecked());
        settings->setValue(S::kImportIfcNeedCollectMhbProp, m_mhbCache->isChecked());
    }
    Table::store(*this, Rows::switches, *settings);
    Table::store(*this, m_params, Rows::background, *settings);
    // The list already set the object's count when it was chosen: the store is compared too.
    const uint16_t count = uint16_t(m_threads->currentIndex() + 2);
    // If the settings hold 4 and the user picks 5, threadsCountChanged has already put 5 in the
    // object, and this test is what still gets 5 saved.
    const bool storedDiffers = settings->value(S::kImportIfcThreadscount).toLongLong() != count;
    // With no entry selected the index is -1 and the count above would be 1, so the index is
    // checked before anything is written.
    if (m_threads->currentIndex() >= 0 && (m_params.getThreadsCount() != count || storedDiffers)) {
        if (m_params.getThreadsCount() != count)
            m_params.setThreadsCount(count);
        settings->setValue(S::kImportIfcThreadscount, qulonglong(m_params.getThreadsCount()));
    }
    applyTransform(m_params);
    saveVectorizationSettings(QStringLiteral("IFC"));
}

void KvLmUIIfcImportParameters::resetImportParams() {
    removeImportSettings(KvSetting::kImportIfcFlag);
}

// Unlike the background colour, which waits for applyParams, this one goes to both the object and
// the settings at once.
void KvLmUIIfcImportParameters::changeColor() {
    m_params.setDefaultColor(m_colourValue);
    openViewerSettings()->setValue(KvSetting::kImportIfcDefaultColor,
                                   qulonglong(m_params.getDefaultColor()));
}

// Moves the current page's values into m_params but saves no settings. For a page without fields
// it does nothing.
void KvLmUIIfcImportParameters::getParamsFromDialog() {
    static_cast<KvLmUIIfcParameters*>(m_pages->currentWidget())->getParams(m_params);
}

void KvLmUIIfcImportParameters::setFMWidget() {
    showPage(0, 0);
}

void KvLmUIIfcImportParameters::setBrepWidget() {
    showPage(1, 2);
}

void KvLmUIIfcImportParameters::setSpaWidget() {
    showPage(2, 1);
}

void KvLmUIIfcImportParameters::enableBgColor() {
    customBackground(m_useCustomBg->isChecked());
}

// Updates just the button and m_bgColour; m_params receives the colour when applyParams stores the
// background row. A cancelled dialog gives an invalid colour and changes nothing.
void KvLmUIIfcImportParameters::chooseBGColor() {
    const QColor c = KvLmUIPrompts::current().getColor(colourOf(m_bgColour), this, QString());
    if (!c.isValid())
        return;
    paintBackground(c);
    // Packs red into the lowest byte, the order colourOf unpacks. Red 255, green 128, blue 0 give
    // 255 + 32768 = 33023.
    m_bgColour = uint32_t(c.red()) | uint32_t(c.green()) << 8 | uint32_t(c.blue()) << 16;
}

void KvLmUIIfcImportParameters::updateDialogSize() {
    // The pages without fields have no child widgets, so the scroll area is hidden for them
    // instead of leaving an empty space beside the modeler choice.
    m_scroll->setVisible(!m_pages->currentWidget()->children().isEmpty());
    // The form resizes itself only while its button box is enabled; otherwise it keeps its size
    // and is just repainted.
    if (m_buttonBox->isEnabled())
        adjustSize();
    else
        update();
}

// Turning multithreading off disables the list but keeps its selection, so the earlier count is
// back when it is turned on.
void KvLmUIIfcImportParameters::enableMultithreading() {
    m_threads->setEnabled(m_multithreading->isChecked());
    m_params.setEnableMultithreading(m_multithreading->isChecked());
}

void KvLmUIIfcImportParameters::threadsCountChanged(int selectedIndex) {
    // Index 3 means 5 threads. Since the object changes here at once, applyParams has to check the
    // settings as well to notice the change.
    m_params.setThreadsCount(uint16_t(selectedIndex + 2));
}

void KvLmUIIfcImportParameters::enableLogging() {
    m_params.setIsLogOn(m_logging->isChecked());
}
