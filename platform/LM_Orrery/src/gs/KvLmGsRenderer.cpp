// KvLmGsRenderer: draws graphics devices and views with the toolkit's software renderer.
#include <LM_Orrery/KvLmGsRenderer.h>

#include "../LmImportThreads.h"
#include "LmGsDraw.h"
#include "LmGsPng.h"
#include "LmGsShellCache.h"
#include "LmGsState.h"
#include "LmGsText.h"
#include "LmQt.h"

#include "../LmSceneBounds.h"
#include "../LmStore.h"

#include <LM_OrreryRaster/KvLmRasterFrame.h>
#include <LM_OrreryRaster/KvLmRasterThreadPool.h>

#include <LM_Orrery/KvLmGs.h>
#include <LM_Orrery/KvLmModel.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <memory>
#include <thread>

using namespace LmGs;

KvLmGsImage::KvLmGsImage(int32_t width, int32_t height)
    : m_width(std::max(width, 0))
    , m_height(std::max(height, 0))
    , m_pixels(size_t(m_width) * size_t(m_height), 0xFF000000u) {}

uint32_t KvLmGsImage::pixel(int32_t x, int32_t y) const {
    if (x < 0 || y < 0 || x >= m_width || y >= m_height)
        return 0;
    return m_pixels[size_t(y) * m_width + x];
}

int32_t KvLmGsImage::savePng(const KvString& path) const {
    if (isNull())
        return KvLmResult::kInvalidInput;
    // Pictures, PDF and text are there together, where the toolkit's Qt module loads (its
    // error told otherwise); the PNG itself is compressed here, on the import threads.
    if (!LmQt::functions())
        return KvLmResult::kWriteError;
    return LmGs::writePng(m_pixels.data(), m_width, m_height, path.toUtf8(),
                          LmImport::importThreads())
               ? KvLmResult::kOk
               : KvLmResult::kWriteError;
}

namespace {

constexpr int32_t kMaxSize = 16384;

// Makes `out` a picture of w x h whose every pixel the caller writes (its memory kept when it
// has that size already).
void sizeImage(KvLmGsImage& out, int w, int h) {
    if (out.width() != w || out.height() != h)
        out = KvLmGsImage(w, h);
}

// fn(first, end) over runs of rows of a picture of `rows` rows, on the raster threads.
template <class Fn>
void byRows(int rows, Fn&& fn) {
    constexpr int kRows = 64;
    const int runs = (rows + kRows - 1) / kRows;
    if (runs <= 0)
        return;
    KvLmRasterThreadPool::shared().parallelFor(uint32_t(runs), [&](uint32_t r) {
        fn(int(r) * kRows, std::min(rows, int(r + 1) * kRows));
    });
}

// KvLmRasterFrame::clear and clearDepth on the raster threads.
void clearFrame(KvLmRasterFrame& f, const uint32_t* rgba) {
    const size_t w = size_t(f.width());
    byRows(f.height(), [&](int y0, int y1) {
        const size_t a = size_t(y0) * w, b = size_t(y1) * w;
        if (rgba)
            std::fill(f.color() + a, f.color() + b, *rgba);
        std::fill(f.depth() + a, f.depth() + b, 1.0f);
        if (f.hasPick()) {
            std::fill(f.pickId() + a, f.pickId() + b, 0u);
            std::fill(f.pickSub() + a, f.pickSub() + b, 0u);
        }
    });
}

// Rows y0..y1 of the picture, each pixel the mean of its scale x scale frame pixels.
void downsampleRows(const KvLmRasterFrame& f, int scale, uint32_t* dst, int w, int fw, int y0,
                    int y1) {
    for (int y = y0; y < y1; ++y) {
        for (int x = 0; x < w; ++x) {
            uint32_t r = 0, g = 0, b = 0;
            for (int sy = 0; sy < scale; ++sy) {
                const uint32_t* row = f.color() + size_t(y * scale + sy) * fw + size_t(x) * scale;
                for (int sx = 0; sx < scale; ++sx) {
                    uint32_t p = row[sx];
                    r += p & 0xFF, g += (p >> 8) & 0xFF, b += (p >> 16) & 0xFF;
                }
            }
            const uint32_t n = uint32_t(scale * scale);
            dst[size_t(y) * w + x] =
                ((r + n / 2) / n) | ((g + n / 2) / n) << 8 | ((b + n / 2) / n) << 16 | 0xFF000000u;
        }
    }
}

void downsample(const KvLmRasterFrame& f, int scale, KvLmGsImage& out, int w, int h) {
    sizeImage(out, w, h);
    uint32_t* dst = out.bits();
    if (scale == 1) {
        const uint32_t* src = f.color();
        byRows(h, [&](int y0, int y1) {
            for (size_t i = size_t(y0) * w; i < size_t(y1) * w; ++i)
                dst[i] = src[i] | 0xFF000000u;
        });
        return;
    }
    const int fw = f.width();
    byRows(h, [&](int y0, int y1) { downsampleRows(f, scale, dst, w, fw, y0, y1); });
}

// Nearest-pixel enlargement of a frame drawn at 1 / `reduce` of w x h.
void enlarge(const KvLmGsImage& small, int reduce, KvLmGsImage& out, int w, int h) {
    sizeImage(out, w, h);
    uint32_t* dst = out.bits();
    const uint32_t* src = small.bits();
    const int sw = small.width(), sh = small.height();
    for (int y = 0; y < h; ++y) {
        const uint32_t* row = src + size_t(std::min(y / reduce, sh - 1)) * sw;
        uint32_t* d = dst + size_t(y) * w;
        for (int x = 0; x < w; ++x)
            d[x] = row[std::min(x / reduce, sw - 1)];
    }
}

// How a frame is drawn: full quality (level 0) or quicker, to keep a fixed frame rate.
struct Quality {
    bool antiAlias = true; ///< device option 28 applies
    int reduce = 1;        ///< drawn at 1 / reduce of the size, then enlarged
    bool simplify = false; ///< big shells simplified
};

Quality qualityOfLevel(int level) {
    switch (level) {
    case 0:
        return {};
    case 1:
        return {false, 1, true};
    case 2:
        return {false, 2, true};
    default:
        return {false, 4, true};
    }
}
constexpr int kQuickestLevel = 3;

// A device's frame recorded on the calling thread: each view's recording and its rectangle in
// the frame (x0, y0 top-left, w x h), and how the frame becomes the picture.
struct ComposedFrame {
    struct Slot {
        std::shared_ptr<RecordedView> view;
        int x0 = 0, y0 = 0, w = 0, h = 0;
    };
    std::vector<Slot> slots;
    int fullW = 0, fullH = 0, w = 0, h = 0, scale = 1, reduce = 1;
    uint32_t background = 0;
    bool borrows = false;
    size_t primitives = 0;
};

// A device's frame recorded a view after another, each a part at a time (ViewRecorder): the
// same frame however many steps make it.
class FrameRecorder {
public:
    FrameRecorder(const KvLmGsDevicePtr& dev, const KvLmGsViewId& onlyView, int32_t fullW,
                  int32_t fullH, const Quality& quality)
        : m_dev(dev)
        , m_all(onlyView.isNull())
        , m_quality(quality) {
        if (fullW <= 0 || fullH <= 0 || fullW > kMaxSize || fullH > kMaxSize) {
            status = KvLmResult::kInvalidInput;
            return;
        }
        ComposedFrame& out = frame;
        out.fullW = fullW, out.fullH = fullH;
        out.reduce = std::max(quality.reduce, 1);
        out.w = (fullW + out.reduce - 1) / out.reduce;
        out.h = (fullH + out.reduce - 1) / out.reduce;
        out.scale = (quality.antiAlias && !dev.isNull() && dev->getOptionBool(28) &&
                     int64_t(out.w) * out.h <= 4000000)
                        ? 2
                        : 1;
        out.background = rgbaOf(dev.isNull() ? 0 : dev->getBackgroundColor());
        m_views = m_all ? viewsToDraw(dev) : std::vector<KvLmGsViewId>{onlyView};
    }
    FrameRecorder(const FrameRecorder&) = delete;
    FrameRecorder& operator=(const FrameRecorder&) = delete;

