// The per-item list dialogs of shells and meshes: edge and face colours, layers, linetypes and
// visibilities, the face list, face materials and transparencies, face mappers, and the number
// lists of cylinders and NURBS curves.
#include <ViewerProperties/KvLmUIOrreryObjectProperties.h>

#include <ViewerShellBase/KvLmUITextRows.h>

#include "KvLmUIListDialogs.h"
#include "KvLmUIPageEdits.h"

#include <ViewerProperties/KvLmUIPropertyFactory.h>
#include <ViewerProperties/KvLmUIPropertyRows.h>

#include <ViewerBrowsers/KvLmUIColorComboBox.h>
#include <ViewerShellBase/KvLmUIHelpers.h>

#include <LM_Orrery/KvLmError.h>
#include <LM_Orrery/LM_Orrery.h>

#include <QDialog>
#include <QLineEdit>
#include <QTreeWidget>

#include <limits>
#include <memory>

namespace F = KvLmUIPropertyFactory;
namespace E = KvLmUIPageEdits;
namespace L = KvLmUIListDialogs;

namespace {

using Panel = KvLmUIOrreryObjectProperties;

// The shell or mesh shown; null (and no error) for any other kind.
KvLmFacetedData* facetedOf(KvLmGeometryDataPtr& g) {
    // A null pointer passes through dynamic_cast as null, so the empty result of openFaceted can
    // be handed straight in. Callers therefore test only the pointer returned here, which covers a
    // null id, another kind of geometry and a failed cast at once.
    return dynamic_cast<KvLmFacetedData*>(g.get());
}

// Opens the geometry for the writers of per-edge and per-face lists. A null id or a kind other
// than shell and mesh gives an empty pointer, which callers take as nothing to do.
KvLmGeometryDataPtr openFaceted(const KvLmGeometryDataId& id) {
    if (id.isNull())
        return KvLmGeometryDataPtr();
    // The kind is read from the id first, so geometry of another kind is turned away without being
    // opened.
    const int32_t type = id.getType();
    if (type != KvLmGeometryType::kShell && type != KvLmGeometryType::kMesh)
        return KvLmGeometryDataPtr();
    KvLmGeometryDataPtr g = id.openObject(nullptr);
    // Failing to open something known to be a shell or mesh is an error and not a quiet null,
    // unlike the two cases above.
    if (!g)
        KvLmBaseIObjectPtr::kvLmThrow();
    return g;
}

// Writes the pending pairs of a per-edge (`edges`) or per-face list to the shell or mesh shown
// and asks for a repaint when something was written.
template <class T>
using FacetedSetter = int32_t (KvLmFacetedData::*)(const std::vector<int32_t>&,
                                                   const std::vector<T>&);

// The element type T ties the values to the setter, so a list of layers cannot be paired with a
// setter for linetypes. Entry k of `values` belongs to the edge or face numbered by entry k of
// `indices`, and both vectors must stay in step.
template <class T>
void writeFacetedPending(Panel& panel, const KvLmGeometryDataId& id,
                         const std::vector<uint32_t>& indices, const std::vector<T>& values,
                         bool edges, FacetedSetter<T> set, const QString& what) {
    // The geometry is opened here, after the dialog has ended, and not held open while the user
    // edits. The data pointer below is borrowed from `g` and must not outlive it.
    KvLmGeometryDataPtr g = openFaceted(id);
    KvLmFacetedData* d = facetedOf(g);
    if (!d)
        return;
    // The limit is the number of edges or faces the geometry has at the time of writing, not the
    // number of rows the dialog showed.
    if (L::writePending(panel, indices, values, edges ? d->numEdges() : d->numFaces(), *d, set,
                        what))
        emit panel.updateViewer();
}

// The items a definition dialog's name stands for: true for "Edge", false for "Face", none for
// any other name.
std::optional<bool> edgesNamed(const QString& kind) {
    // The name has two uses in the dialogs: it is the caption prefix, as in "Edge_0", and after
    // acceptance it selects the setter. Changing the name on the button that opens a dialog
    // therefore also changes what the dialog writes.
    if (kind == QLatin1String("Edge"))
        return true;
    if (kind == QLatin1String("Face"))
        return false;
    return std::nullopt;
}

// Muted captions mark the items that have no value of their own, so that they stand out from those
// set explicitly.
L::Caption mutedIf(bool unset) {
    return unset ? L::Caption::Muted : L::Caption::Plain;
}

// The rows of a definition list dialog: row i is captioned `prefix` i `suffix` as `caption` tells
// of its value, and the editor `editor` makes of its value stands in its second column, carrying
// the row's index. Both read the values as loaded: the list holds the pending values while the
// dialog runs.
template <class T, class Caption, class Editor>
std::function<void(QTreeWidget*, uint32_t)>
definitionRows(Panel& panel, const std::vector<T>& list, const QString& prefix,
               const QString& suffix, Caption caption, Editor editor) {
    // The copy is shared because runPendingListDialog empties the original list before it runs the
    // dialog, while an editor may be made later. Both closures hold the same vector, and it lives
    // as long as the row function does, however often that function is copied.
    const auto loaded = std::make_shared<const std::vector<T>>(list);
    return L::lateRows(
        panel, list.size(), prefix, suffix,
        [loaded, caption](uint32_t i) { return caption((*loaded)[i]); },
        [loaded, editor](QTreeWidget* t, QTreeWidgetItem* item, uint32_t i) {
            if (i >= loaded->size())
                return;
            QWidget* w = editor((*loaded)[i]);
            // The write slots receive only the new text or state from the signal, so the row
            // number has to travel on the widget that sends it.
            w->setProperty("index", L::indexValue(i));
            KvLmUIPropertyRows::setRowWidget(t, item, 1, w);
        });
}

} // namespace

