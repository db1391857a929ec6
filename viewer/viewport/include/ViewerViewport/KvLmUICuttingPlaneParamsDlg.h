// KvLmUICuttingPlaneParamsDlg: the cutting plane options of a view: filling, its colour and
// alpha, the fill pattern, its style and colour.
#pragma once

#include <ViewerViewport/ViewerViewportExport.h>

#include <ViewerViewport/CuttingPlaneFillParams.h>

#include <LM_Orrery/KvLmValueDefs.h>

#include <QDialog>

class KvLmUIApplyButton;
class KvLmUIBaseView;
class KvLmUIColorComboBox;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QPushButton;

/// Works on its own copy of the fill record, which never writes the settings. Apply pushes the
/// copy into the active scene view, Ok applies and stores it in the view's record, Close puts
/// the scene view back to the view's record. Every other way out (Esc, the window's close
/// button) goes through the same restore. Toolkit errors are shown and leave the view as the
/// last good call left it.
class VIEWERVIEWPORT_EXPORT KvLmUICuttingPlaneParamsDlg : public QDialog {
    Q_OBJECT
public:
    KvLmUICuttingPlaneParamsDlg(KvLmUIBaseView* view, QWidget* parent);
    ~KvLmUICuttingPlaneParamsDlg() override;

    const CuttingPlaneFillParams& params() const { return m_params; }
    QCheckBox* fillingCheck() const { return m_filling; }
    KvLmUIColorComboBox* fillingColorCombo() const { return m_fillingColor; }
    QLineEdit* alphaEdit() const { return m_alpha; }
    KvLmUIApplyButton* alphaButton() const { return m_alphaButton; }
    QGroupBox* patternGroup() const { return m_patternGroup; }
    QCheckBox* patternCheck() const { return m_pattern; }
    QComboBox* patternStyleCombo() const { return m_patternStyle; }
    KvLmUIColorComboBox* patternColorCombo() const { return m_patternColor; }

    /// Puts the scene view back to the view widget's record, then rejects.
    void reject() override;

public slots:
    void fillingEnable(int state);
    void cuttingPlaneColor(const KvLmColorDef& color);
    void alphaEdited();
    void fillingPatternEnable(int state);
    void fillingPatternStyleSl(const QString& text);
    void cuttingPlanePatternColor(const KvLmColorDef& color);
    void onApplyBtn();
    void onOkBtn();
    void onCancelBtn();

private:
    /// The active view's fill and pattern become those of `from` where they differ.
    void pushToScene(const CuttingPlaneFillParams& from);
    /// The restore of Close: the scene view takes the view widget's record again.
    void restoreScene();

    KvLmUIBaseView* m_view;
    CuttingPlaneFillParams m_params;
    QCheckBox* m_filling = nullptr;
    KvLmUIColorComboBox* m_fillingColor = nullptr;
    QLineEdit* m_alpha = nullptr;
    KvLmUIApplyButton* m_alphaButton = nullptr;
    QGroupBox* m_patternGroup = nullptr;
    QCheckBox* m_pattern = nullptr;
    QComboBox* m_patternStyle = nullptr;
    KvLmUIColorComboBox* m_patternColor = nullptr;
    bool m_restored = false;
};
