// The two stored forms of handle maps: a storage of the first format (written before the
// second existed) reads as it did, and one of the second reads the same revisions.
#include <LM_Vh/KvLmVhRepository.h>

#include "PsfTestHistory.h"

#include <BK_Root/KvError.h>
#include <BK_Root/KvRxSystemServices.h>
#include <LM_DbCore/KvLmDbHostAppServices.h>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <fstream>
#include <random>
#include <sstream>

namespace {
using FormatChanges = std::map<KvDbHandle, KvLmVhRevisionControl::ChangeType>;

// The stream is opened for reading only, which is enough for everything the tests below do through
// a repository.
KvLmVhRepositoryPtr openStored(const std::string& path) {
    KvStreamBufPtr stream =
        kvrxSystemServices()->createFile(KvString::fromUtf8(path), KvFile::kFileRead);
    return KvLmVhRepository::createObject(stream.get(), nullptr);
}

std::string bytesOf(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// sqlite3_open creates a file that does not exist, and storedFormatOne relies on this to build a
// storage from a script. The error text is copied before it is freed, and the database is closed
// before the last assertion, since a failed ASSERT returns from the function at once.
void execSql(const std::string& path, const std::string& sql) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    char* err = nullptr;
    const int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &err);
    const std::string text = err ? err : "";
    sqlite3_free(err);
    sqlite3_close(db);
    ASSERT_EQ(rc, SQLITE_OK) << text;
}

// Gives the first column of the first row, or -1 when the file, the statement or the row cannot be
// had. A table that does not exist thus gives -1 and cannot be mistaken for an empty one, which
// gives 0.
int64_t rowCount(const std::string& path, const std::string& query) {
    sqlite3* db = nullptr;
    int64_t n = -1;
    if (sqlite3_open(path.c_str(), &db) == SQLITE_OK) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, query.c_str(), -1, &st, nullptr) == SQLITE_OK &&
            sqlite3_step(st) == SQLITE_ROW)
            n = sqlite3_column_int64(st, 0);
        // Finalizing a null statement does nothing, so this also serves when the prepare failed.
        sqlite3_finalize(st);
    }
    sqlite3_close(db);
    return n;
}

// Vectors compare position by position, so both sides are put in handle order where only the set
// of objects matters. The argument is taken by value, which leaves the caller's drawing as it was.
std::vector<KvLmDbObjectData> byHandle(std::vector<KvLmDbObjectData> objects) {
    std::sort(objects.begin(), objects.end(),
              [](const auto& a, const auto& b) { return a.handle < b.handle; });
    return objects;
}

// The changes between two drawings by handle, worked out from the objects themselves.
FormatChanges objectChanges(const KvLmDbDrawing& next, const KvLmDbDrawing& base) {
    // The maps hold pointers into the two drawings, which outlive them; no object is copied.
    std::map<KvDbHandle, const KvLmDbObjectData*> a, b;
    for (const auto& o : next.objects)
        a[o.handle] = &o;
    for (const auto& o : base.objects)
        b[o.handle] = &o;
    FormatChanges out;
    for (const auto& [h, o] : a) {
        auto it = b.find(h);
        if (it == b.end())
            out[h] = KvLmVhRevisionControl::kAdded;
        else if (!(*it->second == *o))
            out[h] = KvLmVhRevisionControl::kModified;
    }
    // The first loop sees only handles of the newer drawing, so those found only in the base need
    // this second pass. With handles 1, 2 in next and 2, 3 in base, 1 is added above and 3 is
    // deleted here.
    for (const auto& [h, o] : b)
        if (!a.count(h))
            out[h] = KvLmVhRevisionControl::kDeleted;
    return out;
}

