/*
 * Runs the revision tab: a branch combo and a revision tree, and a properties panel that takes
 * their place to list the changes between two revisions. reloadRevisions reads the list from the
 * controller and fillRevisionTree shows the part the combo selects. The active, selected and
 * properties revisions are indices into m_revisions, with -1 for none, and go stale when that list
 * is replaced. A filter makes tree rows and list indices differ, so rows carry their index as data
 * and are looked up through itemForRevision. Actions that reach the storage run inside guarded,
 * which turns errors into a warning.
 */
#include <ViewerRevisions/KvqRevTab.h>

#include <ViewerRevisions/KvRevisionController.h>
#include <ViewerRevisions/KvqBranchTree.h>
#include <ViewerShellBase/KvLmUIHelpers.h>
#include <ViewerShellBase/KvLmUIPrompts.h>

#include <BK_Root/KvError.h>

#include <QAction>
#include <QBitmap>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QTableWidget>
#include <QVBoxLayout>

#include <utility>

namespace {
const QColor kActiveRowColor(150, 168, 250, 255);
// Entry 1 of the combo is this prefix and the local branch's name. currentBranchIndexChanged cuts
// it off again, so both places have to use the same text.
const QString kActivePrefix = QStringLiteral("Active - ");
const QString kGearIcon = QStringLiteral(":/images/rev/gear.png");
} // namespace

KvqRevTab::KvqRevTab(QWidget* parent)
    : QWidget(parent) {
    setupUi();
}

KvqRevTab::~KvqRevTab() {
    m_comparedDatabases[0] = nullptr;
    m_comparedDatabases[1] = nullptr;
}

QLabel* KvqRevTab::branchLabel() const {
    return m_branchLabel;
}

QComboBox* KvqRevTab::branchCombo() const {
    return m_branchCombo;
}

KvqBranchTree* KvqRevTab::tree() const {
    return m_tree;
}

QGroupBox* KvqRevTab::propertiesBox() const {
    return m_propertiesBox;
}

QPushButton* KvqRevTab::closeButton() const {
    return m_closeButton;
}

QPushButton* KvqRevTab::viewDiffButton() const {
    return m_viewDiffButton;
}

QSlider* KvqRevTab::diffSlider() const {
    return m_diffSlider;
}

QCheckBox* KvqRevTab::diffOnlyBox() const {
    return m_diffOnlyBox;
}

QLabel* KvqRevTab::descriptionLabel() const {
    return m_descriptionLabel;
}

QTableWidget* KvqRevTab::changesTable() const {
    return m_changesTable;
}

// Calling this again with another controller is fine: the widgets are built once, and setupUi then
// reloads the lists from the new controller.
void KvqRevTab::setRevisionController(KvRevisionController* controller) {
    m_controller = controller;
    setupUi();
}

