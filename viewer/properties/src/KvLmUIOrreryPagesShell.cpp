// The shell and mesh pages of the scene-object panel, their edit slots and list loaders, and the
// page of a selected face, edge or vertex.
//
// The pages decide whether a per-item list is empty through the toolkit's presence queries and
// copy no list: a list is read when its "..." button is pressed (the loader slot runs before the
// dialog slot), so a page of a shell with millions of faces costs what a small one costs.
#include <ViewerProperties/KvLmUIOrreryObjectProperties.h>

#include <ViewerShellBase/KvLmUITextRows.h>

#include "KvLmUIPageEdits.h"

#include <ViewerProperties/KvLmUIPropertyFactory.h>
#include <ViewerProperties/KvLmUIPropertyRows.h>

#include <ViewerBrowsers/KvLmUIColorComboBox.h>
#include <ViewerShellBase/KvLmUIHelpers.h>

#include <LM_Orrery/KvLmError.h>
#include <LM_Orrery/LM_Orrery.h>

#include <QSlider>

#include <cmath>
#include <functional>
#include <limits>

namespace F = KvLmUIPropertyFactory;
namespace E = KvLmUIPageEdits;
using E::checkRow;
using E::fixedEditRow;
using E::fixedRow;
using E::valueRow;
using KvLmUIPropertyRows::numberText;

namespace {
// The shell or mesh an opened item is; the toolkit's error when it is neither.
KvLmFacetedData* facetedData(KvLmGeometryDataPtr& g) {
    // The cast also yields null for an empty pointer, so an item that holds no object ends in the
    // same throw as one of another kind. The returned pointer is borrowed: it stays usable while
    // `g` keeps the object open, so callers hold `g` in a local for as long as they use it.
    auto* d = dynamic_cast<KvLmFacetedData*>(g.get());
    if (!d)
        KvLmBaseIObjectPtr::kvLmThrow();
    return d;
}
} // namespace

namespace {

using Panel = KvLmUIOrreryObjectProperties;

/// A per-item list row: "..." whose clicked() runs the loader (when there is one) and then the
/// dialog; dimmed when the list is empty (and then left out in read-only mode).
QPushButton* itemListRow(Panel* p, QTreeWidget* tree, QTreeWidgetItem* parent,
                         const QString& caption, bool empty, const char* entryName,
                         const char* loader, const char* dialog) {
    // The caption cell gets a fresh button on each call, and `empty` decides its dimming here. The
    // handlers are still connected when the list is empty.
    QPushButton* b = F::addButtonRow(p, tree, parent, caption, QStringLiteral("..."), empty);
    // Stored as a dynamic property, so that a slot shared by several rows can read from its sender
    // which kind of item the row is about. Rows passed a null name leave the property unset.
    if (entryName)
        b->setProperty("name", QLatin1String(entryName));
    // Qt runs directly connected slots in the order they were connected. The loader therefore has
    // to be connected before the dialog, or the dialog would open on whatever an earlier button
    // left in the panel's lists.
    if (loader)
        QObject::connect(b, SIGNAL(clicked()), p, loader);
    QObject::connect(b, SIGNAL(clicked()), p, dialog);
    return b;
}

/// A button of a list that the page itself does not read: the private loader reads it from the
/// item when the button is pressed, before the dialog slot.
QPushButton* loadedListRow(Panel* p, QTreeWidget* tree, QTreeWidgetItem* parent,
                           const QString& caption, bool empty, const char* list, const char* dialog,
                           bool plainButton = false) {
    // Two looks of button end in the same wiring below: a property naming the list, the shared
    // loader, then the dialog. `empty` is used by the second look alone; a plain button ignores
    // it.
    QPushButton* b = nullptr;
    if (plainButton) {
        // The list row helper takes a slot to connect, but the loader is connected again further
        // down for both looks. Taking the first connection off keeps it at one run per press and
        // leaves the order loader, then dialog.
        b = E::listRow(p, tree, parent, caption, SLOT(loadItemList()));
        QObject::disconnect(b, SIGNAL(clicked()), p, SLOT(loadItemList()));
    } else {
        b = F::addButtonRow(p, tree, parent, caption, QStringLiteral("..."), empty);
    }
    // The text must match one of the names compared in `loadItemList()`. A name that is not known
    // there loads nothing, and the dialog would then open on the old content of the panel's lists.
    b->setProperty("itemList", QLatin1String(list));
    QObject::connect(b, SIGNAL(clicked()), p, SLOT(loadItemList()));
    QObject::connect(b, SIGNAL(clicked()), p, dialog);
    return b;
}

/// Walks the runs of a face list (a count, then that many vertex indices) until `visit` answers
/// false. False for a list that does not parse: a negative count, a run longer than the rest
/// of the list, or a vertex index outside the vertices.
bool walkFaceList(const std::vector<int32_t>& list, int64_t numVertices,
                  const std::function<bool(int64_t run, size_t begin, int32_t count)>& visit) {
    // `at` stands on a count entry at the top of each round. For {3, 0, 1, 2, 4, 0, 1, 2, 3} it
    // takes the values 0 and 4, and `visit` gets begin 1 with count 3, then begin 5 with count 4.
    size_t at = 0;
    int64_t run = 0;
    while (at < list.size()) {
        // The subtraction cannot wrap, since the loop condition gives `at` < size. The sign is
        // tested first because a negative count cast to size_t would turn into a huge number.
        // Example: {3, 0, 1} has a count of 3 with 3 - 0 - 1 = 2 entries left, so it is refused.
        const int32_t count = list[at];
        if (count < 0 || size_t(count) > list.size() - at - 1)
            return false;
        // The whole run is checked before `visit` sees it, so a callback may use the indices of
        // its run on the vertices without a test of its own.
        for (int32_t k = 0; k < count; ++k) {
            const int32_t v = list[at + 1 + size_t(k)];
            if (v < 0 || v >= numVertices)
                return false;
        }
        // Stopping early is a success, not a parse error. The runs after this one have not been
        // looked at, so a true answer here says nothing about the rest of the list.
        if (!visit(run, at + 1, count))
            return true;
        // Steps over the count and its indices. A count of 0 is a valid empty run: it is visited,
        // takes a run number and moves on by one entry, so the loop always advances.
        at += size_t(count) + 1;
        ++run;
    }
    return true;
}

// Gives the text for the material row of a face. An inherited material is named by its inheritance
// kind and opens nothing; a null id gives an empty text; otherwise the material is opened to read
// its name.
QString materialText(const KvLmMaterialDef& m) {
    if (m.getType() == KvLmMaterialDef::kInherited)
        return F::inheritedName(m.getInheritedMaterial());
    const KvLmMaterialId id = m.getMaterial();
    if (id.isNull())
        return QString();
    // `checked()` is used in the same way as for geometry, so the name is read through a pointer
    // that was verified rather than a raw one.
    KvLmMaterialPtr material = id.openObject(0);
    return toQString(material.checked()->getName());
}

// Turns a one-item range read into a value. The toolkit getters answer with a vector, and an empty
// one means that nothing is stored for the item, so the fallback, a default-constructed T unless
// given, stands for "not set". The result is returned by value, so it outlives a temporary list
// passed in.
template <class T>
T firstOr(const std::vector<T>& list, const T& fallback = T()) {
    return list.empty() ? fallback : list.front();
}

} // namespace

namespace KvLmUIPageEdits {
// Counts the faces by walking the list to its end, which means the whole list is also validated.
// With 4 vertices {3, 0, 1, 2, 3, 0, 2, 3} gives 2; with 3 vertices the index 3 is out of range
// and the answer is -1. An empty list gives 0, so callers must tell 0 from a negative answer.
int64_t faceListRuns(const std::vector<int32_t>& list, int64_t numVertices) {
    int64_t runs = 0;
    const bool ok = walkFaceList(list, numVertices, [&](int64_t, size_t, int32_t) {
        ++runs;
        return true;
    });
    return ok ? runs : -1;
}
} // namespace KvLmUIPageEdits

// ---- shell page --------------------------------------------------------------------------------

