/*
 * Drives the revisions tab through real mouse clicks and combo changes against a storage file
 * written for each test. The fixture writes six commits on two branches, opens them in a
 * controller that can be told to refuse, fail or alter its answers, and hands that controller to
 * the tab. Clicks go from the tab to the controller, and the tests then compare the rows, the
 * highlight, the shown digest and the revisionChanged count. Menus and messages are captured by
 * the prompts object, so a menu answer has to be set before the click that opens the menu.
 * Teardown checks that the storage file kept its hash.
 */
#include <ViewerRevisions/KvqRevTab.h>

#include "../support/RevisionTreeClicks.h"
#include "../support/ViewerTestApp.h"
#include "PsfTestHistory.h"

#include <ViewerResources/ViewerResources.h>
#include <ViewerRevisions/KvRevisionController.h>
#include <ViewerRevisions/KvqBranchTree.h>

#include <BK_Root/KvError.h>

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>
#include <QTableWidget>
#include <QTest>

#include <functional>

namespace {
KvString k(const std::string& s) {
    return KvString::fromUtf8(s);
}

// The real controller, with hooks: a refused switch, a listing that throws or is rewritten.
class FakeController : public KvRevisionController {
public:
    // A refusal is counted as well, and it leaves the message untouched, so the caller sees a
    // plain false without a reason.
    bool switchToRevision(const RevisionRecord& record, KvString* message = nullptr) override {
        ++switches;
        if (refuseSwitch)
            return false;
        return KvRevisionController::switchToRevision(record, message);
    }
    bool switchToBranch(const KvString& name, KvString* message) override {
        // The name is noted before the refusal check, so the list holds attempts, not successes.
        branchSwitches.push_back(name.toUtf8());
        if (refuseSwitch)
            return false;
        return KvRevisionController::switchToBranch(name, message);
    }
    void listRevisions(KvArray<KvString>& branches, KvArray<RevisionRecord>& records) override {
        // Counted before the throw, so a failed listing adds to the total too.
        ++listings;
        if (failListing)
            throw KvError(KvString(u"listing failed"));
        // The real listing runs first, so a rewrite hook receives complete records with genuine
        // digests and can reorder, extend or clear them.
        KvRevisionController::listRevisions(branches, records);
        if (rewriteListing)
            rewriteListing(records);
    }
    bool refuseSwitch = false;
    bool failListing = false;
    int switches = 0;
    int listings = 0;
    std::vector<std::string> branchSwitches;
    std::function<void(KvArray<RevisionRecord>&)> rewriteListing;
};

QStringList comboTexts(QComboBox* combo) {
    QStringList out;
    for (int i = 0; i < combo->count(); ++i)
        out << combo->itemText(i);
    return out;
}

class RevTabTest : public ::testing::Test {
protected:
    // Runs once, before the first test of the suite and before any fixture constructs its tab.
    static void SetUpTestSuite() { initViewerResources(); }

