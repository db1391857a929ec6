// The DWG, DWF, DGN, BIM, NW, PRC and exchange-format import options forms.
#include <ViewerOptions/KvLmUIImportForms.h>

#include <ViewerShellBase/KvLmUIPrompts.h>
#include <ViewerShellBase/KvViewerSettings.h>

#include <LM_Orrery/KvLmImportParams.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleValidator>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {
const QString kDwg = QStringLiteral("settings/import_params/dwg/");
const QString kDwf = QStringLiteral("settings/import_params/dwf/");
const QString kDgn = QStringLiteral("settings/import_params/dgn/");
const QString kBim = QStringLiteral("settings/import_params/bim/");
const QString kNw = QStringLiteral("settings/import_params/nw/");
const QString kPrc = QStringLiteral("settings/import_params/prc/");
const QString kDtk = QStringLiteral("settings/import_params/dtk/");

bool bitOf(uint32_t flag, int bit) {
    return (flag >> bit) & 1u;
}
template <class T>
T withBit(T flag, int bit, bool on) {
    return on ? T(flag | (1u << bit)) : T(flag & ~(1u << bit));
}
uint32_t bitIf(bool on, int bit) {
    return on ? 1u << bit : 0u;
}

// Sets an option only where the object reports another value.
template <class P, class B, class V>
void setIfDiffers(P& p, V (B::*get)() const, void (B::*set)(V), V v) {
    if ((p.*get)() != v)
        (p.*set)(v);
}

// A stored thread count, clamped to the spin box's range.
uint16_t storedThreads(const QString& key, uint16_t def) {
    const qlonglong v = openViewerSettings()->value(key, int(def)).toLongLong();
    return uint16_t(std::clamp<qlonglong>(v, 0, 99));
}

QLineEdit* facetEdit(QWidget* owner) {
    auto* edit = new QLineEdit(owner);
    edit->setFixedWidth(70);
    auto* validator = new QDoubleValidator(0.01, 10.0, 1000, edit);
    validator->setNotation(QDoubleValidator::StandardNotation);
    validator->setLocale(QLocale::c());
    edit->setValidator(validator);
    return edit;
}

QLabel* rightLabel(const QString& text, QWidget* owner) {
    auto* l = new QLabel(text, owner);
    l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return l;
}

bool sameRect(const KvLmDCRect& a, const KvLmDCRect& b) {
    return a.m_min_x == b.m_min_x && a.m_max_x == b.m_max_x && a.m_min_y == b.m_min_y &&
           a.m_max_y == b.m_max_y;
}

void storeRect(const QString& key, const KvLmDCRect& r) {
    openViewerSettings()->setValue(key, QVariant::fromValue(DcRect(r)));
}

// Shows an advanced dialog around widgets of the form; they stay with it afterwards.
void runAdvancedDialog(KvLmUIImportParameters* form, QLayout* top, QGroupBox* deviation,
                       QWidget* extra) {
    auto* dialog = new QDialog(form);
    dialog->setWindowFlags(dialog->windowFlags() & ~Qt::WindowContextHelpButtonHint);
    dialog->setWindowTitle(QStringLiteral("Advanced parameters"));
    auto* layout = new QVBoxLayout(dialog);
    layout->setSpacing(12);
    if (top)
        layout->addLayout(top);
    if (extra)
        layout->addWidget(extra);
    if (deviation)
        layout->addWidget(deviation);
    auto* ok = new QPushButton(QStringLiteral("OK"), dialog);
    QObject::connect(ok, &QPushButton::clicked, dialog, &QDialog::accept);
    layout->addWidget(ok);
    KvLmUIPrompts::dialog(*dialog);
    // Hand the widgets back so applyParams and a later dialog find them.
    for (QWidget* w : dialog->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        if (w != ok) {
            w->hide();
            w->setParent(form);
        }
    dialog->hide();
}
} // namespace

// ---- DWG ----

KvLmUIDwgImportParameters::KvLmUIDwgImportParameters(KvLmDwgImportParams& params,
                                                     bool modelHubOptions, QWidget* parent)
    : KvLmUIImportParameters(parent)
    , m_params(params) {
    m_object = &params;
    DcRect::metaTypeId();
    m_modelHubOptions = modelHubOptions;
    m_colourLabel->setText(QStringLiteral("Background color:"));
    m_objectNaming = new QCheckBox(QStringLiteral("Object naming"), this);
    m_objectNaming->hide();
    if (modelHubOptions)
        m_mhbCache = new QCheckBox(QStringLiteral("MHB: cache properties"), this);
    else
        m_storeSource = new QCheckBox(QStringLiteral("Store source"), this);
    m_clearEmpty = new QCheckBox(QStringLiteral("Clear empty objects"), this);
    m_brepAsBrep = new QCheckBox(QStringLiteral("Import Brep as Brep"), this);
    connect(m_brepAsBrep, &QCheckBox::stateChanged, this,
            &KvLmUIDwgImportParameters::brepAsBrepChanged);
    m_indexedToRgb = new QCheckBox(QStringLiteral("Indexed to RGB"), this);
    m_indexedToRgb->hide();
    m_advancedTess = new QCheckBox(QStringLiteral("Use advanced tess"), this);
    connect(m_advancedTess, &QCheckBox::stateChanged, this,
            &KvLmUIDwgImportParameters::facetResChanged);
    m_facetLabel = rightLabel(QStringLiteral("Facet res:"), this);
    m_facetRes = facetEdit(this);
    m_multithreading = new QCheckBox(QStringLiteral("Enable multithreading"), this);
    connect(m_multithreading, &QCheckBox::stateChanged, this,
            &KvLmUIDwgImportParameters::multhrChanged);
    m_threadsLabel = rightLabel(QStringLiteral("Max. Threads:"), this);
    m_threads = new QSpinBox(this);
    m_threads->setRange(0, 99);
    m_threads->setFixedWidth(m_spinBoxWidth);

    auto* main = new QVBoxLayout();
    auto* common = new QGroupBox(QStringLiteral("Common"), this);
    auto* commonRow = new QHBoxLayout(common);
    commonRow->setSpacing(m_spacing);
    auto* left = new QVBoxLayout();
    left->addWidget(m_mhbCache ? m_mhbCache : m_storeSource);
    left->addWidget(m_multithreading);
    auto* right = new QVBoxLayout();
    right->addWidget(m_clearEmpty);
    if (modelHubOptions)
        right->addStretch();
    auto* threadsRow = new QHBoxLayout();
    threadsRow->addWidget(m_threadsLabel);
    threadsRow->addWidget(m_threads, 1);
    right->addLayout(threadsRow);
    commonRow->addLayout(left);
    commonRow->addSpacing(15);
    commonRow->addLayout(right);
    main->addWidget(common);
    auto* solids = new QGroupBox(QStringLiteral("3D objects"), this);
    auto* solidsRow = new QHBoxLayout(solids);
    solidsRow->setSpacing(m_spacing);
    auto* solidsLeft = new QVBoxLayout();
    solidsLeft->addWidget(m_brepAsBrep);
    solidsLeft->addWidget(m_advancedTess);
    auto* facetGrid = new QGridLayout();
    facetGrid->addWidget(m_facetLabel, 0, 0);
    facetGrid->addWidget(m_facetRes, 0, 1, Qt::AlignLeft);
    facetGrid->setColumnStretch(1, 1);
    solidsRow->addLayout(solidsLeft);
    solidsRow->addSpacing(15);
    solidsRow->addLayout(facetGrid);
    main->addWidget(solids);
    addVectorizationPage(main, 4, true);
    createDeviationGroup();
    m_deviationGroup->hide();
    updateParams();
    auto* outer = new QVBoxLayout(this);
    outer->setSpacing(m_spacing);
    outer->addLayout(main);
    addCommonRows(outer, false, false, true);
    setWindowTitle(QStringLiteral("Dwg/Dxf import parameters"));
    connect(this, &KvLmUIImportParameters::needUpdateDialog, this,
            &KvLmUIDwgImportParameters::updateParams);
    connect(this, &QDialog::accepted, this, &KvLmUIDwgImportParameters::applyParams);
    connect(m_buttonBox->button(QDialogButtonBox::Reset), &QPushButton::clicked, this,
            &KvLmUIDwgImportParameters::resetImportParams);
    if (m_mhbCache)
        connect(m_mhbCache, &QCheckBox::stateChanged, this,
                &KvLmUIImportParameters::enableMhbCacheProperties);
    if (m_mhbCache)
        m_mhbCache->setToolTip(QStringLiteral(
            "Sets whether it is need to store native properties to MHB (Model Hub) nodes during "
            "import process. It will significantly increase a memory usage."));
    m_clearEmpty->setToolTip(QStringLiteral("Cleans empty objects."));
    m_objectNaming->setToolTip(
        QStringLiteral("Gives the names of the Orrery SDK entities according to the native object "
                       "names (for example, AcDbCircle, etc)."));
    m_multithreading->setToolTip(QStringLiteral("Enables (or disables) multi-threading mode."));
    m_threads->setToolTip(QStringLiteral("Quantity of threads for multi-threading mode."));
    m_threadsLabel->setToolTip(m_threads->toolTip());
    m_brepAsBrep->setToolTip(QStringLiteral("Import B-Reps as KvLmBrepData."));
    m_advancedTess->setToolTip(QStringLiteral("Uses facet tessellation."));
    m_facetRes->setToolTip(
        QStringLiteral("Value of the facet resolution using during triangulation."));
    m_facetLabel->setToolTip(m_facetRes->toolTip());
    m_indexedToRgb->setToolTip(QStringLiteral("Converted indexed colors to RGB during import"));
    m_constructed = true;
}