// The first half builds the widgets and runs just while there is no combo. The second half runs on
// every call and brings the tab in line with the controller; without an open database the tab
// hides itself.
void KvqRevTab::setupUi() {
    if (!m_branchCombo) {
        auto* layout = new QVBoxLayout(this);
        auto* top = new QGridLayout();
        layout->addLayout(top);
        m_branchLabel = new QLabel(QObject::tr("Branches:"), this);
        m_branchCombo = new QComboBox(this);
        QSizePolicy comboPolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        comboPolicy.setHorizontalStretch(0);
        comboPolicy.setVerticalStretch(0);
        comboPolicy.setHeightForWidth(m_branchCombo->sizePolicy().hasHeightForWidth());
        m_branchCombo->setSizePolicy(comboPolicy);
        m_branchLabel->setBuddy(m_branchCombo);
        top->addWidget(m_branchLabel, 0, 0);
        top->addWidget(m_branchCombo, 0, 1);
        // This connection is made by name at run time: renaming the slot or changing its parameter
        // would still compile, but the combo would no longer reach it.
        connect(m_branchCombo, SIGNAL(currentIndexChanged(QString)), this,
                SLOT(currentBranchIndexChanged(QString)));

        m_tree = new KvqBranchTree(this);
        m_tree->setObjectName(QStringLiteral("revisions"));
        m_tree->setColumnCount(1);
        m_tree->setHeaderHidden(true);
        m_tree->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        layout->addWidget(m_tree);
        if (connect(m_tree, &QTreeWidget::currentItemChanged, this,
                    &KvqRevTab::currentTreeItemChanged) &&
            connect(m_tree, &QTreeWidget::itemPressed, this, &KvqRevTab::currentTreeitemPressed))
            connect(m_tree, &QTreeWidget::itemDoubleClicked, this,
                    &KvqRevTab::doubleClickedTreeItem);

        m_propertiesBox = new QGroupBox(tr("Properties"), this);
        layout->addWidget(m_propertiesBox);
        m_propertiesBox->hide();
        auto* grid = new QGridLayout(m_propertiesBox);
        m_diffOnlyBox = new QCheckBox(tr("Diff Only"), m_propertiesBox);
        m_diffOnlyBox->setChecked(true);
        m_diffOnlyBox->setEnabled(false);
        grid->addWidget(m_diffOnlyBox, 0, 0);
        m_diffSlider = new QSlider(Qt::Horizontal, m_propertiesBox);
        m_diffSlider->setRange(0, 100);
        m_diffSlider->setValue(50);
        m_diffSlider->setEnabled(false);
        grid->addWidget(m_diffSlider, 0, 1, 1, 4);
        m_descriptionLabel = new QLabel(tr("Revision Description"), m_propertiesBox);
        m_descriptionLabel->hide();
        grid->addWidget(m_descriptionLabel, 1, 0, 1, 5, Qt::AlignHCenter);
        m_changesTable = new QTableWidget(1, 1, m_propertiesBox);
        m_changesTable->horizontalHeader()->hide();
        m_changesTable->verticalHeader()->hide();
        grid->addWidget(m_changesTable, 2, 0, 1, 5);
        m_closeButton = new QPushButton(tr("Close"), m_propertiesBox);
        grid->addWidget(m_closeButton, 3, 3);
        m_viewDiffButton = new QPushButton(tr("View diff"), m_propertiesBox);
        grid->addWidget(m_viewDiffButton, 3, 4);
        if (connect(m_closeButton, &QPushButton::clicked, this, &KvqRevTab::clickedBackButton) &&
            connect(m_viewDiffButton, &QPushButton::clicked, this, &KvqRevTab::clickedDiffButton) &&
            connect(m_diffOnlyBox, &QCheckBox::toggled, this, &KvqRevTab::diffOnlyChanged))
            connect(m_diffSlider, &QSlider::valueChanged, this, &KvqRevTab::diffSlidervalueChanged);

        m_propertiesRevision = -1;
        m_compareMode = false;
        m_activeRevision = 0;
        m_selectedRevision = 0;
    }
    if (!m_controller || !m_controller->database()) {
        hide();
        return;
    }
    show();
    reloadRevisions(false);
    m_propertiesRevision = -1;
    m_compareMode = false;
    // The revision the database shows is the active one, wherever it stands in the list.
    m_activeRevision = shownRevisionIndex();
    m_selectedRevision = m_activeRevision;
}

// Finds the list position of the revision the database shows by comparing digests. The answer is
// also 0 when there is no controller, no match or an empty list, so a caller must check it against
// the list's size before using it.
int KvqRevTab::shownRevisionIndex() const {
    if (!m_controller)
        return 0;
    const KvLmVhDigest shown = m_controller->shownDigest();
    for (int32_t i = 0; i < m_revisions.size(); ++i)
        if (m_revisions[i].digest == shown)
            return i;
    return 0;
}

