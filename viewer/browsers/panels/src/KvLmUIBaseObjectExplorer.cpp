// KvLmUIBaseObjectExplorer: item records, the view link and the selection helpers.
#include <ViewerBrowserPanels/KvLmUIBaseObjectExplorer.h>

#include <QSignalBlocker>

#include <ViewerShellBase/KvLmUIHelpers.h>
#include <ViewerShellBase/KvLmUIPrompts.h>
#include <ViewerViewport/KvLmUIBaseView.h>

#include <BK_Root/KvError.h>
#include <LM_Orrery/KvLmDatabase.h>
#include <LM_Orrery/KvLmEntity.h>
#include <LM_Orrery/KvLmError.h>
#include <LM_Orrery/KvLmGeometry.h>
#include <LM_Orrery/KvLmGs.h>

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QTreeWidgetItemIterator>

#include <new>

namespace {
// The position of a name here is its index in m_icons, which the constructor fills in this order,
// and code picks icons by number: createGeometryItem takes 0 ("entity") and 2 ("geom"). A name put
// in the middle would shift the icons after it, so new ones belong at the end. "material" and
// "materialsFold" stand twice, at 7 and 8 and again at 19 and 20.
const char* const kIconNames[] = {
    "entity",        "db",        "geom",     "model",         "modelFold",
    "device",        "view",      "material", "materialsFold", "light",
    "linetype",      "linetypes", "txtstyle", "txtstylesFold", "image",
    "imagesFold",    "block",     "layer",    "layers",        "material",
    "materialsFold",
};
// Bounds the recursion of collectSubEntityPath, so that sub-entities nested very deeply, or in a
// circle, end the search instead of the stack. A call at depth 64 still looks through its
// geometries; one at 65 returns false.
constexpr int kMaxSubEntityDepth = 64;
} // namespace

KvLmUIBaseObjectExplorer::KvLmUIBaseObjectExplorer(QWidget* parent)
    : QTreeWidget(parent)
    , m_mainWindow(parent) {
    // The types are registered by name so that Qt can carry them as signal arguments through
    // queued connections as well, where arguments are copied by their type name.
    qRegisterMetaType<KvRxModelTreeBaseNodePtr>("KvRxModelTreeBaseNodePtr");
    qRegisterMetaType<KvLmDatabaseId>("KvLmDatabaseId");
    qRegisterMetaType<KvLmEntityId>("KvLmEntityId");
    qRegisterMetaType<KvLmGeometryDataId>("KvLmGeometryDataId");
    qRegisterMetaType<KvString>("KvString");
    qRegisterMetaType<BrowserItemType>("BrowserItemType");
    setObjectName(QStringLiteral("ObjectExplorer"));
    setColumnCount(1);
    setHeaderHidden(true);
    setSelectionMode(QAbstractItemView::ContiguousSelection);
    // Runs after each announced change of the tree's selection, so a change that must not be
    // undone by keepViewItemSelection needs either an emptied view list or blocked signals first.
    connect(this, &QTreeWidget::itemSelectionChanged, this,
            &KvLmUIBaseObjectExplorer::keepViewItemSelection);
    for (const char* name : kIconNames)
        m_icons.emplace_back(QStringLiteral(":/browserModel/%1.png").arg(QLatin1String(name)));
    // With stretching off and the column sized to its contents, a long or deeply indented name
    // widens the column and can be scrolled to, rather than being cut at the panel's edge.
    header()->setStretchLastSection(false);
    header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    // Spares the tree measuring row after row in big models; it holds because items are built
    // alike, with one line of text.
    setUniformRowHeights(true);
}

// The items keep their records as plain void pointers, which Qt does not delete, so they are freed
// here while the items can still be walked; the base class destroys the items afterwards.
KvLmUIBaseObjectExplorer::~KvLmUIBaseObjectExplorer() {
    deleteItemRecords();
    // The items go with the tree; their records are gone already.
    for (int i = 0; i < topLevelItemCount(); ++i)
        topLevelItem(i)->setData(0, KvBrowserItem::kRecordRole, QVariant());
}

// Gives the record stored by detachedItem, or null for a null item or one whose record has been
// freed. The type test matters: freeing leaves an empty variant in the role, which must not be
// read as a pointer. The item keeps ownership, so callers must not delete the result.
BrowserItemData* KvLmUIBaseObjectExplorer::itemData(const QTreeWidgetItem* item) {
    if (!item)
        return nullptr;
    const QVariant v = item->data(0, KvBrowserItem::kRecordRole);
    if (v.userType() == QMetaType::VoidStar)
        return static_cast<BrowserItemData*>(v.value<void*>());
    return nullptr;
}

