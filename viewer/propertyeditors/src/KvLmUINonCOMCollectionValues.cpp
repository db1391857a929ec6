// The collection control and its values dialog: the values collected through the accessor or
// the elements of a variant array, one read-only row each, filled under a cancellable progress.
#include <ViewerPropertyEditors/KvLmUINonCOMValueControls.h>

#include "KvLmUIEditorsShared.h"

#include <ViewerPropertyEditors/KvLmUIPropertyControlRows.h>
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
#include <QScrollBar>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <memory>

namespace W = KvLmUIPropertyEditorWidgets;

namespace {

using KvLmUIEditorsShared::decimal;

/// A read-only value field of a values dialog (its validator, if any, goes with it; the white
/// background comes from the dialog's tree).
QLineEdit* valueLineEdit(QWidget* control, const QString& text, QValidator* validator) {
    // Takes over `validator`, which may be null: callers create it without a parent, and making it
    // a child of the field ties its lifetime to the field.
    auto* edit = new QLineEdit(control);
    if (validator) {
        validator->setParent(edit);
        edit->setValidator(validator);
    }
    edit->setText(text);
    // Setting a text leaves the cursor at its end, which scrolls a long value so that its start is
    // hidden; moving it to 0 shows the start.
    edit->setCursorPosition(0);
    edit->setObjectName(QStringLiteral("TreeQLineEdit"));
    edit->setReadOnly(true);
    return edit;
}

// A missing coordinate reads as 0.0, so a short list never reads past its end: a 3D point stored
// with the two numbers 4 and 5 becomes (4, 5, 0).
double coordinate(const std::vector<double>& c, size_t i) {
    return i < c.size() ? c[i] : 0.0;
}

/// The row value of one element of a variant array, by the array's element code.
KvRxValue elementValue(int32_t elementCode, const KvRxPropertyVariant& e) {
    // The element code picks the getter, and the resulting C++ type later picks the widget in
    // fillValueRow. A new case here therefore needs a matching branch there, or it depends on the
    // conversion to text.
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
        // The three small integer codes all become int32_t, so that one branch of fillValueRow
        // serves them.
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
        // The packed color is stored as the first coordinate. A double holds every 32-bit integer
        // exactly, so nothing is lost on the way back; the transparency below works the same way.
        return KvRxValue(KvCmEntityColor(uint32_t(coordinate(c, 0))));
    case KvRxPropertyVariant::kTransparency:
        return KvRxValue(KvCmTransparency(uint32_t(coordinate(c, 0))));
    default:
        // An empty value is the answer for a code without a case. Its row keeps the caption but
        // gets no field.
        return KvRxValue();
    }
}

/// The element index a values dialog row carries.
constexpr int kIndexRole = Qt::UserRole + 1;
/// The first rows of a values dialog get their widgets while it fills; the rows beyond get them
/// when they come into view, so that a long collection costs items, not widgets.
constexpr size_t kRowsFilledAtOnce = 500;

const QString kAxisLabels[3] = {QStringLiteral("X: "), QStringLiteral("Y: "),
                                QStringLiteral("Z: ")};

/// The number of coordinate rows of a value (points and vectors), else 0.
int coordinateCount(const KvRxValue& value) {
    if (value.getPtr<KvGePoint3d>() || value.getPtr<KvGeVector3d>())
        return 3;
    if (value.getPtr<KvGePoint2d>() || value.getPtr<KvGeVector2d>())
        return 2;
    return 0;
}

/// The coordinate child rows of an element row, without their fields.
void addCoordinateItems(QTreeWidgetItem* item, int count) {
    // `count` must not exceed 3, the number of axis labels; coordinateCount and addCoordinateRows
    // pass at most that.
    for (int i = 0; i < count; ++i) {
        auto* row = new QTreeWidgetItem(item);
        row->setText(0, kAxisLabels[i]);
        row->setToolTip(0, QStringLiteral("double"));
    }
}