// Reads branches and revisions anew and rebuilds the combo and the tree. Positions shift when the
// list changes, so with keepSelection the active revision is found again by its digest: if one
// newer revision has come in at the top, active index 2 becomes 3. Without it the active revision
// is the one the database shows.
void KvqRevTab::reloadRevisions(bool keepSelection) {
    if (!m_branchCombo || !m_controller)
        return;
    // The new lists are complete before anything of the tab changes: a listing error leaves
    // the tab as it was.
    KvArray<KvString> branches;
    KvArray<RevisionRecord> revisions;
    m_controller->listRevisions(branches, revisions);
    const QString localBranch = toQString(m_controller->localBranch());

    // Clearing and filling the combo changes its current index. Without the blocker that would run
    // currentBranchIndexChanged in the middle of the rebuild, which refills the tree and may
    // switch the branch.
    QSignalBlocker blocker(m_branchCombo.data());
    QString rememberedText;
    // A combo filled before has at least the two fixed entries, so a smaller count means there is
    // no earlier choice to restore.
    const bool remembered = m_branchCombo->count() >= 2;
    if (remembered)
        rememberedText = m_branchCombo->currentText();
    m_branchCombo->clear();
    m_branchCombo->addItem(QStringLiteral("All"));
    m_branchCombo->addItem(kActivePrefix + localBranch);

    bool oldListEmpty = true;
    KvLmVhDigest activeDigest, selectedDigest;
    bool findActive = false, findSelected = false;
    if (!keepSelection) {
        m_activeRevision = 0;
        m_selectedRevision = 0;
    } else if (!m_revisions.isEmpty()) {
        oldListEmpty = false;
        if (m_activeRevision >= 0 && m_activeRevision < m_revisions.size()) {
            activeDigest = m_revisions[m_activeRevision].digest;
            findActive = true;
        }
        if (m_selectedRevision >= 0 && m_selectedRevision < m_revisions.size()) {
            selectedDigest = m_revisions[m_selectedRevision].digest;
            findSelected = true;
        }
    }
    // The old list ends here. Its digests had to be copied before this point, and
    // shownRevisionIndex can search the new list only after it.
    m_branches = std::move(branches);
    m_revisions = std::move(revisions);
    if (!keepSelection)
        m_activeRevision = shownRevisionIndex();
    if (!oldListEmpty && (m_activeRevision >= 0 || m_selectedRevision >= 0)) {
        for (int32_t i = 0; i < m_revisions.size(); ++i) {
            if (findActive && m_revisions[i].digest == activeDigest)
                m_activeRevision = i;
            if (findSelected && m_revisions[i].digest == selectedDigest)
                m_selectedRevision = i;
        }
    }
    // The local branch is left out of the loop because entry 1 already stands for it. With
    // branches a, master and z and master local, the entries are All, Active - master, a, z, and a
    // remembered z gives index 3. If the remembered text isn't among the added names, as when that
    // branch has become the local one, the combo falls back to All.
    int current = 0;
    for (const KvString& name : m_branches) {
        const QString text = toQString(name);
        if (text == localBranch)
            continue;
        m_branchCombo->addItem(text);
        if (remembered && text == rememberedText)
            current = m_branchCombo->count() - 1;
    }
    m_branchCombo->setCurrentIndex(current);
    blocker.unblock();
    // The refilled tree starts without a selection. Callers that need one set it afterwards, as
    // setupUi and currentBranchIndexChanged do.
    m_selectedRevision = -1;
    fillRevisionTree();
}

// Does nothing for a revision the filter has left out of the tree.
void KvqRevTab::setRowBrush(int revision, const QBrush& brush) {
    QTreeWidgetItem* item = itemForRevision(revision);
    if (!item)
        return;
    for (int c = 0; c < m_tree->columnCount(); ++c)
        item->setBackground(c, brush);
}

