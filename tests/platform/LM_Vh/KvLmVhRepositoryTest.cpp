/*
 * Tests the repository as its callers use it: open a storage from a stream, check out a branch or
 * revision into a database, then show other revisions, switch branches or ask for differences.
 * Most tests start from one small history that the fixture writes to a fresh folder. The tests of
 * damage work on copies, change them with plain SQL or cut bytes, and expect an error whose text
 * names the problem. Where a stored hash would reveal the change first, the test makes the hash
 * again, so that the check behind it is reached. File hashes and folder listings show that reading
 * writes nothing.
 */
#include <LM_Vh/KvLmVhRepository.h>

#include "PsfTestHistory.h"

#include <BK_Root/KvError.h>
#include <BK_Root/KvMemoryStream.h>
#include <BK_Root/KvRxSystemServices.h>
#include <LM_DbCore/KvLmDbHostAppServices.h>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace {
using Changes = std::map<KvDbHandle, KvLmVhRevisionControl::ChangeType>;

KvLmVhRepositoryPtr openRepository(const std::string& path) {
    KvStreamBufPtr stream =
        kvrxSystemServices()->createFile(KvString::fromUtf8(path), KvFile::kFileRead);
    return KvLmVhRepository::createObject(stream.get(), nullptr);
}

std::string readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

void writeAll(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// The database is closed before the result is asserted, because a failed ASSERT leaves the
// function at once and would keep the file open.
void runSql(const std::string& path, const std::string& sql) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    char* err = nullptr;
    int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &err);
    sqlite3_free(err);
    sqlite3_close(db);
    ASSERT_EQ(rc, SQLITE_OK) << sql;
}

// A master line a1-a2-a3 and a branch "feature" from a2 with one commit.
class RepositoryFixture : public ::testing::Test {
protected:
    // The differences expected in the tests follow from these lines. From a1 to a2, 0x10 changes
    // and 0x12 is added; from a2 to f1, 0x11 goes and 0x13 comes; from a2 to a3 only 0x10 changes.
    // f1 has to name its parent, because it is the first commit on its branch.
    void SetUp() override {
        path = dir.file("h.psf");
        digests = writePsfHistory(path, {
                                            {"a1",
                                             "master",
                                             {},
                                             "ann",
                                             "first",
                                             "2024-01-01T10:00:00Z",
                                             psfLineDrawing({{0x10, 1}, {0x11, 1}})},
                                            {"a2",
                                             "master",
                                             {},
                                             "ann",
                                             "second",
                                             "2024-01-02T10:00:00Z",
                                             psfLineDrawing({{0x10, 2}, {0x11, 1}, {0x12, 1}})},
                                            {"f1",
                                             "feature",
                                             {"a2"},
                                             "bob",
                                             "feature",
                                             "2024-01-03T10:00:00Z",
                                             psfLineDrawing({{0x10, 2}, {0x12, 1}, {0x13, 5}})},
                                            {"a3",
                                             "master",
                                             {"a2"},
                                             "ann",
                                             "third",
                                             "2024-01-04T10:00:00Z",
                                             psfLineDrawing({{0x10, 3}, {0x11, 1}, {0x12, 1}})},
                                        });
    }
    PsfTempDir dir;
    std::string path;
    std::map<std::string, KvLmVhDigest> digests;
};