void KvLmUIDwgImportParameters::updateParams() {
    using P = KvLmDwgImportParams;
    const P fresh;
    const bool hub = m_modelHubOptions;
    const uint32_t def =
        bitIf(fresh.getObjectNaming(), 0) | bitIf(hub || fresh.getStoreSourceObjects(), 1) |
        bitIf(fresh.getClearEmptyObjects(), 3) | bitIf(fresh.getMultithreading(), 4) |
        bitIf(fresh.getUseAdvancedTess(), 5) | bitIf(fresh.getImportBrepAsBrep(), 6) |
        bitIf(fresh.getConvertIndexedToRGB(), 7) |
        bitIf(hub && fresh.getNeedCollectPropertiesInMHB(), 10);
    m_flag = uint16_t(openViewerSettings()->value(kDwg + "flag", def).toUInt());
    setIfDiffers(m_params, &P::getObjectNaming, &P::setObjectNaming, bitOf(m_flag, 0));
    m_objectNaming->setChecked(bitOf(m_flag, 0));
    if (hub) {
        m_params.setStoreSourceObjects(true);
    } else {
        setIfDiffers(m_params, &P::getStoreSourceObjects, &P::setStoreSourceObjects,
                     bitOf(m_flag, 1));
        m_storeSource->setChecked(bitOf(m_flag, 1));
    }
    setIfDiffers(m_params, &P::getClearEmptyObjects, &P::setClearEmptyObjects, bitOf(m_flag, 3));
    m_clearEmpty->setChecked(bitOf(m_flag, 3));
    setIfDiffers(m_params, &P::getMultithreading, &P::setMultithreading, bitOf(m_flag, 4));
    m_multithreading->setChecked(bitOf(m_flag, 4));
    m_threadsLabel->setEnabled(bitOf(m_flag, 4));
    m_threads->setEnabled(bitOf(m_flag, 4));
    setIfDiffers(m_params, &P::getUseAdvancedTess, &P::setUseAdvancedTess, bitOf(m_flag, 5));
    m_advancedTess->setChecked(bitOf(m_flag, 5));
    m_tessState = bitOf(m_flag, 5);
    m_facetLabel->setEnabled(bitOf(m_flag, 5));
    m_facetRes->setEnabled(bitOf(m_flag, 5));
    setIfDiffers(m_params, &P::getImportBrepAsBrep, &P::setImportBrepAsBrep, bitOf(m_flag, 6));
    m_brepAsBrep->setChecked(bitOf(m_flag, 6));
    setIfDiffers(m_params, &P::getConvertIndexedToRGB, &P::setConvertIndexedToRGB,
                 bitOf(m_flag, 7));
    m_indexedToRgb->setChecked(bitOf(m_flag, 7));
    if (hub) {
        m_params.setNeedMHBTree(true);
        setIfDiffers(m_params, &P::getNeedCollectPropertiesInMHB, &P::setNeedCollectPropertiesInMHB,
                     bitOf(m_flag, 10));
        m_mhbCache->setChecked(bitOf(m_flag, 10));
    } else {
        m_params.setNeedMHBTree(false);
        m_params.setNeedCollectPropertiesInMHB(false);
    }
    m_dontShow->setChecked(bitOf(m_flag, 2));
    const uint16_t threads = storedThreads(kDwg + "threads", fresh.getCountOfThreads());
    setIfDiffers(m_params, &P::getCountOfThreads, &P::setCountOfThreads, threads);
    m_threads->setValue(threads);
    bool ok = false;
    double facet =
        openViewerSettings()->value(kDwg + "facetres", fresh.getFacetRes()).toDouble(&ok);
    if (!ok)
        facet = 0;
    if (std::fabs(facet - m_params.getFacetRes()) > 1e-6)
        m_params.setFacetRes(facet);
    m_facetRes->setText(QString::number(facet, 'g'));
    const uint32_t bg = readColour(kDwg + "bg_color", fresh.getBackground());
    setIfDiffers(m_params, &P::getBackground, &P::setBackground, bg);
    setColourValue(bg);
    const KvLmDCRect r = loadDcRect(kDwg + "dcrect", m_params.getDCRect(), bitOf(m_flag, 8));
    if (bitOf(m_flag, 8))
        m_params.setDCRect(r);
    loadVectorizationSettings(QStringLiteral("Dwg"));
}

void KvLmUIDwgImportParameters::applyParams() {
    using P = KvLmDwgImportParams;
    const auto settings = openViewerSettings();
    if (m_colourValue != m_params.getBackground()) {
        m_params.setBackground(m_colourValue);
        settings->setValue(kDwg + "bg_color", qulonglong(m_params.getBackground()));
    }
    if (uint16_t(m_threads->value()) != m_params.getCountOfThreads()) {
        m_params.setCountOfThreads(uint16_t(m_threads->value()));
        settings->setValue(kDwg + "threads", int(m_params.getCountOfThreads()));
    }
    double facet = 0;
    if (kvAcceptedNumber(m_facetRes, facet) && std::fabs(facet - m_params.getFacetRes()) > 1e-6) {
        m_params.setFacetRes(facet);
        settings->setValue(kDwg + "facetres", m_params.getFacetRes());
    }
    bool changed = false;
    auto& params = m_params;
    const auto take = [&](bool value, bool (P::*get)() const, void (P::*set)(bool), int bit) {
        if (value == (params.*get)())
            return;
        (params.*set)(value);
        m_flag = withBit(m_flag, bit, value);
        changed = true;
    };
    take(m_objectNaming->isChecked(), &P::getObjectNaming, &P::setObjectNaming, 0);
    if (m_storeSource)
        take(m_storeSource->isChecked(), &P::getStoreSourceObjects, &P::setStoreSourceObjects, 1);
    take(m_clearEmpty->isChecked(), &P::getClearEmptyObjects, &P::setClearEmptyObjects, 3);
    take(m_multithreading->isChecked(), &P::getMultithreading, &P::setMultithreading, 4);
    take(m_brepAsBrep->isChecked() ? m_tessState : m_advancedTess->isChecked(),
         &P::getUseAdvancedTess, &P::setUseAdvancedTess, 5);
    take(m_brepAsBrep->isChecked(), &P::getImportBrepAsBrep, &P::setImportBrepAsBrep, 6);
    take(m_indexedToRgb->isChecked(), &P::getConvertIndexedToRGB, &P::setConvertIndexedToRGB, 7);
    if (m_dontShow->isChecked() != bitOf(m_flag, 2)) {
        m_flag = withBit(m_flag, 2, m_dontShow->isChecked());
        changed = true;
    }
    if (deviationCustom() != bitOf(m_flag, 8)) {
        m_flag = withBit(m_flag, 8, deviationCustom());
        changed = true;
    }
    if (m_mhbCache)
        take(m_mhbCache->isChecked(), &P::getNeedCollectPropertiesInMHB,
             &P::setNeedCollectPropertiesInMHB, 10);
    if (changed)
        settings->setValue(kDwg + "flag", int(m_flag));
    const KvLmDCRect r = deviationRect();
    if (!sameRect(r, m_params.getDCRect())) {
        m_params.setDCRect(r);
        settings->setValue(kDwg + "dcrect", QVariant::fromValue(DcRect(r)));
    }
    applyTransform(m_params);
    saveVectorizationSettings(QStringLiteral("Dwg"));
}