void KvLmUIOrreryObjectProperties::addFacetedListRows(QTreeWidget* tree, QTreeWidgetItem* parent,
                                                      KvLmFacetedData& d, bool shell) {
// Picks between two slot names at run time while keeping both as `SLOT()` texts. Qt looks these
// names up when the connection is made, so a name without a matching slot compiles and fails only
// with a warning when the page is built.
#define KV_PICK(Shell, Mesh) (shell ? SLOT(Shell()) : SLOT(Mesh()))
    // In this and the following rows the presence query is negated, because the row helper wants
    // to know whether the list is empty. The slots named here are generated by the loader macros
    // further down, and their names must stay in step.
    itemListRow(this, tree, parent, QStringLiteral("Edge colors"), !d.hasEdgeColors(), "Edge",
                KV_PICK(shellEdgeColor, meshEdgeColor), SLOT(showDefColors()));
    itemListRow(this, tree, parent, QStringLiteral("Edge layers"), !d.hasEdgeLayers(), "Edge",
                KV_PICK(shellEdgeLayer, meshEdgeLayer), SLOT(showDefLayers()));
    itemListRow(this, tree, parent, QStringLiteral("Edge linetypes"), !d.hasEdgeLinetypes(),
                nullptr, KV_PICK(shellEdgeLinetype, meshEdgeLinetype), SLOT(showDefLinetypes()));
    itemListRow(this, tree, parent, QStringLiteral("Edge visibilities"), !d.hasEdgeVisibilities(),
                "Edge", KV_PICK(shellEdgeVisibility, meshEdgeVisibility),
                SLOT(showDefVisibilities()));
    // Face colours load into the same `m_lists.colors` as edge colours and open the same dialog;
    // layers and visibilities are shared in the same way. A list thus belongs to the button
    // pressed last, which is why these rows must have a loader and cannot rely on earlier content.
    itemListRow(this, tree, parent, QStringLiteral("Faces colors"), !d.hasFaceColors(), "Face",
                KV_PICK(shellFaceColor, meshFaceColor), SLOT(showDefColors()));
    itemListRow(this, tree, parent, QStringLiteral("Faces layers"), !d.hasFaceLayers(), "Face",
                KV_PICK(shellFaceLayer, meshFaceLayer), SLOT(showDefLayers()));
    // The normals go to `m_lists.vectors`, the list that the vertex normals use too. The two
    // differ in the dialog slot and in the item count that their loaders set.
    itemListRow(this, tree, parent, QStringLiteral("Faces normals"), !d.hasFaceNormals(), "Face",
                KV_PICK(shellFaceNormal, meshFaceNormal), SLOT(showVectors()));
    itemListRow(this, tree, parent, QStringLiteral("Faces mappers"), !d.hasFaceMappers(), nullptr,
                KV_PICK(shellFaceMapper, meshFaceMapper), SLOT(showMappers()));
    itemListRow(this, tree, parent, QStringLiteral("Faces materials"), !d.hasFaceMaterials(),
                nullptr, KV_PICK(shellFaceMaterial, meshFaceMaterial), SLOT(showFacesMaterials()));
    itemListRow(this, tree, parent, QStringLiteral("Faces transparencies"),
                !d.hasFaceTransparencies(), nullptr,
                KV_PICK(shellFacesTransparency, meshFacesTransparency),
                SLOT(showFacesTransparencies()));
    itemListRow(this, tree, parent, QStringLiteral("Faces visibilities"), !d.hasFaceVisibilities(),
                "Face", KV_PICK(shellFaceVisibility, meshFaceVisibility),
                SLOT(showDefVisibilities()));
    // The three fill rows exist for shells alone. The cast is unchecked, so a caller may pass
    // `shell` as true only when `d` really is a `KvLmShellData`; a mesh passed that way would be
    // undefined behaviour.
    if (shell) {
        auto& s = static_cast<KvLmShellData&>(d);
        // This call does two things: its result decides whether the row is dimmed, and the pattern
        // itself is stored in the panel while the page is being built. The other two fill rows ask
        // a presence query and store nothing.
        const bool noPattern = s.getFillPattern(m_lists.faceFillPattern) != KvLmResult::kOk;
        const struct {
            const char* caption;
            bool empty;
        } fills[3] = {{"Face fill pattern", noPattern},
                      {"Faces fill origins", !s.hasFaceFillOrigins()},
                      {"Faces fill directions", !s.hasFaceFillDirections()}};
        // The rows share one slot, so the position in the table (0 pattern, 1 origins, 2
        // directions) travels as `propID`. Changing the order of the table changes the meaning of
        // these numbers for the slot.
        for (int id = 0; id < 3; ++id) {
            QPushButton* b = F::addButtonRow(this, tree, parent, QLatin1String(fills[id].caption),
                                             QStringLiteral("..."), fills[id].empty);
            b->setProperty("propID", id);
            connect(b, SIGNAL(clicked()), this, SLOT(onFaceDetailsClicked()));
        }
    }
    {
        // The code read from the shell or mesh is used directly as the index in the orientation
        // names. Code 0 also dims the row. The matching edit slot is generated by
        // `KV_FACETED_EDITS`.
        const int orientation = d.getVertexOrientation();
        QComboBox* combo =
            F::addIndexComboBoxRow(this, tree, parent, QStringLiteral("Orientation:"),
                                   F::orientations(), orientation, false, orientation == 0, 0);
        // `activated(int)` fires when the user picks an entry and not when the code sets the
        // index, so filling the page does not write back to the scene.
        connect(combo, SIGNAL(activated(int)), this,
                shell ? SLOT(shellVertexOrientation(int)) : SLOT(meshVertexOrientation(int)));
    }
    // The colours are read when the button is pressed (one unset entry per vertex when none).
    m_lists.itemCount = uint32_t(std::max(0, d.numVertices()));
    // This row goes through `loadItemList()` instead of a loader slot per kind, since the item
    // count must be matched by one entry per vertex even when no colours are stored.
    // "vertexColors" is the name that the loader compares.
    loadedListRow(this, tree, parent, QStringLiteral("Vertices colors"), !d.hasVertexColors(),
                  "vertexColors", SLOT(showVertexColors()));
    // The loader drops the third coordinate and fills `m_lists.points2d`, hence the dialog for 2D
    // points.
    itemListRow(this, tree, parent, QStringLiteral("Mapper coordinates"),
                !d.hasVertexMappingCoords(), nullptr, KV_PICK(shellMapCoord, meshMapCoord),
                SLOT(showPoints2d()));
    itemListRow(this, tree, parent, QStringLiteral("Vertices normals"), !d.hasVertexNormals(),
                nullptr, KV_PICK(shellVNorm, meshVNorm), SLOT(showVertexNormals()));
#undef KV_PICK
}

namespace {
/// The counts of a shell or mesh: "Number of edges:", "Number of faces:", "Number of vertices:".
void facetCountRows(Panel* p, QTreeWidget* tree, QTreeWidgetItem* parent,
                    const KvLmFacetedData& d) {
    // Counts are clamped at zero before they are shown, so a negative answer from the toolkit
    // appears as 0.
    fixedRow(p, tree, parent, Panel::tr("Number of edges:"),
             QString::number(std::max(0, d.numEdges())));
    fixedRow(p, tree, parent, Panel::tr("Number of faces:"),
             QString::number(std::max(0, d.numFaces())));
    fixedRow(p, tree, parent, Panel::tr("Number of vertices:"),
             QString::number(std::max(0, d.numVertices())));
}

/// The "Faces selectable:" and "Edges selectable:" rows of a shell or mesh.
void selectableRows(Panel* p, QTreeWidget* tree, QTreeWidgetItem* parent, const KvLmFacetedData& d,
                    const char* facesSlot, const char* edgesSlot) {
    checkRow(p, tree, parent, Panel::tr("Faces selectable:"), d.getFacesSelectable(), facesSlot);
    checkRow(p, tree, parent, Panel::tr("Edges selectable:"), d.getEdgesSelectable(), edgesSlot);
}

/// The vertex display rows of a shell or mesh (section rows 29 to 33).
void vertexDisplayRows(Panel* p, QTreeWidget* tree, QTreeWidgetItem* parent, KvLmFacetedData& d,
                       bool shell) {
    // `getShowVertices` returns the flag and the size together through its two arguments. Both
    // start with defined values, so the rows have something to show whatever the call does to
    // them.
    bool show = false;
    int32_t size = 0;
    d.getShowVertices(show, size);
    // The slot names carry the kind in their prefix because the slots open the item again as a
    // shell or as a mesh. A wrong prefix here would make the slot open the item as the wrong kind.
    checkRow(p, tree, parent, QObject::tr("Show vertices:"), show,
             shell ? SLOT(shellShowVertices(int)) : SLOT(meshShowVertices(int)));
    checkRow(p, tree, parent, QObject::tr("Show only vertices:"), d.getShowOnlyVertices(),
             shell ? SLOT(shellShowOnlyVertices(int)) : SLOT(meshShowOnlyVertices(int)));
    valueRow(p, tree, parent, QObject::tr("Vertices size:"), QString::number(size),
             shell ? SLOT(shellVerticesSize()) : SLOT(meshVerticesSize()));
    // Flag and colour are again one pair in the toolkit but two rows in the panel. The edit slots
    // therefore read the pair first and write back the half that the user did not touch.
    bool override = false;
    KvLmRGBColorDef color;
    d.getVertexColorOverride(override, color);
    checkRow(p, tree, parent, QObject::tr("Override vertices color:"), override,
             shell ? SLOT(shellOverrideVerticesColorFlag(int))
                   : SLOT(meshOverrideVerticesColorFlag(int)));
    // The colour cell needs a custom combo box, so the tree row is created first and the widget is
    // then put in column 1, the value column.
    QTreeWidgetItem* item =
        F::createTreeItem(p, tree, parent, QObject::tr("Color for override:"), false, true);
    KvLmUIColorComboBox* combo = F::createRgbColorComboBox(p, color, false);
    KvLmUIPropertyRows::setRowWidget(tree, item, 1, combo);
    // The signal passes the chosen colour itself, so the slot does not have to find its sender.
    QObject::connect(combo, SIGNAL(colorChanged(const KvLmRGBColorDef&)), p,
                     shell ? SLOT(shellOverrideVerticesColor(const KvLmRGBColorDef&))
                           : SLOT(meshOverrideVerticesColor(const KvLmRGBColorDef&)));
}

} // namespace

