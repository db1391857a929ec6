// KvLmUINavigationHandler: the receiver of every tool button; marks buttons and emits the
// command words the main window acts on.
#pragma once

#include <ViewerShell/ViewerShellExport.h>

#include <QObject>
#include <QString>

class KvLmUIItemPanel;
class QToolButton;
class QWidget;

/// The style sheets that are a tool button's state.
namespace KvLmUIButtonStyle {
VIEWERSHELL_EXPORT extern const QString kActive;
VIEWERSHELL_EXPORT extern const QString kIdle;
VIEWERSHELL_EXPORT extern const QString kCollideActive;
/// Gives the button the style sheet unless it has it already (a new sheet costs a re-polish).
VIEWERSHELL_EXPORT void setState(QWidget* button, const QString& styleSheet);
} // namespace KvLmUIButtonStyle

/// The names of the standard-view buttons by view index (0 "Top" ... 9 "NW") and of the
/// render-mode buttons by render mode (0 "2D Wireframe" ... 6 "Gouraud shaded with edges").
namespace KvLmUIButtonNames {
VIEWERSHELL_EXPORT extern const char* const kStandardViews[10];
VIEWERSHELL_EXPORT extern const char* const kRenderModes[7];
} // namespace KvLmUIButtonNames

/// Keeps no state of its own: which button is active lives in the buttons' style sheets. Every
/// slot acts only when its sender is a QToolButton. The words it emits are fixed (see the
/// slots); the main window compares them case-sensitively.
class VIEWERSHELL_EXPORT KvLmUINavigationHandler : public QObject {
    Q_OBJECT
public:
    explicit KvLmUINavigationHandler(KvLmUIItemPanel* panel, QObject* parent = nullptr);
    ~KvLmUINavigationHandler() override;

    // Group resets: the idle style on every member the panel has.
    void resetViewButtons();
    void resetVisualStyleButtons();
    void resetProjectionButtons();
    void resetDraggerButtons();
    void resetViewSettingsButtons();
    void resetPanelButtons();
    /// The idle style on one button; null is ignored.
    void resetButton(QWidget* button);

signals:
    void onChangeAction(const QString& name);
    void onZoomExtents();
    void onChangeView(const QString& posStr);
    void setRenderMode(const QString& text);
    void onSetProjection(const QString& projectionStr);
    void onSetRegen(const QString& text);
    void onChangeVisibleObjectPanel();
    void onChangeVisiblePropertiesPanel();
    void onChangeVisibleRevisionsPanel();
    void onSectioningChange(const QString& str);
    void onAppearanceChange(const QString& str);
    void onChangeVisualStyle(const QString& str);
    void onShowLightSettingsDialog();

public slots:
    void topView();
    void bottomView();
    void leftView();
    void rightView();
    void frontView();
    void backView();
    void NWView();
    void NEView();
    void SWView();
    void SEView();

    void wireframe2DStyle();
    void wireframe3DStyle();
    void hiddenLineStyle();
    void shadedStyle();
    void gouraudShadedStyle();
    void shadedWithEdgesStyle();
    void gouraudShadedWithEdgesStyle();
    void visualStyleChangeSl();

    void isometricProj();
    void perspectiveProj();

    void onPanChoose();
    void onOrbitChoose();
    void onFreeOrbitChoose();
    void onZoomWindowChoose();
    void onZoomInChoose();
    void onZoomOutChoose();
    void onZoomExtentsChoose();
    void onRotationChoose();
    void onRotationSettingsChoose();
    void onCollideChoose();
    void onCollisionDetectionChoose();
    void onMeasureClick();
    void onMeasureSettingsClick();

    void rectMarkup();
    void circleMarkup();
    void handleMarkup();
    void cloudMarkup();
    void textMarkup();
    void saveMarkup();
    void loadMarkup();

    void onRegenAll();
    void onRegenActiveView();
    void onRegenVisible();

    void onCuttingPlaneChoose();
    void onAddCuttingPlaneByXChoose();
    void onAddCuttingPlaneByYChoose();
    void onAddCuttingPlaneByZChoose();
    void onCuttingPlaneProperties();
    void onRemoveCuttingPlane();

    void onWcsChoose();
    void onFpsChoose();
    void onGridChoose();
    void onBgColorChoose();
    void onFxaaChoose();
    void onGroundShadowChoose();

    void changeVisibleObjectPanel();
    void changeVisiblePropertiesPanel();
    void changeVisibleRevisionsPanel();

private:
    QToolButton* pressed() const;
    /// The sender button marked active; null when the sender is no tool button.
    QToolButton* markPressed();
    void resetGroup(const char* const* names, int count, const QString& style);
    /// Group reset, sender active, then the signal (the order the marks rely on).
    template <class Reset, class Emit>
    void markAndEmit(Reset reset, Emit emitSignal);

    KvLmUIItemPanel* m_panel;
};
