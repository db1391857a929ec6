// The PDF export dialog's full page: Publish 3D, the option group, the device list with paper
// sizes, Reset, and OK writing only the options that changed.
#include "../../support/LmDatabaseFixture.h"
#include "../support/ViewerTestApp.h"

#include <ViewerDialogs/KvLmUIExportParameters.h>
#include <ViewerShellBase/KvLmUIHelpers.h>
#include <ViewerShellBase/KvViewerSettings.h>

#include <LM_Orrery/KvLmDatabase.h>
#include <LM_Orrery/KvLmFactory.h>
#include <LM_Orrery/KvLmGs.h>

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>

namespace {

// Checks the PDF export dialog from three sides: the controls it shows, the export record it fills
// and the keys it leaves in the viewer settings. The fixture creates three devices with the second
// active, and the settings directory and recorded prompts are members, so each test gets its own.
// Tests seed the settings or the record first, because the dialog reads both while it is being
// built. They then work the controls, finish with accept() or Reset, and compare the record and
// the sorted key list.
const QString kGroup = QStringLiteral("settings/export_params/pdf/");

class PdfDialogTest : public LmDatabaseFixture {
protected:
    void fill(const KvLmDatabasePtr& db) override {
        m_first = db->createDevice(u"First");
        m_second = db->createDevice(u"Second");
        m_third = db->createDevice(u"Third");
        // Making the second device active, not the first, lets the tests tell the checked device
        // from the current row, which starts at the first.
        m_second.openObject(1)->setActive();
    }
    static QStringList keys() {
        auto s = openViewerSettings();
        QStringList all = s->allKeys();
        // Sorting makes the key list comparable whatever order the settings return it in.
        all.sort();
        return all;
    }
    ScopedSettingsDir m_settings;
    RecordingPrompts m_prompts;
    KvLmGsDeviceId m_first, m_second, m_third;
};

} // namespace

TEST_F(PdfDialogTest, FirstUseShowsTheDefaultsAndTheDevices) {
    KvLmPdfExportParams params;
    // Two dots in the name show that just the last suffix is replaced: plant.rev.dwg becomes
    // plant.rev.pdf. With no stored export folder, the current directory is put in front.
    params.setOutputFileName(u"plant.rev.dwg");
    KvLmUIPdfExportParameters dialog(m_db, &params, nullptr);
    EXPECT_FALSE(dialog.publishBox()->isChecked());
    EXPECT_TRUE(dialog.pdfGroup()->isEnabled());
    EXPECT_TRUE(dialog.zoomToExtentsBox()->isChecked());
    EXPECT_TRUE(dialog.paperGroup()->isEnabled());
    EXPECT_EQ(dialog.deviceCombo()->currentText(), QStringLiteral("OpenGLES2"));
    EXPECT_EQ(dialog.shownBackground(), 0xffffffu);
    EXPECT_EQ(dialog.backgroundButton()->styleSheet(), QStringLiteral("background-color: #ffffff"));
    EXPECT_EQ(dialog.pathEdit()->text(), QDir::currentPath() + QStringLiteral("/plant.rev.pdf"));
    EXPECT_NE(dialog.buttonBox()->button(QDialogButtonBox::Reset), nullptr);
    EXPECT_EQ(dialog.buttonBox()->button(QDialogButtonBox::Cancel), nullptr);
    // One row per device in the database's order, the active one checked; the first current.
    QTreeWidget* tree = dialog.deviceTree();
    // The count is asserted, not merely expected, because the rows are indexed right after and a
    // missing one would be a null pointer.
    ASSERT_EQ(tree->topLevelItemCount(), 3);
    EXPECT_EQ(tree->topLevelItem(0)->text(0), QStringLiteral("First"));
    EXPECT_EQ(tree->topLevelItem(2)->text(0), QStringLiteral("Third"));
    ASSERT_EQ(dialog.deviceBoxes().size(), 3);
    EXPECT_FALSE(dialog.deviceBoxes()[0]->isChecked());
    EXPECT_TRUE(dialog.deviceBoxes()[1]->isChecked());
    // The current row decides whose paper size the edits show, while the check boxes decide what
    // is exported. Here they point at different devices.
    EXPECT_EQ(tree->currentItem(), tree->topLevelItem(0));
    EXPECT_EQ(dialog.paperWidthEdit()->text(), QStringLiteral("210"));
    EXPECT_EQ(dialog.paperHeightEdit()->text(), QStringLiteral("297"));
    ASSERT_EQ(dialog.deviceChoices().size(), 3);
    EXPECT_TRUE(dialog.deviceChoices()[1].isActive());
    // Publish 3D disables the whole group; zoom off disables the paper size only.
    dialog.publishBox()->setChecked(true);
    EXPECT_FALSE(dialog.pdfGroup()->isEnabled());
    EXPECT_FALSE(dialog.deviceTree()->isEnabled());
    dialog.publishBox()->setChecked(false);
    EXPECT_TRUE(dialog.pdfGroup()->isEnabled());
    dialog.zoomToExtentsBox()->setChecked(false);
    EXPECT_FALSE(dialog.paperGroup()->isEnabled());
    EXPECT_TRUE(dialog.deviceTree()->isEnabled());
}

