/*
 * Turns lists of commit descriptions into real revision storages and supplies the drawings, file
 * checks and temporary folders the tests need. Histories are replayed in list order through a
 * KvLmVhWriter, and the map of digests by commit name links later commits to earlier ones. The
 * drawing builders put the model layout first and append the rest, and several callers pick
 * objects by that position. Damage is done directly with SQLite, past the writer.
 */
#include "PsfTestHistory.h"

#include "../../LM_DbCore/DbTestObjects.h"

#include <LM_Vh/KvLmVhRepository.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include <stdlib.h>

#include <sqlite3.h>

std::map<std::string, KvLmVhDigest> writePsfHistory(const std::string& path,
                                                    const std::vector<PsfTestCommit>& commits) {
    const KvString file = KvString::fromUtf8(path);
    KvLmVhWriter::init(file);
    KvLmVhWriter writer(file);
    writer.setDurable(false);
    std::map<std::string, KvLmVhDigest> digests;
    for (const auto& c : commits) {
        std::vector<KvLmVhDigest> parents;
        // Named parents win, then the branch head, and `root` suppresses the head. In
        // psfFormatHistory, m2 names none and gets m1, while m7 names m5 and so moves "master" off
        // m6.
        if (!c.parents.empty()) {
            // Parents must come earlier in the list: `at` throws std::out_of_range for a name not
            // yet written.
            for (const auto& p : c.parents)
                parents.push_back(digests.at(p));
        } else if (!c.root) {
            if (auto head = writer.reference(KvString::fromUtf8(c.branch)))
                parents.push_back(*head);
        }
        auto date = KvTimeStamp::fromIso8601(c.date);
        if (!date)
            throw std::runtime_error("bad date in test history: " + c.date);
        KvLmVhCommitAnnotation a(KvString::fromUtf8(c.author), KvString::fromUtf8(c.message),
                                 *date);
        KvLmVhDigest d = writer.commit(parents, a, c.drawing);
        // Moving the branch here is what lets the next commit on it find this one as its head.
        writer.setReference(KvString::fromUtf8(c.branch), d);
        digests[c.name] = d;
    }
    return digests;
}

std::map<std::string, KvLmVhDigest> writeTwoSheetRevisions(const std::string& path) {
    KvLmDbDrawing first = psfLineDrawing({{0x10, 1}, {0x11, 2}});
    psfAddPaperLayout(first, u"Sheet1", 2, 0x1F0, 1);
    // Against the first drawing, 0x10 is modified (1 to 5), 0x11 is removed, and 0x12 and 0x13 are
    // added, while the layout and viewport stay equal.
    KvLmDbDrawing second = psfLineDrawing({{0x10, 5}, {0x12, 2}, {0x13, 3}});
    psfAddPaperLayout(second, u"Sheet1", 2, 0x1F0, 1);
    return writePsfHistory(path, {{"a", "master", {}, "ann", "first", "2024-01-01", first},
                                  {"b", "master", {}, "ann", "second", "2024-01-02", second}});
}

std::vector<PsfTestCommit> psfFormatHistory() {
    KvLmDbDrawing sheet = psfSheetDrawing();
    KvLmDbDrawing sheetMore = sheet;
    psfAddLayoutLines(sheetMore, u"Sheet1", 0x40, 3);
    KvLmDbDrawing merged = sheetMore;
    merged.objects.push_back(psfLineDrawing({{0x30, 7}}).objects[1]);
    KvLmDbDrawing fewer = merged;
    fewer.objects.erase(fewer.objects.begin() + 1); // line 0x10
    KvLmDbDrawing feature = sheet;
    feature.objects.push_back(psfLineDrawing({{0x30, 7}}).objects[1]);
    return {
        {"m1", "master", {}, "ann", "first", "2024-02-01T08:00:00Z", psfLineDrawing({{0x10, 1}})},
        {"m2", "master", {}, "ann", "sheet", "2024-02-02T08:00:00Z", sheet},
        {"f1", "feature", {"m2"}, "bob", "line 30", "2024-02-03T08:00:00Z", feature},
        {"m3", "master", {}, "ann", "sheet lines", "2024-02-04T08:00:00Z", sheetMore},
        {"m4", "master", {"m3", "f1"}, "ann", "merge", "2024-02-05T08:00:00Z", merged},
        {"m5", "master", {}, "ann", "line 10 removed", "2024-02-06T08:00:00Z", fewer},
        {"m6",
         "master",
         {},
         "ann",
         "line 11 changed",
         "2024-02-07T08:00:00Z",
         [&] {
             KvLmDbDrawing d = fewer;
             d.objects[1].points[1].x = 9; // line 0x11
             return d;
         }()},
        {"r1",
         "other",
         {},
         "cy",
         "unrelated",
         "2024-02-08T08:00:00Z",
         psfLineDrawing({{0x50, 1}, {0x51, 2}}),
         true},
        {"m7", "master", {"m5"}, "ann", "back to m5", "2024-02-09T08:00:00Z", fewer},
    };
}

