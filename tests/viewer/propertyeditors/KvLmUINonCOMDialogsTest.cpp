// The dialogs of the editors: the collection values dialog (count question, progress cancel,
// its rows), the matrix dialog, the extents rows and the point table; every dialog is gone
// after it closes.
#include "EditorsFixture.h"

#include "../support/ViewerTestApp.h"

#include <ViewerPropertyEditors/KvLmUINonCOMGeometryControls.h>
#include <ViewerPropertyEditors/KvLmUINonCOMValueControls.h>
#include <ViewerPropertyEditors/KvLmUIPropertyEditorErrors.h>

#include <BK_DbRoot/KvDbValueTypes.h>
#include <BK_Ge/KvGeValueTypes.h>

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialog>
#include <QHeaderView>
#include <QLineEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QTableWidget>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <functional>

using namespace KvPropsDemo;

namespace {

const MemberOptions kGeometry{u"Geometry", 1};

/// The prompts, with the progress cancelled after a number of checks (never by default).
class CancellingPrompts : public RecordingPrompts {
public:
    // The check is counted before it is compared, so with cancelAfter at 5 the first five checks
    // pass and the sixth (6 > 5) cancels.
    bool progressCancelled(QProgressDialog&) override {
        ++progressChecks;
        return cancelAfter >= 0 && progressChecks > cancelAfter;
    }
    // Negative never cancels; 0 would cancel at the very first check.
    int cancelAfter = -1;
    // Nothing here sets it back, so checks add up over all the dialogs one test opens.
    int progressChecks = 0;
};

/// Captions of the top-level rows and their children ("Value #[0]", "  X: ").
struct DialogRows {
    QString title;
    // Runs parallel to `texts`: entry i of both lists belongs to the same tree item, parents ahead
    // of their children.
    QStringList captions;
    QStringList texts;
};

// Must run while the dialog is still open, so the helpers call it from the onDialog hook. A dialog
// without a tree gives its title and empty lists.
DialogRows readTree(QDialog& dialog) {
    DialogRows rows;
    rows.title = dialog.windowTitle();
    auto* tree = dialog.findChild<QTreeWidget*>();
    if (!tree)
        return rows;
    for (QTreeWidgetItemIterator it(tree); *it; ++it) {
        const QTreeWidgetItem* item = *it;
        QString indent;
        // Two spaces for each ancestor: the item "X: " under "Value #[0]" reads as "  X: ", while
        // a top-level row gets no indent.
        for (const QTreeWidgetItem* p = item->parent(); p; p = p->parent())
            indent += QStringLiteral("  ");
        rows.captions << indent + item->text(0);
        // The cast is needed only because itemWidget takes a non-const item; nothing is changed
        // through it.
        rows.texts << KvPropsText::shownText(
            tree->itemWidget(const_cast<QTreeWidgetItem*>(item), 1));
    }
    return rows;
}

// findChildren searches at every depth, and QProgressDialog is a QDialog too, so a progress dialog
// left behind would be counted as well.
int dialogChildren(const QObject* o) {
    return int(o->findChildren<QDialog*>().size());
}

// GoogleTest builds a new fixture object for each test, so a cancelAfter, a queued answer or
// stored collections set by one test do not reach the next.
class DialogsTest : public ::testing::Test {
protected:
    CancellingPrompts m_prompts;
    KvSharedPtr<RecordingAccessor> m_accessor{new RecordingAccessor()};

    // The values have to be in the accessor before the control is built, because the control reads
    // them while it is being built. Every call uses the name "Values", so a later call replaces
    // the list an earlier one stored.
    BuiltControl collectionRow(const KvRxValueType& type, std::vector<KvRxValue> values) {
        KvSmartPtr<KvRxMember> c = collection(u"Values", &type, kGeometry);
        m_accessor->collections[c->name()] = std::move(values);
        return buildControl(c, m_accessor, true);
    }

    /// Presses the "..." button of a collection row; the rows of the dialog it ran.
    DialogRows openValues(KvLmUINonCOMPropertyControl* control) {
        DialogRows rows;
        m_prompts.onDialog = [&](QDialog& d) { rows = readTree(d); };
        // ASSERT_NE needs a function that returns void, so the check here is an EXPECT and the
        // `if` below guards the use of the pointer.
        auto* c = dynamic_cast<KvLmUINonCOMCollectionPropertyControl*>(control);
        EXPECT_NE(c, nullptr);
        // A collection without values has no button; the rows then come back empty. The click
        // returns only after the hook has run, so `rows` is filled by then.
        if (c && c->button())
            c->button()->click();
        // The hook refers to the local `rows`, so it must not outlive this call.
        m_prompts.onDialog = nullptr;
        return rows;
    }

