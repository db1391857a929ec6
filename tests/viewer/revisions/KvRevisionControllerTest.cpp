/*
 * Exercises a controller that opens a revision storage file, shows one revision of it as a
 * database, and lists, switches, checks out and compares the others. Most tests go through a
 * fixture: a history is written to a temporary file and its hash kept, the controller opens it,
 * and teardown checks that using it left both the file's bytes and its folder as they were.
 * Expected digests come from the writing step, keyed by short commit names such as "m0", so a
 * listed record can be tied back to the commit that made it. Tests that build a storage by hand
 * must set the path and the hash themselves before opening. The last tests cover the trimming of
 * class names and the reading of a drawing from a file or a stream.
 */
#include <ViewerRevisions/KvRevisionController.h>

#include <ViewerRevisions/KvDbHostAppServicesViewer.h>

#include "PsfTestHistory.h"

#include <BK_Root/KvCodePage.h>
#include <BK_Root/KvError.h>
#include <BK_Root/KvMemoryStream.h>
#include <LM_DbCore/KvLmDbHostAppServices.h>
#include <LM_Vh/KvLmVhRepository.h>

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <pthread.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <functional>
#include <random>
#include <set>

namespace {
KvString k(const std::string& s) {
    return KvString::fromUtf8(s);
}

std::vector<std::string> texts(const KvArray<KvString>& a) {
    std::vector<std::string> out;
    for (const KvString& s : a)
        out.push_back(s.toUtf8());
    return out;
}

// The result points into the array passed in, so that array has to outlive it. It is null for a
// digest that is not listed; tests that dereference it directly rely on the commit being in the
// listing.
const RevisionRecord* recordOf(const KvArray<RevisionRecord>& records, const KvLmVhDigest& d) {
    for (const RevisionRecord& r : records)
        if (r.digest == d)
            return &r;
    return nullptr;
}

// Holds one storage and one controller per test. The order is write, open, act; the hash must be
// that of the file just before open, so a test that alters the storage on purpose takes the hash
// again.
class ControllerFixture : public ::testing::Test {
protected:
    // The hash is taken last, once the history is complete, because teardown compares the file
    // with it.
    std::string write(const std::vector<PsfTestCommit>& commits) {
        path = dir.file("s.psf");
        digests = writePsfHistory(path, commits);
        hash = psfFileHash(path);
        return path;
    }
    // A failed ASSERT leaves only this helper, not the test that called it, so the test's own
    // checks still run afterwards.
    void open() { ASSERT_TRUE(controller.openRevisionStorage(k(path), nullptr)); }
    // Closes the controller first, so that whatever closing does to the file is covered by the
    // checks too. An empty path means the test made no storage in the fixture's folder, and there
    // is nothing to compare.
    void TearDown() override {
        controller.close();
        if (!path.empty()) {
            EXPECT_EQ(psfFileHash(path), hash) << "the storage was written";
            // Any other file left in the folder fails the test, be it a side file of the storage
            // or one the test made itself. A test that puts a second file here has to remove it
            // before it ends.
            EXPECT_EQ(psfFolderListing(dir.path()), std::vector<std::string>{"s.psf"});
        }
    }
    // For tests that look at the records alone; the branch names are dropped.
    KvArray<RevisionRecord> list() {
        KvArray<KvString> branches;
        KvArray<RevisionRecord> records;
        controller.listRevisions(branches, records);
        return records;
    }

    // Declared before the controller, so it is destroyed after it and the folder outlives the
    // controller that has a file open there.
    PsfTempDir dir;
    std::string path, hash;
    std::map<std::string, KvLmVhDigest> digests;
    KvRevisionController controller;
};

// Gives commits m0 to m(n-1), one minute apart, all with a line at handle 0x10 whose value is the
// commit's number. The minute is one digit put after a "0", so n may be 10 at most: i = 10 would
// give "10:010". The empty parent list makes a commit follow the one before it on its branch.
std::vector<PsfTestCommit> masterLine(int n) {
    std::vector<PsfTestCommit> c;
    for (int i = 0; i < n; ++i)
        c.push_back({"m" + std::to_string(i),
                     "master",
                     {},
                     "ann",
                     "m" + std::to_string(i),
                     "2024-01-01T10:0" + std::to_string(i) + ":00Z",
                     psfLineDrawing({{0x10, double(i)}})});
    return c;
}
} // namespace