// Every revision of the history read from the storage: its commit, its drawing, its
// differences against each parent and against the first commit.
void expectHistory(const std::string& path, const std::vector<PsfTestCommit>& history,
                   const std::map<std::string, KvLmVhDigest>& digests) {
    auto repo = openStored(path);
    // One database is taken through all the revisions, so whatever showRevision failed to remove
    // from the one before would show up as a difference in objects.
    KvLmDbDatabasePtr db = repo->checkout(u"master", u"master", true);
    std::map<std::string, const PsfTestCommit*> byName;
    for (const auto& c : history)
        byName[c.name] = &c;
    for (const auto& c : history) {
        SCOPED_TRACE(c.name);
        const KvLmVhDigest d = digests.at(c.name);
        const KvLmVhCommitInfo info = repo->getCommitInfo(d);
        EXPECT_EQ(info.annotation.description, KvString::fromUtf8(c.message));
        KvLmVhRevisionControl::showRevision(db.get(), u"master", d);
        EXPECT_EQ(byHandle(db->drawing().objects), byHandle(c.drawing.objects));
        // The same revision by the other way, into a database of its own. The contents were
        // compared above, so the count is enough here.
        EXPECT_EQ(repo->checkoutAt(d, u"x")->drawing().objects.size(), c.drawing.objects.size());
        for (int32_t i = 0; i < info.parents.size(); ++i) {
            // A commit knows its parents by digest only. The name is looked up backwards, because
            // the expected drawing is found by name.
            const auto parent = std::find_if(digests.begin(), digests.end(), [&](const auto& p) {
                return p.second == info.parents[i];
            });
            ASSERT_NE(parent, digests.end());
            FormatChanges changes;
            // The revision comes first and the base second, so an object found only in the
            // revision counts as added.
            KvLmVhRevisionControl::getRevisionDifference(db.get(), d, info.parents[i], changes);
            EXPECT_EQ(changes, objectChanges(c.drawing, byName.at(parent->first)->drawing))
                << "against " << parent->first;
        }
        FormatChanges fromFirst;
        // For m1 itself both sides are the same revision, and the result must be empty. For later
        // commits this spans several steps, which no single list against a parent covers.
        KvLmVhRevisionControl::getRevisionDifference(db.get(), d, digests.at("m1"), fromFirst);
        EXPECT_EQ(fromFirst, objectChanges(c.drawing, byName.at("m1")->drawing));
    }
}

// The old storage is kept as an SQL script and built anew in the test's folder, so the tests never
// open the kept data as a database.
std::string storedFormatOne(const PsfTempDir& dir) {
    const std::string path = dir.file("format1.psf");
    execSql(path, bytesOf(LM_VH_TEST_DATA "/format1-history.sql"));
    return path;
}
} // namespace

TEST(KvLmVhFormatTest, AStorageOfTheFirstFormatReadsAsItDid) {
    PsfTempDir dir;
    const std::string path = storedFormatOne(dir);
    ASSERT_EQ(rowCount(path, "SELECT version FROM format"), 1);
    // The digests the first format's writer gave are the ones the writer gives now.
    const auto history = psfFormatHistory();
    // The same history is written by the present writer into another file. Equal digests at the
    // heads of the three branches imply equal commits behind them, since a commit's digest covers
    // those of its parents.
    const auto digests = writePsfHistory(dir.file("now.psf"), history);
    std::map<KvString, KvLmVhDigest> refs;
    openStored(path)->getReferences(refs);
    EXPECT_EQ(refs[u"master"], digests.at("m7"));
    EXPECT_EQ(refs[u"feature"], digests.at("f1"));
    EXPECT_EQ(refs[u"other"], digests.at("r1"));
    // Taken before the history is read, to compare the whole file byte for byte afterwards.
    const std::string before = bytesOf(path);
    expectHistory(path, history, digests);
    EXPECT_EQ(bytesOf(path), before) << "reading wrote to the file";
}

