// The toolkit's Qt part (fonts, PNG and PDF) lives in the module LM_OrreryQt.qpx, loaded on the
// first text, PNG or PDF use, so that programs which only read scenes do not load Qt.
#pragma once

#include <LM_Orrery/LM_OrreryExport.h>

#include <BK_Root/KvString.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace LmQt {

/// The name the module is loaded by.
inline constexpr char16_t kModuleName[] = u"LM_OrreryQt";

/// What PDF pages are drawn with (page coordinates in points, colours RGBA with an opacity).
class PdfCanvas {
public:
    virtual ~PdfCanvas() = default;
    virtual bool fontsUsable() const = 0;
    virtual void save() = 0;
    virtual void restore() = 0;
    virtual void clipRect(double x, double y, double w, double h) = 0;
    virtual void fillRect(double x, double y, double w, double h, uint32_t rgba) = 0;
    /// `count` triangles (three corners of x, y each) filled as one shape, so that viewers
    /// leave no hairline between them; opaque ones are outlined a little in their colour, which
    /// closes the gaps to their neighbours.
    virtual void triangles(const double* xy, int count, uint32_t rgba, float opacity) = 0;
    /// A filled polygon of n corners (x, y each), not outlined.
    virtual void polygon(const double* xy, int n, uint32_t rgba, float opacity) = 0;
    virtual void line(const double* xy, uint32_t rgba, float opacity, double width) = 0;
    /// A picture of iw x ih RGBA pixels (rows from the top) over the rectangle, its pixels kept
    /// exactly (no lossy compression); `opaque`: its alpha is left out.
    virtual void image(double x, double y, double w, double h, const uint32_t* rgba, int iw, int ih,
                       bool opaque) = 0;
    virtual void square(double x, double y, double side, uint32_t rgba, float opacity) = 0;
    /// Text whose baseline starts at x, y, turned by `angle` degrees, widened by `xScale`.
    virtual void text(double x, double y, double angle, double xScale, int pixelSize, uint32_t rgba,
                      float opacity, const std::u16string& text) = 0;
};

/// The pages of a PDF document: page i has the size wMm x hMm and is drawn by draw(i, ...) on a
/// canvas of w x h points.
class PdfPages {
public:
    virtual ~PdfPages() = default;
    virtual size_t count() const = 0;
    virtual void pageSize(size_t i, double& wMm, double& hMm) const = 0;
    virtual void draw(size_t i, PdfCanvas& canvas, double w, double h) = 0;
    /// Whether the writing is to stop (the file is then not kept).
    virtual bool stopped() const { return false; }
};

/// A glyph mask as the font rasteriser gives it.
struct RasterText {
    int width = 0, height = 0;
    std::vector<uint32_t> rgba;
    double ascent = 0, capHeight = 0;
};

/// The module's functions.
struct Functions {
    /// Whether fonts may be used on this thread (a QGuiApplication exists and this is its thread).
    bool (*textAvailable)();
    /// Whether a QGuiApplication exists (fonts in PDF pages may then be used on any thread).
    bool (*guiExists)();
    /// Whether a QGuiApplication runs on a platform whose windows are not X windows.
    bool (*guiNotOnX11)();
    void (*rasterText)(const std::u16string& text, const std::u16string& typeface, bool bold,
                       bool italic, int pixelSize, RasterText& out);
    void (*drawLabel)(uint32_t* rgba, int width, int height, int x, int y,
                      const std::u16string& text, uint32_t color);
    /// Writes the pages to the file (through a temporary file next to it); a KvLmResult code.
    int32_t (*writePdf)(const std::u16string& path, PdfPages& pages);
    /// Starts an offscreen QGuiApplication when there is no Qt application; null otherwise.
    void* (*startOffscreenGui)();
    void (*endOffscreenGui)(void* app);
    /// Has the application's thread call fn(arg) from its event loop (queued). When fn will
    /// not be called (there is no application: the result is false; or the application ends
    /// before its event loop takes the call), drop(arg) is called instead, so what arg holds
    /// is released either way.
    bool (*postToGui)(void (*fn)(void*), void* arg, void (*drop)(void*));
};

/// The module's functions, the module loaded on the first call; null when it cannot be loaded,
/// with the reason in `error` (and kvLmGetLastResultDetail).
const Functions* functions(KvString* error = nullptr);

/// Whether the process has Qt's GUI library loaded; without it there is no QGuiApplication and
/// the module need not be loaded to know that.
bool guiLibraryLoaded();

/// Called by the module when it starts and ends.
LM_ORRERY_EXPORT void registerFunctions(const Functions* functions);

/// The PDF writings left to end on their own threads (the module counts them): a stopped
/// writing whose page was being compressed by Qt, which cannot be stopped.
LM_ORRERY_EXPORT std::atomic<int>& abandonedWritings();

} // namespace LmQt
