// The entity attribute rows and the per-kind attribute dialogs; the entity forms of the colour
// and transparency rows with their dialogs.
#include <ViewerPropertyEditors/KvLmUIEntityAttributeControls.h>

#include "KvLmUIEditorsShared.h"

#include <ViewerPropertyEditors/KvLmUINonCOMValueControls.h>
#include <ViewerPropertyEditors/KvLmUIPropertyEditorErrors.h>
#include <ViewerPropertyEditors/KvLmUIPropertyEditorWidgets.h>

#include <ViewerBrowsers/KvLmUIColorComboBox.h>
#include <ViewerProperties/KvLmUIPropertyFactory.h>
#include <ViewerShellBase/KvLmUIHelpers.h>
#include <ViewerShellBase/KvLmUIPrompts.h>

#include <LM_Orrery/KvLmDatabase.h>
#include <LM_Orrery/KvLmEntity.h>

#include <QCheckBox>
#include <QDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <functional>
#include <memory>

namespace W = KvLmUIPropertyEditorWidgets;

namespace {

// One row of a per-kind dialog: the caption in column 0 and the sub-entity marker that the cell
// callbacks hand to the entity's getters. A caption and its marker must match, because nothing
// checks one against the other.
struct Kind {
    const char* label;
    int32_t value;
};
const Kind kAll = {"All:", KvLm::kAll};
const Kind kPolylines = {"Polylines:", KvLm::kPolylines};
const Kind kEdges = {"Edges:", KvLm::kEdges};
const Kind kFaces = {"Faces:", KvLm::kFaces};
const Kind kVertices = {"Vertices:", KvLm::kVertices};
const Kind kText = {"Text:", KvLm::kText};
// The order of a list is the order of the dialog's rows. Each list copies the constants above it,
// so a new kind has to be defined before the list that uses it.
const std::vector<Kind> kSixKinds = {kAll, kPolylines, kEdges, kFaces, kVertices, kText};
const std::vector<Kind> kLineKinds = {kAll, kPolylines, kEdges};
// Edges and vertices get no row in the transparency dialog.
const std::vector<Kind> kTransparencyKinds = {kAll, kPolylines, kFaces, kText};

using KvLmUIEditorsShared::decimal;

// The connection goes by the slot's text, which the caller makes with SLOT(). The receiver must
// therefore declare that method as a slot in a Q_OBJECT class. A misspelt name still compiles and
// shows up only as a failed connection at run time.
QPushButton* dotsButton(QObject* receiver, const char* slot) {
    QPushButton* button = KvLmUIPropertyFactory::createPushButton(nullptr, QStringLiteral("..."));
    QObject::connect(button, SIGNAL(clicked()), receiver, slot);
    return button;
}

// The value of all parts of an entity or an insert; the default value for any other id.
template <class Def>
Def allPartsValue(const KvLmEntityId& id, Def (KvLmAttributed::*get)(int32_t) const) {
    if (id.getType() == KvLmEntityId::kEntity)
        return (id.openObject(0).checked()->*get)(KvLm::kAll);
    if (id.getType() == KvLmEntityId::kInsert)
        return (id.openObjectAsInsert(0).checked()->*get)(KvLm::kAll);
    return Def();
}

// createTreeLineEdit makes an editable field, hence the separate read-only step. Used as a dialog
// cell, the field starts out as a child of `parent` and passes to the tree in setItemWidget.
QLineEdit* readOnlyValueEdit(QWidget* parent, const QString& text) {
    QLineEdit* edit = W::createTreeLineEdit(parent, text, nullptr);
    edit->setReadOnly(true);
    return edit;
}

// The per-kind dialog's steps; see runKindDialog.
void runKindRows(KvLmUINonCOMPropertyControl* control, const QString& title,
                 const std::vector<Kind>& kinds,
                 const std::function<QWidget*(const KvLmEntity&, const Kind&, QTreeWidget*,
                                              QTreeWidgetItem*)>& cell,
                 bool sizeValueColumn) {
    // The null test comes first so that the type is asked only of an id that names something. An
    // insert stops here too, although allPartsValue can give its row a value.
    const KvLmEntityId& id = control->ownerEntity();
    if (id.isNull() || id.getType() != KvLmEntityId::kEntity)
        return;
    // The entity is opened anew each time the dialog is shown, whereas a row's value is read once,
    // when its control is built. The two can differ if the entity changed in between. The pointer
    // stays in scope until the dialog has closed.
    KvLmEntityPtr entity = id.openObject(0);
    if (!entity)
        return; // erased meanwhile
    auto* layout = new QVBoxLayout();
    auto* tree = new QTreeWidget();
    // This has to run before the resize mode is set, because that call needs column 1 to exist.
    setupEntityDialogTree(tree);
    if (sizeValueColumn)
        tree->header()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    layout->addWidget(tree);
    // The tree is already in the layout, so the Cancel button that this call appends ends up below
    // it. From here on the unique_ptr deletes the dialog on every way out, including an exception
    // thrown by a cell.
    std::unique_ptr<QDialog> dialog(W::createCancelScrollDialog(control, title, 260, 180, layout));
    for (const Kind& k : kinds) {
        auto* item = new QTreeWidgetItem();
        item->setText(0, QString::fromLatin1(k.label));
        // The item must be in the tree before it is expanded or given a widget, since Qt ignores
        // both for an item that belongs to no view.
        tree->addTopLevelItem(item);
        item->setExpanded(true);
        // The tree takes ownership of the widget, whatever parent it was made with. A null result
        // means there is nothing left to place, as when the cell has already put its widget into
        // the row.
        if (QWidget* w = cell(*entity, k, tree, item))
            tree->setItemWidget(item, 1, w);
    }
    // The dialog must be finished with when this call returns, because leaving the function
    // deletes it together with the tree and its cells.
    KvLmUIPrompts::dialog(*dialog);
}

/// The per-kind dialog of a plain entity: one row per kind with the widget `cell` makes for it.
/// Nothing for any other id. Reads only; the dialog is deleted when it closes; a failure is
/// reported over the control.
void runKindDialog(KvLmUINonCOMPropertyControl* control, const QString& title,
                   const std::vector<Kind>& kinds,
                   const std::function<QWidget*(const KvLmEntity&, const Kind&, QTreeWidget*,
                                                QTreeWidgetItem*)>& cell,
                   bool sizeValueColumn = false) {
    // The dialogs are opened from button slots, and an exception must not escape through Qt's
    // event handling. The lambda can capture by reference because guard runs it before returning.
    KvLmUIPropertyEditorErrors::guard(
        [&] { runKindRows(control, title, kinds, cell, sizeValueColumn); }, control);
}

} // namespace

