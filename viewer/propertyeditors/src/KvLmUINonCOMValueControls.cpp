// The value editor controls: their widgets, the parsing of edited text by the member's type, the
// write-back of their slots and the refresh of what they show.
#include <ViewerPropertyEditors/KvLmUINonCOMValueControls.h>

#include "KvLmUIEditorsShared.h"

#include <ViewerPropertyEditors/KvLmUIPropertyEditorErrors.h>
#include <ViewerPropertyEditors/KvLmUIPropertyEditorWidgets.h>

#include <ViewerBrowsers/KvLmUIColorComboBox.h>
#include <ViewerProperties/KvLmUIPropertyFactory.h>
#include <ViewerShellBase/KvLmUIHelpers.h>

#include <LM_Orrery/KvLmEntity.h>

#include <BK_DbRoot/KvDbValueTypes.h>
#include <BK_Ge/KvGeValueTypes.h>
#include <BK_Root/KvRxEnumType.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleValidator>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QStandardItemModel>
#include <QTreeWidget>

#include <cmath>
#include <limits>
#include <memory>

namespace W = KvLmUIPropertyEditorWidgets;

namespace {

using KvLmUIEditorsShared::isType;

// Names the two types whose edits strip a typed minus. A handle is parsed as unsigned too but is
// not among them: its validator refuses a minus followed by digits outright.
bool isUnsignedType(const KvRxValueType* t) {
    return isType<uint32_t>(t) || isType<uint64_t>(t);
}

/// Integers of one range: acceptable when the whole text is a number within it. For unsigned
/// members a typed minus sign stays intermediate, so that the row can take it out again.
class IntegerValidator : public QValidator {
public:
    // The bounds differ in type so that one class can span both the lowest int64_t and the highest
    // uint64_t. The sign of low also picks the parse: below zero the text is read as signed,
    // otherwise as unsigned.
    IntegerValidator(int64_t low, uint64_t high, bool tolerateMinus, QObject* parent)
        : QValidator(parent)
        , m_low(low)
        , m_high(high)
        , m_tolerateMinus(tolerateMinus) {}
    State validate(QString& input, int&) const override {
        // Outer spaces do not count, which matches parseText: it trims numeric text before
        // converting it.
        const QString text = input.trimmed();
        // These are states on the way to a number. If they were Invalid, the line edit would
        // refuse the keystroke that empties it or that types a sign first.
        if (text.isEmpty() || text == QLatin1String("-") || text == QLatin1String("+"))
            return Intermediate;
        // The rest of the text decides. For uint32_t, "-12" is tested as "12" and comes out
        // Intermediate, so the keystroke is let in and textEditedSl can strip the minus; "-x" is
        // tested as "x" and stays Invalid. The recursion goes one level deep, since the rest holds
        // no minus any more.
        if (m_tolerateMinus && text.contains(QLatin1Char('-'))) {
            QString rest = text;
            rest.remove(QLatin1Char('-'));
            int pos = 0;
            return validate(rest, pos) == Invalid ? Invalid : Intermediate;
        }
        return inRange(text) ? Acceptable : Invalid;
    }
    // The whole text must parse as base 10 and lie within both bounds, which are inclusive. A
    // number too large for the 64-bit parse leaves ok false and so counts as out of range.
    bool inRange(const QString& text) const {
        bool ok = false;
        if (m_low < 0) {
            const qlonglong v = text.toLongLong(&ok, 10);
            // A negative number is below any m_high, so it skips the second comparison. Cast to
            // uint64_t, -1 would become 18446744073709551615 and fail against the int64_t maximum.
            return ok && v >= m_low && (v < 0 || uint64_t(v) <= m_high);
        }
        // A minus is turned away before the unsigned parse, so the result does not hang on how
        // that parse treats a sign.
        if (text.trimmed().startsWith(QLatin1Char('-')))
            return false;
        const qulonglong v = text.toULongLong(&ok, 10);
        return ok && v >= uint64_t(m_low) && v <= m_high;
    }

private:
    int64_t m_low;
    uint64_t m_high;
    bool m_tolerateMinus;
};

// Gives the validator for a numeric member type, or null for a type without one, which parseText
// takes as the cue to try a conversion from text. The parent owns the result; with a null parent
// the caller has to delete it. A type added here needs its own branch in parseText as well, since
// whatever reaches the end of the numeric part there becomes a handle.
QValidator* validatorFor(const KvRxValueType* t, QObject* parent) {
    if (isType<double>(t))
        return new QDoubleValidator(parent);
    if (isType<int32_t>(t))
        return new QIntValidator(parent);
    // QIntValidator works on int and ends at 2147483647, while this type runs to 4294967295, hence
    // the custom range.
    if (isType<uint32_t>(t))
        return new IntegerValidator(0, std::numeric_limits<uint32_t>::max(), true, parent);
    if (isType<uint64_t>(t))
        return new IntegerValidator(0, std::numeric_limits<uint64_t>::max(), true, parent);
    // The lower bound is negative, so inRange takes the signed parse and a minus is an ordinary
    // part of the number that needs no stripping.
    if (isType<int64_t>(t))
        return new IntegerValidator(std::numeric_limits<int64_t>::min(),
                                    uint64_t(std::numeric_limits<int64_t>::max()), false, parent);
    if (isType<KvDbHandle>(t))
        return new IntegerValidator(0, std::numeric_limits<uint64_t>::max(), false, parent);
    return nullptr;
}

// The text comes by value because validate takes a non-const reference and may change it.
// Intermediate counts as not acceptable, so an empty text or a lone sign fails here.
bool acceptable(const QValidator& validator, QString text) {
    int pos = 0;
    return validator.validate(text, pos) == QValidator::Acceptable;
}

using KvLmUIEditorsShared::decimal;

/// The field of a control row: a tree line edit with the enlarged font.
QLineEdit* createStyledLineEdit(QWidget* parent, const QString& text) {
    QLineEdit* edit = W::createTreeLineEdit(parent, text, nullptr);
    W::enlargeFont(edit);
    return edit;
}

/// An apply button bound to the line edit: Return in the edit clicks it.
KvLmQPushButton* createApplyButton(KvLmUINonCOMPropertyControl* control, QLineEdit* edit) {
    // Return goes through click, so keyboard and mouse end in the same slot that the caller
    // connects to clicked. QLineEdit holds back returnPressed while its validator does not accept
    // the text, but a mouse click still gets through, so the slots have to check the text
    // themselves.
    auto* button = new KvLmQPushButton(QString(), edit, nullptr, nullptr, nullptr, control);
    button->setIcon(control->applyIcon());
    QObject::connect(edit, &QLineEdit::returnPressed, button, &QPushButton::click);
    return button;
}

} // namespace