    // master m0 m1 m2 m3, feature f0 f1 branching at m1; newest first: m3 f1 m2 f0 m1 m0.
    void SetUp() override {
        // The map pairs an object's key with a value for its line. Two commits that share a key
        // but differ in value show a modified line; a key found in one of them alone shows an
        // added or deleted line.
        auto line = [](std::map<uint64_t, double> objects) { return psfLineDrawing(objects); };
        path = dir.file("s.psf");
        // Written oldest first, whereas the tab lists newest first. f1 has an empty message on
        // purpose of the row tests: its row shows a blank description. f0 names m1 as its parent,
        // which is where feature leaves master.
        commits = {
            {"m0", "master", {}, "ann", "m0", "2024-01-01T01:00:00Z", line({{0x10, 0}})},
            {"m1", "master", {}, "bob", "m1", "2024-01-01T02:00:00Z", line({{0x10, 1}, {0x11, 1}})},
            {"f0",
             "feature",
             {"m1"},
             "cy",
             "f0",
             "2024-01-01T03:00:00Z",
             line({{0x10, 1}, {0x11, 1}, {0x20, 1}})},
            {"m2", "master", {}, "ann", "m2", "2024-01-01T04:00:00Z", line({{0x10, 2}})},
            {"f1", "feature", {}, "cy", "", "2024-01-01T05:00:00Z", line({{0x10, 1}, {0x20, 2}})},
            {"m3", "master", {}, "ann", "m3", "2024-01-01T06:00:00Z", line({{0x10, 3}, {0x12, 3}})},
        };
        digests = writePsfHistory(path, commits);
        // Taken before the controller opens the file, so TearDown can detect a write made at any
        // point of the test.
        hash = psfFileHash(path);
        ASSERT_TRUE(controller.openRevisionStorage(k(path), nullptr));
        // The tab needs a size and has to be shown, because the mouse helpers aim at positions
        // taken from the laid out tree.
        tab.resize(900, 700);
        tab.show();
    }
    void TearDown() override {
        // The tab lets go of the controller before the storage closes. The hash is read last, when
        // closing can no longer change the file.
        tab.setRevisionController(nullptr);
        controller.close();
        EXPECT_EQ(psfFileHash(path), hash) << "the storage was written";
    }
    // Maps a commit name to its position in the tab's list through the digest, so it keeps working
    // when rows move. In the unaltered list m3 is 0, f1 is 1, m2 is 2, f0 is 3, m1 is 4 and m0 is
    // 5. A name missing from digests throws; a digest missing from the list gives -1.
    int indexOf(const std::string& name) const {
        const KvArray<RevisionRecord>& r = tab.revisions();
        for (int32_t i = 0; i < r.size(); ++i)
            if (r[i].digest == digests.at(name))
                return i;
        return -1;
    }
    QStringList rowDescriptions() const {
        QStringList out;
        for (int i = 0; i < tab.tree()->topLevelItemCount(); ++i)
            out << tab.tree()->topLevelItem(i)->text(1);
        return out;
    }
    // A row counts as highlighted when each of its columns has the exact colour and a solid brush.
    // One column left unpainted is enough for false.
    bool highlighted(QTreeWidgetItem* item) const {
        for (int c = 0; c < tab.tree()->columnCount(); ++c)
            if (item->background(c).color() != QColor(150, 168, 250, 255) ||
                item->background(c).style() != Qt::SolidPattern)
                return false;
        return true;
    }
    int highlightedRows() const {
        int n = 0;
        for (int i = 0; i < tab.tree()->topLevelItemCount(); ++i)
            n += highlighted(tab.tree()->topLevelItem(i)) ? 1 : 0;
        return n;
    }
    // Presses the row's gear column, which opens the context menu through the prompts.
    void pressGear(int revision) {
        QTreeWidgetItem* item = tab.itemForRevision(revision);
        // A fatal assertion in a helper leaves the helper alone; the calling test goes on and
        // fails at its own checks.
        ASSERT_NE(item, nullptr);
        KvqBranchTree* tree = tab.tree();
        // Scrolling comes before the rectangle is read, since visualItemRect is in viewport
        // coordinates and would otherwise describe the old scroll position.
        tree->scrollToItem(item);
        const QRect row = tree->visualItemRect(item);
        // Column 3 holds the date and is the last one, where the gear is drawn. Five pixels in
        // keeps the point off the section's edge.
        const int x = tree->header()->sectionViewportPosition(3) + 5;
        // The press alone opens the menu, and an answer such as Compare hides the tree. The
        // release therefore reuses the x and row taken beforehand.
        QTest::mousePress(tree->viewport(), Qt::LeftButton, Qt::NoModifier,
                          QPoint(x, row.center().y()));
        QTest::mouseRelease(tree->viewport(), Qt::LeftButton, Qt::NoModifier,
                            QPoint(x, row.center().y()));
    }
    void doubleClick(int revision) { doubleClickRevision(tab, revision); }
    // Joins the entity and operation of each table row with a space, as in "KvLmDbLine Added".
    QStringList tableRows() const {
        QStringList out;
        QTableWidget* t = tab.changesTable();
        for (int r = 0; r < t->rowCount(); ++r)
            out << t->item(r, 0)->text() + QLatin1Char(' ') + t->item(r, 1)->text();
        return out;
    }

