// The entity and geometry pages' fixture (see the header).
#include "EntityPagesFixture.h"

namespace {

// Builds the shared sample content that the entity and geometry page tests read and edit. Setup
// runs the base fixture first, then makes the named styles, then the geometry, then the attributes
// of one shell. That order is needed, because the text item takes the text style's id and the
// shell attributes take layer, linetype and material ids. The ids are kept in members, so tests
// reach an item without searching the database. A small in-memory point source with its own
// iterator feeds one of the point cloud items.
class ListIterator : public KvSourcePointIterator {
public:
    explicit ListIterator(const std::vector<KvSourcePoint>& points)
        : m_points(points) {}
    void rewindPoints() override { m_at = 0; }
    bool isExhausted() const override { return m_at >= m_points.size(); }
    // m_at is the index of the next point to hand out. At the end the call returns false and
    // leaves the caller's point unchanged, so with five points the sixth call fails until
    // rewindPoints().
    bool readNextPoint(KvSourcePoint& point) override {
        if (m_at >= m_points.size())
            return false;
        point = m_points[m_at++];
        return true;
    }

private:
    // A reference, not a copy: the iterator must not outlive the ListPointSource whose vector it
    // walks.
    const std::vector<KvSourcePoint>& m_points;
    size_t m_at = 0;
};

} // namespace

// Each call returns a new iterator starting at index 0, so two readers of one source do not move
// each other's position.
KvSourcePointIteratorPtr ListPointSource::createPointIterator() {
    return KvSourcePointIteratorPtr(new ListIterator(m_points));
}

void EntityPagesFixture::SetUp() {
    PagesFixture::SetUp();
    addNamedStyles();
    addKinds();
    attributeFullShell();
    // The "Plan" view has the sample camera.
    m_viewId.openObject(1)->setAssignedCamera(m_camera);
    // The link is stored on both sides, view to camera and camera to view. The camera test reads
    // both, so set them together.
    m_camera.openObjectAsCamera(1)->setAssignedView(m_viewId);
    // Comes last because the setup itself calls setters, and those writes must not show up in a
    // test's counts.
    KvLmWriteCounters::clear();
}

// Layers (one name twice, one non-ASCII name), a linetype, a material and a text style.
void EntityPagesFixture::addNamedStyles() {
    KvLmDatabasePtr db = m_db.openObject(1);
    m_layerA = db->createLayer(u"Walls");
    m_layerDup1 = db->createLayer(u"Twin");
    m_layerDup2 = db->createLayer(u"Twin 2");
    // The layer is created under a name of its own and renamed afterwards, which gives two
    // distinct ids that both read "Twin".
    m_layerDup2.openObject(1)->setName(u"Twin"); // two layers of one name
    m_layerUmlaut = db->createLayer(u"Dächer ✓");
    m_linetype = db->createLinetype(u"Border");
    m_material = db->createMaterial(u"Steel");
    m_textStyle = db->createTextStyle(u"Notes");
}