// ---- shared texts ------------------------------------------------------------------------------

const QStringList& transparencyMethodNames() {
    // The position of a name is the method code: the combo boxes use the code as their index and
    // enumChanged turns the index back into a method. Reordering the list would write the wrong
    // method.
    static const QStringList names = {QStringLiteral("By layer"), QStringLiteral("By block"),
                                      QStringLiteral("By alpha"), QStringLiteral("Error value")};
    return names;
}

// Codes from 0 to 3 have a name; any other gives an empty string instead of reading past the list.
QString transparencyMethodName(int method) {
    const QStringList& names = transparencyMethodNames();
    return method >= 0 && method < names.size() ? names[method] : QString();
}

// The alpha byte as a fraction of 255: 51 gives 0.2. A value that is not by alpha has no alpha of
// its own to show and reads as 255, which gives 1.
QString transparencyAlphaText(const KvCmTransparency& value) {
    const int alpha = value.isByAlpha() ? value.alpha() : 255;
    return W::numberText(alpha / 255.0);
}

// Carries a colour definition over into an entity colour. RGB, inherited and indexed definitions
// keep their kind; every other kind ends as the method kNone.
KvCmEntityColor entityColorOf(const KvLmColorDef& color) {
    KvCmEntityColor c;
    switch (color.getType()) {
    case KvLmColorDef::kColor: {
        uint8_t r = 0, g = 0, b = 0;
        color.getColor(r, g, b);
        c.setRGB(r, g, b);
        break;
    }
    // Only by block is tested for, so any other inherited attribute becomes by layer.
    case KvLmColorDef::kInherited:
        c.setColorMethod(color.getInheritedAttribute() == KvLm::kByBlock
                             ? KvCmEntityColor::kByBlock
                             : KvCmEntityColor::kByLayer);
        break;
    case KvLmColorDef::kIndexed:
        // The method is set before the index, so the index is stored on a colour that is already
        // of the indexed kind.
        c.setColorMethod(KvCmEntityColor::kByACI);
        c.setColorIndex(uint16_t(color.getIndex()));
        break;
    default:
        c.setColorMethod(KvCmEntityColor::kNone);
        break;
    }
    return c;
}

// ---- check box ---------------------------------------------------------------------------------

KvLmUINonCOMPropertyCheckBoxControl::KvLmUINonCOMPropertyCheckBoxControl(
    const KvLmEntityId& entity, bool state, const KvString& displayName, const QString& typeText,
    KvLmUINonCOMPropertyControl* parentControl)
    : KvLmUINonCOMPropertyControl(entity, displayName, typeText, parentControl) {
    // This form gets an entity and a finished state instead of a member accessor, so its box is
    // read-only.
    initCheckBox(state, true);
}

// A QObject deleted by hand takes itself off its parent's list of children, so the base destructor
// does not delete the box a second time.
KvLmUINonCOMPropertyCheckBoxControl::~KvLmUINonCOMPropertyCheckBoxControl() {
    delete m_editor;
}

// Both arguments are stored because the box may be made much later: a control over a runtime
// member defers its widgets, any other builds them at once. makeWidgets then works from the stored
// fields alone.
void KvLmUINonCOMPropertyCheckBoxControl::initCheckBox(bool state, bool readOnly) {
    m_initialState = state;
    m_boxReadOnly = readOnly;
    if (m_sourceKind == kRuntimeMember)
        deferWidgets();
    else
        makeWidgets();
}

void KvLmUINonCOMPropertyCheckBoxControl::makeWidgets() {
    m_editor = new QCheckBox(this);
    m_editor->setObjectName(QStringLiteral("TreeQCheckBox"));
    // The state is set before the signal is connected. The other way round, building a checked box
    // would already write to the member.
    m_editor->setCheckState(m_initialState ? Qt::Checked : Qt::Unchecked);
    // A read-only box is disabled, takes no focus and lets mouse events fall through to the widget
    // beneath it. It gets no connection either, so nothing is written from it.
    if (m_boxReadOnly) {
        m_editor->setEnabled(false);
        m_editor->setAttribute(Qt::WA_TransparentForMouseEvents);
        m_editor->setFocusPolicy(Qt::NoFocus);
    } else {
        connect(m_editor, &QCheckBox::stateChanged, this,
                &KvLmUINonCOMPropertyCheckBoxControl::checkBoxStateChanged);
    }
    installRowLayout(m_editor);
}

