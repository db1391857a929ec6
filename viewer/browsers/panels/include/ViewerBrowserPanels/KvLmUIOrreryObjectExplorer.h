// KvLmUIOrreryObjectExplorer: the scene explorer in its least form: the browser reset of the
// view and the relay of the collide tool's results to the properties panel.
#pragma once

#include <ViewerBrowserPanels/ViewerBrowserPanelsExport.h>

#include <LM_Orrery/KvLmCollision.h>

#include <QPointer>
#include <QTreeWidget>

#include <ViewerViewport/KvLmUIBaseView.h>

class VIEWERBROWSERPANELS_EXPORT KvLmUIOrreryObjectExplorer : public QTreeWidget {
    Q_OBJECT
public:
    explicit KvLmUIOrreryObjectExplorer(QWidget* parent = nullptr);

    /// The view a reset acts on when no view sent it; nothing when it is already the view.
    void setActiveView(KvLmUIBaseView* view);
    KvLmUIBaseView* activeView() const { return m_view; }
    /// Empties the tree.
    void clearExplorer();

signals:
    void onDraggerCollideSg(const KvLmCollidedResultPtr& pWho,
                            const KvLmCollidedResultPtr& pWithWhom);
    void clearCollisionResultsSg();

public slots:
    /// Unhighlights everything in the active view of the view that sent the reset (else of the
    /// active view widget) and drops that view's selection set.
    void resetBrowserSl();
    void onDraggerCollideSl(const KvLmCollidedResultPtr& pWho,
                            const KvLmCollidedResultPtr& pWithWhom);
    void onClearCollisionResultsSl();

private:
    QPointer<KvLmUIBaseView> m_view;
};