    ScopedSettingsDir settings;
    RecordingPrompts prompts;
    PsfTempDir dir;
    std::string path, hash;
    std::vector<PsfTestCommit> commits;
    std::map<std::string, KvLmVhDigest> digests;
    // Declared before the tab, so it is destroyed after the tab that points to it.
    FakeController controller;
    KvqRevTab tab;
};
} // namespace

TEST_F(RevTabTest, WithoutAControllerTheTabIsHiddenAndItsWidgetsAreAsBuilt) {
    tab.setRevisionController(nullptr);
    EXPECT_TRUE(tab.isHidden());
    EXPECT_EQ(tab.tree()->objectName(), QStringLiteral("revisions"));
    EXPECT_EQ(tab.branchLabel()->text(), QStringLiteral("Branches:"));
    EXPECT_EQ(tab.branchLabel()->buddy(), tab.branchCombo());
    EXPECT_TRUE(tab.propertiesBox()->isHidden());
    EXPECT_EQ(tab.propertiesBox()->title(), QStringLiteral("Properties"));
    EXPECT_TRUE(tab.diffOnlyBox()->isChecked());
    EXPECT_FALSE(tab.diffOnlyBox()->isEnabled());
    EXPECT_EQ(tab.diffSlider()->minimum(), 0);
    EXPECT_EQ(tab.diffSlider()->maximum(), 100);
    EXPECT_EQ(tab.diffSlider()->value(), 50);
    EXPECT_FALSE(tab.diffSlider()->isEnabled());
    EXPECT_TRUE(tab.descriptionLabel()->isHidden());
    EXPECT_EQ(tab.closeButton()->text(), QStringLiteral("Close"));
    EXPECT_EQ(tab.viewDiffButton()->text(), QStringLiteral("View diff"));
    EXPECT_EQ(tab.activeRevision(), 0);
    EXPECT_EQ(tab.selectedRevision(), 0);

    // A controller without a database hides it too.
    FakeController closed;
    tab.setRevisionController(&closed);
    EXPECT_TRUE(tab.isHidden());
    // The tab finds out that no database is open without asking for a listing.
    EXPECT_EQ(closed.listings, 0);
}

TEST_F(RevTabTest, AControllerFillsTheBranchesAndTheRowsWithTheShownRevisionActive) {
    tab.setRevisionController(&controller);
    EXPECT_FALSE(tab.isHidden());
    // The branch being shown comes second with its prefix, and the remaining branches follow
    // without one.
    EXPECT_EQ(comboTexts(tab.branchCombo()), (QStringList{"All", "Active - master", "feature"}));
    EXPECT_EQ(tab.branchCombo()->currentIndex(), 0);
    KvqBranchTree* tree = tab.tree();
    ASSERT_EQ(tree->topLevelItemCount(), 6);
    EXPECT_FALSE(tree->isHeaderHidden());
    QTreeWidgetItem* header = tree->headerItem();
    EXPECT_EQ(header->text(0), QString());
    EXPECT_EQ(header->text(1), QStringLiteral("description"));
    EXPECT_EQ(header->text(2), QStringLiteral("author"));
    EXPECT_EQ(header->text(3), QStringLiteral("date"));
    // The blank second entry is f1, whose commit message is empty.
    EXPECT_EQ(rowDescriptions(), (QStringList{"m3", "", "m2", "f0", "m1", "m0"}));
    for (int i = 0; i < 6; ++i) {
        QTreeWidgetItem* item = tree->topLevelItem(i);
        // The first column carries the position in revisions(), which still identifies the record
        // once a branch filter leaves rows out.
        EXPECT_EQ(item->data(0, Qt::UserRole).toInt(), i);
        EXPECT_EQ(item->toolTip(2), item->text(1)) << "the description is the tool tip";
    }
    EXPECT_EQ(tree->topLevelItem(0)->text(2), QStringLiteral("ann"));
    EXPECT_EQ(tree->topLevelItem(0)->text(3), QStringLiteral("01/01/2024 06:00:00"));
    EXPECT_EQ(tree->sliceCount(), 6) << "every row has its graph slice";
    EXPECT_EQ(tab.activeRevision(), 0);
    EXPECT_TRUE(highlighted(tree->topLevelItem(0)));
    EXPECT_EQ(highlightedRows(), 1);
    EXPECT_TRUE(tree->selectedItems().isEmpty()) << "no row shows as selected";

    // Showing an older revision and rebuilding: the active row is the one shown, not row 0.
    ASSERT_TRUE(controller.switchToRevision(tab.revisions()[indexOf("m1")]));
    tab.setRevisionController(&controller);
    EXPECT_EQ(tab.activeRevision(), indexOf("m1"));
    EXPECT_TRUE(highlighted(tab.itemForRevision(indexOf("m1"))));
    EXPECT_EQ(highlightedRows(), 1);
}

