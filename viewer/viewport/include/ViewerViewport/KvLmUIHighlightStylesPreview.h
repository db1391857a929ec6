// KvLmUIHighlightStylesPreview: the highlight styles dialog's small preview: a private scene
// database with the working copies of the edited styles, a sphere and a highlighted box drawn
// by a device on the widget's own window, and the names of the styles changed so far.
#pragma once

#include <ViewerViewport/ViewerViewportExport.h>

#include <LM_Orrery/KvLmIds.h>

#include <QStringList>
#include <QWidget>

class VIEWERVIEWPORT_EXPORT KvLmUIHighlightStylesPreview : public QWidget {
    Q_OBJECT
public:
    explicit KvLmUIHighlightStylesPreview(QWidget* parent);
    ~KvLmUIHighlightStylesPreview() override;

    bool eventFilter(QObject* watched, QEvent* event) override;
    QPaintEngine* paintEngine() const override { return nullptr; }

    /// Ignores a null id; else shows the style on the box.
    void setCurrentStyle(const KvLmHighlightStyleId& style);
    /// "2dWireframe" (is2D) or "Shaded" on the view, when the database has it.
    void setPreviewMode(bool is2D);
    /// After every change of a style: redraw, note the current style's name, highlight the box.
    void refresh();
    /// Builds the model, the device and the view (run by the first paint).
    void initScene();

    KvLmDatabaseId database;
    KvLmModelId model;
    KvLmGsDeviceId gsDevice;
    KvLmGsViewId gsView;
    KvLmHighlightStyleId currentStyle;
    QStringList changedStyleNames;
    bool sceneReady = false;
    KvLmEntityId sphereEntity;
    KvLmEntityId boxEntity;
    bool is2DMode = false;
    /// How many times initScene ran (for tests).
    int sceneBuilds = 0;

protected:
    void paintEvent(QPaintEvent* event) override;
};
