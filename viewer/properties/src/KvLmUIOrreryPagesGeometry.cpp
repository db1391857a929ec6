// The geometry page dispatcher, the common geometry section and the curve pages of the
// scene-object panel, with their edit slots.
#include <ViewerProperties/KvLmUIOrreryObjectProperties.h>

#include <ViewerShellBase/KvLmUITextRows.h>

#include "KvLmUIPageEdits.h"

#include <ViewerProperties/KvLmUIPropertyFactory.h>
#include <ViewerProperties/KvLmUIPropertyRows.h>

#include <ViewerBrowsers/KvLmUIColorComboBox.h>
#include <ViewerShellBase/KvLmUIHelpers.h>

#include <LM_Orrery/KvLmError.h>
#include <LM_Orrery/LM_Orrery.h>

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>

#include <limits>

namespace F = KvLmUIPropertyFactory;
namespace E = KvLmUIPageEdits;
using KvLmUIPropertyRows::numberText;

namespace {

using Panel = KvLmUIOrreryObjectProperties;

// A null id gives an empty name, which the common section relies on because it passes the id
// without testing it. An id that is set but does not open throws, as block names do on the insert
// page, so a broken reference is not shown as if there were no layer.
QString layerNameThroughCodePage(const KvLmLayerId& id) {
    if (id.isNull())
        return QString();
    KvLmLayerPtr layer = id.openObject(0);
    if (!layer)
        KvLmBaseIObjectPtr::kvLmThrow();
    // Through the 8-bit form (code page 46, UTF-8) and back: lossless for every name.
    return QString::fromUtf8(toQString(layer->getName()).toUtf8());
}

} // namespace

using E::checkRow;
using E::fixedRow;
using E::listRow;
using E::pointRow;
using E::valueRow;
using E::vectorRow;

// ---- dispatcher --------------------------------------------------------------------------------

void KvLmUIOrreryObjectProperties::fillGeometryProperties(QTreeWidget* tree,
                                                          QTreeWidgetItem* parent) {
    // Both tests are needed: the id must be set and must still be valid. Otherwise the tree stays
    // empty and no signal is sent.
    if (m_geometryId.isNull() || !m_geometryId.isValid())
        return;
    // The signal goes out before the type is examined, so listeners also hear about an item whose
    // type has no page of its own.
    emit geomNativeSg(m_geometryId);
    using namespace KvLmGeometryType;
    const KvLmGeometryDataId& id = m_geometryId;
// Opens the item under its concrete type and hands it to the matching page. The braces give each
// case its own data variable, since the types differ and a jump past an initialised variable would
// not compile. The variable is named rather than passed as a temporary because the pages take
// their pointer by reference and release it.
#define KV_PAGE(Kind, Open, Fill)                                                                  \
    case Kind: {                                                                                   \
        auto data = id.Open();                                                                     \
        Fill(tree, parent, data);                                                                  \
        break;                                                                                     \
    }
    // A new geometry type needs a line here that pairs its kind, its open call and its fill
    // method. Until then it falls to the default case and shows the common section alone.
    switch (id.getType()) {
        KV_PAGE(kPolyline, openAsPolyline, fillPolylineProperties)
        KV_PAGE(kCircle, openAsCircle, fillCircleProperties)
        KV_PAGE(kCircleWedge, openAsCircleWedge, fillCircleWedgeProperties)
        KV_PAGE(kCircularArc, openAsCircleArc, fillCircleArcProperties)
        KV_PAGE(kEllipse, openAsEllipse, fillEllipseProperties)
        KV_PAGE(kEllipticArc, openAsEllipticArc, fillEllipticArcProperties)
        KV_PAGE(kPolygon, openAsPolygon, fillPolygonProperties)
        KV_PAGE(kText, openAsText, fillTextProperties)
        KV_PAGE(kShell, openAsShell, fillShellProperties)
        KV_PAGE(kSphere, openAsSphere, fillSphereProperties)
        KV_PAGE(kCylinder, openAsCylinder, fillCylinderProperties)
        KV_PAGE(kSubInsert, openAsInsert, fillInsertGeometryProperties)
        KV_PAGE(kNurbs, openAsNurbs, fillNurbsProperties)
        KV_PAGE(kRasterImage, openAsRasterImage, fillRasterImageDataProperties)
        KV_PAGE(kInfiniteLine, openAsInfiniteLine, fillInfiniteLineProperties)
        KV_PAGE(kMesh, openAsMesh, fillMeshProperties)
        KV_PAGE(kPointCloud, openAsPointCloud, fillPointCloudProperties)
        KV_PAGE(kGrid, openAsGrid, fillGridProperties)
        KV_PAGE(kColoredShape, openAsColoredShape, fillColoredShapeProperties)
        KV_PAGE(kBox, openAsBox, fillBoxProperties)
        KV_PAGE(kBrep, openAsBrep, fillBrepProperties)
        KV_PAGE(kRcsPointCloud, openAsRcsPointCloud, fillRcsPointCloudProperties)
        KV_PAGE(kProgressiveMesh, openAsProgressiveMesh, fillProgressiveMeshProperties)
    case kSubEntity:
        // A sub-entity is shown through the entity page instead of a geometry page, and the test
        // after the switch keeps the common geometry section away from it.
        fillEntityProperties(tree, parent, true);
        break;
    default:
        break;
    }
#undef KV_PAGE
    // The page has already released its typed pointer by now, so the item is opened a second time,
    // as plain geometry data, for the section that the other kinds share.
    if (id.getType() != kSubEntity) {
        KvLmGeometryDataPtr geometry = id.openObject(nullptr);
        fillGeometryCommonProperties(tree, geometry);
    }
}

