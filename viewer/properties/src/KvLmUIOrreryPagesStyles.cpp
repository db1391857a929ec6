// Pages of the scene-object panel: layers, linetypes, text styles, backgrounds, raster images
// and materials.
#include <ViewerProperties/KvLmUIOrreryObjectProperties.h>

#include <ViewerShellBase/KvLmUITextRows.h>

#include "KvLmUIPageEdits.h"

#include <ViewerProperties/KvLmUIPropertyFactory.h>
#include <ViewerProperties/KvLmUIPropertyRows.h>
#include <ViewerProperties/KvLmUIRasterDecode.h>

#include <ViewerBrowsers/KvLmUIColorComboBox.h>
#include <ViewerShellBase/KvLmUIHelpers.h>
#include <ViewerShellBase/KvLmUIPrompts.h>

#include <LM_Orrery/KvLmError.h>
#include <LM_Orrery/LM_Orrery.h>

#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <cmath>

namespace F = KvLmUIPropertyFactory;
using KvLmUIPageEdits::appliedNumber;
using KvLmUIPageEdits::differs;
using KvLmUIPageEdits::fixedRow;
using KvLmUIPropertyRows::numberText;

namespace {

using Panel = KvLmUIOrreryObjectProperties;

// Shared by the pages below for a row with a check box. It returns the box so the caller can
// connect its slot afterwards, once the box already holds its starting value; filling a page
// therefore does not run the edit slots. `readOnly` defaults to false, and the raster image page
// passes true for facts such as "Loaded:".
QCheckBox* checkRow(Panel* p, QTreeWidget* tree, QTreeWidgetItem* parent, const QString& caption,
                    bool value, bool readOnly = false) {
    return F::addCheckBoxRow(p, tree, parent, caption, value, readOnly, false);
}

// Names pass through this one conversion both when they are shown and when they are looked up
// again. layerMaterial and linetypeElTxtStyle compare the text picked in a combo box with
// styleText of each stored name, so a change made on one side only would stop those matches.
QString styleText(const KvString& s) {
    return toQString(s);
}

} // namespace

// ---- layer -------------------------------------------------------------------------------------

void KvLmUIOrreryObjectProperties::fillLayerProperties(QTreeWidget* tree, QTreeWidgetItem* parent) {
    // When the layer can't be opened the page stays without rows. The pointer from this open is
    // used for reading only; each edit slot opens the layer again through m_layerId, so that field
    // has to go on naming the layer whose rows are on screen.
    KvLmLayerPtr layer = openAnnounced(m_layerId);
    if (!layer)
        return;
    fixedRow(this, tree, parent, tr("Name:"), styleText(layer->getName()));
    fixedRow(this, tree, parent, tr("Decription:"), styleText(layer->getDescription()));
    // The combo box gets its colour inside colorRow and is connected only afterwards, so showing
    // the present colour does not count as an edit. QOverload names the signal's exact signature,
    // which has to match the KvLmColorDef parameter of layerColor.
    KvLmUIColorComboBox* color =
        KvLmUIPageEdits::colorRow(this, tree, parent, tr("Color"), layer->getColor(), true);
    connect(color, QOverload<KvLmColorDef>::of(&KvLmUIColorComboBox::colorChanged), this,
            &KvLmUIOrreryObjectProperties::layerColor);
    // The linetype is stored on the layer as an id, so its name takes a second open. A null id, or
    // one that fails to open, leaves ltName empty and the row is still added with blank text.
    const KvLmLinetypeDef lt = layer->getLinetype();
    QString ltName;
    if (!lt.getLinetype().isNull())
        if (KvLmLinetypePtr l = lt.getLinetype().openObject(0))
            ltName = QString::fromUtf8(styleText(l->getName()).toUtf8()); // the 8-bit form is UTF-8
    QTreeWidgetItem* ltItem =
        F::createTreeItem(this, tree, parent, tr("Linetype:"), lt.getLinetype().isNull(), true);
    KvLmUIPropertyRows::setRowWidget(tree, ltItem, 1,
                                     F::createLineEdit(this, ltName, true, nullptr));
    const KvLmLineWeightDef lw = layer->getLineWeight();
    // addLineEditRow hands back a plain QObject, which has no typed clicked signal to point at, so
    // the connection uses the SIGNAL and SLOT strings. Qt resolves those at run time: a misspelt
    // slot name still compiles and only gives a warning when the page is filled. A null return
    // means there is nothing to connect.
    if (QObject* b =
            F::addLineEditRow(this, tree, parent, tr("Lineweight:"), QString::number(lw.getValue()),
                              false, lw.getType() == 0, false))
        connect(b, SIGNAL(clicked()), this, SLOT(layerLineWeight()));
    // The trailing underscore keeps this local from hiding QObject's tr(), which the next
    // statement calls for its caption. Named plain `tr`, it would make that call fail to compile.
    const KvLmTransparencyDef tr_ = layer->getTransparency();
    if (QObject* b =
            F::addLineEditRow(this, tree, parent, tr("Transparency:"), numberText(tr_.getValue()),
                              false, tr_.getType() == 0, false))
        connect(b, SIGNAL(clicked()), this, SLOT(layerTransparency()));
    // stateChanged delivers the check state as an int, not a bool, which is why the slots compare
    // it with Qt::Checked.
    QCheckBox* visible = checkRow(this, tree, parent, tr("Visible:"), layer->isVisible());
    connect(visible, &QCheckBox::stateChanged, this,
            &KvLmUIOrreryObjectProperties::layerVisibility);
    const KvLmMaterialDef mat = layer->getMaterial();
    // Stays null when the material definition has an unlisted type, or has type 1 with a null id.
    // In those cases the layer shows no material row, and the test before the connect at the end
    // of the method depends on this null.
    QComboBox* matCombo = nullptr;
    // The type decides what the combo box shows first: 0 shows index 0 with no name, 1 the name of
    // a particular material, 2 the word for an inherited one. The item lists passed here are empty
    // in all three cases.
    switch (mat.getType()) {
    case 0:
        matCombo = F::addIndexComboBoxRow(this, tree, parent, tr("Material:"), QStringList(), 0,
                                          false, true, 1);
        break;
    case 1:
        // This overwrites the panel's m_materialId, the same field the material page and its slots
        // work on. Filling a layer page with a material of its own therefore changes which
        // material that field names.
        m_materialId = mat.getMaterial();
        if (!m_materialId.isNull()) {
            QString name;
            if (KvLmMaterialPtr m = m_materialId.openObject(0))
                name = styleText(m->getName());
            matCombo = F::addComboBoxRow(this, tree, parent, tr("Material:"), QStringList(), name,
                                         false, false, 1);
        }
        break;
    case 2:
        matCombo = F::addComboBoxRow(this, tree, parent, tr("Material:"), QStringList(),
                                     F::inheritedName(mat.getInheritedMaterial()), false, false, 1);
        break;
    default:
        break;
    }
    QCheckBox* byBlock = checkRow(this, tree, parent, tr("By Block:"), layer->getByBlock());
    connect(byBlock, &QCheckBox::stateChanged, this, &KvLmUIOrreryObjectProperties::layerIsByBlock);
    // textActivated fires only when the user picks an entry, not when code changes the current
    // one, so updating the combo box from code can't start a write.
    if (matCombo)
        connect(matCombo, &QComboBox::textActivated, this,
                &KvLmUIOrreryObjectProperties::layerMaterial);
}

// Declares a pointer called `name` in the scope where it is used and leaves that scope's function
// when the id is null or the open fails. Inside a guarded lambda the `return` ends only the
// lambda. It expands to several statements, so it can't stand as the body of an `if` without
// braces, and the enclosing function must return void.
#define KV_OPEN_FOR_WRITE(Id, Ptr, name)                                                           \
    if ((Id).isNull())                                                                             \
        return;                                                                                    \
    Ptr name = (Id).openObject(1);                                                                 \
    if (!name)                                                                                     \
        return;

using KvLmUIPageEdits::editObject;
using KvLmUIPageEdits::Written;

// The getter and setter are handed over as member pointers, so this slot holds no comparison of
// its own. The two must belong to the same property, or the new colour would be measured against a
// different one.
void KvLmUIOrreryObjectProperties::layerColor(KvLmColorDef color) {
    KvLmUIPageEdits::writeChanged(*this, m_layerId, color, &KvLmLayer::getColor,
                                  &KvLmLayer::setColor);
}

