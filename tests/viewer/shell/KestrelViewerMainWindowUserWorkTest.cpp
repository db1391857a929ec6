// What the main window keeps of what the user arranged and made: panel widths read back from
// the store, a file's background, unsaved markups asked about on Exit and tab close, and the
// properties page of every file kind from the first frame.
#include "../support/FramePixels.h"
#include "../support/RevisionTreeClicks.h"
#include "ShellTestEnvironment.h"

#include "PsfTestHistory.h"

#include <ViewerBrowserPanels/KvLmUIBaseObjectExplorer.h>
#include <ViewerBrowserPanels/KvLmUIPalettePanel.h>
#include <ViewerOptions/KvLmUISettingsRecords.h>
#include <ViewerProperties/KvLmUIBaseObjectProperties.h>
#include <ViewerRevisions/KvqRevTab.h>
#include <ViewerShell/KvLmUIItemPanel.h>
#include <ViewerShell/KvLmUINavigationHandler.h>
#include <ViewerShell/KvLmUISliderMenu.h>
#include <ViewerShell/KvLmUITabBar.h>
#include <ViewerShell/ViewerTasks.h>
#include <ViewerShellBase/KvLmUIHelpers.h>
#include <ViewerShellBase/KvViewerSettings.h>
#include <ViewerViewport/KvLmUIBaseView.h>
#include <ViewerViewport/KvLmUISelectDragger.h>

#include <LM_Orrery/KvLmDatabase.h>
#include <LM_Orrery/KvLmEntity.h>
#include <LM_Orrery/KvLmFactory.h>
#include <LM_Orrery/KvLmGs.h>
#include <LM_Orrery/KvLmModel.h>
#include <LM_OrreryTools/KvLmMarkupDragger.h>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMouseEvent>
#include <QProcess>
#include <QPushButton>
#include <QSplitter>
#include <QToolButton>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include <deque>
#include <functional>