void KvLmUIDwgImportParameters::resetImportParams() {
    removeImportSettings(QStringLiteral("dwg"));
}

void KvLmUIDwgImportParameters::multhrChanged(int state) {
    m_threadsLabel->setEnabled(state == Qt::Checked);
    m_threads->setEnabled(state == Qt::Checked);
}

void KvLmUIDwgImportParameters::facetResChanged(int state) {
    const bool on = state == Qt::Checked || m_brepAsBrep->isChecked();
    m_facetLabel->setEnabled(on);
    m_facetRes->setEnabled(on);
}

void KvLmUIDwgImportParameters::brepAsBrepChanged(int state) {
    m_advancedTess->setEnabled(state != Qt::Checked);
    if (state == Qt::Checked) {
        m_tessState = m_advancedTess->isChecked();
        if (m_tessState)
            m_advancedTess->setChecked(false);
        m_facetLabel->setEnabled(true);
        m_facetRes->setEnabled(true);
    } else {
        if (m_tessState)
            m_advancedTess->setChecked(true);
        m_facetLabel->setEnabled(m_tessState);
        m_facetRes->setEnabled(m_tessState);
    }
}

void KvLmUIDwgImportParameters::showAdvDlg() {
    auto* top = new QHBoxLayout();
    m_objectNaming->show();
    top->addWidget(m_objectNaming);
    top->addStretch();
    m_selectabilityLabel->show();
    m_selectability->show();
    top->addWidget(m_selectabilityLabel);
    top->addWidget(m_selectability);
    createDeviationGroup();
    m_indexedToRgb->show();
    m_deviationGroup->show();
    runAdvancedDialog(this, top, m_deviationGroup, m_indexedToRgb);
}

// ---- DWF ----

KvLmUIDwfImportParameters::KvLmUIDwfImportParameters(KvLmDwfImportParams& params,
                                                     bool modelHubOptions, QWidget* parent)
    : KvLmUIImportParameters(parent)
    , m_params(params) {
    m_object = &params;
    DcRect::metaTypeId();
    m_modelHubOptions = modelHubOptions;
    m_colourLabel->setText(QStringLiteral("Background color:"));
    m_objectNaming = new QCheckBox(QStringLiteral("Object naming"), this);
    m_objectNaming->hide();
    m_storeSource = new QCheckBox(QStringLiteral("Store source"), this);
    m_clearEmpty = new QCheckBox(QStringLiteral("Clear empty objects"), this);
    m_indexedToRgb = new QCheckBox(QStringLiteral("Indexed to RGB"), this);
    m_indexedToRgb->hide();
    auto* main = new QVBoxLayout();
    auto* common = new QGroupBox(QStringLiteral("Common"), this);
    auto* row = new QHBoxLayout(common);
    row->addWidget(m_storeSource);
    row->addSpacing(15);
    auto* right = new QVBoxLayout();
    right->addWidget(m_clearEmpty);
    if (modelHubOptions)
        right->addStretch();
    row->addLayout(right);
    main->addWidget(common);
    addVectorizationPage(main, 11, true);
    createDeviationGroup();
    m_deviationGroup->hide();
    updateParams();
    auto* outer = new QVBoxLayout(this);
    outer->setSpacing(m_spacing);
    outer->addLayout(main);
    addCommonRows(outer, false, false, true);
    setWindowTitle(QStringLiteral("Dwf/Dwfx import parameters"));
    connect(this, &KvLmUIImportParameters::needUpdateDialog, this,
            &KvLmUIDwfImportParameters::updateParams);
    connect(this, &QDialog::accepted, this, &KvLmUIDwfImportParameters::applyParams);
    connect(m_buttonBox->button(QDialogButtonBox::Reset), &QPushButton::clicked, this,
            &KvLmUIDwfImportParameters::resetImportParams);
    m_clearEmpty->setToolTip(QStringLiteral("Cleans empty objects."));
    m_objectNaming->setToolTip(
        QStringLiteral("Gives the names of the Orrery SDK entities according to the native object "
                       "names (for example, AcDbCircle, etc)."));
    m_indexedToRgb->setToolTip(QStringLiteral("Converted indexed colors to RGB during import"));
    m_constructed = true;
}

void KvLmUIDwfImportParameters::updateParams() {
    using P = KvLmDwfImportParams;
    const P fresh;
    const uint32_t def =
        bitIf(fresh.getObjectNaming(), 0) | bitIf(fresh.getStoreSourceObjects(), 1) |
        bitIf(fresh.getClearEmptyObjects(), 3) | bitIf(fresh.getConvertIndexedToRGB(), 5);
    m_flag = uint16_t(openViewerSettings()->value(kDwf + "flag", def).toUInt());
    setIfDiffers(m_params, &P::getObjectNaming, &P::setObjectNaming, bitOf(m_flag, 0));
    m_objectNaming->setChecked(bitOf(m_flag, 0));
    setIfDiffers(m_params, &P::getStoreSourceObjects, &P::setStoreSourceObjects, bitOf(m_flag, 1));
    m_storeSource->setChecked(bitOf(m_flag, 1));
    setIfDiffers(m_params, &P::getClearEmptyObjects, &P::setClearEmptyObjects, bitOf(m_flag, 3));
    m_clearEmpty->setChecked(bitOf(m_flag, 3));
    setIfDiffers(m_params, &P::getConvertIndexedToRGB, &P::setConvertIndexedToRGB,
                 bitOf(m_flag, 5));
    m_indexedToRgb->setChecked(bitOf(m_flag, 5));
    m_params.setNeedMHBTree(false);
    m_params.setNeedCollectPropertiesInMHB(false);
    m_dontShow->setChecked(bitOf(m_flag, 2));
    const uint32_t bg = readColour(kDwf + "bg_color", fresh.getBackground());
    setIfDiffers(m_params, &P::getBackground, &P::setBackground, bg);
    setColourValue(bg);
    const KvLmDCRect r = loadDcRect(kDwf + "dcrect", m_params.getDCRect(), bitOf(m_flag, 6));
    if (bitOf(m_flag, 6))
        m_params.setDCRect(r);
    loadVectorizationSettings(QStringLiteral("Dwf"));
}

void KvLmUIDwfImportParameters::applyParams() {
    using P = KvLmDwfImportParams;
    const auto settings = openViewerSettings();
    if (m_colourValue != m_params.getBackground()) {
        m_params.setBackground(m_colourValue);
        settings->setValue(kDwf + "bg_color", qulonglong(m_params.getBackground()));
    }
    bool changed = false;
    auto& params = m_params;
    const auto take = [&](bool value, bool (P::*get)() const, void (P::*set)(bool), int bit) {
        if (value == (params.*get)())
            return;
        (params.*set)(value);
        m_flag = withBit(m_flag, bit, value);
        changed = true;
    };
    take(m_objectNaming->isChecked(), &P::getObjectNaming, &P::setObjectNaming, 0);
    take(m_storeSource->isChecked(), &P::getStoreSourceObjects, &P::setStoreSourceObjects, 1);
    take(m_clearEmpty->isChecked(), &P::getClearEmptyObjects, &P::setClearEmptyObjects, 3);
    take(m_indexedToRgb->isChecked(), &P::getConvertIndexedToRGB, &P::setConvertIndexedToRGB, 5);
    if (m_dontShow->isChecked() != bitOf(m_flag, 2)) {
        m_flag = withBit(m_flag, 2, m_dontShow->isChecked());
        changed = true;
    }
    if (deviationCustom() != bitOf(m_flag, 6)) {
        m_flag = withBit(m_flag, 6, deviationCustom());
        changed = true;
    }
    if (changed)
        settings->setValue(kDwf + "flag", int(m_flag));
    const KvLmDCRect r = deviationRect();
    if (!sameRect(r, m_params.getDCRect())) {
        m_params.setDCRect(r);
        settings->setValue(kDwf + "dcrect", QVariant::fromValue(DcRect(r)));
    }
    applyTransform(m_params);
    saveVectorizationSettings(QStringLiteral("Dwf"));
}