// The entity "Kinds" with one geometry item of each kind 1 to 24 and the bare shell.
void EntityPagesFixture::addKinds() {
    using namespace KvLmGeometryType;
    KvLmDatabasePtr db = m_db.openObject(0);
    KvLmModelPtr model = m_model.openObject(1);
    m_kindsEntity = model->appendEntity(u"Kinds");
    KvLmEntityPtr e = m_kindsEntity.openObject(1);
    const KvGePoint3d o(0, 0, 0), x(1, 0, 0), y(0, 1, 0);
    const KvGeVector3d z(0, 0, 1);
    const std::array<KvGePoint3d, 3> tri = {o, x, y};
    m_kinds[kPolyline] = e->appendPolyline(3, tri.data());
    m_kinds[kCircle] = e->appendCircle(o, 1.23456789, z);
    // The three points lie on the unit circle about the origin, since 0.7071 squared twice adds up
    // to about 1. The middle one sits at 45 degrees between x and y.
    m_kinds[kCircleWedge] = e->appendCircleWedge(x, KvGePoint3d(0.7071, 0.7071, 0), y);
    m_kinds[kCircularArc] = e->appendCircularArc(x, KvGePoint3d(0.7071, 0.7071, 0), y);
    m_kinds[kEllipse] = e->appendEllipse(o, KvGePoint3d(2, 0, 0), y);
    m_kinds[kEllipticArc] = e->appendEllipticArc(o, KvGePoint3d(2, 0, 0), y, 0.0, 1.5);
    m_kinds[kPolygon] = e->appendPolygon(3, tri.data());
    m_kinds[kText] = e->appendText(o, u"Hello", 2.5, m_textStyle);
    // Six vertices, faces (0 1 2) and (2 1 3 5).
    const std::array<KvGePoint3d, 6> verts = {
        o, x, y, KvGePoint3d(1, 1, 0), KvGePoint3d(2, 2, 0), KvGePoint3d(2, 1, 0)};
    // Each face is its vertex count followed by that many indices: 3 then 0 1 2, and 4 then 2 1 3
    // 5, nine entries in all. Vertex 4 belongs to no face.
    const std::array<int32_t, 9> faces = {3, 0, 1, 2, 4, 2, 1, 3, 5};
    m_bareShell = e->appendShell(6, verts.data(), 9, faces.data());
    m_fullShell = e->appendShell(6, verts.data(), 9, faces.data());
    // The kind lookup returns the attributed shell; the bare one is reached only through
    // m_bareShell.
    m_kinds[kShell] = m_fullShell;
    m_kinds[kSphere] = e->appendSphere(o, 2.0, z, KvGeVector3d(1, 0, 0));
    {
        const std::array<KvGePoint3d, 2> axis = {o, KvGePoint3d(0, 0, 3)};
        const std::array<double, 2> radii = {1.0, 0.5};
        m_kinds[kCylinder] = e->appendCylinder(2, axis.data(), 2, radii.data(), 1);
    }
    m_kinds[kSubInsert] = e->appendInsertGeometry(m_block);
    m_kinds[kSubEntity] = e->appendSubEntity(u"Nested");
    {
        const std::array<KvGePoint3d, 4> cps = {o, x, KvGePoint3d(1, 1, 0), y};
        const std::array<double, 4> w = {1, 1, 1, 1};
        // A curve of degree 3 with 4 control points needs 4 + 3 + 1 = 8 knots. Four equal knots at
        // each end make it a single span that starts at the first control point and ends at the
        // last.
        const std::array<double, 8> knots = {0, 0, 0, 0, 1, 1, 1, 1};
        m_kinds[kNurbs] = e->appendNurbs(3, 4, cps.data(), w.data(), 8, knots.data());
    }
    {
        KvLmRasterImageId image;
        // The loop keeps overwriting the id, so the last image of the database is used; with no
        // images the id stays as default constructed.
        for (KvLmRasterImageIterator it = db->getRasterImagesIterator(); !it.done(); it.step())
            image = it.current();
        m_kinds[kRasterImage] =
            e->appendRasterImage(image, o, KvGeVector3d(4, 0, 0), KvGeVector3d(0, 3, 0));
    }
    m_kinds[kInfiniteLine] = e->appendInfiniteLine(o, x, 1);
    {
        // 4 rows of 3 columns: vertex k = row * 3 + column at (column, row).
        std::vector<KvGePoint3d> grid;
        // The column runs fastest, as the vertex numbering needs: row 2, column 1 is vertex 7 at
        // (1, 2).
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 3; ++c)
                grid.emplace_back(c, r, 0);
        m_kinds[kMesh] = e->appendMesh(4, 3, grid.data());
    }
    {
        const std::array<uint32_t, 3> colors = {0x0000FF, 0x00FF00, 0xFF0000};
        m_kinds[kPointCloud] = e->appendPointCloud(3, tri.data(), colors.data(), nullptr);
    }
    m_kinds[kGrid] = e->appendGrid(o, x, y, 10, 8, 0);
    {
        // Two triangles, (0 1 2) and (2 1 3), in the same count-then-indices form. Only the first
        // four entries of verts are passed, matching the four colours.
        const std::array<int32_t, 8> list = {3, 0, 1, 2, 3, 2, 1, 3};
        const std::array<KvLmRGBColorDef, 4> colors = {
            KvLmRGBColorDef(255, 0, 0), KvLmRGBColorDef(0, 255, 0), KvLmRGBColorDef(0, 0, 255),
            KvLmRGBColorDef(9, 9, 9)};
        m_kinds[kColoredShape] =
            e->appendColoredShape(4, verts.data(), 8, list.data(), colors.data());
    }
    m_kinds[kBox] = e->appendBox(o, 1.5, 2.5, 3.5, z, KvGeVector3d(1, 0, 0));
    m_kinds[kBrep] = e->appendBrep(0.01);
    {
        std::vector<KvSourcePoint> pts(5);
        for (size_t i = 0; i < pts.size(); ++i)
            pts[i].x = double(i);
        int32_t result = -1;
        // ListPointSource takes its vector by value, so the source keeps its own points after pts
        // goes out of scope.
        m_kinds[kRcsPointCloud] = e->appendRcsPointCloud(
            KvPointCloudDataSourcePtr(new ListPointSource(pts)), u"scan.rcs", &result);
    }
    m_kinds[kProgressiveMesh] = e->appendProgressiveMesh(6, verts.data(), 9, faces.data(), 5);
}

