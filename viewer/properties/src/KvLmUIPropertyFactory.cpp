// The widgets, row builders, readers and name lists of the scene-object pages.
#include <ViewerProperties/KvLmUIPropertyFactory.h>

#include <ViewerShellBase/KvLmUITextRows.h>

#include <ViewerProperties/KvLmUIOrreryObjectProperties.h>
#include <ViewerProperties/KvLmUIPropertyRows.h>
#include <ViewerProperties/KvLmUIRasterDecode.h>

#include <ViewerBrowsers/KvLmUIColorComboBox.h>
#include <ViewerShellBase/KvLmUIHelpers.h>

#include <LM_Orrery/KvLmDatabase.h>
#include <LM_Orrery/KvLmUserData.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QGraphicsDropShadowEffect>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QTableWidget>
#include <QTransform>
#include <QTreeWidget>

#include <cmath>
#include <cstring>
#include <functional>

// The button carries the editors it applies, so a slot that is handed just the button can read
// them back by position through lineEditText, rowValue and lineEditIntValue. Unused positions are
// null.
KvLmQPushButton::KvLmQPushButton(const QString& text, QWidget* first, QWidget* second,
                                 QWidget* third, QWidget* fourth, QWidget* parent)
    : QPushButton(text, parent)
    , m_widgets{first, second, third, fourth} {
    setContentsMargins(0, 0, 0, 0);
    setIconSize(QSize(18, 18));
    // Without a focus policy, a click on the button does not take keyboard focus away from the
    // edit beside it.
    setFocusPolicy(Qt::NoFocus);
}

// Holds the current text as its single item, so it looks like the other combos but has nothing to
// choose from. The object name tells style and reading code that the row is read-only.
KvLmUIReadOnlyComboBox::KvLmUIReadOnlyComboBox(const QString& text, QWidget* parent)
    : QComboBox(parent) {
    addItem(text);
    setObjectName(QStringLiteral("ReadOnlyComboBox"));
    KvLmUITextRows::setStyleSheet(this, QStringLiteral("QComboBox{background: white;}"));
}

// Both overrides are empty so that neither the wheel nor a click on the arrow does anything.
void KvLmUIReadOnlyComboBox::wheelEvent(QWheelEvent*) {}
void KvLmUIReadOnlyComboBox::showPopup() {}

