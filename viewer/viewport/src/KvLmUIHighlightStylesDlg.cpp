// KvLmUIHighlightStylesDlg: construction, the style list, Add, Remove, Reset, the mode switch
// and the write-back on Ok.
#include <ViewerViewport/KvLmUIHighlightStylesDlg.h>

#include <ViewerViewport/KvLmUIBaseView.h>
#include <ViewerViewport/KvLmUIHighlightStylesPreview.h>

#include <ViewerShellBase/KvLmUIGuard.h>
#include <ViewerShellBase/KvLmUIHelpers.h>
#include <ViewerShellBase/KvLmUIPrompts.h>

#include <LM_Orrery/KvLmDatabase.h>
#include <LM_Orrery/KvLmGs.h>

#include <QCoreApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QPaintEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QTabWidget>
#include <QVBoxLayout>

#include <utility>

namespace {

// Lets the user edit highlight styles on copies kept in the preview's own database, and writes the
// changed ones to the view database on Ok. Ids belong to one database, so a style is matched
// between the two by name, and the list rows carry that name. Selecting a row finds or creates the
// copy, makes it current in the preview and rebuilds the entry pages. Removal is different: it
// acts on both databases at once and does not wait for Ok. The preview and the list must exist
// before the list is filled, and the pages layout before a row is selected.
KvLmHighlightStyleId findIn(const KvLmDatabaseId& database, const QString& name) {
    KvLmDatabasePtr db = database.isNull() ? KvLmDatabasePtr() : database.openObject(0);
    return db ? db->findHighlightStyle(toKvString(name)) : KvLmHighlightStyleId();
}

// A null id or a style that cannot be opened gives an empty name.
QString nameOf(const KvLmHighlightStyleId& id) {
    KvLmHighlightStylePtr s = id.isNull() ? KvLmHighlightStylePtr() : id.openObject(0);
    return s ? toQString(s->getName()) : QString();
}

// The digit is the mode the button leads to, not the one on show: 2 gives "Switch to 2D".
QString switchText(int digit) {
    return QObject::tr("Switch to %1D").arg(digit, 0, 10, QLatin1Char(' '));
}

} // namespace

// True when one of the 3D entries, 4 or 8, shows its edges in a draw mode other than 0. Hidden
// edges do not count: draw mode 2 with edges invisible gives false. Callers compare the answers
// for two styles and regenerate only when they differ.
bool highlightStyleNeedsRegen(const KvLmHighlightStyleId& style) {
    KvLmHighlightStylePtr s = style.isNull() ? KvLmHighlightStylePtr() : style.openObject(0);
    if (!s)
        return false;
    for (int32_t entry : {4, 8}) {
        const KvLmHighlightEntry e = s->getEntry(entry);
        if (e.m_edgesVisible && e.m_edgesDrawMode != 0)
            return true;
    }
    return false;
}