    /// kOk, or why there is no frame.
    int32_t status = KvLmResult::kOk;
    ComposedFrame frame;

    /// Records on until `goOn` answers false (null: to the end); true when the frame is
    /// complete.
    bool step(const std::function<bool()>& goOn) {
        if (status != KvLmResult::kOk)
            return true;
        for (;;) {
            if (m_recorder) {
                if (!m_recorder->step(goOn))
                    return false;
                m_slot.view = m_recorder->take();
                m_recorder.reset();
                m_request.reset();
                frame.borrows |= recordBorrows(*m_slot.view);
                frame.primitives += recordPrimitives(*m_slot.view);
                frame.slots.push_back(std::move(m_slot));
            }
            if (m_next >= m_views.size())
                return true;
            if (!startView(m_views[m_next++]))
                continue;
            if (goOn && !goOn())
                return false;
        }
    }

private:
    // Sets up the recording of the view; false when it draws nothing.
    bool startView(const KvLmGsViewId& vid) {
        KvLmGsViewPtr view = vid.openObject();
        if (view.isNull())
            return false;
        const int W = frame.w * frame.scale, H = frame.h * frame.scale;
        m_slot = ComposedFrame::Slot{nullptr, 0, 0, W, H};
        if (m_all) {
            KvGePoint2d ll, ur;
            view->getViewport(ll, ur);
            double lx = std::clamp(std::min(ll.x, ur.x), 0.0, 1.0);
            double ux = std::clamp(std::max(ll.x, ur.x), 0.0, 1.0);
            double ly = std::clamp(std::min(ll.y, ur.y), 0.0, 1.0);
            double uy = std::clamp(std::max(ll.y, ur.y), 0.0, 1.0);
            m_slot.x0 = int(std::lround(lx * W));
            m_slot.w = int(std::lround(ux * W)) - m_slot.x0;
            m_slot.y0 = int(std::lround((1.0 - uy) * H));
            m_slot.h = int(std::lround((1.0 - ly) * H)) - m_slot.y0;
            if (m_slot.w <= 0 || m_slot.h <= 0)
                return false;
        }
        m_request = std::make_unique<DrawRequest>(view, m_dev, m_slot.w, m_slot.h);
        m_request->pixelScale = frame.scale;
        m_request->simplify = m_quality.simplify;
        m_recorder = std::make_unique<ViewRecorder>(*m_request);
        return true;
    }