namespace {
// Frees children before their parent and empties the role afterwards, so a second pass over the
// same items finds null and deletes nothing.
void freeRecordTree(QTreeWidgetItem* item) {
    for (int i = 0; i < item->childCount(); ++i)
        freeRecordTree(item->child(i));
    delete KvLmUIBaseObjectExplorer::itemData(item);
    item->setData(0, KvBrowserItem::kRecordRole, QVariant());
}
} // namespace

void KvLmUIBaseObjectExplorer::freeRecords(QTreeWidgetItem* item) {
    if (!item)
        return;
    // The items go right after their records: the model announces no change of theirs (each
    // announcement looks the item's row up).
    QTreeWidget* tree = item->treeWidget();
    // An item that is in no tree gives a null model, which QSignalBlocker accepts. The block ends
    // with this function, so the items should be removed or refilled before anything reads their
    // records again.
    const QSignalBlocker quiet(tree ? tree->model() : nullptr);
    freeRecordTree(item);
}

// Leaves the items in the tree without records; itemData answers null for them until they are
// removed.
void KvLmUIBaseObjectExplorer::deleteItemRecords() {
    for (int i = 0; i < topLevelItemCount(); ++i)
        freeRecords(topLevelItem(i));
}

// Empties the tree and lets the view go, in an order that keeps freed items out of reach: the
// view's list, the records, the root pointer, the items, and the view last. The panels are told at
// the end, with a null database id.
void KvLmUIBaseObjectExplorer::clearExplorer() {
    m_empty = true;
    // The view's list of chosen items must not outlive the items.
    if (m_view)
        m_view->clearSelectedTreeItems();
    deleteItemRecords();
    // Reset before clear() deletes the item it points to. setView(nullptr) below calls
    // makeRootCurrent, which then returns at once instead of touching a deleted root.
    m_rootItem = nullptr;
    clear();
    setView(nullptr);
    emit dbSg(KvLmDatabaseId(), KvBrowserItem::kDatabase);
    emit setEmptySg();
}

// Puts the view's chosen items back when the tree's selection has drifted from them. If the view
// lists three items and a click leaves one selected, the three are selected again. An empty list
// leaves the tree's own selection alone.
void KvLmUIBaseObjectExplorer::keepViewItemSelection() {
    if (!m_view)
        return;
    const QList<QTreeWidgetItem*> kept = m_view->selectedTreeItems();
    // Compares numbers, not items: a different selection of the same size is left as it is.
    if (kept.isEmpty() || selectedItems().size() == kept.size())
        return;
    // Without the block, the changes below would emit itemSelectionChanged and enter this method
    // again. The selection model itself is not blocked, so the rows are still repainted.
    blockSignals(true);
    selectionModel()->clearSelection();
    for (QTreeWidgetItem* item : kept)
        if (item)
            item->setSelected(true);
    blockSignals(false);
}

void KvLmUIBaseObjectExplorer::makeRootCurrent() {
    if (!m_rootItem)
        return;
    m_rootItem->setSelected(true);
    // Qt announces no change when the current item is set again. Passing through null makes the
    // root a new choice, so listeners to the current item hear of it even if it was current
    // before.
    if (currentItem() == m_rootItem)
        setCurrentItem(nullptr);
    setCurrentItem(m_rootItem);
}

// Turns a caught exception into one warning for the user. The text in what completes the sentence
// "could not ...", so callers pass a verb phrase such as "show the tree's root again". The error
// pointer must not be null, since rethrowing a null one is undefined.
void KvLmUIBaseObjectExplorer::reportFailure(const char* what, const std::exception_ptr& error) {
    QString reason;
    try {
        // Rethrowing lets the handlers sort the error by type. Their order counts: std::bad_alloc
        // derives from std::exception and would be taken by that handler if it came later.
        std::rethrow_exception(error);
    } catch (const KvError& e) {
        // (the toolkit's KvLmError among them)
        reason = toQString(e.description());
    } catch (const std::bad_alloc&) {
        reason = QStringLiteral("Out of memory");
    } catch (const std::exception& e) {
        reason = QString::fromUtf8(e.what());
    } catch (...) {
        reason = QStringLiteral("Unexpected error");
    }
    // Both texts go into one arg() call, so a "%1" or "%2" inside the reason stays as it is
    // instead of being replaced.
    kvPromptWarning(this, QStringLiteral("Kestrel Viewer"),
                    QStringLiteral("The object explorer could not %1.\n%2")
                        .arg(QString::fromLatin1(what), reason));
}

