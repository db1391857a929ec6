// The shell and mesh pages' edits and list loaders, and the face, edge and vertex page.
#include "EntityPagesFixture.h"

#include <QPushButton>

namespace {

using namespace KvBrowserItem;
using namespace KvLmGeometryType;

QStringList rows(const KvLmUIOrreryObjectProperties& panel) {
    return KvLmUIPageText::pageRows(&panel);
}

std::string joined(const QStringList& l) {
    return l.join('\n').replace('\t', '|').toStdString();
}

class ShellPagesTest : public EntityPagesFixture {};

TEST_F(ShellPagesTest, ShellDisplayEdits) {
    editable();
    showGeometry(m_bareShell);
    const KvLmGeometryDataId& s = m_bareShell;
    resetSignals();
    // Flags written without comparing, combos only when they differ.
    tick("Disable lighting:", true);
    tick("Faces selectable:", false);
    activateIndex("Back faces culling:", 0);
    activateIndex("Orientation:", 0);
    EXPECT_EQ(writes(s, "setDisableLighting"), 1);
    EXPECT_EQ(writes(s, "setFacesSelectable"), 1);
    EXPECT_EQ(writes(s, "setBackFaceCulling"), 0);
    EXPECT_EQ(writes(s, "setVertexOrientation"), 0);
    EXPECT_EQ(m_updates->count(), 2);
    activateIndex("Orientation:", 1);
    EXPECT_EQ(m_updates->count(), 3);
    // Vertices: ticking sets the size 5; the size row writes only while vertices are shown,
    // truncated toward zero.
    applyRow("Vertices visibility/Vertices size:", "7");
    EXPECT_EQ(writes(s, "setShowVertices"), 0);
    tick("Vertices visibility/Show vertices:", true);
    bool show = false;
    int32_t size = 0;
    s.openAsShell()->getShowVertices(show, size);
    EXPECT_TRUE(show);
    EXPECT_EQ(size, 5);
    applyRow("Vertices visibility/Vertices size:", "7.9");
    s.openAsShell()->getShowVertices(show, size);
    EXPECT_EQ(size, 7);
    applyRow("Vertices visibility/Vertices size:", "-2.5");
    s.openAsShell()->getShowVertices(show, size);
    EXPECT_EQ(size, -2);
    // The override colour is stored without a repaint while the override is off.
    resetSignals();
    pickColor("Vertices visibility/Color for override:", KvLmColorDef());
    auto* rgb = widget<KvLmUIColorComboBox>("Vertices visibility/Color for override:");
    emit rgb->colorChanged(KvLmRGBColorDef(1, 2, 3));
    EXPECT_EQ(writes(s, "setVertexColorOverride"), 1);
    EXPECT_EQ(m_updates->count(), 0);
    tick("Vertices visibility/Override vertices color:", true);
    EXPECT_EQ(m_updates->count(), 1);
    // Normals length: a change of 1e-11 is ignored, 2e-10 written.
    resetSignals();
    applyRow("Normals visibility/Normals length:", "1.00000000001");
    EXPECT_EQ(writes(s, "setShowNormals"), 0);
    applyRow("Normals visibility/Normals length:", "1.0000000002");
    EXPECT_EQ(writes(s, "setShowNormals"), 1);
    // A sharp-edge lineweight of 300 is refused; 9 is written.
    m_prompts.messages.clear();
    applyRow("Sharp edges visibility/Sharp edges lineweight:", "300");
    EXPECT_EQ(m_prompts.messages.size(), 1u);
    applyRow("Sharp edges visibility/Sharp edges lineweight:", "abc");
    EXPECT_EQ(writes(s, "setShowSharpEdges"), 0);
    applyRow("Sharp edges visibility/Sharp edges lineweight:", "9");
    uint8_t weight = 0;
    KvLmRGBColorDef color;
    s.openAsShell()->getShowSharpEdges(show, weight, color);
    EXPECT_EQ(weight, 9);
}

TEST_F(ShellPagesTest, ListLoadersReadTheWholeRangeOnClick) {
    showGeometry(m_fullShell);
    // The page itself copies no list.
    EXPECT_TRUE(m_panel->itemLists().colors.empty());
    EXPECT_TRUE(m_panel->itemLists().vertexColors.empty());
    clickLoader("Faces colors");
    ASSERT_EQ(m_panel->itemLists().colors.size(), 2u);
    EXPECT_EQ(m_panel->itemLists().colors[1], KvLmColorDef(40, 50, 60));
    EXPECT_EQ(m_panel->itemLists().itemCount, 2u);
    clickLoader("Edge layers");
    EXPECT_EQ(m_panel->itemLists().layers.size(), 7u);
    EXPECT_EQ(m_panel->itemLists().itemCount, 7u);
    clickLoader("Mapper coordinates");
    ASSERT_EQ(m_panel->itemLists().points2d.size(), 6u);
    EXPECT_EQ(m_panel->itemLists().points2d[1].x, 0.5);
    clickLoader("Vertices colors");
    ASSERT_EQ(m_panel->itemLists().vertexColors.size(), 6u);
    EXPECT_EQ(m_panel->itemLists().vertexColors[1], KvLmRGBColorDef(200, 100, 50));
    clickLoader("Faces");
    EXPECT_EQ(m_panel->subGeometryIndices(), (std::vector<uint32_t>{3, 0, 1, 2, 4, 2, 1, 3, 5}));
    EXPECT_EQ(m_panel->itemLists().points.size(), 6u);
    EXPECT_EQ(KvLmWriteCounters::total(), 0);
    // A bare shell's vertex colours: one unset entry per vertex; its loaders give empty lists.
    editable();
    showGeometry(m_bareShell);
    clickLoader("Vertices colors");
    EXPECT_EQ(m_panel->itemLists().vertexColors.size(), 6u);
    EXPECT_TRUE(m_panel->itemLists().vertexColors[0].isDefault());
    clickLoader("Edge colors");
    EXPECT_TRUE(m_panel->itemLists().colors.empty());
    // Fill rows carry their property for the face fill dialogs.
    EXPECT_EQ(widget<QPushButton>("Faces fill directions")->property("propID").toInt(), 2);
    EXPECT_EQ(widget<QPushButton>("Faces layers")->property("name").toString(), "Face");
}

TEST_F(ShellPagesTest, MeshEditsAndPoints) {
    editable();
    showGeometry(kind(kMesh));
    EXPECT_EQ(m_panel->itemLists().points.size(), 12u);
    resetSignals();
    // Orientation repaints on a mesh too.
    activateIndex("Orientation:", 2);
    EXPECT_EQ(writes(kind(kMesh), "setVertexOrientation"), 1);
    EXPECT_EQ(m_updates->count(), 1);
    tick("Edges selectable:", false);
    EXPECT_EQ(writes(kind(kMesh), "setEdgesSelectable"), 1);
    tick("Show vertices:", true);
    applyRow("Vertices size:", "3.7");
    bool show = false;
    int32_t size = 0;
    kind(kMesh).openAsMesh()->getShowVertices(show, size);
    EXPECT_EQ(size, 3);
    widget<QPushButton>("Faces colors")->click();
    EXPECT_EQ(m_panel->itemLists().itemCount, 6u);
}

TEST_F(ShellPagesTest, FaceEdgeAndVertexPages) {
    // Face 1 of the shell list 3,0,1,2,4,2,1,3,5 has the vertices 2, 1, 3, 5.
    showSub(m_fullShell, kFace, 1);
    const std::vector<KvGePoint3d> face = m_panel->itemLists().points;
    ASSERT_EQ(face.size(), 4u);
    EXPECT_EQ(face[0], KvGePoint3d(0, 1, 0));
    EXPECT_EQ(face[1], KvGePoint3d(1, 0, 0));
    EXPECT_EQ(face[2], KvGePoint3d(1, 1, 0));
    EXPECT_EQ(face[3], KvGePoint3d(2, 1, 0));
    const QStringList first = rows(*m_panel);
    EXPECT_EQ(joined(first), R"(Face info|none||ro|-
  Index:|edit|1|ro|-
  Number of vertices:|edit|4|ro|-
  Vertices|button|...|rw|-
  Normal|none||ro|-
    X:|edit|0|ro|-
    Y:|edit|0|ro|-
    Z:|edit|1|ro|-
  Fill direction|none||ro|-
    X:|edit|0|ro|-
    Y:|edit|0|ro|-
  Fill origin|none||ro|-
    X:|edit|0|ro|-
    Y:|edit|0|ro|-
  Color:|colour|40,50,60|ro|-
  Layer:|combo|Dächer ✓|ro|-
  Mapper|none||ro|-
    Auto transform:|combo|None|ro|-
    Projection:|combo|Planar|ro|-
    Transform|edit|Identity|ro|-
  Material:|combo|ByBlock|ro|-
  Transparency:|edit|0.25|ro|-
  Visibility:|check|checked|ro|-)");
    // A second rebuild of the same selection shows the same rows.
    m_panel->rebuildProperties();
    EXPECT_EQ(joined(rows(*m_panel)), joined(first));
    // Mesh of 4 rows by 3 columns: face 1 has the vertices 1, 2, 4, 5; face 4 has 6, 7, 9, 10.
    struct MeshFace {
        uint32_t index;
        std::array<int, 4> vertices;
    };
    for (const MeshFace& f : {MeshFace{1, {1, 2, 4, 5}}, MeshFace{4, {6, 7, 9, 10}}}) {
        showSub(kind(kMesh), kFace, f.index);
        const auto& pts = m_panel->itemLists().points;
        ASSERT_EQ(pts.size(), 4u) << f.index;
        for (size_t i = 0; i < 4; ++i) // vertex k = row * 3 + column lies at (column, row)
            EXPECT_EQ(pts[i], KvGePoint3d(f.vertices[i] % 3, f.vertices[i] / 3, 0)) << f.index;
        EXPECT_EQ(item("Face info/Fill origin"), nullptr);
    }
    // An edge shows its own values; a vertex without normal or colour leaves those rows out.
    showSub(m_fullShell, kEdge, 0);
    EXPECT_EQ(joined(rows(*m_panel)), R"(Edge info|none||ro|-
  Color:|colour|1,2,3|ro|-
  Layer:|combo|Walls|ro|-
  Linetype:|combo|Border|ro|-
  Visibility:|check|unchecked|ro|-)");
    showSub(m_fullShell, kVertex, 0);
    EXPECT_EQ(joined(rows(*m_panel)), R"(Vertex info|none||ro|-
  Index:|edit|0|ro|-
  Mapping coordinates|none||ro|-
    X:|edit|0|ro|-
    Y:|edit|0|ro|-)");
    showSub(kind(kPointCloud), kVertex, 2);
    EXPECT_EQ(joined(rows(*m_panel)), R"(Vertex info|none||ro|-
  Index:|edit|2|ro|-
  Position:|none||ro|-
    X:|edit|0|ro|-
    Y:|edit|1|ro|-
    Z:|edit|0|ro|-
  Color:|colour||rw|-)");
}

TEST_F(ShellPagesTest, MalformedSubGeometryShowsTheTitleOnly) {
    // A mesh with one column has no cells; a mesh with one row neither.
    const KvLmGeometryDataId column = [&] {
        const std::array<KvGePoint3d, 3> pts = {KvGePoint3d(0, 0, 0), KvGePoint3d(0, 1, 0),
                                                KvGePoint3d(0, 2, 0)};
        return m_kindsEntity.openObject(1)->appendMesh(3, 1, pts.data());
    }();
    const KvLmGeometryDataId row = [&] {
        const std::array<KvGePoint3d, 3> pts = {KvGePoint3d(0, 0, 0), KvGePoint3d(1, 0, 0),
                                                KvGePoint3d(2, 0, 0)};
        return m_kindsEntity.openObject(1)->appendMesh(1, 3, pts.data());
    }();
    struct Bad {
        KvLmGeometryDataId id;
        BrowserItemType type;
        uint32_t index;
        const char* what;
    };
    const Bad cases[] = {
        {column, kFace, 0, "one column"},
        {row, kFace, 0, "one row"},
        {m_fullShell, kFace, 2, "past the last run"},
        {kind(kMesh), kFace, 6, "past the last cell"},
        {m_fullShell, kEdge, 7, "past the last edge"},
        {m_fullShell, kVertex, 6, "past the last vertex"},
        {kind(kPointCloud), kVertex, 3, "past the last point"},
        {m_fullShell, kFace, 0xFFFFFFFFu, "negative as 32 bits"},
    };
    for (const Bad& b : cases) {
        if (b.id.isNull())
            continue; // the toolkit refused the mesh itself
        showSub(b.id, b.type, b.index);
        ASSERT_EQ(tree()->topLevelItemCount(), 1) << b.what;
        EXPECT_EQ(tree()->topLevelItem(0)->childCount(), 0) << b.what;
    }
    EXPECT_TRUE(m_prompts.messages.empty());
}

} // namespace
