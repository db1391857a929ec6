// KvLmUIHighlightStylesDlg.
#include <ViewerDialogs/KvLmUIHighlightStylesDlg.h>

#include <ViewerShellBase/KvLmUIHelpers.h>

#include <LM_Orrery/KvLmDatabase.h>

#include <QDialogButtonBox>
#include <QListWidget>
#include <QVBoxLayout>

// Lists the names of a database's highlight styles and gives back the id of the chosen one.
// m_styles and the list rows grow together, one id per row, so chosenStyle can use the row number
// as an index; sorting the list alone would break that. The buttons only accept or reject, so the
// choice is read through chosenStyle.
KvLmUIHighlightStylesDlg::KvLmUIHighlightStylesDlg(const KvLmDatabaseId& database,
                                                   const KvLmHighlightStyleId& style,
                                                   QWidget* parent)
    : QDialog(parent) {
    setWindowTitle(QStringLiteral("Highlight styles"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    auto* layout = new QVBoxLayout(this);
    m_list = new QListWidget(this);
    layout->addWidget(m_list);
    if (KvLmDatabasePtr db = database.openObject(0)) {
        for (KvLmHighlightStyleIterator it = db->getHighlightStylesIterator(); !it.done();
             it.step()) {
            KvLmHighlightStylePtr s = it.current().openObject(0);
            // A style that does not open gets neither an id nor a row, which keeps the two in
            // step.
            if (!s)
                continue;
            m_styles.push_back(it.current());
            m_list->addItem(toQString(s->getName()));
            if (it.current() == style)
                m_list->setCurrentRow(m_list->count() - 1);
        }
    }
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

KvLmUIHighlightStylesDlg::~KvLmUIHighlightStylesDlg() = default;

KvLmHighlightStyleId KvLmUIHighlightStylesDlg::chosenStyle() const {
    const int row = m_list->currentRow();
    // currentRow is -1 when no row is current, and the result is then a null id.
    return row >= 0 && size_t(row) < m_styles.size() ? m_styles[size_t(row)]
                                                     : KvLmHighlightStyleId();
}
