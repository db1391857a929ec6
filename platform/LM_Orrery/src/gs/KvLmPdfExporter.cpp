// KvLmPdfExporter: writes the devices of a scene database as vector PDF pages (the PDF writer
// is in the toolkit's Qt module).
#include <LM_Orrery/KvLmPdfExporter.h>

#include "LmGsDraw.h"
#include "LmGsPdfSink.h"
#include "LmGsScene.h"
#include "LmQt.h"

#include "../LmDetail.h"

#include <LM_OrreryRaster/KvLmRasterFrame.h>

#include <LM_Orrery/KvLmDatabase.h>
#include <LM_Orrery/KvLmGs.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <vector>

using namespace LmGs;

KvLmBaseExportParams::~KvLmBaseExportParams() = default;

namespace {

struct Rect {
    double x = 0, y = 0, w = 0, h = 0;
};

// The camera a view is drawn with on a page area of w x h device units: its own, or fitted to
// the extents of its models seen from it.
KvLmViewCamera pageCamera(const KvLmGsViewPtr& view, int w, int h, bool zoomToExtents) {
    KvLmViewCamera cam = view->getCamera();
    KvGeExtents3d ext;
    if (!zoomToExtents || view->getModelsExtents(ext) != 0 || !ext.isValidExtents())
        return cam;
    Camera probe;
    probe.setup(cam, w, h, &ext);
    double minX = 1e300, maxX = -1e300, minY = 1e300, maxY = -1e300;
    for (int i = 0; i < 8; ++i) {
        const KvGePoint3d& a = ext.minPoint();
        const KvGePoint3d& b = ext.maxPoint();
        double c[3] = {(i & 1) ? b.x : a.x, (i & 2) ? b.y : a.y, (i & 4) ? b.z : a.z};
        double e[4];
        applyHomogeneous(probe.worldToEye, c, e);
        minX = std::min(minX, e[0]), maxX = std::max(maxX, e[0]);
        minY = std::min(minY, e[1]), maxY = std::max(maxY, e[1]);
    }
    double cx = (minX + maxX) / 2, cy = (minY + maxY) / 2;
    double ctr[3] = {cx, cy, -probe.m_dist}, wc[4];
    applyHomogeneous(probe.eyeToWorld, ctr, wc);
    KvGeVector3d shift(wc[0] - cam.m_target.x, wc[1] - cam.m_target.y, wc[2] - cam.m_target.z);
    cam.m_target = cam.m_target + shift;
    cam.m_position = cam.m_position + shift;
    cam.m_fieldWidth = std::max(maxX - minX, 1e-9) * 1.05;
    cam.m_fieldHeight = std::max(maxY - minY, 1e-9) * 1.05;
    return cam;
}

// Frame pixels of the page's depth frame per device unit: as many as the device's screen frames
// have per pixel (two along each axis where it smooths them, on a frame of at most 4 million
// pixels as there), so that the depth frame of a page costs what a screen frame of the page's
// size costs.
int depthScaleFor(const KvLmGsDevicePtr& dev, int w, int h) {
    return !dev.isNull() && dev->getOptionBool(28) && int64_t(w) * h <= 4000000 ? 2 : 1;
}

// Where a page cannot hold what its view shows: the export fails and says why.
int32_t pageTooBig(size_t primitives) {
    LmDetail::set(
        KvString::fromUtf8("the page cannot hold what the view shows: it needs more than " +
                           std::to_string(primitives) + " shapes (edges, lines, points and text)"));
    return KvLmResult::kWriteError;
}

// Draws one view into the page rectangle (points) of the canvas with the camera `cam`, as the
// view's frames draw it: its cut, the caps and their hatch, and what its faces hide left out.
// The faces are vectors in the order of their BSP tree, or, when they are too many for that,
// the depth frame's picture (at its resolution) under the vector edges, lines, points and text.
// kOk, kAborted when stopped, or kWriteError when the page cannot hold the view.
int32_t drawViewOnPage(LmQt::PdfCanvas& canvas, const KvLmGsViewPtr& view,
                       const KvLmGsDevicePtr& dev, const Rect& area, const KvLmViewCamera& cam,
                       uint32_t background, const KvLmPdfExportParams& params) {
    // One device unit per point of the page area.
    const int w = std::max(1, int(std::lround(area.w)));
    const int h = std::max(1, int(std::lround(area.h)));
    KvGeExtents3d ext;
    const bool hasExt = view->getModelsExtents(ext) == 0 && ext.isValidExtents();
    Camera c;
    c.setup(cam, w, h, hasExt ? &ext : nullptr);
    const int mode = drawingMode(view);
    PdfSink sink(c, area.x, area.y, area.w / w, mode);
    sink.cancel = params.getCancelFlag();
    sink.background = background | 0xFF000000u;
    sink.section = sectionLookOf(view);
    if (!dev.isNull()) {
        sink.cullBack = dev->getOptionBool(5);
        // The hatch has the size it has on the screen, whose pixels are drawn in halves when
        // the device smooths its frames.
        sink.hatchPixel = dev->getOptionBool(28) ? 0.5 : 1.0;
    }
    KvLmRasterFrame depth;
    if (mode >= 2) {
        const int k = depthScaleFor(dev, w, h);
        depth.resize(w * k, h * k);
        depth.clear(background | 0xFF000000u);
        depth.keepOwners(true);
        DrawRequest req(view, dev, w * k, h * k);
        req.camera = &c;
        req.pixelScale = k;
        req.facesOnly = true;
        req.translucentFaces = true;
        if (!drawView(req, depth, params.getCancelFlag()))
            return KvLmResult::kAborted;
        sink.depth = &depth;
        sink.depthScale = double(k);
    }
    Walk walk;
    walk.view = view;
    walk.viewId = view->getId();
    walk.sceneSize = sceneSizeOf(view);
    walk.defaultColor = defaultColorOver(background);
    walkView(walk, sink);
    if (params.cancelled() || !sink.sort())
        return KvLmResult::kAborted;
    if (sink.overflow)
        return pageTooBig(pagePrimitiveLimit().load());
    canvas.save();
    canvas.clipRect(area.x, area.y, area.w, area.h);
    if (sink.facesAsImage && mode >= 2) {
        // Over the view it belongs to, a sibling view's picture shows only where it has faces.
        const bool opaque = view->getSiblingOwner().isNull();
        if (!opaque) {
            uint32_t* px = depth.color();
            const float* z = depth.depth();
            for (size_t i = 0; i < size_t(depth.width()) * size_t(depth.height()); ++i)
                px[i] = z[i] < 1.0f ? px[i] | 0xFF000000u : 0u;
        }
        // Only the part the faces cover: the rest is the page's background already.
        const int dw = depth.width(), dh = depth.height();
        const uint32_t clear = opaque ? background | 0xFF000000u : 0u;
        int x0 = dw, x1 = -1, y0 = dh, y1 = -1;
        for (int y = 0; y < dh; ++y) {
            const uint32_t* row = depth.color() + size_t(y) * size_t(dw);
            for (int x = 0; x < dw; ++x) {
                if (row[x] != clear) {
                    x0 = std::min(x0, x), x1 = std::max(x1, x);
                    y0 = std::min(y0, y), y1 = std::max(y1, y);
                }
            }
        }
        if (x1 >= x0) {
            const int cw = x1 - x0 + 1, ch = y1 - y0 + 1;
            std::vector<uint32_t> part(size_t(cw) * size_t(ch));
            for (int y = 0; y < ch; ++y)
                std::copy_n(depth.color() + size_t(y0 + y) * size_t(dw) + size_t(x0), cw,
                            part.data() + size_t(y) * size_t(cw));
            const double sx = area.w / dw, sy = area.h / dh;
            canvas.image(area.x + x0 * sx, area.y + y0 * sy, cw * sx, ch * sy, part.data(), cw, ch,
                         opaque);
        }
    }
    const bool fonts = canvas.fontsUsable();
    std::vector<double> xy;
    size_t drawn = 0;
    for (const uint32_t index : sink.order) {
        const PagePrim& p = sink.prims[index];
        if (++drawn % 4096 == 0 && params.cancelled())
            break;
        switch (p.kind) {
        case PagePrim::kTriangles:
        case PagePrim::kPolygon: {
            xy.clear();
            for (const PagePoint& c : p.corners)
                xy.insert(xy.end(), {c.x, c.y});
            if (p.kind == PagePrim::kTriangles && p.corners.empty())
                xy = {p.p[0].x, p.p[0].y, p.p[1].x, p.p[1].y, p.p[2].x, p.p[2].y};
            if (p.kind == PagePrim::kTriangles)
                canvas.triangles(xy.data(), int(xy.size() / 6), p.color, p.opacity);
            else
                canvas.polygon(xy.data(), int(p.corners.size()), p.color, p.opacity);
            break;
        }
        case PagePrim::kSegment: {
            const double xy[4] = {p.p[0].x, p.p[0].y, p.p[1].x, p.p[1].y};
            canvas.line(xy, p.color, p.opacity, p.width);
            break;
        }
        case PagePrim::kPoint:
            canvas.square(p.p[0].x, p.p[0].y, p.width, p.color, p.opacity);
            break;
        case PagePrim::kText:
            if (fonts && p.textHeight > 0.2)
                canvas.text(p.p[0].x, p.p[0].y, p.angle, p.width,
                            std::max(1, int(std::lround(p.textHeight * 1.4))), p.color, p.opacity,
                            p.text);
            break;
        }
    }
    canvas.restore();
    return params.cancelled() ? KvLmResult::kAborted : KvLmResult::kOk;
}

// The devices to export, in order: those the parameters name, else the active one, else the
// first; kNotFound when a named one is missing or there is none.
int32_t devicesToExport(const KvLmDatabasePtr& db, const KvArray<KvString>& names,
                        std::vector<KvLmGsDeviceId>& devices) {
    KvLmGsDeviceIterator it = db->getDevicesIterator();
    std::vector<KvLmGsDeviceId> all(it.ids().begin(), it.ids().end());
    for (int32_t i = 0; i < names.size(); ++i) {
        KvLmGsDeviceId found;
        for (const KvLmGsDeviceId& d : all) {
            KvLmGsDevicePtr dev = d.openObject();
            if (!dev.isNull() && dev->getName() == names[i]) {
                found = d;
                break;
            }
        }
        if (found.isNull())
            return KvLmResult::kNotFound;
        devices.push_back(found);
    }
    if (devices.empty()) {
        for (const KvLmGsDeviceId& d : all) {
            KvLmGsDevicePtr dev = d.openObject();
            if (!dev.isNull() && dev->isActive()) {
                devices.push_back(d);
                break;
            }
        }
        if (devices.empty() && !all.empty())
            devices.push_back(all.front());
    }
    return devices.empty() ? KvLmResult::kNotFound : KvLmResult::kOk;
}

// Draws one device on its page: the background, and its views in the device's rectangle, which
// keeps its aspect on the page.
int32_t drawDevicePage(LmQt::PdfCanvas& canvas, const KvLmGsDevicePtr& dev, const Rect& page,
                       const KvLmPdfExportParams& params) {
    uint32_t bg = params.getBackground();
    canvas.fillRect(page.x, page.y, page.w, page.h, bg | 0xFF000000u);
    Rect area = page;
    KvLmGsRect r;
    if (dev->getDeviceRect(r)) {
        double dw = std::abs(r.m_right - r.m_left), dh = std::abs(r.m_bottom - r.m_top);
        if (dw > 0 && dh > 0) {
            double s = std::min(page.w / dw, page.h / dh);
            area.w = dw * s;
            area.h = dh * s;
            area.x = (page.x + page.w / 2) - area.w / 2; // centred on the page
            area.y = (page.y + page.h / 2) - area.h / 2;
        }
    }
    // A sibling view (the cutting planes' rectangles over the view they cut) is drawn over its
    // owner with the owner's camera, as the device's frames draw it.
    std::map<uint64_t, KvLmViewCamera> cameras;
    for (const KvLmGsViewId& id : viewsToDraw(dev)) {
        KvLmGsViewPtr view = id.openObject();
        if (view.isNull())
            continue;
        KvGePoint2d ll, ur;
        view->getViewport(ll, ur);
        const Rect va{area.x + std::clamp(std::min(ll.x, ur.x), 0.0, 1.0) * area.w,
                      area.y + (1.0 - std::clamp(std::max(ll.y, ur.y), 0.0, 1.0)) * area.h,
                      std::fabs(ur.x - ll.x) * area.w, std::fabs(ur.y - ll.y) * area.h};
        if (va.w < 1 || va.h < 1)
            continue;
        const int w = std::max(1, int(std::lround(va.w)));
        const int h = std::max(1, int(std::lround(va.h)));
        const auto owner = cameras.find(view->getSiblingOwner().serial());
        const KvLmViewCamera cam = owner != cameras.end()
                                       ? owner->second
                                       : pageCamera(view, w, h, params.getZoomToExtents());
        cameras.emplace(id.serial(), cam);
        const int32_t rc = drawViewOnPage(canvas, view, dev, va, cam, bg, params);
        if (rc != KvLmResult::kOk || params.cancelled())
            return rc == KvLmResult::kOk ? KvLmResult::kAborted : rc;
    }
    return KvLmResult::kOk;
}

// A page per device; its paper size (millimetres, width and height per device), A4 portrait for
// a device without one.
class DevicePages : public LmQt::PdfPages {
public:
    DevicePages(const std::vector<KvLmGsDeviceId>& devices, const KvLmPdfExportParams& params)
        : m_devices(devices)
        , m_params(params) {}
    size_t count() const override { return m_devices.size(); }
    void pageSize(size_t i, double& wMm, double& hMm) const override {
        const KvArray<double>& sizes = m_params.getPaperSizes();
        wMm = 210.0, hMm = 297.0;
        if (sizes.size() >= int32_t(2 * i + 2)) {
            wMm = sizes[int32_t(2 * i)];
            hMm = sizes[int32_t(2 * i + 1)];
        }
    }
    void draw(size_t i, LmQt::PdfCanvas& canvas, double w, double h) override {
        KvLmGsDevicePtr dev = m_devices[i].openObject();
        if (!dev.isNull() && m_failure == KvLmResult::kOk) {
            const int32_t rc = drawDevicePage(canvas, dev, Rect{0, 0, w, h}, m_params);
            if (rc != KvLmResult::kAborted)
                m_failure = rc;
        }
    }
    // A page that cannot hold its view stops the writing too: no partial page is kept.
    bool stopped() const override { return m_params.cancelled() || m_failure != KvLmResult::kOk; }
    int32_t failure() const { return m_failure; }

private:
    int32_t m_failure = KvLmResult::kOk;
    const std::vector<KvLmGsDeviceId>& m_devices;
    const KvLmPdfExportParams& m_params;
};

} // namespace