TEST_F(PdfDialogTest, OkWritesOnlyWhatChangedAndTheCheckedDevicesWithTheirPapers) {
    KvLmPdfExportParams params;
    params.setOutputFileName(u"cube.stl");
    {
        KvLmUIPdfExportParameters dialog(m_db, &params, nullptr);
        // Second is already checked because it is the active device, so the export list becomes
        // First and Second.
        dialog.deviceBoxes()[0]->setChecked(true); // First and Second
        // First is the current row, so this width goes to First alone. The button next to the edit
        // applies the typed text to the device.
        dialog.paperWidthEdit()->setText(QStringLiteral("420"));
        dialog.paperWidthButton()->click();
        // Typed but not applied: nothing.
        dialog.paperHeightEdit()->setText(QStringLiteral("999"));
        dialog.accept();
    }
    // No stored option was altered. Device choices and papers go into the record but not into the
    // settings, which leaves the export folder as the single key.
    EXPECT_EQ(keys(), QStringList{QStringLiteral("settings/export_path")});
    ASSERT_EQ(params.getDeviceNames().size(), 2);
    EXPECT_EQ(toQString(params.getDeviceNames()[0]), QStringLiteral("First"));
    EXPECT_EQ(toQString(params.getDeviceNames()[1]), QStringLiteral("Second"));
    // Sizes lie flat as width and height per checked device, in the order of the names: 420, 297
    // for First and 210, 297 for Second. Two names therefore need four numbers.
    ASSERT_EQ(params.getPaperSizes().size(), 4);
    EXPECT_EQ(params.getPaperSizes()[0], 420.0);
    EXPECT_EQ(params.getPaperSizes()[1], 297.0);
    EXPECT_EQ(params.getPaperSizes()[2], 210.0);
    EXPECT_EQ(params.getPaperSizes()[3], 297.0);

    // Every option changed: every key written, the record takes the values.
    KvLmPdfExportParams again;
    again.setOutputFileName(u"cube.stl");
    // The answer is queued before the dialog's colour button is clicked, so the click gets its
    // colour from here without a user.
    m_prompts.colorAnswers = {QColor(10, 20, 30)};
    {
        KvLmUIPdfExportParameters dialog(m_db, &again, nullptr);
        dialog.backgroundButton()->click();
        // The style sheet writes red, green and blue in hexadecimal: 10, 20, 30 becomes 0a, 14,
        // 1e.
        EXPECT_EQ(dialog.backgroundButton()->styleSheet(),
                  QStringLiteral("background-color: #0a141e"));
        dialog.zoomToExtentsBox()->setChecked(false);
        dialog.deviceCombo()->setCurrentIndex(2);
        // Second has to be unchecked as well, since it starts checked as the active device.
        for (QCheckBox* b : dialog.deviceBoxes())
            b->setChecked(false);
        dialog.publishBox()->setChecked(true); // last: it disables the group
        dialog.accept();
    }
    EXPECT_TRUE(again.getPublish3D());
    EXPECT_FALSE(again.getZoomToExtents());
    EXPECT_EQ(again.getDevice(), 2);
    // The packed colour has red in the lowest byte, the reverse of the style sheet's order: 10,
    // 20, 30 gives 0x1e140a.
    EXPECT_EQ(again.getBackground(), 10u | 20u << 8 | 30u << 16);
    EXPECT_TRUE(again.getDeviceNames().isEmpty()) << "no device checked";
    EXPECT_TRUE(again.getPaperSizes().isEmpty());
    auto s = openViewerSettings();
    EXPECT_TRUE(s->valueAtPath(kGroup + QStringLiteral("ispublish")).toBool());
    EXPECT_FALSE(s->valueAtPath(kGroup + QStringLiteral("zoom_to_extents")).toBool());
    EXPECT_EQ(s->valueAtPath(kGroup + QStringLiteral("device")).toInt(), 2);
    EXPECT_EQ(s->valueAtPath(kGroup + QStringLiteral("background")).toULongLong(),
              10u | 20u << 8 | 30u << 16);
}