QWidget* KvLmUINonCOMPropertyCheckBoxControl::valueWidget() const {
    return editor();
}

void KvLmUINonCOMPropertyCheckBoxControl::checkBoxStateChanged(int state) {
    // Any state but Checked is written as false.
    KvLmUIPropertyEditorErrors::guard([&] { writeBack(KvRxValue(state == Qt::Checked)); }, this);
}

void KvLmUINonCOMPropertyCheckBoxControl::showValue() {
    // The box may still be deferred when a refresh arrives, so it is built first. A value that
    // does not yield a bool leaves the box as it is.
    ensureWidgets();
    bool v = false;
    if (m_editor && m_info.value.get(v)) {
        // Without the blocker setCheckState would emit stateChanged, and the value just shown
        // would be written straight back to the member.
        const QSignalBlocker block(m_editor);
        m_editor->setCheckState(v ? Qt::Checked : Qt::Unchecked);
    }
}

// ---- enumeration -------------------------------------------------------------------------------

KvLmUINonCOMPropertyEnumControl::KvLmUINonCOMPropertyEnumControl(
    const KvLmUINonCOMPropertyInfo& info, bool readOnly, const NativePropertyAccessorPtr& accessor,
    const KvString& displayName, KvLmUINonCOMPropertyControl* parentControl)
    : KvLmUINonCOMPropertyControl(info, readOnly, accessor, displayName, parentControl, true) {
    // Index and items are both worked out from the member type and value that the base constructor
    // has stored, so this call has to stay in the body.
    initEnumCombo(enumIndex(), enumItems(), readOnly);
}

KvLmUINonCOMPropertyEnumControl::KvLmUINonCOMPropertyEnumControl(
    const KvLmEntityId& entity, int index, const QStringList& items, const KvString& displayName,
    const QString& typeText, KvLmUINonCOMPropertyControl* parentControl)
    : KvLmUINonCOMPropertyControl(entity, displayName, typeText, parentControl) {
    // The caller supplies the index and the texts, and the combo box is read-only: there is no
    // member to take a new tag.
    initEnumCombo(index, items, true);
}

// Sets up the base and makes no combo box. initEnumCombo has to be called before the control has
// an editor.
KvLmUINonCOMPropertyEnumControl::KvLmUINonCOMPropertyEnumControl(
    const KvString& displayName, const QString& typeText,
    KvLmUINonCOMPropertyControl* parentControl)
    : KvLmUINonCOMPropertyControl(displayName, typeText, parentControl) {}

KvLmUINonCOMPropertyEnumControl::~KvLmUINonCOMPropertyEnumControl() {
    delete m_editor;
}

// Lists the tag names in the order of the enumeration. Item i must stay tag i, because enumChanged
// passes the chosen index to getAt; sorting or filtering the list would write other tags. A type
// without an enumeration gives an empty list.
QStringList KvLmUINonCOMPropertyEnumControl::enumItems() const {
    QStringList items;
    const KvRxValueType* type = memberType();
    const IKvRxEnumeration* e = type ? type->enumeration() : nullptr;
    if (!e)
        return items;
    for (uint32_t i = 0; i < e->count(); ++i)
        items << toQString(e->getAt(i).name());
    return items;
}

// Finds the tag of the current value by name and returns its position, which is also its item in
// enumItems. Without an enumeration, a tag or a match the result is 0, so callers must still check
// it against the number of items.
int KvLmUINonCOMPropertyEnumControl::enumIndex() const {
    const KvRxValueType* type = memberType();
    const IKvRxEnumeration* e = type ? type->enumeration() : nullptr;
    const KvRxEnumTag* tag = m_info.value.getEnumTag();
    if (!e || !tag)
        return 0;
    const std::u16string_view name(tag->name().c_str(), size_t(tag->name().getLength()));
    // The loop runs to the end, so among tags of equal name the last one counts: with the names A,
    // B, A a value tagged A gives 2.
    int index = 0;
    for (uint32_t i = 0; i < e->count(); ++i) {
        const KvString& n = e->getAt(i).name();
        if (std::u16string_view(n.c_str(), size_t(n.getLength())) == name)
            index = int(i);
    }
    return index;
}

void KvLmUINonCOMPropertyEnumControl::initEnumCombo(int index, const QStringList& items,
                                                    bool readOnly) {
    // The read-only form holds just the one text to show and has no connection, so it cannot
    // write. The editable form holds every item.
    if (readOnly) {
        // An index outside the items (an enumeration without tags) shows the empty text.
        m_editor = new KvLmUIReadOnlyComboBox(
            index >= 0 && index < items.size() ? items[index] : QString(), this);
        m_editor->setEnabled(false);
    } else {
        m_editor = new QComboBox(this);
        m_editor->setObjectName(QStringLiteral("TreeQComboBox"));
        m_editor->setStyleSheet(QStringLiteral("QComboBox{background: white;}"));
        m_editor->addItems(items);
        // An index outside the items becomes -1, no selection. It is set before the connection
        // below, so filling the box does not call enumChanged.
        m_editor->setCurrentIndex(index >= 0 && index < items.size() ? index : -1);
        m_editor->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        KvLmUIPropertyFactory::adjustComboPopupWidth(m_editor, 0);
        connect(m_editor, qOverload<int>(&QComboBox::currentIndexChanged), this,
                &KvLmUINonCOMPropertyEnumControl::enumChanged);
    }
    m_editor->setFocusPolicy(Qt::NoFocus);
    W::enlargeFont(m_editor, this);
    installRowLayout(m_editor);
}