TEST_F(RepositoryFixture, ReadsReferencesCommitsAndCheckouts) {
    auto repo = openRepository(path);
    std::map<KvString, KvLmVhDigest> refs;
    repo->getReferences(refs);
    ASSERT_EQ(refs.size(), 2u);
    EXPECT_EQ(refs[u"master"], digests["a3"]);
    EXPECT_EQ(refs[u"feature"], digests["f1"]);

    KvLmVhCommitInfo info = repo->getCommitInfo(digests["f1"]);
    EXPECT_EQ(info.digest, digests["f1"]);
    ASSERT_EQ(info.parents.size(), 1);
    EXPECT_EQ(info.parents[0], digests["a2"]);
    EXPECT_EQ(info.annotation.author, KvString(u"bob"));
    EXPECT_EQ(info.annotation.description, KvString(u"feature"));
    EXPECT_EQ(info.annotation.date, *KvTimeStamp::fromIso8601("2024-01-03T10:00:00Z"));

    KvLmDbDatabasePtr db = repo->checkout(u"feature", u"feature", true);
    KvLmVhDigest shown;
    // The branch name is returned and the digest of the revision on show comes back through the
    // pointer.
    EXPECT_EQ(KvLmVhRevisionControl::getLocalBranch(db.get(), &shown), KvString(u"feature"));
    EXPECT_EQ(shown, digests["f1"]);
    EXPECT_EQ(db->drawing().objects, psfLineDrawing({{0x10, 2}, {0x12, 1}, {0x13, 5}}).objects);
    // The database leads back to the very repository it came from; the static functions are given
    // only the database and depend on this link.
    EXPECT_EQ(KvLmVhRevisionControl::getRepository(db.get()).get(), repo.get());
}

TEST_F(RepositoryFixture, ShowingARevisionChangesTheSameDatabaseAndNoReference) {
    auto repo = openRepository(path);
    KvLmDbDatabasePtr db = repo->checkout(u"master", u"master", true);
    // The address is kept to show that the content is replaced inside the database, so pointers
    // that callers hold to it stay good.
    KvLmDbDatabase* same = db.get();
    // Shows an older revision under the name master. Only the database moves: the reference must
    // still be a3 when it is read below.
    KvLmVhRevisionControl::showRevision(db.get(), u"master", digests["a1"]);
    EXPECT_EQ(db.get(), same);
    EXPECT_EQ(db->drawing().objects, psfLineDrawing({{0x10, 1}, {0x11, 1}}).objects);
    KvLmVhRevisionControl::switchBranch(db.get(), u"feature", true);
    EXPECT_EQ(db->drawing().objects, psfLineDrawing({{0x10, 2}, {0x12, 1}, {0x13, 5}}).objects);
    // Going back gives a3 and not the a1 shown earlier, because switching goes by the branch's
    // reference.
    KvLmVhRevisionControl::switchBranch(db.get(), u"master", true);
    EXPECT_EQ(db->drawing().objects, psfLineDrawing({{0x10, 3}, {0x11, 1}, {0x12, 1}}).objects);
    std::map<KvString, KvLmVhDigest> refs;
    repo->getReferences(refs);
    EXPECT_EQ(refs[u"master"], digests["a3"]);
    // A branch that does not exist is an error and not a new branch.
    EXPECT_THROW(KvLmVhRevisionControl::switchBranch(db.get(), u"nope", true), KvError);
}

TEST_F(RepositoryFixture, DifferencesComeFromTheHandleMaps) {
    auto repo = openRepository(path);
    KvLmDbDatabasePtr db = repo->checkout(u"master", u"master", true);
    Changes changes;
    // 0x10 and 0x12 are the same in both revisions and must not be listed. 0x13 is only in f1, the
    // first argument, and so counts as added.
    KvLmVhRevisionControl::getRevisionDifference(db.get(), digests["f1"], digests["a2"], changes);
    Changes expected = {{KvDbHandle(0x11), KvLmVhRevisionControl::kDeleted},
                        {KvDbHandle(0x13), KvLmVhRevisionControl::kAdded}};
    EXPECT_EQ(changes, expected);
    changes.clear();
    KvLmVhRevisionControl::getRevisionDifference(db.get(), digests["a2"], digests["a1"], changes);
    expected = {{KvDbHandle(0x10), KvLmVhRevisionControl::kModified},
                {KvDbHandle(0x12), KvLmVhRevisionControl::kAdded}};
    EXPECT_EQ(changes, expected);
}

