// Pages of the scene-object panel: database, folders, selection sets, devices, models and
// blocks, with their statistics dialogs and the matrix section.
#include <ViewerProperties/KvLmUIOrreryObjectProperties.h>

#include <ViewerShellBase/KvLmUITextRows.h>

#include "KvLmUIListDialogs.h"
#include "KvLmUIPageEdits.h"

#include <ViewerProperties/KvLmUIPropertyFactory.h>
#include <ViewerProperties/KvLmUIPropertyRows.h>

#include <ViewerBrowsers/KvLmUIColorComboBox.h>
#include <ViewerShellBase/KvLmUIHelpers.h>
#include <ViewerShellBase/KvLmUIPrompts.h>
#include <ViewerViewport/KvLmUIBaseView.h>

#include <LM_Orrery/KvLmError.h>
#include <LM_Orrery/LM_Orrery.h>

#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressDialog>
#include <QScrollArea>
#include <QSpacerItem>
#include <QTableWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <climits>

namespace F = KvLmUIPropertyFactory;
using KvLmUIPageEdits::fixedRow;
using KvLmUIPageEdits::selectabilityOf;
using KvLmUIPageEdits::selectabilityText;
using KvLmUIPropertyRows::numberText;

namespace {

// A "%1" marker, unlike "%L1", formats without locale digit grouping, so 1234567 reads "1234567".
// The 32-bit counts passed by the folder, selection set and block pages are widened to 64 bits on
// the way in.
QString num(uint64_t v) {
    return QStringLiteral("%1").arg(v);
}

// Column 0 takes all the spare width, so captions stretch and the value column keeps its own size.
// Building the grid with the group as parent installs it as the group's layout, and the group then
// owns it.
QGridLayout* groupGrid(QGroupBox* group, bool noSpacing) {
    auto* grid = new QGridLayout(group);
    grid->setColumnStretch(0, 1);
    if (noSpacing)
        grid->setHorizontalSpacing(0);
    return grid;
}

// The row index comes from the caller, which advances it just for rows it really adds; that keeps
// a group free of gaps when some counts are zero.
void addCountRow(KvLmUIOrreryObjectProperties* p, QGridLayout* grid, int row,
                 const QString& caption, uint64_t count) {
    grid->addWidget(F::createLabel(p, caption, nullptr), row, 0);
    grid->addWidget(F::createLineEdit(p, num(count), true, nullptr), row, 1);
}

// Same two-column shape as a count row, but the value goes through F::byteSizeText instead of
// being printed as a bare number.
void addByteSizeRow(KvLmUIOrreryObjectProperties* p, QGridLayout* grid, uint64_t size,
                    const QString& caption, int row) {
    grid->addWidget(F::createLabel(p, caption, nullptr), row, 0);
    grid->addWidget(F::createLineEdit(p, F::byteSizeText(size), true, nullptr), row, 1);
}

// The "Show statistic" row of a model or block: a "..." button that runs `show`.
void statisticRow(KvLmUIOrreryObjectProperties* p, QTreeWidget* tree, QTreeWidgetItem* parent,
                  void (KvLmUIOrreryObjectProperties::*show)()) {
    // `show` is a pointer to member, which lets the model and block pages share this row while
    // each opens its own statistic. The panel is the receiver of the connection, so the slot must
    // take no arguments.
    QTreeWidgetItem* stat = F::createTreeItem(
        p, tree, parent, KvLmUIOrreryObjectProperties::tr("Show statistic"), false, false);
    QPushButton* button = F::createPushButton(p, QStringLiteral("..."));
    KvLmUIPropertyRows::setRowWidget(tree, stat, 1, button);
    QObject::connect(button, &QPushButton::clicked, p, show);
}

// The "Selectability:" row of a model or block, its choices going to `slot`.
void selectabilityRow(KvLmUIOrreryObjectProperties* p, QTreeWidget* tree, QTreeWidgetItem* parent,
                      const KvLmSelectabilityDef& sel,
                      void (KvLmUIOrreryObjectProperties::*slot)(const QString&)) {
    // textActivated is emitted for a choice made by the user, not when code sets the current
    // entry, so filling the page does not write the value back. The slot receives the list text,
    // which setSelectabilityOf turns into a definition again.
    QComboBox* combo = F::addComboBoxRow(
        p, tree, parent, KvLmUIOrreryObjectProperties::tr("Selectability:"),
        F::selectabilityTexts(), selectabilityText(sel), false, sel.getDefault(), 0);
    QObject::connect(combo, &QComboBox::textActivated, p, slot);
}

// A resizable scroll area of the dialog (at 10, 10, 200 by 200) showing `content`.
QScrollArea* scrollArea(QDialog* dialog, QLayout* content) {
    // The starting geometry matters until a layout of the dialog takes the area over; both callers
    // add it to one straight away, and the layout then sets its size.
    auto* area = new QScrollArea(dialog);
    area->setWidgetResizable(true);
    area->setGeometry(10, 10, 200, 200);
    auto* inner = new QWidget();
    // The layout has to be on `inner` before setWidget, because a layout added later would leave
    // the widget invisible in the scroll area. Setting it also reparents the widgets in `content`
    // to `inner`, so those created without a parent gain an owner here and are deleted along with
    // the dialog.
    inner->setLayout(content);
    area->setWidget(inner);
    return area;
}

// Goes through KvLmUIPrompts like the other dialogs of the panel, rather than calling QMessageBox
// directly.
void informationBox(const QString& title, const QString& text) {
    KvLmUIPrompts::Message m;
    m.icon = QMessageBox::Information;
    m.title = title;
    m.text = text;
    m.buttons = QMessageBox::Ok;
    KvLmUIPrompts::message(m);
}

} // namespace

// Takes ownership of the dialog, which must come from new. The result is saved before the delete,
// and after the call neither the dialog nor any of its child widgets may be used. Since the dialog
// is gone on return, its connections may hold references to the caller's local variables, as
// showMatrix does.
int KvLmUIOrreryObjectProperties::runDialog(QDialog* dialog) {
    const int result = KvLmUIPrompts::dialog(*dialog);
    delete dialog;
    return result;
}

// F::nativeHandle returns a signed value so that a negative one can mean "no handle"; that case
// switches the native properties off. Zero counts as a handle and is sent on. The cast to unsigned
// is reached just for values of zero or more.
void KvLmUIOrreryObjectProperties::emitNativeHandle(const KvLmObject* object) {
    const int64_t handle = F::nativeHandle(object, m_databaseId);
    if (handle < 0)
        emit enableObjectNativePropertiesSg(false);
    else
        emit chngeCurHandleSg(uint64_t(handle));
}

// ---- database --------------------------------------------------------------------------------

