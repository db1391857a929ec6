// The rows of the property panels: the first rows of a tree get their controls at once, the rows
// beyond when they come into view, and a control kept for a row goes with the row.
#include "EditorsFixture.h"

#include "../support/ViewerTestApp.h"

#include <ViewerPropertyEditors/KvLmUINonCOMValueControls.h>
#include <ViewerPropertyEditors/KvLmUIPropertyControlRows.h>

#include <QCheckBox>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTest>
#include <QTreeWidget>
#include <QValidator>

#include <gtest/gtest.h>

#include <memory>

using namespace KvPropsDemo;

namespace {

namespace R = KvLmUIPropertyControlRows;

// Each test builds its trees as locals, so they and their controls are gone before the fixture's
// members are destroyed. m_accessor serves both directions: its values map holds what the rows
// show, and its calls list records what an edit sends.
class ControlRowsTest : public ::testing::Test {
protected:
    /// A double row for each of `count` members under one category item, with the value i / 2
    /// in row i; with `everyOtherBool` the odd rows are booleans (i % 4 == 1 true) instead.
    void fill(QTreeWidget& tree, int count, bool readOnly = true, bool everyOtherBool = false) {
        tree.setColumnCount(2);
        auto* category = new QTreeWidgetItem(&tree);
        category->setText(0, QStringLiteral("General"));
        for (int i = 0; i < count; ++i) {
            // With the switch on, row 197 is boolean (197 is odd) and true (197 % 4 == 1), while
            // row 198 stays a double.
            const bool isBool = everyOtherBool && i % 2 == 1;
            KvSmartPtr<KvRxMember> m = property(KvString::format(u"Member%03d", i).c_str(),
                                                isBool ? &KvRxValueType::Desc<bool>::value()
                                                       : &KvRxValueType::Desc<double>::value(),
                                                {u"General", float(i)});
            // The value is stored before the control is built, so it is there whenever the control
            // reads it. Row 299 gets 149.5, row 198 gets 99 and row 121 gets 60.5, the texts the
            // tests look for.
            m_accessor->values[m->name()] = isBool ? KvRxValue(i % 4 == 1) : KvRxValue(i * 0.5);
            BuiltControl b = buildControl(m, m_accessor, readOnly);
            // A failing ASSERT returns from this helper only, which is why it returns void; the
            // test that called it goes on.
            ASSERT_NE(b.control, nullptr);
            R::addControlRow(&tree, category, b.control, true, nullptr);
            b.control = nullptr; // the tree's now
        }
        // Children of a collapsed item take no part in the view, so without this no row could be
        // scrolled into sight.
        category->setExpanded(true);
    }

    // Looks the item up afresh by its index under the first top-level item, so indexes behind a
    // deleted row move down by one.
    static QTreeWidgetItem* row(QTreeWidget& tree, int i) { return tree.topLevelItem(0)->child(i); }