QWidget* KvLmUINonCOMPropertyEnumControl::valueWidget() const {
    return m_editor;
}

// Turns the chosen index into the value of that tag and writes it. With no runtime member, no
// enumeration or an index outside the tags nothing is written and the parent is just refreshed.
// The test for a negative index comes before the cast, because -1 as uint32_t would be 4294967295.
void KvLmUINonCOMPropertyEnumControl::enumChanged(int state) {
    KvLmUIPropertyEditorErrors::guard(
        [&] {
            const KvRxValueType* type = memberType();
            const IKvRxEnumeration* e = type ? type->enumeration() : nullptr;
            if (m_sourceKind == kRuntimeMember && e && state >= 0 && uint32_t(state) < e->count())
                writeBack(e->getAt(uint32_t(state)).value());
            else
                refreshParent();
        },
        this);
}

void KvLmUINonCOMPropertyEnumControl::showValue() {
    if (!m_editor)
        return;
    const int index = enumIndex();
    // Moving the index would otherwise run enumChanged and write back the value that is only being
    // shown.
    const QSignalBlocker block(m_editor);
    // The read-only box has a single item, so its text is replaced instead of its index moved. The
    // size check matters when there are no items, since enumIndex still returns 0 then.
    if (qobject_cast<KvLmUIReadOnlyComboBox*>(m_editor)) {
        const QStringList items = enumItems();
        m_editor->setItemText(0, index < items.size() ? items[index] : QString());
    } else {
        m_editor->setCurrentIndex(index);
    }
}

// ---- line edit ---------------------------------------------------------------------------------

KvLmUINonCOMPropertyLineEditControl::KvLmUINonCOMPropertyLineEditControl(
    const KvLmUINonCOMPropertyInfo& info, bool readOnly, const NativePropertyAccessorPtr& accessor,
    const KvString& displayName, KvLmUINonCOMPropertyControl* parentControl, const QString& text)
    : KvLmUINonCOMPropertyControl(info, readOnly, accessor, displayName, parentControl, true)
    , m_initialText(text) {
    // The text waits in m_initialText until makeWidgets runs, so a row that is not shown yet costs
    // no line edit.
    deferWidgets();
}

void KvLmUINonCOMPropertyLineEditControl::makeWidgets() {
    m_editor = createStyledLineEdit(this, m_initialText);
    // The edit holds the text from here on, so the stored copy is let go.
    m_initialText = QString();
    const KvRxValueType* type = memberType();
    // The edit is the parent of the validator and deletes it. String types get none and accept any
    // text.
    if (QValidator* v = validatorFor(type, m_editor))
        m_editor->setValidator(v);
    // The validator lets a minus through as Intermediate for these types, and this slot takes it
    // out again. One does not work without the other.
    if (isUnsignedType(type))
        connect(m_editor, &QLineEdit::textChanged, this,
                &KvLmUINonCOMPropertyLineEditControl::textEditedSl);
    // A read-only row gets neither an apply button nor a connection to editValue. In an editable
    // row the button is the one way to a write; typing alone changes nothing in the member.
    if (m_readOnly) {
        m_editor->setReadOnly(true);
    } else {
        m_applyButton = createApplyButton(this, m_editor);
        connect(m_applyButton, &QPushButton::clicked, this,
                &KvLmUINonCOMPropertyLineEditControl::editValue);
    }
    m_rowLayout = W::layoutControlRow(this, m_editor, m_applyButton, nullptr, 20, 0);
}

KvLmUINonCOMPropertyLineEditControl::KvLmUINonCOMPropertyLineEditControl(
    const KvLmModelTreePropertyRecord& record, KvLmUINonCOMPropertyControl* parentControl,
    const QString& text)
    : KvLmUINonCOMPropertyControl(record, parentControl, true) {
    initReadOnlyLineEdit(text);
}

KvLmUINonCOMPropertyLineEditControl::KvLmUINonCOMPropertyLineEditControl(
    const QString& text, const KvString& displayName, const QString& typeText,
    KvLmUINonCOMPropertyControl* parentControl)
    : KvLmUINonCOMPropertyControl(displayName, typeText, parentControl) {
    initReadOnlyLineEdit(text);
}

KvLmUINonCOMPropertyLineEditControl::KvLmUINonCOMPropertyLineEditControl(
    const KvLmEntityId& entity, const QString& text, const KvString& displayName,
    const QString& typeText, KvLmUINonCOMPropertyControl* parentControl)
    : KvLmUINonCOMPropertyControl(entity, displayName, typeText, parentControl) {
    initReadOnlyLineEdit(text);
}

// The button was constructed with the edit, so it goes first and does not outlive it.
KvLmUINonCOMPropertyLineEditControl::~KvLmUINonCOMPropertyLineEditControl() {
    delete m_applyButton;
    delete m_editor;
}

// Shared by the constructors that bring a finished text. The edit is built at once, without
// validator or apply button, since nothing is parsed or written from it.
void KvLmUINonCOMPropertyLineEditControl::initReadOnlyLineEdit(const QString& text) {
    m_editor = createStyledLineEdit(this, text);
    m_editor->setReadOnly(true);
    installRowLayout(m_editor);
}

QWidget* KvLmUINonCOMPropertyLineEditControl::valueWidget() const {
    return editor();
}

