// KvLmUIApplyButton: the small apply button beside a line edit in the dialogs, bound to that
// edit (the dialogs' form of the property panel's KvLmQPushButton, which lives in a library
// above them).
#pragma once

#include <ViewerDialogs/ViewerDialogsExport.h>

#include <QLineEdit>
#include <QPointer>
#include <QPushButton>

/// A text-less button with the apply icon (":/browserModel/apply.png"), bound to one edit.
class VIEWERDIALOGS_EXPORT KvLmUIApplyButton : public QPushButton {
    Q_OBJECT
public:
    KvLmUIApplyButton(QLineEdit* edit, QWidget* parent);
    ~KvLmUIApplyButton() override;

    QLineEdit* boundEdit() const { return m_edit; }
    /// The bound edit's text of a sender that is an apply button; empty otherwise.
    static QString boundText(const QObject* sender);
    /// The bound edit's text as a base-10 integer (empty or unparsable text gives 0).
    static int boundIntValue(const QObject* sender);

private:
    QPointer<QLineEdit> m_edit;
};
