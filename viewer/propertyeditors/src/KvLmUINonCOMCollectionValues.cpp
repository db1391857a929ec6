// The collection control and its values dialog: the values collected through the accessor or
// the elements of a variant array, one read-only row each, filled under a cancellable progress.
#include <ViewerPropertyEditors/KvLmUINonCOMValueControls.h>

#include <ViewerPropertyEditors/KvLmUIPropertyEditorErrors.h>
#include <ViewerPropertyEditors/KvLmUIPropertyEditorWidgets.h>

#include <ViewerBrowsers/KvLmUIColorComboBox.h>
#include <ViewerProperties/KvLmUIPropertyFactory.h>
#include <ViewerShellBase/KvLmUIHelpers.h>
#include <ViewerShellBase/KvLmUIPrompts.h>

#include <BK_DbRoot/KvDbValueTypes.h>
#include <BK_Ge/KvGeValueTypes.h>

#include <QCheckBox>
#include <QCoreApplication>
#include <QDialog>
#include <QDoubleValidator>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <memory>

namespace W = KvLmUIPropertyEditorWidgets;

namespace {

QString decimal(qlonglong v) {
    return QStringLiteral("%1").arg(v, 0, 10);
}
QString decimal(qulonglong v) {
    return QStringLiteral("%1").arg(v, 0, 10);
}

/// A read-only value field of a values dialog (its validator, if any, goes with it; the white
/// background comes from the dialog's tree).
QLineEdit* valueLineEdit(QWidget* control, const QString& text, QValidator* validator) {
    auto* edit = new QLineEdit(control);
    if (validator) {
        validator->setParent(edit);
        edit->setValidator(validator);
    }
    edit->setText(text);
    edit->setCursorPosition(0);
    edit->setObjectName(QStringLiteral("TreeQLineEdit"));
    edit->setReadOnly(true);
    return edit;
}

double coordinate(const std::vector<double>& c, size_t i) {
    return i < c.size() ? c[i] : 0.0;
}

/// The row value of one element of a variant array, by the array's element code.
KvRxValue elementValue(int32_t elementCode, const KvRxPropertyVariant& e) {
    const std::vector<double>& c = e.getCoordinates();
    switch (elementCode) {
    case KvRxPropertyVariant::kString:
    case KvRxPropertyVariant::kAnsiString:
        // Narrow strings are UTF-8, as a single narrow string value shows them.
        return KvRxValue(e.getString());
    case KvRxPropertyVariant::kBool:
        return KvRxValue(e.getBool());
    case KvRxPropertyVariant::kInt8:
    case KvRxPropertyVariant::kInt16:
    case KvRxPropertyVariant::kInt32:
        return KvRxValue(int32_t(e.getInt64()));
    case KvRxPropertyVariant::kInt64:
        return KvRxValue(int64_t(e.getInt64()));
    case KvRxPropertyVariant::kDouble:
        return KvRxValue(e.getDouble());
    case KvRxPropertyVariant::kPoint2d:
        return KvRxValue(KvGePoint2d(coordinate(c, 0), coordinate(c, 1)));
    case KvRxPropertyVariant::kPoint3d:
        return KvRxValue(KvGePoint3d(coordinate(c, 0), coordinate(c, 1), coordinate(c, 2)));
    case KvRxPropertyVariant::kVector2d:
        return KvRxValue(KvGeVector2d(coordinate(c, 0), coordinate(c, 1)));
    case KvRxPropertyVariant::kVector3d:
        return KvRxValue(KvGeVector3d(coordinate(c, 0), coordinate(c, 1), coordinate(c, 2)));
    case KvRxPropertyVariant::kEntityColor:
        return KvRxValue(KvCmEntityColor(uint32_t(coordinate(c, 0))));
    case KvRxPropertyVariant::kTransparency:
        return KvRxValue(KvCmTransparency(uint32_t(coordinate(c, 0))));
    default:
        return KvRxValue();
    }
}

} // namespace

