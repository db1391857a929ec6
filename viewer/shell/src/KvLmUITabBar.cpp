// The file and device tab widgets.
#include <ViewerShell/KvLmUITabBar.h>

#include <ViewerViewport/KvLmUIBaseView.h>

#include <QEvent>
#include <QSignalBlocker>
#include <QTabBar>
#include <QVariant>

#include <algorithm>

KvLmUITabBar::KvLmUITabBar(QWidget* parent)
    : QTabWidget(parent) {
    setStyleSheet(QStringLiteral("QTabWidget { background-color: white; } "));
    setContentsMargins(0, 0, 0, 0);
}

KvLmUITabBar::~KvLmUITabBar() = default;

void KvLmUITabBar::paintEvent(QPaintEvent*) {
    setAttribute(Qt::WA_NoSystemBackground);
}

bool KvLmUITabBar::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Paint)
        return true;
    return QObject::eventFilter(watched, event);
}

void KvLmUITabBar::colourTabs(int activeIndex) {
    for (int i = 0; i < count(); ++i)
        tabBar()->setTabTextColor(i, i == activeIndex ? QColor(60, 60, 60, 255)
                                                      : QColor(QStringLiteral("gray")));
}

void KvLmUITabBar::tabInserted(int index) {
    QTabWidget::tabInserted(index);
    colourTabs(currentIndex());
}

void KvLmUITabBar::tabRemoved(int index) {
    QTabWidget::tabRemoved(index);
    colourTabs(currentIndex());
}

KvLmUIFileTabBar::KvLmUIFileTabBar(QWidget* parent)
    : KvLmUITabBar(parent) {
    setTabsClosable(true);
    connect(this, &QTabWidget::currentChanged, this, &KvLmUIFileTabBar::tabSelected);
    connect(this, &QTabWidget::tabCloseRequested, this, &KvLmUIFileTabBar::tabClose);
}

KvLmUIFileTabBar::~KvLmUIFileTabBar() = default;

namespace {
// Selects the device tab bar's current tab again (0 when out of range); its view.
KvLmUIBaseView* reselect(KvLmUIDeviceTabBar* devices) {
    int index = devices->currentIndex();
    if (index < 0 || index >= devices->count())
        index = 0;
    devices->tabSelected(index);
    return qobject_cast<KvLmUIBaseView*>(devices->widget(index));
}
} // namespace

void KvLmUIFileTabBar::tabSelected(int ind) {
    colourTabs(ind);
    auto* devices = qobject_cast<KvLmUIDeviceTabBar*>(widget(ind));
    if (!devices)
        return;
    KvLmUIBaseView* view = reselect(devices);
    setProperty("activeTab", ind);
    emit fileTabChangedSg(view);
}

void KvLmUIFileTabBar::tabClose(int ind) {
    auto* page = qobject_cast<KvLmUITabBar*>(widget(ind));
    if (!page)
        return;
    // What the user made in the file is not lost without a question; cancel keeps the tab.
    if (m_closeGuard && !m_closeGuard(ind))
        return;
    for (int i = page->count() - 1; i >= 0; --i)
        if (auto* view = qobject_cast<KvLmUIBaseView*>(page->widget(i)))
            view->close();
    // The page may already be gone if closing its views removed it. A tab closed in the
    // background leaves the current one current; the current one gives way to the neighbour the
    // tab widget chooses. Either way the file shown is announced again: the closed views
    // emptied the panels.
    const int index = indexOf(page);
    if (index >= 0) {
        const QSignalBlocker quiet(this);
        removeTab(index);
    }
    page->deleteLater();
    if (count() == 0) {
        emit fileTabChangedSg(nullptr);
        return;
    }
    const int shown = std::clamp(currentIndex(), 0, count() - 1);
    if (currentIndex() != shown) {
        const QSignalBlocker quiet(this);
        setCurrentIndex(shown);
    }
    colourTabs(shown);
    KvLmUIBaseView* view = nullptr;
    if (auto* devices = qobject_cast<KvLmUIDeviceTabBar*>(widget(shown)))
        view = reselect(devices);
    setProperty("activeTab", shown);
    emit fileTabChangedSg(view);
}

void KvLmUIFileTabBar::setCloseGuard(std::function<bool(int)> guard) {
    m_closeGuard = std::move(guard);
}

KvLmUIDeviceTabBar::KvLmUIDeviceTabBar(QWidget* parent)
    : KvLmUITabBar(parent) {}

KvLmUIDeviceTabBar::~KvLmUIDeviceTabBar() = default;

KvLmUIBaseView* KvLmUIDeviceTabBar::currentView() const {
    return m_currentView.data();
}

void KvLmUIDeviceTabBar::tabSelected(int ind) {
    if (ind < 0)
        return;
    colourTabs(ind);
    const QSize previousSize = m_currentView ? m_currentView->size() : QSize();
    auto* view = qobject_cast<KvLmUIBaseView*>(widget(ind));
    m_currentView = view;
    if (!view)
        return;
    view->setPaintBlocked(false);
    if (!view->initialized()) {
        if (!previousSize.isEmpty())
            view->resize(previousSize);
        view->repaintNow();
    }
    emit deviceTabChangeSg(view);
}
