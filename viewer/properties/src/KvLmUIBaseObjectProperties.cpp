// KvLmUIBaseObjectProperties: selection interface, update cycle and collision swap.
#include <ViewerProperties/KvLmUIBaseObjectProperties.h>

#include <ViewerShellBase/KvLmUITextRows.h>

#include <ViewerProperties/KvLmUIPropertyFactory.h>
#include <ViewerProperties/KvLmUIPropertyRows.h>

#include <ViewerCollisionPanel/KvLmUICollisionDetectionResults.h>
#include <ViewerShellBase/KvLmUIPrompts.h>
#include <ViewerViewport/KvLmUIBaseView.h>

#include <QDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <cmath>

// Fills a property panel tree with captioned rows and swaps that tree for collision results and
// back. The selection overload of setKvLmObject opens an UpdateScope, which asks beginUpdate for
// permission and pairs it with endUpdate, and then adds its rows through addTreeItem and
// addReadOnlyTextRow. showCollisionResults hides the tree, saves the tab states and installs the
// results widget; onClearCollisionResultsSl undoes this and rebuilds the properties. The metatype
// declared here lets a matrix travel as a button property from addMatrixRow to showMatrixDialog.
Q_DECLARE_METATYPE(KvGeMatrix3d)

KvLmUIBaseObjectProperties::KvLmUIBaseObjectProperties(QWidget* parent)
    : QFrame(parent) {}

KvLmUIBaseObjectProperties::~KvLmUIBaseObjectProperties() = default;

// Gives a tree its two columns, caption and value; the row helpers of this class put their widgets
// in column 1. A null tree is ignored.
void KvLmUIBaseObjectProperties::initTreeWidget(QTreeWidget* tree) {
    if (!tree)
        return;
    tree->setColumnCount(2);
    tree->setHeaderHidden(true);
    tree->header()->setStretchLastSection(true);
    tree->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    tree->setUniformRowHeights(true);
    KvLmUITextRows::setStyleSheet(
        tree, QStringLiteral("QHeaderView::section { background-color: transparent; } "
                             "QTreeWidget { border: 1px solid gray; } "));
    // Rows are neither selected nor focused as items; interaction goes to the widgets placed in
    // them.
    tree->setSelectionMode(QAbstractItemView::NoSelection);
    tree->setFocusPolicy(Qt::NoFocus);
}

// Binds the panel to a view, or to none when null. The connection is replaced only when the view
// changes, so setting the same view twice does not make refreshLoadTimes run twice per signal.
// Without a view the tab bar is hidden.
void KvLmUIBaseObjectProperties::setActiveView(KvLmUIBaseView* view) {
    if (view != m_activeView) {
        // The stored handle drops just this one connection and leaves other connections to the old
        // view alone; a handle that was never connected is harmless here.
        disconnect(m_infoChanged);
        m_infoChanged = view ? connect(view, &KvLmUIBaseView::databaseInfoChangedSg, this,
                                       &KvLmUIBaseObjectProperties::refreshLoadTimes)
                             : QMetaObject::Connection();
    }
    m_activeView = view;
    if (m_tabWidget)
        m_tabWidget->tabBar()->setVisible(view != nullptr);
}

QWidget* KvLmUIBaseObjectProperties::rowWidget(QTreeWidgetItem* row) const {
    return m_propertyTree ? m_propertyTree->itemWidget(row, 1) : nullptr;
}

// Rewrites the time texts in place rather than refilling the tree, so expansion and scroll
// position stay. Rows are found by their caption text, which ties this method to the literal
// captions "File", "Source", "Vectorization" and "Total".
void KvLmUIBaseObjectProperties::refreshLoadTimes() {
    if (!m_propertyTree || !m_activeView)
        return;
    const KvLmUIDatabaseInfo info = m_activeView->databaseInfo();
    for (int i = 0; i < m_propertyTree->topLevelItemCount(); ++i) {
        QTreeWidgetItem* group = m_propertyTree->topLevelItem(i);
        if (group->text(0) != QLatin1String("File") && group->text(0) != QLatin1String("Source"))
            continue;
        for (int j = 0; j < group->childCount(); ++j) {
            QTreeWidgetItem* row = group->child(j);
            QString name = row->text(0);
            // Captions may end in a colon: "Total:" and "Total" both match after this.
            if (name.endsWith(QLatin1Char(':')))
                name.chop(1);
            // -1 marks a row that shows no time. A negative time from the view is treated the same
            // way, so the row keeps its present text.
            int64_t ms = -1;
            if (name == QLatin1String("Vectorization"))
                ms = info.vectorizationTime();
            else if (name == QLatin1String("Total"))
                ms = info.totalTime();
            QWidget* control = ms >= 0 ? rowWidget(row) : nullptr;
            QLineEdit* edit = qobject_cast<QLineEdit*>(control);
            // The row's widget may be the line edit itself or a container that holds one, so the
            // search goes one step into the container.
            if (!edit && control)
                edit = control->findChild<QLineEdit*>();
            if (edit)
                edit->setText(KvLmUIPropertyFactory::secondsText(ms));
        }
    }
}