    RecordingPrompts m_prompts;
    KvSharedPtr<RecordingAccessor> m_accessor{new RecordingAccessor()};
};

TEST_F(ControlRowsTest, RowsBeyondTheFirstGetTheirControlsWhenTheyComeIntoView) {
    QTreeWidget tree;
    // 300 rows cannot fit in 300 pixels of height, so the last row is out of view until the tree
    // is scrolled.
    tree.resize(400, 300);
    fill(tree, 300);
    ASSERT_EQ(tree.topLevelItem(0)->childCount(), 300);
    // The tree has not been shown yet, so this control was placed by adding the row, not by any
    // painting or scrolling.
    EXPECT_NE(tree.itemWidget(row(tree, 0), 1), nullptr) << "the first rows at once";
    EXPECT_EQ(tree.itemWidget(row(tree, 299), 1), nullptr) << "not in view yet";
    ASSERT_NE(R::rowControl(&tree, row(tree, 299)), nullptr) << "kept for its row";
    EXPECT_EQ(KvPropsText::shownText(R::rowControl(&tree, row(tree, 299))),
              QStringLiteral("149.5"));
    // The tabs on both sides make this match a whole cell and not part of a longer number.
    EXPECT_TRUE(KvPropsText::treeRows(&tree).last().contains(QStringLiteral("\t149.5\t")))
        << "the text form reads kept controls too";

    tree.show();
    // No event loop runs in a test, so pending layout and scroll work is handled by hand before
    // the positions are checked.
    QCoreApplication::processEvents();
    tree.scrollToBottom();
    QCoreApplication::processEvents();
    QWidget* placed = tree.itemWidget(row(tree, 299), 1);
    ASSERT_NE(placed, nullptr) << "scrolled into view";
    // The widget placed is the very object that was kept for the row, so pointers taken earlier
    // stay valid.
    EXPECT_EQ(placed, R::rowControl(&tree, row(tree, 299)));
    EXPECT_TRUE(placed->isVisible());
    // Placing controls makes rows taller, which lengthens the content after the scroll. If the
    // scroll position did not follow, the last row would slip below the viewport.
    EXPECT_LE(tree.visualItemRect(row(tree, 299)).bottom(), tree.viewport()->height())
        << "a tree scrolled to its end stays there when its rows grow";
    EXPECT_EQ(KvPropsText::shownText(placed), QStringLiteral("149.5"));
    // Scrolling to the bottom jumps over the middle, so row 150 was never in view.
    EXPECT_EQ(tree.itemWidget(row(tree, 150), 1), nullptr) << "rows scrolled past stay kept";

    // Collapsed and expanded again at the top: the rows in view get theirs.
    tree.scrollToTop();
    tree.topLevelItem(0)->setExpanded(false);
    QCoreApplication::processEvents();
    tree.verticalScrollBar()->setValue(0);
    tree.topLevelItem(0)->setExpanded(true);
    // Row 120 goes to the top, so row 121 lies just below it and is in view. Expanding and
    // scrolling both happen before events are handled, so the rows must follow the final position.
    tree.scrollToItem(row(tree, 120), QAbstractItemView::PositionAtTop);
    QCoreApplication::processEvents();
    EXPECT_NE(tree.itemWidget(row(tree, 121), 1), nullptr);
    EXPECT_EQ(KvPropsText::shownText(tree.itemWidget(row(tree, 121), 1)), QStringLiteral("60.5"));
}

TEST_F(ControlRowsTest, AControlWhoseFieldsAreMadeInViewBehavesAsOneMadeAtOnce) {
    QTreeWidget tree;
    tree.resize(400, 300);
    // Editable rows of mixed kinds: even rows are doubles and odd rows booleans, which fixes the
    // casts below.
    fill(tree, 200, false, true);
    // The casts give null for a control of another kind; the assertion after them stops the test
    // before a null is used.
    auto* early =
        dynamic_cast<KvLmUINonCOMPropertyLineEditControl*>(R::rowControl(&tree, row(tree, 0)));
    auto* late =
        dynamic_cast<KvLmUINonCOMPropertyLineEditControl*>(R::rowControl(&tree, row(tree, 198)));
    auto* lateBox =
        dynamic_cast<KvLmUINonCOMPropertyCheckBoxControl*>(R::rowControl(&tree, row(tree, 197)));
    ASSERT_TRUE(early && late && lateBox);
    // The control object exists from the start and answers for its row, but it has no child
    // widgets until it comes into view.
    EXPECT_TRUE(late->findChildren<QWidget*>().isEmpty()) << "no fields before it is needed";
    EXPECT_TRUE(lateBox->findChildren<QWidget*>().isEmpty());

    tree.show();
    QCoreApplication::processEvents();
    tree.scrollToBottom();
    QCoreApplication::processEvents();
    ASSERT_EQ(tree.itemWidget(row(tree, 198), 1), late);
    ASSERT_EQ(tree.itemWidget(row(tree, 197), 1), lateBox);

    // The same fields, look and size as a control placed at once.
    for (KvLmUINonCOMPropertyLineEditControl* c : {early, late}) {
        ASSERT_NE(c->editor(), nullptr);
        ASSERT_NE(c->applyButton(), nullptr);
        EXPECT_TRUE(c->editor()->isVisible() && c->applyButton()->isVisible());
        EXPECT_EQ(c->editor()->objectName(), QStringLiteral("TreeQLineEdit"));
        EXPECT_FALSE(c->editor()->isReadOnly());
        ASSERT_NE(c->editor()->validator(), nullptr);
        EXPECT_STREQ(c->editor()->validator()->metaObject()->className(), "QDoubleValidator");
        EXPECT_FALSE(c->applyButton()->icon().isNull());
        // As children of the control, the fields are destroyed together with it.
        EXPECT_EQ(c->editor()->parentWidget(), c);
        EXPECT_EQ(static_cast<QLayout*>(c->rowLayout()), c->layout());
    }
    EXPECT_EQ(late->editor()->text(), QStringLiteral("99"));
    // Sizes and fonts are compared with the early control instead of fixed numbers, so the checks
    // hold under any style or font.
    EXPECT_EQ(late->sizeHint(), early->sizeHint());
    EXPECT_EQ(late->editor()->palette().color(QPalette::Base), QColor(Qt::white));
    EXPECT_EQ(late->editor()->font(), early->editor()->font());
    EXPECT_EQ(tree.visualItemRect(row(tree, 198)).height(),
              tree.visualItemRect(row(tree, 0)).height());
    EXPECT_EQ(late->geometry().height(), early->geometry().height());

    // Typed into and committed with Return, then with the apply button, as users do.
    size_t from = m_accessor->calls.size();
    QLineEdit* edit = late->editor();
    QTest::mouseClick(edit, Qt::LeftButton);
    // Selecting everything first makes the typed text replace the old 99 instead of being inserted
    // into it.
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(edit, QStringLiteral("7.25"));
    QTest::keyClick(edit, Qt::Key_Return);
    // Exactly one call may be added: Return must commit, and must not commit twice.
    ASSERT_EQ(m_accessor->calls.size(), from + 1);
    EXPECT_EQ(m_accessor->calls[from], "call\tsetValue\tMember198\t7.25");
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    // The x is refused and the 1 replaces the selected 7.25, leaving "1" for the apply button to
    // send.
    QTest::keyClicks(edit, QStringLiteral("x1"));
    EXPECT_EQ(edit->text(), QStringLiteral("1")) << "the validator holds";
    QTest::mouseClick(late->applyButton(), Qt::LeftButton);
    ASSERT_EQ(m_accessor->calls.size(), from + 2);
    EXPECT_EQ(m_accessor->calls[from + 1], "call\tsetValue\tMember198\t1");

    // The check box made late takes a click.
    QCheckBox* box = lateBox->editor();
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->isVisible() && box->isEnabled());
    EXPECT_EQ(box->objectName(), QStringLiteral("TreeQCheckBox"));
    EXPECT_TRUE(box->isChecked()) << "row 197 holds true";
    from = m_accessor->calls.size();
    // A check box can be wider than its clickable part, so the style is asked where the indicator
    // lies and the click goes to its centre.
    QStyleOptionButton option;
    option.initFrom(box);
    const QPoint indicator =
        box->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, box).center();
    QTest::mouseClick(box, Qt::LeftButton, Qt::NoModifier, indicator);
    EXPECT_FALSE(box->isChecked());
    ASSERT_EQ(m_accessor->calls.size(), from + 1);
    // rfind from position 0 tests for a prefix. The written form of the value is left open here,
    // and the stored value is checked instead.
    EXPECT_EQ(m_accessor->calls[from].rfind("call\tsetValue\tMember197\t", 0), 0u)
        << m_accessor->calls[from];
    const bool* stored = m_accessor->values[KvString(u"Member197")].getPtr<bool>();
    ASSERT_NE(stored, nullptr);
    EXPECT_FALSE(*stored);
}