// Rebuilds the rows from m_revisions without reading the storage. An empty filter shows every
// revision; otherwise a row appears when the filter is among the record's branches.
void KvqRevTab::fillRevisionTree() {
    if (!m_tree || !m_branchCombo)
        return;
    const int index = m_branchCombo->currentIndex();
    QString filter;
    // Entries from 2 on are plain branch names. Entry 1 carries the prefix, so its name is taken
    // from the controller instead.
    if (index > 1)
        filter = m_branchCombo->currentText();
    else if (index == 1 && m_controller)
        filter = toQString(m_controller->localBranch());
    const KvString branch = toKvString(filter);

    // Keeps the tab's slots from running while the rows are only partly in place.
    QSignalBlocker blocker(m_tree.data());
    m_tree->clear();
    if (!m_revisions.isEmpty()) {
        m_tree->setColumnCount(4);
        m_tree->setHeaderLabels({QString(), QStringLiteral("description"), QStringLiteral("author"),
                                 QStringLiteral("date")});
        m_tree->setHeaderHidden(false);
        QList<QTreeWidgetItem*> rows;
        rows.reserve(m_revisions.size());
        for (int32_t i = 0; i < m_revisions.size(); ++i) {
            const RevisionRecord& r = m_revisions[i];
            if (!filter.isEmpty()) {
                bool on = false;
                for (const KvString& b : r.branches)
                    on = on || b == branch;
                if (!on)
                    continue;
            }
            const QString description = toQString(r.description);
            auto* item = new QTreeWidgetItem(
                QStringList{QString(), description, toQString(r.author), toQString(r.date)});
            // The link from a row back to its record, also read by updateGraph. If the filter lets
            // records 1, 3 and 4 through, rows 0, 1 and 2 hold 1, 3 and 4.
            item->setData(0, Qt::UserRole, int(i));
            if (!description.isEmpty())
                for (int c = 1; c <= 3; ++c)
                    item->setToolTip(c, description);
            rows.append(item);
        }
        m_tree->addTopLevelItems(rows);
    }
    if (m_activeRevision >= 0) {
        if (QTreeWidgetItem* item = itemForRevision(m_activeRevision)) {
            // The plain background is read once, before a row is first coloured, so that
            // clickedSwitchRevButton can give it back to the row that stops being active.
            if (!m_defaultRowBackgroundTaken) {
                m_defaultRowBackground = item->background(1);
                m_defaultRowBackgroundTaken = true;
            }
            setRowBrush(m_activeRevision, QBrush(kActiveRowColor));
        }
    }
    if (m_selectedRevision >= 0) {
        if (QTreeWidgetItem* item = itemForRevision(m_selectedRevision)) {
            m_tree->setCurrentItem(item);
            item->setSelected(true);
        } else {
            // The filter hides the selected revision, so the selection is dropped: no action
            // should work on a row that can't be seen.
            m_selectedRevision = -1;
        }
    }
    // This has to come after the rows are added, since the graph is laid out from them. The tree
    // keeps the pointer, which stays good across reloads because m_revisions is a member that is
    // assigned in place.
    m_tree->updateGraph(&m_revisions);
    blocker.unblock();
    m_tree->header()->setSectionResizeMode(QHeaderView::Interactive);
}

// Finds the row of a revision, or null when the filter hides it. Rows are added in list order, so
// when there are as many rows as revisions nothing is filtered and the index is the row; otherwise
// the stored indices are searched.
QTreeWidgetItem* KvqRevTab::itemForRevision(int revision) const {
    if (revision < 0 || !m_tree)
        return nullptr;
    const int rows = m_tree->topLevelItemCount();
    if (rows == m_revisions.size())
        return revision < rows ? m_tree->topLevelItem(revision) : nullptr;
    for (int i = 0; i < rows; ++i) {
        QTreeWidgetItem* item = m_tree->topLevelItem(i);
        if (item->data(0, Qt::UserRole).toInt() == revision)
            return item;
    }
    return nullptr;
}

// Sets or clears the icon in the last column of a revision's row. Calls that change nothing, and
// revisions without a row (-1 included), are ignored.
void KvqRevTab::setGearIcon(int revision, bool on) {
    QTreeWidgetItem* item = itemForRevision(revision);
    if (!item)
        return;
    const int column = m_tree->columnCount() - 1;
    const bool hasIcon = !item->icon(column).isNull();
    if (on && !hasIcon) {
        QPixmap gear;
        // The mask makes the background transparent, working inwards from the edges with a
        // corner's colour. If the image can't be loaded the cell stays without an icon, but its
        // menu still opens, as currentTreeitemPressed checks the column and not the icon.
        if (QFile::exists(kGearIcon) && gear.load(kGearIcon))
            gear.setMask(gear.createHeuristicMask(true));
        item->setIcon(column, QIcon(gear));
    } else if (!on && hasIcon) {
        item->setIcon(column, QIcon());
    }
}