void KvLmUIBaseObjectProperties::setTabWidget(int index, QTabWidget* tabs) {
    m_tabIndex = index;
    m_tabWidget = tabs;
}

// A panel without a tab widget counts as current, since no other tab can cover it.
bool KvLmUIBaseObjectProperties::isCurrentTab() const {
    return !m_tabWidget || m_tabWidget->currentIndex() == m_tabIndex;
}

// The overloads with empty bodies accept an object kind and show nothing for it; the selection set
// overload further down is the one here that fills the tree.
void KvLmUIBaseObjectProperties::setKvLmObject(KvLmDatabaseId, BrowserItemType) {}
void KvLmUIBaseObjectProperties::setKvLmObject(KvLmModelId, BrowserItemType) {}
void KvLmUIBaseObjectProperties::setKvLmObject(KvLmLinetypeId, BrowserItemType) {}
void KvLmUIBaseObjectProperties::setKvLmObject(KvLmTextStyleId, BrowserItemType) {}
void KvLmUIBaseObjectProperties::setKvLmObject(KvLmRasterImageId, BrowserItemType) {}
void KvLmUIBaseObjectProperties::setKvLmObject(KvLmBlockId, BrowserItemType) {}
void KvLmUIBaseObjectProperties::setKvLmObject(KvLmLayerId, BrowserItemType) {}
void KvLmUIBaseObjectProperties::setKvLmObject(KvLmEntityId, BrowserItemType) {}
void KvLmUIBaseObjectProperties::setKvLmObject(KvLmGeometryDataId, BrowserItemType) {}
void KvLmUIBaseObjectProperties::setKvLmObject(KvLmGeometryDataId, BrowserItemType, uint32_t) {}
void KvLmUIBaseObjectProperties::setKvLmObject(KvLmGsDeviceId, BrowserItemType) {}
void KvLmUIBaseObjectProperties::setKvLmObject(KvLmGsViewId, BrowserItemType) {}
void KvLmUIBaseObjectProperties::setKvLmObject(KvLmMaterialId, BrowserItemType) {}
void KvLmUIBaseObjectProperties::setKvLmObject(KvLmGsViewBackgroundId, BrowserItemType) {}
void KvLmUIBaseObjectProperties::setKvLmObject(int, BrowserItemType) {}
void KvLmUIBaseObjectProperties::setKvLmObject(KvRxModelTreeBaseNodePtr, BrowserItemType) {}
void KvLmUIBaseObjectProperties::setKvLmObject(KvLmGeometryDataId) {}
void KvLmUIBaseObjectProperties::onDatabaseChanged(KvLmDatabaseId, const KvString&) {}

// Does nothing for a null set, which fillSelectionStatistics would answer with a throw. The scope
// must be tested with started(), because the constructor may have been refused the update.
void KvLmUIBaseObjectProperties::setKvLmObject(KvLmSelectionSetPtr set, BrowserItemType) {
    UpdateScope scope(this);
    if (scope.started() && set)
        fillSelectionStatistics(set, m_propertyTree, nullptr);
}

// Default step that accepts the update and leaves the size as it is. A false result makes
// UpdateScope skip both the fill and endUpdate.
bool KvLmUIBaseObjectProperties::beginUpdate(QSize&) {
    return true;
}

void KvLmUIBaseObjectProperties::endUpdate(const QSize&) {}

// An invalid size means that none was saved, so the panel keeps its current one; it is shown in
// either case.
void KvLmUIBaseObjectProperties::restoreSize(const QSize& size) {
    if (size.isValid())
        resize(size);
    show();
}

