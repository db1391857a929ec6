// KvLmUIViewsChooseDialog: lets the user pick the objects or views an import brings in.
#pragma once

#include <ViewerOptions/ViewerOptionsExport.h>

#include <LM_Orrery/KvLmImportParams.h>

#include <QDialog>
#include <QList>

class QCheckBox;
class QPushButton;
class QTreeWidget;

/// The feedback's items as a tree (backslashes in a name separate its groups) with one check
/// box per item; "Ok" writes the checks back as the items' active flags and accepts only when
/// one is checked. exec() answers 0 when cancelled.
class VIEWEROPTIONS_EXPORT KvLmUIViewsChooseDialog : public QDialog {
    Q_OBJECT
public:
    KvLmUIViewsChooseDialog(KvLmFilerFeedbackForChooseObject& feedback, QWidget* parent);
    ~KvLmUIViewsChooseDialog() override;

    QTreeWidget* tree() const { return m_tree; }
    const QList<QCheckBox*>& checkBoxes() const { return m_boxes; }
    QPushButton* okButton() const { return m_ok; }
    QPushButton* cancelButton() const { return m_cancel; }

    QTreeWidget* fillViewsTree(QWidget* parent, const KvLmFilerFeedbackItemForChooseArray& items);

private slots:
    void submitChanges();
    void cancelChanges();

private:
    KvLmFilerFeedbackItemForChooseArray* m_items;
    QTreeWidget* m_tree = nullptr;
    QList<QCheckBox*> m_boxes;
    QPushButton* m_ok;
    QPushButton* m_cancel;
    KvString m_caption;
};
