// The point, normal and vertex colour dialogs. Point and normal rows are lazy: a row gets its
// X, Y, Z editors at its first expansion, from the record it carries.
#include <ViewerProperties/KvLmUIOrreryObjectProperties.h>

#include <ViewerShellBase/KvLmUITextRows.h>

#include "KvLmUIListDialogs.h"
#include "KvLmUIPageEdits.h"

#include <ViewerProperties/BrowserItemType.h>
#include <ViewerProperties/KvLmUIPropertyFactory.h>

#include <ViewerShellBase/KvLmUIHelpers.h>
#include <ViewerShellBase/KvLmUIPrompts.h>

#include <BK_Ge/KvGeContext.h>

#include <LM_Orrery/LM_Orrery.h>

#include <QDialog>
#include <QPushButton>
#include <QTreeWidget>

#include <cmath>
#include <memory>

namespace F = KvLmUIPropertyFactory;
namespace E = KvLmUIPageEdits;
namespace L = KvLmUIListDialogs;

namespace {

using Panel = KvLmUIOrreryObjectProperties;

// A coordinate as a record keeps it: a magnitude not above 1e-16, and a NaN, as 0.
double shownValue(double v) {
    // The NaN test is needed on its own, since every comparison with NaN is false and it would
    // pass the magnitude test unchanged. 5e-17 and -1e-17 both become 0, while 2e-16 is kept.
    return std::isnan(v) || std::fabs(v) <= 1e-16 ? 0.0 : v;
}

// The indices (below `count`) where `edited` differs from `current`, and the edited values.
template <class T, class Differs>
std::pair<std::vector<int32_t>, std::vector<T>>
changedEntries(const std::vector<T>& current, const std::vector<T>& edited, Differs differs) {
    std::pair<std::vector<int32_t>, std::vector<T>> out;
    // The loop stops at the end of the shorter list, so surplus entries on either side are not
    // reported. For current {A, B, C} and edited {A, X, C, D} the result is the index list {1}
    // with the values {X}.
    for (size_t i = 0; i < current.size() && i < edited.size(); ++i)
        if (differs(current[i], edited[i])) {
            out.first.push_back(int32_t(i));
            out.second.push_back(edited[i]);
        }
    return out;
}

// The order matters as well as the count: the same points in another order are not equal. Two
// empty lists are equal, so setting nothing over nothing is not a write.
bool pointListsEqual(const std::vector<KvGePoint3d>& a, const std::vector<KvGePoint3d>& b) {
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (E::pointsDiffer(a[i], b[i]))
            return false;
    return true;
}

// Sets the points of a polyline, polygon or cylinder to `list` unless they are equal to it;
// true when they were set.
template <class Ptr>
bool replacePoints(Ptr data, const std::vector<KvGePoint3d>& list) {
    // The pointer type is a template parameter so that one body serves the three geometry types.
    // No result code is handed back, and setPoints keeps its `result` at 0 for them.
    if (pointListsEqual(data.checked()->getPoints(), list))
        return false;
    data->setPoints(list);
    return true;
}

} // namespace

