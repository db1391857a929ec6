// Import and append of point files: the scene objects they create.
#include "KvLmOrreryPointCloudFiler.h"

#include "KvLmPointCloudDataSource.h"
#include "KvPointCloudNames.h"
#include "KvPointFileError.h"

#include <LM_Orrery/KvLmDatabase.h>
#include <LM_Orrery/KvLmEntity.h>
#include <LM_Orrery/KvLmFactory.h>
#include <LM_Orrery/KvLmGeometry.h>
#include <LM_Orrery/KvLmGs.h>
#include <LM_Orrery/KvLmModel.h>
#include <LM_Orrery/KvLmUserData.h>

#include <BK_Root/KvAnsiString.h>
#include <BK_Root/KvPerfTimer.h>
#include <BK_Root/KvResult.h>
#include <BK_Root/KvRxDynamicLinker.h>

#include <new>
#include <vector>

using namespace PointCloud2Orrery;

namespace {

// Turns a point file into scene objects. importDatabase fills a new database and appendModel adds
// a model to a given one; both pass a Build record to buildPointCloud, which makes the data
// source, one entity and a plain or RCS point cloud. It ends by turning the reader's tally into
// warnings, or into an exception for a file without points. The callers add what differs around
// it: names, device and view, zoom, transform and timings. Early ends come back as a code through
// the optional result pointer, while objects that cannot be opened are thrown by checked().
const char16_t* const kSaveNameApp = u"Import to Orrery - name for save";

// Returns its argument, so an openObject call can be wrapped in place. A null pointer throws
// kNullInterface instead of being dereferenced later.
template <class P>
P checked(P p) {
    if (!p)
        KvLmBaseIObjectPtr::kvLmThrow(KvLmResult::kNullInterface);
    return p;
}

/// Three stopwatches, made only when the caller wants the times.
class ImportTimer {
public:
    // The values index m_timers, so a new one needs the array to grow with it.
    enum Which { kTotal, kBuild, kGeometry };
    explicit ImportTimer(bool wanted) {
        if (wanted)
            for (KvPerfTimerBase*& t : m_timers)
                t = KvPerfTimerBase::createTiming();
    }
    ~ImportTimer() {
        for (KvPerfTimerBase* t : m_timers)
            if (t)
                KvPerfTimerBase::destroyTiming(t);
    }
    // A copy would hold the same timer pointers, and both destructors would destroy them.
    ImportTimer(const ImportTimer&) = delete;
    ImportTimer& operator=(const ImportTimer&) = delete;
    void start(Which w) {
        if (m_timers[w])
            m_timers[w]->start();
    }
    void stop(Which w) {
        if (m_timers[w])
            m_timers[w]->stop();
    }
    double seconds(Which w) const { return m_timers[w] ? m_timers[w]->countedSec() : 0.0; }
    /// Outside the build, the build, the geometry, in milliseconds truncated toward zero.
    void report(KvLmFilerTimeProfiling* profiling) const {
        if (!profiling)
            return;
        // The intervals are nested: the total contains the build, which contains the geometry.
        // With 2.5, 2.0 and 1.5 seconds the loading time is 500, the import time 2000 and the API
        // time 1500, so the three do not add up to the total.
        const double total = seconds(kTotal), build = seconds(kBuild), geo = seconds(kGeometry);
        profiling->setLoadingTime(int64_t((total - build) * 1000.0));
        profiling->setImportTime(int64_t(build * 1000.0));
        profiling->setApiTime(int64_t(geo * 1000.0));
    }

private:
    KvPerfTimerBase* m_timers[3] = {nullptr, nullptr, nullptr};
};

void storeSaveName(const KvLmDatabaseId& database, const KvString& baseName) {
    const KvAnsiString bytes(baseName, CP_UTF8_45);
    // The length counts UTF-8 bytes plus the terminating zero, so "scan" is stored as 5 bytes. The
    // buffer is a local, so the data must be copied, not borrowed.
    const KvLmByteUserData data(bytes.c_str(), uint32_t(bytes.getLength() + 1),
                                KvLmByteUserData::kCopyOwnership, false);
    KvLmDatabasePtr db = checked(database.openObject(KvLm::kForWrite));
    const KvLmRegAppId app = db->registerApp(kSaveNameApp);
    db->appendUserData(&data, app);
}

// Counts up from 0 until no model has the candidate's name. With scan_Model0 and scan_Model1
// present, "scan" gives scan_Model2. The models are walked afresh for each number, so their order
// does not matter. applyAppendTransform finds the model by this name and depends on its being
// unique.
KvString makeUniqueModelName(const KvLmDatabaseId& database, const KvString& baseName) {
    KvLmDatabasePtr db = checked(database.openObject(KvLm::kForRead));
    for (int32_t n = 0;; ++n) {
        const KvString candidate = baseName + KvString::format(u"_Model%d", n);
        bool taken = false;
        for (KvLmModelIterator it = db->getModelsIterator(); !it.done() && !taken; it.step()) {
            KvLmModelPtr model = checked(it.current().openObject(KvLm::kForRead));
            taken = model->getName() == candidate;
        }
        if (!taken)
            return candidate;
    }
}

// The first active device, else the last one walked; null for a database without devices.
KvLmGsDeviceId findActiveDevice(const KvLmDatabaseId& database) {
    KvLmDatabasePtr db = checked(database.openObject(KvLm::kForRead));
    KvLmGsDeviceId found;
    for (KvLmGsDeviceIterator it = db->getDevicesIterator(); !it.done(); it.step()) {
        // Recorded before the activity test, so the last device walked remains as the fallback
        // when none is active.
        found = it.current();
        KvLmGsDevicePtr device = checked(found.openObject(KvLm::kForRead));
        if (device->isActive())
            break;
    }
    return found;
}

// Run after the point cloud has been built, so that the closing zoomExtents has content to fit.
void setupDeviceAndView(const KvLmDatabaseId& database, const KvLmModelId& model) {
    KvLmDatabasePtr db = checked(database.openObject(KvLm::kForWrite));
    const KvLmGsDeviceId deviceId = db->createDevice(u"Device");
    KvLmGsDevicePtr device = checked(deviceId.openObject(KvLm::kForWrite));
    const KvLmGsViewId viewId = device->createView(u"View", true);
    device->addView(viewId);
    KvLmGsViewPtr view = checked(viewId.openObject(KvLm::kForWrite));
    // The model has to be in the view before zoomExtents below.
    view->addModel(model);
    view->setRenderMode(1);
    // Looks from (0, 0, 1) at the origin with y up, which is straight down the z axis.
    view->setView(KvGePoint3d(0, 0, 1), KvGePoint3d(0, 0, 0), KvGeVector3d(0, 1, 0), 1.0, 1.0, 0);
    view->setNeedSaveInFile(true);
    view->zoomExtents(KvGePoint3d(0, 0, 0), KvGePoint3d(0, 0, 0), false);
}

void applyAppendTransform(const KvLmDatabaseId& database, const KvString& modelName,
                          const KvGeMatrix3d& matrix) {
    // Nothing to set for the identity, so the models need not be walked and opened for writing.
    if (matrix == KvGeMatrix3d::kIdentity)
        return;
    KvLmDatabasePtr db = checked(database.openObject(KvLm::kForRead));
    for (KvLmModelIterator it = db->getModelsIterator(); !it.done(); it.step()) {
        KvLmModelPtr model = checked(it.current().openObject(KvLm::kForWrite));
        // Stops at the first model of that name. If none matches, the function ends without an
        // error.
        if (model->getName() == modelName) {
            model->setModelingMatrix(matrix);
            return;
        }
    }
}

/// "1 line" or "N lines".
KvString lines(uint64_t n) {
    // The cast matches %llu on platforms where uint64_t is unsigned long. Zero takes the plural:
    // "0 lines".
    return KvString::format(n == 1 ? u"%llu line" : u"%llu lines", (unsigned long long)n);
}

/// A file without a point is refused (an empty cloud would be a failure reported as success);
/// every line a file with points dropped or left unread, and a count it ends short of, is
/// warned of. 0, or 76 when the warning callback asks to abort.
int32_t reportTally(const KvString& path, const KvPointTextStream::Tally& tally) {
    using ull = unsigned long long;
    if (tally.points == 0) {
        const uint64_t line = tally.refused ? tally.firstRefusedLine : tally.endLine;
        const KvRefusal why = tally.refused ? tally.firstRefusal : KvRefusal::kNotACount;
        throw KvPointFileError(
            eInvalidInput, path,
            line ? KvString::format(u"File \"%s\" holds no point: line %llu is not a point (%s).",
                                    path, ull(line), kvRefusalText(why))
                 : KvString::format(u"File \"%s\" holds no point.", path));
    }
    // The messages are gathered first and sent at the end, in a fixed order: refused lines, unread
    // lines, a short count, then the notes by kind.
    std::vector<KvString> warnings;
    if (tally.refused == 1)
        warnings.push_back(KvString::format(u"File \"%s\": line %llu is not a point (%s) and was "
                                            u"left out.",
                                            path, ull(tally.firstRefusedLine),
                                            kvRefusalText(tally.firstRefusal)));
    else if (tally.refused > 1)
        warnings.push_back(KvString::format(u"File \"%s\": %llu lines are not points and were "
                                            u"left out, the first line %llu (%s).",
                                            path, ull(tally.refused), ull(tally.firstRefusedLine),
                                            kvRefusalText(tally.firstRefusal)));
    // Lines after the failed count are reported by number only, since they were not read as
    // points.
    if (tally.unread > 0)
        warnings.push_back(KvString::format(u"File \"%s\": line %llu holds no point count where "
                                            u"one was due: the reading ended there, %s not read.",
                                            path, ull(tally.endLine), lines(tally.unread)));
    if (tally.shortCountLine > 0)
        warnings.push_back(KvString::format(u"File \"%s\": the point count at line %llu "
                                            u"promises %llu points, the file ends after %s.",
                                            path, ull(tally.shortCountLine),
                                            ull(tally.shortCountPromised),
                                            lines(tally.shortCountFound)));
    // What lines with points held that was not kept as written.
    static const struct {
        // Rows are indexed by note kind, so their order must follow that of the kinds. The array
        // is sized by kLineNoteKinds: a kind added without a row still compiles, but its two
        // format strings are null.
        const char16_t* one;
        const char16_t* many;
    } kNoted[kLineNoteKinds] = {
        {u"File \"%s\": line %llu: a colour value lies outside 0-255 and was clamped.",
         u"File \"%s\": %llu lines have colour values outside 0-255, which were clamped, the "
         u"first line %llu."},
        {u"File \"%s\": line %llu: a colour value is not a whole number and was rounded.",
         u"File \"%s\": %llu lines have colour values that are not whole numbers, which were "
         u"rounded, the first line %llu."},
        {u"File \"%s\": line %llu: a colour value is not a number: the point has the default "
         u"colour.",
         u"File \"%s\": %llu lines have colour values that are not numbers: their points have "
         u"the default colour, the first line %llu."},
        {u"File \"%s\": line %llu has too few fields for a colour: the point has the default "
         u"colour.",
         u"File \"%s\": %llu lines have too few fields for a colour: their points have the "
         u"default colour, the first line %llu."},
        {u"File \"%s\": line %llu has more fields than are read: the others were left out.",
         u"File \"%s\": %llu lines have more fields than are read: the others were left out, "
         u"the first line %llu."},
        {u"File \"%s\": line %llu: a colour column lies beyond the line: its value is 0.",
         u"File \"%s\": %llu lines end before a colour column: its value is 0, the first line "
         u"%llu."},
        {u"File \"%s\": line %llu: the intensity is not a finite number: it reads as the "
         u"number its field begins with (0 when none).",
         u"File \"%s\": %llu lines have intensities that are not finite numbers: each reads as "
         u"the number its field begins with (0 when none), the first line %llu."},
    };
    for (int k = 0; k < kLineNoteKinds; ++k) {
        if (tally.noted[k] == 1)
            warnings.push_back(KvString::format(kNoted[k].one, path, ull(tally.firstNotedLine[k])));
        else if (tally.noted[k] > 1)
            warnings.push_back(KvString::format(kNoted[k].many, path, ull(tally.noted[k]),
                                                ull(tally.firstNotedLine[k])));
    }
    // The first callback that asks to abort ends the loop, so later warnings are not sent. The
    // scene objects built so far stay in place.
    for (const KvString& w : warnings)
        if (kvLmImportWarning(w))
            return KvLmResult::kAborted;
    return KvLmResult::kOk;
}

void setResult(int32_t* result, int32_t value) {
    if (result)
        *result = value;
}

} // namespace

