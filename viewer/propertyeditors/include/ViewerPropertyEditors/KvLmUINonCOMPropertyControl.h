// KvLmUINonCOMPropertyControl: the value cell of one row of a runtime-property tree, with its
// ordered sub-controls (the child rows) and the write-back of an edited value through the source
// object's accessor; KvLmUINonCOMPropertyInfo, the property descriptor it keeps.
#pragma once

#include <ViewerPropertyEditors/ViewerPropertyEditorsExport.h>

#include <LM_Orrery/KvLmIds.h>
#include <RxModelHub/KvRxPropertyVariant.h>

#include <BK_Root/KvRxMember.h>
#include <BK_Root/KvRxValue.h>
#include <BK_Root/KvSmartPtr.h>
#include <BK_Root/KvString.h>
#include <BK_Root/NativePropertyAccessor.h>

#include <QIcon>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <vector>

class QHBoxLayout;

/// One member of a source object as the editors see it: the member (null for a collection), its
/// value as last read or written, the handle that names the object to the accessor (passed
/// through) and the collection property (set instead of the member for a collection).
struct VIEWERPROPERTYEDITORS_EXPORT KvLmUINonCOMPropertyInfo {
    KvSmartPtr<KvRxMember> member;
    KvRxValue value;
    uint64_t instance = 0;
    KvSmartPtr<KvRxCollectionProperty> collectionProperty;

    /// The member when set, else the collection property (may be null).
    const KvRxMember* effectiveMember() const;
};

/// Puts a runtime member into the descriptor: a collection property as its collection property,
/// a property as its member. True for a property (whose value is still to be read); any other
/// member throws the toolkit's KvError_NotThatKindOfClass.
VIEWERPROPERTYEDITORS_EXPORT bool assignRuntimeMember(KvLmUINonCOMPropertyInfo& info,
                                                      const KvSmartPtr<KvRxMember>& member);

class KvLmUINonCOMPropertyControl;

/// A row of one build: its control, its category and its weight.
struct KvLmUIPropertyRowEntry {
    KvLmUINonCOMPropertyControl* control = nullptr;
    QString category;
    float weight = 0.0f;
};

class VIEWERPROPERTYEDITORS_EXPORT KvLmUINonCOMPropertyControl : public QWidget {
    Q_OBJECT
public:
    /// Which constructor built the control.
    enum SourceKind : int32_t {
        kRuntimeMember = 0,
        kModelTreeRecord = 1,
        kEntityAttribute = 2,
        kPlain = 3
    };

    /// A runtime member: the control keeps a copy of the descriptor and a share of the accessor;
    /// with `withSubControls` it builds one sub-control per child of the member (read through
    /// the accessor, ordered by weight). A child that is no property raises
    /// KvError_NotThatKindOfClass; a child whose control cannot be built for another error is
    /// left out and the error reported (KvLmUIPropertyEditorErrors).
    KvLmUINonCOMPropertyControl(const KvLmUINonCOMPropertyInfo& info, bool readOnly,
                                const NativePropertyAccessorPtr& accessor,
                                const KvString& displayName,
                                KvLmUINonCOMPropertyControl* parentControl, bool withSubControls);
    /// A model-tree record (read-only); sub-controls from its sub-properties.
    KvLmUINonCOMPropertyControl(const KvLmModelTreePropertyRecord& record,
                                KvLmUINonCOMPropertyControl* parentControl, bool withSubControls);
    /// An attribute of a scene entity (read-only; the id may be null).
    KvLmUINonCOMPropertyControl(const KvLmEntityId& entity, const KvString& displayName,
                                const QString& typeText,
                                KvLmUINonCOMPropertyControl* parentControl);
    /// Plain data (read-only).
    KvLmUINonCOMPropertyControl(const KvString& displayName, const QString& typeText,
                                KvLmUINonCOMPropertyControl* parentControl);
    /// Deletes its own row layout; the sub-controls belong to their own rows.
    ~KvLmUINonCOMPropertyControl() override;