void KvLmUIDwfImportParameters::resetImportParams() {
    removeImportSettings(QStringLiteral("dwf"));
}

void KvLmUIDwfImportParameters::showAdvDlg() {
    auto* top = new QHBoxLayout();
    m_objectNaming->show();
    top->addWidget(m_objectNaming);
    top->addStretch();
    m_selectabilityLabel->show();
    m_selectability->show();
    top->addWidget(m_selectabilityLabel);
    top->addWidget(m_selectability);
    createDeviationGroup();
    m_indexedToRgb->show();
    m_deviationGroup->show();
    runAdvancedDialog(this, top, m_deviationGroup, m_indexedToRgb);
}

// ---- rectangle rows ----

void KvLmUIDcRectRows::build(QWidget* owner) {
    group = new QGroupBox(QStringLiteral("DCRect"), owner);
    const auto edit = [this] {
        auto* e = new QLineEdit(group);
        e->setFixedWidth(70);
        return e;
    };
    minX = edit();
    maxX = edit();
    minY = edit();
    maxY = edit();
    auto* rows = new QVBoxLayout(group);
    auto* x = new QHBoxLayout();
    x->addWidget(new QLabel(QStringLiteral("X min:"), group));
    x->addWidget(minX);
    x->addWidget(new QLabel(QStringLiteral("X max:"), group));
    x->addWidget(maxX);
    auto* y = new QHBoxLayout();
    y->addWidget(new QLabel(QStringLiteral("Y min:"), group));
    y->addWidget(minY);
    y->addWidget(new QLabel(QStringLiteral("Y max:"), group));
    y->addWidget(maxY);
    rows->addLayout(x);
    rows->addLayout(y);
}

void KvLmUIDcRectRows::show(const KvLmDCRect& r) {
    const DcRect d(r);
    minX->setText(QString::number(d.m_minX));
    maxX->setText(QString::number(d.m_maxX));
    maxY->setText(QString::number(d.m_maxY));
    minY->setText(QString::number(d.m_minY));
}

KvLmDCRect KvLmUIDcRectRows::read() const {
    return DcRect(minX->text().toInt(), maxX->text().toInt(), maxY->text().toInt(),
                  minY->text().toInt())
        .toKvLmDCRect();
}

// ---- DGN ----

KvLmUIDgnImportParameters::KvLmUIDgnImportParameters(KvLmDgnImportParams& params,
                                                     bool modelHubOptions, QWidget* parent)
    : KvLmUIImportParameters(parent)
    , m_params(params) {
    m_object = &params;
    DcRect::metaTypeId();
    m_modelHubOptions = modelHubOptions;
    m_rect.build(this);
    m_objectNaming = new QCheckBox(QStringLiteral("Object naming"), this);
    if (modelHubOptions) {
        m_mhbCache = new QCheckBox(QStringLiteral("MHB: cache properties"), this);
        connect(m_mhbCache, &QCheckBox::stateChanged, this,
                &KvLmUIImportParameters::enableMhbCacheProperties);
    } else {
        m_storeSource = new QCheckBox(QStringLiteral("Store source"), this);
    }
    m_clearEmpty = new QCheckBox(QStringLiteral("Clear empty objects"), this);
    m_isolines = new QCheckBox(QStringLiteral("Use isolines for 3D objects"), this);
    auto* outer = new QVBoxLayout(this);
    outer->addWidget(m_objectNaming);
    outer->addWidget(m_mhbCache ? m_mhbCache : m_storeSource);
    outer->addWidget(m_clearEmpty);
    outer->addWidget(m_isolines);
    outer->addWidget(m_rect.group);
    addVectorizationPage(outer, 5, true);
    outer->addWidget(m_separator);
    outer->addWidget(m_dontShow);
    outer->addWidget(m_buttonBox);
    m_colourLabel->hide();
    m_colourButton->hide();
    updateParams();
    setWindowTitle(QStringLiteral("Dgn import parameters"));
    connect(this, &KvLmUIImportParameters::needUpdateDialog, this,
            &KvLmUIDgnImportParameters::updateParams);
    connect(this, &QDialog::accepted, this, &KvLmUIDgnImportParameters::applyParams);
    connect(m_buttonBox->button(QDialogButtonBox::Reset), &QPushButton::clicked, this,
            &KvLmUIDgnImportParameters::resetImportParams);
    m_constructed = true;
}

void KvLmUIDgnImportParameters::updateParams() {
    using P = KvLmDgnImportParams;
    const P fresh;
    const bool hub = m_modelHubOptions;
    const uint32_t def =
        bitIf(fresh.getObjectNaming(), 0) | bitIf(hub || fresh.getStoreSourceObjects(), 1) |
        bitIf(fresh.getClearEmptyObjects(), 3) | bitIf(fresh.getUseIsolinesFor3DObjects(), 4) |
        bitIf(hub && fresh.getNeedCollectPropertiesInMHB(), 5);
    m_flag = uint8_t(openViewerSettings()->value(kDgn + "flag", def).toUInt());
    setIfDiffers(m_params, &P::getObjectNaming, &P::setObjectNaming, bitOf(m_flag, 0));
    m_objectNaming->setChecked(bitOf(m_flag, 0));
    if (hub) {
        m_params.setStoreSourceObjects(true);
    } else {
        setIfDiffers(m_params, &P::getStoreSourceObjects, &P::setStoreSourceObjects,
                     bitOf(m_flag, 1));
        m_storeSource->setChecked(bitOf(m_flag, 1));
    }
    setIfDiffers(m_params, &P::getClearEmptyObjects, &P::setClearEmptyObjects, bitOf(m_flag, 3));
    m_clearEmpty->setChecked(bitOf(m_flag, 3));
    setIfDiffers(m_params, &P::getUseIsolinesFor3DObjects, &P::setUseIsolinesFor3DObjects,
                 bitOf(m_flag, 4));
    m_isolines->setChecked(bitOf(m_flag, 4));
    if (hub) {
        m_params.setNeedMHBTree(true);
        setIfDiffers(m_params, &P::getNeedCollectPropertiesInMHB, &P::setNeedCollectPropertiesInMHB,
                     bitOf(m_flag, 5));
        m_mhbCache->setChecked(bitOf(m_flag, 5));
    } else {
        m_params.setNeedMHBTree(false);
        m_params.setNeedCollectPropertiesInMHB(false);
    }
    m_dontShow->setChecked(bitOf(m_flag, 2));
    const KvLmDCRect r =
        DcRect::fromVariant(openViewerSettings()->value(
                                kDgn + "dcrect", QVariant::fromValue(DcRect(m_params.getDCRect()))))
            .toKvLmDCRect();
    m_params.setDCRect(r);
    m_rect.show(r);
    loadVectorizationSettings(QStringLiteral("Dgn"));
}

void KvLmUIDgnImportParameters::applyParams() {
    using P = KvLmDgnImportParams;
    bool changed = false;
    auto& params = m_params;
    const auto take = [&](bool value, bool (P::*get)() const, void (P::*set)(bool), int bit) {
        if (value == (params.*get)())
            return;
        (params.*set)(value);
        m_flag = withBit(m_flag, bit, value);
        changed = true;
    };
    take(m_objectNaming->isChecked(), &P::getObjectNaming, &P::setObjectNaming, 0);
    if (m_storeSource)
        take(m_storeSource->isChecked(), &P::getStoreSourceObjects, &P::setStoreSourceObjects, 1);
    take(m_clearEmpty->isChecked(), &P::getClearEmptyObjects, &P::setClearEmptyObjects, 3);
    take(m_isolines->isChecked(), &P::getUseIsolinesFor3DObjects, &P::setUseIsolinesFor3DObjects,
         4);
    if (m_dontShow->isChecked() != bitOf(m_flag, 2)) {
        m_flag = withBit(m_flag, 2, m_dontShow->isChecked());
        changed = true;
    }
    if (m_mhbCache)
        take(m_mhbCache->isChecked(), &P::getNeedCollectPropertiesInMHB,
             &P::setNeedCollectPropertiesInMHB, 5);
    if (changed)
        openViewerSettings()->setValue(kDgn + "flag", int(m_flag));
    const KvLmDCRect r = m_rect.read();
    if (!sameRect(r, m_params.getDCRect())) {
        m_params.setDCRect(r);
        storeRect(kDgn + "dcrect", r);
    }
    applyTransform(m_params);
    saveVectorizationSettings(QStringLiteral("Dgn"));
}