// The lambda answers with the setter's result when it wrote, and with std::nullopt when there was
// nothing to write. sender() is the object whose clicked() signal the page connected, and it is
// how the typed text is reached.
void KvLmUIOrreryObjectProperties::layerLineWeight() {
    editObject(
        *this, m_layerId,
        [&](KvLmLayer* layer) -> Written {
            const uint8_t cur = layer->getLineWeight().getValue();
            const std::optional<int> v = F::lineEditIntValue(sender());
            // The range has to be checked before the cast to uint8_t further down, because that
            // cast wraps: 300 would be stored as 44 and -1 as 255. Text that is no integer takes
            // the same path, which puts the present value back in the field.
            if (!v || *v < 0 || *v > 255) { // lineweights are 0 to 255
                // `cur` is a uint8_t, and QString::number receives it promoted to an integer, so a
                // value of 25 is restored as the digits "25".
                F::restoreText(sender(), 0, QString::number(cur));
                return std::nullopt;
            }
            // An unchanged value ends the edit before the setter, so applying the same number
            // twice writes the layer once.
            if (*v == cur)
                return std::nullopt;
            return layer->setLineWeight(KvLmLineWeightDef(uint8_t(*v)));
        });
}

void KvLmUIOrreryObjectProperties::layerTransparency() {
    editObject(
        *this, m_layerId,
        [&](KvLmLayer* layer) -> Written {
            const double cur = layer->getTransparency().getValue();
            // The 0 picks the first edit field of the row, and the present value goes along with
            // it. An empty result means no usable number, and the edit ends without a write.
            const std::optional<double> v = appliedNumber(sender(), 0, cur);
            if (!v || !differs(*v, cur))
                return std::nullopt;
            return layer->setTransparency(KvLmTransparencyDef(*v));
        });
}

// Only Qt::Checked counts as visible, so a partially checked state would be stored as hidden.
// There is no comparison with the old value here, since stateChanged already fires only when the
// state changes.
void KvLmUIOrreryObjectProperties::layerVisibility(int state) {
    editObject(
        *this, m_layerId,
        [&](KvLmLayer* layer) -> Written { return layer->setVisible(state == Qt::Checked); });
}

void KvLmUIOrreryObjectProperties::layerIsByBlock(int state) {
    editObject(
        *this, m_layerId,
        [&](KvLmLayer* layer) -> Written { return layer->setByBlock(state == Qt::Checked); });
}

// Turns the text picked in the combo box back into a material definition. The order matters: empty
// text and the two inherited words are tested before the database is searched, so a material
// actually named "ByLayer" can't be chosen through this slot.
void KvLmUIOrreryObjectProperties::layerMaterial(const QString& text) {
    editObject(
        *this, m_layerId,
        [&](KvLmLayer* layer) -> Written {
            int32_t result = KvLmResult::kOk;
            // Empty text stores a default-constructed definition. "ByBlock" becomes inherited(1)
            // and "ByLayer" inherited(0). Both words are compared as fixed, untranslated text, and
            // the comparison is case-sensitive.
            if (text.isEmpty()) {
                result = layer->setMaterial(KvLmMaterialDef());
            } else if (text == QLatin1String("ByBlock")) {
                result = layer->setMaterial(KvLmMaterialDef::inherited(1));
            } else if (text == QLatin1String("ByLayer")) {
                result = layer->setMaterial(KvLmMaterialDef::inherited(0));
            } else if (KvLmDatabasePtr db = m_databaseId.openObject(0)) {
                // A walk over the database's materials until the first name that matches. Entries
                // that don't open are passed over. With two materials of the same name, the one
                // the iterator reaches first is used.
                for (KvLmMaterialIterator it = db->getMaterialsIterator(); !it.done(); it.step()) {
                    KvLmMaterialPtr m = it.current().openObject(0);
                    if (m && styleText(m->getName()) == text) {
                        // The definition is built from the iterator's id, not from the opened
                        // pointer, so the layer refers to the material by id.
                        result = layer->setMaterial(KvLmMaterialDef(it.current()));
                        break;
                    }
                }
            }
            return result;
        });
}

// ---- linetype ----------------------------------------------------------------------------------

void KvLmUIOrreryObjectProperties::fillLinetypeProperties(QTreeWidget* tree,
                                                          QTreeWidgetItem* parent) {
    // The page reads through this pointer, while the slots for the linetype and its elements open
    // m_linetypeId again on every edit.
    KvLmLinetypePtr lt = openAnnounced(m_linetypeId);
    if (!lt)
        return;
    fixedRow(this, tree, parent, tr("Name:"), styleText(lt->getName()));
    fixedRow(this, tree, parent, tr("Decription:"), styleText(lt->getDescription()));
    // The box is made first and placed in the row after that, which is the long form of what
    // checkRow does in one call. The connection still comes last, after the starting value is set.
    QCheckBox* fit = F::createCheckBox(this, lt->getScaledToFit(), false);
    KvLmUIPropertyRows::setRowWidget(
        tree, F::createTreeItem(this, tree, parent, tr("Scaled to fit:"), false, true), 1, fit);
    connect(fit, &QCheckBox::stateChanged, this,
            &KvLmUIOrreryObjectProperties::linetypeScaledToFit);
    QTreeWidgetItem* elements = F::createTreeItem(this, tree, parent, tr("Elements"), false, true);
    // The elements arrive as a vector held by this method. The rows built from it show values as
    // they were at this moment, and they are tied to the linetype only by their position in the
    // list.
    const std::vector<KvLmLinetypeElement> list = lt->getElements();
    // Numbering starts at zero, so three elements appear as Element_0, Element_1 and Element_2.
    // The same number goes to fillLinetypeElementProperties as the index that later finds the
    // element again for an edit.
    for (size_t i = 0; i < list.size(); ++i) {
        QTreeWidgetItem* item = F::createTreeItem(this, tree, elements,
                                                  QStringLiteral("Element_%1").arg(i), false, true);
        fillLinetypeElementProperties(tree, item, list[i], int(i));
    }
}

// Adds the rows of one element. All elements share the same slots, so every editable widget made
// here carries the element's position in a dynamic property called "index"; without it editElement
// can't tell which element is meant and refuses the edit.
void KvLmUIOrreryObjectProperties::fillLinetypeElementProperties(QTreeWidget* tree,
                                                                 QTreeWidgetItem* item,
                                                                 const KvLmLinetypeElement& el,
                                                                 int index) {
    if (m_linetypeId.isNull())
        return;
    // Stored as qulonglong because editElement reads it back with toULongLong.
    const QVariant idx = QVariant::fromValue<qulonglong>(qulonglong(index));
    fixedRow(this, tree, item, tr("Type:"), F::listText(F::elementTypes(), el.getType()));
    // Adds a row, tags the object that emits clicked() and connects it. The tag has to be on that
    // object and not on the row, since the slot sees only its sender().
    auto apply = [&](const QString& caption, const QString& text, const char* slot) {
        if (QObject* b = F::addLineEditRow(this, tree, item, caption, text, false, false, false)) {
            b->setProperty("index", idx);
            connect(b, SIGNAL(clicked()), this, slot);
        }
    };
    const int32_t type = el.getType();
    // Dashes and spaces have just a length to edit, so their rows end here.
    if (type == KvLmLinetypeElementType::kDash || type == KvLmLinetypeElementType::kSpace) {
        apply(tr("Size:"), numberText(el.m_size), SLOT(linetypeElSize()));
        return;
    }
    // A type that is none of the four known ones keeps its "Type:" row and gets no editable rows.
    if (type != KvLmLinetypeElementType::kShape && type != KvLmLinetypeElementType::kText)
        return;
    // A shape's number is only shown, while a text element's string can be edited. linetypeElText
    // checks for the text type again before it writes.
    if (type == KvLmLinetypeElementType::kShape)
        fixedRow(this, tree, item, tr("Source number:"), QString::number(el.m_shapeNumber));
    else
        apply(tr("Text:"), styleText(el.m_text), SLOT(linetypeElText()));
    apply(tr("Size:"), numberText(el.m_size), SLOT(linetypeElSize()));
    // The row is made for a 3D point, so the 2D offset is padded with a zero z. linetypeElOffset
    // reads back only fields 0 and 1, the x and the y.
    if (QObject* b =
            F::addPoint3dRow(this, tree, item, tr("Offset:"),
                             KvGePoint3d(el.m_offset.x, el.m_offset.y, 0.0), true, false, true)) {
        b->setProperty("index", idx);
        connect(b, SIGNAL(clicked()), this, SLOT(linetypeElOffset()));
    }
    apply(tr("Rotation:"), numberText(el.m_rotation), SLOT(linetypeElRotation()));
    apply(tr("Scale:"), numberText(el.m_scale), SLOT(linetypeElScale()));
    // The element keeps its text style as a serial number, turned into an id here and stored in
    // the panel's m_textStyleId. The next shape or text element overwrites it, so the field does
    // not say which style a particular element has; for that, compare the element's own
    // m_styleSerial, as linetypeElTxtStyle does.
    m_textStyleId = KvLmTextStyleId::fromSerial(el.m_styleSerial);
    QComboBox* style = nullptr;
    KvLmTextStylePtr ts = m_textStyleId.isNull() ? KvLmTextStylePtr() : m_textStyleId.openObject(0);
    // With an opened style the combo box starts on its name. With a null id or a failed open it is
    // made by index, starting at 0 and without a name.
    if (ts)
        style = F::createComboBox(this, QStringList(), styleText(ts->getName()), false, 3);
    else
        style = F::createIndexComboBox(this, QStringList(), 0, false, 3);
    style->setProperty("index", idx);
    KvLmUIPropertyRows::setRowWidget(
        tree, F::createTreeItem(this, tree, item, tr("TextStyle:"), false, true), 1, style);
    connect(style, &QComboBox::textActivated, this,
            &KvLmUIOrreryObjectProperties::linetypeElTxtStyle);
    QCheckBox* ucs = checkRow(this, tree, item, tr("UCS oriented:"), el.m_ucsOriented);
    ucs->setProperty("index", idx);
    connect(ucs, &QCheckBox::stateChanged, this,
            &KvLmUIOrreryObjectProperties::linetypeElUCSOrient);
    QCheckBox* up = checkRow(this, tree, item, tr("Upright:"), el.m_upright);
    up->setProperty("index", idx);
    connect(up, &QCheckBox::stateChanged, this, &KvLmUIOrreryObjectProperties::linetypeElUpRight);
}

