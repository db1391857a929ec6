// KvLmUICollisionDetectionResults: the results table, renaming and removing rows, and showing a
// pair in the view.
#include <ViewerCollisionPanel/KvLmUICollisionDetectionResults.h>

#include <ViewerCollisionPanel/KvLmUISelectionTree.h>

#include <ViewerShellBase/KvLmUIHelpers.h>
#include <ViewerShellBase/KvLmUIPrompts.h>
#include <ViewerViewport/KvLmUIBaseView.h>
#include <ViewerViewport/KvLmUIViewHelpers.h>

#include <BK_Ge/KvGeExtents3d.h>
#include <LM_Orrery/KvLmDatabase.h>
#include <LM_Orrery/KvLmEntity.h>
#include <LM_Orrery/KvLmGeometry.h>
#include <LM_Orrery/KvLmGsSelector.h>
#include <LM_Orrery/KvLmModel.h>

#include <QCheckBox>
#include <QDateTime>
#include <QGroupBox>
#include <QHeaderView>
#include <QPushButton>
#include <QSlider>
#include <QTableWidget>

#include <algorithm>
#include <set>

namespace {

const QColor kHighlight(101, 108, 158, 255);

// The slow-click rename: one pending item and time for the whole process (GUI thread only).
const QTableWidgetItem* s_pendingItem = nullptr;
// Goes with s_pendingItem and means nothing while that is null. The pointer is only compared with
// the clicked item, never read through.
qint64 s_pendingTime = 0;
// Built on first use and returned by reference, so that setClock() can replace the stored
// function.
std::function<qint64()>& renameClock() {
    static std::function<qint64()> c = [] { return QDateTime::currentMSecsSinceEpoch(); };
    return c;
}

// Gives the number after the first space: "Collision 12" yields 12. Text without a space, or with
// a second part that is no number, yields 0.
int secondPartOf(const QString& text) {
    const QStringList parts = text.split(QLatin1Char(' '));
    return parts.size() > 1 ? parts[1].toInt() : 0;
}

} // namespace

KvLmUINumColumnTableWidgetItem::KvLmUINumColumnTableWidgetItem(const QString& text, int mode)
    : QTableWidgetItem(text)
    , m_mode(mode) {}

// Sorts by meaning instead of by characters: in mode 0 "Collision 9" comes before "Collision 10",
// which a plain text comparison would put the other way round.
bool KvLmUINumColumnTableWidgetItem::operator<(const QTableWidgetItem& other) const {
    const QString own = text(), theirs = other.text();
    if (m_mode == 0) {
        const QString key = QStringLiteral("Collision ");
        // Both texts must hold the key. Once either row has been renamed to something without it,
        // the two are compared as text.
        if (own.contains(key) && theirs.contains(key))
            return secondPartOf(own) < secondPartOf(theirs);
        return own < theirs;
    }
    // A "-" is never less than another cell. On the right-hand side it converts to 0, so -0.5
    // sorts before it and 0.5 does not.
    if (m_mode == 1)
        return own != QLatin1String("-") && own.toDouble() < theirs.toDouble();
    // For any other mode neither item is less, so they rank as equal.
    return false;
}

// Replaces the clock of the slow-click rename only; run times are measured elsewhere. An empty
// function puts the system clock back.
void KvLmUICollisionDetectionResults::setClock(std::function<qint64()> c) {
    renameClock() = c ? std::move(c) : [] { return QDateTime::currentMSecsSinceEpoch(); };
}

// Up to and including 1000 the time is given in milliseconds, above that in seconds with as few
// digits as needed: 1000 gives "Results (1000 msec)", 2500 gives "Results (2.5 sec)". Zero leaves
// the time out.
QString KvLmUICollisionDetectionResults::resultsTitle(uint64_t elapsedMs) {
    if (elapsedMs == 0)
        return QStringLiteral("Results");
    if (elapsedMs <= 1000)
        return QStringLiteral("Results (%1 msec)").arg(elapsedMs);
    return QStringLiteral("Results (%1 sec)")
        .arg(double(elapsedMs) / 1000.0, 0, 'g', QLocale::FloatingPointShortest);
}