// Only the kDefault type is recognised by its type. Any other definition is judged by its layer
// id: a null id gives an empty text, otherwise the layer is opened for its name.
QString layerDefText(KvLmLayerDef layer) {
    if (layer.getType() == KvLmLayerDef::kDefault)
        return QStringLiteral("Default");
    const KvLmLayerId id = layer.getLayer();
    if (id.isNull())
        return QString();
    return toQString(id.openObject(0).checked()->getName());
}

KvLmUIColorComboBox* createEntityColorCell(QWidget* control, QTreeWidget* tree,
                                           QTreeWidgetItem* item, const KvLmColorDef& color,
                                           bool readOnly) {
    // The box's own form of the definition, so inherited and index colours show as they are.
    auto* box = new KvLmUIColorComboBox(KvLmGsDeviceId(), color, false, control);
    box->setObjectName(QStringLiteral("TreeQComboBox"));
    box->setReadOnly(true);
    // The item must already be in the tree. This call places the box and makes the tree its owner
    // in place of `control`, so a caller must not place or delete the returned box itself.
    tree->setItemWidget(item, 1, box);
    box->setReadOnly(readOnly);
    return box;
}

// ---- layer -------------------------------------------------------------------------------------

KvLmUIPropertyLayerControl::KvLmUIPropertyLayerControl(const KvLmEntityId& entity,
                                                       KvLmUINonCOMPropertyControl* parentControl)
    : KvLmUINonCOMPropertyControl(entity, KvString(u"Layer"), QStringLiteral("KvLmLayerId"),
                                  parentControl) {
    KvString name;
    // Unlike layerDefText, the row does not look at the definition's type. What it shows depends
    // on the layer id alone, and a null id leaves the field empty.
    const KvLmLayerId layer = allPartsValue(entity, &KvLmAttributed::getLayer).getLayer();
    if (!layer.isNull())
        name = layer.openObject(0).checked()->getName();
    QLineEdit* edit = W::createTreeLineEdit(this, QString(), nullptr);
    if (!layer.isNull())
        edit->setText(toQString(name));
    // The field keeps its natural width and the button gets 20. The last width, 0, belongs to the
    // absent third widget and has no effect.
    setRowLayout(
        W::layoutControlRow(this, edit, dotsButton(this, SLOT(showEntityLayer())), nullptr, 20, 0));
}