KvLmUIHighlightStylesDlg::KvLmUIHighlightStylesDlg(const KvLmHighlightStyleId& initialStyle,
                                                   bool is3D, KvLmUIBaseView* baseView,
                                                   QWidget* parent)
    : QDialog(parent)
    , m_baseView(baseView)
    , m_initialStyle(initialStyle) {
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    auto* grid = new QGridLayout(this);
    grid->setColumnStretch(0, 0);
    grid->setColumnStretch(1, 1);
    grid->setRowStretch(0, 1);

    grid->addLayout(buildListColumn(is3D), 0, 0);
    // Needs m_preview and m_styleList, which buildListColumn() has just created.
    const int initialRow = fillStyleList();
    int chosenRow = initialRow;
    // The initial style's row is set in a heavier font and selected. If that style is not in the
    // list, the first row is selected without the mark; an empty list leaves chosenRow at -1.
    if (initialRow >= 0) {
        QListWidgetItem* item = m_styleList->item(initialRow);
        QFont font = item->font();
        font.setWeight(75);
        item->setFont(font);
    } else if (m_styleList->count() > 0) {
        chosenRow = 0;
    }
    m_styleList->setFocus(Qt::OtherFocusReason);
    grid->addLayout(buildPagesColumn(), 0, 1);

    setWindowTitle(tr("Highlight styles"));
    setMinimumSize(850, 600);
    // For now this is an id of the view database. changeHighlightStyle() replaces it with the id
    // of the preview's copy.
    m_currentStyle = m_initialStyle;

    // Must come before the row is selected below, because the list's signal is what loads the
    // style and builds its pages.
    connectButtons();

    // The preview builds its scene now, then takes the start mode.
    QPaintEvent paint(rect());
    // sendEvent() delivers the paint before it returns, while update() would only queue one and
    // the mode would be set too early.
    QCoreApplication::sendEvent(m_preview, &paint);
    // The argument is true for 2D, hence the negation.
    m_preview->setPreviewMode(!is3D);

    if (chosenRow >= 0) {
        // Making the row current emits currentItemChanged, and changeHighlightStyle() runs from
        // there.
        m_styleList->setCurrentRow(chosenRow);
        m_styleList->item(chosenRow)->setSelected(true);
    }
}

// Left: the preview, the mode switch, the list, Reset / Add / Remove.
QVBoxLayout* KvLmUIHighlightStylesDlg::buildListColumn(bool is3D) {
    auto* left = new QVBoxLayout;
    auto* top = new QVBoxLayout;
    auto* previewRow = new QHBoxLayout;
    previewRow->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    m_preview = new KvLmUIHighlightStylesPreview(this);
    m_preview->setFixedSize(250, 250);
    previewRow->addWidget(m_preview);
    top->addLayout(previewRow);
    m_switchButton = new QPushButton(switchText(is3D ? 2 : 3), this);
    // The property holds the mode now on show. switchPreviewMode() reads and flips it, so it must
    // agree with the caption from the start.
    m_switchButton->setProperty("is3D", is3D);
    top->addWidget(m_switchButton);
    m_styleList = new QListWidget(this);
    top->addWidget(m_styleList);
    left->addLayout(top);
    auto* buttons = new QHBoxLayout;
    m_resetButton = new QPushButton(tr("Reset"), this);
    m_addButton = new QPushButton(tr("Add"), this);
    m_removeButton = new QPushButton(tr("Remove"), this);
    buttons->addWidget(m_resetButton, 1);
    buttons->addWidget(m_addButton);
    buttons->addWidget(m_removeButton);
    left->addLayout(buttons);
    return left;
}

// The rows: the view database's named styles, each with its working copy in the preview's
// database refreshed; the row of the initial style, or -1.
int KvLmUIHighlightStylesDlg::fillStyleList() {
    int initialRow = -1;
    runGuarded(this, [&] {
        KvLmDatabasePtr db =
            viewDatabase().isNull() ? KvLmDatabasePtr() : viewDatabase().openObject(0);
        KvLmDatabasePtr previewDb = m_preview->database.openObject(1);
        if (db)
            for (KvLmHighlightStyleIterator it = db->getHighlightStylesIterator(); !it.done();
                 it.step()) {
                KvLmHighlightStylePtr s = it.current().openObject(0);
                // Names are the key between the databases and the rows, so an unnamed style cannot
                // be listed.
                if (!s || s->getName().isEmpty())
                    continue;
                m_styleList->addItem(tr(qPrintable(toQString(s->getName()))));
                if (previewDb) {
                    // Only copies that already exist are refreshed here. A missing one is created
                    // when its row is first selected.
                    const KvLmHighlightStyleId copy = previewDb->findHighlightStyle(s->getName());
                    if (!copy.isNull())
                        if (KvLmHighlightStylePtr c = copy.openObject(1))
                            c->copyFrom(it.current());
                }
                // The row comes from the list and not from the iteration, as skipped styles take
                // no row: if the second of three is unnamed, the third gets row 1.
                if (it.current() == m_initialStyle)
                    initialRow = m_styleList->count() - 1;
            }
        // The initial style needs its copy now, since the preview is to show it before a row is
        // selected.
        if (!m_initialStyle.isNull() && previewDb) {
            const KvString name = toKvString(nameOf(m_initialStyle));
            KvLmHighlightStyleId copy = previewDb->findHighlightStyle(name);
            if (copy.isNull()) {
                int32_t result = 0;
                copy = previewDb->createHighlightStyle(name, m_initialStyle, &result);
            }
            if (!copy.isNull())
                m_preview->setCurrentStyle(copy);
        }
    });
    return initialRow;
}

