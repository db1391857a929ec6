// The widget and dialog helpers of the property editor controls.
#include <ViewerPropertyEditors/KvLmUIPropertyEditorWidgets.h>

#include <QDialog>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPalette>
#include <QScrollArea>
#include <QValidator>
#include <QWidget>

namespace KvLmUIPropertyEditorWidgets {
namespace {

// The content layout must not be null. The button box is added to its end and therefore scrolls
// with it. The dialog is returned without being shown.
QDialog* createScrollDialog(QWidget* parent, const QString& title, int minWidth, int minHeight,
                            QLayout* content, QDialogButtonBox::StandardButton button) {
    auto* dialog = new QDialog(parent);
    dialog->setMinimumSize(minWidth, minHeight);
    auto* area = new QScrollArea(dialog);
    area->setWidgetResizable(true);
    area->setGeometry(10, 10, 200, 200);
    dialog->setWindowFlags(dialog->windowFlags() & ~Qt::WindowContextHelpButtonHint);
    auto* buttons = new QDialogButtonBox(button, dialog);
    if (auto* box = qobject_cast<QBoxLayout*>(content))
        box->addWidget(buttons, 0);
    else
        content->addWidget(buttons);
    // Close and Cancel both have the reject role, so this one connection serves both kinds of
    // dialog.
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    auto* inner = new QWidget();
    // The inner widget takes over the layout and becomes the parent of the widgets in it, the
    // button box included.
    inner->setLayout(content);
    area->setWidget(inner);
    auto* layout = new QHBoxLayout(dialog);
    layout->addWidget(area);
    layout->setContentsMargins(0, 0, 0, 0);
    dialog->setWindowTitle(title);
    return dialog;
}

} // namespace

QDialog* createCloseScrollDialog(QWidget* parent, const QString& title, int minWidth, int minHeight,
                                 QLayout* content) {
    return createScrollDialog(parent, title, minWidth, minHeight, content, QDialogButtonBox::Close);
}

QDialog* createCancelScrollDialog(QWidget* parent, const QString& title, int minWidth,
                                  int minHeight, QLayout* content) {
    return createScrollDialog(parent, title, minWidth, minHeight, content,
                              QDialogButtonBox::Cancel);
}

// Null widgets are skipped. The first keeps its own width, while the others get fixed widths cut
// to whole pixels, so 59.9 becomes 59. Without an owner the returned layout is the caller's to
// install; an owner must not have a layout yet, as Qt refuses a second one.
QHBoxLayout* layoutControlRow(QWidget* owner, QWidget* first, QWidget* second, QWidget* third,
                              double secondWidth, double thirdWidth) {
    auto* layout = new QHBoxLayout();
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    if (first)
        layout->addWidget(first, 0);
    if (second) {
        second->setFixedWidth(int(secondWidth));
        layout->addWidget(second);
    }
    if (third) {
        third->setFixedWidth(int(thirdWidth));
        layout->addWidget(third);
    }
    if (owner)
        owner->setLayout(layout);
    return layout;
}

void setWhiteBackground(QWidget* widget) {
    // A palette and not a style sheet: a style sheet per field costs a style object each, and a
    // tree of many rows holds thousands of fields.
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Base, Qt::white);
    widget->setPalette(palette);
}

QLineEdit* createTreeLineEdit(QWidget* parent, const QString& text, QValidator* validator) {
    // The text is given at construction: setting it afterwards lays it out once more.
    auto* edit = new QLineEdit(text, parent);
    setWhiteBackground(edit);
    edit->setObjectName(QStringLiteral("TreeQLineEdit"));
    // A text longer than the field then shows its beginning, not its end.
    edit->setCursorPosition(0);
    // The edit does not take ownership of the validator, which must be kept alive elsewhere. Set
    // after the text, it does not alter what is already there.
    if (validator)
        edit->setValidator(validator);
    return edit;
}

// The edit has no parent, so the caller must place or delete it. The reference only supplies the
// pixel ratio for the font size.
QLineEdit* createScaledLineEdit(const QWidget* reference, const QString& text, bool readOnly) {
    auto* edit = new QLineEdit(text);
    enlargeFont(edit, reference);
    setWhiteBackground(edit);
    edit->setObjectName(QStringLiteral("TreeQLineEdit"));
    edit->setCursorPosition(0);
    edit->setReadOnly(readOnly);
    edit->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    return edit;
}

// Adds one part in ratio, in whole numbers: 10 points become 15 at ratio 2 and 13 at ratio 3.
// Ratio 1 changes nothing, nor does a size of -1, which Qt gives for a font set in pixels.
int enlargedPointSize(int pointSize, int ratio) {
    return ratio > 1 && pointSize > 0 ? pointSize + pointSize / ratio : pointSize;
}

void enlargeFont(QWidget* widget, const QWidget* reference) {
    if (!widget)
        return;
    // Held as a whole number: a ratio of 1.5 counts as 1 and leaves the font alone.
    const int ratio = (reference ? reference : widget)->devicePixelRatio();
    QFont font = widget->font();
    const int size = enlargedPointSize(font.pointSize(), ratio);
    // Without a change setFont is not called, and the widget goes on inheriting its font.
    if (size != font.pointSize()) {
        font.setPointSize(size);
        widget->setFont(font);
    }
}

// A precision of -1 means Qt's default of six significant digits: 0.1234567 gives 0.123457, and
// 1234567 gives 1.23457e+06. The text is thus for display and may not read back as the same value.
QString numberText(double value) {
    return QStringLiteral("%1").arg(value, 0, 'g', -1);
}

} // namespace KvLmUIPropertyEditorWidgets
