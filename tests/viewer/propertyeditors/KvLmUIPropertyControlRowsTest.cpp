// The rows of the property panels: the first rows of a tree get their controls at once, the rows
// beyond when they come into view, and a control kept for a row goes with the row.
#include "EditorsFixture.h"

#include "../support/ViewerTestApp.h"

#include <ViewerPropertyEditors/KvLmUIPropertyControlRows.h>

#include <QCoreApplication>
#include <QPointer>
#include <QScrollBar>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <memory>

using namespace KvPropsDemo;

namespace {

namespace R = KvLmUIPropertyControlRows;

class ControlRowsTest : public ::testing::Test {
protected:
    /// A read-only double row for each of `count` members under one category item, with the
    /// value i / 2 in row i.
    void fill(QTreeWidget& tree, int count) {
        tree.setColumnCount(2);
        auto* category = new QTreeWidgetItem(&tree);
        category->setText(0, QStringLiteral("General"));
        for (int i = 0; i < count; ++i) {
            KvSmartPtr<KvRxMember> m =
                property(KvString::format(u"Member%03d", i).c_str(),
                         &KvRxValueType::Desc<double>::value(), {u"General", float(i)});
            m_accessor->values[m->name()] = KvRxValue(i * 0.5);
            BuiltControl b = buildControl(m, m_accessor, true);
            ASSERT_NE(b.control, nullptr);
            R::addControlRow(&tree, category, b.control, true, nullptr);
            b.control = nullptr; // the tree's now
        }
        category->setExpanded(true);
    }

    static QTreeWidgetItem* row(QTreeWidget& tree, int i) { return tree.topLevelItem(0)->child(i); }

    RecordingPrompts m_prompts;
    KvSharedPtr<RecordingAccessor> m_accessor{new RecordingAccessor()};
};

TEST_F(ControlRowsTest, RowsBeyondTheFirstGetTheirControlsWhenTheyComeIntoView) {
    QTreeWidget tree;
    tree.resize(400, 300);
    fill(tree, 300);
    ASSERT_EQ(tree.topLevelItem(0)->childCount(), 300);
    EXPECT_NE(tree.itemWidget(row(tree, 0), 1), nullptr) << "the first rows at once";
    EXPECT_EQ(tree.itemWidget(row(tree, 299), 1), nullptr) << "not in view yet";
    ASSERT_NE(R::rowControl(&tree, row(tree, 299)), nullptr) << "kept for its row";
    EXPECT_EQ(KvPropsText::shownText(R::rowControl(&tree, row(tree, 299))),
              QStringLiteral("149.5"));
    EXPECT_TRUE(KvPropsText::treeRows(&tree).last().contains(QStringLiteral("\t149.5\t")))
        << "the text form reads kept controls too";

    tree.show();
    QCoreApplication::processEvents();
    tree.scrollToBottom();
    QCoreApplication::processEvents();
    QWidget* placed = tree.itemWidget(row(tree, 299), 1);
    ASSERT_NE(placed, nullptr) << "scrolled into view";
    EXPECT_EQ(placed, R::rowControl(&tree, row(tree, 299)));
    EXPECT_TRUE(placed->isVisible());
    EXPECT_LE(tree.visualItemRect(row(tree, 299)).bottom(), tree.viewport()->height())
        << "a tree scrolled to its end stays there when its rows grow";
    EXPECT_EQ(KvPropsText::shownText(placed), QStringLiteral("149.5"));
    EXPECT_EQ(tree.itemWidget(row(tree, 150), 1), nullptr) << "rows scrolled past stay kept";

    // Collapsed and expanded again at the top: the rows in view get theirs.
    tree.scrollToTop();
    tree.topLevelItem(0)->setExpanded(false);
    QCoreApplication::processEvents();
    tree.verticalScrollBar()->setValue(0);
    tree.topLevelItem(0)->setExpanded(true);
    tree.scrollToItem(row(tree, 120), QAbstractItemView::PositionAtTop);
    QCoreApplication::processEvents();
    EXPECT_NE(tree.itemWidget(row(tree, 121), 1), nullptr);
    EXPECT_EQ(KvPropsText::shownText(tree.itemWidget(row(tree, 121), 1)), QStringLiteral("60.5"));
}

TEST_F(ControlRowsTest, AKeptControlGoesWithItsRowOrItsTree) {
    auto tree = std::make_unique<QTreeWidget>();
    fill(*tree, 200);
    const QPointer<QWidget> first = R::rowControl(tree.get(), row(*tree, 0));
    const QPointer<QWidget> removed = R::rowControl(tree.get(), row(*tree, 150));
    const QPointer<QWidget> kept = R::rowControl(tree.get(), row(*tree, 199));
    ASSERT_TRUE(first && removed && kept);
    ASSERT_EQ(tree->itemWidget(row(*tree, 150), 1), nullptr);

    delete row(*tree, 150);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(removed.isNull()) << "its row left the tree";
    EXPECT_FALSE(kept.isNull());

    tree.reset();
    EXPECT_TRUE(kept.isNull()) << "the tree went";
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(first.isNull());

    QTreeWidget cleared;
    fill(cleared, 100);
    const QPointer<QWidget> late = R::rowControl(&cleared, row(cleared, 99));
    ASSERT_TRUE(late);
    cleared.clear();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(late.isNull()) << "cleared";
    fill(cleared, 10);
    EXPECT_NE(cleared.itemWidget(row(cleared, 9), 1), nullptr) << "a cleared tree starts again";
}

} // namespace
