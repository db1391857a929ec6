// The entity and geometry pages: every page of the fixture built in both modes with no failed
// connection, the page dumps against hand-written rows, and the fault cases of the pages.
#include "EntityPagesFixture.h"

#include <QLineEdit>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QtGlobal>

#include <functional>
#include <map>

namespace {

using namespace KvBrowserItem;
using namespace KvLmGeometryType;

QStringList rows(const KvLmUIOrreryObjectProperties& panel) {
    return KvLmUIPageText::pageRows(&panel);
}

// Fails the running test on any failed string connection.
QStringList g_connectWarnings;
void connectWatch(QtMsgType type, const QMessageLogContext&, const QString& text) {
    if (type == QtWarningMsg && text.contains(QLatin1String("QObject::connect:")))
        g_connectWarnings << text;
}

class EntityPagesTest : public EntityPagesFixture {
protected:
    void SetUp() override {
        EntityPagesFixture::SetUp();
        g_connectWarnings.clear();
        m_previous = qInstallMessageHandler(connectWatch);
    }
    void TearDown() override {
        qInstallMessageHandler(m_previous);
        EXPECT_TRUE(g_connectWarnings.isEmpty()) << g_connectWarnings.join('\n').toStdString();
        EntityPagesFixture::TearDown();
    }
    QtMessageHandler m_previous = nullptr;
};

TEST_F(EntityPagesTest, ConnectWatchSeesAFailedConnection) {
    QObject::connect(m_panel.get(), SIGNAL(noSuchSignal()), m_panel.get(), SLOT(regen()));
    EXPECT_EQ(g_connectWarnings.size(), 1);
    g_connectWarnings.clear();
}

TEST_F(EntityPagesTest, EveryPageConnectsInBothModes) {
    for (int k = 1; k <= 24; ++k)
        ASSERT_FALSE(kind(k).isNull()) << k;
    for (bool editableMode : {false, true}) {
        m_panel->setReadOnlyForTest(!editableMode);
        for (const KvLmEntityId& e : {m_kindsEntity, m_insert, m_light, m_camera}) {
            showEntity(e);
            EXPECT_FALSE(rows(*m_panel).isEmpty());
        }
        for (const auto& [k, id] : m_kinds) {
            showGeometry(id);
            EXPECT_FALSE(rows(*m_panel).isEmpty()) << k;
            EXPECT_TRUE(m_prompts.messages.empty())
                << k << " " << m_prompts.messages.front().text.toStdString();
        }
        showGeometry(m_bareShell);
        for (BrowserItemType t : {kFace, kEdge, kVertex}) {
            showSub(m_fullShell, t, 1);
            showSub(kind(kMesh), t, 1);
        }
        showSub(kind(kPointCloud), kVertex, 1);
    }
    EXPECT_TRUE(m_prompts.messages.empty());
}

// The apply buttons of a page: the caption path of the row each stands in, and how many line edits
// it reads (one for a value row, two or three for a point row).
std::map<std::string, int> applyButtons(const KvLmUIOrreryObjectProperties& panel) {
    std::map<std::string, int> out;
    for (KvLmQPushButton* b : panel.findChildren<KvLmQPushButton*>()) {
        int edits = 0;
        for (int i = 0; i < 4; ++i)
            edits += qobject_cast<QLineEdit*>(b->widget(i)) != nullptr;
        QTreeWidget* tree = panel.propertyTree();
        std::string path = "?";
        for (QTreeWidgetItemIterator it(tree); *it; ++it) {
            QWidget* w = tree->itemWidget(*it, 1);
            if (w != b && !(w && w->isAncestorOf(b)))
                continue;
            path.clear();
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
    std::vector<std::pair<std::string, std::function<void()>>> pages = {
        {"entity", [&] { showEntity(m_kindsEntity); }},
        {"insert", [&] { showEntity(m_insert); }},
        {"light", [&] { showEntity(m_light); }},
        {"camera", [&] { showEntity(m_camera); }},
        {"bare shell", [&] { showGeometry(m_bareShell); }},
        {"full shell", [&] { showGeometry(m_fullShell); }},
    };
    for (const auto& [k, id] : m_kinds)
        pages.emplace_back("geometry kind " + std::to_string(k),
                           [&, id = id] { showGeometry(id); });
    for (BrowserItemType t : {kFace, kEdge, kVertex})
        pages.emplace_back("shell sub-item " + std::to_string(int(t)),
                           [&, t] { showSub(m_fullShell, t, 1); });
    int valueRows = 0, pointRows = 0;
    for (const auto& [what, show] : pages) {
        SCOPED_TRACE(what);
        m_panel->setReadOnlyForTest(false);
        show();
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
        for (const auto& [path, edits] : readOnly) {
            EXPECT_EQ(edits, 1) << path;
            EXPECT_EQ(editable.count(path), 1u) << path;
        }
        for (const auto& [path, edits] : editable) {
            if (edits > 1) {
                ++pointRows;
                continue;
            }
            // A value row shown in both modes keeps its button.
            const QString caption = QString::fromStdString(path).section('/', -2, -2);
            bool shownReadOnly = false;
            for (const QString& r : rows(*m_panel))
                shownReadOnly = shownReadOnly || r.trimmed().startsWith(caption + '\t');
            if (!shownReadOnly)
                continue;
            ++valueRows;
            EXPECT_EQ(readOnly.count(path), 1u) << path;
        }
        EXPECT_FALSE(editableRows.isEmpty());
    }
    EXPECT_GT(valueRows, 10);
    EXPECT_GT(pointRows, 2);
}

// The expected pages, written from the row tables: one line per row, two blanks per depth,
// caption|kind|text|ro or rw|dimmed or -. The common section is checked once, by its own test.
const char* const kBareShellReadOnly = R"(
Number of edges:|edit|7|ro|-
Number of faces:|edit|2|ro|-
Number of vertices:|edit|6|ro|-
Disable lighting:|check|unchecked|ro|-
Back faces culling:|combo|Inherited|ro|-
Vertices|button|...|rw|-
Faces|button|...|rw|-
Faces selectable:|check|checked|ro|-
Edges selectable:|check|checked|ro|-
Orientation:|combo|NoOrientation|ro|-
Vertices visibility|none||ro|-
  Show vertices:|check|unchecked|ro|-
  Show only vertices:|check|unchecked|ro|-
  Vertices size:|edit|1|ro|-
  Override vertices color:|check|unchecked|ro|-
  Color for override:|colour||ro|-
Normals visibility|none||ro|-
  Show normals:|check|unchecked|ro|-
  Normals length:|edit|1|ro|-
  Normals color:|colour||ro|-
Sharp edges visibility|none||ro|-
  Show sharp edges:|check|unchecked|ro|-
  Sharp edges lineweight:|edit|1|ro|-
  Sharp edges color:|colour||ro|-
)";

const char* const kFullShellReadOnly = R"(
Number of edges:|edit|7|ro|-
Number of faces:|edit|2|ro|-
Number of vertices:|edit|6|ro|-
Disable lighting:|check|unchecked|ro|-
Back faces culling:|combo|On|ro|-
Vertices|button|...|rw|-
Faces|button|...|rw|-
Faces selectable:|check|checked|ro|-
Edges selectable:|check|checked|ro|-
Edge colors|button|...|rw|-
Edge layers|button|...|rw|-
Edge linetypes|button|...|rw|-
Edge visibilities|button|...|rw|-
Faces colors|button|...|rw|-
Faces layers|button|...|rw|-
Faces normals|button|...|rw|-
Faces mappers|button|...|rw|-
Faces materials|button|...|rw|-
Faces transparencies|button|...|rw|-
Faces visibilities|button|...|rw|-
Face fill pattern|button|...|rw|-
Faces fill origins|button|...|rw|-
Faces fill directions|button|...|rw|-
Orientation:|combo|Clockwise|ro|-
Vertices colors|button|...|rw|-
Mapper coordinates|button|...|rw|-
Vertices normals|button|...|rw|-
Vertices visibility|none||ro|-
  Show vertices:|check|unchecked|ro|-
  Show only vertices:|check|unchecked|ro|-
  Vertices size:|edit|1|ro|-
  Override vertices color:|check|unchecked|ro|-
  Color for override:|colour||ro|-
Normals visibility|none||ro|-
  Show normals:|check|unchecked|ro|-
  Normals length:|edit|1|ro|-
  Normals color:|colour||ro|-
Sharp edges visibility|none||ro|-
  Show sharp edges:|check|unchecked|ro|-
  Sharp edges lineweight:|edit|1|ro|-
  Sharp edges color:|colour||ro|-
)";

const char* const kMeshReadOnly = R"(
Number of rows:|edit|4|ro|-
Number of columns:|edit|3|ro|-
Number of edges:|edit|17|ro|-
Number of faces:|edit|6|ro|-
Number of vertices:|edit|12|ro|-
Mesh points|button|...|rw|-
Faces selectable:|check|checked|ro|-
Edges selectable:|check|checked|ro|-
Orientation:|combo|NoOrientation|ro|-
Show vertices:|check|unchecked|ro|-
Show only vertices:|check|unchecked|ro|-
Vertices size:|edit|1|ro|-
Override vertices color:|check|unchecked|ro|-
Color for override:|colour||ro|-
)";

