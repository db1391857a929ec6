// The highlight styles chooser: the database's styles, the given one chosen, OK and Cancel.
#include "../support/ViewerTestApp.h"

#include <ViewerDialogs/KvLmUIHighlightStylesDlg.h>

#include <LM_Orrery/KvLmDatabase.h>
#include <LM_Orrery/KvLmFactory.h>

#include <gtest/gtest.h>

#include <QDialogButtonBox>
#include <QListWidget>
#include <QPushButton>

// Builds a throwaway database with one style of its own and opens the dialog twice: once on that
// database with the new style preselected, and once on a null database id. The expected row count
// comes from walking the database's own iterator, so styles that a new database already holds are
// counted too. The dialogs are driven through their list and button box without being shown or run
// modally.
TEST(HighlightStylesDlg, ChoosesAmongTheDatabaseStyles) {
    kvLmInitialize();
    const KvLmDatabaseId dbId = kvLmGetFactory().createDatabase();
    {
        // The block ends the life of the open pointer and both dialogs before the database is
        // removed and the toolkit shut down.
        KvLmDatabasePtr db = dbId.openObject(1);
        const KvLmHighlightStyleId mine = db->createHighlightStyle(u"Mine", KvLmHighlightStyleId());
        int styles = 0;
        for (KvLmHighlightStyleIterator it = db->getHighlightStylesIterator(); !it.done();
             it.step())
            ++styles;
        KvLmUIHighlightStylesDlg dialog(dbId, mine, nullptr);
        EXPECT_EQ(dialog.list()->count(), styles);
        EXPECT_EQ(dialog.list()->currentItem()->text(), QStringLiteral("Mine"));
        EXPECT_EQ(dialog.chosenStyle(), mine);
        dialog.list()->setCurrentRow(0);
        // Moving to another row must change the answer, so chosenStyle() follows the list and not
        // the id given at construction.
        EXPECT_NE(dialog.chosenStyle(), mine);
        auto* buttons = dialog.findChild<QDialogButtonBox*>();
        buttons->button(QDialogButtonBox::Cancel)->click();
        EXPECT_EQ(dialog.result(), QDialog::Rejected);
        // Clicking OK after Cancel on the same dialog simply overwrites the result.
        buttons->button(QDialogButtonBox::Ok)->click();
        EXPECT_EQ(dialog.result(), QDialog::Accepted);

        KvLmUIHighlightStylesDlg none(KvLmDatabaseId(), mine, nullptr);
        EXPECT_EQ(none.list()->count(), 0);
        EXPECT_TRUE(none.chosenStyle().isNull()) << "no database: nothing to choose";
    }
    kvLmGetFactory().removeDatabase(dbId);
    kvLmUninitialize();
}
