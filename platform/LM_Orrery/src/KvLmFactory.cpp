// The factory: databases, imports through the toolkit's own importers or import modules, and
// scene streams.
#include <LM_Orrery/KvLmFactory.h>
#include <LM_Orrery/KvLmGsRenderer.h>

#include "LmCancel.h"
#include "LmDetail.h"
#include "LmImport.h"
#include "LmScene.h"
#include "LmStore.h"
#include "LmStream.h"

#include <LM_Orrery/KvLmError.h>
#include <LM_Orrery/KvLmOrreryFiler.h>

#include <BK_Root/KvError.h>
#include <BK_Root/KvRxDictionary.h>
#include <BK_Root/KvRxDynamicLinker.h>
#include <BK_Root/KvVariant.h>

#include <atomic>
#include <chrono>
#include <mutex>

namespace {

// Counts the kvLmInitialize calls that kvLmUninitialize hasn't matched yet. It only decides when
// the registry is emptied; the factory's own methods don't consult it.
std::atomic<int32_t> s_initCount{0};

void set(int32_t* result, int32_t value) {
    if (result)
        *result = value;
}

// Returns the text after the last dot in lower case, so "D:/parts/Gear.STL" gives "stl" and finds
// the same format row as "gear.stl". The result is empty when the name has no dot, which
// importFile uses to recognise a stream without a suffix.
KvString lowerSuffix(const KvString& path) {
    const int32_t dot = path.reverseFind(u'.');
    const int32_t slash = std::max(path.reverseFind(u'/'), path.reverseFind(u'\\'));
    // A dot left of the last separator belongs to a folder name: in "v1.2/part" the dot is at 2
    // and the slash at 4, so there is no suffix.
    if (dot < 0 || dot < slash)
        return KvString();
    KvString s = path.mid(dot + 1);
    s.makeLower();
    return s;
}

// Strips folders and the last suffix: "dir/a.b.stl" becomes "a.b". Without a separator `slash` is
// -1 and mid(0) takes the whole path.
KvString baseName(const KvString& path) {
    const int32_t slash = std::max(path.reverseFind(u'/'), path.reverseFind(u'\\'));
    KvString name = path.mid(slash + 1);
    const int32_t dot = name.reverseFind(u'.');
    // The test is `> 0`, not `>= 0`, so a name that starts with its only dot, such as ".stl",
    // stays whole instead of becoming empty.
    return dot > 0 ? name.left(dot) : name;
}

// Last step for databases read by the stream and built-in readers: the registry takes ownership,
// then the scene gets its device and active view. An empty path, as readStream passes, leaves the
// stored file path unset.
KvLmDatabaseId commit(LmStore::NodePtr db, const KvString& path) {
    if (!path.isEmpty())
        db->setString(LmStore::kFilePath, path);
    // `db` is empty after the move, so the code goes on with the raw pointer to the node that the
    // registry now holds.
    LmStore::Node* n = LmStore::Registry::instance().addDatabase(std::move(db));
    LmScene::ensureDeviceWithActiveView(n);
    return KvLmDatabaseId::fromSerial(n->serial);
}

// Uses the steady clock, so a change of the system time can't distort a measurement. Fractions of
// a millisecond are cut off.
int64_t msSince(std::chrono::steady_clock::time_point t0) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                 t0)
        .count();
}