TEST_F(ControllerFixture, BeforeAnyOpenEverythingIsNeutral) {
    EXPECT_TRUE(controller.localBranch().isEmpty());
    // With nothing open the count is 1, whereas an opened drawing without paper layouts gives 0,
    // as the next test expects.
    EXPECT_EQ(controller.paperLayoutCount(), 1);
    // Starts as "x" so that the check for an empty message proves the call cleared it. Other tests
    // here do the same.
    KvString message = u"x";
    EXPECT_FALSE(controller.switchToBranch(u"master", &message));
    EXPECT_TRUE(message.isEmpty());
    EXPECT_FALSE(controller.switchToRevision(RevisionRecord()));
    EXPECT_TRUE(controller.checkoutRevision(RevisionRecord()).isNull());
    EXPECT_TRUE(list().isEmpty());
}

TEST_F(ControllerFixture, OpensOnMasterWhenTheNewestIsThere) {
    write(masterLine(3));
    open();
    EXPECT_EQ(controller.localBranch(), KvString(u"master"));
    EXPECT_EQ(controller.shownDigest(), digests["m2"]);
    EXPECT_EQ(controller.paperLayoutCount(), 0) << "one layout";
}

TEST_F(ControllerFixture, OpensOnTheNewestRevisionsBranchWithoutMovingReferences) {
    auto c = masterLine(2);
    KvLmDbDrawing sheet = psfLineDrawing({{0x10, 9}});
    psfAddPaperLayout(sheet, u"Sheet1", 2, 0x1F0, 1);
    // Dated a month after m1, so the newest revision is on "feature" and the controller has to
    // open there instead of on master.
    c.push_back({"f", "feature", {"m0"}, "bob", "f", "2024-02-01T00:00:00Z", sheet});
    write(c);
    open();
    EXPECT_EQ(controller.localBranch(), KvString(u"feature"));
    EXPECT_EQ(controller.shownDigest(), digests["f"]);
    EXPECT_EQ(controller.paperLayoutCount(), 1);
    // Reads the references back from the file while the controller still has it open. Teardown's
    // hash also covers this writer, so reading must leave the bytes alone.
    KvLmVhWriter w(k(path));
    EXPECT_EQ(w.reference(u"master"), digests["m1"]);
    EXPECT_EQ(w.reference(u"feature"), digests["f"]);
}

TEST_F(ControllerFixture, ARevisionTheStorageCannotShowSaysWhy) {
    // m0's line is the one object no later revision holds.
    std::vector<PsfTestCommit> later = masterLine(3);
    write(later);
    // Without its first commit the line holds m1 and m2 only. Written to a second storage, it
    // serves as the list of what to spare: the damage falls on objects of the first storage that
    // are not found there.
    later.erase(later.begin());
    PsfTempDir elsewhere;
    writePsfHistory(elsewhere.file("later.psf"), later);
    psfDamageObjectsNotIn(path, elsewhere.file("later.psf"));
    // The damage changed the file on purpose, so the hash from write() no longer fits and teardown
    // would report a write.
    hash = psfFileHash(path);
    open();
    const auto records = list();
    KvString message = u"x";
    // The damaged m0 is still listed, and its record can be used here: the loss shows only when
    // its drawing is asked for.
    EXPECT_FALSE(controller.switchToRevision(*recordOf(records, digests["m0"]), &message));
    EXPECT_NE(message.toUtf8().find("does not match its hash"), std::string::npos)
        << message.toUtf8();
    EXPECT_EQ(controller.shownDigest(), digests["m2"]) << "a refused switch changes nothing";
    EXPECT_TRUE(controller.switchToRevision(*recordOf(records, digests["m1"]), &message));
    EXPECT_TRUE(message.isEmpty()) << message.toUtf8();
    EXPECT_EQ(controller.shownDigest(), digests["m1"]);
}

TEST_F(ControllerFixture, ACheckoutTheStorageRefusesSaysWhy) {
    // a's second line is an object b does not hold; the storage loses it.
    const std::vector<PsfTestCommit> history = {
        {"a", "master", {}, "x", "a", "2024-01-01", psfLineDrawing({{0x10, 1}, {0x11, 1}})},
        {"b", "master", {}, "x", "b", "2024-01-02", psfLineDrawing({{0x10, 2}})}};
    write(history);
    PsfTempDir elsewhere;
    writePsfHistory(elsewhere.file("later.psf"), {history[1]});
    psfDamageObjectsNotIn(path, elsewhere.file("later.psf"));
    hash = psfFileHash(path);
    open();
    const auto records = list();
    const RevisionRecord& older = *recordOf(records, digests["a"]);
    const RevisionRecord& newer = *recordOf(records, digests["b"]);
    KvString message = u"x";
    EXPECT_TRUE(controller.checkoutRevision(older, &message).isNull());
    EXPECT_NE(message.toUtf8().find("does not match its hash"), std::string::npos)
        << message.toUtf8();
    // The same message variable still holds the refusal of the older revision, so finding it empty
    // shows that a successful checkout clears it.
    EXPECT_FALSE(controller.checkoutRevision(newer, &message).isNull());
    EXPECT_TRUE(message.isEmpty()) << message.toUtf8();
    // The comparison needs the older revision for the line only it holds: the storage's reason,
    // not an "Undefined" row.
    KvArray<KvString> classes, changes;
    // The database shown is b, which has no 0x11, so naming the class of that deleted line takes a
    // checkout of a. That checkout meets the damaged object, and its error has to reach the
    // caller.
    try {
        controller.revisionDifferences(older, newer, classes, changes);
        ADD_FAILURE() << "compared: " << testing::PrintToString(texts(classes));
    } catch (const KvError& e) {
        EXPECT_NE(e.description().toUtf8().find("does not match its hash"), std::string::npos)
            << e.description().toUtf8();
    }
}

