// Hostile revision storages: made by the writer, then changed behind its back where the writer
// would refuse (dates, change lists, a write killed half way), and read by kvrev and the viewer.
#include "HostileScenes.h"
#include "HostileSuite.h"

#include "PsfTestHistory.h"

#include <LM_Vh/KvLmVhCommitInfo.h>
#include <LM_Vh/KvLmVhRepository.h>

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <cinttypes>
#include <cstdint>
#include <filesystem>
#include <map>

#include <sys/wait.h>
#include <unistd.h>

namespace Hostile {

namespace {

// Runs statements on a storage (blobs bound in order to ?1, ?2, ...).
void sql(const std::string& path, const std::string& statement,
         const std::vector<std::string>& blobs = {}) {
    // Runs a single statement that gives no rows, such as an UPDATE: a row would make sqlite3_step
    // return SQLITE_ROW and fail the check below.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    sqlite3_stmt* st = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, statement.c_str(), -1, &st, nullptr), SQLITE_OK)
        << sqlite3_errmsg(db);
    // SQLite numbers parameters from 1, hence i + 1. SQLITE_TRANSIENT makes it copy the bytes at
    // once, so they need not outlive the call.
    for (size_t i = 0; i < blobs.size(); ++i)
        sqlite3_bind_blob(st, int(i + 1), blobs[i].data(), int(blobs[i].size()), SQLITE_TRANSIENT);
    // EXPECT, not ASSERT, so the statement and the connection are still released after a failed
    // step. The statement goes first, because sqlite3_close refuses a connection that has one
    // left.
    EXPECT_EQ(sqlite3_step(st), SQLITE_DONE) << sqlite3_errmsg(db);
    sqlite3_finalize(st);
    sqlite3_close(db);
}

// The columns of the first row a query gives, as bytes.
std::vector<std::string> sqlRow(const std::string& path, const std::string& query,
                                const std::vector<std::string>& blobs = {}) {
    // Stays empty when the file can't be opened, the query can't be compiled or no row matches.
    // The function returns a value, which rules out ASSERT here, so the caller has to check the
    // size.
    std::vector<std::string> row;
    sqlite3* db = nullptr;
    if (sqlite3_open(path.c_str(), &db) != SQLITE_OK)
        return row;
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, query.c_str(), -1, &st, nullptr) == SQLITE_OK) {
        for (size_t i = 0; i < blobs.size(); ++i)
            sqlite3_bind_blob(st, int(i + 1), blobs[i].data(), int(blobs[i].size()),
                              SQLITE_TRANSIENT);
        // The column memory belongs to the statement and is gone after sqlite3_finalize, so each
        // value is copied with its explicit length; zero bytes inside a digest survive that way.
        if (sqlite3_step(st) == SQLITE_ROW)
            for (int c = 0; c < sqlite3_column_count(st); ++c)
                row.emplace_back(static_cast<const char*>(sqlite3_column_blob(st, c)),
                                 size_t(sqlite3_column_bytes(st, c)));
    }
    // Also reached after a failed prepare, when `st` is null; sqlite3_finalize does nothing then.
    sqlite3_finalize(st);
    sqlite3_close(db);
    return row;
}

// Turns a digest into the owned string that sql and sqlRow bind, so the result may outlive a
// temporary digest.
std::string blob(const KvLmVhDigest& d) {
    return std::string(d.view());
}

// One revision on "master" with a line, at `date`.
KvLmVhDigest oneRevision(const std::string& path, const char* date = "2024-01-02T03:04:05Z") {
    // The digest returned is the one the writer gave this commit; storageDated uses it to find the
    // row again.
    PsfTestCommit c;
    c.name = "a";
    c.branch = "master";
    c.date = date;
    c.message = "first";
    c.drawing = psfLineDrawing({{0x10, 1.0}});
    return writePsfHistory(path, {c}).at("a");
}