// The layout goes in first and the lines follow in ascending handle order, as the map iterates. An
// empty map still gives a drawing with a model layout.
KvLmDbDrawing psfLineDrawing(const std::map<uint64_t, double>& lines) {
    KvLmDbDrawing d;
    d.objects.push_back(LmDbTest::layout(1, u"Model", true, 0));
    for (const auto& [handle, value] : lines)
        d.objects.push_back(LmDbTest::modelLine(handle, {value, 1, 0}));
    return d;
}

void psfAddPaperLayout(KvLmDbDrawing& drawing, const std::u16string& name, uint64_t layoutHandle,
                       uint64_t viewportHandle, int32_t tab) {
    drawing.objects.push_back(LmDbTest::layout(layoutHandle, name, false, tab));
    KvLmDbObjectData vp;
    vp.handle = KvDbHandle(viewportHandle);
    vp.kind = KvLmDbObjectKind::kViewport;
    vp.layout = name;
    vp.center = {5, 4, 0};
    vp.size = {8, 6, 0};
    vp.viewCenter = {0, 0, 0};
    vp.viewHeight = 10;
    drawing.objects.push_back(vp);
}

void psfAddLayoutLines(KvLmDbDrawing& drawing, const std::u16string& layout, uint64_t firstHandle,
                       int count) {
    for (int i = 0; i < count; ++i) {
        // With first handle 0x40 and count 3 this gives 0x40, 0x41 and 0x42 with x values 1, 2 and
        // 3. The layout name is then replaced to move each line to the wanted sheet.
        KvLmDbObjectData line = LmDbTest::modelLine(firstHandle + uint64_t(i), {1.0 + i, 2, 0});
        line.layout = layout;
        drawing.objects.push_back(line);
    }
}

KvLmDbDrawing psfSheetDrawing() {
    KvLmDbDrawing d = psfLineDrawing({{0x10, 1}, {0x11, 2}});
    psfAddPaperLayout(d, u"Sheet1", 2, 0x1F0, 1);
    // Both viewports are 6 high, but viewHeight is 4 here against 10 in the first, so their ratios
    // differ: 1.5 and 0.6.
    KvLmDbObjectData second;
    second.handle = KvDbHandle(0x1F1);
    second.kind = KvLmDbObjectKind::kViewport;
    second.layout = u"Sheet1";
    second.center = {15, 4, 0};
    second.size = {4, 6, 0};
    second.viewHeight = 4;
    d.objects.push_back(second);
    return d;
}

void psfDamageObjectsNotIn(const std::string& path, const std::string& other) {
    std::string quoted;
    // Doubling each apostrophe keeps the path one SQL literal: it's becomes it''s.
    for (char c : other)
        quoted += c == '\'' ? std::string("''") : std::string(1, c);
    // Rows are matched by hash, so objects found in both storages keep their records. Only
    // `record` is overwritten; the row and its hash remain.
    const std::string sql = "ATTACH DATABASE '" + quoted +
                            "' AS other; UPDATE objects SET record = x'01ff' WHERE hash NOT IN "
                            "(SELECT hash FROM other.objects);";
    sqlite3* db = nullptr;
    int rc = sqlite3_open(path.c_str(), &db);
    if (rc == SQLITE_OK)
        rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr);
    // sqlite3_changes reports the last completed UPDATE, and it must be read before the connection
    // closes.
    const int changed = rc == SQLITE_OK ? sqlite3_changes(db) : 0;
    // SQLite usually hands back a connection even when opening fails, so it is closed on every
    // path, before the throw.
    sqlite3_close(db);
    if (rc != SQLITE_OK || changed == 0)
        throw std::runtime_error("psfDamageObjectsNotIn: nothing damaged in " + path);
}

std::string psfFileHash(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    // A file that cannot be opened adds no bytes, so it hashes like an empty one instead of
    // raising an error.
    ss << in.rdbuf();
    return kvLmVhSha1(ss.str()).hex();
}

std::vector<std::string> psfFolderListing(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(folder))
        names.push_back(e.path().filename().string());
    // Directory iteration has no specified order, so sorting is what makes listings comparable.
    // Subfolders are named but not entered.
    std::sort(names.begin(), names.end());
    return names;
}

PsfTempDir::PsfTempDir() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "kvpsfXXXXXX").string();
    // mkdtemp replaces the six X characters in place, so it needs a writable buffer, and the path
    // is stored only after the call.
    if (!mkdtemp(tmpl.data()))
        throw std::runtime_error("no temporary folder");
    m_path = tmpl;
}

PsfTempDir::~PsfTempDir() {
    std::error_code ec;
    // The error_code overload reports failure without throwing, which matters inside a destructor.
    std::filesystem::remove_all(m_path, ec);
}