    /// The caption of the row: the display name, else the member's name (runtime member) or
    /// the record's local name (record); empty for the other kinds.
    virtual QString propertyName() const;
    /// The ordered child controls (not owned).
    const std::vector<KvLmUINonCOMPropertyControl*>& subControls() const { return m_subControls; }
    /// Appends a control built with this one as parent.
    void appendSubControl(KvLmUINonCOMPropertyControl* control);
    /// The name of the value's type: the member's value type (runtime member), the variant's
    /// label (record), "undefined" for the other kinds.
    QString typeName() const;
    /// Re-reads the value through the accessor and shows it (nothing without an accessor).
    void refreshValue();
    /// Deletes a control that no tree holds, with its sub-controls (depth first).
    static void deleteWithSubControls(KvLmUINonCOMPropertyControl* control);

    SourceKind sourceKind() const { return m_sourceKind; }
    const KvLmUINonCOMPropertyInfo& info() const { return m_info; }
    bool isReadOnly() const { return m_readOnly; }
    const NativePropertyAccessorPtr& accessor() const { return m_accessor; }
    const KvString& displayName() const { return m_displayName; }
    const KvLmModelTreePropertyRecord& record() const { return m_record; }
    const KvLmEntityId& ownerEntity() const { return m_ownerEntity; }
    const QString& typeText() const { return m_typeText; }
    KvLmUINonCOMPropertyControl* parentControl() const { return m_parentControl.data(); }
    QHBoxLayout* rowLayout() const {
        ensureWidgets();
        return m_rowLayout;
    }
    /// The widget that shows the value (line edit, check box, combo box, matrix button); null
    /// for controls without one.
    virtual QWidget* valueWidget() const { return nullptr; }
    const QIcon& applyIcon() const { return m_applyIcon; }
    /// Makes the value widgets of a control that makes them when first needed (shown, sized or
    /// asked for); nothing once they are made. A long tree builds many controls that are never
    /// shown, and a field is much dearer than its control.
    void ensureWidgets() const;
    /// Makes the value widgets first when shown.
    void setVisible(bool visible) override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    /// The value widgets are made later, by `makeWidgets`, when first needed.
    void deferWidgets() { m_widgetsDeferred = true; }
    /// Makes the value widgets that `deferWidgets` put off.
    virtual void makeWidgets() {}
    /// The write-back: stores the value, writes it through the accessor (when there is one) and
    /// refreshes the parent control. Accessor errors are reported, not thrown.
    void writeBack(const KvRxValue& value);
    /// Writes the descriptor's value through the accessor; false when there is none or it threw.
    bool writeValue();
    /// Re-reads the descriptor's value through the accessor; false without one or when it threw.
    bool readValue();
    /// Refreshes the parent control, if any.
    void refreshParent();
    /// Installs a margin 0, spacing 0 row layout holding `widget` (may be null).
    QHBoxLayout* installRowLayout(QWidget* widget = nullptr);
    /// Keeps a layout that a helper set on the control.
    void setRowLayout(QHBoxLayout* layout) { m_rowLayout = layout; }
    /// Shows the refreshed descriptor value; the base handles the plain number and text types.
    virtual void showValue();
    /// The value type of the effective member, or null.
    const KvRxValueType* memberType() const;

    QIcon m_applyIcon;
    SourceKind m_sourceKind;
    KvLmUINonCOMPropertyInfo m_info;
    bool m_readOnly;
    NativePropertyAccessorPtr m_accessor;
    QHBoxLayout* m_rowLayout = nullptr;
    KvString m_displayName;
    KvLmModelTreePropertyRecord m_record;
    KvLmEntityId m_ownerEntity;
    QString m_typeText;
    std::vector<KvLmUINonCOMPropertyControl*> m_subControls;
    QPointer<KvLmUINonCOMPropertyControl> m_parentControl;

private:
    mutable bool m_widgetsDeferred = false;

    void gatherMemberSubControls();
    void gatherRecordSubControls();
    void takeRows(std::vector<KvLmUIPropertyRowEntry>& rows);
};
