// KvLmPdfExporter: writes the devices of a scene database as vector PDF pages (the PDF writer
// is in the toolkit's Qt module).
#include <LM_Orrery/KvLmPdfExporter.h>

#include "LmGsDraw.h"
#include "LmGsScene.h"
#include "LmQt.h"

#include <LM_Orrery/KvLmDatabase.h>
#include <LM_Orrery/KvLmGs.h>

#include <algorithm>
#include <cmath>

using namespace LmGs;

KvLmBaseExportParams::~KvLmBaseExportParams() = default;

namespace {

constexpr size_t kMaxPrimitives = 4000000;

struct Pt {
    double x = 0, y = 0;
};

struct Rect {
    double x = 0, y = 0, w = 0, h = 0;
};

struct Prim {
    double depth;
    int kind; // 0 triangle, 1 segment, 2 point, 3 text
    Pt p[3];
    uint32_t color;
    float opacity;
    float width;
    std::u16string text;
    double textHeight = 0, angle = 0;
};

// Projects what a view shows into page coordinates (points of the view's rectangle).
class PdfSink : public Sink {
public:
    PdfSink(const Camera& cam, double ox, double oy, double scale, int mode)
        : m_cam(cam)
        , m_ox(ox)
        , m_oy(oy)
        , m_scale(scale)
        , m_mode(mode) {}

    std::vector<Prim> prims;
    bool overflow = false;

    bool needsFaces() const override { return m_mode >= 2; }
    bool needsEdges() const override { return m_mode <= 2 || m_mode >= 5; }

    void mesh(const Attr& a, const KvGeMatrix3d& m, const MeshView& v) override {
        project(m, v.pos, v.vertexCount);
        if (m_mode >= 2) {
            const double light[3] = {-0.3, 0.45, 0.84};
            for (uint32_t t = 0; t < v.triangleCount && room(); ++t) {
                const uint32_t* i = v.tris + 3 * t;
                if (i[0] >= v.vertexCount || i[1] >= v.vertexCount || i[2] >= v.vertexCount ||
                    !m_ok[i[0]] || !m_ok[i[1]] || !m_ok[i[2]])
                    continue;
                Prim p;
                p.kind = 0;
                p.depth = (m_z[i[0]] + m_z[i[1]] + m_z[i[2]]) / 3;
                for (int k = 0; k < 3; ++k)
                    p.p[k] = m_pt[i[k]];
                uint32_t c = v.triColors ? v.triColors[t] : a.color;
                if (m_mode == 2) {
                    c = m_background;
                } else if (a.lit) {
                    double n[3];
                    normalOf(i, n);
                    double f =
                        0.3 + 0.7 * std::fabs(n[0] * light[0] + n[1] * light[1] + n[2] * light[2]);
                    c = scale(c, f);
                }
                p.color = c;
                p.opacity = a.opacity;
                p.width = 0;
                prims.push_back(p);
            }
        }
        if (v.edges && (m_mode <= 2 || m_mode >= 5)) {
            uint32_t c = m_mode >= 5 ? scale(a.color, 0.45) : a.color;
            segments(v.edges, v.edgeCount, v.vertexCount, c, a);
        }
    }
    void lines(const Attr& a, const KvGeMatrix3d& m, const float* pos, uint32_t n,
               const uint32_t* idx, uint32_t segs) override {
        project(m, pos, n);
        segments(idx, segs, n, a.color, a);
    }
    void points(const Attr& a, const KvGeMatrix3d& m, const float* pos, uint32_t n,
                const uint32_t* colors, float size) override {
        project(m, pos, n);
        // Clouds are thinned to keep the file reasonable.
        const uint32_t step = n > 200000 ? n / 200000 + 1 : 1;
        for (uint32_t i = 0; i < n && room(); i += step) {
            if (!m_ok[i])
                continue;
            Prim p;
            p.kind = 2;
            p.depth = m_z[i];
            p.p[0] = m_pt[i];
            p.color = colors ? colors[i] : a.color;
            p.opacity = a.opacity;
            p.width = std::max(size, 1.0f);
            prims.push_back(p);
        }
    }
    void text(const Attr& a, const KvGeMatrix3d& m, const TextRun& run) override {
        float pts[9];
        for (int k = 0; k < 3; ++k) {
            pts[k] = float(run.origin[k]);
            pts[3 + k] = float(run.origin[k] + run.xDir[k] * run.height);
            pts[6 + k] = float(run.origin[k] + run.yDir[k] * run.height);
        }
        project(m, pts, 3);
        if (!m_ok[0] || !m_ok[1] || !m_ok[2] || !room())
            return;
        Prim p;
        p.kind = 3;
        p.depth = m_z[0];
        p.p[0] = m_pt[0];
        const Pt dx{m_pt[1].x - m_pt[0].x, m_pt[1].y - m_pt[0].y};
        const Pt dy{m_pt[2].x - m_pt[0].x, m_pt[2].y - m_pt[0].y};
        p.textHeight = std::hypot(dy.x, dy.y);
        p.angle = std::atan2(dx.y, dx.x) * 180.0 / M_PI;
        p.text = run.text;
        p.color = a.color;
        p.opacity = a.opacity;
        p.width = float(run.widthFactor);
        prims.push_back(p);
    }
    void image(const Attr& a, const KvGeMatrix3d& m, const ImageQuad& q) override {
        float quad[12];
        q.corners(quad);
        lines(a, m, quad, 4, kQuadOutline, 4);
    }