namespace {
// Runs an edit of one element of the panel's linetype: `edit` returns true when it changed
// the element, which is then written back with the whole array.
template <class Edit>
bool editElement(Panel& panel, const KvLmLinetypeId& id, const QObject* sender, Edit edit) {
    // Works only when called directly from a slot with that slot's sender(), which is null if the
    // slot was called as an ordinary function. A false result covers everything that ends without
    // an accepted write, including a value that did not change.
    if (id.isNull() || !sender)
        return false;
    KvLmLinetypePtr lt = id.openObject(1);
    if (!lt)
        return false;
    // A widget without the "index" property yields an invalid QVariant, which converts to 0 with
    // `ok` false. Without looking at `ok`, such a widget would quietly edit the first element.
    bool ok = false;
    const qulonglong index = sender->property("index").toULongLong(&ok);
    // The linetype is changed through its whole list: the elements are taken as a vector, one
    // entry is altered in it, and setElements writes them all. Changing the entry alone has no
    // effect on the linetype.
    std::vector<KvLmLinetypeElement> list = lt->getElements();
    // The index was recorded when the rows were built, and the list may have become shorter since.
    // With two elements left, an index of 2 is turned away here and not used past the end of the
    // vector.
    if (!ok || index >= list.size())
        return false;
    // `edit` gets a reference into the local vector. When it answers false the vector is dropped,
    // so a callback may stop halfway without leaving a trace in the linetype.
    if (!edit(list[index]))
        return false;
    return KvLmUIPageEdits::accepted(panel, lt->setElements(list));
}
// The types that have an offset, rotation, scale, text style and the two flags. The slots for
// those values ask this first, which mirrors the rows that fillLinetypeElementProperties offers.
bool shapeOrText(const KvLmLinetypeElement& el) {
    return el.getType() == KvLmLinetypeElementType::kShape ||
           el.getType() == KvLmLinetypeElementType::kText;
}
} // namespace

// Belongs to the linetype as a whole, so it goes through editObject and needs no element index,
// unlike the slots that follow.
void KvLmUIOrreryObjectProperties::linetypeScaledToFit(int state) {
    editObject(
        *this, m_linetypeId,
        [&](KvLmLinetype* lt) -> Written { return lt->setScaledToFit(state == Qt::Checked); });
}

// The one element edit open to all four types, because dashes and spaces have a size too. The
// sender is fetched once, before editElement, and serves both to find the element and to read the
// typed number.
void KvLmUIOrreryObjectProperties::linetypeElSize() {
    guarded([&] {
        QObject* b = sender();
        editElement(
            *this, m_linetypeId, b,
            [&](KvLmLinetypeElement& el) {
                const int32_t t = el.getType();
                if (t != KvLmLinetypeElementType::kDash && t != KvLmLinetypeElementType::kSpace &&
                    !shapeOrText(el))
                    return false;
                // The typed number is weighed against the size in the freshly read list, not
                // against the value the row showed when the page was filled.
                const std::optional<double> v = appliedNumber(b, 0, el.m_size);
                if (!v || !differs(el.m_size, *v))
                    return false;
                el.setSize(*v);
                return true;
            });
        // Sits outside the result of editElement, so the view is asked to repaint even when the
        // size was not changed.
        emit updateViewer();
    });
}

void KvLmUIOrreryObjectProperties::linetypeElOffset() {
    guarded([&] {
        QObject* b = sender();
        editElement(
            *this, m_linetypeId, b,
            [&](KvLmLinetypeElement& el) {
                if (!shapeOrText(el))
                    return false;
                // The second argument picks the field within the row: 0 for x and 1 for y. Both
                // must give a number, or neither is stored, so an offset is never half updated.
                const std::optional<double> x = appliedNumber(b, 0, el.m_offset.x);
                const std::optional<double> y = appliedNumber(b, 1, el.m_offset.y);
                if (!x || !y)
                    return false;
                const KvGeVector2d next(*x, *y);
                // The two components are compared together as one vector. Going from (0, 1) to (0,
                // 2) leaves x alone and is still a change, so it is written; applying (0, 1) again
                // is not.
                if (!(el.m_offset != next))
                    return false;
                el.m_offset = next;
                return true;
            });
        emit updateViewer();
    });
}

// Generates a slot for one numeric field of a shape or text element. `field` is pasted in as the
// member's name, so the same name serves for reading, comparing and assigning. The order is type
// check, number, comparison, and only then the assignment, so each early exit leaves the element
// as it was.
#define KV_ELEMENT_NUMBER_SLOT(Slot, field)                                                        \
    void KvLmUIOrreryObjectProperties::Slot() {                                                    \
        guarded([&] {                                                                              \
            QObject* b = sender();                                                                 \
            editElement(*this, m_linetypeId, b, [&](KvLmLinetypeElement& el) {                     \
                if (!shapeOrText(el))                                                              \
                    return false;                                                                  \
                const std::optional<double> v = appliedNumber(b, 0, el.field);                     \
                if (!v || !differs(el.field, *v))                                                  \
                    return false;                                                                  \
                el.field = *v;                                                                     \
                return true;                                                                       \
            });                                                                                    \
            emit updateViewer();                                                                   \
        });                                                                                        \
    }
// For linetypeElScale, for example, a stored m_scale of 1 and a typed 2.5 change the entry and
// write the whole list back, while a dash is refused before the typed text is even read.
KV_ELEMENT_NUMBER_SLOT(linetypeElRotation, m_rotation)
KV_ELEMENT_NUMBER_SLOT(linetypeElScale, m_scale)
#undef KV_ELEMENT_NUMBER_SLOT

void KvLmUIOrreryObjectProperties::linetypeElText() {
    // Unlike the numeric element slots, this one keeps the result of editElement and repaints only
    // after an accepted write.
    guarded([&] {
        QObject* b = sender();
        const bool written = editElement(
            *this, m_linetypeId, b,
            [&](KvLmLinetypeElement& el) {
                if (el.getType() != KvLmLinetypeElementType::kText)
                    return false;
                const QString text = F::lineEditText(b, 0);
                // The stored string is converted for the comparison, so the check is made on the
                // text as the user sees it, and unchanged text causes no write.
                if (styleText(el.m_text) == text)
                    return false;
                el.m_text = toKvString(text);
                return true;
            });
        if (written)
            emit updateViewer();
    });
}

// There are three outcomes. Empty text leaves `found` as a null id, which takes the style off the
// element; a known name sets that style; an unknown name changes nothing.
void KvLmUIOrreryObjectProperties::linetypeElTxtStyle(const QString& text) {
    guarded([&] {
        KvLmTextStyleId found;
        if (!text.isEmpty()) {
            if (KvLmDatabasePtr db = m_databaseId.openObject(0))
                for (KvLmTextStyleIterator it = db->getTextStylesIterator(); !it.done();
                     it.step()) {
                    // Styles that don't open are skipped, and the first one with exactly this name
                    // ends the search.
                    KvLmTextStylePtr s = it.current().openObject(0);
                    if (s && styleText(s->getName()) == text) {
                        found = it.current();
                        break;
                    }
                }
            // Reached only for text that is not empty, where a null `found` means that no style
            // has the name or that the database did not open. Without this exit the edit below
            // would treat an unknown name like empty text and clear the element's style.
            if (found.isNull()) {
                emit updateViewer();
                return;
            }
        }
        editElement(
            *this, m_linetypeId, sender(),
            [&](KvLmLinetypeElement& el) {
                // Picking the style the element already has is recognised by its serial, and the
                // list is then not written.
                if (!shapeOrText(el) || el.m_styleSerial == found.serial())
                    return false;
                el.m_styleSerial = found.serial();
                m_textStyleId = found;
                return true;
            });
        emit updateViewer();
    });
}