void KvLmUIOrreryObjectProperties::fillDatabaseProperties(QTreeWidget* tree, QTreeWidgetItem*) {
    // Sent before the null check, so listeners drop the handle of the previously shown object even
    // when there is no database to describe.
    emit chngeCurHandleSg(uint64_t(0));
    if (m_databaseId.isNull())
        return;
    QTreeWidgetItem* source =
        F::createTreeItem(this, tree, nullptr, QStringLiteral("Source"), false, true);
    KvLmUIPropertyRows::setItemBold(source);
    // Without an active view the page is still built, from a default-constructed info, so the
    // timing and type rows appear in either case.
    const KvLmUIDatabaseInfo info =
        m_activeView ? m_activeView->databaseInfo() : KvLmUIDatabaseInfo();
    using Kind = KvViewerLoadKind;
    // Two load kinds, stream and import, count as coming from a file. They share the "Model file"
    // type and the filename row, while their timing rows differ.
    const Kind kind = info.sourceKind();
    const bool file = kind == Kind::kStream || kind == Kind::kImport;
    // Adds one caption with its time under `parent` and returns the item, so that a further timing
    // can be nested below it, as "LM API:" is under "Import:".
    auto timing = [&](QTreeWidgetItem* parent, const QString& caption, int64_t ms,
                      bool expanded = true) {
        QTreeWidgetItem* item = F::createTreeItem(this, tree, parent, caption, false, expanded);
        KvLmUIPropertyRows::setRowWidget(
            tree, item, 1, F::createLineEdit(this, F::secondsText(ms), true, nullptr));
        return item;
    };
    // An import shows its loading time and its import time, a stream just its load time, and the
    // remaining kinds just the import time. Where there is an import row it starts collapsed, with
    // the API time as its child.
    if (kind == Kind::kImport) {
        timing(source, tr("Loading:"), info.getLoadingTime());
        QTreeWidgetItem* import =
            timing(source, QStringLiteral("Import:"), info.getImportTime(), false);
        timing(import, tr("LM API:"), info.getApiTime());
        // The composing time is listed for a view whose file kind is 9 and left out for other
        // imports.
        if (m_activeView && m_activeView->fileKind() == 9)
            timing(source, tr("Composing entities:"), info.getComposingTime());
    } else if (kind == Kind::kStream) {
        timing(source, tr("Load:"), info.getLoadingTime());
    } else {
        QTreeWidgetItem* import =
            timing(source, QStringLiteral("Import:"), info.getImportTime(), false);
        timing(import, tr("LM API:"), info.getApiTime());
    }
    timing(source, tr("Vectorization:"), info.vectorizationTime());
    timing(source, tr("Total:"), info.totalTime());
    // The built-in kind is tested first, then the file kinds; whatever is left reads "Custom
    // model", including a kind added later that nobody handles here.
    const QString type = kind == Kind::kBuiltIn ? QStringLiteral("Built-in model")
                         : file                 ? QStringLiteral("Model file")
                                                : QStringLiteral("Custom model");
    fixedRow(this, tree, source, tr("Type:"), type);
    if (file)
        fixedRow(this, tree, source, tr("Filename:"), toQString(info.fileName()));
    QTreeWidgetItem* stat =
        F::createTreeItem(this, tree, source, tr("Show statistic"), false, true);
    QPushButton* button = F::createPushButton(this, QStringLiteral("..."));
    KvLmUIPropertyRows::setRowWidget(tree, stat, 1, button);
    connect(button, &QPushButton::clicked, this,
            &KvLmUIOrreryObjectProperties::databaseShowStatistic);
    source->setExpanded(true);
}