// The view's item list and selection set are emptied before the root is chosen; otherwise
// keepViewItemSelection would bring the old items back over the root.
void KvLmUIBaseObjectExplorer::resetBrowserSl() {
    guarded(
        "show the tree's root again",
        [&] {
            clearViewItemSelection();
            unhighlightSelection(KvLmSelectionSetPtr());
            makeRootCurrent();
            if (m_view)
                m_view->activateView();
        });
}

// Moves the explorer from one view to another; null only lets the old one go, and the same view
// again does nothing. The old view's selection is cleared while m_view still points to it, because
// both helpers work on m_view.
void KvLmUIBaseObjectExplorer::setView(KvLmUIBaseView* view) {
    if (view == m_view)
        return;
    guarded("let the view's selection go", [&] {
        clearViewItemSelection();
        unhighlightSelection(KvLmSelectionSetPtr());
    });
    if (KvLmUIBaseView* old = m_view) {
        // A view let go sends nothing more to this explorer.
        disconnect(old, nullptr, this, nullptr);
        // The reverse direction is cut too, so releaseSelectionSetSg and setNeedActionsWithModelSg
        // no longer reach the old view.
        disconnect(this, nullptr, old, nullptr);
        guarded("give the view back its own active view", [&] { old->activateView(); });
    }
    m_view = view;
    if (!view) {
        guarded("show the tree's root again", [&] { makeRootCurrent(); });
        return;
    }
    connectView(view);
    // The root is the new view's (its tree style picks it), so the panels learn the file that
    // is shown, not the one shown before.
    guarded("show the tree of the new view", [&] {
        filterDependentGeometry();
        updateTreeStyle();
        makeRootCurrent();
    });
}

// Connects by signature text instead of by method pointer, because a derived explorer may lack
// some of these slots. A view signal whose slot this object's class does not have is left out
// quietly, where connect() would print a warning.
void KvLmUIBaseObjectExplorer::connectView(KvLmUIBaseView* view) {
    // metaObject() is virtual, so slots declared in derived explorers are found as well.
    const QMetaObject* mo = metaObject();
    auto has = [mo](const char* slot) {
        return mo->indexOfSlot(QMetaObject::normalizedSignature(slot).constData()) >= 0;
    };
    // Rows marked true run from the view to the explorer, the others from the explorer to the
    // view. Signatures are written in Qt's normalized form, without const references or spaces.
    const struct {
        const char* signal;
        const char* slot;
        bool fromView;
    } rows[] = {
        {"resetBrowserSg()", "resetBrowserSl()", true},
        {"selectMultipleSg(KvLmSelectionSetPtr,bool,bool)",
         "selectMultipleSl(KvLmSelectionSetPtr,bool,bool)", true},
        {"selectSg(KvLmSelectionSetPtr,bool,bool,KvLmModelId)",
         "selectSl(KvLmSelectionSetPtr,bool,bool,KvLmModelId)", true},
        {"deleteSelectedSg(KvLmModelId)", "deleteSelectedSl(KvLmModelId)", true},
        {"releaseSelectionSetSg()", "releaseSelectionSetSl()", false},
        {"isolateSg()", "isolateSl()", true},
        {"hideSg()", "hideSl()", true},
        {"unIsolateSg()", "unIsolateSl()", true},
        {"clearHiddenNodesMapSg(KvLmDatabaseId)", "clearHiddenNodesMapSl(KvLmDatabaseId)", true},
        {"setNeedActionsWithModelSg(bool)", "setNeedActionsWithModelSl(bool)", false},
        {"renderModeChangedSg()", "filterGeometrySl()", true},
    };
    for (const auto& r : rows) {
        // String connections expect the prefix that SIGNAL() and SLOT() add: "2" for a signal, "1"
        // for a slot. Thus "hideSg()" becomes "2hideSg()" and "hideSl()" becomes "1hideSl()".
        const QByteArray sig = QByteArray("2") + r.signal, slot = QByteArray("1") + r.slot;
        if (r.fromView) {
            if (has(r.slot))
                connect(view, sig.constData(), this, slot.constData(), Qt::UniqueConnection);
        } else {
            connect(this, sig.constData(), view, slot.constData(), Qt::UniqueConnection);
        }
    }
}

