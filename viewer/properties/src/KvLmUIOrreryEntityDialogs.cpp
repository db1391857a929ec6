// The entity attribute dialogs: colour, layer, linetype, linetype scale, lineweight,
// transparency and visibility once per part of the entity, and the colour of a geometry item
// per part. The rows' editors store into the panel's pending lists; an accepted dialog writes
// the rows the user changed from the values as loaded.
#include <ViewerProperties/KvLmUIOrreryObjectProperties.h>

#include <ViewerProperties/KvLmUIPropertyRows.h>

#include <ViewerShellBase/KvLmUITextRows.h>

#include "KvLmUIListDialogs.h"
#include "KvLmUIPageEdits.h"

#include <ViewerProperties/KvLmUIPropertyFactory.h>

#include <ViewerBrowsers/KvLmUIColorComboBox.h>
#include <ViewerShellBase/KvLmUIPrompts.h>

#include <LM_Orrery/KvLmError.h>
#include <LM_Orrery/LM_Orrery.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QHeaderView>
#include <QTreeWidget>

#include <cmath>
#include <memory>

namespace F = KvLmUIPropertyFactory;
namespace E = KvLmUIPageEdits;
namespace L = KvLmUIListDialogs;

namespace {

using Panel = KvLmUIOrreryObjectProperties;

// A row of a dialog: the part it reads and writes, its caption and the recording slot of its
// editor (none for the colour dialogs).
struct KindRow {
    // The part code passed to the object's getter when the row is built and to its setter when it
    // is written, so one table entry drives both directions.
    int32_t kind;
    const char* caption;
    // Text made by SLOT(), matched to a method only when connect runs: a misspelt or changed slot
    // signature still compiles and fails at run time. The null of the colour tables must not reach
    // connect; addColorRows never uses this field.
    const char* slot;
};

// The order of a table is the order of its rows on screen and of its writes. kAll stands first, so
// the particular parts are written after it.
const KindRow kColorRows[] = {
    {KvLm::kAll, "All:", nullptr},           {KvLm::kPolylines, "Polylines:", nullptr},
    {KvLm::kEdges, "Edges:", nullptr},       {KvLm::kFaces, "Faces:", nullptr},
    {KvLm::kVertices, "Vertices:", nullptr}, {KvLm::kText, "Text:", nullptr},
};
const KindRow kGeometryColorRows[] = {
    {KvLm::kAll, "All:", nullptr},
    {KvLm::kEdges, "Edges:", nullptr},
    {KvLm::kFaces, "Faces:", nullptr},
};
// A slot here takes the chosen text, since it is connected to a signal that carries a QString. The
// place of a row in the table is also the place of its value in the pending list.
const KindRow kLayerRows[] = {
    {KvLm::kAll, "All", SLOT(entityLayerAll(const QString&))},
    {KvLm::kPolylines, "Polylines", SLOT(entityLayerPolylines(const QString&))},
    {KvLm::kEdges, "Edges", SLOT(entityLayerEdges(const QString&))},
    {KvLm::kFaces, "Faces", SLOT(entityLayerFaces(const QString&))},
    {KvLm::kVertices, "Vertices", SLOT(entityLayerVertices(const QString&))},
    {KvLm::kText, "Text", SLOT(entityLayerText(const QString&))},
};
const KindRow kLinetypeRows[] = {
    {KvLm::kAll, "All:", SLOT(entityLinetypeAll(const QString&))},
    {KvLm::kPolylines, "Polylines:", SLOT(entityLinetypePolylines(const QString&))},
    {KvLm::kEdges, "Edges:", SLOT(entityLinetypeEdges(const QString&))},
};
// These slots take no argument because they are connected to a button's clicked(); the signal does
// not bring the typed value along.
const KindRow kLinetypeScaleRows[] = {
    {KvLm::kAll, "All:", SLOT(entityLinetypeScaleAll())},
    {KvLm::kPolylines, "Polylines:", SLOT(entityLinetypeScalePolylines())},
    {KvLm::kEdges, "Edges:", SLOT(entityLinetypeScaleEdges())},
};
const KindRow kLineweightRows[] = {
    {KvLm::kAll, "All:", SLOT(entityLineweightAll())},
    {KvLm::kPolylines, "Polylines:", SLOT(entityLineweightPolylines())},
    {KvLm::kEdges, "Edges:", SLOT(entityLineweightEdges())},
};
// Places differ between tables: faces are at place 2 here but at place 3 in kLayerRows. A changed
// value has to sit in the pending list at the place of its own table, so adding or moving a row
// shifts the places of those after it.
const KindRow kTransparencyRows[] = {
    {KvLm::kAll, "All:", SLOT(entityTransparencyAll())},
    {KvLm::kPolylines, "Polylines:", SLOT(entityTransparencyPolylines())},
    {KvLm::kFaces, "Faces:", SLOT(entityTransparencyFaces())},
    {KvLm::kText, "Text:", SLOT(entityTransparencyText())},
};
// The visibility dialog says "Polyline".
const KindRow kVisibilityRows[] = {
    {KvLm::kAll, "All", SLOT(entityVisibilityAll(int))},
    {KvLm::kPolylines, "Polyline", SLOT(entityVisibilityPolylines(int))},
    {KvLm::kEdges, "Edges", SLOT(entityVisibilityEdges(int))},
    {KvLm::kFaces, "Faces", SLOT(entityVisibilityFaces(int))},
    {KvLm::kVertices, "Vertices", SLOT(entityVisibilityVertices(int))},
    {KvLm::kText, "Text", SLOT(entityVisibilityText(int))},
};

// Equal, or both not a number: a row shown unchanged.
bool sameReal(double a, double b) {
    // A NaN never equals itself, so without the second test a row loaded as NaN would count as
    // changed and be written on every acceptance.
    return a == b || (std::isnan(a) && std::isnan(b));
}

// `unset` is true for a row whose part has no value of its own, in most dialogs a def of type
// kDefault, for layers a null layer id.
QTreeWidgetItem* captionItem(Panel* panel, QTreeWidget* tree, const KindRow& row, bool unset) {
    return F::createTreeItem(panel, tree, nullptr, QString::fromLatin1(row.caption), unset, true);
}

// The colour rows of a dialog: one combo per row, read-only while the panel is.
template <class Object, size_t N>
std::vector<KvLmUIColorComboBox*> addColorRows(Panel* panel, QTreeWidget* tree, Object& object,
                                               const KindRow (&rows)[N]) {
    // Combo i belongs to rows[i]; writeColorRows relies on that pairing. The pointers are of use
    // only while the dialog that shows the combos exists.
    std::vector<KvLmUIColorComboBox*> combos;
    for (const KindRow& row : rows) {
        const KvLmColorDef color = object.getColor(row.kind);
        QTreeWidgetItem* item =
            captionItem(panel, tree, row, color.getType() == KvLmColorDef::kDefault);
        KvLmUIColorComboBox* combo = F::createColorComboBox(panel, color, false);
        // Set on the combo itself, so a read-only panel still shows the colours of all parts.
        combo->setReadOnly(panel->readOnly());
        KvLmUIPropertyRows::setRowWidget(tree, item, 1, combo);
        combos.push_back(combo);
    }
    return combos;
}

// Writes, in row order, the rows whose stored value is not the one loaded (`same` tells);
// true when one was written.
template <class T, size_t N, class Same, class Write>
bool writeChangedRows(const KindRow (&rows)[N], const std::vector<T>& values,
                      const std::vector<T>& loaded, Same same, Write write) {
    bool wrote = false;
    // Rows are matched by place, and the shortest of the three lengths ends the loop. With loaded
    // {0, 0, 0.3, 0} and values {0.5, 0, 0.3, 0} only place 0 differs, so one write is made, for
    // rows[0].kind. A write that returns false does not count, nor does it undo an earlier success
    // or stop the later rows.
    for (size_t i = 0; i < N && i < values.size() && i < loaded.size(); ++i)
        if (!same(values[i], loaded[i]) && write(values[i], rows[i].kind))
            wrote = true;
    return wrote;
}

template <class T>
bool sameValue(const T& a, const T& b) {
    return a == b;
}

// The dialog frame of the attribute dialogs.
QDialog* newAttributeDialog(Panel* panel, const QString& title, QTreeWidget*& tree) {
    // The caller owns the returned dialog, and both callers put it in a unique_ptr at once; `tree`
    // is an output that the callers fill before the dialog is run.
    return F::createTreeDialog(panel, title, 260, 180, tree);
}

// Sets every row's colour from its combo, in row order.
template <class Object, size_t N>
void writeColorRows(Object& object, const KindRow (&rows)[N],
                    const std::vector<KvLmUIColorComboBox*>& combos) {
    // There is no comparison with the loaded colour: after an acceptance every row is set again,
    // the untouched ones too.
    for (size_t i = 0; i < N && i < combos.size(); ++i)
        object.setColor(combos[i]->colorDef(), rows[i].kind);
}

} // namespace