namespace {
// A shape's or text's flag set as its check box is, the array written back, the view repainted.
void writeElementFlag(Panel& panel, const KvLmLinetypeId& id, QObject* sender,
                      bool KvLmLinetypeElement::*flag, int state) {
    // The member pointer lets one function serve both flags. It is a free function, so guarded and
    // the updateViewer signal are reached through the panel passed in, and the sender has to come
    // from the slot, which is where sender() can be called.
    panel.guarded([&] {
        editElement(
            panel, id, sender,
            [&](KvLmLinetypeElement& el) {
                if (!shapeOrText(el))
                    return false;
                // The comparison binds tighter than the assignment, so the flag receives true or
                // false and not the state number.
                el.*flag = state == Qt::Checked;
                return true;
            });
        emit panel.updateViewer();
    });
}
} // namespace

// sender() is evaluated here, inside the slot, and passed on because the helper needs the check
// box's "index" property.
void KvLmUIOrreryObjectProperties::linetypeElUCSOrient(int state) {
    writeElementFlag(*this, m_linetypeId, sender(), &KvLmLinetypeElement::m_ucsOriented, state);
}

void KvLmUIOrreryObjectProperties::linetypeElUpRight(int state) {
    writeElementFlag(*this, m_linetypeId, sender(), &KvLmLinetypeElement::m_upright, state);
}

// ---- text style --------------------------------------------------------------------------------

void KvLmUIOrreryObjectProperties::fillTextStyleProperties(QTreeWidget* tree,
                                                           QTreeWidgetItem* parent) {
    // The page and its slots share m_textStyleId, a field that filling a linetype page also sets.
    KvLmTextStylePtr ts = openAnnounced(m_textStyleId);
    if (!ts)
        return;
    fixedRow(this, tree, parent, tr("Filename:"), styleText(ts->getFontFileName()));
    fixedRow(this, tree, parent, tr("Big font filename:"), styleText(ts->getBigFontFileName()));
    // The mode is shown and sent back by its position in alignmentModes(), so the order of that
    // list has to agree with the mode numbers the text style uses. The connection takes the int
    // form of activated for the same reason, and that signal fires only on a choice by the user.
    QComboBox* align =
        F::addIndexComboBoxRow(this, tree, parent, tr("Alignment mode:"), F::alignmentModes(),
                               ts->getAlignmentMode(), false, false, 0);
    connect(align, QOverload<int>::of(&QComboBox::activated), this,
            &KvLmUIOrreryObjectProperties::txtStyleAlign);
    // The item to place the row under is a parameter because Bold and Italic belong below the Font
    // item, while the other flags sit directly on the page.
    auto check = [&](QTreeWidgetItem* under, const QString& caption, bool value,
                     void (KvLmUIOrreryObjectProperties::*slot)(int)) {
        QCheckBox* box = checkRow(this, tree, under, caption, value);
        connect(box, &QCheckBox::stateChanged, this, slot);
    };
    // Rows of this kind always go directly on the page. The slot comes as a SLOT string, since the
    // row's button is known only as a QObject.
    auto apply = [&](const QString& caption, double value, const char* slot) {
        if (QObject* b = F::addLineEditRow(this, tree, parent, caption, numberText(value), false,
                                           false, false))
            connect(b, SIGNAL(clicked()), this, slot);
    };
    check(parent, tr("Backwards:"), ts->isBackwards(), &Panel::txtStyleBackwards);
    QTreeWidgetItem* font = F::createTreeItem(this, tree, parent, tr("Font"), false, true);
    // The font is one record, read here once for all the rows under Font. Typeface, charset and
    // pitch are shown as fixed text; only the two flags can be edited, through writeFontFlag.
    const KvLmTextFont f = ts->getFont();
    fixedRow(this, tree, font, tr("Typeface:"), styleText(f.m_typeface));
    check(font, tr("Bold:"), f.m_bold, &Panel::txtStyleFontBold);
    check(font, tr("Italic:"), f.m_italic, &Panel::txtStyleFontItalic);
    fixedRow(this, tree, font, tr("Charset:"), QString::number(f.m_charset));
    fixedRow(this, tree, font, tr("PitchAndFamily:"), QString::number(f.m_pitchAndFamily));
    apply(tr("Obliquing angle:"), ts->getObliquingAngle(), SLOT(txtStyleObAngle()));
    check(parent, tr("Shape status:"), ts->isShape(), &Panel::txtStyleShapeStatus);
    check(parent, tr("Upside down:"), ts->isUpsideDown(), &Panel::txtStyleUpsideDown);
    check(parent, tr("Vertical:"), ts->isVertical(), &Panel::txtStyleVertical);
    apply(tr("Text size:"), ts->getTextSize(), SLOT(txtStyleSize()));
    apply(tr("Width factor:"), ts->getWidthFactor(), SLOT(txtStyleWidthFact()));
    check(parent, tr("Underlined:"), ts->isUnderlined(), &Panel::txtStyleUnderlined);
    check(parent, tr("Overlined:"), ts->isOverlined(), &Panel::txtStyleOverlined);
    check(parent, tr("Striked:"), ts->isStriked(), &Panel::txtStyleStriked);
}

// The index must name an entry of the same list that filled the combo box. This also keeps out -1,
// which Qt uses for no selection.
void KvLmUIOrreryObjectProperties::txtStyleAlign(int index) {
    if (index < 0 || index >= F::alignmentModes().size())
        return;
    editObject(
        *this, m_textStyleId,
        [&](KvLmTextStyle* ts) -> Written { return ts->setAlignmentMode(index); });
}

// Generates a slot that stores a check box's state through the given setter. Regen goes to
// editObject unchanged as its last argument. The setter name is pasted after `ts->`, so it has to
// be a member that takes a bool and returns a result that fits Written.
#define KV_STYLE_FLAG_SLOT(Slot, Setter, Regen)                                                    \
    void KvLmUIOrreryObjectProperties::Slot(int state) {                                           \
        editObject(                                                                                \
            *this, m_textStyleId,                                                                  \
            [&](KvLmTextStyle* ts) -> Written { return ts->Setter(state == Qt::Checked); },        \
            Regen);                                                                                \
    }
// Underline, overline and strike-out pass true for Regen; the four flags before them pass false. A
// new flag has to be put in one group or the other.
KV_STYLE_FLAG_SLOT(txtStyleBackwards, setBackwards, false)
KV_STYLE_FLAG_SLOT(txtStyleShapeStatus, setShape, false)
KV_STYLE_FLAG_SLOT(txtStyleUpsideDown, setUpsideDown, false)
KV_STYLE_FLAG_SLOT(txtStyleVertical, setVertical, false)
KV_STYLE_FLAG_SLOT(txtStyleUnderlined, setUnderlined, true)
KV_STYLE_FLAG_SLOT(txtStyleOverlined, setOverlined, true)
KV_STYLE_FLAG_SLOT(txtStyleStriked, setStriked, true)
#undef KV_STYLE_FLAG_SLOT

namespace {
// A style flag of the text style's font set as the check box is.
void writeFontFlag(Panel& panel, const KvLmTextStyleId& id, bool KvLmTextFont::*flag, int state) {
    // setFont takes the complete font, so a flag is changed on the record that getFont delivers
    // and the record goes back as a whole. That way the typeface, the charset and the other flag
    // keep their values.
    KvLmUIPageEdits::editRecord(
        panel, id, &KvLmTextStyle::getFont, &KvLmTextStyle::setFont,
        [&](KvLmTextFont& f) {
            // Answers true without comparing, because the slots run from stateChanged, which Qt
            // emits only for a real change of the box.
            f.*flag = state == Qt::Checked;
            return true;
        });
}
} // namespace

void KvLmUIOrreryObjectProperties::txtStyleFontBold(int state) {
    writeFontFlag(*this, m_textStyleId, &KvLmTextFont::m_bold, state);
}

void KvLmUIOrreryObjectProperties::txtStyleFontItalic(int state) {
    writeFontFlag(*this, m_textStyleId, &KvLmTextFont::m_italic, state);
}