// ---- the four definition dialogs ---------------------------------------------------------------

void KvLmUIOrreryObjectProperties::showDefColors() {
    // Unlike the other definition dialogs, this one keeps the full colour list while it runs. Rows
    // change it in place, and applyDefColors later finds the edits by comparing it with the
    // geometry, so no pending indices are recorded.
    guarded([&] {
        auto& list = m_lists.forDialog(m_lists.colors);
        // The name is taken at the start, while the sender is still the button that opened the
        // dialog. It is needed again after the dialog closes, to choose between edge and face
        // colours.
        const QString name = L::senderName(sender());
        QTreeWidget* tree = nullptr;
        std::unique_ptr<QDialog> dialog(buildListDialog(
            QStringLiteral("Colors"), list.size(), 260, tree,
            L::lateRows(
                *this, list.size(), name + QLatin1Char('_'), QString(),
                [&](uint32_t i) { return mutedIf(list[i].getType() == KvLmColorDef::kDefault); },
                // Edited in place: a row's entry is as loaded until its editor exists.
                [this](QTreeWidget* t, QTreeWidgetItem* item, uint32_t i) {
                    // The editor reads the member list and not a copy. That works because no slot
                    // can change entry i before the combo for row i exists.
                    const auto& shown = m_lists.colors;
                    if (i >= shown.size())
                        return;
                    KvLmUIColorComboBox* combo = F::createColorComboBox(this, shown[i], false);
                    combo->setProperty("index", L::indexValue(i));
                    connect(combo, SIGNAL(colorChanged(KvLmColorDef)), this,
                            SLOT(writeDefColor(const KvLmColorDef&)));
                    KvLmUIPropertyRows::setRowWidget(t, item, 1, combo);
                })));
        if (!dialog)
            return;
        // The guard runs when the scope is left, which is after applyDefColors has read the list.
        // Emptying the list any earlier would leave nothing to compare.
        const L::AtExit empty([&] {
            KvLmUIItemLists::release(m_lists.colors);
            m_subGeometryIndices.clear();
        });
        // release() gives the dialog up to runDialog, so the unique_ptr no longer deletes it.
        // Neither the dialog nor its tree is used here after the call.
        if (runDialog(dialog.release()) == QDialog::Accepted)
            applyDefColors(name);
    });
}

// Changes only the panel's list. The geometry keeps its colours until the dialog is accepted, so a
// cancelled dialog needs no undo.
void KvLmUIOrreryObjectProperties::writeDefColor(const KvLmColorDef& color) {
    guarded([&] {
        const std::optional<uint32_t> i = L::rowIndex(sender());
        if (!i || *i >= m_lists.colors.size())
            return; // not a row of the dialog
        if (m_lists.colors[*i] != color)
            m_lists.colors[*i] = color;
    });
}

// Writes just the colours that differ from those the geometry has now. With four faces and only
// row 2 changed, `indices` becomes {2} and `values` holds that single colour, and the other faces
// are left out of the write.
void KvLmUIOrreryObjectProperties::applyDefColors(const QString& kind) {
    const std::optional<bool> named = edgesNamed(kind);
    if (!named)
        return;
    const bool edges = *named;
    KvLmGeometryDataPtr g = openFaceted(m_geometryId);
    KvLmFacetedData* d = facetedOf(g);
    if (!d)
        return;
    // A negative count is raised to zero, because it is used both as the end of the range read and
    // as a vector size, where a negative number would turn into a huge one.
    const int32_t count = std::max(0, edges ? d->numEdges() : d->numFaces());
    std::vector<KvLmColorDef> current =
        edges ? d->getEdgeColors(0, count) : d->getFaceColors(0, count);
    // An empty answer means the geometry has no such list. Filling it with default colours gives
    // every item something to compare with, so rows still showing the default are not taken for
    // edits and a first colour is still found.
    if (current.empty())
        current.resize(size_t(count));
    // Compared over the items the geometry has: a shown row past them names nothing.
    std::vector<uint32_t> indices;
    std::vector<KvLmColorDef> values;
    const auto& shown = m_lists.colors;
    // The loop stops at the shorter of the two lists, since the geometry may hold fewer items than
    // there are rows.
    for (size_t i = 0; i < shown.size() && i < current.size(); ++i)
        if (shown[i] != current[i]) {
            indices.push_back(uint32_t(i));
            values.push_back(shown[i]);
        }
    if (L::writePending(*this, indices, values, count, *d,
                        edges ? &KvLmFacetedData::setEdgeColors : &KvLmFacetedData::setFaceColors,
                        tr("Writing the colours")))
        emit updateViewer();
}

// The dialog follows the pending scheme of runPendingListDialog: the rows show a copy of the
// loaded layers, while m_lists.layers collects only the edited ones for applyDefLayers.
void KvLmUIOrreryObjectProperties::showDefLayers() {
    guarded([&] {
        auto& list = m_lists.forDialog(m_lists.layers);
        const QString name = L::senderName(sender());
        runPendingListDialog(
            QStringLiteral("Layers"), list.size(), 260,
            definitionRows(
                *this, list, name + QLatin1Char('_'), QStringLiteral(":"),
                [](const KvLmLayerDef& v) { return mutedIf(v.getLayer().isNull()); },
                [this](const KvLmLayerDef& v) {
                    // A null layer has no name to look up, so its combo is created by index
                    // instead of by text.
                    const KvLmLayerId layer = v.getLayer();
                    QComboBox* combo =
                        layer.isNull()
                            ? F::createIndexComboBox(this, QStringList(), 0, false, 4)
                            : F::createComboBox(this, QStringList(), E::layerName(layer), false, 4);
                    // Qt sends activated only when the user picks an entry, not when code sets
                    // one, so filling the combo records nothing. Picking the entry already shown
                    // does send it, and the row is then recorded as edited.
                    connect(combo, SIGNAL(activated(const QString&)), this,
                            SLOT(writeDefLayer(const QString&)));
                    return combo;
                }),
            [&] { KvLmUIItemLists::release(m_lists.layers); }, [&] { applyDefLayers(name); });
    });
}

