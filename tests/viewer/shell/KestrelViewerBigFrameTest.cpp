// A big model in the window: its frames are drawn off the GUI thread, a newer one replaces the
// one being drawn, and what is shown is the frame the scene gives. So are those of a model of
// many small parts, recorded a part at a time from the event loop; the paints of the window
// system that come together are drawn once.
#include "ShellTestEnvironment.h"

#include <ViewerBrowserPanels/KvLmUIObjectNativeProperties.h>
#include <ViewerBrowserPanels/KvLmUIPalettePanel.h>
#include <ViewerProperties/KvLmUIOrreryObjectProperties.h>
#include <ViewerShell/KestrelViewerMainWindow.h>
#include <ViewerViewport/KvLmUIBaseView.h>

#include <LM_Orrery/KvLmGs.h>
#include <LM_Orrery/KvLmGsRenderer.h>
#include <LM_Orrery/KvLmModel.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>

#include <vector>

namespace {
// An OBJ of `groups` groups of one small triangle each, on a grid 200 wide.
QString writeGroups(const QTemporaryDir& dir, int groups) {
    QString text;
    for (int i = 0; i < groups; ++i)
        text += QStringLiteral("v %1 %2 0\nv %3 %2 0\nv %1 %4 0\n")
                    .arg(i % 200)
                    .arg(i / 200)
                    .arg(i % 200 + 0.8)
                    .arg(i / 200 + 0.8);
    for (int i = 0; i < groups; ++i)
        text += QStringLiteral("g p%1\nf %2 %3 %4\n")
                    .arg(i)
                    .arg(3 * i + 1)
                    .arg(3 * i + 2)
                    .arg(3 * i + 3);
    const QString path = dir.filePath(QStringLiteral("parts%1.obj").arg(groups));
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(text.toLatin1());
    return path;
}

// Pixels of two frames of one size that differ.
int differingPixels(const KvLmGsImage& a, const KvLmGsImage& b) {
    int n = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            n += a.pixel(x, y) != b.pixel(x, y);
    return n;
}
} // namespace

TEST_F(ShellFixture, ABigFrameIsDrawnOffTheGuiThreadAndANewerOneReplacesIt) {
    KvLmUIBaseView* view = openAndWait(writeLargeStl(1500000));
    ASSERT_NE(view, nullptr);
    const KvLmGsDeviceId device = view->deviceId();
    ASSERT_FALSE(device.isNull());
    KvLmGsDevicePtr dev = device.openObject(1);
    ASSERT_FALSE(dev.isNull());
    // The label's figures differ from frame to frame.
    dev->setShowFrameRate(false);
    KvLmGsImage first;
    ASSERT_TRUE(KvLmGsRenderer::getLastFrame(device, first));
    ASSERT_EQ(KvLmGsRenderer::framesInFlight(device), 0);

    // A paint returns while its frame is still being drawn: the GUI thread only walked the
    // scene (the frame is taken back from the event loop, which has not turned since).
    const int64_t dropped = KvLmGsRenderer::droppedFrames(device);
    view->repaintNow();
    EXPECT_EQ(KvLmGsRenderer::framesInFlight(device), 1);
    // A second paint replaces that frame: it is dropped, not finished.
    view->repaintNow();
    EXPECT_EQ(KvLmGsRenderer::droppedFrames(device), dropped + 1);
    EXPECT_EQ(KvLmGsRenderer::framesInFlight(device), 1);

    // The frame shown is the one the scene gives, drawn on the calling thread.
    KvLmGsImage shown;
    ASSERT_TRUE(KvLmGsRenderer::getLastFrame(device, shown));
    EXPECT_EQ(KvLmGsRenderer::framesInFlight(device), 0);
    KvLmGsImage expected;
    ASSERT_EQ(KvLmGsRenderer::renderDevice(device, shown.width(), shown.height(), expected), 0);
    int differing = 0, mesh = 0;
    for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x) {
            differing += shown.pixel(x, y) != expected.pixel(x, y);
            mesh += shown.pixel(x, y) != shown.pixel(0, 0);
        }
    EXPECT_EQ(differing, 0);
    EXPECT_GT(mesh, 100) << "the mesh shows";
    // The event loop takes nothing more: no frame is left to settle.
    QCoreApplication::processEvents();
    EXPECT_EQ(KvLmGsRenderer::droppedFrames(device), dropped + 1);
}

