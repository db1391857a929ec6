// The shell toolkit dialog: a shell (or every shell of an entity) analysed by the toolkit of
// BK_Gi, its orientation repaired and its faces triangulated in the toolkit's copy, the one-shell
// form writing that copy back on OK, and the findings dumped into the scene as an entity
// "ShellToolkitDump". Also the property tree's context menu that opens the dialog.
#include <ViewerProperties/KvLmUIOrreryObjectProperties.h>

#include <ViewerShellBase/KvLmUITextRows.h>

#include "KvLmUIListDialogs.h"

#include <ViewerProperties/KvLmUIPropertyFactory.h>
#include <ViewerProperties/KvLmUIPropertyRows.h>

#include <ViewerShellBase/KvLmUIPrompts.h>

#include <LM_Orrery/KvLmError.h>
#include <LM_Orrery/LM_Orrery.h>

#include <QAction>
#include <QCheckBox>
#include <QDialog>
#include <QMenu>
#include <QTreeWidget>

#include <cmath>
#include <memory>
#include <numbers>
#include <unordered_set>

namespace F = KvLmUIPropertyFactory;
namespace L = KvLmUIListDialogs;

namespace {

using Panel = KvLmUIOrreryObjectProperties;
using EdgeRef = KvGiShellToolkit::EdgeRef;
using Callback = KvGiShellToolkit::KvGiShellFaceOrientationCallback;

// Red marks the findings, grey the other edges of the faces concerned, and green the faces found
// correctly oriented.
const KvLmColorDef kRed(255, 0, 0);
const KvLmColorDef kGrey(127, 127, 127);
const KvLmColorDef kGreen(0, 255, 0);

// The shell data the toolkit holds, as the dump reads it: only faces that are whole runs of
// vertices that exist are used, whatever offsets and edges the toolkit names.
class DumpSource {
public:
    // Keeps pointers into the toolkit's own arrays rather than copies, so an instance must not be
    // used after the shell data has changed; writeDump builds a new one for each dump. Negative
    // counts become zero.
    explicit DumpSource(const KvGiShellToolkit& toolkit)
        : m_numVertices(std::max(toolkit.numVertices(), 0))
        , m_vertices(toolkit.vertices())
        , m_size(std::max(toolkit.faceListSize(), 0))
        , m_faces(toolkit.faceList()) {
        // With no array the count drops to zero, so every later bounds check fails before the null
        // pointer could be read.
        if (!m_vertices)
            m_numVertices = 0;
        if (!m_faces)
            m_size = 0;
    }

