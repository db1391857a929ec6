// Text for the renderer: glyph masks from Qt's font rasteriser (in the toolkit's Qt module).
#include "LmGsText.h"

#include "LmQt.h"

#include <BK_Root/KvMessageSink.h>

#include <map>
#include <mutex>

namespace LmGs {

namespace {
constexpr int kMaskHeight = 48;
constexpr size_t kCacheLimit = 512;

// The module's functions when fonts may be used here. Without Qt's GUI library in the process
// there is no QGuiApplication, and the module is not loaded.
const LmQt::Functions* fonts() {
    if (!LmQt::guiLibraryLoaded())
        return nullptr;
    KvString why;
    const LmQt::Functions* f = LmQt::functions(&why);
    if (!f) {
        static std::once_flag s_told;
        std::call_once(s_told, [&] {
            kvReportMessage(KvMessageLevel::kWarning, KvString(u"Text is not drawn: ") + why);
        });
        return nullptr;
    }
    return f->textAvailable() ? f : nullptr;
}
} // namespace

bool textAvailable() {
    return fonts() != nullptr;
}

TextMask textMask(const std::u16string& text, const std::u16string& typeface, bool bold,
                  bool italic) {
    const LmQt::Functions* f = text.empty() ? nullptr : fonts();
    if (!f)
        return TextMask();
    static std::mutex s_mutex;
    static std::map<std::u16string, TextMask> s_cache;
    std::u16string key = text + u'\x1f' + typeface + (bold ? u"b" : u"") + (italic ? u"i" : u"");
    std::lock_guard<std::mutex> lock(s_mutex);
    auto it = s_cache.find(key);
    if (it != s_cache.end())
        return it->second;
    LmQt::RasterText img;
    f->rasterText(text, typeface, bold, italic, kMaskHeight, img);
    // The mask spans ascent + descent; the run's height is the cap height of the glyphs.
    const double capH = std::max(img.capHeight, 1.0);
    auto tex = std::make_shared<KvLmRasterTexture>();
    tex->width = img.width;
    tex->height = img.height;
    tex->rgba = std::move(img.rgba);
    TextMask m;
    m.texture = tex;
    m.width = double(tex->width) / capH;
    m.height = double(tex->height) / capH;
    m.descent = (double(tex->height) - img.ascent) / capH;
    if (s_cache.size() >= kCacheLimit)
        s_cache.clear();
    s_cache.emplace(key, m);
    return m;
}

void drawLabel(uint32_t* rgba, int width, int height, int x, int y, const std::u16string& text,
               uint32_t color) {
    if (!rgba || width <= 0 || height <= 0)
        return;
    if (const LmQt::Functions* f = fonts())
        f->drawLabel(rgba, width, height, x, y, text, color);
}

} // namespace LmGs