namespace KvLmUIPropertyFactory {
namespace {

// A missing panel counts as read-only, so the builders that accept a null panel fall back to fixed
// widgets.
bool panelReadOnly(const Panel* panel) {
    return !panel || panel->readOnly();
}

QColor unsetColor(const Panel* panel) {
    return panel ? panel->unsetRowColor() : QColor(140, 146, 192);
}

// The unset colour is given just on an editable panel; on a read-only one the caption keeps its
// normal colour, and rowText then reports "-" for it.
void placeUnsetCaption(const Panel* panel, QTreeWidgetItem* item, bool unset) {
    if (unset && !panelReadOnly(panel))
        item->setForeground(0, unsetColor(panel));
}

QTreeWidgetItem* newItem(QTreeWidget* tree, QTreeWidgetItem* parent, const QString& caption) {
    // The constructor appends the item to its parent or, with a null parent, to the top level of
    // the tree, which then owns it.
    auto* item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(tree);
    item->setText(0, caption);
    return item;
}

QComboBox* editableCombo(Panel* panel, int dynamicKind) {
    auto* combo = new QComboBox(panel);
    combo->setObjectName(QStringLiteral("TreeQComboBox"));
    KvLmUITextRows::setStyleSheet(combo, QStringLiteral("QComboBox{background: white;}"));
    // This policy sizes the combo by its minimum contents length rather than its longest entry, so
    // a database with long names does not stretch the column.
    combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    // Kind 0 means that the caller supplies the entries; other kinds are filled from the panel's
    // database by dynamicNames.
    if (dynamicKind != 0 && panel)
        combo->addItems(dynamicNames(panel->databaseId(), dynamicKind));
    return combo;
}

} // namespace

// Adds a share of the size that shrinks as the ratio grows: 10 points at ratio 2.0 give 10 + 5 =
// 15, and at 1.5 give 10 + 6 = 16. A ratio of 1.0 or less leaves the size alone, as does a size of
// 0 or less.
int scaledPointSize(int pointSize, qreal ratio) {
    if (ratio > 1.0 && pointSize > 0)
        return pointSize + int(pointSize / ratio);
    return pointSize;
}

// Call this once per widget: it starts from the current font, so a second call at ratio 2.0 would
// take 10 points to 15 and then to 22.
void scaleFont(QWidget* widget) {
    if (!widget)
        return;
    const qreal ratio = qApp ? qApp->devicePixelRatio() : 1.0;
    QFont f = widget->font();
    // A font set in pixels reports a point size of -1; it comes back unchanged and the font is
    // left as it is.
    const int p = scaledPointSize(f.pointSize(), ratio);
    if (p != f.pointSize() && p > 0) {
        f.setPointSize(p);
        widget->setFont(f);
    }
}

// The button has no parent yet; it is owned once a row or layout takes it.
QPushButton* createPushButton(Panel*, const QString& text) {
    auto* b = new QPushButton(text);
    b->setObjectName(QStringLiteral("TreeQPushBtn"));
    KvLmUITextRows::setStyleSheet(
        b, QStringLiteral("QPushButton{background-color: rgb(255, 255, 255);} "
                          "QPushButton::pressed { background-color: rgb(230, 230, "
                          "230)}"));
    return b;
}

QCheckBox* createCheckBox(Panel* panel, bool value, bool readOnly) {
    auto* box = new QCheckBox();
    box->setObjectName(QStringLiteral("TreeQCheckBox"));
    box->setCheckState(value ? Qt::Checked : Qt::Unchecked);
    // The box is not disabled, so it keeps its normal look. Passing mouse events through stops
    // clicks, and the missing focus stops toggling from the keyboard; both are needed.
    if (readOnly || panelReadOnly(panel)) {
        box->setAttribute(Qt::WA_TransparentForMouseEvents);
        box->setFocusPolicy(Qt::NoFocus);
    }
    return box;
}

// A read-only panel overrides a false readOnly here, as it does in the check box and combo
// builders.
QLineEdit* createLineEdit(Panel* panel, const QString& text, bool readOnly, QWidget* parent) {
    return KvLmUIPropertyRows::createLineEdit(text, readOnly || panelReadOnly(panel), parent);
}

QComboBox* createComboBox(Panel* panel, const QStringList& texts, const QString& current,
                          bool readOnly, int dynamicKind) {
    QComboBox* combo = nullptr;
    // The fixed combo gets just the current text; the texts and the dynamic names are not loaded
    // for it.
    if (readOnly || panelReadOnly(panel)) {
        combo = new KvLmUIReadOnlyComboBox(current, panel);
    } else {
        combo = editableCombo(panel, dynamicKind);
        // The final else pairs with the outer test. For kind 0 the entries are the texts, or the
        // current text alone if there are none. For a dynamic kind the texts are ignored, and a
        // current name that the database list lacks is appended so that it can still be selected.
        if (dynamicKind == 0)
            if (texts.isEmpty())
                combo->addItem(current);
            else
                combo->addItems(texts);
        else if (combo->findText(current) < 0)
            combo->addItem(current);
        combo->setCurrentText(current);
        const int i = combo->findText(current);
        if (i >= 0)
            combo->setCurrentIndex(i);
    }
    combo->setFocusPolicy(Qt::NoFocus);
    scaleFont(combo);
    return combo;
}

// Selects by position instead of by text, for values that are codes into one of the name lists
// below.
QComboBox* createIndexComboBox(Panel* panel, const QStringList& texts, int index, bool readOnly,
                               int dynamicKind) {
    QComboBox* combo = nullptr;
    if (readOnly || panelReadOnly(panel)) {
        // An index outside the list gives an empty text, so the row shows blank instead of a wrong
        // name.
        combo = new KvLmUIReadOnlyComboBox(listText(texts, index), panel);
    } else {
        combo = editableCombo(panel, dynamicKind);
        // With no texts the combo stays as editableCombo made it and the index is not used.
        if (!texts.isEmpty()) {
            combo->addItems(texts);
            // An index outside the texts selects -1, which Qt shows as no selection. With five
            // texts, 4 picks the last one and 5 picks none.
            combo->setCurrentIndex(index >= 0 && index < texts.size() ? index : -1);
        }
    }
    combo->setFocusPolicy(Qt::NoFocus);
    scaleFont(combo);
    return combo;
}

namespace {
// One body for both colour definition types; the two public functions below choose the type, and
// the overloaded constructor of the combo does the rest.
template <class Color>
KvLmUIColorComboBox* colorComboBox(Panel* panel, const Color& color, bool hideInherited) {
    // Without an active view the device id stays as default-constructed, and the combo is still
    // built.
    KvLmGsDeviceId device;
    if (panel && panel->getActiveView())
        device = panel->getActiveView()->deviceId();
    auto* combo = new KvLmUIColorComboBox(device, color, hideInherited, panel);
    combo->setObjectName(QStringLiteral("TreeQComboBox"));
    combo->setReadOnly(panelReadOnly(panel));
    return combo;
}
} // namespace

KvLmUIColorComboBox* createColorComboBox(Panel* panel, const KvLmColorDef& color,
                                         bool hideInherited) {
    return colorComboBox(panel, color, hideInherited);
}

KvLmUIColorComboBox* createRgbColorComboBox(Panel* panel, const KvLmRGBColorDef& color,
                                            bool hideInherited) {
    return colorComboBox(panel, color, hideInherited);
}

// The caption, its unset colour and the expansion are set on an item that is already in the tree.
// That order matters, since setExpanded has no effect on an item that belongs to no tree.
QTreeWidgetItem* createTreeItem(Panel* panel, QTreeWidget* tree, QTreeWidgetItem* parent,
                                const QString& caption, bool unset, bool expanded) {
    QTreeWidgetItem* item = newItem(tree, parent, caption);
    placeUnsetCaption(panel, item, unset);
    item->setExpanded(expanded);
    return item;
}

QTreeWidgetItem* createTopLevelItem(Panel*, QTreeWidget* tree, const QString& caption) {
    QTreeWidgetItem* item = newItem(tree, nullptr, caption);
    KvLmUIPropertyRows::setItemBold(item);
    item->setExpanded(true);
    return item;
}

// A null parent puts the group at the top level, as newItem decides.
QTreeWidgetItem* createMiscItem(Panel*, QTreeWidget* tree, QTreeWidgetItem* parent) {
    QTreeWidgetItem* item = newItem(tree, parent, QObject::tr("Misc"));
    item->setExpanded(true);
    KvLmUIPropertyRows::setItemBold(item);
    return item;
}

QHBoxLayout* createHBoxLayout(QWidget* first, QWidget* second, QWidget* third) {
    auto* layout = new QHBoxLayout();
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // Null widgets are skipped, so rows with one, two or three widgets share this call. The order
    // of the arguments is the order from left to right.
    for (QWidget* w : {first, second, third})
        if (w)
            layout->addWidget(w);
    return layout;
}

// The new widget takes over the layout, and setLayout makes the layout's widgets its children, so
// the pieces of a composite row are freed together with the row widget.
void createRowWidget(QTreeWidget* tree, QTreeWidgetItem* item, QLayout* layout) {
    auto* w = new QWidget();
    w->setLayout(layout);
    // The widget is sized from the layout's minimum before it goes into the tree, so that it does
    // not start with the default size of a fresh QWidget.
    w->resize(layout->minimumSize());
    KvLmUIPropertyRows::setRowWidget(tree, item, 1, w);
}

QGroupBox* createGroupBox(Panel*, const QString& title, QWidget* parent) {
    auto* g = new QGroupBox(title, parent);
    KvLmUITextRows::setStyleSheet(g, QStringLiteral("QGroupBox { font-weight: bold; } "));
    scaleFont(g);
    return g;
}

QLabel* createLabel(Panel*, const QString& text, QWidget* parent) {
    auto* l = new QLabel(text, parent);
    scaleFont(l);
    return l;
}

// Wraps the content in a scroll area with OK and Cancel beneath it. The dialog comes back unshown
// and is a child of the panel, so it lives until the caller deletes it or the panel goes.
QDialog* createScrollDialog(Panel* panel, const QString& title, int minWidth, int minHeight,
                            QLayout* content) {
    auto* dialog = new QDialog(panel);
    dialog->setMinimumSize(minWidth, minHeight);
    auto* area = new QScrollArea(dialog);
    // The inner widget follows the size of the area, so the content fills the dialog and scrolls
    // when it no longer fits.
    area->setWidgetResizable(true);
    area->setGeometry(10, 10, 200, 200);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dialog);
    // The buttons become the last entry of the content layout, so they scroll along with it. They
    // start as children of the dialog and move to the inner widget when that takes the layout.
    content->addWidget(buttons);
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    auto* inner = new QWidget();
    // The layout has to be in place before setWidget: QScrollArea does not show a widget whose
    // layout is added later.
    inner->setLayout(content);
    area->setWidget(inner);
    auto* layout = new QHBoxLayout(dialog);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(area);
    dialog->setWindowTitle(title);
    return dialog;
}