// A camera move of a big model goes to its end at once: its steps' frames would each replace
// the one before and none would show. The view is at the move's end as the call returns, and
// the event loop draws one frame for it. At a fixed frame rate the steps are quick frames and
// the move is animated.
TEST_F(ShellFixture, ACameraMoveOfABigModelGoesToItsEndAtOnceUnlessAtAFixedFrameRate) {
    KvLmUIBaseView* view = openAndWait(writeLargeStl(1500000));
    ASSERT_NE(view, nullptr);
    const KvLmGsDeviceId device = view->deviceId();
    KvLmGsDevicePtr dev = device.openObject(1);
    ASSERT_FALSE(dev.isNull());
    KvLmGsImage first;
    ASSERT_TRUE(KvLmGsRenderer::getLastFrame(device, first));
    ASSERT_TRUE(KvLmGsRenderer::drawsOnFrameThread(device));
    struct Case {
        const char* name;
        bool fixedRate;
    };
    for (const Case& c : {Case{"free frame rate", false}, Case{"fixed frame rate", true}}) {
        SCOPED_TRACE(c.name);
        PerformanceParams params = view->performanceParams();
        params.fixedFrameRate = c.fixedRate;
        view->setPerformanceParams(params);
        // Zoomed in (a step without animation), then back to the extents (a move that
        // animates).
        view->runNavigationAction(3);
        const KvLmViewCamera zoomed = view->openActiveView()->getCamera();
        const int64_t updates = dev->getCounters().m_updates;
        view->runNavigationAction(6);
        const KvLmViewCamera atCall = view->openActiveView()->getCamera();
        for (int i = 0; i < 40; ++i) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            KvLmGsImage shown;
            KvLmGsRenderer::getLastFrame(device, shown);
        }
        const KvLmViewCamera fitted = view->openActiveView()->getCamera();
        EXPECT_NE(fitted, zoomed);
        if (c.fixedRate) {
            EXPECT_EQ(atCall, zoomed) << "the move is animated";
            EXPECT_GT(dev->getCounters().m_updates, updates + 2) << "a frame per step";
        } else {
            EXPECT_EQ(atCall, fitted);
            EXPECT_LE(dev->getCounters().m_updates, updates + 2) << "no frame per step";
        }
    }
}

// The automatic rotation of a big model moves as fast as its frames are drawn: each step waits
// for the frame of the last one (none is replaced by the next step), and the event loop turns
// while each frame is drawn.
TEST_F(ShellFixture, TheRotationOfABigModelStepsAsItsFramesEndAndTheEventLoopTurns) {
    KvLmUIBaseView* view = openAndWait(writeLargeStl(1500000));
    ASSERT_NE(view, nullptr);
    const KvLmGsDeviceId device = view->deviceId();
    KvLmGsImage first;
    ASSERT_TRUE(KvLmGsRenderer::getLastFrame(device, first));
    ASSERT_TRUE(KvLmGsRenderer::drawsOnFrameThread(device));
    int ticks = 0;
    QTimer tick;
    tick.setInterval(1);
    QObject::connect(&tick, &QTimer::timeout, [&] { ++ticks; });
    tick.start();
    const int64_t dropped = KvLmGsRenderer::droppedFrames(device);
    view->runNavigationAction(7);
    KvLmViewCamera last = view->openActiveView()->getCamera();
    int steps = 0, quietSteps = 0, ticksAtStep = ticks;
    QElapsedTimer clock;
    clock.start();
    while (steps < 4 && clock.elapsed() < 60000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        const KvLmViewCamera now = view->openActiveView()->getCamera();
        if (now == last)
            continue;
        ++steps;
        quietSteps += ticks == ticksAtStep; // no turn of the event loop since the last step
        ticksAtStep = ticks;
        last = now;
    }
    view->runNavigationAction(7);
    EXPECT_GE(steps, 4) << "the camera turns";
    EXPECT_EQ(quietSteps, 0) << "the event loop turned between steps";
    EXPECT_LE(KvLmGsRenderer::droppedFrames(device), dropped + 1)
        << "a step waits for its frame instead of replacing it";
}

