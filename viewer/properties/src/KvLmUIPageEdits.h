// The edit rules the entity and geometry pages share: an apply button's row is read only when
// its text was changed from what the row showed, text that is not a number writes nothing and
// shows the stored value again, integers are range-checked before they reach the toolkit.
#pragma once

#include <ViewerProperties/KvLmUIOrreryObjectProperties.h>
#include <ViewerProperties/KvLmUIPropertyFactory.h>
#include <ViewerShellBase/KvLmUIHelpers.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>

#include <BK_Ge/KvGeContext.h>
#include <BK_Ge/KvGePoint3d.h>
#include <BK_Ge/KvGeVector3d.h>

#include <LM_Orrery/KvLmError.h>
#include <LM_Orrery/KvLmIds.h>
#include <LM_Orrery/KvLmValueDefs.h>

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <vector>

namespace KvLmUIPageEdits {
using Panel = KvLmUIOrreryObjectProperties;

/// The sender as an apply button; null for any other sender or none.
KvLmQPushButton* applyButton(QObject* sender);
/// True when every line edit of the button's row still shows the text it was built with.
bool untouched(const KvLmQPushButton* button);
/// Makes the row's current texts the shown ones (after a write or an equal value).
void markShown(const KvLmQPushButton* button);
/// Puts the shown texts back into the row's line edits.
void restoreShown(const KvLmQPushButton* button);

/// The real in line edit `index` of a changed row; none for an untouched row or a text that is
/// not a finite number (the row then shows its text again).
std::optional<double> appliedReal(const KvLmQPushButton* button, int index = 0);
/// The X, Y, Z of a changed point row; none as for appliedReal.
std::optional<KvGePoint3d> appliedPoint(const KvLmQPushButton* button);
/// A whole number from `lo` to `hi` in the row's first line edit; none for an untouched row, a
/// text that is not a whole number or one out of range (a message names the range of `what`).
std::optional<int64_t> appliedInteger(Panel& panel, const KvLmQPushButton* button, int64_t lo,
                                      int64_t hi, const QString& what);
/// A real truncated toward zero to a whole number from `lo` to `hi`; none as appliedInteger.
std::optional<int64_t> appliedTruncated(Panel& panel, const KvLmQPushButton* button, int64_t lo,
                                        int64_t hi, const QString& what);
/// A lineweight 0 to 255.
std::optional<uint8_t> appliedLineweight(Panel& panel, const KvLmQPushButton* button);

/// The number in line edit `index` of an apply button's row (any text, changed or not): the
/// stored value itself while the row shows its text; a text that is not a finite number shows
/// the stored value again and gives none.
std::optional<double> appliedNumber(QObject* button, int index, double stored);

/// Keeps a dialog row's value as loaded with its apply button (none for a read-only row).
void setLoadedValue(QObject* button, double value);
/// What a dialog row's apply stores: none when the row still shows what was stored last; the
/// value as loaded when it shows the loaded text again (not that text read back, which may be
/// rounded); else what `parse` reads (none: nothing stored). A stored value becomes the shown.
std::optional<double> appliedDialogValue(const KvLmQPushButton* button,
                                         const std::function<std::optional<double>()>& parse);

/// Sets a flag for a scope and puts the old value back on every way out, exceptions included.
class ScopedFlag {
public:
    ScopedFlag(bool& flag, bool value)
        : m_flag(flag)
        , m_saved(flag) {
        m_flag = value;
    }
    ~ScopedFlag() { m_flag = m_saved; }
    ScopedFlag(const ScopedFlag&) = delete;
    ScopedFlag& operator=(const ScopedFlag&) = delete;

private:
    bool& m_flag;
    bool m_saved;
};

/// A scene-object setter's answer: true when the toolkit took the value; a refusal (a non-zero
/// code) is reported and answers false, nothing having been written.
bool accepted(Panel& panel, int32_t result);

/// What a scene object's edit did: the toolkit's answer to its write, none when nothing was
/// to be written.
using Written = std::optional<int32_t>;

/// Edits the object `id` names, opened for writing: `edit(object)` writes what it has to; an
/// accepted write regenerates (when `regen`) and repaints, a refusal is reported. Nothing for a
/// null id or an object that does not open; a toolkit error ends the edit.
template <class Id, class Edit>
void editObject(Panel& panel, const Id& id, Edit edit, bool regen = false) {
    panel.guarded([&] {
        if (id.isNull())
            return;
        auto object = id.openObject(1);
        if (!object)
            return;
        const Written result = edit(object.get());
        if (!result || !accepted(panel, *result))
            return;
        if (regen)
            emit panel.regenViewer();
        emit panel.updateViewer();
    });
}

/// A setting of the object `id` names written through `set` when `get` answers another value;
/// as editObject.
template <class Id, class T, class Get, class Set>
void writeChanged(Panel& panel, const Id& id, const T& value, Get get, Set set,
                  bool regen = false) {
    editObject(
        panel, id,
        [&](auto* object) -> Written {
            if (std::invoke(get, object) == value)
                return std::nullopt;
            return std::invoke(set, object, value);
        },
        regen);
}

/// A record setting of the object `id` names (`get` gives it, `set` writes it) written when
/// `change(record)` answers that it changed it; as editObject.
template <class Id, class Get, class Set, class Change>
void editRecord(Panel& panel, const Id& id, Get get, Set set, Change change, bool regen = false) {
    editObject(
        panel, id,
        [&](auto* object) -> Written {
            auto record = std::invoke(get, object);
            if (!change(record))
                return std::nullopt;
            return std::invoke(set, object, record);
        },
        regen);
}

/// Reals differ exactly; a NaN on either side differs.
inline bool differs(double a, double b) {
    return !(a == b);
}
inline bool pointsDiffer(const KvGePoint3d& a, const KvGePoint3d& b) {
    return !a.isEqualTo(b, KvGeContext::gTol);
}
inline KvGeVector3d asVector(const KvGePoint3d& p) {
    return KvGeVector3d(p.x, p.y, p.z);
}
inline KvGePoint3d asPoint(const KvGeVector3d& v) {
    return KvGePoint3d(v.x, v.y, v.z);
}
/// The text at a code of a fixed list, the empty text outside it.
inline QString codeText(const QStringList& list, int code) {
    return code >= 0 && code < list.size() ? list[code] : QString();
}

// Row shapes of the geometry pages. Only real apply buttons are connected: a read-only point row
// has none.
/// A read-only count (or any fixed text) row whose line edit nothing else holds.
void fixedRow(Panel* panel, QTreeWidget* tree, QTreeWidgetItem* parent, const QString& caption,
              const QString& text, bool unset = false);
/// A fixed row as above; its line edit, for a caller that changes it later.
QLineEdit* fixedEditRow(Panel* panel, QTreeWidget* tree, QTreeWidgetItem* parent,
                        const QString& caption, const QString& text, bool unset = false);
/// A "..." row whose button's clicked() goes to `slot`; its button.
QPushButton* listRow(Panel* panel, QTreeWidget* tree, QTreeWidgetItem* parent,
                     const QString& caption, const char* slot);
/// A value row with an apply button connected to `slot`; the button (null when read only).
QObject* valueRow(Panel* panel, QTreeWidget* tree, QTreeWidgetItem* parent, const QString& caption,
                  const QString& text, const char* slot, bool unset = false);
QObject* pointRow(Panel* panel, QTreeWidget* tree, QTreeWidgetItem* parent, const QString& caption,
                  const KvGePoint3d& point, const char* slot);
QObject* vectorRow(Panel* panel, QTreeWidget* tree, QTreeWidgetItem* parent, const QString& caption,
                   const KvGeVector3d& vector, const char* slot);
/// A check box row whose stateChanged(int) goes to `slot`.
QCheckBox* checkRow(Panel* panel, QTreeWidget* tree, QTreeWidgetItem* parent,
                    const QString& caption, bool value, const char* slot, bool unset = false);
/// An index combo row whose activated(int) goes to `slot`; a code outside the items shows the
/// empty text.
QComboBox* indexRow(Panel* panel, QTreeWidget* tree, QTreeWidgetItem* parent,
                    const QString& caption, const QStringList& items, int code, const char* slot);

/// A colour row, dimmed for the default colour; its box (read-only as the panel is).
/// `hideInherited` leaves the inherited entries out of its list.
KvLmUIColorComboBox* colorRow(Panel* panel, QTreeWidget* tree, QTreeWidgetItem* parent,
                              const QString& caption, const KvLmColorDef& color,
                              bool hideInherited = false);
/// An RGB colour row whose colorChanged(const KvLmRGBColorDef&) goes to `slot`; `hideInherited`
/// leaves the inherited entries out of its list.
KvLmUIColorComboBox* rgbRow(Panel* panel, QTreeWidget* tree, QTreeWidgetItem* parent,
                            const QString& caption, const KvLmRGBColorDef& colour, const char* slot,
                            bool hideInherited = false);
/// A top-level display section of a shell, mesh or entity: whether it shows, a size and a
/// colour, each row going to its slot.
struct DisplaySection {
    QString title, showCaption;
    bool shown;
    const char* showSlot;
    QString sizeCaption, sizeText;
    const char* sizeSlot;
    QString colourCaption;
    KvLmRGBColorDef colour;
    const char* colourSlot;
    bool hideInherited = false;
};
void displaySection(Panel* panel, QTreeWidget* tree, const DisplaySection& d);

// Fixed lists and lookups by name shared by the pages.
const QStringList& displayModes();
/// The layer of the database named `name` (case-sensitive, iterator order); none when no layer
/// bears it.
std::optional<KvLmLayerId> layerByName(const KvLmDatabaseId& db, const QString& name);
/// The linetype a combo text names: empty the default, "ByBlock"/"ByLayer" inherited, a
/// predefined name, else the database's first linetype of that name; none when nothing matches.
std::optional<KvLmLinetypeDef> linetypeByName(const KvLmDatabaseId& db, const QString& name);
std::optional<KvLmTextStyleId> textStyleByName(const KvLmDatabaseId& db, const QString& name);
/// The "Shadow map size:" item of a size: listed sizes their own, below 64 "64", above 4096
/// "4096", any other "256".
int shadowMapSizeIndex(uint32_t size);
/// The size of an item index: 64 to 4096, 256 for an index outside the list.
uint16_t shadowMapSizeOfIndex(int index);
/// The number of runs (faces) of a face list; -1 for a list that does not parse (a negative or
/// oversized count, a vertex index outside 0 to numVertices - 1).
int64_t faceListRuns(const std::vector<int32_t>& list, int64_t numVertices);
/// The selectability a combo text names ("Default", "Geometries", "Faces", "Edges", "Vertices";
/// any other text the empty definition) and the text of a definition.
KvLmSelectabilityDef selectabilityOf(const QString& text);
QString selectabilityText(const KvLmSelectabilityDef& d);
/// What `read(object)` answers of the object `id` names, opened for reading (and closed again
/// at once); none for a null id or one that does not open.
template <class Id, class Read>
auto readObject(const Id& id, Read read) -> std::optional<decltype(read(id.openObject(0).get()))> {
    if (id.isNull())
        return std::nullopt;
    auto object = id.openObject(0);
    if (!object)
        return std::nullopt;
    return read(object.get());
}
/// The name of the object an id names (empty for a null id or one that does not open).
template <class Id>
QString nameOf(const Id& id) {
    return readObject(
               id, [](auto* object) { return toQString(object->getName()); })
        .value_or(QString());
}
/// The name of a layer, linetype or text style id (empty for a null id).
QString layerName(const KvLmLayerId& id);
QString linetypeName(const KvLmLinetypeId& id);
QString textStyleName(const KvLmTextStyleId& id);

/// An edit row's apply: the value its edits parse to (`parse(button)`, none for a refused
/// entry) is written through `set` when `differ(stored, value)` holds, then a repaint.
template <class T, class Get, class Set, class Parse, class Differ>
void applyParsed(Panel& panel, QObject* sender, T* data, Get get, Set set, Parse parse,
                 Differ differ) {
    const KvLmQPushButton* b = applyButton(sender);
    if (!b || !data)
        return;
    const auto v = parse(b);
    if (!v)
        return;
    markShown(b);
    if (!differ(std::invoke(get, data), *v))
        return;
    std::invoke(set, data, *v);
    emit panel.updateViewer();
}

/// A real value row: writes the changed value and repaints.
template <class T, class Get, class Set>
void applyReal(Panel& panel, QObject* sender, T* data, Get get, Set set) {
    applyParsed(
        panel, sender, data, get, set, [](const KvLmQPushButton* b) { return appliedReal(b); },
        [](double a, double b) { return differs(a, b); });
}

/// A real row that is one field of a record property (`get` gives the record, `set` takes it).
template <class T, class Get, class Set, class Record>
void applyRealField(Panel& panel, QObject* sender, T* data, Get get, Set set,
                    double Record::*field) {
    applyReal(
        panel, sender, data, [=](T* t) { return std::invoke(get, t).*field; },
        [=](T* t, double v) {
            Record r = std::invoke(get, t);
            r.*field = v;
            std::invoke(set, t, r);
        });
}

/// A whole number row from `lo` to `hi` (`what` names it in the range message): `get` gives
/// the stored value as a whole number, `set` takes the new one.
template <class T, class Get, class Set>
void applyInteger(Panel& panel, QObject* sender, T* data, Get get, Set set, int64_t lo, int64_t hi,
                  const QString& what) {
    applyParsed(
        panel, sender, data, [=](T* t) { return int64_t(std::invoke(get, t)); }, set,
        [&](const KvLmQPushButton* b) { return appliedInteger(panel, b, lo, hi, what); },
        [](int64_t a, int64_t b) { return a != b; });
}

/// A whole number row of a 32-bit value (`what` names it in the range message).
template <class T, class Get, class Set>
void applyInt32(Panel& panel, QObject* sender, T* data, Get get, Set set, const QString& what) {
    applyInteger(
        panel, sender, data, get, [=](T* t, int64_t v) { std::invoke(set, t, int32_t(v)); },
        std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max(), what);
}

/// A point row: writes a point that differs beyond the global tolerance and repaints.
template <class T, class Get, class Set>
void applyPoint(Panel& panel, QObject* sender, T* data, Get get, Set set) {
    applyParsed(panel, sender, data, get, set, appliedPoint, pointsDiffer);
}

/// A vector row: writes a vector that differs (operator!=) and repaints.
template <class T, class Get, class Set>
void applyVector(Panel& panel, QObject* sender, T* data, Get get, Set set) {
    applyParsed(
        panel, sender, data, get, set,
        [](const KvLmQPushButton* b) {
            const std::optional<KvGePoint3d> p = appliedPoint(b);
            return p ? std::optional<KvGeVector3d>(asVector(*p)) : std::nullopt;
        },
        [](const KvGeVector3d& a, const KvGeVector3d& b) { return a != b; });
}

/// The "Lineweight" row of an entity, insert or geometry item (all its parts): a byte from 0
/// to 255 written when it changes, then a repaint.
template <class T>
void applyLineweight(Panel& panel, QObject* sender, T* data) {
    const KvLmQPushButton* b = applyButton(sender);
    if (!b || !data)
        return;
    const std::optional<uint8_t> v = appliedLineweight(panel, b);
    if (!v)
        return;
    markShown(b);
    if (data->getLineWeight(KvLm::kAll).getValue() == *v)
        return;
    data->setLineWeight(KvLmLineWeightDef(*v), KvLm::kAll);
    emit panel.updateViewer();
}
} // namespace KvLmUIPageEdits