// The fully attributed shell: every per-item list, the fill pattern.
void EntityPagesFixture::attributeFullShell() {
    KvLmShellDataPtr s = m_fullShell.openAsShell();
    std::vector<int32_t> edges(size_t(s->numEdges()));
    for (size_t i = 0; i < edges.size(); ++i)
        edges[i] = int32_t(i);
    const std::vector<int32_t> f = {0, 1};
    const std::vector<int32_t> v = {0, 1, 2, 3, 4, 5};
    // Here and below the index list and the value list run in parallel: the first value belongs to
    // the first index. Both must have the same length, and items not listed get nothing from the
    // call.
    s->setEdgeColors({0}, {KvLmColorDef(1, 2, 3)});
    s->setEdgeLayers({0}, {KvLmLayerDef(m_layerA)});
    s->setEdgeLinetypes({0}, {KvLmLinetypeDef(m_linetype)});
    s->setEdgeVisibilities({0}, {KvLmVisibilityDef(false)});
    s->setFaceColors(f, {KvLmColorDef(10, 20, 30), KvLmColorDef(40, 50, 60)});
    // Face 0 goes on "Walls" and face 1 on the layer with the non-ASCII name, so the two faces can
    // be told apart by layer.
    s->setFaceLayers(f, {KvLmLayerDef(m_layerA), KvLmLayerDef(m_layerUmlaut)});
    s->setFaceNormals({1}, {KvGeVector3d(0, 0, 1)});
    s->setFaceMappers({0}, {KvLmMapperDef()});
    s->setFaceMaterials(f, {KvLmMaterialDef(m_material), KvLmMaterialDef::inherited(1)});
    s->setFaceTransparencies({1}, {KvLmTransparencyDef(0.25)});
    s->setFaceVisibilities({1}, {KvLmVisibilityDef()});
    s->setFaceFillOrigins({0}, {KvGePoint3d(1, 2, 0)});
    s->setFaceFillDirections({0}, {KvGeVector3d(0, 1, 0)});
    s->setVertexColors({1}, {KvLmRGBColorDef(200, 100, 50)});
    s->setVertexMappingCoords({1}, {KvGePoint3d(0.5, 0.25, 0)});
    s->setVertexNormals({1}, {KvGeVector3d(0, 0, 1)});
    KvLmHatchPatternDef pattern;
    pattern.setDeviation(0.5);
    s->setFillPattern(pattern);
    s->setVertexOrientation(2);
    s->setBackFaceCulling(1);
}
