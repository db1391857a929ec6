// The sphere, cylinder, box, brep, grid, infinite line, text and raster image pages of the
// scene-object panel, with their edit slots and the brep cache statistic.
#include <ViewerProperties/KvLmUIOrreryObjectProperties.h>

#include <ViewerShellBase/KvLmUITextRows.h>

#include "KvLmUIPageEdits.h"

#include <ViewerProperties/KvLmUIPropertyFactory.h>
#include <ViewerProperties/KvLmUIPropertyRows.h>

#include <ViewerBrowsers/KvLmUIColorComboBox.h>
#include <ViewerShellBase/KvLmUIHelpers.h>
#include <ViewerShellBase/KvLmUIPrompts.h>

#include <LM_Orrery/KvLmError.h>
#include <LM_Orrery/LM_Orrery.h>

#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QMessageBox>

#include <limits>

namespace F = KvLmUIPropertyFactory;
namespace E = KvLmUIPageEdits;
using E::checkRow;
using E::fixedRow;
using E::indexRow;
using E::pointRow;
using E::valueRow;
using E::vectorRow;
using KvLmUIPropertyRows::numberText;

namespace {

// These bounds are handed to appliedInteger for the grid's X and Y divides. The value comes back
// as int64_t, so keeping it inside the 32-bit range means the later cast to int32_t cannot change
// the number.
constexpr int32_t kInt32Min = std::numeric_limits<int32_t>::min();
constexpr int32_t kInt32Max = std::numeric_limits<int32_t>::max();

// Shared by the two outcomes of brepShowStatistic that have no table to show, a failed query and a
// sum of zero. The box only informs, so it has a single OK button and its result is not used.
void solidsInformationBox(const QString& text) {
    KvLmUIPrompts::Message m;
    m.icon = QMessageBox::Information;
    m.title = QStringLiteral("Brep cache statistic");
    m.text = text;
    m.buttons = QMessageBox::Ok;
    KvLmUIPrompts::message(m);
}

} // namespace

// ---- sphere, cylinder, box, brep ---------------------------------------------------------------

void KvLmUIOrreryObjectProperties::fillSphereProperties(QTreeWidget* tree, QTreeWidgetItem* parent,
                                                        KvLmSphereDataPtr& data) {
    // With no data there is nothing to show, so the page adds no rows. The other fill methods here
    // begin with the same test, and it must stay ahead of checked().
    if (!data)
        return;
    // d refers to the object that data holds and is valid only while data holds it. The values are
    // read here to build the rows; later edits open the geometry again in their own slots instead
    // of keeping this reference.
    KvLmSphereData& d = *data.checked();
    pointRow(this, tree, parent, QStringLiteral("Center"), d.getCenter(), SLOT(sphereCenter()));
    valueRow(this, tree, parent, QStringLiteral("Radius:"), numberText(d.getRadius()),
             SLOT(sphereRadius()));
    KvGeVector3d axis, meridian;
    // Axis and meridian come from one call and are stored as a pair, though the tree shows them as
    // two separately edited rows. applySphereBasis puts the pair together again when either row
    // changes.
    d.getBasis(axis, meridian);
    vectorRow(this, tree, parent, QStringLiteral("Axis"), axis, SLOT(sphereAxis()));
    vectorRow(this, tree, parent, QStringLiteral("Prime meridian"), meridian,
              SLOT(spherePrimeMeridian()));
    // The pointer is passed by reference, so this releases the caller's own pointer as soon as the
    // rows are built. Any new row that reads d has to be added above this line.
    data.release();
}

// The first argument is the slot name and must match the SLOT() text of the row that uses it. Qt
// matches such string connections at run time, so renaming one side alone still compiles but
// leaves the row's edit unconnected.
KV_POINT_SLOT(sphereCenter, openAsSphere, KvLmSphereData, Center)
KV_REAL_SLOT(sphereRadius, openAsSphere, KvLmSphereData, Radius)

namespace {
// The "Axis" (`axisRow`) or "Prime meridian" row of a sphere: the vector written with the other
// one kept when it changes.
void applySphereBasis(KvLmUIOrreryObjectProperties& panel, QObject* sender, KvLmSphereData* d,
                      bool axisRow) {
    // The button that sent the signal identifies the edited row, and the typed vector is fetched
    // through it. appliedPoint returns an empty optional when there is nothing to apply, and the
    // sphere is then left alone.
    const KvLmQPushButton* b = E::applyButton(sender);
    const std::optional<KvGePoint3d> v = E::appliedPoint(b);
    if (!v)
        return;
    // Marked before the comparison below, so an applied value that equals the stored one is also
    // recorded as shown, even though nothing is written.
    E::markShown(b);
    // Index 0 is the axis and index 1 the prime meridian, in the order getBasis and setBasis take
    // them. Both are read first because setBasis writes both. With axis (0,0,1) and meridian
    // (1,0,0), applying (0,1,0) in the Axis row writes (0,1,0) and (1,0,0).
    KvGeVector3d basis[2];
    d->getBasis(basis[0], basis[1]);
    KvGeVector3d& changed = basis[axisRow ? 0 : 1];
    // An equal vector ends the slot without a write or a viewer update. The test is phrased
    // through the vector's own != operator, so that operator decides what counts as equal.
    if (!(changed != E::asVector(*v)))
        return;
    changed = E::asVector(*v);
    // changed is a reference into basis, so the assignment above has already placed the new vector
    // at its index and the other element still holds the stored value.
    d->setBasis(basis[0], basis[1]);
    emit panel.updateViewer();
}
} // namespace