// Generates a slot for a number with its own getter and setter on an object held by id. The exits
// of KV_OPEN_FOR_WRITE leave the guarded lambda, so a null id or a failed open ends the slot
// before the typed text is read. The view repaints only when accepted() answers true for the
// setter's result. The material numbers further down use this macro too, so it stays defined until
// the end of the file.
#define KV_NUMBER_SLOT(Class, Slot, IdField, PtrType, Getter, Setter)                              \
    void Class::Slot() {                                                                           \
        guarded([&] {                                                                              \
            KV_OPEN_FOR_WRITE(IdField, PtrType, obj)                                               \
            const double cur = obj->Getter();                                                      \
            const std::optional<double> v = appliedNumber(sender(), 0, cur);                       \
            if (!v || !differs(*v, cur))                                                           \
                return;                                                                            \
            if (KvLmUIPageEdits::accepted(*this, obj->Setter(*v)))                                 \
                emit updateViewer();                                                               \
        });                                                                                        \
    }
// Each use ties a slot to one getter and setter pair. The two must name the same property: the
// getter supplies the value that decides whether the setter is called at all.
KV_NUMBER_SLOT(KvLmUIOrreryObjectProperties, txtStyleObAngle, m_textStyleId, KvLmTextStylePtr,
               getObliquingAngle, setObliquingAngle)
KV_NUMBER_SLOT(KvLmUIOrreryObjectProperties, txtStyleSize, m_textStyleId, KvLmTextStylePtr,
               getTextSize, setTextSize)
KV_NUMBER_SLOT(KvLmUIOrreryObjectProperties, txtStyleWidthFact, m_textStyleId, KvLmTextStylePtr,
               getWidthFactor, setWidthFactor)

// ---- background --------------------------------------------------------------------------------

void KvLmUIOrreryObjectProperties::fillBackgroundProperties(QTreeWidget* tree,
                                                            QTreeWidgetItem* parent) {
    if (m_backgroundId.isNull())
        return;
    // The type comes from the id, before anything is opened.
    const int32_t type = m_backgroundId.getType();
    // Types 0, 1 and 2 are the ones with rows below. The final `else` takes whatever is not 0 or 1
    // as an image, so without this test a type 3 would be shown as one.
    if (type < 0 || type > 2)
        return;
    KvLmGsViewBackgroundPtr bg = m_backgroundId.openObject(0);
    if (!bg)
        return;
    // The slot is a member pointer with the KvLmColorDef signature, checked by the compiler, while
    // the `number` lambda below takes a SLOT string that is resolved only at run time.
    auto color = [&](const QString& caption, const KvLmColorDef& c,
                     void (KvLmUIOrreryObjectProperties::*slot)(KvLmColorDef)) {
        KvLmUIColorComboBox* combo =
            KvLmUIPageEdits::colorRow(this, tree, parent, caption, c, true);
        connect(combo, QOverload<KvLmColorDef>::of(&KvLmUIColorComboBox::colorChanged), this, slot);
    };
    auto number = [&](const QString& caption, double v, const char* slot) {
        if (QObject* b =
                F::addLineEditRow(this, tree, parent, caption, numberText(v), false, false, false))
            connect(b, SIGNAL(clicked()), this, slot);
    };
    // Returns nothing, because the box needs no further setup once it is connected.
    auto flag = [&](const QString& caption, bool v,
                    void (KvLmUIOrreryObjectProperties::*slot)(int)) {
        QCheckBox* box = checkRow(this, tree, parent, caption, v);
        connect(box, &QCheckBox::stateChanged, this, slot);
    };
    fixedRow(this, tree, parent, tr("Name:"), styleText(bg->getName()));
    // The slots offered in each branch repeat its type number when they open the background:
    // bgSolidColor asks for 0, the gradient slots for 1 and the image slots for 2. Moving a row to
    // another branch means changing that number as well.
    if (type == 0) {
        fixedRow(this, tree, parent, tr("Type:"), tr("Solid background"));
        color(tr("Solid color"), bg->getColor(), &Panel::bgSolidColor);
    } else if (type == 1) {
        fixedRow(this, tree, parent, tr("Type:"), tr("Gradient background"));
        color(tr("Top color:"), bg->getColorTop(), &Panel::bgTopColor);
        color(tr("Middle color:"), bg->getColorMiddle(), &Panel::bgMiddleColor);
        color(tr("Bottom color:"), bg->getColorBottom(), &Panel::bgBottomColor);
        number(tr("Height:"), bg->getHeight(), SLOT(bgHeight()));
        number(tr("Horizon:"), bg->getHorizon(), SLOT(bgHorizon()));
        number(tr("Rotation:"), bg->getRotation(), SLOT(bgRotation()));
    } else {
        fixedRow(this, tree, parent, tr("Type:"), tr("Background image"));
        // The file name is fixed text; the rows that follow are the editable part of an image
        // background.
        fixedRow(this, tree, parent, tr("Source filename:"), styleText(bg->getImageFileName()));
        flag(tr("Fit to screen:"), bg->getFitToScreen(), &Panel::bgFitToScreen);
        flag(tr("Maintain aspect ratio:"), bg->getMaintainAspectRatio(),
             &Panel::bgMaintainAspectRatio);
        flag(tr("Use tiling:"), bg->getUseTiling(), &Panel::bgUseTiling);
        // Offset and scale are vectors, but each component has a row and a slot of its own. On an
        // edit the slot reads the vector again, replaces one component and writes both, so setting
        // the x offset keeps the present y offset.
        number(tr("X offset:"), bg->getOffset().x, SLOT(bgXOffset()));
        number(tr("Y offset:"), bg->getOffset().y, SLOT(bgYOffset()));
        number(tr("X scale:"), bg->getScale().x, SLOT(bgXScale()));
        number(tr("Y scale:"), bg->getScale().y, SLOT(bgYScale()));
    }
}

namespace {
// Opens the background for an edit only if its type is the one the slot was written for. If
// bgTopColor runs while m_backgroundId names a solid background, 0 is not 1 and it gets a null
// pointer, so gradient getters are never called on it. The open itself can give null as well, so
// callers test the result in either case.
KvLmGsViewBackgroundPtr openBackground(const KvLmGsViewBackgroundId& id, int32_t type) {
    if (id.isNull() || id.getType() != type)
        return KvLmGsViewBackgroundPtr();
    return id.openObject(1);
}
} // namespace

// Generates a colour slot for one background type. `!bg` has to stand first in the condition,
// since the getter is called on the pointer straight after it. An equal colour ends the slot
// without a write or a repaint.
#define KV_BG_COLOR_SLOT(Slot, Type, Getter, Setter)                                               \
    void KvLmUIOrreryObjectProperties::Slot(KvLmColorDef color) {                                  \
        guarded([&] {                                                                              \
            KvLmGsViewBackgroundPtr bg = openBackground(m_backgroundId, Type);                     \
            if (!bg || bg->Getter() == color)                                                      \
                return;                                                                            \
            if (KvLmUIPageEdits::accepted(*this, bg->Setter(color)))                               \
                emit updateViewer();                                                               \
        });                                                                                        \
    }
// The second argument is the type openBackground insists on: 0 for the solid colour and 1 for the
// three gradient colours.
KV_BG_COLOR_SLOT(bgSolidColor, 0, getColor, setColor)
KV_BG_COLOR_SLOT(bgTopColor, 1, getColorTop, setColorTop)
KV_BG_COLOR_SLOT(bgMiddleColor, 1, getColorMiddle, setColorMiddle)
KV_BG_COLOR_SLOT(bgBottomColor, 1, getColorBottom, setColorBottom)
#undef KV_BG_COLOR_SLOT

#define KV_BG_NUMBER_SLOT(Slot, Type, Getter, Setter)                                              \
    void KvLmUIOrreryObjectProperties::Slot() {                                                    \
        guarded([&] {                                                                              \
            KvLmGsViewBackgroundPtr bg = openBackground(m_backgroundId, Type);                     \
            if (!bg)                                                                               \
                return;                                                                            \
            const double cur = bg->Getter();                                                       \
            const std::optional<double> v = appliedNumber(sender(), 0, cur);                       \
            if (!v || !differs(*v, cur))                                                           \
                return;                                                                            \
            if (KvLmUIPageEdits::accepted(*this, bg->Setter(*v)))                                  \
                emit updateViewer();                                                               \
        });                                                                                        \
    }
KV_BG_NUMBER_SLOT(bgHeight, 1, getHeight, setHeight)
KV_BG_NUMBER_SLOT(bgHorizon, 1, getHorizon, setHorizon)
KV_BG_NUMBER_SLOT(bgRotation, 1, getRotation, setRotation)
#undef KV_BG_NUMBER_SLOT

#define KV_BG_VECTOR_SLOT(Slot, Getter, Setter, Component)                                         \
    void KvLmUIOrreryObjectProperties::Slot() {                                                    \
        guarded([&] {                                                                              \
            KvLmGsViewBackgroundPtr bg = openBackground(m_backgroundId, 2);                        \
            if (!bg)                                                                               \
                return;                                                                            \
            KvGeVector2d vec = bg->Getter();                                                       \
            const std::optional<double> v = appliedNumber(sender(), 0, vec.Component);             \
            if (!v || !differs(*v, vec.Component))                                                 \
                return;                                                                            \
            vec.Component = *v;                                                                    \
            if (KvLmUIPageEdits::accepted(*this, bg->Setter(vec)))                                 \
                emit updateViewer();                                                               \
        });                                                                                        \
    }