    /// The vertex count of the face at `offset`, 0 when no face starts there (past the list, a
    /// hole or a run shorter than three, a run past the end, an index outside the vertices).
    int32_t faceSize(uint32_t offset) const {
        // The comparison is made in 64 bits, so a large unsigned offset can't wrap to a negative
        // number and slip through.
        if (int64_t(offset) >= m_size)
            return 0;
        const int32_t n = m_faces[offset];
        // A run is a count followed by that many vertex indices. In the nine-entry list
        // 4,0,1,2,3,3,0,1,4 the face at offset 5 has n = 3, and 5 + 1 + 3 = 9 just fits; with
        // eight entries it would be turned down.
        if (n < 3 || int64_t(offset) + 1 + n > m_size)
            return 0;
        for (int32_t k = 0; k < n; ++k)
            if (!validVertex(m_faces[offset + 1 + k]))
                return 0;
        return n;
    }
    /// The vertex count of the face an edge reference names, 0 when it names no edge of one.
    int32_t faceOfEdge(const KvGiShellToolkit::EdgeRef& r) const {
        const int32_t n = faceSize(r.faceOffset);
        // When faceSize gives 0 no unsigned edge number is below it, so a bad offset and a bad
        // edge number both end in 0.
        return r.edge < uint32_t(n) ? n : 0;
    }
    /// The two ends of edge `e` of the face at `offset` (a face checked by faceSize).
    std::pair<int32_t, int32_t> edge(uint32_t offset, int32_t n, int32_t e) const {
        // The remainder closes the loop: for n = 4, edge 3 joins the fourth vertex back to the
        // first.
        return {m_faces[offset + 1 + e], m_faces[offset + 1 + (e + 1) % n]};
    }
    const KvGePoint3d& vertex(int32_t i) const { return m_vertices[i]; }
    /// Appends the face at `offset` (count and indices) to `out`; false when it is no face.
    bool copyFace(uint32_t offset, std::vector<int32_t>& out) const {
        const int32_t n = faceSize(offset);
        if (n == 0)
            return false;
        // The count is copied along with its indices, so `out` is itself a face list that
        // appendShell can take unchanged.
        out.insert(out.end(), m_faces + offset, m_faces + offset + 1 + n);
        return true;
    }
    /// Walks the runs of the face list in order, handing each face's offset to `f`; holes and
    /// runs that are no face are passed over, a run past the end stops the walk.
    template <class Visit>
    void eachFace(Visit f) const {
        int64_t at = 0;
        while (at < m_size) {
            // A negative count marks a hole, whose indices still take up room: -3 is stepped over
            // as four entries. Widening before std::abs keeps the smallest 32-bit value well
            // defined. A count of 0 still moves on by one, so the walk always ends.
            const int64_t n = std::abs(int64_t(m_faces[at]));
            if (at + 1 + n > m_size)
                break;
            // Holes, short runs and runs with unusable vertices give 0 here and are passed over,
            // but the step below still uses their length so that the next run is found.
            if (faceSize(uint32_t(at)) > 0)
                f(uint32_t(at));
            at += 1 + n;
        }
    }
    /// A shell of these vertices and `faces` appended to `entity` (nothing for no faces is
    /// still a shell without faces). Vertices that are not finite would refuse the whole shell:
    /// then only the vertices the faces use are passed, renumbered.
    void appendShell(KvLmEntity& entity, const std::vector<int32_t>& faces) const {
        // All the vertices are tested, not just those in use, because the first branch below
        // passes the whole array.
        bool finite = true;
        for (int32_t i = 0; i < m_numVertices && finite; ++i)
            finite = std::isfinite(m_vertices[i].x) && std::isfinite(m_vertices[i].y) &&
                     std::isfinite(m_vertices[i].z);
        KvLmGeometryDataId id;
        // Here the indices in `faces` stay valid as they are, since the complete vertex array goes
        // with them.
        if (finite) {
            id = entity.appendShell(m_numVertices, m_numVertices ? m_vertices : nullptr,
                                    int32_t(faces.size()), faces.empty() ? nullptr : faces.data());
        } else {
            // Maps old vertex numbers to new ones, -1 meaning not used yet. New numbers follow
            // first use: faces 3,5,2,7 and 3,7,2,9 become 3,0,1,2 and 3,2,1,3, with vertices 5, 2,
            // 7 and 9 passed. There are no bounds checks, so `faces` must have been filled by
            // copyFace, which lets through only existing, finite vertices.
            std::vector<int32_t> renumbered(size_t(m_numVertices), -1);
            std::vector<KvGePoint3d> used;
            std::vector<int32_t> list;
            list.reserve(faces.size());
            for (size_t at = 0; at < faces.size(); at += size_t(faces[at]) + 1) {
                const int32_t n = faces[at];
                list.push_back(n);
                for (int32_t k = 1; k <= n; ++k) {
                    int32_t& to = renumbered[size_t(faces[at + k])];
                    if (to < 0) {
                        to = int32_t(used.size());
                        used.push_back(m_vertices[faces[at + k]]);
                    }
                    list.push_back(to);
                }
            }
            id = entity.appendShell(int32_t(used.size()), used.empty() ? nullptr : used.data(),
                                    int32_t(list.size()), list.empty() ? nullptr : list.data());
        }
        // A null id is raised as an error, so a shell that could not be added is not silently
        // missing from the dump.
        if (id.isNull())
            KvLmBaseIObjectPtr::kvLmThrow(KvLmResult::kInvalidInput);
    }

private:
    // Finiteness is part of validity, so a face touching a NaN or infinite vertex counts as no
    // face at all. That is why the renumbered vertices in appendShell are sure to be finite.
    bool validVertex(int32_t i) const {
        if (i < 0 || i >= m_numVertices)
            return false;
        const KvGePoint3d& p = m_vertices[i];
        return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
    }