// A commit whose date is `ms` while its digest still matches: the row is rewritten under the
// digest its new content has, and the reference follows.
std::string storageDated(const std::string& dir, int64_t ms) {
    // The test cases pass INT64_MIN and 253402300800000, which is 10000-01-01T00:00:00Z in
    // milliseconds since 1970, the first instant past the year 9999.
    const std::string path = dir + "/dated.psf";
    const KvLmVhDigest old = oneRevision(path);
    // Reads back the stored fields that go into the digest beside the date, so the forged commit
    // differs from the written one in its date alone.
    const std::vector<std::string> row = sqlRow(
        path, "SELECT tree, author, description FROM commits WHERE digest = ?1", {blob(old)});
    EXPECT_EQ(row.size(), 3u);
    // The fallbacks for a missing row keep the function running to its return; the EXPECT above
    // has then already marked the case as failed.
    const std::optional<KvLmVhDigest> tree = KvLmVhDigest::fromBytes(row.empty() ? "" : row[0]);
    EXPECT_TRUE(tree);
    // The parent list is empty because oneRevision writes a commit without a parent. With a digest
    // that fits the content, a reader can't turn the commit down for a wrong digest and has to
    // judge the date itself.
    const KvLmVhDigest forged = kvLmVhSha1(
        kvLmVhCommitBytes(tree.value_or(KvLmVhDigest()), {}, row.size() > 1 ? row[1] : "",
                          row.size() > 2 ? row[2] : "", ms, std::string_view()));
    // `ms` goes into the statement as text, since sql binds nothing but blobs.
    sql(path, "UPDATE commits SET digest = ?1, date = " + std::to_string(ms) + " WHERE digest = ?2",
        {blob(forged), blob(old)});
    // Without this the branch would still name the old digest, which no commit row has any more,
    // and a reader would fail on that before it saw the date.
    sql(path, "UPDATE refs SET digest = ?1 WHERE digest = ?2", {blob(forged), blob(old)});
    return path;
}

// `start` and `end` are pasted in unquoted, so they must be valid JSON numbers. The second arc
// always has angles at the extremes of the number range, from -1e300 to 1e-300; the two together
// are the two entities the arc case expects.
std::string arcDrawing(const char* start, const char* end) {
    return std::string(
               R"({"layouts": [{"name": "Model", "model": true, "tab": 0}], "objects": [)") +
           R"({"handle": "2A", "kind": "arc", "center": [0, 0, 0], "radius": 5, "start": )" +
           start + R"(, "end": )" + end +
           R"(}, {"handle": "2B", "kind": "arc", "center": [0, 0, 0], )" +
           R"("radius": 2, "start": -1e300, "end": 1e-300}]})";
}

// Two revisions whose stored change list of the second claims what its handle maps deny, under
// a hash made for the forged list.
std::string forgedChanges(const std::string& dir) {
    const std::string path = dir + "/forged.psf";
    PsfTestCommit a{
        "a", "master", {}, "ann", "one", "2024-01-01T00:00:00Z", psfLineDrawing({{0x10, 1.0}})};
    PsfTestCommit b{"b",
                    "master",
                    {},
                    "ann",
                    "two",
                    "2024-01-02T00:00:00Z",
                    psfLineDrawing({{0x10, 2.0}, {0x11, 1.0}})};
    const auto digests = writePsfHistory(path, {a, b});
    // Claims 0x10 removed only: the map of "b" has one entry more than that of "a".
    const std::string list = kvLmVhEncodeChanges({{KvDbHandle(0x10), uint8_t(2)}});
    // The hash is made from the forged bytes, so a check of the hash passes. The lie comes out
    // when the list is held against the two handle maps: one entry less one removed leaves none,
    // yet "b" has two.
    sql(path, "UPDATE changes SET list = ?1, hash = ?2 WHERE digest = ?3",
        {list, blob(kvLmVhSha1(list)), blob(digests.at("b"))});
    return path;
}

