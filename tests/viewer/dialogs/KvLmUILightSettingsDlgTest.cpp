// The default lighting dialog: rows enabled and coloured by the check box, the direction rows
// only for "UserDefined", OK writing only what differs from the view, a null view refused.
#include "../../support/LmDatabaseFixture.h"
#include "../support/ViewerTestApp.h"

#include <ViewerBrowsers/KvLmUIColorComboBox.h>
#include <ViewerDialogs/KvLmUILightSettingsDlg.h>

#include <LM_Orrery/KvLmDatabase.h>
#include <LM_Orrery/KvLmFactory.h>
#include <LM_Orrery/KvLmGs.h>

#include <BK_Root/KvError.h>

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QTreeWidget>

namespace {

// Runs the lighting dialog against a real view that the fixture creates on a fresh device, so what
// OK writes can be read back from the database. Tests store a starting lighting with
// setLighting(), build the dialog from the view, edit its controls, press a button through ok() or
// the button box, and compare lighting() afterwards. How much was written is judged by the
// difference in the dialog's static setter counter, which runs on across dialogs. The blocks
// within a test share the view, so one block's writes are the next one's starting point.
class LightDialogTest : public LmDatabaseFixture {
protected:
    void SetUp() override {
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        LmDatabaseFixture::SetUp();
    }
    void fill(const KvLmDatabasePtr& db) override {
        const KvLmGsDeviceId device = db->createDevice(u"Device");
        KvLmGsDevicePtr d = device.openObject(1);
        m_view = d->createView(u"View");
        d->addView(m_view);
    }
    KvLmDefaultLighting lighting() const { return m_view.openObject(0)->getDefaultLighting(); }
    void setLighting(const KvLmDefaultLighting& l) { m_view.openObject(1)->setDefaultLighting(l); }
    static QTreeWidgetItem* row(QTreeWidget* tree, const QString& caption) {
        for (QTreeWidgetItemIterator it(tree); *it; ++it)
            if ((*it)->text(0) == caption)
                return *it;
        return nullptr;
    }
    static void ok(KvLmUILightSettingsDlg& dialog) {
        dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
    }
    KvLmGsViewId m_view;
};

} // namespace

TEST_F(LightDialogTest, RowsFollowTheCheckBoxAndTheType) {
    // Starting from the view's present lighting keeps the fields not set below, such as the
    // colours, at values the view itself supplied.
    KvLmDefaultLighting l = lighting();
    l.m_on = false;
    l.m_type = 0;
    // These numbers are exact in binary and short in decimal, so the edit texts can be compared
    // literally, as 1.25 with "1.25". The decimal point relies on the US English locale that
    // SetUp() makes the default before any dialog exists.
    l.m_direction = KvGeVector3d(0.5, 0, -1);
    l.m_intensity = 1.25;
    setLighting(l);
    KvLmUILightSettingsDlg dialog(m_view, nullptr);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Default lighting parameters"));
    EXPECT_GE(dialog.minimumWidth(), 310);
    QTreeWidget* tree = dialog.tree();
    EXPECT_FALSE(dialog.enableBox()->isChecked());
    EXPECT_EQ(row(tree, QStringLiteral("Enable default lighting:"))->foreground(0).color(),
              QColor(63, 69, 115));
    // Rows are looked up by caption through the whole tree, so "X:" is found even though it
    // belongs to a nested direction row. The null check comes before the item is used, because
    // row() returns null for an unknown caption.
    for (const char* caption : {"Lighting type:", "Light intensity:", "X:", "Ambient color:"}) {
        SCOPED_TRACE(caption);
        QTreeWidgetItem* item = row(tree, QString::fromLatin1(caption));
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->foreground(0).color(), QColor(140, 146, 192));
        // Column 1 carries the editor widget. It must be disabled along with the caption's change
        // of colour, otherwise a greyed row could still be edited.
        EXPECT_FALSE(tree->itemWidget(item, 1)->isEnabled());
    }
    EXPECT_TRUE(dialog.directionItem()->isHidden()) << "OneLight: no direction";
    EXPECT_EQ(dialog.xEdit()->text(), QStringLiteral("0.5"));
    EXPECT_EQ(dialog.yEdit()->text(), QStringLiteral("0"));
    EXPECT_EQ(dialog.zEdit()->text(), QStringLiteral("-1"));
    EXPECT_EQ(dialog.intensityEdit()->text(), QStringLiteral("1.25"));
    dialog.enableBox()->setChecked(true);
    EXPECT_TRUE(dialog.typeCombo()->isEnabled());
    EXPECT_EQ(row(tree, QStringLiteral("Light color:"))->foreground(0).color(),
              QColor(63, 69, 115));
    // Index 3 is the type that brings up the direction rows, and they open expanded. Going back to
    // index 1 must both hide and collapse them.
    dialog.typeCombo()->setCurrentIndex(3);
    EXPECT_FALSE(dialog.directionItem()->isHidden());
    EXPECT_TRUE(dialog.directionItem()->isExpanded());
    dialog.typeCombo()->setCurrentIndex(1);
    EXPECT_TRUE(dialog.directionItem()->isHidden());
    EXPECT_FALSE(dialog.directionItem()->isExpanded());
}