// A null id gives an empty string. An object that cannot be opened, has an empty name or is of
// another kind gives "NoName".
QString KvLmUICollisionDetectionResults::entityName(const KvLmEntityId& id) {
    if (id.isNull())
        return QString();
    QString name;
    const int32_t kind = id.getType();
    if (kind == KvLmEntityId::kEntity) {
        if (KvLmEntityPtr e = id.openObject(0))
            name = toQString(e->getName());
    } else if (kind == KvLmEntityId::kInsert) {
        if (KvLmInsertPtr e = id.openObjectAsInsert(0))
            name = toQString(e->getName());
    }
    return name.isEmpty() ? QStringLiteral("NoName") : name;
}

QString KvLmUICollisionDetectionResults::geometryTypeName(const KvLmGeometryDataId& id) {
    return id.isNull() ? QString() : KvLmUISelectionTree::geometryTypeName(id.getType());
}

QTableWidgetItem* KvLmUICollisionDetectionResults::createResultItem(int cell, const QString& text,
                                                                    int index, bool highlight,
                                                                    const QString& tooltip) const {
    // Columns 0 and 3 hold numbers inside text and need the item class with its own ordering; the
    // others sort as plain text.
    QTableWidgetItem* item = cell == 0   ? new KvLmUINumColumnTableWidgetItem(text, 0)
                             : cell == 3 ? new KvLmUINumColumnTableWidgetItem(text, 1)
                                         : new QTableWidgetItem(text);
    // Each cell carries the pair's index in m_pairs, since the row number stops matching once the
    // table is sorted or rows are removed. showPair() reads it back.
    item->setData(Qt::UserRole, index);
    // Cells are read-only so that an ordinary double click shows the pair; onItemClicked() lifts
    // this for a moment to rename.
    item->setFlags(item->flags() & ~Qt::ItemIsEditable);
    item->setTextAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    if (highlight)
        item->setForeground(QBrush(kHighlight));
    if (!tooltip.isEmpty())
        item->setToolTip(tooltip);
    return item;
}

// Feeds a finished array through the same three steps as a live run: beginResults(),
// appendResults() for each page, endResults().
void KvLmUICollisionDetectionResults::showResults(const KvLmCollidedPairsArray& pairs,
                                                  uint64_t elapsedMs) {
    beginResults();
    std::vector<KvLmCollidedPair> page;
    for (int32_t i = 0; i < pairs.size(); ++i) {
        page.push_back(pairs[i]);
        // The second condition sends the last, partly filled page: 5000 pairs go out as 4096 and
        // 904. An empty array sends none.
        if (page.size() == 4096 || i + 1 == pairs.size()) {
            appendResults(page);
            page.clear();
        }
    }
    endResults(elapsedMs);
}

// Must come before the first appendResults() of a run: it empties the pair list and the rows
// together, since the cells hold indices into that list.
void KvLmUICollisionDetectionResults::beginResults() {
    guarded([&] {
        if (KvLmExtendedView* ev = m_view ? m_view->activeExtendedView() : nullptr)
            if (KvLmGsViewPtr v = ev->getViewId().openObject(1)) {
                const KvLmViewCamera c = v->getCamera();
                // The camera as it is before the run is what restoreView() goes back to. The final
                // true marks it as saved; without a view the earlier value stays.
                m_savedCamera = {c.m_position,   c.m_target,      c.m_up,
                                 c.m_fieldWidth, c.m_fieldHeight, true};
            }
    });
    // The table may not have been built yet, and it is tested again below in case buildUi() did
    // not provide one.
    if (!m_resultsTable)
        buildUi();
    m_pairs.clear();
    m_rowNumber = 1;
    if (!m_resultsTable)
        return;
    m_resultsTable->hide();
    // With sorting on, QTableWidget could move a row as soon as its cell in the sort column is
    // set, and the remaining cells would land in another row.
    m_resultsTable->setSortingEnabled(false);
    m_resultsTable->setRowCount(0);
}

