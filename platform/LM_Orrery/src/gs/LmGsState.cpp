// Per-device and per-view state of the renderer, and presenting frames to X11 windows.
#include "LmGsState.h"

#include "LmQt.h"

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <vector>

namespace LmGs {

State& State::instance() {
    static State s;
    return s;
}

std::vector<HighlightRecord> highlightsOf(const KvLmGsViewId& view) {
    State& s = State::instance();
    std::lock_guard<std::mutex> lock(s.mutex());
    ViewState* v = s.findView(view.serial());
    return v ? v->highlights : std::vector<HighlightRecord>();
}

namespace {

// One connection for the process, opened on first use.
struct X11 {
    xcb_connection_t* conn = nullptr;
    bool tried = false;
    std::mutex mutex;
    ~X11() {
        if (conn)
            xcb_disconnect(conn);
    }
};

X11& x11() {
    static X11 s;
    return s;
}

} // namespace

bool presentToX11Window(int64_t window, const KvLmGsImage& frame) {
    if (window == 0 || frame.isNull())
        return false;
    // Under Qt, only windows of the xcb platform are X windows.
    if (LmQt::guiLibraryLoaded()) {
        const LmQt::Functions* f = LmQt::functions();
        if (!f || f->guiNotOnX11())
            return false;
    }
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display)
        return false;
    X11& x = x11();
    std::lock_guard<std::mutex> lock(x.mutex);
    if (!x.conn) {
        if (x.tried)
            return false;
        x.tried = true;
        xcb_connection_t* c = xcb_connect(nullptr, nullptr);
        if (!c || xcb_connection_has_error(c)) {
            if (c)
                xcb_disconnect(c);
            return false;
        }
        x.conn = c;
    }
    xcb_connection_t* c = x.conn;
    const xcb_window_t win = xcb_window_t(window);
    xcb_get_geometry_cookie_t gc = xcb_get_geometry(c, win);
    xcb_get_geometry_reply_t* geo = xcb_get_geometry_reply(c, gc, nullptr);
    if (!geo)
        return false;
    const uint8_t depth = geo->depth;
    free(geo);
    if (depth != 24 && depth != 32)
        return false;
    xcb_gcontext_t gctx = xcb_generate_id(c);
    xcb_create_gc(c, gctx, win, 0, nullptr);
    // X wants B, G, R, X per pixel on little-endian servers; send bands of rows that stay well
    // under the request size limit.
    const int w = frame.width(), h = frame.height();
    const uint32_t maxBytes = std::max<uint32_t>(xcb_get_maximum_request_length(c) * 4, 65536u);
    const int rowsPerBand = std::max(1, int((maxBytes - 64) / (uint32_t(w) * 4)));
    std::vector<uint32_t> band;
    for (int y0 = 0; y0 < h; y0 += rowsPerBand) {
        int rows = std::min(rowsPerBand, h - y0);
        band.resize(size_t(w) * rows);
        const uint32_t* src = frame.bits() + size_t(y0) * w;
        for (size_t i = 0; i < band.size(); ++i) {
            uint32_t p = src[i];
            band[i] = ((p & 0xFF) << 16) | (p & 0xFF00) | ((p >> 16) & 0xFF) | 0xFF000000u;
        }
        xcb_put_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, win, gctx, uint16_t(w), uint16_t(rows), 0,
                      int16_t(y0), 0, depth, uint32_t(band.size() * 4),
                      reinterpret_cast<const uint8_t*>(band.data()));
    }
    xcb_free_gc(c, gctx);
    xcb_flush(c);
    return !xcb_connection_has_error(c);
}

} // namespace LmGs