const char* const kProgressiveMeshReadOnly = R"(
Number of vertices:|edit|6|ro|-
Number of faces:|edit|2|ro|-
Number of LODs:|edit|5|ro|-
LOD:|slider|5 of 0..5|rw|-
Ignore face normals:|check|unchecked|ro|-
Progressive mesh generated|check|checked|ro|-
Automatical LOD select:|combo|None|rw|-
Min pixels threshold:|edit|0|rw|-
Max pixels threshold:|edit|0|rw|-
)";

const char* const kCircleReadOnly = R"(
Center|none||ro|-
  X:|edit|0|ro|-
  Y:|edit|0|ro|-
  Z:|edit|0|ro|-
Radius:|edit|1.23457|ro|-
Misc|none||ro|-
  Normal|none||ro|-
    X:|edit|0|ro|-
    Y:|edit|0|ro|-
    Z:|edit|1|ro|-
  Thickness:|edit|0|ro|-
  Filled:|check|unchecked|ro|-
)";

const char* const kEntityReadOnly = R"(
Color|colour||ro|-
Lineweight|edit|0|ro|-
Linetype:|edit||ro|-
Transparency|edit|0|ro|-
Layer|combo||ro|-
TextStyle:|combo||ro|-
Material:|combo||ro|-
Mapper|none||ro|-
  Auto transform:|combo|None|ro|-
  Projection:|combo|Planar|ro|-
  Transform|edit|Identity|ro|-