// Adds one page of pairs below the existing rows. It can be called any number of times between
// beginResults() and endResults(), and row numbers continue from page to page.
void KvLmUICollisionDetectionResults::appendResults(const std::vector<KvLmCollidedPair>& page) {
    if (!m_resultsTable)
        return;
    const bool distances = m_options.distance && m_options.distance->isChecked();
    guarded([&] {
        for (const KvLmCollidedPair& p : page) {
            // The pair is stored before the test for empty paths, so skipped pairs still use up an
            // index. Row numbers count only the rows made, hence "Collision 3" need not belong to
            // index 2.
            const int32_t i = m_pairs.append(p);
            if (p.m_first.entities().empty() || p.m_second.entities().empty())
                continue;
            // Names come from the innermost entity of each path, whereas showPair() colours and
            // zooms to the outermost.
            const KvLmEntityId e1 = p.m_first.entities().back(), e2 = p.m_second.entities().back();
            const KvLmGeometryDataId g1 = p.m_first.geometry(), g2 = p.m_second.geometry();
            QString o1 = entityName(e1), o2 = entityName(e2), tooltip;
            // The geometry type is added only when both sides have one, so the two names in a row
            // always have the same form.
            if (!g1.isNull() && !g2.isNull()) {
                o1 += QLatin1Char('/') + geometryTypeName(g1);
                o2 += QLatin1Char('/') + geometryTypeName(g2);
                // A sub-entity geometry is named by its own name too.
                auto named = [](const QString& text, const KvLmGeometryDataId& g) {
                    if (g.getType() != KvLmGeometryType::kSubEntity)
                        return text;
                    KvLmEntityPtr sub = g.openAsSubEntity(0);
                    return sub ? text + QLatin1Char('<') + toQString(sub->getName()) +
                                     QLatin1Char('>')
                               : text;
                };
                tooltip = named(o1, g1) + QStringLiteral("\nwith\n") + named(o2, g2);
            } else {
                tooltip = entityName(e1) + QStringLiteral("\nwith\n") + entityName(e2);
            }
            // Marks distances that are not clearly negative: 0 and 0.2 are highlighted, -0.5 is
            // not. The small tolerance makes a value such as -1e-12 count as zero. Written with a
            // negation, the test also highlights a NaN.
            const bool highlight = distances && !(p.m_distance < -1e-10);
            // New rows go at the end, and with sorting off this number stays right for all four
            // cells.
            const int row = m_resultsTable->rowCount();
            m_resultsTable->insertRow(row);
            m_resultsTable->setItem(
                row, 0,
                createResultItem(0, QStringLiteral("Collision %1").arg(m_rowNumber++), i, highlight,
                                 tooltip));
            m_resultsTable->setItem(row, 1, createResultItem(1, o1, i, highlight, tooltip));
            m_resultsTable->setItem(row, 2, createResultItem(2, o2, i, highlight, tooltip));
            // The shortest form that reads back as the same double, so the sort in column 3, which
            // converts the text again, loses no precision.
            const QString distance =
                distances
                    ? QStringLiteral("%1").arg(p.m_distance, 0, 'g', QLocale::FloatingPointShortest)
                    : QStringLiteral("-");
            m_resultsTable->setItem(row, 3, createResultItem(3, distance, i, highlight, tooltip));
        }
    });
}

// Closes what beginResults() opened: sorting is turned on again and the hidden table is shown.
void KvLmUICollisionDetectionResults::endResults(uint64_t elapsedMs) {
    if (!m_resultsTable)
        return;
    // Set while sorting is still off: enabling it sorts at once by the header's current indicator,
    // which could otherwise be a column clicked during an earlier run.
    m_resultsTable->horizontalHeader()->setSortIndicator(0, Qt::AscendingOrder);
    m_resultsTable->setSortingEnabled(true);
    m_resultsTable->show();
    fitResultColumns();
    m_resultsGroup->setTitle(resultsTitle(elapsedMs));
    m_resultsGroup->show();
}

// Two clicks on the same cell of the first column within 800 ms start a rename. Clicks at 0 and
// 500 ms open the editor; at 0 and 900 ms they do not, and a third click counts as a new first
// one.
void KvLmUICollisionDetectionResults::onItemClicked(QTableWidgetItem* item) {
    if (!item || item->column() != 0 || !item->tableWidget())
        return;
    const qint64 t = renameClock()();
    if (!s_pendingItem) {
        s_pendingItem = item;
        s_pendingTime = t;
        return;
    }
    const bool same = s_pendingItem == item;
    // Cleared whatever the outcome, so a second click on a different item ends the wait and does
    // not itself become pending.
    s_pendingItem = nullptr;
    if (same && t - s_pendingTime < 800) {
        // editItem() opens an editor only for an editable item. The flag is taken away directly
        // afterwards; the open editor stays, but later double clicks do not start another.
        item->setFlags(item->flags() | Qt::ItemIsEditable);
        item->tableWidget()->editItem(item);
        item->setFlags(item->flags() & ~Qt::ItemIsEditable);
        s_pendingTime = 0;
    }
}

