// The geometry summary of the property panels: the attributes that are set and the rows of the
// geometry's kind, each a read-only text row.
#include <ViewerProperties/KvLmUIBaseObjectProperties.h>
#include <ViewerProperties/KvLmUIPropertyRows.h>

#include <LM_Orrery/KvLmDatabase.h>
#include <LM_Orrery/KvLmEntity.h>
#include <LM_Orrery/KvLmGeometry.h>

#include <QTreeWidget>

#include <cmath>
#include <functional>
#include <utility>

namespace {

using KvLmUIPropertyRows::numberText;

// Builds the read-only summary of one geometry in the panel's tree. fillGeometryOrreryProperties
// opens the geometry, has addOrreryAttributeRows list the attributes that are set, and then looks
// up the geometry's type in kKindRows to run the function for that kind. Those functions know
// nothing of the tree: they hand caption and text to a row callback that adds to the "General"
// section. The small text helpers keep number, colour and flag formats the same across the rows.
QString toQ(const KvString& s) {
    return QString::fromUtf16(s.c_str(), s.getLength());
}
// Goes through numberText, so rounding noise shows as zero: (1.5, 0, 1e-17) gives "1.5, 0, 0".
QString pointText(const KvGePoint3d& p) {
    return QStringLiteral("%1, %2, %3").arg(numberText(p.x), numberText(p.y), numberText(p.z));
}
QString vectorText(const KvGeVector3d& v) {
    return QStringLiteral("%1, %2, %3").arg(numberText(v.x), numberText(v.y), numberText(v.z));
}
QString boolText(bool on) {
    return on ? QStringLiteral("true") : QStringLiteral("false");
}
QString countText(uint64_t n) {
    return QStringLiteral("%1").arg(qulonglong(n));
}
// Unlike numberText this does not flatten tiny values: 1e-17 prints as "1e-17" and not as "0".
QString doubleText(double value) {
    return QStringLiteral("%1").arg(value, 0, 'g');
}
// Writes a colour by the way it is defined: a layer or block word, an index, or the three
// components as in "255,128,0". A type outside these cases gives an empty text.
QString colorText(const KvLmColorDef& color) {
    uint8_t r = 0, g = 0, b = 0;
    switch (color.getType()) {
    case KvLmColorDef::kInherited:
        return color.isInheritedByBlock() ? QStringLiteral("ByBlock") : QStringLiteral("ByLayer");
    case KvLmColorDef::kIndexed:
        return QStringLiteral("%1").arg(color.getIndex());
    case KvLmColorDef::kColor:
        color.getColor(r, g, b);
        return QStringLiteral("%1,%2,%3").arg(r).arg(g).arg(b);
    default:
        return QString();
    }
}
// The limit itself still counts as zero, since the comparison is strict: with a tolerance of 1e-6,
// a thickness of 1e-6 gets no row and -0.5 does. NaN compares false and so counts as zero too.
bool outsideZero(double value, double tolerance) {
    return std::fabs(value) > tolerance;
}

// A read-only text row of the "General" section.
using Row = std::function<void(const QString& caption, const QString& text)>;
using BasePanel = KvLmUIBaseObjectProperties;

// Two points as start and end, more as a count.
void polylineRows(const KvLmGeometryDataId& id, const Row& row) {
    // A geometry that does not open as the expected kind gives a null pointer and adds no rows;
    // the other kind functions work the same way.
    if (KvLmPolylineDataPtr p = id.openAsPolyline()) {
        const std::vector<KvGePoint3d> points = p->getPoints();
        // Exactly two points are shown by their coordinates. Other sizes get a count, so 5 points
        // give "5" and an empty polyline gives "0".
        if (points.size() == 2) {
            row(BasePanel::tr("Start"), pointText(points[0]));
            row(BasePanel::tr("End"), pointText(points[1]));
        } else {
            row(BasePanel::tr("Points"), countText(points.size()));
        }
        // Only a normal other than the default one, (0, 0, 1), is worth a row.
        const KvGeVector3d normal = p->getNormal();
        if (normal != KvGeVector3d(0, 0, 1))
            row(BasePanel::tr("Normal"), vectorText(normal));
        // The fill flag is listed only along with a thickness, so a flat polyline shows neither
        // row.
        if (outsideZero(p->getThickness(), 1e-6)) {
            row(BasePanel::tr("Thickness"), doubleText(p->getThickness()));
            row(BasePanel::tr("Filled"), boolText(p->getFilled()));
        }
    }
}

void summaryArcRows(const KvLmGeometryDataId& id, const Row& row) {
    if (KvLmCircleArcDataPtr a = id.openAsCircleArc()) {
        row(BasePanel::tr("Start"), pointText(a->getStart()));
        row(BasePanel::tr("Middle"), pointText(a->getMiddle()));
        row(BasePanel::tr("End"), pointText(a->getEnd()));
        row(BasePanel::tr("Filled"), boolText(a->getFilled()));
        // Here the fill row above does not depend on the thickness, unlike for a polyline.
        if (outsideZero(a->getThickness(), 1e-6))
            row(BasePanel::tr("Thickness"), doubleText(a->getThickness()));
    }
}

// The counts and which per-item lists the shell holds.
void shellRows(const KvLmGeometryDataId& id, const Row& row) {
    if (KvLmShellDataPtr s = id.openAsShell()) {
        // A negative count is raised to 0 before the cast; -1 as an unsigned 64-bit number would
        // read 18446744073709551615.
        row(BasePanel::tr("Faces"), countText(uint64_t(std::max(0, s->numFaces()))));
        row(BasePanel::tr("Vertices"), countText(uint64_t(std::max(0, s->numVertices()))));
        const struct {
            bool on;
            const char* caption;
        } flags[] = {{s->hasFaceNormals(), "Face normals"},
                     {s->hasFaceMaterials(), "Face materials"},
                     {s->hasFaceColors(), "Face colors"},
                     {s->hasVertexMappingCoords(), "Texture coordinates"},
                     {s->hasVertexNormals(), "Vertex normals"},
                     {s->hasVertexColors(), "Vertex colors"}};
        // Only lists that are present get a row, so a missing caption means "no" and the text
        // "false" does not appear here.
        for (const auto& f : flags)
            if (f.on)
                row(BasePanel::tr(f.caption), boolText(true));
    }
}

void nurbsRows(const KvLmGeometryDataId& id, const Row& row) {
    if (KvLmNurbsDataPtr n = id.openAsNurbs()) {
        row(BasePanel::tr("Degree"), QStringLiteral("%1").arg(n->getDegree()));
        row(BasePanel::tr("Control points"), countText(n->getControlPoints().size()));
        row(BasePanel::tr("Weights"), countText(n->getWeights().size()));
        row(BasePanel::tr("Knots"), countText(n->getKnots().size()));
        // These are curve parameters and not points, hence one number each, although the captions
        // match those of the polyline and arc rows.
        row(BasePanel::tr("Start"), doubleText(n->getStartParam()));
        row(BasePanel::tr("End"), doubleText(n->getEndParam()));
    }
}

void cloudRows(const KvLmGeometryDataId& id, const Row& row) {
    if (KvLmPointCloudDataPtr c = id.openAsPointCloud()) {
        row(BasePanel::tr("Points"), countText(uint64_t(std::max(0, c->numPoints()))));
        row(BasePanel::tr("Point size"), QStringLiteral("%1").arg(c->getPointSize()));
        if (c->hasNormals())
            row(BasePanel::tr("Point normals"), boolText(true));
        if (c->hasColors())
            row(BasePanel::tr("Point colors"), boolText(true));
    }
}

void brepRows(const KvLmGeometryDataId& id, const Row& row) {
    if (KvLmBrepDataPtr b = id.openAsBrep()) {
        row(BasePanel::tr("Caching"), boolText(b->getCaching()));
        row(BasePanel::tr("Facet resolution"), doubleText(b->getFacetResolution()));
        // Starts at 0 so that the row has a defined value even if the call leaves the argument
        // alone.
        uint64_t objects = 0;
        b->getCacheStatistic(0, objects);
        row(BasePanel::tr("Objects"), countText(objects));
        row(BasePanel::tr("Type"), QStringLiteral("Entity"));
    }
}

// The rows of each geometry kind that has them.
const std::pair<int32_t, void (*)(const KvLmGeometryDataId&, const Row&)> kKindRows[] = {
    {KvLmGeometryType::kPolyline, polylineRows}, {KvLmGeometryType::kCircularArc, summaryArcRows},
    {KvLmGeometryType::kShell, shellRows},       {KvLmGeometryType::kNurbs, nurbsRows},
    {KvLmGeometryType::kPointCloud, cloudRows},  {KvLmGeometryType::kBrep, brepRows},
};

} // namespace