// Shows one row per entry and returns the dialog's result, or -1 when no dialog was built. As -1
// differs from QDialog::Accepted, callers that test for acceptance need no extra check. With
// `pending` set, m_lists.vectors changes its role while the dialog runs, from loaded values to
// edited ones.
int KvLmUIOrreryObjectProperties::runXyzDialog(const QString& title, const QString& prefix,
                                               const std::vector<KvGePoint3d>& entries,
                                               bool readOnly, bool twoD, bool isPoint,
                                               bool pending) {
    // The rows' records live as long as the dialog.
    std::vector<KvLmUIXyzItemRecord> records(entries.size());
    QTreeWidget* tree = nullptr;
    std::unique_ptr<QDialog> dialog(
        buildListDialog(title, entries.size(), 260, tree, [&](QTreeWidget* t, uint32_t i) {
            QTreeWidgetItem* item = L::captionRow(
                *this, t, entries.size(), prefix + QLatin1Char('_'), QString(), i, false, false);
            // The row has no children yet, and Qt by default shows no expand arrow on such a row.
            // Without the arrow the user could not expand it, and xyzItemExpanded would not get to
            // add the editors.
            item->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
            const KvGePoint3d& p = entries[i];
            records[i] = KvLmUIXyzItemRecord{shownValue(p.x),
                                             shownValue(p.y),
                                             twoD ? 0.0 : shownValue(p.z),
                                             i,
                                             false,
                                             readOnly,
                                             twoD,
                                             isPoint};
            // The item holds a bare address into `records`. The vector has its full size from the
            // start and must not grow, because a reallocation would leave the items pointing at
            // freed memory.
            item->setData(0, KvBrowserItem::kRecordRole,
                          QVariant::fromValue(static_cast<void*>(&records[i])));
        }));
    if (!dialog)
        return -1;
    // The rows have been built from `entries`, which the callers that set `pending` filled as a
    // copy, so the loaded vectors can go. From here m_lists.vectors and m_subGeometryIndices are a
    // pair of lists: an edit of row 7 is meant to add 7 to one and the new vector to the other.
    if (pending) {
        KvLmUIItemLists::release(m_lists.vectors);
        m_subGeometryIndices.clear();
    }
    // The member points at a local vector, so it must be reset on each way out. The guard on the
    // next line does that after the dialog has closed, and a late expansion then finds a null
    // pointer.
    m_xyzRecords = &records;
    const L::AtExit forget([&] { m_xyzRecords = nullptr; });
    connect(tree, SIGNAL(itemExpanded(QTreeWidgetItem*)), this,
            SLOT(xyzItemExpanded(QTreeWidgetItem*)));
    // The unique_ptr covers the dialog up to this point; release() hands the ownership on to
    // runDialog.
    return runDialog(dialog.release());
}

// Adds the coordinate editors below a row when it is first opened, which spares a long list from
// creating editors for rows nobody looks at.
void KvLmUIOrreryObjectProperties::xyzItemExpanded(QTreeWidgetItem* item) {
    guarded([&] {
        if (!item || !m_xyzRecords || m_xyzRecords->empty())
            return;
        auto* record = static_cast<KvLmUIXyzItemRecord*>(
            item->data(0, KvBrowserItem::kRecordRole).value<void*>());
        const KvLmUIXyzItemRecord* first = m_xyzRecords->data();
        // The address is checked against the bounds of the record vector before anything is read
        // through it. An item without a record yields a null pointer, which fails the first
        // comparison.
        if (record < first || record >= first + m_xyzRecords->size() || record->childrenBuilt)
            return; // not a row of the running dialog, or built before
        // A row is locked when either its own record or the whole panel is read-only. The
        // two-dimensional flag leads to a row without a third editor, which writePointsToArr later
        // relies on.
        QObject* button = F::addPoint3dChildren(
            this, item->treeWidget(), item, KvGePoint3d(record->x, record->y, record->z),
            record->readOnly || m_readOnly, record->twoDimensional);
        if (button) {
            // The button carries the index of its entry, so the slot can find the entry without
            // walking the tree.
            button->setProperty("index", L::indexValue(record->index));
            // Points are written into their list directly, while vectors are collected as pending
            // edits; the record tells which of the two the row belongs to.
            connect(button, SIGNAL(clicked()), this,
                    record->isPoint ? SLOT(writePointsToArr()) : SLOT(writeVectorToArr()));
        }
        // Collapsing and opening the row again would otherwise add a second set of editors.
        record->childrenBuilt = true;
    });
}

