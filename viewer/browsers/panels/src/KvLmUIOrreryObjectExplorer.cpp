// KvLmUIOrreryObjectExplorer: browser reset and the collide tool's relay.
#include <ViewerBrowserPanels/KvLmUIOrreryObjectExplorer.h>

#include <ViewerViewport/KvLmUIBaseView.h>

#include <LM_Orrery/KvLmGs.h>
#include <LM_Orrery/KvLmGsSelector.h>

KvLmUIOrreryObjectExplorer::KvLmUIOrreryObjectExplorer(QWidget* parent)
    : QTreeWidget(parent) {
    qRegisterMetaType<KvLmCollidedResultPtr>("KvLmCollidedResultPtr");
    setHeaderHidden(true);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

void KvLmUIOrreryObjectExplorer::setActiveView(KvLmUIBaseView* view) {
    if (view != m_view)
        m_view = view;
}

void KvLmUIOrreryObjectExplorer::clearExplorer() {
    clear();
}

void KvLmUIOrreryObjectExplorer::resetBrowserSl() {
    // The view that asked, else the active one.
    KvLmUIBaseView* view = qobject_cast<KvLmUIBaseView*>(sender());
    if (!view)
        view = m_view;
    if (!view)
        return;
    const KvLmGsViewId active = view->activeViewId();
    if (!active.isNull())
        KvLmGsHighlighter::clear(active);
    view->setSelectionSet(KvLmSelectionSetPtr());
    if (KvLmGsDevicePtr d =
            view->deviceId().isNull() ? KvLmGsDevicePtr() : view->deviceId().openObject(1))
        d->invalidate();
    view->update();
}

void KvLmUIOrreryObjectExplorer::onDraggerCollideSl(const KvLmCollidedResultPtr& pWho,
                                                    const KvLmCollidedResultPtr& pWithWhom) {
    if (pWho && pWithWhom)
        emit onDraggerCollideSg(pWho, pWithWhom);
}

void KvLmUIOrreryObjectExplorer::onClearCollisionResultsSl() {
    emit clearCollisionResultsSg();
}
