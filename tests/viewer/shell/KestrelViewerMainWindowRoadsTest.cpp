// The main window as a user goes through it: the slide-out menu after an open from it, notices
// raised inside dialogs, closing file tabs, the properties of the active file, the collision
// command beside the native tab, dropped files the tables route and construction mode 1.
#include "ShellTestEnvironment.h"

#include <ViewerBrowserPanels/KvLmUIMHBNodesProperties.h>
#include <ViewerBrowserPanels/KvLmUIMHBObjectTreeExplorer.h>
#include <ViewerBrowserPanels/KvLmUIOrreryObjectExplorer.h>
#include <ViewerBrowserPanels/KvLmUIPalettePanel.h>
#include <ViewerProperties/KvLmUIOrreryObjectProperties.h>
#include <ViewerShell/KvLmUIItemPanel.h>
#include <ViewerShell/KvLmUIMenuToolbar.h>
#include <ViewerShell/KvLmUISliderMenu.h>
#include <ViewerShell/KvLmUITabBar.h>
#include <ViewerShellBase/KvViewerSettings.h>
#include <ViewerViewport/HighlightStyleParams.h>
#include <ViewerViewport/KvLmUIBaseView.h>
#include <ViewerViewport/KvLmUICuttingPlaneParamsDlg.h>
#include <ViewerViewport/KvLmUIHighlightStylesDlg.h>
#include <ViewerViewport/KvLmUIMarkupDialogs.h>

#include <LM_Orrery/KvLmDatabase.h>
#include <LM_Orrery/KvLmEntity.h>
#include <LM_Orrery/KvLmGs.h>
#include <LM_Orrery/KvLmModel.h>
#include <LM_Orrery/KvLmUserData.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QGraphicsDropShadowEffect>
#include <QGroupBox>
#include <QLineEdit>
#include <QMouseEvent>
#include <QProcess>
#include <QPushButton>
#include <QSettings>
#include <QSplitter>
#include <QTabWidget>
#include <QTreeWidget>

#include <cstdio>
#include <functional>
#include <optional>