void KvLmUICollisionDetectionResults::removeSelectedCollisionsSl() {
    if (!m_resultsTable)
        return;
    const QList<QTableWidgetItem*> selected = m_resultsTable->selectedItems();
    if (selected.isEmpty()) {
        kvPromptWarning(this, tr("Remove collisions"), tr("No one item selected."));
        return;
    }
    // A set, because a selected row can supply several cells, and in descending order, because
    // removing a row shifts those below it: taking out 5 before 2 keeps both numbers valid.
    std::set<int, std::greater<int>> rows;
    for (const QTableWidgetItem* item : selected)
        rows.insert(item->row());
    // Only the rows go. m_pairs keeps its entries, so the indices stored in the remaining cells
    // still lead to the right pairs.
    for (int row : rows)
        m_resultsTable->removeRow(row);
}

// Only entities with a style of their own are recorded. The rest never enter the map, so neither
// the clearing in showPair() nor giveBackEntityStyles() touches them.
void KvLmUICollisionDetectionResults::recordEntityVisualStyle(const KvLmEntityId& id) {
    forEachBlockEntity(
        id, 1,
        [this](const KvLmEntityId& entity) {
            KvLmEntityPtr e = entity.openObject(0);
            if (e && !e->getVisualStyle().isNull())
                m_entityVisualStyles[entity] = e->getVisualStyle();
        });
}

// Covers every model of the database that opens, not just the one being tested, because side A and
// side B may come from different models.
void KvLmUICollisionDetectionResults::recordEntityVisualStyles(const KvLmDatabaseId& dbId) {
    KvLmDatabasePtr db = dbId.openObject(0);
    if (!db)
        return;
    for (KvLmModelIterator m = db->getModelsIterator(); !m.done(); m.step())
        if (KvLmModelPtr model = m.current().openObject(0))
            for (KvLmEntityIterator it = model->getEntitiesIterator(); !it.done(); it.step())
                recordEntityVisualStyle(it.current());
}

// The counterpart of the clearing in showPair(). It does nothing unless styles are cleared at the
// moment, so repeated calls do no harm, and the map is kept for the next pair shown.
void KvLmUICollisionDetectionResults::giveBackEntityStyles() {
    if (!m_entityStylesCleared)
        return;
    for (const auto& [id, style] : m_entityVisualStyles)
        if (id.getType() == KvLmEntityId::kEntity)
            if (KvLmEntityPtr e = id.openObject(1))
                e->setVisualStyle(style);
    m_entityStylesCleared = false;
}

void KvLmUICollisionDetectionResults::applyEntityVisualStyle(const KvLmEntityId& id,
                                                             const KvLmVisualStyleId& style) {
    forEachBlockEntity(
        id, 1,
        [&style](const KvLmEntityId& entity) {
            if (KvLmEntityPtr e = entity.openObject(1))
                e->setVisualStyle(style);
        });
}

// On failure it returns false and leaves a reversed box, from 1e20 down to -1e20. In a min/max
// union such a box has no effect, so showPair() can ignore the result when the other entity has
// extents.
bool KvLmUICollisionDetectionResults::entityExtents(const KvLmEntityId& id, KvGePoint3d& minPoint,
                                                    KvGePoint3d& maxPoint) {
    minPoint = KvGePoint3d(1e20, 1e20, 1e20);
    maxPoint = KvGePoint3d(-1e20, -1e20, -1e20);
    KvLmEntityPtr e = id.getType() == KvLmEntityId::kInsert
                          ? KvLmEntityPtr(id.openObjectAsInsert(0))
                          : id.openObject(0);
    KvGeExtents3d ext;
    if (!e || e->getExtents(ext) != 0 || !ext.isValidExtents())
        return false;
    minPoint = ext.minPoint();
    maxPoint = ext.maxPoint();
    return true;
}

void KvLmUICollisionDetectionResults::onItemDoubleClicked(QTableWidgetItem* item) {
    if (item)
        guarded([&] { showPair(item); });
}