// Turns the edited text into a value of the member's type. An empty KvRxValue means that the text
// does not fit, and editValue then brings the old text back. Strings come first because they take
// any text; numbers pass the same validator as the edit; other types go through a conversion.
KvRxValue KvLmUINonCOMPropertyLineEditControl::parseText(const QString& text) const {
    const KvRxValueType* type = memberType();
    if (!type)
        return KvRxValue();
    if (isType<KvString>(type))
        return KvRxValue(toKvString(text));
    if (isType<KvAnsiString>(type))
        return KvRxValue(KvAnsiString(text.toUtf8().constData()));
    // The validator has no parent here, so the smart pointer has to delete it.
    std::unique_ptr<QValidator> validator(validatorFor(type, nullptr));
    if (validator) {
        // Checked again because the edit may hold Intermediate text when the button is clicked,
        // for example a lone "-".
        if (!acceptable(*validator, text))
            return KvRxValue();
        bool ok = false;
        const QString t = text.trimmed();
        if (isType<double>(type)) {
            const double v = t.toDouble(&ok);
            // A result that is not finite counts as text that does not fit, so neither infinity
            // nor NaN is handed on to the member.
            return ok && std::isfinite(v) ? KvRxValue(v) : KvRxValue();
        }
        if (isType<int32_t>(type)) {
            const int v = t.toInt(&ok, 10);
            return ok ? KvRxValue(int32_t(v)) : KvRxValue();
        }
        if (isType<int64_t>(type)) {
            const qlonglong v = t.toLongLong(&ok, 10);
            return ok ? KvRxValue(int64_t(v)) : KvRxValue();
        }
        // Three types are left at this point, uint32_t, uint64_t and KvDbHandle, and all of them
        // fit the unsigned 64-bit parse.
        const qulonglong v = t.toULongLong(&ok, 10);
        if (!ok)
            return KvRxValue();
        // The cast loses nothing: the validator has already refused anything above 4294967295.
        if (isType<uint32_t>(type))
            return KvRxValue(uint32_t(v));
        if (isType<uint64_t>(type))
            return KvRxValue(uint64_t(v));
        return KvRxValue(KvDbHandle(uint64_t(v)));
    }
    // A type shown through its text: the text converted back, when the type takes it.
    KvRxValue result;
    // A successful conversion is not enough, the result must also have exactly the member's type,
    // compared by the address of its descriptor. The wide string is tried first, then the UTF-8
    // one, as a type may convert from just one of them.
    if (KvRxValue(toKvString(text)).convertTo(*type, result) && &result.type() == type)
        return result;
    if (KvRxValue(KvAnsiString(text.toUtf8().constData())).convertTo(*type, result) &&
        &result.type() == type)
        return result;
    return KvRxValue();
}

// The counterpart of parseText. The type held by the value decides here, not the member type.
// Integers are widened with their own signedness, so an int32_t of -5 gives "-5" and a uint32_t of
// 4294967295 does not turn negative.
QString KvLmUINonCOMPropertyLineEditControl::valueText(const KvRxValue& value) const {
    if (const double* d = value.getPtr<double>())
        return W::numberText(*d);
    if (const int32_t* i = value.getPtr<int32_t>())
        return decimal(qlonglong(*i));
    if (const uint32_t* u = value.getPtr<uint32_t>())
        return decimal(qulonglong(*u));
    if (const int64_t* l = value.getPtr<int64_t>())
        return decimal(qlonglong(*l));
    if (const uint64_t* ul = value.getPtr<uint64_t>())
        return decimal(qulonglong(*ul));
    if (const KvDbHandle* h = value.getPtr<KvDbHandle>())
        return decimal(qulonglong(h->value()));
    if (const KvString* s = value.getPtr<KvString>())
        return toQString(*s);
    // Types without a branch above are shown through their conversion to a narrow string, and as
    // an empty text if they have none.
    KvRxValue text;
    if (value.convertTo(KvRxValueType::Desc<KvAnsiString>::value(), text))
        if (const KvAnsiString* a = text.getPtr<KvAnsiString>())
            return toQString(a->toKvString());
    return QString();
}

void KvLmUINonCOMPropertyLineEditControl::editValue() {
    KvLmUIPropertyEditorErrors::guard(
        [&] {
            if (!m_editor || m_readOnly)
                return;
            const KvRxValue value = parseText(m_editor->text());
            if (value.isEmpty()) {
                // Not acceptable for the member's type: the value stays, its text comes back.
                m_editor->setText(valueText(m_info.value));
                // setText leaves the cursor at the end, which would scroll a long text to its
                // tail. Back at 0 the start is visible.
                m_editor->setCursorPosition(0);
                return;
            }
            writeBack(value);
        },
        this);
}

// Takes every minus out of the text of an unsigned member: "-12" becomes "12". The setText below
// emits textChanged and enters this slot once more; that second call finds no minus and returns,
// which ends the chain.
void KvLmUINonCOMPropertyLineEditControl::textEditedSl(const QString& text) {
    if (!m_editor || !isUnsignedType(memberType()) || !text.contains(QLatin1Char('-')))
        return;
    QString stripped = text;
    stripped.remove(QLatin1Char('-'));
    m_editor->setText(stripped);
}

void KvLmUINonCOMPropertyLineEditControl::showValue() {
    ensureWidgets();
    const KvRxValueType* type = memberType();
    // A value whose type is not exactly the member's is not shown, and the edit keeps its text.
    // Descriptors are compared by address.
    if (!m_editor || &m_info.value.type() != type)
        return;
    if (isType<double>(type) || isType<int32_t>(type) || isType<uint32_t>(type) ||
        isType<uint64_t>(type) || isType<int64_t>(type) || isType<KvString>(type) ||
        isType<KvDbHandle>(type)) {
        // No signal blocker is needed: textChanged leads at most to textEditedSl, which does not
        // write, and writing takes a click on the apply button.
        m_editor->setText(valueText(m_info.value));
        m_editor->setCursorPosition(0);
    }
}

