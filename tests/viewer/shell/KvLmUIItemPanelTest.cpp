// The tool pages and the sliding stack under the main toolbar.
#include "../support/ViewerTestApp.h"

#include <ViewerShell/KvLmUIItemPanel.h>
#include <ViewerShell/KvLmUISlidingStackedWidget.h>
#include <ViewerShellBase/KvLmUIHelpers.h>

#include <gtest/gtest.h>

#include <QHBoxLayout>
#include <QLabel>
#include <QSignalSpy>
#include <QSpacerItem>
#include <QToolButton>

namespace {
// Returns the buttons in layout order, so a test can address them by position. Spacers give a null
// widget() and drop out in the cast, and a page without a layout gives an empty list.
QList<QToolButton*> pageButtons(QWidget* page) {
    QList<QToolButton*> out;
    QLayout* l = page->layout();
    for (int i = 0; l && i < l->count(); ++i)
        if (auto* b = qobject_cast<QToolButton*>(l->itemAt(i)->widget()))
            out << b;
    return out;
}

/// Design-pixel factor for the life of the object (high-DPI mode at the given DPI).
class ScopedScreenScale {
public:
    // The mode and DPI are set before the cache is reset, so the next query computes the factor
    // from them. Declare the object before the widgets under test, because sizes taken at
    // construction would otherwise use the old factor.
    explicit ScopedScreenScale(int dpi) {
        highDpiMode = true;
        screenDpi = dpi;
        resetScreenScaleFactorCache();
    }
    // Puts back fixed defaults, 96 DPI with high-DPI mode off, and not the values found at
    // construction. Scopes therefore must not be nested.
    ~ScopedScreenScale() {
        highDpiMode = false;
        screenDpi = 96;
        resetScreenScaleFactorCache();
    }
};
} // namespace

TEST(ItemPanel, PagesHoldTheirButtonsUnderTheirNames) {
    KvLmUIItemPanel panel(nullptr);
    KvLmUISlidingStackedWidget* stack = panel.stack();
    // Fatal on a mismatch, because the widget(i) calls below would return null for a missing page
    // and then be dereferenced.
    ASSERT_EQ(stack->count(), 10);
    EXPECT_EQ(stack->objectName(), QStringLiteral("ItemPanel"));
    EXPECT_EQ(stack->currentIndex(), 9) << "starts on the panels page";
    EXPECT_EQ(stack->speed(), 400);
    EXPECT_EQ(stack->animationType(), QEasingCurve::OutCubic);
    EXPECT_EQ(panel.sectioningPage(), stack->widget(6));
    EXPECT_EQ(panel.visualStylePage(), stack->widget(3));

    const QList<QToolButton*> navigation = pageButtons(stack->widget(0));
    // Guards navigation[5] on the next line, since QList does not tolerate an index past its end.
    ASSERT_GE(navigation.size(), 6);
    EXPECT_EQ(navigation[5], panel.findButton(QStringLiteral("Zoom window")));
    EXPECT_EQ(pageButtons(stack->widget(8)).size(), 7)
        << "WCS, FPS, Grid, Background, lights, AA, shadow";
    EXPECT_EQ(panel.findButton(QStringLiteral("No such button")), nullptr);

    int buttons = 0;
    // The map key doubles as the tooltip and as the name findButton() takes, so renaming a button
    // changes all three together.
    for (auto it = panel.buttons().begin(); it != panel.buttons().end(); ++it) {
        SCOPED_TRACE(it.key().toStdString());
        auto* b = qobject_cast<QToolButton*>(it.value());
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->toolTip(), it.key());
        EXPECT_FALSE(b->icon().isNull()) << "every picture is compiled in";
        EXPECT_TRUE(b->autoRaise());
        ++buttons;
    }
    // The three visual style buttons are not counted, since addVisualStyleButtons() has not been
    // called on this panel. With them there would be 61.
    EXPECT_EQ(buttons, 58);
}

TEST(ItemPanel, VisualStylesAreAppendedOnceBeforeOneStretch) {
    KvLmUIItemPanel panel(nullptr);
    // The second call must change nothing: the page has seven render mode buttons, and 7 + 3 = 10
    // must hold after both calls, not 13.
    panel.addVisualStyleButtons();
    panel.addVisualStyleButtons();
    auto* l = qobject_cast<QHBoxLayout*>(panel.visualStylePage()->layout());
    ASSERT_NE(l, nullptr);
    const QList<QToolButton*> b = pageButtons(panel.visualStylePage());
    ASSERT_EQ(b.size(), 10);
    EXPECT_EQ(b[7]->toolTip(), QStringLiteral("X-ray"));
    EXPECT_EQ(b[8]->toolTip(), QStringLiteral("Sketchy"));
    EXPECT_EQ(b[9]->toolTip(), QStringLiteral("Conceptual"));
    int stretches = 0;
    for (int i = 0; i < l->count(); ++i) {
        QSpacerItem* s = l->itemAt(i)->spacerItem();
        // A button's layout item has a null spacerItem(), and a fixed gap is a spacer that does
        // not expand horizontally. Only a stretch passes both tests.
        if (s && s->expandingDirections() & Qt::Horizontal)
            ++stretches;
    }
    EXPECT_EQ(stretches, 1);
    // The new buttons have to go in ahead of the stretch. Appended after it, they would be pushed
    // to the far end of the page and this last item would be a button with a null spacerItem().
    QSpacerItem* last = l->itemAt(l->count() - 1)->spacerItem();
    ASSERT_NE(last, nullptr);
    EXPECT_TRUE(last->expandingDirections() & Qt::Horizontal) << "the stretch ends the page";
}

