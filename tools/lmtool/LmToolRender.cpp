// lmtool commands that draw: render to PNG, export to PDF, and the demonstration scene.
#include "LmToolCommands.h"

#include <LM_Orrery/KvLmGsRenderer.h>
#include <LM_Orrery/KvLmOffscreenGui.h>
#include <LM_Orrery/KvLmPdfExporter.h>
#include <LM_Orrery/LM_Orrery.h>

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <numbers>
#include <vector>

namespace LmTool {

namespace {

KvString kv(const std::string& s) {
    return KvString::fromUtf8(s);
}

// The device to draw: the active one, else the first.
KvLmGsDeviceId deviceOf(const KvLmDatabasePtr& db) {
    KvLmGsDeviceIterator it = db->getDevicesIterator();
    KvLmGsDeviceId first;
    for (; !it.done(); it.step()) {
        KvLmGsDevicePtr d = it.current().openObject();
        // A device that does not open can be neither the active one nor the fallback.
        if (d.isNull())
            continue;
        if (first.isNull())
            first = it.current();
        if (d->isActive())
            return it.current();
    }
    // Reached when no device is active: gives the first one that opened, or a null id if there was
    // none. Callers notice the latter when they open it.
    return first;
}

// Returns the exit code 1, so a caller can report and leave with a single return statement.
int fail(std::FILE* log, const char* what, int32_t code) {
    std::fprintf(log, "lmtool: %s (%d: %s)\n", what, code,
                 kvLmGetResultCodeDescription(code).toUtf8().c_str());
    return 1;
}

// Fonts need Qt's GUI object; the tool never shows a window. Null (with the reason told) when
// the toolkit's Qt module is missing.
std::unique_ptr<KvLmOffscreenGui> guiApp(std::FILE* log) {
    // The caller has to keep the object for as long as it draws; render and pdf hold it in app
    // until they return.
    auto gui = std::make_unique<KvLmOffscreenGui>();
    if (gui->ok())
        return gui;
    std::fprintf(log, "lmtool: %s\n", gui->error().toUtf8().c_str());
    return nullptr;
}

// Off by default, so render returns to its caller like the other commands.
bool s_endProcessAfterPicture = false;

} // namespace

void setEndProcessAfterPicture(bool end) {
    s_endProcessAfterPicture = end;
}

int render(const std::string& in, const std::string& out, int width, int height, int mode,
           std::FILE* log) {
    // The file first: one that cannot be read fails before Qt starts (and says nothing else).
    KvLmDatabaseId id = openScene(in, log);
    // The null test also covers a failed openScene, which has printed the reason already, so
    // nothing more is said here.
    KvLmDatabasePtr db = id.openObject(1);
    if (db.isNull())
        return 1;
    auto app = guiApp(log);
    if (!app)
        return 1;
    KvLmGsDeviceId device = deviceOf(db);
    KvLmGsDevicePtr dev = device.openObject(1);
    if (dev.isNull() || dev->getActiveView().isNull())
        return fail(log, "the scene has no device with a view", KvLmResult::kNotFound);
    KvLmGsViewId viewId = dev->getActiveView();
    // A negative mode leaves the view as the scene has it. The change is made in the opened
    // database only; the input file is not written.
    if (mode >= 0)
        viewId.openObject(1)->setRenderMode(mode);
    KvLmGsImage img;
    int32_t rc = KvLmGsRenderer::renderView(viewId, width, height, img);
    if (rc != 0)
        return fail(log, "cannot draw the view", rc);
    rc = img.savePng(kv(out));
    // Only a picture that was written takes this way out. A failed one goes on to the normal
    // removal and message.
    if (rc == 0 && s_endProcessAfterPicture) {
        // Written and checked: the scene, its caches and the frame go with the process.
        const bool flushed = std::fflush(stdout) == 0 && std::fflush(log) == 0;
        // _Exit runs no destructors or exit handlers, and flushing stdio is not guaranteed, hence
        // the two flushes before it. If either fails the exit code is 1. Control does not get back
        // to run, so kvLmUninitialize is skipped on this path.
        std::_Exit(flushed ? 0 : 1);
    }
    kvLmGetFactory().removeDatabase(id);
    if (rc != 0)
        return fail(log, "cannot write the picture", rc);
    return 0;
}

int pdf(const std::string& in, const std::string& out, int mode, std::FILE* log) {
    KvLmDatabaseId id = openScene(in, log);
    KvLmDatabasePtr db = id.openObject(1);
    if (db.isNull())
        return 1;
    auto app = guiApp(log);
    if (!app)
        return 1;
    // The device is looked up only to set a mode, so without one a scene that has no device still
    // reaches the exporter.
    if (mode >= 0) {
        KvLmGsDevicePtr dev = deviceOf(db).openObject(1);
        if (dev.isNull() || dev->getActiveView().isNull())
            return fail(log, "the scene has no device with a view", KvLmResult::kNotFound);
        dev->getActiveView().openObject(1)->setRenderMode(mode);
    }
    KvLmPdfExportParams params;
    params.setFilePath(kv(out));
    int32_t rc = KvLmPdfExporter::exportDatabase(id, params);
    // Fetched before removeDatabase so that the detail still belongs to the export and not to a
    // later toolkit call.
    const KvString detail = kvLmGetLastResultDetail();
    kvLmGetFactory().removeDatabase(id);
    if (rc != 0) {
        if (!detail.isEmpty())
            std::fprintf(log, "lmtool: %s\n", detail.toUtf8().c_str());
        return fail(log, "cannot export to PDF", rc);
    }
    return 0;
}

int demo(const std::string& out, std::FILE* log) {
    KvLmFactoryId f = kvLmGetFactory();
    KvLmDatabaseId id = f.createDatabase();
    KvLmDatabasePtr db = id.openObject(1);
    if (db.isNull())
        return fail(log, "cannot create a database", KvLmResult::kNullInterface);
    KvLmModelId model = db->createModel(u"Model");
    KvLmModelPtr m = model.openObject(1);
    // Appends a coloured entity to the model and hands it back for its geometry. It captures m by
    // reference, so it is usable only inside demo.
    auto entity = [&](const char16_t* name, uint8_t r, uint8_t g, uint8_t b) {
        KvLmEntityPtr e = m->appendEntity(name).openObject(1);
        e->setColor(KvLmColorDef(r, g, b));
        return e;
    };
    const KvGeVector3d z(0, 0, 1), x(1, 0, 0);
    entity(u"Red box", 220, 40, 30)->appendBox(KvGePoint3d(0, 0, 1), 2, 2, 2, z, x);
    entity(u"Blue box", 40, 90, 220)->appendBox(KvGePoint3d(3, 0.5, 0.75), 1.5, 3, 1.5, z, x);
    entity(u"Green box", 40, 170, 70)->appendBox(KvGePoint3d(-1, 3.5, 0.5), 4, 1, 1, z, x);
    entity(u"Sphere", 230, 190, 40)->appendSphere(KvGePoint3d(1.5, 3.5, 2.2), 1.2, z, x);
    KvLmEntityPtr line = entity(u"Polyline", 20, 20, 20);
    std::vector<KvGePoint3d> path;
    for (int i = 0; i <= 60; ++i) {
        // 61 points, both ends included: t goes from 0 to a full turn, so the sine makes three
        // waves while x runs from -3 to 5 and y stays between -3.1 and -1.9.
        double t = i / 60.0 * 2 * std::numbers::pi;
        path.emplace_back(-3 + 8 * i / 60.0, -2.5 + 0.6 * std::sin(3 * t), 0.02);
    }
    line->appendPolyline(int32_t(path.size()), path.data());
    line->setLineWeight(KvLmLineWeightDef(2));
    entity(u"Label", 10, 10, 10)
        ->appendText(KvGePoint3d(-3, -4, 0), u"Kestrel scene toolkit", 0.6, KvLmTextStyleId());
    KvLmEntityPtr cloud = entity(u"Cloud", 120, 60, 160);
    std::vector<KvGePoint3d> pts;
    std::vector<uint32_t> colors;
    for (int i = 0; i < 4000; ++i) {
        // A fixed turn per point and a radius growing with the square root of the index spread the
        // points about evenly over a disc around (5.5, 3.5). The last one, i = 3999, lies about
        // 3.16 from the centre. Heights cycle through 50 steps from 0 to 0.98.
        double a = i * 2.39996, r = 0.05 * std::sqrt(double(i));
        pts.emplace_back(5.5 + r * std::cos(a), 3.5 + r * std::sin(a), 0.02 * (i % 50));
        // Red sits in the low byte, the order in which printPoint unpacks it. Red runs from 80 to
        // 249, green is 60 and blue runs from 200 down to 51, so each fits its byte and no shift
        // spills into the next.
        colors.push_back(uint32_t(80 + i % 170) | uint32_t(60) << 8 |
                         uint32_t(200 - i % 150) << 16);
    }
    // One colour per point: the count is passed once, so both vectors must have the same length.
    cloud->appendPointCloud(int32_t(pts.size()), pts.data(), colors.data());
    KvLmGsDeviceId device = db->createDevice(u"Window_1");
    KvLmGsDevicePtr dev = device.openObject(1);
    dev->setBackgroundColor(0x00FFFFFF);
    KvLmGsViewId view = dev->createView(u"View_1");
    dev->addView(view);
    // render draws the active view of the active device, so both are set here.
    dev->setActiveView(view);
    dev->setActive();
    KvLmGsViewPtr v = view.openObject(1);
    v->addModel(model);
    v->setView(KvGePoint3d(-9, -13, 11), KvGePoint3d(1.5, 0.5, 0.5), KvGeVector3d(0, 0, 1), 14,
               10.5, 0);
    v->setRenderMode(4);
    int32_t rc = db->writeFile(kv(out));
    // Removed before rc is checked, so a failed write releases the scene as well.
    f.removeDatabase(id);
    if (rc != 0)
        return fail(log, "cannot write the scene stream", rc);
    return 0;
}

} // namespace LmTool