namespace {

// questions() matches messages by this fragment alone, so the view's own prompt, which says "not
// saved as a markup view", is not counted. A rewording of the shown text has to be repeated here,
// or the counts drop to 0.
const QString kUnsavedText = QStringLiteral("has markups or changes that are not saved");

// Shared helpers for the tests below. They work on the fixture's window, its temporary folder and
// the scripted prompts in m_prompts. Tests reset m_window to act out a new run of the viewer; the
// settings store and the files in m_tmp outlive that, and this is how one window's choices reach
// the next.
class UserWorkFixture : public ShellFixture {
protected:
    QSplitter* splitter() { return window().findChild<QSplitter*>(); }
    KvLmUIPalettePanel& dock() { return *window().dockPanel(); }
    /// A copy of a test file under another name in the temporary folder.
    QString copyOf(const char* name, const QString& as) {
        // QFile::copy refuses to overwrite, and tests copy to the same name on every turn of a
        // loop, so an earlier copy is removed first. The result of remove is ignored because on
        // the first call there is nothing to remove.
        const QString path = m_tmp.path() + QLatin1Char('/') + as;
        QFile::remove(path);
        EXPECT_TRUE(QFile::copy(data(name), path));
        return path;
    }
    /// A revision storage of one revision: a model layout with one line.
    QString writeStorage(const QString& name) {
        const QString file = QDir(m_tmp.path()).filePath(name);
        writePsfHistory(
            file.toStdString(),
            {{"a", "master", {}, "ann", "first", "2024-01-01", psfLineDrawing({{0x10, 1}})}});
        return file;
    }
    /// Opens the file in a new window whose panel widths were stored as `widths`.
    KvLmUIBaseView* openInANewWindow(const QString& file, const QList<int>& widths) {
        // The old window goes before the widths are written, so nothing it does while closing can
        // replace them. The file then opens in a window that starts from the stored list.
        m_window.reset();
        openViewerSettings()->setValueAtPath(QStringLiteral("settings/splitter_values"),
                                             QVariant::fromValue(widths));
        return openAndWait(file);
    }
    /// Drags a splitter handle by `dx` pixels with the left button.
    static void dragHandle(QSplitterHandle* handle, int dx) {
        // Both points are in the handle's own coordinates: the press is at its centre and the move
        // and release lie dx to the right, or to the left when dx is negative.
        const QPoint from = handle->rect().center(), to = from + QPoint(dx, 0);
        auto send = [&](QEvent::Type type, const QPoint& at, Qt::MouseButton button,
                        Qt::MouseButtons buttons) {
            QMouseEvent e(type, at, handle->window()->mapFromGlobal(handle->mapToGlobal(at)),
                          handle->mapToGlobal(at), button, buttons, Qt::NoModifier);
            QApplication::sendEvent(handle, &e);
        };
        send(QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
        // A move carries no button of its own, only the held left one, and the release reports
        // nothing held any more. This is the form in which Qt delivers a real drag.
        send(QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton);
        send(QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
    }
    /// Every dock panel whose switch is on shows, at least as wide as its minimum.
    void expectShownPanelsUsable() {
        // Pending layout work runs first, since sizes read before it could still be those of the
        // previous state.
        QCoreApplication::processEvents();
        const QList<int> sizes = splitter()->sizes();
        // The splitter holds the revisions, the explorer, the views and the properties, in that
        // order; stored width lists use the same one. The views have no switch, so their entry is
        // a constant and the loop skips index 2.
        const bool on[4] = {window().revisionsShown(), window().explorerShown(), true,
                            window().propertiesShown()};
        for (int i : {0, 1, 3}) {
            SCOPED_TRACE(i);
            QWidget* panel = splitter()->widget(i);
            if (!on[i])
                continue;
            EXPECT_TRUE(panel->isVisible());
            // Checked apart from the minimum, because a panel with a minimum width of 0 would pass
            // the next line even when it is collapsed.
            EXPECT_GT(sizes[i], 0);
            EXPECT_GE(sizes[i], panel->minimumWidth());
        }
    }
    void mouse(KvLmUIBaseView* view, QEvent::Type type, const QPoint& at, Qt::MouseButton b,
               Qt::MouseButtons held) {
        QMouseEvent e(type, QPointF(at), QPointF(view->mapToGlobal(at)), b, held, Qt::NoModifier);
        QCoreApplication::sendEvent(view, &e);
    }
    /// A rectangle markup drawn with two clicks.
    void drawRectangle(KvLmUIBaseView* view) {
        view->repaintNow();
        view->startMarkupDragger(0);
        // Each corner gets a move, a press and a release, so the pointer has arrived before the
        // button goes down. The two clicks span 80 by 50 pixels, and both points have to lie
        // inside the view.
        for (const QPoint at : {QPoint(40, 40), QPoint(120, 90)}) {
            mouse(view, QEvent::MouseMove, at, Qt::NoButton, Qt::NoButton);
            mouse(view, QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton);
            mouse(view, QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton);
        }
    }
    /// The strokes of the markups model's entities.
    static int strokes(const KvLmDatabaseId& db) {
        // A null id, a database that does not open and a missing markups model all end in a count
        // of 0, so callers can ask about a file that was never marked up or failed to load.
        KvLmDatabasePtr d = db.isNull() ? KvLmDatabasePtr() : db.openObject(0);
        KvLmModelId id = d ? d->findModel(u"$KESTREL_LMVIEWER_MARKUPS") : KvLmModelId();
        KvLmModelPtr markups = id.isNull() ? KvLmModelPtr() : id.openObject(0);
        int n = 0;
        // Without a markups model the iterator is default constructed; the test of markups in the
        // condition comes before done(), so the empty iterator is never asked anything. Geometries
        // are summed rather than entities, so an entity that draws nothing adds 0.
        for (KvLmEntityIterator it = markups ? markups->getEntitiesIterator()
                                             : KvLmEntityIterator();
             markups && !it.done(); it.step())
            if (KvLmEntityPtr e = it.current().openObject(0))
                n += int(e->numGeometries());
        return n;
    }
    // Counts over all messages recorded so far. A test that wants the questions of one step has to
    // clear m_prompts->messages before that step.
    int questions() const {
        int n = 0;
        for (const auto& m : m_prompts->messages)
            n += m.text.contains(kUnsavedText);
        return n;
    }
    /// The value beside the first row of the tree (at any depth) whose caption is `caption` and
    /// that has a value (a category of the same caption has none: a hierarchy node's page has a
    /// category "File" above its row "File").
    static QString rowValue(QTreeWidget* tree, const QString& caption) {
        // The failure results start with "<" and name the step that failed. That makes a failed
        // comparison readable, and expectPageOf relies on the "<" to try another caption.
        if (!tree)
            return QStringLiteral("<no tree>");
        const QList<QTreeWidgetItem*> found =
            tree->findItems(caption, Qt::MatchExactly | Qt::MatchRecursive);
        if (found.isEmpty())
            return QStringLiteral("<no row>");
        for (QTreeWidgetItem* row : found) {
            // The value widget can be the line edit itself or a container around one. A category
            // row has no widget in column 1, so it leaves edit null and the loop goes on to the
            // next row of the same caption.
            QWidget* w = tree->itemWidget(row, 1);
            auto* edit = qobject_cast<QLineEdit*>(w);
            if (!edit && w)
                edit = w->findChild<QLineEdit*>();
            if (edit)
                return edit->text();
        }
        return QStringLiteral("<no edit>");
    }
};

// ---- panel widths -------------------------------------------------------------------------------

TEST_F(UserWorkFixture, StoredPanelWidthsThatWouldHideAPanelTakeTheirDefaults) {
    struct Case {
        const char* name;
        QList<int> stored;
    };
    // Widths are in splitter order. In {160, -40, 1120, 320} only the explorer is bad, while {3,
    // 2, 1120, 1} spoils all three dock panels at once. The two-entry list cannot be matched to
    // the four panels at all.
    const Case cases[] = {
        {"the revisions panel at 0, stored while it was hidden", {0, 160, 1120, 320}},
        {"a negative explorer", {160, -40, 1120, 320}},
        {"the properties at 0", {160, 160, 1120, 0}},
        {"every panel narrower than its minimum", {3, 2, 1120, 1}},
        {"a list of another length", {200, 200}},
    };
    const QString storage = writeStorage(QStringLiteral("plan.psf"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NE(openInANewWindow(storage, c.stored), nullptr);
        EXPECT_TRUE(window().explorerShown());
        EXPECT_TRUE(window().propertiesShown());
        // Called only when the panel is off, because the case is about a shown panel's width and
        // the switch may already be on after a storage has opened.
        if (!window().revisionsShown())
            window().visibleRevisions(); // its button on
        ASSERT_TRUE(window().revisionsShown());
        expectShownPanelsUsable();
    }
}

TEST_F(UserWorkFixture, AnEdgeDraggedBeforeAnyStorageOpensLeavesTheRevisionsPanelUsable) {
    // The explorer's edge dragged while the revisions panel is hidden (it reads 0 on the
    // screen), then a new run opens a storage and turns the revisions panel on.
    ASSERT_NE(openAndWait(data("pass-tetra.stl")), nullptr);
    // Qt's handle(i) sits to the left of widget i, so handle 2 is the edge between the explorer
    // and the views. Dragging it by +40 widens the explorer and takes the space from the views.
    dragHandle(splitter()->handle(2), 40);
    // Read while the window is still open, so the widths must have reached the store by the end of
    // the drag and not only when the window closes.
    const QList<int> stored =
        openViewerSettings()->valueAtPath("settings/splitter_values").value<QList<int>>();
    // Stops the test on a short list, since the next line indexes into it.
    ASSERT_EQ(stored.size(), 4);
    EXPECT_GT(stored[0], 0) << "a hidden panel keeps a width it can show at";
    m_window.reset();
    ASSERT_NE(openAndWait(writeStorage(QStringLiteral("later.psf"))), nullptr);
    if (!window().revisionsShown())
        window().visibleRevisions();
    ASSERT_TRUE(window().revisionsShown());
    expectShownPanelsUsable();
}

TEST_F(UserWorkFixture, APanelDraggedShutIsSwitchedOffAndComesBackWithItsWidth) {
    ASSERT_NE(openAndWait(data("pass-tetra.stl")), nullptr);
    QCoreApplication::processEvents();
    // Measured after the events above have settled the layout; this is the width the panel must
    // have again at the end.
    const int width = splitter()->sizes()[1];
    ASSERT_GT(width, 0);
    // Four times the panel's width is far past the window's left edge: a panel of 220 is dragged
    // by -880. A shorter drag could stop at the minimum width instead of collapsing the panel.
    dragHandle(splitter()->handle(2), -4 * width); // the explorer's edge past the window's
    EXPECT_EQ(splitter()->sizes()[1], 0);
    EXPECT_FALSE(window().explorerShown()) << "its button tells it is not shown";
    window().visibleObjectExplorer();
    ASSERT_TRUE(window().explorerShown());
    expectShownPanelsUsable();
    EXPECT_EQ(splitter()->sizes()[1], width) << "the width it had";
}

// ---- backgrounds, frame rates and devices
// --------------------------------------------------------------------------------

TEST_F(UserWorkFixture, AFileKeepsItsBackgroundAndANewFileGetsTheStoredOne) {
    // The three bytes differ, giving 0x5A3C1E, so swapped channels would show up in the
    // comparisons. Those mask with 0xffffff because only the low three bytes hold the colour.
    const uint32_t stored = 30u | 60u << 8 | 90u << 16;
    openViewerSettings()->setValueAtPath(QStringLiteral("settings/appearance/bgcolor"),
                                         qulonglong(stored));
    // The storage's model layout takes the drawing family's background, black here.
    openViewerSettings()->setValueAtPath(QStringLiteral("settings/import_params/dwg/bg_color"),
                                         qulonglong(0));
    KvLmUIBaseView* storage = openAndWait(writeStorage(QStringLiteral("dark.psf")));
    ASSERT_NE(storage, nullptr);
    const KvLmGsDeviceId storageDevice = storage->deviceId();
    const uint32_t own = storageDevice.openObject(0)->getBackgroundColor() & 0xffffffu;
    // The cases below tell the two backgrounds apart by value. If they were equal, a background
    // leaking from one file to another would go unnoticed, so the test stops here.
    ASSERT_NE(own, stored) << "the storage shows a background of its own";
    // The background of the frame the view shows: most of it, the corners certainly.
    auto frameBackground = [](KvLmUIBaseView* view) -> int64_t {
        // The repaint makes the last frame belong to the view's present state; after a tab switch
        // an older frame could otherwise be read.
        view->repaintNow();
        const KvLmGsImage frame = FramePixels::lastFrame(view->deviceId());
        if (frame.isNull())
            return -1;
        const uint32_t corner = frame.pixelRGB(1, 1) & 0xffffffu;
        const int same = FramePixels::countIf(
            frame, QRect(), [corner](uint32_t p) { return (p & 0xffffffu) == corner; });
        // The corner's colour counts as the background only if it covers more than half of the
        // pixels. The failures, -1 for no frame and -2 for no dominant colour, are negative and so
        // can never equal a 24-bit colour held in int64_t.
        return same * 2 > frame.width() * frame.height() ? int64_t(corner) : -2;
    };
    struct Case {
        const char* name;
        std::function<KvLmUIBaseView*()> act;
        uint32_t background;
    };
    // The cases form one sequence in one window and cannot be reordered. The storage is tab 0 and
    // the first STL tab 1 until the storage is closed, and each case starts from the tabs the one
    // before it left.
    const Case cases[] = {
        {"an STL opened beside the storage",
         [&] { return openAndWait(copyOf("pass-tetra.stl", QStringLiteral("one.stl"))); }, stored},
        {"the storage shown again",
         [&] {
             window().fileTabs()->setCurrentIndex(0);
             return window().activeView();
         },
         own},
        {"the STL shown again",
         [&] {
             window().fileTabs()->setCurrentIndex(1);
             return window().activeView();
         },
         stored},
        {"the storage closed, another STL opened",
         [&] {
             window().fileTabs()->tabClose(0);
             // Objects released with deleteLater go only when their DeferredDelete event is
             // delivered. Sending those events here finishes the close before the next file opens.
             QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
             return openAndWait(copyOf("pass-tetra.stl", QStringLiteral("two.stl")));
         },
         stored},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KvLmUIBaseView* view = c.act();
        ASSERT_NE(view, nullptr);
        EXPECT_EQ(view->deviceId().openObject(0)->getBackgroundColor() & 0xffffffu, c.background);
        EXPECT_EQ(frameBackground(view), int64_t(c.background));
        EXPECT_EQ(window().appearanceParams()->backgroundColor, stored) << "the window's record";
    }
    EXPECT_TRUE(noMessages());
}

// The frame-rate fields of a performance record: "fixed 45" or "free 20".
QString rateOf(const PerformanceParams& p) {
    // arg() prints a whole double without decimals, so 45.0 becomes "45" and the literals in the
    // cases can be compared as text.
    return QStringLiteral("%1 %2")
        .arg(p.fixedFrameRate ? QStringLiteral("fixed") : QStringLiteral("free"))
        .arg(p.fps);
}

TEST_F(UserWorkFixture, ABimModelsFixedFrameRateIsItsOwnAndANewFileGetsTheStoredRate) {
    PerformanceParams stored;
    initPerformanceParams(stored);
    stored.fps = 20.0;
    writePerformanceSettings(stored, QString());
    const QString storedRate = rateOf(stored);
    // A BIM model without the scene graph (the "Bim" general settings' default) navigates at
    // a fixed 45 fps. The model comes as a scene stream under a BIM name, read as one.
    auto openBim = [&](const QString& name) -> KvLmUIBaseView* {
        const QString path = writeScene(name);
        KvLmUIDatabaseInfo statistics;
        // The source kind is set by hand because the name ends like a BIM model while the content
        // is a scene stream.
        statistics.setSourceKind(KvViewerLoadKind::kStream);
        const KvLmBaseImportParams params;
        window().requestTask(new FileLoadTaskImpl(&window().reader(), params, statistics,
                                                  toKvString(path), false, false));
        // Waiting here also keeps the local params and statistics alive while the load runs. A
        // timeout gives null, which the ASSERT_NE in the loop reports.
        if (!waitIdle())
            return nullptr;
        QCoreApplication::processEvents();
        return window().activeView();
    };
    struct Case {
        const char* name;
        std::function<KvLmUIBaseView*()> act;
        QString rate; // of the view shown afterwards
    };
    // One sequence in one window: the BIM model is tab 0 and the scene stream tab 1 until tab 0 is
    // closed. Going back and forth shows that each view keeps its own rate, and the last case that
    // the fixed rate is still applied after files with the stored one.
    const Case cases[] = {
        {"a BIM model", [&] { return openBim(QStringLiteral("model.rvt")); },
         QStringLiteral("fixed 45")},
        {"a scene stream opened after it",
         [&] { return openAndWait(writeScene(QStringLiteral("after.lsf"))); }, storedRate},
        {"the BIM model shown again",
         [&] {
             window().fileTabs()->setCurrentIndex(0);
             return window().activeView();
         },
         QStringLiteral("fixed 45")},
        {"the scene stream shown again",
         [&] {
             window().fileTabs()->setCurrentIndex(1);
             return window().activeView();
         },
         storedRate},
        {"the BIM model closed, an STL opened",
         [&] {
             window().fileTabs()->tabClose(0);
             QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
             return openAndWait(copyOf("pass-tetra.stl", QStringLiteral("one.stl")));
         },
         storedRate},
        {"another BIM model", [&] { return openBim(QStringLiteral("other.rfa")); },
         QStringLiteral("fixed 45")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KvLmUIBaseView* view = c.act();
        ASSERT_NE(view, nullptr);
        EXPECT_EQ(rateOf(view->performanceParams()), c.rate);
        EXPECT_EQ(rateOf(window().performanceParams()), storedRate) << "the window's record";
    }
    EXPECT_TRUE(noMessages());
}

TEST_F(UserWorkFixture, WhatAStoragesViewChangesOfItsRecordsStaysInIt) {
    // The stored device cannot be set up: each new view asks, and on Ok falls back to the
    // default device with the default performance options, for itself only.
    openViewerSettings()->setValueAtPath(QStringLiteral("settings/general/device"),
                                         QStringLiteral("GDI"));
    PerformanceParams stored;
    initPerformanceParams(stored);
    // A rate of 30 differs from the 15 a view falls back to, so a fallback written into the
    // window's record would be seen.
    stored.fps = 30.0;
    writePerformanceSettings(stored, QString());
    // Hides the fixture's questions() inside this test. It counts the device message, and only
    // when the whole text is equal.
    auto questions = [&] {
        int n = 0;
        for (const auto& m : m_prompts->messages)
            n += m.text == QStringLiteral("GS device can't be loaded.");
        return n;
    };
    struct Case {
        const char* name;
        std::function<QString()> file;
    };
    const Case cases[] = {
        {"a revision storage", [&] { return writeStorage(QStringLiteral("plan.psf")); }},
        {"an STL opened after it",
         [&] { return copyOf("pass-tetra.stl", QStringLiteral("one.stl")); }},
        {"a scene stream", [&] { return writeScene(QStringLiteral("next.lsf")); }},
    };
    int asked = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_prompts->messageAnswers = {QMessageBox::Ok};
        KvLmUIBaseView* view = openAndWait(c.file());
        ASSERT_NE(view, nullptr);
        // The messages are not cleared between files, so the totals must run 1, 2, 3. A file that
        // took over the previous view's fallback would not ask, and the count would stay behind.
        EXPECT_EQ(questions(), ++asked) << "the new file starts from the stored device";
        EXPECT_EQ(view->generalParams().device, 0);
        EXPECT_EQ(rateOf(view->performanceParams()), QStringLiteral("free 15"));
        EXPECT_EQ(window().generalParams().device, 4) << "the window's record";
        EXPECT_EQ(rateOf(window().performanceParams()), rateOf(stored)) << "the window's record";
    }
}

// ---- unsaved markups ----------------------------------------------------------------------------

TEST_F(UserWorkFixture, UnsavedMarkupsAreAskedAboutOnExitAndTabClose) {
    using B = QMessageBox;
    auto drawn = [this](KvLmUIBaseView* v) { drawRectangle(v); };
    struct Case {
        // Each case prepares a freshly opened file with make, then closes the window or the tab
        // with the given answers queued. The expected outcome is whether the question came and
        // whether the close went through.
        const char* name;
        bool exit; // else the file tab's close button
        std::function<void(KvLmUIBaseView*)> make;
        std::deque<B::StandardButton> answers;
        bool asked;
        bool closes;
    };
    const Case cases[] = {
        {"a file only looked at, tab", false, [](KvLmUIBaseView*) {}, {}, false, true},
        {"a file only looked at, Exit", true, [](KvLmUIBaseView*) {}, {}, false, true},
        {"a markup, tab close cancelled", false, drawn, {B::Cancel}, true, false},
        {"a markup, tab close discarded", false, drawn, {B::Discard}, true, true},
        {"a markup, Exit cancelled", true, drawn, {B::Cancel}, true, false},
        {"a markup, Exit discarded", true, drawn, {B::Discard}, true, true},
        {"a markup, Save chosen and its file dialog cancelled",
         true,
         drawn,
         {B::Save},
         true,
         false},
        {"a markup saved as a markup view but in no file",
         false,
         [this](KvLmUIBaseView* v) {
             drawRectangle(v);
             // startMarkupDragger(5) brings up the naming dialog and returns only after it is
             // answered, so the hook and the accepted result are set before the call. The hook
             // types the name and invokes the dialog's onOk slot by its name. It is cleared
             // afterwards so that it does not act on later dialogs.
             m_prompts->onDialog = [](QDialog& d) {
                 if (auto* edit = d.findChild<QLineEdit*>())
                     edit->setText(QStringLiteral("A"));
                 QMetaObject::invokeMethod(&d, "onOk");
             };
             m_prompts->dialogAnswers = {QDialog::Accepted};
             v->startMarkupDragger(5);
             m_prompts->onDialog = nullptr;
         },
         {B::Cancel},
         true,
         false},
        {"a markup and the scene written",
         false,
         [this](KvLmUIBaseView* v) {
             drawRectangle(v);
             // The ASSERT returns from this lambda only, not from the test, so the loop goes on
             // with its checks after a failed write.
             ASSERT_TRUE(v->writeStream(m_tmp.path() + QStringLiteral("/written.lsf")));
         },
         {},
         false,
         true},
        {"a markup that a standard view took away",
         false,
         [this](KvLmUIBaseView* v) {
             drawRectangle(v);
             // The view asks first; Discard lets the standard view drop the markup.
             m_prompts->messages.clear();
             m_prompts->messageAnswers = {QMessageBox::Discard};
             v->setStandardView(0, false);
             ASSERT_EQ(m_prompts->messages.size(), 1u);
             EXPECT_TRUE(m_prompts->messages[0].text.contains("not saved as a markup view"));
             EXPECT_EQ(strokes(v->databaseId()), 0);
         },
         {},
         false,
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case begins in a new window. Closing the previous one may ask about a markup left
        // by a cancelled case, which the Discard queued at the end of the loop answers.
        m_window.reset();
        KvLmUIBaseView* view = openAndWait(copyOf("pass-tetra.stl", QStringLiteral("part.stl")));
        ASSERT_NE(view, nullptr);
        const KvLmDatabaseId db = view->databaseId();
        c.make(view);
        // Taken before the close, as the count a refused close has to leave unchanged. It is 0 for
        // the files only looked at and for the markup a standard view dropped.
        const int made = strokes(db);
        m_prompts->messages.clear();
        m_prompts->messageAnswers = c.answers;
        bool closed = false;
        if (c.exit) {
            // QWidget::close() returns false when the close event is refused, which is how Cancel
            // shows here. tabClose gives no result that is used, so that branch looks at the
            // number of tabs left.
            closed = window().close();
        } else {
            window().fileTabs()->tabClose(0);
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            closed = window().fileTabs()->count() == 0;
        }
        EXPECT_EQ(questions(), c.asked ? 1 : 0);
        EXPECT_EQ(closed, c.closes);
        if (!c.closes) {
            // Cancel keeps everything as it was: the tab, its view and its markup.
            ASSERT_EQ(window().fileTabs()->count(), 1);
            EXPECT_EQ(window().activeView(), view);
            EXPECT_EQ(strokes(db), made);
            EXPECT_GT(made, 0);
            EXPECT_TRUE(window().isVisible());
        }
        // Answers the case did not use are dropped first, or they would be given before the
        // Discard when the window is closed.
        m_prompts->messageAnswers.clear();
        m_prompts->messageAnswers.push_back(B::Discard); // the fixture closes the window
    }
}

TEST_F(UserWorkFixture, ACameraChangeKeptFromAMarkupLeavesTheButtonsShowingTheView) {
    // The navigation bar marks a button as it is pressed; Cancel to the markups question keeps
    // the camera and the tool, and the buttons show them again.
    KvLmUIBaseView* view = openAndWait(data("pass-tetra.stl"));
    ASSERT_NE(view, nullptr);
    drawRectangle(view);
    // The markup is what makes a camera change ask at all. Without it each click below would
    // simply take effect.
    ASSERT_TRUE(view->hasMarkupsToLose());
    KvLmUIItemPanel* panel = window().itemPanel();
    const int before = view->activeExtendedView()->getStandardView();
    struct Case {
        const char* button;
    };
    // All buttons are tried on the same view, which works because every Cancel must leave the
    // camera, the tool and the markup as they were for the next one.
    const Case cases[] = {{"Orbit"}, {"Free Orbit"}, {"SE"}, {"Top"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        auto* b = qobject_cast<QToolButton*>(panel->findButton(QString::fromLatin1(c.button)));
        ASSERT_NE(b, nullptr);
        const KvLmViewCamera camera = view->openActiveView()->getCamera();
        m_prompts->messages.clear();
        m_prompts->messageAnswers = {QMessageBox::Cancel};
        b->click();
        QCoreApplication::processEvents();
        ASSERT_EQ(m_prompts->messages.size(), 1u);
        EXPECT_EQ(b->styleSheet(), KvLmUIButtonStyle::kIdle) << "nothing it stands for happened";
        // The cast brings both sides to the same base pointer type, so the comparison is one of
        // object identity: the select dragger is still the active one.
        EXPECT_EQ(view->activeDragger().get(), static_cast<KvLmDragger*>(view->selectDragger()));
        EXPECT_EQ(view->activeExtendedView()->getStandardView(), before);
        const KvLmViewCamera now = view->openActiveView()->getCamera();
        // Compared with exactly 0.0, since the camera must not have been touched; one moved and
        // then computed back could differ by rounding.
        EXPECT_EQ((now.m_position - camera.m_position).length(), 0.0);
        EXPECT_EQ((now.m_target - camera.m_target).length(), 0.0);
        EXPECT_TRUE(view->hasMarkupsToLose()) << "the markup stays";
    }
    m_prompts->messageAnswers = {QMessageBox::Discard}; // the fixture closes the window
}

TEST_F(UserWorkFixture, SaveFromTheQuestionWritesTheMarkupsIntoTheSceneStream) {
    KvLmUIBaseView* view = openAndWait(copyOf("pass-tetra.stl", QStringLiteral("part.stl")));
    ASSERT_NE(view, nullptr);
    drawRectangle(view);
    const int made = strokes(view->databaseId());
    ASSERT_GT(made, 0);
    const QString scene = m_tmp.path() + QStringLiteral("/kept.lsf");
    // Two prompts follow one another: the question is answered with Save and the file dialog it
    // leads to with the scene's path. Both answers are queued before the tab is closed.
    m_prompts->messageAnswers = {QMessageBox::Save};
    m_prompts->saveFileAnswers = {scene};
    window().fileTabs()->tabClose(0);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(questions(), 1);
    EXPECT_EQ(window().fileTabs()->count(), 0) << "saved, then closed";
    ASSERT_TRUE(QFile::exists(scene));
    // The scene stream keeps the markup; opened again it is the file's, asked about no more.
    m_prompts->messages.clear();
    KvLmUIBaseView* again = openAndWait(scene);
    ASSERT_NE(again, nullptr);
    // The same count after reading the file back shows that the markup's geometry was written, and
    // not only its model.
    EXPECT_EQ(strokes(again->databaseId()), made);
    EXPECT_FALSE(again->hasUnsavedWork());
    EXPECT_TRUE(window().close());
    EXPECT_EQ(questions(), 0);
}

// ---- the properties panel -----------------------------------------------------------------------

TEST_F(UserWorkFixture, ThePropertiesPanelShowsTheChosenPageFromTheFirstFrame) {
    // Each kind opened first in a new window, then another file after it: the explorer's root
    // is current and the panel shows its page, which names the file.
    struct Case {
        const char* name;
        std::function<QString()> file;
        bool named; // the page names the file (a storage's converted scene is "Custom model")
    };
    const Case cases[] = {
        {"an STL", [&] { return copyOf("pass-tetra.stl", QStringLiteral("solid.stl")); }, true},
        {"an OBJ with groups",
         [&] {
             // An OBJ file refers to its material library by name from inside its text, so the
             // .mtl keeps its name and lies in the same folder while the OBJ itself is renamed.
             copyOf("pass-three-boxes.mtl", QStringLiteral("pass-three-boxes.mtl"));
             return copyOf("pass-three-boxes.obj", QStringLiteral("boxes.obj"));
         },
         true},
        {"a scene stream", [&] { return writeScene(QStringLiteral("scene.lsf"), 2); }, true},
        {"a point file", [&] { return copyOf("pass-cloud.xyz", QStringLiteral("cloud.xyz")); },
         true},
        {"a revision storage", [&] { return writeStorage(QStringLiteral("plan.psf")); }, false},
    };
    auto expectPageOf = [&](const QString& path, bool namesFile) {
        KvLmUIBaseObjectExplorer* explorer = window().shownExplorer();
        ASSERT_NE(explorer, nullptr);
        ASSERT_NE(explorer->rootItem(), nullptr);
        EXPECT_EQ(explorer->currentItem(), explorer->rootItem()) << "the root is the one chosen";
        EXPECT_TRUE(explorer->rootItem()->isSelected());
        KvLmUIBaseObjectProperties* panel = dock().activePropertiesWidget();
        ASSERT_NE(panel, nullptr);
        ASSERT_NE(panel->propertyTree(), nullptr);
        EXPECT_GT(panel->propertyTree()->topLevelItemCount(), 0) << "not blank";
        if (!namesFile) {
            EXPECT_EQ(rowValue(panel->propertyTree(), QStringLiteral("Type:")),
                      QStringLiteral("Custom model"));
            return;
        }
        // The database page names its file in "Filename:", a hierarchy node in "File".
        QString named = rowValue(panel->propertyTree(), QStringLiteral("Filename:"));
        // A result starting with "<" means that no row "Filename:" with a value was found, so the
        // page is taken for a hierarchy node's. If "File" is missing as well, its "<...>" text
        // fails the comparison below and shows the reason.
        if (named.startsWith(QLatin1Char('<')))
            named = rowValue(panel->propertyTree(), QStringLiteral("File"));
        EXPECT_EQ(QFileInfo(named).fileName(), QFileInfo(path).fileName());
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The reset makes each kind the first file of its window. The scene opened after it then
        // checks the same page handling in a window that already shows a file.
        m_window.reset();
        const QString path = c.file();
        ASSERT_NE(openAndWait(path), nullptr);
        expectPageOf(path, c.named);
        const QString next = writeScene(QStringLiteral("next.lsf"));
        ASSERT_NE(openAndWait(next), nullptr);
        expectPageOf(next, true);
        EXPECT_TRUE(noMessages());
    }
}

// ---- the file's identity, unsaved work and first-start widths -------------------------------

TEST_F(UserWorkFixture, StoredPanelWidthsWiderThanTheWindowLeaveTheViewsTheirShare) {
    // Widths stored by hand or for a larger screen: the views keep half the window (a third
    // when the stored layout gave them less), the properties their value column.
    struct Case {
        const char* name;
        QList<int> stored;
        double viewsShare;
    };
    // The first list adds up to 6260 with 800 for the views, the second to 9330 with only 330 for
    // them, so neither fits as stored and the widths have to be shared out anew.
    const Case cases[] = {
        {"the properties wider than the window", {240, 220, 800, 5000}, 0.5},
        {"every panel as wide as the window, the views made narrow",
         {3000, 3000, 330, 3000},
         1.0 / 3},
    };
    const QString storage = writeStorage(QStringLiteral("plan.psf"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NE(openInANewWindow(storage, c.stored), nullptr);
        ASSERT_TRUE(window().revisionsShown());
        QCoreApplication::processEvents();
        const QList<int> sizes = splitter()->sizes();
        const int across = splitter()->width();
        // With a splitter 1400 wide and a share of 0.5 the views need at least 700, and the
        // properties at least two fifths of the other 700, which is 280, or their least width if
        // that is smaller. With a third the views need 466 and the limit for the properties is 934
        // * 2 / 5 = 373.
        EXPECT_GE(sizes[2], int(across * c.viewsShare)) << sizes[2];
        // The properties their least width, as far as what the views leave allows.
        EXPECT_GE(sizes[3], std::min(KestrelViewerMainWindow::kPropertiesLeastWidth,
                                     (across - int(across * c.viewsShare)) * 2 / 5));
        expectShownPanelsUsable();
        // The values read beside their captions.
        QTreeWidget* tree = dock().activePropertiesWidget()->propertyTree();
        EXPECT_GE(tree->columnWidth(1), 100);
    }
}

TEST_F(UserWorkFixture, AtTheFirstStartNamesAndValuesReadWhole) {
    // The first start: no stored widths. The explorer's names and the view page's values (its
    // "..." buttons in sight) fit their columns, as the font measures them.
    const QString file = writeScene(QStringLiteral("scene.lsf"));
    {
        // The view shaded (the file's own mode, which kvpages prints).
        int32_t result = 0;
        // The file is edited through the library before the window opens it, so the viewer reads
        // the changed mode from disk like any other file.
        const KvLmDatabaseId id =
            kvLmGetFactory().readFile(toKvString(file), false, false, &result);
        KvLmDatabasePtr db = id.openObject(1);
        KvLmGsDevicePtr device = db->getDevicesIterator().current().openObject(1);
        device->getActiveView().openObject(1)->setRenderMode(4);
        // The device is let go before the database is written, and the database pointer before
        // removeDatabase takes it out of the factory, so no open pointer outlives the object
        // behind it.
        device = nullptr;
        ASSERT_EQ(db->writeFile(toKvString(file)), 0);
        db = nullptr;
        kvLmGetFactory().removeDatabase(id);
    }
    // A window of the size it opens at on a desktop (offscreen, the screen is smaller).
    window().showNormal();
    // Set after showNormal(), since a maximized window would not keep the size. The assertion on
    // the width below confirms it, because the column checks only mean something at this width.
    window().resize(1400, 800);
    ASSERT_NE(openAndWait(file), nullptr);
    QCoreApplication::processEvents();
    ASSERT_EQ(window().width(), 1400);
    KvLmUIBaseObjectExplorer* explorer = window().shownExplorer();
    ASSERT_NE(explorer, nullptr);
    // Items under a collapsed parent have an empty visual rectangle, so everything is expanded
    // before the names are measured.
    explorer->expandAll();
    QTreeWidgetItem* viewItem = nullptr;
    for (QTreeWidgetItemIterator it(explorer); *it; ++it) {
        QTreeWidgetItem* item = *it;
        const QRect r = explorer->visualItemRect(item);
        // The rectangle's left edge already includes the indentation of the item's depth. With a
        // left edge of 40, an icon of 16 and a text of 90 pixels, the name needs 40 + 16 + 8 + 90
        // = 154.
        const int needed = r.left() + explorer->iconSize().width() + 8 +
                           explorer->fontMetrics().horizontalAdvance(item->text(0));
        EXPECT_LE(needed, explorer->viewport()->width()) << item->text(0).toStdString();
        if (item->text(0).startsWith(QStringLiteral("View")))
            viewItem = item;
    }
    ASSERT_NE(viewItem, nullptr);
    explorer->setCurrentItem(viewItem);
    QCoreApplication::processEvents();
    KvLmUIBaseObjectProperties* panel = dock().activePropertiesWidget();
    QTreeWidget* tree = panel->propertyTree();
    ASSERT_GT(tree->topLevelItemCount(), 3) << "the view page";
    // Hidden and empty edits are skipped, so the loop could pass without looking at anything. The
    // count demands that at least six values were really measured.
    int checked = 0;
    for (QLineEdit* edit : tree->findChildren<QLineEdit*>()) {
        if (!edit->isVisible() || edit->text().isEmpty())
            continue;
        EXPECT_LE(edit->fontMetrics().horizontalAdvance(edit->text()),
                  edit->contentsRect().width() - 4)
            << edit->text().toStdString();
        ++checked;
    }
    EXPECT_GT(checked, 5);
    // The whole button has to lie inside the tree's visible area, so one that is cut off at the
    // edge fails too. Its corner is mapped into the viewport because it may sit inside a row's
    // container widget.
    for (QPushButton* button : tree->findChildren<QPushButton*>())
        if (button->isVisible())
            EXPECT_TRUE(tree->viewport()->rect().contains(
                QRect(button->mapTo(tree->viewport(), QPoint()), button->size())))
                << "a \"...\" button out of sight";
    // "Visual style:" names what the view draws: its mode, as kvpages prints the page.
    QComboBox* style = nullptr;
    for (QTreeWidgetItem* row :
         tree->findItems(QStringLiteral("Visual style:"), Qt::MatchExactly | Qt::MatchRecursive))
        if (QWidget* w = tree->itemWidget(row, 1))
            style = qobject_cast<QComboBox*>(w) ? qobject_cast<QComboBox*>(w)
                                                : w->findChild<QComboBox*>();
    ASSERT_NE(style, nullptr);
    QProcess pages;
    // A separate program reads the same file and prints its view page, which gives an expected
    // mode that does not come from the window under test. If it cannot start, or runs longer than
    // 60 seconds, the assertion on waitForFinished fails.
    pages.start(QCoreApplication::applicationDirPath() + QStringLiteral("/kvpages"),
                {file, QStringLiteral("view")});
    ASSERT_TRUE(pages.waitForFinished(60000));
    QString mode;
    for (const QString& line : QString::fromUtf8(pages.readAllStandardOutput()).split('\n'))
        if (line.startsWith(QStringLiteral("Mode:")))
            mode = line.section(QLatin1Char('\t'), 2, 2);
    // Checked against the literal first. If the line were missing, mode would be empty, and an
    // empty combo box would then match it.
    ASSERT_EQ(mode, QStringLiteral("GouraudShaded"));
    EXPECT_EQ(style->currentText(), mode);
}

TEST_F(UserWorkFixture, SaveAsMakesTheWrittenSceneStreamTheDocument) {
    KvLmUIBaseView* view = openAndWait(copyOf("pass-quad.obj", QStringLiteral("bracket_hex.obj")));
    ASSERT_NE(view, nullptr);
    const QString mk = m_tmp.path() + QStringLiteral("/mk.lsf");
    m_prompts->saveFileAnswers = {mk};
    window().onSaveAs();
    ASSERT_TRUE(QFile::exists(mk));
    // Run twice, in the window that saved and in a new one that opens the written file. Both must
    // show the same document.
    auto expectDocument = [&] {
        EXPECT_EQ(window().fileTabs()->tabText(0), QStringLiteral("mk.lsf"));
        // windowTitle() returns the raw text with its "[*]" placeholder, the place where Qt shows
        // the modified mark. The mark itself is checked by the next line.
        EXPECT_EQ(window().windowTitle(), QStringLiteral("mk.lsf[*] - Kestrel Viewer"));
        EXPECT_FALSE(window().isWindowModified());
        KvLmUIBaseObjectProperties* panel = dock().activePropertiesWidget();
        ASSERT_NE(panel, nullptr);
        EXPECT_EQ(QFileInfo(rowValue(panel->propertyTree(), QStringLiteral("File"))).fileName(),
                  QStringLiteral("mk.lsf"));
        EXPECT_EQ(rowValue(panel->propertyTree(), QStringLiteral("Format")), QStringLiteral("LSF"));
        EXPECT_TRUE(
            window().sliderMenu()->recentFiles().contains(QFileInfo(mk).absoluteFilePath()));
    };
    {
        SCOPED_TRACE("after Save As");
        expectDocument();
        // The database is expected to hold the canonical path, with symbolic links resolved, while
        // the recent files list above is searched for the absolute one. The two differ when the
        // temporary folder is reached through a link.
        EXPECT_EQ(toQString(view->databaseInfo().fileName()), QFileInfo(mk).canonicalFilePath());
    }
    // The next Save writes it without asking for a name.
    drawRectangle(view);
    const int made = strokes(view->databaseId());
    ASSERT_GT(made, 0);
    view->repaintNow();
    EXPECT_TRUE(window().isWindowModified());
    window().onSave();
    // The list holds the dialogs of the whole test, so a size of 1 after the second save proves
    // that onSave() wrote to the known name.
    EXPECT_EQ(m_prompts->saveDialogPaths.size(), 1) << "the first Save As only";
    EXPECT_FALSE(window().isWindowModified());
    m_window.reset();
    KvLmUIBaseView* again = openAndWait(mk);
    ASSERT_NE(again, nullptr);
    {
        SCOPED_TRACE("opened again");
        expectDocument();
        EXPECT_EQ(strokes(again->databaseId()), made);
    }
}

TEST_F(UserWorkFixture, TheQuestionsSaveOffersTheFilesOwnNameAndFolder) {
    // The last save went elsewhere: the offer is the file's own folder and name.
    const QString folder = m_tmp.path() + QStringLiteral("/parts");
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString part = folder + QStringLiteral("/part.stl");
    ASSERT_TRUE(QFile::copy(data("pass-tetra.stl"), part));
    // Points away from the part's folder, so an offer built from the last save folder would differ
    // from the path expected at the end.
    openViewerSettings()->setValueAtPath(QStringLiteral("default_save_dir"), m_tmp.path());
    KvLmUIBaseView* view = openAndWait(part);
    ASSERT_NE(view, nullptr);
    drawRectangle(view);
    view->repaintNow();
    EXPECT_TRUE(window().isWindowModified()) << "the title's mark";
    m_prompts->messageAnswers = {QMessageBox::Save};
    m_prompts->saveFileAnswers = {QString()}; // the dialog cancelled: nothing closes
    EXPECT_FALSE(window().close());
    ASSERT_EQ(m_prompts->saveDialogPaths.size(), 1);
    EXPECT_EQ(m_prompts->saveDialogPaths[0], folder + QStringLiteral("/part.lsf"));
}

TEST_F(UserWorkFixture, ARevisionSwitchAsksAboutUnsavedMarkupsFirst) {
    const QString file = QDir(m_tmp.path()).filePath(QStringLiteral("plan.psf"));
    // The digests are keyed by revision, "a" and "b". The tab lists "b" in row 0 and "a" in row 1,
    // which is why the checks below turn a row into a key.
    const auto digests = writeTwoSheetRevisions(file.toStdString());
    KvLmUIBaseView* view = openAndWait(file);
    ASSERT_NE(view, nullptr);
    KvqRevTab* tab = window().revisionTab();
    ASSERT_EQ(tab->tree()->topLevelItemCount(), 2);
    // Position, target and field width joined into one text, so a single comparison covers them
    // and a failure prints both cameras. The numbers are rounded by arg(), so differences beyond
    // its precision do not count.
    auto camera = [&] {
        const KvLmViewCamera c = view->openActiveView()->getCamera();
        return QStringLiteral("%1 %2 %3 %4")
            .arg(c.m_position.x)
            .arg(c.m_position.y)
            .arg(c.m_target.x)
            .arg(c.m_fieldWidth);
    };
    struct Case {
        const char* name;
        QMessageBox::StandardButton answer;
        int revision; // asked for, in the tab's list
        bool switched;
    };
    // The cases run on one view and build on each other: Cancel stays on row 0, Save moves to row
    // 1, and Discard goes back to row 0.
    const Case cases[] = {
        {"Cancel keeps the revision, the camera and the markup", QMessageBox::Cancel, 1, false},
        {"Save writes the scene first", QMessageBox::Save, 1, true},
        {"Discard lets it go", QMessageBox::Discard, 0, true},
    };
    const QString saved = QDir(m_tmp.path()).filePath(QStringLiteral("plan.lsf"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // After Cancel the markup is still there and serves the next case. After a switch it is
        // gone, so a new one is drawn.
        if (strokes(view->databaseId()) == 0)
            drawRectangle(view);
        const int made = strokes(view->databaseId());
        ASSERT_GT(made, 0);
        const int shownBefore = tab->activeRevision();
        const QString cameraBefore = camera();
        m_prompts->messages.clear();
        m_prompts->messageAnswers = {c.answer};
        m_prompts->saveFileAnswers = {saved};
        doubleClickRevision(*tab, c.revision);
        // The switch loads the other revision as a task, so its result can only be read once the
        // window is idle again.
        ASSERT_TRUE(waitIdle(60000));
        EXPECT_EQ(questions(), 1) << messageTexts().join('\n').toStdString();
        if (!c.switched) {
            EXPECT_EQ(tab->activeRevision(), shownBefore);
            // The digest tells which revision's content the reader holds, so the list's marking
            // and the shown content are checked separately.
            EXPECT_EQ(window().reader().shownDigest(), digests.at(shownBefore == 0 ? "b" : "a"));
            EXPECT_EQ(camera(), cameraBefore);
            EXPECT_EQ(strokes(view->databaseId()), made);
            EXPECT_TRUE(view->hasUnsavedWork());
            continue;
        }
        EXPECT_EQ(tab->activeRevision(), c.revision);
        EXPECT_EQ(window().reader().shownDigest(), digests.at(c.revision == 0 ? "b" : "a"));
        // The markup belonged to the layout as the other revision showed it: none is drawn
        // over this one, and nothing is left to ask about.
        EXPECT_EQ(strokes(view->databaseId()), 0);
        EXPECT_FALSE(view->hasUnsavedWork());
        if (c.answer == QMessageBox::Save) {
            // The dialogs of all cases are in this list, so a size of 1 also shows that the Cancel
            // case before it opened none.
            ASSERT_EQ(m_prompts->saveDialogPaths.size(), 1);
            EXPECT_EQ(m_prompts->saveDialogPaths[0], saved) << "the storage's own name, as a scene";
            int32_t result = 0;
            const KvLmDatabaseId id =
                kvLmGetFactory().readFile(toKvString(saved), false, false, &result);
            // If the read failed, id is null and strokes() gives 0, so the test reports a
            // difference instead of stopping on a bad pointer.
            EXPECT_EQ(strokes(id), made) << "the markup is in the file";
            if (!id.isNull())
                kvLmGetFactory().removeDatabase(id);
        }
    }
    // The Discard case leaves no markup behind, so the window has to close without any answer
    // being queued for it.
    EXPECT_TRUE(window().close());
}

} // namespace