void KvLmUIOrreryObjectProperties::fillShellProperties(QTreeWidget* tree, QTreeWidgetItem* parent,
                                                       KvLmShellDataPtr& data) {
    // An item that could not be opened as a shell leaves the page without rows. The same test
    // begins the other page fillers below.
    if (!data)
        return;
    // `d` refers to the object held by `data`, so it must not be used after the `data.release()`
    // at the end of the page.
    KvLmShellData& d = *data.checked();
    facetCountRows(this, tree, parent, d);
    checkRow(this, tree, parent, tr("Disable lighting:"), d.getDisableLighting(),
             SLOT(shellDisableLight(int)));
    E::indexRow(this, tree, parent, QStringLiteral("Back faces culling:"), F::cullingModes(),
                d.getBackFaceCulling(), SLOT(shellBackFaceCulling(int)));
    {
        // `getShellPoints()` is connected inside the row helper and `showPoints()` after it, so a
        // press first copies the vertices to the panel and then opens the dialog.
        QPushButton* b =
            E::listRow(this, tree, parent, QStringLiteral("Vertices"), SLOT(getShellPoints()));
        connect(b, SIGNAL(clicked()), this, SLOT(showPoints()));
        // The faces dialog needs the face list and the vertices it points into. `getShellFaces()`
        // loads both, so this button works without the Vertices button having been pressed before.
        b = E::listRow(this, tree, parent, QStringLiteral("Faces"), SLOT(getShellFaces()));
        connect(b, SIGNAL(clicked()), this, SLOT(showFaces()));
    }
    // Adds the two selection rows, then the per-item lists with the shell variant of each slot.
    // The `true` passed for the lists is what permits the cast to a shell there.
    selectableRows(this, tree, parent, d, SLOT(shellFacesSelectable(int)),
                   SLOT(shellEdgesSelectable(int)));
    addFacetedListRows(tree, parent, d, true);

    // The shell gets its vertex display in a top-level section of its own, while the mesh page
    // puts the same rows directly under its item. The row builder is shared and sees only a
    // different parent.
    QTreeWidgetItem* vertices =
        F::createTopLevelItem(this, tree, QStringLiteral("Vertices visibility"));
    vertexDisplayRows(this, tree, vertices, d, true);
    // These locals are filled by the toolkit calls below. `show` serves two displays in turn, so
    // the normals section has to be built before the sharp edges are read, or it would show the
    // wrong flag.
    bool show = false;
    double length = 0.0;
    uint8_t weight = 0;
    KvLmRGBColorDef normalsColour, sharpColour;
    // One call gives the flag, the length and the colour. `changeNormals` writes the same three
    // values back together when one of the rows is edited.
    d.getShowNormals(show, length, normalsColour);
    E::displaySection(this, tree,
                      {QStringLiteral("Normals visibility"), tr("Show normals:"), show,
                       SLOT(shellShowNormals(int)), tr("Normals length:"), numberText(length),
                       SLOT(shellNormalsLength()), tr("Normals color:"), normalsColour,
                       SLOT(shellNormalsColor(const KvLmRGBColorDef&))});
    // Overwrites `show`. The lineweight is a small unsigned integer; `QString::number` prints it
    // as a number, not as a character.
    d.getShowSharpEdges(show, weight, sharpColour);
    E::displaySection(this, tree,
                      {QStringLiteral("Sharp edges visibility"), tr("Show sharp edges:"), show,
                       SLOT(shellShowSharpEdges(int)), tr("Sharp edges lineweight:"),
                       QString::number(weight), SLOT(shellSharpEdgesLineweight()),
                       tr("Sharp edges color:"), sharpColour,
                       SLOT(shellSharpEdgesColor(const KvLmRGBColorDef&))});
    // `data` is a reference to the caller's pointer, so this gives up the object for the caller as
    // well. It comes last because the rows above still read through `d`.
    data.release();
}

// ---- mesh page ---------------------------------------------------------------------------------

void KvLmUIOrreryObjectProperties::fillMeshProperties(QTreeWidget* tree, QTreeWidgetItem* parent,
                                                      KvLmMeshDataPtr& data) {
    if (!data)
        return;
    KvLmMeshData& d = *data.checked();
    // Rows and columns describe the grid of points. A grid of 3 by 4 points has 2 by 3 cells, the
    // relation that `readMeshCell` relies on when it turns a face index into corners.
    fixedRow(this, tree, parent, tr("Number of rows:"), QString::number(std::max(0, d.numRows())));
    fixedRow(this, tree, parent, tr("Number of columns:"),
             QString::number(std::max(0, d.numColumns())));
    // The mesh points are the page's: the "Mesh points" dialog lists them.
    m_lists.points = d.getVertices();
    // Uses the same three count rows as the shell, so that both pages clamp and caption them
    // alike.
    facetCountRows(this, tree, parent, d);
    // The single slot connected here is the dialog itself. No loader is needed before it because
    // the points were stored in the panel just above, unlike the shell's Vertices button, which
    // loads on the press.
    E::listRow(this, tree, parent, QStringLiteral("Mesh points"), SLOT(showPoints()));
    selectableRows(this, tree, parent, d, SLOT(meshFacesSelectable(int)),
                   SLOT(meshEdgesSelectable(int)));
    // `false` selects the mesh slots and leaves out the three fill rows.
    addFacetedListRows(tree, parent, d, false);
    vertexDisplayRows(this, tree, parent, d, false);
    data.release();
}

// ---- shell and mesh edits ----------------------------------------------------------------------

// The slots of one faceted kind; `d` is the shell or the mesh.
#define KV_FACETED_EDITS(Prefix, Open)                                                             \
    KV_GEOMETRY_SLOT(Prefix##FacesSelectable(int state), Open(), {                                 \
        d->setFacesSelectable(state == Qt::Checked);                                               \
        emit updateViewer();                                                                       \
    })                                                                                             \
    KV_GEOMETRY_SLOT(Prefix##EdgesSelectable(int state), Open(), {                                 \
        d->setEdgesSelectable(state == Qt::Checked);                                               \
        emit updateViewer();                                                                       \
    })                                                                                             \
    KV_CODE_SLOT(Prefix##VertexOrientation, Open, VertexOrientation, 3)                            \
    KV_GEOMETRY_SLOT(Prefix##ShowVertices(int state), Open(), {                                    \
        bool show = false;                                                                         \
        int32_t size = 0;                                                                          \
        d->getShowVertices(show, size);                                                            \
        if (show == (state == Qt::Checked))                                                        \
            return;                                                                                \
        d->setShowVertices(state == Qt::Checked, 5);                                               \
        emit updateViewer();                                                                       \
    })                                                                                             \
    KV_GEOMETRY_SLOT(Prefix##ShowOnlyVertices(int state), Open(), {                                \
        if (d->getShowOnlyVertices() == (state == Qt::Checked))                                    \
            return;                                                                                \
        d->setShowOnlyVertices(state == Qt::Checked);                                              \
        emit updateViewer();                                                                       \
    })                                                                                             \
    KV_GEOMETRY_SLOT(Prefix##VerticesSize(), Open(), {                                             \
        bool show = false;                                                                         \
        int32_t size = 0;                                                                          \
        d->getShowVertices(show, size);                                                            \
        if (!show)                                                                                 \
            return;                                                                                \
        const KvLmQPushButton* b = E::applyButton(sender());                                       \
        /* Truncated toward zero: 7.9 gives 7, -2.5 gives -2. */                                   \
        const std::optional<int64_t> v =                                                           \
            E::appliedTruncated(*this, b, std::numeric_limits<int32_t>::min(),                     \
                                std::numeric_limits<int32_t>::max(), tr("The vertices size"));     \
        if (!v)                                                                                    \
            return;                                                                                \
        E::markShown(b);                                                                           \
        if (size == *v)                                                                            \
            return;                                                                                \
        d->setShowVertices(show, int32_t(*v));                                                     \
        emit updateViewer();                                                                       \
    })                                                                                             \
    KV_GEOMETRY_SLOT(Prefix##OverrideVerticesColorFlag(int state), Open(), {                       \
        bool on = false;                                                                           \
        KvLmRGBColorDef color;                                                                     \
        d->getVertexColorOverride(on, color);                                                      \
        if (on == (state == Qt::Checked))                                                          \
            return;                                                                                \
        d->setVertexColorOverride(state == Qt::Checked, color);                                    \
        emit updateViewer();                                                                       \
    })                                                                                             \
    KV_GEOMETRY_SLOT(Prefix##OverrideVerticesColor(const KvLmRGBColorDef& color), Open(), {        \
        bool on = false;                                                                           \
        KvLmRGBColorDef current;                                                                   \
        d->getVertexColorOverride(on, current);                                                    \
        if (!(current != color))                                                                   \
            return;                                                                                \
        d->setVertexColorOverride(on, color);                                                      \
        /* An override that is off changes nothing on the screen. */                               \
        if (on)                                                                                    \
            emit updateViewer();                                                                   \
    })

// Generates the edit slots whose names the rows above connect to as text, such as
// shellShowVertices. They share a pattern: read the current value, leave when nothing differs,
// write, then ask for a repaint. The vertices size can be changed only while the vertices are
// shown, and an override colour is stored while the override is off, but without a repaint.
KV_FACETED_EDITS(shell, openAsShell)
KV_FACETED_EDITS(mesh, openAsMesh)

KV_GEOMETRY_SLOT(shellDisableLight(int state), openAsShell(), {
    d->setDisableLighting(state == Qt::Checked);
    emit updateViewer();
})

KV_CODE_SLOT(shellBackFaceCulling, openAsShell, BackFaceCulling, 3)

