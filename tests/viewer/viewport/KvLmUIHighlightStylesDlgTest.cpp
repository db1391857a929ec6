// The highlight styles editor: rows, the bold initial row, Reset/Remove enabling, Add with an
// empty and a refused name, Ok copying the changed working copies back (with a regeneration
// only when a 3D entry's edges leave "Exist"), Cancel, Remove, the mode switch, the
// preview's scene and changed names, the entry pages and their slots.
#include "ViewportFixture.h"

#include <ViewerViewport/KvLmUIHighlightStylesDlg.h>
#include <ViewerViewport/KvLmUIHighlightStylesPreview.h>

#include <ViewerBrowsers/KvLmUIColorComboBox.h>
#include <ViewerShellBase/KvLmUIHelpers.h>

#include <LM_Orrery/KvLmDatabase.h>
#include <LM_Orrery/KvLmGs.h>

#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QWheelEvent>

namespace {

// Drives the dialog through its own widgets and checks the results in two databases. The view's
// database m_db is read with style(), the dialog's preview database with previewStyle(), and both
// are searched by name. Control edits land in the preview database at once and reach m_db when Ok
// is clicked, while Remove acts on m_db immediately. The tests therefore create and set up their
// styles in m_db first, then build the dialog, then click, and read m_db last. tagged() finds an
// entry's controls by their "PropertyFlag" property, and m_prompts supplies the answers to the
// name prompts.
class HighlightStylesTest : public ViewportFixture {
protected:
    KvLmHighlightStyleId style(const char16_t* name) const {
        return m_db.openObject(0)->findHighlightStyle(name);
    }
    // Searches the preview's own database, so the id it returns belongs to the working copy and
    // not to the style of the same name in m_db. Use it to see an edit before Ok.
    KvLmHighlightStyleId previewStyle(KvLmUIHighlightStylesDlg& d, const QString& name) const {
        return d.preview()->database.openObject(0)->findHighlightStyle(toKvString(name));
    }
    static QStringList rows(const KvLmUIHighlightStylesDlg& d) {
        QStringList out;
        for (int i = 0; i < d.styleList()->count(); ++i)
            out << d.styleList()->item(i)->text();
        return out;
    }
    static void select(KvLmUIHighlightStylesDlg& d, const QString& name) {
        const auto found = d.styleList()->findItems(name, Qt::MatchExactly);
        // A failed ASSERT returns only from this helper, so the calling test goes on with the old
        // row still chosen. The macro also requires the helper to return void.
        ASSERT_EQ(found.size(), 1);
        d.styleList()->setCurrentItem(found[0]);
    }
    /// The widget with the tag among the pages' children of a type.
    template <class W>
    static W* tagged(KvLmUIHighlightStylesDlg& d, int tag, int index = 0) {
        // seen++ stands behind the tag comparison, so only widgets with the right tag are counted:
        // index 1 skips one match and returns the second. A widget without the property reads as
        // 0, which makes 0 useless as a tag to search for.
        int seen = 0;
        for (W* w : d.entryTabs()->findChildren<W*>())
            if (w->property("PropertyFlag").toInt() == tag && seen++ == index)
                return w;
        for (W* w : d.findChildren<W*>())
            if (w->property("PropertyFlag").toInt() == tag && seen++ == index)
                return w;
        // Callers that use the result further check it against null, or a missing control would
        // crash the test instead of failing it.
        return nullptr;
    }
};

TEST_F(HighlightStylesTest, RowsTheInitialRowAndTheButtons) {
    makeView();
    KvLmDatabasePtr db = m_db.openObject(1);
    const KvLmHighlightStyleId mine = db->createHighlightStyle(u"Mine", KvLmHighlightStyleId());
    // Lets go of the database opened for changes before the dialog is built and opens it for
    // itself.
    db = nullptr;
    KvLmUIHighlightStylesDlg d(mine, true, m_view.get(), nullptr);
    EXPECT_EQ(d.windowTitle(), QStringLiteral("Highlight styles"));
    EXPECT_TRUE(rows(d).contains(QStringLiteral("Default")));
    EXPECT_TRUE(rows(d).contains(QStringLiteral("Mine")));
    EXPECT_FALSE(rows(d).contains(QString())) << "no row for an empty name";
    ASSERT_NE(d.styleList()->currentItem(), nullptr);
    EXPECT_EQ(d.styleList()->currentItem()->text(), QStringLiteral("Mine"));
    // 75 is the bold weight on Qt's 0 to 99 font scale; it marks the style the dialog was opened
    // with.
    EXPECT_EQ(d.styleList()->currentItem()->font().weight(), 75);
    // The two buttons go opposite ways: "Mine" can be removed but not reset, and "Default", chosen
    // below, can be reset but not removed.
    EXPECT_FALSE(d.resetButton()->isEnabled());
    EXPECT_TRUE(d.removeButton()->isEnabled());
    EXPECT_EQ(d.switchButton()->text(), QStringLiteral("Switch to 2D"));
    // The second constructor argument was true, which starts the preview in 3D: the 3D page is tab
    // 1, and the button offers the other mode.
    EXPECT_EQ(d.entryTabs()->currentIndex(), 1);
    EXPECT_EQ(d.preview()->sceneBuilds, 1) << "built by the constructor's paint, once";
    // Nothing has been edited yet, so a name in this set does not by itself prove that the style
    // differs from the one in the view.
    EXPECT_TRUE(d.preview()->changedStyleNames.contains(QStringLiteral("Mine")));
    select(d, QStringLiteral("Default"));
    EXPECT_TRUE(d.resetButton()->isEnabled());
    EXPECT_FALSE(d.removeButton()->isEnabled());
    // The mode switch, twice.
    d.switchPreviewMode();
    EXPECT_EQ(d.switchButton()->text(), QStringLiteral("Switch to 3D"));
    EXPECT_TRUE(d.preview()->is2DMode);
    EXPECT_EQ(d.entryTabs()->currentIndex(), 0);
    // Opens the preview's view again on each call, so it reports the mode after the latest switch
    // and not one remembered from before.
    auto previewMode = [&] { return d.preview()->gsView.openObject(0)->getRenderMode(); };
    EXPECT_EQ(previewMode(), KvLmRenderMode::k2DWireframe);
    d.switchPreviewMode();
    EXPECT_EQ(d.switchButton()->text(), QStringLiteral("Switch to 2D"));
    EXPECT_FALSE(d.preview()->is2DMode);
    EXPECT_EQ(previewMode(), KvLmRenderMode::kGouraudShaded) << "the 3D preview draws faces";

    // A null initial style: no bold row, the first row chosen, 2D start.
    KvLmUIHighlightStylesDlg none(KvLmHighlightStyleId(), false, m_view.get(), nullptr);
    EXPECT_EQ(none.styleList()->currentRow(), 0);
    for (int i = 0; i < none.styleList()->count(); ++i)
        EXPECT_NE(none.styleList()->item(i)->font().weight(), 75);
    EXPECT_EQ(none.switchButton()->text(), QStringLiteral("Switch to 3D"));
    EXPECT_EQ(none.entryTabs()->currentIndex(), 0);
}

TEST_F(HighlightStylesTest, AddRefusesEmptyAndTakenNamesThenOkCreatesTheStyle) {
    makeView();
    KvLmUIHighlightStylesDlg d(style(u"Default"), true, m_view.get(), nullptr);
    const int before = d.styleList()->count();
    // An optional without a value stands for a cancelled prompt. It differs from the empty QString
    // below, which is an answer with no text in it and gets refused.
    m_prompts.textAnswers = {std::optional<QString>()}; // cancelled
    d.addButton()->click();
    EXPECT_EQ(d.styleList()->count(), before);
    // One click uses up all three answers, because the dialog asks again after each refusal: the
    // empty name gives a message, "Default" gives a second one, and "Mine" is accepted.
    m_prompts.textAnswers = {QString(), QStringLiteral("Default"), QStringLiteral("Mine")};
    const size_t messages = m_prompts.messages.size();
    d.addButton()->click();
    ASSERT_EQ(m_prompts.messages.size(), messages + 2) << "empty, then taken";
    EXPECT_EQ(m_prompts.messages.back().text, QStringLiteral("Incorrect highlight style name"));
    // One prompt from the cancelled click plus three from the second click.
    EXPECT_EQ(m_prompts.textPrompts.size(), 4);
    ASSERT_EQ(d.styleList()->count(), before + 1);
    EXPECT_EQ(d.styleList()->currentItem()->text(), QStringLiteral("Mine"));
    // An edit on the new style, then Ok: the view's database has it with the edit.
    QSpinBox* lw = tagged<QSpinBox>(d, 4, 0);
    ASSERT_NE(lw, nullptr);
    lw->setValue(7);
    EXPECT_TRUE(style(u"Mine").isNull()) << "nothing reaches the view before Ok";
    d.okButton()->click();
    EXPECT_EQ(d.result(), QDialog::Accepted);
    ASSERT_FALSE(style(u"Mine").isNull());
    // Tag 4 with index 0 was the line weight of entry 4's edges, so the 7 typed into the spin box
    // has to come back in that field.
    EXPECT_EQ(style(u"Mine").openObject(0)->getEntry(4).m_edgesLineWeight, 7);
    // After Ok the dialog reports the id from the view's database, not the id of its working copy,
    // so a caller can use it directly with the view.
    EXPECT_EQ(d.currentStyleId(), style(u"Mine"));
}

TEST_F(HighlightStylesTest, CancelLeavesTheViewDatabaseAndOkRegensOnlyFor3dEdgeModes) {
    makeView();
    KvLmDatabasePtr db = m_db.openObject(1);
    const KvLmHighlightStyleId mine = db->createHighlightStyle(u"Mine", KvLmHighlightStyleId());
    db = nullptr;
    // A copy by value, taken before the dialog exists, so it still holds the old fields when it is
    // compared after Cancel.
    const KvLmHighlightEntry original = mine.openObject(0)->getEntry(4);
    {
        KvLmUIHighlightStylesDlg d(mine, true, m_view.get(), nullptr);
        tagged<QSpinBox>(d, 4, 0)->setValue(9);
        d.cancelButton()->click();
        EXPECT_EQ(d.result(), QDialog::Rejected);
    }
    EXPECT_EQ(mine.openObject(0)->getEntry(4), original);
    // Adds up the three regeneration counters, so a regeneration of whichever kind makes the sum
    // grow. Only the difference between two calls matters, not the value itself.
    auto regens = [&] {
        KvLmGsDevicePtr dev = m_view->deviceId().openObject(0);
        return dev->getCounters().m_regenAll + dev->getCounters().m_regenVisible +
               dev->getCounters().m_regenView;
    };
    // Entry 1 stands for the 2D side and entry 4 for the 3D side. The same edit is made to both,
    // and only the second may cause a regeneration.
    for (int entry : {1, 4}) {
        SCOPED_TRACE(entry);
        KvLmHighlightEntry e = mine.openObject(0)->getEntry(entry);
        e.m_edgesVisible = true;
        e.m_edgesDrawMode = 0;
        // The first argument is a set of bits, so 1 | 2 | 4 | 8 writes all four entries at once.
        // This puts their edges back to mode 0 in each round; otherwise the second round would
        // start with entry 1 still at mode 1 from the first.
        mine.openObject(1)->setEntry(1 | 2 | 4 | 8, e);
        // Read after the setup write and before the dialog is built, so growth of the sum comes
        // from what the dialog does.
        const int64_t before = regens();
        KvLmUIHighlightStylesDlg d(mine, true, m_view.get(), nullptr);
        // The edges group of the entry: the first Draw-mode group belongs to entry 1, the
        // third to entry 4.
        int index = 0;
        bool clicked = false;
        for (QGroupBox* g : d.findChildren<QGroupBox*>())
            if (g->title() == QStringLiteral("Draw mode")) {
                // index advances only on groups titled "Draw mode", so other group boxes do not
                // shift the positions. Adding or reordering such groups in the dialog means
                // changing the 0 and the 2 here.
                if ((entry == 1 && index == 0) || (entry == 4 && index == 2))
                    for (QRadioButton* r : g->findChildren<QRadioButton*>())
                        if (r->text() == QStringLiteral("Isolines")) {
                            r->click();
                            clicked = true;
                        }
                ++index;
            }
        ASSERT_TRUE(clicked);
        d.okButton()->click();
        EXPECT_EQ(mine.openObject(0)->getEntry(entry).m_edgesDrawMode, 1);
        // Checks both directions: for entry 4 the sum must have grown, and for entry 1 it must not
        // have.
        EXPECT_EQ(regens() > before, entry == 4);
    }
}

TEST_F(HighlightStylesTest, RemoveTakesTheStyleOutOfTheDatabaseWhateverTheStart) {
    makeView();
    KvLmDatabasePtr db = m_db.openObject(1);
    db->createHighlightStyle(u"Gone", KvLmHighlightStyleId());
    db->createHighlightStyle(u"Active", KvLmHighlightStyleId());
    db = nullptr;
    // Makes "Active" the style in use, which is what keeps Remove disabled for it at the end of
    // the test.
    m_view->setHighlightStyle(style(u"Active"));
    // A null initial style still removes the style from the database.
    KvLmUIHighlightStylesDlg d(KvLmHighlightStyleId(), true, m_view.get(), nullptr);
    select(d, QStringLiteral("Gone"));
    ASSERT_TRUE(d.removeButton()->isEnabled());
    // Unlike an added or edited style, a removal does not wait for Ok.
    d.removeButton()->click();
    EXPECT_FALSE(rows(d).contains(QStringLiteral("Gone")));
    EXPECT_TRUE(style(u"Gone").isNull()) << "removed at once";
    d.cancelButton()->click();
    EXPECT_TRUE(style(u"Gone").isNull()) << "Cancel does not undo it";
    // The device's active style cannot be removed.
    KvLmUIHighlightStylesDlg again(KvLmHighlightStyleId(), true, m_view.get(), nullptr);
    select(again, QStringLiteral("Active"));
    EXPECT_FALSE(again.removeButton()->isEnabled());
}

TEST_F(HighlightStylesTest, PagesShowAndWriteEveryField) {
    makeView();
    KvLmDatabasePtr db = m_db.openObject(1);
    const KvLmHighlightStyleId mine = db->createHighlightStyle(u"Mine", KvLmHighlightStyleId());
    db = nullptr;
    KvLmHighlightEntry e = mine.openObject(0)->getEntry(1);
    e.m_facesStipple = true;
    // The entry was read, changed in one field and written back, so its other fields keep their
    // values. This has to happen before the dialog is built, because the pages show what the style
    // held at that time.
    mine.openObject(1)->setEntry(1, e);
    KvLmUIHighlightStylesDlg d(mine, false, m_view.get(), nullptr);
    ASSERT_EQ(d.entryTabs()->count(), 2);
    EXPECT_EQ(d.entryTabs()->tabText(0), QStringLiteral("2D"));
    EXPECT_EQ(d.entryTabs()->currentIndex(), 0) << "2D preview: 2D tab";
    // Faces of entry 1 (tag 257): stipple shown, colour rows disabled; "Color" writes 0.
    const auto& controls = d.colorControls();
    // Stops the test here if the tag is missing, since at() below would throw.
    ASSERT_TRUE(controls.count(257));
    // Faces have tags of their own, 257 for entry 1, while edge controls carry the bare entry
    // number, such as the 2 used further down.
    for (QWidget* w : controls.at(257))
        EXPECT_FALSE(w->isEnabled());
    QRadioButton* color = tagged<QRadioButton>(d, 257, 0);
    ASSERT_NE(color, nullptr);
    EXPECT_EQ(color->text(), QStringLiteral("Color"));
    color->click();
    // The id is kept and opened anew for each check, so the reads below see the working copy as it
    // is after each edit.
    const KvLmHighlightStyleId working = previewStyle(d, QStringLiteral("Mine"));
    EXPECT_FALSE(working.openObject(0)->getEntry(1).m_facesStipple);
    for (QWidget* w : d.colorControls().at(257))
        EXPECT_TRUE(w->isEnabled());
    // Only the 3D top entry has "On Top of Depth".
    int onTop = 0;
    for (QCheckBox* c : d.entryTabs()->findChildren<QCheckBox*>())
        if (c->text() == QStringLiteral("On Top of Depth")) {
            ++onTop;
            // Flips the box whatever its state. Setting the value it already has would emit no
            // signal, and the dialog would have nothing to write.
            c->setChecked(!c->isChecked());
            EXPECT_EQ(working.openObject(0)->getOnTopOfDepth(), c->isChecked());
        }
    EXPECT_EQ(onTop, 1);
    // Transparency of the edges of entry 2, ranges.
    QSpinBox* transparency = tagged<QSpinBox>(d, 2, 1);
    ASSERT_NE(transparency, nullptr);
    EXPECT_EQ(transparency->maximum(), 255);
    transparency->setValue(200);
    EXPECT_EQ(working.openObject(0)->getEntry(2).m_edgesTransparency, 200);
    EXPECT_EQ(tagged<QSpinBox>(d, 2, 0)->maximum(), 99) << "lineweight";
    // The wheel changes nothing.
    QWheelEvent wheel(QPointF(5, 5), QPointF(5, 5), QPoint(), QPoint(0, 120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    // An angle delta of 120 is one wheel notch, which would take a plain QSpinBox from 200 to 201.
    // sendEvent delivers it before returning, so the value can be checked at once.
    QApplication::sendEvent(transparency, &wheel);
    EXPECT_EQ(transparency->value(), 200);
    // Another style replaces every control.
    select(d, QStringLiteral("Default"));
    EXPECT_EQ(d.entryTabs()->currentIndex(), 0);
    // The old pointer is only compared here. Do not dereference it after the selection has
    // changed, because the pages have new controls by then.
    EXPECT_NE(tagged<QSpinBox>(d, 2, 1), transparency);
    EXPECT_TRUE(d.preview()->changedStyleNames.contains(QStringLiteral("Mine")));
}

} // namespace