TEST_F(RepositoryFixture, ReadingLeavesTheFileAndItsFolderAsTheyWere) {
    const std::string before = psfFileHash(path);
    // The listing would reveal files that SQLite may put beside a database, such as a journal,
    // which the hash of the storage alone cannot show.
    const auto listing = psfFolderListing(dir.path());
    {
        // The stream is opened for reading and writing, as the viewer does.
        KvStreamBufPtr stream = kvrxSystemServices()->createFile(
            KvString::fromUtf8(path), KvFile::kFileRead | KvFile::kFileWrite);
        auto repo = KvLmVhRepository::createObject(stream.get(), nullptr);
        KvLmDbDatabasePtr db = repo->checkout(u"master", u"master", true);
        KvLmVhRevisionControl::showRevision(db.get(), u"master", digests["a1"]);
        KvLmDbDatabasePtr second = repo->checkoutAt(digests["f1"], u"feature");
        Changes changes;
        KvLmVhRevisionControl::getRevisionDifference(db.get(), digests["a3"], digests["f1"],
                                                     changes);
        // Checked while the repository is still open, since a helper file could be gone again once
        // it is closed. The check after the block covers what closing might leave.
        EXPECT_EQ(psfFolderListing(dir.path()), listing);
    }
    EXPECT_EQ(psfFileHash(path), before);
    EXPECT_EQ(psfFolderListing(dir.path()), listing);
}

TEST_F(RepositoryFixture, AStreamThatIsNoFileIsReadFromMemory) {
    const std::string bytes = readAll(path);
    // The stream has no file behind it, so the repository must work from the bytes. They are
    // declared first and thus outlive both stream and repository.
    auto stream = KvFlatMemStream::createNew(bytes.data(), bytes.size(), 0);
    auto repo = KvLmVhRepository::createObject(stream.get(), nullptr);
    KvLmDbDatabasePtr db = repo->checkout(u"master", u"master", true);
    // The three lines of a3 and the one object that psfLineDrawing puts ahead of them.
    EXPECT_EQ(db->drawing().objects.size(), 4u);
    // A storage read from memory has no place to write to, so moving a reference must fail.
    EXPECT_THROW(repo->setReference(u"master", digests["a1"]), KvError);
}