// Right: the pages in a scroll area, Ok and Cancel.
QVBoxLayout* KvLmUIHighlightStylesDlg::buildPagesColumn() {
    auto* right = new QVBoxLayout;
    auto* scroll = new QScrollArea(this);
    // Created without a parent because the scroll area takes ownership in setWidget().
    auto* pages = new QWidget;
    // Stays empty until rebuildEntryPages() puts the tab widget into it.
    m_pagesLayout = new QVBoxLayout(pages);
    scroll->setWidget(pages);
    scroll->setWidgetResizable(true);
    right->addWidget(scroll);
    auto* okRow = new QHBoxLayout;
    okRow->setAlignment(Qt::AlignRight);
    m_okButton = new QPushButton(tr("Ok"), this);
    m_cancelButton = new QPushButton(tr("Cancel"), this);
    okRow->addWidget(m_okButton);
    okRow->addWidget(m_cancelButton);
    right->addLayout(okRow);
    return right;
}

// The table pairs buttons with slots that take no argument; the checked flag of clicked is dropped
// by the connection. A double click on a row does the same as Ok.
void KvLmUIHighlightStylesDlg::connectButtons() {
    using D = KvLmUIHighlightStylesDlg;
    const std::pair<QPushButton*, void (D::*)()> buttons[] = {
        {m_resetButton, &D::resetHighlightStyle}, {m_switchButton, &D::switchPreviewMode},
        {m_addButton, &D::addHighlightStyle},     {m_removeButton, &D::removeHighlightStyle},
        {m_okButton, &D::okBtnClicked},           {m_cancelButton, &D::reject},
    };
    for (const auto& [button, slot] : buttons)
        connect(button, &QPushButton::clicked, this, slot);
    connect(m_styleList, &QListWidget::currentItemChanged, this, &D::changeHighlightStyle);
    connect(m_styleList, &QListWidget::itemDoubleClicked, this, &D::okBtnClicked);
}

// The preview is deleted while the dialog's own members still exist, and the pointer is nulled
// because the page slots test it before use. The widgets in m_colorControls are owned by their
// pages, so only the lists of pointers are dropped.
KvLmUIHighlightStylesDlg::~KvLmUIHighlightStylesDlg() {
    delete m_preview;
    m_preview = nullptr;
    m_styleList->clear();
    m_colorControls.clear();
}

// Null without a base view; callers check this before opening it or pass it to findIn(), which
// accepts null.
KvLmDatabaseId KvLmUIHighlightStylesDlg::viewDatabase() const {
    return m_baseView ? m_baseView->databaseId() : KvLmDatabaseId();
}

