// KvLmGsRenderer: draws graphics devices and views with the toolkit's software renderer.
#include <LM_Orrery/KvLmGsRenderer.h>

#include "LmGsDraw.h"
#include "LmGsShellCache.h"
#include "LmGsState.h"
#include "LmGsText.h"
#include "LmQt.h"

#include <LM_OrreryRaster/KvLmRasterFrame.h>
#include <LM_OrreryRaster/KvLmRasterThreadPool.h>

#include <LM_Orrery/KvLmGs.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>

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
    const LmQt::Functions* f = LmQt::functions();
    if (!f)
        return KvLmResult::kWriteError;
    const std::u16string name(path.c_str(), size_t(path.length()));
    return f->savePng(m_pixels.data(), m_width, m_height, name) ? KvLmResult::kOk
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

// Draws a view into a rectangle of the frame (x0, y0 top-left, w x h) on top of its content;
// `depthCleared`: nothing was drawn into the frame since it was cleared.
void drawViewInto(const KvLmGsViewPtr& view, const KvLmGsDevicePtr& dev, KvLmRasterFrame& frame,
                  int x0, int y0, int w, int h, int scale, bool simplify, bool depthCleared) {
    DrawRequest req(view, dev, w, h);
    req.pixelScale = scale;
    req.simplify = simplify;
    if (x0 == 0 && y0 == 0 && w == frame.width() && h == frame.height()) {
        if (!depthCleared)
            clearFrame(frame, nullptr);
        drawView(req, frame);
        return;
    }
    KvLmRasterFrame sub(w, h);
    sub.clear(0);
    for (int y = 0; y < h; ++y) {
        std::copy(frame.color() + size_t(y0 + y) * frame.width() + x0,
                  frame.color() + size_t(y0 + y) * frame.width() + x0 + w,
                  sub.color() + size_t(y) * w);
    }
    drawView(req, sub);
    for (int y = 0; y < h; ++y) {
        std::copy(sub.color() + size_t(y) * w, sub.color() + size_t(y + 1) * w,
                  frame.color() + size_t(y0 + y) * frame.width() + x0);
    }
}