// Both rows use one helper, and the flag picks which vector of the pair is replaced. Passing the
// wrong flag would write the typed axis over the meridian or the reverse.
KV_GEOMETRY_SLOT(sphereAxis(), openAsSphere(), { applySphereBasis(*this, sender(), d, true); })
KV_GEOMETRY_SLOT(spherePrimeMeridian(), openAsSphere(),
                 { applySphereBasis(*this, sender(), d, false); })

void KvLmUIOrreryObjectProperties::fillCylinderProperties(QTreeWidget* tree,
                                                          QTreeWidgetItem* parent,
                                                          KvLmCylinderDataPtr& data) {
    if (!data)
        return;
    KvLmCylinderData& d = *data.checked();
    // showPoints takes no arguments, so the points are left in m_lists for it to find. The member
    // belongs to the panel and not to the row, so a later page that fills the same list replaces
    // them.
    m_lists.points = d.getPoints();
    E::listRow(this, tree, parent, QStringLiteral("Points"), SLOT(showPoints()));
    // The radii go through m_lists in the same way, in the list of doubles, which keeps them apart
    // from the points stored just above.
    m_lists.doubles = d.getRadii();
    QPushButton* radii =
        E::listRow(this, tree, parent, QStringLiteral("Radiuses"), SLOT(showDoubleValues()));
    // The list of doubles is not specific to radii, so the button carries a name for one entry as
    // a dynamic property. A slot can read it back from its sender.
    radii->setProperty("name", QStringLiteral("Radius"));
    // The stored caps code is passed as the selection among the texts, so the order of capsTexts()
    // has to follow the numeric order of the codes.
    indexRow(this, tree, parent, QStringLiteral("Caps:"), F::capsTexts(), d.getCaps(),
             SLOT(cylinderCaps(int)));
    data.release();
}

// The row's slot is written as cylinderCaps(int) because a combo box row reports the chosen code
// directly. There is no typed text to parse, unlike the radius and point rows.
KV_CODE_SLOT(cylinderCaps, openAsCylinder, Caps, 4)

void KvLmUIOrreryObjectProperties::fillBoxProperties(QTreeWidget* tree, QTreeWidgetItem* parent,
                                                     KvLmBoxDataPtr& data) {
    if (!data)
        return;
    // Center, sizes and directions are independent properties of the box. Each row has its own
    // getter and slot, so no combined read and write is needed as it is for the sphere's basis.
    KvLmBoxData& d = *data.checked();
    pointRow(this, tree, parent, QStringLiteral("Center point"), d.getCenter(),
             SLOT(boxCenterPoint()));
    valueRow(this, tree, parent, QStringLiteral("Length:"), numberText(d.getLength()),
             SLOT(boxLength()));
    valueRow(this, tree, parent, QStringLiteral("Width:"), numberText(d.getWidth()),
             SLOT(boxWidth()));
    valueRow(this, tree, parent, QStringLiteral("Height:"), numberText(d.getHeight()),
             SLOT(boxHeight()));
    vectorRow(this, tree, parent, QStringLiteral("Base normal"), d.getBaseNormal(),
              SLOT(boxBaseNormal()));
    vectorRow(this, tree, parent, QStringLiteral("Length direction"), d.getLengthDirection(),
              SLOT(boxLengthDirection()));
    data.release();
}

// The last argument is the property name, such as Length, and it need not resemble the row caption
// or the slot: boxCenterPoint edits Center. Check it against the getter used by the matching row
// when adding a slot.
KV_POINT_SLOT(boxCenterPoint, openAsBox, KvLmBoxData, Center)
KV_REAL_SLOT(boxLength, openAsBox, KvLmBoxData, Length)
KV_REAL_SLOT(boxWidth, openAsBox, KvLmBoxData, Width)
KV_REAL_SLOT(boxHeight, openAsBox, KvLmBoxData, Height)
KV_VECTOR_SLOT(boxBaseNormal, openAsBox, KvLmBoxData, BaseNormal)
KV_VECTOR_SLOT(boxLengthDirection, openAsBox, KvLmBoxData, LengthDirection)