// Turns the chosen name back into a layer of the panel's database. An empty text, or a name that
// matches no layer, records a default-constructed KvLmLayerDef.
void KvLmUIOrreryObjectProperties::writeDefLayer(const QString& text) {
    guarded([&] {
        const std::optional<uint32_t> i = L::rowIndex(sender());
        if (!i)
            return;
        KvLmLayerDef value;
        if (!text.isEmpty())
            if (const std::optional<KvLmLayerId> layer = E::layerByName(m_databaseId, text))
                value = KvLmLayerDef(*layer);
        // The row number goes into m_subGeometryIndices and the value into the layer list, at
        // matching positions. Editing row 5 and then row 2 gives the indices {5, 2} with their
        // layers in that same order.
        L::recordPending(m_subGeometryIndices, m_lists.layers, *i, value);
    });
}

// A name other than "Edge" or "Face" writes nothing, and the pending pairs are dropped when the
// dialog's guard runs.
void KvLmUIOrreryObjectProperties::applyDefLayers(const QString& kind) {
    if (const std::optional<bool> edges = edgesNamed(kind))
        writeFacetedPending(*this, m_geometryId, m_subGeometryIndices, m_lists.layers, *edges,
                            *edges ? &KvLmFacetedData::setEdgeLayers
                                   : &KvLmFacetedData::setFaceLayers,
                            tr("Writing the layers"));
}

// Linetypes exist here for edges only. The caption prefix is therefore fixed and the setter is
// named directly, with no look at the sender's name.
void KvLmUIOrreryObjectProperties::showDefLinetypes() {
    guarded([&] {
        auto& list = m_lists.forDialog(m_lists.linetypes);
        runPendingListDialog(
            QStringLiteral("Linetypes"), list.size(), 260,
            definitionRows(
                *this, list, QStringLiteral("Edge_"), QStringLiteral(":"),
                [](const KvLmLinetypeDef& v) {
                    return mutedIf(v.getType() == KvLmLinetypeDef::kDefault);
                },
                [this](const KvLmLinetypeDef& v) {
                    QComboBox* combo =
                        F::createComboBox(this, QStringList(), F::linetypeDefName(v), false, 2);
                    connect(combo, SIGNAL(activated(const QString&)), this,
                            SLOT(writeDefLinetype(const QString&)));
                    return combo;
                }),
            [&] { KvLmUIItemLists::release(m_lists.linetypes); },
            [&] {
                writeFacetedPending(*this, m_geometryId, m_subGeometryIndices, m_lists.linetypes,
                                    true, &KvLmFacetedData::setEdgeLinetypes,
                                    tr("Writing the linetypes"));
            });
    });
}

void KvLmUIOrreryObjectProperties::writeDefLinetype(const QString& text) {
    guarded([&] {
        const std::optional<uint32_t> i = L::rowIndex(sender());
        if (!i)
            return;
        // A name that is neither predefined nor in the database gives the default linetype.
        const KvLmLinetypeDef value =
            E::linetypeByName(m_databaseId, text).value_or(KvLmLinetypeDef());
        L::recordPending(m_subGeometryIndices, m_lists.linetypes, *i, value);
    });
}

void KvLmUIOrreryObjectProperties::showDefVisibilities() {
    guarded([&] {
        auto& list = m_lists.forDialog(m_lists.visibilities);
        // Read before the dialog runs, as both the captions and the later choice of setter depend
        // on it.
        const QString name = L::senderName(sender());
        runPendingListDialog(
            QStringLiteral("Visibilities"), list.size(), 260,
            definitionRows(
                *this, list, name + QLatin1Char('_'), QString(),
                [](const KvLmVisibilityDef& v) {
                    return mutedIf(v.getType() == KvLmVisibilityDef::kDefault);
                },
                [this](const KvLmVisibilityDef& v) {
                    const int32_t type = v.getType();
                    QCheckBox* box = F::createCheckBox(this, type == 1 || type == 2, false);
                    // stateChanged is also sent when code ticks a box, so it is connected after
                    // createCheckBox has given the box its initial state. Connected earlier, that
                    // initial state could be recorded as an edit.
                    connect(box, SIGNAL(stateChanged(int)), this, SLOT(writeDefVisibility(int)));
                    return box;
                }),
            [&] { KvLmUIItemLists::release(m_lists.visibilities); },
            [&] { applyDefVisibilities(name); });
    });
}

// The recorded value is built from the tick alone: Qt::Checked gives true and any other state
// gives false. A row that is toggled twice is still recorded, now with an explicit state, even if
// it began as the default.
void KvLmUIOrreryObjectProperties::writeDefVisibility(int state) {
    guarded([&] {
        if (const std::optional<uint32_t> i = L::rowIndex(sender()))
            L::recordPending(m_subGeometryIndices, m_lists.visibilities, *i,
                             KvLmVisibilityDef(state == Qt::Checked));
    });
}

// Works as applyDefLayers does, with the kind picking both the setter and the item count that
// writeFacetedPending checks against.
void KvLmUIOrreryObjectProperties::applyDefVisibilities(const QString& kind) {
    if (const std::optional<bool> edges = edgesNamed(kind))
        writeFacetedPending(*this, m_geometryId, m_subGeometryIndices, m_lists.visibilities, *edges,
                            *edges ? &KvLmFacetedData::setEdgeVisibilities
                                   : &KvLmFacetedData::setFaceVisibilities,
                            tr("Writing the visibilities"));
}