// The pressed button may carry a "readonly" property; without it the points can be edited. Edits
// go into m_lists.points while the dialog runs, and accepting it passes the list on to setPoints.
void KvLmUIOrreryObjectProperties::showPoints() {
    guarded([&] {
        bool readOnly = false;
        if (auto* b = qobject_cast<QPushButton*>(sender())) {
            const QVariant v = b->property("readonly");
            readOnly = v.isValid() && !v.isNull() && v.toBool();
        }
        const int result = runXyzDialog(QStringLiteral("Points"), QStringLiteral("Point"),
                                        m_lists.points, readOnly, false, true, false);
        if (result == QDialog::Accepted && !readOnly)
            setPoints();
    });
}

void KvLmUIOrreryObjectProperties::showPoints2d() {
    guarded([&] {
        auto& list = m_lists.forDialog(m_lists.points2d);
        std::vector<KvGePoint3d> entries;
        entries.reserve(list.size());
        // The dialog works with 3D entries, so the 2D points are lifted to z = 0; the `twoD`
        // argument keeps that coordinate out of the rows.
        for (const KvGePoint2d& p : list)
            entries.emplace_back(p.x, p.y, 0.0);
        const int result = runXyzDialog(QStringLiteral("Points"), QStringLiteral("Point"), entries,
                                        false, true, true, false);
        if (result != QDialog::Accepted || m_geometryId.isNull())
            return;
        const int32_t type = m_geometryId.getType();
        // For shells and meshes the 2D list holds mapping coordinates of the vertices and not
        // points of the geometry, so it takes a different way back.
        if (type == KvLmGeometryType::kShell || type == KvLmGeometryType::kMesh)
            applyMappingCoords();
        else
            setPoints();
    });
}

// Runs the dialog on a copy of m_lists.vectors and calls `accepted` when it is confirmed. The
// callback must do its writing before it returns, because the edits are thrown away when this
// method ends.
void KvLmUIOrreryObjectProperties::runVectorDialog(const QString& title, const QString& prefix,
                                                   const std::function<void()>& accepted) {
    auto& list = m_lists.forDialog(m_lists.vectors);
    std::vector<KvGePoint3d> entries;
    entries.reserve(list.size());
    for (const KvGeVector3d& v : list)
        entries.push_back(E::asPoint(v));
    // Declared before the dialog runs, so the pair of lists is emptied on cancel, on an exception
    // and after `accepted` alike. The next dialog then starts without old edits.
    const L::AtExit empty([&] {
        KvLmUIItemLists::release(m_lists.vectors);
        m_subGeometryIndices.clear();
    });
    if (runXyzDialog(title, prefix, entries, false, false, false, true) == QDialog::Accepted)
        accepted();
}

void KvLmUIOrreryObjectProperties::showVectors() {
    guarded([&] {
        // The name serves twice: as the prefix of the rows, and in applyNormals to choose between
        // vertex and face normals.
        const QString name = L::senderName(sender());
        runVectorDialog(
            QStringLiteral("Normals"), name, [&] { applyNormals(name); });
    });
}

void KvLmUIOrreryObjectProperties::showVertexNormals() {
    // Its edits are pending pairs like the face normals', and are written on acceptance.
    guarded([&] {
        runVectorDialog(QStringLiteral("Vertices normals"), QStringLiteral("Normal"),
                        [&] { applyVertexNormals(); });
    });
}

// Copies the edited coordinates of one row into the list of the running dialog. The geometry
// itself is left alone until setPoints or applyMappingCoords runs.
void KvLmUIOrreryObjectProperties::writePointsToArr() {
    guarded([&] {
        if (m_geometryId.isNull())
            return;
        const KvLmQPushButton* b = E::applyButton(sender());
        if (!b)
            return;
        // A row without a third editor comes from the 2D dialog. This decides which of the two
        // lists the index is checked against and written to.
        const bool twoD = b->widget(2) == nullptr;
        const std::optional<uint32_t> i =
            L::listEntry(*this, b, twoD ? m_lists.points2d.size() : m_lists.points.size(),
                         tr("The list has no point %1."));
        if (!i)
            return;
        const std::optional<KvGePoint3d> p = E::appliedPoint(b);
        if (!p)
            return;
        E::markShown(b);
        if (twoD) {
            const KvGePoint2d q(p->x, p->y);
            // A value within the tolerance leaves the stored point as it is, so applying an
            // unedited row does not replace the full coordinate by its rounded text.
            if (!m_lists.points2d[*i].isEqualTo(q, KvGeContext::gTol))
                m_lists.points2d[*i] = q;
        } else if (E::pointsDiffer(m_lists.points[*i], *p)) {
            m_lists.points[*i] = *p;
        }
    });
}

