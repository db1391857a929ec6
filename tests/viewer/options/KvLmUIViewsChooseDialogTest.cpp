// The views chooser: the tree built from backslash-separated names, Ok and Cancel.
#include "ImportFormsFixture.h"

#include <ViewerOptions/KvLmUIViewsChooseDialog.h>
#include <ViewerShellBase/KvLmUIHelpers.h>

#include <QTreeWidget>

namespace {

// Names are turned into a feedback object, a dialog is opened on it, and the tests read back the
// tree, the dialog result and the flags of the items. The feedback object is shared state: Ok
// writes the check boxes into its items, so each test holds it in a local declared before the
// dialog, which makes it outlive the dialog. Warnings are counted through the fixture's m_prompts.
KvLmFilerFeedbackForChooseObject feedbackOf(const QStringList& names, bool active = false) {
    KvLmFilerFeedbackForChooseObject f(u"Views");
    for (const QString& n : names)
        f.getFilerFeedbackItemForChooseArrayPtr()->push_back(
            KvLmFilerFeedbackItemForChoose(toKvString(n), active));
    return f;
}

// The tree as text: one "indent+label" line per node, depth first.
QStringList shape(QTreeWidget* tree) {
    QStringList out;
    // The lambda calls itself, so it needs a named std::function captured by reference; auto could
    // not be used inside its own initialiser.
    std::function<void(QTreeWidgetItem*, int)> walk = [&](QTreeWidgetItem* item, int depth) {
        out << QString(depth, QLatin1Char('.')) + item->text(0);
        for (int i = 0; i < item->childCount(); ++i)
            walk(item->child(i), depth + 1);
    };
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        walk(tree->topLevelItem(i), 0);
    return out;
}

} // namespace

TEST_F(ImportFormsTest, ChooserTreeShapes) {
    struct Case {
        QStringList names;
        QStringList tree;
    };
    // Leaves show in angle brackets, groups without. A group is shared only under the same parent:
    // "Site\A" and "Level\Site\East" give two separate Site nodes. An empty name, or one ending in
    // a backslash, still yields a leaf, "<>".
    const Case cases[] = {
        {{"Plans\\First", "Plans\\Second"}, {"Plans", ".<First>", ".<Second>"}},
        {{"Site\\Level\\North", "Site\\Level\\South"},
         {"Site", ".Level", "..<North>", "..<South>"}},
        {{"Site\\A", "Level\\Site\\East"}, {"Site", ".<A>", "Level", ".Site", "..<East>"}},
        {{"Plain", "", "Group\\"}, {"<Plain>", "<>", "Group", ".<>"}},
        {{}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.names.join('|').toStdString());
        KvLmFilerFeedbackForChooseObject f = feedbackOf(c.names);
        KvLmUIViewsChooseDialog dialog(f, nullptr);
        EXPECT_EQ(shape(dialog.tree()), c.tree);
        EXPECT_EQ(dialog.checkBoxes().size(), c.names.size());
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Views"));
    }
}

TEST_F(ImportFormsTest, ChooserOkNeedsOneCheckedView) {
    KvLmFilerFeedbackForChooseObject f = feedbackOf({"A", "B\\C"}, true);
    KvLmUIViewsChooseDialog dialog(f, nullptr);
    for (QCheckBox* b : dialog.checkBoxes())
        b->setChecked(false);
    dialog.okButton()->click();
    ASSERT_EQ(m_prompts.messages.size(), 1u);
    EXPECT_EQ(m_prompts.messages[0].title, QStringLiteral("Empty choise"));
    EXPECT_EQ(m_prompts.messages[0].text,
              QStringLiteral("It is need to choose at least one view.\nPlease choose view(s) "
                             "which should be imported."));
    // 0 is also QDialog::Rejected, so this shows that Ok did not accept, not that the dialog was
    // cancelled.
    EXPECT_EQ(dialog.result(), 0);
    for (const auto& item : f.items())
        EXPECT_FALSE(item.isActive()) << "the cleared flags stay written";
    // Box 1 belongs to the second name, "B\C", and item 1 must receive its flag: boxes follow the
    // order of the items, with group nodes not counted.
    dialog.checkBoxes()[1]->setChecked(true);
    dialog.okButton()->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_FALSE(f.items()[0].isActive());
    EXPECT_TRUE(f.items()[1].isActive());
}

TEST_F(ImportFormsTest, ChooserWithoutItemsAlwaysWarns) {
    KvLmFilerFeedbackForChooseObject f = feedbackOf({});
    KvLmUIViewsChooseDialog dialog(f, nullptr);
    dialog.okButton()->click();
    dialog.okButton()->click();
    EXPECT_EQ(m_prompts.messages.size(), 2u);
    dialog.show();
    dialog.cancelButton()->click();
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
}
