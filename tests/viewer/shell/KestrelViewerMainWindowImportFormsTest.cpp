// The main window's side of the import options forms: the device rectangle, the do-not-show
// marks, stored options without a form, and opens that go through a form to the importer.
#include "ShellTestEnvironment.h"

#include <ViewerBrowserPanels/KvLmUIMHBObjectTreeExplorer.h>
#include <ViewerOptions/KvLmUIImportForms.h>
#include <ViewerShell/KvLmUITabBar.h>
#include <ViewerShell/ViewerTasks.h>
#include <ViewerShellBase/KvLmUIHelpers.h>
#include <ViewerShellBase/KvViewerSettings.h>
#include <ViewerViewport/KvLmUIBaseView.h>

#include <LM_Orrery/LM_Orrery.h>

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFile>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QStackedWidget>

#include <functional>

namespace {
// Opens files through the main window with scripted answers to the import options form, and checks
// what reaches the importer, the settings store and the explorer. Each test first puts the stored
// flag of its format into a known state, because that flag decides whether a form comes up. A test
// that expects a form must install its dialog hook before the open, since the form runs inside
// that call. The choices can then be read from the load task's parameters or from the window's own
// set.
const QString kRoot = QStringLiteral("settings/import_params/");

// Finds a check box by its exact text at any depth of the dialog and returns the first match, or
// null when there is none.
QCheckBox* boxOf(QDialog& d, const char* text) {
    for (QCheckBox* b : d.findChildren<QCheckBox*>())
        if (b->text() == QString::fromUtf8(text))
            return b;
    return nullptr;
}

// Clicks the form's real OK button instead of accepting the dialog directly, so the form's own
// handling of its choices runs. ASSERT_NE needs a void function and leaves only this one when it
// fails.
void pressOk(QDialog& d) {
    auto* form = qobject_cast<KvLmUIImportParameters*>(&d);
    ASSERT_NE(form, nullptr);
    form->buttonBox()->button(QDialogButtonBox::Ok)->click();
}
} // namespace

TEST_F(ShellFixture, DeviceRectangleIsTheViewAreaOnADwgOpen) {
    // Without a stored flag there is no do-not-show mark, so the form comes up.
    openViewerSettings()->removePath(kRoot + "dwg/flag");
    window().resize(900, 700);
    QString title;
    QSize size;
    QStringList shown;
    m_prompts->onDialog = [&](QDialog& d) {
        title = d.windowTitle();
        // Measured while the form is open, so it can be compared with the values that the form
        // shows at that moment.
        size = window().centralStack()->size();
        // "From application" shows the view area's width and height, both positive.
        if (auto* form = qobject_cast<KvLmUIImportParameters*>(&d))
            for (QLineEdit* e : form->deviationGroup()->findChildren<QLineEdit*>())
                shown << e->text();
    };
    m_prompts->dialogAnswers = {QDialog::Accepted};
    ImportParamsSet& p = window().importParams();
    // Four different values, so that an overwritten rectangle would be noticed at the end.
    p.dwf.setDCRect(KvLmDCRect{1, 2, 3, 4});
    // This open ends in an error about the import module, but the form and the rectangles come
    // before that, so they can still be checked.
    window().openFilePath(data("fail-nomodule.dwg"));
    ASSERT_TRUE(waitIdle());
    EXPECT_EQ(title, QStringLiteral("Dwg/Dxf import parameters"));
    // With a height of 0 the check for an upside-down rectangle would prove nothing.
    ASSERT_GT(size.height(), 0);
    // For a view area of 880 by 600, X runs from 0 to 880 and Y from 600 to 0 in each of these six
    // objects.
    for (KvLmBaseImportParams* o : std::initializer_list<KvLmBaseImportParams*>{
             &p.dwg, &p.dgn, &p.prc, &p.bim, &p.nw, &p.datakit}) {
        const KvLmDCRect r = o->getDCRect();
        EXPECT_EQ(r.m_min_x, 0);
        EXPECT_EQ(r.m_max_x, size.width());
        EXPECT_EQ(r.m_min_y, size.height()) << "the toolkit's Y min is the height";
        EXPECT_EQ(r.m_max_y, 0);
    }
    EXPECT_EQ(shown, (QStringList{QString::number(size.width()), QString::number(size.height())}));
    EXPECT_EQ(p.dwf.getDCRect().m_max_y, 4) << "the DWF rectangle is never set";
    ASSERT_EQ(m_prompts->messages.size(), 1u);
    EXPECT_TRUE(m_prompts->messages[0].text.contains(QStringLiteral("The import module")));
}

