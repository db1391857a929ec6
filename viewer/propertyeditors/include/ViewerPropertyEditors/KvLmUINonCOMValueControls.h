// The value editor controls of the runtime-property trees: check box, enumeration box, line
// edit, entity colour box, transparency method box with its alpha field, the label of a type
// without an editor, the row-less group of sub-values and the "..." button of a collection.
#pragma once

#include <ViewerPropertyEditors/KvLmUINonCOMPropertyControl.h>

#include <LM_Orrery/KvLmValueDefs.h>

#include <BK_DbRoot/KvCmEntityColor.h>
#include <BK_DbRoot/KvCmTransparency.h>

#include <QStringList>

#include <functional>

class KvLmUIColorComboBox;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;
class QValidator;

/// The texts of the transparency methods 0 to 3.
VIEWERPROPERTYEDITORS_EXPORT const QStringList& transparencyMethodNames();
/// The method's text, empty for a method code above 3.
VIEWERPROPERTYEDITORS_EXPORT QString transparencyMethodName(int method);
/// "%1" of a / 255 where a is the alpha for the method by alpha and 255 otherwise.
VIEWERPROPERTYEDITORS_EXPORT QString transparencyAlphaText(const KvCmTransparency& value);
/// The entity colour a scene colour definition stands for: by colour with its red, green and
/// blue, by layer or by block when inherited, the palette index when indexed, none by default.
VIEWERPROPERTYEDITORS_EXPORT KvCmEntityColor entityColorOf(const KvLmColorDef& color);

class VIEWERPROPERTYEDITORS_EXPORT KvLmUINonCOMPropertyCheckBoxControl
    : public KvLmUINonCOMPropertyControl {
    Q_OBJECT
public:
    using KvLmUINonCOMPropertyControl::KvLmUINonCOMPropertyControl;
    /// Entity attribute form: read-only.
    KvLmUINonCOMPropertyCheckBoxControl(const KvLmEntityId& entity, bool state,
                                        const KvString& displayName, const QString& typeText,
                                        KvLmUINonCOMPropertyControl* parentControl);
    ~KvLmUINonCOMPropertyCheckBoxControl() override;
    /// Builds the box (a runtime member's when first needed); read-only boxes are disabled and
    /// ignore the mouse.
    void initCheckBox(bool state, bool readOnly);
    QCheckBox* editor() const {
        ensureWidgets();
        return m_editor;
    }
    QWidget* valueWidget() const override;

public slots:
    void checkBoxStateChanged(int state);

protected:
    void showValue() override;
    void makeWidgets() override;

private:
    QCheckBox* m_editor = nullptr;
    bool m_initialState = false;
    bool m_boxReadOnly = true;
};

class VIEWERPROPERTYEDITORS_EXPORT KvLmUINonCOMPropertyEnumControl
    : public KvLmUINonCOMPropertyControl {
    Q_OBJECT
public:
    /// Runtime member form: the items are the tags of the member's enumeration type, the index
    /// that of the last tag named as the value's tag (0 when none).
    KvLmUINonCOMPropertyEnumControl(const KvLmUINonCOMPropertyInfo& info, bool readOnly,
                                    const NativePropertyAccessorPtr& accessor,
                                    const KvString& displayName,
                                    KvLmUINonCOMPropertyControl* parentControl);
    /// Entity attribute form: read-only.
    KvLmUINonCOMPropertyEnumControl(const KvLmEntityId& entity, int index, const QStringList& items,
                                    const KvString& displayName, const QString& typeText,
                                    KvLmUINonCOMPropertyControl* parentControl);
    /// Plain form; initEnumCombo follows.
    KvLmUINonCOMPropertyEnumControl(const KvString& displayName, const QString& typeText,
                                    KvLmUINonCOMPropertyControl* parentControl);
    ~KvLmUINonCOMPropertyEnumControl() override;
    /// Builds the box: read-only a box holding the item at the index (the empty text for an
    /// index outside the items), else an editable box of all items.
    void initEnumCombo(int index, const QStringList& items, bool readOnly);
    QComboBox* editor() const { return m_editor; }
    QWidget* valueWidget() const override;
    /// The tag names of the member's enumeration type, in order.
    QStringList enumItems() const;
    /// The index the value's tag has among the tags (the last equal name; 0 when none).
    int enumIndex() const;

public slots:
    /// Writes the tag at the chosen index as the member's value, then refreshes the parent.
    void enumChanged(int state);

protected:
    void showValue() override;

private:
    QComboBox* m_editor = nullptr;
};

