// The colour combos' shared entries and their three forms, and the dynamic name combo.
#include "../support/ViewerTestApp.h"

#include <ViewerBrowsers/KvLmUIColorComboBox.h>

#include <LM_Orrery/LM_Orrery.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QSignalSpy>
#include <QWheelEvent>

#include <gtest/gtest.h>

namespace {

// Stands for a separator in the item lists compared below. A separator has an empty text, so
// without a mark of its own it would look like the empty first entry.
const QString kSeparator = QStringLiteral("|");

// The combo's items as texts, a separator as "|".
QStringList itemsOf(const QComboBox& combo) {
    // Qt marks the row made by insertSeparator with the accessible description "separator", which
    // tells it from an ordinary item without text.
    QStringList out;
    for (int i = 0; i < combo.count(); ++i)
        out << (combo.itemData(i, Qt::AccessibleDescriptionRole).toString() ==
                        QLatin1String("separator")
                    ? kSeparator
                    : combo.itemText(i));
    return out;
}

// The items a new combo shows: the shared entries with the separator before the last.
QStringList expectedItems(bool hideInherited) {
    // The shared list is read at the time of the call, so colours that earlier tests or combos
    // added to it are expected too.
    QStringList out = KvLmUIColorComboBox::sharedEntries();
    if (hideInherited) {
        out.removeAll(QStringLiteral("ByBlock"));
        out.removeAll(QStringLiteral("ByLayer"));
    }
    // With n entries the separator goes to index n - 1, which pushes "Select color..." to index n
    // and keeps it last.
    out.insert(out.size() - 1, kSeparator);
    return out;
}

class ColorComboTest : public ::testing::Test {
protected:
    void SetUp() override {
        // QSignalSpy needs the metatypes of the argument types to record the colorChanged signals,
        // which are given by name through SIGNAL(). Registering a type again for the next test
        // changes nothing.
        qRegisterMetaType<KvLmColorDef>();
        qRegisterMetaType<KvLmRGBColorDef>();
        qRegisterMetaType<KvCmEntityColor>();
    }
    // Answers the colour dialog in place of a user: a test pushes a colour to colorAnswers before
    // the slot that asks, and reads from colorInitials the colour the dialog was to start with.
    RecordingPrompts m_prompts;
};

TEST_F(ColorComboTest, EntriesAreSharedInOrderWithTheSeparatorBeforeTheLast) {
    const QStringList named = {QString(),
                               QStringLiteral("ByBlock"),
                               QStringLiteral("ByLayer"),
                               QStringLiteral("Red"),
                               QStringLiteral("Green"),
                               QStringLiteral("Blue"),
                               QStringLiteral("Gray"),
                               QStringLiteral("White"),
                               QStringLiteral("Cyan"),
                               QStringLiteral("DarkMagenta"),
                               QStringLiteral("Yellow"),
                               QStringLiteral("Black")};
    // Compares just the beginning and the last entry. The list outlives the combos, so colours
    // added by other tests may stand between "Black" and "Select color...".
    EXPECT_EQ(KvLmUIColorComboBox::sharedEntries().mid(0, named.size()), named);
    EXPECT_EQ(KvLmUIColorComboBox::sharedEntries().last(), QStringLiteral("Select color..."));
    for (bool hide : {false, true}) {
        KvLmUIColorComboBox entity(KvCmEntityColor(), hide, nullptr);
        KvLmUIColorComboBox def(KvLmGsDeviceId(), KvLmColorDef(), hide, nullptr);
        KvLmUIColorComboBox rgb(KvLmGsDeviceId(), KvLmRGBColorDef(), hide, nullptr);
        // The three forms differ in the value they hold, not in their items, so one expected list
        // serves them all.
        for (const KvLmUIColorComboBox* c : {&entity, &def, &rgb})
            EXPECT_EQ(itemsOf(*c), expectedItems(hide)) << "hideInherited " << hide;
        EXPECT_EQ(
            entity.itemData(entity.findText(QStringLiteral("Red")), Qt::UserRole).value<QColor>(),
            QColor(Qt::red));
        // Index 0 is the empty entry.
        EXPECT_FALSE(entity.itemData(0, Qt::UserRole).isValid()) << "no colour, no swatch";
    }
}

TEST_F(ColorComboTest, ChosenColoursAreFoundOrAddedBeforeTheSeparator) {
    // Built before the new colour exists, so its own items lack that colour until the last part of
    // the test.
    KvLmUIColorComboBox earlier(KvLmGsDeviceId(), KvLmColorDef(), false, nullptr);
    KvLmUIColorComboBox combo(KvCmEntityColor(), false, nullptr);
    QSignalSpy changed(&combo, SIGNAL(colorChanged(KvCmEntityColor)));
    // The size is taken from the list itself, as earlier tests may have made it longer.
    const int before = KvLmUIColorComboBox::sharedEntries().size();

    // Pure red equals the entry "Red", so the choice must end there and leave the shared list as
    // long as it was.
    m_prompts.colorAnswers.push_back(QColor(255, 0, 0));
    combo.cmColorChangedSl(QStringLiteral("Select color..."));
    EXPECT_EQ(combo.currentText(), QStringLiteral("Red")) << "a named colour is not added";
    EXPECT_EQ(KvLmUIColorComboBox::sharedEntries().size(), before);
    // The combo holds a default KvCmEntityColor, for which the dialog is expected to start at
    // white.
    EXPECT_EQ(m_prompts.colorInitials.back(), QColor(Qt::white));

    m_prompts.colorAnswers.push_back(QColor(12, 34, 56));
    combo.cmColorChangedSl(QStringLiteral("Select color..."));
    EXPECT_EQ(combo.currentText(), QStringLiteral("12,34,56"));
    EXPECT_EQ(combo.itemText(combo.count() - 1), QStringLiteral("Select color..."));
    // The last index, count - 1, is "Select color..." and count - 2 is the separator, which leaves
    // count - 3 for the added colour.
    EXPECT_EQ(combo.currentIndex(), combo.count() - 3) << "directly before the separator";
    // The lower three bytes are the chosen colour: 12 is 0x0C, 34 is 0x22 and 56 is 0x38.
    EXPECT_EQ(combo.entityColor().color(), 0xC20C2238u);
    // One signal for the red that was found and one for the colour that was added.
    EXPECT_EQ(changed.count(), 2);
    EXPECT_TRUE(KvLmUIColorComboBox::sharedEntries().contains(QStringLiteral("12,34,56")));
    KvLmUIColorComboBox later(KvLmGsDeviceId(), KvLmColorDef(), true, nullptr);
    EXPECT_EQ(itemsOf(later), expectedItems(true)) << "later combos list the added colour";

    // A combo built before the colour was added gets the item when the colour is chosen there.
    m_prompts.colorAnswers.push_back(QColor(12, 34, 56));
    // The shared list already holds the text but this combo does not, so the item has to be
    // inserted here without a second shared entry, as the count of 1 below checks.
    earlier.colorChangedSl(QStringLiteral("Select color..."));
    EXPECT_EQ(earlier.currentText(), QStringLiteral("12,34,56"));
    EXPECT_EQ(earlier.currentIndex(), earlier.count() - 3);
    EXPECT_EQ(earlier.itemData(earlier.currentIndex(), Qt::UserRole).value<QColor>(),
              QColor(12, 34, 56));
    EXPECT_EQ(KvLmUIColorComboBox::sharedEntries().count(QStringLiteral("12,34,56")), 1);
}

TEST_F(ColorComboTest, ActivationTableOfTheThreeForms) {
    const KvLmRGBColorDef rgbStart(1, 2, 3);
    // One text per row, given to all three forms. In "300,20,,30" the empty part is skipped and
    // 300 wraps to 300 - 256 = 44, or 0x2C; with 20 as 0x14 and 30 as 0x1E the entity value ends
    // in 2C141E.
    const struct {
        const char* text;
        uint32_t entity;     // from by-layer red (0xC0FF0000)
        KvLmColorDef def;    // from RGB (1, 2, 3)
        // An RGB value has no inherited or indexed state, so the rows for those texts expect the
        // start value back.
        KvLmRGBColorDef rgb; // from RGB (1, 2, 3)
    } rows[] = {
        {"", 0xC2000000u, KvLmColorDef(), KvLmRGBColorDef()},
        {"ByBlock", 0xC1FF0000u,
         [] {
             KvLmColorDef d;
             d.setInheritedColor(KvLm::kByBlock);
             return d;
         }(),
         rgbStart},
        {"ByLayer", 0xC0FF0000u,
         [] {
             KvLmColorDef d;
             d.setInheritedColor(KvLm::kByLayer);
             return d;
         }(),
         rgbStart},
        {"Green", 0xC2008000u, KvLmColorDef(0, 128, 0), KvLmRGBColorDef(0, 128, 0)},
        {"300,20,,30", 0xC22C141Eu, KvLmColorDef(44, 20, 30), KvLmRGBColorDef(44, 20, 30)},
        {"258", 0xC0FF0102u,
         [] {
             KvLmColorDef d;
             // As an index 258 wraps to 258 - 256 = 2. The entity form keeps the whole number in
             // its low 16 bits instead: 258 is 0x0102, hence 0xC0FF0102.
             d.setIndexedColor(2);
             return d;
         }(),
         rgbStart},
    };
    for (const auto& r : rows) {
        const QString text = QString::fromLatin1(r.text);
        // New combos for each row, so that a value set by one text can't leak into the next. The
        // start values are what the "from" remarks in the table refer to.
        KvLmUIColorComboBox entity(KvCmEntityColor(0xC0FF0000u), false, nullptr);
        KvLmUIColorComboBox def(KvLmGsDeviceId(), KvLmColorDef(1, 2, 3), false, nullptr);
        KvLmUIColorComboBox rgb(KvLmGsDeviceId(), rgbStart, false, nullptr);
        QSignalSpy e(&entity, SIGNAL(colorChanged(KvCmEntityColor)));
        QSignalSpy d(&def, SIGNAL(colorChanged(KvLmColorDef)));
        QSignalSpy g(&rgb, SIGNAL(colorChanged(KvLmRGBColorDef)));
        entity.cmColorChangedSl(text);
        def.colorChangedSl(text);
        rgb.rgbColorChangedSl(text);
        EXPECT_EQ(entity.entityColor().color(), r.entity) << r.text;
        EXPECT_EQ(def.colorDef(), r.def) << r.text;
        EXPECT_EQ(rgb.rgbColorDef(), r.rgb) << r.text;
        // The signal comes even where the value stays as it was, for example "ByLayer" on the RGB
        // form.
        EXPECT_EQ(e.count() + d.count() + g.count(), 3) << r.text << ": every form emits";
    }
}

TEST_F(ColorComboTest, ACancelledDialogRestoresTheEntryAndEmitsNothing) {
    KvLmUIColorComboBox combo(KvLmGsDeviceId(), KvLmColorDef(0, 0, 255), false, nullptr);
    ASSERT_EQ(combo.currentText(), QStringLiteral("Blue"));
    QSignalSpy changed(&combo, SIGNAL(colorChanged(KvLmColorDef)));
    // The state after a user picked the last entry: the combo already shows "Select color..." when
    // the slot runs, so the old entry has to be restored and not merely left alone.
    combo.setCurrentIndex(combo.count() - 1);
    // An invalid QColor is what Qt's colour dialog returns when it is cancelled.
    m_prompts.colorAnswers.push_back(QColor());
    combo.colorChangedSl(QStringLiteral("Select color..."));
    EXPECT_EQ(m_prompts.colorInitials.back(), QColor(0, 0, 255)) << "starts at the value";
    EXPECT_EQ(combo.currentText(), QStringLiteral("Blue"));
    EXPECT_EQ(combo.colorDef(), KvLmColorDef(0, 0, 255));
    EXPECT_EQ(changed.count(), 0);
}

TEST_F(ColorComboTest, ShowingAStoredValuePicksItsEntry) {
    KvCmEntityColor byBlock(0xC1000000u), none(0xC8000000u), rgb(0xC2FFFF00u);
    EXPECT_EQ(KvLmUIColorComboBox(byBlock, false, nullptr).currentText(),
              QStringLiteral("ByBlock"));
    // With the inherited entries left out there is no row for this value, and the combo shows no
    // current item rather than a wrong one.
    EXPECT_EQ(KvLmUIColorComboBox(byBlock, true, nullptr).currentIndex(), -1) << "not offered";
    EXPECT_EQ(KvLmUIColorComboBox(none, false, nullptr).currentIndex(), 0);
    // 0xFFFF00 is red 255, green 255 and blue 0, which is the named entry "Yellow".
    EXPECT_EQ(KvLmUIColorComboBox(rgb, false, nullptr).currentText(), QStringLiteral("Yellow"));
    EXPECT_EQ(
        KvLmUIColorComboBox(KvLmGsDeviceId(), KvLmRGBColorDef(), false, nullptr).currentIndex(), 0);
    KvLmColorDef indexed;
    // No entry for 77 is among the named ones, so showing the value has to make one. Its colour
    // would come from a device palette, and the device id here is null.
    indexed.setIndexedColor(77);
    KvLmUIColorComboBox def(KvLmGsDeviceId(), indexed, false, nullptr);
    EXPECT_EQ(def.currentText(), QStringLiteral("77"));
    EXPECT_FALSE(def.itemData(def.currentIndex(), Qt::UserRole).isValid()) << "no device";
}

TEST_F(ColorComboTest, IndexEntriesTakeTheirSwatchFromTheDevicePalette) {
    const KvLmDatabaseId id = kvLmGetFactory().createDatabase();
    KvLmGsDeviceId painted, bare;
    {
        KvLmDatabasePtr db = id.openObject(1);
        painted = db->createDevice(u"Painted");
        bare = db->createDevice(u"Bare");
        std::vector<uint32_t> palette(256, 0x00FFFFFF);
        // The three bytes differ, so a swatch with red and blue swapped would fail the comparison.
        palette[5] = 0x00302010; // red 0x10, green 0x20, blue 0x30
        ASSERT_EQ(painted.openObject(1)->setLogicalPalette(palette.data(), 256), 0);
    }
    // A shown value adds its index entry to the shared list.
    KvLmColorDef indexed;
    indexed.setIndexedColor(5);
    EXPECT_EQ(KvLmUIColorComboBox(painted, indexed, false, nullptr).currentText(),
              QStringLiteral("5"));
    const struct {
        const char* name;
        KvLmGsDeviceId device;
        const char* entry;
        QColor swatch; // invalid: none
    } cases[] = {
        {"an index of the palette", painted, "5", QColor(0x10, 0x20, 0x30)},
        {"an index on a device without a palette", bare, "5", QColor()},
        {"an index without a device", KvLmGsDeviceId(), "5", QColor()},
        {"a named colour", painted, "Blue", QColor(0, 0, 255)},
        {"an inherited entry", painted, "ByLayer", QColor()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The combo itself holds no colour, so its entry "5" comes from the shared list and only
        // the swatch depends on the device.
        KvLmUIColorComboBox later(c.device, KvLmColorDef(), false, nullptr);
        const int row = later.findText(QString::fromLatin1(c.entry));
        ASSERT_GE(row, 0);
        const QVariant swatch = later.itemData(row, Qt::UserRole);
        // Validity is compared first because an invalid variant also converts to a QColor, an
        // invalid one, without any error.
        EXPECT_EQ(swatch.isValid(), c.swatch.isValid());
        if (c.swatch.isValid())
            EXPECT_EQ(swatch.value<QColor>(), c.swatch);
    }
    kvLmGetFactory().removeDatabase(id);
}

TEST_F(ColorComboTest, ReadOnlyCombosIgnoreThePopupAndTheWheel) {
    KvLmUIColorComboBox combo(KvLmGsDeviceId(), KvLmColorDef(255, 0, 0), false, nullptr);
    combo.setReadOnly(true);
    EXPECT_EQ(combo.objectName(), QStringLiteral("ReadOnlyComboBox"));
    combo.show();
    const int index = combo.currentIndex();
    // An angle delta of -120 is one wheel notch down, which moves an ordinary combo to its next
    // item.
    QWheelEvent wheel(QPointF(5, 5), combo.mapToGlobal(QPoint(5, 5)), QPoint(), QPoint(0, -120),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(&combo, &wheel);
    EXPECT_EQ(combo.currentIndex(), index);
    combo.showPopup();
    EXPECT_FALSE(combo.view()->isVisible());
    combo.setReadOnly(false);
    EXPECT_EQ(combo.objectName(), QStringLiteral("ReadOnlyComboBox")) << "false keeps the name";
    // The same event now changes the index. This shows that the earlier check held because of the
    // read-only state and not because the event had no effect.
    QApplication::sendEvent(&combo, &wheel);
    EXPECT_NE(combo.currentIndex(), index);
}

TEST_F(ColorComboTest, DynamicCombosListTheNamesOfTheirKindOnce) {
    const KvLmDatabaseId id = kvLmGetFactory().createDatabase();
    {
        KvLmDatabasePtr db = id.openObject(1);
        db->createLinetype(u"Solid");
        db->createLinetype(u"Centre");
        db->createLayer(u"Walls");
    }
    // A null database id: showPopup must return before it touches the items, so the one added here
    // survives.
    KvLmUIDynamicComboBox none(KvLmDatabaseId(), 2, nullptr);
    none.addItem(QStringLiteral("kept"));
    none.showPopup();
    EXPECT_EQ(none.count(), 1) << "no database: nothing happens";

    KvLmUIDynamicComboBox linetypes(id, 2, nullptr);
    // The text shown before the popup is filled. Opening the popup replaces the items by the list
    // from the database and must then find this text again and keep it current.
    linetypes.addItem(QStringLiteral("Centre"));
    linetypes.show();
    linetypes.showPopup();
    QStringList items;
    for (int i = 0; i < linetypes.count(); ++i)
        items << linetypes.itemText(i);
    EXPECT_EQ(items.count(QStringLiteral("Solid")), 1);
    // The three fixed entries come first, then the names from the database; "Solid" directly
    // follows them.
    EXPECT_EQ(items.mid(0, 4), (QStringList{QString(), QStringLiteral("ByBlock"),
                                            QStringLiteral("ByLayer"), QStringLiteral("Solid")}));
    EXPECT_EQ(items.last(), QStringLiteral("Centre"));
    EXPECT_EQ(linetypes.currentText(), QStringLiteral("Centre"));
    linetypes.hidePopup();

    // The value 4 lists layers where 2 listed linetypes.
    KvLmUIDynamicComboBox layers(id, 4, nullptr);
    layers.addItem(QStringLiteral("Gone"));
    layers.show();
    layers.showPopup();
    // Greater than 0 means both that the name was found, as findText gives -1 otherwise, and that
    // it isn't in the first row.
    EXPECT_TRUE(layers.findText(QStringLiteral("Walls")) > 0);
    EXPECT_EQ(layers.currentIndex(), 0) << "a text not listed leaves the first entry current";
    layers.hidePopup();
    kvLmGetFactory().removeDatabase(id);
}

} // namespace