void KvLmUIOrreryObjectProperties::fillBrepProperties(QTreeWidget* tree, QTreeWidgetItem* parent,
                                                      KvLmBrepDataPtr& data) {
    if (!data)
        return;
    KvLmBrepData& d = *data.checked();
    valueRow(this, tree, parent, QStringLiteral("Facet res:"), numberText(d.getFacetResolution()),
             SLOT(brepFacetRes()));
    // Read once, because the flag sets three things: the check box, whether the statistic button
    // exists, and whether it is enabled. With caching off, an editable panel gets a disabled
    // button and a read-only panel gets none; with caching on, the button is enabled.
    const bool caching = d.getCaching();
    checkRow(this, tree, parent, QStringLiteral("Enable caching:"), caching,
             SLOT(brepCachingEnabled(int)));
    // A dimmed button row is left out in read-only mode.
    if (!caching && m_readOnly) {
        // Cleared explicitly because the member outlives one filling of the page. Otherwise
        // brepCachingEnabled could reach a button left over from an earlier tree.
        m_brepStatisticButton = nullptr;
    } else {
        QPushButton* button =
            F::addButtonRow(this, tree, parent, QStringLiteral("Show cache statistic"),
                            QStringLiteral("..."), !caching);
        // The row helper may return no button, so both the enabling and the connection depend on
        // the result.
        if (button) {
            button->setEnabled(caching);
            connect(button, SIGNAL(clicked()), this, SLOT(brepShowStatistic()));
        }
        // Stored even when null, which brepCachingEnabled tests before using it.
        m_brepStatisticButton = button;
    }
    data.release();
}

// The parts of the edit are passed to applyParsed: getter, setter, parser and a test for a real
// change. The test has a tolerance of 1e-10 either way, so with 0.5 stored, 0.50000000001 counts
// as unchanged while 0.5000001 counts as a change. If either value is NaN both comparisons are
// false, which also means unchanged.
KV_GEOMETRY_SLOT(brepFacetRes(), openAsBrep(), {
    E::applyParsed(
        *this, sender(), d, &KvLmBrepData::getFacetResolution, &KvLmBrepData::setFacetResolution,
        [](const KvLmQPushButton* b) { return E::appliedReal(b); },
        [](double stored, double v) { return stored - v > 1e-10 || stored - v < -1e-10; });
})

void KvLmUIOrreryObjectProperties::brepCachingEnabled(int state) {
    // A check box signal has no apply button behind it, so the slot takes the new value from its
    // argument and writes it without comparing.
    guarded([&] {
        // openAsBrep is called only once the selected geometry is known to exist and to be a brep.
        // The null test comes first so that the type is not asked of a null id.
        if (m_geometryId.isNull() || m_geometryId.getType() != KvLmGeometryType::kBrep)
            return;
        {
            // The inner block ends the life of data before the button is changed and the viewer is
            // told to update, so the brep is not still held open here while others react to the
            // signal.
            KvLmBrepDataPtr data = m_geometryId.openAsBrep();
            // Only Qt::Checked turns caching on; a partially checked state would count as off. The
            // button below uses the same test, so the two stay in step.
            data.checked()->setCaching(state == Qt::Checked);
        }
        // The statistic button follows the flag at once.
        if (m_brepStatisticButton)
            m_brepStatisticButton->setEnabled(state == Qt::Checked);
        emit updateViewer();
    });
}