    int32_t m_numVertices;
    const KvGePoint3d* m_vertices;
    int64_t m_size;
    const int32_t* m_faces;
};

// A key that ignores direction: (7, 3) and (3, 7) both give 3 in the high half and 7 in the low
// half, so an edge is recognised from either of its two faces.
uint64_t edgeKey(std::pair<int32_t, int32_t> e) {
    // std::minmax returns references to its arguments. They stay valid here because `e` is a named
    // parameter that lives until the return; passing temporaries would leave them dangling.
    const auto [a, b] = std::minmax(e.first, e.second);
    return uint64_t(uint32_t(a)) << 32 | uint32_t(b);
}

// A sub-entity of the dump, opened for write, with its colour and (not 0) lineweight.
KvLmEntityPtr appendPart(KvLmEntity& dump, const char16_t* name, const KvLmColorDef& color,
                         uint8_t lineweight = 0) {
    const KvLmGeometryDataId id = dump.appendSubEntity(KvString(name));
    KvLmEntityPtr part = id.openAsSubEntity(1);
    if (!part)
        KvLmBaseIObjectPtr::kvLmThrow();
    part->setColor(color, KvLm::kAll);
    // Zero means the lineweight is not set at all, so the part keeps whatever it has by default.
    if (lineweight)
        part->setLineWeight(KvLmLineWeightDef(lineweight), KvLm::kAll);
    return part;
}

// The vertex numbers are not checked here; callers pass ends handed out by eachEdgeOfFace, which
// visits only faces that faceSize has accepted.
void appendLine(KvLmEntity& part, const DumpSource& data, std::pair<int32_t, int32_t> e) {
    const KvGePoint3d points[2] = {data.vertex(e.first), data.vertex(e.second)};
    part.appendPolyline(2, points);
}

// These defaults match the initial ticks set in generateShellToolkitDump and the fallbacks in
// dumpToolkitData; change all three together.
struct DumpOptions {
    bool badOnly = false;
    bool sharpFaces = true;
    bool sharpEdges = true;
    bool incorrectFaces = true;
    std::optional<double> creaseAngle; // radians; none: no crease edges
};

// Calls f(named, ends) for each edge of the face an edge reference names (`named`: it is the
// edge named); nothing when the reference names no edge of a face the toolkit holds.
template <class Visit>
void eachEdgeOfFace(const DumpSource& data, const EdgeRef& r, Visit f) {
    // For a reference to edge 2 of a four-sided face, `f` is called four times, with `named`
    // false, false, true, false.
    const int32_t n = data.faceOfEdge(r);
    for (int32_t i = 0; i < n; ++i)
        f(uint32_t(i) == r.edge, data.edge(r.faceOffset, n, i));
}

// Draws the sharp edges in red and, unless badOnly is set, the remaining edges of their faces in
// grey. It takes two passes, because whether an edge may be grey depends on the complete set of
// sharp ones.
void dumpSharpEdges(KvLmEntity& dump, const DumpSource& data, const std::vector<EdgeRef>& sharp,
                    bool badOnly) {
    KvLmEntityPtr red = appendPart(dump, u"SharpEdges", kRed, 3);
    // Appended even when badOnly is set; it then simply stays without lines.
    KvLmEntityPtr grey = appendPart(dump, u"GrayEdges", kGrey);
    std::unordered_set<uint64_t> sharpSet;
    // First pass: collects the sharp edges by their undirected keys. References that name no edge
    // of a face add nothing.
    for (const EdgeRef& r : sharp)
        eachEdgeOfFace(data, r, [&](bool named, std::pair<int32_t, int32_t> e) {
            if (named)
                sharpSet.insert(edgeKey(e));
        });
    for (const EdgeRef& r : sharp)
        eachEdgeOfFace(data, r, [&](bool named, std::pair<int32_t, int32_t> e) {
            // If a face has sharp edges 0 and 1, the visit for edge 0 also meets edge 1 as
            // unnamed. The set keeps it from getting a grey line on top of its red one.
            if (named)
                appendLine(*red, data, e);
            else if (!badOnly && !sharpSet.count(edgeKey(e)))
                appendLine(*grey, data, e);
        });
}

// Draws each crease once in red, from the first entry of its pair, and the other edges of both
// faces in grey unless badOnly is set.
void dumpCreaseEdges(KvLmEntity& dump, const DumpSource& data, const std::vector<EdgeRef>& creases,
                     bool badOnly) {
    KvLmEntityPtr red = appendPart(dump, u"CreaseEdges", kRed, 3);
    KvLmEntityPtr grey = appendPart(dump, u"GrayCreaseEdges", kGrey);
    // Entries come in pairs (one per face of the crease); an unpaired last one is left.
    for (size_t k = 0; k + 1 < creases.size(); k += 2) {
        // The first face of the pair supplies the red line. The loop condition adds to k rather
        // than subtracting from size(), so an empty list can't wrap around.
        eachEdgeOfFace(data, creases[k], [&](bool named, std::pair<int32_t, int32_t> e) {
            if (named)
                appendLine(*red, data, e);
            else if (!badOnly)
                appendLine(*grey, data, e);
        });
        // The second face could only add grey lines, so there is nothing left to do for this pair.
        if (badOnly)
            continue;
        // The named edge is skipped because the first face has already drawn it in red.
        eachEdgeOfFace(data, creases[k + 1], [&](bool named, std::pair<int32_t, int32_t> e) {
            if (!named)
                appendLine(*grey, data, e);
        });
    }
}

// The findings of the toolkit as sub-entities of `dump`, in the order the viewer draws them.
void writeDump(KvGiShellToolkit& toolkit, KvLmEntity& dump, const DumpOptions& o, bool useRay) {
    // Reads the toolkit's current arrays, so a dump made after a repair or triangulation in the
    // same dialog shows the changed shell, even though nothing has been written back yet.
    const DumpSource data(toolkit);
    std::vector<EdgeRef> sharp;
    // Fetched once, for both the edge part and the face part below.
    toolkit.getSharpEdges(sharp, true);
    if (o.sharpEdges)
        dumpSharpEdges(dump, data, sharp, o.badOnly);
    if (o.sharpFaces) {
        KvLmEntityPtr part = appendPart(dump, u"SharpFaces", kRed);
        std::vector<int32_t> faces;
        // faceOfEdge is asked first because copyFace looks only at the offset and would accept a
        // reference whose edge number is out of range.
        for (const EdgeRef& r : sharp)
            if (data.faceOfEdge(r) > 0)
                data.copyFace(r.faceOffset, faces);
        data.appendShell(*part, faces);
    }
    if (o.incorrectFaces) {
        std::vector<uint32_t> wrong;
        // useRay must be the choice that fixFaceOrientation also follows, so that the faces shown
        // as wrong are judged by the same kind of test that repairs them.
        if (useRay)
            toolkit.getWrongOrientedFacesByRays(wrong, true);
        else
            toolkit.getWrongOrientedFaces(Callback(), wrong, true);
        const std::unordered_set<uint32_t> wrongSet(wrong.begin(), wrong.end());
        std::vector<int32_t> incorrect, correct;
        // The walk over the real faces drives the split, so each usable face lands in exactly one
        // list, and an offset in `wrong` at which the walk finds no face has no effect.
        data.eachFace([&](uint32_t offset) {
            data.copyFace(offset, wrongSet.count(offset) ? incorrect : correct);
        });
        KvLmEntityPtr bad = appendPart(dump, u"IncorrectOrientedFaces", kRed);
        data.appendShell(*bad, incorrect);
        if (!o.badOnly) {
            KvLmEntityPtr good = appendPart(dump, u"CorrectOrientedFaces", kGreen);
            data.appendShell(*good, correct);
        }
    }
    // Creases are looked for only when an angle was given; an empty optional leaves out both
    // crease parts.
    if (o.creaseAngle) {
        std::vector<EdgeRef> creases;
        toolkit.getCreaseEdges(creases, *o.creaseAngle);
        dumpCreaseEdges(dump, data, creases, o.badOnly);
    }
}

// A QPointer turns null when its widget is destroyed, in which case `otherwise` stands in for the
// tick.
bool ticked(const QPointer<QCheckBox>& box, bool otherwise) {
    return box ? box->isChecked() : otherwise;
}

// An editable option of the dialog: the options are the tool's, not scene values, so they stay
// editable while the panel is read-only.
QCheckBox* addOptionRow(Panel* panel, QTreeWidget* tree, const QString& caption, bool ticked) {
    QTreeWidgetItem* item = F::createTreeItem(panel, tree, nullptr, caption, false, true);
    auto* box = new QCheckBox();
    box->setObjectName(QStringLiteral("TreeQCheckBox"));
    box->setCheckState(ticked ? Qt::Checked : Qt::Unchecked);
    KvLmUIPropertyRows::setRowWidget(tree, item, 1, box);
    return box;
}

// Opens the entity for reading and stops at the first shell. An entity that can't be opened counts
// as having none, so the context menu just isn't shown for it.
bool hasShell(const KvLmEntityId& id) {
    KvLmEntityPtr e = id.openObject(0);
    if (!e)
        return false;
    for (KvLmGeometryIterator it = e->getGeometriesIterator(); !it.done(); it.step())
        if (it.current().getType() == KvLmGeometryType::kShell)
            return true;
    return false;
}

} // namespace