TEST(ItemPanel, SizesFollowTheScreenScale) {
    // Comes before the panel so that the panel is built with the factor already in force, and is
    // destroyed after it.
    ScopedScreenScale scale(192); // factor 0.8
    ASSERT_FLOAT_EQ(screenScaleFactor(), 0.8f);
    KvLmUIItemPanel panel(nullptr);
    auto* pan = qobject_cast<QToolButton*>(panel.findButton(QStringLiteral("Pan")));
    EXPECT_EQ(pan->iconSize(), QSize(26, 26));
    EXPECT_EQ(panel.widget()->maximumHeight(), 42);

    // Page 0 begins: s20, Pan, s10.
    QLayout* l = panel.stack()->widget(0)->layout();
    ASSERT_NE(l->itemAt(0)->spacerItem(), nullptr);
    // Gaps are design pixels times the factor: 20 * 0.8 = 16 here, and 10 * 0.8 = 8 for the gap
    // after Pan.
    EXPECT_EQ(l->itemAt(0)->spacerItem()->sizeHint().width(), 16);
    EXPECT_EQ(l->itemAt(1)->widget(), pan);
    EXPECT_EQ(l->itemAt(2)->spacerItem()->sizeHint().width(), 8);
    QSpacerItem* spacer = l->itemAt(l->count() - 1)->spacerItem();
    ASSERT_NE(spacer, nullptr);
    EXPECT_EQ(spacer->sizeHint(), QSize(40, 20)) << "the spacer is not scaled";

    // The gap before "Default lights" is an unscaled 10.
    QLayout* settings = panel.stack()->widget(8)->layout();
    QWidget* lights = panel.findButton(QStringLiteral("Default lights"));
    const int at = settings->indexOf(lights);
    // indexOf() gives -1 for a widget that is not in the layout, and 0 would leave no item before
    // it. Either would make at - 1 an invalid position.
    ASSERT_GT(at, 0);
    EXPECT_EQ(settings->itemAt(at - 1)->spacerItem()->sizeHint().width(), 10);
}

TEST(SlidingStack, SlidesByTheRulesAndRestoresTheLeavingPage) {
    KvLmUISlidingStackedWidget stack;
    for (int i = 0; i < 10; ++i)
        stack.addWidget(new QLabel(QString::number(i)));
    stack.resize(600, 50);
    stack.setCurrentIndex(9);
    stack.setSpeed(30);
    // Created before the first slide and never cleared, so the expected count rises by one with
    // each completed slide: 1, 2, then 3.
    QSignalSpy finished(&stack, &KvLmUISlidingStackedWidget::animationFinished);
    // The entering page starts exactly one frame width away from its place, so w is the expected
    // offset for both directions.
    const int w = stack.frameRect().width();

    // Past the end: page 12 % 10 = 2 comes in from the right although 2 < 9.
    stack.slideInIdx(12);
    ASSERT_TRUE(stack.isSliding());
    // Read straight after the call, before the event loop has run, while the page still stands at
    // its starting offset.
    EXPECT_EQ(stack.widget(2)->pos().x(), w) << "enters from the right (right to left)";
    stack.slideInIdx(5); // dropped while the first slide runs
    // Waiting runs the event loop, which drives the animation. That the stack then shows page 2
    // and not 5 proves the second request was dropped and not queued.
    ASSERT_TRUE(waitUntil([&] { return finished.count() == 1; }, 5000));
    EXPECT_EQ(stack.currentIndex(), 2);
    EXPECT_FALSE(stack.widget(9)->isVisible());
    EXPECT_EQ(stack.widget(9)->pos(), QPoint(0, 0)) << "the leaving page is back in place";

    // Before the start from page 0: page 9 comes in from the left.
    stack.setCurrentIndex(0);
    // The index wraps to (-1 + 10) % 10 = 9. Being below the range it also decides the direction,
    // so the RightToLeft passed here is overridden.
    stack.slideInIdx(-1, KvLmUISlidingStackedWidget::RightToLeft);
    EXPECT_EQ(stack.widget(9)->pos().x(), -w) << "enters from the left (left to right)";
    ASSERT_TRUE(waitUntil([&] { return finished.count() == 2; }, 5000));
    EXPECT_EQ(stack.currentIndex(), 9);

    // The current page: nothing, not even the signal.
    stack.slideInIdx(9);
    EXPECT_FALSE(stack.isSliding());
    // Gives a signal that might have been queued the chance to arrive before the count is
    // compared.
    QCoreApplication::processEvents();
    EXPECT_EQ(finished.count(), 2);

    // Next on the last page needs wrap.
    stack.slideInNext();
    EXPECT_FALSE(stack.isSliding());
    stack.setWrap(true);
    // With wrap on, the page after 9 is 0. Without it the same call a few lines up left the stack
    // idle.
    stack.slideInNext();
    EXPECT_TRUE(stack.isSliding());
    ASSERT_TRUE(waitUntil([&] { return finished.count() == 3; }, 5000));
    EXPECT_EQ(stack.currentIndex(), 0);
}

// An index is brought into range by the page count, so a count of zero has to be caught first, for
// indexes on either side of the range and for next and previous alike. An empty stack keeps the
// current index -1.
TEST(SlidingStack, WithoutPagesNothingHappens) {
    KvLmUISlidingStackedWidget stack;
    stack.slideInIdx(3);
    stack.slideInIdx(-2);
    stack.slideInNext();
    stack.slideInPrev();
    EXPECT_FALSE(stack.isSliding());
    EXPECT_EQ(stack.currentIndex(), -1);
}