// The shared course of the entity dialogs: open the entity, clear the pending values, build the
// rows, run the dialog, then let `accepted` write. `accepted` is not called after a cancel, and
// the viewer is updated only when it returns true. The callbacks run before this returns, so they
// may capture the caller's locals by reference.
void KvLmUIOrreryObjectProperties::runEntityDialog(
    const QString& title, const std::function<void(QTreeWidget*, KvLmEntity&)>& rows,
    const std::function<bool(KvLmEntity&)>& accepted, const std::function<void()>& empty) {
    KvLmEntityPtr e = openEntityOrSubEntity();
    if (!e)
        return;
    // Clears what an earlier use may have left, since the rows are about to append and a leftover
    // value would shift every place. It is called unchecked, so a caller with nothing to clear
    // passes a lambda that does nothing, not an empty std::function.
    empty();
    // Covers the cancel and an exception as well as the normal end. Being declared before the
    // dialog it is destroyed after it, so the editors are gone by the time the lists are emptied.
    const L::AtExit emptied(empty);
    QTreeWidget* tree = nullptr;
    std::unique_ptr<QDialog> dialog(newAttributeDialog(this, title, tree));
    rows(tree, *e);
    // The editors are read on acceptance: the dialog goes when this returns.
    if (KvLmUIPrompts::dialog(*dialog) == QDialog::Accepted && accepted(*e))
        emit updateViewer();
}

