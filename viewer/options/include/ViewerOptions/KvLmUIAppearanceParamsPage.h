// KvLmUIAppearanceParamsPage: the Appearance page of the Options dialog.
#pragma once

#include <ViewerOptions/ViewerOptionsExport.h>

#include <ViewerOptions/KvLmUIRecordCopies.h>
#include <ViewerOptions/KvLmUISettingsRecords.h>

#include <LM_Orrery/KvLmIds.h>

#include <QWidget>

// Lets the user edit display settings on a working copy and commits them in one step. Controls
// report edits through the wr slots, and okSl() then announces a changed record with okSg(). The
// highlight style travels apart from the record: it waits in m_chosenStyle until okSl() hands it
// to the view, so a new style is no change of the record by itself.
class KvLmUIOptionsView;
class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSlider;
class QSpinBox;
class QVBoxLayout;

/// Edits a working copy of the Appearance record and the active view's highlight style. okSl()
/// applies a newly chosen style to the view and emits okSg() when the record changed.
class VIEWEROPTIONS_EXPORT KvLmUIAppearanceParamsPage
    : public QWidget,
      public KvLmUIRecordCopies<AppearanceParams> {
    Q_OBJECT
public:
    // The record comes in as const, so edits go to the page's own copies and the owner learns of a
    // commit through okSg().
    KvLmUIAppearanceParamsPage(const AppearanceParams& params, KvLmUIOptionsView* view,
                               QWidget* parent);
    ~KvLmUIAppearanceParamsPage() override;

    /// The style okSl() gives the view (null when none).
    const KvLmHighlightStyleId& chosenHighlightStyle() const { return m_chosenStyle; }
    /// The blending row is usable with "OpenGLES2" only; the record's mode never changes here.
    void updateDeviceOptions(const QString& name);

signals:
    void okSg();
    // Keep the spelling as it stands: a connection made by name with SIGNAL() would fail only at
    // run time after a rename.
    void changeApperanceOptions();

public slots:
    void okSl();
    void resetSl();
    void wrBgColor();
    // Slots with an argument receive the new value from the signal; those without one have to get
    // it from their control or a chooser.
    void wrMarkupWeight(int value);
    void wrMarkupColor();
    void wrUseDynamicSubEntHlt();
    void wrBlendingMode(const QString& text);
    void wrEnableAntiAliasing3DFor2DSl();
    void wrEnableAntiAliasing2dSl();
    void wrAntiAliasing2dLevelSl();
    void wrAntiAliasing2dLevelExtSl();
    void wrEnableAntiAliasingSl();
    void wrAntiAliasingQualitySl(int value);
    void wrShadowOptions();
    void wrShadowVSM();
    void wrShadowSoftOver();
    void wrShadowSizeOver();
    void wrEnableAmbientOcclusionSl();
    void wrAmbientOcclusionRadiusSl();
    void wrAmbientOcclusionLoopsSl();
    void wrAmbientOcclusionPowerSl();
    void wrAmbientOcclusionBlurRadiusSl();

private:
    void buildBackgroundRow(QVBoxLayout* layout);
    void buildHighlightRow(QVBoxLayout* layout);
    void buildAntiAliasingRow(QVBoxLayout* layout);
    void buildShadowGroup(QVBoxLayout* layout);
    void buildAmbientOcclusionGroup(QVBoxLayout* layout);
    void connectControls();
    void updateControls();
    void fillHighlightStyles();
    void chooseHighlightStyle(const QString& name);
    void editHighlightStyles();
    void showHighlightStyle(const KvLmHighlightStyleId& style);
    void enableAntiAliasingRows(bool on);
    void enableAntiAliasing2dRows(bool on);
    void enableAmbientOcclusionRows(bool on);

    KvLmUIOptionsView* m_view;
    KvLmHighlightStyleId m_chosenStyle;
    bool m_ready = false;

    // The control pointers from here on have no initial value, so the build steps must set them
    // before connectControls() or updateControls() uses them.
    QPushButton* m_bgColor;
    QComboBox* m_styles;
    QPushButton* m_editStyles;
    QCheckBox* m_subEntities;
    QSpinBox* m_markupWeight;
    QPushButton* m_markupColor;
    QLabel* m_blendingLabel;
    QComboBox* m_blending;
    QCheckBox* m_aa3d;
    QCheckBox* m_aa3dFor2d;
    QWidget* m_qualityRow;
    QSlider* m_quality;
    QLineEdit* m_qualityText;
    QGroupBox* m_aa2dGroup;
    QCheckBox* m_aa2d;
    // Qt passes a disabled state on to child widgets, so one call on this container covers the
    // rows placed in it.
    QWidget* m_aa2dRows;
    QDoubleSpinBox* m_aa2dLevel;
    QDoubleSpinBox* m_aa2dLevelExt;
    // Valid indexes are 0 to 4; a sixth box needs a larger array.
    QCheckBox* m_shadowBoxes[5];
    QDoubleSpinBox* m_shadowVsm;
    QComboBox* m_softness;
    QComboBox* m_mapSize;
    QCheckBox* m_ssao;
    QWidget* m_ssaoRows;
    QDoubleSpinBox* m_ssaoRadius;
    QSpinBox* m_ssaoLoops;
    QDoubleSpinBox* m_ssaoPower;
    QSpinBox* m_ssaoBlur;
};