// An edit slot of the object `Id` names (the geometry item or the entity shown): nothing without
// one; the object opened as its kind
// (`Open`, null raising the toolkit's error) is `d` in `Body`; errors end up in guarded().
#define KV_OPEN_SLOT(Signature, Id, Open, ...)                                                     \
    void KvLmUIOrreryObjectProperties::Signature {                                                 \
        guarded([&] {                                                                              \
            if (Id.isNull())                                                                       \
                return;                                                                            \
            auto data = Id.Open;                                                                   \
            auto* d = data.checked();                                                              \
            __VA_ARGS__                                                                            \
        });                                                                                        \
    }
#define KV_GEOMETRY_SLOT(Signature, Open, ...)                                                     \
    KV_OPEN_SLOT(Signature, m_geometryId, Open, __VA_ARGS__)
#define KV_REAL_SLOT(Slot, Open, Class, Name)                                                      \
    KV_GEOMETRY_SLOT(Slot(), Open(), {                                                             \
        KvLmUIPageEdits::applyReal(*this, sender(), d, &Class::get##Name, &Class::set##Name);      \
    })
#define KV_POINT_SLOT(Slot, Open, Class, Name)                                                     \
    KV_GEOMETRY_SLOT(Slot(), Open(), {                                                             \
        KvLmUIPageEdits::applyPoint(*this, sender(), d, &Class::get##Name, &Class::set##Name);     \
    })
#define KV_VECTOR_SLOT(Slot, Open, Class, Name)                                                    \
    KV_GEOMETRY_SLOT(Slot(), Open(), {                                                             \
        KvLmUIPageEdits::applyVector(*this, sender(), d, &Class::get##Name, &Class::set##Name);    \
    })
// A combo index written when it differs from the stored code.
#define KV_CODE_SLOT(Slot, Open, Name, Count)                                                      \
    KV_GEOMETRY_SLOT(Slot(int index), Open(), {                                                    \
        if (index < 0 || index >= (Count) || d->get##Name() == index)                              \
            return;                                                                                \
        d->set##Name(index);                                                                       \
        emit updateViewer();                                                                       \
    })