// ---- face list, materials, transparencies ------------------------------------------------------

namespace {

// True when every run of the list is a count followed by that many indices of the vertices
// there are.
bool faceListFits(const std::vector<int32_t>& list, int64_t numVertices) {
    // Any result from zero up counts as fitting. With five vertices, {3, 0, 1, 2, 4, 0, 2, 3, 4}
    // fits as a run of three and a run of four. With four vertices it does not, because index 4 is
    // past the last vertex.
    return E::faceListRuns(list, numVertices) >= 0;
}

// The per-item lists of a shell that a new face list would drop: kept when the faces and edges
// stay as many as they were, the vertex lists always (the vertices do not change).
class ShellItemLists {
public:
    // Must be built before the new face list is set, since it reads the counts and values the
    // shell is about to lose. A per-item list that is not named in this constructor is not brought
    // back by restore().
    explicit ShellItemLists(const KvLmShellData& d)
        : m_faces(d.numFaces())
        , m_edges(d.numEdges())
        , m_vertices(d.numVertices()) {
        // Each call names the test, the reader and the writer of one list, and the count must
        // match the kind of item. Passing the face count for an edge list would keep only part of
        // it, or ask for more than there is.
        keep(d, &KvLmShellData::hasEdgeColors, &KvLmShellData::getEdgeColors,
             &KvLmShellData::setEdgeColors, m_edges, false);
        keep(d, &KvLmShellData::hasEdgeLayers, &KvLmShellData::getEdgeLayers,
             &KvLmShellData::setEdgeLayers, m_edges, false);
        keep(d, &KvLmShellData::hasEdgeLinetypes, &KvLmShellData::getEdgeLinetypes,
             &KvLmShellData::setEdgeLinetypes, m_edges, false);
        keep(d, &KvLmShellData::hasEdgeVisibilities, &KvLmShellData::getEdgeVisibilities,
             &KvLmShellData::setEdgeVisibilities, m_edges, false);
        // The face lists use the face count and are not marked as per-vertex, so restore() puts
        // them back only when the counts still agree.
        keep(d, &KvLmShellData::hasFaceColors, &KvLmShellData::getFaceColors,
             &KvLmShellData::setFaceColors, m_faces, false);
        keep(d, &KvLmShellData::hasFaceLayers, &KvLmShellData::getFaceLayers,
             &KvLmShellData::setFaceLayers, m_faces, false);
        keep(d, &KvLmShellData::hasFaceNormals, &KvLmShellData::getFaceNormals,
             &KvLmShellData::setFaceNormals, m_faces, false);
        keep(d, &KvLmShellData::hasFaceMappers, &KvLmShellData::getFaceMappers,
             &KvLmShellData::setFaceMappers, m_faces, false);
        keep(d, &KvLmShellData::hasFaceMaterials, &KvLmShellData::getFaceMaterials,
             &KvLmShellData::setFaceMaterials, m_faces, false);
        keep(d, &KvLmShellData::hasFaceTransparencies, &KvLmShellData::getFaceTransparencies,
             &KvLmShellData::setFaceTransparencies, m_faces, false);
        keep(d, &KvLmShellData::hasFaceVisibilities, &KvLmShellData::getFaceVisibilities,
             &KvLmShellData::setFaceVisibilities, m_faces, false);
        keep(d, &KvLmShellData::hasFaceFillOrigins, &KvLmShellData::getFaceFillOrigins,
             &KvLmShellData::setFaceFillOrigins, m_faces, false);
        keep(d, &KvLmShellData::hasFaceFillDirections, &KvLmShellData::getFaceFillDirections,
             &KvLmShellData::setFaceFillDirections, m_faces, false);
        // The vertex lists are marked true because setFace passes the shell's vertices back
        // unchanged, so each value still belongs to the same vertex whatever happens to the faces.
        keep(d, &KvLmShellData::hasVertexColors, &KvLmShellData::getVertexColors,
             &KvLmShellData::setVertexColors, m_vertices, true);
        keep(d, &KvLmShellData::hasVertexMappingCoords, &KvLmShellData::getVertexMappingCoords,
             &KvLmShellData::setVertexMappingCoords, m_vertices, true);
        keep(d, &KvLmShellData::hasVertexNormals, &KvLmShellData::getVertexNormals,
             &KvLmShellData::setVertexNormals, m_vertices, true);
    }
    /// Puts the lists back after the shell got its new face list.
    void restore(KvLmShellData& d) const {
        // Both counts must agree, because the lists are tied to items only by position. If a shell
        // with 6 faces and 12 edges comes out with 6 and 11, its face and edge lists stay dropped
        // and only the vertex lists return.
        const bool sameItems = d.numFaces() == m_faces && d.numEdges() == m_edges;
        for (const Kept& k : m_kept)
            if (sameItems || k.perVertex)
                k.put(d);
    }

private:
    // The lists have different element types. Wrapping values, indices and setter in one function
    // lets them share a single vector.
    struct Kept {
        bool perVertex;
        std::function<void(KvLmShellData&)> put;
    };
    // A list the shell does not have is skipped, so that restore() does not give it one it lacked
    // before.
    template <class Has, class Get, class Set>
    void keep(const KvLmShellData& d, Has has, Get get, Set set, int32_t count, bool perVertex) {
        if (!(d.*has)() || count <= 0)
            return;
        auto values = (d.*get)(0, count);
        // The setters take explicit item numbers, so a full run is made: four values give 0, 1, 2,
        // 3. It is sized by the values actually returned and not by `count`, which keeps both
        // vectors the same length.
        std::vector<int32_t> all(values.size());
        for (size_t i = 0; i < all.size(); ++i)
            all[i] = int32_t(i);
        m_kept.push_back(Kept{perVertex, [set, all = std::move(all), values = std::move(values)](
                                             KvLmShellData& s) { (s.*set)(all, values); }});
    }