/// What one import or append works on.
struct KvLmOrreryPointCloudFiler::Build {
    KvString path;
    // Open for writing from the creation of the model until the caller releases it after the
    // build.
    KvLmModelPtr model;
    // Must be set before buildPointCloud, which uses it without a null test.
    ImportTimer* timer = nullptr;
    bool isImport = false;
    // An inverted box, minimum above maximum, stands for "no extents yet". Only the RCS branch of
    // an import fills it in.
    KvGePoint3d extentsMin{1e20, 1e20, 1e20};
    KvGePoint3d extentsMax{-1e20, -1e20, -1e20};
};

KvLmOrreryPointCloudFiler::KvLmOrreryPointCloudFiler()
    : m_properties(KvLmOrreryPointCloudFilerProperties::createObject()) {
    // The other methods dereference m_properties without a test, so an object without properties
    // must not come into being.
    if (!m_properties)
        throw std::bad_alloc();
}

KvLmOrreryPointCloudFiler::~KvLmOrreryPointCloudFiler() = default;

// Hands out the filer's own object, not a copy, so values set through the dictionary apply to the
// next import or append.
KvRxDictionaryPtr KvLmOrreryPointCloudFiler::filerProperties() {
    return KvRxDictionaryPtr(static_cast<const KvRxObject*>(m_properties.get()));
}