// Takes over the group boxes: adding them to the layout and handing that to the scroll area makes
// the dialog their owner, and runDialog deletes them with it. The caller must not use the groups
// afterwards. The call blocks until the dialog is closed.
void KvLmUIOrreryObjectProperties::runStatisticDialog(QList<QWidget*> groups,
                                                      const QString& title) {
    auto* content = new QVBoxLayout();
    for (QWidget* g : groups)
        content->addWidget(g);
    // The expanding spacer takes up the leftover height, which keeps the groups packed at the top
    // instead of being spread over the dialog.
    content->addItem(new QSpacerItem(0, 0, QSizePolicy::Minimum, QSizePolicy::Expanding));
    auto* dialog = new QDialog(this);
    // Clears the "?" button that Qt may put in a dialog's title bar.
    dialog->setWindowFlags(dialog->windowFlags() & ~Qt::WindowContextHelpButtonHint);
    dialog->setMinimumSize(300, 300);
    QScrollArea* area = scrollArea(dialog, content);
    auto* box = new QDialogButtonBox(QDialogButtonBox::Close, dialog);
    box->setContentsMargins(5, 0, 5, 5);
    // A Close button has the reject role, so `rejected` is the signal it raises and no accepted
    // connection is needed.
    connect(box, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    auto* layout = new QVBoxLayout(dialog);
    // With no margins on the outer layout the scroll area reaches the dialog's edges; the button
    // box brings its own margins of 5 on the left, right and bottom.
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(area);
    layout->addWidget(box);
    dialog->setWindowTitle(title);
    runDialog(dialog);
}

// Takes ownership of `content` in the same way as runStatisticDialog. Both button roles are
// connected because the caller chooses the buttons.
void KvLmUIOrreryObjectProperties::runPaletteDialog(QLayout* content,
                                                    QDialogButtonBox::StandardButtons buttons,
                                                    const QString& title) {
    auto* dialog = new QDialog(this);
    dialog->setGeometry(500, 400, 280, 300);
    QScrollArea* area = scrollArea(dialog, content);
    auto* box = new QDialogButtonBox(buttons, dialog);
    connect(box, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    connect(box, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    auto* layout = new QVBoxLayout(dialog);
    layout->addWidget(area);
    layout->addWidget(box);
    dialog->setWindowTitle(title);
    runDialog(dialog);
}

// Reads the statistic by value first and builds the dialog from that copy. When nothing can be
// read the method returns without a message, whereas a database whose counters are all zero gets
// an information box.
void KvLmUIOrreryObjectProperties::databaseShowStatistic() {
    guarded([&] {
        const std::optional<KvLmDatabaseStatistic> read = KvLmUIPageEdits::readObject(
            m_databaseId, [](KvLmDatabase* db) { return db->getStatistic(); });
        if (!read)
            return;
        const KvLmDatabaseStatistic& st = *read;
        uint64_t sum = 0;
        // Ten counters, 0 to 9, decide whether the database is empty. The sizes play no part in
        // that test.
        for (int i = 0; i < 10; ++i)
            sum += st.getCount(i);
        if (sum == 0) {
            informationBox(QStringLiteral("Database statistic"),
                           QStringLiteral("Database is empty!"));
            return;
        }
        // captions[i] names counter i, so the order here must follow the statistic's counter
        // order; moving a line would put a number under the wrong caption without any error.
        static const char* captions[10] = {
            "Number of models:",        "Number of blocks:",      "Number of linetypes:",
            "Number of layers:",        "Number of text styles:", "Number of materials:",
            "Number of raster images:", "Number of devices:",     "Number of visual styles:",
            "Number of backgrounds:"};
        QList<QWidget*> groups;
        QGroupBox* objects = F::createGroupBox(this, QStringLiteral("Database objects"), nullptr);
        QGridLayout* grid = groupGrid(objects, false);
        int row = 0;
        // `row` moves on just for counters that are shown. With counts of 2, 0 and 5 for the first
        // three, models land in row 0 and linetypes in row 1, with no empty line for blocks.
        for (int i = 0; i < 10; ++i)
            if (st.getCount(i))
                addCountRow(this, grid, row++, QLatin1String(captions[i]), st.getCount(i));
        groups << objects;
        // A nonzero geometries size or initial size brings the group up. All three rows are then
        // added, zeros included.
        if (st.getObjectsSize() || st.getInitialSize()) {
            QGroupBox* size = F::createGroupBox(this, QStringLiteral("Database size"), nullptr);
            QGridLayout* g = groupGrid(size, true);
            addByteSizeRow(this, g, st.getObjectsSize(), QStringLiteral("Geometries size:"), 0);
            addByteSizeRow(this, g, st.getInitialSize(), QStringLiteral("Database initial size:"),
                           1);
            addByteSizeRow(this, g, st.getAttributesSize(), QStringLiteral("Attributes size:"), 2);
            groups << size;
        }
        runStatisticDialog(groups, QStringLiteral("Database statistic"));
    });
}

// ---- folders and selection sets --------------------------------------------------------------

void KvLmUIOrreryObjectProperties::fillFolderProperties(QTreeWidget* tree, QTreeWidgetItem*) {
    // The item type selects just the caption; the number is m_itemCount, which must be set before
    // the page is filled. A type without a case adds no row at all, so a new kind of folder needs
    // a case here.
    const char* caption = nullptr;
    switch (m_itemType) {
    case 3:
        caption = "Number of devices:";
        break;
    case 6:
        caption = "Number of materials:";
        break;
    case 8:
        caption = "Number of linetypes:";
        break;
    case 10:
        caption = "Number of textstyles:";
        break;
    case 12:
        caption = "Number of models:";
        break;
    case 14:
        caption = "Number of raster images:";
        break;
    case 16:
        caption = "Number of blocks:";
        break;
    case 18:
        caption = "Number of layers:";
        break;
    case 23:
        caption = "Number of backgrounds:";
        break;
    default:
        return;
    }
    fixedRow(this, tree, nullptr, QLatin1String(caption), num(uint32_t(m_itemCount)));
}

// Sorts each selected entry into one level: a whole entity, a whole geometry, or parts of a
// geometry. The five rows are therefore separate tallies and not running totals; an entry counted
// under faces does not also raise the entity or geometry count.
void KvLmUIOrreryObjectProperties::fillSelectionSetProperties(QTreeWidget* tree,
                                                              QTreeWidgetItem* parent) {
    if (!m_selectionSet)
        return;
    uint32_t counts[5] = {};
    for (KvLmSelectionSetIterator it = m_selectionSet->getIterator(); !it.done(); it.step()) {
        // An entry without an entity id has nothing to count and is passed over.
        if (it.getEntity().isNull())
            continue;
        // With no geometry id the selection reaches no deeper than the entity, so the indices are
        // not asked for.
        if (it.getGeometry().isNull()) {
            ++counts[0];
            continue;
        }
        // For parts of a geometry the number of indices is added, not the number of entries. An
        // entry with 3 faces and 2 edges adds 3 to the faces and 2 to the edges; one with no
        // indices of any sort adds 1 to the geometries.
        const size_t f = it.getIndices(KvLmSubGeometryId::kFaces).size();
        const size_t e = it.getIndices(KvLmSubGeometryId::kEdges).size();
        const size_t v = it.getIndices(KvLmSubGeometryId::kVertices).size();
        if (!f && !e && !v) {
            ++counts[1];
        } else {
            counts[2] += uint32_t(f);
            counts[3] += uint32_t(e);
            counts[4] += uint32_t(v);
        }
    }
    QTreeWidgetItem* misc = F::createMiscItem(this, tree, parent);
    static const char* captions[5] = {
        "Number of entities:", "Number of geometries:", "Number of faces:", "Number of edges:",
        "Number of vertices:"};
    for (int i = 0; i < 5; ++i)
        fixedRow(this, tree, misc, tr(captions[i]), num(counts[i]));
}

// ---- device ------------------------------------------------------------------------------------

void KvLmUIOrreryObjectProperties::fillDeviceProperties(QTreeWidget* tree,
                                                        QTreeWidgetItem* parent) {
    // A device that cannot be opened leaves the page without rows. The statements below rely on
    // `dev` staying open until the end of the method.
    KvLmGsDevicePtr dev = openAnnounced(m_deviceId);
    if (!dev)
        return;
    QTreeWidgetItem* active = F::createTreeItem(this, tree, parent, tr("Active:"), false, true);
    // No signal of this box is connected, so the active state is displayed and never written from
    // here.
    KvLmUIPropertyRows::setRowWidget(tree, active, 1,
                                     F::createCheckBox(this, dev->isActive(), true));
    fixedRow(this, tree, parent, tr("Name:"), F::listText(F::deviceNames(), dev->getDeviceKind()));
    fixedRow(this, tree, parent, tr("Number of views:"), QString::number(dev->numViews()));
    QTreeWidgetItem* size =
        F::createTreeItem(this, tree, parent, QStringLiteral("Size"), false, true);
    KvLmGsRect rect;
    // The rectangle starts inside out, left above right and bottom above top, which is the usual
    // form of empty extents, before the device is asked to fill it.
    rect.m_left = INT32_MAX, rect.m_right = INT32_MIN;
    rect.m_bottom = INT32_MAX, rect.m_top = INT32_MIN;
    dev->getDeviceRect(rect);
    fixedRow(this, tree, size, tr("xMin:"), QString::number(rect.m_left));
    fixedRow(this, tree, size, tr("xMax:"), QString::number(rect.m_right));
    fixedRow(this, tree, size, tr("yMin:"), QString::number(rect.m_bottom));
    fixedRow(this, tree, size, tr("yMax:"), QString::number(rect.m_top));
    // Red sits in the lowest byte, then green, then blue. A value of 0xFF8040 gives red 0x40,
    // green 0x80 and blue 0xFF. deviceBgColor packs its colour in the same order.
    const uint32_t bg = dev->getBackgroundColor();
    QTreeWidgetItem* bgItem =
        F::createTreeItem(this, tree, parent, QStringLiteral("Background color:"), false, true);
    KvLmUIColorComboBox* combo = F::createColorComboBox(
        this, KvLmColorDef(uint8_t(bg), uint8_t(bg >> 8), uint8_t(bg >> 16)), true);
    combo->setReadOnly(m_readOnly);
    KvLmUIPropertyRows::setRowWidget(tree, bgItem, 1, combo);
    connect(combo, QOverload<KvLmColorDef>::of(&KvLmUIColorComboBox::colorChanged), this,
            &KvLmUIOrreryObjectProperties::deviceBgColor);
    QTreeWidgetItem* pal =
        F::createTreeItem(this, tree, parent, QStringLiteral("Logical palette"), false, true);
    // A copy the panel owns, of the count the device reported.
    m_devicePalette = dev->getLogicalPalette();
    // Keeps the shared item count in step with the palette just read; the folder page prints the
    // same member.
    m_itemCount = int(m_devicePalette.size());
    fixedRow(this, tree, pal, QStringLiteral("Number of indexes:"),
             QString::number(m_devicePalette.size()));
    QTreeWidgetItem* palButton =
        F::createTreeItem(this, tree, pal, QStringLiteral("Logical palette:"), false, false);
    QPushButton* dots = F::createPushButton(this, QStringLiteral("..."));
    KvLmUIPropertyRows::setRowWidget(tree, palButton, 1, dots);
    connect(dots, &QPushButton::clicked, this, &KvLmUIOrreryObjectProperties::showPaletteIndexes);
    QTreeWidgetItem* point =
        F::createTreeItem(this, tree, parent, QStringLiteral("Point lineweight:"), false, true);
    // Setting 0 of the device is the point line weight, and the box is ticked for the value 1
    // alone. devicePointLineWeightConfiguration writes 1 or 0 to match.
    QCheckBox* pointBox = F::createCheckBox(this, dev->getLineWeightConfig(0) == 1, false);
    KvLmUIPropertyRows::setRowWidget(tree, point, 1, pointBox);
    connect(pointBox, &QCheckBox::stateChanged, this,
            &KvLmUIOrreryObjectProperties::devicePointLineWeightConfiguration);
    // Join style 5 ("Use object join style") sits at list position 4.
    const int join = dev->getLineWeightConfig(2);
    // For cap styles the stored value is the list position itself, so it passes through unchanged,
    // unlike the join style below.
    QComboBox* cap =
        F::addIndexComboBoxRow(this, tree, parent, tr("Line cap style:"), F::capStyles(),
                               dev->getLineWeightConfig(1), false, false, 0);
    // Turns the stored join style into a list position: 2 stays 2 and 5 becomes 4. A stored 4 has
    // no entry of its own in the list, so -1 is passed rather than showing it as the entry that
    // means 5.
    QComboBox* joinCombo =
        F::addIndexComboBoxRow(this, tree, parent, tr("Line join style:"), F::joinStyles(),
                               join == 5   ? 4
                               : join == 4 ? -1
                                           : join,
                               false, false, 0);
    // Both combos report the chosen text, and the slots look it up in the same F lists that filled
    // them. The lists therefore have to be the same at both times.
    connect(cap, &QComboBox::textActivated, this,
            &KvLmUIOrreryObjectProperties::deviceLineCapStyleLineWeightConfiguration);
    connect(joinCombo, &QComboBox::textActivated, this,
            &KvLmUIOrreryObjectProperties::deviceLineJoinStyleLineWeightConfiguration);
}

// Inside the edit callback an empty result means there is nothing to write; otherwise the device's
// own result code is handed back for editObject to deal with.
void KvLmUIOrreryObjectProperties::deviceBgColor(KvLmColorDef color) {
    KvLmUIPageEdits::editObject(
        *this, m_deviceId,
        [&](KvLmGsDevice* dev) -> KvLmUIPageEdits::Written {
            const uint32_t cur = dev->getBackgroundColor();
            // White stands in for a colour of type 0, for which no components are read. Other
            // types must yield red, green and blue through getColor.
            uint32_t next = 0xFFFFFF;
            if (color.getType() != 0) {
                uint8_t r = 0, g = 0, b = 0;
                if (!color.getColor(r, g, b))
                    return std::nullopt; // an index or inherited colour is no background
                next = uint32_t(r) | uint32_t(g) << 8 | uint32_t(b) << 16;
            }
            // The mask drops the top byte of the device's value before comparing, since `next` is
            // built from three bytes and has a zero there. Without it, a device that keeps
            // something in that byte would look changed on every choice of the same colour.
            if ((cur & 0xFFFFFF) == next)
                return std::nullopt;
            return dev->setBackgroundColor(next);
        });
}

namespace {
// Line weight setting `index` of the device written when it changes, then a regeneration.
void writeLineWeightConfig(KvLmUIOrreryObjectProperties& panel, const KvLmGsDeviceId& id, int index,
                           int value) {
    // The callers get `value` from QStringList::indexOf, which gives -1 for a text not in the
    // list. Stopping here keeps that -1 from being narrowed to 255 in the setter below.
    if (value < 0)
        return;
    // The getter widens the stored setting to int so that it is compared with `value` in one type.
    // The setter narrows it back to the byte the device takes.
    KvLmUIPageEdits::writeChanged(
        panel, id, value, [&](KvLmGsDevice* dev) { return int(dev->getLineWeightConfig(index)); },
        [&](KvLmGsDevice* dev, int v) { return dev->setLineWeightConfig(index, uint8_t(v)); },
        true);
}
} // namespace

// A checkbox sends 0 for unchecked and 2 for checked, so the state is reduced to the 0 or 1 that
// this setting uses.
void KvLmUIOrreryObjectProperties::devicePointLineWeightConfiguration(int val) {
    writeLineWeightConfig(*this, m_deviceId, 0, val > 0 ? 1 : 0);
}

// The position in the list is the value stored. An unknown text becomes -1, which
// writeLineWeightConfig ignores.
void KvLmUIOrreryObjectProperties::deviceLineCapStyleLineWeightConfiguration(const QString& text) {
    writeLineWeightConfig(*this, m_deviceId, 1, F::capStyles().indexOf(text));
}

void KvLmUIOrreryObjectProperties::deviceLineJoinStyleLineWeightConfiguration(const QString& text) {
    // Join style 5 ("Use object join style") sits at list position 4.
    const int v = F::joinStyles().indexOf(text);
    // Reverses the mapping made in fillDeviceProperties: position 4 is stored as 5, position 2
    // stays 2, and -1 for an unknown text passes through to be ignored.
    writeLineWeightConfig(*this, m_deviceId, 2, v == 4 ? 5 : v);
}

// Lays the panel's palette copy out as colour buttons, each followed by its index. The buttons are
// created without a parent and get one when runPaletteDialog puts the layout into the dialog.
void KvLmUIOrreryObjectProperties::showPaletteIndexes() {
    auto* content = new QVBoxLayout();
    QHBoxLayout* row = nullptr;
    for (size_t i = 0; i < m_devicePalette.size(); ++i) {
        // A new line starts at indices 0, 4, 8 and so on, so ten entries give lines of 4, 4 and 2.
        // Index 0 opens the first line, which is why `row` is set before it is used. An empty
        // palette gives an empty dialog.
        if (i % 4 == 0) {
            row = new QHBoxLayout();
            content->addLayout(row);
        }
        const uint32_t c = m_devicePalette[i];
        auto* button = new QToolButton();
        // The button carries its palette position, because deviceChangePalette serves all of them
        // and has just the sender to tell them apart.
        button->setProperty("index", QVariant::fromValue<qulonglong>(i));
        KvLmUITextRows::setStyleSheet(
            button,
            QStringLiteral("background-color: ") +
                QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF), 255).name());
        // On a read-only panel the colours are still shown, but a click leads nowhere.
        if (!m_readOnly)
            connect(button, &QToolButton::clicked, this,
                    &KvLmUIOrreryObjectProperties::deviceChangePalette);
        row->addWidget(button);
        row->addWidget(F::createLabel(this, QString::number(i), nullptr));
    }
    runPaletteDialog(content, QDialogButtonBox::Ok | QDialogButtonBox::Cancel,
                     QStringLiteral("Indexes palette"));
}

// Must run as a slot of a palette button: sender() supplies both the index and the button to
// recolour. Called directly, it finds no button and returns.
void KvLmUIOrreryObjectProperties::deviceChangePalette() {
    guarded([&] {
        if (m_deviceId.isNull())
            return;
        auto* button = qobject_cast<QToolButton*>(sender());
        if (!button)
            return;
        bool ok = false;
        const qulonglong index = button->property("index").toULongLong(&ok);
        // The index is checked against the palette held now, since the vector is a member that is
        // refilled whenever a device page is built. It also guards the element access just below.
        if (!ok || index >= m_devicePalette.size())
            return;
        const uint32_t old = m_devicePalette[index];
        const QColor chosen = KvLmUIPrompts::current().getColor(
            QColor(int(old & 0xFF), int((old >> 8) & 0xFF), int((old >> 16) & 0xFF), 255), nullptr,
            QString());
        // A colour prompt that was cancelled yields an invalid QColor, and the palette stays as it
        // was.
        if (!chosen.isValid())
            return;
        // The change is made in a copy of the whole palette, because the device takes the full
        // array and not one entry. The member is replaced after the device has accepted it, so
        // panel and device do not drift apart on a refusal.
        std::vector<uint32_t> next = m_devicePalette;
        next[index] =
            uint32_t(chosen.red()) | uint32_t(chosen.green()) << 8 | uint32_t(chosen.blue()) << 16;
        // Starting from an error code sends a device that could not be opened down the same path
        // as a refused write.
        int32_t result = KvLmResult::kNullInterface;
        {
            // The inner block ends the life of the device pointer before the result is reported
            // and the viewer is told to regenerate, so this method no longer holds the device at
            // that point.
            KvLmGsDevicePtr dev = m_deviceId.openObject(1);
            if (dev)
                result = dev->setLogicalPalette(next.data(), int32_t(next.size()));
        }
        if (!KvLmUIPageEdits::accepted(*this, result))
            return; // the entry and its button keep the old colour
        m_devicePalette = next;
        KvLmUITextRows::setStyleSheet(button, QStringLiteral("background-color: ") + chosen.name());
        // The regeneration is requested before the update, so that the redraw follows it.
        emit regenViewer();
        emit updateViewer();
    });
}

// ---- model and block ---------------------------------------------------------------------------

void KvLmUIOrreryObjectProperties::fillModelProperties(QTreeWidget* tree, QTreeWidgetItem* parent) {
    // A model that cannot be opened leaves the page without rows.
    KvLmModelPtr model = openAnnounced(m_modelId);
    if (!model)
        return;
    fixedRow(this, tree, parent, tr("Name:"), toQString(model->getName()));
    QTreeWidgetItem* save =
        F::createTreeItem(this, tree, parent, tr("Need save in file"), false, true);
    // This box is for display and has no connection, in contrast to "Sectionable" further down,
    // whose changes go to sectionableSl.
    KvLmUIPropertyRows::setRowWidget(tree, save, 1,
                                     F::createCheckBox(this, model->getNeedSaveInFile(), true));
    statisticRow(this, tree, parent, &KvLmUIOrreryObjectProperties::modelShowStatistic);
    const KvGeMatrix3d matrix = model->getModelingMatrix();
    QTreeWidgetItem* section =
        F::createTreeItem(this, tree, parent, QStringLiteral("Modeling matrix"),
                          matrix == KvGeMatrix3d::kIdentity, true);
    // The target travels with the section's button. When the matrix dialog is accepted,
    // kObjectMatrix leads writeMatrixToObject to the model's own modeling matrix.
    addModelingMatrixSection(tree, section, matrix, kObjectMatrix);
    selectabilityRow(this, tree, parent, model->getSelectability(),
                     &KvLmUIOrreryObjectProperties::modelSelectabilitySl);
    QTreeWidgetItem* sect = F::createTreeItem(this, tree, parent, tr("Sectionable"), false, true);
    QCheckBox* box = F::createCheckBox(this, model->getSectionable(), false);
    KvLmUIPropertyRows::setRowWidget(tree, sect, 1, box);
    connect(box, &QCheckBox::stateChanged, this, &KvLmUIOrreryObjectProperties::sectionableSl);
}

// Splits the counters into three ranges: 0 to 2 for entity objects, 3 to 25 for geometries, and 26
// and 27 for points and faces. A group is made when its range holds something, and the "empty"
// message comes when none does. The texts are passed in so that models and blocks can share the
// method.
void KvLmUIOrreryObjectProperties::showGeometryStatistic(
    const KvLmGeometryStatistic& st, const QString& emptyTitle, const QString& emptyText,
    const QString& sizeCaption, const QString& sizeRowCaption, const QString& title) {
    bool empty = true;
    QList<QWidget*> groups;
    // Builds one group from two parallel lists: the n-th type takes the n-th caption, so both must
    // have the same length and order.
    auto group = [&](const char* name, bool noSpacing, std::initializer_list<int> types,
                     const char* const* captions) {
        QGroupBox* g = F::createGroupBox(this, QLatin1String(name), nullptr);
        QGridLayout* grid = groupGrid(g, noSpacing);
        int row = 0, i = 0;
        for (int t : types) {
            if (st.getCount(t))
                addCountRow(this, grid, row++, QLatin1String(captions[i]), st.getCount(t));
            // The caption index moves on for skipped counters too, while `row` does not. With
            // counts of 4, 0 and 7, the third count still gets the third caption but is placed in
            // row 1.
            ++i;
        }
        groups << g;
    };
    if (st.getCount(0) || st.getCount(1) || st.getCount(2)) {
        static const char* c[] = {"Number of entities:", "Number of lights:", "Number of inserts:"};
        group("Entity objects", true, {0, 1, 2}, c);
        empty = false;
    }
    // Summed first so that the group is not created when there is no geometry to list.
    uint64_t geometries = 0;
    for (int t = 3; t <= 25; ++t)
        geometries += st.getCount(t);
    if (geometries) {
        static const char* c[] = {
            "Number of polylines:",      "Number of circles:",        "Number of circle wedges:",
            "Number of circle arcs:",    "Number of ellipses:",       "Number of elliptic arcs:",
            "Number of polygons:",       "Number of text:",           "Number of shells:",
            "Number of spheres:",        "Number of cylinders:",      "Number of inserts:",
            "Number of sub entities:",   "Number of nurbs:",          "Number of raster images:",
            "Number of infinite lines:", "Number of meshes:",         "Number of point clouds:",
            "Number of grids:",          "Number of colored shapes:", "Number of rsc point clouds:",
            "Number of breps:"};
        // The types follow the order of the captions and are not strictly ascending: 22 comes
        // after 24 because the caption for rsc point clouds stands after the one for colored
        // shapes.
        group("Geometry objects", false,
              {3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 15, 16, 17, 18, 19, 20, 21, 23, 24, 22, 25}, c);
        empty = false;
    }
    // Points and faces also count as content. The "empty" branch is reached when these two are
    // zero and neither of the groups above was made.
    if (st.getCount(26) || st.getCount(27)) {
        static const char* c[] = {"Number of points:", "Number of faces:"};
        group("Geometry info", false, {26, 27}, c);
    } else if (empty) {
        qDeleteAll(groups);
        informationBox(emptyTitle, emptyText);
        return;
    }
    if (st.getObjectsSize()) {
        QGroupBox* g = F::createGroupBox(this, sizeCaption, nullptr);
        addByteSizeRow(this, groupGrid(g, true), st.getObjectsSize(), sizeRowCaption, 0);
        groups << g;
    }
    runStatisticDialog(groups, title);
}

// The geometry statistic of a model or block, titled by its kind ("Model statistic").
template <class Id>
void KvLmUIOrreryObjectProperties::showStatisticOf(const Id& id, const QString& kind) {
    // Serves model and block ids alike: the reading lambda takes any object with a
    // getGeometryStatistic. The texts are built from `kind`, so "Block" gives "Block statistic",
    // "Block is empty!" and "Block size:". If the object cannot be read, nothing is shown.
    guarded([&] {
        const std::optional<KvLmGeometryStatistic> st = KvLmUIPageEdits::readObject(
            id, [](auto* object) { return object->getGeometryStatistic(); });
        if (!st)
            return;
        const QString title = kind + QStringLiteral(" statistic");
        showGeometryStatistic(*st, title, kind + QStringLiteral(" is empty!"),
                              kind + QStringLiteral(" size"), kind + QStringLiteral(" size:"),
                              title);
    });
}

// A model's or block's selectability from its list text, written when it changes.
template <class Id>
void KvLmUIOrreryObjectProperties::setSelectabilityOf(const Id& id, const QString& txt) {
    // Texts outside the list are dropped before they are converted, so selectabilityOf is given
    // known texts only.
    if (!F::selectabilityTexts().contains(txt))
        return;
    // The generic lambdas let one body serve models and blocks. The getter is there so that
    // choosing the value already set causes no write.
    KvLmUIPageEdits::writeChanged(
        *this, id, selectabilityOf(txt), [](auto* object) { return object->getSelectability(); },
        [](auto* object, const KvLmSelectabilityDef& def) {
            return object->setSelectability(def, true);
        });
}

void KvLmUIOrreryObjectProperties::modelShowStatistic() {
    showStatisticOf(m_modelId, QStringLiteral("Model"));
}

void KvLmUIOrreryObjectProperties::modelSelectabilitySl(const QString& txt) {
    setSelectabilityOf(m_modelId, txt);
}

// Just Qt::Checked turns sectioning on; any other state, partially checked included, counts as
// off.
void KvLmUIOrreryObjectProperties::sectionableSl(int state) {
    KvLmUIPageEdits::writeChanged(*this, m_modelId, state == Qt::Checked,
                                  &KvLmModel::getSectionable, &KvLmModel::setSectionable);
}

void KvLmUIOrreryObjectProperties::fillBlockProperties(QTreeWidget* tree, QTreeWidgetItem* parent) {
    KvLmBlockPtr block = openAnnounced(m_blockId);
    if (!block)
        return;
    // The number of objects is found by walking the block's entities, so building this page takes
    // time in proportion to the block's size.
    uint32_t count = 0;
    for (KvLmEntityIterator it = block->getEntitiesIterator(); !it.done(); it.step())
        ++count;
    fixedRow(this, tree, parent, tr("Name:"), toQString(block->getName()));
    fixedRow(this, tree, parent, tr("Number of objects:"), num(count));
    selectabilityRow(this, tree, parent, block->getSelectability(),
                     &KvLmUIOrreryObjectProperties::blockSelectabilitySl);
    statisticRow(this, tree, parent, &KvLmUIOrreryObjectProperties::blockShowStatistic);
}

void KvLmUIOrreryObjectProperties::blockSelectabilitySl(const QString& txt) {
    setSelectabilityOf(m_blockId, txt);
}

void KvLmUIOrreryObjectProperties::blockShowStatistic() {
    showStatisticOf(m_blockId, QStringLiteral("Block"));
}

// ---- matrix section ----------------------------------------------------------------------------

void KvLmUIOrreryObjectProperties::addModelingMatrixSection(QTreeWidget* tree,
                                                            QTreeWidgetItem* item,
                                                            const KvGeMatrix3d& matrix,
                                                            MatrixTarget target) {
    // Keeps the matrix last shown or written in the panel; writeMatrixToObject updates the same
    // member.
    m_currentMatrix = matrix;
    // Makes a "..." button and registers it as the key to its matrix and target. showMatrix finds
    // the section by its sender, so a button that skipped this step would do nothing when clicked.
    auto dots = [&](bool fixed) {
        QPushButton* b = F::createPushButton(this, QStringLiteral("..."));
        b->setProperty("mapper", QVariant::fromValue<void*>(nullptr));
        if (fixed)
            b->setFixedWidth(20);
        // Assignment through the index operator replaces an entry left under the same address, so
        // a new button allocated where an old one stood does not inherit that one's matrix.
        m_matrixSections[b] = MatrixSection{matrix, target};
        connect(b, &QPushButton::clicked, this, &KvLmUIOrreryObjectProperties::showMatrix);
        return b;
    };
    // An identity matrix is shown on the item's own line as the word "Identity" with a narrow
    // button, and gets no child rows. The button is still registered, so the matrix can be opened
    // and edited from here.
    if (matrix == KvGeMatrix3d::kIdentity) {
        auto* row = new QWidget();
        auto* layout = new QHBoxLayout(row);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        layout->addWidget(F::createLineEdit(this, QStringLiteral("Identity"), true, nullptr));
        layout->addWidget(dots(true));
        row->resize(layout->minimumSize());
        KvLmUIPropertyRows::setRowWidget(tree, item, 1, row);
        return;
    }
    // Display only: these rows carry no apply button.
    KvGePoint3d origin;
    KvGeVector3d xa, ya, za;
    matrix.getCoordSystem(origin, xa, ya, za);
    const KvGeVector3d t = matrix.getTranslation();
    // The row helper takes points, so axis and translation vectors are passed on component by
    // component.
    auto pt = [](const KvGeVector3d& v) { return KvGePoint3d(v.x, v.y, v.z); };
    F::addPoint3dRow(this, tree, item, QStringLiteral("Origin"), origin, false, true);
    F::addPoint3dRow(this, tree, item, QStringLiteral("X-Axis"), pt(xa), false, true);
    F::addPoint3dRow(this, tree, item, QStringLiteral("Y-Axis"), pt(ya), false, true);
    F::addPoint3dRow(this, tree, item, QStringLiteral("Z-Axis"), pt(za), false, true);
    F::addPoint3dRow(this, tree, item, QStringLiteral("Translation vector"), pt(t), false, true);
    QTreeWidgetItem* show = new QTreeWidgetItem(item);
    show->setText(0, QStringLiteral("Show matrix"));
    KvLmUIPropertyRows::setRowWidget(tree, show, 1, dots(false));
}

// A button that was never registered, or whose section is gone, reads as identity rather than as
// an error.
KvGeMatrix3d KvLmUIOrreryObjectProperties::sectionMatrix(const QObject* button) const {
    auto it = m_matrixSections.find(button);
    return it == m_matrixSections.end() ? KvGeMatrix3d::kIdentity : it->second.matrix;
}

void KvLmUIOrreryObjectProperties::showMatrix() {
    auto it = m_matrixSections.find(sender());
    if (it == m_matrixSections.end())
        return;
    // The key and the section are copied out instead of keeping the iterator, because the dialog
    // below runs its own event loop and the map may change before it returns.
    const QObject* button = it->first;
    const MatrixSection section = it->second;
    // The dialog edits a copy; the section's matrix is written on OK only when it changed.
    KvGeMatrix3d edited = section.matrix;
    auto* dialog = new QDialog(this);
    dialog->setWindowFlags(dialog->windowFlags() & ~Qt::WindowContextHelpButtonHint);
    dialog->setMinimumSize(300, 125);
    QTableWidget* table = F::createMatrixTable(dialog);
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            auto* cell = new QTableWidgetItem(numberText(edited(i, j)));
            // Cells of a read-only panel can be neither selected nor edited, and the button box
            // below offers just Close.
            if (m_readOnly)
                cell->setFlags(cell->flags() & ~(Qt::ItemIsSelectable | Qt::ItemIsEditable));
            table->setItem(i, j, cell);
        }
    // Connected after the table is filled, so the first setItem calls do not reach the handler.
    // Capturing `edited` by reference works because runDialog deletes the dialog, and this
    // connection with it, before the variable goes out of scope.
    connect(table, &QTableWidget::cellChanged, dialog, [table, &edited](int r, int c) {
        QTableWidgetItem* cell = table->item(r, c);
        if (!cell)
            return;
        const std::optional<double> v = F::parseNumber(cell->text());
        if (v) {
            edited(r, c) = *v;
        } else {
            // Writing the text back would emit cellChanged again and re-enter this handler; the
            // blocker holds the table's signals for the rest of the block. Typing "abc" over a
            // stored 1 simply brings the 1 back.
            const QSignalBlocker block(table);
            cell->setText(numberText(edited(r, c))); // not a number: the stored value again
        }
    });
    auto* layout = new QVBoxLayout(dialog);
    layout->setAlignment(Qt::AlignCenter);
    layout->addWidget(table);
    auto* box = new QDialogButtonBox(m_readOnly ? QDialogButtonBox::Close
                                                : QDialogButtonBox::Ok | QDialogButtonBox::Cancel,
                                     dialog);
    connect(box, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    connect(box, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    layout->addWidget(box);
    dialog->setWindowTitle(tr("Matrix"));
    const int result = runDialog(dialog);
    // Nothing is written for a read-only panel, for a dialog closed without OK, or when the edited
    // values equal the starting ones.
    if (m_readOnly || result != QDialog::Accepted || edited == section.matrix)
        return;
    guarded([&] {
        if (writeMatrixToObject(edited, section.target)) {
            // Looked up again since the section may have gone while the dialog was open or during
            // the write. `button` serves purely as a key here and is not dereferenced, so it does
            // not matter whether the widget still exists.
            auto again = m_matrixSections.find(button);
            if (again != m_matrixSections.end())
                again->second.matrix = edited;
            emit updateViewer();
            // Comes last because rebuilding refreshes the whole page, including the rows that
            // display this matrix.
            rebuildProperties();
        }
    });
}

// Sends the matrix to whatever the panel is showing. kMapperMatrix is dealt with first and goes to
// the current entity's mapper whatever the item type; otherwise the item type picks the object. A
// false result makes showMatrix leave its stored matrix alone.
bool KvLmUIOrreryObjectProperties::writeMatrixToObject(const KvGeMatrix3d& matrix,
                                                       MatrixTarget target) {
    m_currentMatrix = matrix;
    if (target == kMapperMatrix) {
        KvLmEntityPtr entity = openCurrentEntity(1);
        if (!entity)
            return false;
        // The mapper is read, given the new transform and set again, so its other settings are
        // carried over.
        KvLmMapperDef mapper = entity->getMapper();
        mapper.setTransform(matrix);
        return KvLmUIPageEdits::accepted(*this, entity->setMapper(mapper));
    }
    switch (m_itemType) {
    case KvBrowserItem::kMaterial: {
        KvLmMaterialPtr mat = m_materialId.openObject(1);
        if (!mat)
            return false;
        // Takes the map by value, replaces the transform inside its mapper and returns the changed
        // copy. The mapper has to be put back into the map before the map goes back to the
        // material, which is why there are two set steps.
        auto put = [&](KvLmMaterialMap map) {
            KvLmTextureMapper mapper = map.getMapper();
            mapper.setTransform(matrix);
            map.setMapper(mapper);
            return map;
        };
        if (target == kDiffuseMap)
            return KvLmUIPageEdits::accepted(*this, mat->setDiffuseMap(put(mat->getDiffuseMap())));
        if (target == kOpacityMap)
            return KvLmUIPageEdits::accepted(*this, mat->setOpacityMap(put(mat->getOpacityMap())));
        if (target == kBumpMap)
            return KvLmUIPageEdits::accepted(*this, mat->setBumpMap(put(mat->getBumpMap())));
        // A material has three places for a matrix, its diffuse, opacity and bump maps; any other
        // target is refused.
        return false;
    }
    case KvBrowserItem::kModel: {
        KvLmModelPtr model = m_modelId.openObject(1);
        // For a model the sole valid target is its own matrix; a texture map target is refused.
        if (!model || target != kObjectMatrix)
            return false;
        return KvLmUIPageEdits::accepted(*this, model->setModelingMatrix(matrix, 0));
    }
    case KvBrowserItem::kEntity: {
        // The id's type decides what the matrix means: the modeling matrix for an entity, the
        // block transform for an insert. Other id types are refused.
        if (m_entityId.getType() == KvLmEntityId::kEntity) {
            KvLmEntityPtr e = m_entityId.openObject(1);
            if (!e)
                return false;
            e->setModelingMatrix(matrix, 0);
            return true;
        }
        if (m_entityId.getType() == KvLmEntityId::kInsert) {
            KvLmInsertPtr ins = m_entityId.openObjectAsInsert(1);
            if (!ins)
                return false;
            ins->setBlockTransform(matrix);
            return true;
        }
        return false;
    }
    case KvBrowserItem::kGeometry: {
        KvLmGeometryDataPtr g = m_geometryId.openObject(nullptr);
        if (!g)
            return false;
        g->setModelingMatrix(matrix, 0);
        return true;
    }
    default:
        return false;
    }
}

// ---- point arrays ------------------------------------------------------------------------------

int KvLmUIOrreryObjectProperties::showArrayItemsDialog(const std::vector<KvGePoint2d>& points,
                                                       const QString& title) {
    // Returns -1 when the user declines the size of the list or cancels the loading. That differs
    // from QDialog's 0 for rejected and 1 for accepted, so a caller can tell a dialog that never
    // opened from one that was closed.
    if (!confirmObjectCount(unsigned(points.size())))
        return -1;
    QTreeWidget* tree = nullptr;
    QDialog* dialog = F::createTreeDialog(this, title, 260, 260, tree);
    auto* progress = new QProgressDialog(QStringLiteral("Loading..."), QStringLiteral("Cancel"), 0,
                                         int(points.size()), this);
    progress->setWindowModality(Qt::WindowModal);
    // Drops what an earlier dialog recorded, so that applyPendingArrayEdits cannot put old points
    // into another array.
    m_pendingArrayEdits.clear();
    bool cancelled = false;
    {
        // A row's X and Y editors come with its first show in a long list; its entry is kept
        // as shown for them.
        const auto shown = std::make_shared<const std::vector<KvGePoint2d>>(points);
        const auto row = KvLmUIListDialogs::lateRows(
            *this, points.size(), title + QLatin1Char(' '), QString(),
            [](uint32_t) { return KvLmUIListDialogs::Caption::Plain; },
            [this, shown](QTreeWidget* t, QTreeWidgetItem* item, uint32_t i) {
                if (i >= shown->size())
                    return;
                const KvGePoint2d& p = (*shown)[i];
                // The row helper works in three dimensions, so z is passed as 0. It may return no
                // button, and the row then has nothing to connect.
                QObject* b =
                    F::addPoint3dChildren(this, t, item, KvGePoint3d(p.x, p.y, 0.0), false, true);
                if (b) {
                    // Ties the button to its point; onArrayValueChanged reads the property to know
                    // which entry was edited.
                    b->setProperty("index", QVariant::fromValue<uint>(uint(i)));
                    // The button arrives as a plain QObject, which has no clicked member to point
                    // to, so the connection is made by name at run time. A misspelt name would
                    // compile and fail with just a warning.
                    connect(b, SIGNAL(clicked()), this, SLOT(onArrayValueChanged()));
                }
            },
            true); // expanded in a long list too: its X and Y come under it
        // Holds the progress dialog by reference, which is why the enclosing block ends before the
        // progress dialog is deleted.
        KvLmUIListDialogs::RowBuild build(tree, *progress, points.size());
        for (size_t i = 0; i < points.size() && !cancelled; ++i) {
            row(tree, uint32_t(i));
            cancelled = build.cancelledAfter(i);
        }
    }
    delete progress;
    // On cancel the dialog never reaches runDialog, which would otherwise delete it, so it is
    // deleted here.
    if (cancelled) {
        delete dialog;
        return -1;
    }
    return runDialog(dialog);
}

// Records an edited point without touching any array. Values are appended, not replaced, so
// editing entry 3 to (1, 2) and then to (5, 6) leaves two records, in that order.
void KvLmUIOrreryObjectProperties::onArrayValueChanged() {
    QObject* b = sender();
    const std::optional<double> x = F::rowValue(b, 0), y = F::rowValue(b, 1);
    bool ok = false;
    const uint index = b ? b->property("index").toUInt(&ok) : 0;
    if (!x || !y || !ok)
        return; // not a number: nothing is recorded
    m_pendingArrayEdits.emplace_back(KvGePoint2d(*x, *y), uint32_t(index));
}

// Copies the recorded points into `target` in the order they were made, so the last edit of an
// entry wins. Returns false and leaves `target` alone when nothing was recorded.
bool KvLmUIOrreryObjectProperties::applyPendingArrayEdits(std::vector<KvGePoint2d>& target) {
    if (m_pendingArrayEdits.empty())
        return false;
    for (const auto& [point, index] : m_pendingArrayEdits)
        if (index < target.size())
            target[index] = point;
    // Emptied so that a second call does not apply the same edits again; it returns false instead.
    m_pendingArrayEdits.clear();
    return true;
}
