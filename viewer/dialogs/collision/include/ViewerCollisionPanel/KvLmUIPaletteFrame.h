// KvLmUIPaletteFrame: a panel that takes the property tree's place in the property panel.
#pragma once

#include <ViewerCollisionPanel/ViewerCollisionPanelExport.h>

#include <QFrame>
#include <QString>

/// Builds its controls on request and names itself for the frame caption.
class VIEWERCOLLISIONPANEL_EXPORT KvLmUIPaletteFrame : public QFrame {
    Q_OBJECT
public:
    using QFrame::QFrame;
    ~KvLmUIPaletteFrame() override;

    /// Builds the panel's controls.
    virtual void buildUi() = 0;
    /// The caption of the property panel's frame while the panel is shown.
    virtual QString title() const = 0;
};