// Here a rebuild only removes the collision results. The pointer is cleared because other methods
// read it to tell whether results are on show.
void KvLmUIBaseObjectProperties::rebuildProperties() {
    if (m_resultsWidget) {
        delete m_resultsWidget;
        m_resultsWidget = nullptr;
    }
}

bool KvLmUIBaseObjectProperties::startRebuild() {
    if (!isPropertiesShown())
        return false;
    // The qualified call runs this class's version and not an override, so an override can call
    // startRebuild first without recursing into itself.
    KvLmUIBaseObjectProperties::rebuildProperties();
    return true;
}

// Makes the content the panel's single laid out widget. The old layout must go first, as a QWidget
// refuses a second layout; deleting it leaves the widgets it managed alive, so a hidden tree can
// return later.
void KvLmUIBaseObjectProperties::setPanelContent(QWidget* content) {
    delete m_panelLayout;
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(content);
    m_panelLayout = layout;
}

// The size is initialised before beginUpdate receives it by reference, so m_size has to stay
// declared ahead of m_started. When the properties are not shown, beginUpdate is not called at
// all.
KvLmUIBaseObjectProperties::UpdateScope::UpdateScope(KvLmUIBaseObjectProperties* panel)
    : m_panel(panel)
    , m_size(panel->size())
    // Collision results own the panel until they are cleared: no fill replaces them.
    , m_started(panel->isPropertiesShown() && panel->beginUpdate(m_size)) {}

// Runs on early returns and exceptions too, so an accepted beginUpdate gets its endUpdate with the
// same size.
KvLmUIBaseObjectProperties::UpdateScope::~UpdateScope() {
    if (m_started)
        m_panel->endUpdate(m_size);
}

// Puts a fresh results widget in the panel, replacing an earlier one. The steps run in order:
// record the size, swap the content, restore the size, paint, then lock the other tabs and turn
// off tree selection in the view.
void KvLmUIBaseObjectProperties::showCollisionResults(bool buildControls) {
    // Must be read before the old widget is deleted. On a second collision the other tabs are
    // already disabled, and saving their states again would lose the ones to restore.
    const bool first = m_resultsWidget == nullptr;
    delete m_resultsWidget;
    m_resultsWidget = nullptr;
    QSize size = this->size();
    beginUpdate(size);
    m_resultsWidget = new KvLmUICollisionDetectionResults(m_activeView, this);
    connect(m_resultsWidget, &KvLmUICollisionDetectionResults::killMeSg, this,
            &KvLmUIBaseObjectProperties::onClearCollisionResultsSl);
    if (buildControls)
        m_resultsWidget->buildUi();
    m_resultsWidget->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    setPanelContent(m_resultsWidget);
    if (m_propertyTree)
        m_propertyTree->hide();
    restoreSize(size);
    // Laid out and painted now: a native panel shown again keeps its old picture until then.
    m_panelLayout->activate();
    repaint();
    if (m_tabWidget && first) {
        // The results are seen: this panel's tab comes to the front (its tab bar may be hidden).
        m_savedCurrentTab = m_tabWidget->currentIndex();
        // All states are recorded before the next loop disables anything. With tabs enabled,
        // enabled, disabled and this panel at index 0, the list holds true, true, false while only
        // tab 0 stays usable.
        for (int i = 0; i < m_tabWidget->count(); ++i)
            m_savedTabStates.push_back(m_tabWidget->isTabEnabled(i));
        for (int i = 0; i < m_tabWidget->count(); ++i)
            if (i != m_tabIndex)
                m_tabWidget->setTabEnabled(i, false);
        if (m_tabIndex >= 0)
            m_tabWidget->setCurrentIndex(m_tabIndex);
    }
    if (KvLmUIBaseView* view = m_activeView) {
        view->setTreeSelection(false);
        view->retargetSelectDragger(view->activeViewId(), true);
    }
    emit externalFrameChangeSg(m_resultsWidget->title());
}