void KvLmUIDgnImportParameters::resetImportParams() {
    removeImportSettings(QStringLiteral("dgn"));
}

// ---- BIM ----

KvLmUIBimImportParameters::KvLmUIBimImportParameters(KvLmBimImportParams& params,
                                                     bool modelHubOptions, QWidget* parent)
    : KvLmUIImportParameters(parent)
    , m_params(params) {
    m_object = &params;
    DcRect::metaTypeId();
    m_modelHubOptions = modelHubOptions;
    m_colourLabel->setText(QStringLiteral("Background color:"));
    m_rect.build(this);
    m_objectNaming = new QCheckBox(QStringLiteral("Object naming"), this);
    if (modelHubOptions) {
        m_mhbCache = new QCheckBox(QStringLiteral("MHB: cache properties"), this);
        connect(m_mhbCache, &QCheckBox::stateChanged, this,
                &KvLmUIImportParameters::enableMhbCacheProperties);
    } else {
        m_storeSource = new QCheckBox(QStringLiteral("Store source"), this);
    }
    m_thinLines = new QCheckBox(QStringLiteral("Use thin lines"), this);
    m_clearEmpty = new QCheckBox(QStringLiteral("Clear empty objects"), this);
    m_ignoreEdgeColours = new QCheckBox(QStringLiteral("Ignore edge's colors"), this);
    m_silhouettes = new QCheckBox(QStringLiteral("Use silhouettes"), this);
    m_viewsMtBox = new QCheckBox(QStringLiteral("Use MT for views import"), this);
    connect(m_viewsMtBox, &QCheckBox::stateChanged, this,
            &KvLmUIBimImportParameters::multhrChanged);
    m_threadsLabel = rightLabel(QStringLiteral("Max. Threads:"), this);
    m_threads = new QSpinBox(this);
    m_threads->setRange(0, 99);
    m_threads->setFixedWidth(m_spinBoxWidth);
    auto* outer = new QVBoxLayout(this);
    auto* columns = new QHBoxLayout();
    auto* left = new QVBoxLayout();
    left->addWidget(m_objectNaming);
    left->addWidget(m_mhbCache ? m_mhbCache : m_storeSource);
    left->addWidget(m_clearEmpty);
    left->addWidget(m_viewsMtBox);
    auto* right = new QVBoxLayout();
    right->addWidget(m_thinLines);
    right->addWidget(m_ignoreEdgeColours);
    right->addWidget(m_silhouettes);
    auto* threads = new QHBoxLayout();
    threads->addWidget(m_threadsLabel);
    threads->addWidget(m_threads, 1);
    right->addLayout(threads);
    columns->addLayout(left);
    columns->addLayout(right);
    outer->addLayout(columns);
    outer->addWidget(m_rect.group);
    addVectorizationPage(outer, 7, true);
    addCommonRows(outer, false, false, false);
    updateParams();
    setWindowTitle(QStringLiteral("Bim import parameters"));
    connect(this, &KvLmUIImportParameters::needUpdateDialog, this,
            &KvLmUIBimImportParameters::updateParams);
    connect(this, &QDialog::accepted, this, &KvLmUIBimImportParameters::applyParams);
    connect(m_buttonBox->button(QDialogButtonBox::Reset), &QPushButton::clicked, this,
            &KvLmUIBimImportParameters::resetImportParams);
    m_constructed = true;
}

void KvLmUIBimImportParameters::updateParams() {
    using P = KvLmBimImportParams;
    const P fresh;
    const bool hub = m_modelHubOptions;
    const uint32_t def =
        bitIf(fresh.getObjectNaming(), 0) | bitIf(hub || fresh.getStoreSourceObjects(), 1) |
        bitIf(fresh.getThinLines(), 3) | bitIf(fresh.getClearEmptyObjects(), 4) |
        bitIf(hub && fresh.getNeedCollectPropertiesInMHB(), 5) |
        bitIf(fresh.getIgnoreEdgesColors(), 6) | bitIf(fresh.getUseSilhouettes(), 7);
    const auto settings = openViewerSettings();
    m_flag = uint8_t(settings->value(kBim + "flag", def).toUInt());
    setIfDiffers(m_params, &P::getObjectNaming, &P::setObjectNaming, bitOf(m_flag, 0));
    m_objectNaming->setChecked(bitOf(m_flag, 0));
    if (hub) {
        m_params.setStoreSourceObjects(true);
    } else {
        setIfDiffers(m_params, &P::getStoreSourceObjects, &P::setStoreSourceObjects,
                     bitOf(m_flag, 1));
        m_storeSource->setChecked(bitOf(m_flag, 1));
    }
    setIfDiffers(m_params, &P::getThinLines, &P::setThinLines, bitOf(m_flag, 3));
    m_thinLines->setChecked(bitOf(m_flag, 3));
    setIfDiffers(m_params, &P::getClearEmptyObjects, &P::setClearEmptyObjects, bitOf(m_flag, 4));
    m_clearEmpty->setChecked(bitOf(m_flag, 4));
    setIfDiffers(m_params, &P::getIgnoreEdgesColors, &P::setIgnoreEdgesColors, bitOf(m_flag, 6));
    m_ignoreEdgeColours->setChecked(bitOf(m_flag, 6));
    setIfDiffers(m_params, &P::getUseSilhouettes, &P::setUseSilhouettes, bitOf(m_flag, 7));
    m_silhouettes->setChecked(bitOf(m_flag, 7));
    m_viewsMt = settings->value(kBim + "usemtforviewsimport", false).toBool();
    setIfDiffers(m_params, &P::getUseMTforViewsImport, &P::setUseMTforViewsImport, m_viewsMt);
    m_viewsMtBox->setChecked(m_viewsMt);
    m_threadsLabel->setEnabled(m_viewsMt);
    m_threads->setEnabled(m_viewsMt);
    if (hub) {
        m_params.setNeedMHBTree(true);
        setIfDiffers(m_params, &P::getNeedCollectPropertiesInMHB, &P::setNeedCollectPropertiesInMHB,
                     bitOf(m_flag, 5));
        m_mhbCache->setChecked(bitOf(m_flag, 5));
    } else {
        m_params.setNeedMHBTree(false);
        m_params.setNeedCollectPropertiesInMHB(false);
    }
    m_dontShow->setChecked(bitOf(m_flag, 2));
    const uint16_t threads = storedThreads(kBim + "threads", fresh.getViewsImportThreads());
    setIfDiffers(m_params, &P::getViewsImportThreads, &P::setViewsImportThreads, threads);
    m_threads->setValue(threads);
    const uint32_t bg = readColour(kBim + "bg_color", fresh.getBackground());
    setIfDiffers(m_params, &P::getBackground, &P::setBackground, bg);
    setColourValue(bg);
    const KvLmDCRect r =
        DcRect::fromVariant(
            settings->value(kBim + "dcrect", QVariant::fromValue(DcRect(m_params.getDCRect()))))
            .toKvLmDCRect();
    m_params.setDCRect(r);
    m_rect.show(r);
    loadVectorizationSettings(QStringLiteral("Bim"));
}