class VIEWERPROPERTYEDITORS_EXPORT KvLmUINonCOMPropertyLineEditControl
    : public KvLmUINonCOMPropertyControl {
    Q_OBJECT
public:
    /// Runtime member form: editable unless read-only, with the validator of the member's type
    /// and an apply button (Return applies too).
    KvLmUINonCOMPropertyLineEditControl(const KvLmUINonCOMPropertyInfo& info, bool readOnly,
                                        const NativePropertyAccessorPtr& accessor,
                                        const KvString& displayName,
                                        KvLmUINonCOMPropertyControl* parentControl,
                                        const QString& text);
    /// Model-tree record form: read-only.
    KvLmUINonCOMPropertyLineEditControl(const KvLmModelTreePropertyRecord& record,
                                        KvLmUINonCOMPropertyControl* parentControl,
                                        const QString& text);
    /// Plain form: read-only.
    KvLmUINonCOMPropertyLineEditControl(const QString& text, const KvString& displayName,
                                        const QString& typeText,
                                        KvLmUINonCOMPropertyControl* parentControl);
    /// Entity attribute form: read-only.
    KvLmUINonCOMPropertyLineEditControl(const KvLmEntityId& entity, const QString& text,
                                        const KvString& displayName, const QString& typeText,
                                        KvLmUINonCOMPropertyControl* parentControl);
    ~KvLmUINonCOMPropertyLineEditControl() override;
    /// A read-only value line edit as the editor, in a row layout.
    void initReadOnlyLineEdit(const QString& text);
    QLineEdit* editor() const {
        ensureWidgets();
        return m_editor;
    }
    QWidget* valueWidget() const override;
    QPushButton* applyButton() const {
        ensureWidgets();
        return m_applyButton;
    }
    /// The value the text stands for as a value of the member's type; the empty value when the
    /// text is not acceptable for that type (no number, out of its range).
    KvRxValue parseText(const QString& text) const;
    /// The text the member's value shows.
    QString valueText(const KvRxValue& value) const;

public slots:
    /// Commits the editor's text when it is acceptable for the member's type; otherwise keeps
    /// the value and shows its text again.
    void editValue();
    /// Unsigned members: removes every minus sign typed.
    void textEditedSl(const QString& text);

protected:
    void showValue() override;
    void makeWidgets() override;

private:
    QLineEdit* m_editor = nullptr;
    QPushButton* m_applyButton = nullptr;
    /// The text the runtime member form's editor starts with, until it is made.
    QString m_initialText;
};

class VIEWERPROPERTYEDITORS_EXPORT KvLmUINonCOMPropertyCmEntityColorControl
    : public KvLmUINonCOMPropertyControl {
    Q_OBJECT
public:
    using KvLmUINonCOMPropertyControl::KvLmUINonCOMPropertyControl;
    /// Plain form: a read-only box of the scene colour.
    KvLmUINonCOMPropertyCmEntityColorControl(const KvLmColorDef& color, const KvString& displayName,
                                             const QString& typeText,
                                             KvLmUINonCOMPropertyControl* parentControl);
    /// Entity attribute form: the read-only box and, for a non-null id, a "..." button that
    /// opens "Entity color".
    KvLmUINonCOMPropertyCmEntityColorControl(const KvLmEntityId& entity, const KvLmColorDef& color,
                                             const KvString& displayName, const QString& typeText,
                                             KvLmUINonCOMPropertyControl* parentControl);
    ~KvLmUINonCOMPropertyCmEntityColorControl() override;
    /// Builds the colour box of an entity colour (editable unless read-only).
    void initColorCombo(const KvCmEntityColor& color, bool readOnly);
    KvLmUIColorComboBox* editor() const { return m_editor; }
    QWidget* valueWidget() const override;

public slots:
    void colorChangedSl(const KvCmEntityColor& cmEntityColor);
    /// The entity's colour of every sub-entity kind, read-only.
    void showEntityColors();

protected:
    void showValue() override;

private:
    void initDefinitionCombo(const KvLmColorDef& color);

    KvLmUIColorComboBox* m_editor = nullptr;
};

class VIEWERPROPERTYEDITORS_EXPORT KvLmUINonCOMPropertyKvCmTransparencyControl
    : public KvLmUINonCOMPropertyControl {
    Q_OBJECT
public:
    /// Runtime member form: the method box, the alpha field and, unless read-only, its apply
    /// button; "Error value" cannot be chosen.
    KvLmUINonCOMPropertyKvCmTransparencyControl(const KvLmUINonCOMPropertyInfo& info, bool readOnly,
                                                const NativePropertyAccessorPtr& accessor,
                                                const KvString& displayName,
                                                KvLmUINonCOMPropertyControl* parentControl,
                                                const KvCmTransparency& value);
    /// Model-tree record form: read-only.
    KvLmUINonCOMPropertyKvCmTransparencyControl(const KvLmModelTreePropertyRecord& record,
                                                KvLmUINonCOMPropertyControl* parentControl,
                                                const KvCmTransparency& value);
    /// Entity attribute form: the value of the definition (of the entity's for a plain entity)
    /// and, for a plain entity, a "..." button that opens "Entity transparency".
    KvLmUINonCOMPropertyKvCmTransparencyControl(const KvLmEntityId& entity,
                                                const KvLmTransparencyDef& value,
                                                const KvString& displayName,
                                                const QString& typeText,
                                                KvLmUINonCOMPropertyControl* parentControl);
    ~KvLmUINonCOMPropertyKvCmTransparencyControl() override;
    QComboBox* editor() const { return m_editor; }
    QLineEdit* alphaEdit() const { return m_alphaEdit; }
    QPushButton* applyButton() const { return m_applyButton; }
    QWidget* valueWidget() const override;

public slots:
    /// Writes the chosen method (with the alpha field's alpha for "By alpha"), shows the alpha
    /// read back and refreshes the parent.
    void enumChanged(int state);
    void editAlpha();
    /// The entity's transparency of every sub-entity kind, read-only.
    void showEntityTransparency();

protected:
    void showValue() override;

private:
    void buildMethodRow(const KvCmTransparency& value, bool readOnly, double alphaWidth);
    KvCmTransparency currentValue() const;

    QComboBox* m_editor = nullptr;
    QLineEdit* m_alphaEdit = nullptr;
    QPushButton* m_applyButton = nullptr;
};