void KvLmUIOrreryObjectProperties::brepShowStatistic() {
    guarded([&] {
        if (m_geometryId.isNull() || m_geometryId.getType() != KvLmGeometryType::kBrep)
            return;
        // The array is indexed by the kind number itself, so the highest kind, 27, needs 28
        // elements. Entries 0 to 2 are not queried and stay zero.
        uint64_t counts[28] = {};
        int32_t result = KvLmResult::kOk;
        {
            // The brep is open only inside this block. The counts are copied out first, so no
            // message box or dialog below runs while this pointer holds it.
            KvLmBrepDataPtr data = m_geometryId.openAsBrep();
            KvLmBrepData* d = data.checked();
            // The loop condition also tests the result, so the first failing kind ends the queries
            // and its code is still in result afterwards. Starting result at kOk is what lets the
            // first pass run.
            for (int32_t kind = 3; kind <= 27 && result == KvLmResult::kOk; ++kind)
                result = d->getCacheStatistic(kind, counts[kind]);
        }
        // Any result other than kOk is reported as a missing cache, and counts gathered before the
        // failure are discarded. A failure at kind 10, for instance, shows no figures for kinds 3
        // to 9.
        if (result != KvLmResult::kOk) {
            solidsInformationBox(QStringLiteral("Brep has no cache"));
            return;
        }
        // The sum covers all 25 queried kinds, not only those that have a caption below. It is
        // 64-bit like the counts themselves.
        uint64_t sum = 0;
        for (int kind = 3; kind <= 27; ++kind)
            sum += counts[kind];
        if (sum == 0) {
            solidsInformationBox(QStringLiteral("Brep is empty!"));
            return;
        }
        // Builds one titled box from pairs of kind and caption. It reads counts by reference, so
        // it may only be called while this function's array exists, as it is just below.
        auto group = [&](const char* title,
                         std::initializer_list<std::pair<int, const char*>> rows) {
            QGroupBox* box = F::createGroupBox(this, QLatin1String(title), nullptr);
            auto* grid = new QGridLayout(box);
            // The caption column takes the spare width, which leaves the number fields at the
            // right.
            grid->setColumnStretch(0, 1);
            int row = 0;
            for (const auto& [kind, caption] : rows) {
                // Kinds with a zero count get no row. Since row advances only after a row is
                // added, no gaps appear: with 4 polylines, 0 circles and 2 circle arcs, the
                // polylines land in row 0 and the arcs in row 1.
                if (!counts[kind])
                    continue;
                grid->addWidget(F::createLabel(this, QLatin1String(caption), nullptr), row, 0);
                grid->addWidget(
                    F::createLineEdit(this, QString::number(counts[kind]), true, nullptr), row, 1);
                ++row;
            }
            return box;
        };
        QList<QWidget*> groups;
        groups << group("Geometry objects", {{3, "Number of polylines:"},
                                             {4, "Number of circles:"},
                                             {6, "Number of circle arcs:"},
                                             {7, "Number of ellipses:"},
                                             {8, "Number of elliptic arcs:"}});
        // This group is added only if one of its two counts is non-zero, so it cannot appear as an
        // empty box. The geometry group above is added without such a test.
        if (counts[26] || counts[27])
            groups << group("Geometry info", {{26, "Number of points:"}, {27, "Number of faces:"}});
        runStatisticDialog(groups, QStringLiteral("Brep cache statistic"));
    });
}

// ---- grid and infinite line --------------------------------------------------------------------

void KvLmUIOrreryObjectProperties::fillGridProperties(QTreeWidget* tree, QTreeWidgetItem* parent,
                                                      KvLmGridDataPtr& data) {
    if (!data)
        return;
    KvLmGridData& d = *data.checked();
    pointRow(this, tree, parent, QStringLiteral("Origin"), d.getOrigin(), SLOT(gridOrigin()));
    pointRow(this, tree, parent, QStringLiteral("First point"), d.getFirstPoint(),
             SLOT(gridFirstPoint()));
    pointRow(this, tree, parent, QStringLiteral("Second point"), d.getSecondPoint(),
             SLOT(gridSecondPoint()));
    // Counts are whole numbers and are formatted with QString::number, not with numberText, which
    // the page keeps for real values such as the cell area.
    valueRow(this, tree, parent, QStringLiteral("First count:"), QString::number(d.getFirstCount()),
             SLOT(gridFirstCount()));
    valueRow(this, tree, parent, QStringLiteral("Second count:"),
             QString::number(d.getSecondCount()), SLOT(gridSecondCount()));
    indexRow(this, tree, parent, QStringLiteral("Type:"), F::gridTypes(), d.getGridType(),
             SLOT(gridType(int)));
    {
        // The minor grid settings get a subtree of their own, and the rows below take minor as
        // their parent instead of the page's parent.
        QTreeWidgetItem* minor = F::createTreeItem(
            this, tree, parent, QStringLiteral("Minor grid parameters"), false, true);
        bool enabled = false;
        KvLmColorDef color;
        int32_t xDiv = 0, yDiv = 0;
        // One call fills all four values through its arguments. There are no separate getters
        // here, which is why each of the four slots goes through MinorGrid to change a single
        // value.
        d.getMinor(enabled, color, xDiv, yDiv);
        checkRow(this, tree, minor, QStringLiteral("Is enabled:"), enabled,
                 SLOT(gridMinorGridEnabled(int)));
        // The color row returns the widget that sends colorChanged. The connection is made here
        // because this signal carries a color, not a click or an index.
        connect(E::colorRow(this, tree, minor, QStringLiteral("Color"), color),
                SIGNAL(colorChanged(const KvLmColorDef&)), this,
                SLOT(gridMinorColor(const KvLmColorDef&)));
        valueRow(this, tree, minor, QStringLiteral("X divide:"), QString::number(xDiv),
                 SLOT(gridMinorXDiv()));
        valueRow(this, tree, minor, QStringLiteral("Y divide:"), QString::number(yDiv),
                 SLOT(gridMinorYDiv()));
    }
    // In this group the crosses size is converted to int8_t before printing, so a stored byte of
    // 200 is shown as -56. gridCrossSize casts the other way when writing, and -56 becomes 200
    // again.
    QTreeWidgetItem* misc = F::createMiscItem(this, tree, parent);
    indexRow(this, tree, misc, QStringLiteral("Style:"), F::gridStyles(), d.getGridStyle(),
             SLOT(gridStyle(int)));
    // The cross size is a signed byte.
    valueRow(this, tree, misc, QStringLiteral("Crosses size:"),
             QString::number(int(int8_t(d.getCrossSize()))), SLOT(gridCrossSize()));
    valueRow(this, tree, misc, QStringLiteral("Min area of cell:"), numberText(d.getMinCellArea()),
             SLOT(gridMinArea()));
    data.release();
}

