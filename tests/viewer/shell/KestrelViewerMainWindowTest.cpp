// The main road end to end: opening files on the worker, completion, failures and closing.
#include "ShellTestEnvironment.h"

#include <ViewerOptions/KvLmUIImportForms.h>
#include <ViewerShell/KvLmUITabBar.h>
#include <ViewerShell/ThreadWorker.h>
#include <ViewerShell/ViewerTasks.h>
#include <ViewerShellBase/KvLmUIHelpers.h>
#include <ViewerShellBase/KvViewerSettings.h>
#include <ViewerViewport/KvLmUIBaseView.h>
#include <ViewerViewport/KvLmUISelectDragger.h>

#include <LM_Orrery/KvLmDatabase.h>
#include <LM_Orrery/KvLmError.h>
#include <LM_Orrery/KvLmGs.h>
#include <LM_Orrery/KvLmGsImage.h>
#include <LM_Orrery/KvLmGsRenderer.h>
#include <LM_Orrery/KvLmModel.h>

#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QStackedWidget>
#include <QUrl>

namespace {
// The labels come back in tab order, so a comparison with this list checks the order of the files
// as well as their names.
QStringList tabTexts(KvLmUIFileTabBar* tabs) {
    QStringList texts;
    for (int i = 0; i < tabs->count(); ++i)
        texts << tabs->tabText(i);
    return texts;
}

// The pixels of the view's last frame that are not its background.
int drawnPixels(KvLmUIBaseView* view) {
    KvLmGsImage frame;
    KvLmGsDevicePtr device = view->deviceId().openObject(0);
    // A missing device, a failed read or an empty frame gives -1. Callers compare with a positive
    // minimum, so these cases fail the check just as a blank frame does, but the printed value
    // tells them apart from a real count of 0.
    if (!device || !KvLmGsRenderer::getLastFrame(view->deviceId(), frame) || frame.isNull())
        return -1;
    // The mask drops the top byte so that only the three colour bytes are compared: 0xFF102030
    // becomes 0x00102030. With a top byte left in, a background pixel that carries none would
    // count as drawn.
    const uint32_t background = device->getBackgroundColor() & 0x00FFFFFFu;
    int drawn = 0;
    for (int y = 0; y < frame.height(); ++y)
        for (int x = 0; x < frame.width(); ++x)
            drawn += frame.pixelRGB(x, y) != background;
    return drawn;
}

// The text stops after the colon and space because the reason that follows depends on the file.
// Callers therefore use it as a prefix and not for an exact match.
QString importFailedText(const QString& path) {
    return QStringLiteral("Error: Importing of file \"%1\" was failed due to following error: ")
        .arg(path);
}
} // namespace

TEST_F(ShellFixture, OpensFilesFromTheCommandLineRoadIntoTabs) {
    // The tests compare against a count taken at the start, so databases that already exist do not
    // affect the result.
    const size_t before = databaseCount();
    window().openFilePath(data("pass-tetra.stl"));
    window().openFilePath(data("pass-quad.obj"));
    // Of the two requests, the first is already running and is not counted, which leaves 1
    // waiting.
    EXPECT_EQ(window().waitingTaskCount(), 1) << "the second file waits for the first";
    EXPECT_EQ(window().centralStack()->currentWidget(), window().loadingPage());
    // This is an assertion that ends the test, because everything below reads state that exists
    // only once both loads are finished.
    ASSERT_TRUE(waitIdle());
    EXPECT_TRUE(noMessages());

    KvLmUIFileTabBar* tabs = window().fileTabs();
    EXPECT_EQ(tabTexts(tabs), QStringList({"pass-tetra.stl", "pass-quad.obj"}));
    // Each finished load brings its tab to the front, so after two files the second one, index 1,
    // is current.
    EXPECT_EQ(tabs->currentIndex(), 1);
    EXPECT_EQ(window().centralStack()->currentWidget(), tabs);
    EXPECT_EQ(databaseCount(), before + 2);

    // The current file's view set up its device at its first paint.
    KvLmUIBaseView* view = window().activeView();
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(view->initialized());
    EXPECT_EQ(view->databaseInfo().fileName(), toKvString(data("pass-quad.obj")));
    KvLmGsDevicePtr device = view->deviceId().openObject(0);
    ASSERT_TRUE(device);
    EXPECT_NE(device->getNativeWindow(), 0);
    KvLmGsViewPtr active = view->activeViewId().openObject(0);
    ASSERT_TRUE(active);
    EXPECT_TRUE(active->hasModel(view->modelId()));
    EXPECT_TRUE(active->hasModel(view->gridModelId())) << "the grid model joins the view";
    EXPECT_FALSE(view->sectioningViewId().isNull());
    EXPECT_NE(view->selectDragger(), nullptr);
    // The cast brings the select dragger to the base type, so that both sides compare as pointers
    // of the same class.
    EXPECT_EQ(view->activeDragger().get(), static_cast<KvLmDragger*>(view->selectDragger()))
        << "the select dragger is the active one";
    // The reader's current database has to follow the current tab; here that is the second file.
    EXPECT_EQ(window().reader().currentDatabaseId(), view->databaseId());

    // The first paint updated the device: its frame shows the model, not just background.
    EXPECT_GT(drawnPixels(view), 100) << "pixels that are not background";
}