TEST_F(RepositoryFixture, DamagedStoragesGiveErrorsNamingTheProblem) {
    const std::string good = readAll(path);
    const std::string a3 = digests["a3"].hex();
    // atOpen tells where the damage has to be noticed: true when the storage is opened, false when
    // the checkout reads the damaged row. The cases marked false leave the file a valid database
    // of the right kind, so opening it cannot find them.
    struct Case {
        const char* name;
        std::function<void(const std::string&)> damage;
        const char* expected; // part of the error text
        bool atOpen;
    } cases[] = {
        {"not SQLite", [](const std::string& p) { writeAll(p, "just some text, no database"); },
         "SQLite", true},
        {"empty file", [](const std::string& p) { writeAll(p, ""); }, "another kind", true},
        {"truncated", [&](const std::string& p) { writeAll(p, good.substr(0, good.size() / 3)); },
         "malformed", true},
        {"another schema",
         [](const std::string& p) { runSql(p, "DROP TABLE trees; CREATE TABLE other (x);"); },
         "another kind", true},
        {"another magic", [](const std::string& p) { runSql(p, "UPDATE format SET magic = 'x'"); },
         "another kind", true},
        {"newer format", [](const std::string& p) { runSql(p, "UPDATE format SET version = 7"); },
         "format version 7 is newer", true},
        {"reference to a missing commit",
         [&](const std::string& p) {
             // SQLite's hex() gives capital letters and hex() of the digest small ones, hence the
             // upper(). Only a3 is removed, the commit that master refers to, so the reference
             // leads nowhere.
             runSql(p, "DELETE FROM commits WHERE hex(digest) = upper('" + a3 + "')");
         },
         "is missing", false},
        {"commit row changed",
         [&](const std::string& p) {
             // The digest stays as it was while the author it covers changes, so making the digest
             // again from the row must give another value.
             runSql(p, "UPDATE commits SET author = 'mallory' WHERE hex(digest) = upper('" + a3 +
                           "')");
         },
         "does not match its digest", false},
        {"parent list damaged",
         [&](const std::string& p) {
             // Two bytes cannot be a list of 20-byte digests. The text expected is about the list,
             // so its form has to be checked before the commit's digest.
             runSql(p,
                    "UPDATE commits SET parents = x'0102' WHERE hex(digest) = upper('" + a3 + "')");
         },
         "not a list of digests", false},
        {"object record damaged",
         [](const std::string& p) { runSql(p, "UPDATE objects SET record = x'01ff'"); },
         "does not match its hash", false},
        {"handle map damaged",
         [](const std::string& p) { runSql(p, "UPDATE trees SET map = x'00'"); }, "handle map",
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string copy = dir.file(std::string("damaged-") + c.name + ".psf");
        writeAll(copy, good);
        c.damage(copy);
        // Taken after the damage, so the comparison at the end concerns only what the reading did.
        const std::string damagedHash = psfFileHash(copy);
        try {
            auto repo = openRepository(copy);
            // Reached only when opening succeeded, which is itself a failure for the cases that
            // should stop there.
            EXPECT_FALSE(c.atOpen) << "opened";
            KvLmDbDatabasePtr db = repo->checkout(u"master", u"master", true);
            ADD_FAILURE() << "checked out";
        } catch (const KvError& e) {
            EXPECT_NE(e.description().toUtf8().find(c.expected), std::string::npos)
                << e.description().toUtf8();
        }
        EXPECT_EQ(psfFileHash(copy), damagedHash);
    }
}

TEST_F(RepositoryFixture, StoredChangeListsGiveWhatTheHandleMapsGive) {
    // The same storage without its change lists (as written before they were kept).
    const std::string bare = dir.file("bare.psf");
    writeAll(bare, readAll(path));
    // Without this table the repository has to work out each difference from the two handle maps.
    runSql(bare, "DROP TABLE changes");
    auto stored = openRepository(path);
    auto maps = openRepository(bare);
    KvLmDbDatabasePtr a = stored->checkout(u"master", u"master", true);
    KvLmDbDatabasePtr b = maps->checkout(u"master", u"master", true);
    struct Case {
        const char* revision;
        const char* base;
    } cases[] = {{"a2", "a1"}, {"f1", "a2"}, {"a3", "a2"}, {"a3", "a1"}, {"a1", "f1"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.revision) + " against " + c.base);
        Changes fromLists, fromMaps;
        KvLmVhRevisionControl::getRevisionDifference(a.get(), digests[c.revision], digests[c.base],
                                                     fromLists);
        KvLmVhRevisionControl::getRevisionDifference(b.get(), digests[c.revision], digests[c.base],
                                                     fromMaps);
        EXPECT_EQ(fromLists, fromMaps);
    }
}

TEST_F(RepositoryFixture, ADamagedChangeListIsAnErrorNamingIt) {
    const std::string copy = dir.file("damaged-changes.psf");
    writeAll(copy, readAll(path));
    // The hash column is left alone, so each list now disagrees with the hash stored beside it.
    runSql(copy, "UPDATE changes SET list = x'4b564431000000000000'");
    const std::string before = psfFileHash(copy);
    auto repo = openRepository(copy);
    // Stands outside the try: a checkout does not need the change lists and must still work when
    // they are damaged.
    KvLmDbDatabasePtr db = repo->checkout(u"master", u"master", true);
    Changes changes;
    try {
        KvLmVhRevisionControl::getRevisionDifference(db.get(), digests["a2"], digests["a1"],
                                                     changes);
        ADD_FAILURE() << "no error";
    } catch (const KvError& e) {
        // Parents are counted from 1 in the message, so this is the first and only parent of a2.
        EXPECT_NE(e.description().toUtf8().find("change list against parent 1 does not match "
                                                "its hash"),
                  std::string::npos)
            << e.description().toUtf8();
    }
    EXPECT_EQ(psfFileHash(copy), before);
}