TEST(KvLmVhFormatTest, BothFormatsHoldTheSameRevisionsInTheirOwnForm) {
    PsfTempDir dir;
    const auto history = psfFormatHistory();
    const std::string two = dir.file("two.psf");
    const auto digests = writePsfHistory(two, history);
    EXPECT_EQ(rowCount(two, "SELECT version FROM format"), 2);
    // The roots' maps are whole, most others changes; a map is stored whole again once the
    // changes since the last whole one would pass its size (m6 here).
    EXPECT_EQ(rowCount(two, "SELECT count(*) FROM trees"), 3);
    EXPECT_EQ(rowCount(two, "SELECT count(*) FROM deltas"), 5); // m7 shares the map of m5
    EXPECT_EQ(rowCount(two, "SELECT count(*) FROM deltas WHERE span > entries"), 0);
    expectHistory(two, history, digests);

    // The writer keeps a storage of the first format in that form, readable as before.
    const std::string one = dir.file("one.psf");
    // The 1 asks for a storage of the first format; without it init makes one of the second, as
    // the test of random changes relies on.
    KvLmVhWriter::init(KvString::fromUtf8(one), 1);
    {
        KvLmVhWriter w(KvString::fromUtf8(one));
        EXPECT_EQ(w.formatVersion(), 1);
        // Digests by name, filled as the commits are made. A parent must therefore stand earlier
        // in the history than its children, or at() throws.
        std::map<std::string, KvLmVhDigest> again;
        for (const auto& c : history) {
            std::vector<KvLmVhDigest> parents;
            for (const auto& p : c.parents)
                parents.push_back(again.at(p));
            // A commit that names no parent and is not marked as a root continues its branch, so
            // the branch's present head becomes its parent. If the branch has no reference yet,
            // the commit is left without parents.
            if (c.parents.empty() && !c.root)
                if (auto head = w.reference(KvString::fromUtf8(c.branch)))
                    parents.push_back(*head);
            KvLmVhCommitAnnotation a(KvString::fromUtf8(c.author), KvString::fromUtf8(c.message),
                                     *KvTimeStamp::fromIso8601(c.date));
            again[c.name] = w.commit(parents, a, c.drawing);
            // Has to follow each commit at once, because the next one on this branch may take its
            // parent from the reference.
            w.setReference(KvString::fromUtf8(c.branch), again[c.name]);
        }
        // A digest depends on the content and not on how the map is stored, so both formats must
        // give the same ones.
        EXPECT_EQ(again, digests);
    }
    EXPECT_EQ(rowCount(one, "SELECT count(*) FROM sqlite_schema WHERE name = 'deltas'"), 0);
    expectHistory(one, history, digests);
}