namespace {
// Lets the menus' slide animations (200 ms) run to their end.
void settle() {
    // The condition is never true, so the wait runs its full 350 ms while events are handled, well
    // past the 200 ms animation. The result of waitUntil has no meaning here.
    waitUntil([] { return false; }, 350);
}

// The slide-out menu is open, as wide as it opens, high enough for its rows, and every row
// button is shown inside it.
void expectMenuWhole(KvLmUISliderMenu& menu) {
    // Call it after the slide has ended, since the width is checked against the full one. A failed
    // ASSERT leaves this helper but not the test that called it.
    QWidget* w = menu.widget();
    ASSERT_TRUE(menu.isOpened());
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(w->width(), menu.width());
    // A menu squeezed below its size hint would cut off its lower rows even though it counts as
    // open.
    EXPECT_GE(w->height(), w->sizeHint().height());
    EXPECT_GT(w->height(), 0);
    for (const char* row : {"Open", "Save", "SaveAs", "ExportPDF", "Options", "Exit"}) {
        SCOPED_TRACE(row);
        QPushButton* b = menu.rowButton(QString::fromLatin1(row));
        ASSERT_NE(b, nullptr);
        EXPECT_TRUE(b->isVisible());
        // geometry() is given in the parent's coordinates, so this holds for buttons placed
        // directly in the menu's widget.
        EXPECT_TRUE(w->rect().contains(b->geometry())) << "inside the menu";
    }
}

class RoadsFixture : public ShellFixture {
protected:
    /// A copy of a test file under another name in the temporary folder.
    QString copyOf(const char* name, const QString& as) {
        const QString path = m_tmp.path() + QLatin1Char('/') + as;
        // QFile::copy refuses to overwrite, and tests that loop over cases ask for the same name
        // again, so an older copy is removed first.
        QFile::remove(path);
        EXPECT_TRUE(QFile::copy(data(name), path));
        return path;
    }
    KvLmUIPalettePanel& dock() { return *window().dockPanel(); }
    /// The text of the value of a properties row "category/caption" of the node panel.
    QString nodeRow(const QString& category, const QString& caption) {
        // Failures come back as marker texts such as "<no row>", so a comparison in a test shows
        // which step of the search went wrong.
        QTreeWidget* tree = dock().nodeProperties()->propertyTree();
        if (!tree)
            return QStringLiteral("<no tree>");
        for (int i = 0; i < tree->topLevelItemCount(); ++i) {
            QTreeWidgetItem* group = tree->topLevelItem(i);
            if (group->text(0) != category)
                continue;
            for (int c = 0; c < group->childCount(); ++c) {
                if (group->child(c)->text(0) != caption)
                    continue;
                // The value is not item text but a widget set in column 1. It can be the line edit
                // itself or a container with one inside, and both are tried.
                QWidget* w = tree->itemWidget(group->child(c), 1);
                auto* edit = qobject_cast<QLineEdit*>(w);
                if (!edit && w)
                    edit = w->findChild<QLineEdit*>();
                return edit ? edit->text() : QStringLiteral("<no edit>");
            }
        }
        return QStringLiteral("<no row>");
    }
    QString m_lastRunOutput;
    KvLmUIBaseView* shownView() {
        // Goes through the tabs on the screen: current file tab, its device tab bar, the widget
        // shown there. It does not ask activeView(), so a test can compare the two.
        auto* devices = KestrelViewerMainWindow::deviceTabBarAt(
            window().fileTabs(), window().fileTabs()->currentIndex());
        return devices ? qobject_cast<KvLmUIBaseView*>(devices->currentWidget()) : nullptr;
    }
};

// ---- the slide-out menu -----------------------------------------------------------------------

TEST_F(RoadsFixture, TheMenuComesBackAfterAFileOpenedFromIt) {
    const QString path = copyOf("pass-tetra.stl", "menu.stl");
    KvLmUISliderMenu& menu = *window().sliderMenu();
    window().menuToolbar()->menuButton()->click();
    settle();
    expectMenuWhole(menu);
    // The answer must be queued before the click, because the row asks for the file name at once.
    m_prompts->openFileAnswers = {path};
    menu.rowButton(QStringLiteral("Open"))->click();
    // The menu closed for the dialog; the navigation waits for the load.
    EXPECT_FALSE(menu.isOpened());
    // The click has returned but the load has not ended, so the disabled tools can be seen before
    // waitIdle.
    EXPECT_FALSE(window().menuToolbar()->navigationBar()->items().front()->isEnabled());
    ASSERT_TRUE(waitIdle());
    ASSERT_NE(window().activeView(), nullptr);
    EXPECT_TRUE(window().menuToolbar()->navigationBar()->items().front()->isEnabled());

    window().menuToolbar()->menuButton()->click();
    settle();
    expectMenuWhole(menu);
    // A recent file's row is looked up by its absolute path, while the fixed rows go by short
    // names such as "Open".
    QPushButton* recent = menu.rowButton(QFileInfo(path).absoluteFilePath());
    ASSERT_NE(recent, nullptr);
    EXPECT_TRUE(recent->isVisible());
    // Its rows answer the mouse: Options opens its dialog.
    const int dialogs = m_prompts->dialogCount;
    // The dialog runs and closes within this click, so the count has already grown by one on the
    // next line.
    menu.rowButton(QStringLiteral("Options"))->click();
    EXPECT_EQ(m_prompts->dialogCount, dialogs + 1);
    EXPECT_FALSE(menu.isOpened());
}

TEST_F(RoadsFixture, ACancelledOpenDialogGivesTheToolsBack) {
    // A file is loaded first so that the navigation tools have a reason to be enabled; without
    // one, the last check could not tell whether the cancel gave them back.
    ASSERT_NE(openAndWait(data("pass-tetra.stl")), nullptr);
    window().menuToolbar()->menuButton()->click();
    window().sliderMenu()->rowButton(QStringLiteral("Open"))->click(); // answered: cancelled
    EXPECT_FALSE(window().sliderMenu()->isOpened());
    EXPECT_TRUE(window().menuToolbar()->navigationBar()->items().front()->isEnabled());
}

TEST_F(RoadsFixture, ALoadEndingWhileTheMenuIsHeldOpenLeavesItsRowsWhereTheyAre) {
    const QString path = copyOf("pass-tetra.stl", "held.stl");
    // openFilePath starts the load and returns, which leaves time to open the menu before the load
    // ends.
    window().openFilePath(path);
    window().menuToolbar()->menuButton()->click();
    KvLmUISliderMenu& menu = *window().sliderMenu();
    // Its slide-in ended (a loaded machine draws it late).
    waitUntil([&] { return menu.widget()->width() == menu.width(); }, 5000);
    expectMenuWhole(menu);
    // Each row where it was before the load ended: a click aimed at one hits that one.
    auto rowsAt = [&] {
        // Name and top edge go into one text, so a failed comparison names the row that moved and
        // shows by how much.
        QStringList rows;
        for (const char* row : {"Open", "Save", "SaveAs", "ExportPDF", "Options", "Exit"})
            rows << QStringLiteral("%1 %2")
                        .arg(QLatin1String(row))
                        .arg(menu.rowButton(QString::fromLatin1(row))->geometry().top());
        return rows;
    };
    // Taken after the slide and before waitIdle, so the end of the load is what lies between the
    // two snapshots.
    const QStringList before = rowsAt();
    ASSERT_TRUE(waitIdle());
    settle();
    expectMenuWhole(menu);
    EXPECT_EQ(rowsAt(), before);
    // Adding the recent row to an open menu would push other rows away from under the mouse, so it
    // waits for the next opening.
    EXPECT_EQ(menu.rowButton(QFileInfo(path).absoluteFilePath()), nullptr) << "not yet";
    // Enabling a row moves nothing, so that may happen while the menu is open.
    EXPECT_TRUE(menu.rowButton(QStringLiteral("Save"))->isEnabled()) << "a file is open";
    // Closed and opened again, it lists the file.
    window().menuToolbar()->menuButton()->click();
    // The same button toggles the menu: this click closed it, and the next one opens it with fresh
    // rows.
    EXPECT_FALSE(menu.isOpened());
    window().menuToolbar()->menuButton()->click();
    settle();
    expectMenuWhole(menu);
    QPushButton* recent = menu.rowButton(QFileInfo(path).absoluteFilePath());
    ASSERT_NE(recent, nullptr);
    EXPECT_TRUE(recent->isVisible());
}

// ---- notices inside dialogs -------------------------------------------------------------------

TEST_F(RoadsFixture, ANoticeOfTheOpenDialogShowsAtOnceOthersWaitTheirTurn) {
    // A top-level widget of its own, standing for a window that has nothing to do with the
    // dialogs.
    QWidget other;
    struct Case {
        const char* name;
        // An index into the `parents` array built inside the hook, so the two must keep the same
        // order.
        int parent; // 0 none, 1 the dialog, 2 a widget in it, 3 another window, 4 outer dialog
        bool nested;
        bool atOnce;
    };
    const Case cases[] = {
        {"no parent: from outside", 0, false, false},
        {"the open dialog", 1, false, true},
        {"a widget in the open dialog", 2, false, true},
        {"another window", 3, false, false},
        {"a dialog under the innermost one", 4, true, false},
        {"the innermost of two dialogs", 1, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_prompts->messages.clear();
        QDialog outer;
        auto* child = new QLineEdit(&outer);
        // Stays -1 if the hook never reaches the notice, which neither expected value (0 or 1)
        // would match.
        int seenDuring = -1;
        m_prompts->onDialog = [&](QDialog& d) {
            // In a nested case the outer dialog opens a second one through the same prompts, so
            // this hook is entered again with the inner dialog. The return keeps the outer call
            // from raising a second notice.
            if (c.nested && &d == &outer) {
                QDialog inner(&outer);
                KvLmUIPrompts::dialog(inner);
                return;
            }
            // The line edit belongs to the outer dialog, so it serves as "a widget in it" just for
            // the cases with one dialog. Entry 4 matters in the nested case, where `d` is the
            // inner dialog and `outer` lies under it.
            QWidget* parents[] = {nullptr, &d, c.nested ? nullptr : child, &other, &outer};
            kvPromptWarning(parents[c.parent], QStringLiteral("Kestrel Viewer"),
                            QStringLiteral("notice"));
            // Read while the dialog is still open: 1 means the notice was shown at once, 0 that it
            // was put aside.
            seenDuring = int(m_prompts->messages.size());
        };
        KvLmUIPrompts::dialog(outer);
        EXPECT_EQ(seenDuring, c.atOnce ? 1 : 0);
        // By now every dialog has closed, so a notice put aside must have been shown too, and none
        // may appear twice.
        ASSERT_EQ(messageTexts(), QStringList{"notice"}) << "every notice is shown once";
        if (c.atOnce && c.parent == 1)
            EXPECT_NE(m_prompts->messages[0].parent, nullptr);
        // Both counts are kept outside this test, so a leftover would change the outcome of the
        // next case.
        EXPECT_EQ(KvLmUIPrompts::waitingCount(), 0);
        EXPECT_EQ(KvLmUIPrompts::openCount(), 0);
    }
}

TEST_F(RoadsFixture, TheSelectabilityWarningShowsOverTheFormBeforeAnythingIsStored) {
    openViewerSettings()->setValueAtPath(QStringLiteral("settings/import_params/stl/flag"), 3);
    const QString key = QStringLiteral("settings/general/selectability/Stl");
    QStringList during;
    QVariant storedDuring;
    m_prompts->onDialog = [&](QDialog& form) {
        auto* combo = form.findChild<QComboBox*>();
        ASSERT_NE(combo, nullptr);
        const int index = combo->findText(QStringLiteral("Default"));
        ASSERT_GE(index, 0);
        // Choosing from code does not emit activated, so the signal follows by hand; it is what
        // raises the warning.
        combo->setCurrentIndex(index);
        emit combo->activated(index); // as the user's choice in the list
        // A load failing behind the form is no answer of it: it waits.
        kvPromptWarning(&window(), QStringLiteral("Kestrel Viewer"), QStringLiteral("Error: x"));
        // Titles are collected while the form is open, so the waiting load error must not be among
        // them.
        for (const auto& m : m_prompts->messages)
            during << m.title;
        ASSERT_FALSE(m_prompts->messages.empty());
        EXPECT_EQ(m_prompts->messages[0].parent, &form);
        // Has to be read inside the hook: the question is what the store holds after the choice
        // but before the form is answered.
        storedDuring = openViewerSettings()->valueAtPath(key);
    };
    // The form is refused, so the choice made in it must leave no trace in the store.
    m_prompts->dialogAnswers = {QDialog::Rejected};
    window().openFilePath(data("pass-tetra.stl"));
    // No wait is needed before these checks, since the form runs inside openFilePath.
    EXPECT_EQ(during, QStringList{"Entities selectability"});
    EXPECT_FALSE(storedDuring.isValid()) << "nothing is stored before the form's Ok";
    // The order matters: the warning came over the form, and the error followed once the form had
    // closed.
    EXPECT_EQ(messageTexts(),
              (QStringList{"In this mode it will be impossible to select a separate geometries.",
                           "Error: x"}));
}

TEST_F(RoadsFixture, DialogsSayWhyTheyRefuseWhileTheyAreOpen) {
    KvLmUIBaseView* view = openAndWait(writeScene(QStringLiteral("dialogs.lsf")));
    ASSERT_NE(view, nullptr);
    KvLmModelId markups;
    KvLmEntityId markup;
    {
        // The block lets go of the database and model pointers before a dialog works on the same
        // objects.
        KvLmDatabasePtr db = view->databaseId().openObject(1);
        markups = db->createModel(u"$KESTREL_LMVIEWER_MARKUPS", 1);
        markup = markups.openObject(1)->appendEntity(u"$MarkupTempEntity");
    }
    struct Case {
        const char* name;
        // Run and act are separate because the dialog blocks: `run` returns after it has closed,
        // and `act` is called from the prompts' hook in between.
        std::function<int()> run;          // runs the dialog through the prompts
        std::function<void(QDialog&)> act; // what the user does in it
        QString said;
    };
    const Case cases[] = {
        {"Save view without a name",
         [&] {
             KvLmUISaveMarkupDlg d(markups, markup, view);
             return KvLmUIPrompts::dialog(d);
         },
         [](QDialog& d) {
             // Ok is pressed with the name left as it was, which is the input the dialog has to
             // refuse.
             d.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
         },
         "Please enter a non-empty name"},
        {"cutting plane filling",
         [&] {
             KvLmUICuttingPlaneParamsDlg d(view, &window());
             return KvLmUIPrompts::dialog(d);
         },
         [](QDialog& d) {
             for (QGroupBox* g : d.findChildren<QGroupBox*>())
                 if (g->title() == QStringLiteral("Cutting plane filling")) {
                     QCheckBox* filling = g->findChild<QCheckBox*>(); // "Filling enabled"
                     // A box that is already checked emits nothing when checked again. Switching
                     // it off first makes sure the next line is a real change to "on".
                     filling->setChecked(false);
                     filling->setChecked(true);
                 }
         },
         "For working of this feature"},
        {"a highlight style name refused",
         [&] {
             // The view builds and runs this dialog itself, so the hook has to cast the QDialog it
             // gets before reaching the Add button.
             return int(view->showHighlightStylesDialog(KvLmHighlightStyleId(), false, nullptr));
         },
         [&](QDialog& d) {
             // Two answers are needed: the empty name is refused, and the second, which holds no
             // value, ends the asking.
             m_prompts->textAnswers = {QString(), std::optional<QString>()};
             qobject_cast<KvLmUIHighlightStylesDlg*>(&d)->addButton()->click();
         },
         "Incorrect highlight style name"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_prompts->messages.clear();
        QStringList during;
        QWidget* parent = nullptr;
        m_prompts->onDialog = [&](QDialog& d) {
            c.act(d);
            during = messageTexts();
            parent = m_prompts->messages.empty() ? nullptr : m_prompts->messages[0].parent;
            // The dialog may be gone when the checks run, so its address is compared here.
            // Afterwards `parent` is just a sign: null means the message had another parent or
            // there was none.
            if (parent != &d)
                parent = nullptr;
        };
        c.run();
        m_prompts->onDialog = nullptr;
        ASSERT_EQ(during.size(), 1) << "said once, while the dialog is open";
        EXPECT_TRUE(during[0].startsWith(c.said)) << during[0].toStdString();
        EXPECT_NE(parent, nullptr) << "over the dialog";
        // Compared with the count taken during the dialog, this shows that closing it released no
        // further message.
        EXPECT_EQ(m_prompts->messages.size(), 1u) << "nothing waited for it to close";
    }
}

// ---- file tabs and what follows the active file -----------------------------------------------

TEST_F(RoadsFixture, ClosingAFileTabShowsTheFileThatBecomesActive) {
    // A tab closed in the background leaves the file shown as it is; closing the file shown
    // shows its neighbour (the one to its right, or to its left for the last).
    struct Case {
        const char* name;
        // Both indices count the tabs before the close. With tab 1 shown and tab 0 closed, "b.stl"
        // moves from index 1 to 0, so the file must be kept and not the index.
        int current; // the tab shown before
        int closed;
        QString activeAfter;
    };
    const Case cases[] = {
        {"the first of three, the last shown", 2, 0, "c.stl"},
        {"the second of three, the first shown", 0, 1, "a.stl"},
        {"the last of three, the first shown", 0, 2, "a.stl"},
        {"the first of three, the second shown", 1, 0, "b.stl"},
        {"the first of three, itself shown", 0, 0, "b.stl"},
        {"the second of three, itself shown", 1, 1, "c.stl"},
        {"the last of three, itself shown", 2, 2, "b.stl"},
    };
    // The form asks the hierarchy tree's properties (the file row among them).
    openViewerSettings()->setValueAtPath(QStringLiteral("settings/import_params/stl/flag"), 3);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case starts with a new window, so no tabs or active file are left over from the
        // one before.
        m_window.reset();
        // One answer for each of the three files, since each open asks its import form.
        m_prompts->dialogAnswers = {QDialog::Accepted, QDialog::Accepted, QDialog::Accepted};
        for (const char* name : {"a.stl", "b.stl", "c.stl"})
            window().openFilePath(copyOf("pass-tetra.stl", QString::fromLatin1(name)));
        // The loads must be over before tabs are counted or chosen, because the cases name tabs by
        // index.
        ASSERT_TRUE(waitIdle());
        KvLmUIFileTabBar* tabs = window().fileTabs();
        ASSERT_EQ(tabs->count(), 3);
        tabs->setCurrentIndex(c.current);
        tabs->tabClose(c.closed);
        // Objects given to deleteLater go when the event loop runs, and the test does not return
        // to it here. Sending these events now removes the closed page, so a pointer kept to it
        // would show up below.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ASSERT_EQ(tabs->count(), 2);
        // The page shown, the active tab and the active view are one file.
        EXPECT_EQ(tabs->tabText(tabs->currentIndex()), c.activeAfter);
        // The bar keeps the active tab in a property beside Qt's own index; after a close to the
        // left, both have to shift together.
        EXPECT_EQ(tabs->property("activeTab").toInt(), tabs->currentIndex());
        ASSERT_NE(window().activeView(), nullptr);
        // One side is the window's record, the other is read from the tabs on the screen.
        EXPECT_EQ(window().activeView(), shownView());
        EXPECT_EQ(QFileInfo(toQString(window().activeView()->databaseInfo().fileName())).fileName(),
                  c.activeAfter);
        // The explorer and the properties show that file.
        ASSERT_NE(window().shownExplorer(), nullptr);
        ASSERT_NE(window().shownExplorer()->rootItem(), nullptr);
        EXPECT_EQ(window().shownExplorer()->rootItem()->text(0), c.activeAfter);
        // Three files with the same content differ by name alone, so the "File" row is what tells
        // whose properties are shown.
        EXPECT_EQ(QFileInfo(nodeRow("General", "File")).fileName(), c.activeAfter);
        EXPECT_EQ(window().reader().currentDatabaseId(), window().activeView()->databaseId());
    }
}

TEST_F(RoadsFixture, ThePropertiesFileRowFollowsTheActiveTab) {
    openViewerSettings()->setValueAtPath(QStringLiteral("settings/import_params/stl/flag"), 3);
    m_prompts->dialogAnswers = {QDialog::Accepted, QDialog::Accepted, QDialog::Accepted};
    const QStringList names = {"one.stl", "two.stl", "three.stl"};
    for (const QString& name : names)
        window().openFilePath(copyOf("pass-tetra.stl", name));
    ASSERT_TRUE(waitIdle());
    KvLmUIFileTabBar* tabs = window().fileTabs();
    ASSERT_EQ(tabs->count(), 3);
    // Every order of visits: each tab once after each other one.
    for (int from : {0, 1, 2})
        for (int to : {0, 1, 2}) {
            // Three tabs give 9 pairs; without the 3 where both are the same, 6 switches are
            // tested.
            if (from == to)
                continue;
            SCOPED_TRACE(QStringLiteral("%1 to %2").arg(from).arg(to).toStdString());
            tabs->setCurrentIndex(from);
            tabs->setCurrentIndex(to);
            // Checked with no wait in between: the panel has to follow within setCurrentIndex.
            EXPECT_EQ(QFileInfo(nodeRow("General", "File")).fileName(), names[to]);
            EXPECT_EQ(window().shownExplorer()->rootItem()->text(0), names[to]);
        }
}

// ---- commands ---------------------------------------------------------------------------------

TEST_F(RoadsFixture, CollisionDetectionBesideTheNativeTabBringsTheOrreryPanelForward) {
    // Type 0 puts the properties on tabs, which this test needs in order to have a "Native" tab in
    // front.
    openViewerSettings()->setValueAtPath(QStringLiteral("settings/general/propertiestype"), 0);
    ASSERT_NE(openAndWait(data("pass-tetra.stl")), nullptr);
    QTabWidget* tabs = dock().tabWidget();
    ASSERT_NE(tabs, nullptr);
    tabs->setCurrentIndex(1); // "Native"
    // With the native tab in front there is no active properties widget, so the command cannot
    // rely on it to place its results.
    ASSERT_EQ(dock().activePropertiesWidget(), nullptr);
    window().onChangeAction(QStringLiteral("collideDialog"));
    EXPECT_EQ(tabs->currentWidget(), dock().objectProperties());
    ASSERT_NE(dock().objectProperties()->resultsWidget(), nullptr);
    // isVisibleTo asks whether the widget would show if the window did, so the check does not need
    // the window on the screen.
    EXPECT_TRUE(dock().objectProperties()->resultsWidget()->isVisibleTo(&window()));
    EXPECT_TRUE(noMessages());
}

TEST_F(RoadsFixture, DroppedFilesTheTablesRouteReachTheImport) {
    for (const char* name : {"model.drw", "model.fbx"}) {
        SCOPED_TRACE(name);
        m_prompts->messages.clear();
        m_prompts->dialogAnswers = {QDialog::Accepted}; // the exchange formats' form, if asked
        // The same DWG content is used under both names, so it is the extension and not the
        // content that picks the route.
        const QString path = copyOf("fail-nomodule.dwg", QString::fromLatin1(name));
        window().openDroppedUrls({QUrl::fromLocalFile(path)});
        ASSERT_TRUE(waitIdle());
        ASSERT_EQ(m_prompts->messages.size(), 1u);
        // Failing is expected here. The kind of message matters: "The import module" shows that
        // the import was reached, while "is not supported" would mean the file was turned away
        // earlier.
        EXPECT_FALSE(m_prompts->messages[0].text.contains(QStringLiteral("is not supported")));
        EXPECT_TRUE(m_prompts->messages[0].text.contains(QStringLiteral("The import module")))
            << m_prompts->messages[0].text.toStdString();
    }
}

// ---- the frame --------------------------------------------------------------------------------

TEST_F(RoadsFixture, ThePanelsCastShadowsAndThePropertiesItemComesBackWhenAsked) {
    for (QWidget* w : std::initializer_list<QWidget*>{
             window().menuToolbar()->widget(), window().itemPanel()->widget(),
             dock().propertiesItem()->widget(), dock().explorerItem()->widget()}) {
        // A Qt graphics effect belongs to one widget at a time and is taken from the first when
        // set on a second, so each panel needs its own shadow.
        auto* shadow = qobject_cast<QGraphicsDropShadowEffect*>(w->graphicsEffect());
        ASSERT_NE(shadow, nullptr);
        EXPECT_EQ(shadow->blurRadius(), 7);
        EXPECT_EQ(shadow->color(), QColor(0, 0, 0, 120));
        EXPECT_EQ(shadow->offset(), QPointF(0, 0));
    }
    ASSERT_NE(openAndWait(data("pass-tetra.stl")), nullptr);
    QWidget* properties = dock().propertiesItem()->widget();
    // Hiding the widget directly does not change the user's wish to see it, so the restore signal
    // has to bring it back.
    properties->hide();
    emit dock().propertiesItem()->restorePaletteStateSg();
    EXPECT_TRUE(properties->isVisibleTo(&window()));
    window().visibleProperties(); // switched off: asking again keeps it hidden
    emit dock().propertiesItem()->restorePaletteStateSg();
    // After the switch-off through the window the same signal must have no effect; the two halves
    // differ just in who hid the panel.
    EXPECT_FALSE(properties->isVisibleTo(&window()));
}

TEST_F(RoadsFixture, ModeOneKeepsTheSceneExplorerForEveryFile) {
    // Replaces any window the fixture holds, so the calls to window() below reach the one in mode
    // 1.
    m_window = std::make_unique<KestrelViewerMainWindow>(1, nullptr);
    EXPECT_EQ(window().mode(), 1);
    // The hierarchy explorer and the node properties are not created in this mode, so code shared
    // by both modes must expect null for them.
    EXPECT_EQ(window().hierarchyExplorer(), nullptr);
    ASSERT_NE(window().objectExplorer(), nullptr);
    EXPECT_EQ(window().shownExplorer(), window().objectExplorer());
    EXPECT_EQ(dock().nodeProperties(), nullptr);
    // An STL file has a hierarchy tree in mode 0; mode 1 shows its scene objects.
    ASSERT_NE(openAndWait(data("pass-tetra.stl")), nullptr);
    EXPECT_EQ(window().shownExplorer(), window().objectExplorer());
    EXPECT_GT(window().objectExplorer()->topLevelItemCount(), 0);
    EXPECT_TRUE(noMessages());
}

// ---- settings kept between runs ---------------------------------------------------------------

const char* const kStepVariable = "KESTREL_TWO_RUN_STEP";
// Both names are shared by the parent test, which sets them, and the child process, which reads
// them.
const char* const kStoreVariable = "KESTREL_TWO_RUN_STORE";

// Drags a splitter handle by `dx` pixels with the left button, as a hand does.
void dragHandle(QSplitterHandle* handle, int dx) {
    // The way is relative: the press fixes the grip point in the handle's middle, and the move
    // goes `dx` from there; a negative value drags to the left.
    const QPoint from = handle->rect().center(), to = from + QPoint(dx, 0);
    auto send = [&](QEvent::Type type, const QPoint& at, Qt::MouseButton button,
                    Qt::MouseButtons buttons) {
        // The event carries the point in handle, window and screen coordinates. They must agree,
        // since the handle itself moves while it is dragged.
        QMouseEvent e(type, at, handle->window()->mapFromGlobal(handle->mapToGlobal(at)),
                      handle->mapToGlobal(at), button, buttons, Qt::NoModifier);
        QApplication::sendEvent(handle, &e);
    };
    send(QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
    // A move has no button of its own but must report the left one as held, or the splitter handle
    // ignores it. The release is the reverse: left button, none held any more.
    send(QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
}

QString sizesText(const QSplitter* splitter) {
    QStringList out;
    for (int s : splitter->sizes())
        out << QString::number(s);
    return out.join(QLatin1Char(' '));
}

// One run of the program: with a file open, "write" drags the dock's splitter and "read" only
// starts; both print the splitter's sizes. Registered only in the runs that the test below
// starts (KESTREL_TWO_RUN_STEP set): the suite lists no test that always skips.
class TwoRunStep : public RoadsFixture {
public:
    // Runs in a child process. What it prints is its result, so the "ROTATION: " and "SIZES: "
    // labels must match what the parent test searches for.
    void TestBody() override {
        const QByteArray step = qgetenv(kStepVariable);
        // QSettings takes a new path into account for objects created afterwards, so this comes
        // before the first use of the store in this body.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
                           QString::fromLocal8Bit(qgetenv(kStoreVariable)));
        const QString rotationKey = QStringLiteral("settings/rotation/rotationSettings");
        if (step == "write") {
            openViewerSettings()->setValueAtPath(QStringLiteral("settings/import_params/stl/flag"),
                                                 8 | 3);
            // The record is a type of its own, so it is registered before it is stored. The read
            // step makes no such call here and depends on what opening the window does.
            registerViewRecordTypes();
            openViewerSettings()->setValueAtPath(
                rotationKey, QVariant::fromValue(RotationSettings{1, 0, 0, 2.5, false}));
        }
        ASSERT_NE(openAndWait(data("pass-tetra.stl")), nullptr);
        // A view record stored by the last run reads back after the window's own reads.
        const RotationSettings rotation =
            openViewerSettings()->valueAtPath(rotationKey).value<RotationSettings>();
        // Prints 2.5 when the record survived; the parent looks for exactly that in the second
        // run's output.
        printf("ROTATION: %g\n", rotation.speed);
        auto* splitter = window().findChild<QSplitter*>();
        ASSERT_NE(splitter, nullptr);
        if (step == "write")
            dragHandle(splitter->handle(3), -150); // the properties grow
        // The body does not store the sizes itself; keeping them is up to the window, which is
        // what the two runs test.
        printf("SIZES: %s\n", qPrintable(sizesText(splitter)));
        // Flushed at once, so the parent gets the lines even if the process ends badly afterwards.
        fflush(stdout);
    }
};

// Evaluated before main, while tests can still be registered. In a normal run the variable is
// empty, && stops there and nothing is registered. The factory returns RoadsFixture* because
// GoogleTest wants one fixture class for a whole suite.
[[maybe_unused]] const bool s_twoRunStepRegistered =
    !qgetenv(kStepVariable).isEmpty() &&
    ::testing::RegisterTest("RoadsFixture", "TwoRunStep", nullptr, nullptr, __FILE__, __LINE__,
                            []() -> RoadsFixture* { return new TwoRunStep; }) != nullptr;

TEST_F(RoadsFixture, TheDockIsWhereTheLastRunLeftIt) {
    const QString store = m_tmp.path() + QStringLiteral("/store");
    ASSERT_TRUE(QDir().mkpath(store));
    // Starts this same executable with a filter for the single step, and returns the sizes it
    // printed or an empty string if there were none.
    auto run = [&](const char* step) {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QString::fromLatin1(kStepVariable), QString::fromLatin1(step));
        env.insert(QString::fromLatin1(kStoreVariable), store);
        // The child needs a platform without a display, whatever the parent itself runs on.
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        p.setProcessEnvironment(env);
        p.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=RoadsFixture.TwoRunStep")});
        EXPECT_TRUE(p.waitForFinished(120000));
        const QString out = QString::fromLocal8Bit(p.readAllStandardOutput());
        // The return value holds the sizes alone, so the full output is kept for the rotation
        // check. Each run overwrites it.
        m_lastRunOutput = out;
        const QString err = QString::fromLocal8Bit(p.readAllStandardError());
        EXPECT_EQ(p.exitCode(), 0) << out.toStdString();
        EXPECT_FALSE(err.contains(QStringLiteral("unable to load type"))) << err.toStdString();
        const int at = out.indexOf(QStringLiteral("SIZES: "));
        // The label is 7 characters long, and the text after it up to the line end is taken:
        // "SIZES: 0 240 700 300" gives "0 240 700 300".
        return at < 0 ? QString() : out.mid(at + 7).section(QLatin1Char('\n'), 0, 0);
    };
    const QString written = run("write");
    // Without this, two runs that both print nothing would compare as equal.
    ASSERT_FALSE(written.isEmpty());
    const QString read = run("read");
    EXPECT_EQ(read, written);
    // The output kept is that of the "read" run, which did not write the value itself.
    EXPECT_EQ(m_lastRunOutput.count(QStringLiteral("ROTATION: 2.5")), 1) << "the view record too";
    // The list as stored is the dragged one; the revisions panel, hidden (0 on the screen),
    // keeps a width it can be shown at.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, store);
    // The parent now opens the store that the two children used, to see the raw list and not what
    // a window makes of it.
    QStringList stored;
    for (int s : openViewerSettings()->valueAtPath("settings/splitter_values").value<QList<int>>())
        stored << QString::number(s);
    const QStringList shown = written.split(QLatin1Char(' '));
    ASSERT_EQ(stored.size(), 4);
    ASSERT_EQ(shown.size(), 4);
    EXPECT_EQ(shown[0], QStringLiteral("0"));
    // The stored list differs from the screen in the first entry alone: a width of 0 would leave
    // the panel with no size to come back to.
    EXPECT_GT(stored[0].toInt(), 0);
    EXPECT_EQ(stored.mid(1), shown.mid(1));

    // kvpages reads the same store and decodes all of it.
    QProcess pages;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // On Linux, Qt looks for the user's settings under XDG_CONFIG_HOME, so the other program finds
    // the same files without a call to setPath.
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), store);
    pages.setProcessEnvironment(env);
    pages.start(QCoreApplication::applicationDirPath() + QStringLiteral("/kvpages"),
                {writeScene(QStringLiteral("pages.lsf"))});
    ASSERT_TRUE(pages.waitForFinished(120000));
    EXPECT_EQ(pages.exitCode(), 0);
    const QString err = QString::fromLocal8Bit(pages.readAllStandardError());
    // The exit code can be 0 even if a value could not be decoded, so the error output is searched
    // as well.
    EXPECT_FALSE(err.contains(QStringLiteral("user type"))) << err.toStdString();
}

