// KvLmUIViewsChooseDialog: lets the user pick the objects or views an import brings in.
#pragma once

#include <ViewerOptions/ViewerOptionsExport.h>

#include <QDialog>

class KvLmFilerFeedbackForChooseObject;
class QListWidget;

/// One check box per choosable item of the feedback object; OK writes the checks back as the
/// items' active flags. exec() answers 0 when cancelled.
class VIEWEROPTIONS_EXPORT KvLmUIViewsChooseDialog : public QDialog {
    Q_OBJECT
public:
    KvLmUIViewsChooseDialog(KvLmFilerFeedbackForChooseObject& feedback, QWidget* parent);
    ~KvLmUIViewsChooseDialog() override;

    void accept() override;
    QListWidget* list() const { return m_list; }

private:
    KvLmFilerFeedbackForChooseObject& m_feedback;
    QListWidget* m_list;
};