TEST(KvLmVhFormatTest, CommitsOfChangesGiveWhatAReplayOfWholeDrawingsGives) {
    // A script of random changes, applied here to a map of objects by handle (the truth), and
    // written as changes (format 2) and as whole drawings (format 1).
    PsfTempDir dir;
    const KvString changesPath = KvString::fromUtf8(dir.file("changes.psf"));
    const KvString wholePath = KvString::fromUtf8(dir.file("whole.psf"));
    KvLmVhWriter::init(changesPath);
    KvLmVhWriter::init(wholePath, 1);
    KvLmVhWriter changes(changesPath), whole(wholePath);
    changes.setDurable(false);
    whole.setDurable(false);
    // A fixed seed makes the same script in each run, so a failure at some step can be repeated.
    std::mt19937 rng(73);
    std::map<uint64_t, KvLmDbObjectData> truth;
    // The object that psfLineDrawing puts ahead of its lines. A drawing made for one line
    // therefore has that line at index 1, as used further down.
    truth[1] = psfLineDrawing({}).objects[0];
    // The map yields its objects by ascending handle. The comparison at the end relies on this and
    // sorts only the side that was read.
    auto drawingOf = [](const std::map<uint64_t, KvLmDbObjectData>& objects) {
        KvLmDbDrawing d;
        for (const auto& [h, o] : objects)
            d.objects.push_back(o);
        return d;
    };
    std::vector<KvLmVhDigest> revisions;
    std::vector<KvLmDbDrawing> drawings;
    // All 300 steps and the reference go into one batch, which is ended before the file is opened
    // for reading.
    changes.beginBatch();
    for (int step = 0; step < 300; ++step) {
        // Mostly a line on from the last revision; sometimes from an older one (a branch).
        const bool branch = step > 10 && rng() % 8 == 0;
        const size_t from = revisions.empty() ? 0
                            : branch          ? rng() % revisions.size()
                                              : revisions.size() - 1;
        // Starts as a copy of the parent's drawing and takes the same changes as the lists, so it
        // ends as the whole drawing that the other writer gets.
        std::map<uint64_t, KvLmDbObjectData> objects;
        std::vector<KvLmVhDigest> parents;
        if (!revisions.empty()) {
            parents.push_back(revisions[from]);
            for (const auto& o : drawings[from].objects)
                objects[o.handle.value()] = o;
        }
        std::vector<KvLmDbObjectData> set;
        // The first commit has no parent to take objects from, so object 1 must be in its own
        // list.
        if (revisions.empty()) {
            set.push_back(truth[1]);
            objects = truth;
        }
        std::vector<KvDbHandle> removed;
        const int n = 1 + int(rng() % 4);
        std::set<uint64_t> touched;
        for (int i = 0; i < n; ++i) {
            // Just 40 handles, 0x10 to 0x37, so the steps keep hitting handles already in use and
            // mix additions, changes and removals.
            const uint64_t h = 0x10 + rng() % 40;
            // A handle drawn again in the same step is passed over, since it could otherwise be
            // both set and removed, or set twice, which commitChanges refuses.
            if (!touched.insert(h).second)
                continue;
            if (rng() % 3 == 0) {
                // The handle may not be in the parent at all. Removing it must then change
                // nothing, just as erase does on the map.
                removed.push_back(KvDbHandle(h));
                objects.erase(h);
            } else {
                // The value is one of 0 to 4, so a line is sometimes set to what it already was.
                // Such an entry must not make the digest differ from that of the whole drawing.
                KvLmDbObjectData line = psfLineDrawing({{h, double(rng() % 5)}}).objects[1];
                set.push_back(line);
                objects[h] = line;
            }
        }
        // The step number in the message gives each commit a digest of its own, even when two
        // steps end in the same drawing. The search for the parent's index below depends on that.
        const KvLmVhCommitAnnotation a(u"ann", KvString::fromUtf8("step " + std::to_string(step)),
                                       *KvTimeStamp::fromIso8601("2024-06-01T00:00:00Z"));
        const KvLmVhDigest d = changes.commitChanges(parents, a, set, removed);
        // The digest of the changes must equal that of the whole drawing. A mismatch names the
        // first step that went wrong, and later steps then differ as well because they build on
        // it.
        EXPECT_EQ(whole.commit(parents, a, drawingOf(objects)), d) << "step " << step;
        revisions.push_back(d);
        drawings.push_back(drawingOf(objects));
    }
    // The checkout below goes by branch name and needs this reference. The other revisions are
    // reached by their digests.
    changes.setReference(u"master", revisions.back());
    changes.endBatch();
    // Shows that the maps really were stored as changes; otherwise the reading below would prove
    // nothing about them.
    EXPECT_GT(rowCount(dir.file("changes.psf"), "SELECT count(*) FROM deltas"), 100);
    auto repo = openStored(dir.file("changes.psf"));
    KvLmDbDatabasePtr db = repo->checkout(u"master", u"master", true);
    for (size_t i = 0; i < revisions.size(); ++i) {
        SCOPED_TRACE("step " + std::to_string(i));
        KvLmVhRevisionControl::showRevision(db.get(), u"master", revisions[i]);
        EXPECT_EQ(byHandle(db->drawing().objects), drawings[i].objects);
        // The first revision has no parent to be compared with.
        if (i > 0) {
            const KvLmVhDigest parent = repo->getCommitInfo(revisions[i]).parents[0];
            // The parent is not always i - 1, because of the branches, so its drawing is found
            // through its digest.
            const size_t p =
                size_t(std::find(revisions.begin(), revisions.end(), parent) - revisions.begin());
            FormatChanges got;
            KvLmVhRevisionControl::getRevisionDifference(db.get(), revisions[i], parent, got);
            EXPECT_EQ(got, objectChanges(drawings[i], drawings[p]));
        }
    }
}