TEST_F(ShellFixture, CorruptFileShowsTheImportErrorAndKeepsNothing) {
    const size_t before = databaseCount();
    window().openFilePath(data("fail-corrupt.stl"));
    ASSERT_TRUE(waitIdle());
    // The count is asserted before messages[0] is read, since indexing an empty list would be
    // undefined behaviour. The other tests follow the same order.
    ASSERT_EQ(m_prompts->messages.size(), 1u);
    const auto& box = m_prompts->messages[0];
    EXPECT_EQ(box.title, QStringLiteral("Kestrel Viewer"));
    EXPECT_TRUE(box.text.startsWith(importFailedText(data("fail-corrupt.stl"))))
        << box.text.toStdString();
    // Together with the prefix check, the greater length proves that a reason was appended after
    // the fixed text.
    EXPECT_GT(box.text.size(), importFailedText(data("fail-corrupt.stl")).size());
    EXPECT_EQ(databaseCount(), before) << "a failed import leaves no database";
    EXPECT_EQ(window().centralStack()->currentWidget(), window().backgroundPage());
    // The cursor must be the arrow again after a failed load as well, not just after a successful
    // one.
    EXPECT_EQ(window().cursor().shape(), Qt::ArrowCursor);

    // Still usable.
    window().openFilePath(data("pass-tetra.stl"));
    ASSERT_TRUE(waitIdle());
    EXPECT_EQ(window().fileTabs()->count(), 1);
    // The list was not cleared, so a count that is still 1 means the second load added no message.
    EXPECT_EQ(m_prompts->messages.size(), 1u);
}

TEST_F(ShellFixture, MissingImportModuleShowsItsText) {
    window().openFilePath(data("fail-nomodule.dwg"));
    ASSERT_TRUE(waitIdle());
    ASSERT_EQ(m_prompts->messages.size(), 1u);
    // The whole text is compared here, because this message ends with the fixed sentence and has
    // no variable reason. The wording, including its grammar, must match character for character.
    EXPECT_EQ(m_prompts->messages[0].text,
              QStringLiteral("Error: Importing of file \"%1\" was failed. The import module or "
                             "some of the modules which are need for the import module is "
                             "missed.")
                  .arg(data("fail-nomodule.dwg")));
    window().openFilePath(data("pass-tetra.stl"));
    ASSERT_TRUE(waitIdle());
    EXPECT_EQ(window().fileTabs()->count(), 1);
}