// Hands the new tree back through the reference so that the caller can fill it. The dialog owns
// the tree, so the pointer must not be used after the dialog is deleted. The panel must not be
// null, as it sets up the tree.
QDialog* createTreeDialog(Panel* panel, const QString& title, int minWidth, int minHeight,
                          QTreeWidget*& tree) {
    auto* layout = new QVBoxLayout();
    tree = new QTreeWidget();
    panel->initTreeWidget(tree);
    layout->addWidget(tree);
    return createScrollDialog(panel, title, minWidth, minHeight, layout);
}

// Makes the 4 by 4 grid without any cell items, so item(row, column) is null until the caller sets
// one.
QTableWidget* createMatrixTable(QWidget* parent) {
    auto* table = new QTableWidget(4, 4, parent);
    table->setSizeAdjustPolicy(QAbstractScrollArea::AdjustToContents);
    table->horizontalHeader()->hide();
    table->verticalHeader()->hide();
    table->setFocusPolicy(Qt::NoFocus);
    KvLmUITextRows::setStyleSheet(table, QStringLiteral("background-color: white;"));
    // Hidden headers still govern the sizes of the sections; stretching both shares the table's
    // area evenly among the cells.
    table->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    table->verticalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    return table;
}

// Widens the popup list so that its longest entry is not cut off, while the combo itself keeps its
// width. Call it after the entries are added, since it measures those present.
void adjustComboPopupWidth(QComboBox* combo, int extra) {
    if (!combo || !combo->view())
        return;
    const QFontMetrics fm(combo->view()->font());
    int w = 0;
    for (int i = 0; i < combo->count(); ++i)
        w = std::max(w, fm.horizontalAdvance(combo->itemText(i)));
    w += combo->iconSize().width() + extra;
    // A scroll bar appears once there are more entries than visible lines, and it would cover the
    // end of the text. For example, a 120 pixel text, a 16 pixel icon, an extra of 10 and a 17
    // pixel bar need 163 pixels.
    if (combo->count() > combo->maxVisibleItems())
        w += combo->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    // The list is kept at least as wide as the combo.
    combo->view()->setMinimumWidth(std::max(w, combo->width()));
}