TEST(KvLmVhFormatTest, ChangesThatMakeNoValidDrawingAreRefusedAndWriteNothing) {
    PsfTempDir dir;
    const std::string file = dir.file("s.psf");
    KvLmDbDrawing sheet = psfSheetDrawing();
    const auto digests =
        writePsfHistory(file, {{"a", "master", {}, "ann", "first", "2024-01-01T00:00:00Z", sheet}});
    const std::string before = psfFileHash(file);
    KvLmVhWriter w(KvString::fromUtf8(file));
    const KvLmVhCommitAnnotation a(u"ann", u"bad", *KvTimeStamp::fromIso8601("2024-01-02"));
    // The sheet drawing has no layout named Sheet2, so this line would hang on nothing.
    KvLmDbObjectData onSheet = psfLineDrawing({{0x60, 1}}).objects[1];
    onSheet.layout = u"Sheet2";
    KvLmDbObjectData viewportOnModel = sheet.objects[4];
    viewportOnModel.layout = u"Model";
    KvLmDbObjectData line = psfLineDrawing({{0x61, 1}}).objects[1];
    struct Case {
        const char* name;
        std::vector<KvLmDbObjectData> set;
        std::vector<KvDbHandle> removed;
        const char* says;
    } cases[] = {
        {"the model layout removed", {}, {KvDbHandle(1)}, "exactly one model layout"},
        {"the sheet removed under its viewports",
         {},
         {KvDbHandle(2)},
         "remain on a layout the drawing no longer has"},
        {"a line on a missing layout", {onSheet}, {}, "layout does not exist"},
        {"a viewport moved to the model", {viewportOnModel}, {}, "viewport belongs in a paper"},
        {"one handle set twice", {line, line}, {}, "used twice"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            // Each case starts again from commit a and goes through the same writer, so one
            // refusal must leave nothing behind that changes the next.
            w.commitChanges({digests.at("a")}, a, c.set, c.removed);
            ADD_FAILURE() << "accepted";
        } catch (const KvError& e) {
            EXPECT_NE(e.description().toUtf8().find(c.says), std::string::npos)
                << e.description().toUtf8();
        }
    }
    // The writer is still open here, so the equal hash shows that the refused changes had not
    // reached the file.
    EXPECT_EQ(psfFileHash(file), before);
    // The writer is still sound after the refusals.
    const KvLmVhDigest d = w.commitChanges({digests.at("a")}, a, {line}, {KvDbHandle(0x10)});
    KvLmDbDrawing expected = sheet;
    // The object with handle 0x10 is the second in the sheet drawing. The new line goes to the
    // end, which is why both sides are sorted before they are compared.
    expected.objects.erase(expected.objects.begin() + 1);
    expected.objects.push_back(line);
    auto repo = openStored(file);
    EXPECT_EQ(byHandle(repo->checkoutAt(d, u"master")->drawing().objects),
              byHandle(expected.objects));
}

TEST(KvLmVhFormatTest, DamagedMapChangesGiveErrorsNamingTheProblem) {
    PsfTempDir dir;
    const auto history = psfFormatHistory();
    const std::string good = dir.file("good.psf");
    const auto digests = writePsfHistory(good, history);
    // Each case damages the table in one way, and its text must be that of the check meant to find
    // it. The changed record hash replaces byte 19 alone (substr counts from 1), so the length
    // still fits and only the digest can tell. Setting each base to the row's own hash makes the
    // shortest loop, which a reader without a check would follow for ever.
    struct Case {
        const char* name;
        const char* sql;
        const char* says;
    } cases[] = {
        {"a change list altered", "UPDATE deltas SET list = x'4b564d310100000000'",
         "length does not match"},
        {"a changed record hash",
         "UPDATE deltas SET list = substr(list, 1, 18) || x'ff' || substr(list, 20)",
         "does not match its digest"},
        {"the base missing", "DELETE FROM trees", "is missing"},
        {"bases that loop", "UPDATE deltas SET base = hash", "its bases form a loop"},
        {"the table missing", "DROP TABLE deltas", "table of handle map changes is missing"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string copy = dir.file("damaged.psf");
        // The stream is a temporary, closed at the end of this statement, so the copy is complete
        // before SQL opens it. Truncating clears away the copy of the case before.
        std::ofstream(copy, std::ios::binary | std::ios::trunc) << bytesOf(good);
        execSql(copy, c.sql);
        const std::string damaged = bytesOf(copy);
        try {
            // Opening stands inside the try as well, so an error may come from there or from the
            // checkout.
            auto repo = openStored(copy);
            // The map of m7 is stored as changes, so this checkout has to go through the damaged
            // table.
            repo->checkoutAt(digests.at("m7"), u"master");
            ADD_FAILURE() << "read";
        } catch (const KvError& e) {
            EXPECT_NE(e.description().toUtf8().find(c.says), std::string::npos)
                << e.description().toUtf8();
        }
        // Reading must not repair or otherwise touch a damaged file.
        EXPECT_EQ(bytesOf(copy), damaged);
    }
}