namespace {
// Rebuilds a colour from its red, green and blue bytes, so nothing else that the picked definition
// may carry reaches the comparison or the scene.
KvLmRGBColorDef plainRgb(const KvLmRGBColorDef& color) {
    uint8_t r = 0, g = 0, b = 0;
    color.getColor(r, g, b);
    return KvLmRGBColorDef(r, g, b);
}

// The three parts of a shell's normals or sharp edges display: shown, length or lineweight,
// colour.
template <class Size>
struct Display {
    // The members mirror the arguments of the toolkit's getter and setter in the same order.
    // `Size` is a double for the length of normals and a uint8_t for the lineweight of sharp
    // edges.
    bool show = false;
    Size size{};
    KvLmRGBColorDef color;
};

// Reads the display, lets `change` alter one part (false: nothing differs) and writes the three
// back, then a repaint.
template <class Size, class Change>
void changeDisplay(KvLmUIOrreryObjectProperties& panel, KvLmShellData* d,
                   void (KvLmShellData::*get)(bool&, Size&, KvLmRGBColorDef&) const,
                   void (KvLmShellData::*set)(bool, Size, const KvLmRGBColorDef&), Change change) {
    // The toolkit sets the three parts in one call, so an edit of one part has to carry the other
    // two along. Example: a display of (shown, 2.5, red) whose colour becomes blue is written back
    // as (shown, 2.5, blue). The getter fills all three before `change` sees them.
    Display<Size> v;
    (d->*get)(v.show, v.size, v.color);
    // The callback both edits `v` and reports whether it did. When it answers false, neither the
    // write nor the repaint takes place, so choosing the value that is already there costs one
    // read.
    if (!change(v))
        return;
    (d->*set)(v.show, v.size, v.color);
    emit panel.updateViewer();
}
// Binds the common routine to the getter and setter of the normals. `double` is named explicitly
// because the member function pointers must match the type of the second part exactly.
template <class Change>
void changeNormals(KvLmUIOrreryObjectProperties& panel, KvLmShellData* d, Change change) {
    changeDisplay<double>(panel, d, &KvLmShellData::getShowNormals, &KvLmShellData::setShowNormals,
                          change);
}
// The counterpart for sharp edges, with uint8_t as the type of the second part.
template <class Change>
void changeSharpEdges(KvLmUIOrreryObjectProperties& panel, KvLmShellData* d, Change change) {
    changeDisplay<uint8_t>(panel, d, &KvLmShellData::getShowSharpEdges,
                           &KvLmShellData::setShowSharpEdges, change);
}

// Makes the callback for a check box. The parameter of the lambda is `auto&`, so one callback fits
// both display types. A partially checked state counts as off, since only `Qt::Checked` turns the
// part on.
auto showPart(int state) {
    return [on = state == Qt::Checked](auto& v) {
        if (v.show == on)
            return false;
        v.show = on;
        return true;
    };
}
// The colour is reduced to plain RGB once, when the callback is made, and held by value, so the
// callback does not depend on the lifetime of the argument. The comparison uses `!=`, as in the
// override colour slot.
auto colorPart(const KvLmRGBColorDef& color) {
    return [rgb = plainRgb(color)](auto& v) {
        if (!(rgb != v.color))
            return false;
        v.color = rgb;
        return true;
    };
}
} // namespace

// The four slots that follow differ in two choices: which display is changed and which part of it.
// The length and lineweight slots come after them because they must first read a typed text.
KV_GEOMETRY_SLOT(shellShowNormals(int state), openAsShell(),
                 { changeNormals(*this, d, showPart(state)); })
KV_GEOMETRY_SLOT(shellNormalsColor(const KvLmRGBColorDef& color), openAsShell(),
                 { changeNormals(*this, d, colorPart(color)); })
KV_GEOMETRY_SLOT(shellShowSharpEdges(int state), openAsShell(),
                 { changeSharpEdges(*this, d, showPart(state)); })
KV_GEOMETRY_SLOT(shellSharpEdgesColor(const KvLmRGBColorDef& color), openAsShell(),
                 { changeSharpEdges(*this, d, colorPart(color)); })

KV_GEOMETRY_SLOT(shellNormalsLength(), openAsShell(), {
    const KvLmQPushButton* b = E::applyButton(sender());
    const std::optional<double> length = E::appliedReal(b);
    if (!length)
        return;
    E::markShown(b);
    changeNormals(*this, d, [&](Display<double>& v) {
        // Differences up to 1e-10 count as no change, which keeps rounding from the text field
        // from causing a write. The test is written as a negation so that a difference that is not
        // a number, for which both comparisons are false, also leaves the display as it is.
        const double delta = v.size - *length;
        if (!(delta > 1e-10 || delta < -1e-10))
            return false;
        v.size = *length;
        return true;
    });
})

KV_GEOMETRY_SLOT(shellSharpEdgesLineweight(), openAsShell(), {
    const KvLmQPushButton* b = E::applyButton(sender());
    const std::optional<uint8_t> weight = b ? E::appliedLineweight(*this, b) : std::nullopt;
    if (!weight)
        return;
    E::markShown(b);
    changeSharpEdges(*this, d, [&](Display<uint8_t>& v) {
        // Whole numbers are compared exactly here, without the tolerance used for the length. The
        // typed text has already been marked as shown by this point, so an equal value still
        // settles the field.
        if (v.size == *weight)
            return false;
        v.size = *weight;
        return true;
    });
})

// ---- list loaders ------------------------------------------------------------------------------

// A loader reads one per-item list of the whole item range into its panel list and sets the
// item count; it writes nothing to the scene.
#define KV_LOADER(Slot, Open, Count, Getter, List)                                                 \
    KV_GEOMETRY_SLOT(Slot(), Open(), {                                                             \
        const int32_t count = std::max(0, d->Count());                                             \
        m_lists.List = d->Getter(0, count);                                                        \
        m_lists.itemCount = uint32_t(std::max(0, d->Count()));                                     \
    })