    uint32_t m_background = 0xFFFFFFFFu;

private:
    bool room() {
        if (prims.size() >= kMaxPrimitives) {
            overflow = true;
            return false;
        }
        return true;
    }
    static uint32_t scale(uint32_t c, double f) {
        auto ch = [&](int sh) {
            return uint32_t(std::clamp(double((c >> sh) & 0xFF) * f + 0.5, 0.0, 255.0)) << sh;
        };
        return ch(0) | ch(8) | ch(16) | 0xFF000000u;
    }
    void normalOf(const uint32_t* i, double n[3]) const {
        const double* a = &m_eye[3 * i[0]];
        const double* b = &m_eye[3 * i[1]];
        const double* c = &m_eye[3 * i[2]];
        double u[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
        double v[3] = {c[0] - a[0], c[1] - a[1], c[2] - a[2]};
        n[0] = u[1] * v[2] - u[2] * v[1];
        n[1] = u[2] * v[0] - u[0] * v[2];
        n[2] = u[0] * v[1] - u[1] * v[0];
        double l = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
        if (l > 0)
            n[0] /= l, n[1] /= l, n[2] /= l;
    }
    void segments(const uint32_t* idx, uint32_t segs, uint32_t n, uint32_t color, const Attr& a) {
        for (uint32_t s = 0; s < segs && room(); ++s) {
            uint32_t p0 = idx[2 * s], p1 = idx[2 * s + 1];
            if (p0 >= n || p1 >= n || !m_ok[p0] || !m_ok[p1])
                continue;
            Prim p;
            p.kind = 1;
            // Slightly in front, so that edges win over the faces they bound.
            p.depth = std::min(m_z[p0], m_z[p1]) - 1e-4;
            p.p[0] = m_pt[p0];
            p.p[1] = m_pt[p1];
            p.color = color;
            p.opacity = a.opacity;
            p.width = a.lineWidth;
            prims.push_back(p);
        }
    }
    void project(const KvGeMatrix3d& m, const float* pos, uint32_t n) {
        const KvGeMatrix3d clip = m_cam.worldToClip * m;
        const KvGeMatrix3d eye = m_cam.worldToEye * m;
        m_pt.resize(n);
        m_z.resize(n);
        m_ok.assign(n, 0);
        m_eye.resize(size_t(n) * 3);
        for (uint32_t i = 0; i < n; ++i) {
            double p[3] = {pos[3 * i], pos[3 * i + 1], pos[3 * i + 2]};
            double c[4], e[4];
            applyHomogeneous(clip, p, c);
            applyHomogeneous(eye, p, e);
            m_eye[3 * i] = e[0], m_eye[3 * i + 1] = e[1], m_eye[3 * i + 2] = e[2];
            if (!(c[3] > 0) || std::fabs(c[2]) > c[3] * 1.0001)
                continue;
            double x = (c[0] / c[3] * 0.5 + 0.5) * m_cam.width;
            double y = (0.5 - c[1] / c[3] * 0.5) * m_cam.height;
            if (!std::isfinite(x) || !std::isfinite(y) || std::fabs(x) > 1e6 || std::fabs(y) > 1e6)
                continue;
            m_pt[i] = Pt{m_ox + x * m_scale, m_oy + y * m_scale};
            m_z[i] = c[2] / c[3];
            m_ok[i] = 1;
        }
    }

    const Camera& m_cam;
    double m_ox, m_oy, m_scale;
    int m_mode;
    std::vector<Pt> m_pt;
    std::vector<double> m_z;
    std::vector<double> m_eye;
    std::vector<uint8_t> m_ok;
};

// Draws one view into the page rectangle (points) of the canvas.
bool drawViewOnPage(LmQt::PdfCanvas& canvas, const KvLmGsViewPtr& view, const Rect& area,
                    bool zoomToExtents, uint32_t background) {
    // One device unit per point of the page area; the camera fits the view's aspect.
    const int w = std::max(1, int(std::lround(area.w)));
    const int h = std::max(1, int(std::lround(area.h)));
    KvLmViewCamera cam = view->getCamera();
    KvGeExtents3d ext;
    const bool hasExt = view->getModelsExtents(ext) == 0 && ext.isValidExtents();
    if (zoomToExtents && hasExt) {
        Camera probe;
        probe.setup(cam, w, h, &ext);
        // Fit the field to the extents seen from the camera.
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
    }
    Camera c;
    c.setup(cam, w, h, hasExt ? &ext : nullptr);
    PdfSink sink(c, area.x, area.y, area.w / w, drawingMode(view));
    sink.m_background = background | 0xFF000000u;
    Walk walk;
    walk.view = view;
    walk.viewId = view->getId();
    walk.sceneSize = sceneSizeOf(view);
    walk.defaultColor = defaultColorOver(background);
    walkView(walk, sink);
    std::stable_sort(sink.prims.begin(), sink.prims.end(),
                     [](const Prim& a, const Prim& b) { return a.depth > b.depth; });
    canvas.save();
    canvas.clipRect(area.x, area.y, area.w, area.h);
    const bool fonts = canvas.fontsUsable();
    for (const Prim& p : sink.prims) {
        switch (p.kind) {
        case 0: {
            const double xy[6] = {p.p[0].x, p.p[0].y, p.p[1].x, p.p[1].y, p.p[2].x, p.p[2].y};
            canvas.triangle(xy, p.color, p.opacity);
            break;
        }
        case 1: {
            const double xy[4] = {p.p[0].x, p.p[0].y, p.p[1].x, p.p[1].y};
            canvas.line(xy, p.color, p.opacity, p.width);
            break;
        }
        case 2:
            canvas.square(p.p[0].x, p.p[0].y, p.width, p.color, p.opacity);
            break;
        case 3:
            if (fonts && p.textHeight > 0.2)
                canvas.text(p.p[0].x, p.p[0].y, p.angle, p.width,
                            std::max(1, int(std::lround(p.textHeight * 1.4))), p.color, p.opacity,
                            p.text);
            break;
        }
    }
    canvas.restore();
    return !sink.overflow;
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
void drawDevicePage(LmQt::PdfCanvas& canvas, const KvLmGsDevicePtr& dev, const Rect& page,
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
    for (int32_t v = 0; v < dev->numViews(); ++v) {
        KvLmGsViewPtr view = dev->viewAt(v).openObject();
        if (view.isNull())
            continue;
        KvGePoint2d ll, ur;
        view->getViewport(ll, ur);
        const Rect va{area.x + std::clamp(std::min(ll.x, ur.x), 0.0, 1.0) * area.w,
                      area.y + (1.0 - std::clamp(std::max(ll.y, ur.y), 0.0, 1.0)) * area.h,
                      std::fabs(ur.x - ll.x) * area.w, std::fabs(ur.y - ll.y) * area.h};
        if (va.w < 1 || va.h < 1)
            continue;
        drawViewOnPage(canvas, view, va, params.getZoomToExtents(), bg);
    }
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
        if (!dev.isNull())
            drawDevicePage(canvas, dev, Rect{0, 0, w, h}, m_params);
    }

private:
    const std::vector<KvLmGsDeviceId>& m_devices;
    const KvLmPdfExportParams& m_params;
};

} // namespace

int32_t KvLmPdfExporter::exportDatabase(const KvLmDatabaseId& database,
                                        const KvLmPdfExportParams& params) {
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
    DevicePages pages(devices, params);
    return f->writePdf(std::u16string(path.c_str(), size_t(path.length())), pages);
}