/// The read-only fields of the coordinate child rows that `item` already has.
void fillCoordinateItems(QWidget* control, QTreeWidget* tree, QTreeWidgetItem* item,
                         const QString* const texts[3]) {
    // Stops at the first null text or when the child rows run out, whichever comes first. With two
    // texts and a null third, only X and Y are filled, and an item without child rows gets
    // nothing, so addCoordinateItems has to run first.
    for (int i = 0; i < 3 && texts[i] && i < item->childCount(); ++i) {
        QLineEdit* edit = W::createTreeLineEdit(control, *texts[i], nullptr);
        edit->setValidator(new QDoubleValidator(edit));
        edit->setReadOnly(true);
        tree->setItemWidget(item->child(i), 1, edit);
    }
}

/// The top-level row of element `index`: its caption, type tool tip and coordinate rows.
QTreeWidgetItem* describeValueRow(QTreeWidget* tree, const KvRxValue& value, uint32_t index) {
    auto* item = new QTreeWidgetItem();
    item->setText(0, QStringLiteral("Value #[%1]").arg(index));
    item->setToolTip(0, toQString(value.type().name()));
    // The index travels with the row so that ValueRowFiller can ask for the right element later,
    // when the row comes into view without its value at hand.
    item->setData(0, kIndexRole, index);
    addCoordinateItems(item, coordinateCount(value));
    // The item has to be in the tree before it is expanded, since expansion is a state of the view
    // and has no effect on a loose item. The same holds for the widgets that fillValueRow sets.
    tree->addTopLevelItem(item);
    item->setExpanded(true);
    return item;
}

