// The import options forms of the file families. Each is a modal dialog over the family's
// import parameter object; exec() answers 1 when accepted and 0 when cancelled.
#pragma once

#include <ViewerOptions/ViewerOptionsExport.h>

#include <QDialog>
#include <QString>

class KvLmBaseImportParams;

/// The common frame of the forms: a title naming the family, OK and Cancel. The family's own
/// option pages are not built yet, so an accepted form leaves the object's options as they
/// are.
class VIEWEROPTIONS_EXPORT KvLmUIImportParametersForm : public QDialog {
    Q_OBJECT
public:
    KvLmUIImportParametersForm(KvLmBaseImportParams* params, const QString& familyName,
                               bool modelHubMode, QWidget* parent);
    ~KvLmUIImportParametersForm() override;

    KvLmBaseImportParams* params() const { return m_params; }
    bool modelHubMode() const { return m_modelHubMode; }
    const QString& familyName() const { return m_familyName; }

private:
    KvLmBaseImportParams* m_params;
    QString m_familyName;
    bool m_modelHubMode;
};

#define KV_LM_UI_IMPORT_FORM(ClassName)                                                            \
    class VIEWEROPTIONS_EXPORT ClassName : public KvLmUIImportParametersForm {                     \
        Q_OBJECT                                                                                   \
    public:                                                                                        \
        ClassName(KvLmBaseImportParams* params, bool modelHubMode, bool flag, QWidget* parent);    \
        ~ClassName() override;                                                                     \
    };

KV_LM_UI_IMPORT_FORM(KvLmUIStlImportParameters)
KV_LM_UI_IMPORT_FORM(KvLmUIObjImportParameters)
KV_LM_UI_IMPORT_FORM(KvLmUIDwgImportParameters)
KV_LM_UI_IMPORT_FORM(KvLmUIDgnImportParameters)
KV_LM_UI_IMPORT_FORM(KvLmUIBimImportParameters)
KV_LM_UI_IMPORT_FORM(KvLmUIIfcImportParameters)
KV_LM_UI_IMPORT_FORM(KvLmUIDwfImportParameters)
KV_LM_UI_IMPORT_FORM(KvLmUIDatakitImportParameters)
#undef KV_LM_UI_IMPORT_FORM

/// The Navisworks family's form (no further flag).
class VIEWEROPTIONS_EXPORT KvLmUINwImportParameters : public KvLmUIImportParametersForm {
    Q_OBJECT
public:
    KvLmUINwImportParameters(KvLmBaseImportParams* params, bool modelHubMode, QWidget* parent);
    ~KvLmUINwImportParameters() override;
};

/// The PRC/U3D and RCS/RCP forms (no model-hub mode).
class VIEWEROPTIONS_EXPORT KvLmUIPrcImportParameters : public KvLmUIImportParametersForm {
    Q_OBJECT
public:
    KvLmUIPrcImportParameters(KvLmBaseImportParams* params, bool flag, QWidget* parent);
    ~KvLmUIPrcImportParameters() override;
};
class VIEWEROPTIONS_EXPORT KvLmUIRcsImportParameters : public KvLmUIImportParametersForm {
    Q_OBJECT
public:
    KvLmUIRcsImportParameters(KvLmBaseImportParams* params, bool flag, QWidget* parent);
    ~KvLmUIRcsImportParameters() override;
};

/// The point-cloud form, told whether the file is an XYZ file.
class VIEWEROPTIONS_EXPORT KvLmUIPointCloudImportParameters : public KvLmUIImportParametersForm {
    Q_OBJECT
public:
    KvLmUIPointCloudImportParameters(KvLmBaseImportParams* params, bool isXyz, bool flag,
                                     QWidget* parent);
    ~KvLmUIPointCloudImportParameters() override;
    bool isXyz() const { return m_isXyz; }

private:
    bool m_isXyz;
};