#define KV_FACETED_LOADERS(Prefix, Open)                                                           \
    KV_LOADER(Prefix##EdgeColor, Open, numEdges, getEdgeColors, colors)                            \
    KV_LOADER(Prefix##EdgeLayer, Open, numEdges, getEdgeLayers, layers)                            \
    KV_LOADER(Prefix##EdgeLinetype, Open, numEdges, getEdgeLinetypes, linetypes)                   \
    KV_LOADER(Prefix##EdgeVisibility, Open, numEdges, getEdgeVisibilities, visibilities)           \
    KV_LOADER(Prefix##FaceColor, Open, numFaces, getFaceColors, colors)                            \
    KV_LOADER(Prefix##FaceLayer, Open, numFaces, getFaceLayers, layers)                            \
    KV_LOADER(Prefix##FaceNormal, Open, numFaces, getFaceNormals, vectors)                         \
    KV_LOADER(Prefix##FaceMapper, Open, numFaces, getFaceMappers, mappers)                         \
    KV_LOADER(Prefix##FaceMaterial, Open, numFaces, getFaceMaterials, materials)                   \
    KV_LOADER(Prefix##FacesTransparency, Open, numFaces, getFaceTransparencies, transparencies)    \
    KV_LOADER(Prefix##FaceVisibility, Open, numFaces, getFaceVisibilities, visibilities)           \
    KV_LOADER(Prefix##VNorm, Open, numVertices, getVertexNormals, vectors)

KV_FACETED_LOADERS(shell, openAsShell)
KV_FACETED_LOADERS(mesh, openAsMesh)

namespace {
// Keeps x and y of each coordinate and drops z, because the dialog lists 2D points. (0.25, 0.5, 1)
// becomes (0.25, 0.5). The order and the number of entries stay the same, so an entry still
// belongs to the vertex with its index.
std::vector<KvGePoint2d> asPoints2d(const std::vector<KvGePoint3d>& coords) {
    std::vector<KvGePoint2d> out;
    out.reserve(coords.size());
    for (const KvGePoint3d& p : coords)
        out.emplace_back(p.x, p.y);
    return out;
}
} // namespace

// Has its own body because the getter answers with 3D points and the generated loaders assign the
// answer to the panel list directly. The count is clamped first, since it is used both as the
// length of the range and as an unsigned item count.
KV_GEOMETRY_SLOT(shellMapCoord(), openAsShell(), {
    const int32_t count = std::max(0, d->numVertices());
    m_lists.points2d = asPoints2d(d->getVertexMappingCoords(0, count));
    m_lists.itemCount = uint32_t(count);
})

KV_GEOMETRY_SLOT(meshMapCoord(), openAsMesh(), {
    const int32_t count = std::max(0, d->numVertices());
    m_lists.points2d = asPoints2d(d->getVertexMappingCoords(0, count));
    m_lists.itemCount = uint32_t(count);
})

namespace {
// The panel stores its face indices as unsigned values, while the toolkit's list is signed. The
// conversion is modulo 2^32, so -1 becomes 4294967295 and casting back gives the signed entry
// again. Counts and indices are not told apart or checked here.
std::vector<uint32_t> asIndexBits(const std::vector<int32_t>& list) {
    // The signed entries keep their bits.
    std::vector<uint32_t> out(list.size());
    // Writes by position into a vector already at its final size, so the runs keep their layout of
    // a count followed by its indices.
    for (size_t i = 0; i < list.size(); ++i)
        out[i] = uint32_t(list[i]);
    return out;
}
} // namespace

// Loads the two halves that describe a shell's faces together, so the indices in the panel belong
// to the points beside them. It replaces the contents of both members and writes nothing to the
// scene.
void KvLmUIOrreryObjectProperties::getShellPoints() {
    guarded([&] {
        if (m_geometryId.isNull())
            return;
        // The shell is opened anew on each press, as the page released its own pointer after it
        // was built. The local `data` keeps it open until the lambda ends, and what is stored in
        // the panel are vectors that do not need it any more.
        KvLmShellDataPtr data = m_geometryId.openAsShell();
        KvLmShellData* d = data.checked();
        m_lists.points = d->getVertices();
        m_subGeometryIndices = asIndexBits(d->getFaceList());
    });
}

// The faces dialog needs the same data as the points dialog, so both buttons share one loader. The
// separate slot name remains because the Faces row connects to it by text.
void KvLmUIOrreryObjectProperties::getShellFaces() {
    getShellPoints();
}

// One loader for several buttons and several kinds of geometry: the property `itemList` of the
// pressed button says what to read, and the type of the current item says how. A combination that
// is not handled leaves the panel's lists untouched.
void KvLmUIOrreryObjectProperties::loadItemList() {
    guarded([&] {
        // `sender()` is valid only while a slot runs through a signal. A direct call of this
        // function finds no button and does nothing.
        const QObject* button = sender();
        if (!button || m_geometryId.isNull())
            return;
        // A button without the property gives an empty text, which matches none of the names
        // below.
        const QString list = button->property("itemList").toString();
        using namespace KvLmGeometryType;
        // Takes the colours by value so that they can be resized and then moved into the panel.
        // `count` comes from the geometry and not from the list: with 8 vertices and no stored
        // colours the dialog gets 8 unset entries; a stored list keeps its own length.
        auto fillColors = [&](std::vector<KvLmRGBColorDef> colors, size_t count) {
            // A dialog offers one entry per item: unset colours when none are stored.
            if (colors.empty())
                colors.resize(count);
            m_lists.vertexColors = std::move(colors);
            m_lists.itemCount = uint32_t(count);
        };
        // The type is read from the id, before the item is opened, since each kind has its own way
        // to be opened.
        switch (m_geometryId.getType()) {
        case kShell:
        case kMesh: {
            // Shells and meshes are opened through the general call and then narrowed by
            // `facetedData`, as the vertex colours are read through their common base. `g` must
            // stay in scope while `d` is used.
            KvLmGeometryDataPtr g = m_geometryId.openObject(nullptr);
            KvLmFacetedData* d = facetedData(g);
            // Clamped because it serves as the range length and, in the cast below, as a size; a
            // negative count would become an enormous one.
            const int32_t count = std::max(0, d->numVertices());
            if (list == QLatin1String("vertexColors"))
                fillColors(d->getVertexColors(0, count), size_t(count));
            break;
        }
        case kColoredShape: {
            // A coloured shape is not read through `KvLmFacetedData`, and its colour getter takes
            // no range, so it has a branch of its own.
            KvLmColoredShapeDataPtr data = m_geometryId.openAsColoredShape();
            KvLmColoredShapeData* d = data.checked();
            // Both names load the points together with the face list, so the points button and the
            // faces button leave the same data in the panel.
            if (list == QLatin1String("points") || list == QLatin1String("faces")) {
                m_lists.points = d->getVertices();
                m_subGeometryIndices = asIndexBits(d->getFaceList());
            } else if (list == QLatin1String("vertexColors")) {
                // The list is fetched whole; the vertex count is passed separately so that an
                // empty list can still be widened to one entry per vertex.
                fillColors(d->getVertexColors(), size_t(std::max(0, d->numVertices())));
            }
            break;
        }
        case kPointCloud:
        case kRcsPointCloud: {
            // Both cloud types are opened through the same call, so the reads below are shared by
            // them.
            KvLmPointCloudDataPtr data = m_geometryId.openAsPointCloud();
            KvLmPointCloudData* d = data.checked();
            const int32_t count = std::max(0, d->numPoints());
            // Fills the points alone. The item count for this geometry was already set when its
            // page was built.
            if (list == QLatin1String("points")) {
                m_lists.points = d->getPoints(0, count);
            } else if (list == QLatin1String("vertexColors")) {
                // Starts empty and stays so when the cloud has no colours, which makes
                // `fillColors` supply one unset colour per point.
                std::vector<KvLmRGBColorDef> colors;
                if (d->hasColors()) {
                    // The colours come packed in 32 bits with red in the lowest byte; the top byte
                    // is ignored. 0x00332211 gives red 0x11, green 0x22 and blue 0x33, since the
                    // casts to uint8_t cut off the higher bits after each shift.
                    const std::vector<uint32_t> packed = d->getColors(0, count);
                    colors.reserve(packed.size());
                    for (uint32_t c : packed)
                        colors.emplace_back(uint8_t(c), uint8_t(c >> 8), uint8_t(c >> 16));
                }
                fillColors(std::move(colors), size_t(count));
            } else if (list == QLatin1String("normals")) {
                // Point normals use `m_lists.vectors`, as the normals of shells and meshes do.
                m_lists.vectors =
                    d->hasNormals() ? d->getNormals(0, count) : std::vector<KvGeVector3d>();
                // Without stored normals the dialog still gets one entry per point, here a default
                // vector, just as missing colours become unset ones.
                if (m_lists.vectors.empty())
                    m_lists.vectors.resize(size_t(count));
                m_lists.itemCount = uint32_t(count);
            }
            break;
        }
        default:
            break;
        }
    });
}

// ---- point cloud, RCS point cloud, progressive mesh, coloured shape ----------------------------

void KvLmUIOrreryObjectProperties::fillPointCloudProperties(QTreeWidget* tree,
                                                            QTreeWidgetItem* parent,
                                                            KvLmPointCloudDataPtr& data) {
    if (!data)
        return;
    KvLmPointCloudData& d = *data.checked();
    const int32_t count = d.numPoints();
    fixedRow(this, tree, parent, tr("Number of points:"), QString::number(count));
    // The value is editable and its slot is connected by name; a typed size is checked and written
    // by `pointCloudPointSize()`.
    valueRow(this, tree, parent, tr("Point size:"), QString::number(d.getPointSize()),
             SLOT(pointCloudPointSize()));
    // The points are always offered, so the row passes `false` for empty and asks for the plain
    // look. The other two lists are optional and are dimmed by their presence queries.
    loadedListRow(this, tree, parent, QStringLiteral("Points"), false, "points", SLOT(showPoints()),
                  true);
    loadedListRow(this, tree, parent, QStringLiteral("Points colors"), !d.hasColors(),
                  "vertexColors", SLOT(showVertexColors()));
    loadedListRow(this, tree, parent, QStringLiteral("Points normals"), !d.hasNormals(), "normals",
                  SLOT(showVertexNormals()));
    // Clamped before the cast, because -1 would otherwise turn into 4294967295 items. The points
    // loader leaves this number alone and relies on it.
    m_lists.itemCount = uint32_t(std::max(0, count));
    checkRow(this, tree, parent, tr("Use spatial tree for selection:"), d.getSpatialTreeFlag(),
             SLOT(pointCloudUseSpatialTreeForSelection(int)));
    data.release();
}

// The getter and setter are passed as member pointers, so reading the typed text, comparing and
// writing are left to one helper, which the RCS cloud uses as well. The last argument is the name
// of the value for messages.
KV_GEOMETRY_SLOT(pointCloudPointSize(), openAsPointCloud(), {
    E::applyInt32(*this, sender(), d, &KvLmPointCloudData::getPointSize,
                  &KvLmPointCloudData::setPointSize, tr("The point size"));
})

KV_GEOMETRY_SLOT(pointCloudUseSpatialTreeForSelection(int state), openAsPointCloud(), {
    d->setSpatialTreeFlag(state == Qt::Checked);
    emit updateViewer();
})

void KvLmUIOrreryObjectProperties::fillRcsPointCloudProperties(QTreeWidget* tree,
                                                               QTreeWidgetItem* parent,
                                                               KvLmRcsPointCloudDataPtr& data) {
    if (!data)
        return;
    KvLmRcsPointCloudData& d = *data.checked();
    // Both figures are results of drawing and are read once when the page is built; the rows are
    // fixed and are not refreshed by the edit slot of this page.
    fixedRow(this, tree, parent, tr("Number of drawn points:"),
             QString::number(d.getDrawnPoints()));
    fixedRow(this, tree, parent, tr("Number of visible voxels:"),
             QString::number(d.getVisibleVoxels()));
    valueRow(this, tree, parent, tr("Point size:"), QString::number(d.getPointSize()),
             SLOT(rcsPointCloudPointSize()));
    data.release();
}

// Written out in full because this slot leaves quietly when the item does not open as an RCS
// cloud, before anything is read from the sender. `data` must outlive the helper call, which
// receives the raw pointer.
void KvLmUIOrreryObjectProperties::rcsPointCloudPointSize() {
    guarded([&] {
        if (m_geometryId.isNull())
            return;
        KvLmRcsPointCloudDataPtr data = m_geometryId.openAsRcsPointCloud();
        if (!data)
            return;
        E::applyInt32(*this, sender(), data.get(), &KvLmRcsPointCloudData::getPointSize,
                      &KvLmRcsPointCloudData::setPointSize, tr("The point size"));
    });
}

void KvLmUIOrreryObjectProperties::fillProgressiveMeshProperties(QTreeWidget* tree,
                                                                 QTreeWidgetItem* parent,
                                                                 KvLmProgressiveMeshDataPtr& data) {
    if (!data)
        return;
    // Marks the two count fields stored below as usable. `pmSetLOD()` tests this flag before it
    // touches them, so it must be set on the page that creates them.
    m_pmCountEditsValid = true;
    KvLmProgressiveMeshData& d = *data.checked();
    // The fields are kept in members because the counts change with the level of detail, and the
    // slider's slot rewrites the texts without building the page again.
    m_pmVertexCountEdit = fixedEditRow(this, tree, parent, tr("Number of vertices:"),
                                       QString::number(uint32_t(d.numVertices())));
    m_pmFaceCountEdit = fixedEditRow(this, tree, parent, tr("Number of faces:"),
                                     QString::number(uint32_t(d.numFaces())));
    const uint32_t lods = d.numLODs();
    fixedRow(this, tree, parent, tr("Number of LODs:"), QString::number(lods));
    {
        // The slider sits in the value column of a row made by hand, as the property helpers used
        // here have no slider row.
        QTreeWidgetItem* item =
            F::createTreeItem(this, tree, parent, QStringLiteral("LOD:"), false, true);
        auto* slider = new QSlider(Qt::Horizontal);
        slider->setObjectName(QStringLiteral("TreeQSlider"));
        // n levels give the positions 0 (coarsest) to n (the full mesh).
        slider->setRange(0, int(std::min<uint32_t>(lods, std::numeric_limits<int>::max())));
        // The range has to be set before the value: a slider limits its value to the range it has
        // at that moment, and the default range ends at 99. Numbers above the largest int are
        // capped, so 4294967295 would become 2147483647.
        slider->setValue(int(std::min<uint32_t>(d.getLOD(), std::numeric_limits<int>::max())));
        KvLmUIPropertyRows::setRowWidget(tree, item, 1, slider);
        // Connected to the release and not to each change of value, so dragging across many levels
        // sets the level of detail once, at the end.
        connect(slider, SIGNAL(sliderReleased()), this, SLOT(pmSetLOD()));
    }
    checkRow(this, tree, parent, tr("Ignore face normals:"), d.getIgnoreFaceNormals(),
             SLOT(pmIgnoreFaceNormals(int)));
    {
        // An information row: the check box shows whether the mesh has been generated, and no slot
        // is connected to it.
        QTreeWidgetItem* item =
            F::createTreeItem(this, tree, parent, tr("Progressive mesh generated"), false, true);
        KvLmUIPropertyRows::setRowWidget(tree, item, 1,
                                         F::createCheckBox(this, d.isGenerated(), true));
    }
    {
        // These rows stay editable in a read-only panel; the mode comes back on every path.
        const E::ScopedFlag editable(m_readOnly, false);
        // Codes 1 to 3 are looked up as they are and anything else is shown as code 0. A stored
        // mode of 7, for example, gives the text of entry 0, so the combo box has a defined text
        // for unknown modes.
        const int mode = d.getAutoLODMode();
        QComboBox* combo = F::addComboBoxRow(
            this, tree, parent, QStringLiteral("Automatical LOD select:"), F::autoLodModes(),
            E::codeText(F::autoLodModes(), mode >= 1 && mode <= 3 ? mode : 0), false, false, 0);
        // These strings are what `SIGNAL()` and `SLOT()` produce: a leading 2 marks a signal and a
        // leading 1 a slot. Qt normalises the spaces and the const reference before the lookup.
        // The slot receives the text of the entry and finds the mode from its position in
        // `F::autoLodModes()`, so texts in that list must stay unique.
        connect(combo, "2activated( const QString& )", this, "1pmAutoLOD( const QString& )");
        // The two thresholds are one pair in the toolkit. Each of the two slots below reads the
        // pair, replaces its own half and writes both back.
        double lo = 0.0, hi = 0.0;
        d.getPixelThreshold(lo, hi);
        valueRow(this, tree, parent, tr("Min pixels threshold:"), numberText(lo),
                 SLOT(pmSetMinPixels()));
        valueRow(this, tree, parent, tr("Max pixels threshold:"), numberText(hi),
                 SLOT(pmSetMaxPixels()));
    }
    data.release();
}

void KvLmUIOrreryObjectProperties::pmSetLOD() {
    guarded([&] {
        // The level comes from the sender itself. `qobject_cast` gives null for another kind of
        // sender and for a direct call, and the slot then does nothing.
        auto* slider = qobject_cast<QSlider*>(sender());
        if (!slider || m_geometryId.isNull())
            return;
        KvLmProgressiveMeshDataPtr data = m_geometryId.openAsProgressiveMesh();
        KvLmProgressiveMeshData* d = data.checked();
        // Slider positions are signed and levels are not, so the value is clamped at zero before
        // the cast.
        const uint32_t lod = uint32_t(std::max(0, slider->value()));
        // Releasing the slider at the level in use changes nothing and needs no repaint.
        if (d->getLOD() == lod)
            return;
        // A refused level is reported and the slot ends before the counts and the view are
        // touched, so both still describe the level that is in force.
        if (d->setLOD(lod) != KvLmResult::kOk) {
            reportProblem(tr("The level of detail %1 is not one of the mesh.").arg(lod));
            return;
        }
        // The counts are read again after the change, as they follow the level of detail. The flag
        // is tested before the pointers because it tells whether the fields belong to a page that
        // still exists; a null pointer is skipped as well.
        if (m_pmCountEditsValid) {
            if (m_pmVertexCountEdit)
                m_pmVertexCountEdit->setText(QString::number(uint32_t(d->numVertices())));
            if (m_pmFaceCountEdit)
                m_pmFaceCountEdit->setText(QString::number(uint32_t(d->numFaces())));
        }
        emit updateViewer();
    });
}

// Writes the flag without comparing it first, since a check box signals only when its state has
// changed. The slot after it maps a text that is not in the list to mode 0, because `indexOf`
// answers -1 for it.
KV_GEOMETRY_SLOT(pmIgnoreFaceNormals(int state), openAsProgressiveMesh(), {
    d->setIgnoreFaceNormals(state == Qt::Checked);
    emit updateViewer();
})

KV_GEOMETRY_SLOT(pmAutoLOD(const QString& text), openAsProgressiveMesh(), {
    const int mode = F::autoLodModes().indexOf(text);
    d->setAutoLODMode(mode > 0 ? mode : 0);
    emit updateViewer();
})

#define KV_PIXELS_SLOT(Slot, Min)                                                                  \
    KV_GEOMETRY_SLOT(Slot(), openAsProgressiveMesh(), {                                            \
        const KvLmQPushButton* b = E::applyButton(sender());                                       \
        const std::optional<double> v = E::appliedReal(b);                                         \
        if (!v)                                                                                    \
            return;                                                                                \
        double lo = 0.0, hi = 0.0;                                                                 \
        d->getPixelThreshold(lo, hi);                                                              \
        const double delta = (Min ? lo : hi) - *v;                                                 \
        if (!(delta > 1e-10 || delta < -1e-10)) {                                                  \
            E::markShown(b);                                                                       \
            return;                                                                                \
        }                                                                                          \
        /* Whole pixels 0 and up: a negative threshold is refused, not wrapped. */                 \
        const double t = std::trunc(*v);                                                           \
        if (t < 0.0 || t > double(std::numeric_limits<uint32_t>::max())) {                         \
            E::restoreShown(b);                                                                    \
            reportProblem(tr("A pixels threshold must be a whole number from 0 to %1.")            \
                              .arg(std::numeric_limits<uint32_t>::max()));                         \
            return;                                                                                \
        }                                                                                          \
        E::markShown(b);                                                                           \
        if (Min)                                                                                   \
            d->setPixelThreshold(t, hi);                                                           \
        else                                                                                       \
            d->setPixelThreshold(lo, t);                                                           \
        emit updateViewer();                                                                       \
    })
KV_PIXELS_SLOT(pmSetMinPixels, true)
KV_PIXELS_SLOT(pmSetMaxPixels, false)

void KvLmUIOrreryObjectProperties::fillColoredShapeProperties(QTreeWidget* tree,
                                                              QTreeWidgetItem* parent,
                                                              KvLmColoredShapeDataPtr& data) {
    if (!data)
        return;
    KvLmColoredShapeData& d = *data.checked();
    // Clamped once and used three times: as the shown count, as the limit for the indices of the
    // face list and as the item count.
    const int32_t vertices = std::max(0, d.numVertices());
    fixedRow(this, tree, parent, QStringLiteral("Number of vertices:"), QString::number(vertices));
    // Faces are the runs of the face list (a list that does not parse shows no count).
    const int64_t runs = E::faceListRuns(d.getFaceList(), vertices);
    // A negative answer means that the list could not be parsed and gives an empty cell, which is
    // different from a "0" for a list without faces.
    fixedRow(this, tree, parent, QStringLiteral("Number of faces:"),
             runs < 0 ? QString() : QString::number(runs));
    // Points and faces are offered without a presence test, hence `false` and the plain look.
    // Their names lead to the same branch of `loadItemList()`, which loads both lists.
    loadedListRow(this, tree, parent, QStringLiteral("Points"), false, "points", SLOT(showPoints()),
                  true);
    loadedListRow(this, tree, parent, QStringLiteral("Faces"), false, "faces", SLOT(showFaces()),
                  true);
    loadedListRow(this, tree, parent, QStringLiteral("Points colors"), d.getVertexColors().empty(),
                  "vertexColors", SLOT(showVertexColors()));
    // Set while the page is built, because the branch that loads points and faces does not set it.
    // The colours loader writes the same number again.
    m_lists.itemCount = uint32_t(vertices);
    data.release();
}

// ---- face, edge and vertex ---------------------------------------------------------------------

namespace {

// A read-only combo box with no choices, used to show one name. A null layer id gives an empty
// text and a dimmed row; a layer of the default type is dimmed too, but still shows its name when
// it has an id. The null test also keeps `layerName` from being asked about a null id.
void layerRow(Panel* p, QTreeWidget* tree, QTreeWidgetItem* parent, const KvLmLayerDef& layer) {
    const KvLmLayerId id = layer.getLayer();
    F::addComboBoxRow(p, tree, parent, QStringLiteral("Layer:"), QStringList(),
                      id.isNull() ? QString() : E::layerName(id), true,
                      id.isNull() || layer.getType() == KvLmLayerDef::kDefault, 0);
}

// The row is dimmed when the colour is a default one. `face()` and `edge()` call it even when no
// colour is stored, since `firstOr` then supplies a default-constructed definition.
void colorRow(Panel* p, QTreeWidget* tree, QTreeWidgetItem* parent, const KvLmColorDef& color) {
    QTreeWidgetItem* item = F::createTreeItem(p, tree, parent, QStringLiteral("Color:"),
                                              color.getType() == KvLmColorDef::kDefault, true);
    F::setRowColorCombo(p, tree, item, color, false, true);
}

// Types 1 and 2 tick the box and other types leave it clear. Type 2 is also marked as the default,
// so it appears ticked and dimmed at once.
void visibilityRow(Panel* p, QTreeWidget* tree, QTreeWidgetItem* parent,
                   const KvLmVisibilityDef& v) {
    F::addCheckBoxRow(p, tree, parent, QObject::tr("Visibility:"),
                      v.getType() == 1 || v.getType() == 2, true, v.getType() == 2);
}

// The toolkit panel has a row for 3D points; a 2D pair is passed with z as 0 and one more flag set
// than the 3D rows on this page use.
void point2dRow(Panel* p, QTreeWidget* tree, QTreeWidgetItem* parent, const QString& caption,
                double x, double y) {
    F::addPoint3dRow(p, tree, parent, caption, KvGePoint3d(x, y, 0.0), true, true, true);
}

} // namespace

// The rows of a face, an edge or a vertex under the geometry's item; every row is read-only.
struct KvLmUIOrreryObjectProperties::SubGeometryInfo {
    using Panel = KvLmUIOrreryObjectProperties;
    // Bundles what the row builders need, so that their signatures stay short. It holds a
    // reference to the panel and borrowed pointers to tree and item, so it must not outlive the
    // call that creates it. `kind` is the geometry type, read once by the caller.
    struct Page {
        Panel& p;
        QTreeWidget* tree;
        QTreeWidgetItem* item;
        int32_t index;
        int32_t kind;
    };
    // What a face shows.
    struct Face {
        // The values start as default-constructed ones and are then overwritten by the readers. A
        // mesh cell leaves the two fill members as they are, and the page does not show them for
        // it.
        KvGeVector3d normal;
        KvLmColorDef color;
        KvGeVector2d fillDirection;
        KvGePoint2d fillOrigin;
        KvLmLayerDef layer;
        KvLmMapperDef mapper;
        KvLmMaterialDef material;
        KvLmTransparencyDef transparency;
        KvLmVisibilityDef visibility;
        std::vector<KvGePoint3d> points;

        // Each getter is asked for a range of one item. An attribute that is not stored gives an
        // empty list and so a default value, which the rows show dimmed. The index must already
        // have been checked by the caller, as it is not tested here.
        void readAttributes(const KvLmFacetedData& d, int32_t index) {
            normal = firstOr(d.getFaceNormals(index, 1));
            color = firstOr(d.getFaceColors(index, 1));
            layer = firstOr(d.getFaceLayers(index, 1));
            mapper = firstOr(d.getFaceMappers(index, 1));
            material = firstOr(d.getFaceMaterials(index, 1));
            transparency = firstOr(d.getFaceTransparencies(index, 1));
            visibility = firstOr(d.getFaceVisibilities(index, 1));
        }
    };

    // A shell's face: its run of the face list; false when the run does not fit or the index
    // is past the last run (the title only is shown).
    static bool readShellFace(const Page& g, Face& f) {
        // The panel is reached through `g`, and the shell stays open in this local until the
        // attributes at the end have been read.
        KvLmShellDataPtr data = g.p.m_geometryId.openAsShell();
        KvLmShellData* d = data.checked();
        // Points and face list are both copied, because the position of a run can be found only by
        // walking over the runs before it.
        const std::vector<KvGePoint3d> vertices = d->getVertices();
        const std::vector<int32_t> list = d->getFaceList();
        bool found = false;
        const bool ok = walkFaceList(
            list, int64_t(vertices.size()), [&](int64_t run, size_t begin, int32_t count) {
                // Runs before the wanted one are passed over, though the walk still validates
                // them. For {3, 0, 1, 2, 4, 0, 1, 2, 3} and index 1 the second call has begin 5
                // and count 4, so the points are vertices 0, 1, 2 and 3.
                if (run != g.index)
                    return true;
                for (int32_t k = 0; k < count; ++k)
                    f.points.push_back(vertices[size_t(list[begin + size_t(k)])]);
                // Answering false ends the walk at this face, so runs behind it are neither read
                // nor checked. `found` is needed because a walk that reaches the end without
                // meeting the index also counts as a success.
                found = true;
                return false;
            });
        // Covers two cases: the list is broken at or before the wanted run, or it has fewer runs
        // than the index asks for. Attributes are read only after this test.
        if (!ok || !found)
            return false;
        f.readAttributes(*d, g.index);
        // Origin and direction come as 3D values and are cut to x and y, the two coordinates that
        // the page shows. Missing ones become the default point and vector.
        const KvGePoint3d origin = firstOr(d->getFaceFillOrigins(g.index, 1));
        const KvGeVector3d direction = firstOr(d->getFaceFillDirections(g.index, 1));
        f.fillOrigin = KvGePoint2d(origin.x, origin.y);
        f.fillDirection = KvGeVector2d(direction.x, direction.y);
        return true;
    }

    // A mesh's cell: its four corners; a mesh with fewer than two rows or columns has none.
    static bool readMeshCell(const Page& g, Face& f) {
        KvLmMeshDataPtr data = g.p.m_geometryId.openAsMesh();
        KvLmMeshData* d = data.checked();
        // Widened to 64 bits so that the product of rows and columns below cannot overflow a
        // 32-bit integer.
        const int64_t rows = d->numRows(), columns = d->numColumns();
        // A grid has one cell less than it has points in each direction, so 3 rows and 4 columns
        // give 2 * 3 = 6 cells with the indices 0 to 5. The test for 2 comes first: with a single
        // column the division below would be a division by zero.
        if (rows < 2 || columns < 2 || int64_t(g.index) >= (rows - 1) * (columns - 1))
            return false;
        const std::vector<KvGePoint3d> vertices = d->getVertices();
        // Cells are numbered row by row. For 4 columns and index 4 this gives r = 1 and c = 1,
        // then k = 1 * 4 + 1 = 5. The division uses the cells per row, but k uses the points per
        // row; mixing the two up would shift the corners from the second row on.
        const int64_t r = g.index / (columns - 1), c = g.index % (columns - 1);
        const int64_t k = r * columns + c;
        // For k = 5 and 4 columns these are the points 5, 6, 9 and 10. They run row by row, so
        // they do not follow the outline of the cell.
        const int64_t corners[4] = {k, k + 1, k + columns, k + columns + 1};
        for (int64_t v : corners) {
            // The vertices may be fewer than rows times columns promise. Leaving here can happen
            // after some corners were added, but the caller then drops the whole `Face`.
            if (v >= int64_t(vertices.size()))
                return false;
            f.points.push_back(vertices[size_t(v)]);
        }
        // The cell number doubles as the face index of the attribute lists.
        f.readAttributes(*d, g.index);
        return true;
    }

    static void face(Page& g) {
        using namespace KvLmGeometryType;
        // Reading comes before any row is made, so a face that cannot be read adds nothing. A
        // geometry that is neither a shell nor a mesh passes both tests and gets rows with default
        // values and no vertices.
        Face f;
        if (g.kind == kShell && !readShellFace(g, f))
            return;
        if (g.kind == kMesh && !readMeshCell(g, f))
            return;
        Panel& p = g.p;
        // The "..." button below has no loader in front of its dialog, so the corners have to be
        // in the panel's list before the button can be pressed.
        p.m_lists.points.insert(p.m_lists.points.end(), f.points.begin(), f.points.end());
        fixedRow(&p, g.tree, g.item, QStringLiteral("Index:"), QString::number(g.index));
        fixedRow(&p, g.tree, g.item, QStringLiteral("Number of vertices:"),
                 QString::number(qulonglong(f.points.size())));
        // Built step by step instead of through the row helper, because the button needs the
        // "readonly" property on itself before it is placed in the tree.
        QTreeWidgetItem* vertices =
            F::createTreeItem(&p, g.tree, g.item, QStringLiteral("Vertices"), false, true);
        QPushButton* b = F::createPushButton(&p, QStringLiteral("..."));
        b->setProperty("readonly", true);
        KvLmUIPropertyRows::setRowWidget(g.tree, vertices, 1, b);
        QObject::connect(b, SIGNAL(clicked()), &p, SLOT(showPoints()));
        F::addPoint3dRow(&p, g.tree, g.item, QStringLiteral("Normal"), E::asPoint(f.normal), true,
                         true);
        // Fill values exist for shell faces alone, in line with the fill rows of the shell page.
        if (g.kind == kShell) {
            point2dRow(&p, g.tree, g.item, QStringLiteral("Fill direction"), f.fillDirection.x,
                       f.fillDirection.y);
            point2dRow(&p, g.tree, g.item, QStringLiteral("Fill origin"), f.fillOrigin.x,
                       f.fillOrigin.y);
        }
        colorRow(&p, g.tree, g.item, f.color);
        layerRow(&p, g.tree, g.item, f.layer);
        // The panel remembers the ids of what is shown, here the layer and in `faceStyleRows` the
        // material. They are set even when null, so an id of an earlier selection does not remain.
        p.m_layerId = f.layer.getLayer();
        faceStyleRows(g, f);
        visibilityRow(&p, g.tree, g.item, f.visibility);
    }

    // The face's mapper, material and transparency.
    static void faceStyleRows(Page& g, const Face& f) {
        Panel& p = g.p;
        {
            // A mapper of type 0 has its row dimmed. The row is created in any case, as the
            // section below needs it as its parent.
            QTreeWidgetItem* row = F::createTreeItem(&p, g.tree, g.item, QStringLiteral("Mapper"),
                                                     f.mapper.getType() == 0, false);
            // Every row of this page is read only, the mapper's too.
            const E::ScopedFlag readOnly(p.m_readOnly, true);
            // `addMapperSection` is a member of the panel and takes its mode from `m_readOnly`,
            // not from an argument. The flag is therefore switched for this call and restored at
            // the end of the block.
            p.addMapperSection(g.tree, row, f.mapper);
        }
        // Stored before the test below, which uses the stored id.
        p.m_materialId = f.material.getMaterial();
        const bool noMaterial = f.material.getType() == KvLmMaterialDef::kDefault;
        // A material given by id whose id is null has nothing to name, so its row is left out. A
        // default material gets a dimmed row with an empty text, and an inherited one is named by
        // `materialText` without being opened.
        if (!(f.material.getType() == KvLmMaterialDef::kId && p.m_materialId.isNull()))
            F::addComboBoxRow(&p, g.tree, g.item, QStringLiteral("Material:"), QStringList(),
                              noMaterial ? QString() : materialText(f.material), true, noMaterial,
                              0);
        // The value is shown even for a default transparency; in that case the row is dimmed to
        // mark that it was not set on the face.
        F::addLineEditRow(&p, g.tree, g.item, Panel::tr("Transparency:"),
                          numberText(f.transparency.getValue()), true,
                          f.transparency.getType() == KvLmTransparencyDef::kDefault, true);
    }

    static void edge(Page& g) {
        using namespace KvLmGeometryType;
        // The four definitions begin as defaults and keep that state for a geometry that is
        // neither a shell nor a mesh, so its edge page still has its rows, without stored values.
        Panel& p = g.p;
        KvLmColorDef color;
        KvLmLayerDef layer;
        KvLmLinetypeDef linetype;
        KvLmVisibilityDef visibility;
        if (g.kind == kShell || g.kind == kMesh) {
            // `geometry` has to stay in scope for the reads below, because `facetedData` hands out
            // a borrowed pointer.
            KvLmGeometryDataPtr geometry = p.m_geometryId.openObject(nullptr);
            KvLmFacetedData* d = facetedData(geometry);
            // An index at or past the edge count ends the page before a row is made. Negative
            // indices were already turned away by `fillSubGeometryInfo`.
            if (g.index >= d->numEdges())
                return;
            color = firstOr(d->getEdgeColors(g.index, 1));
            layer = firstOr(d->getEdgeLayers(g.index, 1));
            linetype = firstOr(d->getEdgeLinetypes(g.index, 1));
            visibility = firstOr(d->getEdgeVisibilities(g.index, 1));
        }
        colorRow(&p, g.tree, g.item, color);
        layerRow(&p, g.tree, g.item, layer);
        // Layer and linetype ids are kept in the panel, as for faces. The linetype row is then
        // built from the stored id: a null one gives an empty, dimmed row and is not looked up by
        // name.
        p.m_layerId = layer.getLayer();
        p.m_linetypeId = linetype.getLinetype();
        F::addComboBoxRow(&p, g.tree, g.item, QStringLiteral("Linetype:"), QStringList(),
                          p.m_linetypeId.isNull() ? QString() : E::linetypeName(p.m_linetypeId),
                          true, p.m_linetypeId.isNull(), 0);
        visibilityRow(&p, g.tree, g.item, visibility);
    }

    // What a vertex or a cloud's point shows.
    struct Vertex {
        // `position` is filled for points of a cloud and `mapping` for vertices of shells and
        // meshes; the rows in `vertex()` are chosen by the same split. `hasColor` is separate
        // because a colour value alone cannot say whether it was stored.
        KvGeVector3d normal;
        KvGePoint3d mapping, position;
        KvLmRGBColorDef color;
        bool hasColor = false;
    };

    // False when the index is past the geometry's vertices or points.
    static bool readVertex(const Page& g, Vertex& v) {
        using namespace KvLmGeometryType;
        if (g.kind == kShell || g.kind == kMesh) {
            KvLmGeometryDataPtr geometry = g.p.m_geometryId.openObject(nullptr);
            KvLmFacetedData* d = facetedData(geometry);
            if (g.index >= d->numVertices())
                return false;
            // The range of one follows the check against the vertex count, and a missing normal
            // becomes the default vector, which `vertex()` compares with zero.
            v.normal = firstOr(d->getVertexNormals(g.index, 1));
            v.mapping = firstOr(d->getVertexMappingCoords(g.index, 1));
            // A stored list gives every vertex an entry: an unset one is no colour.
            v.hasColor =
                d->getVertexColor(g.index, v.color) == KvLmResult::kOk && !v.color.isDefault();
        } else if (g.kind == kPointCloud || g.kind == kRcsPointCloud) {
            KvLmPointCloudDataPtr data = g.p.m_geometryId.openAsPointCloud();
            KvLmPointCloudData* d = data.checked();
            if (g.index >= d->numPoints())
                return false;
            // The position is read for clouds alone. The normals are asked for only when the cloud
            // has some, and otherwise the vector keeps its default.
            v.position = firstOr(d->getPoints(g.index, 1));
            v.normal = d->hasNormals() ? firstOr(d->getNormals(g.index, 1)) : KvGeVector3d();
            // Starts at 0 so that the unpacking below has a defined input when the point has no
            // colour; `hasColor` then keeps the colour from being shown. The bytes are ordered as
            // in `loadItemList()`, with red lowest.
            uint32_t c = 0;
            v.hasColor = d->getPointColor(g.index, c) == KvLmResult::kOk;
            v.color = KvLmRGBColorDef(uint8_t(c), uint8_t(c >> 8), uint8_t(c >> 16));
        }
        return true;
    }

    static void vertex(Page& g) {
        using namespace KvLmGeometryType;
        Vertex v;
        if (!readVertex(g, v))
            return;
        Panel& p = g.p;
        // A normal of exactly zero length is treated as no normal, since `firstOr` cannot tell a
        // missing one apart. The comparison is exact, so a very short normal is still shown.
        const bool zeroNormal = v.normal.x == 0.0 && v.normal.y == 0.0 && v.normal.z == 0.0;
        F::addLineEditRow(&p, g.tree, g.item, QStringLiteral("Index:"), QString::number(g.index),
                          true, false, true);
        // The two optional rows are held as lambdas because their order depends on the kind: a
        // cloud's point shows position, colour, normal, and a vertex shows normal, colour, mapping
        // coordinates. Either row is left out when there is nothing to show.
        const auto normalRow = [&] {
            if (!zeroNormal)
                F::addPoint3dRow(&p, g.tree, g.item, QStringLiteral("Normal"), E::asPoint(v.normal),
                                 true, true);
        };
        const auto colourRow = [&] {
            if (v.hasColor)
                F::addColorButtonRow(&p, g.tree, g.item, QStringLiteral("Color:"), QString(),
                                     v.color, false);
        };
        if (g.kind == kPointCloud || g.kind == kRcsPointCloud) {
            F::addPoint3dRow(&p, g.tree, g.item, QStringLiteral("Position:"), v.position, true,
                             true);
            colourRow();
            normalRow();
            return;
        }
        normalRow();
        colourRow();
        // Shown even when no coordinates are stored, in which case the default point is printed.
        // The third coordinate is not shown, as in the dialog for mapping coordinates.
        point2dRow(&p, g.tree, g.item, QStringLiteral("Mapping coordinates"), v.mapping.x,
                   v.mapping.y);
    }
};

// Chooses the page for the selected part of the current geometry. It needs three things set
// beforehand: the geometry id, the selected index and the item type, which says whether the index
// counts faces, edges or vertices.
void KvLmUIOrreryObjectProperties::fillSubGeometryInfo(QTreeWidgetItem* item) {
    // The tree is taken from the item, so an item that has not been added to a tree yet gives null
    // here and no rows.
    QTreeWidget* tree = item ? item->treeWidget() : nullptr;
    if (!tree || m_geometryId.isNull() || !m_selectedSubIndex)
        return;
    // The selection keeps its index: a second rebuild shows the same rows.
    const int32_t index = int32_t(*m_selectedSubIndex);
    // The readers compare the index with the upper limit only, so negative values have to be
    // stopped here, before they are used as positions in lists.
    if (index < 0)
        return;
    SubGeometryInfo::Page page{*this, tree, item, index, m_geometryId.getType()};
    // An item type other than these three adds no rows.
    if (m_itemType == KvBrowserItem::kFace)
        SubGeometryInfo::face(page);
    else if (m_itemType == KvBrowserItem::kEdge)
        SubGeometryInfo::edge(page);
    else if (m_itemType == KvBrowserItem::kVertex)
        SubGeometryInfo::vertex(page);
}