void KvLmUIOrreryObjectProperties::showShellToolkit() {
    guarded([&] { runShellToolkitDialog(false); });
}

void KvLmUIOrreryObjectProperties::showShellToolkitEntity() {
    guarded([&] { runShellToolkitDialog(true); });
}

// Loads the shell data into the toolkit, shows the counts and the orientation verdict, then runs
// the dialog. While it is up, the button slots change only the toolkit; the scene's shell is
// written at the end, and only in the one-shell form.
void KvLmUIOrreryObjectProperties::runShellToolkitDialog(bool entityForm) {
    m_shellToolkitModified = false;
    // Each form needs its own id: the entity for the entity form, the geometry for the one-shell
    // form.
    if (entityForm ? m_entityId.isNull() : m_geometryId.isNull())
        return;
    // However the dialog ends, the toolkit goes with it.
    const L::AtExit released([this] {
        m_shellToolkit = KvGiShellToolkitPtr();
        m_shellToolkitOpen = false;
        m_shellToolkitModified = false;
    });
    QTreeWidget* tree = nullptr;
    // Declared after the exit guard and so destroyed before it runs: the buttons are gone by the
    // time the toolkit they work on is released.
    std::unique_ptr<QDialog> dialog(
        F::createTreeDialog(this, QStringLiteral("ShellToolkit"), 300, 260, tree));
    if (!m_shellToolkit) {
        m_shellToolkit = KvGiShellToolkit::create();
        // Tolerances are set before any shell is loaded, so that all the counts and tests below
        // use them.
        m_shellToolkit->tolerance().equalPoint = 1e-6;
        m_shellToolkit->tolerance().equalVector = 1e-6;
    }
    auto load = [&](const KvLmGeometryDataId& id, bool append) {
        KvLmShellDataPtr shell = id.openAsShell();
        if (!shell)
            KvLmBaseIObjectPtr::kvLmThrow();
        const std::vector<KvGePoint3d> v = shell->getVertices();
        const std::vector<int32_t> f = shell->getFaceList();
        // Empty vectors are passed as a null pointer with a zero count, since data() of an empty
        // vector need not point at anything.
        m_shellToolkit->setShellData(int32_t(v.size()), v.empty() ? nullptr : v.data(),
                                     int32_t(f.size()), f.empty() ? nullptr : f.data(), append);
    };
    if (entityForm) {
        KvLmEntityPtr e = m_entityId.openObject(1);
        if (!e)
            KvLmBaseIObjectPtr::kvLmThrow();
        // With append set, the shells pile up in one toolkit, so the counts and the verdict cover
        // the entity as a whole. The one-shell form replaces the data instead.
        for (KvLmGeometryIterator it = e->getGeometriesIterator(); !it.done(); it.step())
            if (it.current().getType() == KvLmGeometryType::kShell)
                load(it.current(), true);
    } else {
        load(m_geometryId, false);
    }
    const uint32_t sharp = m_shellToolkit->numSharpEdges(true);
    const uint32_t singular = m_shellToolkit->numSingularEdges(true);
    F::createTreeItem(this, tree, nullptr, tr("Sharp edges: %1").arg(sharp), false, false);
    F::createTreeItem(this, tree, nullptr, tr("Singular edges: %1").arg(singular), false, false);
    // No sharp and no singular edges is taken as a closed shell. This picks the verdict here and,
    // through generateShellToolkitDump, the ray-based or neighbour-based methods later on.
    const bool closed = sharp == 0 && singular == 0;
    QString verdict;
    bool needsRepair = false;
    // A closed shell has an inside and an outside, so its orientation can be called correct or
    // incorrect. With, say, 4 sharp edges and 0 singular ones the shell is open, and the faces can
    // only be compared with each other.
    if (closed) {
        needsRepair = !m_shellToolkit->isOrientationCorrect();
        verdict = needsRepair ? tr("Incorrect") : tr("Correct");
    } else {
        needsRepair = !m_shellToolkit->isOrientationConsistent(Callback());
        verdict = needsRepair ? tr("Different orientation") : tr("Same orientation");
    }
    QTreeWidgetItem* item =
        F::createTreeItem(this, tree, nullptr, tr("Faces orientation:"), false, true);
    m_shellToolkitOrientationEdit = F::createLineEdit(this, verdict, true, nullptr);
    KvLmUIPropertyRows::setRowWidget(tree, item, 1, m_shellToolkitOrientationEdit);
    item = F::createTreeItem(this, tree, nullptr, tr("Fix faces orientation:"), false, false);
    m_shellToolkitFixButton =
        F::createPushButton(this, needsRepair ? tr("Repair") : tr("Not required"));
    m_shellToolkitFixButton->setEnabled(needsRepair);
    KvLmUIPropertyRows::setRowWidget(tree, item, 1, m_shellToolkitFixButton);
    // The slots do nothing unless this flag is set and a toolkit is held; the exit guard clears
    // both.
    m_shellToolkitOpen = true;
    connect(m_shellToolkitFixButton, SIGNAL(clicked()), this, SLOT(fixFaceOrientation()));
    // Must run before the dialog is shown, as it stores the ray choice that the fix and dump slots
    // read.
    generateShellToolkitDump(tree, closed);
    // The entity form never writes its shells back: repairs and triangulation are not offered.
    if (entityForm) {
        // Has to follow generateShellToolkitDump, which creates the triangulate button and enables
        // it by its own count. The dump button stays usable in this form.
        m_shellToolkitFixButton->setEnabled(false);
        if (m_shellToolkitTriangulateButton)
            m_shellToolkitTriangulateButton->setEnabled(false);
    }
    const int result = KvLmUIPrompts::dialog(*dialog);
    // Nothing is written after Cancel, or after OK without a repair or triangulation, so merely
    // looking at a shell leaves it untouched.
    if (entityForm || result != QDialog::Accepted || !m_shellToolkitModified)
        return;
    KvLmShellDataPtr shell = m_geometryId.openAsShell();
    if (!shell)
        KvLmBaseIObjectPtr::kvLmThrow();
    // The vertices and the face list are written in one call, since the indices are meaningful
    // only with the vertices they belong to.
    const int32_t written =
        shell->setVerticesAndFaces(m_shellToolkit->numVertices(), m_shellToolkit->vertices(),
                                   m_shellToolkit->faceListSize(), m_shellToolkit->faceList());
    // The view is refreshed only if no refusal of the result code was reported.
    if (!L::reportRefused(*this, written, tr("The repaired shell")))
        emit updateViewer();
}