// A second commit killed between its writes, leaving a hot journal beside the storage: the
// commit's records outgrow the writer's page cache, so pages of the file are already written.
std::string interruptedWrite(const std::string& dir) {
    const std::string path = dir + "/journal.psf";
    // The whole first revision is what must still be there after recovery; the case looks for its
    // message "first" at the end.
    oneRevision(path);
    std::map<uint64_t, double> lines;
    for (uint64_t h = 0x100; h < 0x100 + 60000; ++h)
        lines[h] = double(h);
    // Built before the fork, so the child has nothing left to do but write.
    const KvLmDbDrawing big = psfLineDrawing(lines);
    const pid_t child = ::fork();
    if (child == 0) {
        KvLmVhWriter writer(KvString::fromUtf8(path));
        // The hook ends the child in the middle of commit. _exit runs no destructors, so the
        // writer can't roll back or remove its journal, and the child doesn't run the test
        // program's exit handlers or flush its copied output buffers.
        writer.setFaultHook([](const char* step) {
            if (std::string(step) == "tree")
                ::_exit(0);
        });
        // Not expected to return. If the hook never sees the step "tree", the child leaves with 1
        // after this call.
        writer.commit({}, KvLmVhCommitAnnotation(u"ann", u"killed", KvTimeStamp()), big);
        ::_exit(1);
    }
    // The status is collected but not judged; the journal file tested next is the proof that the
    // write broke off half way.
    int status = 0;
    ::waitpid(child, &status, 0);
    // SQLite names a rollback journal after the database file with "-journal" added.
    EXPECT_TRUE(std::filesystem::exists(path + "-journal"));
    return path;
}

// One revision of `lines` lines.
std::string largeStorage(const std::string& dir, uint64_t lines) {
    const std::string path = dir + "/large.psf";
    // Each line gets its own handle and its own value, so `lines` sets how much a conversion has
    // to work through.
    std::map<uint64_t, double> values;
    for (uint64_t h = 0x100; h < 0x100 + lines; ++h)
        values[h] = double(h);
    PsfTestCommit c{
        "a", "master", {}, "ann", "large", "2024-01-01T00:00:00Z", psfLineDrawing(values)};
    writePsfHistory(path, {c});
    return path;
}

// Kept as text because arcDrawing pastes it into JSON. Doubles just above 2^62 lie 1024 apart, so
// 360 is less than half a step and rounds away; a loop that adds 360 until the angle fits would
// never end.
const char* const kHugeStart = "4611686018427387904"; // 2^62: adding 360 changes nothing

// `commits` revisions in a chain, each on a branch of its own ("b0000", "b0001", ...): the
// first holds a line, every later one changes it.
std::string branchChain(const std::string& dir, int commits) {
    const std::string path = dir + "/chain.psf";
    std::vector<PsfTestCommit> history;
    for (int i = 0; i < commits; ++i) {
        char name[16];
        // Padding to four digits keeps the names in numeric order when sorted as text, up to
        // b9999.
        std::snprintf(name, sizeof name, "b%04d", i);
        char date[48];
        // One second per revision, so dates rise along the chain: revision 1999 is dated 00:33:19.
        // The hours stay valid up to revision 86399.
        std::snprintf(date, sizeof date, "2024-01-01T%02d:%02d:%02dZ", i / 3600, i / 60 % 60,
                      i % 60);
        // The line's value is the index, so no two neighbours in the chain have the same drawing.
        PsfTestCommit c{name, name, {}, "ann", name, date, psfLineDrawing({{0x10, double(i)}})};
        // Each commit starts a new branch, so its parent is named outright. The new commit is not
        // in `history` yet, which makes back() the one before it.
        if (i > 0)
            c.parents = {history.back().name};
        history.push_back(c);
    }
    writePsfHistory(path, history);
    return path;
}

// One revision whose paper layout's viewport is `viewHeight` high.
std::string viewportOfHeight(const std::string& dir, double viewHeight) {
    const std::string path = dir + "/viewport.psf";
    KvLmDbDrawing drawing = psfLineDrawing({{0x10, 1.0}});
    psfAddPaperLayout(drawing, u"Sheet1", 2, 0x1F0, 1);
    // Relies on psfAddPaperLayout having put the viewport last in the object list. The cases use
    // 1e308, which overflows a double once it is merely doubled, and 1e300, which leaves a factor
    // of about 10^8.
    drawing.objects.back().viewHeight = viewHeight;
    writePsfHistory(path, {{"a", "master", {}, "ann", "tall", "2024-01-01T00:00:00Z", drawing}});
    return path;
}