// The point, code and area slots here each touch one property. The two count slots further down
// share a macro that pastes Name onto get and set, so Name must be spelled exactly as in the
// accessors of the grid data.
KV_POINT_SLOT(gridOrigin, openAsGrid, KvLmGridData, Origin)
KV_POINT_SLOT(gridFirstPoint, openAsGrid, KvLmGridData, FirstPoint)
KV_POINT_SLOT(gridSecondPoint, openAsGrid, KvLmGridData, SecondPoint)
KV_CODE_SLOT(gridType, openAsGrid, GridType, 2)
KV_CODE_SLOT(gridStyle, openAsGrid, GridStyle, 2)
KV_REAL_SLOT(gridMinArea, openAsGrid, KvLmGridData, MinCellArea)

#define KV_COUNT_SLOT(Slot, Name, What)                                                            \
    KV_GEOMETRY_SLOT(Slot(), openAsGrid(), {                                                       \
        E::applyInt32(*this, sender(), d, &KvLmGridData::get##Name, &KvLmGridData::set##Name,      \
                      What);                                                                       \
    })
KV_COUNT_SLOT(gridFirstCount, FirstCount, tr("The first count"))
KV_COUNT_SLOT(gridSecondCount, SecondCount, tr("The second count"))

KV_GEOMETRY_SLOT(gridCrossSize(), openAsGrid(), {
    // The byte holds a signed size.
    E::applyInteger(
        *this, sender(), d, [](KvLmGridData* g) { return int8_t(g->getCrossSize()); },
        [](KvLmGridData* g, int64_t v) { g->setCrossSize(uint8_t(int8_t(v))); }, -128, 127,
        tr("The crosses size"));
})

namespace {
// The minor grid group is read and written whole.
struct MinorGrid {
    // These initial values are only placeholders, since the constructor passes all four fields to
    // getMinor at once.
    bool enabled = false;
    KvLmColorDef color;
    int32_t xDiv = 0;
    int32_t yDiv = 0;
    // Reading the stored group first is what preserves the fields a slot does not touch. If the
    // divides are 5 and 5 and the X divide is set to 10, write() passes 10 and 5 with the stored
    // flag and color.
    explicit MinorGrid(const KvLmGridData& d) { d.getMinor(enabled, color, xDiv, yDiv); }
    // Writes to the grid given here, not to a remembered one, so the caller must pass the same
    // object it was read from. The argument order has to match getMinor, because swapping the two
    // int32_t divides would still compile.
    void write(KvLmGridData& d) const { d.setMinor(enabled, color, xDiv, yDiv); }
};
} // namespace

// The flag is written without comparing it with the stored one. The color and divide slots below
// do compare, and leave without a write or an update if nothing changed.
KV_GEOMETRY_SLOT(gridMinorGridEnabled(int state), openAsGrid(), {
    MinorGrid m(*d);
    m.enabled = state == Qt::Checked;
    m.write(*d);
    emit updateViewer();
})

KV_GEOMETRY_SLOT(gridMinorColor(const KvLmColorDef& color), openAsGrid(), {
    MinorGrid m(*d);
    if (!(m.color != color))
        return;
    m.color = color;
    m.write(*d);
    emit updateViewer();
})

#define KV_DIV_SLOT(Slot, Field, What)                                                             \
    KV_GEOMETRY_SLOT(Slot(), openAsGrid(), {                                                       \
        const KvLmQPushButton* b = E::applyButton(sender());                                       \
        const std::optional<int64_t> v = E::appliedInteger(*this, b, kInt32Min, kInt32Max, What);  \
        if (!v)                                                                                    \
            return;                                                                                \
        E::markShown(b);                                                                           \
        MinorGrid m(*d);                                                                           \
        if (m.Field == *v)                                                                         \
            return;                                                                                \
        m.Field = int32_t(*v);                                                                     \
        m.write(*d);                                                                               \
        emit updateViewer();                                                                       \
    })
KV_DIV_SLOT(gridMinorXDiv, xDiv, tr("The X divide"))
KV_DIV_SLOT(gridMinorYDiv, yDiv, tr("The Y divide"))