TEST_F(RevTabTest, ChoosingABranchSwitchesToItsNewestRowAndTheActiveEntryOnlyRefilters) {
    tab.setRevisionController(&controller);
    QSignalSpy changed(&tab, &KvqRevTab::revisionChanged);

    tab.branchCombo()->setCurrentIndex(1); // "Active - master": the branch already shown
    EXPECT_EQ(rowDescriptions(), (QStringList{"m3", "m2", "m1", "m0"}));
    EXPECT_TRUE(controller.branchSwitches.empty());
    EXPECT_EQ(changed.count(), 0);

    tab.branchCombo()->setCurrentIndex(2); // "feature"
    // Exactly one switch is recorded although the combo is rebuilt and its index moves from 2 to
    // 1. The rebuild must not be taken for another choice by the user.
    EXPECT_EQ(controller.branchSwitches, std::vector<std::string>{"feature"});
    EXPECT_EQ(controller.localBranch(), k("feature"));
    EXPECT_EQ(comboTexts(tab.branchCombo()), (QStringList{"All", "Active - feature", "master"}));
    EXPECT_EQ(tab.branchCombo()->currentIndex(), 1);
    // feature contains its own f1 and f0 plus the master commits up to the branching point, so m1
    // and m0 stay while m3 and m2 go.
    EXPECT_EQ(rowDescriptions(), (QStringList{"", "f0", "m1", "m0"}));
    EXPECT_EQ(tab.activeRevision(), indexOf("f1"));
    EXPECT_TRUE(highlighted(tab.itemForRevision(indexOf("f1"))));
    EXPECT_EQ(controller.shownDigest(), digests.at("f1"));
    EXPECT_EQ(changed.count(), 1);

    tab.branchCombo()->setCurrentIndex(0); // "All"
    EXPECT_EQ(tab.tree()->topLevelItemCount(), 6);
    // Going back to all rows changes the filter but not the shown revision, so the count stays at
    // one.
    EXPECT_EQ(changed.count(), 1);
}

TEST_F(RevTabTest, ARefusedBranchSwitchLeavesTheTabAsItWas) {
    tab.setRevisionController(&controller);
    QSignalSpy changed(&tab, &KvqRevTab::revisionChanged);
    controller.refuseSwitch = true;
    tab.branchCombo()->setCurrentIndex(2);
    EXPECT_EQ(controller.localBranch(), k("master"));
    // The combo keeps the entry the user picked even though the branch did not change.
    EXPECT_EQ(tab.branchCombo()->currentIndex(), 2);
    EXPECT_EQ(tab.activeRevision(), 0);
    EXPECT_EQ(changed.count(), 0);
}