TEST_F(ShellFixture, UnknownFormatOpensNothingAndDropsAreCheckedByWholeSuffix) {
    window().openFilePath(data("fail-unknown.qqq"));
    // There is no wait before this check: an unknown suffix has to be turned down inside the call,
    // without starting a load.
    EXPECT_FALSE(window().isBusy());
    EXPECT_EQ(m_prompts->messages.size(), 1u) << "the same message as a dropped file's";
    // Clearing the list lets the drop check below count its messages from zero.
    m_prompts->messages.clear();
    EXPECT_EQ(window().centralStack()->currentWidget(), window().backgroundPage());

    // The drop check: whole tokens, any case, suffix of the file name only.
    QTemporaryDir dir;
    // The folder itself is named like an STL file. A check that searched the whole path for a dot
    // would take the suffix from the folder and accept the file inside it.
    const QString folderWithDot = dir.path() + QStringLiteral("/dir.stl");
    QDir().mkpath(folderWithDot);
    const QString noSuffix = folderWithDot + QStringLiteral("/drawing");
    QFile::copy(data("fail-nomodule.dwg"), noSuffix);
    const QString upper = dir.path() + QStringLiteral("/PLAN.DWG");
    QFile::copy(data("fail-nomodule.dwg"), upper);
    // "dw" is the beginning of "dwg", so a search for part of a token would accept it. The file is
    // never created, and the format message is still the one expected.
    const QString partial = dir.path() + QStringLiteral("/a.dw");
    window().openDroppedUrls({QUrl::fromLocalFile(data("fail-unknown.qqq")),
                              QUrl::fromLocalFile(noSuffix), QUrl::fromLocalFile(partial),
                              QUrl::fromLocalFile(upper)});
    ASSERT_TRUE(waitIdle());
    const QStringList texts = messageTexts();
    // Four dropped files give four messages: three refusals for the format and one import failure
    // for PLAN.DWG.
    ASSERT_EQ(texts.size(), 4) << texts.join('\n').toStdString();
    EXPECT_EQ(
        texts[0],
        QStringLiteral("Format of file \"%1\" is not supported.").arg(data("fail-unknown.qqq")));
    EXPECT_EQ(texts[1], QStringLiteral("Format of file \"%1\" is not supported.").arg(noSuffix));
    EXPECT_EQ(texts[2], QStringLiteral("Format of file \"%1\" is not supported.").arg(partial));
    // The upper-case file holds the content of fail-nomodule.dwg. Getting the module message
    // instead of the format message shows that it passed the suffix check and reached the import.
    EXPECT_TRUE(texts[3].contains(QStringLiteral("The import module"))) << "PLAN.DWG was opened";
}

TEST_F(ShellFixture, QueuedFilesLoadInOrderAlsoWhenTheFirstFails) {
    // The directory and its files are removed when this object goes out of scope, so it has to
    // live until waitIdle has returned.
    QTemporaryDir dir;
    // The copy has its own name so that the list of tab labels can tell it apart from
    // pass-tetra.stl.
    const QString second = dir.path() + QStringLiteral("/second.stl");
    QFile::copy(data("pass-tetra.stl"), second);
    window().openFilePath(data("fail-corrupt.stl"));
    window().openFilePath(data("pass-tetra.stl"));
    window().openFilePath(data("pass-quad.obj"));
    window().openFilePath(second);
    // Four files were requested; one is running and three wait.
    EXPECT_EQ(window().waitingTaskCount(), 3);
    ASSERT_TRUE(waitIdle());
    EXPECT_EQ(m_prompts->messages.size(), 1u);
    // The failed file gets no tab, and the others keep the order in which they were requested.
    EXPECT_EQ(tabTexts(window().fileTabs()),
              QStringList({"pass-tetra.stl", "pass-quad.obj", "second.stl"}));
    EXPECT_EQ(window().fileTabs()->currentIndex(), 2);
    EXPECT_EQ(window().centralStack()->currentWidget(), window().fileTabs());
}

TEST_F(ShellFixture, AQueuedRequestKeepsItsOwnParameters) {
    // The file is large so that its load is still running when the parameters are changed and the
    // task is examined below.
    const QString large = writeLargeStl(200000);
    window().openFilePath(large);
    // This changes the window's shared parameter set after the first request was made. The running
    // task must still hold the values from the moment of its own request.
    window().importParams().stl.setCalcNormalsAtVertices(true);
    window().openFilePath(data("pass-tetra.stl"));
    ASSERT_NE(window().loadTask(), nullptr);
    // The cast to the STL type is valid because the running task is the one for the large STL
    // file. The reference belongs to the task, so it is read only before waitIdle lets the load
    // finish.
    const auto& running = static_cast<const KvLmStlImportParams&>(window().loadTask()->params());
    EXPECT_EQ(running.getFilePath(), toKvString(large)) << "the running load's path is its own";
    EXPECT_FALSE(running.getCalcNormalsAtVertices())
        << "a later change does not reach the running load";
    EXPECT_EQ(window().loadTask()->statistics().sourceKind(), KvViewerLoadKind::kImport);
    ASSERT_TRUE(waitIdle(60000));
    EXPECT_EQ(window().fileTabs()->count(), 2);
}

TEST_F(ShellFixture, ClosingDuringALoadWaitsAndKeepsNothing) {
    const size_t before = databaseCount();
    window().openFilePath(writeLargeStl(300000));
    window().openFilePath(data("pass-tetra.stl"));
    // If the load had already ended, closing would not meet a busy worker and the checks below
    // would prove nothing.
    ASSERT_TRUE(window().isBusy());
    window().close();
    // No events are processed by the test between close() and this line, so close() itself has to
    // return with the worker stopped and the waiting file dropped.
    EXPECT_FALSE(window().worker()->isRunning());
    EXPECT_EQ(window().waitingTaskCount(), 0);
    // The window is destroyed first and the remaining events are processed afterwards, so that a
    // late notice from the load would arrive with the window already gone. Nothing below goes
    // through window() again.
    m_window.reset();
    QCoreApplication::processEvents();
    EXPECT_EQ(databaseCount(), before);
    EXPECT_TRUE(noMessages());
}

