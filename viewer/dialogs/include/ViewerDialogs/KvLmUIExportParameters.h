// KvLmUIExportParameters and KvLmUIPdfExportParameters: the export dialogs: the output path with
// a folder chooser, and the PDF options.
#pragma once

#include <ViewerDialogs/ViewerDialogsExport.h>

#include <LM_Orrery/KvLmIds.h>
#include <LM_Orrery/KvLmPdfExportParams.h>

#include <QDialog>

class QCheckBox;
class QDialogButtonBox;
class QFrame;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

/// The common frame: the subclass's content, the output path with "Browse", a separator and OK.
/// Closing the window rejects.
class VIEWERDIALOGS_EXPORT KvLmUIExportParameters : public QDialog {
    Q_OBJECT
public:
    KvLmUIExportParameters(const KvLmDatabaseId& database, QWidget* parent);
    ~KvLmUIExportParameters() override;

    QLineEdit* pathEdit() const { return m_pathEdit; }
    QPushButton* browseButton() const { return m_browse; }
    QDialogButtonBox* buttonBox() const { return m_buttons; }
    const KvLmDatabaseId& databaseId() const { return m_database; }

signals:
    void needUpdateDialog();

public slots:
    /// Asks for a folder (starting at the path's folder) and keeps the path's file name in it.
    void onBrowseClick();

protected:
    QVBoxLayout* contentLayout() const { return m_content; }

private:
    QLineEdit* m_pathEdit;
    QPushButton* m_browse;
    QDialogButtonBox* m_buttons;
    QFrame* m_separator;
    QVBoxLayout* m_content;
    KvLmDatabaseId m_database;
};

/// The PDF options of a record the caller owns. At construction the path becomes the stored
/// "settings/export_path" (default the current folder) + "/" + the record's file name without
/// its last extension + ".pdf", so a model file is never offered as the output. OK writes the
/// path (and its folder to "settings/export_path") and a changed "Zoom to extents" into the
/// record and the settings.
class VIEWERDIALOGS_EXPORT KvLmUIPdfExportParameters : public KvLmUIExportParameters {
    Q_OBJECT
public:
    KvLmUIPdfExportParameters(const KvLmDatabaseId& database, KvLmPdfExportParams* params,
                              QWidget* parent);
    ~KvLmUIPdfExportParameters() override;

    QCheckBox* zoomToExtentsBox() const { return m_zoomToExtents; }

public slots:
    void applyParams();
    void updateParams();

private:
    KvLmPdfExportParams* m_params;
    QCheckBox* m_zoomToExtents;
    bool m_zoomToExtentsValue = true;
};