// Runs the body and shows the text of a KvError or a standard exception as a warning. It returns
// normally after a failure too, so a caller that must know whether the body got through keeps its
// own flag, as clickedSwitchRevButton does.
void KvqRevTab::guarded(const std::function<void()>& body) {
    QString text;
    try {
        body();
        return;
    } catch (const KvError& e) {
        text = toQString(e.description());
    } catch (const std::exception& e) {
        text = QString::fromLocal8Bit(e.what());
    }
    kvPromptWarning(this, QStringLiteral("Kestrel Viewer"), text);
}

// Makes the selected revision the one the database shows. Nothing happens when there is no valid
// selection or it is already active.
void KvqRevTab::clickedSwitchRevButton() {
    if (m_selectedRevision < 0 || m_selectedRevision == m_activeRevision || !m_controller ||
        m_selectedRevision >= m_revisions.size())
        return;
    // The guard can refuse the switch. It is asked after the checks above, so it isn't called when
    // there is nothing to switch to; with no guard set the switch goes ahead.
    if (m_switchGuard && !m_switchGuard())
        return;
    bool switched = false;
    // Stays empty when the controller declines without a reason, for example for a record with no
    // branches; no warning is shown then.
    KvString refused;
    guarded([&] {
        const KvString oldBranch = m_controller->localBranch();
        if (!m_controller->switchToRevision(m_revisions[m_selectedRevision], &refused))
            return;
        // Set as soon as the controller has switched, because the reload below can still throw and
        // revisionChanged must be emitted even so.
        switched = true;
        // The old row gets its background back while m_activeRevision still points to it.
        setRowBrush(m_activeRevision,
                    m_defaultRowBackgroundTaken ? m_defaultRowBackground : QBrush());
        m_activeRevision = m_selectedRevision;
        setRowBrush(m_activeRevision, QBrush(kActiveRowColor));
        // A revision that isn't on the local branch is shown through the first branch in its
        // record: with master local, a record that is only on dev moves the database to dev. The
        // combo's active entry is then out of date and the lists are read again. On the same
        // branch recolouring the two rows is enough.
        if (m_controller->localBranch() != oldBranch)
            reloadRevisions(true);
    });
    // The storage shows the revision even when the list could not be read again.
    if (switched)
        emit revisionChanged();
    else if (!refused.isEmpty())
        kvPromptWarning(this, QStringLiteral("Kestrel Viewer"), toQString(refused));
}

// Filters the tree by the chosen entry and, when that names another branch, switches the database
// to it. The tree is filled first, so All, which stops after that, needs no more work.
void KvqRevTab::currentBranchIndexChanged(const QString&) {
    guarded([this] {
        if (!m_branchCombo)
            return;
        const int index = m_branchCombo->currentIndex();
        m_selectedRevision = -1;
        fillRevisionTree();
        if (index <= 0 || !m_controller)
            return;
        QString name = m_branchCombo->currentText();
        // Turns "Active - master" back into "master" by dropping the 9 characters of the prefix.
        if (index == 1 && name.startsWith(kActivePrefix))
            name = name.mid(kActivePrefix.size());
        if (name == toQString(m_controller->localBranch())) {
            // reloadRevisions never lists the local branch past entry 1, so finding it there means
            // the local branch has changed since the combo was filled, and the lists are read
            // again.
            if (index > 1)
                reloadRevisions(true);
            return;
        }
        if (m_switchGuard && !m_switchGuard()) {
            // The branch shown stays: the combo shows it again.
            const QSignalBlocker block(m_branchCombo.data());
            // With the combo's signals blocked this slot doesn't run again, which is why the tree
            // is refilled by hand on the next line.
            m_branchCombo->setCurrentIndex(1);
            fillRevisionTree();
            return;
        }
        if (!m_controller->switchToBranch(toKvString(name), nullptr))
            return;
        // The chosen name is now the local branch and no longer has an entry of its own, so the
        // reload leaves the combo at All. Moving it to entry 1 is then a real change of index,
        // without which the combo would send no signal.
        reloadRevisions(true);
        // Runs this slot again for entry 1, which shows the new branch's revisions.
        m_branchCombo->setCurrentIndex(1);
        if (m_tree->topLevelItemCount() == 0)
            return;
        // The list is newest first, so the top row of the filtered tree is the branch's newest
        // revision, and that is the one to show.
        m_selectedRevision = m_tree->topLevelItem(0)->data(0, Qt::UserRole).toInt();
        clickedSwitchRevButton();
    });
}