Visual style:|combo||ro|-
Visibility|check|checked|ro|-
Modeling matrix|edit|Identity|ro|-
Target display mode:|combo|EveryWhere|ro|-
Linetype scale|edit|1|ro|-
Auto regen:|check|unchecked|ro|-
Selectability:|combo|Default|ro|-
Sectionable:|check|checked|ro|-
Misc|none||ro|-
  Num of geometries:|edit|24|ro|-
  Num of subentities:|edit|1|ro|-
Shell normals visibility|none||ro|-
  Show shell normals:|check|unchecked|ro|-
  Shell normals length:|edit|0|ro|-
  Shell normals color:|colour|0,255,0|ro|-
Shell sharp edges visibility|none||ro|-
  Show shell sharp edges:|check|unchecked|ro|-
  Shell sharp edges lineweight:|edit|5|ro|-
  Shell sharp edges color:|colour|0,0,255|ro|-
Shadows behavior|none||ro|-
  Cast shadows:|check|checked|ro|-
  Receive shadows:|check|checked|ro|-
)";

const char* const kBareShellEditable = R"(
Number of edges:|edit|7|ro|-
Number of faces:|edit|2|ro|-
Number of vertices:|edit|6|ro|-
Disable lighting:|check|unchecked|rw|-
Back faces culling:|combo|Inherited|rw|-
Vertices|button|...|rw|-
Faces|button|...|rw|-
Faces selectable:|check|checked|rw|-
Edges selectable:|check|checked|rw|-
Edge colors|button|...|rw|dimmed
Edge layers|button|...|rw|dimmed
Edge linetypes|button|...|rw|dimmed
Edge visibilities|button|...|rw|dimmed
Faces colors|button|...|rw|dimmed
Faces layers|button|...|rw|dimmed
Faces normals|button|...|rw|dimmed
Faces mappers|button|...|rw|dimmed
Faces materials|button|...|rw|dimmed
Faces transparencies|button|...|rw|dimmed
Faces visibilities|button|...|rw|dimmed
Face fill pattern|button|...|rw|dimmed
Faces fill origins|button|...|rw|dimmed
Faces fill directions|button|...|rw|dimmed
Orientation:|combo|NoOrientation|rw|dimmed
Vertices colors|button|...|rw|dimmed
Mapper coordinates|button|...|rw|dimmed
Vertices normals|button|...|rw|dimmed
Vertices visibility|none||ro|-
  Show vertices:|check|unchecked|rw|-
  Show only vertices:|check|unchecked|rw|-
  Vertices size:|edit|1|rw|-
  Override vertices color:|check|unchecked|rw|-
  Color for override:|colour||rw|-