int32_t compose(const KvLmGsDevicePtr& dev, const KvLmGsViewId& onlyView, int32_t fullW,
                int32_t fullH, KvLmGsImage& out, const Quality& quality = Quality()) {
    if (fullW <= 0 || fullH <= 0 || fullW > kMaxSize || fullH > kMaxSize)
        return KvLmResult::kInvalidInput;
    const int reduce = std::max(quality.reduce, 1);
    const int32_t w = (fullW + reduce - 1) / reduce, h = (fullH + reduce - 1) / reduce;
    const int scale =
        (quality.antiAlias && !dev.isNull() && dev->getOptionBool(28) && int64_t(w) * h <= 4000000)
            ? 2
            : 1;
    const int W = w * scale, H = h * scale;
    // One frame per thread, kept from call to call.
    static thread_local KvLmRasterFrame frameStore;
    KvLmRasterFrame& frame = frameStore;
    if (frame.width() != W || frame.height() != H || frame.hasPick())
        frame.resize(W, H);
    const uint32_t background = rgbaOf(dev.isNull() ? 0 : dev->getBackgroundColor());
    clearFrame(frame, &background);
    std::vector<KvLmGsViewId> views =
        onlyView.isNull() ? viewsToDraw(dev) : std::vector<KvLmGsViewId>{onlyView};
    bool drawn = false;
    for (const KvLmGsViewId& vid : views) {
        KvLmGsViewPtr view = vid.openObject();
        if (view.isNull())
            continue;
        int x0 = 0, y0 = 0, vw = W, vh = H;
        if (onlyView.isNull()) {
            KvGePoint2d ll, ur;
            view->getViewport(ll, ur);
            double lx = std::clamp(std::min(ll.x, ur.x), 0.0, 1.0);
            double ux = std::clamp(std::max(ll.x, ur.x), 0.0, 1.0);
            double ly = std::clamp(std::min(ll.y, ur.y), 0.0, 1.0);
            double uy = std::clamp(std::max(ll.y, ur.y), 0.0, 1.0);
            x0 = int(std::lround(lx * W));
            vw = int(std::lround(ux * W)) - x0;
            y0 = int(std::lround((1.0 - uy) * H));
            vh = int(std::lround((1.0 - ly) * H)) - y0;
            if (vw <= 0 || vh <= 0)
                continue;
        }
        drawViewInto(view, dev, frame, x0, y0, vw, vh, scale, quality.simplify, !drawn);
        drawn = true;
    }
    if (reduce == 1) {
        downsample(frame, scale, out, w, h);
        return KvLmResult::kOk;
    }
    static thread_local KvLmGsImage smallStore;
    KvLmGsImage& small = smallStore;
    downsample(frame, scale, small, w, h);
    enlarge(small, reduce, out, fullW, fullH);
    return KvLmResult::kOk;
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
    {
        std::lock_guard<std::mutex> lock(st.mutex());
        level = nextLevel(st.device(device.serial()), budget);
    }
    auto t0 = std::chrono::steady_clock::now();
    // Drawn into the picture the frame before last had (its memory reused), which then takes
    // the device's last frame in exchange.
    static thread_local KvLmGsImage spare;
    KvLmGsImage& frame = spare;
    int32_t rc = compose(dev, KvLmGsViewId(), w, h, frame, qualityOfLevel(level));
    if (rc != KvLmResult::kOk)
        return rc;
    double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    double shownMs = ms;
    {
        std::lock_guard<std::mutex> lock(st.mutex());
        DeviceState& ds = st.device(device.serial());
        if (ds.frameMs > 0)
            shownMs = ds.frameMs;
    }
    if (dev->getShowFrameRate()) {
        char buf[48];
        std::snprintf(buf, sizeof buf, "%.1f fps (%.1f ms)", shownMs > 0 ? 1000.0 / shownMs : 0.0,
                      shownMs);
        std::u16string label(buf, buf + std::char_traits<char>::length(buf));
        drawLabel(frame.bits(), frame.width(), frame.height(), 6, 4, label,
                  isLightBackground(dev->getBackgroundColor()) ? 0xFF000000u : 0xFFFFFFFFu);
    }
    bool presented = presentToX11Window(dev->getNativeWindow(), frame);
    std::lock_guard<std::mutex> lock(st.mutex());
    DeviceState& ds = st.device(device.serial());
    std::swap(ds.frame, frame);
    ds.hasFrame = true;
    ds.frameMs = ms;
    ds.presented = presented;
    ds.level = level;
    ds.fixedRate = budget > 0;
    ds.invalidated = false;
    if (level == 0)
        ds.fullMs = ms;
    return KvLmResult::kOk;
}

int32_t KvLmGsRenderer::getLastFrameQuality(const KvLmGsDeviceId& device) {
    return withDeviceState(
        device.serial(), [](const DeviceState* ds) { return ds ? ds->level : 0; });
}

void KvLmGsRenderer::invalidateDevice(const KvLmGsDeviceId& device) {
    withState([&](State& st) { st.device(device.serial()).invalidated = true; });
}

bool KvLmGsRenderer::hasPendingFrame(const KvLmGsDeviceId& device) {
    return withDeviceState(
        device.serial(),
        [](const DeviceState* ds) {
            return !ds || !ds->hasFrame || ds->invalidated || ds->level > 0;
        });
}

bool KvLmGsRenderer::getLastFrame(const KvLmGsDeviceId& device, KvLmGsImage& image) {
    return withDeviceState(
        device.serial(),
        [&](const DeviceState* ds) {
            if (!ds || !ds->hasFrame)
                return false;
            image = ds->frame;
            return true;
        });
}

double KvLmGsRenderer::getLastFrameTime(const KvLmGsDeviceId& device) {
    return withDeviceState(
        device.serial(), [](const DeviceState* ds) { return ds ? ds->frameMs : 0.0; });
}

bool KvLmGsRenderer::wasPresented(const KvLmGsDeviceId& device) {
    return withDeviceState(
        device.serial(), [](const DeviceState* ds) { return ds && ds->presented; });
}

int32_t KvLmGsRenderer::prepareDatabase(const KvLmDatabaseId& database,
                                        const std::atomic<bool>* cancel) {
    const LmStore::Node* db = LmStore::findNode(database.serial(), LmStore::Kind::kDatabase);
    if (!db)
        return KvLmResult::kNullInterface;
    prepareShells(db, 0, cancel);
    return KvLmResult::kOk;
}

void KvLmGsRenderer::releaseDevice(const KvLmGsDeviceId& device) {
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
