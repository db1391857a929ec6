// KvLmUINonCOMPropertyControl: the four construction forms, the gathering of sub-controls by
// weight, the row caption and the write-back and refresh through the accessor.
#include <ViewerPropertyEditors/KvLmUINonCOMPropertyControl.h>

#include <ViewerPropertyEditors/KvLmUINonCOMPropertyFactory.h>
#include <ViewerPropertyEditors/KvLmUIPropertyEditorErrors.h>

#include <ViewerShellBase/KvLmUIHelpers.h>

#include <BK_Root/KvError.h>

#include <QHBoxLayout>

namespace {
/// The apply buttons' icon, read once: every editable row shows it.
const QIcon& sharedApplyIcon() {
    // Allocated on the first call and never deleted, so no QIcon destructor runs during static
    // destruction, when the application object may already be gone.
    static const QIcon* s_icon = new QIcon(QStringLiteral(":/browserModel/apply.png"));
    return *s_icon;
}
} // namespace

// Sorts a member into one of the two slots of info. True means a plain property whose value can be
// read through an accessor; false means a collection, for which gatherMemberSubControls reads no
// value. A member that is neither throws KvError_NotThatKindOfClass, and a null member is reported
// with a null class.
bool assignRuntimeMember(KvLmUINonCOMPropertyInfo& info, const KvSmartPtr<KvRxMember>& member) {
    if (KvSmartPtr<KvRxCollectionProperty> collection =
            KvRxCollectionProperty::cast(member.get())) {
        info.collectionProperty = collection;
        return false;
    }
    KvSmartPtr<KvRxProperty> property = KvRxProperty::cast(member.get());
    if (!property)
        throw KvError_NotThatKindOfClass(member ? member->isA() : nullptr, KvRxProperty::desc());
    info.member = property;
    return true;
}

// The plain property wins over the collection; null when neither slot is set. The pointer is
// borrowed from the smart pointers in info, so it must not outlive them.
const KvRxMember* KvLmUINonCOMPropertyInfo::effectiveMember() const {
    if (member)
        return member.get();
    return collectionProperty.get();
}

KvLmUINonCOMPropertyControl::KvLmUINonCOMPropertyControl(
    const KvLmUINonCOMPropertyInfo& info, bool readOnly, const NativePropertyAccessorPtr& accessor,
    const KvString& displayName, KvLmUINonCOMPropertyControl* parentControl, bool withSubControls)
    : QWidget(nullptr)
    , m_applyIcon(sharedApplyIcon())
    , m_sourceKind(kRuntimeMember)
    , m_info(info)
    , m_readOnly(readOnly)
    , m_accessor(accessor)
    , m_displayName(displayName)
    , m_parentControl(parentControl) {
    // Runs last because the gathering uses m_info and m_accessor and hands this to the factory as
    // the parent. If it throws, the destructor of this class does not run, so
    // gatherMemberSubControls has to clean up its own rows.
    if (withSubControls)
        gatherMemberSubControls();
}

// Builds a read-only row from a record. No accessor is passed in, so the value shown comes from
// the record alone. The caption prefers the local name and falls back to the plain name.
KvLmUINonCOMPropertyControl::KvLmUINonCOMPropertyControl(const KvLmModelTreePropertyRecord& record,
                                                         KvLmUINonCOMPropertyControl* parentControl,
                                                         bool withSubControls)
    : QWidget(nullptr)
    , m_applyIcon(sharedApplyIcon())
    , m_sourceKind(kModelTreeRecord)
    , m_readOnly(true)
    , m_displayName(record.localName.isEmpty() ? record.name : record.localName)
    , m_record(record)
    , m_parentControl(parentControl) {
    if (withSubControls)
        gatherRecordSubControls();
}

KvLmUINonCOMPropertyControl::KvLmUINonCOMPropertyControl(const KvLmEntityId& entity,
                                                         const KvString& displayName,
                                                         const QString& typeText,
                                                         KvLmUINonCOMPropertyControl* parentControl)
    : QWidget(nullptr)
    , m_applyIcon(sharedApplyIcon())
    , m_sourceKind(kEntityAttribute)
    , m_readOnly(true)
    , m_displayName(displayName)
    , m_ownerEntity(entity)
    , m_typeText(typeText)
    , m_parentControl(parentControl) {}

KvLmUINonCOMPropertyControl::KvLmUINonCOMPropertyControl(const KvString& displayName,
                                                         const QString& typeText,
                                                         KvLmUINonCOMPropertyControl* parentControl)
    : QWidget(nullptr)
    , m_applyIcon(sharedApplyIcon())
    , m_sourceKind(kPlain)
    , m_readOnly(true)
    , m_displayName(displayName)
    , m_typeText(typeText)
    , m_parentControl(parentControl) {}