TEST_F(ShellFixture, CancelledOptionsFormKeepsTheLoadingPageOfARunningLoad) {
    // With the value 0 at this path the OBJ form is asked, as the dialog count below confirms.
    openViewerSettings()->setValueAtPath(QStringLiteral("settings/import_params/obj/flag"), 0);
    window().openFilePath(writeLargeStl(200000));
    // The answer is set after the STL file was opened, so it is there for the OBJ form.
    m_prompts->dialogAnswers = {QDialog::Rejected};
    window().openFilePath(data("pass-quad.obj"));
    EXPECT_EQ(m_prompts->dialogCount, 1) << "the OBJ form was asked";
    EXPECT_EQ(window().waitingTaskCount(), 0) << "a cancelled form queues nothing";
    // The cancelled request must not switch the page back, because the first load is still running
    // behind it.
    EXPECT_EQ(window().centralStack()->currentWidget(), window().loadingPage());
    ASSERT_TRUE(waitIdle(60000));
    EXPECT_EQ(window().fileTabs()->count(), 1);
}

TEST_F(ShellFixture, RevisionStorageThatCannotOpenReturnsToIdle) {
    window().openFilePath(data("fail-storage.psf"));
    // The storage fails to open within the call, so the window must be idle at once, without
    // waitIdle.
    EXPECT_FALSE(window().isBusy());
    ASSERT_EQ(m_prompts->messages.size(), 1u);
    // The storage's own error, naming the file and the problem.
    EXPECT_TRUE(m_prompts->messages[0].text.startsWith(
        QStringLiteral("Error: Revision storage \"%1\": ").arg(data("fail-storage.psf"))))
        << m_prompts->messages[0].text.toStdString();
    EXPECT_EQ(window().centralStack()->currentWidget(), window().backgroundPage());
    EXPECT_EQ(window().cursor().shape(), Qt::ArrowCursor);
}

// Two outcomes are checked while the worker is busy: the PDF export is refused with a message and
// leaves no task, while a task given to requestTask joins the queue.
TEST_F(ShellFixture, WorkRequestedDuringALoadWaitsOrIsRefused) {
    window().openFilePath(writeLargeStl(200000));
    ASSERT_TRUE(window().isBusy());
    window().exportToPdf();
    EXPECT_EQ(window().exportTask(), nullptr);
    ASSERT_EQ(m_prompts->messages.size(), 1u);
    EXPECT_EQ(m_prompts->messages[0].text, QStringLiteral("Please wait until the file is loaded."));
    window().requestTask(new RevisionImportTaskImpl(&window().reader()));
    EXPECT_EQ(window().revisionTask(), nullptr) << "never handed to the busy worker";
    EXPECT_EQ(window().waitingTaskCount(), 1);
    ASSERT_TRUE(waitIdle(60000));
    // The one tab belongs to the large STL file; the revision task that waited adds none.
    EXPECT_EQ(window().fileTabs()->count(), 1);
}

TEST_F(ShellFixture, ClosingATabDeletesItAndRemovesItsDatabase) {
    const size_t before = databaseCount();
    window().openFilePath(data("pass-tetra.stl"));
    ASSERT_TRUE(waitIdle());
    ASSERT_EQ(window().fileTabs()->count(), 1);
    // QPointer turns null when the widget is destroyed, which makes the deletion visible without
    // touching freed memory.
    QPointer<QWidget> page = window().fileTabs()->widget(0);
    // The id is stored before the tab is closed, because afterwards there is no active view left
    // to ask.
    const KvLmDatabaseId db = window().activeView()->databaseId();
    EXPECT_EQ(window().viewCount(db), 1);
    window().fileTabs()->tabClose(0);
    // deleteLater only posts a DeferredDelete event. Outside a running event loop processEvents
    // does not deliver such events, so they are sent explicitly; without this line the page could
    // still exist at the next check.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(page.isNull()) << "the closed tab's page is deleted";
    EXPECT_EQ(window().fileTabs()->count(), 0);
    EXPECT_EQ(window().activeView(), nullptr);
    EXPECT_EQ(window().viewCount(db), 0);
    EXPECT_EQ(databaseCount(), before);
    EXPECT_EQ(window().centralStack()->currentWidget(), window().backgroundPage());
}