    // The counts as they were before the new face list. Only faces and edges are compared later;
    // the vertex count serves just to read the vertex lists.
    int32_t m_faces, m_edges, m_vertices;
    std::vector<Kept> m_kept;
};

} // namespace

// Here m_subGeometryIndices holds the raw face list, vertex counts and vertex indices together,
// and not the numbers of edited items as in the pending dialogs. Each row is written by setFace as
// soon as it is applied, so the way the dialog is closed makes no difference.
void KvLmUIOrreryObjectProperties::showFaces() {
    guarded([&] {
        QTreeWidget* tree = nullptr;
        std::unique_ptr<QDialog> dialog(buildListDialog(
            QStringLiteral("Faces"), m_subGeometryIndices.size(), 260, tree,
            L::lateRows(
                *this, m_subGeometryIndices.size(), QStringLiteral("Face_"), QString(),
                [](uint32_t) { return L::Caption::Plain; },
                // Written at once: an entry is as loaded until its row's editor exists.
                [this](QTreeWidget* t, QTreeWidgetItem* item, uint32_t i) {
                    if (i >= m_subGeometryIndices.size())
                        return;
                    // The list is stored unsigned but its entries are signed. The cast brings
                    // negative ones back: a stored 4294967293 is shown as -3.
                    QObject* b = F::addLineEditEditor(
                        this, t, item, QString::number(int32_t(m_subGeometryIndices[i])), false,
                        false);
                    if (!b)
                        return;
                    b->setProperty("index", L::indexValue(i));
                    connect(b, SIGNAL(clicked()), this, SLOT(setFace()));
                })));
        if (dialog)
            runDialog(dialog.release());
    });
}

// Applies one entry of the face list. The geometry can only take the list as a whole, so a changed
// copy is checked and written first, and the panel's own list follows only once that has
// succeeded.
void KvLmUIOrreryObjectProperties::setFace() {
    guarded([&] {
        if (m_geometryId.isNull())
            return;
        const KvLmQPushButton* b = E::applyButton(sender());
        if (!b || E::untouched(b))
            return;
        const std::optional<uint32_t> i = L::listEntry(*this, b, m_subGeometryIndices.size(),
                                                       tr("The face list has no entry %1."));
        if (!i)
            return;
        bool ok = false;
        // Parsing into 64 bits lets the range be tested before narrowing. The text 2147483648
        // parses well but lies one above the 32-bit maximum, so the row shows its old text again
        // and nothing wraps round.
        const qlonglong v = F::lineEditText(b).trimmed().toLongLong(&ok, 10);
        if (!ok || v < std::numeric_limits<int32_t>::min() ||
            v > std::numeric_limits<int32_t>::max()) {
            E::restoreShown(b);
            return;
        }
        // The same number typed in another way, such as 03 for 3, is accepted as shown without a
        // write.
        if (int32_t(v) == int32_t(m_subGeometryIndices[*i])) {
            E::markShown(b);
            return;
        }
        // The edit is made in a signed copy, so a refused write leaves m_subGeometryIndices as it
        // was.
        std::vector<int32_t> list(m_subGeometryIndices.size());
        for (size_t k = 0; k < list.size(); ++k)
            list[k] = int32_t(m_subGeometryIndices[k]);
        list[*i] = int32_t(v);
        const int32_t type = m_geometryId.getType();
        auto refuse = [&](const QString& why) {
            E::restoreShown(b);
            reportProblem(why);
        };
        const QString malformed =
            tr("Entry %1 cannot be %2: every face must be its vertex count followed by as many "
               "indices of the shell's vertices. Nothing was written.")
                .arg(*i)
                .arg(v);
        int32_t result = 0;
        if (type == KvLmGeometryType::kShell) {
            KvLmShellDataPtr data = m_geometryId.openAsShell();
            KvLmShellData* d = data.checked();
            const std::vector<KvGePoint3d> vertices = d->getVertices();
            // Every single edit must leave a well-formed list, as there is no later moment when
            // several are written together. With four vertices, changing the first 3 of {3, 0, 1,
            // 2, 3, 0, 2, 3} to 4 uses up 0, 1, 2, 3 and leaves {0, 2, 3}, where the 2 has only
            // one entry after it, so it is refused.
            if (!faceListFits(list, int64_t(vertices.size())))
                return refuse(malformed);
            // The new list drops the per-item lists; they come back where they still fit.
            const ShellItemLists kept(*d);
            // The vertices are handed over unchanged because the call takes them together with the
            // faces.
            result = d->setVerticesAndFaces(int32_t(vertices.size()), vertices.data(),
                                            int32_t(list.size()), list.data());
            // The lists are put back only after a successful write, as restore() compares the old
            // counts with those of the new faces.
            if (result == 0)
                kept.restore(*d);
        } else if (type == KvLmGeometryType::kColoredShape) {
            KvLmColoredShapeDataPtr data = m_geometryId.openAsColoredShape();
            // This kind takes the same check and write as a shell, but no per-item lists are kept
            // for it.
            KvLmColoredShapeData* d = data.checked();
            const std::vector<KvGePoint3d> vertices = d->getVertices();
            if (!faceListFits(list, int64_t(vertices.size())))
                return refuse(malformed);
            result = d->setVerticesAndFaces(int32_t(vertices.size()), vertices.data(),
                                            int32_t(list.size()), list.data());
        } else {
            return;
        }
        if (result != 0) {
            E::restoreShown(b);
            L::reportRefused(*this, result, tr("Writing the face list"));
            return;
        }
        // Updating the entry after the write keeps the panel's list equal to the geometry's, and
        // the next edit starts from it.
        m_subGeometryIndices[*i] = uint32_t(int32_t(v));
        E::markShown(b);
        emit updateViewer();
    });
}

