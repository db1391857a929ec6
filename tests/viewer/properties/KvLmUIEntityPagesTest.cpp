// The entity and geometry pages: every page of the fixture built in both modes with no failed
// connection, the page dumps against hand-written rows, and the fault cases of the pages.
#include "EntityPagesFixture.h"

#include <QLineEdit>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QtGlobal>

#include <algorithm>
#include <functional>
#include <map>
#include <span>

namespace {

using namespace KvBrowserItem;
using namespace KvLmGeometryType;

// Each entry is one row of the page as tab-separated fields: caption, kind, text, ro or rw, then
// dimmed or -. The expected tables are written with bars instead and converted before they are
// compared.
QStringList rows(const KvLmUIOrreryObjectProperties& panel) {
    return KvLmUIPageText::pageRows(&panel);
}

// Fails the running test on any failed string connection.
QStringList g_connectWarnings;
// Qt takes a plain function pointer as message handler, so the result has to go to a global rather
// than to a member of the fixture. While this handler is installed, messages that do not match are
// dropped and not passed on to the previous handler.
void connectWatch(QtMsgType type, const QMessageLogContext&, const QString& text) {
    // A string connection that does not resolve still compiles and does not stop the program. Its
    // only visible trace is a run-time warning whose text names QObject::connect, so the text is
    // what is matched.
    if (type == QtWarningMsg && text.contains(QLatin1String("QObject::connect:")))
        g_connectWarnings << text;
}

// Every test on this fixture also checks its connections: the watch covers the test body, and
// TearDown fails the test if any warning was collected.
class EntityPagesTest : public EntityPagesFixture {
protected:
    // The base fixture is set up before the handler goes in, so warnings from that stage are not
    // collected. The list is cleared first because it is global and would otherwise carry entries
    // over from an earlier test.
    void SetUp() override {
        EntityPagesFixture::SetUp();
        g_connectWarnings.clear();
        m_previous = qInstallMessageHandler(connectWatch);
    }
    // The previous handler goes back before the check, so nothing can still be collected while the
    // list is read. EXPECT rather than an aborting ASSERT lets the base TearDown run even when a
    // connection failed.
    void TearDown() override {
        qInstallMessageHandler(m_previous);
        EXPECT_TRUE(g_connectWarnings.isEmpty()) << g_connectWarnings.join('\n').toStdString();
        EntityPagesFixture::TearDown();
    }
    QtMessageHandler m_previous = nullptr;
};

// Checks the watch itself. If the warning text no longer matched, the list would stay empty and
// every other test here would pass its connection check without testing anything.
TEST_F(EntityPagesTest, ConnectWatchSeesAFailedConnection) {
    // SIGNAL() only turns the name into a string, so a signal that does not exist is found out at
    // run time. One failed connect must give exactly one collected warning.
    QObject::connect(m_panel.get(), SIGNAL(noSuchSignal()), m_panel.get(), SLOT(regen()));
    EXPECT_EQ(g_connectWarnings.size(), 1);
    // The warning was wanted here; left in the list, it would make TearDown fail this test.
    g_connectWarnings.clear();
}

TEST_F(EntityPagesTest, EveryPageConnectsInBothModes) {
    // The loop over m_kinds below sees only what the fixture holds, so a missing kind would simply
    // be skipped. This asserts first that kinds 1 to 24 all exist, the same 24 that the entity
    // table expects under "Num of geometries:".
    for (int k = 1; k <= 24; ++k)
        ASSERT_FALSE(kind(k).isNull()) << k;
    for (bool editableMode : {false, true}) {
        // The mode is set before any page is shown, because the rows and their connections are
        // made for the mode in force at that time.
        m_panel->setReadOnlyForTest(!editableMode);
        for (const KvLmEntityId& e : {m_kindsEntity, m_insert, m_light, m_camera}) {
            showEntity(e);
            EXPECT_FALSE(rows(*m_panel).isEmpty());
        }
        for (const auto& [k, id] : m_kinds) {
            showGeometry(id);
            EXPECT_FALSE(rows(*m_panel).isEmpty()) << k;
            // The streamed operands are evaluated only when the expectation fails, so front() is
            // never called on an empty list.
            EXPECT_TRUE(m_prompts.messages.empty())
                << k << " " << m_prompts.messages.front().text.toStdString();
        }
        showGeometry(m_bareShell);
        // Faces, edges and vertices have pages of their own, shown here for a shell and a mesh.
        // The point cloud below is shown with a vertex only.
        for (BrowserItemType t : {kFace, kEdge, kVertex}) {
            showSub(m_fullShell, t, 1);
            showSub(kind(kMesh), t, 1);
        }
        showSub(kind(kPointCloud), kVertex, 1);
    }
    // The loop over the kinds checks the prompts after each page, but the bare shell and the
    // sub-item pages have no check of their own. This one covers them.
    EXPECT_TRUE(m_prompts.messages.empty());
}

// The apply buttons of a page: the caption path of the row each stands in, and how many line edits
// it reads (one for a value row, two or three for a point row).
std::map<std::string, int> applyButtons(const KvLmUIOrreryObjectProperties& panel) {
    // Keyed by caption path, with a slash after each caption. The circle's radius button gets
    // "Radius:/", while the button of its center stands in a child row with an empty caption and
    // gets "Center//". Two buttons with the same path would share one entry, and the later one
    // would win.
    std::map<std::string, int> out;
    for (KvLmQPushButton* b : panel.findChildren<KvLmQPushButton*>()) {
        int edits = 0;
        // qobject_cast gives null for a null pointer as well as for a widget of another class, so
        // only real line edits are counted among the first four slots.
        for (int i = 0; i < 4; ++i)
            edits += qobject_cast<QLineEdit*>(b->widget(i)) != nullptr;
        QTreeWidget* tree = panel.propertyTree();
        // Stays "?" if the button is found in no row of the tree, so such a button still shows up
        // in the result and in failure messages.
        std::string path = "?";
        for (QTreeWidgetItemIterator it(tree); *it; ++it) {
            QWidget* w = tree->itemWidget(*it, 1);
            // A row may hold the button directly as its column 1 widget or inside a container
            // widget; both cases count as a match.
            if (w != b && !(w && w->isAncestorOf(b)))
                continue;
            path.clear();
            // Walks from the row up to its top-level item and puts each caption in front, so the
            // path reads from the outside in.
            for (QTreeWidgetItem* i = *it; i; i = i->parent())
                path = i->text(0).toStdString() + "/" + path;
            break;
        }
        EXPECT_TRUE(b->isEnabled()) << path;
        out[path] = edits;
    }
    return out;
}

// The read-only panel keeps the apply buttons of its value rows (the shown value can be applied
// again), gives point rows none, and leaves every editor read-only.
TEST_F(EntityPagesTest, ReadOnlyPagesKeepTheApplyButtonsOfValueRowsOnly) {
    // Pages are stored as callbacks because each one is shown twice, first editable and then
    // read-only, and the two results are compared.
    std::vector<std::pair<std::string, std::function<void()>>> pages = {
        {"entity", [&] { showEntity(m_kindsEntity); }},
        {"insert", [&] { showEntity(m_insert); }},
        {"light", [&] { showEntity(m_light); }},
        {"camera", [&] { showEntity(m_camera); }},
        {"bare shell", [&] { showGeometry(m_bareShell); }},
        {"full shell", [&] { showGeometry(m_fullShell); }},
    };
    // The id is copied into the lambda, which runs only after this loop has ended.
    for (const auto& [k, id] : m_kinds)
        pages.emplace_back("geometry kind " + std::to_string(k),
                           [&, id = id] { showGeometry(id); });
    // The type is captured by value for the same reason: a reference to the loop variable would
    // dangle by the time the page is shown.
    for (BrowserItemType t : {kFace, kEdge, kVertex})
        pages.emplace_back("shell sub-item " + std::to_string(int(t)),
                           [&, t] { showSub(m_fullShell, t, 1); });
    int valueRows = 0, pointRows = 0;
    for (const auto& [what, show] : pages) {
        SCOPED_TRACE(what);
        m_panel->setReadOnlyForTest(false);
        show();
        // Taken before the switch to read-only, since showing the page again replaces its rows and
        // buttons. From the second show() on, rows(*m_panel) means the read-only page.
        const std::map<std::string, int> editable = applyButtons(*m_panel);
        const QStringList editableRows = rows(*m_panel);
        m_panel->setReadOnlyForTest(true);
        show();
        const std::map<std::string, int> readOnly = applyButtons(*m_panel);
        EXPECT_FALSE(rows(*m_panel).isEmpty());
        // The progressive mesh page lifts the read-only mode for its level-of-detail rows.
        if (what != "geometry kind " + std::to_string(int(kProgressiveMesh)))
            for (QLineEdit* e : m_panel->propertyTree()->findChildren<QLineEdit*>())
                EXPECT_TRUE(e->isReadOnly()) << e->text().toStdString();
        // One direction of the comparison: a button on the read-only page must read exactly one
        // line edit, which rules out point rows, and must also exist on the editable page.
        for (const auto& [path, edits] : readOnly) {
            EXPECT_EQ(edits, 1) << path;
            EXPECT_EQ(editable.count(path), 1u) << path;
        }
        // The other direction: a button of the editable page is either counted as a point row or,
        // if its caption also shows read-only, must be there in both modes.
        for (const auto& [path, edits] : editable) {
            if (edits > 1) {
                ++pointRows;
                continue;
            }
            // A value row shown in both modes keeps its button.
            const QString caption = QString::fromStdString(path).section('/', -2, -2);
            // The path ends with a slash, so its last section is empty and the caption is the one
            // before it: "Misc/Thickness:/" gives "Thickness:". Only this last caption is
            // compared, not the whole path. Trimming removes the indentation of nested rows, and
            // the tab stops a caption from matching a longer one.
            bool shownReadOnly = false;
            for (const QString& r : rows(*m_panel))
                shownReadOnly = shownReadOnly || r.trimmed().startsWith(caption + '\t');
            // A row that the read-only page leaves out altogether has no button to keep.
            if (!shownReadOnly)
                continue;
            ++valueRows;
            EXPECT_EQ(readOnly.count(path), 1u) << path;
        }
        EXPECT_FALSE(editableRows.isEmpty());
    }
    // The checks in the loops would pass if no buttons were found at all, so these totals make
    // sure that rows were really compared. The circle alone gives two point rows, Center and
    // Normal, so more than two needs another page to contribute as well.
    EXPECT_GT(valueRows, 10);
    EXPECT_GT(pointRows, 2);
}

// The expected pages, written from the pages' row lists: one entry per row, two blanks per depth,
// caption|kind|text, then ro or rw and dimmed or - in the read-only and in the editable panel
// (null: the row is not shown in that mode). The common section is checked once, by its own test.
enum ExpectedIn { kEveryPage, kEntityOnly, kHeldLists };
// One table serves both modes and several pages: the mode picks one of the two state strings, and
// the group in the last field lets a page leave the row out.
struct ExpectedRow {
    // Must hold two bars, even when the text is empty as in "Color|colour|", because the third
    // part is overwritten when a page gives its own text. Leading blanks are part of the
    // comparison, as they show the depth.
    const char* row;
    const char* readOnly;
    const char* editable;
    // Rows that name no group are expected on every page that uses the table.
    ExpectedIn in = kEveryPage;
};

// The entity page (and, but for "Sectionable:", the sub-entity page): the thirty rows of the entity
// page in their order.
const ExpectedRow kEntityRows[] = {
    {"Color|colour|", "ro|-", "rw|dimmed"},
    {"Lineweight|edit|0", "ro|-", "rw|dimmed"},
    {"Linetype:|edit|", "ro|-", "ro|dimmed"},
    {"Transparency|edit|0", "ro|-", "rw|dimmed"},
    {"Layer|combo|", "ro|-", "rw|dimmed"},
    {"TextStyle:|combo|", "ro|-", "rw|dimmed"},
    {"Material:|combo|", "ro|-", "rw|dimmed"},
    {"Mapper|none|", "ro|-", "ro|dimmed"},
    {"  Auto transform:|combo|None", "ro|-", "rw|-"},
    {"  Projection:|combo|Planar", "ro|-", "rw|-"},
    {"  Transform|edit|Identity", "ro|-", "ro|-"},
    {"Visual style:|combo|", "ro|-", "ro|dimmed"},
    {"Visibility|check|checked", "ro|-", "rw|dimmed"},
    {"Modeling matrix|edit|Identity", "ro|-", "ro|dimmed"},
    {"Target display mode:|combo|EveryWhere", "ro|-", "rw|-"},
    {"Linetype scale|edit|1", "ro|-", "rw|-"},
    {"Auto regen:|check|unchecked", "ro|-", "rw|-"},
    {"Selectability:|combo|Default", "ro|-", "rw|dimmed"},
    {"Sectionable:|check|checked", "ro|-", "rw|-", kEntityOnly},
    {"Misc|none|", "ro|-", "ro|-"},
    {"  Num of geometries:|edit|24", "ro|-", "ro|-"},
    {"  Num of subentities:|edit|1", "ro|-", "ro|-"},
    {"Shell normals visibility|none|", "ro|-", "ro|-"},
    {"  Show shell normals:|check|unchecked", "ro|-", "rw|-"},
    {"  Shell normals length:|edit|0", "ro|-", "rw|-"},
    {"  Shell normals color:|colour|0,255,0", "ro|-", "rw|-"},
    {"Shell sharp edges visibility|none|", "ro|-", "ro|-"},
    {"  Show shell sharp edges:|check|unchecked", "ro|-", "rw|-"},
    {"  Shell sharp edges lineweight:|edit|5", "ro|-", "rw|-"},
    {"  Shell sharp edges color:|colour|0,0,255", "ro|-", "rw|-"},
    {"Shadows behavior|none|", "ro|-", "ro|-"},
    {"  Cast shadows:|check|checked", "ro|-", "rw|-"},
    {"  Receive shadows:|check|checked", "ro|-", "rw|-"},
};

// The circle page; the editable page adds the point rows' apply buttons.
const ExpectedRow kCircleRows[] = {
    {"Center|none|", "ro|-", "ro|-"},        {"  X:|edit|0", "ro|-", "rw|-"},
    {"  Y:|edit|0", "ro|-", "rw|-"},         {"  Z:|edit|0", "ro|-", "rw|-"},
    {"  |button|", nullptr, "rw|-"},         {"Radius:|edit|1.23457", "ro|-", "rw|-"},
    {"Misc|none|", "ro|-", "ro|-"},          {"  Normal|none|", "ro|-", "ro|-"},
    {"    X:|edit|0", "ro|-", "rw|-"},       {"    Y:|edit|0", "ro|-", "rw|-"},
    {"    Z:|edit|1", "ro|-", "rw|-"},       {"    |button|", nullptr, "rw|-"},
    {"  Thickness:|edit|0", "ro|-", "rw|-"}, {"  Filled:|check|unchecked", "ro|-", "rw|-"},
};

// The shell page of the bare shell; the per-item list rows show read-only only where the shell
// holds its lists.
const ExpectedRow kShellRows[] = {
    {"Number of edges:|edit|7", "ro|-", "ro|-"},
    {"Number of faces:|edit|2", "ro|-", "ro|-"},
    {"Number of vertices:|edit|6", "ro|-", "ro|-"},
    {"Disable lighting:|check|unchecked", "ro|-", "rw|-"},
    {"Back faces culling:|combo|Inherited", "ro|-", "rw|-"},
    {"Vertices|button|...", "rw|-", "rw|-"},
    {"Faces|button|...", "rw|-", "rw|-"},
    {"Faces selectable:|check|checked", "ro|-", "rw|-"},
    {"Edges selectable:|check|checked", "ro|-", "rw|-"},
    {"Edge colors|button|...", "rw|-", "rw|dimmed", kHeldLists},
    {"Edge layers|button|...", "rw|-", "rw|dimmed", kHeldLists},
    {"Edge linetypes|button|...", "rw|-", "rw|dimmed", kHeldLists},
    {"Edge visibilities|button|...", "rw|-", "rw|dimmed", kHeldLists},
    {"Faces colors|button|...", "rw|-", "rw|dimmed", kHeldLists},
    {"Faces layers|button|...", "rw|-", "rw|dimmed", kHeldLists},
    {"Faces normals|button|...", "rw|-", "rw|dimmed", kHeldLists},
    {"Faces mappers|button|...", "rw|-", "rw|dimmed", kHeldLists},
    {"Faces materials|button|...", "rw|-", "rw|dimmed", kHeldLists},
    {"Faces transparencies|button|...", "rw|-", "rw|dimmed", kHeldLists},
    {"Faces visibilities|button|...", "rw|-", "rw|dimmed", kHeldLists},
    {"Face fill pattern|button|...", "rw|-", "rw|dimmed", kHeldLists},
    {"Faces fill origins|button|...", "rw|-", "rw|dimmed", kHeldLists},
    {"Faces fill directions|button|...", "rw|-", "rw|dimmed", kHeldLists},
    {"Orientation:|combo|NoOrientation", "ro|-", "rw|dimmed"},
    {"Vertices colors|button|...", "rw|-", "rw|dimmed", kHeldLists},
    {"Mapper coordinates|button|...", "rw|-", "rw|dimmed", kHeldLists},
    {"Vertices normals|button|...", "rw|-", "rw|dimmed", kHeldLists},
    {"Vertices visibility|none|", "ro|-", "ro|-"},
    {"  Show vertices:|check|unchecked", "ro|-", "rw|-"},
    {"  Show only vertices:|check|unchecked", "ro|-", "rw|-"},
    {"  Vertices size:|edit|1", "ro|-", "rw|-"},
    {"  Override vertices color:|check|unchecked", "ro|-", "rw|-"},
    {"  Color for override:|colour|", "ro|-", "rw|-"},
    {"Normals visibility|none|", "ro|-", "ro|-"},
    {"  Show normals:|check|unchecked", "ro|-", "rw|-"},
    {"  Normals length:|edit|1", "ro|-", "rw|-"},
    {"  Normals color:|colour|", "ro|-", "rw|-"},
    {"Sharp edges visibility|none|", "ro|-", "ro|-"},
    {"  Show sharp edges:|check|unchecked", "ro|-", "rw|-"},
    {"  Sharp edges lineweight:|edit|1", "ro|-", "rw|-"},
    {"  Sharp edges color:|colour|", "ro|-", "rw|-"},
};

// The mesh page, read only.
const ExpectedRow kMeshRows[] = {
    {"Number of rows:|edit|4", "ro|-", nullptr},
    {"Number of columns:|edit|3", "ro|-", nullptr},
    {"Number of edges:|edit|17", "ro|-", nullptr},
    {"Number of faces:|edit|6", "ro|-", nullptr},
    {"Number of vertices:|edit|12", "ro|-", nullptr},
    {"Mesh points|button|...", "rw|-", nullptr},
    {"Faces selectable:|check|checked", "ro|-", nullptr},
    {"Edges selectable:|check|checked", "ro|-", nullptr},
    {"Orientation:|combo|NoOrientation", "ro|-", nullptr},
    {"Show vertices:|check|unchecked", "ro|-", nullptr},
    {"Show only vertices:|check|unchecked", "ro|-", nullptr},
    {"Vertices size:|edit|1", "ro|-", nullptr},
    {"Override vertices color:|check|unchecked", "ro|-", nullptr},
    {"Color for override:|colour|", "ro|-", nullptr},
};

// The progressive mesh page, read only; its level-of-detail rows stay editable.
const ExpectedRow kProgressiveMeshRows[] = {
    {"Number of vertices:|edit|6", "ro|-", nullptr},
    {"Number of faces:|edit|2", "ro|-", nullptr},
    {"Number of LODs:|edit|5", "ro|-", nullptr},
    {"LOD:|slider|5 of 0..5", "rw|-", nullptr},
    {"Ignore face normals:|check|unchecked", "ro|-", nullptr},
    {"Progressive mesh generated|check|checked", "ro|-", nullptr},
    {"Automatical LOD select:|combo|None", "rw|-", nullptr},
    {"Min pixels threshold:|edit|0", "rw|-", nullptr},
    {"Max pixels threshold:|edit|0", "rw|-", nullptr},
};

// Empty lines are skipped, so the line breaks at the start and end of a raw string add no rows.
// The text is read as UTF-8 because one expected layer name has characters outside ASCII.
QStringList expectedRows(const char* text) {
    QStringList out = QString::fromUtf8(text).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (QString& l : out)
        l.replace(QLatin1Char('|'), QLatin1Char('\t'));
    return out;
}

// One page of a row table: its mode, the rows it leaves out, and the texts it shows instead
// of the table's (by caption).
struct ExpectedPage {
    // Used only as the trace text that tells which page failed.
    const char* what;
    bool readOnly;
    // A view, not a copy: the row tables are constants at namespace scope and outlive every page
    // that refers to them.
    std::span<const ExpectedRow> table;
    // Groups of rows this page does not show. The read-only bare shell leaves out kHeldLists,
    // while the editable one shows those rows dimmed.
    std::vector<ExpectedIn> leftOut;
    // Keyed by the caption without its indentation, so a replacement applies to every row of the
    // table with that caption, whatever its depth.
    std::map<QString, QString> texts;
};

QStringList expectedRows(const ExpectedPage& page) {
    QStringList out;
    for (const ExpectedRow& r : page.table) {
        const char* state = page.readOnly ? r.readOnly : r.editable;
        // A null state means the row is absent in this mode: the circle's apply buttons have no
        // read-only state and appear only on the editable page. The group is tested as well, so
        // the sub-entity page loses "Sectionable:".
        if (!state || std::count(page.leftOut.begin(), page.leftOut.end(), r.in))
            continue;
        QStringList parts = QString::fromUtf8(r.row).split(QLatin1Char('|'));
        const auto text = page.texts.find(parts[0].trimmed());
        if (text != page.texts.end())
            parts[2] = text->second;
        // The state brings its own bar, so a finished line has five fields: "Radius:|edit|1.23457"
        // with "rw|-" becomes "Radius:|edit|1.23457|rw|-".
        QString line = parts.join(QLatin1Char('|')) + QLatin1Char('|') + QLatin1String(state);
        out << line.replace(QLatin1Char('|'), QLatin1Char('	'));
    }
    return out;
}

// The page's rows up to the common section.
QStringList ownRows(const KvLmUIOrreryObjectProperties& panel) {
    QStringList out;
    for (const QString& l : rows(panel)) {
        // Only a top-level row can match, since nested captions start with blanks. A page without
        // this section is returned whole.
        if (l.startsWith(QLatin1String("Common properties\t")))
            break;
        out << l;
    }
    return out;
}

TEST_F(EntityPagesTest, PagesMatchTheirRowTablesInBothModes) {
    // The full shell shares the bare shell's table and differs from it in these two texts.
    const std::map<QString, QString> fullShell = {{"Back faces culling:", "On"},
                                                  {"Orientation:", "Clockwise"}};
    // The sub-entity shown here is empty, so the counts of 24 and 1 in the entity table do not
    // apply to it.
    const std::map<QString, QString> noGeometries = {{"Num of geometries:", "0"},
                                                     {"Num of subentities:", "0"}};
    const std::vector<std::pair<ExpectedPage, std::function<void()>>> pages = {
        {{"entity, read only", true, kEntityRows, {}, {}}, [&] { showEntity(m_kindsEntity); }},
        {{"entity", false, kEntityRows, {}, {}}, [&] { showEntity(m_kindsEntity); }},
        {{"sub-entity", false, kEntityRows, {kEntityOnly}, noGeometries},
         [&] { showGeometry(kind(kSubEntity)); }},
        {{"circle, read only", true, kCircleRows, {}, {}}, [&] { showGeometry(kind(kCircle)); }},
        {{"circle", false, kCircleRows, {}, {}}, [&] { showGeometry(kind(kCircle)); }},
        {{"bare shell, read only", true, kShellRows, {kHeldLists}, {}},
         [&] { showGeometry(m_bareShell); }},
        {{"bare shell", false, kShellRows, {}, {}}, [&] { showGeometry(m_bareShell); }},
        {{"full shell, read only", true, kShellRows, {}, fullShell},
         [&] { showGeometry(m_fullShell); }},
        {{"mesh, read only", true, kMeshRows, {}, {}}, [&] { showGeometry(kind(kMesh)); }},
        {{"progressive mesh, read only", true, kProgressiveMeshRows, {}, {}},
         [&] { showGeometry(kind(kProgressiveMesh)); }},
    };
    for (const auto& [page, show] : pages) {
        SCOPED_TRACE(page.what);
        m_panel->setReadOnlyForTest(page.readOnly);
        show();
        // Comparing the joined pages as one string checks the order and number of the rows along
        // with their content, and a failure prints the pages as a line-by-line difference.
        EXPECT_EQ(ownRows(*m_panel).join('\n').toStdString(),
                  expectedRows(page).join('\n').toStdString());
    }
}

TEST_F(EntityPagesTest, CommonSectionRowsInBothModes) {
    showGeometry(kind(kSphere));
    const QStringList all = rows(*m_panel);
    // Takes everything from the section's header to the end of the page, so the comparison also
    // requires that no other rows follow the section. No mode is set before this point; the
    // expected rows rely on the panel starting read-only.
    const QStringList readOnly = all.mid(all.indexOf("Common properties\tnone\t\tro\t-"));
    EXPECT_EQ(readOnly.join('\n').toStdString(), expectedRows(R"(
Common properties|none||ro|-
  Color|colour||ro|-
  Layer:|combo||ro|-
  Linetype:|combo||ro|-
  Lineweight:|edit|0|ro|-
  Transparency:|edit|0|ro|-
  Visibility:|check|checked|ro|-
  Modeling matrix|edit|Identity|ro|-
  Linetype scale:|edit|1|ro|-
  Target display mode:|combo|EveryWhere|ro|-
)")
                                                     .join('\n')
                                                     .toStdString());
    editable();
    {
        // The block closes the sphere again before the page is rebuilt from it.
        KvLmSphereDataPtr s = kind(kSphere).openAsSphere();
        // Giving the sphere its own layer and lineweight is what takes "dimmed" off those two
        // rows. The color, linetype, transparency and visibility are left alone, and their rows
        // are expected to stay dimmed.
        s->setLayer(KvLmLayerDef(m_layerUmlaut));
        s->setLineWeight(KvLmLineWeightDef(7));
    }
    // Shown again so that the rows reflect both the editable mode and the values just set.
    showGeometry(kind(kSphere));
    const QStringList rw = rows(*m_panel);
    EXPECT_EQ(rw.mid(rw.indexOf("Common properties\tnone\t\tro\t-")).join('\n').toStdString(),
              expectedRows(R"(
Common properties|none||ro|-
  Color|colour||rw|dimmed
  Layer:|combo|Dächer ✓|rw|-
  Linetype:|combo||rw|dimmed
  Lineweight:|edit|7|rw|-
  Transparency:|edit|0|rw|dimmed
  Visibility:|check|checked|rw|dimmed
  Modeling matrix|edit|Identity|ro|dimmed
  Linetype scale:|edit|1|rw|-
  Target display mode:|combo|EveryWhere|rw|-
)")
                  .join('\n')
                  .toStdString());
    // The sub-entity page has no common section.
    showGeometry(kind(kSubEntity));
    EXPECT_EQ(item("Common properties"), nullptr);
}

// Spot checks for pages without a full table: one or two telling rows each, in the mode the panel
// starts in, which is read-only. Button rows are expected as rw even so.
TEST_F(EntityPagesTest, OtherPagesByTheirKeyRows) {
    struct Key {
        int32_t kind;
        // Captions from the top level down, joined with slashes, such as "Misc/Brightness:" for a
        // nested row.
        const char* path;
        const char* row;
    };
    const Key keys[] = {
        {kPolyline, "Number of points:", "Number of points:|edit|3|ro|-"},
        {kPolygon, "Misc/Use inverse normal:", "Use inverse normal:|check|unchecked|ro|-"},
        {kEllipticArc, "End:", "End:|edit|1.5|ro|-"},
        {kNurbs, "Degree:", "Degree:|edit|3|ro|-"},
        {kText, "Alignment mode:", "Alignment mode:|combo|Left|ro|-"},
        {kText, "TextStyle:", "TextStyle:|combo|Notes|ro|-"},
        {kSphere, "Prime meridian/X:", "X:|edit|1|ro|-"},
        {kCylinder, "Caps:", "Caps:|combo|First|ro|-"},
        {kSubInsert, "Block:", "Block:|edit|Door block|ro|-"},
        {KvLmGeometryType::kRasterImage, "Misc/Brightness:", "Brightness:|edit|50|ro|-"},
        {kInfiniteLine, "Type of line:", "Type of line:|combo|Line|ro|-"},
        {kPointCloud, "Points normals", "<none>"},
        {kPointCloud, "Points colors", "Points colors|button|...|rw|-"},
        {kGrid, "Minor grid parameters/Color", "Color|colour||ro|-"},
        {kGrid, "Misc/Style:", "Style:|combo|kLines|ro|-"},
        {kColoredShape, "Number of faces:", "Number of faces:|edit|2|ro|-"},
        {kBox, "Height:", "Height:|edit|3.5|ro|-"},
        {kBrep, "Show cache statistic", "<none>"},
        {kRcsPointCloud, "Number of drawn points:", "Number of drawn points:|edit|5|ro|-"},
    };
    for (const Key& k : keys) {
        showGeometry(kind(k.kind));
        // The path is printed on failure because several kinds are listed more than once and the
        // row text alone may not tell which entry failed.
        EXPECT_EQ(row(k.path).toStdString(), QString(k.row).replace('|', '\t').toStdString())
            << k.path;
    }
    showEntity(m_insert);
    EXPECT_EQ(row("Block:").toStdString(), "Block:\tedit\tDoor block\tro\t-");
    EXPECT_EQ(row("Secondary properties/Layer:").toStdString(), "Layer:\tcombo\t\tro\t-");
    showEntity(m_light);
    EXPECT_EQ(row("Type:").toStdString(), "Type:\tcombo\tPointLight\tro\t-");
    EXPECT_EQ(row("Light shadow parameters/Shadow map softness:").toStdString(),
              "Shadow map softness:\tcombo\t3x3\tro\t-");
    showEntity(m_camera);
    EXPECT_EQ(row("Glyph size:").toStdString(), "Glyph size:\tedit\t32\tro\t-");
    EXPECT_EQ(row("Assigment:").toStdString(), "Assigment:\tbutton\tNo active view\trw\t-");
}

} // namespace