// Sub-controls are not deleted here; a whole subtree goes through deleteWithSubControls. Deleting
// the layout leaves the widgets placed in it alone, as Qt layouts do not own widgets.
KvLmUINonCOMPropertyControl::~KvLmUINonCOMPropertyControl() {
    delete m_rowLayout;
    m_rowLayout = nullptr;
    m_parentControl = nullptr;
}

// Builds one control per child member, then sorts and keeps them. A failing value read or control
// is reported and costs only that child, while KvError_NotThatKindOfClass gives up the whole
// gathering and reaches the caller.
void KvLmUINonCOMPropertyControl::gatherMemberSubControls() {
    const KvRxMember* effective = m_info.effectiveMember();
    if (!effective)
        return;
    const KvRxMemberArray children = effective->children();
    std::vector<KvLmUIPropertyRowEntry> rows;
    try {
        for (int32_t i = 0; i < children.size(); ++i) {
            const KvSmartPtr<KvRxMember>& child = children[i];
            KvLmUINonCOMPropertyInfo childInfo;
            // Children are read against the same instance as this control; only the member
            // differs.
            childInfo.instance = m_info.instance;
            bool readOnly = false;
            // The slot must be filled before the accessor is tested, so the order of the two
            // conditions matters. A collection, or any child without an accessor, goes on with a
            // default value and readOnly false. The throw of assignRuntimeMember lies outside the
            // inner try and so ends the gathering.
            if (assignRuntimeMember(childInfo, child) && m_accessor) {
                // An accessor that fails for one child leaves that child out.
                try {
                    childInfo.value =
                        m_accessor->getValue(m_info.instance, childInfo.member, &readOnly, nullptr);
                } catch (...) {
                    KvLmUIPropertyEditorErrors::report(
                        KvLmUIPropertyEditorErrors::currentExceptionText());
                    continue;
                }
            }
            QString category;
            float weight = 0.0f;
            KvLmUINonCOMPropertyControl* control = nullptr;
            try {
                // Passing this as parent also switches off the factory's category test, so
                // children without a category are kept. A null result is no error: the child
                // simply gets no row.
                control =
                    createPropertyControl(childInfo, readOnly, m_accessor, category, weight, this);
            } catch (const KvError_NotThatKindOfClass&) {
                // Needs its own handler ahead of the catch-all below, which would otherwise report
                // the error and carry on with the next child.
                throw;
            } catch (...) {
                KvLmUIPropertyEditorErrors::report(
                    KvLmUIPropertyEditorErrors::currentExceptionText());
                continue;
            }
            if (control)
                rows.push_back({control, category, weight});
        }
    } catch (...) {
        // Until takeRows runs, only this vector knows the finished controls, so they are deleted
        // here, each with its own sub-controls.
        for (KvLmUIPropertyRowEntry& r : rows)
            deleteWithSubControls(r.control);
        throw;
    }
    takeRows(rows);
}

// Record counterpart of gatherMemberSubControls. The rows take their category from this record but
// their weight from each sub-record. The sub-controls get a null parent, so refreshParent does
// nothing for them. Sub-records for which createVariantControl has no control are skipped.
void KvLmUINonCOMPropertyControl::gatherRecordSubControls() {
    std::vector<KvLmUIPropertyRowEntry> rows;
    const QString category = toQString(m_record.uiPlacement);
    try {
        for (const KvLmModelTreePropertyRecord& sub : m_record.subProperties)
            if (KvLmUINonCOMPropertyControl* control = createVariantControl(sub, true, nullptr))
                rows.push_back({control, category, sub.weight});
    } catch (...) {
        for (KvLmUIPropertyRowEntry& r : rows)
            deleteWithSubControls(r.control);
        throw;
    }
    takeRows(rows);
}

// Appends the rows by ascending weight behind any sub-controls already present, which are not
// sorted again. Only the control pointers are kept; category and weight are dropped. Clearing rows
// completes the handover, so that one list holds the pointers.
void KvLmUINonCOMPropertyControl::takeRows(std::vector<KvLmUIPropertyRowEntry>& rows) {
    sortPropertyRows(rows.begin(), rows.end());
    m_subControls.reserve(m_subControls.size() + rows.size());
    for (const KvLmUIPropertyRowEntry& r : rows)
        m_subControls.push_back(r.control);
    rows.clear();
}

// Deletes depth first. A sub-control that has meanwhile become a Qt child unregisters itself from
// its Qt parent when it dies, so deleting it before the parent avoids a double delete. Null is
// accepted.
void KvLmUINonCOMPropertyControl::deleteWithSubControls(KvLmUINonCOMPropertyControl* control) {
    if (!control)
        return;
    for (KvLmUINonCOMPropertyControl* sub : control->m_subControls)
        deleteWithSubControls(sub);
    control->m_subControls.clear();
    delete control;
}