void KvLmUIOrreryObjectProperties::fillInfiniteLineProperties(QTreeWidget* tree,
                                                              QTreeWidgetItem* parent,
                                                              KvLmInfiniteLineDataPtr& data) {
    if (!data)
        return;
    KvLmInfiniteLineData& d = *data.checked();
    // The line is described by two points and a type code, each with its own row and slot, so
    // moving one point leaves the other as stored.
    pointRow(this, tree, parent, QStringLiteral("First point"), d.getFirstPoint(),
             SLOT(infLineFirst()));
    pointRow(this, tree, parent, QStringLiteral("Second point"), d.getSecondPoint(),
             SLOT(infLineSecond()));
    indexRow(this, tree, parent, QStringLiteral("Type of line:"), F::lineTypes(), d.getLineType(),
             SLOT(infLineType(int)));
    data.release();
}

KV_POINT_SLOT(infLineFirst, openAsInfiniteLine, KvLmInfiniteLineData, FirstPoint)
KV_POINT_SLOT(infLineSecond, openAsInfiniteLine, KvLmInfiniteLineData, SecondPoint)
KV_CODE_SLOT(infLineType, openAsInfiniteLine, LineType, 2)

// ---- text --------------------------------------------------------------------------------------

void KvLmUIOrreryObjectProperties::fillTextProperties(QTreeWidget* tree, QTreeWidgetItem* parent,
                                                      KvLmTextDataPtr& data) {
    if (!data)
        return;
    KvLmTextData& d = *data.checked();
    // The string is converted to QString for display, and textText converts it back with
    // toKvString when it is applied.
    valueRow(this, tree, parent, QStringLiteral("Text:"), toQString(d.getString()),
             SLOT(textText()));
    pointRow(this, tree, parent, QStringLiteral("Position"), d.getPosition(), SLOT(textPosition()));
    vectorRow(this, tree, parent, QStringLiteral("Normal"), d.getNormal(), SLOT(textNormal()));
    indexRow(this, tree, parent, QStringLiteral("Alignment mode:"), F::alignmentModes(),
             d.getAlignmentMode(), SLOT(textAlignMode(int)));
    valueRow(this, tree, parent, QStringLiteral("Rotation:"), numberText(d.getRotation()),
             SLOT(textRotation()));
    pointRow(this, tree, parent, QStringLiteral("Alignment point"), d.getAlignmentPoint(),
             SLOT(textAlignmentPoint()));
    valueRow(this, tree, parent, QStringLiteral("Text size:"), numberText(d.getSize()),
             SLOT(textSize()));
    valueRow(this, tree, parent, QStringLiteral("Width factor:"), numberText(d.getWidthFactor()),
             SLOT(textWidth()));
    // The check box and combo box rows on this page apply as soon as they are changed, while the
    // text, number, point and vector rows go through an apply button.
    checkRow(this, tree, parent, QStringLiteral("Non rotatable:"), d.getNonRotatable(),
             SLOT(textNonRotatable(int)));
    indexRow(this, tree, parent, QStringLiteral("Underlined:"), F::decorations(), d.getUnderlined(),
             SLOT(textUnderlined(int)));
    indexRow(this, tree, parent, QStringLiteral("Overlined:"), F::decorations(), d.getOverlined(),
             SLOT(textOverlined(int)));
    indexRow(this, tree, parent, QStringLiteral("Striked:"), F::decorations(), d.getStriked(),
             SLOT(textStriked(int)));
    {
        // The style id is kept in a member and decides below both whether a name can be read and
        // which kind of combo box is built. A null id is a valid case here, not an error.
        m_textStyleId = d.getTextStyleDef().getTextStyle();
        QString name;
        if (!m_textStyleId.isNull()) {
            // The style is opened only long enough to copy its name. The pointer goes out of scope
            // before the combo box is created.
            KvLmTextStylePtr style = m_textStyleId.openObject(0);
            name = toQString(style.checked()->getName());
        }
        // Without a style id there is no name to select, so an index based combo box is used;
        // otherwise the current name is passed as the selection. Both branches yield a QComboBox,
        // so one connection serves both.
        QComboBox* combo =
            m_textStyleId.isNull()
                ? F::addIndexComboBoxRow(this, tree, parent, QStringLiteral("TextStyle:"),
                                         QStringList(), 0, false, true, 3)
                : F::addComboBoxRow(this, tree, parent, QStringLiteral("TextStyle:"), QStringList(),
                                    name, false, false, 3);
        // activated is sent for a choice made by the user, even if the same entry is picked again,
        // and not when the code sets the selection. textTxtStyle therefore compares the choice
        // with the current style before writing.
        connect(combo, SIGNAL(activated(const QString&)), this, SLOT(textTxtStyle(const QString&)));
    }
    data.release();
}