int32_t KvLmPdfExporter::exportDatabase(const KvLmDatabaseId& database,
                                        const KvLmPdfExportParams& params) {
    LmDetail::set(KvString());
    KvLmDatabasePtr db = database.openObject();
    if (db.isNull())
        return KvLmResult::kNullInterface;
    const KvString& path = params.getFilePath();
    if (path.isEmpty())
        return KvLmResult::kInvalidInput;
    const KvArray<double>& sizes = params.getPaperSizes();
    for (int32_t i = 0; i < sizes.size(); ++i)
        if (!(sizes[i] > 0) || !std::isfinite(sizes[i]) || sizes[i] > 100000)
            return KvLmResult::kInvalidInput;
    std::vector<KvLmGsDeviceId> devices;
    if (const int32_t found = devicesToExport(db, params.getDeviceNames(), devices);
        found != KvLmResult::kOk)
        return found;

    const LmQt::Functions* f = LmQt::functions();
    if (!f)
        return KvLmResult::kWriteError;
    if (params.cancelled())
        return KvLmResult::kAborted;
    DevicePages pages(devices, params);
    const int32_t written = f->writePdf(std::u16string(path.c_str(), size_t(path.length())), pages);
    // A stopped export keeps no file (the writer dropped what it had written), nor does one
    // whose page could not hold its view.
    if (params.cancelled())
        return KvLmResult::kAborted;
    return pages.failure() != KvLmResult::kOk ? pages.failure() : written;
}

int KvLmPdfExporter::unfinishedWritings() {
    return LmQt::abandonedWritings().load();
}