// The cast is unchecked and relies on the constructor having created exactly this type.
KvLmOrreryPointCloudFilerProperties& KvLmOrreryPointCloudFiler::properties() const {
    return *static_cast<KvLmOrreryPointCloudFilerProperties*>(m_properties.get());
}

// The entity with its point cloud; returns 0 or the result that ends the operation early.
int32_t KvLmOrreryPointCloudFiler::buildPointCloud(Build& b) {
    // Called with the model open for writing and the timer set. Any code other than kOk ends the
    // operation, but the entity already appended stays in the model.
    const KvLmOrreryPointCloudFilerProperties& p = properties();
    const uint32_t color = p.defaultColorWord();
    const bool pts = kvIsPtsPath(b.path);

    KvPointCloudDataSourcePtr source;
    // Kept beside the smart pointer because the tally is read through the concrete class at the
    // end. source owns the object and lives until this function returns, so the raw pointer stays
    // valid.
    KvLmPointCloudDataSource* pointFile = nullptr;
    try {
        // For a PTS path the separator, the skipped lines and the column choices are replaced by
        // empty values and 0, so those properties have no effect on such files. The default colour
        // still applies.
        pointFile = new KvLmPointCloudDataSource(
            b.path, pts ? KvString() : p.m_separator, pts ? 0 : p.m_skipLinesCount,
            pts ? KvArray<int32_t>() : p.m_xyzIndexes, pts ? KvArray<int32_t>() : p.m_rgbIndexes,
            color, 2);
        source = KvPointCloudDataSourcePtr(pointFile);
    } catch (const std::bad_alloc&) {
        // Only a failed allocation becomes a code; other exceptions from the constructor pass
        // through to the caller.
        return eOutOfMemory;
    }

    // Started here but stopped by the caller, so the build time also includes attaching the model
    // to a view. Creating the data source above is not part of it.
    b.timer->start(ImportTimer::kBuild);
    const KvLmEntityId entityId = b.model->appendEntity(KvString());
    KvLmEntityPtr entity = checked(entityId.openObject(KvLm::kForWrite));
    entity->setColor(KvLmColorDef(p.m_defaultColor[0], p.m_defaultColor[1], p.m_defaultColor[2]),
                     KvLm::kAll);
    int32_t code = KvLmResult::kOk;
    if (p.m_importAsRcsPointCloud) {
        const KvString rcsName = kvMakeRcsFileName(b.path);
        if (rcsName.isEmpty())
            return KvLmResult::kInvalidInput; // would name the source file itself
        b.timer->start(ImportTimer::kGeometry);
        const KvLmGeometryDataId geo = entity->appendRcsPointCloud(source, rcsName, &code);
        b.timer->stop(ImportTimer::kGeometry);
        // The code is tested before the geometry id is used, since on failure the id need not
        // refer to anything.
        if (code != KvLmResult::kOk)
            return code;
        if (KvLmGeometryDataPtr g = geo.openObject(KvLm::kForWrite)) {
            g->setTargetDisplayMode(0);
            KvLmRcsPointCloudDataPtr rcs = checked(geo.openAsRcsPointCloud());
            rcs->setPointSize(p.m_pointSize);
            // Only importDatabase zooms to these extents; appendModel leaves the existing view's
            // zoom alone and has no use for them.
            if (b.isImport)
                rcs->extents(b.extentsMin, b.extentsMax);
        }
    } else {
        b.timer->start(ImportTimer::kGeometry);
        const KvLmGeometryDataId geo = entity->appendPointCloud(source, &code);
        // The id is tested apart from the code, so a call that returns no geometry does not make
        // checked() throw before its code is returned below.
        if (!geo.isNull()) {
            KvLmPointCloudDataPtr cloud = checked(geo.openAsPointCloud());
            cloud->setPointSize(p.m_pointSize);
        }
        b.timer->stop(ImportTimer::kGeometry);
        if (code != KvLmResult::kOk)
            return code;
        // The flag is set on each point cloud of the entity. The type test comes first because
        // openAsPointCloud is meant for that type only. This runs after the geometry timer has
        // stopped and counts as build time alone.
        if (p.m_useSpatialTreeForSelection) {
            for (KvLmGeometryIterator it = entity->getGeometriesIterator(); !it.done(); it.step()) {
                if (it.current().getType() != KvLmGeometryType::kPointCloud)
                    continue;
                checked(it.current().openAsPointCloud())->setSpatialTreeFlag(true);
            }
        }
    }
    // The tally is taken last, so that it covers whatever the calls above have read. A file
    // without points therefore throws after its entity has been created.
    return reportTally(b.path, pointFile->tally());
}

