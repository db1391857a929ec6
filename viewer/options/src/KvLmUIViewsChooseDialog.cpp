// KvLmUIViewsChooseDialog: the choose-objects dialog of interactive imports.
#include <ViewerOptions/KvLmUIViewsChooseDialog.h>

#include <ViewerShellBase/KvLmUIHelpers.h>

#include <LM_Orrery/KvLmImportParams.h>

#include <QDialogButtonBox>
#include <QListWidget>
#include <QVBoxLayout>

KvLmUIViewsChooseDialog::KvLmUIViewsChooseDialog(KvLmFilerFeedbackForChooseObject& feedback,
                                                 QWidget* parent)
    : QDialog(parent)
    , m_feedback(feedback)
    , m_list(new QListWidget(this)) {
    setWindowTitle(toQString(feedback.caption()));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_list);
    const KvLmFilerFeedbackItemForChooseArray& items = feedback.items();
    for (int32_t i = 0; i < items.length(); ++i) {
        auto* row = new QListWidgetItem(toQString(items[i].name()), m_list);
        row->setFlags(row->flags() | Qt::ItemIsUserCheckable);
        row->setCheckState(items[i].isActive() ? Qt::Checked : Qt::Unchecked);
    }
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

KvLmUIViewsChooseDialog::~KvLmUIViewsChooseDialog() = default;

void KvLmUIViewsChooseDialog::accept() {
    KvLmFilerFeedbackItemForChooseArray* items = m_feedback.getFilerFeedbackItemForChooseArrayPtr();
    for (int32_t i = 0; i < items->length() && i < m_list->count(); ++i)
        (*items)[i].setActive(m_list->item(i)->checkState() == Qt::Checked);
    QDialog::accept();
}
