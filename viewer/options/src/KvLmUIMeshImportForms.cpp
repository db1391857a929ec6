// The STL and OBJ import options forms.
#include <ViewerOptions/KvLmUIImportForms.h>

#include <ViewerShellBase/KvViewerSettings.h>

#include <LM_Orrery/KvLmImportParams.h>

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
const QString kStl = QStringLiteral("settings/import_params/stl/");
const QString kObj = QStringLiteral("settings/import_params/obj/");

uint8_t withBit(uint8_t flag, int bit, bool on) {
    return on ? uint8_t(flag | (1u << bit)) : uint8_t(flag & ~(1u << bit));
}
bool bitOf(uint32_t flag, int bit) {
    return (flag >> bit) & 1u;
}
QFrame* line(QWidget* owner) {
    auto* f = new QFrame(owner);
    f->setFrameShape(QFrame::HLine);
    f->setFrameShadow(QFrame::Sunken);
    return f;
}
} // namespace

KvLmUIStlImportParameters::KvLmUIStlImportParameters(KvLmStlImportParams& params,
                                                     bool modelHubOptions, bool hideExtraRows,
                                                     QWidget* parent)
    : KvLmUIImportParameters(parent)
    , m_fixNormals(new QCheckBox(QStringLiteral("Fix normals"), this))
    , m_unifyVertices(new QCheckBox(QStringLiteral("Unify duplicated vertices"), this))
    , m_normalsAtVertices(new QCheckBox(QStringLiteral("Calculate normals at vertices"), this))
    , m_params(params)
    , m_rows(new QVBoxLayout()) {
    m_object = &params;
    m_modelHubOptions = modelHubOptions;
    m_rows->addWidget(m_fixNormals);
    m_rows->addWidget(m_unifyVertices);
    m_rows->addWidget(m_normalsAtVertices);
    if (!hideExtraRows)
        addVectorizationPage(m_rows, 1, true);
    updateParams();
    auto* outer = new QVBoxLayout(this);
    outer->addLayout(m_rows);
    outer->addStretch();
    addCommonRows(outer, false, hideExtraRows, false);
    setWindowTitle(QStringLiteral("Stl import parameters"));
    connect(this, &KvLmUIImportParameters::needUpdateDialog, this,
            &KvLmUIStlImportParameters::updateParams);
    connect(this, &QDialog::accepted, this, &KvLmUIStlImportParameters::applyParams);
    connect(m_buttonBox->button(QDialogButtonBox::Reset), &QPushButton::clicked, this,
            &KvLmUIStlImportParameters::resetImportParams);
    m_constructed = true;
}

void KvLmUIStlImportParameters::updateParams() {
    const KvLmStlImportParams fresh;
    const uint32_t def = uint32_t(fresh.getFixNormals()) |
                         uint32_t(fresh.getUnifyDuplicatedVertices()) << 1 |
                         uint32_t(fresh.getCalcNormalsAtVertices()) << 2;
    m_flag = uint8_t(openViewerSettings()->value(kStl + "flag", def).toUInt());
    if (bitOf(m_flag, 0) != m_params.getFixNormals())
        m_params.setFixNormals(bitOf(m_flag, 0));
    m_fixNormals->setChecked(bitOf(m_flag, 0));
    if (bitOf(m_flag, 1) != m_params.getUnifyDuplicatedVertices())
        m_params.setUnifyDuplicatedVertices(bitOf(m_flag, 1));
    m_unifyVertices->setChecked(bitOf(m_flag, 1));
    if (bitOf(m_flag, 2) != m_params.getCalcNormalsAtVertices())
        m_params.setCalcNormalsAtVertices(bitOf(m_flag, 2));
    m_normalsAtVertices->setChecked(bitOf(m_flag, 2));
    m_dontShow->setChecked(bitOf(m_flag, 3));
    const uint32_t colour = readColour(kStl + "default_color", fresh.getDefaultColor());
    if (colour != m_params.getDefaultColor())
        m_params.setDefaultColor(colour);
    setColourValue(colour);
    loadVectorizationSettings(QStringLiteral("Stl"));
}

void KvLmUIStlImportParameters::applyParams() {
    if (m_colourValue != m_params.getDefaultColor()) {
        m_params.setDefaultColor(m_colourValue);
        openViewerSettings()->setValue(kStl + "default_color",
                                       qulonglong(m_params.getDefaultColor()));
    }
    bool changed = false;
    auto& params = m_params;
    const auto take = [&](QCheckBox* box, bool current, void (KvLmStlImportParams::*set)(bool),
                          int bit) {
        if (box->isChecked() == current)
            return;
        (params.*set)(box->isChecked());
        m_flag = withBit(m_flag, bit, box->isChecked());
        changed = true;
    };
    take(m_fixNormals, m_params.getFixNormals(), &KvLmStlImportParams::setFixNormals, 0);
    take(m_unifyVertices, m_params.getUnifyDuplicatedVertices(),
         &KvLmStlImportParams::setUnifyDuplicatedVertices, 1);
    take(m_normalsAtVertices, m_params.getCalcNormalsAtVertices(),
         &KvLmStlImportParams::setCalcNormalsAtVertices, 2);
    if (m_dontShow->isChecked() != bitOf(m_flag, 3)) {
        m_flag = withBit(m_flag, 3, m_dontShow->isChecked());
        changed = true;
    }
    if (changed)
        openViewerSettings()->setValue(kStl + "flag", int(m_flag));
    applyTransform(m_params);
    saveVectorizationSettings(QStringLiteral("Stl"));
}