/// Hands the parameters' options to a filer's property dictionary. The point-cloud filer
/// (`pointCloud`: the file is of the point-cloud family, or the parameters are of a point-cloud
/// family) takes its own nine properties, read by name so that append parameters carry them as
/// well; other filers take every option by name.
void transferProperties(const KvLmBaseImportParams& params, KvLmOrreryFiler& filer,
                        bool pointCloud) {
    KvRxDictionaryPtr props = filer.filerProperties();
    if (!props)
        return;
    auto put = [&](const char16_t* name, const KvVariant& v) {
        KvSmartPtr<KvRxVariant> value = KvRxVariant::createObject(v);
        props->putAt(KvString(name), value.get());
    };
    // Packs a pointer into an integer property. The filer must read it as the exact type of the
    // local behind it, and that local has to outlive the put.
    auto address = [](const void* p) {
        return KvVariant::fromInt64(int64_t(reinterpret_cast<intptr_t>(p)));
    };
    const int32_t format = params.format();
    // Either sign is enough: the suffix's family, passed in by the caller, or the format of the
    // parameters themselves.
    if (pointCloud || format == KvLmImportFormat::kPointCloud || format == KvLmImportFormat::kRcs) {
        // Five properties go by address; the values live until the puts return and the filer
        // copies them. The defaults are those of KvLmPointCloudImportParams.
        const KvLmPointCloudImportParams defaults;
        // Stored in a named 32-bit local first, because the property carries a pointer to that
        // type and not the 64-bit value that paramInt returns.
        const uint32_t color =
            uint32_t(params.paramInt(u"DefaultColor", defaults.getDefaultColor()));
        put(u"DefaultColor", address(&color));
        // Travels by value as a single byte, so only sizes from 0 to 255 arrive unchanged.
        put(u"PointSize",
            KvVariant::fromUInt8(uint8_t(params.paramInt(u"PointSize", defaults.getPointSize()))));
        put(u"ImportAsRcsPointCloud",
            KvVariant::fromBool(
                params.paramBool(u"ImportAsRcsPointCloud", defaults.getImportAsRcsPointCloud())));
        put(u"UseSpatialTreeForSelection",
            KvVariant::fromBool(params.paramBool(u"UseSpatialTreeForSelection",
                                                 defaults.getUseSpatialTreeForSelection())));
        // Parameters of the kRcs format stop at the four properties above; the transform,
        // separator, column indexes and skipped lines are left out. For the others, an option that
        // was never set still goes out, as a default matrix, an empty string, an empty list or 0.
        if (format != KvLmImportFormat::kRcs) {
            const KvGeMatrix3d transform = params.paramMatrix(u"AppendTransform");
            const KvString separator = params.paramString(u"Separator", KvString());
            const KvArray<int32_t> xyz = params.paramInts(u"XYZIndexes");
            const KvArray<int32_t> rgb = params.paramInts(u"RGBIndexes");
            put(u"AppendTransform", address(&transform));
            put(u"Separator", address(&separator));
            put(u"XYZIndexes", address(&xyz));
            put(u"RGBIndexes", address(&rgb));
            put(u"SkipLinesCount",
                KvVariant::fromUInt32(uint32_t(params.paramInt(u"SkipLinesCount", 0))));
        }
        return;
    }
    // Walks the options in the order they were first set. The file path is kept in the same bag,
    // so it is handed over as well.
    for (const KvString& name : params.optionNames()) {
        switch (params.optionKind(name)) {
        case KvLmBaseImportParams::kBool:
            // The fallback values in these cases are never used: optionKind has just found the
            // option under this name with this very type.
            put(name.c_str(), KvVariant::fromBool(params.paramBool(name.c_str(), false)));
            break;
        case KvLmBaseImportParams::kInt:
            put(name.c_str(), KvVariant::fromInt64(params.paramInt(name.c_str(), 0)));
            break;
        case KvLmBaseImportParams::kDouble:
            put(name.c_str(), KvVariant::fromDouble(params.paramDouble(name.c_str(), 0.0)));
            break;
        case KvLmBaseImportParams::kString:
            put(name.c_str(), KvVariant::fromString(params.paramString(name.c_str(), {})));
            break;
        case KvLmBaseImportParams::kMatrix: {
            // A matrix (the append transform) goes by address, valid during the put.
            const KvGeMatrix3d m = params.paramMatrix(name.c_str());
            put(name.c_str(), address(&m));
            break;
        }
        // Integer lists, such as the one setDCRect stores, have no case above and are not passed
        // on.
        default:
            break;
        }
    }
}

/// Removes the databases created since `before` (a failed module import leaves nothing).
void removeNewDatabases(const std::vector<uint64_t>& before) {
    // Compares serials with the snapshot taken before the import: with {3, 5} before and {3, 5, 8}
    // now, only 8 goes.
    for (uint64_t s : LmStore::Registry::instance().databases())
        if (std::find(before.begin(), before.end(), s) == before.end())
            LmStore::Registry::instance().removeDatabase(s);
}

// Gives a null filer when the module doesn't load or doesn't offer the filer interface; the
// callers turn both into kNoImportModule.
KvLmOrreryFilerPtr loadFiler(const KvString& moduleName) {
    KvRxModulePtr module = kvrxDynamicLinker()->loadModule(moduleName, true);
    if (!module)
        return KvLmOrreryFilerPtr();
    KvLmOrreryFilerModule* filerModule = nullptr;
    // Asks for the interface by its class descriptor first; the dynamic_cast below serves modules
    // whose queryX doesn't answer for it.
    if (KvRxObject* q = module->queryX(KvLmOrreryFilerModule::desc())) {
        filerModule = static_cast<KvLmOrreryFilerModule*>(q);
        q->release(); // the loader keeps the module alive
    } else {
        filerModule = dynamic_cast<KvLmOrreryFilerModule*>(module.get());
    }
    // `filerModule` is a raw pointer, so the local `module` has to stay in scope until createFiler
    // has returned.
    return filerModule ? filerModule->createFiler() : KvLmOrreryFilerPtr();
}

} // namespace