// Moves the selection and its gear icon to the row that became current. The old icon has to be
// cleared before m_selectedRevision is overwritten, as that index is what finds the old row.
void KvqRevTab::currentTreeItemChanged(QTreeWidgetItem* pTreeItem) {
    if (!pTreeItem)
        return;
    const int revision = pTreeItem->data(0, Qt::UserRole).toInt();
    if (revision == m_selectedRevision)
        return;
    setGearIcon(m_selectedRevision, false);
    m_selectedRevision = revision;
    setGearIcon(m_selectedRevision, true);
}

// Opens the actions menu for a press on the last column of the selected row. Qt changes the
// current item before it reports the press, so one press on another row's last cell both selects
// that row and opens its menu. Column 0 is ruled out for the case that the tree has a single
// column.
void KvqRevTab::currentTreeitemPressed(QTreeWidgetItem* pTreeItem, int column) {
    if (!pTreeItem || !m_tree || column == 0 || column != m_tree->columnCount() - 1)
        return;
    if (pTreeItem->data(0, Qt::UserRole).toInt() != m_selectedRevision)
        return;
    const QPoint pressed = m_tree->pressedPoint();
    if (pressed.isNull())
        return;
    const QPoint global = m_tree->viewport()->mapToGlobal(pressed);
    auto* menu = new QMenu(this);
    QList<QAction*> actions;
    auto add = [&](const QString& text, const char* name) {
        auto* action = new QAction(text, this);
        // menuTriggered recognises an action by this name, so the visible text can be translated
        // freely.
        action->setObjectName(QString::fromLatin1(name));
        menu->addAction(action);
        actions.append(action);
    };
    if (m_selectedRevision != m_activeRevision)
        add(tr("Open"), "open");
    // Properties compares a revision with the next one down the list, so the last entry doesn't
    // offer it: in a list of 5, index 4 has nothing below it.
    if (m_selectedRevision >= 0 && m_selectedRevision < m_revisions.size() - 1)
        add(tr("Properties"), "property");
    if (m_selectedRevision != m_activeRevision)
        add(tr("Compare"), "compare");
    connect(menu, &QMenu::triggered, this, &KvqRevTab::menuTriggered);
    // The chosen action is carried out before this returns. Open can refill the tree and delete
    // its items, so pTreeItem must not be used from here on.
    KvLmUIPrompts::current().execMenu(*menu, global);
    // The menu has run (its choice handled): it and its actions go.
    delete menu;
    // The actions are children of the tab and not of the menu, so deleting the menu alone would
    // leave them behind.
    qDeleteAll(actions);
}

void KvqRevTab::doubleClickedTreeItem(QTreeWidgetItem* pTreeItem, int) {
    // Selects the row first: a filter change sets m_selectedRevision to -1, and the row clicked
    // may not have been taken as the selection yet.
    currentTreeItemChanged(pTreeItem);
    if (m_selectedRevision >= 0 && m_selectedRevision != m_activeRevision && m_controller)
        clickedSwitchRevButton();
}

void KvqRevTab::menuTriggered(QAction* pAction) {
    if (!pAction)
        return;
    const QString name = pAction->objectName();
    if (name == QLatin1String("open")) {
        clickedSwitchRevButton();
    } else if (name == QLatin1String("property")) {
        // A properties index of 0 or more makes showRevisionTable compare that revision with its
        // neighbour; -1, as set for compare, makes it take the active and the selected one.
        m_propertiesRevision = m_selectedRevision;
        m_compareMode = false;
        guarded([this] { showRevisionTable(); });
    } else if (name == QLatin1String("compare")) {
        m_compareMode = true;
        m_propertiesRevision = -1;
        guarded([this] { showRevisionTable(); });
    }
}

