// The file and device tab widgets of the central area.
#pragma once

#include <ViewerShell/ViewerShellExport.h>

#include <QPointer>
#include <QTabWidget>

#include <functional>

class KvLmUIBaseView;

/// The base of both tab widgets: white, no margins, draws no frame of its own.
class VIEWERSHELL_EXPORT KvLmUITabBar : public QTabWidget {
    Q_OBJECT
public:
    explicit KvLmUITabBar(QWidget* parent = nullptr);
    ~KvLmUITabBar() override;

    QPaintEngine* paintEngine() const override { return nullptr; }

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    /// Active tab text (60, 60, 60), others "gray".
    void colourTabs(int activeIndex);
    /// A tab added or taken away (a revision switch adds and removes layouts' tabs without tab
    /// signals) leaves every tab in the bar's colours, the current one as the active one.
    void tabInserted(int index) override;
    void tabRemoved(int index) override;
};

/// One tab per open file, each holding a KvLmUIDeviceTabBar.
class VIEWERSHELL_EXPORT KvLmUIFileTabBar : public KvLmUITabBar {
    Q_OBJECT
public:
    explicit KvLmUIFileTabBar(QWidget* parent = nullptr);
    ~KvLmUIFileTabBar() override;

signals:
    void fileTabChangedSg(KvLmUIBaseView* baseView);

public slots:
    void tabSelected(int ind);
    /// Closes every view of the tab, removes the tab and deletes its page, unless the close
    /// guard refuses. The file shown afterwards is announced: the current one when another tab
    /// closed, else the neighbour the tab widget shows.
    void tabClose(int ind);

public:
    /// Asked with the tab's index before a tab closes; false keeps the tab as it is.
    void setCloseGuard(std::function<bool(int)> guard);

private:
    std::function<bool(int)> m_closeGuard;
};

/// One tab per graphics device of a file, each holding a view.
class VIEWERSHELL_EXPORT KvLmUIDeviceTabBar : public KvLmUITabBar {
    Q_OBJECT
public:
    explicit KvLmUIDeviceTabBar(QWidget* parent = nullptr);
    ~KvLmUIDeviceTabBar() override;

    KvLmUIBaseView* currentView() const;

signals:
    void deviceTabChangeSg(KvLmUIBaseView* baseView);

public slots:
    void tabSelected(int ind);

private:
    QPointer<KvLmUIBaseView> m_currentView;
};