TEST_F(ControllerFixture, SwitchingKeepsEveryRevisionListed) {
    auto c = masterLine(3);
    // Dated before the whole master line although m0 is its parent. The newest revision is
    // therefore m2, and the controller opens on master.
    c.push_back(
        {"f", "feature", {"m0"}, "bob", "f", "2023-12-01T00:00:00Z", psfLineDrawing({{0x10, 7}})});
    write(c);
    open();
    KvString message;
    // Two different refusals: the branch already shown at its head gives a fixed text, an unknown
    // branch gives a message with its name in it.
    EXPECT_FALSE(controller.switchToBranch(u"master", &message));
    EXPECT_EQ(message, KvString(u"There is nothing to switch"));
    EXPECT_FALSE(controller.switchToBranch(u"nope", &message));
    EXPECT_NE(message.toUtf8().find("nope"), std::string::npos);

    const auto before = list();
    ASSERT_EQ(before.size(), 4);
    // m0 is reachable from both branches, since f has it as its parent. The current branch is kept
    // when the target revision is on it.
    ASSERT_TRUE(controller.switchToRevision(*recordOf(before, digests["m0"])));
    EXPECT_EQ(controller.localBranch(), KvString(u"master")) << "m0 is on master too";
    EXPECT_EQ(controller.shownDigest(), digests["m0"]);
    EXPECT_EQ(controller.database()->drawing().objects, psfLineDrawing({{0x10, 0}}).objects);
    EXPECT_EQ(list().size(), 4) << "later revisions stay listed";

    ASSERT_TRUE(controller.switchToRevision(*recordOf(before, digests["f"])));
    EXPECT_EQ(controller.localBranch(), KvString(u"feature"));
    // A switch by branch goes to the branch's newest revision, m2, and not back to m0, which was
    // shown when master was left.
    ASSERT_TRUE(controller.switchToBranch(u"master", &message));
    EXPECT_EQ(controller.shownDigest(), digests["m2"]);

    // Two records that must be refused for different reasons: the first has a stored digest but no
    // branch to switch to, the second has a branch but a digest the storage does not hold.
    RevisionRecord noBranches = *recordOf(before, digests["m1"]);
    noBranches.branches = KvArray<KvString>();
    EXPECT_FALSE(controller.switchToRevision(noBranches));
    RevisionRecord gone = noBranches;
    gone.branches.append(u"master");
    gone.digest = kvLmVhSha1("not stored");
    EXPECT_FALSE(controller.switchToRevision(gone));
    EXPECT_EQ(controller.shownDigest(), digests["m2"]) << "a refused switch changes nothing";

    // A checkout gives a database of its own beside the shown one. The shown revision stays m2
    // while m1 is held in the second.
    KvRxObjectPtr second = controller.checkoutRevision(*recordOf(before, digests["m1"]));
    ASSERT_FALSE(second.isNull());
    EXPECT_NE(second.get(), controller.database().get());
    EXPECT_EQ(controller.shownDigest(), digests["m2"]);
}

TEST_F(ControllerFixture, EmptyStoragesAndEmptyLayoutDictionaries) {
    // Made without write(), as there are no commits. The path and hash are set by hand so that
    // open() and teardown work as usual.
    path = dir.file("s.psf");
    KvLmVhWriter::init(k(path));
    hash = psfFileHash(path);
    open();
    EXPECT_EQ(controller.localBranch(), KvString(u"master"));
    EXPECT_TRUE(list().isEmpty());
    EXPECT_EQ(controller.paperLayoutCount(), 0) << "empty dictionary";
}