    /// Presses `button`; the cells of the table of the dialog it ran, row by row. `title` gets
    /// the dialog's title; `look`, when set, checks the table first.
    QStringList openTable(QAbstractButton* button, QString& title,
                          const std::function<void(const QTableWidget&)>& look = nullptr) {
        QStringList cells;
        m_prompts.onDialog = [&](QDialog& d) {
            title = d.windowTitle();
            auto* table = d.findChild<QTableWidget*>();
            // A failed ASSERT leaves only the lambda: the click still finishes and the caller gets
            // an empty list.
            ASSERT_NE(table, nullptr);
            if (look)
                look(*table);
            // Row-major order, so cell (i, j) lands at i * columns + j; in a 4 by 4 table, (1, 3)
            // is entry 7. Every cell needs an item, as its text is read without a null check.
            for (int i = 0; i < table->rowCount(); ++i)
                for (int j = 0; j < table->columnCount(); ++j)
                    cells << table->item(i, j)->text();
        };
        button->click();
        m_prompts.onDialog = nullptr;
        return cells;
    }
};

// The counts sit on both sides of the limit: 499 opens the dialog directly, 500 is the first that
// asks, and 0 has nothing to open.
TEST_F(DialogsTest, TheCountQuestionComesFromFiveHundredValuesOn) {
    for (int n : {0, 499, 500}) {
        SCOPED_TRACE(n);
        std::vector<KvRxValue> values(size_t(n), KvRxValue(1.0));
        BuiltControl b = collectionRow(KvRxValueType::Desc<double>::value(), values);
        ASSERT_NE(b.control, nullptr);
        auto* c = dynamic_cast<KvLmUINonCOMCollectionPropertyControl*>(b.control);
        ASSERT_NE(c, nullptr);
        // Leaves before the checks below, which take the front and back of a list that would be
        // empty here.
        if (n == 0) {
            EXPECT_EQ(c->button(), nullptr) << "no values, no button";
            continue;
        }
        // The prompts keep adding up what they record, so both are set back before each opening is
        // counted.
        m_prompts.messages.clear();
        m_prompts.dialogCount = 0;
        DialogRows rows = openValues(b.control);
        EXPECT_EQ(m_prompts.messages.size(), n >= 500 ? 1u : 0u);
        EXPECT_EQ(m_prompts.dialogCount, 1);
        // A double takes a single row without children, so the number of captions equals the
        // number of values.
        EXPECT_EQ(rows.captions.size(), n);
        EXPECT_EQ(rows.captions.front(), QStringLiteral("Value #[0]"));
        EXPECT_EQ(rows.captions.back(), QStringLiteral("Value #[%1]").arg(n - 1));
        EXPECT_EQ(dialogChildren(b.control), 0) << "the dialog is deleted when it closes";

        // Answering Cancel to the question opens nothing.
        if (n >= 500) {
            // The first opening had no queued answer and went through; this one is refused.
            // `messages` then holds both questions, and back() is the refused one.
            m_prompts.messageAnswers.push_back(QMessageBox::Cancel);
            m_prompts.dialogCount = 0;
            openValues(b.control);
            EXPECT_EQ(m_prompts.dialogCount, 0);
            const KvLmUIPrompts::Message& m = m_prompts.messages.back();
            EXPECT_EQ(m.text, QStringLiteral("Count of objects is 500"));
        }
    }
}

TEST_F(DialogsTest, RowsBeyondTheFirstFiveHundredGetTheirFieldsWhenTheyComeIntoView) {
    std::vector<KvRxValue> values;
    // Each value equals its row index, so the text of a field also tells which row it belongs to.
    for (int i = 0; i < 700; ++i)
        values.push_back(KvRxValue(double(i)));
    BuiltControl b = collectionRow(KvRxValueType::Desc<double>::value(), values);
    QString first, last, lastBeforeScroll;
    int rows = 0;
    m_prompts.onDialog = [&](QDialog& d) {
        auto* tree = d.findChild<QTreeWidget*>();
        ASSERT_NE(tree, nullptr);
        rows = tree->topLevelItemCount();
        // Index 499 is the five hundredth row, the last to have its field from the start.
        first = KvPropsText::shownText(tree->itemWidget(tree->topLevelItem(499), 1));
        // Has to be read before the dialog is shown and scrolled, since that is what gives the row
        // its field.
        lastBeforeScroll = KvPropsText::shownText(tree->itemWidget(tree->topLevelItem(699), 1));
        // The dialog must be on screen for rows to come into view, and processEvents lets the
        // pending layout and scroll work run before the field is read again.
        d.show();
        tree->scrollToBottom();
        QCoreApplication::processEvents();
        last = KvPropsText::shownText(tree->itemWidget(tree->topLevelItem(699), 1));
        d.hide();
    };
    auto* c = dynamic_cast<KvLmUINonCOMCollectionPropertyControl*>(b.control);
    ASSERT_NE(c, nullptr);
    c->button()->click();
    m_prompts.onDialog = nullptr;
    EXPECT_EQ(rows, 700);
    EXPECT_EQ(first, QStringLiteral("499"));
    EXPECT_EQ(lastBeforeScroll, QString()) << "not in view yet";
    EXPECT_EQ(last, QStringLiteral("699"));
}

TEST_F(DialogsTest, CancelInTheProgressStopsWithoutADialog) {
    std::vector<KvRxValue> values(size_t(20), KvRxValue(1.0));
    BuiltControl b = collectionRow(KvRxValueType::Desc<double>::value(), values);
    // Checks one to five pass and the sixth cancels. A count of exactly 6 shows that the work
    // stops at once and does not run through all 20 values.
    m_prompts.cancelAfter = 5;
    openValues(b.control);
    EXPECT_EQ(m_prompts.dialogCount, 0);
    EXPECT_EQ(m_prompts.progressChecks, 6);
    EXPECT_EQ(dialogChildren(b.control), 0) << "the cancelled dialog is deleted as well";
}

TEST_F(DialogsTest, ValueRowsByType) {
    // Alpha 128 of 255 is 0.50196078, shown with six significant digits as 0.501961.
    BuiltControl t = collectionRow(KvRxValueType::Desc<KvCmTransparency>::value(),
                                   {KvRxValue(KvCmTransparency::byAlpha(128))});
    DialogRows tr = openValues(t.control);
    EXPECT_EQ(tr.title, QStringLiteral("Values"));
    ASSERT_FALSE(tr.captions.isEmpty());
    EXPECT_EQ(tr.captions[0], QStringLiteral("Value #[0]"));
    EXPECT_TRUE(tr.texts.join(QLatin1Char('|')).contains(QStringLiteral("By alpha")))
        << tr.texts.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(tr.texts.join(QLatin1Char('|')).contains(QStringLiteral("0.501961")));

    BuiltControl p =
        collectionRow(KvRxValueType::Desc<KvGePoint3d>::value(),
                      {KvRxValue(KvGePoint3d(1, 2, 3)), KvRxValue(KvGePoint3d(4, 5, 6))});
    DialogRows pr = openValues(p.control);
    EXPECT_EQ(pr.captions, (QStringList{"Value #[0]", "  X: ", "  Y: ", "  Z: ", "Value #[1]",
                                        "  X: ", "  Y: ", "  Z: "}));
    // A point takes four rows: its own, with no text, and one for each coordinate. The second
    // point therefore starts at index 4.
    EXPECT_EQ(pr.texts, (QStringList{"", "1", "2", "3", "", "4", "5", "6"}));

    BuiltControl s = collectionRow(KvRxValueType::Desc<KvString>::value(),
                                   {KvRxValue(KvString(u"a")), KvRxValue(KvString(u"b"))});
    DialogRows sr = openValues(s.control);
    EXPECT_EQ(sr.texts, (QStringList{"a", "b"}));
}

TEST_F(DialogsTest, AnIteratorThatFailsHalfwayKeepsTheValuesItGave) {
    KvSmartPtr<KvRxMember> c =
        collection(u"Values", &KvRxValueType::Desc<double>::value(), kGeometry);
    m_accessor->collections[c->name()] = {KvRxValue(1.0), KvRxValue(2.0), KvRxValue(3.0)};
    // The accessor gives 1.0 and 2.0 and then throws in place of the third value.
    m_accessor->collectionsThrowingAfter[c->name()] = 2;
    int errors = 0;
    // The error scope ends with the lambda, so the one error counted was raised while the control
    // was being built, not by a later read.
    BuiltControl b = [&] {
        KvLmUIPropertyEditorErrors::Scope scope(nullptr, [&](const QString&) { ++errors; });
        return buildControl(c, m_accessor, true);
    }();
    EXPECT_EQ(errors, 1);
    auto* control = dynamic_cast<KvLmUINonCOMCollectionPropertyControl*>(b.control);
    ASSERT_NE(control, nullptr);
    EXPECT_EQ(control->values().size(), 2u);
}

TEST_F(DialogsTest, VariantArrayRowsShowTheirNumbersAndNarrowStrings) {
    // Each case is an array of one element. 70000 does not fit in 16 bits nor -5000000000 in 32,
    // so a value narrowed on the way would show a different number. The narrow string is UTF-8:
    // five bytes, three characters.
    const struct {
        int32_t element;
        KvRxPropertyVariant value;
        const char* text;
    } rows[] = {
        {KvRxPropertyVariant::kInt8, KvRxPropertyVariant(int8_t(-1)), "-1"},
        {KvRxPropertyVariant::kInt16, KvRxPropertyVariant(int16_t(-300)), "-300"},
        {KvRxPropertyVariant::kInt32, KvRxPropertyVariant(int32_t(70000)), "70000"},
        {KvRxPropertyVariant::kInt64, KvRxPropertyVariant(int64_t(-5000000000)), "-5000000000"},
        {KvRxPropertyVariant::kAnsiString, KvRxPropertyVariant(KvAnsiString("\xc3\xa9t\xc3\xa9")),
         "\xc3\xa9t\xc3\xa9"},
        {KvRxPropertyVariant::kBool, KvRxPropertyVariant(true), "checked"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.element);
        KvLmModelTreePropertyRecord record;
        record.name = KvString(u"Array");
        record.localName = KvString(u"Array");
        record.value = KvRxPropertyVariant::arrayOf(r.element, {r.value});
        // Only the control is set, since no factory gives a category or weight here; BuiltControl
        // still deletes it with its sub-controls.
        BuiltControl b;
        b.control = createVariantControl(record, true, nullptr);
        DialogRows d = openValues(b.control);
        EXPECT_EQ(d.captions, QStringList{"Value #[0]"});
        EXPECT_EQ(d.texts, QStringList{QString::fromUtf8(r.text)});
        EXPECT_EQ(dialogChildren(b.control), 0);
    }
}

TEST_F(DialogsTest, TheMatrixDialogShowsTheSixteenEntriesAndTinyOnesAsZero) {
    // Starts as the identity, which is where the ones on the diagonal of the expected entries come
    // from.
    KvGeMatrix3d m;
    // These two values lie on either side of the cut-off: 1e-16 is shown as 0, while 2e-16 keeps
    // its value.
    m(0, 1) = 1e-16;
    m(0, 2) = 2e-16;
    m(1, 3) = 12.5;
    KvSmartPtr<KvRxMember> member =
        property(u"Transform", &KvRxValueType::Desc<KvGeMatrix3d>::value(), kGeometry);
    m_accessor->values[member->name()] = KvRxValue(m);
    BuiltControl b = buildControl(member, m_accessor, false);
    auto* control = dynamic_cast<KvLmUINonCOMPropertyGeMatrix3dControl*>(b.control);
    ASSERT_NE(control, nullptr);
    // The entries off the diagonal make this no identity, so the label that would say so is
    // absent.
    EXPECT_EQ(control->identityField(), nullptr);
    ASSERT_NE(control->editor(), nullptr) << "every matrix has its button";
    QString title;
    const QStringList entries = openTable(control->editor(), title, [](const QTableWidget& t) {
        // The matrix table's look: bare 4 by 4 cells filling the dialog.
        EXPECT_EQ(t.rowCount(), 4);
        EXPECT_EQ(t.columnCount(), 4);
        EXPECT_TRUE(t.horizontalHeader()->isHidden());
        EXPECT_TRUE(t.verticalHeader()->isHidden());
        EXPECT_EQ(t.horizontalHeader()->sectionResizeMode(0), QHeaderView::Stretch);
        EXPECT_EQ(t.verticalHeader()->sectionResizeMode(3), QHeaderView::Stretch);
        EXPECT_EQ(t.focusPolicy(), Qt::NoFocus);
        EXPECT_EQ(t.sizeAdjustPolicy(), QAbstractScrollArea::AdjustToContents);
        EXPECT_EQ(t.styleSheet(), QStringLiteral("background-color: white;"));
    });
    EXPECT_EQ(title, QStringLiteral("Matrix"));
    EXPECT_EQ(entries, (QStringList{"1", "0", "2e-16", "0", "0", "1", "0", "12.5", "0", "0", "1",
                                    "0", "0", "0", "0", "1"}));
    EXPECT_EQ(dialogChildren(b.control), 0);

    // A re-read matrix lands in the button's own copy.
    KvGeMatrix3d moved;
    // Row 0, column 3 is entry 0 * 4 + 3 of the sixteen, hence copy[3] below.
    moved(0, 3) = 3;
    m_accessor->values[member->name()] = KvRxValue(moved);
    b->refreshValue();
    const double* copy = KvLmUINonCOMPropertyGeMatrix3dControl::matrixOf(control->editor());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy[3], 3.0);