    KvLmGsDevicePtr m_dev;
    bool m_all;
    Quality m_quality;
    std::vector<KvLmGsViewId> m_views;
    size_t m_next = 0;
    ComposedFrame::Slot m_slot;
    std::unique_ptr<DrawRequest> m_request;
    std::unique_ptr<ViewRecorder> m_recorder;
};

int32_t recordFrame(const KvLmGsDevicePtr& dev, const KvLmGsViewId& onlyView, int32_t fullW,
                    int32_t fullH, const Quality& quality, ComposedFrame& out) {
    FrameRecorder recorder(dev, onlyView, fullW, fullH, quality);
    recorder.step(nullptr);
    out = std::move(recorder.frame);
    return recorder.status;
}

// Draws a recorded frame into the picture; false when `cancel` stopped it.
bool drawFrame(const ComposedFrame& f, KvLmGsImage& out, const std::atomic<bool>* cancel) {
    const int W = f.w * f.scale, H = f.h * f.scale;
    // One frame per thread, kept from call to call.
    static thread_local KvLmRasterFrame frameStore;
    KvLmRasterFrame& frame = frameStore;
    if (frame.width() != W || frame.height() != H || frame.hasPick())
        frame.resize(W, H);
    clearFrame(frame, &f.background);
    bool drawn = false;
    for (const ComposedFrame::Slot& slot : f.slots) {
        if (slot.x0 == 0 && slot.y0 == 0 && slot.w == W && slot.h == H) {
            if (drawn)
                clearFrame(frame, nullptr);
            if (!replayView(*slot.view, frame, cancel))
                return false;
        } else {
            KvLmRasterFrame sub(slot.w, slot.h);
            sub.clear(0);
            for (int y = 0; y < slot.h; ++y)
                std::copy(frame.color() + size_t(slot.y0 + y) * frame.width() + slot.x0,
                          frame.color() + size_t(slot.y0 + y) * frame.width() + slot.x0 + slot.w,
                          sub.color() + size_t(y) * slot.w);
            if (!replayView(*slot.view, sub, cancel))
                return false;
            for (int y = 0; y < slot.h; ++y)
                std::copy(sub.color() + size_t(y) * slot.w, sub.color() + size_t(y + 1) * slot.w,
                          frame.color() + size_t(slot.y0 + y) * frame.width() + slot.x0);
        }
        drawn = true;
    }
    if (f.reduce == 1) {
        downsample(frame, f.scale, out, f.w, f.h);
        return true;
    }
    static thread_local KvLmGsImage smallStore;
    KvLmGsImage& small = smallStore;
    downsample(frame, f.scale, small, f.w, f.h);
    enlarge(small, f.reduce, out, f.fullW, f.fullH);
    return true;
}

int32_t compose(const KvLmGsDevicePtr& dev, const KvLmGsViewId& onlyView, int32_t fullW,
                int32_t fullH, KvLmGsImage& out, const Quality& quality = Quality()) {
    ComposedFrame f;
    const int32_t rc = recordFrame(dev, onlyView, fullW, fullH, quality, f);
    if (rc == KvLmResult::kOk)
        drawFrame(f, out, nullptr);
    return rc;
}

// The frame time a fixed frame rate allows for the device, in milliseconds; 0 when no view it
// draws is in that mode (or its rate is not a positive number).
double fixedRateBudget(const KvLmGsDevicePtr& dev) {
    double budget = 0;
    State& st = State::instance();
    std::lock_guard<std::mutex> lock(st.mutex());
    for (const KvLmGsViewId& v : viewsToDraw(dev)) {
        const ViewState* vs = st.findView(v.serial());
        if (vs && vs->fixedFrameRate && vs->fps > 0 && std::isfinite(vs->fps)) {
            const double ms = 1000.0 / vs->fps;
            budget = budget > 0 ? std::min(budget, ms) : ms;
        }
    }
    return budget;
}

// The quality of the next frame. Without a fixed rate: full. Entering it: full when the last
// full frame kept to the budget, else without anti-aliasing, simplified and at half size. Then
// a step quicker after a frame over the budget, a step finer after one under a third of it
// (full only while full frames keep to the budget).
int nextLevel(const DeviceState& ds, double budget) {
    if (budget <= 0)
        return 0;
    if (!ds.fixedRate)
        return ds.fullMs > 0 && ds.fullMs <= budget ? 0 : 2;
    int level = ds.level;
    if (ds.frameMs > budget && level < kQuickestLevel)
        ++level;
    else if (ds.frameMs * 3 < budget && level > 0 && (level > 1 || ds.fullMs <= budget))
        --level;
    return level;
}

} // namespace

