// A big model in the window: its frames are drawn off the GUI thread, a newer one replaces the
// one being drawn, and what is shown is the frame the scene gives.
#include "ShellTestEnvironment.h"

#include <ViewerViewport/KvLmUIBaseView.h>

#include <LM_Orrery/KvLmGs.h>
#include <LM_Orrery/KvLmGsRenderer.h>

#include <QCoreApplication>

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