    // A sender that carries no matrix of its own opens nothing.
    QPushButton stranger;
    // The property points at sixteen valid doubles, yet matrixOf returns null: a "matrix" property
    // alone does not make a button a carrier.
    double outside[16] = {};
    stranger.setProperty("matrix", QVariant::fromValue<void*>(outside));
    EXPECT_EQ(KvLmUINonCOMPropertyGeMatrix3dControl::matrixOf(&stranger), nullptr);
    EXPECT_EQ(KvLmUINonCOMPropertyGeMatrix3dControl::matrixOf(nullptr), nullptr);
    // Connected straight to the slot, so showMatrix runs with the stranger as its sender. The
    // button is declared after the control and destroyed first, which also ends the connection.
    QObject::connect(&stranger, &QPushButton::clicked, control,
                     &KvLmUINonCOMPropertyGeMatrix3dControl::showMatrix);
    m_prompts.dialogCount = 0;
    stranger.click();
    EXPECT_EQ(m_prompts.dialogCount, 0);
    m_prompts.onDialog = nullptr;
}

TEST_F(DialogsTest, AnIdentityMatrixShowsIdentityAndItsButton) {
    KvSmartPtr<KvRxMember> member =
        property(u"Transform", &KvRxValueType::Desc<KvGeMatrix3d>::value(), kGeometry);
    m_accessor->values[member->name()] = KvRxValue(KvGeMatrix3d());
    BuiltControl b = buildControl(member, m_accessor, false);
    auto* control = dynamic_cast<KvLmUINonCOMPropertyGeMatrix3dControl*>(b.control);
    ASSERT_NE(control, nullptr);
    // The label comes in addition to the button and does not replace it: an identity matrix can
    // still be opened.
    ASSERT_NE(control->identityField(), nullptr);
    EXPECT_EQ(control->identityField()->text(), QStringLiteral("Identity"));
    ASSERT_NE(control->editor(), nullptr);
    EXPECT_EQ(control->editor()->text(), QStringLiteral("..."));
}

TEST_F(DialogsTest, ThePointTableListsEveryPoint) {
    BuiltControl b;
    // Made directly, without the factory or accessor; BuiltControl takes ownership of the raw
    // pointer.
    b.control = new KvLmUIPointsArrayControl({KvGePoint3d(1, 2, 3), KvGePoint3d(0.5, -1, 1e7)},
                                             KvString(u"Vertices"), nullptr);
    auto* button = b.control->findChild<QPushButton*>();
    ASSERT_NE(button, nullptr);
    QString title;
    const QStringList cells = openTable(button, title);
    EXPECT_EQ(title, QStringLiteral("Vertices"));
    // The headings are ordinary cells: a row of axis names under an empty corner, then a name and
    // three coordinates per point, so two points give 3 * 4 = 12 cells. 1e7 needs more than six
    // digits and turns to exponent form.
    EXPECT_EQ(cells, (QStringList{"", "X", "Y", "Z", "Point 0", "1", "2", "3", "Point 1", "0.5",
                                  "-1", "1e+07"}));
    EXPECT_EQ(dialogChildren(b.control), 0);
}

} // namespace