int32_t KvLmGsRenderer::renderDevice(const KvLmGsDeviceId& device, int32_t width, int32_t height,
                                     KvLmGsImage& image) {
    KvLmGsDevicePtr dev = device.openObject();
    if (dev.isNull())
        return KvLmResult::kNullInterface;
    return compose(dev, KvLmGsViewId(), width, height, image);
}

int32_t KvLmGsRenderer::renderView(const KvLmGsViewId& view, int32_t width, int32_t height,
                                   KvLmGsImage& image) {
    KvLmGsViewPtr v = view.openObject();
    if (v.isNull())
        return KvLmResult::kNullInterface;
    KvLmGsDevicePtr dev = v->getDevice().openObject();
    return compose(dev, view, width, height, image);
}

namespace {

// Frames that cost at least this many triangles, segments and points (each call counted as some)
// are drawn on the frame thread when the caller is the GUI thread: drawing them there would hold
// up its event loop.
constexpr size_t kOwnThreadFrom = size_t(1) << 20;

struct FrameJob;
// Records on a frame made a part at a time (to its end when `toTheEnd`), from the GUI thread.
void recordOn(const std::shared_ptr<FrameJob>& job, bool toTheEnd);

// A device frame given to the frame thread: its recording and what the device's state takes
// when it is done.
struct FrameJob {
    uint64_t device = 0, generation = 0;
    ComposedFrame frame;
    int level = 0;
    double budget = 0;
    std::chrono::steady_clock::time_point start;
    std::atomic<bool> cancel{false};
    KvLmGsImage image;
    bool drawn = false;   // the picture is complete (not stopped)
    bool done = false;    // the frame thread is done with it (under the queue's lock)
    bool settled = false; // the device's state took it or dropped it (GUI thread)
    // While set, the frame is being recorded a part at a time from the GUI thread's event
    // loop (`frame` is not made yet); the watch tells whether the scene changed meanwhile.
    std::unique_ptr<FrameRecorder> recorder;
    std::unique_ptr<LmStore::WriteWatch> watch;
    int restarts = 0;
    // A frame that reads the scene's own memory (a cloud's points) holds off the writes into
    // its database while the frame thread draws it: a write first stops the frame.
    std::unique_ptr<LmStore::ReadGuard> guard;
};

// The one thread that draws the frames of devices: the newest job of a device replaces any that
// waits, and a job that a newer one replaces is stopped, not finished.
class FrameThread {
public:
    static FrameThread& instance() {
        static FrameThread s;
        return s;
    }
    void submit(const std::shared_ptr<FrameJob>& job) {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_thread.joinable())
            m_thread = std::thread([this] { loop(); });
        for (auto it = m_queue.begin(); it != m_queue.end();) {
            if ((*it)->device == job->device) {
                finishDropped(**it);
                it = m_queue.erase(it);
            } else {
                ++it;
            }
        }
        if (m_running && m_running->device == job->device)
            m_running->cancel = true;
        m_queue.push_back(job);
        m_wake.notify_all();
    }
    /// Whether the caller is the frame thread.
    bool onThread() const { return m_id.load() == std::this_thread::get_id(); }
    // Waits until the thread is done with the job.
    void wait(FrameJob& job) {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_done.wait(lock, [&] { return job.done; });
    }
    // Stops every job of the device and waits for the one that runs.
    void drop(uint64_t device) {
        std::unique_lock<std::mutex> lock(m_mutex);
        for (auto it = m_queue.begin(); it != m_queue.end();) {
            if ((*it)->device == device) {
                finishDropped(**it);
                it = m_queue.erase(it);
            } else {
                ++it;
            }
        }
        if (m_running && m_running->device == device) {
            m_running->cancel = true;
            std::shared_ptr<FrameJob> running = m_running;
            m_done.wait(lock, [&] { return running->done; });
        }
    }
    void stop() {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_stop = true;
            for (const auto& job : m_queue)
                finishDropped(*job);
            m_queue.clear();
            if (m_running)
                m_running->cancel = true;
        }
        m_wake.notify_all();
        if (m_thread.joinable())
            m_thread.join();
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stop = false;
        m_thread = std::thread();
    }
    ~FrameThread() { stop(); }

private:
    void finishDropped(FrameJob& job) {
        job.drawn = false;
        job.done = true;
        m_done.notify_all();
    }
    void loop() {
        m_id = std::this_thread::get_id();
        std::unique_lock<std::mutex> lock(m_mutex);
        for (;;) {
            m_wake.wait(lock, [&] { return m_stop || !m_queue.empty(); });
            if (m_stop)
                return;
            m_running = m_queue.front();
            m_queue.pop_front();
            std::shared_ptr<FrameJob> job = m_running;
            lock.unlock();
            const bool drawn = drawFrame(job->frame, job->image, &job->cancel) && !job->cancel;
            // The recording (and the caches it keeps) goes here, off the GUI thread; then the
            // scene may be written again.
            job->frame = ComposedFrame();
            job->guard.reset();
            lock.lock();
            job->drawn = drawn;
            job->done = true;
            m_running = nullptr;
            m_done.notify_all();
            if (drawn) {
                // The GUI thread takes the picture from its event loop.
                const LmQt::Functions* f = LmQt::functions();
                if (f && f->postToGui)
                    f->postToGui(&settleFromGui, new std::shared_ptr<FrameJob>(job), &dropHeld);
            }
        }
    }
    static void settleFromGui(void* held);
    static void dropHeld(void* held) { delete static_cast<std::shared_ptr<FrameJob>*>(held); }

    std::mutex m_mutex;
    std::condition_variable m_wake, m_done;
    std::deque<std::shared_ptr<FrameJob>> m_queue;
    std::shared_ptr<FrameJob> m_running;
    std::thread m_thread;
    std::atomic<std::thread::id> m_id{};
    bool m_stop = false;
};