void KvLmUIStlImportParameters::resetImportParams() {
    removeImportSettings(QStringLiteral("stl"));
}

KvLmUIObjImportParameters::KvLmUIObjImportParameters(KvLmObjImportParams& params,
                                                     bool modelHubOptions, bool hideExtraRows,
                                                     QWidget* parent)
    : KvLmUIImportParameters(parent)
    , m_params(params)
    , m_flipUv(new QCheckBox(QStringLiteral("Flip UV coordinate system"), this))
    , m_brepAsBrep(new QCheckBox(QStringLiteral("Import Brep As Brep"), this))
    , m_normals(new QCheckBox(QStringLiteral("Calculate normals at vertices"), this))
    , m_rows(new QVBoxLayout()) {
    m_object = &params;
    m_modelHubOptions = modelHubOptions;
    m_rows->addWidget(new QLabel(QStringLiteral("Normals:"), this));
    m_rows->addWidget(m_normals);
    m_rows->addWidget(line(this));
    m_rows->addWidget(new QLabel(QStringLiteral("BRep:"), this));
    m_rows->addWidget(m_flipUv);
    m_rows->addWidget(m_brepAsBrep);
    m_rows->addWidget(line(this));
    if (!hideExtraRows)
        addVectorizationPage(m_rows, 2, true);
    updateParams();
    auto* outer = new QVBoxLayout(this);
    outer->addLayout(m_rows);
    outer->addStretch();
    addCommonRows(outer, false, hideExtraRows, false);
    setWindowTitle(QStringLiteral("Obj import parameters"));
    connect(this, &KvLmUIImportParameters::needUpdateDialog, this,
            &KvLmUIObjImportParameters::updateParams);
    connect(this, &QDialog::accepted, this, &KvLmUIObjImportParameters::applyParams);
    connect(m_buttonBox->button(QDialogButtonBox::Reset), &QPushButton::clicked, this,
            &KvLmUIObjImportParameters::resetImportParams);
    m_constructed = true;
}

void KvLmUIObjImportParameters::updateParams() {
    const KvLmObjImportParams fresh;
    const uint32_t colour = readColour(kObj + "default_color", fresh.getDefaultColor());
    if (colour != m_params.getDefaultColor())
        m_params.setDefaultColor(colour);
    setColourValue(colour);
    m_flag = uint8_t(openViewerSettings()->value(kObj + "flag", 0).toUInt());
    if (bitOf(m_flag, 1) != m_params.getBrepFlipUVCoordinates())
        m_params.setBrepFlipUVCoordinates(bitOf(m_flag, 1));
    m_flipUv->setChecked(bitOf(m_flag, 1));
    if (bitOf(m_flag, 2) != m_params.getImportBrepAsBrep())
        m_params.setImportBrepAsBrep(bitOf(m_flag, 2));
    m_brepAsBrep->setChecked(bitOf(m_flag, 2));
    if (bitOf(m_flag, 3) != m_params.getCalculateNormals())
        m_params.setCalculateNormals(bitOf(m_flag, 3));
    m_normals->setChecked(bitOf(m_flag, 3));
    m_dontShow->setChecked(bitOf(m_flag, 0));
    loadVectorizationSettings(QStringLiteral("Obj"));
}

void KvLmUIObjImportParameters::applyParams() {
    uint8_t flag = uint8_t(openViewerSettings()->value(kObj + "flag", 0).toUInt());
    bool changed = false;
    auto& params = m_params;
    const auto take = [&](QCheckBox* box, bool current, void (KvLmObjImportParams::*set)(bool),
                          int bit, bool (KvLmObjImportParams::*get)() const) {
        if (box->isChecked() == current)
            return;
        (params.*set)(box->isChecked());
        flag = withBit(flag, bit, (params.*get)());
        changed = true;
    };
    take(m_normals, m_params.getCalculateNormals(), &KvLmObjImportParams::setCalculateNormals, 3,
         &KvLmObjImportParams::getCalculateNormals);
    take(m_flipUv, m_params.getBrepFlipUVCoordinates(),
         &KvLmObjImportParams::setBrepFlipUVCoordinates, 1,
         &KvLmObjImportParams::getBrepFlipUVCoordinates);
    take(m_brepAsBrep, m_params.getImportBrepAsBrep(), &KvLmObjImportParams::setImportBrepAsBrep, 2,
         &KvLmObjImportParams::getImportBrepAsBrep);
    if (m_colourValue != m_params.getDefaultColor()) {
        m_params.setDefaultColor(m_colourValue);
        openViewerSettings()->setValue(kObj + "default_color",
                                       qulonglong(m_params.getDefaultColor()));
        changed = true;
    }
    if (m_dontShow->isChecked() != bitOf(flag, 0)) {
        flag = withBit(flag, 0, m_dontShow->isChecked());
        changed = true;
    }
    if (changed)
        openViewerSettings()->setValue(kObj + "flag", int(flag));
    m_flag = flag;
    applyTransform(m_params);
    saveVectorizationSettings(QStringLiteral("Obj"));
}

void KvLmUIObjImportParameters::resetImportParams() {
    removeImportSettings(QStringLiteral("obj"));
}