// Keeps the order of the calls, with no sorting by weight; null is ignored.
void KvLmUINonCOMPropertyControl::appendSubControl(KvLmUINonCOMPropertyControl* control) {
    if (control)
        m_subControls.push_back(control);
}

QString KvLmUINonCOMPropertyControl::propertyName() const {
    if (!m_displayName.isEmpty())
        return toQString(m_displayName);
    switch (m_sourceKind) {
    case kRuntimeMember:
        if (const KvRxMember* m = m_info.effectiveMember())
            return toQString(m->name());
        return QString();
    case kModelTreeRecord:
        return toQString(m_record.localName);
    default:
        return QString();
    }
}

QString KvLmUINonCOMPropertyControl::typeName() const {
    switch (m_sourceKind) {
    case kRuntimeMember:
        if (const KvRxValueType* type = memberType())
            return toQString(type->name());
        return QString();
    case kModelTreeRecord:
        return variantTypeName(m_record.value);
    default:
        return QStringLiteral("undefined");
    }
}

// Goes through effectiveMember, so a collection yields its type as well; null without a member.
const KvRxValueType* KvLmUINonCOMPropertyControl::memberType() const {
    const KvRxMember* m = m_info.effectiveMember();
    return m ? m->type() : nullptr;
}

// Builds postponed widgets at the first need. It is const because the size hints, which are const
// in Qt, must be able to trigger it. The flag is cleared before makeWidgets, so a size request
// made during the building returns at once instead of recursing.
void KvLmUINonCOMPropertyControl::ensureWidgets() const {
    if (!m_widgetsDeferred)
        return;
    m_widgetsDeferred = false;
    const_cast<KvLmUINonCOMPropertyControl*>(this)->makeWidgets();
}

void KvLmUINonCOMPropertyControl::setVisible(bool visible) {
    // Made while still hidden, so that showing the control shows them too.
    if (visible)
        ensureWidgets();
    QWidget::setVisible(visible);
}

// Layouts may ask for the size before the control is shown. Without the widgets there would be no
// row layout to measure, and the hint would be wrong.
QSize KvLmUINonCOMPropertyControl::sizeHint() const {
    ensureWidgets();
    return QWidget::sizeHint();
}

QSize KvLmUINonCOMPropertyControl::minimumSizeHint() const {
    ensureWidgets();
    return QWidget::minimumSizeHint();
}

// Call it once per control: Qt refuses a second layout while one is installed. The result is kept
// in m_rowLayout for the destructor. A null widget gives an empty row to be filled through the
// returned layout.
QHBoxLayout* KvLmUINonCOMPropertyControl::installRowLayout(QWidget* widget) {
    auto* layout = new QHBoxLayout();
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    if (widget)
        layout->addWidget(widget);
    setLayout(layout);
    m_rowLayout = layout;
    return layout;
}

bool KvLmUINonCOMPropertyControl::writeValue() {
    if (!m_accessor)
        return false;
    return KvLmUIPropertyEditorErrors::guard(
        [&] { m_accessor->setValue(m_info.instance, m_info.member, m_info.value); }, this);
}

// When getValue throws, the assignment never happens and m_info.value keeps its former content.
// The read-only state is not asked for again.
bool KvLmUINonCOMPropertyControl::readValue() {
    if (!m_accessor)
        return false;
    return KvLmUIPropertyEditorErrors::guard(
        [&] {
            m_info.value = m_accessor->getValue(m_info.instance, m_info.member, nullptr, nullptr);
        },
        this);
}

// Goes up one level only, since refreshValue of this class does not call refreshParent in turn.
void KvLmUINonCOMPropertyControl::refreshParent() {
    if (KvLmUINonCOMPropertyControl* parent = m_parentControl.data())
        parent->refreshValue();
}

// The write must precede the refresh, because the parent reads its value again through its
// accessor and would otherwise pick up the state before the edit.
void KvLmUINonCOMPropertyControl::writeBack(const KvRxValue& value) {
    m_info.value = value;
    writeValue();
    refreshParent();
}

// Without an accessor, or after a failed read, the display stays as it is; showValue runs only on
// a freshly read value.
void KvLmUINonCOMPropertyControl::refreshValue() {
    if (!m_accessor)
        return;
    if (!readValue())
        return;
    showValue();
}

// Does nothing at this level, so refreshValue on a control with no showValue of its own only
// updates m_info.value.
void KvLmUINonCOMPropertyControl::showValue() {}
