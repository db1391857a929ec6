// The slide-out menu, the recent-files menu and the stored recent list.
#include "../support/ViewerTestApp.h"

#include <ViewerShell/KvLmUISliderMenu.h>
#include <ViewerShell/KvLmViewerOpenRecentMenu.h>
#include <ViewerShellBase/KvViewerSettings.h>

#include <gtest/gtest.h>

#include <utility>

#include <QFontMetrics>
#include <QLabel>
#include <QLayout>
#include <QPixmap>
#include <QPushButton>
#include <QSignalSpy>
#include <QWidget>

namespace {
const QString kRecent = QStringLiteral("settings/files/recent");

// Entry 0 is the first in the list, which counts as the most recent; the highest number is the
// oldest.
QStringList numbered(int n) {
    QStringList out;
    for (int i = 0; i < n; ++i)
        out << QStringLiteral("/models/file%1.stl").arg(i);
    return out;
}

// Opens the settings anew, so the result is what was really written and not what a menu holds in
// memory.
QStringList storedRecent() {
    return openViewerSettings()->valueAtPath(kRecent).toStringList();
}
} // namespace

TEST(RecentFiles, AddingKeepsTheListRules) {
    struct Case {
        const char* name;
        QStringList stored;
        QString added;
        bool changed;
        QStringList after;
    };
    const QStringList nine = numbered(9);
    QStringList nineAfter = nine;
    // A list that is already longer than seven is not cut down to seven: one entry leaves and one
    // enters, so nine stays nine.
    nineAfter.removeLast();
    nineAfter.prepend(QStringLiteral("/new.stl"));
    QStringList sevenAfter = numbered(7);
    // Seven is the full length: file6 falls off the end, /new.stl goes to the front, and file0 to
    // file5 move back by one.
    sevenAfter.removeLast();
    sevenAfter.prepend(QStringLiteral("/new.stl"));
    const Case cases[] = {
        {"empty list", {}, "/a.stl", true, {"/a.stl"}},
        {"already first", {"/a.stl", "/b.stl"}, "/a.stl", false, {"/a.stl", "/b.stl"}},
        {"third moves to the front",
         {"/a.stl", "/b.stl", "/c.stl", "/d.stl"},
         "/c.stl",
         true,
         {"/c.stl", "/a.stl", "/b.stl", "/d.stl"}},
        {"seven drops the oldest", numbered(7), "/new.stl", true, sevenAfter},
        {"a stored nine stays nine", nine, "/new.stl", true, nineAfter},
        {"case counts", {"/a.stl"}, "/A.stl", true, {"/A.stl", "/a.stl"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Created per case and ahead of the menu, so that no list from the previous case is read.
        ScopedSettingsDir settings;
        // The empty case writes nothing, so it also covers a settings store in which the key does
        // not exist.
        if (!c.stored.isEmpty())
            openViewerSettings()->setValueAtPath(kRecent, c.stored);
        // The menu loads the list while it is constructed. The marker written afterwards therefore
        // does not reach its copy.
        KvLmUISliderMenu menu(nullptr);
        EXPECT_EQ(menu.recentFiles(), c.stored);
        // A marker shows whether the list is written.
        openViewerSettings()->setValueAtPath(kRecent, QStringList{"marker", "list"});
        EXPECT_EQ(menu.addRecentFile(c.added), c.changed);
        EXPECT_EQ(menu.recentFiles(), c.after);
        // An unchanged list must not be saved. For "already first" the call returns false and the
        // marker is still there; in the other cases the new list has replaced it.
        EXPECT_EQ(storedRecent(), c.changed ? c.after : QStringList({"marker", "list"}));
    }
}

TEST(RecentFiles, AForeignStoredValueReadsAsEmpty) {
    ScopedSettingsDir settings;
    openViewerSettings()->setValueAtPath(kRecent, 42);
    EXPECT_TRUE(KvLmUISliderMenu::readRecentFiles().isEmpty());
    openViewerSettings()->setValueAtPath(kRecent, QVariant::fromValue(QList<int>{1, 2}));
    EXPECT_TRUE(KvLmUISliderMenu::readRecentFiles().isEmpty());
    // The counterpart to the two foreign values: a real string list is read back, so the empty
    // results above come from the type and not from the path.
    openViewerSettings()->setValueAtPath(kRecent, QStringList{"/only.stl"});
    EXPECT_EQ(KvLmUISliderMenu::readRecentFiles(), QStringList{"/only.stl"});
}

TEST(RecentFiles, PicturesByLowerCaseSuffix) {
    struct Case {
        const char* file;
        const char* picture;
    };
    const Case cases[] = {
        {"Drawing.DWG", ":images/dwg.png"},
        {"a.lsf", ":images/lsf.png"},
        {"a.dxf", ":images/dxf.png"},
        {"a.dgn", ":images/dgn.png"},
        {"a.stl", ":images/stl.png"},
        {"a.obj", ":images/obj.png"},
        {"a.prc", ":images/prc.png"},
        {"a.rfa", ":images/bim.png"},
        {"a.rvt", ":images/bim.png"},
        {"a.rcs", ":images/rcs.png"},
        {"a.sat", ":images/acis.png"},
        {"a.sab", ":images/acis.png"},
        {"a.nwd", ":images/dgn.png"},
        {"a.nwc", ":images/dgn.png"},
        {"a.nwf", ":images/dgn.png"},
        {"a.ifc", ":images/ifc.png"},
        {"a.pts", ":images/pts.png"},
        {"a.xyz", ":images/xyz.png"},
        {"a.step", ""},
        {"noext", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        // recentFileIcon() is given a lower-case suffix, so the caller does the lowering:
        // "Drawing.DWG" becomes "dwg". Only the part after the last dot counts.
        const QString suffix = QFileInfo(QString::fromLatin1(c.file)).suffix().toLower();
        const QString picture = KvLmUISliderMenu::recentFileIcon(suffix);
        EXPECT_EQ(picture, QString::fromLatin1(c.picture));
        // An empty path stands for a type without a picture. Any other path must load, which
        // catches a name in the table that has no compiled-in image.
        if (!picture.isEmpty())
            EXPECT_FALSE(QPixmap(picture).isNull());
    }
}

TEST(RecentFiles, LongNamesKeepTheBaseUpToTheFirstDot) {
    ScopedSettingsDir settings;
    KvLmUISliderMenu menu(nullptr);
    const QFileInfo shortName(QStringLiteral("/x/a.b.dwg"));
    // A name that fits is shown whole, inner dots included, and without its directory.
    EXPECT_EQ(menu.recentDisplayName(shortName), QStringLiteral("a.b.dwg"));
    const QString longBase = QString(60, QLatin1Char('a'));
    // A shortened name is made of the start of the base, three dots and the last suffix. The ".b"
    // in the middle belongs to neither part and disappears.
    const QString shown = menu.recentDisplayName(QFileInfo(longBase + QStringLiteral(".b.dwg")));
    EXPECT_TRUE(shown.endsWith(QStringLiteral("...dwg"))) << shown.toStdString();
    EXPECT_FALSE(shown.contains(QStringLiteral(".b"))) << "the base stops at the first dot";
    EXPECT_LT(shown.size(), longBase.size());
    // Just too narrow for the name: "a.b.dwg" is shown as "a...dwg".
    const QFontMetrics metrics(QFont(QStringLiteral("Roboto Medium"), 15));
    // Measured at run time, because the width depends on the font the machine really provides.
    const int narrow = metrics.horizontalAdvance(QStringLiteral("a...dwg"));
    // In a font where a dot is as wide as a "b" both texts have the same width, and no menu width
    // would fit one but not the other. The check is then skipped.
    if (narrow < metrics.horizontalAdvance(QStringLiteral("a.b.dwg"))) {
        // The second argument is the menu width that the name has to fit. It is set to exactly the
        // width of the shortened text.
        menu.setPlacement(0, narrow, 200, 0);
        EXPECT_EQ(menu.recentDisplayName(shortName), QStringLiteral("a...dwg"));
    }
}

TEST(SliderMenu, RowsFollowTheRecentList) {
    struct Case {
        int recent;
        bool expandRow;
    };
    // Two recent files fit into the menu itself, so 2 and 3 lie on either side of the limit and 0
    // covers the empty list.
    for (const Case c : {Case{0, false}, Case{2, false}, Case{3, true}}) {
        SCOPED_TRACE(c.recent);
        ScopedSettingsDir settings;
        if (c.recent)
            openViewerSettings()->setValueAtPath(kRecent, numbered(c.recent));
        KvLmUISliderMenu menu(nullptr);
        EXPECT_EQ(menu.widget()->objectName(), QStringLiteral("HideMenu"));
        for (const char* row : {"Open", "Save", "SaveAs", "ExportPDF", "Options", "Exit"})
            EXPECT_NE(menu.rowButton(QString::fromLatin1(row)), nullptr) << row;
        // The row that opens the sub-menu exists only when there is a third file to put into it.
        EXPECT_EQ(menu.rowButton(QStringLiteral("OpenRecent")) != nullptr, c.expandRow);
        for (int i = 0; i < c.recent && i < 2; ++i)
            EXPECT_NE(menu.rowButton(numbered(c.recent)[i]), nullptr);
        if (c.recent == 3)
            EXPECT_EQ(menu.rowButton(numbered(3)[2]), nullptr) << "the third is in the sub-menu";

        KvLmViewerOpenRecentMenu recent(nullptr);
        // The sub-menu receives the complete list, not just the part that did not fit.
        recent.setRecentFiles(menu.recentFiles());
        EXPECT_EQ(recent.rowButton(numbered(3)[2]) != nullptr, c.expandRow);
    }
}

TEST(SliderMenu, RowsSendTheirNamesAndARecentRowItsFullPath) {
    ScopedSettingsDir settings;
    openViewerSettings()->setValueAtPath(kRecent, numbered(3));
    // Declared before the menu, so the parent window is destroyed after it.
    QWidget window;
    KvLmUISliderMenu menu(&window);
    // The rows report through one signal mapper, so a single string tells the receiver which row
    // was pressed.
    QSignalSpy sent(menu.mapper(), &QSignalMapper::mappedString);
    menu.rowButton(numbered(3)[1])->click();
    menu.rowButton(QStringLiteral("Save"))->click();
    menu.rowButton(QStringLiteral("OpenRecent"))->click(); // expands, sends nothing
    // Three clicks but two signals, since "OpenRecent" only expands the sub-menu.
    ASSERT_EQ(sent.count(), 2);
    EXPECT_EQ(sent[0].at(0).toString(), numbered(3)[1]);
    EXPECT_EQ(sent[1].at(0).toString(), QStringLiteral("Save"));
}

TEST(SliderMenu, ShowingAndHidingTakeTheSubMenuAlong) {
    ScopedSettingsDir settings;
    QWidget window;
    KvLmUISliderMenu menu(&window);
    KvLmViewerOpenRecentMenu recent(&window);
    menu.setPlacement(50, 250, 200, 0);
    // Registration is what ties the two together: hideSubMenus() and hideMenu() close the menus
    // added here.
    menu.addSubMenu(&recent);
    EXPECT_FALSE(recent.isOpened());
    menu.showMenu();
    recent.showMenu();
    EXPECT_TRUE(menu.isOpened());
    // Returns how many sub-menus it closed, and leaves the main menu itself open.
    EXPECT_EQ(menu.hideSubMenus(), 1);
    EXPECT_FALSE(recent.isOpened());
    // Opened again so that hideMenu() has an open sub-menu to take along.
    recent.showMenu();
    menu.hideMenu();
    EXPECT_FALSE(menu.isOpened());
    EXPECT_FALSE(recent.isOpened());
    EXPECT_FALSE(menu.widget()->isVisible());
    // Hiding must not move the menu vertically: its top is still the 50 given to setPlacement().
    EXPECT_EQ(menu.widget()->geometry().top(), 50);
}

namespace {
/// The left edge of the row's text (its first label with text) and of its picture box (a
/// label without text before it; -1 when it has none), in the row button's coordinates.
std::pair<int, int> rowEdges(QPushButton* row) {
    int text = -1, picture = -1;
    // Direct children only, so labels nested deeper in the row do not count. The search stops once
    // a label with text is found, and labels after it are not taken for a picture box.
    for (QLabel* label : row->findChildren<QLabel*>(QString(), Qt::FindDirectChildrenOnly)) {
        if (text >= 0)
            break;
        if (!label->text().isEmpty())
            text = label->geometry().left();
        else
            picture = label->geometry().left();
    }
    return {text, picture};
}
} // namespace

TEST(SliderMenu, EveryRowsTextStartsAtOneEdgeWithOrWithoutAPicture) {
    ScopedSettingsDir settings;
    // A storage has no picture of its own, an STL has one; the third file gives the "..." row.
    const QStringList recent = {QStringLiteral("/models/plan.psf"),
                                QStringLiteral("/models/part.stl"),
                                QStringLiteral("/models/older.obj")};
    openViewerSettings()->setValueAtPath(kRecent, recent);
    QWidget window;
    window.resize(600, 700);
    KvLmUISliderMenu menu(&window);
    menu.setPlacement(0, 250, 0, 0);
    window.show();
    menu.showMenu();
    QWidget* w = menu.widget();
    // Gives the menu its final size at once, so the measurement does not depend on how far a
    // slide-out has come.
    w->setGeometry(0, 0, 250, w->sizeHint().height());
    // Layouts are normally recalculated by a posted event. Activating them by hand, here and for
    // each row below, makes the geometry valid without running the event loop.
    w->layout()->activate();
    struct Row {
        const char* name; // the row's name: a recent row's is its path
        bool picture;     // an icon row, its picture box shown or empty
    };
    const Row rows[] = {{"Open", true},
                        {"/models/plan.psf", true},
                        {"/models/part.stl", true},
                        {"OpenRecent", false},
                        {"Save", true},
                        {"SaveAs", true},
                        {"ExportPDF", true},
                        {"Options", true},
                        {"Exit", false}};
    // Set by the first row, "Open"; the later rows are compared with that value, so no pixel
    // position is written into the test.
    int textEdge = -1;
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        QPushButton* button = menu.rowButton(QString::fromLatin1(r.name));
        ASSERT_NE(button, nullptr);
        button->layout()->activate();
        const auto [text, picture] = rowEdges(button);
        // A row without a text label gives -1, which must not become the reference edge.
        ASSERT_GE(text, 0);
        if (textEdge < 0)
            textEdge = text;
        EXPECT_EQ(text, textEdge) << "every row's text starts where the others' do";
        // Rows such as "Exit" have no picture box at all and still start their text at the common
        // edge, so the indent must come from elsewhere in the row.
        EXPECT_EQ(picture >= 0, r.picture);
    }
    // The two recent rows' picture boxes are alike, the empty one included.
    const auto psf = rowEdges(menu.rowButton(recent[0]));
    const auto stl = rowEdges(menu.rowButton(recent[1]));
    // The positions are relative to each row's own button and can be compared directly. The box of
    // the .psf row must keep its place even though it has nothing to show.
    EXPECT_EQ(psf.second, stl.second);
}
