// lmtool commands over the scene toolkit's public interface.
#include "LmToolCommands.h"

#include <LM_Orrery/KvLmFactory.h>
#include <LM_Orrery/KvLmXyzColumns.h>
#include <LM_Orrery/LM_Orrery.h>

#include <BK_Root/KvMessageSink.h>

#include <cinttypes>
#include <cstdlib>
#include <cstring>
#include <map>

namespace LmTool {

namespace {

KvString toKv(const std::string& s) {
    return KvString::fromUtf8(s);
}

// The suffix after the last dot of the file name, or empty.
KvString suffixOf(const std::string& path) {
    // A dot in a directory name is no suffix: "scans.v2/part" gives empty because the dot comes
    // before the last slash, while "scans.v2/part.xyz" gives "xyz".
    const size_t dot = path.find_last_of('.');
    const size_t slash = path.find_last_of('/');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return KvString();
    return toKv(path.substr(dot + 1));
}

// The name the messages of openScene begin with.
std::string& programName() {
    // A function-local static is built on first use, so the name is there whichever caller comes
    // first. setProgramName writes through the returned reference.
    static std::string s_name = "lmtool";
    return s_name;
}

void printWarning(std::FILE* log, const std::string& path, const KvString& text) {
    std::fprintf(log, "%s: %s: warning: %s\n", programName().c_str(), path.c_str(),
                 text.toUtf8().c_str());
}

// "PROGRAM: PATH: TEXT (result N): DETAIL", the detail only when there is one.
void printFailure(std::FILE* log, const std::string& path, const KvLmError& e) {
    const KvString& detail = e.detail();
    // Without a detail both trailing strings are empty and the line ends after "(result N)", so
    // one format serves both cases. Temporaries behind the c_str pointers live until the end of
    // the full expression, which covers the call.
    std::fprintf(log, "%s: %s: %s (result %d)%s%s\n", programName().c_str(), path.c_str(),
                 kvLmGetResultCodeDescription(e.code()).toUtf8().c_str(), e.code(),
                 detail.isEmpty() ? "" : ": ", detail.toUtf8().c_str());
}

// The separator of .xyz files the command line gives (--separator C), or empty: the one the
// viewer's import form would pick.
std::string s_separator;

// Where the warnings of the import that runs go, and the file they are about.
std::FILE* s_warningLog = nullptr;
// Borrows the path string of the import in progress and does not copy it, so it must be null again
// before that string goes away; WarningsTo in import sees to that.
const std::string* s_warningPath = nullptr;

// The callback is handed the warning alone, so the stream and the path come from the two statics
// above. While they are null the warning is dropped.
void printImportWarning(KvLmFilerFeedbackForWarning& warning) {
    if (s_warningLog && s_warningPath)
        printWarning(s_warningLog, *s_warningPath, warning.getDisplayString());
}

// A scene stream is read, its failure and corrections printed to `log`.
KvLmDatabaseId read(const std::string& path, std::FILE* log) {
    int32_t result = 0;
    const KvLmDatabaseId id = kvLmGetFactory().readFile(toKv(path), false, false, &result);
    // The null id decides whether the read failed; result only supplies the code for the message.
    // The detail is fetched right after the read, while it still belongs to it.
    if (id.isNull())
        printFailure(log, path, KvLmError::withDetail(result, kvLmGetLastResultDetail()));
    // Warnings are printed for a failed read too, after its failure line.
    for (const KvString& w : kvLmGetLastResultWarnings())
        printWarning(log, path, w);
    return id;
}

// Every other file is imported with the parameters of its family as the toolkit's format
// table gives it, its warnings printed to `log`; a failure throws.
KvLmDatabaseId import(const std::string& path, const KvLmImportFormatRow* row, bool tree,
                      std::FILE* log) {
    const int32_t family = row ? row->family : -1;
    // All four parameter objects live on the stack until the import returns, and params points at
    // the chosen one. The common setters below reach it through the base class, so a new family
    // needs one object and one branch here; families without a branch use the base parameters.
    KvLmBaseImportParams base;
    KvLmStlImportParams stl;
    KvLmObjImportParams obj;
    KvLmPointCloudImportParams pc;
    KvLmBaseImportParams* params = &base;
    if (family == KvLmImportFormat::kStl)
        params = &stl;
    else if (family == KvLmImportFormat::kObj)
        params = &obj;
    else if (family == KvLmImportFormat::kPointCloud)
        params = &pc;
    params->setFilePath(toKv(path));
    // The family test stands first because it guards row, which is null for a suffix the format
    // table does not know. The suffix compared is the table's, not the text typed in the path.
    if (family == KvLmImportFormat::kPointCloud && KvString(row->suffix) == u"xyz") {
        // Blanks and tabs separate unless a comma or a semicolon does.
        const std::string separator =
            !s_separator.empty() ? s_separator
                                 : std::string(1, KvLmXyzColumns::detectSeparator(toKv(path)));
        // A blank leaves the parameter at its default, whether it was detected or given with
        // --separator. Other separators are set explicitly.
        if (separator != " ")
            pc.setSeparator(toKv(separator));
    }
    params->setNeedMHBTree(tree);
    params->setFeedbackForWarningCallback(printImportWarning);
    // Scope guard for the two warning statics: its destructor clears them when importFile returns
    // and also when it throws. It resets them to null and not to earlier values, so imports must
    // not nest.
    struct WarningsTo {
        WarningsTo(std::FILE* log, const std::string& path) {
            s_warningLog = log;
            s_warningPath = &path;
        }
        ~WarningsTo() { s_warningLog = nullptr, s_warningPath = nullptr; }
    } warningsTo(log, path);
    return kvLmGetFactory().importFile(*params).id;
}

// Running totals of one info call. The map is ordered, so kinds print by ascending type code, and
// a kind that does not occur gets no line.
struct Counts {
    uint64_t entities = 0;
    std::map<int32_t, uint64_t> kinds;
    uint64_t vertices = 0;
    uint64_t points = 0;
    uint64_t triangles = 0;
};

// Adds one geometry to the totals, choosing by its type code. A sub-entity counts as a geometry
// itself and its contents are then counted by recursion, so a sub-entity holding two shells adds 3
// geometries: one sub-entity and two shells.
void countGeometry(const KvLmGeometryDataId& id, Counts& c) {
    const int32_t type = id.getType();
    // Counted before the switch, so a type without a case below still shows up among the kinds,
    // just without vertices, points or triangles.
    ++c.kinds[type];
    switch (type) {
    case KvLmGeometryType::kShell:
    case KvLmGeometryType::kMesh: {
        KvLmGeometryDataPtr g = id.openObject();
        KvSmartPtr<KvLmFacetedData> f(g.get());
        // The counts are widened to 64 bits before they are added, so the totals of many large
        // meshes do not wrap at 32 bits.
        c.vertices += uint64_t(f->numVertices());
        c.triangles += uint64_t(f->numTriangles());
        break;
    }
    case KvLmGeometryType::kPointCloud:
    case KvLmGeometryType::kRcsPointCloud:
        // A cloud that does not open adds 0 points, though it has already been counted as a
        // geometry.
        c.points +=
            uint64_t(id.openObject().get()
                         ? KvSmartPtr<KvLmPointCloudData>(id.openObject().get())->numPoints()
                         : 0);
        break;
    case KvLmGeometryType::kSubEntity: {
        KvLmEntityPtr sub = id.openAsSubEntity();
        for (KvLmGeometryIterator it = sub->getGeometriesIterator(); !it.done(); it.step())
            countGeometry(it.current(), c);
        break;
    }
    default:
        break;
    }
}

void printPoint(std::FILE* out, const char* label, const KvGePoint3d& p, bool hasColor,
                uint32_t color) {
    // Nine significant digits, so a third prints as 0.333333333. The colour is unpacked from the
    // low byte upwards: 0x00A03C50 prints as "colour 80 60 160".
    std::fprintf(out, "    %s: (%.9g, %.9g, %.9g)", label, p.x, p.y, p.z);
    if (hasColor)
        std::fprintf(out, " colour %u %u %u", color & 0xFF, (color >> 8) & 0xFF,
                     (color >> 16) & 0xFF);
    std::fprintf(out, "\n");
}

/// Models with their point clouds (count, first and last points and colours), devices and
/// views by name.
void printNames(const KvLmDatabasePtr& db, std::FILE* out) {
    for (KvLmModelIterator m = db->getModelsIterator(); !m.done(); m.step()) {
        KvLmModelPtr model = m.current().openObject();
        std::fprintf(out, "model: %s\n", model->getName().toUtf8().c_str());
        for (KvLmEntityIterator it = model->getEntitiesIterator(); !it.done(); it.step()) {
            KvLmEntityPtr ent = it.current().openObject();
            for (KvLmGeometryIterator g = ent->getGeometriesIterator(); !g.done(); g.step()) {
                // The type is taken from the id, so geometries other than point clouds are skipped
                // without being opened. Clouds inside sub-entities are not listed here, although
                // countGeometry does count their points.
                const int32_t type = g.current().getType();
                if (type != KvLmGeometryType::kPointCloud &&
                    type != KvLmGeometryType::kRcsPointCloud)
                    continue;
                KvSmartPtr<KvLmPointCloudData> cloud(g.current().openObject().get());
                const int32_t n = cloud->numPoints();
                std::fprintf(out, "  %s: %d points, point size %d\n",
                             KvString(KvLmGeometryType::name(type)).toUtf8().c_str(), n,
                             cloud->getPointSize());
                // An empty cloud gets its count line and no more, since n - 1 would be index -1
                // below.
                if (n <= 0)
                    continue;
                const bool colors = cloud->hasColors();
                // The colour vectors may be empty, so element 0 is read only when it exists. The 0
                // used in its place is not printed as long as hasColors is false.
                const std::vector<uint32_t> c0 = cloud->getColors(0, 1);
                const std::vector<uint32_t> c1 = cloud->getColors(n - 1, 1);
                const uint32_t first = c0.empty() ? 0 : c0[0], last = c1.empty() ? 0 : c1[0];
                printPoint(out, "first", cloud->getPoints(0, 1).at(0), colors, first);
                printPoint(out, "last", cloud->getPoints(n - 1, 1).at(0), colors, last);
            }
        }
    }
    for (KvLmGsDeviceIterator d = db->getDevicesIterator(); !d.done(); d.step()) {
        KvLmGsDevicePtr device = d.current().openObject();
        std::fprintf(out, "device: %s%s\n", device->getName().toUtf8().c_str(),
                     device->isActive() ? " (active)" : "");
        for (int32_t i = 0; i < device->numViews(); ++i) {
            KvLmGsViewPtr view = device->viewAt(i).openObject();
            if (!view)
                continue;
            std::fprintf(out, "  view: %s%s, models:", view->getName().toUtf8().c_str(),
                         view->isActive() ? " (active)" : "");
            for (int32_t k = 0; k < view->numModels(); ++k) {
                KvLmModelPtr shown = view->modelAt(k).openObject();
                // A model that does not open prints as "?", so the line still has one entry for
                // each model the view lists.
                std::fprintf(out, " %s", shown ? shown->getName().toUtf8().c_str() : "?");
            }
            std::fprintf(out, "\n");
        }
    }
}

} // namespace

// run reads the name when it sets up its message sink, so a new name has to be set before run is
// called to reach those messages too.
void setProgramName(const std::string& name) {
    programName() = name;
}

// Chooses the reader by the file's suffix alone. Both ways end in a null id on failure: read
// prints its own message, while import throws and the handlers below print one. A non-null id
// belongs to the caller, who releases it with removeDatabase.
KvLmDatabaseId openScene(const std::string& path, std::FILE* log, bool tree) {
    const KvLmImportFormatRow* row = KvLmFactoryId::importFormatOf(suffixOf(path));
    const int32_t family = row ? row->family : -1;
    if (family == KvLmImportFormat::kStream)
        return read(path, log);
    try {
        return import(path, row, tree, log);
    } catch (const KvLmError& e) {
        printFailure(log, path, e);
    } catch (const std::bad_alloc&) {
        // This handler has to stand before the one for std::exception, from which bad_alloc
        // derives; otherwise running out of memory would be reported as a fault of this one file.
        throw; // told by the program as a whole
    } catch (const std::exception& e) {
        std::fprintf(log, "%s: %s: %s\n", programName().c_str(), path.c_str(), e.what());
    }
    return KvLmDatabaseId();
}

// Walks models, entities and geometries once for the totals, then lets printNames walk them again
// for the names. The database is removed only after that second walk.
int info(const std::string& path, std::FILE* out, std::FILE* log) {
    KvLmDatabaseId id = openScene(path, log);
    if (id.isNull())
        return 1;
    KvLmDatabasePtr db = id.openObject();
    Counts c;
    uint64_t models = 0;
    KvGeExtents3d ext;
    for (KvLmModelIterator m = db->getModelsIterator(); !m.done(); m.step()) {
        ++models;
        KvLmModelPtr model = m.current().openObject();
        KvGeExtents3d e;
        // getExtents gives 0 on success. A model that has no extents leaves the union as it was,
        // and if no model contributes, the validity test further down prints "extents: none".
        if (model->getExtents(e) == 0)
            ext.addExt(e);
        for (KvLmEntityIterator it = model->getEntitiesIterator(); !it.done(); it.step()) {
            ++c.entities;
            KvLmEntityPtr ent = it.current().openObject();
            for (KvLmGeometryIterator g = ent->getGeometriesIterator(); !g.done(); g.step())
                countGeometry(g.current(), c);
        }
    }
    // Each visited geometry is in exactly one kind, so the sum over the kinds is the total: two
    // shells and one cloud give 3.
    uint64_t geometries = 0;
    for (const auto& [kind, n] : c.kinds)
        geometries += n;
    uint64_t devices = 0;
    for (KvLmGsDeviceIterator d = db->getDevicesIterator(); !d.done(); d.step())
        ++devices;
    std::fprintf(out, "models: %" PRIu64 "\n", models);
    std::fprintf(out, "entities: %" PRIu64 "\n", c.entities);
    std::fprintf(out, "geometries: %" PRIu64 "\n", geometries);
    for (const auto& [kind, n] : c.kinds)
        std::fprintf(out, "  %s: %" PRIu64 "\n",
                     KvString(KvLmGeometryType::name(kind)).toUtf8().c_str(), n);
    std::fprintf(out, "vertices: %" PRIu64 "\n", c.vertices);
    std::fprintf(out, "points: %" PRIu64 "\n", c.points);
    std::fprintf(out, "triangles: %" PRIu64 "\n", c.triangles);
    if (ext.isValidExtents())
        std::fprintf(out, "extents: (%.9g, %.9g, %.9g) - (%.9g, %.9g, %.9g)\n", ext.minPoint().x,
                     ext.minPoint().y, ext.minPoint().z, ext.maxPoint().x, ext.maxPoint().y,
                     ext.maxPoint().z);
    else
        std::fprintf(out, "extents: none\n");
    std::fprintf(out, "devices: %" PRIu64 "\n", devices);
    printNames(db, out);
    kvLmGetFactory().removeDatabase(id);
    return 0;
}

// Returns 1 both for an input that does not open, which openScene has already reported, and for a
// failed write, reported here. The tree flag matters to imports only; a scene stream is read
// without it.
int convert(const std::string& in, const std::string& outPath, std::FILE* log, bool tree) {
    KvLmDatabaseId id = openScene(in, log, tree);
    if (id.isNull())
        return 1;
    const int32_t w = id.openObject()->writeFile(toKv(outPath));
    // Removed before the write result is examined, so success and failure both release the
    // database; w is a plain number and stays usable.
    kvLmGetFactory().removeDatabase(id);
    if (w != 0) {
        std::fprintf(log, "lmtool: %s: %s (result %d)\n", outPath.c_str(),
                     kvLmGetResultCodeDescription(w).toUtf8().c_str(), w);
        return 1;
    }
    return 0;
}

namespace {

// A new command needs its line here, its argument count in run's known test and its own branch in
// run's dispatch. Without the branch it would fall through to demo.
void usage(std::FILE* err) {
    std::fprintf(err, "usage: lmtool info FILE\n"
                      "       lmtool convert [--tree] IN OUT.lsf\n"
                      "       lmtool tree FILE\n"
                      "       lmtool render FILE OUT.png [--size WxH] [--mode 0-6]\n"
                      "       lmtool pdf IN OUT.pdf [--mode 0-6]\n"
                      "       lmtool demo OUT.lsf\n"
                      "       lmtool raster OUT.lsf --size WxH --format N --storage N --bytes N "
                      "[--palette N]\n"
                      "       lmtool collide FILE [--type intersection|clearance] "
                      "[--level entity|geometry] [--tolerance T] [--distance] "
                      "[--max-pairs N]\n"
                      "A command reading an .xyz file takes --separator C (its fields' separator; "
                      "else the one the import form picks).\n");
}

// A render mode 0..6 from the command line; false (said) for another text.
bool parseMode(const std::string& text, int& mode, std::FILE* err) {
    // strtol leaves end at the first character it did not use, so "3x" is refused by *end. Empty
    // text needs its own test because it would pass as 0. A number too big for long is clamped to
    // the type's limit and so fails the range test. On failure mode keeps its old value.
    char* end = nullptr;
    const long m = std::strtol(text.c_str(), &end, 10);
    if (text.empty() || *end || m < 0 || m > 6) {
        std::fprintf(err, "lmtool: bad render mode %s\n", text.c_str());
        return false;
    }
    mode = int(m);
    return true;
}

// render FILE OUT.png [--size WxH] [--mode M]; 2 for bad options.
int renderCommand(const std::vector<std::string>& args, std::FILE* err) {
    int w = 800, h = 600, mode = -1;
    // Options start at index 3, after the command and two paths, whose presence run has checked.
    // Each ++i consumes the option's value; an option in last place has none, fails the i + 1 test
    // and ends in the usage text. A repeated option overrides the earlier one.
    for (size_t i = 3; i < args.size(); ++i) {
        if (args[i] == "--size" && i + 1 < args.size()) {
            const std::string& size = args[++i];
            char rest = 0;
            // The trailing %c catches leftover text: "800x600" converts two items and passes,
            // "800x600px" converts three and is refused. Each side must be within 1 to 16384.
            if (std::sscanf(size.c_str(), "%dx%d%c", &w, &h, &rest) != 2 || w < 1 || h < 1 ||
                w > 16384 || h > 16384) {
                std::fprintf(err, "lmtool: bad size %s\n", size.c_str());
                return 2;
            }
        } else if (args[i] == "--mode" && i + 1 < args.size()) {
            if (!parseMode(args[++i], mode, err))
                return 2;
        } else {
            usage(err);
            return 2;
        }
    }
    return render(args[1], args[2], w, h, mode, err);
}

// pdf IN OUT.pdf [--mode M]; 2 for bad options.
int pdfCommand(const std::vector<std::string>& args, std::FILE* err) {
    int mode = -1;
    // Same scheme as in renderCommand, with --mode as the sole option; -1 reaches pdf when it is
    // not given.
    for (size_t i = 3; i < args.size(); ++i) {
        if (args[i] == "--mode" && i + 1 < args.size()) {
            if (!parseMode(args[++i], mode, err))
                return 2;
        } else {
            usage(err);
            return 2;
        }
    }
    return pdf(args[1], args[2], mode, err);
}

} // namespace

// Takes out --separator, checks the argument count, then initialises the toolkit and dispatches.
// Errors found before kvLmInitialize may return directly; bad options found later by a command's
// own parser come back as rc, so that kvLmUninitialize still runs.
int run(const std::vector<std::string>& given, std::FILE* out, std::FILE* err) {
    // What the platform tells (text left out of a picture, ...) goes to the run's error stream.
    const KvMessageSinkScope messages(kvStreamMessageSink(programName(), err));
    // --separator C, anywhere after the command, is the point files' (taken out of the rest).
    std::vector<std::string> args = given;
    // The static outlives the call, so a second run in the same process must not inherit the
    // separator of the first.
    s_separator.clear();
    for (size_t i = 1; i < args.size(); ++i)
        if (args[i] == "--separator") {
            // The end of the list is tested first, so args[i + 1] is read only when it exists. An
            // empty value is a usage error because an empty s_separator means "not given".
            if (i + 1 == args.size() || args[i + 1].empty()) {
                usage(err);
                return 2;
            }
            s_separator = args[i + 1];
            // Removes the option and its value: info --separator ; a.xyz becomes info a.xyz, which
            // then passes the count check. Only the first --separator is taken; a second stays in
            // args as an ordinary argument.
            args.erase(args.begin() + ptrdiff_t(i), args.begin() + ptrdiff_t(i) + 2);
            break;
        }
    const std::string cmd = args.empty() ? std::string() : args[0];
    const size_t n = args.size();
    const bool treeConvert = cmd == "convert" && n == 4 && args[1] == "--tree";
    // These counts are what lets the branches below index args[1] and args[2] without checks. The
    // commands tested with >= parse their remaining arguments themselves.
    const bool known = (cmd == "info" && n == 2) || (cmd == "convert" && n == 3) || treeConvert ||
                       (cmd == "tree" && n == 2) || (cmd == "render" && n >= 3) ||
                       (cmd == "pdf" && n >= 3) || (cmd == "demo" && n == 2) ||
                       (cmd == "raster" && n >= 2) || (cmd == "collide" && n >= 2);
    if (!known) {
        usage(err);
        return 2;
    }
    kvLmInitialize();
    int rc = 2;
    if (cmd == "info")
        rc = info(args[1], out, err);
    else if (cmd == "convert")
        rc = treeConvert ? convert(args[2], args[3], err, true) : convert(args[1], args[2], err);
    else if (cmd == "tree")
        rc = tree(args[1], out, err);
    else if (cmd == "render")
        rc = renderCommand(args, err);
    else if (cmd == "pdf")
        rc = pdfCommand(args, err);
    else if (cmd == "raster")
        rc = rasterCommand(args, err);
    else if (cmd == "collide")
        rc = collideCommand(args, out, err);
    else
        rc = demo(args[1], err);
    // collideCommand leaves the usage text to its caller. The render, pdf and raster parsers have
    // already printed something of their own, so it is not added for them.
    if (cmd == "collide" && rc == 2)
        usage(err);
    kvLmUninitialize();
    return rc;
}

} // namespace LmTool