// With multiselect and a set already in the view, the new entities are merged into that set;
// otherwise the new set replaces it. In the merge, the old tree items are let go only if
// bForceClearSelected asks for it.
void KvLmUIBaseObjectExplorer::selectMultipleSl(const KvLmSelectionSetPtr& pSSet,
                                                bool isMultiselect, bool bForceClearSelected) {
    if (!m_view || !pSSet)
        return;
    guarded("show the view's selection", [&] {
        if (m_view->selectionSet() && isMultiselect) {
            addToViewSelection(pSSet, false);
            if (bForceClearSelected)
                clearViewItemSelection();
        } else {
            m_view->setSelectionSet(pSSet);
            clearViewItemSelection();
            blockSignals(true);
            clearSelection();
            blockSignals(false);
        }
        // A frame chooses as clicks do: the tree shows everything the view's set holds.
        revealSelectedItems(m_view->selectionSet());
        // Carries the newly picked set, which after a merge is smaller than, or equal to, the one
        // the tree now shows.
        emit showSelectedInfo(pSSet, KvBrowserItem::kSelectionSet);
    });
}

// Takes the highlight off the view's selection and then drops the set altogether. Entities in keep
// stay highlighted but are no longer selected. Without an active view the highlight step is
// skipped and the set is still dropped.
void KvLmUIBaseObjectExplorer::unhighlightSelection(const KvLmSelectionSetPtr& keep) {
    if (!m_view || !m_view->selectionSet())
        return;
    KvLmSelectionSetPtr set = m_view->selectionSet();
    const KvLmGsViewId active = m_view->activeViewId();
    KvLmGsViewPtr scene = active.isNull() ? KvLmGsViewPtr() : active.openObject(1);
    for (KvLmSelectionSetIterator it = set->getIterator(); !it.done(); it.step()) {
        const KvLmEntityId e = it.getEntity();
        if (e.isNull() || (keep && keep->isMember(e)))
            continue;
        if (scene)
            scene->unhighlight(e, it.getSubItemPath());
    }
    m_view->setSelectionSet(KvLmSelectionSetPtr());
    m_view->update();
}

void KvLmUIBaseObjectExplorer::clearViewItemSelection() {
    if (!m_view)
        return;
    // The list goes first: while it holds the items, the tree keeps them selected.
    const QList<QTreeWidgetItem*> items = m_view->selectedTreeItems();
    m_view->clearSelectedTreeItems();
    // Walks the copy taken before the list was cleared; null entries are skipped.
    for (QTreeWidgetItem* item : items)
        if (item)
            item->setSelected(false);
}

// Without a view the id goes out with an empty file name.
void KvLmUIBaseObjectExplorer::emitDatabaseChanged() {
    const KvString name = m_view ? m_view->databaseInfo().fileName() : KvString();
    emit dbChangedSg(m_databaseId, name);
}

// A null parent makes the item a top-level one. The record belongs to the item from here on and is
// released by freeRecords.
QTreeWidgetItem* KvLmUIBaseObjectExplorer::createTreeItem(QTreeWidgetItem* parent,
                                                          BrowserItemData* data,
                                                          const QString& text) {
    QTreeWidgetItem* item = detachedItem(data, text);
    if (parent)
        parent->addChild(item);
    else
        addTopLevelItem(item);
    return item;
}

QTreeWidgetItem* KvLmUIBaseObjectExplorer::detachedItem(BrowserItemData* data,
                                                        const QString& text) {
    // Filled before it joins a tree: no change is announced to the model.
    auto* item = new QTreeWidgetItem;
    item->setText(0, text);
    item->setTextAlignment(0, Qt::AlignLeft | Qt::AlignVCenter);
    // Stored as void* because itemData accepts just that type and casts it back to
    // BrowserItemData.
    item->setData(0, KvBrowserItem::kRecordRole, QVariant::fromValue(static_cast<void*>(data)));
    item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    return item;
}