// A model of many small parts (an OBJ of one triangle per group) costs little to draw by its
// triangles but much by its calls: its frames too are drawn off the GUI thread.
TEST_F(ShellFixture, AFrameOfManySmallPartsIsDrawnOffTheGuiThread) {
    KvLmUIBaseView* view = openAndWait(writeGroups(m_tmp, 40000));
    ASSERT_NE(view, nullptr);
    const KvLmGsDeviceId device = view->deviceId();
    KvLmGsImage first;
    ASSERT_TRUE(KvLmGsRenderer::getLastFrame(device, first));
    view->repaintNow();
    EXPECT_EQ(KvLmGsRenderer::framesInFlight(device), 1);
    KvLmGsImage shown;
    ASSERT_TRUE(KvLmGsRenderer::getLastFrame(device, shown));
    int parts = 0;
    for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x)
            parts += shown.pixel(x, y) != shown.pixel(0, 0);
    EXPECT_GT(parts, 100) << "the parts show";
}

// The paints of the window system that come together (a resize gives two, a first show more)
// are drawn once, from the event loop.
TEST_F(ShellFixture, PaintsThatComeTogetherAreDrawnOnce) {
    KvLmUIBaseView* view = openAndWait(data("pass-tetra.stl"));
    ASSERT_NE(view, nullptr);
    KvLmGsDevicePtr dev = view->deviceId().openObject(1);
    ASSERT_FALSE(dev.isNull());
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    const int64_t before = dev->getCounters().m_updates;
    // Qt's own paints (a repaint is drawn at once, as an expose is) go through the event loop.
    for (int i = 0; i < 3; ++i)
        view->repaint();
    EXPECT_EQ(dev->getCounters().m_updates, before) << "none drawn at once";
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(dev->getCounters().m_updates, before + 1);
    // A paint the program asks for itself is drawn at once.
    view->repaintNow();
    EXPECT_EQ(dev->getCounters().m_updates, before + 2);
}

// The frame of a model of many parts is recorded a part at a time from the event loop: what it
// shows is what one walk of the scene gives, whatever happens between the parts. 10,000 parts
// are past the count from which a frame is recorded a part at a time (the first paint checks it).
TEST_F(ShellFixture, AFrameRecordedAPartAtATimeShowsTheSceneAsOneWalkDoes) {
    KvLmUIBaseView* view = openAndWait(writeGroups(m_tmp, 10000));
    ASSERT_NE(view, nullptr);
    const KvLmGsDeviceId device = view->deviceId();
    KvLmGsDevicePtr dev = device.openObject(1);
    ASSERT_FALSE(dev.isNull());
    dev->setShowFrameRate(false);
    KvLmModelPtr model = view->modelId().openObject(1);
    ASSERT_FALSE(model.isNull());
    const std::vector<KvLmEntityId> all = model->getEntitiesIterator().ids();
    ASSERT_EQ(all.size(), 10000u);
    // The first half of the parts (the lower rows).
    const std::vector<KvLmEntityId> half(all.begin(), all.begin() + 5000);
    enum Between { kNothing, kHideHalf, kAskForTheFrame };
    struct Case {
        const char* name;
        Between between;
    };
    const Case cases[] = {
        {"the event loop turns until it is drawn", kNothing},
        {"half the parts hidden after its first part (a write, no paint)", kHideHalf},
        {"the frame asked for after its first part", kAskForTheFrame},
    };
    KvLmGsImage before;
    ASSERT_TRUE(KvLmGsRenderer::getLastFrame(device, before));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        model->unhide({}, true, false);
        KvLmGsImage unhidden;
        ASSERT_EQ(KvLmGsRenderer::renderDevice(device, before.width(), before.height(), unhidden),
                  0);
        view->repaintNow();
        // The paint returns before any of the recording is made.
        EXPECT_EQ(KvLmGsRenderer::framesInFlight(device), 1);
        QCoreApplication::processEvents();
        if (c.between == kHideHalf)
            model->hide(half, false);
        KvLmGsImage shown;
        if (c.between == kAskForTheFrame) {
            ASSERT_TRUE(KvLmGsRenderer::getLastFrame(device, shown));
            EXPECT_EQ(KvLmGsRenderer::framesInFlight(device), 0);
        } else {
            ASSERT_TRUE(
                waitUntil([&] { return KvLmGsRenderer::framesInFlight(device) == 0; }, 60000));
            ASSERT_TRUE(KvLmGsRenderer::getLastFrame(device, shown));
        }
        // One walk of the scene as it is now.
        KvLmGsImage expected;
        ASSERT_EQ(KvLmGsRenderer::renderDevice(device, shown.width(), shown.height(), expected), 0);
        EXPECT_EQ(differingPixels(shown, expected), 0);
        if (c.between == kHideHalf)
            EXPECT_GT(differingPixels(shown, unhidden), 1000) << "half the parts went";
        else
            EXPECT_EQ(differingPixels(shown, unhidden), 0);
    }
    model->unhide({}, true, false);
}

