// The shell page's "Face fill pattern" button: the pattern dialog and its line dialog edit the
// panel's copy, which reaches the shell only when the pattern dialog is accepted.
#include "EntityPagesFixture.h"

#include <QDialog>
#include <QLineEdit>
#include <QPushButton>

#include <map>

namespace {

class FaceFillPatternTest : public EntityPagesFixture {
protected:
    void SetUp() override {
        EntityPagesFixture::SetUp();
        editable();
        KvLmHatchPatternLineDef first;
        first.setLineAngle(45);
        first.setBasePoint(KvGePoint2d(1, 2));
        first.setPatternOffset(KvGeVector2d(0, 0.5));
        first.setDashes({0.5, -0.25, 1.0 / 3.0});
        KvLmHatchPatternLineDef second;
        second.setLineAngle(0.1234567891);
        m_pattern.setDeviation(0.1234567891);
        m_pattern.setPatternLines({first, second});
        m_fullShell.openAsShell()->setFillPattern(m_pattern);
        // Each dialog runs the handler of its title, then gets that title's answer (a dialog
        // opened inside another answers first, as the prompt layer pops answers in order).
        m_prompts.onDialog = [this](QDialog& d) {
            const QString title = d.windowTitle();
            m_shown << title;
            EXPECT_EQ(d.minimumSize(), QSize(260, 260));
            QTreeWidget* t = d.findChild<QTreeWidget*>();
            ASSERT_NE(t, nullptr);
            m_captions[title].clear();
            for (int i = 0; i < t->topLevelItemCount(); ++i)
                m_captions[title] << t->topLevelItem(i)->text(0);
            if (m_edits.count(title))
                m_edits[title](*t);
            m_prompts.dialogAnswers.push_front(m_answers.count(title) ? m_answers[title]
                                                                      : int(QDialog::Rejected));
        };
    }
    KvLmHatchPatternDef shellPattern() const {
        KvLmHatchPatternDef p;
        m_fullShell.openAsShell()->getFillPattern(p);
        return p;
    }
    const KvLmHatchPatternDef& panelPattern() const { return m_panel->itemLists().faceFillPattern; }
    /// Opens the line dialog of pattern line `row - 1` from the pattern dialog's tree.
    static void openLine(QTreeWidget& t, int row) {
        auto* b = qobject_cast<QPushButton*>(t.itemWidget(t.topLevelItem(row), 1));
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->objectName(), "TreeQPushBtn");
        EXPECT_FALSE(t.topLevelItem(row)->isExpanded());
        b->click();
    }
    /// The apply button of a line dialog's 2D row (under its X:, Y: rows).
    static KvLmQPushButton* pointApply(QTreeWidget& t, int row) {
        QTreeWidgetItem* item = t.topLevelItem(row);
        for (int i = 0; i < item->childCount(); ++i)
            if (QWidget* w = t.itemWidget(item->child(i), 1))
                if (auto* b = w->findChild<KvLmQPushButton*>())
                    return b;
        return nullptr;
    }
    static void applyXY(QTreeWidget& t, int row, const QString& x, const QString& y) {
        KvLmQPushButton* b = pointApply(t, row);
        ASSERT_NE(b, nullptr);
        qobject_cast<QLineEdit*>(b->widget(0))->setText(x);
        qobject_cast<QLineEdit*>(b->widget(1))->setText(y);
        b->click();
    }
    void press() { widget<QPushButton>("Face fill pattern")->click(); }

    KvLmHatchPatternDef m_pattern;
    QStringList m_shown;
    std::map<QString, QStringList> m_captions;
    std::map<QString, std::function<void(QTreeWidget&)>> m_edits;
    std::map<QString, int> m_answers;
};

TEST_F(FaceFillPatternTest, LineEditsReachTheShellWhenThePatternIsAccepted) {
    showGeometry(m_fullShell);
    resetSignals();
    m_edits["Face Fill Pattern"] = [&](QTreeWidget& t) {
        EXPECT_EQ(rowText(t, 0), "0.123457");
        openLine(t, 1);
    };
    m_edits["Face Fill Pattern Line"] = [&](QTreeWidget& t) {
        EXPECT_EQ(rowText(t, 0), "45");
        EXPECT_EQ(rowText(t, 5), "0.333333");
        EXPECT_EQ(t.topLevelItem(1)->childCount(), 3); // X:, Y: and the apply row
        // Dash 1 to 2; the angle untouched and a base point that is not a number: nothing.
        applyText(t, 4, "2");
        rowWidget<KvLmQPushButton>(t, 0)->click();
        applyXY(t, 1, "x", "7");
        EXPECT_EQ(qobject_cast<QLineEdit*>(pointApply(t, 1)->widget(1))->text(), "2");
        applyXY(t, 2, "3", "4");
        // Only the panel's copy has changed so far.
        EXPECT_EQ(KvLmWriteCounters::total(), 0);
    };
    m_answers["Face Fill Pattern"] = QDialog::Accepted;
    press();
    EXPECT_EQ(m_shown, (QStringList{"Face Fill Pattern", "Face Fill Pattern Line"}));
    EXPECT_EQ(m_captions["Face Fill Pattern"],
              (QStringList{"Deviation", "PatternLine_0", "PatternLine_1"}));
    EXPECT_EQ(m_captions["Face Fill Pattern Line"],
              (QStringList{"Angle", "Base Point", "Pattern Offset", "Dash_0", "Dash_1", "Dash_2"}));
    EXPECT_EQ(writes(m_fullShell, "setFillPattern"), 1);
    EXPECT_EQ(m_updates->count(), 1);
    const KvLmHatchPatternDef p = shellPattern();
    EXPECT_EQ(p.deviation(), 0.1234567891);
    ASSERT_EQ(p.patternLines().size(), 2u);
    const KvLmHatchPatternLineDef& l = p.patternLines()[0];
    EXPECT_EQ(l.lineAngle(), 45);
    EXPECT_EQ(l.basePoint(), KvGePoint2d(1, 2));
    EXPECT_EQ(l.patternOffset(), KvGeVector2d(3, 4));
    EXPECT_EQ(l.dashes(), (std::vector<double>{0.5, 2, 1.0 / 3.0}));
    EXPECT_EQ(p.patternLines()[1].lineAngle(), 0.1234567891);
}