// Unlike the points, a vector does not overwrite its entry in the loaded list. It is noted
// together with its row index in the two pending lists, which the apply methods read after
// acceptance.
void KvLmUIOrreryObjectProperties::writeVectorToArr() {
    guarded([&] {
        if (m_geometryId.isNull())
            return;
        L::recordApplied(
            sender(), m_subGeometryIndices, m_lists.vectors,
            [](const KvLmQPushButton* b) {
                const std::optional<KvGePoint3d> p = E::appliedPoint(b);
                return p ? std::optional(E::asVector(*p)) : std::nullopt;
            });
    });
}

// Compares the list with what the geometry holds and writes when they differ. `written` says that
// a write was tried, `result` whether it was refused; both are needed to decide on the repaint at
// the end.
void KvLmUIOrreryObjectProperties::setPoints() {
    guarded([&] {
        if (m_geometryId.isNull())
            return;
        const std::vector<KvGePoint3d>& list = m_lists.points;
        bool written = false;
        int32_t result = 0;
        switch (m_geometryId.getType()) {
        case KvLmGeometryType::kPolyline:
            written = replacePoints(m_geometryId.openAsPolyline(), list);
            break;
        case KvLmGeometryType::kPolygon:
            written = replacePoints(m_geometryId.openAsPolygon(), list);
            break;
        case KvLmGeometryType::kCylinder:
            written = replacePoints(m_geometryId.openAsCylinder(), list);
            break;
        case KvLmGeometryType::kNurbs: {
            KvLmNurbsDataPtr d = m_geometryId.openAsNurbs();
            if ((written = !pointListsEqual(d.checked()->getControlPoints(), list)))
                result = d->setControlPoints(list);
            break;
        }
        case KvLmGeometryType::kShell:
        case KvLmGeometryType::kMesh: {
            // Vertices by index list, compared over the shorter of the two lists.
            const bool shell = m_geometryId.getType() == KvLmGeometryType::kShell;
            // One of the two pointers is opened and the other stays empty. Each access below has
            // to choose by `shell`, because using the other one would go through an empty pointer.
            KvLmShellDataPtr s = shell ? m_geometryId.openAsShell() : KvLmShellDataPtr();
            KvLmMeshDataPtr m = shell ? KvLmMeshDataPtr() : m_geometryId.openAsMesh();
            const std::vector<KvGePoint3d> current =
                shell ? s.checked()->getVertices() : m.checked()->getVertices();
            // Shells and meshes take single vertices by index, so just the moved ones are sent:
            // moving vertex 3 of 100 gives one index and one value.
            const auto [idx, values] = changedEntries(current, list, E::pointsDiffer);
            if ((written = !idx.empty()))
                result = shell ? s->setVertices(idx, values) : m->setVertices(idx, values);
            break;
        }
        // The clip boundary of an image is two-dimensional, so this case reads m_lists.points2d
        // and ignores `list`.
        case KvLmGeometryType::kRasterImage: {
            KvLmRasterImageDataPtr d = m_geometryId.openAsRasterImage();
            const std::vector<KvGePoint2d> current = d.checked()->getClipBoundary();
            const auto& edited = m_lists.points2d;
            bool same = current.size() == edited.size();
            // `same` is part of the loop condition. Lists of different length never enter the
            // loop, which keeps edited[i] within range, and the first differing point ends it.
            for (size_t i = 0; same && i < current.size(); ++i)
                same = current[i].isEqualTo(edited[i], KvGeContext::gTol);
            if ((written = !same))
                d->setClipBoundary(edited);
            break;
        }
        case KvLmGeometryType::kPointCloud: {
            KvLmPointCloudDataPtr d = m_geometryId.openAsPointCloud();
            if ((written = !pointListsEqual(d.checked()->getPoints(0, -1), list)))
                result = d->setPoints(int32_t(list.size()), list.data());
            break;
        }
        case KvLmGeometryType::kColoredShape: {
            KvLmColoredShapeDataPtr d = m_geometryId.openAsColoredShape();
            // Vertices and faces are set in one call, so the face list is read first and handed
            // back unchanged; the shape would otherwise lose or change its faces when a point is
            // moved.
            const std::vector<int32_t> faces = d.checked()->getFaceList();
            if ((written = !pointListsEqual(d->getVertices(), list)))
                result = d->setVerticesAndFaces(int32_t(list.size()), list.data(),
                                                int32_t(faces.size()), faces.data());
            break;
        }
        default:
            return;
        }
        // A refused write is reported and ends the method, so the viewer is not asked to repaint a
        // change that was not taken.
        if (L::reportRefused(*this, result, tr("Writing the points")))
            return;
        if (written)
            emit updateViewer();
    });
}

