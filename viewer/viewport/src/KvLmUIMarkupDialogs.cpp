// KvLmUILoadMarkupDlg and KvLmUISaveMarkupDlg.
#include <ViewerViewport/KvLmUIMarkupDialogs.h>

#include <ViewerViewport/KvLmUIViewHelpers.h>

#include <ViewerShellBase/KvLmUIHelpers.h>
#include <ViewerShellBase/KvLmUIPrompts.h>

#include <LM_Orrery/KvLmEntity.h>
#include <LM_Orrery/KvLmModel.h>

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpacerItem>
#include <QVBoxLayout>

namespace {
// Reserved name shared by both dialogs: the load dialog leaves entities with this name out of its
// list, and the save dialog refuses it, since a view saved under it could never be picked again.
const char16_t* const kMarkupTempName = u"$MarkupTempEntity";
}

// Fills the list once from the model, so entities added while the dialog is open do not appear. A
// null model id or one that cannot be opened gives an empty list.
KvLmUILoadMarkupDlg::KvLmUILoadMarkupDlg(const KvLmModelId& markupsModel, QWidget* parent)
    : QDialog(parent)
    , m_markupsModelId(markupsModel) {
    setFixedWidth(300);
    setWindowTitle(tr("Load view"));
    m_markupList = new QListWidget(this);
    if (KvLmModelPtr model = markupsModel.isNull() ? KvLmModelPtr() : markupsModel.openObject(0)) {
        for (KvLmEntityIterator it = model->getEntitiesIterator(); !it.done(); it.step()) {
            KvLmEntityPtr e = it.current().openObject(0);
            if (!e || e->getName() == KvString(kMarkupTempName))
                continue;
            // Passing the list as parent also inserts the item, so no addItem call follows.
            auto* item = new QListWidgetItem(toQString(e->getName()), m_markupList);
            // Each item carries a heap copy of its entity id as a plain pointer. QVariant does not
            // free it, so removeMarkupEntity or the destructor has to.
            item->setData(Qt::UserRole,
                          QVariant::fromValue(static_cast<void*>(new KvLmEntityId(it.current()))));
        }
    }
    // String-based connections are matched at run time, so renaming a slot here or in the class
    // compiles but leaves the button or list dead.
    connect(m_markupList, SIGNAL(itemClicked(QListWidgetItem*)), this,
            SLOT(setCurrentMarkupEntity(QListWidgetItem*)));
    auto* panel = new QVBoxLayout;
    auto* load = new QPushButton(tr("Load"), this);
    load->setObjectName(QStringLiteral("CommonParamsOkBtn"));
    connect(load, SIGNAL(clicked()), this, SLOT(loadMarkupEntity()));
    auto* remove = new QPushButton(tr("Delete"), this);
    remove->setObjectName(QStringLiteral("CommonParamsOkBtn"));
    connect(remove, SIGNAL(clicked()), this, SLOT(removeMarkupEntity()));
    auto* exit = new QPushButton(tr("Exit"), this);
    exit->setObjectName(QStringLiteral("CommonParamsCloseBtn"));
    connect(exit, SIGNAL(clicked()), this, SLOT(close()));
    panel->addWidget(load);
    panel->addWidget(remove);
    // The expanding spacer takes the free height and pushes Exit to the bottom.
    panel->addItem(new QSpacerItem(0, 0, QSizePolicy::Minimum, QSizePolicy::Expanding));
    panel->addWidget(exit);
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(m_markupList);
    layout->addLayout(panel);
}

// The list is a child widget and still exists while this body runs, so the ids of the remaining
// items can be reached and freed before Qt deletes the items.
KvLmUILoadMarkupDlg::~KvLmUILoadMarkupDlg() {
    for (QListWidgetItem* item : m_markupList->findItems(QStringLiteral("*"), Qt::MatchWildcard))
        delete idOf(item);
}

KvLmEntityId* KvLmUILoadMarkupDlg::idOf(QListWidgetItem* item) {
    return item ? static_cast<KvLmEntityId*>(item->data(Qt::UserRole).value<void*>()) : nullptr;
}

void KvLmUILoadMarkupDlg::setCurrentMarkupEntity(QListWidgetItem* item) {
    m_currentMarkupEntity = item;
}

// Copies the chosen id out before closing, because the item's own copy dies with the dialog.
// Without a clicked item nothing happens and the dialog stays open.
void KvLmUILoadMarkupDlg::loadMarkupEntity() {
    if (!m_currentMarkupEntity || m_markupsModelId.isNull())
        return;
    if (const KvLmEntityId* id = idOf(m_currentMarkupEntity))
        m_chosenEntity = *id;
    // Closing this way does not give an Accepted result, so a caller has to look at the chosen
    // entity to learn whether something was loaded.
    close();
}

void KvLmUILoadMarkupDlg::removeMarkupEntity() {
    if (!m_currentMarkupEntity || m_markupsModelId.isNull())
        return;
    KvLmEntityId* id = idOf(m_currentMarkupEntity);
    if (!id)
        return;
    if (KvLmModelPtr model = m_markupsModelId.openObject(1))
        model->removeEntity(*id);
    // The id is freed only after removeEntity has used it. Deleting the item then takes it out of
    // the list, and clearing the pointer makes another Delete click harmless until a new item is
    // clicked.
    delete id;
    delete m_currentMarkupEntity;
    m_currentMarkupEntity = nullptr;
}

KvLmUISaveMarkupDlg::KvLmUISaveMarkupDlg(const KvLmModelId& markupsModel,
                                         const KvLmEntityId& entity, QWidget* parent)
    : QDialog(parent)
    , m_markupsModelId(markupsModel)
    , m_entityId(entity) {
    if (KvLmEntityPtr e = entity.isNull() ? KvLmEntityPtr() : entity.openObject(0))
        m_currentName = e->getName();
    m_nameEdit = new QLineEdit(this);
    // A view that still has the temporary name is offered with an empty field, as onOk would
    // refuse that name anyway.
    if (!(m_currentName == KvString(kMarkupTempName)))
        m_nameEdit->setText(toQString(m_currentName));
    setFixedWidth(250);
    setWindowTitle(tr("Save view"));
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(tr("Name:"), this));
    row->addWidget(m_nameEdit);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("CommonParamsOkBtn"));
    buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("CommonParamsOkBtn"));
    connect(buttons, SIGNAL(accepted()), this, SLOT(onOk()));
    connect(buttons, SIGNAL(rejected()), this, SLOT(reject()));
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(row);
    layout->addWidget(buttons);
}

KvLmUISaveMarkupDlg::~KvLmUISaveMarkupDlg() = default;

// Accepts only a name that is neither empty nor reserved. Otherwise the dialog stays open with the
// field and m_name cleared, so a later Cancel leaves no refused name behind.
void KvLmUISaveMarkupDlg::onOk() {
    m_name = toKvString(m_nameEdit->text());
    if (!m_name.isEmpty() && !(m_name == KvString(kMarkupTempName))) {
        accept();
        return;
    }
    // Worked out before m_name is reset, as it picks the message: typing "$MarkupTempEntity" asks
    // for another name, an empty field asks for a non-empty one.
    const bool reserved = !m_name.isEmpty();
    m_nameEdit->clear();
    m_name = KvString();
    showViewWarning(this, tr("Error"),
                    reserved ? tr("Please enter another name")
                             : tr("Please enter a non-empty name"));
}