TEST_F(ShellFixture, StoredOptionsApplyWhenTheFormIsNotShown) {
    // The fixture's STL mark is set; the stored flag switches "Fix normals" off.
    openViewerSettings()->setValueAtPath(kRoot + "stl/flag", 8 | 2);
    openViewerSettings()->setValueAtPath(kRoot + "stl/default_color", qulonglong(0x102030));
    // Selects the options without opening a file, so the stored values can be checked with no
    // import running.
    KvLmBaseImportParams* params = window().selectImportParams(QStringLiteral("STL"), true, true);
    // The result is the window's own object and not a copy, which is why a change made to it
    // further down is still there at the next call.
    ASSERT_EQ(params, &window().importParams().stl);
    EXPECT_EQ(m_prompts->dialogCount, 0) << "no form is shown";
    // The stored flag is 8 | 2 = 10: bit 8 is the mark that skips the form, and bit 2 turns the
    // option off.
    EXPECT_FALSE(window().importParams().stl.getFixNormals());
    EXPECT_EQ(window().importParams().stl.getDefaultColor(), 0x102030u);
    // Once a run: a later change to the object stands.
    window().importParams().stl.setFixNormals(true);
    // If the store were read again here, bit 2 would switch the option back to false.
    window().selectImportParams(QStringLiteral("STL"), true, true);
    EXPECT_TRUE(window().importParams().stl.getFixNormals());
}

TEST_F(ShellFixture, TheFormAndTheStoredOptionsGiveTheSameTreeAndExplorer) {
    // What a file gets: the import's tree switches, the explorer shown and its top rows.
    struct Outcome {
        bool needTree = false;
        bool treeProperties = false;
        bool hierarchyShown = false;
        QStringList topRows;
        // Compares all four fields, so two roads count as equal only if the switches, the explorer
        // and its rows all agree.
        bool operator==(const Outcome& o) const {
            return needTree == o.needTree && treeProperties == o.treeProperties &&
                   hierarchyShown == o.hierarchyShown && topRows == o.topRows;
        }
    };
    struct Family {
        const char* name;
        const char* flagKey;
        // The mark sits in a different bit for each format, 8 for STL and 1 for OBJ.
        int dontShowBit;
        const char* file;
        KvLmBaseImportParams& (*params)(ImportParamsSet&);
    };
    const Family families[] = {
        {"STL", "stl/flag", 8, "pass-tetra.stl",
         [](ImportParamsSet& p) -> KvLmBaseImportParams& { return p.stl; }},
        {"OBJ", "obj/flag", 1, "pass-three-boxes.obj",
         [](ImportParamsSet& p) -> KvLmBaseImportParams& { return p.obj; }},
    };
    enum class Road { kFormAccepted, kMarkSet, kBatchThatMayNotAsk };
    auto open = [&](const Family& f, Road road) {
        // Stored options are applied once per window, so each road needs a new one; otherwise the
        // first road's values would carry over.
        m_window.reset();
        const QString key = kRoot + QLatin1String(f.flagKey);
        // The same stored choices on every road; only the mark differs.
        openViewerSettings()->setValueAtPath(key, road == Road::kFormAccepted ? 0 : f.dontShowBit);
        m_prompts->dialogCount = 0;
        // Installed on every road, even where no form is expected, so an unwanted form gets
        // answered and then shows up in the count.
        m_prompts->onDialog = [](QDialog& d) { pressOk(d); };
        m_prompts->dialogAnswers = {QDialog::Accepted};
        if (road == Road::kBatchThatMayNotAsk) {
            FileOpenRequest request;
            request.filePath = data(f.file);
            request.mayAskImportOptions = false;
            request.interactiveImport = false;
            window().openFile(request);
        } else {
            window().openFilePath(data(f.file));
        }
        EXPECT_EQ(m_prompts->dialogCount, road == Road::kFormAccepted ? 1 : 0);
        Outcome o;
        // A failed open returns the default outcome, with no tree and no rows, which cannot equal
        // the reference checked below.
        if (!waitIdle() || !window().activeView())
            return o;
        QCoreApplication::processEvents();
        const KvLmBaseImportParams& p = f.params(window().importParams());
        o.needTree = p.getNeedMHBTree();
        o.treeProperties = p.getNeedCollectPropertiesInMHB();
        KvLmUIBaseObjectExplorer* shown = window().shownExplorer();
        // Both sides are compared as base class pointers; with no explorer shown the result is
        // false.
        o.hierarchyShown =
            shown && shown == static_cast<KvLmUIBaseObjectExplorer*>(window().hierarchyExplorer());
        for (int i = 0; shown && i < shown->topLevelItemCount(); ++i)
            o.topRows << shown->topLevelItem(i)->text(0);
        return o;
    };
    for (const Family& f : families) {
        SCOPED_TRACE(f.name);
        // The accepted form serves as the reference, and its own values are checked first so that
        // the comparisons below cannot pass on two empty outcomes.
        const Outcome withForm = open(f, Road::kFormAccepted);
        EXPECT_TRUE(withForm.needTree);
        EXPECT_TRUE(withForm.treeProperties);
        EXPECT_TRUE(withForm.hierarchyShown) << "mode 0 shows an STL's or OBJ's hierarchy tree";
        EXPECT_FALSE(withForm.topRows.isEmpty());
        EXPECT_TRUE(open(f, Road::kMarkSet) == withForm) << "the \"Don't show\" mark set";
        EXPECT_TRUE(open(f, Road::kBatchThatMayNotAsk) == withForm) << "a batch that may not ask";
    }
    EXPECT_TRUE(noMessages());
}