// Adds the two sections to whatever the tree already holds. Nothing is added when the update is
// refused, the id is null, there is no tree or the geometry does not open.
void KvLmUIBaseObjectProperties::fillGeometryOrreryProperties(const KvLmGeometryDataId& id) {
    UpdateScope scope(this);
    if (!scope.started() || id.isNull() || !m_propertyTree)
        return;
    KvLmGeometryDataPtr geometry = id.openObject(nullptr);
    if (!geometry)
        return;
    QTreeWidget* tree = m_propertyTree;
    addOrreryAttributeRows(tree, *geometry);
    QTreeWidgetItem* general = addTreeItem(tree, nullptr, tr("General"), true);
    KvLmUIPropertyRows::setItemBold(general);
    // Captures locals by reference, so the callback may be used only while this method runs; the
    // kind functions call it at once and do not keep it.
    const auto row = [&](const QString& caption, const QString& text) {
        addReadOnlyTextRow(tree, general, caption, text);
    };
    // A kind without an entry in the table leaves the "General" caption without rows. To support a
    // new kind, add its function and its pair to the table.
    for (const auto& [kind, rows] : kKindRows)
        if (kind == id.getType())
            rows(id, row);
}

// The "Orrery properties" section: the attributes that are set; none, no section.
void KvLmUIBaseObjectProperties::addOrreryAttributeRows(QTreeWidget* tree,
                                                        KvLmGeometryData& geometry) {
    // The section is created before it is known whether it will have rows, because the rows need
    // it as their parent; the end of the method removes it again if it stayed empty.
    QTreeWidgetItem* orrery = addTreeItem(tree, nullptr, tr("Orrery properties"), true);
    KvLmUIPropertyRows::setItemBold(orrery);
    auto attribute = [&](const QString& caption, const QString& text) {
        addReadOnlyTextRow(tree, orrery, caption, text);
    };
    // Type 0 is skipped as a value that is not set, here and for the lineweight and the material
    // below.
    const KvLmColorDef color = geometry.getColor();
    if (color.getType() != 0)
        attribute(tr("Color"), colorText(color));
    const KvLmLayerId layer = geometry.getLayer().getLayer();
    if (!layer.isNull()) {
        // A layer that is set but cannot be opened still gets its row, with an empty text.
        KvLmLayerPtr l = layer.openObject(0);
        attribute(tr("Layer"), l ? toQ(l->getName()) : QString());
    }
    const KvLmLineWeightDef weight = geometry.getLineWeight();
    // Both the type and the value must be nonzero, so a lineweight that is set to 0 is not listed.
    if (weight.getType() != 0 && weight.getValue() != 0)
        attribute(tr("Lineweight"), QStringLiteral("%1").arg(weight.getValue()));
    const KvLmTransparencyDef transparency = geometry.getTransparency();
    if (transparency.getType() != 0 && !outsideZero(transparency.getValue(), 1e-10))
        attribute(tr("Transparency"), numberText(transparency.getValue()));
    const KvLmMaterialDef material = geometry.getMaterial();
    if (material.getType() != 0) {
        const KvLmMaterialId m = material.getMaterial();
        // Without a material id, or when the material does not open, the row falls back to the
        // number of the definition's type.
        KvLmMaterialPtr mp = m.isNull() ? KvLmMaterialPtr() : m.openObject(0);
        attribute(tr("Material"),
                  mp ? toQ(mp->getName()) : QStringLiteral("%1").arg(material.getType()));
    }
    const KvLmVisibilityDef visibility = geometry.getVisibility();
    // Type 2 is the one value that gets no row; other types are shown as their number.
    if (visibility.getType() != 2)
        attribute(tr("Visibility"), QStringLiteral("%1").arg(visibility.getType()));
    const KvGeMatrix3d matrix = geometry.getModelingMatrix();
    // This row holds a button and not a text, so it bypasses the attribute callback, but it is
    // still a child of the section and keeps it from being removed.
    if (matrix != KvGeMatrix3d::kIdentity)
        addMatrixRow(this, tree, addTreeItem(tree, orrery, tr("Modeling matrix"), false), matrix);
    // Deleting a tree item also takes it out of its tree, so no empty caption remains.
    if (orrery->childCount() == 0)
        delete orrery;
}