// One revision of a model layout and `sheets` paper layouts of one viewport each.
std::string sheetsStorage(const std::string& dir, int sheets) {
    const std::string path = dir + "/sheets.psf";
    KvLmDbDrawing drawing = psfLineDrawing({{0x10, 1.0}});
    // Sheet i takes the handles 0x1000 + 2i and 0x1001 + 2i, so the first has 0x1000 and 0x1001,
    // the second 0x1002 and 0x1003. None repeats or meets the line's 0x10. Names and tab numbers
    // count from 1.
    for (int i = 0; i < sheets; ++i)
        psfAddPaperLayout(drawing, u"Sheet" + KvString::fromUtf8(std::to_string(i + 1)).str(),
                          uint64_t(0x1000 + 2 * i), uint64_t(0x1001 + 2 * i), i + 1);
    writePsfHistory(path, {{"a", "master", {}, "ann", "sheets", "2024-01-01T00:00:00Z", drawing}});
    return path;
}

std::vector<Run> convertedThenEveryKind() {
    // The conversion has to stay first, because the runs added after it read the sheets.lsf it
    // writes. The {file} and {dir} marks are filled in by runOne.
    std::vector<Run> runs = {
        {"kvrev", {"convert", "{file}", "--out", "{dir}/sheets.lsf"}, 0, {"scene\t"}}};
    for (Run& r : kvpagesEveryKind("{dir}/sheets.lsf"))
        runs.push_back(std::move(r));
    return runs;
}

} // namespace

// An entry gives a name, a generator that returns the path of the input, the runs and, where
// needed, a check of the folder after them. Runs of a case share its folder and go in order, so
// later ones read what earlier ones wrote. kvrev reports a refused storage with exit code 1, while
// kvload is expected to show a message and still end with 0.
HOSTILE_CASES(storageRuns)
({
    {"every kvpages kind on a converted revision with sheets",
     [](const std::string& dir) { return sheetsStorage(dir, 2); }, convertedThenEveryKind()},
    {"every page of a converted revision with 600 sheets",
     [](const std::string& dir) { return sheetsStorage(dir, 600); },
     {{"kvrev", {"convert", "{file}", "--out", "{dir}/sheets.lsf"}, 0, {"scene\t"}},
      {"kvpages",
       {"{dir}/sheets.lsf"},
       0,
       {"page\tdevice\tSheet600\n", "page\tview\t", "page\tselection\tSelection\n"}}}},
    {"2000 revisions in a chain, each on a branch of its own, list in linear time",
     [](const std::string& dir) { return branchChain(dir, 2000); },
     {{"kvrev",
       {"list", "{file}"},
       0,
       {"branches\tb0000,b0001,", "\tb1999\thead\t", "\tb0000,b0001,b0002,"}}}},
    {"a viewport too high to show is refused by name",
     [](const std::string& dir) { return viewportOfHeight(dir, 1e308); },
     {
         {"kvrev",
          {"convert", "{file}", "--out", "{dir}/out.lsf"},
          1,
          {"kvrev: The conversion failed (1): View 2 of the layout can't be shown: its field "
           "(height 1e+308"},
          {"scene\t"}},
         {"kvload", {"{file}"}, 0, {"message: Error: ", "reaches beyond the number range"}},
     },
     [](const std::string& dir) { EXPECT_FALSE(std::filesystem::exists(dir + "/out.lsf")); }},
    {"a viewport high but within range converts and reads back",
     [](const std::string& dir) { return viewportOfHeight(dir, 1e300); },
     {
         {"kvrev", {"convert", "{file}", "--out", "{dir}/out.lsf"}, 0, {"scene\t"}},
         {"lmtool", {"info", "{dir}/out.lsf"}, 0, {"devices: 2"}},
     }},
    {"a storage without a revision says so",
     [](const std::string& dir) {
         // Creates the storage and commits nothing, so the file is valid but has no revision to
         // convert.
         KvLmVhWriter::init(KvString::fromUtf8(dir + "/empty.psf"));
         return dir + "/empty.psf";
     },
     {
         {"kvrev",
          {"convert", "{file}", "--out", "{dir}/out.lsf"},
          1,
          {"kvrev: The conversion failed (12): The revision storage holds no revision to show.\n"},
          {"Null object"}},
         {"kvload",
          {"{file}"},
          0,
          {"message: Error: The revision storage holds no revision to show."},
          {"Null object"}},
     }},
    {"a circle of a negative radius is refused by the writer",
     [](const std::string& dir) {
         // Only the drawing is written here; the storage named by the returned path is created by
         // the first run, psftool init. The last run checks that the refused commit left no branch
         // "master" behind.
         writeText(dir + "/circle.json",
                   R"({"layouts": [{"name": "Model", "model": true, "tab": 0}], "objects": [)"
                   R"({"handle": "2A", "kind": "circle", "center": [0, 0, 0], "radius": -5}]})");
         return dir + "/circle.psf";
     },
     {
         {"psftool", {"init", "{file}"}, 0},
         {"psftool",
          {"commit", "{file}", "--branch", "master", "--author", "ann", "--message", "circle",
           "--date", "2024-05-06T07:08:09Z", "--drawing", "{dir}/circle.json"},
          1,
          {"\"radius\" must not be negative"}},
         {"psftool", {"refs", "{file}"}, 0, {}, {"master"}},
     }},
});