TEST_F(ShellFixture, StlFormChoiceReachesTheImporterAndTheStore) {
    openViewerSettings()->removePath(kRoot + "stl/flag");
    m_prompts->onDialog = [&](QDialog& d) {
        QCheckBox* fix = boxOf(d, "Fix normals");
        // A failed ASSERT leaves only this lambda, not the test.
        ASSERT_NE(fix, nullptr);
        EXPECT_TRUE(fix->isChecked());
        fix->setChecked(false);
        boxOf(d, "Don't show this dialog again")->setChecked(true);
        pressOk(d);
    };
    m_prompts->dialogAnswers = {QDialog::Accepted};
    window().openFilePath(data("pass-tetra.stl"));
    // The task exists as soon as the open returns, and its parameters are read before waitIdle,
    // while it is still the window's current task.
    ASSERT_NE(window().loadTask(), nullptr);
    const auto& running = static_cast<const KvLmStlImportParams&>(window().loadTask()->params());
    EXPECT_FALSE(running.getFixNormals());
    ASSERT_TRUE(waitIdle());
    // Bit 2 records that Fix normals was switched off and bit 8 the mark, together 10.
    EXPECT_EQ(openViewerSettings()->valueAtPath(kRoot + "stl/flag").toUInt(), 2u | 8u);
    EXPECT_EQ(window().fileTabs()->count(), 1);
    // The mark now skips the form.
    m_prompts->onDialog = nullptr;
    // The count is compared with its earlier value because the first open has already shown one
    // form.
    const int shown = m_prompts->dialogCount;
    window().openFilePath(data("pass-tetra.stl"));
    ASSERT_TRUE(waitIdle());
    EXPECT_EQ(m_prompts->dialogCount, shown);
}