TEST_F(FaceFillPatternTest, DeviationRowsAndRejectedDialogs) {
    showGeometry(m_fullShell);
    resetSignals();
    // Rejected after a deviation and an angle edit: the shell keeps its pattern, the panel's
    // copy the edits until the next press reads the shell again.
    m_edits["Face Fill Pattern"] = [&](QTreeWidget& t) {
        applyText(t, 0, "0.75");
        openLine(t, 2);
    };
    m_edits["Face Fill Pattern Line"] = [&](QTreeWidget& t) {
        EXPECT_EQ(rowText(t, 0), "0.123457");
        EXPECT_EQ(t.topLevelItemCount(), 3); // no dashes
        applyText(t, 0, "90");
    };
    press();
    EXPECT_EQ(KvLmWriteCounters::total(), 0);
    EXPECT_EQ(m_updates->count(), 0);
    EXPECT_EQ(panelPattern().deviation(), 0.75);
    EXPECT_EQ(panelPattern().patternLines()[1].lineAngle(), 90);
    EXPECT_EQ(shellPattern().deviation(), 0.1234567891);
    // Accepted: a deviation that is not a number records nothing and shows its text again; the
    // shown text typed back keeps the value as loaded; the pattern is written although unchanged.
    m_edits.clear();
    m_edits["Face Fill Pattern"] = [&](QTreeWidget& t) {
        EXPECT_EQ(rowText(t, 0), "0.123457");
        applyText(t, 0, "abc");
        EXPECT_EQ(rowText(t, 0), "0.123457");
        applyText(t, 0, "1");
        applyText(t, 0, "0.123457");
        EXPECT_EQ(panelPattern().deviation(), 0.1234567891);
    };
    m_answers["Face Fill Pattern"] = QDialog::Accepted;
    press();
    EXPECT_EQ(writes(m_fullShell, "setFillPattern"), 1);
    EXPECT_EQ(m_updates->count(), 1);
    EXPECT_EQ(shellPattern().deviation(), 0.1234567891);
    EXPECT_EQ(shellPattern().patternLines()[1].lineAngle(), 0.1234567891);
    // A shell without a pattern shows none (not the copy of the shell shown before).
    showGeometry(m_bareShell);
    m_edits.clear();
    m_answers.clear();
    press();
    EXPECT_EQ(m_captions["Face Fill Pattern"], (QStringList{"Deviation"}));
}

TEST_F(FaceFillPatternTest, ReadOnlyPanelAndBadIndicesWriteNothing) {
    // Read only: the value rows keep their apply buttons over read-only edits; applying them and
    // accepting writes nothing.
    m_panel->setReadOnlyForTest(true);
    showGeometry(m_fullShell);
    resetSignals();
    const auto applyAllReadOnly = [](QTreeWidget& t) {
        for (QLineEdit* e : t.findChildren<QLineEdit*>())
            EXPECT_TRUE(e->isReadOnly());
        for (KvLmQPushButton* b : t.findChildren<KvLmQPushButton*>())
            b->click();
    };
    m_edits["Face Fill Pattern"] = [&](QTreeWidget& t) {
        EXPECT_NE(rowWidget<KvLmQPushButton>(t, 0), nullptr);
        EXPECT_EQ(rowText(t, 0), "0.123457");
        applyAllReadOnly(t);
        openLine(t, 1);
    };
    m_edits["Face Fill Pattern Line"] = [&](QTreeWidget& t) {
        EXPECT_FALSE(t.findChildren<KvLmQPushButton*>().isEmpty());
        EXPECT_EQ(rowText(t, 3), "0.5");
        applyAllReadOnly(t);
    };
    m_answers["Face Fill Pattern"] = QDialog::Accepted;
    press();
    EXPECT_EQ(m_shown.size(), 2);
    EXPECT_EQ(KvLmWriteCounters::total(), 0);
    EXPECT_EQ(m_updates->count(), 0);
    // Editable, with indices the pattern does not have: a line or a dash past the end is
    // refused with a message, an owner line past the end is ignored; nothing changes.
    editable();
    showGeometry(m_fullShell);
    m_prompts.messages.clear();
    m_edits["Face Fill Pattern"] = [&](QTreeWidget& t) {
        auto* b = qobject_cast<QPushButton*>(t.itemWidget(t.topLevelItem(2), 1));
        b->setProperty("index", 9);
        b->click();
        openLine(t, 1);
    };
    m_edits["Face Fill Pattern Line"] = [&](QTreeWidget& t) {
        KvLmQPushButton* dash = rowWidget<KvLmQPushButton>(t, 3);
        dash->setProperty("index", 3);
        applyText(t, 3, "8");
        dash->setProperty("index", 0);
        dash->setProperty("ownerIndex", 5);
        applyText(t, 3, "9");
    };
    m_answers["Face Fill Pattern"] = QDialog::Rejected;
    press();
    EXPECT_EQ(m_prompts.messages.size(), 2u);
    EXPECT_EQ(panelPattern().patternLines()[0].dashes(), m_pattern.patternLines()[0].dashes());
    EXPECT_EQ(KvLmWriteCounters::total(), 0);
}

} // namespace