// A big model's first frame ends on the frame thread after the paint that started it returned:
// the view's record takes the frame's whole time when it ends, and the properties panels that
// show the record's times take them up.
TEST_F(ShellFixture, TheFirstFrameOfABigModelCountsWholeInTheVectorizationTime) {
    KvLmUIBaseView* view = openAndWait(writeLargeStl(1500000));
    ASSERT_NE(view, nullptr);
    const KvLmGsDeviceId device = view->deviceId();
    // What the last frame took on the frame thread is part of the record: it is the first, or
    // one that replaced it while it was drawn (a resize), and began after the first paint.
    const double frameMs = KvLmGsRenderer::getLastFrameTime(device);
    ASSERT_GT(frameMs, 1.0);
    ASSERT_TRUE(waitUntil(
        [&] { return view->databaseInfo().vectorizationTime() >= int64_t(frameMs); }, 10000))
        << view->databaseInfo().vectorizationTime() << " ms recorded, the frame took " << frameMs
        << " ms";

    // Panels filled before the time came take it when the view says its record changed.
    const KvLmUIDatabaseInfo info = view->databaseInfo();
    auto secondsOf = [](int64_t ms) { return QString::number(double(ms) / 1000.0, 'g') + " s"; };
    KvLmUIPalettePanel* dock = window().dockPanel();
    ASSERT_NE(dock, nullptr);
    dock->objectProperties()->setActiveView(view);
    dock->objectProperties()->setKvLmObject(view->databaseId(), KvBrowserItem::kDatabase);
    dock->nativeProperties()->setActiveView(view);
    dock->nativeProperties()->onShowFileInfo();
    struct Case {
        KvLmUIBaseObjectProperties* panel;
        const char* group;
        const char* vectorization;
        const char* total;
    };
    const Case cases[] = {
        {dock->objectProperties(), "Source", "Vectorization:", "Total:"},
        {dock->nativeProperties(), "File", "Vectorization", "Total"},
    };
    auto editOf = [](KvLmUIBaseObjectProperties* panel, const char* group, const char* caption) {
        QTreeWidget* tree = panel->propertyTree();
        for (int i = 0; tree && i < tree->topLevelItemCount(); ++i) {
            QTreeWidgetItem* g = tree->topLevelItem(i);
            if (g->text(0) != QLatin1String(group))
                continue;
            for (int j = 0; j < g->childCount(); ++j)
                if (g->child(j)->text(0) == QLatin1String(caption)) {
                    QWidget* w = tree->itemWidget(g->child(j), 1);
                    if (auto* e = qobject_cast<QLineEdit*>(w))
                        return e;
                    return w ? w->findChild<QLineEdit*>() : nullptr;
                }
        }
        return static_cast<QLineEdit*>(nullptr);
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.group);
        QCoreApplication::processEvents();
        QLineEdit* vectorization = editOf(c.panel, c.group, c.vectorization);
        QLineEdit* total = editOf(c.panel, c.group, c.total);
        ASSERT_NE(vectorization, nullptr);
        ASSERT_NE(total, nullptr);
        EXPECT_EQ(vectorization->text(), secondsOf(info.vectorizationTime()));
        // As shown before the frame ended.
        vectorization->setText(QStringLiteral("0 s"));
        total->setText(QStringLiteral("0 s"));
    }
    emit view->databaseInfoChangedSg();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.group);
        EXPECT_EQ(editOf(c.panel, c.group, c.vectorization)->text(),
                  secondsOf(info.vectorizationTime()));
        EXPECT_EQ(editOf(c.panel, c.group, c.total)->text(), secondsOf(info.totalTime()));
    }
}