// ---- common section ----------------------------------------------------------------------------

void KvLmUIOrreryObjectProperties::fillGeometryCommonProperties(QTreeWidget* tree,
                                                                KvLmGeometryDataPtr& geometry) {
    // An item that did not open adds no section, so the page built before this call stays as it
    // is.
    if (!geometry)
        return;
    KvLmGeometryData& g = *geometry.checked();
    QTreeWidgetItem* section =
        F::createTopLevelItem(this, tree, QStringLiteral("Common properties"));
    // Colour.
    {
        // The colour counts as unset only if both the edges and the faces have a default one. An
        // item with default edges but red faces is therefore marked as set. The combo box itself
        // shows the colour read for the whole item.
        bool unset = g.getColor(KvLm::kEdges).getType() == KvLmColorDef::kDefault;
        if (unset)
            unset = g.getColor(KvLm::kFaces).getType() == KvLmColorDef::kDefault;
        QTreeWidgetItem* item =
            F::createTreeItem(this, tree, section, QStringLiteral("Color"), unset, true);
        KvLmUIColorComboBox* combo = F::createColorComboBox(this, g.getColor(KvLm::kAll), false);
        connect(combo, "2colorChanged(const KvLmColorDef&)", this,
                "1geomColor(const KvLmColorDef&)");
        const int32_t kind = g.getType();
        // The extra button for separate colours depends on the numeric order of the geometry
        // kinds: it appears for values from kCircle up to kPolygon. A kind added or moved within
        // that range would gain or lose the button without a change here.
        if (kind >= KvLmGeometryType::kCircle && kind <= KvLmGeometryType::kPolygon) {
            QPushButton* dots = F::createPushButton(this, QStringLiteral("..."));
            connect(dots, SIGNAL(clicked()), this, SLOT(showGeomColors()));
            F::createRowWidget(tree, item, F::createHBoxLayout(combo, dots, nullptr));
        } else {
            KvLmUIPropertyRows::setRowWidget(tree, item, 1, combo);
        }
    }
    // Layer.
    {
        const KvLmLayerDef layer = g.getLayer(KvLm::kAll);
        // Unlike the insert page, the id is taken without looking at the kind of definition. The
        // default case is passed separately as a flag for the row, and a null id becomes an empty
        // name.
        m_layerId = layer.getLayer();
        QComboBox* combo = F::addComboBoxRow(this, tree, section, QStringLiteral("Layer:"),
                                             QStringList(), layerNameThroughCodePage(m_layerId),
                                             false, layer.getType() == KvLmLayerDef::kDefault, 4);
        connect(combo, SIGNAL(activated(const QString&)), this, SLOT(geomLayer(const QString&)));
    }
    // Linetype.
    {
        KvLmLinetypeDef lt = g.getLinetype(KvLm::kAll);
        // A definition that claims to hold an id but has a null one is replaced by a default
        // definition. The flag, the choice of combo box and m_linetypeId below then agree with
        // each other.
        if (lt.getType() == KvLmLinetypeDef::kId && lt.getLinetype().isNull())
            lt = KvLmLinetypeDef();
        m_linetypeId = lt.getLinetype();
        QTreeWidgetItem* item = F::createTreeItem(this, tree, section, QStringLiteral("Linetype:"),
                                                  lt.getType() == KvLmLinetypeDef::kDefault, true);
        // With a default linetype there is no name to select, so an empty list with index 0 is
        // used; otherwise the combo box starts from the name of the definition.
        QComboBox* combo =
            lt.getType() == KvLmLinetypeDef::kDefault
                ? F::createIndexComboBox(this, QStringList(), 0, false, 2)
                : F::createComboBox(this, QStringList(), F::linetypeDefName(lt), false, 2);
        connect(combo, SIGNAL(activated(const QString&)), this, SLOT(geomLinetype(const QString&)));
        KvLmUIPropertyRows::setRowWidget(tree, item, 1, combo);
    }
    const KvLmLineWeightDef lw = g.getLineWeight(KvLm::kAll);
    // The row helper may return null, in which case there is no button to connect. The same test
    // guards the transparency and linetype scale rows below.
    if (QObject* b = F::addLineEditRow(this, tree, section, tr("Lineweight:"),
                                       QStringLiteral("%1").arg(lw.getValue()), false,
                                       lw.getType() == KvLmLineWeightDef::kDefault, false))
        connect(b, SIGNAL(clicked()), this, SLOT(geomLineweight()));
    // The trailing underscore matters: a variable called tr would hide the tr() function that the
    // next statement calls.
    const KvLmTransparencyDef tr_ = g.getTransparency(KvLm::kAll);
    if (QObject* b =
            F::addLineEditRow(this, tree, section, tr("Transparency:"), numberText(tr_.getValue()),
                              false, tr_.getType() == KvLmTransparencyDef::kDefault, false))
        connect(b, SIGNAL(clicked()), this, SLOT(geomTransparency()));
    {
        const KvLmVisibilityDef v = g.getVisibility(KvLm::kAll);
        QTreeWidgetItem* item = F::createTreeItem(this, tree, section, tr("Visibility:"),
                                                  v.getType() == KvLmVisibilityDef::kDefault, true);
        // Types 1 and 2 both show a ticked box. The row is flagged separately as default, so the
        // tick alone does not say whether the item has a visibility of its own.
        QCheckBox* box = F::createCheckBox(this, v.getType() == 1 || v.getType() == 2, false);
        connect(box, SIGNAL(stateChanged(int)), this, SLOT(geomVisibility(int)));
        KvLmUIPropertyRows::setRowWidget(tree, item, 1, box);
    }
    {
        const KvGeMatrix3d m = g.getModelingMatrix();
        // An identity matrix is flagged in the same way as the default values above, since it
        // changes nothing about the geometry. The section below it is filled by the same method as
        // the insert's block transform.
        QTreeWidgetItem* item =
            F::createTreeItem(this, tree, section, QStringLiteral("Modeling matrix"),
                              m == KvGeMatrix3d::kIdentity, true);
        addModelingMatrixSection(tree, item, m, kObjectMatrix);
    }
    if (QObject* b =
            F::addLineEditRow(this, tree, section, tr("Linetype scale:"),
                              numberText(g.getLinetypeScale(KvLm::kAll)), false, false, false))
        connect(b, SIGNAL(clicked()), this, SLOT(geomLinetypeScale()));
    {
        QTreeWidgetItem* item =
            F::createTreeItem(this, tree, section, tr("Target display mode:"), false, true);
        QComboBox* combo =
            F::createIndexComboBox(this, E::displayModes(), g.getTargetDisplayMode(), false, 0);
        // The row index is the mode itself, with no translation, so E::displayModes() must list
        // the texts in the order of the mode numbers. geomDispMode accepts 0 to 2.
        connect(combo, SIGNAL(activated(int)), this, SLOT(geomDispMode(int)));
        KvLmUIPropertyRows::setRowWidget(tree, item, 1, combo);
    }
    // This empties the pointer of fillGeometryProperties, and g refers to the object it held, so g
    // must not be used below this line.
    geometry.release();
}

