// A test import module named Nw2Orrery: it records the properties the toolkit puts and builds
// a small database, fails, throws or runs until cancelled depending on the file name.
#include <LM_Orrery/LM_Orrery.h>

#include <BK_Root/KvRxDictionary.h>
#include <BK_Root/KvRxModule.h>
#include <BK_Root/KvVariant.h>

#include <chrono>
#include <thread>

namespace {

// Only importDatabase and appendModel do work; the other entry points return null ids and leave
// the result pointer untouched. Both search the whole path, folders included, for the words that
// pick the outcome.
class TestFiler : public KvLmOrreryFiler {
public:
    TestFiler()
        : m_props(kvrxCreateRxDictionary()) {}
    KvRxDictionaryPtr filerProperties() override { return m_props; }
    KvLmDatabaseId importDatabaseFromStream(KvStreamBuf*, KvLmFilerTimeProfiling*,
                                            int32_t*) override {
        return KvLmDatabaseId();
    }
    KvLmDatabaseId importDatabaseFromParams(const KvLmBaseImportParams&, int32_t*) override {
        return KvLmDatabaseId();
    }
    // profiling may be null, but result must point to a writable integer. The words are tested in
    // the order throw, slow, fail, so a path holding both slow and fail never gives kBadGeometry.
    KvLmDatabaseId importDatabase(const KvString& path, KvLmFilerTimeProfiling* profiling,
                                  int32_t* result) override {
        KvLmDatabaseId id = kvLmGetFactory().createDatabase();
        KvLmDatabasePtr db = id.openObject(1);
        KvLmModelPtr model = db->createModel(u"tested").openObject(1);
        KvLmEntityPtr e = model->appendEntity(u"").openObject(1);
        const KvGePoint3d pts[] = {{0, 0, 0}, {1, 2, 3}};
        e->appendPointCloud(2, pts);
        // Echo the received properties as user data so the test can read them.
        KvLmRegAppId app = db->registerApp(u"received");
        // Each key is followed by a semicolon: keys A and B give A;B; and an empty dictionary
        // gives an empty string. Values are not recorded.
        KvString names;
        for (KvRxDictionaryIteratorPtr it = m_props->newIterator(); !it->done(); it->next())
            names += it->getKey() + u";";
        const std::string utf8 = names.toUtf8();
        db->appendUserData(KvLmByteUserData(utf8.data(), uint32_t(utf8.size())), app);
        if (profiling)
            profiling->setImportTime(1);
        // Thrown only after the database is built, so the caller gets the exception, no id and an
        // unwritten *result.
        if (path.find(u"throw") >= 0)
            throw KvError_CantOpenFile(path);
        // A slow import: it runs until it is cancelled (at most half a minute).
        if (path.find(u"slow") >= 0) {
            // 3000 waits of 10 ms make up the half minute. The flag is read before each wait, so a
            // cancel is noticed after about one wait.
            for (int i = 0; i < 3000 && !kvLmImportCancelled(); ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            *result = kvLmImportCancelled() ? KvLmResult::kAborted : KvLmResult::kOk;
            return id;
        }
        *result = path.find(u"fail") >= 0 ? KvLmResult::kBadGeometry : KvLmResult::kOk;
        // The id is returned even with kBadGeometry, so a caller must judge by the code and not by
        // a null id.
        return id;
    }
    KvLmDatabaseId importDatabaseWithChoice(const KvString&, KvLmFilerFeedbackForChooseObject*,
                                            int32_t*) override {
        return KvLmDatabaseId();
    }
    KvLmModelId appendModelFromStream(const KvLmDatabaseId&, KvStreamBuf*, KvLmFilerTimeProfiling*,
                                      int32_t*) override {
        return KvLmModelId();
    }
    KvLmModelId appendModelFromParams(const KvLmDatabaseId&, const KvLmBaseAppendParams&,
                                      int32_t*) override {
        return KvLmModelId();
    }
    KvLmModelId appendModel(const KvLmDatabaseId& db, const KvString& path, KvLmFilerTimeProfiling*,
                            int32_t* result) override {
        // The model is created before the path is looked at, so db already holds it when this
        // throws or reports kBadGeometry.
        KvLmModelId id = db.openObject(1)->createModel(u"appended");
        if (path.find(u"throw") >= 0)
            throw KvError_CantOpenFile(path);
        *result = path.find(u"fail") >= 0 ? KvLmResult::kBadGeometry : KvLmResult::kOk;
        return id;
    }

private:
    KvRxDictionaryPtr m_props;
};

class TestFilerModule : public KvLmOrreryFilerModule {
public:
    void initApp() override { kvLmInitialize(); }
    void uninitApp() override { kvLmUninitialize(); }
    // Each filer gets its own dictionary, so properties put on one do not reach the next.
    KvLmOrreryFilerPtr createFiler() override { return KvLmOrreryFilerPtr(new TestFiler()); }
    KvLmOrreryFilerPtr createExportFiler() override { throw KvError(u"Not implemented"); }
};

} // namespace

KV_RX_DEFINE_MODULE(TestFilerModule)
