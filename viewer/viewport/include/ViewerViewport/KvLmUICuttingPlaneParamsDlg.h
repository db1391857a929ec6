// KvLmUICuttingPlaneParamsDlg: the cutting plane options of a view: filling, its colour and
// alpha, the fill pattern, its style and colour.
#pragma once

#include <ViewerViewport/ViewerViewportExport.h>

#include <ViewerViewport/CuttingPlaneFillParams.h>

#include <QDialog>

class KvLmUIBaseView;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QPushButton;

/// Works on its own copy of the fill record, which never writes the settings. Apply pushes the
/// copy into the active scene view, Ok applies and stores it in the view's record, Close puts
/// the scene view back to the view's record.
class VIEWERVIEWPORT_EXPORT KvLmUICuttingPlaneParamsDlg : public QDialog {
    Q_OBJECT
public:
    KvLmUICuttingPlaneParamsDlg(KvLmUIBaseView* view, QWidget* parent);
    ~KvLmUICuttingPlaneParamsDlg() override;

    const CuttingPlaneFillParams& params() const { return m_params; }
    QCheckBox* fillingCheck() const { return m_filling; }
    QPushButton* fillingColorButton() const { return m_fillingColor; }
    QLineEdit* alphaEdit() const { return m_alpha; }
    QGroupBox* patternGroup() const { return m_patternGroup; }
    QCheckBox* patternCheck() const { return m_pattern; }
    QComboBox* patternStyleCombo() const { return m_patternStyle; }
    QPushButton* patternColorButton() const { return m_patternColor; }

public slots:
    void fillingEnable(int state);
    void alphaEdited();
    void fillingPatternEnable(int state);
    void fillingPatternStyleSl(const QString& text);
    void onApplyBtn();
    void onOkBtn();
    void onCancelBtn();

private:
    void chooseFillingColor();
    void choosePatternColor();
    /// The active view's fill and pattern become those of `from` where they differ.
    void pushToScene(const CuttingPlaneFillParams& from);

    KvLmUIBaseView* m_view;
    CuttingPlaneFillParams m_params;
    QCheckBox* m_filling = nullptr;
    QPushButton* m_fillingColor = nullptr;
    QLineEdit* m_alpha = nullptr;
    QGroupBox* m_patternGroup = nullptr;
    QCheckBox* m_pattern = nullptr;
    QComboBox* m_patternStyle = nullptr;
    QPushButton* m_patternColor = nullptr;
};