/// The label of a value type without an editor: the type's name.
class VIEWERPROPERTYEDITORS_EXPORT KvLmUINonCOMPropertyEmptyControl
    : public KvLmUINonCOMPropertyControl {
    Q_OBJECT
public:
    KvLmUINonCOMPropertyEmptyControl(const KvLmUINonCOMPropertyInfo& info, bool readOnly,
                                     const NativePropertyAccessorPtr& accessor,
                                     const KvString& displayName,
                                     KvLmUINonCOMPropertyControl* parentControl);
    ~KvLmUINonCOMPropertyEmptyControl() override;
};

/// A value made of sub-values (a point): no row of its own, its sub-controls take its place.
class VIEWERPROPERTYEDITORS_EXPORT KvLmUINonCOMSubPropertiesOnlyControl
    : public KvLmUINonCOMPropertyControl {
    Q_OBJECT
public:
    using KvLmUINonCOMPropertyControl::KvLmUINonCOMPropertyControl;
    ~KvLmUINonCOMSubPropertiesOnlyControl() override;
    QString propertyName() const override;
};

/// A collection: a "..." button that lists its values.
class VIEWERPROPERTYEDITORS_EXPORT KvLmUINonCOMCollectionPropertyControl
    : public KvLmUINonCOMPropertyControl {
    Q_OBJECT
public:
    /// Runtime member form: collects the values once through the accessor (no button when there
    /// are none, no accessor or the accessor fails; values collected before an iterator error
    /// are kept and the error reported).
    KvLmUINonCOMCollectionPropertyControl(const KvLmUINonCOMPropertyInfo& info, bool readOnly,
                                          const NativePropertyAccessorPtr& accessor,
                                          const KvString& displayName,
                                          KvLmUINonCOMPropertyControl* parentControl);
    /// Model-tree record form: the record's variant array.
    KvLmUINonCOMCollectionPropertyControl(const KvLmModelTreePropertyRecord& record,
                                          KvLmUINonCOMPropertyControl* parentControl);
    ~KvLmUINonCOMCollectionPropertyControl() override;
    const std::vector<KvRxValue>& values() const { return m_values; }
    QPushButton* button() const { return m_button; }
    QWidget* valueWidget() const override;

public slots:
    /// The modal values dialog (deleted when it closes).
    void showValues();

private:
    void addButton();
    template <class Element>
    void showVariantArrayValues(const std::vector<KvRxPropertyVariant>& array);
    /// Shows the values that `valueAt` builds for 0 .. count-1.
    void showCollection(size_t count, const QString& title,
                        const std::function<KvRxValue(size_t)>& valueAt);

    std::vector<KvRxValue> m_values;
    QPushButton* m_button = nullptr;
};

/// The row of one value of a values dialog: "Value #[index]" with the widget of its type.
VIEWERPROPERTYEDITORS_EXPORT QTreeWidgetItem*
addCollectionValueRow(QWidget* control, QTreeWidget* tree, const KvRxValue& value, uint32_t index);
/// The "X: ", "Y: " (and "Z: " unless `z` is null) child rows of a coordinate value.
VIEWERPROPERTYEDITORS_EXPORT void addCoordinateRows(QWidget* control, QTreeWidget* tree,
                                                    QTreeWidgetItem* item, const QString& x,
                                                    const QString& y, const QString* z);
/// The read-only method box and alpha field of a transparency value.
VIEWERPROPERTYEDITORS_EXPORT void addTransparencyValueRow(QWidget* control, QTreeWidget* tree,
                                                          QTreeWidgetItem* item,
                                                          const KvCmTransparency& value);
/// A parentless "TreeQCheckBox" with the state; read-only it ignores the mouse (still enabled).
VIEWERPROPERTYEDITORS_EXPORT QCheckBox* createStateCheckBox(bool state, bool readOnly);
/// The tree of a per-kind attribute dialog: two columns, no header, no selection, no focus.
VIEWERPROPERTYEDITORS_EXPORT void setupEntityDialogTree(QTreeWidget* tree);
/// The factory's last resort: a line edit showing the value converted to narrow text, or none.
VIEWERPROPERTYEDITORS_EXPORT KvLmUINonCOMPropertyControl*
createTextLineEditControl(const KvLmUINonCOMPropertyInfo& info, bool readOnly,
                          const NativePropertyAccessorPtr& accessor, const KvString& displayName,
                          KvLmUINonCOMPropertyControl* parentControl);