void KvLmUIOrreryObjectProperties::showEntityColors() {
    guarded([&] {
        // Lives outside both callbacks because the first fills it and the second reads it.
        std::vector<KvLmUIColorComboBox*> combos;
        runEntityDialog(
            QStringLiteral("Entity color"),
            [&](QTreeWidget* t, KvLmEntity& e) { combos = addColorRows(this, t, e, kColorRows); },
            [&](KvLmEntity& e) {
                writeColorRows(e, kColorRows, combos);
                return true;
            },
            [] {});
    });
}

void KvLmUIOrreryObjectProperties::showGeomColors() {
    guarded([&] {
        // No geometry is a quiet return, whereas an id that is set but does not open goes to
        // kvLmThrow inside the guard.
        if (m_geometryId.isNull())
            return;
        KvLmGeometryDataPtr g = m_geometryId.openObject(nullptr);
        if (!g)
            KvLmBaseIObjectPtr::kvLmThrow();
        QTreeWidget* tree = nullptr;
        std::unique_ptr<QDialog> dialog(
            newAttributeDialog(this, QStringLiteral("Geometry color"), tree));
        const std::vector<KvLmUIColorComboBox*> combos =
            addColorRows(this, tree, *g, kGeometryColorRows);
        if (KvLmUIPrompts::dialog(*dialog) != QDialog::Accepted)
            return;
        writeColorRows(*g, kGeometryColorRows, combos);
        // Sent on every acceptance, as all rows have just been set whether or not a colour was
        // changed.
        emit updateViewer();
    });
}