// ---- entity colour -----------------------------------------------------------------------------

KvLmUINonCOMPropertyCmEntityColorControl::KvLmUINonCOMPropertyCmEntityColorControl(
    const KvLmColorDef& color, const KvString& displayName, const QString& typeText,
    KvLmUINonCOMPropertyControl* parentControl)
    : KvLmUINonCOMPropertyControl(displayName, typeText, parentControl) {
    initDefinitionCombo(color);
    installRowLayout(m_editor);
}

KvLmUINonCOMPropertyCmEntityColorControl::KvLmUINonCOMPropertyCmEntityColorControl(
    const KvLmEntityId& entity, const KvLmColorDef& color, const KvString& displayName,
    const QString& typeText, KvLmUINonCOMPropertyControl* parentControl)
    : KvLmUINonCOMPropertyControl(entity, displayName, typeText, parentControl) {
    initDefinitionCombo(color);
    // Without an entity there are no entity colours to open, so the row holds just the box and no
    // button.
    if (entity.isNull()) {
        installRowLayout(m_editor);
        return;
    }
    QPushButton* button = KvLmUIPropertyFactory::createPushButton(nullptr, QStringLiteral("..."));
    connect(button, &QPushButton::clicked, this,
            &KvLmUINonCOMPropertyCmEntityColorControl::showEntityColors);
    m_rowLayout = W::layoutControlRow(this, m_editor, button, nullptr, 20, 0);
}

KvLmUINonCOMPropertyCmEntityColorControl::~KvLmUINonCOMPropertyCmEntityColorControl() {
    delete m_editor;
}

// Read-only and without a connection to colorChangedSl, so a box made this way writes nothing. It
// serves both constructors, which differ in the row they build around it.
void KvLmUINonCOMPropertyCmEntityColorControl::initDefinitionCombo(const KvLmColorDef& color) {
    // The box's own form of the definition: by layer, by block and index colours included.
    m_editor = new KvLmUIColorComboBox(KvLmGsDeviceId(), color, false, this);
    m_editor->setObjectName(QStringLiteral("TreeQComboBox"));
    m_editor->setReadOnly(true);
}

// The form for an entity colour, which may be editable. Only then is the signal connected;
// qOverload picks the variant of colorChanged that carries a KvCmEntityColor.
void KvLmUINonCOMPropertyCmEntityColorControl::initColorCombo(const KvCmEntityColor& color,
                                                              bool readOnly) {
    m_editor = new KvLmUIColorComboBox(color, false, this);
    m_editor->setObjectName(QStringLiteral("TreeQComboBox"));
    m_editor->setReadOnly(readOnly);
    if (!readOnly)
        connect(m_editor, qOverload<KvCmEntityColor>(&KvLmUIColorComboBox::colorChanged), this,
                &KvLmUINonCOMPropertyCmEntityColorControl::colorChangedSl);
    installRowLayout(m_editor);
}

QWidget* KvLmUINonCOMPropertyCmEntityColorControl::valueWidget() const {
    return m_editor;
}

void KvLmUINonCOMPropertyCmEntityColorControl::colorChangedSl(
    const KvCmEntityColor& cmEntityColor) {
    KvLmUIPropertyEditorErrors::guard([&] { writeBack(KvRxValue(cmEntityColor)); }, this);
}

void KvLmUINonCOMPropertyCmEntityColorControl::showValue() {
    // The pointer leads into m_info.value, so the colour is copied in full before that same value
    // is assigned. It must not be used after the assignment.
    const KvCmEntityColor* color = m_info.value.getPtr<KvCmEntityColor>();
    if (!color)
        return;
    // The colour is written back once more and the refresh climbs on to the parent.
    m_info.value = KvRxValue(KvCmEntityColor(*color));
    // The write comes before the refresh, so the parent is refreshed after the member has taken
    // the colour.
    writeValue();
    refreshParent();
}

// ---- transparency ------------------------------------------------------------------------------

KvLmUINonCOMPropertyKvCmTransparencyControl::KvLmUINonCOMPropertyKvCmTransparencyControl(
    const KvLmUINonCOMPropertyInfo& info, bool readOnly, const NativePropertyAccessorPtr& accessor,
    const KvString& displayName, KvLmUINonCOMPropertyControl* parentControl,
    const KvCmTransparency& value)
    : KvLmUINonCOMPropertyControl(info, readOnly, accessor, displayName, parentControl, true) {
    buildMethodRow(value, readOnly, 30);
}

KvLmUINonCOMPropertyKvCmTransparencyControl::KvLmUINonCOMPropertyKvCmTransparencyControl(
    const KvLmModelTreePropertyRecord& record, KvLmUINonCOMPropertyControl* parentControl,
    const KvCmTransparency& value)
    : KvLmUINonCOMPropertyControl(record, parentControl, true) {
    // A property record has no accessor to write through here, so this row is read-only.
    buildMethodRow(value, true, 20);
}

KvLmUINonCOMPropertyKvCmTransparencyControl::~KvLmUINonCOMPropertyKvCmTransparencyControl() {
    delete m_applyButton;
    delete m_alphaEdit;
    delete m_editor;
}