/// The widgets of a described row, by the value's type.
void fillValueRow(QWidget* control, QTreeWidget* tree, QTreeWidgetItem* item,
                  const KvRxValue& value) {
    // Stays null for the branches that place their own widgets (coordinates and transparency) and
    // for values with no text form; the last step then leaves the value column alone.
    QWidget* widget = nullptr;
    if (const int32_t* i = value.getPtr<int32_t>()) {
        widget = valueLineEdit(control, decimal(qlonglong(*i)), new QIntValidator());
    } else if (const int64_t* l = value.getPtr<int64_t>()) {
        // QIntValidator covers the range of int only, so the 64-bit value goes without a
        // validator.
        widget = valueLineEdit(control, decimal(qlonglong(*l)), nullptr);
    } else if (const double* d = value.getPtr<double>()) {
        widget = valueLineEdit(control, W::numberText(*d), new QDoubleValidator());
    } else if (const bool* b = value.getPtr<bool>()) {
        auto* box = new QCheckBox(control);
        box->setChecked(*b);
        box->setObjectName(QStringLiteral("TreeQCheckBox"));
        // Disabled, transparent to the mouse and without focus: the box shows the state and cannot
        // be toggled.
        box->setEnabled(false);
        box->setAttribute(Qt::WA_TransparentForMouseEvents);
        box->setFocusPolicy(Qt::NoFocus);
        widget = box;
    } else if (const KvString* s = value.getPtr<KvString>()) {
        widget = valueLineEdit(control, toQString(*s), nullptr);
    } else if (const KvDbHandle* h = value.getPtr<KvDbHandle>()) {
        widget = valueLineEdit(control, decimal(qulonglong(h->value())), nullptr);
    } else if (coordinateCount(value) > 0) {
        // The four point and vector types are brought into one array, so that a single call fills
        // their fields. A 2D value leaves c[2] at 0, and the null third pointer below keeps that 0
        // from being shown.
        double c[3] = {0, 0, 0};
        if (const KvGePoint3d* p = value.getPtr<KvGePoint3d>())
            c[0] = p->x, c[1] = p->y, c[2] = p->z;
        else if (const KvGeVector3d* v = value.getPtr<KvGeVector3d>())
            c[0] = v->x, c[1] = v->y, c[2] = v->z;
        else if (const KvGePoint2d* p2 = value.getPtr<KvGePoint2d>())
            c[0] = p2->x, c[1] = p2->y;
        else if (const KvGeVector2d* v2 = value.getPtr<KvGeVector2d>())
            c[0] = v2->x, c[1] = v2->y;
        const QString texts[3] = {W::numberText(c[0]), W::numberText(c[1]), W::numberText(c[2])};
        const QString* const given[3] = {&texts[0], &texts[1],
                                         coordinateCount(value) == 3 ? &texts[2] : nullptr};
        fillCoordinateItems(control, tree, item, given);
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
}

/// Gives the rows of a values dialog that come into view (shown, resized, scrolled, expanded)
/// the widgets they do not have yet.
class ValueRowFiller : public QObject {
public:
    ValueRowFiller(QWidget* control, QTreeWidget* tree,
                   const std::function<KvRxValue(size_t)>& valueAt, std::vector<bool> filled,
                   QObject* parent)
        : QObject(parent)
        , m_control(control)
        , m_tree(tree)
        , m_valueAt(valueAt)
        , m_filled(std::move(filled)) {
        // The viewport is the part of the tree that shows the rows, so its Show and Resize events
        // tell when other rows may be visible. Scrolling and expanding arrive through the two
        // signals below.
        tree->viewport()->installEventFilter(this);
        connect(
            tree->verticalScrollBar(), &QScrollBar::valueChanged, this,
            [this] { fillVisibleRows(); });
        connect(tree, &QTreeWidget::itemExpanded, this, [this] { fillVisibleRows(); });
    }

    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Show || event->type() == QEvent::Resize)
            fillVisibleRows();
        // The event is only observed; returning true would stop the viewport from handling it.
        return false;
    }

    void fillVisibleRows() {
        KvLmUIPropertyEditorErrors::guard(
            [&] {
                KvLmUIPropertyControlRows::visitRowsInView(
                    m_tree,
                    [this](QTreeWidgetItem* it) {
                        // A coordinate row may be in view while its element row has already
                        // scrolled out at the top. Going up to the parent fills the whole element
                        // in that case too.
                        QTreeWidgetItem* top = it->parent() ? it->parent() : it;
                        const size_t i = size_t(top->data(0, kIndexRole).toULongLong());
                        // Rows filled during loading or by an earlier visit are passed over, so no
                        // row gets a second set of widgets.
                        if (i >= m_filled.size() || m_filled[i])
                            return false;
                        // Marked before filling, so that an event raised by placing the widgets
                        // does not fill the same row again. A row whose value throws is also not
                        // tried again at each scroll.
                        m_filled[i] = true;
                        fillValueRow(m_control, m_tree, top, m_valueAt(i));
                        return true;
                    });
            },
            m_control);
    }

private:
    QWidget* m_control;
    QTreeWidget* m_tree;
    // A reference, not a copy: the function belongs to the caller of showCollection and has to
    // outlive this object. It does, because the dialog that owns the filler is deleted before
    // showCollection returns.
    const std::function<KvRxValue(size_t)>& m_valueAt;
    std::vector<bool> m_filled;
};

} // namespace