// Each call raises the count, so it needs its own kvLmUninitialize before the databases are
// dropped.
KvLmFactoryId kvLmInitialize() {
    s_initCount.fetch_add(1);
    return kvLmGetFactory();
}

int32_t kvLmUninitialize() {
    int32_t n = s_initCount.load();
    // Lowers the count only while it is positive. When another thread gets in first,
    // compare_exchange_weak reloads `n` and the test runs again. With the count at 1 and two
    // callers, one leaves with n == 1 and clears the registry, the other reloads 0 and gets
    // kNotInitialized.
    while (n > 0 && !s_initCount.compare_exchange_weak(n, n - 1)) {
    }
    if (n <= 0)
        return KvLmResult::kNotInitialized;
    // `n` is the count before the decrement, so 1 means that this call closed the last use.
    if (n == 1) {
        // No frame is drawn from the scenes once they go.
        KvLmGsRenderer::finishFrames();
        LmStore::Registry::instance().removeAllDatabases();
    }
    return KvLmResult::kOk;
}

// The id holds nothing but a valid flag, so all factory ids are interchangeable and work on the
// one registry.
KvLmFactoryId kvLmGetFactory() {
    KvLmFactoryId f;
    f.m_valid = true;
    return f;
}

// Registers a new database directly. Unlike commit(), it makes no call to
// ensureDeviceWithActiveView and stores no path.
KvLmDatabaseId KvLmFactoryId::createDatabase() const {
    LmStore::Node* n = LmStore::Registry::instance().addDatabase(LmScene::newDatabase());
    return KvLmDatabaseId::fromSerial(n->serial);
}