// Runs a dialog whose editors record into `pending`, a list of the panel, while `loaded` keeps the
// starting values for comparison. `cell` builds one row and returns its value, `same` decides
// whether it changed, and `write` stores it and tells whether it did.
template <class T, class Rows, class Cell, class Same, class Write>
void KvLmUIOrreryObjectProperties::runPartsDialog(const QString& title, const Rows& rows,
                                                  std::vector<T>& pending, Cell cell, Same same,
                                                  Write write) {
    guarded([&] {
        std::vector<T> loaded;
        runEntityDialog(
            title,
            [&](QTreeWidget* t, KvLmEntity& e) {
                for (const KindRow& row : rows) {
                    const T shown = cell(t, e, row);
                    // Both lists get the same value at the same place, so a row nobody touches
                    // compares equal and is not written.
                    loaded.push_back(shown);
                    pending.push_back(shown);
                }
            },
            [&](KvLmEntity& e) {
                return writeChangedRows(
                    rows, pending, loaded, same,
                    [&](const T& v, int32_t kind) { return write(e, v, kind); });
            },
            [&] { KvLmUIItemLists::release(pending); });
    });
}

void KvLmUIOrreryObjectProperties::showEntityLayers() {
    runPartsDialog(
        QStringLiteral("Entity layers"), kLayerRows, m_lists.names,
        [&](QTreeWidget* t, KvLmEntity& e, const KindRow& row) {
            const KvLmLayerId layer = e.getLayer(row.kind).getLayer();
            const QString name = layer.isNull() ? QString() : E::layerName(layer);
            QTreeWidgetItem* item = captionItem(this, t, row, layer.isNull());
            // With no layer there is no name to select, so the combo is made by index from an
            // empty list.
            QComboBox* combo = layer.isNull()
                                   ? F::createIndexComboBox(this, QStringList(), 0, false, 4)
                                   : F::createComboBox(this, QStringList(), name, false, 4);
            // The string form of connect is needed because the slot comes from the table at run
            // time. activated is emitted for a choice by the user, not when code changes the
            // current item.
            connect(combo, SIGNAL(activated(const QString&)), this, row.slot);
            KvLmUIPropertyRows::setRowWidget(t, item, 1, combo);
            return name;
        },
        sameValue<QString>,
        [&](KvLmEntity& e, const QString& name, int32_t kind) {
            return writeLayerByName(e, name, kind);
        });
}

void KvLmUIOrreryObjectProperties::showEntityLinetypes() {
    runPartsDialog(
        QStringLiteral("Entity linetype"), kLinetypeRows, m_lists.names,
        [&](QTreeWidget* t, KvLmEntity& e, const KindRow& row) {
            const KvLmLinetypeDef def = e.getLinetype(row.kind);
            QTreeWidgetItem* item =
                captionItem(this, t, row, def.getType() == KvLmLinetypeDef::kDefault);
            QComboBox* combo =
                F::createComboBox(this, QStringList(), F::linetypeDefName(def), false, 2);
            connect(combo, SIGNAL(activated(const QString&)), this, row.slot);
            KvLmUIPropertyRows::setRowWidget(t, item, 1, combo);
            // The text the combo really shows is taken as loaded, not the name it was asked to
            // show; if the two differ, an untouched row still compares equal.
            return combo->currentText();
        },
        sameValue<QString>,
        [&](KvLmEntity& e, const QString& name, int32_t kind) {
            return writeLinetypeByName(e, name, kind);
        });
}

namespace {
// A line edit row of a number dialog with its apply button connected to the row's slot; the
// value as loaded kept with the button.
void addNumberRow(Panel* panel, QTreeWidget* tree, const KindRow& row, const QString& text,
                  double value, bool unset) {
    // The caption goes through tr here, at run time, unlike in captionItem, which shows the
    // table's text as it is.
    QObject* button = F::addLineEditRow(panel, tree, nullptr, QObject::tr(row.caption), text, false,
                                        unset, false);
    // Without a button there is nothing to connect. The row's value is still returned by the
    // calling cell, so the places in the lists stay in step.
    if (!button)
        return;
    E::setLoadedValue(button, value);
    QObject::connect(button, SIGNAL(clicked()), panel, row.slot);
}
} // namespace