KvLmDatabaseId KvLmOrreryPointCloudFiler::importDatabase(const KvString& path,
                                                         KvLmFilerTimeProfiling* profiling,
                                                         int32_t* result) {
    ImportTimer timer(profiling != nullptr);
    timer.start(ImportTimer::kTotal);
    const KvString baseName = kvMakeBaseName(path);
    const KvLmDatabaseId databaseId = kvLmGetFactory().createDatabase();
    // Nothing is done with the opened pointer: this throws at once if the new database cannot be
    // opened.
    checked(databaseId.openObject(KvLm::kForWrite));
    storeSaveName(databaseId, baseName);

    Build b;
    b.path = path;
    b.timer = &timer;
    b.isImport = true;
    {
        // The block closes the database pointer before the long build, while b.model stays open.
        KvLmDatabasePtr db = checked(databaseId.openObject(KvLm::kForWrite));
        const KvLmModelId modelId = db->createModel(baseName, 0, true);
        b.model = checked(modelId.openObject(KvLm::kForWrite));
    }
    const int32_t code = buildPointCloud(b);
    if (code != KvLmResult::kOk) {
        // The database id is returned even on failure and refers to a partly filled database, so
        // callers must look at the result code and not at the id. The profiling record is left
        // unfilled on this path.
        setResult(result, code);
        return databaseId;
    }
    // The id from the block above is out of scope, so it is rebuilt from the serial of the open
    // model.
    const KvLmModelId modelId = KvLmModelId::fromSerial(b.model->linkId().serial());
    setupDeviceAndView(databaseId, modelId);
    // An RCS cloud is zoomed a second time, now to the extents read from the cloud itself. A plain
    // cloud keeps the zoom made by setupDeviceAndView.
    if (properties().m_importAsRcsPointCloud) {
        const KvLmGsDeviceId deviceId = findActiveDevice(databaseId);
        if (!deviceId.isNull()) {
            KvLmGsDevicePtr device = checked(deviceId.openObject(KvLm::kForRead));
            const KvLmGsViewId viewId = device->getActiveView();
            if (!viewId.isNull())
                checked(viewId.openObject(KvLm::kForWrite))
                    ->zoomExtents(b.extentsMin, b.extentsMax, true);
        }
    }
    // The order decides what is counted where: releasing the model falls after the build but
    // inside the total, so its cost shows up as loading time.
    timer.stop(ImportTimer::kBuild);
    b.model.release();
    timer.stop(ImportTimer::kTotal);
    kvrxDynamicLinker()->modulesChanged();
    timer.report(profiling);
    setResult(result, KvLmResult::kOk);
    return databaseId;
}

