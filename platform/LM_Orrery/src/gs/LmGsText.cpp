// Text for the renderer: glyph masks from Qt's font rasteriser.
#include "LmGsText.h"

#include <QFont>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QThread>

#include <cmath>
#include <map>
#include <mutex>

namespace LmGs {

namespace {
constexpr int kMaskHeight = 48;
constexpr size_t kCacheLimit = 512;

QFont fontFor(const std::u16string& typeface, bool bold, bool italic) {
    QFont f(typeface.empty() ? QStringLiteral("Sans Serif")
                             : QString::fromUtf16(typeface.data(), int(typeface.size())));
    f.setPixelSize(kMaskHeight);
    f.setBold(bold);
    f.setItalic(italic);
    return f;
}
} // namespace

bool textAvailable() {
    // Fonts may be used from the GUI thread only when a QGuiApplication exists.
    QCoreApplication* app = QCoreApplication::instance();
    return app && qobject_cast<QGuiApplication*>(app) && QThread::currentThread() == app->thread();
}

TextMask textMask(const std::u16string& text, const std::u16string& typeface, bool bold,
                  bool italic) {
    if (text.empty() || !textAvailable())
        return TextMask();
    static std::mutex s_mutex;
    static std::map<std::u16string, TextMask> s_cache;
    std::u16string key = text + u'\x1f' + typeface + (bold ? u"b" : u"") + (italic ? u"i" : u"");
    std::lock_guard<std::mutex> lock(s_mutex);
    auto it = s_cache.find(key);
    if (it != s_cache.end())
        return it->second;
    QFont font = fontFor(typeface, bold, italic);
    QFontMetricsF fm(font);
    QString s = QString::fromUtf16(text.data(), int(text.size()));
    // The mask spans ascent + descent; the run's height is the cap height of the glyphs.
    const double w = std::min(fm.horizontalAdvance(s) + 2.0, 8192.0);
    const double h = fm.ascent() + fm.descent();
    const double capH = std::max(fm.capHeight(), 1.0);
    QImage img(int(std::ceil(w)), int(std::ceil(h)), QImage::Format_RGBA8888);
    img.fill(Qt::transparent);
    {
        QPainter p(&img);
        p.setFont(font);
        p.setPen(Qt::white);
        p.drawText(QPointF(1.0, fm.ascent()), s);
    }
    auto tex = std::make_shared<KvLmRasterTexture>();
    tex->width = img.width();
    tex->height = img.height();
    tex->rgba.resize(size_t(tex->width) * tex->height);
    for (int y = 0; y < img.height(); ++y) {
        const uint32_t* row = reinterpret_cast<const uint32_t*>(img.constScanLine(y));
        std::copy(row, row + img.width(), tex->rgba.begin() + size_t(y) * tex->width);
    }
    TextMask m;
    m.texture = tex;
    m.width = double(tex->width) / capH;
    m.height = double(tex->height) / capH;
    m.descent = (double(tex->height) - fm.ascent()) / capH;
    if (s_cache.size() >= kCacheLimit)
        s_cache.clear();
    s_cache.emplace(key, m);
    return m;
}

void drawLabel(uint32_t* rgba, int width, int height, int x, int y, const std::u16string& text,
               uint32_t color) {
    if (!textAvailable() || !rgba || width <= 0 || height <= 0)
        return;
    QImage img(reinterpret_cast<uchar*>(rgba), width, height, width * 4, QImage::Format_RGBA8888);
    QPainter p(&img);
    QFont f(QStringLiteral("Sans Serif"));
    f.setPixelSize(13);
    p.setFont(f);
    p.setPen(QColor(color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF));
    QFontMetrics fm(f);
    p.drawText(x, y + fm.ascent(), QString::fromUtf16(text.data(), int(text.size())));
}

} // namespace LmGs