Normals visibility|none||ro|-
  Show normals:|check|unchecked|rw|-
  Normals length:|edit|1|rw|-
  Normals color:|colour||rw|-
Sharp edges visibility|none||ro|-
  Show sharp edges:|check|unchecked|rw|-
  Sharp edges lineweight:|edit|1|rw|-
  Sharp edges color:|colour||rw|-
)";

const char* const kCircleEditable = R"(
Center|none||ro|-
  X:|edit|0|rw|-
  Y:|edit|0|rw|-
  Z:|edit|0|rw|-
  |button||rw|-
Radius:|edit|1.23457|rw|-
Misc|none||ro|-
  Normal|none||ro|-
    X:|edit|0|rw|-
    Y:|edit|0|rw|-
    Z:|edit|1|rw|-
    |button||rw|-
  Thickness:|edit|0|rw|-
  Filled:|check|unchecked|rw|-
)";

const char* const kSubEntityEditable = R"(
Color|colour||rw|dimmed
Lineweight|edit|0|rw|dimmed
Linetype:|edit||ro|dimmed
Transparency|edit|0|rw|dimmed
Layer|combo||rw|dimmed
TextStyle:|combo||rw|dimmed
Material:|combo||rw|dimmed
Mapper|none||ro|dimmed
  Auto transform:|combo|None|rw|-
  Projection:|combo|Planar|rw|-
  Transform|edit|Identity|ro|-
Visual style:|combo||ro|dimmed
Visibility|check|checked|rw|dimmed
Modeling matrix|edit|Identity|ro|dimmed
Target display mode:|combo|EveryWhere|rw|-
Linetype scale|edit|1|rw|-
Auto regen:|check|unchecked|rw|-
Selectability:|combo|Default|rw|dimmed
Misc|none||ro|-
  Num of geometries:|edit|0|ro|-
  Num of subentities:|edit|0|ro|-
Shell normals visibility|none||ro|-
  Show shell normals:|check|unchecked|rw|-
  Shell normals length:|edit|0|rw|-
  Shell normals color:|colour|0,255,0|rw|-
Shell sharp edges visibility|none||ro|-
  Show shell sharp edges:|check|unchecked|rw|-
  Shell sharp edges lineweight:|edit|5|rw|-
  Shell sharp edges color:|colour|0,0,255|rw|-
Shadows behavior|none||ro|-
  Cast shadows:|check|checked|rw|-
  Receive shadows:|check|checked|rw|-
)";

