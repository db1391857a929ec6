// The import options forms.
#include <ViewerOptions/KvLmUIImportParameters.h>

#include <QDialogButtonBox>
#include <QLabel>
#include <QVBoxLayout>

KvLmUIImportParametersForm::KvLmUIImportParametersForm(KvLmBaseImportParams* params,
                                                       const QString& familyName, bool modelHubMode,
                                                       QWidget* parent)
    : QDialog(parent)
    , m_params(params)
    , m_familyName(familyName)
    , m_modelHubMode(modelHubMode) {
    setWindowTitle(familyName + QStringLiteral(" import options"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(familyName, this));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

KvLmUIImportParametersForm::~KvLmUIImportParametersForm() = default;

#define KV_LM_UI_IMPORT_FORM_DEF(ClassName, Family)                                                \
    ClassName::ClassName(KvLmBaseImportParams* params, bool modelHubMode, bool, QWidget* parent)   \
        : KvLmUIImportParametersForm(params, QStringLiteral(Family), modelHubMode, parent) {}      \
    ClassName::~ClassName() = default;

KV_LM_UI_IMPORT_FORM_DEF(KvLmUIStlImportParameters, "STL")
KV_LM_UI_IMPORT_FORM_DEF(KvLmUIObjImportParameters, "OBJ")
KV_LM_UI_IMPORT_FORM_DEF(KvLmUIDwgImportParameters, "DWG")
KV_LM_UI_IMPORT_FORM_DEF(KvLmUIDgnImportParameters, "DGN")
KV_LM_UI_IMPORT_FORM_DEF(KvLmUIBimImportParameters, "BIM")
KV_LM_UI_IMPORT_FORM_DEF(KvLmUIIfcImportParameters, "IFC")
KV_LM_UI_IMPORT_FORM_DEF(KvLmUIDwfImportParameters, "DWF")
KV_LM_UI_IMPORT_FORM_DEF(KvLmUIDatakitImportParameters, "Datakit")

KvLmUINwImportParameters::KvLmUINwImportParameters(KvLmBaseImportParams* params, bool modelHubMode,
                                                   QWidget* parent)
    : KvLmUIImportParametersForm(params, QStringLiteral("NW"), modelHubMode, parent) {}
KvLmUINwImportParameters::~KvLmUINwImportParameters() = default;

KvLmUIPrcImportParameters::KvLmUIPrcImportParameters(KvLmBaseImportParams* params, bool,
                                                     QWidget* parent)
    : KvLmUIImportParametersForm(params, QStringLiteral("PRC"), false, parent) {}
KvLmUIPrcImportParameters::~KvLmUIPrcImportParameters() = default;

KvLmUIRcsImportParameters::KvLmUIRcsImportParameters(KvLmBaseImportParams* params, bool,
                                                     QWidget* parent)
    : KvLmUIImportParametersForm(params, QStringLiteral("RCS"), false, parent) {}
KvLmUIRcsImportParameters::~KvLmUIRcsImportParameters() = default;

KvLmUIPointCloudImportParameters::KvLmUIPointCloudImportParameters(KvLmBaseImportParams* params,
                                                                   bool isXyz, bool,
                                                                   QWidget* parent)
    : KvLmUIImportParametersForm(params, isXyz ? QStringLiteral("XYZ") : QStringLiteral("PTS"),
                                 false, parent)
    , m_isXyz(isXyz) {}
KvLmUIPointCloudImportParameters::~KvLmUIPointCloudImportParameters() = default;