// The common slots open the item as base geometry, and their bodies use d, the name the macro
// gives to it. They read and write with KvLm::kAll, as the section above does, where a selector is
// taken. A colour equal to the current one and a display mode outside 0 to 2 return without a
// write. An empty layer text sets a default layer, while an unknown layer or linetype name changes
// nothing but still asks for a repaint.
KV_GEOMETRY_SLOT(geomColor(const KvLmColorDef& color), openObject(nullptr), {
    if (d->getColor(KvLm::kAll) == color)
        return;
    d->setColor(color, KvLm::kAll);
    emit updateViewer();
})

KV_GEOMETRY_SLOT(geomLineweight(), openObject(nullptr), { E::applyLineweight(*this, sender(), d); })

KV_GEOMETRY_SLOT(geomTransparency(), openObject(nullptr), {
    E::applyReal(
        *this, sender(), d, [](auto* g) { return g->getTransparency(KvLm::kAll).getValue(); },
        [](auto* g, double v) { g->setTransparency(KvLmTransparencyDef(v), KvLm::kAll); });
})

KV_GEOMETRY_SLOT(geomLinetypeScale(), openObject(nullptr), {
    E::applyReal(
        *this, sender(), d, [](auto* g) { return g->getLinetypeScale(KvLm::kAll); },
        [](auto* g, double v) { g->setLinetypeScale(v, KvLm::kAll); });
})