// Materials are a face-only list, so the setter is fixed. The caption function also decides which
// faces get a row, which is why row numbers can have gaps.
void KvLmUIOrreryObjectProperties::showFacesMaterials() {
    guarded([&] {
        auto& list = m_lists.forDialog(m_lists.materials);
        runPendingListDialog(
            QStringLiteral("Faces materials"), list.size(), 260,
            definitionRows(
                *this, list, QStringLiteral("Material_"), QStringLiteral(":"),
                [](const KvLmMaterialDef& m) {
                    const int32_t type = m.getType();
                    // No row for a material that names none or another kind; the others keep
                    // their indices.
                    if ((type == KvLmMaterialDef::kId && m.getMaterial().isNull()) ||
                        (type != KvLmMaterialDef::kDefault && type != KvLmMaterialDef::kId &&
                         type != KvLmMaterialDef::kInherited))
                        return L::Caption::None;
                    return mutedIf(type == KvLmMaterialDef::kDefault);
                },
                [this](const KvLmMaterialDef& m) {
                    // The combo is made differently for each kind the caption function lets
                    // through: by index for a default, by the material's own name for an id, and
                    // by the inherited name for what remains.
                    QComboBox* combo = nullptr;
                    if (m.getType() == KvLmMaterialDef::kDefault) {
                        combo = F::createIndexComboBox(this, QStringList(), 0, false, 1);
                    } else if (m.getType() == KvLmMaterialDef::kId) {
                        // Opened to read its name only.
                        KvLmMaterialPtr material = m.getMaterial().openObject(0);
                        combo =
                            F::createComboBox(this, QStringList(),
                                              toQString(material.checked()->getName()), false, 1);
                    } else {
                        combo =
                            F::createComboBox(this, QStringList(),
                                              F::inheritedName(m.getInheritedMaterial()), false, 1);
                    }
                    connect(combo, SIGNAL(activated(const QString&)), this,
                            SLOT(writeDefMaterial(const QString&)));
                    return combo;
                }),
            [&] { KvLmUIItemLists::release(m_lists.materials); },
            [&] {
                writeFacetedPending(*this, m_geometryId, m_subGeometryIndices, m_lists.materials,
                                    false, &KvLmFacetedData::setFaceMaterials,
                                    tr("Writing the face materials"));
            });
    });
}

void KvLmUIOrreryObjectProperties::writeDefMaterial(const QString& text) {
    guarded([&] {
        const std::optional<uint32_t> i = L::rowIndex(sender());
        if (!i)
            return;
        // "ByBlock" and "ByLayer" name database materials here like any other text.
        KvLmMaterialDef value;
        // The materials are searched by name, with letter case counting, and the first match wins.
        // With an empty text, no database or no match, the default-constructed material is what
        // gets recorded.
        if (!text.isEmpty() && !m_databaseId.isNull())
            if (KvLmDatabasePtr db = m_databaseId.openObject(0))
                for (KvLmMaterialIterator it = db->getMaterialsIterator(); !it.done(); it.step())
                    if (KvLmMaterialPtr m = it.current().openObject(0))
                        if (toQString(m->getName()) == text) {
                            value = KvLmMaterialDef(it.current());
                            break;
                        }
        L::recordPending(m_subGeometryIndices, m_lists.materials, *i, value);
    });
}

// The rows are not made by definitionRows because the editor here is a text field with an apply
// button, which addLineEditEditor places in the row itself. The index goes on that button, since
// it sends the signal.
void KvLmUIOrreryObjectProperties::showFacesTransparencies() {
    guarded([&] {
        auto& list = m_lists.forDialog(m_lists.transparencies);
        // The values as loaded: the list holds the pending values while the dialog runs.
        const auto loaded = std::make_shared<const std::vector<KvLmTransparencyDef>>(list);
        runPendingListDialog(
            QStringLiteral("Faces transparencies"), list.size(), 260,
            L::lateRows(
                *this, list.size(), QStringLiteral("Face_"), QString(),
                [&](uint32_t i) {
                    return mutedIf(list[i].getType() == KvLmTransparencyDef::kDefault);
                },
                [this, loaded](QTreeWidget* t, QTreeWidgetItem* item, uint32_t i) {
                    if (i >= loaded->size())
                        return;
                    // The 'g' format keeps six significant digits, so 0.123456789 is shown as
                    // 0.123457. The text alone cannot give the loaded value back.
                    QObject* b = F::addLineEditEditor(
                        this, t, item, QStringLiteral("%1").arg((*loaded)[i].getValue(), 0, 'g'),
                        false, false);
                    if (!b)
                        return;
                    b->setProperty("index", L::indexValue(i));
                    connect(b, SIGNAL(clicked()), this, SLOT(writeDefTransparency()));
                }),
            [&] { KvLmUIItemLists::release(m_lists.transparencies); },
            [&] {
                writeFacetedPending(
                    *this, m_geometryId, m_subGeometryIndices, m_lists.transparencies, false,
                    &KvLmFacetedData::setFaceTransparencies, tr("Writing the face transparencies"));
            });
    });
}

void KvLmUIOrreryObjectProperties::writeDefTransparency() {
    guarded([&] {
        // An untouched row records nothing: its text is the value rounded to six digits.
        L::recordApplied(
            sender(), m_subGeometryIndices, m_lists.transparencies,
            [](const KvLmQPushButton* b) { return E::appliedReal(b); });
    });
}

// ---- face mappers ------------------------------------------------------------------------------