KV_BG_VECTOR_SLOT(bgXOffset, getOffset, setOffset, x)
KV_BG_VECTOR_SLOT(bgYOffset, getOffset, setOffset, y)
KV_BG_VECTOR_SLOT(bgXScale, getScale, setScale, x)
KV_BG_VECTOR_SLOT(bgYScale, getScale, setScale, y)
#undef KV_BG_VECTOR_SLOT

#define KV_BG_FLAG_SLOT(Slot, Getter, Setter)                                                      \
    void KvLmUIOrreryObjectProperties::Slot(int state) {                                           \
        guarded([&] {                                                                              \
            KvLmGsViewBackgroundPtr bg = openBackground(m_backgroundId, 2);                        \
            const bool on = state == Qt::Checked;                                                  \
            if (!bg || bg->Getter() == on)                                                         \
                return;                                                                            \
            if (KvLmUIPageEdits::accepted(*this, bg->Setter(on)))                                  \
                emit updateViewer();                                                               \
        });                                                                                        \
    }
KV_BG_FLAG_SLOT(bgFitToScreen, getFitToScreen, setFitToScreen)
KV_BG_FLAG_SLOT(bgMaintainAspectRatio, getMaintainAspectRatio, setMaintainAspectRatio)
KV_BG_FLAG_SLOT(bgUseTiling, getUseTiling, setUseTiling)
#undef KV_BG_FLAG_SLOT

// ---- raster image ------------------------------------------------------------------------------

void KvLmUIOrreryObjectProperties::fillRasterImageProperties(QTreeWidget* tree,
                                                             QTreeWidgetItem* parent) {
    // Nothing on this page edits the image. The check boxes are made read-only and have no slot,
    // and the one connected button opens the palette dialog.
    KvLmRasterImagePtr image = openAnnounced(m_rasterImageId);
    if (!image)
        return;
    // The storage type decides which rows appear: path and load state for a file, the pixel format
    // for binary and palette images, the inverted flag for monochrome ones, and the palette rows
    // for palette images. Width, height and the preview are added for every type.
    const int32_t type = image->getStorageType();
    fixedRow(this, tree, parent, tr("Type:"), F::listText(F::storageTypes(), type));
    if (type == KvLmRasterStorage::kFile) {
        fixedRow(this, tree, parent, tr("Filepath:"), styleText(image->getSourcePath()));
        checkRow(this, tree, parent, tr("Loaded:"), image->isLoaded(), true);
    }
    // Read for every type because two later places use it, the "Format:" row and the size of a
    // palette entry.
    const int32_t format = image->getPixelFormat();
    if (type == KvLmRasterStorage::kBinary || type == KvLmRasterStorage::kPaletteBased)
        fixedRow(this, tree, parent, tr("Format:"), F::listText(F::pixelFormats(), format));
    const KvGeVector2d size = image->getSize();
    fixedRow(this, tree, parent, tr("Width:"), numberText(size.x));
    fixedRow(this, tree, parent, tr("Height:"), numberText(size.y));
    if (type == KvLmRasterStorage::kMonochrome)
        checkRow(this, tree, parent, tr("Inverted:"), image->isInverted(), true);
    if (type == KvLmRasterStorage::kPaletteBased) {
        // The toolkit keeps one index byte per pixel.
        fixedRow(this, tree, parent, tr("Bit per index:"), QString::number(8));
        // The number of colours is the palette's byte count divided by the bytes in one entry.
        // With 4 bytes per entry, 1024 bytes make 256 colours; integer division drops an
        // incomplete entry at the end.
        const size_t entries =
            image->getPaletteData().size() / size_t(KvLmUIRasterDecode::paletteEntryBytes(format));
        fixedRow(this, tree, parent, tr("Palette size:"), QString::number(entries));
        QTreeWidgetItem* pal = F::createTreeItem(this, tree, parent, tr("Palette:"), false, false);
        // The palette itself is not read into the tree. showImagePalette fetches it from
        // m_rasterImageId at the click, so the dialog shows the palette of whichever image that
        // field names by then.
        QPushButton* b = F::createPushButton(this, QStringLiteral("..."));
        KvLmUIPropertyRows::setRowWidget(tree, pal, 1, b);
        connect(b, &QPushButton::clicked, this, &KvLmUIOrreryObjectProperties::showImagePalette);
    }
    F::addRasterImagePreview(this, m_rasterImageId, tree, parent);
}

void KvLmUIOrreryObjectProperties::showImagePalette() {
    guarded([&] {
        if (m_rasterImageId.isNull())
            return;
        int32_t format = 0;
        std::vector<uint8_t> data;
        {
            // This block bounds the life of the opened image: only the format and a copy of the
            // palette bytes leave it, so this pointer is gone before the dialog starts.
            KvLmRasterImagePtr image = m_rasterImageId.openObject(0);
            if (!image)
                return;
            format = image->getPixelFormat();
            data = image->getPaletteData();
        }
        // The size of a palette entry also serves as the number of swatches in a row. With 4, the
        // swatch for entry 9 comes second in the third row.
        const int perRow = KvLmUIRasterDecode::paletteEntryBytes(format);
        const QVector<QRgb> colours =
            KvLmUIRasterDecode::decodePalette(format, data.data(), data.size());
        auto* content = new QVBoxLayout();
        QHBoxLayout* row = nullptr;
        // Entry 0 always starts a row, so `row` is set before its first use. An empty palette
        // skips the loop, and the dialog opens without swatches.
        for (int i = 0; i < colours.size(); ++i) {
            if (i % perRow == 0) {
                row = new QHBoxLayout();
                content->addLayout(row);
            }
            auto* swatch = new QToolButton();
            swatch->setCheckable(false);
            // The alpha is replaced by 255, so a translucent entry is drawn in its plain colour.
            // name() then gives the form a style sheet accepts: red 255, green 128 and blue 0
            // become "#ff8000".
            const QColor c(qRed(colours[i]), qGreen(colours[i]), qBlue(colours[i]), 255);
            KvLmUITextRows::setStyleSheet(swatch, QStringLiteral("background-color: ") + c.name());
            // The swatches are created without a parent. Qt gives them one when the finished
            // layout is set on a widget, so `content` has to be installed by runPaletteDialog for
            // them to be shown and later deleted.
            row->addWidget(swatch);
            row->addWidget(F::createLabel(this, QString::number(i), nullptr));
        }
        runPaletteDialog(content, QDialogButtonBox::Close, QStringLiteral("Raster image palette"));
    });
}

// ---- material ----------------------------------------------------------------------------------