KV_GEOMETRY_SLOT(geomVisibility(int state), openObject(nullptr), {
    d->setVisibility(KvLmVisibilityDef(state == Qt::Checked), KvLm::kAll);
    emit updateViewer();
})

KV_GEOMETRY_SLOT(geomDispMode(int index), openObject(nullptr), {
    if (index < 0 || index > 2)
        return;
    d->setTargetDisplayMode(index);
    emit updateViewer();
})

KV_GEOMETRY_SLOT(geomLayer(const QString& text), openObject(nullptr), {
    if (text.isEmpty())
        d->setLayer(KvLmLayerDef(), KvLm::kAll);
    else if (const std::optional<KvLmLayerId> layer = E::layerByName(m_databaseId, text))
        d->setLayer(KvLmLayerDef(*layer), KvLm::kAll);
    emit updateViewer();
})

KV_GEOMETRY_SLOT(geomLinetype(const QString& text), openObject(nullptr), {
    if (const std::optional<KvLmLinetypeDef> lt = E::linetypeByName(m_databaseId, text))
        d->setLinetype(*lt, KvLm::kAll);
    emit updateViewer();
})

// ---- curve pages -------------------------------------------------------------------------------

void KvLmUIOrreryObjectProperties::fillPolylineProperties(QTreeWidget* tree,
                                                          QTreeWidgetItem* parent,
                                                          KvLmPolylineDataPtr& data) {
    // The typed open can yield a null pointer, so each page of this kind tests it before touching
    // the tree.
    if (!data)
        return;
    KvLmPolylineData& d = *data.checked();
    // A negative count is raised to 0 before the conversion to an unsigned type. Without that, -1
    // would be shown as 18446744073709551615.
    fixedRow(this, tree, parent, tr("Number of points:"),
             QString::number(qulonglong(std::max(0, d.numPoints()))));
    // The points are stored in the panel because the button's slot runs later, when the polyline
    // has been released. The polyline, polygon and nurbs pages share this list, so it holds the
    // points of the page filled last.
    m_lists.points = d.getPoints();
    listRow(this, tree, parent, tr("Points"), SLOT(showPoints()));
    QTreeWidgetItem* misc = F::createMiscItem(this, tree, parent);
    valueRow(this, tree, misc, tr("Thickness:"), numberText(d.getThickness()),
             SLOT(polylineThickness()));
    // A check box acts at once and its slot takes the new state, so the SLOT text must contain the
    // int parameter. The slots of the value and point rows have none.
    checkRow(this, tree, misc, tr("Filled:"), d.getFilled(), SLOT(polylineFilled(int)));
    vectorRow(this, tree, misc, tr("Normal"), d.getNormal(), SLOT(polylineNormal()));
    // The object behind d is let go here, before fillGeometryProperties opens the item again for
    // the common section.
    data.release();
}

