// LM_OrreryQt.qpx: the toolkit's Qt part: glyph masks and labels from Qt's font rasteriser, PNG
// files and PDF pages. The toolkit loads it on first use and calls it through LmQt::Functions.
#include "LmQt.h"

#include <LM_Orrery/KvLmError.h>

#include <BK_Root/KvRxModule.h>

#include <QFile>
#include <QFont>
#include <QFontMetrics>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QImage>
#include <QPageSize>
#include <QPainter>
#include <QPainterPath>
#include <QPdfWriter>
#include <QThread>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

#include <dlfcn.h>

namespace {

QString qs(const std::u16string& s) {
    return QString::fromUtf16(s.data(), int(s.size()));
}

bool guiExists() {
    QCoreApplication* app = QCoreApplication::instance();
    return app && qobject_cast<QGuiApplication*>(app);
}

bool textAvailable() {
    // Fonts may be used from the GUI thread only when a QGuiApplication exists.
    return guiExists() && QThread::currentThread() == QCoreApplication::instance()->thread();
}

bool guiNotOnX11() {
    return guiExists() && QGuiApplication::platformName() != QLatin1String("xcb");
}

void rasterText(const std::u16string& text, const std::u16string& typeface, bool bold, bool italic,
                int pixelSize, LmQt::RasterText& out) {
    QFont font(typeface.empty() ? QStringLiteral("Sans Serif") : qs(typeface));
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    font.setItalic(italic);
    QFontMetricsF fm(font);
    const QString s = qs(text);
    const double w = std::min(fm.horizontalAdvance(s) + 2.0, 8192.0);
    const double h = fm.ascent() + fm.descent();
    QImage img(int(std::ceil(w)), int(std::ceil(h)), QImage::Format_RGBA8888);
    img.fill(Qt::transparent);
    {
        QPainter p(&img);
        p.setFont(font);
        p.setPen(Qt::white);
        p.drawText(QPointF(1.0, fm.ascent()), s);
    }
    out.width = img.width();
    out.height = img.height();
    out.ascent = fm.ascent();
    out.capHeight = fm.capHeight();
    out.rgba.resize(size_t(out.width) * out.height);
    for (int y = 0; y < img.height(); ++y) {
        const uint32_t* row = reinterpret_cast<const uint32_t*>(img.constScanLine(y));
        std::copy(row, row + img.width(), out.rgba.begin() + size_t(y) * out.width);
    }
}

void drawLabel(uint32_t* rgba, int width, int height, int x, int y, const std::u16string& text,
               uint32_t color) {
    QImage img(reinterpret_cast<uchar*>(rgba), width, height, width * 4, QImage::Format_RGBA8888);
    QPainter p(&img);
    QFont f(QStringLiteral("Sans Serif"));
    f.setPixelSize(13);
    p.setFont(f);
    p.setPen(QColor(color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF));
    QFontMetrics fm(f);
    p.drawText(x, y + fm.ascent(), qs(text));
}

QColor colorOf(uint32_t rgba, float opacity = 1.0f) {
    return QColor(int(rgba & 0xFF), int((rgba >> 8) & 0xFF), int((rgba >> 16) & 0xFF),
                  int(std::clamp(opacity, 0.0f, 1.0f) * 255.0f + 0.5f));
}

class PainterCanvas : public LmQt::PdfCanvas {
public:
    explicit PainterCanvas(QPainter& painter)
        : m_painter(painter)
        , m_fonts(guiExists()) {} // Qt 5.15 renders text on any thread (fontconfig)

