// The widget and dialog helpers of the property editor controls: list dialogs in a scroll area,
// control rows, tree line edits and the font enlargement of high-density screens.
#pragma once

#include <ViewerPropertyEditors/ViewerPropertyEditorsExport.h>

#include <QString>

class QDialog;
class QHBoxLayout;
class QLayout;
class QLineEdit;
class QValidator;
class QWidget;

namespace KvLmUIPropertyEditorWidgets {
/// A new hidden dialog (parent, title, minimum size) whose scroll area holds `content`, with a
/// Close button appended to `content`; Close and the window's close reject it.
VIEWERPROPERTYEDITORS_EXPORT QDialog* createCloseScrollDialog(QWidget* parent, const QString& title,
                                                              int minWidth, int minHeight,
                                                              QLayout* content);
/// The same with a Cancel button.
VIEWERPROPERTYEDITORS_EXPORT QDialog* createCancelScrollDialog(QWidget* parent,
                                                               const QString& title, int minWidth,
                                                               int minHeight, QLayout* content);
/// A margin 0, spacing 0 row on `owner`: `first` (natural width), then `second` and `third` at
/// the widths given (truncated); absent widgets are left out.
VIEWERPROPERTYEDITORS_EXPORT QHBoxLayout* layoutControlRow(QWidget* owner, QWidget* first,
                                                           QWidget* second, QWidget* third,
                                                           double secondWidth, double thirdWidth);
/// Gives a field a white background.
VIEWERPROPERTYEDITORS_EXPORT void setWhiteBackground(QWidget* widget);
/// An editable "TreeQLineEdit" (white, cursor at 0) with the text and the validator, if any.
VIEWERPROPERTYEDITORS_EXPORT QLineEdit* createTreeLineEdit(QWidget* parent, const QString& text,
                                                           QValidator* validator);
/// A parentless "TreeQLineEdit" with centred text, its font enlarged on the reference's screen.
VIEWERPROPERTYEDITORS_EXPORT QLineEdit* createScaledLineEdit(const QWidget* reference,
                                                             const QString& text, bool readOnly);
/// The point size p at a device pixel ratio r above 1: p + p / r (integer division).
VIEWERPROPERTYEDITORS_EXPORT int enlargedPointSize(int pointSize, int ratio);
/// Enlarges the widget's font by the reference's device pixel ratio (the widget's own without).
VIEWERPROPERTYEDITORS_EXPORT void enlargeFont(QWidget* widget, const QWidget* reference = nullptr);
/// "%1" of a double in format 'g' with six significant digits.
VIEWERPROPERTYEDITORS_EXPORT QString numberText(double value);
} // namespace KvLmUIPropertyEditorWidgets