// Submits a frame to the frame thread; one that reads the scene's own memory holds off the
// writes into the device's database until the thread is done with it.
void submitFrame(const std::shared_ptr<FrameJob>& job, const KvLmGsDevicePtr& dev) {
    if (job->frame.borrows) {
        const std::weak_ptr<FrameJob> weak = job;
        job->guard = std::make_unique<LmStore::ReadGuard>(dev->getDatabaseId().serial(), [weak] {
            const std::shared_ptr<FrameJob> held = weak.lock();
            if (!held || FrameThread::instance().onThread())
                return;
            held->cancel = true;
            FrameThread::instance().wait(*held);
        });
    }
    FrameThread::instance().submit(job);
}

// The last steps of a device frame, on the GUI thread: the frame rate label, the picture
// presented and the device's state brought up to date. `ms` is what the frame took.
void takeFrame(const KvLmGsDevicePtr& dev, uint64_t serial, KvLmGsImage& frame, double ms,
               int level, double budget) {
    State& st = State::instance();
    double shownMs = ms;
    {
        std::lock_guard<std::mutex> lock(st.mutex());
        DeviceState& ds = st.device(serial);
        if (ds.frameMs > 0)
            shownMs = ds.frameMs;
    }
    if (dev->getShowFrameRate()) {
        char buf[48];
        std::snprintf(buf, sizeof buf, "%.1f fps (%.1f ms)", shownMs > 0 ? 1000.0 / shownMs : 0.0,
                      shownMs);
        std::u16string label(buf, buf + std::char_traits<char>::length(buf));
        drawLabel(frame.bits(), frame.width(), frame.height(), KvLmGsRenderer::kFrameRateLeft,
                  KvLmGsRenderer::kFrameRateTop, label,
                  isLightBackground(dev->getBackgroundColor()) ? 0xFF000000u : 0xFFFFFFFFu);
    }
    bool presented = presentToX11Window(dev->getNativeWindow(), frame);
    std::lock_guard<std::mutex> lock(st.mutex());
    DeviceState& ds = st.device(serial);
    std::swap(ds.frame, frame);
    ds.hasFrame = true;
    ds.frameMs = ms;
    ds.presented = presented;
    ds.level = level;
    ds.fixedRate = budget > 0;
    if (level == 0)
        ds.fullMs = ms;
}

// Settles a job the frame thread is done with (GUI thread): the device takes its picture when
// it is still the device's newest; otherwise it is dropped.
void settle(const std::shared_ptr<FrameJob>& job) {
    if (job->settled)
        return;
    job->settled = true;
    State& st = State::instance();
    {
        std::lock_guard<std::mutex> lock(st.mutex());
        DeviceState* ds = st.findDevice(job->device);
        if (!ds || ds->generation != job->generation)
            return;
        ds->inFlight = nullptr;
        if (!job->drawn) {
            ++ds->dropped;
            return;
        }
    }
    KvLmGsDevicePtr dev = KvLmGsDeviceId::fromSerial(job->device).openObject();
    if (dev.isNull())
        return;
    const double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - job->start)
            .count();
    takeFrame(dev, job->device, job->image, ms, job->level, job->budget);
}

void FrameThread::settleFromGui(void* held) {
    std::unique_ptr<std::shared_ptr<FrameJob>> job(static_cast<std::shared_ptr<FrameJob>*>(held));
    settle(*job);
}

// The device's frame in the making, finished first (the caller waits for it): what the device
// state says afterwards holds that frame.
void finishInFlight(uint64_t serial) {
    std::shared_ptr<FrameJob> job = withDeviceState(serial, [](const DeviceState* ds) {
        return ds ? std::static_pointer_cast<FrameJob>(ds->inFlight) : nullptr;
    });
    if (!job)
        return;
    if (job->recorder) {
        // Recorded to the end here; it is then drawn as a frame of the frame thread (or here).
        recordOn(job, true);
        const bool submitted = withDeviceState(serial, [&](const DeviceState* ds) {
            return ds && ds->inFlight == job && !job->recorder;
        });
        if (!submitted)
            return;
    }
    FrameThread::instance().wait(*job);
    settle(job);
}

