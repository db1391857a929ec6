/*
 * Checks how the graph of a revision list is cut into one horizontal strip per tree row, and that
 * the images reach the disk when a Kestrel/grab folder exists under HOME. The fixture points HOME
 * at a temporary folder, fills a tree and matching records, and passes the records to updateGraph.
 * The strips are then read back through rowPixmap or from the PNG files. The strip arithmetic has
 * its own table, and the pixmap test takes its expected heights from the same sliceRows.
 */
#include <ViewerRevisions/KvqBranchTree.h>

#include "../support/ViewerTestApp.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QTemporaryDir>

namespace {
class BranchTreeTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_home = qgetenv("HOME");
        // The folder already exists here, since members are constructed before SetUp, and it
        // outlives TearDown, which puts HOME back.
        qputenv("HOME", m_tmp.path().toUtf8());
    }
    void TearDown() override { qputenv("HOME", m_home); }

    // A linear history of n revisions with one row each.
    void fill(KvqBranchTree& tree, int n) {
        m_records = KvArray<RevisionRecord>();
        for (int i = 0; i < n; ++i) {
            RevisionRecord r;
            r.id = KvString::fromUtf8("r" + std::to_string(i));
            // Row 0 is the newest. With n = 3, r0 has parent r1, r1 has r2, and r2 has none.
            if (i + 1 < n)
                r.parents.append(KvString::fromUtf8("r" + std::to_string(i + 1)));
            m_records.append(r);
            auto* item = new QTreeWidgetItem(&tree, QStringList{QString(), QStringLiteral("d")});
            item->setData(0, Qt::UserRole, i);
        }
    }

    ScopedSettingsDir m_settings;
    QTemporaryDir m_tmp;
    QByteArray m_home;
    KvArray<RevisionRecord> m_records;
};
} // namespace

TEST_F(BranchTreeTest, SlicesCoverTheTruncatedStepsAndStayInsideTheImage) {
    struct Case {
        // Both ends are inclusive. The top is the row times the exact step, cut to an integer; the
        // bottom adds the truncated step and is capped at height - 1. Row 3 of 4 in 90 gives 3 *
        // 22.5 = 67 and 67 + 22 = 89. Neighbours can share a pixel row, as 30 is shared in the
        // first two cases.
        int i, rows, height, top, bottom;
    } cases[] = {
        {0, 3, 90, 0, 30}, {1, 3, 90, 30, 60},  {2, 3, 90, 60, 89}, // last clipped
        {0, 4, 90, 0, 22}, {1, 4, 90, 22, 44},  {3, 4, 90, 67, 89},
        {0, 1, 30, 0, 29}, {6, 7, 100, 85, 99},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.i << "/" << c.rows << " of " << c.height);
        const auto [top, bottom] = KvqBranchTree::sliceRows(c.i, c.rows, c.height);
        EXPECT_EQ(top, c.top);
        EXPECT_EQ(bottom, c.bottom);
    }
}

TEST_F(BranchTreeTest, EveryRowGetsItsSliceAndGrabFilesOnlyWhenTheFolderExists) {
    KvqBranchTree tree;
    tree.setColumnCount(2);
    fill(tree, 3);
    tree.updateGraph(&m_records);
    ASSERT_EQ(tree.sliceCount(), 3);
    // Three rows of 30 and the extent line's half-pixel pen above and below: 91 pixel rows.
    for (int i = 0; i < 3; ++i) {
        const auto [top, bottom] = KvqBranchTree::sliceRows(i, 3, 91);
        EXPECT_EQ(tree.rowPixmap(i).height(), bottom - top + 1) << i;
    }
    EXPECT_EQ(KvqBranchTree::sliceRows(2, 3, 91).second, 90) << "the last slice ends at the image";
    // A row's slice shows its node; the background is transparent.
    const QImage row1 = tree.rowPixmap(1).toImage();
    EXPECT_EQ(row1.pixelColor(0, 15), QColor(44, 62, 80));
    EXPECT_EQ(row1.pixelColor(row1.width() - 1, 2).alpha(), 0);
    EXPECT_TRUE(tree.rowPixmap(3).isNull()) << "no slice beyond the rows";
    EXPECT_FALSE(QDir(m_tmp.path() + QStringLiteral("/Kestrel")).exists()) << "never created";

    ASSERT_TRUE(QDir(m_tmp.path()).mkpath(QStringLiteral("Kestrel/grab")));
    // A null argument still redraws: the file read below has the 91 pixel rows of the
    // three-revision graph.
    tree.updateGraph(nullptr);
    const QDir grab(m_tmp.path() + QStringLiteral("/Kestrel/grab"));
    EXPECT_EQ(grab.entryList(QDir::Files, QDir::Name),
              (QStringList{QStringLiteral("graph_tig.png"), QStringLiteral("graph_tig_0.png"),
                           QStringLiteral("graph_tig_1.png"), QStringLiteral("graph_tig_2.png")}));
    QImage whole(grab.filePath(QStringLiteral("graph_tig.png")));
    EXPECT_EQ(whole.height(), 91);
    // The node of row 1 is in lane 0: its colour is in the middle of slice 1.
    QImage slice(grab.filePath(QStringLiteral("graph_tig_1.png")));
    ASSERT_FALSE(slice.isNull());
    EXPECT_EQ(slice.pixelColor(0, 15), QColor(44, 62, 80));
}

TEST_F(BranchTreeTest, NoRowsWriteOnlyTheWholeImage) {
    ASSERT_TRUE(QDir(m_tmp.path()).mkpath(QStringLiteral("Kestrel/grab")));
    KvqBranchTree tree;
    // With n = 0 this adds no items and leaves m_records empty, so there is nothing to cut into
    // strips.
    fill(tree, 0);
    tree.updateGraph(&m_records);
    EXPECT_EQ(tree.sliceCount(), 0);
    const QDir grab(m_tmp.path() + QStringLiteral("/Kestrel/grab"));
    EXPECT_EQ(grab.entryList(QDir::Files), QStringList{QStringLiteral("graph_tig.png")});
}
