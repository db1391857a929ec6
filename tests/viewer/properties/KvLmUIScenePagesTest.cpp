// The scene-object pages over the browsers' sample database: rows as tables, the edit slots
// with read-only mode cleared (writes counted, signals spied), and the dialogs through the
// prompt layer.
#include "PagesFixture.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QTableWidget>
#include <QToolButton>

namespace {

using namespace KvBrowserItem;
namespace W = KvLmWriteCounters;

// The rows of a page, one line each.
QStringList rows(const KvLmUIOrreryObjectProperties& panel) {
    // The expectations below read each line as five tab-separated fields: the caption, indented by
    // two spaces per nesting level, the kind of editor, the shown value, ro or rw, and dimmed or a
    // dash. A row with no editor has the kind none and an empty value.
    return KvLmUIPageText::pageRows(&panel);
}

// The caption and value lines of a statistics dialog, group by group: "group|caption|value".
QStringList statisticLines(QDialog& dialog) {
    QStringList out;
    // The search is recursive, so a group box nested inside another widget of the dialog is found
    // too. The cast gives null for a group without a layout or with another kind of layout, and
    // such a group is skipped.
    for (QGroupBox* g : dialog.findChildren<QGroupBox*>()) {
        auto* grid = qobject_cast<QGridLayout*>(g->layout());
        if (!grid)
            continue;
        // A grid can count rows that hold nothing in one or both columns, and itemAtPosition
        // returns null there. Both cells are therefore tested before their widget is asked for,
        // and a row adds a line only when it has a label and a line edit.
        for (int r = 0; r < grid->rowCount(); ++r) {
            auto* label = grid->itemAtPosition(r, 0)
                              ? qobject_cast<QLabel*>(grid->itemAtPosition(r, 0)->widget())
                              : nullptr;
            auto* edit = grid->itemAtPosition(r, 1)
                             ? qobject_cast<QLineEdit*>(grid->itemAtPosition(r, 1)->widget())
                             : nullptr;
            if (label && edit)
                out << g->title() + QLatin1Char('|') + label->text() + QLatin1Char('|') +
                           edit->text();
        }
    }
    return out;
}

// Adds two ways of reading a "Show statistic" button to the fixture: statisticOf for an object
// with contents, where a dialog opens, and emptyStatisticOf for an empty one, where a message
// appears. Both click the real button, so the page has to be shown with setKvLmObject first.
class ScenePagesTest : public PagesFixture {
protected:
    /// The lines of the statistics dialog that `button` opens; its title is checked.
    QStringList statisticOf(const char* button, const char* title) {
        QStringList lines;
        // The hook has to be in place before the click, because the dialog is opened and read
        // while click() is still running. The lines are copied to text here, so nothing of the
        // dialog is needed once it has closed.
        m_prompts.onDialog = [&](QDialog& d) {
            EXPECT_EQ(d.windowTitle(), QString::fromLatin1(title));
            lines = statisticLines(d);
        };
        widget<QPushButton>(button)->click();
        // The hook refers to local variables of this method. It is taken out before the return so
        // that a later dialog in the same test does not call it with references to variables that
        // are gone.
        m_prompts.onDialog = nullptr;
        return lines;
    }
    /// The text of the one message that "Show statistic" shows for an empty object; its title,
    /// when given, is checked.
    QString emptyStatisticOf(const char* title = nullptr) {
        // Old messages are dropped first, so the size test below counts what this one click
        // produced.
        m_prompts.messages.clear();
        widget<QPushButton>("Show statistic")->click();
        // The ASSERT macros of GoogleTest return without a value and so cannot be used in a method
        // that returns a string. The failure is added by hand, and the early return keeps
        // messages[0] from being read when the list is empty.
        if (m_prompts.messages.size() != 1u) {
            ADD_FAILURE() << m_prompts.messages.size() << " messages";
            return QString();
        }
        if (title)
            EXPECT_EQ(m_prompts.messages[0].title, QString::fromLatin1(title));
        return m_prompts.messages[0].text;
    }
};

// The sample device has never been sized, so its rectangle is inverted: both minimums show the
// largest 32-bit integer and both maximums the smallest. The test fixes that the page shows these
// numbers as they are. The palette button is the one rw row, since the dialog can be opened in
// read-only mode too.
TEST_F(ScenePagesTest, DevicePageRowsReadOnlyAndUnsetRectangle) {
    {
        // The inner block ends the life of the write pointer before the page opens the same device
        // for its rows.
        KvLmGsDevicePtr dev = m_device.openObject(1);
        dev->setLineWeightConfig(2, 5); // "Use object join style" is stored as 5
        // The red part sits in the lowest byte: 0x00302010 splits into 0x10, 0x20 and 0x30, which
        // the colour row shows as 16,32,48.
        dev->setBackgroundColor(0x00302010);
    }
    m_panel->setKvLmObject(m_device, kDevice);
    const QStringList expected = {
        "Active:\tcheck\tchecked\tro\t-",
        "Name:\tedit\tOpenGLES2\tro\t-",
        "Number of views:\tedit\t2\tro\t-",
        "Size\tnone\t\tro\t-",
        "  xMin:\tedit\t2147483647\tro\t-",
        "  xMax:\tedit\t-2147483648\tro\t-",
        "  yMin:\tedit\t2147483647\tro\t-",
        "  yMax:\tedit\t-2147483648\tro\t-",
        "Background color:\tcolour\t16,32,48\tro\t-",
        "Logical palette\tnone\t\tro\t-",
        "  Number of indexes:\tedit\t0\tro\t-",
        "  Logical palette:\tbutton\t...\trw\t-",
        "Point lineweight:\tcheck\tunchecked\tro\t-",
        "Line cap style:\tcombo\tButt\tro\t-",
        "Line join style:\tcombo\tUse object join style\tro\t-",
    };
    EXPECT_EQ(rows(*m_panel), expected);
}

// The cases share one device and one page and run in order, so each compares with what the earlier
// ones wrote. The rule under test is that a value equal to the stored one, or a text that names no
// entry, causes no write and no signal, while a real change causes one write and one update.
TEST_F(ScenePagesTest, DeviceEditsWriteOnlyChangedValues) {
    editable();
    {
        KvLmGsDevicePtr dev = m_device.openObject(1);
        // Slot 1 holds the cap style and the value 2 shows as "Round", which is why choosing
        // "Round" first counts as no change. The later reads show slot 0 to be the point
        // lineweight and slot 2 the join style.
        dev->setLineWeightConfig(1, 2);
        dev->setBackgroundColor(0x00030201);
    }
    m_panel->setKvLmObject(m_device, kDevice);
    // This is the colour 0x00030201 stored above, with red 1 in the lowest byte, so picking it
    // must not write.
    const KvLmColorDef same(1, 2, 3);
    struct Case {
        const char* what;
        std::function<void()> act;
        const char* setter;
        int writes, updates, regens;
    };
    // "cap unknown text" differs from "Round" in its first letter alone and is refused, so the
    // match is case-sensitive. In "point tick again" the signal is emitted by hand with 2, the
    // value of Qt::Checked, because ticking a box that is already ticked would emit nothing. The
    // background change asks for an update but no regeneration, unlike the line styles.
    const Case cases[] = {
        {"cap unchanged", [&] { choose("Line cap style:", "Round"); }, "setLineWeightConfig", 0, 0,
         0},
        {"cap changed", [&] { choose("Line cap style:", "Square"); }, "setLineWeightConfig", 1, 1,
         1},
        {"cap unknown text", [&] { choose("Line cap style:", "round"); }, "setLineWeightConfig", 0,
         0, 0},
        {"join object", [&] { choose("Line join style:", "Use object join style"); },
         "setLineWeightConfig", 1, 1, 1},
        {"point tick", [&] { tick("Point lineweight:", true); }, "setLineWeightConfig", 1, 1, 1},
        {"point tick again", [&] { emit widget<QCheckBox>("Point lineweight:")->stateChanged(2); },
         "setLineWeightConfig", 0, 0, 0},
        {"background same", [&] { pickColor("Background color:", same); }, "setBackgroundColor", 0,
         0, 0},
        {"background empty entry", [&] { pickColor("Background color:", KvLmColorDef()); },
         "setBackgroundColor", 1, 1, 0},
    };
    for (const Case& c : cases) {
        // Both the write counters and the signal spies start afresh for each case: "cap changed"
        // and "join object" go through the same setter, and each expects a count of 1, not a
        // running total.
        resetSignals();
        c.act();
        EXPECT_EQ(W::count(m_device, c.setter), c.writes) << c.what;
        EXPECT_EQ(m_updates->count(), c.updates) << c.what;
        EXPECT_EQ(m_regens->count(), c.regens) << c.what;
    }
    // The end state is read from the device and not from the widgets. Cap 1 is "Square", join 5 is
    // "Use object join style", point 1 is the ticked box, and the empty colour entry is stored as
    // 0xFFFFFFFF.
    KvLmGsDevicePtr dev = m_device.openObject(0);
    EXPECT_EQ(dev->getLineWeightConfig(1), 1);
    EXPECT_EQ(dev->getLineWeightConfig(2), 5);
    EXPECT_EQ(dev->getLineWeightConfig(0), 1);
    EXPECT_EQ(dev->getBackgroundColor(), 0xFFFFFFu);
}

TEST_F(ScenePagesTest, PaletteIsTheDevicesOwnCopyAndWritesBackItsCount) {
    // Every entry gets a different colour, for example entry 7 is 0x0707, so an entry copied to
    // the wrong place would make the comparison with the page's palette fail.
    std::vector<uint32_t> palette(256);
    for (uint32_t i = 0; i < 256; ++i)
        palette[i] = i | i << 8;
    m_device.openObject(1)->setLogicalPalette(palette.data(), 256);
    editable();
    m_panel->setKvLmObject(m_device, kDevice);
    EXPECT_EQ(m_panel->devicePalette(), palette);
    // The device changes after the page was built: the page's copy stays.
    palette[3] = 0x00FF0000;
    m_device.openObject(1)->setLogicalPalette(palette.data(), 256);
    int rowsOfButtons = 0;
    // The answer is queued before the dialog opens, because the click on a palette button asks for
    // a colour at once, while the dialog is still running.
    m_prompts.colorAnswers.push_back(QColor(1, 2, 3));
    m_prompts.onDialog = [&](QDialog& d) {
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Indexes palette"));
        auto* inner = d.findChild<QScrollArea*>()->widget();
        rowsOfButtons = inner->layout()->count();
        QList<QToolButton*> buttons = inner->findChildren<QToolButton*>();
        // An ASSERT inside the lambda leaves the lambda and not the test. It guards the access to
        // buttons[7]; the checks after the click still run and would then report that nothing was
        // written.
        ASSERT_EQ(buttons.size(), 256);
        buttons[7]->click();
    };
    resetSignals();
    widget<QPushButton>("Logical palette/Logical palette:")->click();
    // The layout holds one item for each row of four buttons, so 256 entries make 64 rows.
    EXPECT_EQ(rowsOfButtons, 64);
    EXPECT_EQ(W::count(m_device, "setLogicalPalette"), 1);
    // QColor(1, 2, 3) is packed with red lowest, giving 0x00030201. Entry 7 was 0x0707 before, so
    // the value can only come from the picked colour.
    EXPECT_EQ(m_device.openObject(0)->getLogicalPalette()[7], 0x00030201u);
    EXPECT_EQ(m_regens->count(), 1);
    EXPECT_EQ(m_updates->count(), 1);
    // The dialog went after its run.
    EXPECT_TRUE(m_panel->findChildren<QDialog*>().isEmpty());
}

// Runs the palette dialog with counts that the device refuses. After a refusal the button keeps
// its old colour, the page's copy keeps its old entry, and one message reports the error, so the
// view and the data never drift apart in these runs.
TEST_F(ScenePagesTest, PaletteLayoutsAndAFailedWriteKeepTheOldColour) {
    for (int count : {6, 2}) {
        SCOPED_TRACE(count);
        // A palette of another count than 256 cannot be written back: nothing changes.
        std::vector<uint32_t> palette(size_t(count), 0x00112233);
        // Each round gets a new panel, so the palette put in by hand for the first count does not
        // reach the second. The new panel knows no database and is not yet editable, hence the two
        // calls that follow before the object is shown.
        m_panel.reset();
        m_panel = std::make_unique<KvLmUIOrreryObjectProperties>();
        m_panel->onDatabaseChanged(m_db, KvString());
        editable();
        m_panel->setKvLmObject(m_device, kDevice);
        // The sample device has no palette; give the page one of `count` entries by hand.
        const_cast<std::vector<uint32_t>&>(m_panel->devicePalette()) = palette;
        int layoutRows = -1;
        QString styleAfter;
        m_prompts.colorAnswers.push_back(QColor(9, 9, 9));
        m_prompts.onDialog = [&](QDialog& d) {
            auto* inner = d.findChild<QScrollArea*>()->widget();
            layoutRows = inner->layout()->count();
            QToolButton* b = inner->findChildren<QToolButton*>().value(0);
            ASSERT_NE(b, nullptr);
            b->click();
            // The style is read while the dialog is still running, since the button belongs to the
            // dialog and goes with it.
            styleAfter = b->styleSheet();
        };
        m_prompts.messages.clear();
        widget<QPushButton>("Logical palette/Logical palette:")->click();
        // Rows hold four buttons: six entries fill one row and leave two for a second, while two
        // entries need one row.
        EXPECT_EQ(layoutRows, count == 6 ? 2 : 1);
        // The old entry 0x00112233 has red 0x33 in its lowest byte and blue 0x11 in its third, so
        // the style sheet names it in the opposite order as #332211. The picked colour 9, 9, 9
        // must not show here.
        EXPECT_EQ(styleAfter, QStringLiteral("background-color: #332211"));
        EXPECT_EQ(m_panel->devicePalette()[0], 0x00112233u);
        // The toolkit's refusal is reported.
        ASSERT_EQ(m_prompts.messages.size(), 1u);
        EXPECT_EQ(m_prompts.messages[0].text,
                  QStringLiteral("The change was refused (error 5); nothing was written."));
    }
}

// A folder page is built from a plain count and an item type, with no object behind it. The type
// decides the caption: 12 layers and 4 text styles give one row each, and a type of 0 gives an
// empty page even though the count is 3.
TEST_F(ScenePagesTest, FolderAndSelectionPages) {
    m_panel->setKvLmObject(12, kLayersFolder);
    EXPECT_EQ(rows(*m_panel), QStringList{"Number of layers:\tedit\t12\tro\t-"});
    m_panel->setKvLmObject(4, kTextStylesFolder);
    EXPECT_EQ(rows(*m_panel), QStringList{"Number of textstyles:\tedit\t4\tro\t-"});
    m_panel->setKvLmObject(3, 0);
    EXPECT_TRUE(rows(*m_panel).isEmpty());
    m_panel->setKvLmObject(KvLmSelectionSet::createObject(), kSelectionSet);
    const QStringList expected = {"Misc\tnone\t\tro\t-",
                                  "  Number of entities:\tedit\t0\tro\t-",
                                  "  Number of geometries:\tedit\t0\tro\t-",
                                  "  Number of faces:\tedit\t0\tro\t-",
                                  "  Number of edges:\tedit\t0\tro\t-",
                                  "  Number of vertices:\tedit\t0\tro\t-"};
    EXPECT_EQ(rows(*m_panel), expected);
}

TEST_F(ScenePagesTest, DatabasePageWithAndWithoutAView) {
    m_panel->setKvLmObject(m_db, kDatabase);
    const QStringList noView = {"Source\tnone\t\tro\t-",
                                "  Import:\tedit\t0 s\tro\t-",
                                "    LM API:\tedit\t0 s\tro\t-",
                                "  Vectorization:\tedit\t0 s\tro\t-",
                                "  Total:\tedit\t0 s\tro\t-",
                                "  Type:\tedit\tCustom model\tro\t-",
                                "  Show statistic\tbutton\t...\trw\t-"};
    EXPECT_EQ(rows(*m_panel), noView);
    // The "LM API" row is a child of "Import", and the parent starts collapsed.
    EXPECT_FALSE(item("Source/Import:")->isExpanded());
    // A null id must clear the rows of the page shown before it, not leave them standing.
    m_panel->setKvLmObject(KvLmDatabaseId(), kDatabase);
    EXPECT_TRUE(rows(*m_panel).isEmpty());
}

TEST_F(ScenePagesTest, DatabaseStatisticAndTheEmptyDatabase) {
    m_panel->setKvLmObject(m_db, kDatabase);
    const QStringList lines = statisticOf("Source/Show statistic", "Database statistic");
    EXPECT_TRUE(lines.contains("Database objects|Number of models:|3"))
        << lines.join(";").toStdString();
    EXPECT_TRUE(lines.contains("Database objects|Number of devices:|2"));
    // The counter runs over the whole test. It is 1 after the database dialog and must still be 1
    // after the empty block, which proves that the block answered with a message and opened no
    // dialog.
    EXPECT_EQ(m_prompts.dialogCount, 1);

    // A block without entities gives the empty box, not the dialog.
    const KvLmBlockId emptyBlock = m_db.openObject(1)->createBlock(u"Empty block");
    m_panel->setKvLmObject(emptyBlock, kBlock);
    EXPECT_EQ(row("Number of objects:"), QStringLiteral("Number of objects:\tedit\t0\tro\t-"));
    EXPECT_EQ(emptyStatisticOf("Block statistic"), QStringLiteral("Block is empty!"));
    EXPECT_EQ(m_prompts.dialogCount, 1);
}

TEST_F(ScenePagesTest, ModelPageRowsAndStatistic) {
    m_panel->setKvLmObject(m_model, kModel);
    EXPECT_EQ(row("Name:"), QStringLiteral("Name:\tedit\tBuilding\tro\t-"));
    EXPECT_EQ(row("Modeling matrix"), QStringLiteral("Modeling matrix\tedit\tIdentity\tro\t-"));
    // An identity matrix is shown as a single row without children. The rows for origin and the
    // matrix button appear only for another matrix, as the matrix dialog test further down relies
    // on.
    EXPECT_EQ(item("Modeling matrix")->childCount(), 0);
    EXPECT_EQ(row("Selectability:"), QStringLiteral("Selectability:\tcombo\tDefault\tro\t-"));
    EXPECT_EQ(row("Sectionable"), QStringLiteral("Sectionable\tcheck\tchecked\tro\t-"));
    // Editable: unset rows are dimmed.
    editable();
    // The mode change is followed by a rebuild so that the rows are made again under the new mode.
    // The matrix row stays ro even then, as it has no direct text edit, while the selectability
    // combo turns to rw; both are dimmed because they are unset.
    m_panel->rebuildProperties();
    EXPECT_EQ(row("Modeling matrix"),
              QStringLiteral("Modeling matrix\tedit\tIdentity\tro\tdimmed"));
    EXPECT_EQ(row("Selectability:"), QStringLiteral("Selectability:\tcombo\tDefault\trw\tdimmed"));

    const QStringList lines = statisticOf("Show statistic", "Model statistic");
    EXPECT_TRUE(lines.contains("Entity objects|Number of entities:|17"))
        << lines.join(";").toStdString();
    EXPECT_TRUE(lines.contains("Entity objects|Number of lights:|1"));
    EXPECT_TRUE(lines.contains("Entity objects|Number of inserts:|1"));
    EXPECT_TRUE(lines.contains("Geometry objects|Number of polylines:|16"));
    // The model's bytes in the scene stream, as the toolkit keeps them.
    const QStringList size = lines.filter(QStringLiteral("Model size|Model size:|"));
    ASSERT_EQ(size.size(), 1) << lines.join(";").toStdString();
    EXPECT_TRUE(size[0].endsWith(QStringLiteral(" KB")) ||
                size[0].endsWith(QStringLiteral(" bytes")));

    const KvLmModelId empty = m_db.openObject(1)->createModel(u"Empty");
    m_panel->setKvLmObject(empty, kModel);
    EXPECT_EQ(emptyStatisticOf(), QStringLiteral("Model is empty!"));
}

// A changed property of a model or a block has to write once and ask for one repaint. The counts
// in the model part are running totals after a single reset: the second "Vertices" leaves both at
// 1, and the sectionable tick brings the updates to 2.
TEST_F(ScenePagesTest, ModelAndBlockEditsRepaint) {
    editable();
    m_panel->setKvLmObject(m_model, kModel);
    resetSignals();
    choose("Selectability:", "Vertices");
    EXPECT_EQ(W::count(m_model, "setSelectability"), 1);
    EXPECT_EQ(m_updates->count(), 1);
    choose("Selectability:", "Vertices");
    EXPECT_EQ(W::count(m_model, "setSelectability"), 1);
    tick("Sectionable", false);
    EXPECT_EQ(W::count(m_model, "setSectionable"), 1);
    EXPECT_FALSE(m_model.openObject(0)->getSectionable());
    EXPECT_EQ(m_updates->count(), 2);
    m_panel->setKvLmObject(m_block, kBlock);
    EXPECT_EQ(row("Number of objects:"), QStringLiteral("Number of objects:\tedit\t1\tro\t-"));
    resetSignals();
    choose("Selectability:", "Faces");
    EXPECT_TRUE(m_block.openObject(0)->getSelectability().getFaces());
    EXPECT_EQ(m_updates->count(), 1);
}

TEST_F(ScenePagesTest, LayerEditsTakeOnlyValidValues) {
    const KvLmLayerId layer = m_db.openObject(0)->findLayer(u"0");
    // The name has letters outside ASCII, so the row below also shows that the name passes from
    // the toolkit's string to the widget without loss.
    const KvLmLinetypeId lt = m_db.openObject(1)->createLinetype(u"Strich\u00e4\u00df");
    {
        KvLmLayerPtr l = layer.openObject(1);
        l->setColor(KvLmColorDef());
        l->setLinetype(KvLmLinetypeDef(lt));
        l->setLineWeight(KvLmLineWeightDef(uint8_t(7)));
    }
    editable();
    m_panel->setKvLmObject(layer, kLayer);
    EXPECT_EQ(row("Linetype:"), QStringLiteral("Linetype:\tedit\tStrich\u00e4\u00df\tro\t-"));
    EXPECT_EQ(row("Color"), QStringLiteral("Color\tcolour\t\trw\tdimmed"));
    // The accepted range is 0 to 255 with both ends included. Text that is out of range or no
    // number writes nothing, and the edit goes back to the stored 7. The order matters: "7" has to
    // come while 7 is still stored, and "255" and "0" each change the value the case before left.
    struct Case {
        const char* text;
        int writes;
        const char* shown;
    } cases[] = {{"7", 0, "7"},   {"300", 0, "7"},   {"-1", 0, "7"},
                 {"abc", 0, "7"}, {"255", 1, "255"}, {"0", 1, "0"}};
    for (const Case& c : cases) {
        resetSignals();
        apply("Lineweight:", QString::fromLatin1(c.text));
        EXPECT_EQ(W::count(layer, "setLineWeight"), c.writes) << c.text;
        EXPECT_EQ(m_updates->count(), c.writes) << c.text;
        EXPECT_EQ(widget<QLineEdit>("Lineweight:")->text(), QString::fromLatin1(c.shown)) << c.text;
    }
    resetSignals();
    apply("Transparency:", QStringLiteral("nan"));
    EXPECT_EQ(W::count(layer, "setTransparency"), 0);
    tick("Visible:", false);
    EXPECT_EQ(W::count(layer, "setVisible"), 1);
    EXPECT_EQ(m_updates->count(), 1);
}

// Covers rows that write to two kinds of objects in one table. The first case shows the layer page
// and "italic" switches to the text style page; the cases between them use the page that is
// already up, so they cannot be reordered freely.
TEST_F(ScenePagesTest, LayerAndTextStyleRowsWriteOnceAndOnlyChanges) {
    const KvLmLayerId layer = m_db.openObject(0)->findLayer(u"0");
    const KvLmTextStyleId ts = m_db.openObject(1)->createTextStyle(u"Mono");
    // The ticks below count as changes only if these flags start unset, so a different default
    // stops the test here instead of failing later with a confusing count.
    ASSERT_FALSE(layer.openObject(0)->getByBlock());
    ASSERT_FALSE(ts.openObject(0)->getFont().m_italic);
    ASSERT_FALSE(ts.openObject(0)->getFont().m_bold);
    editable();
    struct Case {
        const char* name;
        std::function<void()> act;
        KvLmLinkId object;
        const char* setter;
        int writes, regens;
    };
    const auto showLayer = [&] { m_panel->setKvLmObject(layer, kLayer); };
    const auto showStyle = [&] { m_panel->setKvLmObject(ts, kTextStyle); };
    const Case cases[] = {
        {"layer colour",
         [&] {
             showLayer();
             pickColor("Color", KvLmColorDef(10, 20, 30));
         },
         layer, "setColor", 1, 0},
        {"the same layer colour", [&] { pickColor("Color", KvLmColorDef(10, 20, 30)); }, layer,
         "setColor", 0, 0},
        {"by block", [&] { tick("By Block:", true); }, layer, "setByBlock", 1, 0},
        {"material by block", [&] { choose("Material:", "ByBlock"); }, layer, "setMaterial", 1, 0},
        {"italic",
         [&] {
             showStyle();
             tick("Font/Italic:", true);
         },
         ts, "setFont", 1, 0},
        {"upside down", [&] { tick("Upside down:", true); }, ts, "setUpsideDown", 1, 0},
        {"striked", [&] { tick("Striked:", true); }, ts, "setStriked", 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        resetSignals();
        c.act();
        EXPECT_EQ(W::count(c.object, c.setter), c.writes);
        // In this table each write asks for exactly one update, so the number of writes serves for
        // both checks. Regeneration is counted on its own, since "striked" needs it and the other
        // cases do not.
        EXPECT_EQ(m_updates->count(), c.writes);
        EXPECT_EQ(m_regens->count(), c.regens);
    }
    EXPECT_EQ(layer.openObject(0)->getColor(), KvLmColorDef(10, 20, 30));
    EXPECT_TRUE(layer.openObject(0)->getByBlock());
    EXPECT_TRUE(ts.openObject(0)->getFont().m_italic);
    // Italic is a part of the font, which is written as a whole through setFont. The bold flag
    // must come back unchanged from that round trip.
    EXPECT_FALSE(ts.openObject(0)->getFont().m_bold);
    EXPECT_TRUE(ts.openObject(0)->isUpsideDown());
    EXPECT_TRUE(ts.openObject(0)->isStriked());
    EXPECT_TRUE(m_prompts.messages.empty());
}

TEST_F(ScenePagesTest, TextStyleFlagsRepaintAndBadNumbersWriteNothing) {
    const KvLmTextStyleId ts = m_db.openObject(1)->createTextStyle(u"Mono");
    ts.openObject(1)->setTextSize(2.5);
    editable();
    m_panel->setKvLmObject(ts, kTextStyle);
    resetSignals();
    tick("Underlined:", true);
    // Underlining asks for a regeneration as well as an update, as striking does.
    EXPECT_EQ(m_regens->count(), 1);
    EXPECT_EQ(m_updates->count(), 1);
    resetSignals();
    // One text equals the stored value and the other is no number, so neither writes, and the edit
    // ends on 2.5 again. The later "3" is then the one write and the one update counted since the
    // reset.
    apply("Text size:", QStringLiteral("2.5"));
    apply("Text size:", QStringLiteral("x"));
    EXPECT_EQ(W::count(ts, "setTextSize"), 0);
    EXPECT_EQ(widget<QLineEdit>("Text size:")->text(), QStringLiteral("2.5"));
    apply("Text size:", QStringLiteral("3"));
    EXPECT_EQ(W::count(ts, "setTextSize"), 1);
    EXPECT_EQ(m_updates->count(), 1);
    resetSignals();
    choose("Alignment mode:", "Fit");
    // The signal is emitted by hand with index 5, so the slot runs whatever the combo shows, and
    // the stored mode must equal that index.
    emit widget<QComboBox>("Alignment mode:")->activated(5);
    EXPECT_EQ(ts.openObject(0)->getAlignmentMode(), 5);
    tick("Font/Bold:", true);
    EXPECT_TRUE(ts.openObject(0)->getFont().m_bold);
}

// An edit shows six significant digits, so 0.123456789 stands there as 0.123457. If the apply
// button parsed that text and wrote it back, a click without any typing would change the stored
// number. The row therefore has to notice that its text is still the shown one and leave the value
// alone.
TEST_F(ScenePagesTest, AnApplyRowShowingItsValueWritesNothingThoughItsTextIsRounded) {
    // Values that six digits round; each row's apply button clicked as the row stands, in the
    // read-only panel and in an editable one, then a typed value.
    const KvLmLinetypeId lt = m_db.openObject(1)->createLinetype(u"Fine");
    KvLmLinetypeElement dash;
    dash.m_type = KvLmLinetypeElementType::kDash;
    dash.m_size = 0.123456789;
    KvLmLinetypeElement text;
    text.m_type = KvLmLinetypeElementType::kText;
    text.m_text = u"T";
    text.m_size = 1.0 / 3.0;
    text.m_rotation = 0.7777777777;
    text.m_scale = 1.2345678901;
    lt.openObject(1)->setElements({dash, text});
    const KvLmTextStyleId ts = m_db.openObject(1)->createTextStyle(u"Fine");
    ts.openObject(1)->setObliquingAngle(0.3333333333);
    struct Case {
        const char* name;
        std::function<void()> show;
        const char* row;
        std::function<double()> value;
        double stored;
    };
    const Case cases[] = {
        {"dash size", [&] { m_panel->setKvLmObject(lt, kLinetype); }, "Elements/Element_0/Size:",
         [&] { return lt.openObject(0)->getElements()[0].m_size; }, dash.m_size},
        {"text size", [&] { m_panel->setKvLmObject(lt, kLinetype); }, "Elements/Element_1/Size:",
         [&] { return lt.openObject(0)->getElements()[1].m_size; }, text.m_size},
        {"rotation", [&] { m_panel->setKvLmObject(lt, kLinetype); }, "Elements/Element_1/Rotation:",
         [&] { return lt.openObject(0)->getElements()[1].m_rotation; }, text.m_rotation},
        {"scale", [&] { m_panel->setKvLmObject(lt, kLinetype); }, "Elements/Element_1/Scale:",
         [&] { return lt.openObject(0)->getElements()[1].m_scale; }, text.m_scale},
        {"obliquing angle", [&] { m_panel->setKvLmObject(ts, kTextStyle); },
         "Obliquing angle:", [&] { return ts.openObject(0)->getObliquingAngle(); }, 0.3333333333},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The read-only round comes first and the editable one last, which leaves the panel
        // editable for the typed value after this loop. The mode is set before the page is shown,
        // so the rows are built for it.
        for (bool readOnly : {true, false}) {
            m_panel->setReadOnlyForTest(readOnly);
            c.show();
            resetSignals();
            auto* button = widget<KvLmQPushButton>(QString::fromLatin1(c.row));
            ASSERT_NE(button, nullptr);
            button->click();
            // The total covers writes to any object through any counted setter, so a write by a
            // neighbouring row would be caught too.
            EXPECT_EQ(KvLmWriteCounters::total(), 0) << (readOnly ? "read-only" : "editable");
            // Exact comparison of doubles is meant here: the value must be the very same bits, and
            // a trip through the rounded text would already break it.
            EXPECT_EQ(c.value(), c.stored);
        }
        // 0.25 has an exact binary form, so the typed text and the stored number can be compared
        // without a tolerance.
        apply(QString::fromLatin1(c.row), QStringLiteral("0.25"));
        EXPECT_EQ(c.value(), 0.25);
    }
}

// The page has two shapes. Without an active view it offers a render mode and no camera button;
// with one it offers a visual style, the list of models and the button. The object is shown again
// after setActiveView so that the rows are built for the new situation.
TEST_F(ScenePagesTest, ViewPageRowsAndTheLayerAndCameraButtons) {
    // Without an active view: no camera button.
    m_panel->setKvLmObject(m_viewId, kView);
    EXPECT_EQ(row("Model:"), QStringLiteral("Model:\tedit\tBuilding\tro\t-"));
    EXPECT_EQ(row("Mode:").section(QLatin1Char('\t'), 1, 1), QStringLiteral("combo"));
    EXPECT_EQ(item("Visual style:"), nullptr);
    EXPECT_EQ(item("Save as camera:"), nullptr);
    EXPECT_EQ(row("Need save in file:").section(QLatin1Char('\t'), 3, 3), QStringLiteral("ro"));
    // The view widget turns the device to visual styles and shows models of its own.
    makeView();
    m_panel->setActiveView(m_view.get());
    m_panel->setKvLmObject(m_viewId, kView);
    EXPECT_EQ(item("Mode:"), nullptr);
    EXPECT_NE(item("Visual style:"), nullptr);
    EXPECT_EQ(row("Models/Model_0"), QStringLiteral("Model_0\tedit\tBuilding\tro\t-"));
    EXPECT_EQ(row("Viewport(Pixel)/xMin:").section(QLatin1Char('\t'), 3, 3), QStringLiteral("ro"));
    // No hidden layer: the unset row is left out while read-only; the camera button stays.
    EXPECT_EQ(item("Hidden layers"), nullptr);
    ASSERT_NE(item("Save as camera:"), nullptr);
    const uint32_t before = m_model.openObject(0)->numEntities();
    resetSignals();
    // The panel is still read-only at this point, so saving a camera works in that mode. Two
    // clicks on the same view add two entities to the model; an equal camera is not merged with
    // the first.
    widget<QPushButton>("Save as camera:")->click();
    widget<QPushButton>("Save as camera:")->click();
    EXPECT_EQ(m_model.openObject(0)->numEntities(), before + 2);
    EXPECT_EQ(m_updates->count(), 2);
    editable();
    m_panel->rebuildProperties();
    EXPECT_EQ(row("Hidden layers"), QStringLiteral("Hidden layers\tbutton\t...\trw\tdimmed"));
}

TEST_F(ScenePagesTest, ViewEditsWriteOnlyChangedValues) {
    editable();
    m_panel->setKvLmObject(m_viewId, kView);
    // The view is opened anew at each call, so a check after an edit sees what is stored at that
    // moment.
    const auto view = [&] { return m_viewId.openObject(0); };
    const double lens = view()->getCamera().m_lensLength;
    // QString::number writes six significant digits by default. The case compares the stored
    // length exactly with lens + 7.5, so that sum has to fit in six digits; a sample length of 50,
    // for instance, would give "57.5".
    const QString lensText = QString::number(lens + 7.5);
    const QString renderMode = KvLmUIPropertyFactory::renderModes().value(2);
    const QString lineweightMode = KvLmUIPropertyFactory::lineweightModes().value(1);
    // These starting values have to differ from the ones chosen below. Otherwise the first round
    // would find nothing to change and its expected single update would be missing.
    ASSERT_NE(view()->getRenderMode(), 2);
    ASSERT_NE(view()->getLineWeightMode(), 1);
    ASSERT_EQ(view()->getCamera().m_projection, 0);
    // A case with `again` is applied a second time: the same value changes nothing more.
    struct Case {
        const char* name;
        std::function<void()> act;
        std::function<bool()> holds;
        int updates;
        bool again;
    };
    const Case cases[] = {
        {"lens length not a number", [&] { apply("Lens length:", "abc"); },
         [&] { return view()->getCamera().m_lensLength == lens; }, 0, false},
        {"lens length", [&] { apply("Lens length:", lensText); },
         [&] { return view()->getCamera().m_lensLength == lens + 7.5; }, 1, true},
        {"lineweight scale", [&] { apply("Lineweight scale:", "2.5"); },
         [&] { return view()->getLineWeightScale() == 2.5; }, 1, true},
        {"lineweight mode", [&] { choose("Lineweight mode:", lineweightMode); },
         [&] { return view()->getLineWeightMode() == 1; }, 1, true},
        {"no lineweight mode", [&] { choose("Lineweight mode:", "No such mode"); },
         [&] { return view()->getLineWeightMode() == 1; }, 0, false},
        {"render mode", [&] { choose("Mode:", renderMode); },
         [&] { return view()->getRenderMode() == 2; }, 1, true},
        {"perspective", [&] { tick("Is perspective:", true); },
         [&] { return view()->getCamera().m_projection == 1; }, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // In the second round the same action meets the value it has just written, so the check on
        // the stored value still holds but no update may come. The case "no lineweight mode"
        // depends on the one before it, as it expects the mode 1 to survive.
        for (int round = 0; round < (c.again ? 2 : 1); ++round) {
            SCOPED_TRACE(round ? "the same again" : "first");
            resetSignals();
            c.act();
            EXPECT_TRUE(c.holds());
            EXPECT_EQ(m_updates->count(), round ? 0 : c.updates);
        }
    }
    // The edit of an apply row is reached through its button as widget 0. It comes back as a plain
    // widget, so its text is read as a property.
    EXPECT_EQ(widget<KvLmQPushButton>("Lens length:")->widget(0)->property("text").toString(),
              lensText);
    EXPECT_TRUE(m_prompts.messages.empty());
}

// The combo gives a name, and the style is looked up by that name in the database. The same style,
// an unknown name and the empty entry all leave the view's style as it was and ask for no repaint,
// so the last three cases expect what the first one wrote.
TEST_F(ScenePagesTest, ViewVisualStyleIsWrittenByNameWhenItDiffers) {
    const KvLmVisualStyleId sketch = m_db.openObject(1)->createVisualStyle(KvString(u"Sketch"));
    ASSERT_FALSE(sketch.isNull());
    makeView();
    m_panel->setActiveView(m_view.get());
    editable();
    m_panel->setKvLmObject(m_viewId, kView);
    ASSERT_NE(widget<QComboBox>("Visual style:"), nullptr);
    const KvLmVisualStyleId before = m_viewId.openObject(0)->getVisualStyle();
    // If the view already had this style, the first case would not be a change and its expected
    // update would not come.
    ASSERT_NE(before, sketch);
    struct Case {
        const char* name;
        const char* text;
        KvLmVisualStyleId expected;
        int updates;
    };
    const Case cases[] = {
        {"a style of the database", "Sketch", sketch, 1},
        {"the style the view has", "Sketch", sketch, 0},
        {"no style of that name", "No such style", sketch, 0},
        {"the empty entry", "", sketch, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        resetSignals();
        choose("Visual style:", QString::fromUtf8(c.text));
        EXPECT_EQ(m_viewId.openObject(0)->getVisualStyle(), c.expected);
        EXPECT_EQ(m_updates->count(), c.updates);
    }
    EXPECT_TRUE(m_prompts.messages.empty());
}

TEST_F(ScenePagesTest, ViewOfADatabaseWithoutLayers) {
    const KvLmDatabaseId db = kvLmGetFactory().createDatabase();
    KvLmGsViewId view;
    {
        KvLmDatabasePtr d = db.openObject(1);
        const KvLmModelId a = d->createModel(u"A"), s = d->createModel(u"$S"),
                          b = d->createModel(u"B");
        KvLmGsDevicePtr dev = d->createDevice(u"D").openObject(1);
        dev->setOptionBool(12, true);
        view = dev->createView(u"V");
        dev->addView(view);
        KvLmGsViewPtr v = view.openObject(1);
        // The "$S" model is put in the middle on purpose of the numbering: it is left out of the
        // list, yet the rows keep each model's place in the view, so the names run Model_0 and
        // Model_2 with a gap.
        for (const KvLmModelId& m : {a, s, b})
            v->addModel(m);
    }
    makeView();
    m_panel->setActiveView(m_view.get());
    // The panel has to be moved to this database before the view is shown, as the view belongs to
    // it and not to the sample database.
    m_panel->onDatabaseChanged(db, KvString());
    m_panel->setKvLmObject(view, kView);
    EXPECT_EQ(item("Hidden layers"), nullptr);
    EXPECT_EQ(item("Save as camera:"), nullptr);
    EXPECT_EQ(item("Mode:"), nullptr);
    EXPECT_NE(item("Visual style:"), nullptr);
    ASSERT_NE(item("Models"), nullptr);
    QStringList children;
    for (int i = 0; i < item("Models")->childCount(); ++i)
        children << item("Models")->child(i)->text(0);
    EXPECT_EQ(children, (QStringList{"Model_0", "Model_2"}));
    // The page is emptied with a null id before the database is removed, so that the panel is not
    // left showing a view of a database that no longer exists.
    m_panel->setKvLmObject(KvLmGsViewId(), kView);
    kvLmGetFactory().removeDatabase(db);
}

// Two layers carry the name "0", so a dialog that found the layer again by its caption would hide
// the wrong one. The boxes have to keep the layer they were made for. Cancelling, or accepting a
// box that ends as it began, must change nothing and ask for no update.
TEST_F(ScenePagesTest, HiddenLayersDialogAppliesByLayerNotByName) {
    KvLmLayerId first, twin, gone;
    {
        KvLmDatabasePtr d = m_db.openObject(1);
        first = d->findLayer(u"0");
        twin = d->createLayer(u"Twin");
        twin.openObject(1)->setName(u"0"); // two layers named "0"
        gone = d->createLayer(u"Gone");
    }
    editable();
    m_panel->setKvLmObject(m_viewId, kView);
    struct Case {
        const char* what;
        std::function<void(QList<QCheckBox*>&)> act;
        int answer;
        bool firstHidden, twinHidden;
        int updates;
    };
    const Case cases[] = {
        {"cancel", [](QList<QCheckBox*>& b) { b[2]->setChecked(true); }, QDialog::Rejected, false,
         false, 0},
        {"tick and untick",
         [](QList<QCheckBox*>& b) {
             b[2]->setChecked(true);
             b[2]->setChecked(false);
         },
         QDialog::Accepted, false, false, 0},
        {"the second of two equal names", [](QList<QCheckBox*>& b) { b[2]->setChecked(true); },
         QDialog::Accepted, false, true, 1},
    };
    for (const Case& c : cases) {
        resetSignals();
        m_prompts.dialogAnswers.push_back(c.answer);
        m_prompts.onDialog = [&](QDialog& d) {
            EXPECT_EQ(d.windowTitle(), QStringLiteral("Hidden layers"));
            QList<QCheckBox*> boxes = d.findChildren<QCheckBox*>();
            ASSERT_EQ(boxes.size(), 4); // "0", "$hidden", the twin "0" and "Gone"
            c.act(boxes);
        };
        // The slot is called by its name through the meta-object system. The panel lives in this
        // thread, so the call runs at once and the dialog is over when it returns. A renamed slot
        // would not break the build here; the checks on the view would fail instead.
        QMetaObject::invokeMethod(m_panel.get(), "showViewLayers");
        KvLmGsViewPtr v = m_viewId.openObject(0);
        EXPECT_EQ(v->isLayerHidden(first), c.firstHidden) << c.what;
        EXPECT_EQ(v->isLayerHidden(twin), c.twinHidden) << c.what;
        EXPECT_EQ(m_updates->count(), c.updates) << c.what;
    }
    EXPECT_TRUE(m_panel->findChildren<QDialog*>().isEmpty());
}

// A material page has several matrix buttons at once. Each has to remember its own matrix and the
// map it came from, so an edit made through the bump button must reach the bump map and leave the
// diffuse map unwritten.
TEST_F(ScenePagesTest, MatrixButtonsKeepTheirOwnMatrixAndTarget) {
    const KvLmMaterialId mat = m_db.openObject(1)->createMaterial(u"Steel");
    KvGeMatrix3d diffuse, bump;
    // The two matrices differ in place and value, 5 in row 0 and 7 in row 1, so a mix-up of the
    // buttons shows at once. Neither is the identity, which a matrix row would show without a
    // button.
    diffuse(0, 3) = 5.0;
    bump(1, 3) = 7.0;
    {
        KvLmMaterialPtr m = mat.openObject(1);
        KvLmMaterialMap d = m->getDiffuseMap(), b = m->getBumpMap();
        d.m_sourceType = 0;
        b.m_sourceType = 0;
        // Map and mapper are held here as separate local objects, so a new transform travels back
        // step by step: into the mapper, the mapper into the map, and the map into the material.
        // Leaving out one of these calls would lose the change.
        KvLmTextureMapper md = d.getMapper(), mb = b.getMapper();
        md.setTransform(diffuse);
        mb.setTransform(bump);
        d.setMapper(md);
        b.setMapper(mb);
        m->setDiffuseMap(d);
        m->setBumpMap(b);
    }
    editable();
    m_panel->setKvLmObject(mat, kMaterial);
    auto* bumpButton = widget<QPushButton>("Bump/Bump map/Mapper/Transform/Show matrix");
    ASSERT_NE(bumpButton, nullptr);
    EXPECT_EQ(m_panel->sectionMatrix(bumpButton), bump);
    QString shown;
    m_prompts.dialogAnswers.push_back(QDialog::Accepted);
    m_prompts.onDialog = [&](QDialog& d) {
        auto* table = d.findChild<QTableWidget*>();
        shown = table->item(1, 3)->text();
        table->item(2, 3)->setText(QStringLiteral("9"));
        // A cell that is no number keeps its old value and does not spoil the rest: the expected
        // matrix is the old bump matrix with 9 in row 2, column 3, and its corner still 1.
        table->item(0, 0)->setText(QStringLiteral("not a number"));
    };
    resetSignals();
    bumpButton->click();
    EXPECT_EQ(shown, QStringLiteral("7"));
    KvLmMaterialPtr m = mat.openObject(0);
    KvGeMatrix3d expected = bump;
    expected(2, 3) = 9.0;
    EXPECT_EQ(m->getBumpMap().getMapper().transform(), expected);
    EXPECT_EQ(m->getDiffuseMap().getMapper().transform(), diffuse);
    EXPECT_EQ(W::count(mat, "setBumpMap"), 1);
    EXPECT_EQ(W::count(mat, "setDiffuseMap"), 0);
    EXPECT_EQ(m_updates->count(), 1);
}

TEST_F(ScenePagesTest, MatrixDialogCancelAndReadOnlyWriteNothing) {
    KvGeMatrix3d start;
    // The matrix has to differ from the identity, because an identity row has no children and the
    // button looked up below would not exist.
    start(0, 3) = 2.0;
    m_model.openObject(1)->setModelingMatrix(start);
    for (bool readOnly : {false, true}) {
        SCOPED_TRACE(readOnly);
        const KvGeMatrix3d matrix = m_model.openObject(0)->getModelingMatrix();
        m_panel->setReadOnlyForTest(readOnly);
        m_panel->setKvLmObject(m_model, kModel);
        ASSERT_NE(item("Modeling matrix/Origin"), nullptr);
        EXPECT_EQ(widget<KvLmQPushButton>("Modeling matrix/Origin"), nullptr) << "no apply button";
        auto* show = widget<QPushButton>("Modeling matrix/Show matrix");
        ASSERT_NE(show, nullptr);
        QStringList buttons;
        // Cancel runs first, so the accepted run also proves that the typed 4 from the cancelled
        // dialog was thrown away. In read-only mode both answers are tried and neither may write,
        // not even an accepted one.
        for (int answer : {QDialog::Rejected, QDialog::Accepted}) {
            m_prompts.dialogAnswers.push_back(answer);
            m_prompts.onDialog = [&](QDialog& d) {
                auto* table = d.findChild<QTableWidget*>();
                if (!readOnly)
                    table->item(0, 3)->setText(QStringLiteral("4"));
                EXPECT_EQ(table->item(0, 3)->flags().testFlag(Qt::ItemIsEditable), !readOnly);
                buttons.clear();
                for (QAbstractButton* b : d.findChild<QDialogButtonBox*>()->buttons())
                    buttons << b->text();
            };
            resetSignals();
            show->click();
            const bool wrote = !readOnly && answer == QDialog::Accepted;
            EXPECT_EQ(W::count(m_model, "setModelingMatrix"), wrote ? 1 : 0);
            // A read-only dialog offers a single button, and an editable one offers two, to accept
            // or to cancel. The texts were copied in the hook because the buttons go with the
            // dialog.
            EXPECT_EQ(buttons.size(), readOnly ? 1 : 2);
            // A write rebuilds the page, so the button that `show` points to may no longer exist.
            // The loop has to stop before it is used again.
            if (wrote)
                break; // the page was rebuilt
            // Cancel kept nothing of the edit: the next run starts from the stored matrix.
            EXPECT_EQ(m_panel->sectionMatrix(show), matrix);
        }
    }
}

TEST_F(ScenePagesTest, RasterPageAndPaletteDialog) {
    const KvLmRasterImageId img = m_db.openObject(1)->createRasterImage(u"Picture");
    {
        KvLmRasterImagePtr r = img.openObject(1);
        r->setStorageType(KvLmRasterStorage::kPaletteBased);
        r->setPixelFormat(KvLmRasterPixelFormat::kRGB);
        r->setSize(KvGeVector2d(2, 2));
        r->setIndexData(std::vector<uint8_t>(8, 1));
        // At three bytes for an RGB entry, 48 bytes make the 16 entries that the palette size row
        // and the dialog must show.
        r->setPaletteData(std::vector<uint8_t>(48, 0x40));
    }
    m_panel->setKvLmObject(img, kRasterImage);
    EXPECT_EQ(row("Type:"), QStringLiteral("Type:\tedit\tPaletteBased\tro\t-"));
    EXPECT_EQ(row("Format:"), QStringLiteral("Format:\tedit\tRGB\tro\t-"));
    EXPECT_EQ(row("Palette size:"), QStringLiteral("Palette size:\tedit\t16\tro\t-"));
    const QStringList all = rows(*m_panel);
    // The preview is the last row of the page and has an empty caption, so its line starts with
    // the tab.
    EXPECT_TRUE(all.last().startsWith(QStringLiteral("\timage"))) << all.last().toStdString();
    int layoutRows = 0, swatches = 0;
    m_prompts.onDialog = [&](QDialog& d) {
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Raster image palette"));
        auto* inner = d.findChild<QScrollArea*>()->widget();
        layoutRows = inner->layout()->count();
        swatches = inner->findChildren<QToolButton*>().size();
    };
    widget<QPushButton>("Palette:")->click();
    EXPECT_EQ(layoutRows, 6); // rows of three, entry 15 alone in the last
    EXPECT_EQ(swatches, 16);

    // A short index buffer shows no preview, and the page still shows its rows.
    img.openObject(1)->setIndexData(std::vector<uint8_t>(3, 1));
    m_panel->rebuildProperties();
    EXPECT_FALSE(rows(*m_panel).last().startsWith(QStringLiteral("\timage")));
    // Unknown storage and format codes show empty texts.
    img.openObject(1)->setStorageType(9);
    img.openObject(1)->setPixelFormat(77);
    m_panel->rebuildProperties();
    EXPECT_EQ(row("Type:"), QStringLiteral("Type:\tedit\t\tro\t-"));
}

// The dialog does not touch the points it is given. It records valid edits with their index, and
// applyPendingArrayEdits puts them into a target later and uses them up. With "5" and "6" typed
// for point 1, one edit is pending and the target's point 1 becomes (5, 6).
TEST_F(ScenePagesTest, PointArrayDialogRecordsEditsAndAppliesThoseInRange) {
    editable();
    const std::vector<KvGePoint2d> points = {KvGePoint2d(0, 0), KvGePoint2d(1, 1),
                                             KvGePoint2d(2, 2)};
    m_prompts.onDialog = [&](QDialog& d) {
        QList<KvLmQPushButton*> buttons = d.findChildren<KvLmQPushButton*>();
        ASSERT_EQ(buttons.size(), 3);
        // Fills the two edits that belong to one apply button, x as widget 0 and y as widget 1,
        // and clicks it. Both texts must be numbers: "x" with "7" records nothing, although the
        // second one is valid.
        auto type = [](KvLmQPushButton* b, const char* x, const char* y) {
            qobject_cast<QLineEdit*>(b->widget(0))->setText(QString::fromLatin1(x));
            qobject_cast<QLineEdit*>(b->widget(1))->setText(QString::fromLatin1(y));
            b->click();
        };
        type(buttons[1], "5", "6");
        type(buttons[2], "x", "7"); // not a number: not recorded
    };
    m_panel->showArrayItemsDialog(points, QStringLiteral("Point"));
    ASSERT_EQ(m_panel->pendingArrayEdits().size(), 1u);
    std::vector<KvGePoint2d> target = points;
    EXPECT_TRUE(m_panel->applyPendingArrayEdits(target));
    EXPECT_EQ(target[1], KvGePoint2d(5, 6));
    EXPECT_EQ(target[2], KvGePoint2d(2, 2));
    // The first call used up the pending edits, so a second call finds none, returns false and
    // leaves the target as it is.
    EXPECT_FALSE(m_panel->applyPendingArrayEdits(target));
    // An edit beyond a shorter target is dropped.
    m_panel->showArrayItemsDialog(points, QStringLiteral("Point"));
    // The hook is still set, so the second dialog has recorded the same edit for index 1. This
    // target has index 0 alone, and the edit is dropped. The result is true all the same, so it
    // tells that edits were pending and not that the target has changed.
    std::vector<KvGePoint2d> shorter(1);
    EXPECT_TRUE(m_panel->applyPendingArrayEdits(shorter));
    EXPECT_EQ(shorter[0], KvGePoint2d());
    EXPECT_TRUE(m_panel->findChildren<QDialog*>().isEmpty());
}

TEST_F(ScenePagesTest, RebuiltPagesFreeTheirRows) {
    // Hosted as the palette panel hosts it, with the event loop running between rebuilds.
    const KvLmMaterialId mat = m_db.openObject(1)->createMaterial(u"Steel");
    QWidget window;
    // The window is the parent and destroys the panel when it leaves its scope at the end of the
    // test, so the panel is not deleted by hand.
    auto* panel = new KvLmUIOrreryObjectProperties(&window);
    panel->onDatabaseChanged(m_db, KvString());
    window.show();
    const auto rebuildBoth = [&] {
        panel->setKvLmObject(m_model, kModel);
        QCoreApplication::processEvents();
        panel->setKvLmObject(mat, kMaterial);
        QCoreApplication::processEvents();
        // Objects given to deleteLater wait for a DeferredDelete event, which processEvents does
        // not deliver at this level. Sending these events explicitly frees the old rows, so that
        // the counts below see real leftovers and not objects still waiting.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    };
    // One full round is run before the counts are taken, so widgets that are made once on first
    // use belong to the baseline and are not mistaken for a leak.
    rebuildBoth();
    const int widgets = QApplication::allWidgets().size();
    const int objects = panel->findChildren<QObject*>().size();
    const QStringList page = rows(*panel);
    for (int i = 0; i < 25; ++i)
        rebuildBoth();
    // The list of all widgets covers the whole application, so rows that lost their parent are
    // counted too, which the search below the panel would miss. One widget left behind per round
    // would raise the number by 25.
    EXPECT_EQ(QApplication::allWidgets().size(), widgets);
    EXPECT_EQ(panel->findChildren<QObject*>().size(), objects);
    // The page rows are renewed inside one tree; a rebuild must not leave a second tree beside it.
    EXPECT_EQ(panel->findChildren<QTreeWidget*>().size(), 1);
    EXPECT_EQ(rows(*panel), page);
}

} // namespace