const char* const kEntityEditable = R"(
Color|colour||rw|dimmed
Lineweight|edit|0|rw|dimmed
Linetype:|edit||ro|dimmed
Transparency|edit|0|rw|dimmed
Layer|combo||rw|dimmed
TextStyle:|combo||rw|dimmed
Material:|combo||rw|dimmed
Mapper|none||ro|dimmed
  Auto transform:|combo|None|rw|-
  Projection:|combo|Planar|rw|-
  Transform|edit|Identity|ro|-
Visual style:|combo||ro|dimmed
Visibility|check|checked|rw|dimmed
Modeling matrix|edit|Identity|ro|dimmed
Target display mode:|combo|EveryWhere|rw|-
Linetype scale|edit|1|rw|-
Auto regen:|check|unchecked|rw|-
Selectability:|combo|Default|rw|dimmed
Sectionable:|check|checked|rw|-
Misc|none||ro|-
  Num of geometries:|edit|24|ro|-
  Num of subentities:|edit|1|ro|-
Shell normals visibility|none||ro|-
  Show shell normals:|check|unchecked|rw|-
  Shell normals length:|edit|0|rw|-
  Shell normals color:|colour|0,255,0|rw|-
Shell sharp edges visibility|none||ro|-
  Show shell sharp edges:|check|unchecked|rw|-
  Shell sharp edges lineweight:|edit|5|rw|-
  Shell sharp edges color:|colour|0,0,255|rw|-
Shadows behavior|none||ro|-
  Cast shadows:|check|checked|rw|-
  Receive shadows:|check|checked|rw|-
)";

QStringList expectedRows(const char* text) {
    QStringList out = QString::fromUtf8(text).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (QString& l : out)
        l.replace(QLatin1Char('|'), QLatin1Char('\t'));
    return out;
}

// The page's rows up to the common section.
QStringList ownRows(const KvLmUIOrreryObjectProperties& panel) {
    QStringList out;
    for (const QString& l : rows(panel)) {
        if (l.startsWith(QLatin1String("Common properties\t")))
            break;
        out << l;
    }
    return out;
}

TEST_F(EntityPagesTest, PagesMatchTheirRowTablesInBothModes) {
    struct Page {
        bool readOnly;
        std::function<void()> show;
        const char* expected;
        const char* what;
    };
    const std::vector<Page> pages = {
        {true, [&] { showEntity(m_kindsEntity); }, kEntityReadOnly, "entity, read only"},
        {false, [&] { showEntity(m_kindsEntity); }, kEntityEditable, "entity"},
        {false, [&] { showGeometry(kind(kSubEntity)); }, kSubEntityEditable, "sub-entity"},
        {true, [&] { showGeometry(kind(kCircle)); }, kCircleReadOnly, "circle, read only"},
        {false, [&] { showGeometry(kind(kCircle)); }, kCircleEditable, "circle"},
        {true, [&] { showGeometry(m_bareShell); }, kBareShellReadOnly, "bare shell, read only"},
        {false, [&] { showGeometry(m_bareShell); }, kBareShellEditable, "bare shell"},
        {true, [&] { showGeometry(m_fullShell); }, kFullShellReadOnly, "full shell, read only"},
        {true, [&] { showGeometry(kind(kMesh)); }, kMeshReadOnly, "mesh, read only"},
        {true, [&] { showGeometry(kind(kProgressiveMesh)); }, kProgressiveMeshReadOnly,
         "progressive mesh, read only"},
    };
    for (const Page& p : pages) {
        m_panel->setReadOnlyForTest(p.readOnly);
        p.show();
        EXPECT_EQ(ownRows(*m_panel).join('\n').toStdString(),
                  expectedRows(p.expected).join('\n').toStdString())
            << p.what;
    }
}

TEST_F(EntityPagesTest, CommonSectionRowsInBothModes) {
    showGeometry(kind(kSphere));
    const QStringList all = rows(*m_panel);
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
        KvLmSphereDataPtr s = kind(kSphere).openAsSphere();
        s->setLayer(KvLmLayerDef(m_layerUmlaut));
        s->setLineWeight(KvLmLineWeightDef(7));
    }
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

TEST_F(EntityPagesTest, OtherPagesByTheirKeyRows) {
    struct Key {
        int32_t kind;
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