KvLmModelId KvLmOrreryPointCloudFiler::appendModel(const KvLmDatabaseId& database,
                                                   const KvString& path,
                                                   KvLmFilerTimeProfiling* profiling,
                                                   int32_t* result) {
    // Success is set first and overwritten only if the build returns another code.
    setResult(result, KvLmResult::kOk);
    const KvLmGsDeviceId deviceId = findActiveDevice(database);
    ImportTimer timer(profiling != nullptr);
    timer.start(ImportTimer::kTotal);
    const KvString baseName = kvMakeBaseName(path);
    storeSaveName(database, baseName);
    // The number makes repeated appends of one file distinct: the second one gets the next free
    // name instead of a duplicate.
    const KvString modelName = makeUniqueModelName(database, baseName);

    Build b;
    b.path = path;
    b.timer = &timer;
    KvLmModelId modelId;
    {
        KvLmDatabasePtr db = checked(database.openObject(KvLm::kForWrite));
        modelId = db->createModel(modelName, 0, true);
        b.model = checked(modelId.openObject(KvLm::kForWrite));
    }
    const int32_t code = buildPointCloud(b);
    if (code != KvLmResult::kOk) {
        // The new model stays in the database and its id is returned, so a caller that wants to
        // undo the append has an id to work with.
        setResult(result, code);
        return modelId;
    }
    // An existing device keeps its camera, and the model only joins its active view; without an
    // active view it is added to none. Only a database without any device gets a new device and
    // view.
    if (!deviceId.isNull()) {
        KvLmGsDevicePtr device = checked(deviceId.openObject(KvLm::kForRead));
        const KvLmGsViewId viewId = device->getActiveView();
        if (!viewId.isNull())
            checked(viewId.openObject(KvLm::kForWrite))->addModel(modelId);
    } else {
        setupDeviceAndView(database, modelId);
    }
    // Runs while b.model is still open. The default identity matrix case returns at once and
    // leaves the model where the file places it.
    applyAppendTransform(database, modelName, properties().m_appendTransform);
    timer.stop(ImportTimer::kBuild);
    b.model.release();
    timer.stop(ImportTimer::kTotal);
    kvrxDynamicLinker()->modulesChanged();
    timer.report(profiling);
    return modelId;
}