void KvLmUIOrreryObjectProperties::fillPolygonProperties(QTreeWidget* tree, QTreeWidgetItem* parent,
                                                         KvLmPolygonDataPtr& data) {
    if (!data)
        return;
    KvLmPolygonData& d = *data.checked();
    fixedRow(this, tree, parent, tr("Number of points:"),
             QString::number(qulonglong(std::max(0, d.numPoints()))));
    // Replaces the list left by an earlier page, which has to happen before the user can press the
    // Points button of this one.
    m_lists.points = d.getPoints();
    listRow(this, tree, parent, tr("Points"), SLOT(showPoints()));
    QTreeWidgetItem* misc = F::createMiscItem(this, tree, parent);
    checkRow(this, tree, misc, tr("Filled:"), d.getFilled(), SLOT(polygonFilled(int)));
    // This flag has a hand-written slot, polygonInversedNormal, because the macro for filled boxes
    // is tied to setFilled.
    checkRow(this, tree, misc, tr("Use inverse normal:"), d.getUseInverseNormal(),
             SLOT(polygonInversedNormal(int)));
    data.release();
}

void KvLmUIOrreryObjectProperties::fillCircleProperties(QTreeWidget* tree, QTreeWidgetItem* parent,
                                                        KvLmCircleDataPtr& data) {
    if (!data)
        return;
    KvLmCircleData& d = *data.checked();
    // Center and radius are separate rows with separate apply buttons, so an edit of one does not
    // send the other.
    pointRow(this, tree, parent, tr("Center"), d.getCenter(), SLOT(circCenter()));
    valueRow(this, tree, parent, tr("Radius:"), numberText(d.getRadius()), SLOT(circRadius()));
    QTreeWidgetItem* misc = F::createMiscItem(this, tree, parent);
    vectorRow(this, tree, misc, tr("Normal"), d.getNormal(), SLOT(circNormal()));
    valueRow(this, tree, misc, tr("Thickness:"), numberText(d.getThickness()),
             SLOT(circleThickness()));
    checkRow(this, tree, misc, tr("Filled:"), d.getFilled(), SLOT(circFilled(int)));
    data.release();
}

namespace {
// Shared by the circular arc and the circular wedge, whose data types offer the same getters. The
// slots come in as text because they differ between the two callers. Being a free function it has
// to call QObject::tr, so its labels are translated under the QObject context and not under that
// of the panel.
template <class Data>
void arcRows(Panel* p, QTreeWidget* tree, QTreeWidgetItem* parent, Data& d, const char* start,
             const char* middle, const char* end, const char* thickness, const char* filled) {
    // An arc is described by three points on it instead of a center and angles, so moving one of
    // them changes the curve while the other two stay.
    pointRow(p, tree, parent, QObject::tr("Start"), d.getStart(), start);
    pointRow(p, tree, parent, QObject::tr("Middle"), d.getMiddle(), middle);
    pointRow(p, tree, parent, QObject::tr("End"), d.getEnd(), end);
    QTreeWidgetItem* misc = F::createMiscItem(p, tree, parent);
    valueRow(p, tree, misc, QObject::tr("Thickness:"), numberText(d.getThickness()), thickness);
    checkRow(p, tree, misc, QObject::tr("Filled:"), d.getFilled(), filled);
}
} // namespace

void KvLmUIOrreryObjectProperties::fillCircleArcProperties(QTreeWidget* tree,
                                                           QTreeWidgetItem* parent,
                                                           KvLmCircleArcDataPtr& data) {
    if (!data)
        return;
    // The SLOT texts must be given in the order start, middle, end, thickness, filled. They are
    // plain strings, so the compiler would accept two of them swapped and the rows would then edit
    // the wrong value.
    arcRows(this, tree, parent, *data.checked(), SLOT(circArcStart()), SLOT(circArcMiddle()),
            SLOT(circArcEnd()), SLOT(circArcThickness()), SLOT(circArcFilled(int)));
    data.release();
}

void KvLmUIOrreryObjectProperties::fillCircleWedgeProperties(QTreeWidget* tree,
                                                             QTreeWidgetItem* parent,
                                                             KvLmCircleWedgeDataPtr& data) {
    if (!data)
        return;
    // The same rows as for the arc, but with the wedge's own slots, which open the item with
    // openAsCircleWedge. The arc's slots would try to open a wedge as an arc.
    arcRows(this, tree, parent, *data.checked(), SLOT(circWedgeStart()), SLOT(circWedgeMiddle()),
            SLOT(circWedgeEnd()), SLOT(circWedgeThickness()), SLOT(circWedgeFilled(int)));
    data.release();
}