// Whether frames may be drawn on the frame thread: the caller is the GUI thread of a Qt
// application that can take the picture back from its event loop.
bool ownThreadAllowed() {
    if (!LmQt::guiLibraryLoaded())
        return false;
    const LmQt::Functions* f = LmQt::functions();
    return f && f->postToGui && f->textAvailable();
}

// A recorded frame drawn on the calling thread into the picture the frame before last had (its
// memory reused), which then takes the device's last frame in exchange.
void drawHere(const KvLmGsDevicePtr& dev, uint64_t serial, const ComposedFrame& f,
              std::chrono::steady_clock::time_point t0, int level, double budget) {
    static thread_local KvLmGsImage spare;
    KvLmGsImage& frame = spare;
    drawFrame(f, frame, nullptr);
    const double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    takeFrame(dev, serial, frame, ms, level, budget);
}

// Frames of views that walk at least this many top-level entities are recorded a part at a
// time when the caller is the GUI thread: one walk of them would hold up its event loop.
constexpr size_t kSlicedFrom = 8192;
// What one part of such a recording takes at most, about; and how often a recording whose
// scene changed between its parts starts again before it is made in one go.
constexpr auto kSliceTime = std::chrono::milliseconds(8);
constexpr int kMaxRestarts = 2;

size_t entitiesToWalk(const KvLmGsDevicePtr& dev) {
    size_t n = 0;
    for (const KvLmGsViewId& vid : viewsToDraw(dev))
        if (KvLmGsViewPtr view = vid.openObject(); !view.isNull())
            for (int32_t i = 0; i < view->numModels(); ++i)
                if (KvLmModelPtr model = view->modelAt(i).openObject(); !model.isNull())
                    n += model->numEntities();
    return n;
}

void recordFromGui(void* held) {
    std::unique_ptr<std::shared_ptr<FrameJob>> job(static_cast<std::shared_ptr<FrameJob>*>(held));
    recordOn(*job, false);
}

void dropHeldJob(void* held) {
    delete static_cast<std::shared_ptr<FrameJob>*>(held);
}

// The recording's next part, from the GUI thread's event loop.
void postRecording(const std::shared_ptr<FrameJob>& job) {
    const LmQt::Functions* f = LmQt::functions();
    if (!f || !f->postToGui ||
        !f->postToGui(&recordFromGui, new std::shared_ptr<FrameJob>(job), &dropHeldJob))
        recordOn(job, true); // no event loop to come back to: at once
}

void recordOn(const std::shared_ptr<FrameJob>& job, bool toTheEnd) {
    if (!job->recorder)
        return;
    // A newer frame of the device replaced this one, or the device went: the recording goes.
    const bool current = !job->settled && withDeviceState(job->device, [&](const DeviceState* ds) {
        return ds && ds->generation == job->generation && ds->inFlight == job;
    });
    KvLmGsDevicePtr dev =
        current ? KvLmGsDeviceId::fromSerial(job->device).openObject() : KvLmGsDevicePtr();
    if (dev.isNull()) {
        job->recorder.reset();
        job->watch.reset();
        withDeviceState(job->device, [&](DeviceState* ds) {
            if (ds && ds->inFlight == job)
                ds->inFlight = nullptr;
        });
        return;
    }
    // What changed in the scene between two parts starts the recording again: no frame holds
    // parts of two states of the scene.
    if (job->watch->written()) {
        if (++job->restarts > kMaxRestarts)
            toTheEnd = true;
        KvLmGsRect rect;
        dev->getDeviceRect(rect);
        job->recorder = std::make_unique<FrameRecorder>(
            dev, KvLmGsViewId(), std::abs(rect.m_right - rect.m_left),
            std::abs(rect.m_bottom - rect.m_top), qualityOfLevel(job->level));
    }
    const auto until = std::chrono::steady_clock::now() + kSliceTime;
    const bool done =
        job->recorder->step(toTheEnd ? std::function<bool()>() : std::function<bool()>([until] {
            return std::chrono::steady_clock::now() < until;
        }));
    job->watch->rearm();
    if (!done) {
        postRecording(job);
        return;
    }
    const int32_t status = job->recorder->status;
    job->frame = std::move(job->recorder->frame);
    job->recorder.reset();
    job->watch.reset();
    if (status != KvLmResult::kOk) {
        withDeviceState(job->device, [&](DeviceState* ds) {
            if (ds && ds->inFlight == job)
                ds->inFlight = nullptr;
        });
        return;
    }
    submitFrame(job, dev);
}

} // namespace