TEST_F(RepositoryFixture, ChangeListsForgedUnderAValidHashAreHeldAgainstTheHandleMaps) {
    // a1 holds 0x10 and 0x11, a2 0x10 (changed), 0x11 and 0x12: 0x10 modified, 0x12 added.
    auto entry = [](uint64_t h, uint8_t kind) { return std::make_pair(KvDbHandle(h), kind); };
    // Kind 1 is an addition, 2 a removal and 3 a modification. Going by the lines, a1 has 2 and a2
    // has 3, so a list must add one more than it removes. No change leaves 2, removing 0x10 leaves
    // 1 and three additions make 5, and all of these are refused. The last case gives 2 + 1 = 3
    // and passes, although 0x10 is left out.
    struct Case {
        const char* name;
        KvLmVhChangeList list;
        bool refused;
    };
    const Case cases[] = {
        {"the true list", {entry(0x10, 3), entry(0x12, 1)}, false},
        {"no change although the maps differ", {}, true},
        {"an object removed that the newer map keeps", {entry(0x10, 2)}, true},
        {"more added than the newer map holds",
         {entry(0x20, 1), entry(0x21, 1), entry(0x22, 1)},
         true},
        // The limit: a list that keeps the maps' sizes is not told from the true one.
        {"the modified object left out", {entry(0x12, 1)}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string copy = dir.file("forged.psf");
        writeAll(copy, readAll(path));
        const std::string list = kvLmVhEncodeChanges(c.list);
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(copy.c_str(), &db), SQLITE_OK);
        sqlite3_stmt* st = nullptr;
        ASSERT_EQ(sqlite3_prepare_v2(db,
                                     "UPDATE changes SET list = ?1, hash = ?2 WHERE digest = ?3",
                                     -1, &st, nullptr),
                  SQLITE_OK);
        // The hash is made from the altered list, so the hash check passes and only the comparison
        // with the maps can refuse it. It needs a name of its own, because SQLITE_STATIC makes
        // SQLite use the caller's memory until the statement is done.
        const KvLmVhDigest hash = kvLmVhSha1(list);
        sqlite3_bind_blob(st, 1, list.data(), int(list.size()), SQLITE_STATIC);
        sqlite3_bind_blob(st, 2, hash.view().data(), 20, SQLITE_STATIC);
        sqlite3_bind_blob(st, 3, digests["a2"].view().data(), 20, SQLITE_STATIC);
        ASSERT_EQ(sqlite3_step(st), SQLITE_DONE);
        // One row exactly, as a2 has one parent. If the digest matched no row, the step would
        // still report success and the case would test the true list.
        EXPECT_EQ(sqlite3_changes(db), 1);
        // Statement and database are closed before the repository opens the same file.
        sqlite3_finalize(st);
        sqlite3_close(db);
        auto repo = openRepository(copy);
        KvLmDbDatabasePtr checkedOut = repo->checkout(u"master", u"master", true);
        Changes changes;
        try {
            KvLmVhRevisionControl::getRevisionDifference(checkedOut.get(), digests["a2"],
                                                         digests["a1"], changes);
            EXPECT_FALSE(c.refused) << "no error";
            // The result has the size of the stored list. In the last case that is one change
            // where the maps would give two, which shows that the list was used.
            EXPECT_EQ(changes.size(), c.list.size());
        } catch (const KvError& e) {
            // An error is right only for the cases marked as refused; the two texts then pin down
            // which list it was and which check spoke.
            EXPECT_TRUE(c.refused) << e.description().toUtf8();
            EXPECT_NE(e.description().toUtf8().find("the change list against parent 1 ("),
                      std::string::npos)
                << e.description().toUtf8();
            EXPECT_NE(e.description().toUtf8().find("does not fit the handle maps"),
                      std::string::npos);
        }
    }
}