void KvLmUIOrreryObjectProperties::showEntityLinetypeScale() {
    runPartsDialog(
        QStringLiteral("Entity linetype scale"), kLinetypeScaleRows, m_lists.doubles,
        [&](QTreeWidget* t, KvLmEntity& e, const KindRow& row) {
            const double v = e.getLinetypeScale(row.kind);
            // The text has six significant digits by default, so 0.123456789 shows as 0.123457.
            // The full number is passed beside it and returned, which keeps an untouched row from
            // being written back rounded.
            addNumberRow(this, t, row, QStringLiteral("%1").arg(v), v, false);
            return v;
        },
        sameReal,
        [&](KvLmEntity& e, double v, int32_t kind) {
            e.setLinetypeScale(v, kind);
            return true;
        });
}

void KvLmUIOrreryObjectProperties::showEntityLineweights() {
    // The pending values are unsigned numbers, so this dialog borrows m_subGeometryIndices, which
    // is therefore emptied before the rows are built and again at the end.
    runPartsDialog(
        QStringLiteral("Entity lineweight"), kLineweightRows, m_subGeometryIndices,
        [&](QTreeWidget* t, KvLmEntity& e, const KindRow& row) {
            const KvLmLineWeightDef def = e.getLineWeight(row.kind);
            const uint32_t v = def.getValue();
            addNumberRow(this, t, row, QStringLiteral("%1").arg(v, 0, 10), double(v),
                         def.getType() == KvLmLineWeightDef::kDefault);
            return v;
        },
        sameValue<uint32_t>,
        [&](KvLmEntity& e, uint32_t v, int32_t kind) {
            // The rows store 0 to 255 only: a byte each.
            if (v > 0xFF)
                return false;
            // The cast keeps the low eight bits only: without the test above, 256 would be written
            // as 0.
            e.setLineWeight(KvLmLineWeightDef(uint8_t(v)), kind);
            return true;
        });
}

void KvLmUIOrreryObjectProperties::showEntityTransparency() {
    runPartsDialog(
        QStringLiteral("Entity transparency"), kTransparencyRows, m_lists.doubles,
        [&](QTreeWidget* t, KvLmEntity& e, const KindRow& row) {
            const KvLmTransparencyDef def = e.getTransparency(row.kind);
            // A default row shows the number its def reports. As long as that number is unchanged
            // the row is not written, so merely accepting the dialog leaves the default in place.
            const double v = def.getValue();
            addNumberRow(this, t, row, QStringLiteral("%1").arg(v), v,
                         def.getType() == KvLmTransparencyDef::kDefault);
            return v;
        },
        sameReal,
        [&](KvLmEntity& e, double v, int32_t kind) {
            e.setTransparency(KvLmTransparencyDef(v), kind);
            return true;
        });
}

void KvLmUIOrreryObjectProperties::showEntityVisibilities() {
    runPartsDialog(
        QStringLiteral("Entity visibilities"), kVisibilityRows, m_lists.visibilities,
        [&](QTreeWidget* t, KvLmEntity& e, const KindRow& row) {
            // The column of the check boxes fits them.
            t->header()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
            const KvLmVisibilityDef def = e.getVisibility(row.kind);
            QTreeWidgetItem* item =
                captionItem(this, t, row, def.getType() == KvLmVisibilityDef::kDefault);
            // Default and visible both show as checked, so the box alone cannot tell them apart.
            // The whole def is returned as the loaded value, and the comparison is made on defs,
            // not on the check state.
            QCheckBox* box = F::createCheckBox(this,
                                               def.getType() == KvLmVisibilityDef::kVisible ||
                                                   def.getType() == KvLmVisibilityDef::kDefault,
                                               false);
            // Connected after the box has its starting state, so setting that state does not reach
            // the slot; at this point the row has no entry in the pending list yet.
            connect(box, SIGNAL(stateChanged(int)), this, row.slot);
            KvLmUIPropertyRows::setRowWidget(t, item, 1, box);
            return def;
        },
        sameValue<KvLmVisibilityDef>,
        [&](KvLmEntity& e, const KvLmVisibilityDef& v, int32_t kind) {
            e.setVisibility(v, kind);
            return true;
        });
}
