// The top strip: the menu button, the navigation bar and its inactive rule.
#include "../support/ViewerTestApp.h"

#include <ViewerShell/KvLmUIMenuToolbar.h>
#include <ViewerShell/KvLmUINavigationBar.h>
#include <ViewerShellBase/KvLmUIHelpers.h>

#include <gtest/gtest.h>

#include <QLabel>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QSignalSpy>

// Fixes the order of the categories. The position in this list is the number that onActive
// reports, so inserting or moving a category shifts the meaning of that number for its receivers.
TEST(MenuToolbar, HoldsTheMenuButtonTheCategoriesAndTheIndicator) {
    KvLmUIMenuToolbar toolbar(nullptr);
    EXPECT_EQ(toolbar.widget()->objectName(), QStringLiteral("MainToolPanel"));
    ASSERT_NE(toolbar.menuButton(), nullptr);
    EXPECT_EQ(toolbar.menuButton()->toolTip(), QStringLiteral("Menu"));
    EXPECT_FALSE(toolbar.menuButton()->icon().isNull()) << "\":/images/menu\" is compiled in";
    ASSERT_NE(toolbar.indicator(), nullptr);
    const QStringList expected{"Navigation", "View",       "Projection", "Style",      "Markup",
                               "Regen",      "Sectioning", "Tools",      "Appearance", "Panels"};
    const QList<QPushButton*>& items = toolbar.navigationBar()->items();
    ASSERT_EQ(items.size(), expected.size());
    for (int i = 0; i < items.size(); ++i) {
        EXPECT_EQ(items[i]->text(), expected[i]);
        // Both properties equal the list position on a freshly built bar.
        EXPECT_EQ(items[i]->property("$_user_index_").toInt(), i);
        EXPECT_EQ(items[i]->property("$_item_index_").toInt(), i);
    }
    // The height is taken from the live strip, so only the position 606 and the width 85 are fixed
    // numbers.
    EXPECT_EQ(toolbar.navigationBar()->slider()->geometry(),
              QRect(606, 0, 85, toolbar.navigationBar()->strip()->height()))
        << "parked under the last category";
}

TEST(MenuToolbar, OnlyPanelsReactsUntilNavigationIsEnabled) {
    KvLmUIMenuToolbar toolbar(nullptr);
    KvLmUINavigationBar* bar = toolbar.navigationBar();
    QSignalSpy active(bar, &KvLmUINavigationBar::onActive);
    toolbar.disableNavigation();
    // Stops at index 8 on purpose. Disabling leaves the tenth item, "Panels", as it was.
    for (int i = 0; i < 9; ++i)
        EXPECT_FALSE(bar->items()[i]->isEnabled());
    EXPECT_TRUE(bar->items()[9]->isEnabled()) << "the last category keeps its state";

    // Has to be read before the click, which toggles the slider. isHidden() is used because the
    // toolbar is never shown here, so isVisible() would be false whatever the slider's own state.
    const bool shown = !bar->slider()->isHidden();
    bar->items()[9]->click();
    ASSERT_EQ(active.count(), 1);
    // A click on the category whose slider is out puts it away and reports -1; otherwise it
    // reports the index. Starting shown, the two clicks send -1 and then 9; starting hidden, 9 and
    // then -1. takeFirst() also empties the spy, so each step expects a count of 1 again.
    EXPECT_EQ(active.takeFirst().at(0).toInt(), shown ? -1 : 9);
    EXPECT_EQ(bar->sliderAnimation()->state(), QAbstractAnimation::Running);
    bar->items()[9]->click();
    ASSERT_EQ(active.count(), 1);
    EXPECT_EQ(active.takeFirst().at(0).toInt(), shown ? 9 : -1);

    // Enabled but inactive items still do nothing.
    bar->setItemsEnabled(true);
    // Being enabled and being active are separate states: the button accepts the click, but the
    // bar sends nothing until navigation is enabled through the toolbar.
    bar->items()[3]->click();
    EXPECT_EQ(active.count(), 0);

    // The first enable clicks "Navigation" once; the second only enables.
    toolbar.enableNavigation();
    ASSERT_EQ(active.count(), 1);
    EXPECT_EQ(active.takeFirst().at(0).toInt(), 0);
    toolbar.enableNavigation();
    EXPECT_EQ(active.count(), 0);
    bar->items()[6]->click();
    ASSERT_EQ(active.count(), 1);
    EXPECT_EQ(active.takeFirst().at(0).toInt(), 6);

    // Deactivating stops the bar from reporting, although item 6 answered just before.
    bar->deactivate();
    bar->items()[2]->click();
    EXPECT_EQ(active.count(), 0);
}

TEST(MenuToolbar, WidthsScaleButTheParkedSliderDoesNot) {
    // The settings go in before the toolbar is built, and the inner block destroys the toolbar
    // before they are put back.
    highDpiMode = true;
    screenDpi = 192;
    resetScreenScaleFactorCache();
    {
        KvLmUIMenuToolbar toolbar(nullptr);
        // The style's minimum width (85, scaled to 68) wins over the item widths (70 and 90,
        // scaled to 56 and 72).
        EXPECT_EQ(toolbar.navigationBar()->items()[0]->width(), 68);
        // Here the item width wins: 90 * 0.8 = 72 is above the scaled minimum of 68.
        EXPECT_EQ(toolbar.navigationBar()->items()[6]->width(), 72);
        EXPECT_EQ(toolbar.navigationBar()->slider()->geometry().topLeft(), QPoint(606, 0));
        EXPECT_EQ(toolbar.navigationBar()->slider()->width(), 85);
        // The style text is composed with the factor in force at the call, so it must be fetched
        // before the globals are restored.
        const QString style = KvLmUINavigationBar::buttonStyle();
        EXPECT_TRUE(style.contains(QStringLiteral("font: 15px \"Roboto Light\"")));
        EXPECT_TRUE(style.contains(QStringLiteral("min-width: 68px; max-width: 88px;")));
    }
    highDpiMode = false;
    screenDpi = 96;
    resetScreenScaleFactorCache();
}