void KvLmUIBimImportParameters::applyParams() {
    using P = KvLmBimImportParams;
    const auto settings = openViewerSettings();
    if (m_colourValue != m_params.getBackground()) {
        m_params.setBackground(m_colourValue);
        settings->setValue(kBim + "bg_color", qulonglong(m_params.getBackground()));
    }
    bool changed = false;
    auto& params = m_params;
    const auto take = [&](bool value, bool (P::*get)() const, void (P::*set)(bool), int bit) {
        if (value == (params.*get)())
            return;
        (params.*set)(value);
        m_flag = withBit(m_flag, bit, value);
        changed = true;
    };
    take(m_objectNaming->isChecked(), &P::getObjectNaming, &P::setObjectNaming, 0);
    if (m_storeSource)
        take(m_storeSource->isChecked(), &P::getStoreSourceObjects, &P::setStoreSourceObjects, 1);
    take(m_thinLines->isChecked(), &P::getThinLines, &P::setThinLines, 3);
    take(m_clearEmpty->isChecked(), &P::getClearEmptyObjects, &P::setClearEmptyObjects, 4);
    take(m_ignoreEdgeColours->isChecked(), &P::getIgnoreEdgesColors, &P::setIgnoreEdgesColors, 6);
    take(m_silhouettes->isChecked(), &P::getUseSilhouettes, &P::setUseSilhouettes, 7);
    if (m_viewsMtBox->isChecked() != m_params.getUseMTforViewsImport()) {
        m_params.setUseMTforViewsImport(m_viewsMtBox->isChecked());
        m_viewsMt = m_viewsMtBox->isChecked();
        changed = true;
    }
    if (uint16_t(m_threads->value()) != m_params.getViewsImportThreads()) {
        m_params.setViewsImportThreads(uint16_t(m_threads->value()));
        settings->setValue(kBim + "threads", int(m_params.getViewsImportThreads()));
    }
    if (m_dontShow->isChecked() != bitOf(m_flag, 2)) {
        m_flag = withBit(m_flag, 2, m_dontShow->isChecked());
        changed = true;
    }
    if (m_mhbCache)
        take(m_mhbCache->isChecked(), &P::getNeedCollectPropertiesInMHB,
             &P::setNeedCollectPropertiesInMHB, 5);
    if (changed) {
        settings->setValue(kBim + "flag", int(m_flag));
        settings->setValue(kBim + "usemtforviewsimport", m_viewsMt);
    }
    const KvLmDCRect r = m_rect.read();
    if (!sameRect(r, m_params.getDCRect())) {
        m_params.setDCRect(r);
        settings->setValue(kBim + "dcrect", QVariant::fromValue(DcRect(r)));
    }
    applyTransform(m_params);
    saveVectorizationSettings(QStringLiteral("Bim"));
}

void KvLmUIBimImportParameters::resetImportParams() {
    removeImportSettings(QStringLiteral("bim"));
}

void KvLmUIBimImportParameters::multhrChanged(int state) {
    m_threadsLabel->setEnabled(state == Qt::Checked);
    m_threads->setEnabled(state == Qt::Checked);
}

// ---- NW ----

KvLmUINwImportParameters::KvLmUINwImportParameters(KvLmNwImportParams& params, bool modelHubOptions,
                                                   QWidget* parent)
    : KvLmUIImportParameters(parent)
    , m_params(params) {
    m_object = &params;
    DcRect::metaTypeId();
    connect(this, &KvLmUIImportParameters::needUpdateDialog, this,
            &KvLmUINwImportParameters::updateParams);
    connect(this, &QDialog::accepted, this, &KvLmUINwImportParameters::applyParams);
    connect(m_buttonBox->button(QDialogButtonBox::Reset), &QPushButton::clicked, this,
            &KvLmUINwImportParameters::resetImportParams);
    const QString path = QString::fromStdU16String(std::u16string(params.getFilePath().c_str()));
    const int dot = path.lastIndexOf(QLatin1Char('.'));
    m_nwf = dot >= 0 && path.mid(dot + 1).toUpper() == QLatin1String("NWF");
    m_modelHubOptions = modelHubOptions;
    m_colourLabel->setText(QStringLiteral("Background color:"));
    m_cuttingPlanes = new QCheckBox(QStringLiteral("Import cutting planes"), this);
    if (modelHubOptions) {
        m_mhbCache = new QCheckBox(QStringLiteral("MHB: cache properties"), this);
        connect(m_mhbCache, &QCheckBox::stateChanged, this,
                &KvLmUIImportParameters::enableMhbCacheProperties);
    } else {
        m_storeSource = new QCheckBox(QStringLiteral("Store source"), this);
    }
    if (m_nwf)
        m_replaceByNwc = new QCheckBox(QStringLiteral("Replace by Nwc"), this);
    m_nwColourButton = new QPushButton(QString(), this);
    m_nwColourButton->setFixedWidth(m_buttonWidth);
    connect(m_nwColourButton, &QPushButton::clicked, this,
            &KvLmUINwImportParameters::chooseDefaultNwColor);
    auto* main = new QVBoxLayout();
    auto* common = new QGroupBox(QStringLiteral("Common"), this);
    auto* columns = new QHBoxLayout(common);
    auto* left = new QVBoxLayout();
    left->addWidget(m_cuttingPlanes);
    left->addWidget(m_mhbCache ? m_mhbCache : m_storeSource);
    if (m_replaceByNwc)
        left->addWidget(m_replaceByNwc);
    auto* right = new QVBoxLayout();
    auto* nwRow = new QHBoxLayout();
    nwRow->addWidget(new QLabel(QStringLiteral("Default color:"), common));
    nwRow->addStretch();
    nwRow->addWidget(m_nwColourButton);
    auto* bgRow = new QHBoxLayout();
    bgRow->addWidget(m_colourLabel, 1);
    bgRow->addWidget(m_colourButton);
    right->addLayout(nwRow);
    right->addLayout(bgRow);
    columns->addLayout(left);
    columns->addLayout(right);
    main->addWidget(common);
    addVectorizationPage(main, 8, true);
    createDeviationGroup();
    m_deviationGroup->hide();
    updateParams();
    auto* outer = new QVBoxLayout(this);
    outer->addLayout(main);
    addCommonRows(outer, true, false, m_nwf);
    m_colourLabel->show();
    m_colourButton->show();
    setWindowTitle(m_nwf ? QStringLiteral("Nwf import parameters")
                         : QStringLiteral("Nwd import parameters"));
    m_constructed = true;
}

void KvLmUINwImportParameters::paintNwColour() {
    const QColor c(int(m_nwColour & 0xFF), int((m_nwColour >> 8) & 0xFF),
                   int((m_nwColour >> 16) & 0xFF));
    m_nwColourButton->setStyleSheet(QStringLiteral("background-color: %1").arg(c.name()));
}

void KvLmUINwImportParameters::chooseDefaultNwColor() {
    const QColor initial(int(m_nwColour & 0xFF), int((m_nwColour >> 8) & 0xFF),
                         int((m_nwColour >> 16) & 0xFF));
    const QColor c = KvLmUIPrompts::current().getColor(initial, this, QString());
    if (!c.isValid())
        return;
    m_nwColour = uint32_t(c.red()) | uint32_t(c.green()) << 8 | uint32_t(c.blue()) << 16;
    paintNwColour();
}

void KvLmUINwImportParameters::updateParams() {
    using P = KvLmNwImportParams;
    const P fresh;
    const bool hub = m_modelHubOptions;
    const uint32_t def =
        bitIf(hub && fresh.getNeedCollectPropertiesInMHB(), 0) | bitIf(fresh.getReplaceByNwc(), 1) |
        bitIf(hub || fresh.getStoreSourceObjects(), 2) | bitIf(fresh.getImportCuttingPlanes(), 3);
    m_flag = uint16_t(openViewerSettings()->value(kNw + "flag", def).toUInt());
    if (hub) {
        m_params.setNeedMHBTree(true);
        setIfDiffers(m_params, &P::getNeedCollectPropertiesInMHB, &P::setNeedCollectPropertiesInMHB,
                     bitOf(m_flag, 0));
        m_mhbCache->setChecked(bitOf(m_flag, 0));
        m_params.setStoreSourceObjects(true);
    } else {
        m_params.setNeedMHBTree(false);
        m_params.setNeedCollectPropertiesInMHB(false);
        setIfDiffers(m_params, &P::getStoreSourceObjects, &P::setStoreSourceObjects,
                     bitOf(m_flag, 2));
        m_storeSource->setChecked(bitOf(m_flag, 2));
    }
    setIfDiffers(m_params, &P::getReplaceByNwc, &P::setReplaceByNwc, bitOf(m_flag, 1));
    if (m_replaceByNwc)
        m_replaceByNwc->setChecked(bitOf(m_flag, 1));
    setIfDiffers(m_params, &P::getImportCuttingPlanes, &P::setImportCuttingPlanes,
                 bitOf(m_flag, 3));
    m_cuttingPlanes->setChecked(bitOf(m_flag, 3));
    m_dontShow->setChecked(bitOf(m_flag, 5));
    const uint32_t bg = readColour(kNw + "bg_color", fresh.getBackground());
    setIfDiffers(m_params, &P::getBackground, &P::setBackground, bg);
    setColourValue(bg);
    m_nwColour = readColour(kNw + "default_nw_color", fresh.getDefaultColor());
    if (m_nwColour != m_params.getDefaultColor())
        m_params.setDefaultColor(m_nwColour);
    paintNwColour();
    const KvLmDCRect r = loadDcRect(kNw + "dcrect", m_params.getDCRect(), bitOf(m_flag, 4));
    if (bitOf(m_flag, 4))
        m_params.setDCRect(r);
    loadVectorizationSettings(QStringLiteral("Nw"));
}

