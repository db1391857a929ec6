// KvLmUISnapOptionsDialog: the marker colour and size of the measuring tool, stored on Ok.
#pragma once

#include <ViewerViewport/ViewerViewportExport.h>

#include <ViewerViewport/KvLmUIMeasureObjects.h>

#include <QDialog>

class KvLmUIColorComboBox;
class QDialogButtonBox;
class QLineEdit;
class QSlider;

class VIEWERVIEWPORT_EXPORT KvLmUISnapOptionsDialog : public QDialog {
    Q_OBJECT
public:
    explicit KvLmUISnapOptionsDialog(QWidget* parent);
    ~KvLmUISnapOptionsDialog() override;

    QSlider* sizeSlider() const { return m_slider; }
    QLineEdit* sizeEdit() const { return m_sizeEdit; }
    KvLmUIColorComboBox* colorCombo() const { return m_colorCombo; }
    QDialogButtonBox* buttons() const { return m_buttons; }

public slots:
    /// Stores the slider's size and the combo's colour (a choice without an RGB colour keeps
    /// the stored colour).
    void onOkSl();
    /// Shows the defaults; nothing is stored until Ok.
    void resetSl();

private:
    void showSnapOptions(const SnapOptions& options);

    QSlider* m_slider = nullptr;
    QLineEdit* m_sizeEdit = nullptr;
    KvLmUIColorComboBox* m_colorCombo = nullptr;
    QDialogButtonBox* m_buttons = nullptr;
    SnapOptions m_options;
};