void KvLmUIOrreryObjectProperties::fillEllipseProperties(QTreeWidget* tree, QTreeWidgetItem* parent,
                                                         KvLmEllipseDataPtr& data) {
    if (!data)
        return;
    KvLmEllipseData& d = *data.checked();
    pointRow(this, tree, parent, tr("Center"), d.getCenter(), SLOT(ellipseCenter()));
    // The two axes are shown and edited as points, not as lengths, so their values are positions
    // like the center above.
    pointRow(this, tree, parent, tr("Major point"), d.getMajorPoint(), SLOT(ellipseMajor()));
    pointRow(this, tree, parent, tr("Minor point"), d.getMinorPoint(), SLOT(ellipseMinor()));
    QTreeWidgetItem* misc = F::createMiscItem(this, tree, parent);
    valueRow(this, tree, misc, tr("Thickness:"), numberText(d.getThickness()),
             SLOT(ellipseThickness()));
    checkRow(this, tree, misc, tr("Filled:"), d.getFilled(), SLOT(ellipseFilled(int)));
    data.release();
}

void KvLmUIOrreryObjectProperties::fillEllipticArcProperties(QTreeWidget* tree,
                                                             QTreeWidgetItem* parent,
                                                             KvLmEllipticArcDataPtr& data) {
    if (!data)
        return;
    KvLmEllipticArcData& d = *data.checked();
    pointRow(this, tree, parent, tr("Center"), d.getCenter(), SLOT(ellipArcCenter()));
    pointRow(this, tree, parent, tr("Major point"), d.getMajorPoint(), SLOT(ellipArcMajor()));
    pointRow(this, tree, parent, tr("Minor point"), d.getMinorPoint(), SLOT(ellipArcMinor()));
    // Start and end are parameters on the curve, not points, so they use single-number rows. Here
    // each has its own slot for its own property, unlike the nurbs page, where both ends are
    // written together.
    valueRow(this, tree, parent, tr("Start:"), numberText(d.getStartParam()),
             SLOT(ellipArcStart()));
    valueRow(this, tree, parent, tr("End:"), numberText(d.getEndParam()), SLOT(ellipArcEnd()));
    QTreeWidgetItem* misc = F::createMiscItem(this, tree, parent);
    valueRow(this, tree, misc, tr("Thickness:"), numberText(d.getThickness()),
             SLOT(ellipArcThickness()));
    checkRow(this, tree, misc, tr("Filled:"), d.getFilled(), SLOT(ellipArcFilled(int)));
    data.release();
}