void KvLmUINwImportParameters::applyParams() {
    using P = KvLmNwImportParams;
    const auto settings = openViewerSettings();
    if (m_colourValue != m_params.getBackground()) {
        m_params.setBackground(m_colourValue);
        settings->setValue(kNw + "bg_color", qulonglong(m_params.getBackground()));
    }
    if (m_nwColour != m_params.getDefaultColor()) {
        m_params.setDefaultColor(m_nwColour);
        settings->setValue(kNw + "default_nw_color", qulonglong(m_params.getDefaultColor()));
    }
    bool changed = false;
    auto& params = m_params;
    const auto take = [&](bool value, bool (P::*get)() const, void (P::*set)(bool), int bit) {
        if (value == (params.*get)())
            return;
        (params.*set)(value);
        m_flag = withBit(m_flag, bit, value);
        changed = true;
    };
    if (m_mhbCache) {
        m_params.setNeedMHBTree(true);
        take(m_mhbCache->isChecked(), &P::getNeedCollectPropertiesInMHB,
             &P::setNeedCollectPropertiesInMHB, 0);
        m_params.setStoreSourceObjects(true);
    } else {
        take(m_storeSource->isChecked(), &P::getStoreSourceObjects, &P::setStoreSourceObjects, 2);
        m_params.setNeedMHBTree(false);
        m_params.setNeedCollectPropertiesInMHB(false);
    }
    if (m_replaceByNwc)
        take(m_replaceByNwc->isChecked(), &P::getReplaceByNwc, &P::setReplaceByNwc, 1);
    take(m_cuttingPlanes->isChecked(), &P::getImportCuttingPlanes, &P::setImportCuttingPlanes, 3);
    if (m_dontShow->isChecked() != bitOf(m_flag, 5)) {
        m_flag = withBit(m_flag, 5, m_dontShow->isChecked());
        changed = true;
    }
    if (deviationCustom() != bitOf(m_flag, 4)) {
        m_flag = withBit(m_flag, 4, deviationCustom());
        changed = true;
    }
    if (changed) {
        settings->setValue(kNw + "flag", int(m_flag));
        settings->setValue(kNw + "dontshow", m_dontShow->isChecked());
    }
    const KvLmDCRect r = deviationRect();
    if (!sameRect(r, m_params.getDCRect())) {
        m_params.setDCRect(r);
        settings->setValue(kNw + "dcrect", QVariant::fromValue(DcRect(r)));
    }
    saveVectorizationSettings(QStringLiteral("Nw"));
}

void KvLmUINwImportParameters::resetImportParams() {
    removeImportSettings(QStringLiteral("nw"));
}

void KvLmUINwImportParameters::showAdvDlg() {
    createDeviationGroup();
    m_deviationGroup->show();
    runAdvancedDialog(this, nullptr, m_deviationGroup, nullptr);
}

// ---- PRC and exchange formats ----

namespace {
// A stored facet resolution, or the default when the value is no number.
double storedFacet(const QString& key, double def) {
    bool ok = false;
    const double v = openViewerSettings()->value(key, def).toDouble(&ok);
    return ok ? v : 0.0;
}
} // namespace

KvLmUIPrcImportParameters::KvLmUIPrcImportParameters(KvLmPrcImportParams& params, bool hideDontShow,
                                                     QWidget* parent)
    : KvLmUIImportParameters(parent)
    , m_params(params) {
    m_object = &params;
    DcRect::metaTypeId();
    m_rect.build(this);
    m_objectNaming = new QCheckBox(QStringLiteral("Object naming"), this);
    m_storeSource = new QCheckBox(QStringLiteral("Store source"), this);
    m_clearEmpty = new QCheckBox(QStringLiteral("Clear empty objects"), this);
    m_rearrange = new QCheckBox(QStringLiteral("Rearrange objects"), this);
    m_brepAsBrep = new QCheckBox(QStringLiteral("Import Brep as Brep"), this);
    connect(m_brepAsBrep, &QCheckBox::stateChanged, this,
            &KvLmUIPrcImportParameters::brepAsBrepChanged);
    m_facetLabel = rightLabel(QStringLiteral("Facet res:"), this);
    m_facetRes = facetEdit(this);
    updateParams();
    auto* grid = new QGridLayout();
    grid->addWidget(m_brepAsBrep, 0, 0);
    grid->addWidget(m_facetLabel, 0, 1);
    grid->addWidget(m_facetRes, 0, 2);
    auto* outer = new QVBoxLayout(this);
    outer->addWidget(m_objectNaming);
    outer->addWidget(m_storeSource);
    outer->addWidget(m_clearEmpty);
    outer->addWidget(m_rearrange);
    outer->addLayout(grid);
    outer->addWidget(m_rect.group);
    outer->addWidget(m_separator);
    if (!hideDontShow)
        outer->addWidget(m_dontShow);
    else
        m_dontShow->hide();
    outer->addWidget(m_buttonBox);
    m_colourLabel->hide();
    m_colourButton->hide();
    setWindowTitle(QStringLiteral("Prc import parameters"));
    connect(this, &KvLmUIImportParameters::needUpdateDialog, this,
            &KvLmUIPrcImportParameters::updateParams);
    connect(this, &QDialog::accepted, this, &KvLmUIPrcImportParameters::applyParams);
    connect(m_buttonBox->button(QDialogButtonBox::Reset), &QPushButton::clicked, this,
            &KvLmUIPrcImportParameters::resetImportParams);
    m_constructed = true;
}

void KvLmUIPrcImportParameters::updateParams() {
    using P = KvLmPrcImportParams;
    const P fresh;
    const uint32_t def =
        bitIf(fresh.getObjectNaming(), 0) | bitIf(fresh.getStoreSourceObjects(), 1) |
        bitIf(fresh.getClearEmptyObjects(), 3) | bitIf(fresh.getRearrangeObjects(), 4) |
        bitIf(fresh.getImportBrepAsBrep(), 5);
    m_flag = uint8_t(openViewerSettings()->value(kPrc + "flag", def).toUInt());
    setIfDiffers(m_params, &P::getObjectNaming, &P::setObjectNaming, bitOf(m_flag, 0));
    m_objectNaming->setChecked(bitOf(m_flag, 0));
    setIfDiffers(m_params, &P::getStoreSourceObjects, &P::setStoreSourceObjects, bitOf(m_flag, 1));
    m_storeSource->setChecked(bitOf(m_flag, 1));
    setIfDiffers(m_params, &P::getClearEmptyObjects, &P::setClearEmptyObjects, bitOf(m_flag, 3));
    m_clearEmpty->setChecked(bitOf(m_flag, 3));
    setIfDiffers(m_params, &P::getRearrangeObjects, &P::setRearrangeObjects, bitOf(m_flag, 4));
    m_rearrange->setChecked(bitOf(m_flag, 4));
    setIfDiffers(m_params, &P::getImportBrepAsBrep, &P::setImportBrepAsBrep, bitOf(m_flag, 5));
    m_brepAsBrep->setChecked(bitOf(m_flag, 5));
    m_facetLabel->setEnabled(bitOf(m_flag, 5));
    m_facetRes->setEnabled(bitOf(m_flag, 5));
    m_dontShow->setChecked(bitOf(m_flag, 2));
    const double facet = storedFacet(kPrc + "brepfacetres", fresh.getBrepFacetRes());
    if (std::fabs(facet - m_params.getBrepFacetRes()) > 1e-6)
        m_params.setBrepFacetRes(facet);
    m_facetRes->setText(numberText(facet));
    const KvLmDCRect r =
        DcRect::fromVariant(openViewerSettings()->value(
                                kPrc + "dcrect", QVariant::fromValue(DcRect(m_params.getDCRect()))))
            .toKvLmDCRect();
    m_params.setDCRect(r);
    m_rect.show(r);
}