TEST_F(ControlRowsTest, AKeptControlGoesWithItsRowOrItsTree) {
    auto tree = std::make_unique<QTreeWidget>();
    fill(*tree, 200);
    // A QPointer turns null when its widget is destroyed, so it watches the lifetime without
    // owning anything.
    const QPointer<QWidget> first = R::rowControl(tree.get(), row(*tree, 0));
    const QPointer<QWidget> removed = R::rowControl(tree.get(), row(*tree, 150));
    const QPointer<QWidget> kept = R::rowControl(tree.get(), row(*tree, 199));
    ASSERT_TRUE(first && removed && kept);
    // Row 150 must still be unplaced, so that the deletion below concerns a control merely kept
    // for its row.
    ASSERT_EQ(tree->itemWidget(row(*tree, 150), 1), nullptr);

    delete row(*tree, 150);
    // A widget released with deleteLater dies only when its DeferredDelete event is delivered, so
    // that event is sent by hand.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(removed.isNull()) << "its row left the tree";
    EXPECT_FALSE(kept.isNull());

    tree.reset();
    // Checked before deferred deletes are delivered: a control that was never placed must go at
    // once with the tree. The placed first one is checked only after them.
    EXPECT_TRUE(kept.isNull()) << "the tree went";
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(first.isNull());

    QTreeWidget cleared;
    fill(cleared, 100);
    const QPointer<QWidget> late = R::rowControl(&cleared, row(cleared, 99));
    ASSERT_TRUE(late);
    // clear() deletes the items but leaves the tree alive, so here the controls must go with their
    // rows and not with the tree.
    cleared.clear();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(late.isNull()) << "cleared";
    fill(cleared, 10);
    // Ten rows after a hundred still get their controls at once, so the count of first rows does
    // not carry on over a clear.
    EXPECT_NE(cleared.itemWidget(row(cleared, 9), 1), nullptr) << "a cleared tree starts again";
}

} // namespace
