// The geometry value controls and their matrix and point tables.
#include <ViewerPropertyEditors/KvLmUINonCOMGeometryControls.h>

#include <ViewerPropertyEditors/KvLmUINonCOMValueControls.h>
#include <ViewerPropertyEditors/KvLmUIPropertyEditorErrors.h>
#include <ViewerPropertyEditors/KvLmUIPropertyEditorWidgets.h>

#include <ViewerProperties/KvLmUIPropertyFactory.h>
#include <ViewerShellBase/KvLmUIHelpers.h>
#include <ViewerShellBase/KvLmUIPrompts.h>

#include <BK_Ge/KvGeValueTypes.h>

#include <QDialog>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include <cmath>
#include <memory>

namespace W = KvLmUIPropertyEditorWidgets;

namespace {

/// The sixteen entries a matrix button carries, owned by the button as its child.
class MatrixBlock : public QObject {
public:
    // Copies the entries, so the matrix passed in may go away afterwards. The block is found by
    // dynamic_cast among the button's children, as the class has no Q_OBJECT macro for
    // qobject_cast to use.
    MatrixBlock(const KvGeMatrix3d& m, QObject* owner)
        : QObject(owner) {
        set(m);
    }
    // Stores row by row, so m(1, 3) lands in entries[7]; runMatrixDialog reads with the same
    // formula. The array is overwritten in place and its address stays the same, which keeps the
    // pointer in the button's property valid.
    void set(const KvGeMatrix3d& m) {
        for (unsigned i = 0; i < 4; ++i)
            for (unsigned j = 0; j < 4; ++j)
                entries[4 * i + j] = m(i, j);
    }
    double entries[16];
};

// Name of the dynamic property that holds the address of the entries. createMatrixButton writes it
// and matrixOf reads it.
const char* const kMatrixProperty = "matrix";

// Changes only the items that exist, so it has to run after the table is filled. Cells without an
// item are passed over.
void makeReadOnlyItems(QTableWidget* table) {
    for (int r = 0; r < table->rowCount(); ++r)
        for (int c = 0; c < table->columnCount(); ++c)
            if (QTableWidgetItem* item = table->item(r, c))
                item->setFlags(item->flags() & ~(Qt::ItemIsSelectable | Qt::ItemIsEditable));
}

} // namespace

// ---- point / vector ----------------------------------------------------------------------------

KvLmUINonCOMPropertyPointVectorControl::KvLmUINonCOMPropertyPointVectorControl(
    double x, double y, double z, const KvString& displayName, const QString& typeText,
    KvLmUINonCOMPropertyControl* parentControl)
    : KvLmUINonCOMPropertyControl(displayName, typeText, parentControl) {
    initPointVectorEditor(x, y, z);
}

KvLmUINonCOMPropertyPointVectorControl::~KvLmUINonCOMPropertyPointVectorControl() = default;

// Lays the three coordinates side by side in the row's own cell, whereas the entity controls
// further down give each coordinate a sub row.
void KvLmUINonCOMPropertyPointVectorControl::initPointVectorEditor(double x, double y, double z) {
    auto* layout = new QHBoxLayout();
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    const double values[3] = {x, y, z};
    for (int i = 0; i < 3; ++i) {
        m_fields[i] = W::createScaledLineEdit(this, W::numberText(values[i]), true);
        layout->addWidget(m_fields[i]);
    }
    setLayout(layout);
    setRowLayout(layout);
}

// ---- matrix ------------------------------------------------------------------------------------

KvLmUINonCOMPropertyGeMatrix3dControl::KvLmUINonCOMPropertyGeMatrix3dControl(
    const KvLmUINonCOMPropertyInfo& info, const NativePropertyAccessorPtr& accessor,
    const KvString& displayName, KvLmUINonCOMPropertyControl* parentControl)
    : KvLmUINonCOMPropertyControl(info, true, accessor, displayName, parentControl, true) {}

// Takes only the name and the type text. The matrix comes with initMatrixEditor, which has to be
// called before the row has a button to click.
KvLmUINonCOMPropertyGeMatrix3dControl::KvLmUINonCOMPropertyGeMatrix3dControl(
    const KvString& displayName, const QString& typeText,
    KvLmUINonCOMPropertyControl* parentControl)
    : KvLmUINonCOMPropertyControl(displayName, typeText, parentControl) {}

KvLmUINonCOMPropertyGeMatrix3dControl::~KvLmUINonCOMPropertyGeMatrix3dControl() {
    // The entries go with the button, because the block is its child. Deleting it here also
    // removes it from the widget around it, so it is not deleted twice.
    delete m_editor;
}