// Builds a row of the method box, the alpha edit and, when editable, an apply button. Box and edit
// describe one value together: the method code is the index of the box, and the alpha counts only
// for the method by alpha.
void KvLmUINonCOMPropertyKvCmTransparencyControl::buildMethodRow(const KvCmTransparency& value,
                                                                 bool readOnly, double alphaWidth) {
    const int method = value.method();
    if (readOnly) {
        // A method code above 3 shows the empty text.
        m_editor = new KvLmUIReadOnlyComboBox(transparencyMethodName(method), this);
        m_editor->setEnabled(false);
    } else {
        m_editor = new QComboBox(this);
        m_editor->setObjectName(QStringLiteral("TreeQComboBox"));
        m_editor->setStyleSheet(QStringLiteral("QComboBox{background: white;}"));
        m_editor->addItems(transparencyMethodNames());
        // Codes above 3 have no item and leave the box without a selection. The connection is made
        // further down, so setting the index here does not write.
        m_editor->setCurrentIndex(method <= 3 ? method : -1);
        m_editor->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        KvLmUIPropertyFactory::adjustComboPopupWidth(m_editor, 0);
    }
    m_editor->setFocusPolicy(Qt::NoFocus);
    // The fourth entry, "Error value", can be shown when the member holds it, but without its
    // enabled flag it cannot be picked. The null checks cover a box with another kind of model or
    // with fewer items.
    if (auto* model = qobject_cast<QStandardItemModel*>(m_editor->model()))
        if (QStandardItem* error = model->item(3))
            error->setFlags(error->flags() & ~Qt::ItemIsEnabled);
    connect(m_editor, qOverload<int>(&QComboBox::currentIndexChanged), this,
            &KvLmUINonCOMPropertyKvCmTransparencyControl::enumChanged);
    m_alphaEdit = createStyledLineEdit(this, transparencyAlphaText(value));
    // Accepts fractions from 0 to 1 with at most two decimals: 0.5 fits, 1.5 and 0.125 do not. The
    // edit owns the validator.
    m_alphaEdit->setValidator(new QDoubleValidator(0.0, 1.0, 2, m_alphaEdit));
    // The alpha opens for editing only in a writable row whose value is by alpha. enumChanged
    // repeats this rule whenever the method changes.
    m_alphaEdit->setReadOnly(readOnly || !value.isByAlpha());
    if (!readOnly) {
        m_applyButton = createApplyButton(this, m_alphaEdit);
        connect(m_applyButton, &QPushButton::clicked, this,
                &KvLmUINonCOMPropertyKvCmTransparencyControl::editAlpha);
    }
    m_rowLayout = W::layoutControlRow(this, m_editor, m_alphaEdit, m_applyButton, alphaWidth, 20);
}

QWidget* KvLmUINonCOMPropertyKvCmTransparencyControl::valueWidget() const {
    return m_editor;
}

// A value of another type, or none, gives a default transparency, so callers need no null check.
KvCmTransparency KvLmUINonCOMPropertyKvCmTransparencyControl::currentValue() const {
    const KvCmTransparency* t = m_info.value.getPtr<KvCmTransparency>();
    return t ? *t : KvCmTransparency();
}

// Puts the value together from method and alpha text, writes it and refreshes the parent. It
// serves the signal of the box, editAlpha and showValue alike, so it must also work when the
// method has not changed.
void KvLmUINonCOMPropertyKvCmTransparencyControl::enumChanged(int state) {
    KvLmUIPropertyEditorErrors::guard(
        [&] {
            // An index of -1, no selection, ends here without a write. The upper bound keeps the
            // cast to uint8_t from wrapping around.
            if (state < 0 || state > 255)
                return;
            KvCmTransparency value = KvCmTransparency::ofMethod(uint8_t(state));
            if (state == KvCmTransparency::kByAlpha) {
                if (m_alphaEdit) {
                    m_alphaEdit->setReadOnly(m_readOnly);
                    // Text that the validator refuses is replaced by the alpha of the value held
                    // so far. m_info.value is assigned further down, so currentValue still gives
                    // the old one here.
                    if (!m_alphaEdit->hasAcceptableInput())
                        m_alphaEdit->setText(transparencyAlphaText(currentValue()));
                    const QString text = m_alphaEdit->text();
                    if (!text.isEmpty()) {
                        // The fraction is scaled to a byte and cut, not rounded: 0.5 gives 127.5
                        // and becomes 127, while 1 gives 255. With an empty text the value keeps
                        // the alpha that ofMethod gave it.
                        const double fraction = text.toDouble();
                        value = KvCmTransparency::byAlpha(
                            uint8_t(int64_t(std::trunc(fraction * 255.0)) & 0xFF));
                    }
                }
            } else if (m_alphaEdit) {
                // Under any other method the alpha has no effect, so the edit is locked until by
                // alpha is chosen again.
                m_alphaEdit->setReadOnly(true);
            }
            m_info.value = KvRxValue(value);
            writeValue();
            // For the other methods the member is read back after the write and the alpha text
            // follows what it now holds. By alpha skips this, so the typed fraction stays as
            // entered and is not replaced by its byte value.
            if (state != KvCmTransparency::kByAlpha) {
                readValue();
                if (m_alphaEdit) {
                    m_alphaEdit->setText(transparencyAlphaText(currentValue()));
                    m_alphaEdit->setCursorPosition(0);
                }
            }
            refreshParent();
        },
        this);
}