void KvLmUIOrreryObjectProperties::fillMaterialProperties(QTreeWidget* tree,
                                                          QTreeWidgetItem* parent) {
    // Each slot of this page opens m_materialId again for its write. The layer page can set that
    // same field, so it has to name this material while these rows are in use.
    KvLmMaterialPtr mat = openAnnounced(m_materialId);
    if (!mat)
        return;
    // The position in the list is the method number, 0 for "Inherit" and 1 for "Override", and the
    // combo box starts from it. The texts are left untranslated on purpose of the match: the
    // method slots compare the chosen text with these same English words, and a translated entry
    // would be ignored.
    static const QStringList methods = {QStringLiteral("Inherit"), QStringLiteral("Override")};
    auto section = [&](const QString& caption, bool unset) {
        return F::createTreeItem(this, tree, parent, caption, unset, true);
    };
    // Used for single numbers, inside a component or directly under another item. The typed value
    // is read by the slot, which compares it with the material's value at that time.
    auto factor = [&](QTreeWidgetItem* under, const QString& caption, double v, const char* slot) {
        if (QObject* b =
                F::addLineEditRow(this, tree, under, caption, numberText(v), false, false, false))
            connect(b, SIGNAL(clicked()), this, slot);
    };
    // Builds the three rows that every colour component has: method, colour and factor. The three
    // slots have to belong to the same component, because each one reads and writes it through its
    // own getter and setter; a mixed set would show one component and change another.
    auto component =
        [&](QTreeWidgetItem* under, const KvLmMaterialColor& c, const QString& colorCaption,
            void (KvLmUIOrreryObjectProperties::*methodSlot)(const QString&),
            void (KvLmUIOrreryObjectProperties::*colorSlot)(KvLmColorDef), const char* factorSlot) {
            QComboBox* m = F::addIndexComboBoxRow(this, tree, under, tr("Color method:"), methods,
                                                  c.getMethod(), false, false, 0);
            // The combo box is filled by index but reports its text, which the method slot turns
            // back into 0 or 1.
            connect(m, &QComboBox::textActivated, this, methodSlot);
            KvLmUIColorComboBox* combo =
                KvLmUIPageEdits::colorRow(this, tree, under, colorCaption, c.getColor(), false);
            connect(combo, QOverload<KvLmColorDef>::of(&KvLmUIColorComboBox::colorChanged), this,
                    colorSlot);
            factor(under, tr("Factor:"), c.getFactor(), factorSlot);
        };
    fixedRow(this, tree, parent, tr("Name:"), styleText(mat->getName()));
    fixedRow(this, tree, parent, tr("Description:"), styleText(mat->getDescription()));
    const KvLmMaterialColor ambient = mat->getAmbient();
    // Ambient, diffuse and specular always pass false for the heading's `unset` flag. Emission and
    // the secondary components derive it from their colour.
    component(section(tr("Ambient"), false), ambient, tr("Color"), &Panel::materialAmbientMethod,
              &Panel::materialColorAmbient, SLOT(materialAmbientFactor()));
    QTreeWidgetItem* diffuse = section(tr("Diffuse"), false);
    component(diffuse, mat->getDiffuse(), tr("Color:"), &Panel::materialDiffuseMethod,
              &Panel::materialColorDiffuse, SLOT(materialDiffuseFactor()));
    QTreeWidgetItem* diffuseMap =
        F::createTreeItem(this, tree, diffuse, tr("Material map"), false, false);
    // The last argument is a key and not a caption: addMaterialMapSection compares it with fixed
    // words to find the slots for this map. A translated or misspelt key would leave the rows
    // without connections.
    addMaterialMapSection(tree, diffuseMap, mat->getDiffuseMap(), QStringLiteral("Diffuse"));
    const KvLmMaterialColor emission = mat->getEmission();
    // A colour type of 0 marks the heading as unset. The rows beneath are added all the same, so a
    // component without a colour can still be given one.
    component(section(tr("Emission:"), emission.getColor().getType() == 0), emission, tr("Color"),
              &Panel::materialEmissionMethod, &Panel::materialColorEmission,
              SLOT(materialEmissionFactor()));
    QTreeWidgetItem* specular = section(tr("Specular"), false);
    component(specular, mat->getSpecular(), tr("Specular color:"), &Panel::materialSpecMethod,
              &Panel::materialColorSpec, SLOT(materialSpecFactor()));
    factor(specular, tr("Gloss factor:"), mat->getSpecularGloss(), SLOT(materialSpecGlossFactor()));
    // Opacity is a plain number plus a map, with no colour of its own, so it does not go through
    // `component`.
    QTreeWidgetItem* opacity = section(tr("Opacity"), false);
    factor(opacity, tr("Opacity:"), mat->getOpacity(), SLOT(materialOpacity()));
    QTreeWidgetItem* opacityMap =
        F::createTreeItem(this, tree, opacity, tr("Opacity map"), false, true);
    addMaterialMapSection(tree, opacityMap, mat->getOpacityMap(), QStringLiteral("Opacity"));
    QTreeWidgetItem* bump = section(tr("Bump"), false);
    QTreeWidgetItem* bumpMap = F::createTreeItem(this, tree, bump, tr("Bump map"), false, true);
    addMaterialMapSection(tree, bumpMap, mat->getBumpMap(), QStringLiteral("Bump"));
    // Read into locals because each is needed twice in its call, for the unset flag of the heading
    // and for the rows.
    const KvLmMaterialColor sa = mat->getSecondaryAmbient(), sd = mat->getSecondaryDiffuse(),
                            ss = mat->getSecondarySpecular();
    component(section(tr("Secondary ambient:"), sa.getColor().getType() == 0), sa, tr("Color"),
              &Panel::materialSecondaryAmbientMethod, &Panel::materialColorSecondaryAmbient,
              SLOT(materialSecondaryAmbientFactor()));
    component(section(tr("Secondary diffuse:"), sd.getColor().getType() == 0), sd, tr("Color"),
              &Panel::materialSecondaryDiffuseMethod, &Panel::materialColorSecondaryDiffuse,
              SLOT(materialSecondaryDiffuseFactor()));
    component(section(tr("Secondary specular:"), ss.getColor().getType() == 0), ss, tr("Color"),
              &Panel::materialSecondarySpecularMethod, &Panel::materialColorSecondarySpecular,
              SLOT(materialSecondarySpecularFactor()));
    // Placed directly on the page and not under a heading, as it is a single number.
    factor(parent, tr("Secondary opacity:"), mat->getSecondaryOpacity(),
           SLOT(materialSecondaryOpacity()));
    QCheckBox* nonTexture = checkRow(this, tree, parent, tr("Support non-texture mode:"),
                                     mat->getSupportNonTextureMode());
    connect(nonTexture, &QCheckBox::stateChanged, this,
            &KvLmUIOrreryObjectProperties::materialSupportNonTextureMode);
}

void KvLmUIOrreryObjectProperties::addMaterialMapSection(QTreeWidget* tree, QTreeWidgetItem* item,
                                                         const KvLmMaterialMap& map,
                                                         const QString& name) {
    // A negative source type is shown as a single "Type:" row holding a checked box. Blend factor,
    // tiling and transform are left out, so nothing of such a map can be edited here.
    const int32_t source = map.getSourceType();
    if (source < 0) {
        KvLmUIPropertyRows::setRowWidget(
            tree, F::createTreeItem(this, tree, item, tr("Type:"), false, true), 1,
            F::createCheckBox(this, true, true));
        return;
    }
    // A source type above 1 gets an empty "Type:" text and still receives the blend and mapper
    // rows below.
    fixedRow(this, tree, item, tr("Type:"),
             source == 0   ? QStringLiteral("File")
             : source == 1 ? QStringLiteral("Raster")
                           : QString());
    if (source == 0)
        fixedRow(this, tree, item, tr("Source filename:"), styleText(map.getSourceFileName()));
    if (source == 1) {
        // Width and height go next to the "Image" item, while the preview is placed beneath it. If
        // the raster image doesn't open, only the two size rows are missing.
        QTreeWidgetItem* image = F::createTreeItem(this, tree, item, tr("Image"), false, true);
        if (KvLmRasterImagePtr r = map.getSourceRasterImage().openObject(0)) {
            fixedRow(this, tree, item, tr("Width:"), numberText(r->getSize().x));
            fixedRow(this, tree, item, tr("Height:"), numberText(r->getSize().y));
        }
        F::addRasterImagePreview(this, map.getSourceRasterImage(), tree, image);
    }
    // The three slots start as null and are always set together, so the later test of blendSlot
    // speaks for all of them. A branch for another map has to set all three, or connect would be
    // given a null slot.
    const char* blendSlot = nullptr;
    void (KvLmUIOrreryObjectProperties::*uSlot)(const QString&) = nullptr;
    void (KvLmUIOrreryObjectProperties::*vSlot)(const QString&) = nullptr;
    // Tells addModelingMatrixSection whose transform it is showing. An unmatched name keeps the
    // default, kObjectMatrix.
    MatrixTarget target = kObjectMatrix;
    if (name == QLatin1String("Diffuse")) {
        blendSlot = SLOT(materialMapBlendFact());
        uSlot = &Panel::materialMapUTil, vSlot = &Panel::materialMapVTil, target = kDiffuseMap;
    } else if (name == QLatin1String("Opacity")) {
        blendSlot = SLOT(materialOpacityMapBlendFact());
        uSlot = &Panel::materialOpacityMapUTil, vSlot = &Panel::materialOpacityMapVTil;
        target = kOpacityMap;
    } else if (name == QLatin1String("Bump")) {
        blendSlot = SLOT(materialBumpMapBlendFact());
        uSlot = &Panel::materialBumpMapUTil, vSlot = &Panel::materialBumpMapVTil;
        target = kBumpMap;
    }
    // The rows are created whatever the name is; the name only decides whether they are connected.
    QObject* blend = F::addLineEditRow(this, tree, item, tr("Blend factor"),
                                       numberText(map.getBlendFactor()), false, false, false);
    QTreeWidgetItem* mapper = F::createTreeItem(this, tree, item, tr("Mapper"), false, false);
    // Tiling is shown by its index in tilings(), but the slots get the chosen text and turn it
    // back with tilingFromText, so the two must cover the same entries.
    QComboBox* u = F::addIndexComboBoxRow(this, tree, mapper, tr("X-axis tiling"), F::tilings(),
                                          map.getMapper().uTiling(), false, false, 0);
    QComboBox* v = F::addIndexComboBoxRow(this, tree, mapper, tr("Y-axis tiling"), F::tilings(),
                                          map.getMapper().vTiling(), false, false, 0);
    // For a name that matched none of the three, the values are displayed without any slot behind
    // them.
    if (blendSlot) {
        if (blend)
            connect(blend, SIGNAL(clicked()), this, blendSlot);
        connect(u, &QComboBox::textActivated, this, uSlot);
        connect(v, &QComboBox::textActivated, this, vSlot);
    }
    QTreeWidgetItem* transform =
        F::createTreeItem(this, tree, mapper, tr("Transform"), false, true);
    addModelingMatrixSection(tree, transform, map.getMapper().transform(), target);
}