// Text needs no parsing, so this slot reads the line edit itself. It leaves if there is no button
// or the edit is untouched, and compares as QString to avoid rewriting an equal string. An empty
// string is not refused and is written like other text.
KV_GEOMETRY_SLOT(textText(), openAsText(), {
    const KvLmQPushButton* b = E::applyButton(sender());
    if (!b || E::untouched(b))
        return;
    E::markShown(b);
    const QString text = F::lineEditText(b);
    if (toQString(d->getString()) == text)
        return;
    d->setString(toKvString(text));
    emit updateViewer();
})

KV_POINT_SLOT(textPosition, openAsText, KvLmTextData, Position)
KV_VECTOR_SLOT(textNormal, openAsText, KvLmTextData, Normal)
KV_CODE_SLOT(textAlignMode, openAsText, AlignmentMode, 15)
KV_REAL_SLOT(textRotation, openAsText, KvLmTextData, Rotation)
KV_POINT_SLOT(textAlignmentPoint, openAsText, KvLmTextData, AlignmentPoint)
KV_REAL_SLOT(textSize, openAsText, KvLmTextData, Size)
KV_REAL_SLOT(textWidth, openAsText, KvLmTextData, WidthFactor)
KV_CODE_SLOT(textUnderlined, openAsText, Underlined, 3)
KV_CODE_SLOT(textOverlined, openAsText, Overlined, 3)
KV_CODE_SLOT(textStriked, openAsText, Striked, 3)

KV_GEOMETRY_SLOT(textNonRotatable(int state), openAsText(), {
    d->setNonRotatable(state == Qt::Checked);
    emit updateViewer();
})

KV_GEOMETRY_SLOT(textTxtStyle(const QString& text), openAsText(), {
    const KvLmTextStyleDef cur = d->getTextStyleDef();
    if (cur.getType() == KvLmTextStyleDef::kDefault && text.isEmpty())
        return;
    if (cur.getType() == KvLmTextStyleDef::kId && E::textStyleName(cur.getTextStyle()) == text)
        return;
    if (text.isEmpty()) {
        // An empty choice replaces the definition with a default constructed one, which carries no
        // style id from here. If the text already had the default type, the slot has returned
        // before this point.
        d->setTextStyleDef(KvLmTextStyleDef());
        emit updateViewer();
        return;
    }
    // A name no text style bears leaves the text as it is.
    if (const std::optional<KvLmTextStyleId> style = E::textStyleByName(m_databaseId, text)) {
        // The definition is built from the id that was found, not from the name. The viewer is
        // updated only inside this branch, so a failed lookup causes no redraw.
        d->setTextStyleDef(KvLmTextStyleDef(*style));
        emit updateViewer();
    }
})

// ---- raster image ------------------------------------------------------------------------------