// Adds the triangulation, option and dump rows to the dialog; the scene is not touched until
// dumpToolkitData runs. `useRay` is the closed-shell finding of the caller.
void KvLmUIOrreryObjectProperties::generateShellToolkitDump(QTreeWidget* tree, bool useRay) {
    if (!tree || !m_shellToolkit)
        return;
    const uint32_t toTriangulate = m_shellToolkit->numFacesToTriangulate();
    QTreeWidgetItem* item =
        F::createTreeItem(this, tree, nullptr, tr("Triangulate faces:"), false, false);
    m_shellToolkitTriangulateButton =
        F::createPushButton(this, tr("Triangulate( %1 )").arg(toTriangulate));
    m_shellToolkitTriangulateButton->setEnabled(toTriangulate != 0);
    KvLmUIPropertyRows::setRowWidget(tree, item, 1, m_shellToolkitTriangulateButton);
    connect(m_shellToolkitTriangulateButton, SIGNAL(clicked()), this, SLOT(triangulateFaces()));
    m_shellToolkitBadOnlyBox = addOptionRow(this, tree, tr("Bad only"), false);
    m_shellToolkitSharpFacesBox = addOptionRow(this, tree, tr("Sharp faces"), true);
    m_shellToolkitSharpEdgesBox = addOptionRow(this, tree, tr("Sharp edges"), true);
    m_shellToolkitIncorrectFacesBox =
        addOptionRow(this, tree, tr("Incorrect oriented faces"), true);
    // Settled once, when the dialog opens. Neither the repair nor the triangulation works it out
    // again.
    m_shellToolkitUseRay = useRay;
    m_shellToolkitCreaseBox = addOptionRow(this, tree, tr("Crease angle"), false);
    item = F::createTreeItem(this, tree, nullptr, tr("Crease angle:"), false, true);
    // The text is in degrees and is parsed only when the box above is ticked, so a bad entry does
    // no harm while creases are off.
    m_shellToolkitCreaseAngleEdit =
        KvLmUIPropertyRows::createLineEdit(QStringLiteral("89"), false, nullptr);
    KvLmUIPropertyRows::setRowWidget(tree, item, 1, m_shellToolkitCreaseAngleEdit);
    item = F::createTreeItem(this, tree, nullptr, tr("Dump"), false, false);
    QPushButton* dump = F::createPushButton(this, tr("Dump"));
    KvLmUIPropertyRows::setRowWidget(tree, item, 1, dump);
    connect(dump, SIGNAL(clicked()), this, SLOT(dumpToolkitData()));
}