// Order matters most in the interrupted write: kvrev and kvload must report it without repairing
// it, then psftool refs recovers the storage, and the second kvrev list finds "first" but not
// "killed". Any psftool run placed earlier would spoil the first two checks.
HOSTILE_CASES(storages)
({
    {"an arc starting at 2^62 degrees converts",
     [](const std::string& dir) {
         writeText(dir + "/arc.json", arcDrawing(kHugeStart, "10"));
         // An ordinary scene for kvload to open ahead of the storage, so that two tabs with
         // different names exist.
         writeScene(dir + "/before.lsf");
         return dir + "/arc.psf";
     },
     {
         {"psftool", {"init", "{file}"}, 0},
         {"psftool",
          {"commit", "{file}", "--branch", "master", "--author", "ann", "--message", "arc",
           "--date", "2024-05-06T07:08:09Z", "--drawing", "{dir}/arc.json"},
          0},
         {"kvrev", {"list", "{file}"}, 0, {"rev\t"}},
         {"kvrev", {"convert", "{file}", "--out", "{dir}/arc.lsf"}, 0, {"scene\t"}},
         {"lmtool", {"info", "{dir}/arc.lsf"}, 0, {"entities: 2"}},
         // Opened after another file, the storage's tab still bears its own name.
         {"kvload",
          {"{dir}/before.lsf", "{file}"},
          0,
          {"tab: before.lsf", "tab: arc.psf"},
          {"message:"}},
     }},
    {"an exit while a storage converts ends the program at once",
     [](const std::string& dir) { return largeStorage(dir, 30000); },
     {
         {"kvload", {"{file}", "--close-after", "300"}, 0, {"within a second"}},
         {"kvload", {"{file}"}, 0, {"tab: large.psf"}, {"message:"}},
     }},
    {"a commit dated INT64_MIN is refused",
     [](const std::string& dir) { return storageDated(dir, INT64_MIN); },
     {
         {"kvrev", {"list", "{file}"}, 1, {"outside the years 1 to 9999"}},
         {"kvload", {"{file}"}, 0, {"message: Error: ", "outside the years 1 to 9999"}},
     }},
    {"a commit dated in the year 10000 is refused",
     [](const std::string& dir) { return storageDated(dir, INT64_C(253402300800000)); },
     {{"kvrev", {"list", "{file}"}, 1, {"outside the years 1 to 9999"}}}},
    {"a forged change list is refused",
     [](const std::string& dir) { return forgedChanges(dir); },
     {{"kvrev", {"list", "{file}"}, 1, {"change list against parent 1", "does not fit"}}}},
    {"an interrupted write says how to recover",
     [](const std::string& dir) { return interruptedWrite(dir); },
     {
         {"kvrev",
          {"list", "{file}"},
          1,
          {"an interrupted write was found", "psftool refs"},
          {"readonly database"}},
         {"kvload", {"{file}"}, 0, {"an interrupted write was found"}},
         {"psftool", {"refs", "{file}"}, 0, {"master\t"}},
         {"kvrev", {"list", "{file}"}, 0, {"first"}, {"killed"}},
     }},
});

} // namespace Hostile
