// The settings store's table: every key the viewer reads and writes is a row of it, with the
// row's form and first-start default, and a store file written in the earlier form reads the
// same values.
#include "ShellTestEnvironment.h"

#include <ViewerCollisionPanel/KvLmUICollisionDetectionResults.h>
#include <ViewerDialogs/KvLmUIExportParameters.h>
#include <ViewerOptions/ImportParamsSet.h>
#include <ViewerOptions/KvLmUICommonParamsDlg.h>
#include <ViewerOptions/KvLmUIImportForms.h>
#include <ViewerOptions/KvLmUISettingsRecords.h>
#include <ViewerShell/KvLmUISliderMenu.h>
#include <ViewerShellBase/KvViewerSettings.h>
#include <ViewerViewport/CuttingPlaneFillParams.h>
#include <ViewerViewport/HighlightStyleParams.h>
#include <ViewerViewport/KvLmUIBaseView.h>
#include <ViewerViewport/KvLmUICuttingPlaneParamsDlg.h>
#include <ViewerViewport/KvLmUIMeasurementDragger.h>
#include <ViewerViewport/KvLmUISnapOptionsDialog.h>

#include <LM_Orrery/KvLmPdfExporter.h>

#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QSettings>

#include <algorithm>
#include <tuple>

namespace {

// The viewer's settings code is run against the table of known keys, in one direction by a whole
// session of reading and writing and in the other by store files written by hand. Paths or forms
// that do not match the table are gathered in a fault list outside the fixture, so a test clears
// it before the part it wants to judge and expects it empty afterwards. The hand-written files are
// read both through the store and through the readers that fill the parameter records, which ties
// a row of the table to the value the viewer ends up using.
class SettingsTableTest : public ShellFixture {
protected:
    /// What the viewer reads and writes of its settings on a first start and a session: the
    /// main window with a file open, every settings record, import form and settings dialog
    /// read and written back, the window closed.
    void runSession() {
        KvLmUIBaseView* view = openAndWait(data("pass-three-boxes.obj"));
        // ASSERT_NE leaves runSession only, not the test that called it; the caller then goes on
        // to its own checks.
        ASSERT_NE(view, nullptr);
        // The empty string stands for the settings shared by all formats, the two names for
        // settings kept per format. The third argument of readGeneralSettings is true just for the
        // named formats.
        for (const QString& fmt : {QString(), QStringLiteral("Dwg"), QStringLiteral("IFC")}) {
            GeneralParams g;
            initGeneralParams(g);
            readGeneralSettings(g, fmt, !fmt.isEmpty());
            writeGeneralSettings(g, fmt);
            PerformanceParams p;
            initPerformanceParams(p);
            readPerformanceSettings(p, fmt);
            writePerformanceSettings(p, fmt);
        }
        AppearanceParams a;
        readAppearanceSettings(a);
        writeAppearanceSettings(a);
        GridParams r;
        // Grid parameters are set up by initGridParams and released by destroyGridParams, and the
        // tests here keep the two paired.
        initGridParams(r);
        readGridSettings(r);
        writeGridSettings(r);
        destroyGridParams(r);
        ImportParamsSet forms;
        {
            // The dialog lives in a block of its own, so it is destroyed before the single forms
            // below work on the same parameter set. Clicking Ok takes the path a user's click
            // would take.
            KvLmUIImportOptionsDialog dialog(forms, true, nullptr);
            dialog.buttons()->button(QDialogButtonBox::Ok)->click();
        }
        // Each form is built as a temporary and applied at once, without being shown. That is
        // enough to have its settings read and written back.
        KvLmUIStlImportParameters(forms.stl, true, false, nullptr).applyParams();
        KvLmUIObjImportParameters(forms.obj, true, false, nullptr).applyParams();
        KvLmUIDwgImportParameters(forms.dwg, true, nullptr).applyParams();
        KvLmUIDwfImportParameters(forms.dwf, true, nullptr).applyParams();
        KvLmUIDgnImportParameters(forms.dgn, true, nullptr).applyParams();
        KvLmUIBimImportParameters(forms.bim, true, nullptr).applyParams();
        KvLmUINwImportParameters(forms.nw, true, nullptr).applyParams();
        KvLmUIPrcImportParameters(forms.prc, false, nullptr).applyParams();
        KvLmUIDatakitImportParameters(forms.datakit, true, false, nullptr).applyParams();
        KvLmUIIfcImportParameters(forms.ifc, true, false, nullptr).applyParams();
        KvLmUIRcsImportParameters(forms.rcs, false, nullptr).applyParams();
        KvLmUIPointCloudImportParameters(forms.pointCloud, false, false, nullptr).applyParams();
        {
            KvLmUICommonParamsDlg dialog(view->performanceParams(), view->gridParams(),
                                         view->appearanceParams(), view->generalParams(), nullptr,
                                         nullptr, nullptr);
            // Accepting the dialog directly stands in for the user's Ok, so its pages are stored
            // without an event loop.
            dialog.accept();
        }
        {
            KvLmPdfExportParams pdf;
            KvLmUIPdfExportParameters dialog(view->databaseId(), &pdf, nullptr);
            dialog.applyParams();
        }
        {
            KvLmUICollisionDetectionResults collisions(view, nullptr);
            // Slots are called by name at run time, so renaming one still compiles; the strings
            // have to be kept in step with the class.
            QMetaObject::invokeMethod(&collisions, "collisionLevelChanged", Q_ARG(int, 0));
            QMetaObject::invokeMethod(&collisions, "closeCollisionResultsSl");
        }
        {
            SnapOptions snap;
            KvLmUISnap::loadSnapOptions(snap);
            KvLmUISnapOptionsDialog(nullptr).onOkSl();
        }
        {
            CuttingPlaneFillParams fill;
            readCuttingPlaneFillParams(fill);
            // Each value is changed from what was just read, so that a setter which skips equal
            // values would still have something to store. The exclusive or with 1 flips the lowest
            // bit of a colour, turning 255 into 254, for example.
            fill.setFillingEnabled(!fill.fillingEnabled());
            fill.setFillingColor(fill.fillingColor() ^ 1u);
            fill.setFillingPatternEnabled(!fill.fillingPatternEnabled());
            fill.setFillingPatternStyle(fill.fillingPatternStyle() + 1);
            fill.setFillingPatternColor(fill.fillingPatternColor() ^ 1u);
            KvLmUICuttingPlaneParamsDlg dialog(view, nullptr);
        }
        // Written back exactly as read, which uses the rotation rows in both directions.
        writeRotationSettings(readRotationSettings());
        view->startCollideDragger();
        int planes = 0;
        view->addCuttingPlane(KvGeVector3d(0, 0, 1), &planes);
        view->saveAs(); // the Save As and Open dialogs are answered with no name
        QMetaObject::invokeMethod(&window(), "onOpenMenuClick");
        // Comes last, so that whatever the window stores while closing belongs to the session as
        // well.
        window().close();
    }
};

// Checked both ways: what the session wrote must have a row, and each row must have been used
// unless it belongs to the listed exceptions.
TEST_F(SettingsTableTest, TheViewerReadsAndWritesOnlyTheKeysOfTheTable) {
    // The list may hold faults from earlier work in the same process, so it is emptied before the
    // session starts.
    kvClearViewerSettingsFaults();
    runSession();
    // No path outside the table, no write in another form, no first-start read with another
    // default than its row's.
    EXPECT_EQ(kvViewerSettingsFaults(), QStringList());
    const QStringList written = openViewerSettings()->allKeys();
    EXPECT_FALSE(written.isEmpty());
    // Every row is the viewer's: the session uses all but those written only when the user
    // changes them (a form's other options, the collision options, a "don't show" mark) and
    // those of the collide tool on a selection and of the section fill's question.
    const std::vector<const KvSettingKey*> used = kvViewerSettingsUsedRows();
    // The row has to be taken by reference: it is looked up by address below, and a copy in the
    // loop variable would match nothing.
    for (const KvSettingKey& row : kvViewerSettingKeys()) {
        const QString path = QString::fromLatin1(row.group) + '/' + QString::fromLatin1(row.key);
        // Being on this list excuses a row from having been used but does not forbid it. The key
        // "other" is matched in whatever group it appears, the rest by full path or by the start
        // of the path.
        const bool onChange = QLatin1String(row.key) == QLatin1String("other") ||
                              path.startsWith(QLatin1String("settings/collision_dlg/")) ||
                              path == QLatin1String("settings/import_params/ifc/flag") ||
                              path == QLatin1String("settings/import_params/nw/dontshow") ||
                              path.startsWith(QLatin1String("settings/selection_opt/collide")) ||
                              path == QLatin1String("settings/donshowdlgs/CuttingPlaneFill");
        EXPECT_TRUE(onChange || std::find(used.begin(), used.end(), &row) != used.end())
            << path.toStdString();
    }
    // The opposite direction: a path found in the store file must lead back to a row.
    for (const QString& path : written)
        EXPECT_NE(kvViewerSettingOf(path), nullptr) << path.toStdString();
}

TEST_F(SettingsTableTest, RowsAreDistinctAndTheirDefaultsHaveTheirForm) {
    const std::span<const KvSettingKey> rows = kvViewerSettingKeys();
    for (size_t i = 0; i < rows.size(); ++i) {
        // Keys of the top level have an empty group and get no slash, so they read as
        // "default_save_dir" and not "/default_save_dir".
        const QString path =
            (*rows[i].group ? QString::fromLatin1(rows[i].group) + "/" : QString()) +
            QString::fromLatin1(rows[i].key);
        SCOPED_TRACE(path.toStdString());
        // Each row is compared with those before it, which covers each pair once. Two rows clash
        // only if group and key are both equal; the same key in two groups is allowed.
        for (size_t j = 0; j < i; ++j)
            EXPECT_FALSE(QLatin1String(rows[i].group) == QLatin1String(rows[j].group) &&
                         QLatin1String(rows[i].key) == QLatin1String(rows[j].key));
        // An empty default text means that the row states no default, so there is no form to
        // check.
        if (!*rows[i].defaultValue)
            continue;
        // Defaults are kept as text in the table, and the test asks whether that text converts to
        // the row's form.
        QVariant d = QString::fromLatin1(rows[i].defaultValue);
        // Indexed by the numeric value of the row's type, so the entries must stay in the order of
        // that enumeration. A 0 marks a form that cannot have a default written as text.
        const int target[] = {QMetaType::Bool,
                              QMetaType::LongLong,
                              QMetaType::Double,
                              QMetaType::QString,
                              QMetaType::QStringList,
                              0,
                              QMetaType::QColor,
                              0,
                              0};
        // There are nine entries, so the type's value has to lie between 0 and 8; a new form needs
        // an entry here as well.
        const int t = target[int(rows[i].type)];
        ASSERT_NE(t, 0) << "a default of a list, rectangle or record";
        // QVariant::convert changes the variant in place and returns false when the text does not
        // parse, as "abc" would for a number.
        EXPECT_TRUE(d.convert(t)) << rows[i].defaultValue;
    }
}

// The same file is read three ways: by the functions that fill the parameter records, by the store
// through the table, and by a plain QSettings that knows nothing of the table.
TEST_F(SettingsTableTest, AStoreFileOfTheEarlierFormReadsTheSameValues) {
    // The file as earlier versions wrote it, by hand: the native store of the platform (an INI
    // file), keys below "settings" in its group, the rest in [General].
    const QString file = m_settings->path() + "/Kestrel Group/Kestrel Viewer.conf";
    // Opening a QFile for writing does not create missing directories.
    QDir().mkpath(QFileInfo(file).path());
    {
        // The block closes the file, so its content is on disk before a reader opens the store.
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // In an INI file QSettings writes the slashes inside a key as backslashes, so
        // "appearance\\bgcolor" below [settings] is the path settings/appearance/bgcolor. The key
        // "performancefps" has no separator and is one word directly below "settings". Keys in
        // [General] have no group in their path, and an unquoted comma splits a value into a
        // string list, as for the recent files.
        f.write("[General]\n"
                "default_save_dir=/srv/models\n"
                "\n"
                "[settings]\n"
                "appearance\\bgcolor=255\n"
                "appearance\\antialiasing=false\n"
                "appearance\\highlight\\transparency=0.25\n"
                "files\\recent=/srv/models/a.obj, /srv/models/b.stl\n"
                "general\\device=GDI\n"
                "general\\zoomstep=3.5\n"
                "grid\\minarea=0.5\n"
                "grid\\xdivide=7\n"
                "import_params\\stl\\flag=11\n"
                "performancefps=24\n"
                "snap_opt\\snap_size=4\n");
    }
    // Reading starts here with no window action before it, so the values come from the file just
    // written.
    AppearanceParams a;
    readAppearanceSettings(a);
    EXPECT_EQ(a.backgroundColor, 255u);
    EXPECT_FALSE(a.antialiasing);
    EXPECT_EQ(a.highlightTransparency, 0.25);
    GeneralParams g;
    initGeneralParams(g);
    readGeneralSettings(g, QString(), false);
    // The record does not hold the device as the file's text, so it is turned back into a name
    // before the comparison.
    EXPECT_EQ(generalDeviceName(g.device), QStringLiteral("GDI"));
    EXPECT_EQ(g.zoomStep, 3.5);
    GridParams r;
    initGridParams(r);
    readGridSettings(r);
    EXPECT_EQ(r.minCellArea, 0.5);
    EXPECT_EQ(r.xDivide, 7);
    destroyGridParams(r);
    PerformanceParams p;
    initPerformanceParams(p);
    readPerformanceSettings(p, QString());
    EXPECT_EQ(p.fps, 24.0);
    SnapOptions snap;
    KvLmUISnap::loadSnapOptions(snap);
    EXPECT_EQ(snap.snapSize, 4);
    // The single line with a comma comes back as two paths, without the blank that follows the
    // comma.
    EXPECT_EQ(KvLmUISliderMenu::readRecentFiles(),
              QStringList({"/srv/models/a.obj", "/srv/models/b.stl"}));
    // Each key a row of the table, read through it as the file holds it.
    const auto store = openViewerSettings();
    // A second view of the same file, independent of the table, gives the reference values for the
    // comparison.
    const QSettings plain(QStringLiteral("Kestrel Group"), QStringLiteral("Kestrel Viewer"));
    // Cleared after the readers above have run, so the final check covers the reads by path that
    // follow.
    kvClearViewerSettingsFaults();
    for (const QString& path : plain.allKeys()) {
        SCOPED_TRACE(path.toStdString());
        EXPECT_NE(kvViewerSettingOf(path), nullptr);
        EXPECT_EQ(store->valueAtPath(path), plain.value(path));
    }
    // Values from an INI file arrive as text, hence the conversion before the comparison with 11.
    EXPECT_EQ(store->valueAtPath("settings/import_params/stl/flag").toUInt(), 11u);
    EXPECT_EQ(store->valueAtPath("default_save_dir").toString(), QStringLiteral("/srv/models"));
    EXPECT_EQ(kvViewerSettingsFaults(), QStringList());
}

// The rows are first read one by one through the store, then the same file is read by the
// functions that fill the parameter records, and last come two keys that the file leaves out.
TEST_F(SettingsTableTest, EveryKindOfRowReadsAHandWrittenFileOfTheEarlierKeys) {
    // One key of each group and form, as earlier versions named them, with values no first
    // start has; read back through the rows of the table and the readers that use them.
    const QString file = m_settings->path() + "/Kestrel Group/Kestrel Viewer.conf";
    QDir().mkpath(QFileInfo(file).path());
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // A key can have a value and children at once: "performanceflag" holds the shared value,
        // "performanceflag\\Dwg" the one for a single format. The device flag and the
        // selectability appear with a format only. A line added here needs a matching case below
        // or a check through one of the readers.
        f.write("[General]\n"
                "default_dir=/srv/open\n"
                "default_filter=STL(*.stl)\n"
                "\n"
                "[settings]\n"
                "export_path=/srv/out\n"
                "performanceflag=327683\n"
                "performanceflag\\Dwg=65536\n"
                "appearance\\markup\\weight=7\n"
                "appearance\\ssaopower_2=1.5\n"
                "appearance\\transparency\\mode=1\n"
                "collision_dlg\\tolerance=0.125\n"
                "collisions\\opacity_a=40\n"
                "common_params\\lastpage=2\n"
                "cuttingplane\\fillingenabled=false\n"
                "cuttingplane\\rgbacolor=4278255360\n"
                "cuttingplane\\fillingpatternstyle=5\n"
                "donshowdlgs\\CuttingPlaneFill=1\n"
                "export_params\\pdf\\device=2\n"
                "export_params\\pdf\\zoom_to_extents=false\n"
                "general\\flag=1\n"
                "general\\flag_device\\IFC=1\n"
                "general\\selectability\\Dwg=Default\n"
                "general\\propertiestype=0\n"
                "grid\\originy=2.5\n"
                "grid\\ydivide=9\n"
                "grid\\majorcolor=#102030\n"
                "import_params\\dwg\\threads=7\n"
                "import_params\\ifc\\deviation=0.75\n"
                "import_params\\nw\\default_nw_color=255\n"
                "import_params\\upc\\pointsize=3\n"
                "snap_opt\\snap_color=65280\n");
    }
    struct Case {
        KvSetting row;
        // Names the child key of a row that is kept per format; empty for the row itself.
        const char* format;
        QVariant want;
    };
    // The type of the expected value matters, because the value read is converted to it. The
    // colour 4278255360 is 0xFF00FF00, too large for a signed 32-bit integer, so it is given as an
    // unsigned 64-bit one.
    const Case cases[] = {
        {KvSetting::kDefaultDir, "", QStringLiteral("/srv/open")},
        {KvSetting::kDefaultFilter, "", QStringLiteral("STL(*.stl)")},
        {KvSetting::kExportPath, "", QStringLiteral("/srv/out")},
        {KvSetting::kPerformanceflag, "", 327683},
        {KvSetting::kPerformanceflag, "Dwg", 65536},
        {KvSetting::kAppearanceMarkupWeight, "", 7},
        {KvSetting::kAppearanceSsaopower2, "", 1.5},
        {KvSetting::kAppearanceTransparencyMode, "", 1},
        {KvSetting::kCollisionDlgTolerance, "", 0.125},
        {KvSetting::kCollisionsOpacityA, "", 40},
        {KvSetting::kCommonLastpage, "", 2},
        {KvSetting::kCuttingplaneFillingenabled, "", false},
        {KvSetting::kCuttingplaneRgbacolor, "", qulonglong(4278255360u)},
        {KvSetting::kCuttingplaneFillingpatternstyle, "", 5},
        {KvSetting::kDonshowdlgsCuttingPlaneFill, "", 1},
        {KvSetting::kExportPdfDevice, "", 2},
        {KvSetting::kExportPdfZoomToExtents, "", false},
        {KvSetting::kGeneralFlag, "", 1},
        {KvSetting::kGeneralFlagDevice, "IFC", 1},
        {KvSetting::kGeneralSelectability, "Dwg", QStringLiteral("Default")},
        {KvSetting::kGeneralPropertiestype, "", 0},
        {KvSetting::kGridOriginy, "", 2.5},
        {KvSetting::kGridYdivide, "", 9},
        {KvSetting::kImportDwgThreads, "", 7},
        {KvSetting::kImportIfcDeviation, "", 0.75},
        {KvSetting::kImportNwDefaultNwColor, "", 255},
        {KvSetting::kImportUpcPointsize, "", 3},
        {KvSetting::kSnapOptSnapColor, "", 65280},
    };
    kvClearViewerSettingsFaults();
    {
        const auto store = openViewerSettings();
        for (const Case& c : cases) {
            SCOPED_TRACE(kvSettingPath(c.row, QLatin1String(c.format)).toStdString());
            // Checked first, because value() falls back to the row's default for a missing key and
            // could hide that the path was not found.
            EXPECT_TRUE(store->contains(c.row, QLatin1String(c.format)));
            QVariant got = store->value(c.row, QLatin1String(c.format));
            // The store may hand back the file's text, such as "7", so it is brought to the
            // expected type before the two variants are compared.
            ASSERT_TRUE(got.convert(c.want.userType()));
            EXPECT_EQ(got, c.want);
        }
    }
    // The readers see them.
    PerformanceParams p;
    initPerformanceParams(p);
    readPerformanceSettings(p, QStringLiteral("Dwg"));
    // 65536 is 1 * 65536 with nothing left over: one regeneration thread and no block cache.
    EXPECT_EQ(p.maxRegenThreads, 1);
    EXPECT_FALSE(p.blocksCache);
    // The same record is read again for the shared settings, so the values of Dwg must be
    // replaced. 327683 is 5 * 65536 + 3, which gives five threads with block cache and
    // multithreading both on.
    readPerformanceSettings(p, QString());
    EXPECT_EQ(p.maxRegenThreads, 5);
    EXPECT_TRUE(p.blocksCache);
    EXPECT_TRUE(p.enableMultithread);
    GeneralParams g;
    initGeneralParams(g);
    readGeneralSettings(g, QStringLiteral("Dwg"), true);
    EXPECT_EQ(g.selectability, QStringLiteral("Default"));
    EXPECT_EQ(g.propertiesType, 0);
    // The file gives "general\\flag" as 1 and has no line of its own for Dwg; with that value one
    // of the two switches is on and the other off.
    EXPECT_TRUE(g.createLsf);
    EXPECT_FALSE(g.mtOpen);
    readGeneralSettings(g, QStringLiteral("IFC"), true);
    // The device flag is stored for IFC as 1, which turns double buffering on and leaves visual
    // styles off.
    EXPECT_TRUE(g.doubleBufferEnabled);
    EXPECT_FALSE(g.useVisualStyles);
    GridParams r;
    initGridParams(r);
    readGridSettings(r);
    EXPECT_EQ(r.origin.y, 2.5);
    EXPECT_EQ(r.yDivide, 9);
    uint8_t red = 0, green = 0, blue = 0;
    // The major colour is not among the cases above and is checked here instead: "#102030" splits
    // into red 0x10, green 0x20 and blue 0x30.
    r.majorColor.getColor(red, green, blue);
    EXPECT_EQ(std::make_tuple(red, green, blue), std::make_tuple(0x10, 0x20, 0x30));
    destroyGridParams(r);
    CuttingPlaneFillParams fill;
    readCuttingPlaneFillParams(fill);
    EXPECT_FALSE(fill.fillingEnabled());
    EXPECT_EQ(fill.fillingColor(), 4278255360u);
    EXPECT_EQ(fill.fillingPatternStyle(), 5);
    SnapOptions snap;
    KvLmUISnap::loadSnapOptions(snap);
    EXPECT_EQ(snap.color, 65280u);
    // Nothing has been cleared since before the table of cases, so this covers the store's reads
    // and the readers alike.
    EXPECT_EQ(kvViewerSettingsFaults(), QStringList());
    // A key the file does not hold reads as its row's default.
    EXPECT_EQ(openViewerSettings()->value(KvSetting::kGridXdivide).toInt(), 2);
    // Only the device flag of IFC is in the file, not the device itself, so the row's default name
    // is returned.
    EXPECT_EQ(openViewerSettings()->value(KvSetting::kGeneralDevice).toString(),
              QStringLiteral("OpenGLES2"));
}

} // namespace