void KvLmUIOrreryObjectProperties::fillNurbsProperties(QTreeWidget* tree, QTreeWidgetItem* parent,
                                                       KvLmNurbsDataPtr& data) {
    if (!data)
        return;
    KvLmNurbsData& d = *data.checked();
    // The degree is a whole number and is shown through arg() rather than numberText. Its slot
    // parses it as an integer as well and refuses values below 1.
    valueRow(this, tree, parent, tr("Degree:"), QStringLiteral("%1").arg(d.getDegree()),
             SLOT(nurbsDegree()));
    // The control points go into the list shared with the polyline and polygon pages, and the
    // count is taken from that list, so the number shown and the list behind the button agree.
    m_lists.points = d.getControlPoints();
    m_lists.itemCount = uint32_t(m_lists.points.size());
    fixedRow(this, tree, parent, tr("Number of points:"),
             QString::number(qulonglong(m_lists.points.size())));
    listRow(this, tree, parent, tr("Points"), SLOT(showPoints()));
    // The weights are put in the shared list first because the next statement tests it for being
    // empty. The knots below overwrite it, so this order of steps must stay.
    m_lists.doubles = d.getWeights();
    QPushButton* weights = F::addButtonRow(this, tree, parent, QStringLiteral("Weights"),
                                           QStringLiteral("..."), m_lists.doubles.empty());
    // Both buttons lead to showDoubleValues, and this property is what tells them apart, along
    // with the data loaded by the slot connected first.
    weights->setProperty("name", QStringLiteral("Weight"));
    // The order of these two connections matters. Qt runs slots in the order they were connected,
    // so nurbsWeight loads the weights before showDoubleValues runs. In the other order the window
    // would open on what was in the list before, for example the knots.
    connect(weights, SIGNAL(clicked()), this, SLOT(nurbsWeight()));
    connect(weights, SIGNAL(clicked()), this, SLOT(showDoubleValues()));
    // From here on the list holds the knots, which is why the weights have to be fetched again
    // when their button is clicked.
    m_lists.doubles = d.getKnots();
    QPushButton* knots = F::addButtonRow(this, tree, parent, QStringLiteral("Knots"),
                                         QStringLiteral("..."), m_lists.doubles.empty());
    knots->setProperty("name", QStringLiteral("Knot"));
    // As with the weights, the loading slot is connected first, so a click on this button shows
    // the knots even after the weights have been viewed.
    connect(knots, SIGNAL(clicked()), this, SLOT(nurbsKnot()));
    connect(knots, SIGNAL(clicked()), this, SLOT(showDoubleValues()));
    // Both ends belong to one interval. nurbsStart passes the current end along with the new
    // start, and nurbsEnd does the reverse, so either row can be edited alone.
    valueRow(this, tree, parent, tr("Start:"), numberText(d.getStartParam()), SLOT(nurbsStart()));
    valueRow(this, tree, parent, tr("End:"), numberText(d.getEndParam()), SLOT(nurbsEnd()));
    QTreeWidgetItem* misc = F::createMiscItem(this, tree, parent);
    valueRow(this, tree, misc, tr("Thickness:"), numberText(d.getThickness()),
             SLOT(nurbsThickness()));
    checkRow(this, tree, misc, tr("Filled:"), d.getFilled(), SLOT(nurbsFilled(int)));
    data.release();
}

// ---- curve slots -------------------------------------------------------------------------------

// A check box: written without comparing, then the item is released and the view repainted.
#define KV_FILLED_SLOT(Slot, Open)                                                                 \
    KV_GEOMETRY_SLOT(Slot(int state), Open(), {                                                    \
        d->setFilled(state == Qt::Checked);                                                        \
        data.release();                                                                            \
        emit updateViewer();                                                                       \
    })

// Each entry gives the slot, the call that opens the item, its data type and the property. The
// property word matches the getter used on the page, so MajorPoint goes with getMajorPoint. The
// open call has to suit the type of item whose page names the slot. A slot listed here but missing
// from a page has no row, and a row whose slot is missing here has nothing to call.
KV_REAL_SLOT(polylineThickness, openAsPolyline, KvLmPolylineData, Thickness)
KV_FILLED_SLOT(polylineFilled, openAsPolyline)
KV_VECTOR_SLOT(polylineNormal, openAsPolyline, KvLmPolylineData, Normal)
KV_FILLED_SLOT(polygonFilled, openAsPolygon)
KV_GEOMETRY_SLOT(polygonInversedNormal(int state), openAsPolygon(), {
    d->setUseInverseNormal(state == Qt::Checked);
    data.release();
    emit updateViewer();
})
KV_POINT_SLOT(circCenter, openAsCircle, KvLmCircleData, Center)
KV_REAL_SLOT(circRadius, openAsCircle, KvLmCircleData, Radius)
KV_VECTOR_SLOT(circNormal, openAsCircle, KvLmCircleData, Normal)
KV_REAL_SLOT(circleThickness, openAsCircle, KvLmCircleData, Thickness)
KV_FILLED_SLOT(circFilled, openAsCircle)
KV_POINT_SLOT(circArcStart, openAsCircleArc, KvLmCircleArcData, Start)
KV_POINT_SLOT(circArcMiddle, openAsCircleArc, KvLmCircleArcData, Middle)
KV_POINT_SLOT(circArcEnd, openAsCircleArc, KvLmCircleArcData, End)
KV_REAL_SLOT(circArcThickness, openAsCircleArc, KvLmCircleArcData, Thickness)
KV_FILLED_SLOT(circArcFilled, openAsCircleArc)
KV_POINT_SLOT(circWedgeStart, openAsCircleWedge, KvLmCircleWedgeData, Start)
KV_POINT_SLOT(circWedgeMiddle, openAsCircleWedge, KvLmCircleWedgeData, Middle)
KV_POINT_SLOT(circWedgeEnd, openAsCircleWedge, KvLmCircleWedgeData, End)
KV_REAL_SLOT(circWedgeThickness, openAsCircleWedge, KvLmCircleWedgeData, Thickness)
KV_FILLED_SLOT(circWedgeFilled, openAsCircleWedge)
KV_POINT_SLOT(ellipseCenter, openAsEllipse, KvLmEllipseData, Center)
KV_POINT_SLOT(ellipseMajor, openAsEllipse, KvLmEllipseData, MajorPoint)
KV_POINT_SLOT(ellipseMinor, openAsEllipse, KvLmEllipseData, MinorPoint)
KV_REAL_SLOT(ellipseThickness, openAsEllipse, KvLmEllipseData, Thickness)
KV_FILLED_SLOT(ellipseFilled, openAsEllipse)
KV_POINT_SLOT(ellipArcCenter, openAsEllipticArc, KvLmEllipticArcData, Center)
KV_POINT_SLOT(ellipArcMajor, openAsEllipticArc, KvLmEllipticArcData, MajorPoint)
KV_POINT_SLOT(ellipArcMinor, openAsEllipticArc, KvLmEllipticArcData, MinorPoint)
KV_REAL_SLOT(ellipArcStart, openAsEllipticArc, KvLmEllipticArcData, StartParam)
KV_REAL_SLOT(ellipArcEnd, openAsEllipticArc, KvLmEllipticArcData, EndParam)
KV_REAL_SLOT(ellipArcThickness, openAsEllipticArc, KvLmEllipticArcData, Thickness)
KV_FILLED_SLOT(ellipArcFilled, openAsEllipticArc)
KV_REAL_SLOT(nurbsThickness, openAsNurbs, KvLmNurbsData, Thickness)