void KvLmUIOrreryObjectProperties::fillRasterImageDataProperties(QTreeWidget* tree,
                                                                 QTreeWidgetItem* parent,
                                                                 KvLmRasterImageDataPtr& data) {
    if (!data)
        return;
    KvLmRasterImageData& d = *data.checked();
    KvGePoint3d origin;
    KvGeVector3d u, v;
    // Origin and both directions are read together. The three rows show them separately, and the
    // slots generated by KV_ORIENTATION_SLOT read and write the whole set again to change one.
    d.getOrientation(origin, u, v);
    pointRow(this, tree, parent, tr("Origin"), origin, SLOT(rImgOrigin()));
    vectorRow(this, tree, parent, tr("Width direction"), u, SLOT(rImgWidth()));
    vectorRow(this, tree, parent, tr("Height direction"), v, SLOT(rImgHeight()));
    const KvLmRasterImageId imageId = d.getImage();
    // An image id may be null, and it must not be opened then. The rest of the page is still
    // built, with the size and the preview row.
    if (!imageId.isNull()) {
        KvLmRasterImagePtr image = imageId.openObject(0);
        // The color combo box is set on the parent row itself and not on a new child, so besides
        // the storage type test it needs a non-null parent.
        if (image.checked()->getStorageType() == 3 && parent) {
            KvLmUIColorComboBox* combo =
                F::setRowColorCombo(this, tree, parent, d.getColor(KvLm::kAll), false, m_readOnly);
            // With Qt::NoFocus the combo box takes keyboard focus neither by tabbing nor by
            // clicking.
            combo->setFocusPolicy(Qt::NoFocus);
        }
    }
    QTreeWidgetItem* imageItem =
        F::createTreeItem(this, tree, parent, QStringLiteral("Image"), false, true);
    const KvGeVector2d size = d.getImageSize();
    // Width and height are fixed rows without a slot, as the size is only displayed on this page.
    fixedRow(this, tree, imageItem, tr("Width:"), numberText(size.x));
    fixedRow(this, tree, imageItem, tr("Height:"), numberText(size.y));
    F::addRasterImagePreview(this, imageId, tree, imageItem);
    QTreeWidgetItem* misc = F::createMiscItem(this, tree, parent);
    // The 8-bit adjustments are unsigned: 0 to 255 shown, read and written.
    valueRow(this, tree, misc, tr("Brightness:"), QString::number(d.getBrightness()),
             SLOT(rImgBrightness()));
    checkRow(this, tree, misc, tr("Clip inverted:"), d.getClipInverted(),
             SLOT(rImgClipInverted(int)));
    {
        // Clipped reports a state read from the data and is connected to no slot, unlike Clip
        // inverted above. The check box is placed directly into column 1 of its item.
        QTreeWidgetItem* item = F::createTreeItem(this, tree, misc, tr("Clipped:"), false, true);
        KvLmUIPropertyRows::setRowWidget(tree, item, 1,
                                         F::createCheckBox(this, d.isClipped(), true));
    }
    // The slots for the three adjustments pass the bounds 0 and 255 to applyInteger, which is
    // exactly the range of uint8_t, so the cast in their setters keeps the number unchanged.
    valueRow(this, tree, misc, tr("Contrast:"), QString::number(d.getContrast()),
             SLOT(rImgContrast()));
    valueRow(this, tree, misc, tr("Fade:"), QString::number(d.getFade()), SLOT(rImgFade()));
    // The boundary is stored before the button is made, because its emptiness sets the button's
    // dimmed state and showPoints2d has no argument to receive the points. The button may be
    // absent, so the connection depends on it.
    m_lists.points2d = d.getClipBoundary();
    if (QPushButton* b = F::addButtonRow(this, tree, misc, QStringLiteral("Clip boundary"),
                                         QStringLiteral("..."), m_lists.points2d.empty()))
        connect(b, SIGNAL(clicked()), this, SLOT(showPoints2d()));
    data.release();
}

// The body passed in is pasted between reading and writing the orientation and can use p, origin,
// u and v. A return inside it leaves the slot before setOrientation and the update, which is how
// an unchanged value is skipped. The parameter is variadic so that a body may contain commas.
#define KV_ORIENTATION_SLOT(Slot, ...)                                                             \
    KV_GEOMETRY_SLOT(Slot(), openAsRasterImage(), {                                                \
        const KvLmQPushButton* b = E::applyButton(sender());                                       \
        const std::optional<KvGePoint3d> p = E::appliedPoint(b);                                   \
        if (!p)                                                                                    \
            return;                                                                                \
        E::markShown(b);                                                                           \
        KvGePoint3d origin;                                                                        \
        KvGeVector3d u, v;                                                                         \
        d->getOrientation(origin, u, v);                                                           \
        __VA_ARGS__ d->setOrientation(origin, u, v);                                               \
        emit updateViewer();                                                                       \
    })
// Each body compares one part and replaces it, and the other two are written back as read. With
// origin (0,0,0), u (4,0,0) and v (0,3,0), applying (8,0,0) in the width row changes u alone. The
// directions are stored as typed, without being normalized here.
KV_ORIENTATION_SLOT(rImgOrigin, {
    if (!E::pointsDiffer(origin, *p))
        return;
    origin = *p;
})
KV_ORIENTATION_SLOT(rImgWidth, {
    if (!(u != E::asVector(*p)))
        return;
    u = E::asVector(*p);
})
KV_ORIENTATION_SLOT(rImgHeight, {
    if (!(v != E::asVector(*p)))
        return;
    v = E::asVector(*p);
})

#define KV_BYTE_SLOT(Slot, Name, What)                                                             \
    KV_GEOMETRY_SLOT(Slot(), openAsRasterImage(), {                                                \
        E::applyInteger(                                                                           \
            *this, sender(), d, &KvLmRasterImageData::get##Name,                                   \
            [](KvLmRasterImageData* r, int64_t v) { r->set##Name(uint8_t(v)); }, 0, 255, What);    \
    })
KV_BYTE_SLOT(rImgBrightness, Brightness, tr("The brightness"))
KV_BYTE_SLOT(rImgContrast, Contrast, tr("The contrast"))
KV_BYTE_SLOT(rImgFade, Fade, tr("The fade"))

void KvLmUIOrreryObjectProperties::rImgClipInverted(int state) {
    // Like the other check box slots, this one writes the new flag without comparing. The inner
    // block lets go of the image data before updateViewer is emitted.
    guarded([&] {
        if (m_geometryId.isNull())
            return;
        {
            KvLmRasterImageDataPtr data = m_geometryId.openAsRasterImage();
            data.checked()->setClipInverted(state == Qt::Checked);
        }
        emit updateViewer();
    });
}