// Gives null for a missing button, an unset property, a null pointer or an address that no block
// of this button owns. Callers have to allow for null, as runMatrixDialog does.
const double* KvLmUINonCOMPropertyGeMatrix3dControl::matrixOf(const QObject* button) {
    if (!button)
        return nullptr;
    const QVariant v = button->property(kMatrixProperty);
    if (!v.isValid())
        return nullptr;
    // Accepts a property that already holds a void pointer or one that converts to it; any other
    // content counts as no matrix.
    void* p = v.userType() == QMetaType::VoidStar
                  ? v.value<void*>()
                  : (v.canConvert<void*>() ? v.value<void*>() : nullptr);
    if (!p)
        return nullptr;
    // Only the blocks this class made are read: a pointer from elsewhere is not trusted.
    for (QObject* child : button->children())
        if (auto* block = dynamic_cast<MatrixBlock*>(child))
            if (block->entries == p)
                return block->entries;
    return nullptr;
}

// The button has no parent yet, so the caller has to put it into a layout or delete it. It keeps
// its own copy of the matrix, so it works without the caller's object.
QPushButton* KvLmUINonCOMPropertyGeMatrix3dControl::createMatrixButton(const KvGeMatrix3d& matrix) {
    auto* button = new QPushButton(QStringLiteral("..."));
    button->setObjectName(QStringLiteral("TreeQPushBtn"));
    button->setStyleSheet(QStringLiteral("QPushButton{background-color: rgb(255, 255, 255);} "
                                         "QPushButton::pressed { background-color: rgb(230, 230, "
                                         "230)}"));
    auto* block = new MatrixBlock(matrix, button);
    button->setProperty(kMatrixProperty, QVariant::fromValue<void*>(block->entries));
    return button;
}

// The cell is an inner widget that holds the button and, for the identity, the word "Identity" in
// front of it. The inner widget is needed because installRowLayout is given a single widget.
void KvLmUINonCOMPropertyGeMatrix3dControl::initMatrixEditor(const KvGeMatrix3d& matrix) {
    m_editor = nullptr;
    auto* inner = new QWidget();
    auto* innerLayout = new QHBoxLayout(inner);
    innerLayout->setContentsMargins(0, 0, 0, 0);
    innerLayout->setSpacing(0);
    const bool identity = matrix == KvGeMatrix3d::kIdentity;
    if (identity) {
        m_identity = new QLineEdit(QStringLiteral("Identity"));
        m_identity->setReadOnly(true);
        m_identity->setObjectName(QStringLiteral("TreeQLineEdit"));
        W::setWhiteBackground(m_identity);
        W::enlargeFont(m_identity, this);
        innerLayout->addWidget(m_identity);
    }
    // Every matrix gets its button, so that any matrix can be looked at.
    m_editor = createMatrixButton(matrix);
    // Next to the identity text the button is held to 20 pixels, which leaves the remaining width
    // to the text.
    if (identity)
        m_editor->setFixedWidth(20);
    // The slot finds its matrix through the button that sent the signal, so it needs no argument
    // and works with any button from createMatrixButton.
    connect(m_editor, &QPushButton::clicked, this,
            &KvLmUINonCOMPropertyGeMatrix3dControl::showMatrix);
    innerLayout->addWidget(m_editor);
    inner->resize(innerLayout->sizeHint());
    installRowLayout(inner);
}

QWidget* KvLmUINonCOMPropertyGeMatrix3dControl::valueWidget() const {
    return m_editor;
}

void KvLmUINonCOMPropertyGeMatrix3dControl::showMatrix() {
    KvLmUIPropertyEditorErrors::guard(
        [&] {
            // sender() is set only while a signal is being delivered. Called directly, this slot
            // gets null, matrixOf answers null and no dialog opens.
            if (const double* entries = matrixOf(sender()))
                runMatrixDialog(this, entries);
        },
        this);
}

// The entries are turned into texts before the dialog runs, so a later change of the block does
// not alter an open dialog.
void KvLmUINonCOMPropertyGeMatrix3dControl::runMatrixDialog(QWidget* parent,
                                                            const double* entries) {
    if (!entries)
        return;
    // Held by a unique_ptr although it has a parent: otherwise each click would leave a closed
    // dialog behind until the parent is deleted.
    std::unique_ptr<QDialog> dialog(new QDialog(parent));
    dialog->setWindowFlags(dialog->windowFlags() & ~Qt::WindowContextHelpButtonHint);
    dialog->setMinimumSize(300, 125);
    QTableWidget* table = KvLmUIPropertyFactory::createMatrixTable(dialog.get());
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            const double v = entries[4 * i + j];
            // Rounding noise is shown as a plain 0. The cosine of a right angle, computed as about
            // 6.1e-17, is below the limit of 1e-16 and appears as "0", while 1e-15 keeps its
            // digits. A NaN fails the comparison and goes to numberText.
            table->setItem(i, j,
                           new QTableWidgetItem(std::fabs(v) <= 1e-16 ? QStringLiteral("0")
                                                                      : W::numberText(v)));
        }
    makeReadOnlyItems(table);
    auto* layout = new QVBoxLayout();
    layout->setAlignment(Qt::AlignCenter);
    layout->addWidget(table);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, dialog.get());
    // A Close button has the reject role, so the button box reports it as rejected, not accepted;
    // this connection is what makes it end the dialog.
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog.get(), &QDialog::reject);
    layout->addWidget(buttons);
    dialog->setLayout(layout);
    dialog->setWindowTitle(QStringLiteral("Matrix"));
    KvLmUIPrompts::dialog(*dialog);
}