// Applies the typed alpha by running the current method again. The alpha goes into the value only
// if that method is by alpha.
void KvLmUINonCOMPropertyKvCmTransparencyControl::editAlpha() {
    if (!m_editor || !m_alphaEdit)
        return;
    // Return does not get here with such text, but a click on the button does.
    if (!m_alphaEdit->hasAcceptableInput()) {
        // No fraction from 0 to 1: nothing is written, the alpha shown comes back.
        m_alphaEdit->setText(transparencyAlphaText(currentValue()));
        return;
    }
    enumChanged(m_editor->currentIndex());
}

void KvLmUINonCOMPropertyKvCmTransparencyControl::showValue() {
    const KvCmTransparency* t = m_info.value.getPtr<KvCmTransparency>();
    // A value of another type leaves the row as it is and writes nothing.
    if (!t)
        return;
    // Show the value read back before it is written once more, so the rewrite keeps its alpha.
    if (m_alphaEdit)
        m_alphaEdit->setText(transparencyAlphaText(*t));
    if (m_editor && !qobject_cast<KvLmUIReadOnlyComboBox*>(m_editor)) {
        // The call at the end already runs enumChanged. If the signal were let through, a change
        // of index would run it twice and write the value twice.
        const QSignalBlocker block(m_editor);
        m_editor->setCurrentIndex(t->method() <= 3 ? t->method() : -1);
    }
    // The method is passed by value, which matters because enumChanged replaces m_info.value, the
    // very object that t points into.
    enumChanged(t->method());
}

// ---- empty, sub-properties only ----------------------------------------------------------------

KvLmUINonCOMPropertyEmptyControl::KvLmUINonCOMPropertyEmptyControl(
    const KvLmUINonCOMPropertyInfo& info, bool readOnly, const NativePropertyAccessorPtr& accessor,
    const KvString& displayName, KvLmUINonCOMPropertyControl* parentControl)
    : KvLmUINonCOMPropertyControl(info, readOnly, accessor, displayName, parentControl, true) {
    // The value has no text of its own in this row, so a label names its type instead, or stays
    // empty without one. The label is a child of the control and is deleted with it.
    const KvRxValueType* type = memberType();
    installRowLayout(new QLabel(type ? toQString(type->name()) : QString(), this));
}

KvLmUINonCOMPropertyEmptyControl::~KvLmUINonCOMPropertyEmptyControl() = default;

KvLmUINonCOMSubPropertiesOnlyControl::~KvLmUINonCOMSubPropertiesOnlyControl() = default;

QString KvLmUINonCOMSubPropertiesOnlyControl::propertyName() const {
    return QString();
}

// ---- shared builders ---------------------------------------------------------------------------

QCheckBox* createStateCheckBox(bool state, bool readOnly) {
    // The box has no parent, so the caller owns it until it is placed in a widget or layout. No
    // signal is connected here.
    auto* box = new QCheckBox();
    box->setObjectName(QStringLiteral("TreeQCheckBox"));
    box->setCheckState(state ? Qt::Checked : Qt::Unchecked);
    // Unlike the check box control, this box stays enabled and keeps its normal look. It just
    // ignores the mouse and takes no focus, so the user cannot toggle it.
    if (readOnly) {
        box->setAttribute(Qt::WA_TransparentForMouseEvents);
        box->setFocusPolicy(Qt::NoFocus);
    }
    return box;
}

void setupEntityDialogTree(QTreeWidget* tree) {
    tree->setColumnCount(2);
    tree->setHeaderHidden(true);
    tree->header()->setStretchLastSection(true);
    // The first column follows the width of its contents and the last one takes the space that is
    // left.
    tree->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    // Qt then takes the height of one row for all of them and need not measure each, which pays
    // off in long trees. It holds only as long as the rows really are of equal height.
    tree->setUniformRowHeights(true);
    // A thin grey box around a white tree, drawn by the frame and the palette: a style sheet
    // here would style every field of the rows beneath it, and a values dialog may hold
    // thousands.
    tree->setFrameStyle(int(QFrame::Box) | int(QFrame::Plain));
    tree->setLineWidth(1);
    // palette() gives a constant reference, so a copy is changed and set back. For a plain frame
    // WindowText colours the line and Base fills the area behind the rows.
    QPalette palette = tree->palette();
    palette.setColor(QPalette::WindowText, Qt::gray);
    palette.setColor(QPalette::Base, Qt::white);
    tree->setPalette(palette);
    // The tree merely carries the rows: it neither selects them nor takes the keyboard focus.
    tree->setSelectionMode(QAbstractItemView::NoSelection);
    tree->setFocusPolicy(Qt::NoFocus);
}

KvLmUINonCOMPropertyControl* createTextLineEditControl(const KvLmUINonCOMPropertyInfo& info,
                                                       bool readOnly,
                                                       const NativePropertyAccessorPtr& accessor,
                                                       const KvString& displayName,
                                                       KvLmUINonCOMPropertyControl* parentControl) {
    // Makes a line edit row for a value that can be shown as narrow text. If the conversion fails
    // or yields another type the result is null, and the caller has to be ready for that.
    KvRxValue text;
    if (!info.value.convertTo(KvRxValueType::Desc<KvAnsiString>::value(), text))
        return nullptr;
    const KvAnsiString* narrow = text.getPtr<KvAnsiString>();
    if (!narrow)
        return nullptr;
    // The text serves as the initial one, which the control keeps until its widgets are built.
    // Edits are later parsed by the member's type, not as this narrow string.
    return new KvLmUINonCOMPropertyLineEditControl(info, readOnly, accessor, displayName,
                                                   parentControl, toQString(narrow->toKvString()));
}