// Picks one of three routes by suffix: the scene stream reader, the built-in STL and OBJ readers,
// or a filer from an import module. Failures leave as KvLmError, whereas appendFile and the read
// methods report through a result pointer.
KvLmImportResult KvLmFactoryId::importFile(const KvLmBaseImportParams& params) const {
    const auto t0 = std::chrono::steady_clock::now();
    const LmCancel::Scope cancel(params);
    // Registers itself as this thread's warning target, so it must stay a named local:
    // kvLmImportWarning calls made during the read reach the parameters' callback only while it
    // lives.
    const LmCancel::WarningScope warnings(params);
    const KvString path = params.getFilePath();
    const KvString suffix = lowerSuffix(path);
    KvLmFilerTimeProfiling* profiling = params.getProfiling();
    // Books everything that isn't import as loading: 120 ms in total with 90 ms of import gives 30
    // ms. The other fields are zeroed so that a reused profiling object keeps no old values.
    auto report = [&](int64_t importMs) {
        if (profiling) {
            profiling->setLoadingTime(msSince(t0) - importMs);
            profiling->setImportTime(importMs);
            profiling->setApiTime(0);
            profiling->setMhbCreationTime(0);
            profiling->setComposingTime(0);
        }
    };

    const KvLmImportFormatRow* row = importFormatOf(suffix);
    const int32_t family = row ? row->family : -1;
    // Stream parameters choose this route only for a path without a suffix; otherwise the suffix
    // decides.
    if (family == KvLmImportFormat::kStream ||
        (params.format() == KvLmImportFormat::kStream && suffix.isEmpty())) {
        int32_t code = KvLmResult::kOk;
        KvString detail;
        std::vector<KvString> corrected;
        LmStore::NodePtr db = LmStream::readFile(path, &code, &detail, &corrected);
        if (!db)
            throw KvLmError::withDetail(code ? code : KvLmResult::kBadStream, detail);
        KvLmDatabaseId id = commit(std::move(db), path);
        // The stream reader isn't timed apart, so the whole duration counts as loading.
        report(0);
        // What the reader corrected reaches the import's warning callback like any import's.
        if (KvLmFeedbackForWarningCallback cb = params.getFeedbackForWarningCallback())
            for (const KvString& w : corrected) {
                KvLmFilerFeedbackForWarning warning(w);
                // The database is already committed here, so the callback's wish to abort is not
                // read back.
                cb(warning);
            }
        return {id, code};
    }
    if (row && row->builtIn) {
        LmImport::InputFile bytes;
        KvString why;
        if (!bytes.open(path, &why))
            throw KvLmError::withDetail(KvLmResult::kCantOpenFile, why);
        // Started after the file is open, so that opening counts as loading and not as import.
        const auto t1 = std::chrono::steady_clock::now();
        LmImport::Result r;
        if (family == KvLmImportFormat::kStl) {
            const KvLmStlImportParams defaults;
            // The cast is valid only because format() has confirmed the type. Parameters of
            // another format, for instance with nothing but a path set, import with the defaults.
            const auto* p = params.format() == KvLmImportFormat::kStl
                                ? static_cast<const KvLmStlImportParams*>(&params)
                                : &defaults;
            r = LmImport::readStl(bytes, baseName(path), *p);
        } else {
            KvLmObjImportParams defaults;
            // From here `defaults` holds the caller's options if the parameters are OBJ ones.
            if (params.format() == KvLmImportFormat::kObj)
                defaults = static_cast<const KvLmObjImportParams&>(params);
            r = LmImport::readObj(bytes, baseName(path), path, defaults);
        }
        const int64_t importMs = msSince(t1);
        // A reader may fail without a code of its own; the fallback keeps the error from carrying
        // a success value.
        if (!r.database)
            throw KvLmError::withDetail(r.code ? r.code : KvLmResult::kBadGeometry, r.message);
        // Only the database is moved out of `r`; its entities and code are still needed below. The
        // tree can be built only after this, since it takes the id that registration yields.
        KvLmDatabaseId id = commit(std::move(r.database), path);
        const auto t2 = std::chrono::steady_clock::now();
        LmImport::buildImportTree(id, path.mid(path.reverseFind(u'/') + 1),
                                  family == KvLmImportFormat::kStl ? u"STL" : u"OBJ", r.entities,
                                  params);
        // Has to come before setMhbCreationTime, because report() resets that field to 0.
        report(importMs);
        if (profiling && params.getNeedMHBTree())
            profiling->setMhbCreationTime(msSince(t2));
        return {id, warnings.result(r.code)};
    }

    // An unknown suffix, a row without a module and a module that yields no filer all end in the
    // same error below.
    KvLmOrreryFilerPtr filer = row && row->module ? loadFiler(row->module) : KvLmOrreryFilerPtr();
    if (!filer)
        throw KvLmError(KvLmResult::kNoImportModule);
    // Taken before the filer runs, since the filer puts its database into the registry itself.
    const std::vector<uint64_t> before = LmStore::Registry::instance().databases();
    int32_t code = KvLmResult::kOk;
    KvLmDatabaseId id;
    try {
        transferProperties(params, *filer, family == KvLmImportFormat::kPointCloud);
        id = filer->importDatabase(path, profiling, &code);
    } catch (...) {
        removeNewDatabases(before);
        kvrxDynamicLinker()->modulesChanged();
        throw;
    }
    // Success needs both a good code and an id that resolves to a database. A good code with an id
    // that doesn't resolve becomes kBadGeometry.
    LmStore::Node* db = LmStore::findNode(id.serial(), LmStore::Kind::kDatabase);
    if (!KvLmResult::isSuccess(code) || !db) {
        removeNewDatabases(before);
        throw KvLmError(KvLmResult::isSuccess(code) ? KvLmResult::kBadGeometry : code);
    }
    // A path that the filer has stored itself is kept.
    if (db->getString(LmStore::kFilePath).isEmpty())
        db->setString(LmStore::kFilePath, path);
    LmScene::ensureDeviceWithActiveView(db);
    return {id, warnings.result(code)};
}