// Writes the current value into the block that the button already has. The address in the property
// does not change, so the next click reads the new entries. Without a matrix value or a button
// there is nothing to do.
void KvLmUINonCOMPropertyGeMatrix3dControl::showValue() {
    const KvGeMatrix3d* m = m_info.value.getPtr<KvGeMatrix3d>();
    if (!m || !m_editor)
        return;
    for (QObject* child : m_editor->children())
        if (auto* block = dynamic_cast<MatrixBlock*>(child))
            block->set(*m);
}

// ---- extents -----------------------------------------------------------------------------------

KvLmUINonCOMPropertyGeExtents3dControl::KvLmUINonCOMPropertyGeExtents3dControl(
    const KvLmUINonCOMPropertyInfo& info, const NativePropertyAccessorPtr& accessor,
    const KvString& displayName, KvLmUINonCOMPropertyControl* parentControl)
    : KvLmUINonCOMPropertyControl(info, true, accessor, displayName, parentControl, true) {}

KvLmUINonCOMPropertyGeExtents3dControl::~KvLmUINonCOMPropertyGeExtents3dControl() = default;

// The table below fixes both the names and the order of the six sub rows: the minimum corner
// first, then the maximum, each as X, Y, Z.
void KvLmUINonCOMPropertyGeExtents3dControl::initExtentsEditor(const KvGeExtents3d& extents) {
    const KvGePoint3d& lo = extents.minPoint();
    const KvGePoint3d& hi = extents.maxPoint();
    const struct {
        const char16_t* name;
        double value;
    } rows[6] = {{u"Min point/X", lo.x}, {u"Min point/Y", lo.y}, {u"Min point/Z", lo.z},
                 {u"Max point/X", hi.x}, {u"Max point/Y", hi.y}, {u"Max point/Z", hi.z}};
    for (const auto& r : rows)
        appendSubControl(new KvLmUINonCOMPropertyLineEditControl(
            W::numberText(r.value), KvString(r.name), QStringLiteral("double"), this));
}

// ---- an entity's point, scale and vector -------------------------------------------------------

void appendCoordinateControls(KvLmUINonCOMPropertyControl* control, const KvString& displayName,
                              double x, double y, double z) {
    const double values[3] = {x, y, z};
    const char16_t* suffixes[3] = {u"/X", u"/Y", u"/Z"};
    for (int i = 0; i < 3; ++i)
        control->appendSubControl(new KvLmUINonCOMPropertyLineEditControl(
            W::numberText(values[i]), displayName + KvString(suffixes[i]), QStringLiteral("double"),
            control));
}

// The coordinates are read once, here; the entity id goes to the base class and is not opened for
// them.
KvLmUIPropertyPoint3dControl::KvLmUIPropertyPoint3dControl(
    const KvLmEntityId& entity, const KvGePoint3d& point, const KvString& displayName,
    KvLmUINonCOMPropertyControl* parentControl)
    : KvLmUINonCOMPropertyControl(entity, displayName, QStringLiteral("KvGePoint3d"),
                                  parentControl) {
    appendCoordinateControls(this, displayName, point.x, point.y, point.z);
}

KvLmUIPropertyPoint3dControl::~KvLmUIPropertyPoint3dControl() = default;

KvLmUIPropertyScaleControl::KvLmUIPropertyScaleControl(const KvLmEntityId& entity,
                                                       const KvGeScale3d& scale,
                                                       const KvString& displayName,
                                                       KvLmUINonCOMPropertyControl* parentControl)
    : KvLmUINonCOMPropertyControl(entity, displayName, QStringLiteral("KvGeScale3d"),
                                  parentControl) {
    // The three scale factors take the places of x, y and z, so they appear under the suffixes /X,
    // /Y and /Z as well.
    appendCoordinateControls(this, displayName, scale.sx, scale.sy, scale.sz);
}

KvLmUIPropertyScaleControl::~KvLmUIPropertyScaleControl() = default;