TEST_F(ShellFixture, DeviceDialogCancelClosesTheMainWindow) {
    openViewerSettings()->setValueAtPath(QStringLiteral("settings/general/device"),
                                         QStringLiteral("DirectX"));
    const size_t before = databaseCount();
    // The answer has to be in place before the file is opened, since the device dialog comes up
    // during the load and the first setup of the view.
    m_prompts->messageAnswers = {QMessageBox::Cancel};
    window().openFilePath(data("pass-tetra.stl"));
    ASSERT_TRUE(waitIdle());
    // The order matters: first the queued events run, then the deferred deletions they led to, and
    // last the events that those deletions may have posted.
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
    ASSERT_EQ(m_prompts->messages.size(), 1u);
    EXPECT_EQ(m_prompts->messages[0].text, QStringLiteral("GS device can't be loaded."));
    EXPECT_EQ(m_prompts->messages[0].informativeText,
              QStringLiteral("Do you want to change the device on default (OpenGLES2)?"));
    EXPECT_EQ(m_prompts->messages[0].icon, QMessageBox::Critical);
    // The view's parent (the main window it was made for, not the device tabs holding it)
    // closes, and with it the views and their databases.
    EXPECT_FALSE(window().isVisible());
    // The window is closed but the object still exists, so its tabs can still be counted.
    EXPECT_EQ(window().fileTabs()->count(), 0);
    EXPECT_EQ(databaseCount(), before);
}

TEST_F(ShellFixture, DeviceDialogOkFallsBackToTheDefaultDevice) {
    openViewerSettings()->setValueAtPath(QStringLiteral("settings/general/device"),
                                         QStringLiteral("GDI"));
    m_prompts->messageAnswers = {QMessageBox::Ok};
    window().openFilePath(data("pass-tetra.stl"));
    ASSERT_TRUE(waitIdle());
    ASSERT_EQ(m_prompts->messages.size(), 1u);
    KvLmUIBaseView* view = window().activeView();
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(view->initialized());
    // The view falls back to device 0 in its own copy of the parameters, while the window keeps 4,
    // the value that goes with the "GDI" setting.
    EXPECT_EQ(view->generalParams().device, 0);
    EXPECT_EQ(window().generalParams().device, 4) << "only this view changes device";
    KvLmGsDevicePtr device = view->deviceId().openObject(0);
    ASSERT_TRUE(device);
    // The device that was really created must report the same kind as the view's parameters, so
    // the fallback is more than a changed number.
    EXPECT_EQ(device->getDeviceKind(), 0);
}

TEST_F(ShellFixture, PointCloudOpensThroughItsModuleAndIsDrawn) {
    // An ordinary file goes first, so that the point cloud also has to take its place as the
    // second tab and become the current one.
    window().openFilePath(data("pass-tetra.stl"));
    window().openFilePath(data("pass-cloud.xyz"));
    ASSERT_TRUE(waitIdle());
    ASSERT_TRUE(noMessages());
    EXPECT_EQ(tabTexts(window().fileTabs()), QStringList({"pass-tetra.stl", "pass-cloud.xyz"}));
    EXPECT_EQ(window().fileTabs()->currentIndex(), 1);

    KvLmUIBaseView* view = window().activeView();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->databaseInfo().fileName(), toKvString(data("pass-cloud.xyz")));
    // These tests pass 0 where an object is only read and 1 where it is then changed, as when a
    // scene is built.
    KvLmModelPtr model = view->modelId().openObject(0);
    ASSERT_TRUE(model);
    EXPECT_GE(model->numEntities(), 1u);
    // The 100 points of the file span x 0..9.9, y 0..0.9 at z 0.5.
    KvGeExtents3d extents;
    // A result of 0 means success. The test stops otherwise, because the extents would hold
    // nothing worth comparing.
    ASSERT_EQ(model->getExtents(extents), 0);
    EXPECT_NEAR(extents.minPoint().x, 0.0, 1e-6);
    // The tolerance is needed because 9.9 and 0.9 have no exact binary form.
    EXPECT_NEAR(extents.maxPoint().x, 9.9, 1e-6);
    EXPECT_NEAR(extents.minPoint().y, 0.0, 1e-6);
    EXPECT_NEAR(extents.maxPoint().y, 0.9, 1e-6);
    EXPECT_NEAR(extents.minPoint().z, 0.5, 1e-6);
    // The smallest and largest z are both 0.5: the cloud is flat, and an extent without thickness
    // must still be reported as it is.
    EXPECT_NEAR(extents.maxPoint().z, 0.5, 1e-6);
    // The minimum is lower than for a model with faces, as 100 single points cover few pixels. A
    // result of -1 for a missing frame fails here too.
    EXPECT_GT(drawnPixels(view), 10) << "the frame shows points, not just background";
}