// ---- the reader and the revision scene --------------------------------------------------------

TEST_F(RoadsFixture, ARevisionSceneShowsItsActiveDevice) {
    // The third argument gives the scene three devices, so the active one can be a middle one that
    // no default would pick.
    const QString path = writeScene(QStringLiteral("layouts.lsf"), 3);
    int32_t result = 0;
    const KvLmDatabaseId db = kvLmGetFactory().readFile(toKvString(path), false, false, &result);
    ASSERT_FALSE(db.isNull());
    {
        KvLmDatabasePtr d = db.openObject(0);
        KvLmGsDeviceIterator it = d->getDevicesIterator();
        // The iterator starts at the first device; one step leads to the second, which has index
        // 1.
        it.step();
        it.current().openObject(1)->setActive(); // the second of three
    }
    // The reader is given the path and the database before the scene is shown, in place of the
    // load that would otherwise set them.
    window().reader().setFilePath(toKvString(path));
    window().reader().setCurrentDatabase(db);
    window().showRevisionScene(db);
    ASSERT_EQ(window().fileTabs()->count(), 1);
    KvLmUIDeviceTabBar* devices = KestrelViewerMainWindow::deviceTabBarAt(window().fileTabs(), 0);
    ASSERT_EQ(devices->count(), 3);
    // A bar that just showed its first tab would give 0 here.
    EXPECT_EQ(devices->currentIndex(), 1);
    EXPECT_EQ(devices->tabText(1), QStringLiteral("Device1"));
    ASSERT_NE(window().activeView(), nullptr);
    EXPECT_EQ(window().activeView(), devices->currentWidget());
    // The window's record has to be that of the view it shows, or the Options dialog and the view
    // would disagree.
    EXPECT_EQ(window().performanceParams().fps, window().activeView()->performanceParams().fps);
}