// The result is not null even when no row is made, so callers can connect to it without a test.
QPushButton* addButtonRow(Panel* panel, QTreeWidget* tree, QTreeWidgetItem* parent,
                          const QString& caption, const QString& buttonText, bool unset) {
    QPushButton* b = createPushButton(panel, buttonText);
    if (unset && panelReadOnly(panel)) {
        b->setParent(tree); // unplaced: the tree owns it and it goes with the page
        // Needed besides the missing row: a child that is not explicitly hidden would appear in
        // the tree's corner when the tree is shown.
        b->hide();
        return b;
    }
    QTreeWidgetItem* item = createTreeItem(panel, tree, parent, caption, unset, true);
    KvLmUIPropertyRows::setRowWidget(tree, item, 1, b);
    return b;
}

// Makes the captioned item and leaves the editor to addLineEditEditor, so the same null or button
// result applies.
QObject* addLineEditRow(Panel* panel, QTreeWidget* tree, QTreeWidgetItem* parent,
                        const QString& caption, const QString& text, bool readOnly, bool unset,
                        bool noApply) {
    return addLineEditEditor(panel, tree, createTreeItem(panel, tree, parent, caption, unset, true),
                             text, readOnly, noApply);
}

// Returns the apply button whose click the caller handles, or null when the row has none. Check
// for null before connecting to it.
QObject* addLineEditEditor(Panel* panel, QTreeWidget* tree, QTreeWidgetItem* item,
                           const QString& text, bool readOnly, bool noApply) {
    if (readOnly || noApply) {
        // Without an apply button the row needs no composite widget, so setRowLineEdit takes the
        // text. Such a row may keep its text in the item alone, which is why rowText asks
        // keptLineEdit.
        KvLmUIPropertyRows::setRowLineEdit(tree, item, text, readOnly || panelReadOnly(panel));
        return nullptr;
    }
    QLineEdit* edit = createLineEdit(panel, text, readOnly, nullptr);
    // The edit goes in at position 0, the one that lineEditIntValue reads.
    auto* button = new KvLmQPushButton(QString(), edit, nullptr, nullptr, nullptr, nullptr);
    button->setIcon(panel->applyIcon());
    createRowWidget(tree, item, createHBoxLayout(edit, button, nullptr));
    // Return in the edit clicks the button, so both ways of applying reach the same clicked
    // handler.
    QObject::connect(edit, &QLineEdit::returnPressed, button, &QPushButton::click);
    return button;
}

// The caption row has no value of its own; the coordinates go into child rows. It is built with
// newItem and so does not get the unset colour.
QObject* addPoint3dRow(Panel* panel, QTreeWidget* tree, QTreeWidgetItem* parent,
                       const QString& caption, const KvGePoint3d& point, bool expanded,
                       bool readOnly, bool twoD) {
    QTreeWidgetItem* item = newItem(tree, parent, caption);
    item->setExpanded(expanded);
    return addPoint3dChildren(panel, tree, item, point, readOnly, twoD);
}

// An editable point (1, 2, 3) gives the children X:, Y: and Z: and a fourth row with the apply
// button. A fixed point gives just the coordinate rows and returns null.
QObject* addPoint3dChildren(Panel* panel, QTreeWidget* tree, QTreeWidgetItem* item,
                            const KvGePoint3d& point, bool readOnly, bool twoD) {
    const double values[3] = {point.x, point.y, point.z};
    const char* names[3] = {"X:", "Y:", "Z:"};
    const bool fixed = readOnly || panelReadOnly(panel);
    // With twoD the loop stops after Y, and edits[2] stays null. The button then has no third
    // editor, and rowValue(button, 2) gives nullopt.
    QLineEdit* edits[3] = {};
    for (int i = 0; i < (twoD ? 2 : 3); ++i) {
        QTreeWidgetItem* child = newItem(tree, item, QObject::tr(names[i]));
        child->setExpanded(true);
        const QString text = KvLmUIPropertyRows::numberText(values[i]);
        // Fixed coordinates are rows of text and leave their edits null, since no button will read
        // them back.
        if (fixed) {
            KvLmUIPropertyRows::setRowLineEdit(tree, child, text, true);
            continue;
        }
        edits[i] = createLineEdit(panel, text, readOnly, nullptr);
        KvLmUIPropertyRows::setRowWidget(tree, child, 1, edits[i]);
    }
    if (fixed)
        return nullptr;
    // One button serves the whole point: positions 0, 1 and 2 are x, y and z, which the handler
    // reads and applies together.
    auto* button = new KvLmQPushButton(QString(), edits[0], edits[1], edits[2], nullptr, nullptr);
    button->setIcon(panel->applyIcon());
    // The button needs a row of its own, so an item without a caption follows the coordinates.
    // Code that counts the children must allow for it.
    QTreeWidgetItem* applyItem = newItem(tree, item, QString());
    applyItem->setExpanded(true);
    createRowWidget(tree, applyItem, createHBoxLayout(new QLabel(), button, nullptr));
    return button;
}

