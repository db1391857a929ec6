// kvpages: the pages of a file's scene objects as text.
#include "KvPages.h"
#include "KvPagesProps.h"

#include "KvPagesEntity.h"
#include "KvPagesShellToolkit.h"
#include "LmToolCommands.h"

#include <ViewerProperties/KvLmUIOrreryObjectProperties.h>
#include <ViewerProperties/KvLmUIPageText.h>

#include <ViewerBrowsers/KvLmUIDatabaseInfo.h>
#include <ViewerOptions/KvLmUISettingsRecords.h>
#include <ViewerShellBase/AppearanceParams.h>
#include <ViewerShellBase/KvLmUIHelpers.h>
#include <ViewerViewport/KvLmUIBaseView.h>

#include <LM_Orrery/LM_Orrery.h>

#include <QElapsedTimer>
#include <QFileInfo>

#include <algorithm>
#include <functional>
#include <memory>

namespace KvPages {

const std::vector<std::string>& kinds() {
    static const std::vector<std::string> k = {
        "database",  "device",     "view",   "model",    "block",  "layer",    "linetype",
        "textstyle", "background", "raster", "material", "folder", "selection"};
    return k;
}

std::unique_ptr<KvLmUIBaseView> openView(KvLmDatabaseId db, const KvLmUIDatabaseInfo& info,
                                         int width, int height) {
    KvLmGsDeviceId device;
    KvLmModelId model;
    {
        KvLmDatabasePtr d = db.openObject(0);
        KvLmGsDeviceIterator it = d->getDevicesIterator();
        device = it.done() ? KvLmGsDeviceId() : it.current();
        KvLmModelIterator m = d->getModelsIterator();
        model = m.done() ? KvLmModelId() : m.current();
    }
    if (device.isNull())
        return nullptr;
    PerformanceParams performance;
    GridParams grid;
    AppearanceParams appearance;
    GeneralParams general;
    initPerformanceParams(performance);
    initGridParams(grid);
    initAppearanceParams(appearance);
    initGeneralParams(general);
    auto view = std::make_unique<KvLmUIBaseView>(info, model, device, performance, grid, appearance,
                                                 general, KvString(u"Kestrel Viewer"), nullptr);
    view->resize(width, height);
    return view;
}

namespace {

using Panel = KvLmUIOrreryObjectProperties;

void usage(std::FILE* err) {
    std::fprintf(err, "usage: kvpages FILE [KIND] [--editable]\n"
                      "       kvpages FILE collide [options] (kvpages FILE collide --help)\n"
                      "       kvpages --demo props | --ifc FILE props [options]\n"
                      "       kvpages --help\n"
                      "  KIND: database device view model block layer linetype textstyle\n"
                      "        background raster material folder selection\n"
                      "        entity geometry face edge vertex [--entity NAME|#HANDLE|@N]\n"
                      "        [--geometry N] [--index N] [--repeat K]\n"
                      "        shelltoolkit [--entity NAME|#HANDLE|@N] [--geometry N] [--repair]\n"
                      "        [--triangulate] [--dump] [--crease TEXT] [--bad-only] [--accept]\n"
                      "        [--save OUT.lsf]\n");
}

std::string utf8(const QString& s) {
    return s.toUtf8().toStdString();
}

QString nameOf(const KvString& name, const KvLmLinkId& id) {
    const QString n = toQString(name);
    return n.isEmpty() ? QStringLiteral("#%1").arg(id.serial()) : n;
}

void printPage(Panel& panel, const std::string& kind, const QString& name, std::FILE* out) {
    std::fprintf(out, "page\t%s\t%s\n", kind.c_str(), utf8(name).c_str());
    for (const QString& row : KvLmUIPageText::pageRows(&panel))
        std::fprintf(out, "%s\n", utf8(row).c_str());
}

// Shows the page of every object an iterator yields.
template <class It>
void eachObject(It it, Panel& panel, int itemKind, const std::string& kind, std::FILE* out) {
    for (; !it.done(); it.step()) {
        const auto id = it.current();
        QString name = QStringLiteral("#%1").arg(id.serial());
        if (auto obj = id.openObject(0))
            name = nameOf(obj->getName(), id);
        panel.setKvLmObject(id, itemKind);
        printPage(panel, kind, name, out);
    }
}

template <class It>
int countOf(It it) {
    int n = 0;
    for (; !it.done(); it.step())
        ++n;
    return n;
}

// The pages of every object of one of the database's lists.
template <auto Iterator>
void eachOf(const KvLmDatabase& db, Panel& panel, int itemKind, const std::string& kind,
            std::FILE* out) {
    eachObject((db.*Iterator)(), panel, itemKind, kind, out);
}

// The kinds that are a page per object of a list, with the item kind of their pages.
struct List {
    const char* kind;
    int itemKind;
    void (*pages)(const KvLmDatabase&, Panel&, int, const std::string&, std::FILE*);
};
const List kLists[] = {
    {"device", KvBrowserItem::kDevice, &eachOf<&KvLmDatabase::getDevicesIterator>},
    {"model", KvBrowserItem::kModel, &eachOf<&KvLmDatabase::getModelsIterator>},
    {"block", KvBrowserItem::kBlock, &eachOf<&KvLmDatabase::getBlocksIterator>},
    {"layer", KvBrowserItem::kLayer, &eachOf<&KvLmDatabase::getLayersIterator>},
    {"linetype", KvBrowserItem::kLinetype, &eachOf<&KvLmDatabase::getLinetypesIterator>},
    {"textstyle", KvBrowserItem::kTextStyle, &eachOf<&KvLmDatabase::getTextStylesIterator>},
    {"background", KvBrowserItem::kBackground, &eachOf<&KvLmDatabase::getBackgroundsIterator>},
    {"raster", KvBrowserItem::kRasterImage, &eachOf<&KvLmDatabase::getRasterImagesIterator>},
    {"material", KvBrowserItem::kMaterial, &eachOf<&KvLmDatabase::getMaterialsIterator>},
};

void printKind(Panel& panel, const KvLmDatabaseId& dbId, const std::string& kind, std::FILE* out) {
    KvLmDatabasePtr db = dbId.openObject(0);
    if (!db)
        return;
    using namespace KvBrowserItem;
    if (kind == "database") {
        panel.setKvLmObject(dbId, kDatabase);
        printPage(panel, kind, nameOf(db->getName(), dbId), out);
    } else if (const auto* list = std::find_if(std::begin(kLists), std::end(kLists),
                                               [&](const List& l) { return kind == l.kind; });
               list != std::end(kLists)) {
        list->pages(*db, panel, list->itemKind, kind, out);
    } else if (kind == "view") {
        for (KvLmGsDeviceIterator d = db->getDevicesIterator(); !d.done(); d.step()) {
            KvLmGsDevicePtr dev = d.current().openObject(0);
            if (!dev)
                continue;
            for (int32_t i = 0; i < dev->numViews(); ++i) {
                const KvLmGsViewId v = dev->viewAt(i);
                KvLmGsViewPtr view = v.openObject(0);
                panel.setKvLmObject(v, kView);
                printPage(panel, kind,
                          view ? nameOf(view->getName(), v) : QStringLiteral("#%1").arg(v.serial()),
                          out);
            }
        }
    } else if (kind == "folder") {
        const struct {
            int kind;
            const char* name;
            int count;
        } folders[] = {
            {kDevicesFolder, "Devices", countOf(db->getDevicesIterator())},
            {kModelsFolder, "Models", countOf(db->getModelsIterator())},
            {kBlocksFolder, "Blocks", countOf(db->getBlocksIterator())},
            {kLinetypesFolder, "Linetypes", countOf(db->getLinetypesIterator())},
            {kTextStylesFolder, "Text styles", countOf(db->getTextStylesIterator())},
            {kRasterImagesFolder, "Raster images", countOf(db->getRasterImagesIterator())},
            {kLayersFolder, "Layers", countOf(db->getLayersIterator())},
            {kMaterialsFolder, "Materials", countOf(db->getMaterialsIterator())},
            {kBackgroundsFolder, "Backgrounds", countOf(db->getBackgroundsIterator())},
        };
        for (const auto& f : folders) {
            panel.setKvLmObject(f.count, f.kind);
            printPage(panel, kind, QLatin1String(f.name), out);
        }
    } else if (kind == "selection") {
        panel.setKvLmObject(KvLmSelectionSet::createObject(), kSelectionSet);
        printPage(panel, kind, QStringLiteral("Selection"), out);
    }
}

} // namespace

int run(const std::vector<std::string>& args, std::FILE* out, std::FILE* err) {
    if (!args.empty() && (args[0] == "--help" || args[0] == "-h")) {
        usage(out);
        return 0;
    }
    LmTool::setProgramName("kvpages");
    if (KvPagesProps::wants(args))
        return KvPagesProps::run(args, out, err);
    if (args.size() >= 2 && args[1] == "collide")
        return runCollide(args, out, err);
    std::string file, kind;
    bool editable = false;
    KvPagesEntity::Options entityOptions;
    KvPagesShellToolkit::Options toolkitOptions;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        int used = KvPagesEntity::takeOption(args, i, entityOptions, err);
        if (used == 0)
            used = KvPagesShellToolkit::takeOption(args, i, toolkitOptions, err);
        if (used < 0) {
            usage(err);
            return 2;
        }
        if (used > 0) {
            i += size_t(used) - 1;
        } else if (a == "--editable") {
            editable = true;
        } else if (!a.empty() && a[0] == '-') {
            usage(err); // an option no kind takes, never a file name
            return 2;
        } else if (file.empty()) {
            file = a;
        } else if (kind.empty()) {
            kind = a;
        } else {
            usage(err);
            return 2;
        }
    }
    if (file.empty() ||
        (!kind.empty() && std::find(kinds().begin(), kinds().end(), kind) == kinds().end() &&
         !KvPagesEntity::isKind(kind) && !KvPagesShellToolkit::isKind(kind))) {
        usage(err);
        return 2;
    }
    int rc = 0;
    kvLmInitialize();
    {
        QElapsedTimer timer;
        timer.start();
        const KvLmDatabaseId db = LmTool::openScene(file, err);
        if (db.isNull()) {
            kvLmUninitialize();
            return 1;
        }
        // The load record as the viewer fills it.
        KvLmUIDatabaseInfo info;
        const bool stream =
            QFileInfo(QString::fromStdString(file)).suffix().toLower() == QLatin1String("lsf");
        info.setSourceKind(stream ? KvViewerLoadKind::kStream : KvViewerLoadKind::kImport);
        info.setFileName(KvString::fromUtf8(file));
        if (stream)
            info.setLoadingTime(timer.elapsed());
        else
            info.setImportTime(timer.elapsed());
        std::unique_ptr<KvLmUIBaseView> view = openView(db, info, 320, 240);
        {
            Panel panel;
            panel.setReadOnlyForTest(!editable);
            panel.setRowsReadAsText(true);
            panel.setActiveView(view.get());
            panel.onDatabaseChanged(db, info.fileName());
            if (kind.empty())
                for (const std::string& k : kinds())
                    printKind(panel, db, k, out);
            else if (KvPagesEntity::isKind(kind))
                rc = KvPagesEntity::print(panel, db, kind, entityOptions, out, err);
            else if (KvPagesShellToolkit::isKind(kind))
                rc = KvPagesShellToolkit::run(panel, db, entityOptions, toolkitOptions, out, err);
            else
                printKind(panel, db, kind, out);
        }
        view.reset();
        kvLmGetFactory().removeDatabase(db);
    }
    kvLmUninitialize();
    return rc;
}

} // namespace KvPages