TEST_F(ShellFixture, PlatformErrorsStopAtTheEventBoundary) {
    class Thrower : public QObject {
    public:
        bool event(QEvent* e) override {
            // Only the test's own event throws; the others go on to QObject, so normal handling of
            // the object stays intact.
            if (e->type() == QEvent::User)
                throw KvLmError(12);
            return QObject::event(e);
        }
    };
    Thrower thrower;
    // The event is created on the heap because postEvent takes ownership and deletes it after
    // delivery.
    QCoreApplication::postEvent(&thrower, new QEvent(QEvent::User));
    // This call has to return normally. The error must be caught around the delivery of the event
    // and turned into a message; if it escaped, the test would fail here.
    QCoreApplication::processEvents();
    ASSERT_EQ(m_prompts->messages.size(), 1u);
    EXPECT_TRUE(m_prompts->messages[0].text.startsWith(QStringLiteral("Error: ")));
    EXPECT_EQ(m_prompts->messages[0].title, QStringLiteral("Kestrel Viewer"));
}

// Both functions are static, so the test needs neither the fixture nor a window.
TEST(OpenRoad, SuffixesAndFamilies) {
    struct Case {
        const char* path;
        const char* suffix;
        const char* family;
    };
    // The rows cover the edges of the suffix rule. Only the part after the last dot counts, so
    // "a.b.c.step" gives "STEP"; a dot in a folder name counts for nothing, so "/dir.stl/noext"
    // gives an empty suffix. An empty family does not mean an unknown suffix: "PTS" and "STEP" are
    // recognised as suffixes but belong to no family here.
    const Case cases[] = {
        {"/a/b/plan.dwg", "DWG", "Dwg"}, {"C.Dxf", "DXF", "Dwg"},
        {"/x/model.rvt", "RVT", "Bim"},  {"/x/m.nwc", "NWC", "Nw"},
        {"m.ifc", "IFC", "IFC"},         {"m.u3d", "U3D", "Prc"},
        {"m.dwfx", "DWFX", "Dwf"},       {"m.stl", "STL", "Stl"},
        {"m.obj", "OBJ", "Obj"},         {"m.dgn", "DGN", "Dgn"},
        {"s.psf", "PSF", "Dwg"},         {"p.pts", "PTS", ""},
        {"/dir.v1/drawing", "", ""},     {"/dir.stl/noext", "", ""},
        {"a.b.c.step", "STEP", ""},      {"\xc3\xa9t\xc3\xa9.stl", "STL", "Stl"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        // The path is decoded as UTF-8 because one row has non-ASCII bytes in its name; the
        // expected values are plain ASCII.
        const QString suffix = KestrelViewerMainWindow::upperSuffixOf(QString::fromUtf8(c.path));
        EXPECT_EQ(suffix, QString::fromLatin1(c.suffix));
        // The family is looked up with the computed suffix, not the expected one, so the two
        // functions are tested as a chain.
        EXPECT_EQ(KestrelViewerMainWindow::importFamilyOf(suffix), QString::fromLatin1(c.family));
    }
}

namespace {
// These empty functions serve as markers. They are never meant to run; their addresses show
// whether a callback was left alone or replaced.
void otherChoose(KvLmFilerFeedbackForChooseObject&) {}
void otherWarning(KvLmFilerFeedbackForWarning&) {}
} // namespace

TEST_F(ShellFixture, EachSuffixSelectsItsFamilyFormAndCallbacks) {
    // 'u' leaves the callback the object had, 's' sets the window's, '0' clears it.
    struct Case {
        const char* suffix;
        // These two values are passed to selectImportParams as its second and third arguments.
        bool ask, interactive;
        int32_t format;   ///< KvLmImportFormat of the object, -1 for none
        const char* form; ///< title of the form asked ("" none)
        char choose, warning;
    };
    namespace F = KvLmImportFormat;
    // Take the rows of the Dwg object: DXF with both flags set asks the form and gets the window's
    // choose callback; DRW without the interactive flag also asks but has the callback cleared;
    // PSF asks no form although asking is allowed. The flags alone do not decide the result: IFC
    // shows its form and sets the callback with both flags off, and DWFX sets it without the
    // interactive flag. Only the Bim rows touch the warning callback.
    const Case cases[] = {
        {"LSF", true, true, F::kStream, "", 'u', 'u'},
        {"STL", true, true, F::kStl, "Stl import parameters", 'u', 'u'},
        {"OBJ", false, true, F::kObj, "", 'u', 'u'},
        {"DXF", true, true, F::kDwg, "Dwg/Dxf import parameters", 's', 'u'},
        {"DRW", true, false, F::kDwg, "Dwg/Dxf import parameters", '0', 'u'},
        {"PSF", true, true, F::kDwg, "", 's', 'u'},
        {"DGN", true, true, F::kDgn, "Dgn import parameters", 's', 'u'},
        {"U3D", true, true, F::kPrc, "Prc import parameters", 'u', 'u'},
        {"RVT", true, false, F::kBim, "Bim import parameters", '0', '0'},
        {"RFA", true, true, F::kBim, "Bim import parameters", 's', 's'},
        {"IFC", false, false, F::kIfc, "IFC import parameters", 's', 'u'},
        {"NWC", false, false, F::kNw, "", '0', 'u'},
        {"NWF", true, true, F::kNw, "Nwd import parameters", 's', 'u'},
        {"DWFX", true, false, F::kDwf, "Dwf/Dwfx import parameters", 's', 'u'},
        {"RCP", true, true, F::kRcs, "Rcs import parameters", 'u', 'u'},
        {"XYZ", true, true, F::kPointCloud, "XYZ import parameters", 'u', 'u'},
        {"STP", true, true, F::kDatakit, "Import parameters", 'u', 'u'},
        {"FBX", false, true, F::kDatakit, "", 'u', 'u'},
        {"H5", true, true, -1, "", 'u', 'u'},
        {"QQQ", true, true, -1, "", 'u', 'u'},
    };
    // The fixture hides some forms; here every form rule has its default.
    for (const char* key : {"stl/flag", "obj/flag", "dwg/flag", "upc/flag"})
        openViewerSettings()->removePath(QStringLiteral("settings/import_params/") + key);
    // This is a reference to the window's own set, so callbacks placed on its objects are the ones
    // selectImportParams finds.
    ImportParamsSet& params = window().importParams();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.suffix);
        // The pointer may be null, as the rows with format -1 expect; selectImportParams must then
        // return null as well.
        KvLmBaseImportParams* expected = params.of(c.format);
        if (expected) {
            EXPECT_EQ(expected->format(), c.format);
            // The markers are set again for each row because several rows share one object. After
            // DXF has set the window's callback, a later 'u' row of the same object would
            // otherwise see that one and not the marker.
            expected->setFeedbackForChooseCallback(otherChoose);
            expected->setFeedbackForWarningCallback(otherWarning);
        }
        QString asked;
        // The handler captures locals of this pass by reference, so it must not be called after
        // the pass ends. Each pass replaces it, and it is cleared after the loop.
        m_prompts->onDialog = [&](QDialog& d) {
            auto* form = qobject_cast<KvLmUIImportParameters*>(&d);
            ASSERT_NE(form, nullptr);
            // The form must work on the very object that is returned, not on a copy, or the user's
            // input would be lost to the import.
            EXPECT_EQ(form->parameterObject(), expected);
            asked = form->windowTitle();
        };
        // The list is assigned anew in each pass, so an answer left over from a row without a form
        // cannot build up.
        m_prompts->dialogAnswers = {QDialog::Accepted};
        KvLmBaseImportParams* got =
            window().selectImportParams(QString::fromLatin1(c.suffix), c.ask, c.interactive);
        EXPECT_EQ(got, expected);
        // The title stays empty when no form came up, so this one comparison checks both whether a
        // form was asked and which one.
        EXPECT_EQ(asked, QString::fromLatin1(c.form));
        // Without an object there are no callbacks to compare.
        if (!expected)
            continue;
        // The letter is turned into the expected pointer: 'u' the marker, 's' the window's
        // callback, and anything else null.
        auto chooseIs = [&](char k) {
            return got->getFeedbackForChooseCallback() == (k == 'u'   ? otherChoose
                                                           : k == 's' ? chooseObjectsCallback
                                                                      : nullptr);
        };
        auto warningIs = [&](char k) {
            return got->getFeedbackForWarningCallback() == (k == 'u'   ? otherWarning
                                                            : k == 's' ? warningCallback
                                                                       : nullptr);
        };
        EXPECT_TRUE(chooseIs(c.choose));
        EXPECT_TRUE(warningIs(c.warning));
    }
    // A cancelled form selects nothing and leaves the callbacks.
    params.dwg.setFeedbackForChooseCallback(otherChoose);
    // The last handler refers to variables of the finished loop, so it is removed before the next
    // form is shown.
    m_prompts->onDialog = nullptr;
    m_prompts->dialogAnswers = {QDialog::Rejected};
    EXPECT_EQ(window().selectImportParams(QStringLiteral("DWG"), true, true), nullptr);
    // With the same flags an accepted form sets the window's callback, as the DXF row shows. The
    // marker still being here proves that callbacks are changed only after the form is accepted.
    EXPECT_EQ(params.dwg.getFeedbackForChooseCallback(), otherChoose);
}