KvLmUINonCOMCollectionPropertyControl::KvLmUINonCOMCollectionPropertyControl(
    const KvLmUINonCOMPropertyInfo& info, bool readOnly, const NativePropertyAccessorPtr& accessor,
    const KvString& displayName, KvLmUINonCOMPropertyControl* parentControl)
    : KvLmUINonCOMPropertyControl(info, readOnly, accessor, displayName, parentControl, false) {
    if (m_accessor) {
        KvSmartPtr<KvRxValueIterator> it;
        int32_t status = 0;
        KvLmUIPropertyEditorErrors::guard(
            [&] {
                it = m_accessor->getCollectionValues(m_info.instance, m_info.collectionProperty,
                                                     &m_readOnly, &status);
            },
            this);
        if (it && status == 0)
            // An iterator that fails halfway keeps the values it gave.
            KvLmUIPropertyEditorErrors::guard(
                [&] {
                    for (; !it->done(); it->next())
                        m_values.push_back(it->current());
                },
                this);
    }
    if (!m_values.empty())
        addButton();
    else
        installRowLayout();
}

KvLmUINonCOMCollectionPropertyControl::KvLmUINonCOMCollectionPropertyControl(
    const KvLmModelTreePropertyRecord& record, KvLmUINonCOMPropertyControl* parentControl)
    : KvLmUINonCOMPropertyControl(record, parentControl, true) {
    addButton();
}

KvLmUINonCOMCollectionPropertyControl::~KvLmUINonCOMCollectionPropertyControl() {
    delete m_button;
}

void KvLmUINonCOMCollectionPropertyControl::addButton() {
    m_button = new QPushButton(QStringLiteral("..."), this);
    m_button->setObjectName(QStringLiteral("TreeQPushBtn"));
    m_button->setStyleSheet(QStringLiteral("QPushButton{background-color: rgb(255, 255, 255);} "
                                           "QPushButton::pressed { background-color: rgb(230, "
                                           "230, 230)}"));
    connect(m_button, &QPushButton::clicked, this,
            &KvLmUINonCOMCollectionPropertyControl::showValues);
    installRowLayout(m_button);
}

QWidget* KvLmUINonCOMCollectionPropertyControl::valueWidget() const {
    return m_button;
}

void KvLmUINonCOMCollectionPropertyControl::showValues() {
    KvLmUIPropertyEditorErrors::guard(
        [&] {
            if (m_sourceKind == kModelTreeRecord) {
                const int32_t code = m_record.value.type();
                const int32_t element = code & ~KvRxPropertyVariant::kArray;
                if (!m_record.value.isArray() || element < 1 || element > 15 || element == 9)
                    return;
                const std::vector<KvRxPropertyVariant>& array = m_record.value.getArray();
                showCollection(
                    array.size(), toQString(m_record.localName),
                    [&](size_t i) { return elementValue(element, array[i]); });
                return;
            }
            if (m_sourceKind != kRuntimeMember || m_values.empty())
                return;
            const KvRxMember* member = m_info.effectiveMember();
            showCollection(
                m_values.size(), member ? toQString(member->name()) : QString(),
                [&](size_t i) { return m_values[i]; });
        },
        this);
}

void KvLmUINonCOMCollectionPropertyControl::showCollection(
    size_t count, const QString& title, const std::function<KvRxValue(size_t)>& valueAt) {
    if (!confirmObjectCount(unsigned(count)))
        return;
    auto* layout = new QVBoxLayout();
    auto* tree = new QTreeWidget();
    setupEntityDialogTree(tree);
    layout->addWidget(tree);
    // Deleted when this call ends, with every row of it.
    std::unique_ptr<QDialog> dialog(W::createCloseScrollDialog(this, title, 260, 260, layout));
    QProgressDialog progress(QStringLiteral("Loading..."), QStringLiteral("Cancel"), 0, int(count),
                             this);
    progress.setWindowModality(Qt::WindowModal);
    for (size_t i = 0; i < count; ++i) {
        addCollectionValueRow(this, tree, valueAt(i), uint32_t(i));
        // Events run every few rows: often enough for the progress and its Cancel, seldom
        // enough that the laying out of the rows so far does not dominate a long fill.
        if (i % 64 == 0)
            QCoreApplication::processEvents();
        progress.setValue(int(i));
        if (KvLmUIPrompts::current().progressCancelled(progress))
            return;
    }
    progress.setValue(int(count));
    KvLmUIPrompts::dialog(*dialog);
}