void KvLmUIOrreryObjectProperties::triangulateFaces() {
    guarded([&] {
        if (!m_shellToolkit || !m_shellToolkitOpen)
            return;
        // Leaves before the modified flag is set, so a click with nothing to triangulate doesn't
        // cause a write on OK.
        if (m_shellToolkit->numFacesToTriangulate() == 0)
            return;
        m_shellToolkit->triangulate();
        if (m_shellToolkitTriangulateButton)
            m_shellToolkitTriangulateButton->setEnabled(false);
        // Without this flag runShellToolkitDialog would drop the triangulated data on OK.
        m_shellToolkitModified = true;
    });
}

void KvLmUIOrreryObjectProperties::fixFaceOrientation() {
    guarded([&] {
        if (!m_shellToolkit || !m_shellToolkitOpen)
            return;
        // The same choice as in writeDump: rays for a shell that was closed on opening, agreement
        // between neighbouring faces for an open one.
        if (m_shellToolkitUseRay)
            m_shellToolkit->repairOrientationByRays(true);
        else
            m_shellToolkit->makeOrientationConsistent(Callback(), true);
        // The orientation is not tested again after the repair, so the old verdict is withdrawn
        // rather than replaced by a new one.
        if (m_shellToolkitOrientationEdit)
            m_shellToolkitOrientationEdit->setText(tr("Unknown"));
        if (m_shellToolkitFixButton) {
            m_shellToolkitFixButton->setText(tr("Unavailable"));
            // The repair can be run once per dialog; nothing enables the button again.
            m_shellToolkitFixButton->setEnabled(false);
        }
        m_shellToolkitModified = true;
        emit updateViewer();
    });
}