TEST_F(ControllerFixture, ABadStorageRaisesItsErrorAndKeepsTheOpenOne) {
    write(masterLine(2));
    open();
    const std::string bad = dir.file("bad.psf");
    {
        std::FILE* f = std::fopen(bad.c_str(), "wb");
        std::fputs("not a storage at all", f);
        std::fclose(f);
    }
    // Caught by hand instead of with EXPECT_THROW because the text matters too: it has to name the
    // file that failed.
    try {
        controller.openRevisionStorage(k(bad), nullptr);
        ADD_FAILURE() << "opened";
    } catch (const KvError& e) {
        EXPECT_NE(e.description().toUtf8().find("bad.psf"), std::string::npos)
            << e.description().toUtf8();
    }
    // A missing file has to raise an error and must not be created by the attempt, or teardown
    // would find "missing.psf" in the folder.
    EXPECT_THROW(controller.openRevisionStorage(k(dir.file("missing.psf")), nullptr), KvError);
    EXPECT_EQ(controller.shownDigest(), digests["m1"]);
    // Teardown accepts "s.psf" alone in the folder.
    std::remove(bad.c_str());
}

// The listing's cases, each a history and what its records must say.
TEST_F(ControllerFixture, ListingFollowsReferencesAndParents) {
    struct Expect {
        const char* commit;
        // Names in the order they are expected, which is by name of reference: "alpha" comes
        // before "master" though it was added to the storage later.
        std::vector<std::string> branches;
        // True only if the revision's record was made for a reference's own commit. In the case
        // with "old" on a, master comes first by name and reaches a as b's parent, so a stays
        // false although "old" points at it.
        bool head;
        size_t parents;
    };
    struct Case {
        const char* name;
        std::vector<PsfTestCommit> history;
        // Pairs of a reference name and the commit it is set to, added after the history is
        // written.
        std::vector<std::pair<std::string, std::string>> extraRefs;
        std::vector<std::string> branchNames;
        std::vector<Expect> expect; // newest first
    };
    // The day is a single digit after a "0", so it has to be from 1 to 9.
    auto d = [](int day) { return "2024-03-0" + std::to_string(day) + "T00:00:00Z"; };
    std::vector<Case> cases = {
        {"linear history",
         {{"a", "master", {}, "x", "a", d(1), psfLineDrawing({{0x101, 1}})},
          {"b", "master", {}, "x", "b", d(2), psfLineDrawing({{0x101, 2}})},
          {"c", "master", {}, "x", "c", d(3), psfLineDrawing({{0x101, 3}})}},
         {},
         {"master"},
         {{"c", {"master"}, true, 1}, {"b", {"master"}, false, 1}, {"a", {"master"}, false, 0}}},
        {"two references on one head",
         {{"a", "master", {}, "x", "a", d(1), psfLineDrawing({{0x101, 1}})},
          {"b", "master", {}, "x", "b", d(2), psfLineDrawing({{0x101, 2}})}},
         {{"alpha", "b"}},
         {"alpha", "master"},
         {{"b", {"alpha", "master"}, true, 1}, {"a", {"alpha", "master"}, false, 0}}},
        {"a reference on an older revision of another",
         {{"a", "master", {}, "x", "a", d(1), psfLineDrawing({{0x101, 1}})},
          {"b", "master", {}, "x", "b", d(2), psfLineDrawing({{0x101, 2}})}},
         {{"old", "a"}},
         {"master", "old"},
         {{"b", {"master"}, true, 1}, {"a", {"master", "old"}, false, 0}}},
        {"a merge",
         {{"a", "master", {}, "x", "a", d(1), psfLineDrawing({{0x101, 1}, {0x102, 1}})},
          {"f", "feature", {"a"}, "x", "f", d(2), psfLineDrawing({{0x101, 1}, {0x102, 5}})},
          {"b", "master", {"a"}, "x", "b", d(3), psfLineDrawing({{0x101, 7}, {0x102, 1}})},
          {"m",
           "master",
           {"b", "f"},
           "x",
           "Merge",
           d(4),
           psfLineDrawing({{0x101, 7}, {0x102, 5}, {0x103, 1}})}},
         {},
         {"feature", "master"},
         {{"m", {"master"}, true, 2},
          {"b", {"master"}, false, 1},
          {"f", {"feature", "master"}, true, 1},
          {"a", {"feature", "master"}, false, 0}}},
        // One time stamp for every commit (a script's): children still come before their
        // parents, though "feature" is walked first and reaches f and a before master's m and b.
        {"a merge made in one second",
         {{"a", "master", {}, "x", "a", d(1), psfLineDrawing({{0x101, 1}, {0x102, 1}})},
          {"f", "feature", {"a"}, "x", "f", d(1), psfLineDrawing({{0x101, 1}, {0x102, 5}})},
          {"b", "master", {"a"}, "x", "b", d(1), psfLineDrawing({{0x101, 7}, {0x102, 1}})},
          {"m",
           "master",
           {"b", "f"},
           "x",
           "Merge",
           d(1),
           psfLineDrawing({{0x101, 7}, {0x102, 5}, {0x103, 1}})}},
         {},
         {"feature", "master"},
         {{"m", {"master"}, true, 2},
          {"f", {"feature", "master"}, true, 1},
          {"b", {"master"}, false, 1},
          {"a", {"feature", "master"}, false, 0}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case has its own folder, storage and controller. The fixture's path stays empty, so
        // its teardown compares nothing here.
        PsfTempDir caseDir;
        const std::string file = caseDir.file("c.psf");
        auto ds = writePsfHistory(file, c.history);
        {
            // The block ends the writer's life before the controller opens the file, so the added
            // references are in place for the first listing.
            KvLmVhWriter w(k(file));
            for (const auto& [ref, commit] : c.extraRefs)
                w.setReference(k(ref), ds.at(commit));
        }
        KvRevisionController ctl;
        ASSERT_TRUE(ctl.openRevisionStorage(k(file), nullptr));
        KvArray<KvString> branches;
        KvArray<RevisionRecord> records;
        ctl.listRevisions(branches, records);
        EXPECT_EQ(texts(branches), c.branchNames);
        ASSERT_EQ(size_t(records.size()), c.expect.size());
        for (size_t i = 0; i < c.expect.size(); ++i) {
            const auto& e = c.expect[i];
            const RevisionRecord& r = records[int32_t(i)];
            SCOPED_TRACE(e.commit);
            EXPECT_EQ(r.digest, ds.at(e.commit));
            EXPECT_EQ(r.id, kvRevisionIdOf(r.digest));
            EXPECT_EQ(texts(r.branches), e.branches);
            EXPECT_EQ(r.isHead, e.head);
            EXPECT_EQ(size_t(r.parents.size()), e.parents);
        }
        // Chosen by the exact text of the name, so renaming that case would silently skip these
        // checks. The parents must keep the order of the commit: b, the line merged into, then f.
        if (std::string(c.name) == "a merge") {
            const RevisionRecord& m = records[0];
            EXPECT_EQ(m.parents[0], kvRevisionIdOf(ds.at("b")));
            EXPECT_EQ(m.parents[1], kvRevisionIdOf(ds.at("f")));
            // Against b: 2 modified, 3 added; against f: 1 modified, 3 added; one map.
            std::map<KvDbHandle, KvLmVhRevisionControl::ChangeType> expected = {
                {KvDbHandle(0x101), KvLmVhRevisionControl::kModified},
                {KvDbHandle(0x102), KvLmVhRevisionControl::kModified},
                {KvDbHandle(0x103), KvLmVhRevisionControl::kAdded}};
            EXPECT_EQ(m.changes, expected);
            // The month comes first: day 4 of March 2024, written as "2024-03-04T00:00:00Z", is
            // listed as 03/04/2024.
            EXPECT_EQ(m.date, KvString(u"03/04/2024 00:00:00"));
            EXPECT_EQ(m.description, KvString(u"Merge"));
        }
    }
}

TEST_F(ControllerFixture, ALineOfCommitsOfOneTimeStampListsAsALine) {
    // A script's commits, all in one second: newest first as the history runs, each record's
    // parent the next one (a sort of equal keys alone scrambles so long a run).
    path = dir.file("s.psf");
    const KvString file = k(path);
    KvLmVhWriter::init(file);
    std::vector<KvLmVhDigest> line;
    {
        KvLmVhWriter w(file);
        w.setDurable(false);
        KvLmDbDrawing drawing = psfLineDrawing({{0x10, 0}});
        for (int i = 0; i < 3000; ++i) {
            // Moves one coordinate so that each commit stores a drawing different from the one
            // before.
            drawing.objects[1].points[1].x = i;
            KvLmVhCommitAnnotation a(u"ann", u"step", KvTimeStamp::fromMilliseconds(1000));
            std::vector<KvLmVhDigest> parents;
            if (!line.empty())
                parents.push_back(line.back());
            line.push_back(w.commit(parents, a, drawing));
        }
        // Set once after the loop. Until then no reference leads to the commits; the last one
        // reaches the others through its parents.
        w.setReference(u"master", line.back());
    }
    hash = psfFileHash(path);
    open();
    const KvArray<RevisionRecord> records = list();
    ASSERT_EQ(records.size(), 3000);
    int32_t misplaced = 0, first = -1;
    for (int32_t i = 0; i < 3000; ++i)
        if (records[i].digest != line[size_t(2999 - i)] && misplaced++ == 0)
            first = i;
    EXPECT_EQ(misplaced, 0) << "the first at row " << first;
    EXPECT_TRUE(records[0].isHead);
}

TEST_F(ControllerFixture, BranchListsAreThoseOfTheWalkOfEveryReference) {
    // A random history of merges over eight branches. The reference here walks the parents of
    // each reference's head by recursion, searching each revision's names, as the listing is
    // described; the controller's list must give every revision the same names in the same
    // order, the first listing after the opening as well as a later one.
    std::mt19937 rng(7);
    std::vector<PsfTestCommit> history;
    std::map<std::string, std::vector<std::string>> parentsOf;
    std::map<std::string, std::string> heads; // branch: its last commit
    for (int i = 0; i < 150; ++i) {
        const std::string name = "c" + std::to_string(i);
        const std::string branch = "b" + std::to_string(rng() % 8);
        std::vector<std::string> parents;
        if (i > 0) {
            // Mostly a recent parent, so that most revisions stay reachable; now and then a
            // merge of one from anywhere before.
            parents.push_back("c" + std::to_string(i - 1 - int(rng() % unsigned(std::min(i, 4)))));
            if (rng() % 3 == 0)
                parents.push_back("c" + std::to_string(rng() % i));
            // The second draw may hit the same commit as the first, and that is one parent, not a
            // merge.
            if (parents.size() == 2 && parents[0] == parents[1])
                parents.pop_back();
        }
        char date[32];
        // One minute per commit, up to 02:29 for i = 149. No two dates are equal, so the expected
        // order is simply the reverse of writing.
        std::snprintf(date, sizeof date, "2024-01-01T%02d:%02d:00Z", i / 60, i % 60);
        history.push_back(
            {name, branch, parents, "ann", name, date, psfLineDrawing({{0x10, double(i)}})});
        history.back().root = parents.empty();
        parentsOf[name] = parents;
        // Later commits overwrite earlier ones, so a branch ends at its last commit. As parents
        // are drawn from any branch, an earlier commit of it may end up reachable from no head.
        heads[branch] = name;
    }
    write(history);
    std::map<std::string, std::vector<std::string>> namesOf;
    auto has = [](const std::vector<std::string>& names, const std::string& n) {
        return std::find(names.begin(), names.end(), n) != names.end();
    };
    // A std::function, since a lambda held in auto could not call itself by name. A parent that
    // already has the name is passed over: this walk has been there, and its ancestors have the
    // name or are getting it.
    std::function<void(const std::string&, const std::string&)> walk =
        [&](const std::string& commit, const std::string& ref) {
            for (const std::string& p : parentsOf[commit]) {
                if (has(namesOf[p], ref))
                    continue;
                namesOf[p].push_back(ref);
                walk(p, ref);
            }
        };
    // A record made for a head is a head's; one first reached as a parent stays none.
    std::set<std::string> madeAsHead;
    for (const auto& [ref, head] : heads) { // in name order
        // Has to come before the lines below, because namesOf[head] creates the entry that count()
        // looks for. A head already reached from an earlier reference is left out of the set.
        if (!namesOf.count(head))
            madeAsHead.insert(head);
        if (!has(namesOf[head], ref))
            namesOf[head].push_back(ref);
        walk(head, ref);
    }
    // Newest first: the reached commits in the reverse order of their dates.
    std::vector<std::string> newestFirst;
    for (int i = int(history.size()) - 1; i >= 0; --i)
        if (namesOf.count(history[size_t(i)].name))
            newestFirst.push_back(history[size_t(i)].name);
    // Guards the test itself: a history in which few commits stay reachable would prove little.
    ASSERT_GT(newestFirst.size(), 60u);
    open();
    // Both listings use one controller, so names gathered twice or kept in another order after the
    // first would show up in the second.
    for (const char* when : {"the first listing", "a later listing"}) {
        SCOPED_TRACE(when);
        const KvArray<RevisionRecord> records = list();
        ASSERT_EQ(size_t(records.size()), newestFirst.size());
        for (int32_t i = 0; i < records.size(); ++i) {
            const std::string& name = newestFirst[size_t(i)];
            SCOPED_TRACE(name);
            EXPECT_EQ(records[i].digest, digests.at(name));
            EXPECT_EQ(texts(records[i].branches), namesOf.at(name));
            EXPECT_EQ(records[i].isHead, madeAsHead.count(name) > 0);
        }
    }
}

TEST_F(ControllerFixture, EveryDigestGivesItsOwnIdText) {
    std::set<std::u16string> ids;
    for (int i = 0; i < 2000; ++i)
        ids.insert(kvRevisionIdOf(kvLmVhSha1(std::to_string(i))).str());
    EXPECT_EQ(ids.size(), 2000u);
    // Bytes 0x80 to 0x93 are UTF-8 continuation bytes without a lead byte, so they form no valid
    // text. Getting 20 bytes back shows that none was dropped or widened on the way through the
    // string.
    KvLmVhDigest all;
    for (int i = 0; i < 20; ++i)
        all.bytes[size_t(i)] = uint8_t(0x80 + i);
    const KvString id = kvRevisionIdOf(all);
    EXPECT_EQ(id.toUtf8().size(), 20u) << "round trip of invalid UTF-8";
}

namespace {
// Thread entry point. The array is allocated on the heap because it has to outlive this stack; the
// thread that joins takes ownership of it. The caller waits in the join, so the controller is used
// by one thread at a time.
void* listOnSmallStack(void* arg) {
    auto* controller = static_cast<KvRevisionController*>(arg);
    KvArray<KvString> branches;
    auto* records = new KvArray<RevisionRecord>();
    controller->listRevisions(branches, *records);
    return records;
}
} // namespace

// 8,000 revisions on a stack of 128 KiB: a walk that recursed once per revision would need more
// than its 16 bytes a call.
TEST_F(ControllerFixture, ALongHistoryListsOnASmallStack) {
    path = dir.file("s.psf");
    const KvString file = k(path);
    KvLmVhWriter::init(file);
    {
        KvLmVhWriter w(file);
        w.setDurable(false);
        KvLmDbDrawing drawing = psfLineDrawing({{0x10, 0}});
        std::vector<KvLmVhDigest> parents;
        for (int i = 0; i < 8000; ++i) {
            drawing.objects[1].points[1].x = i;
            // One second apart, so unlike the run of equal time stamps above, dates alone settle
            // the order here.
            KvLmVhCommitAnnotation a(u"ann", u"step", KvTimeStamp::fromMilliseconds(i * 1000));
            KvLmVhDigest d = w.commit(parents, a, drawing);
            parents = {d};
        }
        w.setReference(u"master", parents[0]);
    }
    hash = psfFileHash(path);
    // Opening runs on the test's normal stack; only the listing is put on the small one.
    open();
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setstacksize(&attr, 128 * 1024);
    pthread_t thread;
    ASSERT_EQ(pthread_create(&thread, &attr, listOnSmallStack, &controller), 0);
    void* result = nullptr;
    pthread_join(thread, &result);
    pthread_attr_destroy(&attr);
    // Takes over the array the thread allocated, so it is freed even if an ASSERT below ends the
    // test.
    std::unique_ptr<KvArray<RevisionRecord>> records(static_cast<KvArray<RevisionRecord>*>(result));
    ASSERT_EQ(records->size(), 8000);
    EXPECT_TRUE((*records)[0].isHead);
    // The last row is the first commit made, the one written with no parents.
    EXPECT_EQ((*records)[7999].parents.size(), 0);
}

TEST_F(ControllerFixture, DifferencesNameClassesAndChanges) {
    // From a to b: 0x10 changes from 1 to 2, 0x11 is gone, 0x12 is new, and the circle 0x13 is new
    // with another class. That gives the four rows below, in order of handle, with handles as
    // hexadecimal text.
    KvLmDbDrawing a = psfLineDrawing({{0x10, 1}, {0x11, 1}});
    KvLmDbDrawing b = psfLineDrawing({{0x10, 2}, {0x12, 1}});
    KvLmDbObjectData circle;
    circle.handle = KvDbHandle(0x13);
    circle.kind = KvLmDbObjectKind::kCircle;
    circle.layout = u"Model";
    circle.radius = 1;
    b.objects.push_back(circle);
    write({{"a", "master", {}, "x", "a", "2024-01-01", a},
           {"b", "master", {}, "x", "b", "2024-01-02", b}});
    open();
    const auto records = list();
    const RevisionRecord& older = *recordOf(records, digests["a"]);
    const RevisionRecord& newer = *recordOf(records, digests["b"]);
    KvArray<KvString> classes, changes, handles;
    KvRxObjectPtr olderDb, newerDb;
    controller.revisionDifferences(older, newer, classes, changes, &handles, &olderDb, &newerDb);
    EXPECT_EQ(texts(handles), (std::vector<std::string>{"10", "11", "12", "13"}));
    EXPECT_EQ(texts(changes), (std::vector<std::string>{"Modified", "Deleted", "Added", "Added"}));
    EXPECT_EQ(texts(classes),
              (std::vector<std::string>{"KvLmDbLine", "KvLmDbLine", "KvLmDbLine", "KvLmDbCircle"}));
    EXPECT_FALSE(olderDb.isNull()) << "0x11 is only in the older revision";
    // The newer revision is the one shown after opening, so its classes are read from the shown
    // database and no checkout is handed back.
    EXPECT_TRUE(newerDb.isNull());

    // Everything in the shown database: nothing is checked out.
    KvRxObjectPtr none1, none2;
    // A revision against itself has no differences. The arrays still held four rows from the call
    // before, so this also shows that they are refilled, not added to.
    controller.revisionDifferences(newer, newer, classes, changes, &handles, &none1, &none2);
    EXPECT_TRUE(classes.isEmpty());
    RevisionRecord addedOnly = newer;
    controller.switchToRevision(newer);
    // The handles are optional: null is passed for them here.
    controller.revisionDifferences(older, addedOnly, classes, changes, nullptr, &none1, &none2);
    EXPECT_TRUE(none2.isNull());

    // An object in none of the three databases: the older record names a revision whose
    // checkout fails (no branches), the newer one lacks the object too.
    RevisionRecord unknownOlder = older;
    // The digest is kept, so the comparison itself still finds 0x11 deleted. Only the checkout
    // that would give its class is refused, and row 1 then says "Undefined" instead of failing the
    // call.
    unknownOlder.branches = KvArray<KvString>();
    KvRxObjectPtr s1, s2;
    controller.switchToRevision(newer);
    controller.revisionDifferences(unknownOlder, newer, classes, changes, &handles, &s1, &s2);
    ASSERT_EQ(classes.size(), 4);
    EXPECT_EQ(classes[1], KvString(u"Undefined"));
    EXPECT_EQ(changes[1], KvString(u"Deleted"));
}

// The prefix goes only from the very start and only when complete: "AcDb" alone becomes empty,
// "AcD" is too short to match, and "KvLmDbLine" stays whole, as the rows of the differences test
// show.
TEST(KvRevisionControllerTest, ClassNamesLoseALeadingPrefixOnly) {
    struct Case {
        const char16_t* in;
        const char16_t* out;
    } cases[] = {{u"AcDbLine", u"Line"},
                 {u"MyAcDbLine", u"MyAcDbLine"},
                 {u"AcDb", u""},
                 {u"AcD", u"AcD"},
                 {u"KvLmDbLine", u"KvLmDbLine"}};
    for (const auto& c : cases)
        EXPECT_EQ(KvRevisionController::listedClassName(c.in), KvString(c.out));
}

TEST(KvDbHostAppServicesViewerTest, ADrawingReadByNameIsTheDrawingWrittenThere) {
    PsfTempDir dir;
    KvLmDbDrawing drawing = psfLineDrawing({{0x10, 1}, {0x11, 2}});
    psfAddPaperLayout(drawing, u"Sheet1", 2, 0x1F0, 1);
    auto stream = KvMemoryStream::createNew();
    kvLmDbWriteDrawing(drawing, stream.get());
    std::string bytes(size_t(stream->totalLength()), '\0');
    // The length is taken first to size the buffer; the rewind then makes the copy start at the
    // first byte.
    stream->rewind();
    stream->getBytes(bytes.data(), bytes.size());
    const std::string path = dir.file("d.bin");
    // The temporary stream is destroyed at the end of the statement, which flushes and closes the
    // file before it is read back. Binary mode keeps the bytes unchanged.
    std::ofstream(path, std::ios::binary) << bytes;

    KvDbHostAppServicesViewer services;
    KvLmDbDatabasePtr db = services.readFile(k(path));
    ASSERT_TRUE(db);
    // The stream was read to its end above and is not rewound here, so this overload is expected
    // to read the drawing from the beginning by itself.
    KvLmDbDatabasePtr fromStream = services.readFile(stream.get());
    ASSERT_TRUE(fromStream);
    // (A database lists its objects by handle.)
    KvLmDbDrawing written = drawing;
    written.sortByHandle();
    EXPECT_EQ(db->drawing().objects, written.objects);
    EXPECT_EQ(fromStream->drawing().objects, written.objects);

    // A file that is not there, and one cut inside a record, are refused naming the file.
    EXPECT_THROW(services.readFile(k(dir.file("missing.bin"))), KvError);
    const std::string cut = dir.file("cut.bin");
    // Three bytes short, so the file begins as a valid drawing and the error can only come from
    // its end.
    std::ofstream(cut, std::ios::binary) << bytes.substr(0, bytes.size() - 3);
    try {
        services.readFile(k(cut));
        ADD_FAILURE() << "a cut drawing was read";
    } catch (const KvError& e) {
        EXPECT_NE(e.description().toUtf8().find(cut), std::string::npos)
            << e.description().toUtf8();
    }
}