// Shows one pair in a fixed order: record and clear the entities' own styles, undo the previous
// pair, colour the new one, then zoom to both. Repeated calls build on state that restoreView()
// later takes back.
void KvLmUICollisionDetectionResults::showPair(QTableWidgetItem* item) {
    KvLmExtendedView* ev = m_view ? m_view->activeExtendedView() : nullptr;
    // Done once, before anything is changed. Recording later would find styles already cleared,
    // and the saved view style would be the x-ray style of an earlier pair.
    if (!m_entityStylesRecorded) {
        if (!ev)
            return;
        KvLmGsViewPtr v = ev->getViewId().openObject(1);
        if (!v)
            return;
        recordEntityVisualStyles(m_view->databaseId());
        m_entityStylesRecorded = true;
        m_savedRenderMode = v->getRenderMode();
        m_savedViewStyle = v->getVisualStyle();
    }
    // Done once for a series of pairs; giveBackEntityStyles() resets the flag, after which the
    // next pair clears the styles again.
    if (!m_entityStylesCleared) {
        for (const auto& entry : m_entityVisualStyles)
            if (entry.first.getType() == KvLmEntityId::kEntity)
                if (KvLmEntityPtr e = entry.first.openObject(1))
                    e->setVisualStyle(KvLmVisualStyleId());
        m_entityStylesCleared = true;
    }
    // The previous pair loses its side styles first, or its entities would keep them beside the
    // new pair.
    for (KvLmEntityId* shown : {&m_shownEntityA, &m_shownEntityB})
        if (!shown->isNull()) {
            clearEntityVisualStyle(*shown);
            shown->release();
        }
    // Highlights taken from the previous pair come back before the new pair's are removed. The
    // returns below therefore leave no half-shown earlier pair behind.
    unlightShownPair(false);
    const int i = item->data(Qt::UserRole).toInt();
    if (i < 0 || i >= m_pairs.size())
        return;
    const KvLmCollidedPair& pair = m_pairs[i];
    if (pair.m_first.entities().empty() || pair.m_second.entities().empty())
        return;
    // The outermost entities are used, so for an object inside an insert the whole insert is
    // coloured and zoomed to.
    const KvLmEntityId e1 = pair.m_first.entities().front(), e2 = pair.m_second.entities().front();
    // At least one side must be a plain entity; a pair of two inserts is not shown.
    if (e1.isNull() || e2.isNull() ||
        (e1.getType() != KvLmEntityId::kEntity && e2.getType() != KvLmEntityId::kEntity))
        return;
    if (!ev)
        return;
    KvLmGsViewPtr v = ev->getViewId().openObject(1);
    if (!v)
        return;
    if (KvLmDatabasePtr db = m_view->databaseId().openObject(1)) {
        const KvLmVisualStyleId xray = db->findVisualStyle(u"$X-Ray_for_collision");
        if (!xray.isNull())
            v->setVisualStyle(xray);
        const KvLmVisualStyleId a = db->findVisualStyle(u"$ASideCollision");
        const KvLmVisualStyleId b = db->findVisualStyle(u"$BSideCollision");
        // Without the style for side A the pair is not coloured and m_displayActive is not set
        // here, but the zoom below still takes place.
        if (!a.isNull()) {
            // Remembered so that the next showPair() or restoreView() can remove the styles again.
            m_shownEntityA = e1;
            m_shownEntityB = e2;
            applyEntityVisualStyle(e1, a);
            applyEntityVisualStyle(e2, b);
            unlightShownPair(true, {e1, e2});
            m_displayActive = true;
        }
    }
    KvGePoint3d min1, max1, min2, max2;
    entityExtents(e1, min1, max1);
    entityExtents(e2, min2, max2);
    const KvGePoint3d lo(std::min(min1.x, min2.x), std::min(min1.y, min2.y),
                         std::min(min1.z, min2.z));
    const KvGePoint3d hi(std::max(max1.x, max2.x), std::max(max1.y, max2.y),
                         std::max(max1.z, max2.z));
    // The zero point stands for "nothing saved yet". Only the first pair stores the centre; later
    // ones keep it, so restoreView() returns to the centre from before the series.
    if (m_savedExtentsCenter.isEqualTo(KvGePoint3d()))
        m_savedExtentsCenter = m_view->extentsCenter();
    ev->zoomToBox(lo, hi);
    m_view->setExtentsCenter(KvGePoint3d((lo.x + hi.x) / 2, (lo.y + hi.y) / 2, (lo.z + hi.z) / 2));
    m_view->startAnimation(ev->getAnimation());
    m_view->update();
    if (m_returnButton)
        m_returnButton->setEnabled(true);
}