namespace {
// An expanded row of `caption` whose column 1 is the widget `make()` builds once the row is made.
template <class Make>
auto addWidgetRow(Panel* panel, QTreeWidget* tree, QTreeWidgetItem* parent, const QString& caption,
                  bool unset, Make make) {
    // The return type follows make(), so each caller gets its own widget class back without a
    // cast.
    QTreeWidgetItem* item = createTreeItem(panel, tree, parent, caption, unset, true);
    auto* widget = make();
    KvLmUIPropertyRows::setRowWidget(tree, item, 1, widget);
    return widget;
}
} // namespace

QComboBox* addComboBoxRow(Panel* panel, QTreeWidget* tree, QTreeWidgetItem* parent,
                          const QString& caption, const QStringList& texts, const QString& current,
                          bool readOnly, bool unset, int dynamicKind) {
    // The lambda may capture by reference because addWidgetRow runs it before returning and does
    // not keep it.
    return addWidgetRow(
        panel, tree, parent, caption, unset,
        [&] { return createComboBox(panel, texts, current, readOnly, dynamicKind); });
}

QComboBox* addIndexComboBoxRow(Panel* panel, QTreeWidget* tree, QTreeWidgetItem* parent,
                               const QString& caption, const QStringList& texts, int index,
                               bool readOnly, bool unset, int dynamicKind) {
    return addWidgetRow(
        panel, tree, parent, caption, unset,
        [&] { return createIndexComboBox(panel, texts, index, readOnly, dynamicKind); });
}

QCheckBox* addCheckBoxRow(Panel* panel, QTreeWidget* tree, QTreeWidgetItem* parent,
                          const QString& caption, bool value, bool readOnly, bool unset) {
    return addWidgetRow(
        panel, tree, parent, caption, unset,
        [&] { return createCheckBox(panel, value, readOnly); });
}

// Makes the row and passes it on; addColorButtonEditor can also be used alone on an item that
// already exists.
QPushButton* addColorButtonRow(Panel* panel, QTreeWidget* tree, QTreeWidgetItem* parent,
                               const QString& caption, const QString& buttonText,
                               const KvLmRGBColorDef& color, bool unset) {
    return addColorButtonEditor(tree, createTreeItem(panel, tree, parent, caption, unset, true),
                                buttonText, color);
}

QPushButton* addColorButtonEditor(QTreeWidget* tree, QTreeWidgetItem* item,
                                  const QString& buttonText, const KvLmRGBColorDef& color) {
    auto* b = new QPushButton(buttonText);
    auto* shadow = new QGraphicsDropShadowEffect(b);
    shadow->setBlurRadius(1);
    shadow->setOffset(2, 2);
    // The button takes ownership of the effect, so the shadow goes with it.
    b->setGraphicsEffect(shadow);
    // The channels start at 0, so the button is black if getColor leaves them untouched.
    uint8_t r = 0, g = 0, bl = 0;
    color.getColor(r, g, bl);
    // QColor::name gives the form "#rrggbb", so 255, 128, 0 becomes "background-color: #ff8000".
    // widgetKind recognises colour buttons by this prefix, so change the two together.
    KvLmUITextRows::setStyleSheet(
        b, QStringLiteral("background-color: %1").arg(QColor(r, g, bl, 255).name()));
    KvLmUIPropertyRows::setRowWidget(tree, item, 1, b);
    return b;
}

KvLmUIColorComboBox* setRowColorCombo(Panel* panel, QTreeWidget* tree, QTreeWidgetItem* item,
                                      const KvLmColorDef& color, bool hideInherited,
                                      bool readOnly) {
    KvLmUIColorComboBox* combo = createColorComboBox(panel, color, hideInherited);
    // createColorComboBox looks at the panel alone, so the state is set again here to take in the
    // readOnly of this one row.
    combo->setReadOnly(readOnly || panelReadOnly(panel));
    KvLmUIPropertyRows::setRowWidget(tree, item, 1, combo);
    return combo;
}