int32_t KvLmGsRenderer::updateDevice(const KvLmGsDeviceId& device) {
    KvLmGsDevicePtr dev = device.openObject();
    if (dev.isNull())
        return KvLmResult::kNullInterface;
    KvLmGsRect rect;
    if (!dev->getDeviceRect(rect))
        return KvLmResult::kInvalidInput;
    const int32_t w = std::abs(rect.m_right - rect.m_left);
    const int32_t h = std::abs(rect.m_bottom - rect.m_top);
    const double budget = fixedRateBudget(dev);
    State& st = State::instance();
    int level = 0;
    uint64_t generation = 0;
    std::shared_ptr<FrameJob> replaced;
    {
        std::lock_guard<std::mutex> lock(st.mutex());
        DeviceState& ds = st.device(device.serial());
        level = nextLevel(ds, budget);
        // A newer frame replaces the one in the making.
        generation = ++ds.generation;
        replaced = std::static_pointer_cast<FrameJob>(std::move(ds.inFlight));
        ds.invalidated = false;
    }
    if (replaced) {
        replaced->cancel = true;
        replaced->settled = true;
        withDeviceState(device.serial(), [](DeviceState* ds) {
            if (ds)
                ++ds->dropped;
        });
    }
    auto t0 = std::chrono::steady_clock::now();
    auto job = std::make_shared<FrameJob>();
    // A frame made off the calling thread: what it is for, and the device's frame in flight.
    const auto markInFlight = [&](const std::shared_ptr<FrameJob>& j) {
        j->device = device.serial();
        j->generation = generation;
        j->level = level;
        j->budget = budget;
        j->start = t0;
        withDeviceState(device.serial(), [&](DeviceState* ds) {
            if (ds) {
                ds->inFlight = j;
                ds->inFlightLevel = level;
            }
        });
    };
    if (ownThreadAllowed() && entitiesToWalk(dev) >= kSlicedFrom) {
        // Recorded a part at a time from the event loop, then drawn on the frame thread.
        job->recorder =
            std::make_unique<FrameRecorder>(dev, KvLmGsViewId(), w, h, qualityOfLevel(level));
        if (job->recorder->status != KvLmResult::kOk)
            return job->recorder->status;
        job->watch = std::make_unique<LmStore::WriteWatch>(device.serial());
        markInFlight(job);
        postRecording(job);
        return KvLmResult::kOk;
    }
    int32_t rc = recordFrame(dev, KvLmGsViewId(), w, h, qualityOfLevel(level), job->frame);
    if (rc != KvLmResult::kOk)
        return rc;
    const bool big = job->frame.primitives >= kOwnThreadFrom;
    withDeviceState(device.serial(), [big](DeviceState* ds) {
        if (ds)
            ds->bigFrames = big;
    });
    if (big && ownThreadAllowed()) {
        markInFlight(job);
        submitFrame(job, dev);
        return KvLmResult::kOk;
    }
    drawHere(dev, device.serial(), job->frame, t0, level, budget);
    return KvLmResult::kOk;
}

int32_t KvLmGsRenderer::framesInFlight(const KvLmGsDeviceId& device) {
    return withDeviceState(
        device.serial(), [](const DeviceState* ds) { return ds && ds->inFlight ? 1 : 0; });
}

bool KvLmGsRenderer::drawsOnFrameThread(const KvLmGsDeviceId& device) {
    return withDeviceState(
               device.serial(), [](const DeviceState* ds) { return ds && ds->bigFrames; }) &&
           ownThreadAllowed();
}

int64_t KvLmGsRenderer::droppedFrames(const KvLmGsDeviceId& device) {
    return withDeviceState(
        device.serial(),
        [](const DeviceState* ds) { return ds ? int64_t(ds->dropped) : int64_t(0); });
}

void KvLmGsRenderer::finishFrames() {
    // Frames being recorded a part at a time let go of the scene now, though their next parts
    // still wait in the event loop (which drops them when the application ends).
    std::vector<std::shared_ptr<FrameJob>> recording;
    withState([&](State& st) {
        st.forEachDevice([&](uint64_t, DeviceState& ds) {
            auto job = std::static_pointer_cast<FrameJob>(ds.inFlight);
            if (job && job->recorder) {
                recording.push_back(job);
                ds.inFlight = nullptr;
            }
        });
    });
    for (const std::shared_ptr<FrameJob>& job : recording) {
        job->recorder.reset();
        job->watch.reset();
    }
    FrameThread::instance().stop();
}

int32_t KvLmGsRenderer::getLastFrameQuality(const KvLmGsDeviceId& device) {
    finishInFlight(device.serial());
    return withDeviceState(device.serial(),
                           [](const DeviceState* ds) { return ds ? ds->level : 0; });
}

void KvLmGsRenderer::invalidateDevice(const KvLmGsDeviceId& device) {
    withState([&](State& st) { st.device(device.serial()).invalidated = true; });
}

bool KvLmGsRenderer::hasPendingFrame(const KvLmGsDeviceId& device) {
    return withDeviceState(
        device.serial(),
        [](const DeviceState* ds) {
            // A frame in the making answers for the device, unless it is a quick one.
            if (ds && ds->inFlight)
                return ds->invalidated || ds->inFlightLevel > 0;
            return !ds || !ds->hasFrame || ds->invalidated || ds->level > 0;
        });
}

bool KvLmGsRenderer::getLastFrame(const KvLmGsDeviceId& device, KvLmGsImage& image) {
    finishInFlight(device.serial());
    return withDeviceState(device.serial(), [&](const DeviceState* ds) {
        if (!ds || !ds->hasFrame)
            return false;
        image = ds->frame;
        return true;
    });
}