void KvLmUIOrreryObjectProperties::showMappers() {
    guarded([&] {
        auto& list = m_lists.forDialog(m_lists.mappers);
        // The rows' records live as long as the dialog.
        std::vector<KvLmUIMapperEntry> records(list.size());
        // Declared after `records`, so it is destroyed first and the member pointer is cleared
        // before the vector it points to goes away. This also holds when the scope is left by an
        // exception.
        const L::AtExit forget([&] { m_mapperRecords = nullptr; });
        runPendingListDialog(
            QStringLiteral("Faces mappers"), list.size(), 290,
            [&](QTreeWidget* t, uint32_t i) {
                QTreeWidgetItem* item =
                    L::captionRow(*this, t, list.size(), QStringLiteral("Mapper_"), QString(), i,
                                  list[i].getType() == 0, false);
                // The item has no children yet, and Qt would normally draw no expander for it.
                // Forcing the indicator lets the user open the row, and mapperItmExpanded is
                // called on that.
                item->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
                // Each record takes a copy of the mapper as loaded, along with its face number.
                // The next call stores the record's address in the item, so `records` is sized in
                // advance and must not grow or be reassigned while the dialog runs.
                records[i] = KvLmUIMapperEntry{list[i], false, i};
                item->setData(0, KvBrowserItem::kRecordRole,
                              QVariant::fromValue(static_cast<void*>(&records[i])));
            },
            [&] { KvLmUIItemLists::release(m_lists.mappers); },
            [&] {
                m_mapperRecords = nullptr;
                writeFacetedPending(*this, m_geometryId, m_subGeometryIndices, m_lists.mappers,
                                    false, &KvLmFacetedData::setFaceMappers,
                                    tr("Writing the face mappers"));
            },
            [&](QTreeWidget* tree) {
                // Set just before the dialog runs, once all the rows have their records. Until
                // then mapperRecordOf finds no records and the mapper slots do nothing.
                m_mapperRecords = &records;
                connect(tree, SIGNAL(itemExpanded(QTreeWidgetItem*)), this,
                        SLOT(mapperItmExpanded(QTreeWidgetItem*)));
            });
    });
}

namespace {
// The record a mapper combo carries, when it is one of the running dialog's.
KvLmUIMapperEntry* mapperRecordOf(const QObject* sender, std::vector<KvLmUIMapperEntry>* records) {
    if (!sender || !records || records->empty())
        return nullptr;
    // The property holds a bare pointer, which is not followed until the range test below has
    // passed. A sender without the property yields null, and that fails the test as well.
    auto* record = static_cast<KvLmUIMapperEntry*>(sender->property("mapper").value<void*>());
    const KvLmUIMapperEntry* first = records->data();
    // A pointer outside the current vector, for example one from a dialog that has already ended,
    // is treated as no record.
    if (record < first || record >= first + records->size())
        return nullptr;
    return record;
}

// The texts are compared exactly and untranslated, so they must match the entries the combo
// offers. An unknown text gives none, and the slot then records nothing.
std::optional<int32_t> autoTransformOf(const QString& text) {
    if (text == QLatin1String("None"))
        return KvLmMapperDef::kNone;
    if (text == QLatin1String("Object"))
        return KvLmMapperDef::kObject;
    if (text == QLatin1String("Model"))
        return KvLmMapperDef::kModel;
    return std::nullopt;
}

// The position in the list is itself the stored value: the third text gives 2. The order of
// F::projections() must therefore agree with the numbers KvLmMapperDef uses.
std::optional<int32_t> projectionOf(const QString& text) {
    const int i = F::projections().indexOf(text);
    return i < 0 ? std::nullopt : std::optional<int32_t>(i);
}

// Records one field of a face's mapper, set by `set`: a face edited before keeps its other
// edits.
void recordMapperField(std::vector<uint32_t>& indices, std::vector<KvLmMapperDef>& mappers,
                       const KvLmUIMapperEntry& record, int32_t value,
                       void (KvLmMapperDef::*set)(int32_t)) {
    // The position found in `indices` is also the position in `mappers`. If face 3 first gets a
    // new auto transform and then a new projection, the second edit lands in the same pending
    // mapper. Starting again from the loaded record would lose the first.
    const auto at = std::find(indices.begin(), indices.end(), record.faceIndex);
    const size_t j = size_t(at - indices.begin());
    if (at != indices.end() && j < mappers.size()) {
        (mappers[j].*set)(value);
        return;
    }
    // A face's first edit starts from a copy of its loaded mapper, because the whole mapper is
    // written later and its other fields must come through unchanged. The record itself stays as
    // loaded.
    KvLmMapperDef candidate = record.mapper;
    (candidate.*set)(value);
    L::recordPending(indices, mappers, record.faceIndex, candidate);
}
} // namespace

void KvLmUIOrreryObjectProperties::writeAutoTrToMapper(const QString& text) {
    guarded([&] {
        const std::optional<int32_t> v = autoTransformOf(text);
        // Both the value and the record must be found, otherwise the edit is ignored. The sender
        // is the combo inside an expanded mapper row.
        if (KvLmUIMapperEntry* record = mapperRecordOf(sender(), m_mapperRecords); v && record)
            recordMapperField(m_subGeometryIndices, m_lists.mappers, *record, *v,
                              &KvLmMapperDef::setAutoTransform);
    });
}

void KvLmUIOrreryObjectProperties::writeProjToMapper(const QString& text) {
    guarded([&] {
        const std::optional<int32_t> v = projectionOf(text);
        if (KvLmUIMapperEntry* record = mapperRecordOf(sender(), m_mapperRecords); v && record)
            recordMapperField(m_subGeometryIndices, m_lists.mappers, *record, *v,
                              &KvLmMapperDef::setProjection);
    });
}

