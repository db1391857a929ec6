// The edit rules of the entity and geometry pages.
#include "KvLmUIPageEdits.h"

#include <ViewerShellBase/KvLmUITextRows.h>

#include "KvLmUIListDialogs.h"

#include <ViewerProperties/KvLmUIPropertyRows.h>

#include <ViewerBrowsers/KvLmUIColorComboBox.h>

#include <ViewerShellBase/KvLmUIHelpers.h>

#include <LM_Orrery/LM_Orrery.h>

#include <QLineEdit>

#include <cmath>

namespace KvLmUIPageEdits {

bool accepted(Panel& panel, int32_t result) {
    return !KvLmUIListDialogs::reportRefused(panel, result, QObject::tr("The change"));
}

namespace {

QLineEdit* edit(const KvLmQPushButton* button, int index) {
    return button ? qobject_cast<QLineEdit*>(button->widget(index)) : nullptr;
}

QString shown(const QLineEdit* e) {
    return e->property("shownText").toString();
}

void rangeMessage(Panel& panel, const QString& what, int64_t lo, int64_t hi) {
    panel.reportProblem(QObject::tr("%1 must be a whole number from %2 to %3.")
                            .arg(what)
                            .arg(qlonglong(lo))
                            .arg(qlonglong(hi)));
}

} // namespace

KvLmQPushButton* applyButton(QObject* sender) {
    return qobject_cast<KvLmQPushButton*>(sender);
}

bool untouched(const KvLmQPushButton* button) {
    for (int i = 0; i < 4; ++i)
        if (QLineEdit* e = edit(button, i))
            if (e->text() != shown(e))
                return false;
    return true;
}

void markShown(const KvLmQPushButton* button) {
    for (int i = 0; i < 4; ++i)
        if (QLineEdit* e = edit(button, i))
            e->setProperty("shownText", e->text());
}

void restoreShown(const KvLmQPushButton* button) {
    for (int i = 0; i < 4; ++i)
        if (QLineEdit* e = edit(button, i)) {
            e->setText(shown(e));
            e->setCursorPosition(0);
        }
}

std::optional<double> appliedReal(const KvLmQPushButton* button, int index) {
    QLineEdit* e = edit(button, index);
    if (!e || untouched(button))
        return std::nullopt;
    const std::optional<double> v = KvLmUIPropertyFactory::parseNumber(e->text());
    if (!v)
        restoreShown(button);
    return v;
}

std::optional<KvGePoint3d> appliedPoint(const KvLmQPushButton* button) {
    if (!edit(button, 0) || untouched(button))
        return std::nullopt;
    double xyz[3] = {0.0, 0.0, 0.0};
    for (int i = 0; i < 3; ++i) {
        QLineEdit* e = edit(button, i);
        if (!e)
            continue; // a row without that line edit gives 0
        const std::optional<double> v = KvLmUIPropertyFactory::parseNumber(e->text());
        if (!v) {
            restoreShown(button);
            return std::nullopt;
        }
        xyz[i] = *v;
    }
    return KvGePoint3d(xyz[0], xyz[1], xyz[2]);
}

std::optional<int64_t> appliedInteger(Panel& panel, const KvLmQPushButton* button, int64_t lo,
                                      int64_t hi, const QString& what) {
    QLineEdit* e = edit(button, 0);
    if (!e || untouched(button))
        return std::nullopt;
    bool ok = false;
    const qlonglong v = e->text().trimmed().toLongLong(&ok, 10);
    if (!ok) {
        restoreShown(button);
        return std::nullopt;
    }
    if (v < lo || v > hi) {
        restoreShown(button);
        rangeMessage(panel, what, lo, hi);
        return std::nullopt;
    }
    return int64_t(v);
}

std::optional<int64_t> appliedTruncated(Panel& panel, const KvLmQPushButton* button, int64_t lo,
                                        int64_t hi, const QString& what) {
    const std::optional<double> v = appliedReal(button);
    if (!v)
        return std::nullopt;
    const double t = std::trunc(*v);
    if (t < double(lo) || t > double(hi)) {
        restoreShown(button);
        rangeMessage(panel, what, lo, hi);
        return std::nullopt;
    }
    return int64_t(t);
}

std::optional<uint8_t> appliedLineweight(Panel& panel, const KvLmQPushButton* button) {
    const std::optional<int64_t> v =
        appliedInteger(panel, button, 0, 255, QObject::tr("A lineweight"));
    if (!v)
        return std::nullopt;
    return uint8_t(*v);
}

void setLoadedValue(QObject* button, double value) {
    if (!button)
        return;
    button->setProperty("loadedValue", value);
    button->setProperty("loadedText", KvLmUIPropertyFactory::lineEditText(button, 0));
}

std::optional<double> appliedDialogValue(const KvLmQPushButton* button,
                                         const std::function<std::optional<double>()>& parse) {
    if (!button || untouched(button))
        return std::nullopt;
    const QVariant loaded = button->property("loadedValue");
    std::optional<double> v;
    if (loaded.isValid() &&
        KvLmUIPropertyFactory::lineEditText(button, 0) == button->property("loadedText").toString())
        v = loaded.toDouble();
    else
        v = parse();
    if (v)
        markShown(button);
    return v;
}

std::optional<double> appliedNumber(QObject* button, int index, double stored) {
    // A row that still shows the stored value's text stands for that value, not for the text
    // read back: the six digits shown would round it (and a read-only row could write that).
    if (KvLmUIPropertyFactory::lineEditText(button, index) ==
        KvLmUIPropertyRows::numberText(stored))
        return stored;
    const std::optional<double> v = KvLmUIPropertyFactory::rowValue(button, index);
    if (!v)
        KvLmUIPropertyFactory::restoreText(button, index, KvLmUIPropertyRows::numberText(stored));
    return v;
}

// ---- row shapes --------------------------------------------------------------------------------

namespace F = KvLmUIPropertyFactory;

void fixedRow(Panel* panel, QTreeWidget* tree, QTreeWidgetItem* parent, const QString& caption,
              const QString& text, bool unset) {
    QTreeWidgetItem* item = F::createTreeItem(panel, tree, parent, caption, unset, true);
    KvLmUIPropertyRows::setRowLineEdit(tree, item, text, true);
}

QLineEdit* fixedEditRow(Panel* panel, QTreeWidget* tree, QTreeWidgetItem* parent,
                        const QString& caption, const QString& text, bool unset) {
    QTreeWidgetItem* item = F::createTreeItem(panel, tree, parent, caption, unset, true);
    QLineEdit* e = F::createLineEdit(panel, text, true, nullptr);
    KvLmUIPropertyRows::setRowWidget(tree, item, 1, e);
    return e;
}

QPushButton* listRow(Panel* panel, QTreeWidget* tree, QTreeWidgetItem* parent,
                     const QString& caption, const char* slot) {
    QTreeWidgetItem* item = F::createTreeItem(panel, tree, parent, caption, false, false);
    QPushButton* b = F::createPushButton(panel, QStringLiteral("..."));
    KvLmUIPropertyRows::setRowWidget(tree, item, 1, b);
    QObject::connect(b, SIGNAL(clicked()), panel, slot);
    return b;
}

QObject* valueRow(Panel* panel, QTreeWidget* tree, QTreeWidgetItem* parent, const QString& caption,
                  const QString& text, const char* slot, bool unset) {
    QObject* b = F::addLineEditRow(panel, tree, parent, caption, text, false, unset, false);
    if (b)
        QObject::connect(b, SIGNAL(clicked()), panel, slot);
    return b;
}

QObject* pointRow(Panel* panel, QTreeWidget* tree, QTreeWidgetItem* parent, const QString& caption,
                  const KvGePoint3d& point, const char* slot) {
    QObject* b = F::addPoint3dRow(panel, tree, parent, caption, point, true, false);
    if (b)
        QObject::connect(b, SIGNAL(clicked()), panel, slot);
    return b;
}

QObject* vectorRow(Panel* panel, QTreeWidget* tree, QTreeWidgetItem* parent, const QString& caption,
                   const KvGeVector3d& vector, const char* slot) {
    return pointRow(panel, tree, parent, caption, asPoint(vector), slot);
}

QCheckBox* checkRow(Panel* panel, QTreeWidget* tree, QTreeWidgetItem* parent,
                    const QString& caption, bool value, const char* slot, bool unset) {
    QCheckBox* box = F::addCheckBoxRow(panel, tree, parent, caption, value, false, unset);
    QObject::connect(box, SIGNAL(stateChanged(int)), panel, slot);
    return box;
}

KvLmUIColorComboBox* colorRow(Panel* panel, QTreeWidget* tree, QTreeWidgetItem* parent,
                              const QString& caption, const KvLmColorDef& color,
                              bool hideInherited) {
    QTreeWidgetItem* item = F::createTreeItem(panel, tree, parent, caption,
                                              color.getType() == KvLmColorDef::kDefault, true);
    return F::setRowColorCombo(panel, tree, item, color, hideInherited, false);
}

KvLmUIColorComboBox* rgbRow(Panel* panel, QTreeWidget* tree, QTreeWidgetItem* parent,
                            const QString& caption, const KvLmRGBColorDef& colour, const char* slot,
                            bool hideInherited) {
    QTreeWidgetItem* item = F::createTreeItem(panel, tree, parent, caption, false, true);
    KvLmUIColorComboBox* combo = F::createRgbColorComboBox(panel, colour, hideInherited);
    KvLmUIPropertyRows::setRowWidget(tree, item, 1, combo);
    QObject::connect(combo, SIGNAL(colorChanged(const KvLmRGBColorDef&)), panel, slot);
    return combo;
}

void displaySection(Panel* panel, QTreeWidget* tree, const DisplaySection& d) {
    QTreeWidgetItem* section = F::createTopLevelItem(panel, tree, d.title);
    checkRow(panel, tree, section, d.showCaption, d.shown, d.showSlot);
    valueRow(panel, tree, section, d.sizeCaption, d.sizeText, d.sizeSlot);
    rgbRow(panel, tree, section, d.colourCaption, d.colour, d.colourSlot, d.hideInherited);
}

QComboBox* indexRow(Panel* panel, QTreeWidget* tree, QTreeWidgetItem* parent,
                    const QString& caption, const QStringList& items, int code, const char* slot) {
    QComboBox* combo =
        F::addIndexComboBoxRow(panel, tree, parent, caption, items, code, false, false, 0);
    QObject::connect(combo, SIGNAL(activated(int)), panel, slot);
    return combo;
}

// ---- lists and names ---------------------------------------------------------------------------

const QStringList& displayModes() {
    static const QStringList l = {QStringLiteral("EveryWhere"), QStringLiteral("Wireframe"),
                                  QStringLiteral("Render")};
    return l;
}

namespace {
template <class Id, class It>
std::optional<Id> findByName(It it, const QString& name) {
    for (; !it.done(); it.step()) {
        auto object = it.current().openObject(0);
        if (object && toQString(object->getName()) == name)
            return it.current();
    }
    return std::nullopt;
}
} // namespace

std::optional<KvLmLayerId> layerByName(const KvLmDatabaseId& db, const QString& name) {
    KvLmDatabasePtr d = db.isNull() ? KvLmDatabasePtr() : db.openObject(0);
    if (!d)
        return std::nullopt;
    return findByName<KvLmLayerId>(d->getLayersIterator(), name);
}

std::optional<KvLmLinetypeDef> linetypeByName(const KvLmDatabaseId& db, const QString& name) {
    if (name.isEmpty())
        return KvLmLinetypeDef();
    if (name == QLatin1String("ByBlock"))
        return KvLmLinetypeDef::inherited(KvLm::kByBlock);
    if (name == QLatin1String("ByLayer"))
        return KvLmLinetypeDef::inherited(KvLm::kByLayer);
    if (const int predefined = F::predefinedLinetypeNames().indexOf(name); predefined >= 0)
        return KvLmLinetypeDef::predefined(predefined);
    KvLmDatabasePtr d = db.isNull() ? KvLmDatabasePtr() : db.openObject(0);
    if (!d)
        return std::nullopt;
    if (auto id = findByName<KvLmLinetypeId>(d->getLinetypesIterator(), name))
        return KvLmLinetypeDef(*id);
    return std::nullopt;
}

std::optional<KvLmTextStyleId> textStyleByName(const KvLmDatabaseId& db, const QString& name) {
    KvLmDatabasePtr d = db.isNull() ? KvLmDatabasePtr() : db.openObject(0);
    if (!d)
        return std::nullopt;
    return findByName<KvLmTextStyleId>(d->getTextStylesIterator(), name);
}

QString layerName(const KvLmLayerId& id) {
    return nameOf(id);
}
QString linetypeName(const KvLmLinetypeId& id) {
    return nameOf(id);
}
QString textStyleName(const KvLmTextStyleId& id) {
    return nameOf(id);
}

KvLmSelectabilityDef selectabilityOf(const QString& text) {
    KvLmSelectabilityDef def;
    if (text == QLatin1String("Default"))
        def.setDefault();
    else if (text == QLatin1String("Geometries"))
        def.setGeometries(true);
    else if (text == QLatin1String("Faces"))
        def.setFaces(true);
    else if (text == QLatin1String("Edges"))
        def.setEdges(true);
    else if (text == QLatin1String("Vertices"))
        def.setVertices(true);
    return def;
}

QString selectabilityText(const KvLmSelectabilityDef& d) {
    return d.getGeometries() ? QStringLiteral("Geometries")
           : d.getFaces()    ? QStringLiteral("Faces")
           : d.getEdges()    ? QStringLiteral("Edges")
           : d.getVertices() ? QStringLiteral("Vertices")
                             : QStringLiteral("Default");
}

} // namespace KvLmUIPageEdits
