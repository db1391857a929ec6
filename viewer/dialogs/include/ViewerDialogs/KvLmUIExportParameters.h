// KvLmUIExportParameters and KvLmUIPdfExportParameters: the export dialogs: the output path with
// a folder chooser, and the PDF options (publish 3D, zoom to extents, device kind, background,
// the devices to export and each one's paper size).
#pragma once

#include <ViewerDialogs/ViewerDialogsExport.h>

#include <LM_Orrery/KvLmIds.h>
#include <LM_Orrery/KvLmImportParams.h>
#include <LM_Orrery/KvLmPdfExportParams.h>

#include <QDialog>
#include <QList>

#include <vector>

class QCheckBox;
class QComboBox;
class QDialogButtonBox;
class QFrame;
class QGroupBox;
class QHBoxLayout;
class QLineEdit;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;
class QVBoxLayout;

/// The common frame: the subclass's content, the output path with "Browse", a separator and the
/// Ok and Reset buttons. Closing the window rejects.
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

/// One graphics device of the exported database with the paper it is exported on.
struct DevicePaperSize {
    KvLmGsDeviceId deviceId;
    int position = 0;
    double width = 210.0;
    double height = 297.0;
};

/// The PDF options of a record the caller owns. The settings fill the controls and the record
/// at construction and on Reset (which forgets the stored options, not the device choice). OK
/// writes into the record and the settings only what differs from what the settings gave, and
/// appends the checked devices with their paper sizes.
class VIEWERDIALOGS_EXPORT KvLmUIPdfExportParameters : public KvLmUIExportParameters {
    Q_OBJECT
public:
    KvLmUIPdfExportParameters(const KvLmDatabaseId& database, KvLmPdfExportParams* params,
                              QWidget* parent);
    ~KvLmUIPdfExportParameters() override;

    QCheckBox* publishBox() const { return m_publish; }
    QGroupBox* pdfGroup() const { return m_pdfGroup; }
    QCheckBox* zoomToExtentsBox() const { return m_zoomToExtents; }
    QComboBox* deviceCombo() const { return m_device; }
    QPushButton* backgroundButton() const { return m_backgroundButton; }
    uint32_t shownBackground() const { return m_background; }
    QTreeWidget* deviceTree() const { return m_deviceTree; }
    const QList<QCheckBox*>& deviceBoxes() const { return m_deviceBoxes; }
    QGroupBox* paperGroup() const { return m_paperGroup; }
    QLineEdit* paperWidthEdit() const { return m_paperWidth; }
    QLineEdit* paperHeightEdit() const { return m_paperHeight; }
    QPushButton* paperWidthButton() const { return m_paperWidthButton; }
    QPushButton* paperHeightButton() const { return m_paperHeightButton; }
    const std::vector<DevicePaperSize*>& paperSizes() const { return m_paperSizes; }
    const KvLmFilerFeedbackItemForChooseArray& deviceChoices() const { return m_choices; }

public slots:
    void applyParams();
    void updateParams();
    void resetImportParams();
    void isPublishChangedSl(int state);
    void zoomToExtentsSl(int state);
    void chooseBackgroundColor();
    void browserItemChanged(QTreeWidgetItem* current, QTreeWidgetItem* previous);
    void editPaperWidth();
    void editPaperHeight();

private:
    void buildDeviceTree();
    void showBackground();
    DevicePaperSize* currentPaper() const;

    KvLmPdfExportParams* m_params;
    QCheckBox* m_publish = nullptr;
    bool m_publishValue = false;
    QGroupBox* m_pdfGroup = nullptr;
    QCheckBox* m_zoomToExtents = nullptr;
    bool m_zoomToExtentsValue = true;
    QComboBox* m_device = nullptr;
    QPushButton* m_backgroundButton = nullptr;
    uint32_t m_background = 0xffffffu;
    KvLmFilerFeedbackItemForChooseArray m_choices;
    QTreeWidget* m_deviceTree = nullptr;
    QList<QCheckBox*> m_deviceBoxes;
    QGroupBox* m_paperGroup = nullptr;
    QHBoxLayout* m_paperLayout = nullptr;
    QLineEdit* m_paperWidth = nullptr;
    QLineEdit* m_paperHeight = nullptr;
    QPushButton* m_paperWidthButton = nullptr;
    QPushButton* m_paperHeightButton = nullptr;
    std::vector<DevicePaperSize*> m_paperSizes;
};