// Writes the edited 2D points back as mapping coordinates, sending the changed entries by index.
// `d` points into the object held by `g`, so `g` has to stay in scope until the last use of `d`.
void KvLmUIOrreryObjectProperties::applyMappingCoords() {
    KvLmGeometryDataPtr g = m_geometryId.openObject(nullptr);
    auto* d = dynamic_cast<KvLmFacetedData*>(g.get());
    if (!d)
        return;
    const int32_t n = std::max(0, d->numVertices());
    std::vector<KvGePoint3d> current =
        d->hasVertexMappingCoords() ? d->getVertexMappingCoords(0, n) : std::vector<KvGePoint3d>();
    // Brings the list to one entry per vertex even when the geometry has no coordinates yet.
    // Without this the comparison would run over an empty list, find no change and lose the edits.
    current.resize(size_t(n));
    std::vector<KvGePoint3d> edited;
    edited.reserve(m_lists.points2d.size());
    for (const KvGePoint2d& p : m_lists.points2d)
        edited.emplace_back(p.x, p.y, 0.0);
    const auto [idx, values] =
        changedEntries(current, edited, [](const KvGePoint3d& a, const KvGePoint3d& b) {
            // Just x and y are compared, since the dialog does not show a third coordinate. A
            // stored z other than 0 therefore doesn't make an entry count as changed.
            return KvGePoint2d(a.x, a.y).isEqualTo(KvGePoint2d(b.x, b.y), KvGeContext::gTol) ==
                   false;
        });
    if (idx.empty())
        return;
    if (!L::reportRefused(*this, d->setVertexMappingCoords(idx, values),
                          tr("Writing the mapping coordinates")))
        emit updateViewer();
}

// Chooses the kind of normals to write from the name of the button that opened the dialog. A name
// that is neither "Vertex" nor "Face" writes nothing, except on a point cloud.
void KvLmUIOrreryObjectProperties::applyNormals(const QString& kind) {
    if (m_geometryId.isNull())
        return;
    const int32_t type = m_geometryId.getType();
    // Tested before the name: a point cloud has normals on its points alone, so whatever the
    // button was called, they are written the same way.
    if (type == KvLmGeometryType::kPointCloud) {
        applyVertexNormals();
        return;
    }
    if (kind == QLatin1String("Vertex")) {
        applyVertexNormals();
        return;
    }
    if (kind != QLatin1String("Face") ||
        (type != KvLmGeometryType::kShell && type != KvLmGeometryType::kMesh))
        return;
    KvLmGeometryDataPtr g = m_geometryId.openObject(nullptr);
    auto* d = dynamic_cast<KvLmFacetedData*>(g.get());
    // The face count is passed as the limit for the pending indices, where the vertex normals use
    // the vertex count. `d` comes first in the condition because the other arguments dereference
    // it.
    if (d && L::writePending(*this, m_subGeometryIndices, m_lists.vectors, d->numFaces(), *d,
                             &KvLmFacetedData::setFaceNormals, tr("Writing the face normals")))
        emit updateViewer();
}