// Reverses showCollisionResults: tab states first, then the tab that was in front, then the
// widget, the properties and tree selection. Without saved states or a saved tab those steps are
// skipped, so calling it with no results on show only rebuilds and notifies.
void KvLmUIBaseObjectProperties::onClearCollisionResultsSl() {
    // Both bounds are checked because tabs may have been added or removed while the results were
    // shown.
    if (!m_savedTabStates.empty() && m_tabWidget)
        for (int i = 0; i < m_tabWidget->count() && i < int(m_savedTabStates.size()); ++i)
            m_tabWidget->setTabEnabled(i, m_savedTabStates[size_t(i)]);
    m_savedTabStates.clear();
    if (m_tabWidget && m_savedCurrentTab >= 0 && m_savedCurrentTab < m_tabWidget->count())
        m_tabWidget->setCurrentIndex(m_savedCurrentTab);
    m_savedCurrentTab = -1;
    if (m_resultsWidget) {
        // The request comes from a signal of this same widget, so it is deleted later from the
        // event loop. Clearing the pointer before rebuildProperties keeps that call from deleting
        // it at once, while its signal is still running.
        m_resultsWidget->deleteLater();
        m_resultsWidget->hide();
        m_resultsWidget = nullptr;
    }
    rebuildProperties();
    if (KvLmUIBaseView* view = m_activeView)
        view->setTreeSelection(true);
    emit externalFrameChangeSg(tr("Properties"));
    emit restorePaletteStateSg();
}

// Shows the results of a drag collision. The two item lists run in parallel: item i of the first
// collided with item i of the second.
void KvLmUIBaseObjectProperties::onDraggerCollideSl(const KvLmCollidedResultPtr& pWho,
                                                    const KvLmCollidedResultPtr& pWithWhom) {
    showCollisionResults(true);
    if (!m_resultsWidget)
        return;
    KvLmCollidedPairsArray pairs;
    if (pWho && pWithWhom) {
        // An item at the entity level names its entity outside its (empty) path.
        auto pathOf = [](const KvLmSelectionItem& item) {
            // Works on a copy of the path, so adding the entity does not touch the selection item.
            KvLmSubItemPath path = item.m_path;
            if (path.entities().empty() && !item.m_entity.isNull())
                path.entities().push_back(item.m_entity);
            return path;
        };
        const std::vector<KvLmSelectionItem> who = pWho->items(), with = pWithWhom->items();
        // Stops at the shorter list: 3 items against 2 give 2 pairs. A null result on either side
        // leaves the list empty, and the widget is still told to show it.
        for (size_t i = 0; i < who.size() && i < with.size(); ++i)
            pairs.append(KvLmCollidedPair{pathOf(who[i]), pathOf(with[i]), 0.0});
    }
    m_resultsWidget->showResults(pairs, 0);
}

void KvLmUIBaseObjectProperties::setActive() {
    // A negative index means that the panel has no tab of its own.
    if (m_tabIndex >= 0 && m_tabWidget)
        m_tabWidget->setCurrentIndex(m_tabIndex);
}

void KvLmUIBaseObjectProperties::setTabEnabled(bool bEnabled) {
    if (m_tabIndex >= 0 && m_tabWidget)
        m_tabWidget->setTabEnabled(m_tabIndex, bEnabled);
}

void KvLmUIBaseObjectProperties::onSetEmpty() {}

// Counts what is selected and adds a "Misc" group with four totals. A null set throws even when
// the tree is null, since it is checked first.
void KvLmUIBaseObjectProperties::fillSelectionStatistics(const KvLmSelectionSetPtr& set,
                                                         QTreeWidget* tree,
                                                         QTreeWidgetItem* parent) {
    if (!set)
        KvLmBaseIObjectPtr::kvLmThrow();
    if (!tree)
        return;
    uint32_t entities = 0, geometries = 0, faces = 0, edges = 0;
    for (KvLmSelectionSetIterator it = set->getIterator(); !it.done(); it.step()) {
        if (it.getEntity().isNull())
            continue;
        const KvLmSubItemPath& path = it.getSubItemPath();
        // An empty path means the entity as a whole. Otherwise the item counts by its faces and
        // edges, or as one geometry when it has neither: a path with 3 faces and 2 edges adds 3
        // and 2 and no geometry.
        if (path.isEmpty()) {
            ++entities;
            continue;
        }
        const size_t f = it.getIndices(KvLmSubGeometryId::kFaces).size();
        const size_t e = it.getIndices(KvLmSubGeometryId::kEdges).size();
        if (!f && !e)
            ++geometries;
        faces += uint32_t(f);
        edges += uint32_t(e);
    }
    QTreeWidgetItem* misc = addTreeItem(tree, parent, tr("Misc"), true);
    KvLmUIPropertyRows::setItemBold(misc);
    const struct {
        const char* caption;
        uint32_t value;
    } rows[] = {{"Number of entities:", entities},
                {"Number of geometries:", geometries},
                {"Number of faces:", faces},
                {"Number of edges:", edges}};
    for (const auto& r : rows)
        addReadOnlyTextRow(tree, misc, tr(r.caption), QStringLiteral("%1").arg(r.value));
}