void KvLmUIPropertyLayerControl::showEntityLayer() {
    runKindDialog(
        this, QStringLiteral("Entity layers"), kSixKinds,
        [&](const KvLmEntity& e, const Kind& k, QTreeWidget*, QTreeWidgetItem*) {
            return readOnlyValueEdit(this, layerDefText(e.getLayer(k.value)));
        });
}

// ---- lineweight --------------------------------------------------------------------------------

KvLmUIPropertyLineWeightControl::KvLmUIPropertyLineWeightControl(
    const KvLmLineWeightDef& lineWeight, KvLmUINonCOMPropertyControl* parentControl)
    : KvLmUINonCOMPropertyControl(KvLmEntityId(), KvString(u"Lineweight"),
                                  QStringLiteral("KvLmLineWeightDef"), parentControl) {
    // The cast selects the signed overload of `decimal`, so a negative value keeps its sign: -3
    // shows as "-3". This form has no entity to list by kind and therefore gets no button.
    installRowLayout(readOnlyValueEdit(this, decimal(qlonglong(lineWeight.getValue()))));
}

KvLmUIPropertyLineWeightControl::KvLmUIPropertyLineWeightControl(
    const KvLmEntityId& entity, KvLmUINonCOMPropertyControl* parentControl)
    : KvLmUINonCOMPropertyControl(entity, KvString(u"Lineweight"),
                                  QStringLiteral("KvLmLineWeightDef"), parentControl) {
    const KvLmLineWeightDef def = allPartsValue(entity, &KvLmAttributed::getLineWeight);
    setRowLayout(
        W::layoutControlRow(this, readOnlyValueEdit(this, decimal(qlonglong(def.getValue()))),
                            dotsButton(this, SLOT(showEntityLineweights())), nullptr, 20, 0));
}

void KvLmUIPropertyLineWeightControl::showEntityLineweights() {
    runKindDialog(
        this, QStringLiteral("Entity lineweight"), kLineKinds,
        [&](const KvLmEntity& e, const Kind& k, QTreeWidget*, QTreeWidgetItem*) {
            return readOnlyValueEdit(this, decimal(qlonglong(e.getLineWeight(k.value).getValue())));
        });
}

// ---- linetype scale ----------------------------------------------------------------------------

KvLmUIPropertyLinetypeScaleControl::KvLmUIPropertyLinetypeScaleControl(
    const KvLmEntityId& entity, KvLmUINonCOMPropertyControl* parentControl)
    : KvLmUINonCOMPropertyControl(entity, KvString(u"Linetype scale"), QStringLiteral("double"),
                                  parentControl) {
    // The id is opened directly as an entity here, not through allPartsValue, so the caller must
    // pass the id of a plain entity.
    const double scale = entity.openObject(0).checked()->getLinetypeScale(KvLm::kAll);
    setRowLayout(
        W::layoutControlRow(this, W::createTreeLineEdit(this, W::numberText(scale), nullptr),
                            dotsButton(this, SLOT(showEntityLinetypeScale())), nullptr, 20, 0));
}

void KvLmUIPropertyLinetypeScaleControl::showEntityLinetypeScale() {
    runKindDialog(
        this, QStringLiteral("Entity linetype scale"), kLineKinds,
        [&](const KvLmEntity& e, const Kind& k, QTreeWidget*, QTreeWidgetItem*) {
            return readOnlyValueEdit(this, W::numberText(e.getLinetypeScale(k.value)));
        });
}

// ---- visibility --------------------------------------------------------------------------------

namespace {
// Types 1 and 2 both count as checked and any other type as unchecked, so the box does not tell 1
// and 2 apart. The rows and the dialog share this test and so agree on the same definition.
bool visibleType(const KvLmVisibilityDef& def) {
    return def.getType() == 2 || def.getType() == 1;
}
} // namespace