TEST_F(RevTabTest, TheContextMenuOffersWhatTheRowAllows) {
    tab.setRevisionController(&controller);
    struct Case {
        const char* name;
        std::string revision;
        // The active row offers neither Open nor Compare, as it would be opened or compared
        // against itself. The last row has no Properties, since those are the changes against the
        // next listed revision and none follows it.
        QStringList menu;
    } cases[] = {
        {"the active revision", "m3", {"Properties"}},
        {"another revision", "m2", {"Open", "Properties", "Compare"}},
        {"the last revision", "m0", {"Open", "Compare"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        prompts.menus.clear();
        pressGear(indexOf(c.revision));
        EXPECT_EQ(tab.selectedRevision(), indexOf(c.revision));
        ASSERT_EQ(prompts.menus.size(), 1u);
        EXPECT_EQ(prompts.menus[0], c.menu);
    }
    // The last revision while it is the active one: nothing to offer.
    ASSERT_TRUE(controller.switchToRevision(tab.revisions()[indexOf("m0")]));
    tab.setRevisionController(&controller);
    prompts.menus.clear();
    pressGear(indexOf("m0"));
    ASSERT_EQ(prompts.menus.size(), 1u);
    EXPECT_TRUE(prompts.menus[0].isEmpty());

    // A press outside the gear column opens nothing.
    prompts.menus.clear();
    QTreeWidgetItem* item = tab.itemForRevision(indexOf("m2"));
    QTest::mouseClick(tab.tree()->viewport(), Qt::LeftButton, Qt::NoModifier,
                      QPoint(tab.tree()->header()->sectionViewportPosition(1) + 5,
                             tab.tree()->visualItemRect(item).center().y()));
    EXPECT_TRUE(prompts.menus.empty());
}

TEST_F(RevTabTest, CompareAndPropertiesShowTheChangesOfTheOlderAgainstTheNewer) {
    tab.setRevisionController(&controller);
    // Compare the active m3 with the selected m1: m1 is the older one whatever the order.
    prompts.menuAnswers = {QStringLiteral("Compare")};
    pressGear(indexOf("m1"));
    EXPECT_TRUE(tab.compareMode());
    EXPECT_FALSE(tab.propertiesBox()->isHidden());
    EXPECT_EQ(tab.propertiesBox()->title(), QStringLiteral("Compare revisions"));
    EXPECT_TRUE(tab.tree()->isHidden());
    EXPECT_TRUE(tab.branchCombo()->isHidden());
    EXPECT_TRUE(tab.branchLabel()->isHidden());
    EXPECT_TRUE(tab.viewDiffButton()->isEnabled());
    QTableWidget* table = tab.changesTable();
    EXPECT_EQ(table->columnCount(), 2);
    EXPECT_EQ(table->horizontalHeaderItem(0)->text(), QStringLiteral("Entity"));
    EXPECT_EQ(table->horizontalHeaderItem(1)->text(), QStringLiteral("Operation"));
    EXPECT_FALSE(table->horizontalHeader()->isHidden());
    EXPECT_TRUE(table->verticalHeader()->isHidden());
    // Going from m1 to m3, key 0x10 changes from 1 to 3 (Modified), 0x11 is gone (Deleted) and
    // 0x12 is new (Added). With the two sides swapped, Deleted and Added would trade places.
    EXPECT_EQ(tableRows(),
              (QStringList{"KvLmDbLine Modified", "KvLmDbLine Deleted", "KvLmDbLine Added"}));
    EXPECT_EQ(table->item(0, 0)->flags(), Qt::ItemIsEnabled) << "neither selectable nor editable";
    EXPECT_EQ(controller.shownDigest(), digests.at("m3")) << "comparing switches nothing";

    // Close brings the list back.
    QTest::mouseClick(tab.closeButton(), Qt::LeftButton);
    EXPECT_TRUE(tab.propertiesBox()->isHidden());
    EXPECT_FALSE(tab.tree()->isHidden());
    EXPECT_FALSE(tab.branchCombo()->isHidden());
    EXPECT_FALSE(tab.compareMode());
    // -1 stands for no revision, since 0 is a valid row.
    EXPECT_EQ(tab.propertiesRevision(), -1);

    // Properties of f0: its changes against the next listed revision, m1.
    prompts.menuAnswers = {QStringLiteral("Properties")};
    pressGear(indexOf("f0"));
    EXPECT_FALSE(tab.compareMode());
    EXPECT_EQ(tab.propertiesRevision(), indexOf("f0"));
    EXPECT_EQ(tab.propertiesBox()->title(), QStringLiteral("Revision properties"));
    EXPECT_EQ(tableRows(), QStringList{"KvLmDbLine Added"});
}

TEST_F(RevTabTest, ADoubleClickSwitchesToTheRevisionAndMovesTheHighlight) {
    tab.setRevisionController(&controller);
    QSignalSpy changed(&tab, &KvqRevTab::revisionChanged);
    doubleClick(indexOf("m1"));
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(controller.shownDigest(), digests.at("m1"));
    // m1 belongs to both branches. The current one wins, so no branch change is needed.
    EXPECT_EQ(controller.localBranch(), k("master")) << "m1 is on the current branch";
    EXPECT_EQ(tab.activeRevision(), indexOf("m1"));
    EXPECT_TRUE(highlighted(tab.itemForRevision(indexOf("m1"))));
    EXPECT_EQ(highlightedRows(), 1);

    // The active row again: nothing happens.
    doubleClick(indexOf("m1"));
    EXPECT_EQ(changed.count(), 1);

    // A revision only on "feature" moves the database to that branch; the list is reloaded.
    const int listings = controller.listings;
    doubleClick(indexOf("f0"));
    EXPECT_EQ(changed.count(), 2);
    EXPECT_EQ(controller.localBranch(), k("feature"));
    EXPECT_EQ(controller.listings, listings + 1);
    EXPECT_EQ(comboTexts(tab.branchCombo()), (QStringList{"All", "Active - feature", "master"}));
    EXPECT_EQ(tab.activeRevision(), indexOf("f0"));

    // A refused switch changes nothing.
    controller.refuseSwitch = true;
    doubleClick(indexOf("m3"));
    EXPECT_EQ(changed.count(), 2);
    // The highlight has to follow the storage, so a switch that did not happen must not move the
    // active row.
    EXPECT_EQ(tab.activeRevision(), indexOf("f0"));
}

TEST_F(RevTabTest, ARevisionTheStorageCannotShowIsAWarningWithTheStoragesReason) {
    // m0's line is the one object no other revision holds.
    controller.close();
    std::vector<PsfTestCommit> others = commits;
    // Drops m0, the first commit, leaving a history with every object but those that m0 alone
    // holds. Damaging what this history lacks therefore spoils m0 and leaves the others readable.
    others.erase(others.begin());
    writePsfHistory(dir.file("others.psf"), others);
    psfDamageObjectsNotIn(path, dir.file("others.psf"));
    // The damage is deliberate, so the reference hash is taken again; otherwise TearDown would
    // report the storage as written.
    hash = psfFileHash(path);
    ASSERT_TRUE(controller.openRevisionStorage(k(path), nullptr));
    tab.setRevisionController(&controller);
    QSignalSpy changed(&tab, &KvqRevTab::revisionChanged);
    doubleClick(indexOf("m0"));
    EXPECT_EQ(changed.count(), 0);
    EXPECT_EQ(controller.shownDigest(), digests.at("m3"));
    EXPECT_EQ(tab.activeRevision(), indexOf("m3"));
    ASSERT_EQ(prompts.messages.size(), 1u);
    EXPECT_TRUE(prompts.messages[0].text.contains(QStringLiteral("does not match its hash")))
        << prompts.messages[0].text.toStdString();
    // Another revision still switches, without a word.
    doubleClick(indexOf("m2"));
    EXPECT_EQ(changed.count(), 1);
    // Still the one message from m0: a successful switch adds none.
    EXPECT_EQ(prompts.messages.size(), 1u);
}

TEST_F(RevTabTest, AReloadFindsTheActiveRevisionByDigestWhenPositionsMoved) {
    tab.setRevisionController(&controller);
    // Both values are kept from before the reload. The position 3 will be out of date afterwards,
    // while the digest still names the same commit.
    const int f0 = indexOf("f0");
    const KvLmVhDigest wanted = digests.at("f0");
    // From now on every listing gains a newer revision at the top, shifting the others.
    controller.rewriteListing = [](KvArray<RevisionRecord>& records) {
        KvArray<RevisionRecord> shifted;
        RevisionRecord extra;
        extra.description = KvString(u"extra");
        extra.branches.append(KvString(u"master"));
        shifted.append(extra);
        for (const RevisionRecord& r : records)
            shifted.append(r);
        records = shifted;
    };
    // f0 is only on "feature": the switch changes the branch and reloads the list.
    doubleClick(f0);
    ASSERT_EQ(controller.shownDigest(), wanted);
    EXPECT_EQ(tab.revisions()[0].description, KvString(u"extra"));
    // f0 was row 3 and the extra record pushes it to row 4. Keeping the old number would highlight
    // m1's former neighbour m2, which now sits in row 3.
    EXPECT_EQ(tab.activeRevision(), f0 + 1) << "f0 moved one row down";
    EXPECT_EQ(tab.revisions()[tab.activeRevision()].digest, wanted);
    EXPECT_TRUE(highlighted(tab.itemForRevision(f0 + 1)));
    EXPECT_EQ(highlightedRows(), 1);
}

TEST_F(RevTabTest, TheGearFollowsTheCurrentRow) {
    tab.setRevisionController(&controller);
    // The gear is the icon of the last column, the same column that pressGear aims at.
    const int last = tab.tree()->columnCount() - 1;
    tab.tree()->setCurrentItem(tab.itemForRevision(indexOf("m2")));
    EXPECT_EQ(tab.selectedRevision(), indexOf("m2"));
    EXPECT_FALSE(tab.itemForRevision(indexOf("m2"))->icon(last).isNull());
    tab.tree()->setCurrentItem(tab.itemForRevision(indexOf("f0")));
    // The previous row loses its icon when the current row changes, so the gear marks one row at a
    // time.
    EXPECT_TRUE(tab.itemForRevision(indexOf("m2"))->icon(last).isNull());
    EXPECT_FALSE(tab.itemForRevision(indexOf("f0"))->icon(last).isNull());
}

TEST_F(RevTabTest, AnEmptyListClearsTheRowsAndKeepsTheHeader) {
    tab.setRevisionController(&controller);
    // The tab has been filled once already, so the second call has six rows to remove.
    controller.rewriteListing = [](KvArray<RevisionRecord>& records) {
        records = KvArray<RevisionRecord>();
    };
    tab.setRevisionController(&controller);
    EXPECT_EQ(tab.tree()->topLevelItemCount(), 0);
    EXPECT_EQ(tab.tree()->columnCount(), 4);
    EXPECT_EQ(tab.tree()->headerItem()->text(1), QStringLiteral("description"));
    EXPECT_TRUE(tab.tree()->sliceCount() == 0);
}

TEST_F(RevTabTest, AListingErrorIsShownAndLeavesTheTabAsItWas) {
    tab.setRevisionController(&controller);
    // Set after the first listing, so the tab has good contents that the failure could destroy.
    controller.failListing = true;
    // Switching to a revision of another branch reloads the list, which fails.
    QSignalSpy changed(&tab, &KvqRevTab::revisionChanged);
    doubleClick(indexOf("f1"));
    // The controller has already moved to f1 when the reload fails, so listeners must hear about
    // the new revision although the list is stale.
    EXPECT_EQ(changed.count(), 1) << "the storage shows f1 all the same";
    ASSERT_EQ(prompts.messages.size(), 1u);
    EXPECT_EQ(prompts.messages[0].text, QStringLiteral("listing failed"));
    // The records are kept along with the rows. Losing one but not the other would leave items
    // whose stored positions point at nothing.
    EXPECT_EQ(tab.revisions().size(), 6);
    EXPECT_EQ(tab.tree()->topLevelItemCount(), 6);

    // And from setRevisionController, the error reaches the caller.
    EXPECT_THROW(tab.setRevisionController(&controller), KvError);
    EXPECT_EQ(tab.tree()->topLevelItemCount(), 6);
}

TEST_F(RevTabTest, DiffOnlyTheSliderViewDiffAndTheUnconnectedSlotsDoNothing) {
    tab.setRevisionController(&controller);
    prompts.menuAnswers = {QStringLiteral("Compare")};
    pressGear(indexOf("m2"));
    // Compare mode is entered first, so that there are table rows and a visible box which the
    // calls below could disturb.
    const QStringList rows = tableRows();
    QSignalSpy changed(&tab, &KvqRevTab::revisionChanged);
    tab.diffOnlyChanged(false);
    tab.diffSlidervalueChanged(10);
    QTest::mouseClick(tab.viewDiffButton(), Qt::LeftButton);
    tab.clickedCommitButton();
    tab.clickedDiffButton();
    EXPECT_EQ(tableRows(), rows);
    EXPECT_FALSE(tab.propertiesBox()->isHidden());
    EXPECT_TRUE(tab.compareMode());
    EXPECT_EQ(changed.count(), 0);
    EXPECT_EQ(controller.shownDigest(), digests.at("m3"));
}