// Writes the pending pairs to the points of a cloud or the vertices of a shell or mesh. It is
// reached from showVertexNormals directly as well as through applyNormals, so it checks the
// geometry id itself.
void KvLmUIOrreryObjectProperties::applyVertexNormals() {
    if (m_geometryId.isNull())
        return;
    const int32_t type = m_geometryId.getType();
    bool written = false;
    const QString what = tr("Writing the normals");
    if (type == KvLmGeometryType::kPointCloud) {
        KvLmPointCloudDataPtr d = m_geometryId.openAsPointCloud();
        KvLmPointCloudData* c = d.checked();
        written = L::writePending(*this, m_subGeometryIndices, m_lists.vectors, c->numPoints(), *c,
                                  &KvLmPointCloudData::setNormals, what);
    } else if (type == KvLmGeometryType::kShell || type == KvLmGeometryType::kMesh) {
        KvLmGeometryDataPtr g = m_geometryId.openObject(nullptr);
        if (auto* d = dynamic_cast<KvLmFacetedData*>(g.get()))
            written =
                L::writePending(*this, m_subGeometryIndices, m_lists.vectors, d->numVertices(), *d,
                                &KvLmFacetedData::setVertexNormals, what);
    }
    if (written)
        emit updateViewer();
}

// ---- vertex colours ----------------------------------------------------------------------------

void KvLmUIOrreryObjectProperties::showVertexColors() {
    guarded([&] {
        const auto& list = m_lists.vertexColors;
        // The colours as loaded: the list holds the pending values while the dialog runs.
        const auto loaded = std::make_shared<const std::vector<KvLmRGBColorDef>>(list);
        // The rows get their colour buttons late, through the second callback, and by then the
        // list may have been emptied for pending edits. That callback therefore holds `loaded` by
        // value, which keeps the original colours alive as long as the callback exists.
        runPendingListDialog(
            QStringLiteral("Vertices colors"), list.size(), 260,
            L::lateRows(
                *this, list.size(), QStringLiteral("Vertex_"), QString(),
                [&](uint32_t i) {
                    // An entry whose colour can't be read as red, green and blue gets a muted
                    // caption; the three numbers themselves are not used.
                    uint8_t r = 0, g = 0, b = 0;
                    return list[i].getColor(r, g, b) ? L::Caption::Plain : L::Caption::Muted;
                },
                [this, loaded](QTreeWidget* t, QTreeWidgetItem* item, uint32_t i) {
                    if (i >= loaded->size())
                        return;
                    QPushButton* button = F::addColorButtonEditor(t, item, QString(), (*loaded)[i]);
                    button->setProperty("index", L::indexValue(i));
                    connect(button, SIGNAL(clicked()), this, SLOT(setVColor()));
                }),
            [&] { KvLmUIItemLists::release(m_lists.vertexColors); }, [&] { applyVertexColors(); });
    });
}