// Adds a row without a caption that shows the image within 100 by 100 pixels. An image that does
// not open adds no row.
void addRasterImagePreview(Panel*, const KvLmRasterImageId& id, QTreeWidget* tree,
                           QTreeWidgetItem* parent) {
    KvLmRasterImagePtr image = id.openObject(0);
    if (!image)
        return;
    // These three buffers must stay alive until decodeImage returns, because src holds bare
    // pointers into them.
    const std::vector<uint8_t> pixels = image->getPixelData();
    const std::vector<uint8_t> palette = image->getPaletteData();
    const std::vector<uint8_t> indices = image->getIndexData();
    const KvGeVector2d size = image->getSize();
    KvLmUIRasterSource src;
    src.storage = image->getStorageType();
    src.format = image->getPixelFormat();
    src.width = size.x;
    src.height = size.y;
    src.inverted = image->isInverted();
    src.pixels = pixels.data();
    src.pixelBytes = pixels.size();
    src.palette = palette.data();
    src.paletteBytes = palette.size();
    src.indices = indices.data();
    src.indexBytes = indices.size();
    QPixmap picture;
    // An image stored as a file is loaded from its path by Qt; other storage types are decoded
    // from the buffers. A file that fails to load leaves a null picture, and the row is still
    // added with an empty label.
    if (src.storage == KvLmRasterStorage::kFile) {
        picture.load(toQString(image->getSourcePath()));
    } else {
        const QImage decoded = KvLmUIRasterDecode::decodeImage(src);
        if (decoded.isNull())
            return; // a buffer that does not fit its declared size shows no preview
        // Stored rows go bottom to top: mirror top to bottom.
        picture = QPixmap::fromImage(decoded.mirrored(false, true));
    }
    // Scaling a null pixmap makes Qt print a warning, hence the test. The aspect ratio is kept:
    // 400 by 200 becomes 100 by 50, and a small image is enlarged.
    if (!picture.isNull())
        picture = picture.scaled(100, 100, Qt::KeepAspectRatio, Qt::FastTransformation);
    auto* label = new QLabel();
    label->setPixmap(picture);
    label->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    // With uniform heights the view would give each row the height of the first one, and the
    // preview would be cut off.
    tree->setUniformRowHeights(false);
    // The item is made last, so the early returns above leave no empty row behind.
    QTreeWidgetItem* item = newItem(tree, parent, QString());
    KvLmUIPropertyRows::setRowWidget(tree, item, 1, label);
}

// Empty text comes back for a null object, another kind of button or a position without a line
// edit, just as for an edit that is empty. Use rowValue or lineEditIntValue where the difference
// from a real value matters.
QString lineEditText(const QObject* button, int index) {
    const auto* b = qobject_cast<const KvLmQPushButton*>(button);
    const auto* edit = b ? qobject_cast<const QLineEdit*>(b->widget(index)) : nullptr;
    return edit ? edit->text() : QString();
}

std::optional<double> parseNumber(const QString& text) {
    bool ok = false;
    // The C locale fixes the decimal point as a dot whatever the user's locale, and spaces around
    // the number are trimmed: " 2.5 " gives 2.5. Empty text fails.
    const double v = QLocale::c().toDouble(text.trimmed(), &ok);
    // "inf" and "nan" parse without an error, so the finite test is what keeps them out of object
    // data.
    if (!ok || !std::isfinite(v))
        return std::nullopt;
    return v;
}

// A missing edit and an unreadable number both give nullopt, so one test by the caller covers
// both.
std::optional<double> rowValue(const QObject* button, int index) {
    const auto* b = qobject_cast<const KvLmQPushButton*>(button);
    if (!b || !qobject_cast<const QLineEdit*>(b->widget(index)))
        return std::nullopt;
    return parseNumber(lineEditText(button, index));
}

std::optional<int> lineEditIntValue(const QObject* button) {
    const auto* b = qobject_cast<const KvLmQPushButton*>(button);
    if (!b || !qobject_cast<const QLineEdit*>(b->widget(0)))
        return std::nullopt;
    bool ok = false;
    // Base 10 is fixed, so "010" is 10 while "0x10" fails. "2.0" and numbers outside the range of
    // int fail as well.
    const int v = lineEditText(button, 0).trimmed().toInt(&ok, 10);
    if (!ok)
        return std::nullopt;
    return v;
}

// Puts a value back into the edit, for example after rejected input; a position that holds no line
// edit is ignored.
void restoreText(const QObject* button, int index, const QString& text) {
    const auto* b = qobject_cast<const KvLmQPushButton*>(button);
    if (auto* edit = b ? qobject_cast<QLineEdit*>(b->widget(index)) : nullptr) {
        edit->setText(text);
        // setText leaves the cursor at the end, which scrolls a long text out of view; moving it
        // to 0 shows the beginning.
        edit->setCursorPosition(0);
    }
}

// The bounds test lets callers pass codes straight from stored data: -1 or a code past the end
// gives an empty string.
QString listText(const QStringList& list, int code) {
    return code >= 0 && code < list.size() ? list[code] : QString();
}

// Any value other than 1 reads as "ByLayer".
QString inheritedName(int32_t value) {
    return value == 1 ? QStringLiteral("ByBlock") : QStringLiteral("ByLayer");
}