namespace {
// A new record of the kind holding the one id.
template <class Id>
BrowserItemData* newRecord(BrowserItemType kind, Id BrowserItemData::*field, const Id& id) {
    // The member pointer chooses which id field is filled, so one template serves every id type;
    // the record's other fields keep their defaults.
    auto* d = new BrowserItemData;
    d->kind = kind;
    d->*field = id;
    return d;
}
} // namespace

// Defines a creator method that differs from its siblings in name, id type and record field alone.
#define KV_EXPLORER_CREATOR(Name, IdType, field)                                                   \
    QTreeWidgetItem* KvLmUIBaseObjectExplorer::Name(QTreeWidgetItem* parent, const IdType& id,     \
                                                    BrowserItemType kind, const QString& text) {   \
        return createTreeItem(parent, newRecord(kind, &BrowserItemData::field, id), text);         \
    }
// The same with a child count, stored in the record before the item is made.
#define KV_EXPLORER_COUNTED_CREATOR(Name, IdType, field)                                           \
    QTreeWidgetItem* KvLmUIBaseObjectExplorer::Name(QTreeWidgetItem* parent, const IdType& id,     \
                                                    BrowserItemType kind, const QString& text,     \
                                                    int count) {                                   \
        BrowserItemData* d = newRecord(kind, &BrowserItemData::field, id);                         \
        d->childCount = count;                                                                     \
        return createTreeItem(parent, d, text);                                                    \
    }
// This line, for example, defines createDatabaseItem, which puts the id into
// BrowserItemData::databaseId.
KV_EXPLORER_CREATOR(createDatabaseItem, KvLmDatabaseId, databaseId)
KV_EXPLORER_CREATOR(createDeviceItem, KvLmGsDeviceId, deviceId)
KV_EXPLORER_CREATOR(createViewItem, KvLmGsViewId, viewId)
KV_EXPLORER_CREATOR(createEntityItem, KvLmEntityId, entityId)
KV_EXPLORER_COUNTED_CREATOR(createNodeItem, KvRxModelTreeBaseNodePtr, treeNode)
KV_EXPLORER_COUNTED_CREATOR(createModelItem, KvLmModelId, modelId)
KV_EXPLORER_COUNTED_CREATOR(createLinetypeItem, KvLmLinetypeId, linetypeId)
KV_EXPLORER_COUNTED_CREATOR(createTextStyleItem, KvLmTextStyleId, textStyleId)
KV_EXPLORER_COUNTED_CREATOR(createRasterImageItem, KvLmRasterImageId, rasterImageId)
KV_EXPLORER_COUNTED_CREATOR(createBlockItem, KvLmBlockId, blockId)
KV_EXPLORER_COUNTED_CREATOR(createLayerItem, KvLmLayerId, layerId)
KV_EXPLORER_COUNTED_CREATOR(createMaterialItem, KvLmMaterialId, materialId)
KV_EXPLORER_COUNTED_CREATOR(createBackgroundItem, KvLmGsViewBackgroundId, backgroundId)
#undef KV_EXPLORER_CREATOR
#undef KV_EXPLORER_COUNTED_CREATOR

QTreeWidgetItem* KvLmUIBaseObjectExplorer::createGeometryItem(QTreeWidgetItem* parent,
                                                              const KvLmGeometryDataId& id,
                                                              BrowserItemType kind,
                                                              const QString& text, bool subEntity) {
    // One id type serves both cases, so the field filled tells readers of the record whether it is
    // a sub-entity or a plain geometry; the other field stays at its default.
    BrowserItemData* d = newRecord(
        kind, subEntity ? &BrowserItemData::subEntityId : &BrowserItemData::geometryId, id);
    QTreeWidgetItem* item = createTreeItem(parent, d, text);
    item->setIcon(0, m_icons[subEntity ? 0 : 2]);
    return item;
}

// Level comes before mode, and both are int32_t, so swapped arguments would compile without a
// word.
KvLmSelectionSetPtr KvLmUIBaseObjectExplorer::createSelectionSet(int32_t level, int32_t mode) {
    KvLmSelectionOptions options;
    options.setMode(mode);
    options.setLevel(level);
    return KvLmSelectionSet::createObject(options);
}