TEST_F(RoadsFixture, TheNativeObjectOfASceneObjectComesFromTheCacheByItsHandle) {
    const KvLmDatabaseId db = kvLmGetFactory().createDatabase();
    KvLmEntityId full, shortData, none, unknown;
    {
        KvLmDatabasePtr d = db.openObject(1);
        KvLmModelPtr model = d->createModel(u"Model", 0).openObject(1);
        // The bytes are filed under this registered application name, so the name belongs to the
        // format the reader looks for.
        const KvLmRegAppId app = d->registerApp(u"ExGsOrreryDevice");
        auto entity = [&](const char16_t* name, const std::vector<uint8_t>& bytes) {
            const KvLmEntityId id = model->appendEntity(name);
            // An entity without bytes gets no user data at all, which is a different case from
            // data that is too short.
            if (!bytes.empty()) {
                const KvLmByteUserData data(bytes.data(), uint32_t(bytes.size()));
                id.openObject(1)->appendUserData(&data, app);
            }
            return id;
        };
        // Low byte first, the eight bytes read as 0x2a, or 42, the handle given to the cache
        // below.
        full = entity(u"full", {0x2a, 0, 0, 0, 0, 0, 0, 0});
        // The same number in four bytes: the length alone decides that this is no handle.
        shortData = entity(u"short", {0x2a, 0, 0, 0});
        none = entity(u"none", {});
        unknown = entity(u"unknown", {0x99, 0, 0, 0, 0, 0, 0, 0});
    }
    Viewer reader;
    reader.setCurrentDatabase(db);
    // The opened entity lives until the end of the call, which is long enough for the raw pointer
    // passed on.
    auto of = [&](const KvLmEntityId& id) { return reader.nativeObjectOf(id.openObject(0).get()); };
    // Asked before anything is put into the cache, so even a valid handle must give an empty
    // result, and the question itself must not create a cache.
    EXPECT_TRUE(of(full).isEmpty()) << "no cache yet";
    EXPECT_FALSE(reader.hasNativeCache());
    const QMap<QString, QString> wall{{"Name", "Wall"}, {"Class", "Basic"}};
    reader.setNativeObject(0x2a, wall);
    struct Case {
        const char* name;
        KvLmEntityId entity;
        QMap<QString, QString> expected;
    };
    const Case cases[] = {
        {"eight bytes name the handle", full, wall},
        {"four bytes are no handle", shortData, {}},
        {"no user data", none, {}},
        {"a handle the cache does not hold", unknown, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(of(c.entity), c.expected);
    }
    // A null entity is an accepted question with an empty answer.
    EXPECT_TRUE(reader.nativeObjectOf(nullptr).isEmpty());
    // The handle asked for now has its entry; filling it reaches the next question.
    reader.setNativeObject(0x99, {{"Name", "Door"}});
    // The earlier miss for 0x99 must not be remembered as an answer: the same entity now gives
    // "Door".
    EXPECT_EQ(of(unknown).value("Name"), QStringLiteral("Door"));
    kvLmGetFactory().removeDatabase(db);
}

} // namespace