TEST_F(PdfDialogTest, ResetForgetsTheStoredOptionsButKeepsDevicesAndPapers) {
    {
        auto s = openViewerSettings();
        // The values are stored before the dialog is built, which is when it reads them.
        s->setValueAtPath(kGroup + QStringLiteral("background"), qulonglong(0x332211));
        s->setValueAtPath(kGroup + QStringLiteral("device"), 0);
        s->setValueAtPath(QStringLiteral("settings/export_path"), QStringLiteral("/exports"));
    }
    KvLmPdfExportParams params;
    params.setOutputFileName(u"cube.stl");
    KvLmUIPdfExportParameters dialog(m_db, &params, nullptr);
    EXPECT_EQ(dialog.shownBackground(), 0x332211u);
    EXPECT_EQ(dialog.deviceCombo()->currentIndex(), 0);
    // The record already holds the stored values although nothing has been accepted yet.
    EXPECT_EQ(params.getDevice(), 0) << "the settings reach the record";
    EXPECT_EQ(params.getBackground(), 0x332211u);
    dialog.deviceBoxes()[2]->setChecked(true);
    dialog.paperHeightEdit()->setText(QStringLiteral("100"));
    // First is still the current row, so the height of 100 belongs to it even though Third was
    // checked just before. Checking a box does not change the current row.
    dialog.paperHeightButton()->click();
    dialog.pathEdit()->setText(QStringLiteral("/elsewhere/x.pdf"));
    dialog.buttonBox()->button(QDialogButtonBox::Reset)->click();
    EXPECT_EQ(dialog.deviceCombo()->currentIndex(), 1);
    EXPECT_EQ(dialog.shownBackground(), 0x332211u)
        << "the background's default is the record's value, which the settings gave it";
    // Reset drops the typed path and builds it again from the stored export folder and the
    // record's file name.
    EXPECT_EQ(dialog.pathEdit()->text(), QStringLiteral("/exports/cube.pdf"));
    // The background and device keys are gone, but the export folder survives because it lies
    // outside the PDF group.
    EXPECT_EQ(keys(), QStringList{QStringLiteral("settings/export_path")});
    EXPECT_TRUE(dialog.deviceBoxes()[2]->isChecked());
    EXPECT_EQ(dialog.paperSizes()[0]->height, 100.0);
    // A paper text that does not parse stores 0 (the export refuses such a page).
    dialog.paperWidthEdit()->setText(QStringLiteral("x"));
    dialog.paperWidthButton()->click();
    EXPECT_EQ(dialog.paperSizes()[0]->width, 0.0);
    // Choosing another device shows its paper.
    dialog.deviceTree()->setCurrentItem(dialog.deviceTree()->topLevelItem(1));
    // The second device still has its own 210 by 297, untouched by the 0 and 100 applied to the
    // first.
    EXPECT_EQ(dialog.paperWidthEdit()->text(), QStringLiteral("210"));
    EXPECT_EQ(dialog.paperHeightEdit()->text(), QStringLiteral("297"));
}