// Searches depth first and builds the path while returning, innermost first: a target G inside
// sub-entity S1, itself inside S2, gives G, S1, S2. A failed search adds nothing to path.
bool KvLmUIBaseObjectExplorer::collectSubEntityPath(KvLmGeometryIterator it,
                                                    const KvLmGeometryDataId& target,
                                                    std::vector<KvLmGeometryDataId>& path,
                                                    int depth) {
    if (depth > kMaxSubEntityDepth)
        return false;
    for (; !it.done(); it.step()) {
        const KvLmGeometryDataId g = it.current();
        // Tested before the type, so a sub-entity can itself be the target.
        if (g == target) {
            path.push_back(g);
            return true;
        }
        if (g.getType() != KvLmGeometryType::kSubEntity)
            continue;
        KvLmEntityPtr sub = g.openAsSubEntity();
        if (sub && collectSubEntityPath(sub->getGeometriesIterator(), target, path, depth + 1)) {
            path.push_back(g);
            return true;
        }
    }
    return false;
}

// Returns the first entity whose geometry contains the target, or a null id. Items of other types,
// such as inserts, are passed over and not searched. The path is filled as in
// collectSubEntityPath; the owner itself is not part of it.
KvLmEntityId KvLmUIBaseObjectExplorer::findSubEntityOwner(KvLmEntityIterator it,
                                                          const KvLmGeometryDataId& target,
                                                          std::vector<KvLmGeometryDataId>& path) {
    for (; !it.done(); it.step()) {
        const KvLmEntityId id = it.current();
        if (id.getType() != KvLmEntityId::kEntity)
            continue;
        KvLmEntityPtr e = id.openObject(0);
        if (e && collectSubEntityPath(e->getGeometriesIterator(), target, path))
            return id;
    }
    return KvLmEntityId();
}

// Changes the highlight alone; the view's selection set stays as it is. Does nothing without an
// active view.
void KvLmUIBaseObjectExplorer::highlightSelectionSet(const KvLmSelectionSetPtr& set, bool on) {
    if (!set || !m_view)
        return;
    const KvLmGsViewId active = m_view->activeViewId();
    KvLmGsViewPtr scene = active.isNull() ? KvLmGsViewPtr() : active.openObject(1);
    if (!scene)
        return;
    for (KvLmSelectionSetIterator it = set->getIterator(); !it.done(); it.step())
        if (!it.getEntity().isNull()) {
            if (on)
                scene->highlight(it.getEntity(), it.getSubItemPath());
            else
                scene->unhighlight(it.getEntity(), it.getSubItemPath());
        }
}

void KvLmUIBaseObjectExplorer::selectTreeItem(QTreeWidgetItem* item, bool selected, int column,
                                              bool bold) {
    if (!item)
        return;
    // Bold is applied whatever selected says and is not taken back here, so deselecting an item
    // leaves its font. Fonts already heavier than medium are not changed.
    if (bold) {
        QFont f = item->font(column);
        if (f.weight() <= QFont::Medium) {
            f.setWeight(QFont::Bold);
            item->setFont(column, f);
        }
    }
    item->setSelected(selected);
}

// Merges into the view's set, or hands it the given one if it has none.
void KvLmUIBaseObjectExplorer::addToViewSelection(const KvLmSelectionSetPtr& set, bool highlight) {
    if (!set || !m_view)
        return;
    const KvLmGsViewId active = m_view->activeViewId();
    KvLmGsViewPtr scene = active.isNull() ? KvLmGsViewPtr() : active.openObject(1);
    // Checked before the set is touched, so a missing active view cannot leave entities selected
    // but not highlighted.
    if (highlight && !scene)
        KvLmBaseIObjectPtr::kvLmThrow();
    KvLmSelectionSetPtr own = m_view->selectionSet();
    if (!own) {
        m_view->setSelectionSet(set);
        if (highlight)
            for (KvLmSelectionSetIterator it = set->getIterator(); !it.done(); it.step())
                scene->highlight(it.getEntity(), it.getSubItemPath());
    } else {
        for (KvLmSelectionSetIterator it = set->getIterator(); !it.done(); it.step()) {
            const KvLmEntityId e = it.getEntity();
            if (e.isNull())
                continue;
            const KvLmSubItemPath& path = it.getSubItemPath();
            const bool in = own->isMember(e);
            // Skips what is already there: an entity given without a path that is a member, or one
            // whose exact path is. A member entity with a new path goes on to be added.
            if (in && (path.isEmpty() || own->isMember(e, path)))
                continue;
            if (!in)
                own->append(e);
            else
                own->append(e, path);
            if (highlight)
                scene->highlight(e, path);
        }
    }
    m_view->update();
}