// With `off` true it removes the pair's highlight and notes which entities had one; with false it
// lights the noted entities again and forgets them. Without an active view nothing happens and the
// notes are kept.
void KvLmUICollisionDetectionResults::unlightShownPair(bool off,
                                                       const std::vector<KvLmEntityId>& pair) {
    const KvLmGsViewId view = m_view ? m_view->activeViewId() : KvLmGsViewId();
    if (view.isNull())
        return;
    if (!off) {
        for (const KvLmEntityId& e : m_unlitEntities)
            KvLmGsHighlighter::highlight(view, e);
        m_unlitEntities.clear();
        return;
    }
    // Only an entity lit as a whole gets its highlight back; lit parts of it stay off.
    for (const KvLmEntityId& e : pair)
        if (!e.isNull() && KvLmGsHighlighter::isHighlighted(view, e) &&
            std::find(m_unlitEntities.begin(), m_unlitEntities.end(), e) == m_unlitEntities.end())
            m_unlitEntities.push_back(e);
    // A separate loop after the first, because isHighlighted() has to be asked before any
    // highlight is removed.
    for (const KvLmEntityId& e : pair)
        if (!e.isNull())
            KvLmGsHighlighter::unhighlight(view, e);
}

// The int from the signal is not used. The side comes from the sending slider's "isA" property, so
// a direct call with no sender does nothing.
void KvLmUICollisionDetectionResults::onOpacityChanged(int) {
    auto* slider = qobject_cast<QSlider*>(sender());
    if (!slider || m_modelId.isNull() || !m_opacitySliderA || !m_opacitySliderB)
        return;
    guarded([&] {
        const bool sideA = slider->property("isA").toBool();
        const int value = (sideA ? m_opacitySliderA : m_opacitySliderB)->value();
        KvLmModelPtr model = m_modelId.openObject(0);
        KvLmDatabasePtr db = model ? m_modelId.getDatabase().openObject(1) : KvLmDatabasePtr();
        if (!db)
            return;
        const KvLmVisualStyleId id =
            db->findVisualStyle(sideA ? u"$ASideCollision" : u"$BSideCollision");
        // The slider value becomes a fraction, 35 giving 0.35. The change is made in the shared
        // style, so entities that already carry it need no new assignment.
        if (KvLmVisualStylePtr style = id.openObject(1))
            style->setOption(4, value / 100.0, 1);
        if (m_view) {
            if (KvLmGsDevicePtr device = m_view->deviceId().openObject(1))
                device->invalidate();
            m_view->update();
        }
    });
}

void KvLmUICollisionDetectionResults::unisolateAllSl() {
    guarded([&] {
        if (m_displayActive && m_view && !m_modelId.isNull())
            restoreView();
        // The entities get their own styles back whether or not a pair was shown.
        giveBackEntityStyles();
    });
}

// Takes back what showPair() changed. The caller must have checked m_view, as unisolateAllSl()
// does, because it is used here without a test.
void KvLmUICollisionDetectionResults::restoreView() {
    if (m_returnButton)
        m_returnButton->setEnabled(false);
    m_displayActive = false;
    KvLmExtendedView* ev = m_view->activeExtendedView();
    if (!ev)
        return;
    // Skipped when no run has saved a camera, since the fields would then hold no real view.
    if (m_savedCamera.saved)
        ev->setCamera(m_savedCamera.position, m_savedCamera.target, m_savedCamera.up,
                      m_savedCamera.fieldWidth, m_savedCamera.fieldHeight, false);
    if (KvLmGsViewPtr v = ev->getViewId().openObject(1)) {
        v->setRenderMode(m_savedRenderMode);
        v->setVisualStyle(m_savedViewStyle);
    }
    // The side styles are cleared before giveBackEntityStyles() below, so that the recorded styles
    // are the last ones set on the pair's entities.
    for (KvLmEntityId* shown : {&m_shownEntityA, &m_shownEntityB}) {
        clearEntityVisualStyle(*shown);
        shown->release();
    }
    unlightShownPair(false);
    giveBackEntityStyles();
    m_view->setExtentsCenter(m_savedExtentsCenter);
    // Back to the zero point, so the next showPair() saves the centre afresh.
    m_savedExtentsCenter = KvGePoint3d();
    m_view->startAnimation(ev->getAnimation());
    m_view->update();
}
