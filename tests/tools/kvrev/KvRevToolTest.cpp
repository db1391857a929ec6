// kvrev convert: the shown revision, or a listed one, saved as a scene stream; bad input gives
// a non-zero exit and the error text; the storage is never written. kvrev switch to a revision the
// storage cannot show says why.
#include <PsfTestHistory.h>

#include <LM_Orrery/KvLmDatabase.h>
#include <LM_Orrery/KvLmFactory.h>
#include <LM_Orrery/KvLmGs.h>
#include <LM_Orrery/KvLmModel.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <sys/wait.h>
#include <vector>

namespace {
// status starts at -1 and takes another value only after a normal exit, so a tool that could not
// be started, or was ended by a signal, matches none of the 0, 1 and 2 the tests expect.
struct ToolRun {
    int status = -1;
    std::string out;
};

// popen hands the command to the shell, so args is split at blanks and a path in it must hold
// none. 2>&1 folds the error text into out, which lets a test look for messages and listings in
// the same string.
ToolRun kvrev(const std::string& args) {
    ToolRun r;
    const std::string command = std::string(KVREV_PATH) + " " + args + " 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return r;
    char buffer[4096];
    size_t n;
    // Reads to the end of the pipe before pclose: closing early could end the tool in the middle
    // of its output and change its status. The buffer has no terminating zero, hence the append
    // with a length.
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
        r.out.append(buffer, n);
    const int raw = pclose(pipe);
    // pclose returns a wait status, not the exit code; on Linux an exit with 1 arrives as 256.
    // WIFEXITED must hold before WEXITSTATUS means anything.
    r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    return r;
}

class KvRevConvertTest : public ::testing::Test {
protected:
    // The hash is taken after the history is written and before the tool runs, so it is the
    // reference for "the storage was not touched".
    void SetUp() override {
        m_file = m_dir.file("plan.psf");
        m_digests = writeTwoSheetRevisions(m_file);
        m_hash = psfFileHash(m_file);
    }
    // The device names of a scene stream and the entities of its model of that name.
    std::pair<std::vector<std::string>, size_t> readScene(const std::string& path,
                                                          const char16_t* model = u"Model") {
        // The toolkit is started and shut down within each call, so what is returned must be plain
        // strings and counts, not toolkit handles.
        KvLmFactoryId factory = kvLmInitialize();
        int32_t result = -1;
        KvLmDatabaseId id = factory.readFile(KvString::fromUtf8(path), false, false, &result);
        std::vector<std::string> devices;
        size_t entities = 0;
        // db lives only inside this block and so lets go of the database before removeDatabase. If
        // nothing can be opened, the result is an empty list and 0, which fails the caller's
        // device check.
        if (KvLmDatabasePtr db = id.openObject(0)) {
            for (auto it = db->getDevicesIterator(); !it.done(); it.step())
                devices.push_back(it.current().openObject(0)->getName().toUtf8());
            // Models of the same name are added up, and a name that no model has gives 0 rather
            // than an error.
            for (auto it = db->getModelsIterator(); !it.done(); it.step())
                if (KvLmModelPtr m = it.current().openObject(0))
                    if (m->getName() == KvString(model))
                        entities += m->numEntities();
        }
        factory.removeDatabase(id);
        kvLmUninitialize();
        return {devices, entities};
    }
    PsfTempDir m_dir;
    std::string m_file, m_hash;
    std::map<std::string, KvLmVhDigest> m_digests;
};

TEST_F(KvRevConvertTest, TheShownRevisionIsSavedAsASceneStream) {
    const std::string out = m_dir.file("plan.lsf");
    const ToolRun r = kvrev("convert " + m_file + " --out " + out);
    ASSERT_EQ(r.status, 0) << r.out;
    // The whole output is compared and holds the error stream too, so even a stray warning would
    // fail here.
    EXPECT_EQ(r.out, "device\tModel\t1\ndevice\tSheet1\t2\nscene\t" + out + "\n");
    const auto [devices, entities] = readScene(out);
    EXPECT_EQ(devices, (std::vector<std::string>{"Model", "Sheet1"}));
    EXPECT_EQ(entities, 3u);
    EXPECT_EQ(psfFileHash(m_file), m_hash);
}

TEST_F(KvRevConvertTest, AListedRevisionIsConvertedOnItsOwn) {
    const std::string out = m_dir.file("older.lsf");
    const ToolRun r =
        kvrev("convert " + m_file + " --rev " + m_digests.at("a").hex() + " --out " + out);
    ASSERT_EQ(r.status, 0) << r.out;
    // The shown revision has 3 entities in "Model" and "a" has 2, so the count proves that --rev
    // chose the content.
    EXPECT_EQ(readScene(out).second, 2u);
    EXPECT_EQ(psfFileHash(m_file), m_hash);
}

TEST_F(KvRevConvertTest, BadInputExitsWithTheErrorText) {
    // Forty hex digits that match no written revision: the argument gets as far as the lookup and
    // fails there.
    const ToolRun unknown =
        kvrev("convert " + m_file + " --rev " + std::string(40, 'e') + " --out " + m_dir.file("x"));
    EXPECT_EQ(unknown.status, 1);
    EXPECT_NE(unknown.out.find("is not a listed revision"), std::string::npos) << unknown.out;
    // Status 2 stands for a command line that is incomplete, 1 for a complete one whose work
    // failed.
    EXPECT_EQ(kvrev("convert " + m_file).status, 2) << "no --out";
    const ToolRun missing =
        kvrev("convert " + m_dir.file("none.psf") + " --out " + m_dir.file("y"));
    EXPECT_EQ(missing.status, 1) << missing.out;
    const ToolRun unwritable =
        kvrev("convert " + m_file + " --out " + m_dir.file("no/such/dir.lsf"));
    EXPECT_EQ(unwritable.status, 1) << unwritable.out;
    EXPECT_EQ(psfFileHash(m_file), m_hash);
    // The folder still holds just the storage, so no failed run left a partial "x" or "y" behind.
    EXPECT_EQ(psfFolderListing(m_dir.path()), std::vector<std::string>{"plan.psf"});
}

TEST_F(KvRevConvertTest, EachRevisionIsSavedWithAllItsSheets) {
    // The older revision has a second sheet; the newest, shown at open, one sheet less.
    const std::string file = m_dir.file("sheets.psf");
    // Two lines here against one in the newer drawing give the 2 and 1 model entities of the
    // table; the two lines added to "sheet two" give its 2.
    KvLmDbDrawing older = psfLineDrawing({{0x10, 1}, {0x11, 2}});
    psfAddPaperLayout(older, u"Sheet1", 2, 0x1F0, 1);
    psfAddPaperLayout(older, u"sheet two", 3, 0x1F1, 2);
    psfAddLayoutLines(older, u"sheet two", 0x100, 2);
    KvLmDbDrawing newer = psfLineDrawing({{0x10, 1}});
    psfAddPaperLayout(newer, u"Sheet1", 2, 0x1F0, 1);
    // "b" is written last and is therefore the one shown when the storage is opened.
    const auto digests =
        writePsfHistory(file, {{"a", "master", {}, "ann", "two sheets", "2024-01-01", older},
                               {"b", "master", {}, "ann", "one sheet", "2024-01-02", newer}});
    const std::string hash = psfFileHash(file);
    struct Case {
        const char* name;
        std::string rev;
        std::vector<std::string> devices;
        size_t modelEntities;
        size_t secondSheetEntities;
    };
    // An empty rev means no --rev at all. The last row names by digest what the first gets by
    // default, after the older one was converted in between, so both must give the same result.
    const Case cases[] = {
        {"the newest", "", {"Model", "Sheet1"}, 1, 0},
        {"the older one, a sheet more",
         digests.at("a").hex(),
         {"Model", "Sheet1", "sheet two"},
         2,
         2},
        {"the newest once more", digests.at("b").hex(), {"Model", "Sheet1"}, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The rows share one output path, so each run has to replace the earlier scene: a leftover
        // "sheet two" would show up in the last row.
        const std::string out = m_dir.file("sheets.lsf");
        const ToolRun r =
            kvrev("convert " + file + (c.rev.empty() ? "" : " --rev " + c.rev) + " --out " + out);
        ASSERT_EQ(r.status, 0) << r.out;
        // Builds the expected listing: 1 after "Model", 2 after each sheet. The older revision
        // gives Model 1, Sheet1 2, sheet two 2, then the scene line.
        std::string printed;
        for (const std::string& d : c.devices)
            printed += "device\t" + d + "\t" + (d == "Model" ? "1" : "2") + "\n";
        EXPECT_EQ(r.out, printed + "scene\t" + out + "\n");
        const auto [devices, entities] = readScene(out);
        EXPECT_EQ(devices, c.devices) << "read back from the scene stream";
        EXPECT_EQ(entities, c.modelEntities);
        EXPECT_EQ(readScene(out, u"sheet two").second, c.secondSheetEntities);
        EXPECT_EQ(psfFileHash(file), hash) << "the storage is never written";
    }
}

TEST(KvRevSwitchTest, ARevisionTheStorageCannotShowSaysWhy) {
    // r0's line is the one object the later storage does not hold.
    PsfTempDir dir;
    const std::string file = dir.file("plan.psf"), later = dir.file("later.psf");
    // The name also serves as the message, and the value changes the line, so r0 and r1 do not
    // share their drawing content.
    const auto commit = [](const char* name, double value) {
        return PsfTestCommit{name,
                             "master",
                             {},
                             "ann",
                             name,
                             "2024-01-01T10:00:00Z",
                             psfLineDrawing({{0x10, value}})};
    };
    const auto digests = writePsfHistory(file, {commit("r0", 0), commit("r1", 1)});
    writePsfHistory(later, {commit("r1", 1)});
    // later holds r1 alone, so what file has beyond it belongs to r0. Damaging just that leaves r1
    // whole for the second half of the test.
    psfDamageObjectsNotIn(file, later);
    // Hashed after the damage, which changes the file itself; the comparison at the end shows that
    // neither switch wrote to it.
    const std::string damaged = psfFileHash(file);
    const ToolRun refused = kvrev("switch " + file + " " + digests.at("r0").hex());
    EXPECT_EQ(refused.status, 1);
    // rfind with position 0 can match only at the start, so this asks that the output begins with
    // the sentence.
    EXPECT_EQ(refused.out.rfind("The revision can't be shown: ", 0), 0u) << refused.out;
    EXPECT_NE(refused.out.find("does not match its hash"), std::string::npos) << refused.out;
    const ToolRun shown = kvrev("switch " + file + " " + digests.at("r1").hex());
    EXPECT_EQ(shown.status, 0) << shown.out;
    EXPECT_NE(shown.out.find("shown\t" + digests.at("r1").hex()), std::string::npos) << shown.out;
    EXPECT_EQ(psfFileHash(file), damaged);
}

} // namespace
