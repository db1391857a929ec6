// KvLmUIApplyButton.
#include <ViewerDialogs/KvLmUIApplyButton.h>

#include <QIcon>
#include <QLineEdit>

// A button tied to one line edit, whose static readers let a slot turn its sender into the text or
// whole number typed there.
KvLmUIApplyButton::KvLmUIApplyButton(QLineEdit* edit, QWidget* parent)
    : QPushButton(parent)
    , m_edit(edit) {
    setIcon(QIcon(QStringLiteral(":/browserModel/apply.png")));
}

KvLmUIApplyButton::~KvLmUIApplyButton() = default;

QString KvLmUIApplyButton::boundText(const QObject* sender) {
    const auto* button = qobject_cast<const KvLmUIApplyButton*>(sender);
    return button && button->m_edit ? button->m_edit->text() : QString();
}

int KvLmUIApplyButton::boundIntValue(const QObject* sender) {
    // Text that is not a whole decimal number, such as 12.5, gives 0.
    return boundText(sender).toInt(nullptr, 10);
}