void KvLmUIPrcImportParameters::applyParams() {
    using P = KvLmPrcImportParams;
    const auto settings = openViewerSettings();
    double facet = 0;
    if (kvAcceptedNumber(m_facetRes, facet) &&
        std::fabs(facet - m_params.getBrepFacetRes()) > 1e-6) {
        m_params.setBrepFacetRes(facet);
        settings->setValue(kPrc + "brepfacetres", m_params.getBrepFacetRes());
    }
    bool changed = false;
    auto& params = m_params;
    const auto take = [&](bool value, bool (P::*get)() const, void (P::*set)(bool), int bit) {
        if (value == (params.*get)())
            return;
        (params.*set)(value);
        m_flag = withBit(m_flag, bit, value);
        changed = true;
    };
    take(m_objectNaming->isChecked(), &P::getObjectNaming, &P::setObjectNaming, 0);
    take(m_storeSource->isChecked(), &P::getStoreSourceObjects, &P::setStoreSourceObjects, 1);
    take(m_clearEmpty->isChecked(), &P::getClearEmptyObjects, &P::setClearEmptyObjects, 3);
    take(m_rearrange->isChecked(), &P::getRearrangeObjects, &P::setRearrangeObjects, 4);
    take(m_brepAsBrep->isChecked(), &P::getImportBrepAsBrep, &P::setImportBrepAsBrep, 5);
    if (m_dontShow->isChecked() != bitOf(m_flag, 2)) {
        m_flag = withBit(m_flag, 2, m_dontShow->isChecked());
        changed = true;
    }
    if (changed)
        settings->setValue(kPrc + "flag", int(m_flag));
    const KvLmDCRect r = m_rect.read();
    if (!sameRect(r, m_params.getDCRect())) {
        m_params.setDCRect(r);
        settings->setValue(kPrc + "dcrect", QVariant::fromValue(DcRect(r)));
    }
    applyTransform(m_params);
}

void KvLmUIPrcImportParameters::resetImportParams() {
    removeImportSettings(QStringLiteral("prc"));
}

void KvLmUIPrcImportParameters::brepAsBrepChanged(int state) {
    m_facetLabel->setEnabled(state == Qt::Checked);
    m_facetRes->setEnabled(state == Qt::Checked);
}

KvLmUIDatakitImportParameters::KvLmUIDatakitImportParameters(KvLmDatakitImportParams& params,
                                                             bool modelHubOptions,
                                                             bool hideDontShow, QWidget* parent)
    : KvLmUIImportParameters(parent)
    , m_params(params) {
    m_object = &params;
    DcRect::metaTypeId();
    m_modelHubOptions = modelHubOptions;
    if (modelHubOptions) {
        m_mhbCache = new QCheckBox(QStringLiteral("MHB: cache properties"), this);
        connect(m_mhbCache, &QCheckBox::stateChanged, this,
                &KvLmUIImportParameters::enableMhbCacheProperties);
    }
    m_rect.build(this);
    m_brepAsBrep = new QCheckBox(QStringLiteral("Import Brep as Brep"), this);
    connect(m_brepAsBrep, &QCheckBox::stateChanged, this,
            &KvLmUIDatakitImportParameters::brepAsBrepChanged);
    m_facetLabel = rightLabel(QStringLiteral("Facet res:"), this);
    m_facetRes = facetEdit(this);
    updateParams();
    auto* grid = new QGridLayout();
    grid->addWidget(m_brepAsBrep, 0, 0);
    grid->addWidget(m_facetLabel, 0, 1);
    grid->addWidget(m_facetRes, 0, 2);
    if (m_mhbCache)
        grid->addWidget(m_mhbCache, 1, 0);
    auto* outer = new QVBoxLayout(this);
    outer->addLayout(grid);
    outer->addWidget(m_rect.group);
    outer->addWidget(m_separator);
    if (!hideDontShow)
        outer->addWidget(m_dontShow);
    else
        m_dontShow->hide();
    outer->addWidget(m_buttonBox);
    m_colourLabel->hide();
    m_colourButton->hide();
    setWindowTitle(QStringLiteral("Import parameters"));
    connect(this, &KvLmUIImportParameters::needUpdateDialog, this,
            &KvLmUIDatakitImportParameters::updateParams);
    connect(this, &QDialog::accepted, this, &KvLmUIDatakitImportParameters::applyParams);
    connect(m_buttonBox->button(QDialogButtonBox::Reset), &QPushButton::clicked, this,
            &KvLmUIDatakitImportParameters::resetImportParams);
    m_constructed = true;
}

void KvLmUIDatakitImportParameters::updateParams() {
    using P = KvLmDatakitImportParams;
    const P fresh;
    const uint32_t def = bitIf(fresh.getImportBrepAsBrep(), 5);
    m_flag = uint8_t(openViewerSettings()->value(kDtk + "flag", def).toUInt());
    setIfDiffers(m_params, &P::getImportBrepAsBrep, &P::setImportBrepAsBrep, bitOf(m_flag, 5));
    m_brepAsBrep->setChecked(bitOf(m_flag, 5));
    m_facetLabel->setEnabled(bitOf(m_flag, 5));
    m_facetRes->setEnabled(bitOf(m_flag, 5));
    if (m_mhbCache) {
        m_params.setNeedMHBTree(true);
        setIfDiffers(m_params, &P::getNeedCollectPropertiesInMHB, &P::setNeedCollectPropertiesInMHB,
                     bitOf(m_flag, 6));
        m_mhbCache->setChecked(bitOf(m_flag, 6));
    } else {
        m_params.setNeedMHBTree(false);
        m_params.setNeedCollectPropertiesInMHB(false);
    }
    m_dontShow->setChecked(bitOf(m_flag, 2));
    const double facet = storedFacet(kDtk + "brepfacetres", fresh.getBrepFacetRes());
    if (std::fabs(facet - m_params.getBrepFacetRes()) > 1e-6)
        m_params.setBrepFacetRes(facet);
    m_facetRes->setText(numberText(facet));
    const KvLmDCRect r =
        DcRect::fromVariant(openViewerSettings()->value(
                                kPrc + "dcrect", QVariant::fromValue(DcRect(m_params.getDCRect()))))
            .toKvLmDCRect();
    m_params.setDCRect(r);
    m_rect.show(r);
}

void KvLmUIDatakitImportParameters::applyParams() {
    using P = KvLmDatakitImportParams;
    const auto settings = openViewerSettings();
    double facet = 0;
    if (kvAcceptedNumber(m_facetRes, facet) &&
        std::fabs(facet - m_params.getBrepFacetRes()) > 1e-6) {
        m_params.setBrepFacetRes(facet);
        settings->setValue(kDtk + "brepfacetres", m_params.getBrepFacetRes());
    }
    bool changed = false;
    auto& params = m_params;
    const auto take = [&](bool value, bool (P::*get)() const, void (P::*set)(bool), int bit) {
        if (value == (params.*get)())
            return;
        (params.*set)(value);
        m_flag = withBit(m_flag, bit, value);
        changed = true;
    };
    take(m_brepAsBrep->isChecked(), &P::getImportBrepAsBrep, &P::setImportBrepAsBrep, 5);
    if (m_mhbCache) {
        m_params.setNeedMHBTree(true);
        take(m_mhbCache->isChecked(), &P::getNeedCollectPropertiesInMHB,
             &P::setNeedCollectPropertiesInMHB, 6);
    } else {
        m_params.setNeedMHBTree(false);
        m_params.setNeedCollectPropertiesInMHB(false);
    }
    if (m_dontShow->isChecked() != bitOf(m_flag, 2)) {
        m_flag = withBit(m_flag, 2, m_dontShow->isChecked());
        changed = true;
    }
    if (changed)
        settings->setValue(kDtk + "flag", int(m_flag));
    const KvLmDCRect r = m_rect.read();
    if (!sameRect(r, m_params.getDCRect())) {
        m_params.setDCRect(r);
        settings->setValue(kPrc + "dcrect", QVariant::fromValue(DcRect(r)));
    }
    applyTransform(m_params);
}

void KvLmUIDatakitImportParameters::resetImportParams() {
    removeImportSettings(QStringLiteral("dtk"));
}

void KvLmUIDatakitImportParameters::brepAsBrepChanged(int state) {
    m_facetLabel->setEnabled(state == Qt::Checked);
    m_facetRes->setEnabled(state == Qt::Checked);
}