KV_GEOMETRY_SLOT(nurbsFilled(int state), openAsNurbs(), {
    d->setFilled(state == Qt::Checked);
    emit updateViewer();
})

KV_GEOMETRY_SLOT(nurbsStart(), openAsNurbs(), {
    E::applyReal(*this, sender(), d, &KvLmNurbsData::getStartParam,
                 [](KvLmNurbsData* n, double v) { n->setInterval(v, n->getEndParam()); });
})

KV_GEOMETRY_SLOT(nurbsEnd(), openAsNurbs(), {
    E::applyReal(*this, sender(), d, &KvLmNurbsData::getEndParam,
                 [](KvLmNurbsData* n, double v) { n->setInterval(n->getStartParam(), v); });
})

KV_GEOMETRY_SLOT(nurbsDegree(), openAsNurbs(), {
    const KvLmQPushButton* b = E::applyButton(sender());
    if (!b)
        return;
    const std::optional<int64_t> v =
        E::appliedInteger(*this, b, 1, std::numeric_limits<int32_t>::max(), tr("The degree"));
    if (!v)
        return;
    if (int64_t(d->getDegree()) == *v) {
        // The degree typed is the one the curve already has, so the curve is not rebuilt and the
        // view is not repainted. The entry is still marked as shown, just as after a successful
        // change.
        E::markShown(b);
        return;
    }
    const int32_t result = d->setNurbs(int32_t(*v), d->getControlPoints(), d->getWeights(),
                                       d->getKnots(), d->getStartParam(), d->getEndParam());
    if (result != KvLmResult::kOk) {
        // The toolkit keeps the curve: say why, and show the stored degree again.
        E::restoreShown(b);
        // The translation is looked up with the placeholder still in the text, and arg() puts in
        // the number afterwards, so one translated sentence serves whichever degree was typed.
        // Entering 7 gives a message that begins with The degree 7.
        reportProblem(tr("The degree %1 does not fit the curve's points and knots.").arg(*v));
        // Leaving here skips both the marking and the repaint below, which belong to a degree that
        // was accepted.
        return;
    }
    E::markShown(b);
    emit updateViewer();
})

KV_GEOMETRY_SLOT(nurbsWeight(), openAsNurbs(), { m_lists.doubles = d->getWeights(); })
KV_GEOMETRY_SLOT(nurbsKnot(), openAsNurbs(), { m_lists.doubles = d->getKnots(); })