// Adds a model to an existing database, by import modules only. Expected failures give a null id
// and a code in `result`; exceptions thrown by the filer pass through after the rollback.
KvLmModelId KvLmFactoryId::appendFile(const KvLmBaseAppendParams& params, int32_t* result) const {
    // Clears the detail text first, so that none from an earlier call remains.
    LmDetail::set(KvString());
    const LmCancel::Scope cancel(params);
    const LmCancel::WarningScope warnings(params);
    const KvString path = params.getFilePath();
    if (!LmStore::findNode(params.getDatabase().serial(), LmStore::Kind::kDatabase)) {
        set(result, KvLmResult::kNullInterface);
        return KvLmModelId();
    }
    const KvLmImportFormatRow* row = importFormatOf(lowerSuffix(path));
    KvLmOrreryFilerPtr filer = row && row->module ? loadFiler(row->module) : KvLmOrreryFilerPtr();
    if (!filer) {
        set(result, KvLmResult::kNoImportModule);
        return KvLmModelId();
    }
    // A failed append takes back what it added, so the database is as it was.
    LmStore::Node* db = LmStore::findNode(params.getDatabase().serial(), LmStore::Kind::kDatabase);
    // Serials of the database's direct children, the baseline for takeBack.
    std::vector<uint64_t> before;
    for (const LmStore::NodePtr& c : db->children)
        before.push_back(c->serial);
    auto takeBack = [&] {
        // Looks the database up again instead of using `db`, which may be gone by the time the
        // filer has failed.
        if (LmStore::Node* d =
                LmStore::findNode(params.getDatabase().serial(), LmStore::Kind::kDatabase)) {
            // Collected before removing, because removeChild changes the list being walked. With
            // {4, 5} before and {4, 5, 9, 10} now, where 10 is a kRegApp node, only 9 is removed.
            std::vector<uint64_t> added;
            for (const LmStore::NodePtr& c : d->children)
                if (std::find(before.begin(), before.end(), c->serial) == before.end() &&
                    c->kind != LmStore::Kind::kRegApp)
                    added.push_back(c->serial);
            for (uint64_t s : added)
                LmStore::removeChild(d, s);
        }
    };
    int32_t code = KvLmResult::kOk;
    KvLmModelId id;
    try {
        // `row` can't be null here, as a filer is only loaded through it.
        transferProperties(params, *filer, row->family == KvLmImportFormat::kPointCloud);
        id = filer->appendModel(params.getDatabase(), path, params.getProfiling(), &code);
    } catch (...) {
        takeBack();
        throw;
    }
    // As in importFile, the returned id must resolve, here to a model, before the code counts as
    // success.
    if (!KvLmResult::isSuccess(code) || !LmStore::findNode(id.serial(), LmStore::Kind::kModel)) {
        takeBack();
        set(result, KvLmResult::isSuccess(code) ? KvLmResult::kBadGeometry : code);
        return KvLmModelId();
    }
    set(result, warnings.result(code));
    return id;
}

// Reads a scene stream without throwing KvLmError itself: the detail text and warnings go to
// LmDetail and the code to `result`. The two unnamed flags are ignored.
KvLmDatabaseId KvLmFactoryId::readFile(const KvString& path, bool, bool, int32_t* result) const {
    int32_t code = KvLmResult::kOk;
    KvString detail;
    std::vector<KvString> warnings;
    LmStore::NodePtr db = LmStream::readFile(path, &code, &detail, &warnings);
    // Set on success too, where it clears the text of an earlier failure. It must run before
    // commit() moves `db` away.
    LmDetail::set(db ? KvString() : detail);
    LmDetail::setWarnings(std::move(warnings));
    if (!db) {
        set(result, code ? code : KvLmResult::kBadStream);
        return KvLmDatabaseId();
    }
    set(result, code);
    return commit(std::move(db), path);
}

KvLmDatabaseId KvLmFactoryId::readStream(KvStreamBuf* stream, bool, bool, int32_t* result) const {
    int32_t code = KvLmResult::kOk;
    KvString detail;
    std::vector<KvString> warnings;
    LmStore::NodePtr db =
        stream ? LmStream::readStream(stream, &code, &detail, &warnings) : nullptr;
    LmDetail::set(db ? KvString() : detail);
    LmDetail::setWarnings(std::move(warnings));
    // A null stream is reported as kInvalidInput; a stream that couldn't be read gives the
    // reader's code, or kBadStream if it set none.
    if (!db) {
        set(result, stream ? (code ? code : KvLmResult::kBadStream) : KvLmResult::kInvalidInput);
        return KvLmDatabaseId();
    }
    set(result, code);
    return commit(std::move(db), KvString());
}

// An id that matches no registered database gives kNullInterface.
int32_t KvLmFactoryId::removeDatabase(const KvLmDatabaseId& id) const {
    return LmStore::Registry::instance().removeDatabase(id.serial()) ? KvLmResult::kOk
                                                                     : KvLmResult::kNullInterface;
}

// Iterates over a list of ids copied now: databases added later don't appear, and one removed
// meanwhile leaves an id that no longer opens.
KvLmDatabaseIterator KvLmFactoryId::getDatabasesIterator() const {
    std::vector<KvLmDatabaseId> ids;
    for (uint64_t s : LmStore::Registry::instance().databases())
        ids.push_back(KvLmDatabaseId::fromSerial(s));
    return KvLmDatabaseIterator(std::move(ids));
}