TEST(KvLmVhDatesTest, CommitDatesOutsideTheYearsOneToNineThousandNineHundredNinetyNineAreRefused) {
    PsfTempDir dir;
    const std::string path = dir.file("dates.psf");
    KvLmVhWriter::init(KvString::fromUtf8(path));
    KvLmVhWriter writer(KvString::fromUtf8(path));
    // The nearest values outside the range on both sides, and the smallest 64-bit number, where
    // arithmetic on the date could overflow.
    for (const int64_t ms : {KvTimeStamp::kFirstMs - 1, KvTimeStamp::kLastMs + 1, INT64_MIN}) {
        SCOPED_TRACE(ms);
        EXPECT_THROW(
            writer.commit({},
                          KvLmVhCommitAnnotation(u"ann", u"m", KvTimeStamp::fromMilliseconds(ms)),
                          psfLineDrawing({{0x10, 1}})),
            KvError);
    }
    // The last millisecond itself still belongs to the range, so the upper limit is inclusive.
    EXPECT_NO_THROW(writer.commit(
        {},
        KvLmVhCommitAnnotation(u"ann", u"m", KvTimeStamp::fromMilliseconds(KvTimeStamp::kLastMs)),
        psfLineDrawing({{0x10, 1}})));
    // A row whose date was changed behind the writer's back, its digest made again to match.
    const KvLmVhDigest first =
        writer.commit({}, KvLmVhCommitAnnotation(u"ann", u"m", KvTimeStamp::fromMilliseconds(0)),
                      psfLineDrawing({{0x11, 1}}));
    // The commit's digest covers the hash of its handle map, so that hash is read straight from
    // the row. The bytes are copied out before the statement is finalized, because SQLite's
    // pointer to them ends there. If the row is not found the text stays empty, and the size check
    // below stops the test.
    const std::string treeHash = [&] {
        sqlite3* db = nullptr;
        sqlite3_open(path.c_str(), &db);
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db, "SELECT tree FROM commits WHERE digest = ?1", -1, &st, nullptr);
        sqlite3_bind_blob(st, 1, first.view().data(), 20, SQLITE_STATIC);
        std::string out;
        if (sqlite3_step(st) == SQLITE_ROW)
            out.assign(static_cast<const char*>(sqlite3_column_blob(st, 0)), 20);
        sqlite3_finalize(st);
        sqlite3_close(db);
        return out;
    }();
    ASSERT_EQ(treeHash.size(), 20u);
    // The same map, author and message as the commit just written, again without parents, but with
    // the new date. The digest thus fits the altered row, and only the check of the date is left
    // to refuse it.
    const KvLmVhDigest forged = kvLmVhSha1(kvLmVhCommitBytes(
        *KvLmVhDigest::fromBytes(treeHash), {}, "ann", "m", INT64_MIN, std::string_view()));
    // The smallest value is written as a difference, since 9223372036854775808 without its sign
    // does not fit in a signed 64-bit integer. The writer is still open, so this update succeeds
    // only if it holds no lock after its commits.
    runSql(path, "UPDATE commits SET date = -9223372036854775807 - 1, digest = x'" + forged.hex() +
                     "' WHERE hex(digest) = upper('" + first.hex() + "')");
    auto repo = openRepository(path);
    try {
        // The commit is asked for by its digest, as no reference was set in this storage. The
        // error must come from reading the row alone, before a drawing is built, and must give the
        // date as a plain number because it has no calendar form in the range.
        repo->getCommitInfo(forged);
        ADD_FAILURE() << "read";
    } catch (const KvError& e) {
        EXPECT_NE(e.description().toUtf8().find("revision " + forged.hex() +
                                                ": its date (-9223372036854775808 ms from 1970) "
                                                "is outside the years 1 to 9999"),
                  std::string::npos)
            << e.description().toUtf8();
    }
}

} // namespace