TEST_F(ShellFixture, SceneStreamsOpenThroughTheReader) {
    KvLmFactoryId factory = kvLmGetFactory();
    const QString scene = m_tmp.path() + QStringLiteral("/scene.lsf");
    {
        const KvLmDatabaseId id = factory.createDatabase();
        KvLmDatabasePtr db = id.openObject(1);
        KvLmModelPtr model = db->createModel(u"Model", 0).openObject(1);
        model->appendEntity(u"e");
        ASSERT_EQ(db->writeFile(toKvString(scene)), 0);
        // The database pointer is released before the database is removed through its id.
        db = nullptr;
        factory.removeDatabase(id);
    }
    const QString broken = m_tmp.path() + QStringLiteral("/broken.lsf");
    // The suffix sends this file to the stream reader, while its content comes from a broken STL
    // file, so the failure happens in reading and not in the suffix check.
    QFile::copy(data("fail-corrupt.stl"), broken);
    // The count is taken after the database used to write the scene was removed, so only the loads
    // below can change it.
    const size_t before = databaseCount();
    window().openFilePath(broken);
    ASSERT_TRUE(waitIdle());
    EXPECT_EQ(databaseCount(), before);
    EXPECT_EQ(window().centralStack()->currentWidget(), window().backgroundPage());
    ASSERT_EQ(m_prompts->messages.size(), 1u) << "an unreadable stream is reported";
    EXPECT_TRUE(m_prompts->messages[0].text.startsWith(importFailedText(broken)));
    // Clearing the list makes the noMessages check below speak for the second load alone.
    m_prompts->messages.clear();

    window().openFilePath(scene);
    ASSERT_TRUE(waitIdle());
    EXPECT_TRUE(noMessages());
    ASSERT_EQ(window().fileTabs()->count(), 1);
    // A scene stream is recorded as kStream, whereas the STL load in the parameter test is
    // recorded as kImport.
    EXPECT_EQ(window().loadStatistics().sourceKind(), KvViewerLoadKind::kStream);
    ASSERT_NE(window().activeView(), nullptr);
    EXPECT_EQ(window().activeView()->fileKind(), 1);
    EXPECT_TRUE(window().activeView()->isDrawingFile());
}