// The edit starts without a parent and setRowWidget hands it to the tree, so the returned pointer
// must not be deleted by the caller.
QLineEdit* KvLmUIBaseObjectProperties::addReadOnlyTextRow(QTreeWidget* tree,
                                                          QTreeWidgetItem* parent,
                                                          const QString& caption,
                                                          const QString& text) {
    QTreeWidgetItem* item = addTreeItem(tree, parent, caption, false);
    QLineEdit* edit = KvLmUIPropertyRows::createLineEdit(text, true, nullptr);
    KvLmUIPropertyRows::setRowWidget(tree, item, 1, edit);
    return edit;
}

QTreeWidgetItem* KvLmUIBaseObjectProperties::addTreeItem(QTreeWidget* tree, QTreeWidgetItem* parent,
                                                         const QString& text, bool expanded) {
    auto* item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(tree);
    item->setText(0, text);
    // Expansion is a state of the view, so it takes effect only once the item is in a tree; this
    // is why the item is constructed with its parent or tree first.
    item->setExpanded(expanded);
    return item;
}

// Adds a "..." button that carries the matrix, preceded by an "Identity" text when that is what
// the matrix is. In that case the button shrinks to 20 pixels to leave room for the text.
void KvLmUIBaseObjectProperties::addMatrixRow(QObject* receiver, QTreeWidget* tree,
                                              QTreeWidgetItem* item, const KvGeMatrix3d& matrix) {
    auto* container = new QWidget();
    auto* layout = new QHBoxLayout();
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    const bool identity = matrix == KvGeMatrix3d::kIdentity;
    if (identity)
        layout->addWidget(KvLmUIPropertyRows::createLineEdit(tr("Identity"), true, nullptr));
    auto* button = new QPushButton(QStringLiteral("..."));
    button->setObjectName(QStringLiteral("TreeQPushBtn"));
    KvLmUITextRows::setStyleSheet(
        button, QStringLiteral("QPushButton{background-color: rgb(255, 255, 255);} "
                               "QPushButton::pressed { background-color: rgb(230, 230, "
                               "230)}"));
    // The button keeps its own copy of the matrix, so showing it later does not depend on the
    // object it was read from.
    button->setProperty("matrix", QVariant::fromValue(matrix));
    if (identity)
        button->setFixedWidth(20);
    // The slot is looked up by name at run time, so a receiver needs a slot called showMatrix()
    // without arguments; a missing one fails at the connect and not at compile time.
    if (receiver)
        connect(button, SIGNAL(clicked()), receiver, SLOT(showMatrix()));
    layout->addWidget(button);
    container->setLayout(layout);
    container->resize(layout->minimumSize());
    KvLmUIPropertyRows::setRowWidget(tree, item, 1, container);
}

// Reads the matrix back from the "matrix" property that addMatrixRow sets. A null sender, or one
// without that property, opens no dialog.
void KvLmUIBaseObjectProperties::showMatrixDialog(QWidget* parent, QObject* sender) {
    const QVariant v = sender ? sender->property("matrix") : QVariant();
    if (!v.canConvert<KvGeMatrix3d>())
        return;
    const KvGeMatrix3d m = v.value<KvGeMatrix3d>();
    auto* dialog = new QDialog(parent);
    dialog->setWindowTitle(tr("Matrix"));
    auto* layout = new QVBoxLayout(dialog);
    auto* table = new QTableWidget(4, 4, dialog);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) {
            auto* cell = new QTableWidgetItem(KvLmUIPropertyRows::numberText(m(r, c)));
            // Enabled alone, without the selectable and editable flags, keeps the cells readable
            // but fixed.
            cell->setFlags(Qt::NoItemFlags | Qt::ItemIsEnabled);
            table->setItem(r, c, cell);
        }
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionMode(QAbstractItemView::NoSelection);
    layout->addWidget(table);
    auto* close = new QPushButton(tr("Close"), dialog);
    connect(close, &QPushButton::clicked, dialog, &QDialog::accept);
    layout->addWidget(close);
    KvLmUIPrompts::current().execDialog(*dialog);
    delete dialog; // one dialog per run, never piled up under the parent
}