// Picks two revisions, reads the objects that differ between them and shows these in the panel in
// place of the list. It can throw, so it is called through guarded.
void KvqRevTab::showRevisionTable() {
    if (!m_controller || !m_propertiesBox)
        return;
    const int count = m_revisions.size();
    int first = m_activeRevision, second = m_selectedRevision;
    if (m_propertiesRevision >= 0) {
        first = m_propertiesRevision;
        // The neighbour is the next entry in the list, usually the next older one and not
        // necessarily a parent. For 3 in a list of 5 the pair is 3 and 4; for the last entry both
        // are equal and the check below ends the call.
        second = first + 1 < count ? first + 1 : first;
    }
    if (first < 0 || second < 0 || first == second || first >= count || second >= count)
        return;
    // revisionDifferences expects the older revision first, and its Added and Deleted depend on
    // that direction.
    if (m_revisions[first].commit.annotation.date > m_revisions[second].commit.annotation.date)
        std::swap(first, second);

    // The changes are read before the view changes: a storage error leaves the list shown.
    m_comparedDatabases[0] = nullptr;
    // Both slots must be empty before the call. revisionDifferences checks a revision out only
    // into a null slot, so a database left from the last pair would be searched in place of the
    // right one.
    m_comparedDatabases[1] = nullptr;
    KvArray<KvString> entities, operations;
    // The slots are filled on demand, when an object of the difference isn't found in the open
    // database, and may both still be null afterwards.
    m_controller->revisionDifferences(m_revisions[first], m_revisions[second], entities, operations,
                                      nullptr, &m_comparedDatabases[0], &m_comparedDatabases[1]);

    if (m_propertiesBox->isHidden())
        m_propertiesBox->show();
    m_diffOnlyBox->setEnabled(false);
    m_diffSlider->setEnabled(false);
    m_viewDiffButton->setEnabled(true);
    m_branchLabel->hide();
    m_branchCombo->hide();
    m_tree->hide();
    m_propertiesBox->setTitle(m_compareMode ? tr("Compare revisions") : tr("Revision properties"));
    m_changesTable->clearContents();
    m_changesTable->setColumnCount(2);
    m_changesTable->setHorizontalHeaderLabels({tr("Entity"), tr("Operation")});
    m_changesTable->verticalHeader()->hide();
    m_changesTable->horizontalHeader()->show();
    m_changesTable->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft);
    // The two arrays run in parallel, one entry per changed object, so the size of either gives
    // the number of rows. Without differences the table is empty.
    m_changesTable->setRowCount(entities.size());
    for (int32_t i = 0; i < entities.size(); ++i) {
        for (int c = 0; c < 2; ++c) {
            auto* item = new QTableWidgetItem(toQString(c == 0 ? entities[i] : operations[i]));
            // Enabled and nothing else: the cells can be neither edited nor selected.
            item->setFlags(Qt::ItemIsEnabled);
            m_changesTable->setItem(i, c, item);
        }
    }
    m_changesTable->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    // Halves the table between its two columns: a width of 400 gives 199 each. The width is read
    // after the panel has been shown.
    m_changesTable->horizontalHeader()->setDefaultSectionSize(m_changesTable->width() / 2 - 1);
}

// Returns from the panel to the list. The compared databases are kept until the next comparison or
// until the tab is destroyed. The mode is reset even when the panel is already hidden.
void KvqRevTab::clickedBackButton() {
    if (m_propertiesBox && !m_propertiesBox->isHidden()) {
        m_propertiesBox->hide();
        m_branchLabel->show();
        m_branchCombo->show();
        m_tree->show();
    }
    m_compareMode = false;
    m_propertiesRevision = -1;
}

// Takes the same path as the menu's Properties entry. With no selection the index is -1, and
// showRevisionTable falls back to the active and selected pair, which it then rejects.
void KvqRevTab::clickedPropertyButton() {
    m_propertiesRevision = m_selectedRevision;
    m_compareMode = false;
    guarded([this] { showRevisionTable(); });
}

void KvqRevTab::diffOnlyChanged(bool) {}

void KvqRevTab::diffSlidervalueChanged(int) {}

void KvqRevTab::clickedCommitButton() {}

void KvqRevTab::clickedDiffButton() {}