void KvLmUIOrreryObjectProperties::dumpToolkitData() {
    guarded([&] {
        if (!m_shellToolkit || !m_shellToolkitOpen)
            return;
        DumpOptions o;
        // The second argument applies only if the checkbox no longer exists.
        o.badOnly = ticked(m_shellToolkitBadOnlyBox, false);
        o.sharpFaces = ticked(m_shellToolkitSharpFacesBox, true);
        o.sharpEdges = ticked(m_shellToolkitSharpEdgesBox, true);
        o.incorrectFaces = ticked(m_shellToolkitIncorrectFacesBox, true);
        if (ticked(m_shellToolkitCreaseBox, false)) {
            const QString text =
                m_shellToolkitCreaseAngleEdit ? m_shellToolkitCreaseAngleEdit->text() : QString();
            const std::optional<double> degrees = F::parseNumber(text);
            // The angle is checked before the model is opened, so a bad entry leaves no empty dump
            // entity behind.
            if (!degrees) {
                reportProblem(tr("The crease angle \"%1\" is not a number of degrees; nothing "
                                 "was dumped.")
                                  .arg(text));
                return;
            }
            // Turns degrees into the radians that DumpOptions holds: the preset 89 becomes about
            // 1.553.
            o.creaseAngle = *degrees * std::numbers::pi / 180.0;
        }
        // Finds the model to receive the dump: the panel's own model if set, else the owner of the
        // entity, else the owner of the entity that holds the geometry. With none of these ids the
        // click does nothing.
        KvLmModelId modelId;
        if (!m_modelId.isNull())
            modelId = m_modelId;
        else if (!m_entityId.isNull())
            modelId = m_entityId.getOwnerModel();
        else if (!m_geometryId.isNull())
            modelId = m_geometryId.getParentEntity().getOwnerModel();
        else
            return;
        KvLmModelPtr model = modelId.openObject(1);
        if (!model)
            KvLmBaseIObjectPtr::kvLmThrow();
        // No earlier dump is looked up or removed here, so pressing Dump again does not clear the
        // previous result.
        const KvLmEntityId dumpId = model->appendEntity(KvString(u"ShellToolkitDump"));
        KvLmEntityPtr dump = dumpId.openObject(1);
        if (!dump)
            KvLmBaseIObjectPtr::kvLmThrow();
        // The parts are written before the signals go out, so receivers find the entity already
        // filled.
        writeDump(*m_shellToolkit, *dump, o, m_shellToolkitUseRay);
        emit entityAddedSg(dumpId);
        emit updateViewer();
    });
}