// Asks for a colour, shows it on the button and notes it as a pending edit under the row's index.
// The geometry is written later, in applyVertexColors.
void KvLmUIOrreryObjectProperties::setVColor() {
    guarded([&] {
        if (m_geometryId.isNull())
            return;
        auto* button = qobject_cast<QPushButton*>(sender());
        const std::optional<uint32_t> i = L::rowIndex(button);
        if (!button || !i)
            return;
        const QColor c = KvLmUIPrompts::current().getColor(Qt::white, nullptr, QString());
        // Qt's colour dialog answers a cancel with an invalid colour; leaving here keeps the
        // button and the pending edits as they were.
        if (!c.isValid())
            return;
        if (button->palette().color(QPalette::Button) != c)
            KvLmUITextRows::setStyleSheet(button,
                                          QStringLiteral("background-color: %1").arg(c.name()));
        // Done even when the button already has the chosen colour, so picking the shown colour
        // still counts as an edit.
        L::recordPending(m_subGeometryIndices, m_lists.vertexColors, *i,
                         KvLmRGBColorDef(uint8_t(c.red()), uint8_t(c.green()), uint8_t(c.blue())));
    });
}

// Writes the pending colours in the form each geometry type takes: by index for shells and meshes,
// packed into integers by index for point clouds, and as one full list for coloured shapes.
void KvLmUIOrreryObjectProperties::applyVertexColors() {
    if (m_geometryId.isNull())
        return;
    const int32_t type = m_geometryId.getType();
    const QString what = tr("Writing the vertex colours");
    bool written = false;
    if (type == KvLmGeometryType::kShell || type == KvLmGeometryType::kMesh) {
        KvLmGeometryDataPtr g = m_geometryId.openObject(nullptr);
        if (auto* d = dynamic_cast<KvLmFacetedData*>(g.get()))
            written =
                L::writePending(*this, m_subGeometryIndices, m_lists.vertexColors, d->numVertices(),
                                *d, &KvLmFacetedData::setVertexColors, what);
    } else if (type == KvLmGeometryType::kPointCloud) {
        KvLmPointCloudDataPtr d = m_geometryId.openAsPointCloud();
        KvLmPointCloudData* c = d.checked();
        // `packed` gets one entry for each pending colour in the same order, so its entry k still
        // belongs to m_subGeometryIndices[k]. Skipping an entry in the loop would shift the rest
        // onto wrong points.
        std::vector<uint32_t> packed;
        for (const KvLmRGBColorDef& v : m_lists.vertexColors) {
            uint8_t r = 0, g = 0, b = 0;
            v.getColor(r, g, b);
            // Red takes the lowest byte, green the next and blue the third. Red 255, green 128,
            // blue 0 gives 255 + 128 * 256 = 33023.
            packed.push_back(uint32_t(r) | uint32_t(g) << 8 | uint32_t(b) << 16);
        }
        written = L::writePending(*this, m_subGeometryIndices, packed, c->numPoints(), *c,
                                  &KvLmPointCloudData::setColors, what);
    } else if (type == KvLmGeometryType::kColoredShape) {
        // Every vertex colour is set: the edited ones from the pending pairs, the rest as read.
        KvLmColoredShapeDataPtr d = m_geometryId.openAsColoredShape();
        KvLmColoredShapeData* s = d.checked();
        const size_t n = size_t(std::max(0, s->numVertices()));
        std::vector<KvLmRGBColorDef> colors = s->getVertexColors();
        // The full list must have one colour per vertex. The resize fills up a short or empty
        // list, and it makes `index < n` a sufficient bound for the assignment below.
        colors.resize(n);
        size_t dropped = 0;
        bool changed = false;
        for (size_t k = 0; k < m_subGeometryIndices.size() && k < m_lists.vertexColors.size();
             ++k) {
            const uint32_t index = m_subGeometryIndices[k];
            // With 8 vertices and the pending indices 2, 9, 2, the 9 is counted as dropped and
            // vertex 2 ends up with the colour of the third pair, since later edits overwrite
            // earlier ones.
            if (index >= n) {
                ++dropped;
                continue;
            }
            colors[index] = m_lists.vertexColors[k];
            changed = true;
        }
        L::reportDropped(*this, dropped);
        // When every pending index was dropped, or there was none, the shape is not written and
        // the viewer is not repainted.
        if (changed) {
            s->setVertexColors(colors);
            written = true;
        }
    }
    if (written)
        emit updateViewer();
}