// ---- number lists ------------------------------------------------------------------------------

void KvLmUIOrreryObjectProperties::showDoubleValues() {
    guarded([&] {
        auto& list = m_lists.doubles;
        // The question is asked for the list as the dialog finds it, before it is sized.
        if (!confirmObjectCount(unsigned(std::min<size_t>(list.size(), 0xFFFFFFFFu))))
            return;
        // An empty list is filled with zeros up to the item count, so that values can be entered
        // where there were none.
        if (list.empty() && m_lists.itemCount != 0)
            list.resize(m_lists.itemCount, 0.0);
        const QString name = L::senderName(sender());
        QTreeWidget* tree = nullptr;
        std::unique_ptr<QDialog> dialog(buildListDialog(
            name, list.size(), 260, tree,
            L::lateRows(
                *this, list.size(), name + QLatin1Char('_'), QString(),
                [](uint32_t) { return L::Caption::Plain; },
                // Written at once: an entry is as loaded until its row's editor exists.
                [this, name](QTreeWidget* t, QTreeWidgetItem* item, uint32_t i) {
                    const auto& shown = m_lists.doubles;
                    if (i >= shown.size())
                        return;
                    // Rounding noise is shown as a plain 0, for instance 3e-17. Only the text is
                    // affected, and the entry in the list keeps its value.
                    const double v = std::abs(shown[i]) <= 1e-16 ? 0.0 : shown[i];
                    QObject* b = F::addLineEditEditor(
                        this, t, item, QStringLiteral("%1").arg(v, 0, 'g'), false, false);
                    if (!b)
                        return;
                    b->setProperty("index", L::indexValue(i));
                    // When a row is applied the sender is this button and no longer the one that
                    // opened the dialog, so the list's name has to be passed on. setDoubleValue
                    // uses it to tell weights from knots.
                    b->setProperty("name", name);
                    connect(b, SIGNAL(clicked()), this, SLOT(setDoubleValue()));
                }),
            false));
        if (dialog)
            runDialog(dialog.release());
    });
}

// Writes one number straight to the geometry. The panel's list is changed only after the write is
// accepted, so the two stay equal when it is refused.
void KvLmUIOrreryObjectProperties::setDoubleValue() {
    guarded([&] {
        if (m_geometryId.isNull())
            return;
        const KvLmQPushButton* b = E::applyButton(sender());
        const std::optional<uint32_t> i =
            L::listEntry(*this, b, m_lists.doubles.size(), tr("The list has no entry %1."));
        if (!i)
            return;
        // An untouched row writes nothing (its text is the value rounded); a text that is not a
        // number shows the value again.
        const std::optional<double> v = E::appliedReal(b);
        if (!v)
            return;
        const QString name = L::senderName(b);
        const int32_t type = m_geometryId.getType();
        // A reference into the list, valid throughout because nothing below resizes it. It still
        // holds the old value until the end of the method.
        double& entry = m_lists.doubles[*i];
        // A value that E::differs does not count as a change is not written; the text entered just
        // becomes the row's shown text.
        if (!E::differs(*v, entry)) {
            E::markShown(b);
            return;
        }
        int32_t result = 0;
        if (type == KvLmGeometryType::kCylinder) {
            KvLmCylinderDataPtr c = m_geometryId.openAsCylinder();
            // The radii are set as a whole list, so the edited one goes into a copy together with
            // its unchanged neighbours.
            std::vector<double> radii = m_lists.doubles;
            radii[*i] = *v;
            c.checked()->setRadii(radii);
        } else if (type == KvLmGeometryType::kNurbs &&
                   (name == QLatin1String("Weight") || name == QLatin1String("Knot"))) {
            KvLmNurbsDataPtr n = m_geometryId.openAsNurbs();
            // The entry edited is written at its own index.
            result = name == QLatin1String("Weight") ? n.checked()->setWeightAt(int32_t(*i), *v)
                                                     : n.checked()->setKnotAt(int32_t(*i), *v);
        } else {
            return;
        }
        if (result != 0) {
            E::restoreShown(b);
            L::reportRefused(*this, result, tr("Writing the value"));
            return;
        }
        // The next radius edit copies this list, so a value left old here would be written back
        // over the one just set.
        entry = *v;
        E::markShown(b);
        emit updateViewer();
    });
}

// Runs a dialog whose list changes its meaning on the way: it holds the loaded values while the
// rows are built and only the edited ones afterwards. If 100 faces are shown and rows 7 and 2 are
// edited, `accepted` finds the indices {7, 2} and two values.
void KvLmUIOrreryObjectProperties::runPendingListDialog(
    const QString& title, size_t count, int minWidth,
    const std::function<void(QTreeWidget*, uint32_t)>& row, const std::function<void()>& emptyList,
    const std::function<void()>& accepted, const std::function<void(QTreeWidget*)>& beforeRun) {
    QTreeWidget* tree = nullptr;
    // This must come before the list is emptied, since row functions read the loaded values from
    // it or have already copied them.
    std::unique_ptr<QDialog> dialog(buildListDialog(title, count, minWidth, tree, row));
    if (!dialog)
        return;
    // The shown list and the index list are emptied however the dialog ends.
    const L::AtExit empty([&] {
        emptyList();
        m_subGeometryIndices.clear();
    });
    // From here on the list and m_subGeometryIndices form the pending pairs. A leftover entry in
    // either would shift the pairing and write values to the wrong items.
    emptyList();
    m_subGeometryIndices.clear();
    if (beforeRun)
        beforeRun(tree);
    // `accepted` reads the pending pairs before the guard empties them. When the dialog is
    // cancelled they are simply dropped and the geometry is not touched.
    if (runDialog(dialog.release()) == QDialog::Accepted)
        accepted();
}