double KvLmGsRenderer::getLastFrameTime(const KvLmGsDeviceId& device) {
    finishInFlight(device.serial());
    return withDeviceState(device.serial(),
                           [](const DeviceState* ds) { return ds ? ds->frameMs : 0.0; });
}

bool KvLmGsRenderer::wasPresented(const KvLmGsDeviceId& device) {
    finishInFlight(device.serial());
    return withDeviceState(device.serial(),
                           [](const DeviceState* ds) { return ds && ds->presented; });
}

int32_t KvLmGsRenderer::prepareDatabase(const KvLmDatabaseId& database,
                                        const std::atomic<bool>* cancel) {
    const LmStore::Node* db = LmStore::findNode(database.serial(), LmStore::Kind::kDatabase);
    if (!db)
        return KvLmResult::kNullInterface;
    prepareShells(db, 0, cancel);
    // The models' bounds, which the first frame's camera asks for (a walk of every entity).
    for (const LmStore::NodePtr& child : db->children)
        if (child->kind == LmStore::Kind::kModel && !(cancel && cancel->load()))
            LmScene::modelBounds(child.get());
    return KvLmResult::kOk;
}

void KvLmGsRenderer::releaseDevice(const KvLmGsDeviceId& device) {
    FrameThread::instance().drop(device.serial());
    withState([&](State& st) { st.dropDevice(device.serial()); });
}

void KvLmGsRenderer::beginFixedFrameRate(const KvLmGsViewId& view, double framesPerSecond) {
    withState([&](State& st) {
        ViewState& vs = st.view(view.serial());
        vs.fixedFrameRate = true;
        vs.fps = framesPerSecond;
    });
}

void KvLmGsRenderer::endFixedFrameRate(const KvLmGsViewId& view) {
    withViewState(
        view.serial(),
        [](ViewState* vs) {
            if (vs)
                vs->fixedFrameRate = false;
        });
}

bool KvLmGsRenderer::isFixedFrameRate(const KvLmGsViewId& view) {
    return withViewState(
        view.serial(), [](const ViewState* vs) { return vs && vs->fixedFrameRate; });
}

namespace {

// The view's pixel size and its offset in the device rectangle.
bool viewPixels(const KvLmGsViewPtr& v, int& ox, int& oy, int& w, int& h) {
    KvLmGsRect r = v->getDeviceRect();
    ox = std::min(r.m_left, r.m_right);
    oy = std::min(r.m_top, r.m_bottom);
    w = std::abs(r.m_right - r.m_left);
    h = std::abs(r.m_bottom - r.m_top);
    return w > 0 && h > 0;
}

} // namespace

bool KvLmGsRenderer::deviceToWorld(const KvLmGsViewId& view, double x, double y,
                                   KvGePoint3d& world) {
    KvLmGsViewPtr v = view.openObject();
    int ox, oy, w, h;
    if (v.isNull() || !viewPixels(v, ox, oy, w, h) || !std::isfinite(x) || !std::isfinite(y))
        return false;
    // The plane through the target does not depend on the depth range (the scene's extents).
    Camera cam;
    cam.setup(v->getCamera(), w, h, nullptr);
    double p[3];
    cam.fromDevice(x - ox, y - oy, p);
    world = KvGePoint3d(p[0], p[1], p[2]);
    return true;
}

bool KvLmGsRenderer::worldToDevice(const KvLmGsViewId& view, const KvGePoint3d& world, double& x,
                                   double& y, double& depth) {
    KvLmGsViewPtr v = view.openObject();
    int ox, oy, w, h;
    if (v.isNull() || !viewPixels(v, ox, oy, w, h))
        return false;
    Camera cam = cameraOf(v, w, h);
    const double p[3] = {world.x, world.y, world.z};
    if (!cam.toDevice(p, x, y, depth))
        return false;
    x += ox;
    y += oy;
    return true;
}

void KvLmGsRenderer::setViewDecorations(const KvLmGsViewId& view, bool axes, bool viewCube) {
    withState([&](State& st) {
        ViewState& vs = st.view(view.serial());
        vs.axes = axes;
        vs.viewCube = viewCube;
    });
}

void KvLmGsRenderer::getViewDecorations(const KvLmGsViewId& view, bool& axes, bool& viewCube) {
    withViewState(
        view.serial(),
        [&](const ViewState* vs) {
            axes = vs && vs->axes;
            viewCube = vs && vs->viewCube;
        });
}

int32_t KvLmGsRenderer::viewCubeFaceAt(const KvLmGsViewId& view, double x, double y) {
    bool axes = false, cube = false;
    getViewDecorations(view, axes, cube);
    KvLmGsViewPtr v = view.openObject();
    int ox, oy, w, h;
    if (!cube || v.isNull() || !viewPixels(v, ox, oy, w, h))
        return -1;
    // Only the camera's turn matters here, not its depth range.
    Camera cam;
    cam.setup(v->getCamera(), w, h, nullptr);
    const double cx = w - kViewCubeMargin, cy = kViewCubeMargin, s = kViewCubeSize;
    const double u = (x - ox - cx) / s, vv = -(y - oy - cy) / s;
    return viewCubeHit(cam, u, vv);
}
