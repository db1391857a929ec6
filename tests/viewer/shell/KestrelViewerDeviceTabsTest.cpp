// The device tabs of a file as the user sees them: only the current tab's view shows (a hidden
// tab's view never covers it), and every tab's text has the tab bar's colours, a tab added by a
// revision switch too.
#include "../support/RevisionTreeClicks.h"
#include "ShellTestEnvironment.h"

#include "PsfTestHistory.h"

#include <ViewerRevisions/KvqRevTab.h>
#include <ViewerShell/KvLmUITabBar.h>
#include <ViewerViewport/KvLmUIBaseView.h>

#include <QColor>
#include <QDir>
#include <QTabBar>

#include <functional>

namespace {

class DeviceTabsTest : public ShellFixture {
protected:
    /// A storage of three revisions, newest first in the revision tab: two sheets; none; two
    /// sheets.
    QString writeSheetsStorage() {
        const std::string file =
            QDir(m_tmp.path()).filePath(QStringLiteral("tabs.psf")).toStdString();
        auto sheets = [] {
            KvLmDbDrawing d = psfLineDrawing({{0x10, 1}});
            psfAddPaperLayout(d, u"Sheet1", 2, 0x1F0, 1);
            psfAddLayoutLines(d, u"Sheet1", 0x100, 1);
            psfAddPaperLayout(d, u"Sheet2", 3, 0x1F1, 2);
            psfAddLayoutLines(d, u"Sheet2", 0x110, 2);
            return d;
        };
        writePsfHistory(file, {{"a", "master", {}, "ann", "sheets", "2024-01-01", sheets()},
                               {"b", "master", {}, "ann", "none", "2024-01-02", psfLineDrawing({})},
                               {"c", "master", {}, "ann", "again", "2024-01-03", sheets()}});
        return QString::fromStdString(file);
    }

    /// For every device tab of every file tab: "FILE/TAB" when the tab's view shows inside its
    /// tab widget although it is not the current tab, or does not although it is.
    QStringList viewsShownWrongly() {
        QStringList wrong;
        KvLmUIFileTabBar* files = window().fileTabs();
        for (int f = 0; f < files->count(); ++f) {
            KvLmUIDeviceTabBar* devices = KestrelViewerMainWindow::deviceTabBarAt(files, f);
            for (int d = 0; devices && d < devices->count(); ++d) {
                QWidget* view = devices->widget(d);
                if (view->isVisibleTo(devices) != (d == devices->currentIndex()))
                    wrong << files->tabText(f) + QLatin1Char('/') + devices->tabText(d);
            }
        }
        return wrong;
    }

    /// For every tab of the file tabs and of every device tab bar: "TAB" when its text is not
    /// (60, 60, 60) for the current tab and grey for the others.
    QStringList tabsColouredWrongly() {
        QStringList wrong;
        auto check = [&](QTabWidget* tabs, const QString& prefix) {
            for (int i = 0; i < tabs->count(); ++i) {
                const QColor want =
                    i == tabs->currentIndex() ? QColor(60, 60, 60) : QColor(QStringLiteral("gray"));
                if (tabs->tabBar()->tabTextColor(i) != want)
                    wrong << prefix + tabs->tabText(i);
            }
        };
        KvLmUIFileTabBar* files = window().fileTabs();
        check(files, QString());
        for (int f = 0; f < files->count(); ++f)
            if (KvLmUIDeviceTabBar* devices = KestrelViewerMainWindow::deviceTabBarAt(files, f))
                check(devices, files->tabText(f) + QLatin1Char('/'));
        return wrong;
    }

    /// The active view is the current tab's, shows and has painted its first frame.
    void expectActiveViewPainted() {
        KvLmUIBaseView* view = window().activeView();
        ASSERT_NE(view, nullptr);
        KvLmUIDeviceTabBar* devices =
            KestrelViewerMainWindow::deviceTabBarAt(window().fileTabs(), 0);
        ASSERT_NE(devices, nullptr);
        EXPECT_EQ(devices->currentWidget(), view);
        EXPECT_TRUE(view->isVisible());
        EXPECT_TRUE(view->initialized()) << "the first frame was drawn";
    }
};

TEST_F(DeviceTabsTest, OnlyTheCurrentTabsViewShowsAndEveryTabHasTheBarsColours) {
    struct Case {
        const char* name;
        std::function<QString()> file;
        int tabs;
    };
    const Case cases[] = {
        {"a scene stream of two devices", [&] { return writeScene(QStringLiteral("two.lsf"), 2); },
         2},
        {"a scene stream of three devices",
         [&] { return writeScene(QStringLiteral("three.lsf"), 3); }, 3},
        {"a scene stream of five devices",
         [&] { return writeScene(QStringLiteral("five.lsf"), 5); }, 5},
        {"a revision storage of two sheets", [&] { return writeSheetsStorage(); }, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_window.reset();
        ASSERT_NE(openAndWait(c.file()), nullptr);
        EXPECT_TRUE(noMessages());
        ASSERT_EQ(window().fileTabs()->count(), 1);
        ASSERT_EQ(KestrelViewerMainWindow::deviceTabBarAt(window().fileTabs(), 0)->count(), c.tabs);
        expectActiveViewPainted();
        EXPECT_EQ(viewsShownWrongly(), QStringList());
        EXPECT_EQ(tabsColouredWrongly(), QStringList());
    }
}

TEST_F(DeviceTabsTest, TabsThatARevisionSwitchAddsAreHiddenAndColouredLikeTheOthers) {
    ASSERT_NE(openAndWait(writeSheetsStorage()), nullptr);
    KvqRevTab* tab = window().revisionTab();
    ASSERT_NE(tab, nullptr);
    KvLmUIDeviceTabBar* devices = KestrelViewerMainWindow::deviceTabBarAt(window().fileTabs(), 0);
    struct Case {
        const char* name;
        int revision; // in the tab's list, newest first
        int tabs;
        int current; // the device tab made current after the switch (-1: left as it is)
    };
    const Case cases[] = {
        {"to the revision without sheets", 1, 1, -1},
        {"to the oldest: both sheets come back", 2, 3, -1},
        {"the second sheet chosen", 2, 3, 2},
        {"to the revision without sheets again", 1, 1, -1},
        {"to the newest: both sheets come back", 0, 3, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (tab->activeRevision() != c.revision) {
            doubleClickRevision(*tab, c.revision);
            ASSERT_TRUE(waitIdle(60000));
        }
        if (c.current >= 0)
            devices->setCurrentIndex(c.current);
        QCoreApplication::processEvents();
        EXPECT_TRUE(noMessages());
        ASSERT_EQ(devices->count(), c.tabs);
        expectActiveViewPainted();
        EXPECT_EQ(viewsShownWrongly(), QStringList());
        EXPECT_EQ(tabsColouredWrongly(), QStringList());
    }
}

} // namespace