KvLmUIPropertyVector3dControl::KvLmUIPropertyVector3dControl(
    const KvLmEntityId& entity, const KvGeVector3d& vector, const KvString& displayName,
    KvLmUINonCOMPropertyControl* parentControl)
    : KvLmUINonCOMPropertyControl(entity, displayName, QStringLiteral("KvGeVector3d"),
                                  parentControl) {
    appendCoordinateControls(this, displayName, vector.x, vector.y, vector.z);
}

KvLmUIPropertyVector3dControl::~KvLmUIPropertyVector3dControl() = default;

// ---- point list --------------------------------------------------------------------------------

KvLmUIPointsArrayControl::KvLmUIPointsArrayControl(const std::vector<KvGePoint3d>& points,
                                                   const KvString& displayName,
                                                   KvLmUINonCOMPropertyControl* parentControl)
    : KvLmUINonCOMPropertyControl(KvLmEntityId(), displayName, QStringLiteral("KvGePoint3dArray"),
                                  parentControl)
    , m_points(points) {
    // The points were copied into m_points, so the count shown here and the table opened later
    // agree even if the caller's list changes in between.
    auto* layout = new QHBoxLayout();
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addSpacing(2);
    auto* count = new QLabel(QStringLiteral("%1").arg(qulonglong(m_points.size())), this);
    count->setStyleSheet(QStringLiteral("color: black;"));
    auto* show = new QPushButton(QStringLiteral("Show"), this);
    show->setStyleSheet(QStringLiteral("color: black;"));
    show->setFixedWidth(50);
    connect(show, &QPushButton::clicked, this, &KvLmUIPointsArrayControl::onShowPointsBtnClick);
    layout->addWidget(count, 0, Qt::AlignLeft);
    layout->addSpacing(10);
    // The stretch of 1 gives the spare width to the button's column; aligned left, the button
    // stays next to the count and the space falls to its right.
    layout->addWidget(show, 1, Qt::AlignLeft);
    setLayout(layout);
    setRowLayout(layout);
}

KvLmUIPointsArrayControl::~KvLmUIPointsArrayControl() = default;

// Builds the table anew on each click from m_points. An empty list still opens the dialog, with
// the header row alone.
void KvLmUIPointsArrayControl::onShowPointsBtnClick() {
    KvLmUIPropertyEditorErrors::guard(
        [&] {
            std::unique_ptr<QDialog> dialog(new QDialog(this));
            auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, dialog.get());
            buttons->button(QDialogButtonBox::Ok)
                ->setObjectName(QStringLiteral("CommonParamsOkBtn"));
            connect(buttons, &QDialogButtonBox::accepted, dialog.get(), &QDialog::accept);
            auto* table = new QTableWidget(dialog.get());
            table->setColumnCount(4);
            table->horizontalHeader()->hide();
            table->verticalHeader()->hide();
            table->setSelectionMode(QAbstractItemView::NoSelection);
            // Both headers of the table are hidden, so row 0 carries the column titles and the
            // points start at row 1. Three points make four rows, and the last one, "Point 2",
            // sits in row 3.
            table->setRowCount(int(m_points.size()) + 1);
            // Rows have to stay where they are put: with sorting on, setItem could move a row
            // while its other cells are still being filled, and the titles in row 0 would be
            // sorted in with the points.
            table->setSortingEnabled(false);
            const QString header[4] = {QString(), QStringLiteral("X"), QStringLiteral("Y"),
                                       QStringLiteral("Z")};
            for (int c = 0; c < 4; ++c) {
                auto* item = new QTableWidgetItem(header[c]);
                item->setTextAlignment(Qt::AlignCenter);
                table->setItem(0, c, item);
            }
            for (size_t i = 0; i < m_points.size(); ++i) {
                const KvGePoint3d& p = m_points[i];
                // Points are counted from 0, as in the list. The numbers have six significant
                // digits, so 1234567 is shown as 1.23457e+06.
                const QString texts[4] = {
                    QStringLiteral("Point %1").arg(qulonglong(i)), QString::number(p.x, 'g', 6),
                    QString::number(p.y, 'g', 6), QString::number(p.z, 'g', 6)};
                for (int c = 0; c < 4; ++c) {
                    auto* item = new QTableWidgetItem(texts[c]);
                    item->setTextAlignment(Qt::AlignLeft);
                    // The + 1 skips the title row; the table owns the item from here on.
                    table->setItem(int(i) + 1, c, item);
                }
            }
            // Comes after the last setItem, since it can lock only items that are already in the
            // table; the title row is locked along with the points.
            makeReadOnlyItems(table);
            auto* layout = new QVBoxLayout();
            layout->addWidget(table);
            layout->addWidget(buttons);
            dialog->setLayout(layout);
            dialog->setWindowTitle(toQString(m_displayName));
            dialog->setMinimumSize(440, 400);
            KvLmUIPrompts::dialog(*dialog);
        },
        this);
}