KvLmUIPropertyVisibilityControl::KvLmUIPropertyVisibilityControl(
    const KvLmVisibilityDef& visibility, KvLmUINonCOMPropertyControl* parentControl)
    : KvLmUINonCOMPropertyControl(KvLmEntityId(), KvString(u"Visibility"),
                                  QStringLiteral("KvLmVisibilityDef"), parentControl) {
    QCheckBox* box = createStateCheckBox(visibleType(visibility), true);
    // createStateCheckBox returns a box without a parent, so the control adopts it before it goes
    // into the row.
    box->setParent(this);
    installRowLayout(box);
}

KvLmUIPropertyVisibilityControl::KvLmUIPropertyVisibilityControl(
    const KvLmEntityId& entity, KvLmUINonCOMPropertyControl* parentControl)
    : KvLmUINonCOMPropertyControl(entity, KvString(u"Visibility"),
                                  QStringLiteral("KvLmVisibilityDef"), parentControl) {
    const KvLmVisibilityDef def = allPartsValue(entity, &KvLmAttributed::getVisibility);
    QCheckBox* box = createStateCheckBox(visibleType(def), true);
    box->setParent(this);
    setRowLayout(W::layoutControlRow(this, box, dotsButton(this, SLOT(showEntityVisibility())),
                                     nullptr, 20, 0));
}

void KvLmUIPropertyVisibilityControl::showEntityVisibility() {
    runKindDialog(
        this, QStringLiteral("Entity visibilities"), kSixKinds,
        [&](const KvLmEntity& e, const Kind& k, QTreeWidget*, QTreeWidgetItem*) {
            // This box has no parent when it is returned; runKindRows hands it to the tree, which
            // then owns it.
            return createStateCheckBox(visibleType(e.getVisibility(k.value)), true);
        },
        true);
}

// ---- colour and transparency of an entity ------------------------------------------------------

void KvLmUINonCOMPropertyCmEntityColorControl::showEntityColors() {
    runKindDialog(
        this, QStringLiteral("Entity color"), kSixKinds,
        [&](const KvLmEntity& e, const Kind& k, QTreeWidget* tree,
            QTreeWidgetItem* item) -> QWidget* {
            createEntityColorCell(this, tree, item, e.getColor(k.value), k.value != KvLm::kAll);
            // createEntityColorCell has already put the box into the row, so null tells
            // runKindRows not to place anything.
            return nullptr;
        });
}

// The id decides what is built. A null id shows the number of `value` without a button, and a
// plain entity shows its own number with one. For any other id no widget is made and alphaEdit()
// stays null. No case here creates a method box or an apply button, so code using editor() or
// applyButton() must expect null.
KvLmUINonCOMPropertyKvCmTransparencyControl::KvLmUINonCOMPropertyKvCmTransparencyControl(
    const KvLmEntityId& entity, const KvLmTransparencyDef& value, const KvString& displayName,
    const QString& typeText, KvLmUINonCOMPropertyControl* parentControl)
    : KvLmUINonCOMPropertyControl(entity, displayName, typeText, parentControl) {
    if (entity.isNull()) {
        m_alphaEdit = W::createTreeLineEdit(this, W::numberText(value.getValue()), nullptr);
        installRowLayout(m_alphaEdit);
        return;
    }
    if (entity.getType() != KvLmEntityId::kEntity)
        return;
    // For a plain entity the `value` argument is not used; the row shows what the entity itself
    // reports for all its parts.
    const KvLmTransparencyDef own = entity.openObject(0).checked()->getTransparency(KvLm::kAll);
    m_alphaEdit = W::createTreeLineEdit(this, W::numberText(own.getValue()), nullptr);
    setRowLayout(W::layoutControlRow(
        this, m_alphaEdit, dotsButton(this, SLOT(showEntityTransparency())), nullptr, 20, 0));
}

void KvLmUINonCOMPropertyKvCmTransparencyControl::showEntityTransparency() {
    runKindDialog(
        this, QStringLiteral("Entity transparency"), kTransparencyKinds,
        [&](const KvLmEntity& e, const Kind& k, QTreeWidget*, QTreeWidgetItem*) {
            return readOnlyValueEdit(this, W::numberText(e.getTransparency(k.value).getValue()));
        });
}