TEST_F(ShellFixture, SelectingAnEarlierFileTabSetsUpItsView) {
    window().openFilePath(data("pass-tetra.stl"));
    window().openFilePath(data("pass-quad.obj"));
    ASSERT_TRUE(waitIdle());
    KvLmUIFileTabBar* tabs = window().fileTabs();
    // Each file tab holds a bar of device tabs, and the view is a page of that inner bar, so it
    // takes two steps to reach it.
    KvLmUIDeviceTabBar* first = KestrelViewerMainWindow::deviceTabBarAt(tabs, 0);
    ASSERT_NE(first, nullptr);
    auto* view = qobject_cast<KvLmUIBaseView*>(first->widget(0));
    ASSERT_NE(view, nullptr);
    EXPECT_FALSE(view->initialized()) << "a view in the background waits for its tab";
    tabs->setCurrentIndex(0);
    // No events are processed between the change of tab and this check, so the view must be set up
    // within setCurrentIndex itself.
    EXPECT_TRUE(view->initialized());
    EXPECT_EQ(window().activeView(), view);
    EXPECT_EQ(tabs->property("activeTab").toInt(), 0);
    EXPECT_EQ(window().reader().currentDatabaseId(), view->databaseId());
    KvLmGsImage frame;
    // The first frame must also exist already, which shows that selecting the tab drew the view
    // and did not merely create its device.
    EXPECT_TRUE(KvLmGsRenderer::getLastFrame(view->deviceId(), frame));
}