const QStringList& predefinedLinetypeNames() {
    return kvLmPredefinedLinetypeNames();
}

// The type decides where the name comes from: a linetype object, the predefined list or an
// inherited value. A linetype that does not open, a predefined code outside the list and other
// types all give an empty name.
QString linetypeDefName(const KvLmLinetypeDef& def) {
    const QStringList& predefined = predefinedLinetypeNames();
    switch (def.getType()) {
    case 1: {
        KvLmLinetypePtr lt = def.getLinetype().openObject(0);
        return lt ? toQString(lt->getName()) : QString();
    }
    case 2:
        return listText(predefined, def.getPredefined());
    case 3:
        return inheritedName(def.getInherited());
    default:
        return QString();
    }
}

// The reverse of listText on tilings: "Crop" gives 2. The match is exact and case-sensitive, and
// unknown text gives nullopt instead of -1, so it cannot be stored as a code.
std::optional<int> tilingFromText(const QString& text) {
    const int i = tilings().indexOf(text);
    if (i < 0)
        return std::nullopt;
    return i;
}

namespace {
QString qs(const KvString& s) {
    return toQString(s);
}
template <class It, class F>
void walk(It it, F f) {
    // done() is tested before the first current(), so an empty iterator calls f zero times.
    for (; !it.done(); it.step())
        f(it.current());
}
// Adds the name of an object that opens.
struct AddName {
    template <class Id>
    void operator()(QStringList& out, const Id& id) const {
        // An object that does not open is left out, so a position in the resulting list need not
        // match its position in the iterator.
        if (auto o = id.openObject(0))
            out << qs(o->getName());
    }
};
// The empty name, then what `add(out, id)` lists of each object the panel's database walks
// through its iterator `list`; none without a database.
template <class List, class Add>
QStringList namesAfterNone(Panel* panel, List list, Add add) {
    QStringList out;
    KvLmDatabasePtr db = panel ? panel->databaseId().openObject(0) : KvLmDatabasePtr();
    // The result has no entries at all here, whereas an open database without such objects still
    // gives the one empty name.
    if (!db)
        return out;
    out << QString();
    // The iterator getter is a member pointer, so std::invoke calls it on the database; db keeps
    // the object open during the walk.
    walk(std::invoke(list, db.get()), [&](const auto& id) { add(out, id); });
    return out;
}
} // namespace

QStringList visualStyleNames(Panel* panel) {
    return namesAfterNone(panel, &KvLmDatabase::getVisualStylesIterator, AddName());
}

QString backgroundName(const KvLmGsViewBackgroundId& id) {
    if (id.isNull())
        return QString();
    const int32_t type = id.getType();
    // Types outside 0 to 2 give an empty name without the object being opened.
    if (type < 0 || type > 2)
        return QString();
    KvLmGsViewBackgroundPtr bg = id.openObject(0);
    return bg ? qs(bg->getName()) : QString();
}

// Unlike AddName, this adds an entry for each background even when its name is empty, so entry 1
// is the first background of the iterator, entry 2 the second, and so on.
QStringList backgroundNames(Panel* panel) {
    return namesAfterNone(
        panel, &KvLmDatabase::getBackgroundsIterator,
        [](QStringList& out, const KvLmGsViewBackgroundId& id) { out << backgroundName(id); });
}

// The kind picks the table: 1 materials, 2 linetypes, 3 text styles, 4 layers. These are the
// dynamicKind values that the combo builders take.
QStringList dynamicNames(const KvLmDatabaseId& dbId, int kind) {
    QStringList out;
    KvLmDatabasePtr db = dbId.openObject(0);
    if (!db)
        return out;
    out << QString();
    // Binds the output list, since walk passes its function a single argument.
    auto add = [&](const auto& id) { AddName()(out, id); };
    switch (kind) {
    case 1:
        walk(db->getMaterialsIterator(), add);
        break;
    case 2:
        walk(db->getLinetypesIterator(), add);
        break;
    case 3:
        walk(db->getTextStylesIterator(), add);
        break;
    case 4:
        walk(db->getLayersIterator(), add);
        break;
    // An unknown kind gives a list with just the empty name.
    default:
        break;
    }
    return out;
}

// Returns -1 for each step that fails: no object, no database or an application name that is not
// registered there.
int64_t nativeHandle(const KvLmObject* object, const KvLmDatabaseId& dbId) {
    if (!object || dbId.isNull())
        return -1;
    KvLmDatabasePtr db = dbId.openObject(0);
    if (!db)
        return -1;
    const KvLmRegAppId app = db->findRegApp(u"ExGsOrreryDevice");
    if (app.isNull())
        return -1;
    return userDataHandle(object, app);
}