// Makes the selected row the style being edited. The current item is null when the list has no
// current row, and then nothing changes.
void KvLmUIHighlightStylesDlg::changeHighlightStyle(QListWidgetItem* current, QListWidgetItem*) {
    if (!current || !m_baseView)
        return;
    runGuarded(this, [&] {
        const QString name = current->text();
        KvLmHighlightStyleId copy = findIn(m_preview->database, name);
        // First look in the preview's database: the copy there may hold edits not yet applied, and
        // a style just added exists only there. Otherwise a copy is made from the view database.
        if (copy.isNull()) {
            const KvLmHighlightStyleId source = findIn(viewDatabase(), name);
            if (source.isNull())
                return;
            KvLmDatabasePtr previewDb = m_preview->database.openObject(1);
            int32_t result = 0;
            copy = previewDb ? previewDb->createHighlightStyle(toKvString(name), source, &result)
                             : KvLmHighlightStyleId();
        }
        if (copy.isNull())
            return;
        // Both ids must point at the copy before rebuildEntryPages(), which reads m_currentStyle,
        // while the page slots write to the preview's current style.
        m_currentStyle = copy;
        m_preview->setCurrentStyle(copy);
        KvLmHighlightStylePtr s = copy.openObject(0);
        const bool builtIn = s && s->isBuiltIn();
        m_resetButton->setEnabled(builtIn);
        // The device's active style cannot go: the device would point at nothing.
        const KvLmHighlightStyleId active =
            m_baseView ? m_baseView->activeHighlightStyle() : KvLmHighlightStyleId();
        // Names are compared because the active style's id is from the view database and the
        // copy's id is not.
        m_removeButton->setEnabled(!builtIn && nameOf(active) != name);
        rebuildEntryPages();
    });
}

// Asks until a name is accepted or the prompt is cancelled. The new style starts from the selected
// one and is created only in the preview's database; applyChangedStyles() is what can carry it
// over.
void KvLmUIHighlightStylesDlg::addHighlightStyle() {
    QListWidgetItem* current = m_styleList->currentItem();
    if (!current)
        return;
    runGuarded(this, [&] {
        const KvLmHighlightStyleId source = findIn(viewDatabase(), current->text());
        for (;;) {
            bool ok = false;
            const QString name = KvLmUIPrompts::current().getText(
                this, tr("Add highlight style"), tr("Enter highlight style name"), QString(), &ok);
            if (!ok)
                return;
            KvLmHighlightStyleId created;
            // An empty name skips creation and leaves the id null, so it ends in the same warning
            // as a name the database refuses.
            if (!name.isEmpty()) {
                KvLmDatabasePtr previewDb = m_preview->database.openObject(1);
                int32_t result = 0;
                created = previewDb
                              ? previewDb->createHighlightStyle(toKvString(name), source, &result)
                              : KvLmHighlightStyleId();
                // A non-zero code counts as failure even if an id came back.
                if (result != 0)
                    created = KvLmHighlightStyleId();
            }
            if (created.isNull()) {
                // Says, over the dialog, why the name is asked again.
                kvPromptWarning(this, QString(), tr("Incorrect highlight style name"));
                continue;
            }
            m_styleList->addItem(name);
            // Runs changeHighlightStyle() at once, which finds the style by name, so it has to be
            // in the preview's database by now.
            m_styleList->setCurrentRow(m_styleList->count() - 1);
            m_currentStyle = created;
            m_preview->refresh();
            return;
        }
    });
}

void KvLmUIHighlightStylesDlg::removeHighlightStyle() {
    if (!m_baseView)
        return;
    QListWidgetItem* current = m_styleList->currentItem();
    if (!current)
        return;
    runGuarded(this, [&] {
        // The style goes from both databases whatever the dialog started from.
        const QString name = current->text();
        if (KvLmDatabasePtr db = viewDatabase().openObject(1)) {
            // Null for a style added in this session, which the view database does not hold yet.
            const KvLmHighlightStyleId target = db->findHighlightStyle(toKvString(name));
            if (!target.isNull())
                db->removeHighlightStyle(target);
        }
        if (KvLmDatabasePtr previewDb = m_preview->database.openObject(1)) {
            const KvLmHighlightStyleId copy = previewDb->findHighlightStyle(toKvString(name));
            if (!copy.isNull()) {
                // Ids that point at the copy are cleared before it is removed, so that later slots
                // see null and return instead of opening a removed style.
                if (copy == m_preview->currentStyle)
                    m_preview->currentStyle = KvLmHighlightStyleId();
                if (copy == m_currentStyle)
                    m_currentStyle = KvLmHighlightStyleId();
                previewDb->removeHighlightStyle(copy);
            }
        }
        // Otherwise the name would stay queued for applyChangedStyles() with no style behind it.
        m_preview->changedStyleNames.removeAll(name);
    });
    // takeItem() hands the item over, so it must be deleted here. Taking the current row moves the
    // selection and runs changeHighlightStyle() for the new one, which is why both databases are
    // dealt with first.
    delete m_styleList->takeItem(m_styleList->row(current));
}