QTreeWidgetItem* addCollectionValueRow(QWidget* control, QTreeWidget* tree, const KvRxValue& value,
                                       uint32_t index) {
    auto* item = new QTreeWidgetItem();
    item->setText(0, QStringLiteral("Value #[%1]").arg(index));
    item->setToolTip(0, toQString(value.type().name()));
    tree->addTopLevelItem(item);
    item->setExpanded(true);
    QWidget* widget = nullptr;
    if (const int32_t* i = value.getPtr<int32_t>()) {
        widget = valueLineEdit(control, decimal(qlonglong(*i)), new QIntValidator());
    } else if (const int64_t* l = value.getPtr<int64_t>()) {
        widget = valueLineEdit(control, decimal(qlonglong(*l)), nullptr);
    } else if (const double* d = value.getPtr<double>()) {
        widget = valueLineEdit(control, W::numberText(*d), new QDoubleValidator());
    } else if (const bool* b = value.getPtr<bool>()) {
        auto* box = new QCheckBox(control);
        box->setChecked(*b);
        box->setObjectName(QStringLiteral("TreeQCheckBox"));
        box->setEnabled(false);
        box->setAttribute(Qt::WA_TransparentForMouseEvents);
        box->setFocusPolicy(Qt::NoFocus);
        widget = box;
    } else if (const KvString* s = value.getPtr<KvString>()) {
        widget = valueLineEdit(control, toQString(*s), nullptr);
    } else if (const KvDbHandle* h = value.getPtr<KvDbHandle>()) {
        widget = valueLineEdit(control, decimal(qulonglong(h->value())), nullptr);
    } else if (const KvGePoint3d* p = value.getPtr<KvGePoint3d>()) {
        const QString z = W::numberText(p->z);
        addCoordinateRows(control, tree, item, W::numberText(p->x), W::numberText(p->y), &z);
    } else if (const KvGeVector3d* v = value.getPtr<KvGeVector3d>()) {
        const QString z = W::numberText(v->z);
        addCoordinateRows(control, tree, item, W::numberText(v->x), W::numberText(v->y), &z);
    } else if (const KvGePoint2d* p2 = value.getPtr<KvGePoint2d>()) {
        addCoordinateRows(control, tree, item, W::numberText(p2->x), W::numberText(p2->y), nullptr);
    } else if (const KvGeVector2d* v2 = value.getPtr<KvGeVector2d>()) {
        addCoordinateRows(control, tree, item, W::numberText(v2->x), W::numberText(v2->y), nullptr);
    } else if (const KvCmEntityColor* c = value.getPtr<KvCmEntityColor>()) {
        auto* box = new KvLmUIColorComboBox(*c, false, control);
        box->setReadOnly(true);
        widget = box;
    } else if (const KvCmTransparency* t = value.getPtr<KvCmTransparency>()) {
        addTransparencyValueRow(control, tree, item, *t);
    } else if (!value.isEmpty()) {
        // Another type: its text when it converts to one.
        KvRxValue text;
        if (value.convertTo(KvRxValueType::Desc<KvAnsiString>::value(), text))
            if (const KvAnsiString* a = text.getPtr<KvAnsiString>())
                widget = valueLineEdit(control, toQString(a->toKvString()), nullptr);
    }
    if (widget)
        tree->setItemWidget(item, 1, widget);
    return item;
}

void addCoordinateRows(QWidget* control, QTreeWidget* tree, QTreeWidgetItem* item, const QString& x,
                       const QString& y, const QString* z) {
    const QString labels[3] = {QStringLiteral("X: "), QStringLiteral("Y: "), QStringLiteral("Z: ")};
    const QString* texts[3] = {&x, &y, z};
    for (int i = 0; i < 3 && texts[i]; ++i) {
        auto* row = new QTreeWidgetItem(item);
        row->setText(0, labels[i]);
        row->setToolTip(0, QStringLiteral("double"));
        QLineEdit* edit = W::createTreeLineEdit(control, *texts[i], nullptr);
        edit->setValidator(new QDoubleValidator(edit));
        edit->setReadOnly(true);
        tree->setItemWidget(row, 1, edit);
    }
}

void addTransparencyValueRow(QWidget* control, QTreeWidget* tree, QTreeWidgetItem* item,
                             const KvCmTransparency& value) {
    auto* box = new KvLmUIReadOnlyComboBox(transparencyMethodName(value.method()), control);
    box->setEnabled(false);
    box->setFocusPolicy(Qt::NoFocus);
    QLineEdit* alpha = valueLineEdit(control, transparencyAlphaText(value),
                                     new QDoubleValidator(0.0, 1.0, 2, nullptr));
    W::enlargeFont(alpha, control);
    auto* cell = new QWidget();
    W::layoutControlRow(cell, box, alpha, nullptr, 20, 0);
    tree->setItemWidget(item, 1, cell);
}