void KvLmUIOrreryObjectProperties::onPropertyTreeContextMenu(const QPoint& pos) {
    guarded([&] {
        // A selected shell takes precedence. The entity form is offered only when the selection is
        // not a shell and the entity holds at least one, and hasShell opens the entity only in
        // that case.
        const bool shell = m_itemType == KvBrowserItem::kGeometry &&
                           m_geometryId.getType() == KvLmGeometryType::kShell;
        const bool entity = !shell && !m_entityId.isNull() && hasShell(m_entityId);
        if (!shell && !entity)
            return;
        auto* tree = qobject_cast<QTreeWidget*>(sender());
        QMenu menu(this);
        QAction* action = menu.addAction(tr("ShellToolkit..."));
        // A tree view reports the position in viewport coordinates, hence the mapping through its
        // viewport. If the sender is no tree, `pos` is taken as relative to this panel.
        const QPoint at = tree ? tree->viewport()->mapToGlobal(pos) : mapToGlobal(pos);
        // Closing the menu without a choice also ends here, as the result is then not this action.
        if (KvLmUIPrompts::current().execMenu(menu, at) != action)
            return;
        // The dialog is called directly rather than through showShellToolkit or
        // showShellToolkitEntity, because this handler already runs inside guarded.
        if (shell)
            runShellToolkitDialog(false);
        else
            runShellToolkitDialog(true);
    });
}