// The pages are rebuilt because their controls still show the values from before the reset. The
// button is enabled only for built-in styles.
void KvLmUIHighlightStylesDlg::resetHighlightStyle() {
    if (m_currentStyle.isNull())
        return;
    runGuarded(this, [&] {
        if (KvLmHighlightStylePtr s = m_currentStyle.openObject(1))
            s->restoreBuiltIn(true);
        rebuildEntryPages();
        m_preview->refresh();
    });
}

// From 3D, the property is true: the preview goes to 2D, tab 0 opens, the caption becomes "Switch
// to 3D" and the property turns false.
void KvLmUIHighlightStylesDlg::switchPreviewMode() {
    const bool is3D = m_switchButton->property("is3D").toBool();
    m_preview->setPreviewMode(is3D);
    if (m_entryTabs)
        m_entryTabs->setCurrentIndex(is3D ? 0 : 1);
    m_switchButton->setText(switchText(is3D ? 3 : 2));
    m_switchButton->setProperty("is3D", !is3D);
}

void KvLmUIHighlightStylesDlg::okBtnClicked() {
    bool result = false;
    runGuarded(this, [&] {
        result = applyChangedStyles();
        // The device is invalidated only when the style the dialog was opened with has been
        // overwritten.
        if (result && m_baseView && !m_baseView->deviceId().isNull())
            if (KvLmGsDevicePtr d = m_baseView->deviceId().openObject(1))
                d->invalidate();
        if (m_baseView) {
            QListWidgetItem* current = m_styleList->currentItem();
            // Exchanges the id of the preview's copy for the id of the same name in the view
            // database, after new styles have been created there.
            m_currentStyle =
                current ? findIn(viewDatabase(), current->text()) : KvLmHighlightStyleId();
        }
    });
    accept();
}

// Returns true only if the initial style was overwritten; other styles may have been written when
// it returns false. A name whose copy no longer exists is skipped.
bool KvLmUIHighlightStylesDlg::applyChangedStyles() {
    if (!m_preview || !m_baseView)
        return false;
    bool regen = false, result = false;
    KvLmDatabasePtr db = viewDatabase().isNull() ? KvLmDatabasePtr() : viewDatabase().openObject(1);
    if (!db)
        return false;
    for (const QString& name : m_preview->changedStyleNames) {
        const KvLmHighlightStyleId target = db->findHighlightStyle(toKvString(name));
        const KvLmHighlightStyleId source = findIn(m_preview->database, name);
        if (source.isNull())
            continue;
        if (target.isNull()) {
            int32_t code = 0;
            db->createHighlightStyle(toKvString(name), source, &code);
            // A new style has no earlier version to compare with, so it is measured against the
            // active style.
            if (!regen)
                regen = highlightStyleNeedsRegen(m_baseView->activeHighlightStyle()) !=
                        highlightStyleNeedsRegen(source);
        } else {
            // Has to be decided before copyFrom(), which makes both styles equal. If the old style
            // had its 3D edges in mode 0 and the edited one uses mode 1, the answers differ and a
            // regeneration is due.
            if (!regen)
                regen = highlightStyleNeedsRegen(source) != highlightStyleNeedsRegen(target);
            if (KvLmHighlightStylePtr t = target.openObject(1))
                t->copyFrom(source);
            if (target == m_initialStyle)
                result = true;
        }
    }
    // Lets go of the database, opened for writing, before the view regenerates.
    db = nullptr;
    if (regen)
        m_baseView->regen(0);
    return result;
}