// Material edits read the whole component, change one value and write the component back; a
// write the toolkit took repaints.
#define KV_WRITE_MATERIAL(result)                                                                  \
    if (KvLmUIPageEdits::accepted(*this, (result)))                                                \
        emit updateViewer();
// Supplies `mat`, opened for writing, to the statements passed as Body, and a `return` in them
// leaves only the guarded lambda. Body is one macro argument: commas inside parentheses are fine,
// but a comma outside them, such as in `int a, b` or a template argument list, would split it and
// break the call.
#define KV_MATERIAL_EDIT(Body)                                                                     \
    guarded([&] {                                                                                  \
        KV_OPEN_FOR_WRITE(m_materialId, KvLmMaterialPtr, mat)                                      \
        Body                                                                                       \
    });

// Generates the method, colour and factor slots of one component. Each changes a single value in
// the record from the getter and writes the whole record, so the other two survive. The method
// text is translated before anything is opened: "Override" gives 1, and any unknown text gives -1
// and ends the slot. If the stored method is already 1, the slot returns with neither a write nor
// a repaint.
#define KV_MATERIAL_COMPONENT_SLOTS(MethodSlot, ColorSlot, FactorSlot, Getter, Setter)             \
    void KvLmUIOrreryObjectProperties::MethodSlot(const QString& text) {                           \
        const int m = text == QLatin1String("Inherit")    ? 0                                      \
                      : text == QLatin1String("Override") ? 1                                      \
                                                          : -1;                                    \
        if (m < 0)                                                                                 \
            return;                                                                                \
        KV_MATERIAL_EDIT(KvLmMaterialColor c = mat->Getter(); if (c.getMethod() == m) return;      \
                         c.setMethod(m); KV_WRITE_MATERIAL(mat->Setter(c));)                       \
    }                                                                                              \
    void KvLmUIOrreryObjectProperties::ColorSlot(KvLmColorDef color) {                             \
        KV_MATERIAL_EDIT(KvLmMaterialColor c = mat->Getter(); if (c.getColor() == color) return;   \
                         c.setColor(color); KV_WRITE_MATERIAL(mat->Setter(c));)                    \
    }                                                                                              \
    void KvLmUIOrreryObjectProperties::FactorSlot() {                                              \
        KV_MATERIAL_EDIT(KvLmMaterialColor c = mat->Getter();                                      \
                         const std::optional<double> v =                                           \
                             appliedNumber(sender(), 0, c.getFactor());                            \
                         if (!v || !differs(*v, c.getFactor())) return; c.setFactor(*v);           \
                         KV_WRITE_MATERIAL(mat->Setter(c));)                                       \
    }
// Seven uses make the 21 slots that `component` connects in fillMaterialProperties. Slot names are
// spelled out in full, as they have to match the declarations in the class and the strings in the
// SLOT calls.
KV_MATERIAL_COMPONENT_SLOTS(materialAmbientMethod, materialColorAmbient, materialAmbientFactor,
                            getAmbient, setAmbient)
KV_MATERIAL_COMPONENT_SLOTS(materialDiffuseMethod, materialColorDiffuse, materialDiffuseFactor,
                            getDiffuse, setDiffuse)
KV_MATERIAL_COMPONENT_SLOTS(materialEmissionMethod, materialColorEmission, materialEmissionFactor,
                            getEmission, setEmission)
KV_MATERIAL_COMPONENT_SLOTS(materialSpecMethod, materialColorSpec, materialSpecFactor, getSpecular,
                            setSpecular)
KV_MATERIAL_COMPONENT_SLOTS(materialSecondaryAmbientMethod, materialColorSecondaryAmbient,
                            materialSecondaryAmbientFactor, getSecondaryAmbient,
                            setSecondaryAmbient)
KV_MATERIAL_COMPONENT_SLOTS(materialSecondaryDiffuseMethod, materialColorSecondaryDiffuse,
                            materialSecondaryDiffuseFactor, getSecondaryDiffuse,
                            setSecondaryDiffuse)
KV_MATERIAL_COMPONENT_SLOTS(materialSecondarySpecularMethod, materialColorSecondarySpecular,
                            materialSecondarySpecularFactor, getSecondarySpecular,
                            setSecondarySpecular)
#undef KV_MATERIAL_COMPONENT_SLOTS

KV_NUMBER_SLOT(KvLmUIOrreryObjectProperties, materialSpecGlossFactor, m_materialId, KvLmMaterialPtr,
               getSpecularGloss, setSpecularGloss)
KV_NUMBER_SLOT(KvLmUIOrreryObjectProperties, materialOpacity, m_materialId, KvLmMaterialPtr,
               getOpacity, setOpacity)
KV_NUMBER_SLOT(KvLmUIOrreryObjectProperties, materialSecondaryOpacity, m_materialId,
               KvLmMaterialPtr, getSecondaryOpacity, setSecondaryOpacity)

void KvLmUIOrreryObjectProperties::materialSupportNonTextureMode(int ind) {
    // `ind` is the box's check state, where 0 is unchecked, so every other state turns the mode
    // on. The setter is called without a look at the present value, and an accepted result
    // repaints the view.
    KV_MATERIAL_EDIT(KV_WRITE_MATERIAL(mat->setSupportNonTextureMode(ind != 0));)
}

// Generates the blend and tiling slots of one map. Tiling lies two levels down: the mapper is
// taken out of the map, changed, put back with setMapper, and the map is then written to the
// material. Leaving out setMapper would write the map with its old tiling. Text that
// tilingFromText doesn't know ends the slot before the material is opened, and the U slot leaves
// the V tiling as it is.
#define KV_MATERIAL_MAP_SLOTS(BlendSlot, USlot, VSlot, Getter, Setter)                             \
    void KvLmUIOrreryObjectProperties::BlendSlot() {                                               \
        KV_MATERIAL_EDIT(KvLmMaterialMap map = mat->Getter();                                      \
                         const std::optional<double> v =                                           \
                             appliedNumber(sender(), 0, map.getBlendFactor());                     \
                         if (!v || !differs(*v, map.getBlendFactor())) return;                     \
                         map.setBlendFactor(*v); KV_WRITE_MATERIAL(mat->Setter(map));)             \
    }                                                                                              \
    void KvLmUIOrreryObjectProperties::USlot(const QString& text) {                                \
        const std::optional<int> t = F::tilingFromText(text);                                      \
        if (!t)                                                                                    \
            return;                                                                                \
        KV_MATERIAL_EDIT(KvLmMaterialMap map = mat->Getter();                                      \
                         KvLmTextureMapper m = map.getMapper(); if (m.uTiling() == *t) return;     \
                         m.setUTiling(*t); map.setMapper(m); KV_WRITE_MATERIAL(mat->Setter(map));) \
    }                                                                                              \
    void KvLmUIOrreryObjectProperties::VSlot(const QString& text) {                                \
        const std::optional<int> t = F::tilingFromText(text);                                      \
        if (!t)                                                                                    \
            return;                                                                                \
        KV_MATERIAL_EDIT(KvLmMaterialMap map = mat->Getter();                                      \
                         KvLmTextureMapper m = map.getMapper(); if (m.vTiling() == *t) return;     \
                         m.setVTiling(*t); map.setMapper(m); KV_WRITE_MATERIAL(mat->Setter(map));) \
    }
// The slots named materialMap without a further word belong to the diffuse map, which is how
// addMaterialMapSection assigns them for "Diffuse". The getter and setter given here must agree
// with that choice, or a row would show one map and change another.
KV_MATERIAL_MAP_SLOTS(materialMapBlendFact, materialMapUTil, materialMapVTil, getDiffuseMap,
                      setDiffuseMap)
KV_MATERIAL_MAP_SLOTS(materialOpacityMapBlendFact, materialOpacityMapUTil, materialOpacityMapVTil,
                      getOpacityMap, setOpacityMap)
KV_MATERIAL_MAP_SLOTS(materialBumpMapBlendFact, materialBumpMapUTil, materialBumpMapVTil,
                      getBumpMap, setBumpMap)
#undef KV_MATERIAL_MAP_SLOTS
#undef KV_MATERIAL_EDIT
#undef KV_WRITE_MATERIAL
#undef KV_NUMBER_SLOT
#undef KV_OPEN_FOR_WRITE