KvLmUINonCOMCollectionPropertyControl::KvLmUINonCOMCollectionPropertyControl(
    const KvLmUINonCOMPropertyInfo& info, bool readOnly, const NativePropertyAccessorPtr& accessor,
    const KvString& displayName, KvLmUINonCOMPropertyControl* parentControl)
    : KvLmUINonCOMPropertyControl(info, readOnly, accessor, displayName, parentControl, false) {
    // The values are read once, here, and kept in m_values; the button later shows these and does
    // not ask the accessor again. Without an accessor, with a failing status or with an empty
    // collection, the row is laid out without a button.
    if (m_accessor) {
        KvSmartPtr<KvRxValueIterator> it;
        int32_t status = 0;
        KvLmUIPropertyEditorErrors::guard(
            [&] {
                it = m_accessor->getCollectionValues(m_info.instance, m_info.collectionProperty,
                                                     &m_readOnly, &status);
            },
            this);
        // The iterator is used only when the accessor gave one and also reported status 0. If the
        // call threw, the guard ended it and `it` is still null, so the loop is skipped.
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
    // A record row gets its button at once, without a look at the value; showValues checks on the
    // click whether there is an array to show.
    addButton();
}

KvLmUINonCOMCollectionPropertyControl::~KvLmUINonCOMCollectionPropertyControl() {
    // Deleting the button here also takes it out of its parent's list of children, so the cleanup
    // of the base widget does not delete it a second time.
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

// Both sources end in showCollection, which sees only a count, a title and a function from index
// to value. The captured references stay valid because showCollection returns only after its
// dialog has closed.
void KvLmUINonCOMCollectionPropertyControl::showValues() {
    KvLmUIPropertyEditorErrors::guard(
        [&] {
            if (m_sourceKind == kModelTreeRecord) {
                const int32_t code = m_record.value.type();
                // Clearing the array flag leaves the code of the elements, which must lie in 1 to
                // 15 and not be 9; otherwise the click does nothing. Codes that pass but have no
                // case in elementValue give rows without a field.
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
    // The confirmation comes before anything is built, so declining costs nothing and leaves
    // nothing to clean up.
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
    // One flag per element, telling the filler what is already done. With 1200 values the loop
    // sets the first 500 and the filler starts with 700 open rows; with exactly 500 no filler is
    // needed.
    std::vector<bool> filled(count, false);
    for (size_t i = 0; i < count; ++i) {
        const KvRxValue value = valueAt(i);
        // Every element gets its item right away, including those whose widgets come later, so the
        // scroll bar covers the full list from the start.
        QTreeWidgetItem* item = describeValueRow(tree, value, uint32_t(i));
        if (i < kRowsFilledAtOnce) {
            fillValueRow(this, tree, item, value);
            filled[i] = true;
        }
        // Events run every few rows: often enough for the progress and its Cancel, seldom
        // enough that the laying out of the rows so far does not dominate a long fill.
        if (i % 64 == 0)
            QCoreApplication::processEvents();
        // Runs from 0 to count - 1 and so stays below the maximum; reaching it would reset the
        // progress dialog while rows are still being added.
        progress.setValue(int(i));
        // On a cancel the values dialog is never shown, and leaving the function deletes it with
        // the rows made so far.
        if (KvLmUIPrompts::current().progressCancelled(progress))
            return;
    }
    // Reaching the maximum makes the progress dialog reset and hide itself, so that it is gone
    // before the values dialog opens.
    progress.setValue(int(count));
    // Created before the dialog runs, so that the first Show event of the tree already reaches it.
    // The dialog is its parent and deletes it.
    if (count > kRowsFilledAtOnce)
        new ValueRowFiller(this, tree, valueAt, std::move(filled), dialog.get());
    KvLmUIPrompts::dialog(*dialog);
}

// Does both steps at once for callers outside this dialog: the row is described first, because the
// coordinate fields need the child rows made there.
QTreeWidgetItem* addCollectionValueRow(QWidget* control, QTreeWidget* tree, const KvRxValue& value,
                                       uint32_t index) {
    QTreeWidgetItem* item = describeValueRow(tree, value, index);
    fillValueRow(control, tree, item, value);
    return item;
}

// A null `z` means a 2D value: two child rows are made and the null third text ends the filling
// after Y. `item` must already be in `tree`, or the fields have no view to go into.
void addCoordinateRows(QWidget* control, QTreeWidget* tree, QTreeWidgetItem* item, const QString& x,
                       const QString& y, const QString* z) {
    addCoordinateItems(item, z ? 3 : 2);
    const QString* const texts[3] = {&x, &y, z};
    fillCoordinateItems(control, tree, item, texts);
}

// Puts the method and the alpha text side by side in one cell. fillValueRow calls this instead of
// setting a widget itself, since the value column takes one widget per item.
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
    // The cell is created without a parent; the tree takes ownership of it here.
    tree->setItemWidget(item, 1, cell);
}
