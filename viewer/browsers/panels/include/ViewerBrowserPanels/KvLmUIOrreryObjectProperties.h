// KvLmUIOrreryObjectProperties: the scene objects' properties panel in its least form: it shows
// the collision results the collide tool reports.
#pragma once

#include <ViewerBrowserPanels/ViewerBrowserPanelsExport.h>

#include <LM_Orrery/KvLmCollision.h>

#include <QPointer>
#include <QWidget>

#include <ViewerViewport/KvLmUIBaseView.h>
class KvLmUICollisionDetectionResults;
class QLabel;
class QStackedLayout;

class VIEWERBROWSERPANELS_EXPORT KvLmUIOrreryObjectProperties : public QWidget {
    Q_OBJECT
public:
    explicit KvLmUIOrreryObjectProperties(QWidget* parent = nullptr);

    void setActiveView(KvLmUIBaseView* view) { m_view = view; }
    /// Replaces the content with a new results list, whose close returns the normal content.
    void showCollisionResults(bool show = true);
    /// The results list shown, or null.
    KvLmUICollisionDetectionResults* collisionResults() const { return m_results; }

public slots:
    /// Shows the results, then pairs the n-th items of both (distance 0) until either ends.
    void onDraggerCollideSl(const KvLmCollidedResultPtr& pWho,
                            const KvLmCollidedResultPtr& pWithWhom);
    void onClearCollisionResultsSl();

private:
    QPointer<KvLmUIBaseView> m_view;
    QStackedLayout* m_stack;
    QLabel* m_normal;
    KvLmUICollisionDetectionResults* m_results = nullptr;
};