    bool fontsUsable() const override { return m_fonts; }
    void save() override { m_painter.save(); }
    void restore() override { m_painter.restore(); }
    void clipRect(double x, double y, double w, double h) override {
        m_painter.setClipRect(QRectF(x, y, w, h));
    }
    void fillRect(double x, double y, double w, double h, uint32_t rgba) override {
        m_painter.fillRect(QRectF(x, y, w, h), colorOf(rgba));
    }
    void triangles(const double* xy, int count, uint32_t rgba, float opacity) override {
        const QColor col = colorOf(rgba, opacity);
        QPainterPath path;
        path.setFillRule(Qt::WindingFill);
        for (int t = 0; t < count; ++t) {
            const double* c = xy + 6 * t;
            path.moveTo(QPointF(c[0], c[1]));
            path.lineTo(QPointF(c[2], c[3]));
            path.lineTo(QPointF(c[4], c[5]));
            path.closeSubpath();
        }
        // Translucent ones are not outlined: outlines would overlap and show darker.
        if (opacity >= 1.0f)
            m_painter.setPen(QPen(col, 0.25));
        else
            m_painter.setPen(Qt::NoPen);
        m_painter.setBrush(col);
        m_painter.drawPath(path);
    }
    void polygon(const double* xy, int n, uint32_t rgba, float opacity) override {
        if (n < 3)
            return;
        QPainterPath path;
        path.moveTo(QPointF(xy[0], xy[1]));
        for (int i = 1; i < n; ++i)
            path.lineTo(QPointF(xy[2 * i], xy[2 * i + 1]));
        path.closeSubpath();
        m_painter.setPen(Qt::NoPen);
        m_painter.setBrush(colorOf(rgba, opacity));
        m_painter.drawPath(path);
    }
    void line(const double* xy, uint32_t rgba, float opacity, double width) override {
        m_painter.setPen(
            QPen(colorOf(rgba, opacity), std::max(0.5, width * 0.75), Qt::SolidLine, Qt::RoundCap));
        m_painter.drawLine(QPointF(xy[0], xy[1]), QPointF(xy[2], xy[3]));
    }
    void image(double x, double y, double w, double h, const uint32_t* rgba, int iw, int ih,
               bool opaque) override {
        // In the form Qt's PDF writer takes as it is (0xAARRGGBB).
        QImage picture(iw, ih, opaque ? QImage::Format_RGB32 : QImage::Format_ARGB32);
        for (int y = 0; y < ih; ++y) {
            const uint32_t* src = rgba + size_t(y) * size_t(iw);
            auto* dst = reinterpret_cast<uint32_t*>(picture.scanLine(y));
            for (int x = 0; x < iw; ++x) {
                const uint32_t p = src[x];
                dst[x] = (p & 0xFF00FF00u) | ((p & 0xFFu) << 16) | ((p >> 16) & 0xFFu);
            }
        }
        m_painter.save();
        m_painter.setRenderHint(QPainter::LosslessImageRendering);
        m_painter.drawImage(QRectF(x, y, w, h), picture, QRectF(0, 0, iw, ih));
        m_painter.restore();
    }
    void square(double x, double y, double side, uint32_t rgba, float opacity) override {
        m_painter.setPen(Qt::NoPen);
        m_painter.setBrush(colorOf(rgba, opacity));
        m_painter.drawRect(QRectF(x - side * 0.375, y - side * 0.375, side * 0.75, side * 0.75));
    }
    void text(double x, double y, double angle, double xScale, int pixelSize, uint32_t rgba,
              float opacity, const std::u16string& text) override {
        m_painter.save();
        m_painter.translate(QPointF(x, y));
        m_painter.rotate(angle);
        m_painter.scale(xScale, 1.0);
        QFont f(QStringLiteral("Sans Serif"));
        f.setPixelSize(pixelSize);
        m_painter.setFont(f);
        m_painter.setPen(colorOf(rgba, opacity));
        m_painter.drawText(QPointF(0, 0), qs(text));
        m_painter.restore();
    }

private:
    QPainter& m_painter;
    const bool m_fonts;
};

QPageSize pageSizeOf(const LmQt::PdfPages& pages, size_t i) {
    double w = 0, h = 0;
    pages.pageSize(i, w, h);
    return QPageSize(QSizeF(w, h), QPageSize::Millimeter, QString(), QPageSize::ExactMatch);
}

// A PDF being written: its temporary file, Qt's writer and the painter. Qt compresses a page's
// content when the page ends (the next page or the end), which cannot be stopped and takes
// seconds for a page of millions of shapes: that step runs on a thread of its own while the
// writing thread waits and watches the stop, and a writing stopped meanwhile leaves the step
// to end there, the job (shared with the step) going with it.
struct PdfJob {
    explicit PdfJob(const QString& temp)
        : file(temp) {}
    QFile file;
    std::unique_ptr<QPdfWriter> writer;
    std::unique_ptr<QPainter> painter; // goes before the writer and the file
    std::mutex mutex;
    std::condition_variable ended;
    bool stepEnded = false;
    bool stepOk = false;
    bool abandoned = false;
};

enum class Written { kOk, kFailed, kAbandoned };

// Runs a page-ending step of the job on a thread of its own and waits for it. When the pages
// are stopped first, the temporary file is removed and the step left to end by itself: the
// caller then touches the job no more.
Written endPageStep(const std::shared_ptr<PdfJob>& job, bool (*step)(PdfJob&),
                    LmQt::PdfPages& pages) {
    {
        std::lock_guard<std::mutex> lock(job->mutex);
        job->stepEnded = false;
    }
    try {
        std::thread([job = std::shared_ptr<PdfJob>(job), step]() mutable {
            const bool ok = step(*job);
            std::unique_lock<std::mutex> lock(job->mutex);
            job->stepEnded = true;
            job->stepOk = ok;
            if (!job->abandoned) {
                job->ended.notify_all();
                return;
            }
            lock.unlock();
            job.reset();
            LmQt::abandonedWritings().fetch_sub(1);
        }).detach();
    } catch (const std::system_error&) {
        return step(*job) ? Written::kOk : Written::kFailed; // no thread to spare: waits
    }
    std::unique_lock<std::mutex> lock(job->mutex);
    while (!job->stepEnded) {
        if (pages.stopped()) {
            // The step writes on into the file's data, which goes once it has ended.
            job->abandoned = true;
            LmQt::abandonedWritings().fetch_add(1);
            QFile::remove(job->file.fileName());
            return Written::kAbandoned;
        }
        job->ended.wait_for(lock, std::chrono::milliseconds(10));
    }
    return job->stepOk ? Written::kOk : Written::kFailed;
}

// Writes the pages into the job's open file.
Written writePages(const std::shared_ptr<PdfJob>& job, LmQt::PdfPages& pages) {
    job->writer = std::make_unique<QPdfWriter>(&job->file);
    QPdfWriter& writer = *job->writer;
    writer.setResolution(72);
    writer.setCreator(QStringLiteral("Kestrel"));
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    writer.setPageSize(pageSizeOf(pages, 0));
    job->painter = std::make_unique<QPainter>();
    if (!job->painter->begin(&writer))
        return Written::kFailed;
    PainterCanvas canvas(*job->painter);
    for (size_t i = 0; i < pages.count(); ++i) {
        if (i > 0) {
            writer.setPageSize(pageSizeOf(pages, i));
            const Written next = endPageStep(
                job, [](PdfJob& j) { return j.writer->newPage(); }, pages);
            if (next != Written::kOk)
                return next;
        }
        pages.draw(i, canvas, writer.width(), writer.height());
        if (pages.stopped())
            break;
    }
    // A stopped writing ends its page in the same way (the page drawn so far is compressed).
    const Written end = endPageStep(
        job, [](PdfJob& j) { return j.painter->end(); }, pages);
    return end == Written::kOk && pages.stopped() ? Written::kFailed : end;
}

// Puts the written temporary file in the target's place; false (the temporary file removed)
// when that fails.
bool replaceTarget(const QString& temp, const QString& target) {
    if (QFile::exists(target) && !QFile::remove(target)) {
        QFile::remove(temp);
        return false;
    }
    if (!QFile::rename(temp, target)) {
        QFile::remove(temp);
        return false;
    }
    return true;
}

int32_t writePdf(const std::u16string& path, LmQt::PdfPages& pages) {
    // Write to a temporary file next to the target and rename it at the end.
    const QString target = qs(path);
    const QString temp = target + QStringLiteral(".part");
    auto job = std::make_shared<PdfJob>(temp);
    if (!job->file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return KvLmResult::kCantOpenFile;
    const Written written = writePages(job, pages);
    if (written == Written::kAbandoned)
        return KvLmResult::kAborted;
    job->painter.reset();
    job->writer.reset();
    QFile& file = job->file;
    bool ok = written == Written::kOk;
    ok = ok && file.error() == QFileDevice::NoError && file.flush();
    file.close();
    if (!ok || file.size() == 0) {
        QFile::remove(temp);
        return KvLmResult::kWriteError;
    }
    return replaceTarget(temp, target) ? KvLmResult::kOk : KvLmResult::kWriteError;
}

void* startOffscreenGui() {
    if (QCoreApplication::instance())
        return nullptr;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char arg0[] = "kestrel";
    static char* argv[] = {arg0, nullptr};
    return new QGuiApplication(argc, argv);
}

void endOffscreenGui(void* app) {
    delete static_cast<QGuiApplication*>(app);
}

bool postToGui(void (*fn)(void*), void* arg, void (*drop)(void*)) {
    // The call is owned by the queued event: an event discarded unrun (the application ending
    // first) drops the argument as its last copy goes.
    struct Call {
        Call(void (*f)(void*), void* a, void (*d)(void*))
            : fn(f)
            , arg(a)
            , drop(d) {}
        Call(const Call&) = delete;
        Call& operator=(const Call&) = delete;
        void (*fn)(void*);
        void* arg;
        void (*drop)(void*);
        bool ran = false;
        ~Call() {
            if (!ran && drop)
                drop(arg);
        }
    };
    auto call = std::make_shared<Call>(fn, arg, drop);
    QCoreApplication* app = QCoreApplication::instance();
    if (!app)
        return false;
    return QMetaObject::invokeMethod(
        app,
        [call] {
            call->ran = true;
            call->fn(call->arg);
        },
        Qt::QueuedConnection);
}

const LmQt::Functions s_functions = {textAvailable,     guiExists,       guiNotOnX11,
                                     rasterText,        drawLabel,       writePdf,
                                     startOffscreenGui, endOffscreenGui, postToGui};

// Qt keeps what the module handed it until its application ends: the font cache's keys hold
// the family names, whose text is this module's constant data. The module is therefore never
// unmapped once loaded, so that unloading it (the platform unloads every module at shutdown,
// while the application still lives) leaves Qt no dangling pointer.
void stayMapped() {
    Dl_info info;
    if (!::dladdr(reinterpret_cast<const void*>(&s_functions), &info) || !info.dli_fname)
        return;
    if (void* self = ::dlopen(info.dli_fname, RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE))
        ::dlclose(self);
}

class LmQtModule : public KvRxModule {
public:
    void initApp() override {
        stayMapped();
        LmQt::registerFunctions(&s_functions);
    }
    void uninitApp() override { LmQt::registerFunctions(nullptr); }
};

} // namespace

KV_RX_DEFINE_MODULE(LmQtModule)