TEST_F(LightDialogTest, OkCallsOnlyTheSettersOfWhatChanged) {
    KvLmDefaultLighting l = lighting();
    l.m_on = true;
    l.m_type = 0;
    setLighting(l);
    {
        // Nothing changed: no setter call.
        const int before = KvLmUILightSettingsDlg::setterCalls();
        // The dialog is filled from the view and accepted untouched, so the counter must stay
        // where it was. This also shows that turning numbers into text and back does not count as
        // a change.
        KvLmUILightSettingsDlg dialog(m_view, nullptr);
        ok(dialog);
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
        EXPECT_EQ(KvLmUILightSettingsDlg::setterCalls(), before);
        EXPECT_EQ(lighting(), l);
    }
    {
        // Off: one call with off and the current type, nothing else.
        const int before = KvLmUILightSettingsDlg::setterCalls();
        KvLmUILightSettingsDlg dialog(m_view, nullptr);
        dialog.enableBox()->setChecked(false);
        // The intensity is edited after switching off, yet only one call is counted and the stored
        // intensity stays at its old value: once the light is off, the other edits are dropped.
        dialog.intensityEdit()->setText(QStringLiteral("2"));
        ok(dialog);
        EXPECT_EQ(KvLmUILightSettingsDlg::setterCalls(), before + 1);
        EXPECT_FALSE(lighting().m_on);
        EXPECT_EQ(lighting().m_intensity, l.m_intensity);
    }
    {
        // On together with a new type: one call carries both.
        const int before = KvLmUILightSettingsDlg::setterCalls();
        KvLmUILightSettingsDlg dialog(m_view, nullptr);
        // The previous block left the light off in the view, so checking the box is a real change
        // here. With the type going from 0 to 3 as well, two differences still make one call.
        dialog.enableBox()->setChecked(true);
        dialog.typeCombo()->setCurrentIndex(3);
        dialog.xEdit()->setText(QStringLiteral("1"));
        dialog.yEdit()->setText(QStringLiteral("2"));
        dialog.zEdit()->setText(QStringLiteral("-3"));
        dialog.intensityEdit()->setText(QStringLiteral("0.5"));
        // Adding the colour is enough to choose it: no index is set afterwards, and OK writes 10,
        // 20, 30.
        dialog.lightColorCombo()->addColorDefItem(KvLmColorDef(10, 20, 30));
        ok(dialog);
        // Five controls besides the colour differ in this block, but x, y and z go out as one
        // direction. The ambient colour is untouched and adds no call.
        EXPECT_EQ(KvLmUILightSettingsDlg::setterCalls(), before + 4)
            << "on with type, direction, intensity, light colour";
        EXPECT_TRUE(lighting().m_on);
        EXPECT_EQ(lighting().m_type, 3);
        // The direction comes back as typed, not scaled to unit length.
        EXPECT_EQ(lighting().m_direction, KvGeVector3d(1, 2, -3));
        EXPECT_EQ(lighting().m_intensity, 0.5);
        EXPECT_EQ(lighting().m_color, KvLmColorDef(10, 20, 30));
        EXPECT_EQ(lighting().m_ambient, l.m_ambient);
    }
    {
        // Cancel changes nothing.
        const KvLmDefaultLighting before = lighting();
        KvLmUILightSettingsDlg dialog(m_view, nullptr);
        // A pending edit is needed here, since cancelling an untouched dialog would prove nothing.
        dialog.typeCombo()->setCurrentIndex(2);
        dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Cancel)->click();
        EXPECT_EQ(dialog.result(), QDialog::Rejected);
        EXPECT_EQ(lighting(), before);
    }
}

TEST_F(LightDialogTest, ANullViewIsRefused) {
    // The refusal happens in the constructor, so the caller gets an exception instead of a dialog.
    EXPECT_THROW(KvLmUILightSettingsDlg(KvLmGsViewId(), nullptr), KvError);
}