// The object must not be null; nativeHandle tests that before calling.
int64_t userDataHandle(const KvLmObject* object, const KvLmRegAppId& app) {
    KvLmUserDataPtr data = object->getUserData(app);
    const KvLmByteUserData* bytes = KvLmByteUserData::cast(data.get());
    // User data comes from files: fewer than 8 bytes hold no handle.
    if (!bytes || !bytes->data() || bytes->length() < 8)
        return -1;
    int64_t handle = 0;
    // Copied byte by byte because the buffer need not be aligned for a 64-bit integer. The bytes
    // are taken in the machine's own order, and those after the eighth are ignored.
    std::memcpy(&handle, bytes->data(), 8);
    return handle;
}

QString byteSizeText(uint64_t bytes) {
    static const char* units[4] = {"bytes", "KB", "MB", "GB"};
    double v = double(bytes);
    int u = 0;
    // The comparison is strict, so 1024 stays "1024 bytes" and 1536 becomes "1.500 KB". Stopping
    // at index 3 keeps units in bounds, so larger sizes go on counting in GB.
    while (v > 1024.0 && u < 3) {
        v *= 1.0 / 1024.0;
        ++u;
    }
    return QStringLiteral("%1 %2").arg(v, 0, 'f', u == 0 ? 0 : 3).arg(QLatin1String(units[u]));
}

// The 'g' format drops trailing zeros: 1500 gives "1.5 s" and 2000 gives "2 s".
QString secondsText(int64_t ms) {
    return QStringLiteral("%1").arg(double(ms) / 1000.0, 0, 'g') + QStringLiteral(" s");
}

// Each use defines a function whose list is built on the first call and then shared, so the
// returned reference stays valid between calls.
#define KV_TEXT_LIST(Name, ...)                                                                    \
    const QStringList& Name() {                                                                    \
        static const QStringList list = {__VA_ARGS__};                                             \
        return list;                                                                               \
    }
// An entry's position is its code for listText and createIndexComboBox, so inserting or reordering
// names changes what a code shows. In tilings, for example, "Clamp" is 3, and tilingFromText
// returns that position.
KV_TEXT_LIST(deviceNames, "OpenGLES2", "OpenGL", "Bitmap", "DirectX", "GDI", "Custom")
KV_TEXT_LIST(capStyles, "Butt", "Square", "Round", "Diamond", "Use object cap style")
KV_TEXT_LIST(joinStyles, "Miter", "Bevel", "Round", "Diamond", "Use object join style")
KV_TEXT_LIST(renderModes, "2DOptimized", "Wireframe", "HiddenLine", "FlatShaded", "GouraudShaded",
             "FlatShadedWithWireframe", "GouraudShadedWithWireframe")
KV_TEXT_LIST(lineweightModes, "DeviceFixed", "WorldFixed", "Indexed")
KV_TEXT_LIST(lightTypes, "OneLight", "TwoLights", "BackLight", "UserDefined")
KV_TEXT_LIST(tilings, "InheritTiling", "Tile", "Crop", "Clamp", "Mirror")
KV_TEXT_LIST(alignmentModes, "Left", "Center", "Right", "Aligned", "Middle", "Fit", "TopLeft",
             "TopCenter", "TopRight", "MiddleLeft", "MiddleCenter", "MiddleRight", "BottomLeft",
             "BottomCenter", "BottomRight")
KV_TEXT_LIST(selectabilityTexts, "Default", "Geometries", "Faces", "Edges", "Vertices")
KV_TEXT_LIST(storageTypes, "File", "Binary", "PaletteBased", "Monochrome")
KV_TEXT_LIST(pixelFormats, "RGB", "RGBA", "BGR", "BGRA", "BGR_16")
KV_TEXT_LIST(elementTypes, "Undefined", "Dash", "Space", "Dot", "Shape", "Text")
KV_TEXT_LIST(autoTransforms, "None", "Object", "Model")
KV_TEXT_LIST(projections, "Planar", "Box", "Cylinder", "Sphere")
KV_TEXT_LIST(lightKinds, "DistantLight", "PointLight", "SpotLight")
KV_TEXT_LIST(attenuationTypes, "None", "InverseLinear", "InverseSquare")
KV_TEXT_LIST(shadowMapSizeTexts, "64", "128", "256", "512", "1024", "2048", "4096")
KV_TEXT_LIST(softnessTexts, "None", "3x3", "5x5", "7x7")
KV_TEXT_LIST(cullingModes, "Inherited", "On", "Off")
KV_TEXT_LIST(orientations, "NoOrientation", "CounterClockwise", "Clockwise")
KV_TEXT_LIST(autoLodModes, "None", "Sqr", "Sqrt", "Custom")
KV_TEXT_LIST(capsTexts, "None", "First", "Second", "Both")
KV_TEXT_LIST(gridTypes, "Quadratic", "Radial")
KV_TEXT_LIST(gridStyles, "kLines", "kCrosses")
KV_TEXT_LIST(lineTypes, "Ray", "Line")
KV_TEXT_LIST(decorations, "Inherit", "On", "Off")
#undef KV_TEXT_LIST

} // namespace KvLmUIPropertyFactory