TEST_F(ShellFixture, XyzFormLoadsTheCloudWithItsChoices) {
    openViewerSettings()->removePath(kRoot + "upc/flag");
    const QString path = m_tmp.path() + QStringLiteral("/scan.xyz");
    {
        // The inner scope closes the file so that the form and the importer read all of its text.
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("X;Y;Z;RED;GREEN;BLUE\n"
                "1.5;2.5;3.5;255;0;0\n"
                "11.5;12.5;13.5;0;255;0\n"
                "21.5;22.5;23.5;0;0;255\n");
    }
    QString title;
    m_prompts->onDialog = [&](QDialog& d) {
        // Skips the header line, which holds column names and no numbers.
        d.findChild<QSpinBox*>()->setValue(1);
        title = d.windowTitle();
        pressOk(d);
    };
    m_prompts->dialogAnswers = {QDialog::Accepted};
    window().openFilePath(path);
    ASSERT_NE(window().loadTask(), nullptr);
    const auto& running =
        static_cast<const KvLmPointCloudImportParams&>(window().loadTask()->params());
    // The hook set only the lines to skip, so the separator and the columns are the form's own: 0
    // to 2 for X, Y, Z and 3 to 5 for the colours.
    EXPECT_EQ(toQString(running.getSeparator()), QStringLiteral(";"));
    EXPECT_EQ(running.getSkipLinesCount(), 1u);
    EXPECT_EQ(running.getXYZIndexes(), (KvArray<int32_t>{0, 1, 2}));
    EXPECT_EQ(running.getRGBIndexes(), (KvArray<int32_t>{3, 4, 5}));
    // Only the beginning is compared, because the number that follows is an estimate.
    EXPECT_TRUE(title.startsWith(QStringLiteral("XYZ import parameters (approx. number of "
                                                "points = ")));
    ASSERT_TRUE(waitIdle());
    ASSERT_TRUE(noMessages());
    KvLmUIBaseView* view = window().activeView();
    ASSERT_NE(view, nullptr);
    KvLmDatabasePtr db = view->databaseId().openObject(0);
    ASSERT_TRUE(db);
    KvLmModelIterator models = db->getModelsIterator();
    ASSERT_FALSE(models.done());
    KvLmEntityIterator e = models.current().openObject()->getEntitiesIterator();
    ASSERT_FALSE(e.done());
    KvLmGeometryIterator g = e.current().openObject()->getGeometriesIterator();
    ASSERT_FALSE(g.done());
    KvLmPointCloudDataPtr cloud(KvSmartPtr<KvLmPointCloudData>(g.current().openObject().get()));
    ASSERT_TRUE(cloud);
    // Four lines less the skipped header leave three points.
    ASSERT_EQ(cloud->numPoints(), 3);
    EXPECT_EQ(cloud->getPoints(0, 1).at(0), KvGePoint3d(1.5, 2.5, 3.5));
    // The arguments are the first index and the count, so (2, 1) gives the third point alone.
    EXPECT_EQ(cloud->getPoints(2, 1).at(0), KvGePoint3d(21.5, 22.5, 23.5));
    // Red is in the lowest byte: 255;0;0 becomes 0x0000FF and 0;0;255 becomes 0xFF0000.
    EXPECT_EQ(cloud->getColors(0, 3), (std::vector<uint32_t>{0x0000FF, 0x00FF00, 0xFF0000}));
}

// The hierarchy tree's fill may ask for a file's scene explorer; by the time that request runs
// from the event loop the file may be closed or another shown: the request is then over, and
// the explorer keeps showing the file that is shown.
TEST_F(ShellFixture, AStaleRequestForAFilesSceneExplorerChangesNothing) {
    openViewerSettings()->setValueAtPath(kRoot + QLatin1String("stl/flag"), 8);
    KvLmUIBaseView* scene = openAndWait(writeScene(QStringLiteral("other.lsf")));
    ASSERT_NE(scene, nullptr);
    const KvLmDatabaseId other = scene->databaseId();
    // Opened second, so the STL is the file shown while the scene stays open in the other tab.
    KvLmUIBaseView* stl = openAndWait(data("pass-tetra.stl"));
    ASSERT_NE(stl, nullptr);
    QCoreApplication::processEvents();
    KvLmUIBaseObjectExplorer* shown = window().shownExplorer();
    ASSERT_EQ(shown, static_cast<KvLmUIBaseObjectExplorer*>(window().hierarchyExplorer()));
    struct Case {
        const char* name;
        // Returns the id to ask for, or a null id when the function has already made the request
        // itself.
        std::function<KvLmDatabaseId()> request; // the file asked for, after what happened
    };
    // The order matters: the second case closes the STL, after which the scene is the file shown.
    const Case cases[] = {
        {"another file is shown", [&] { return other; }},
        {"the file is closed",
         [&] {
             const KvLmDatabaseId id = window().activeView()->databaseId();
             // Asked while the file is still open and closed right after, so the request is
             // already out of date when the event loop gets to it.
             window().openOrreryObjectExplorerSl(id);
             window().fileTabs()->tabCloseRequested(window().fileTabs()->currentIndex());
             return KvLmDatabaseId();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const KvLmDatabaseId asked = c.request();
        if (!asked.isNull())
            window().openOrreryObjectExplorerSl(asked);
        // Two passes, so that work queued by the request during the first one is handled as well.
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        KvLmUIBaseView* active = window().activeView();
        ASSERT_NE(active, nullptr);
        KvLmUIBaseObjectExplorer* now = window().shownExplorer();
        ASSERT_NE(now, nullptr);
        // The explorer shows the tree of the file that is shown.
        EXPECT_EQ(now->view(), active);
        EXPECT_GT(now->topLevelItemCount(), 0);
        EXPECT_TRUE(noMessages());
        // The pointer is only compared, not followed, because the second case has closed the view
        // it belonged to.
        if (active == stl)
            EXPECT_EQ(now, shown) << "the STL keeps its hierarchy tree";
    }
}
