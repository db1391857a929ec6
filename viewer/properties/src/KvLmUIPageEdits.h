// The edit rules the entity and geometry pages share: an apply button's row is read only when
// its text was changed from what the row showed, text that is not a number writes nothing and
// shows the stored value again, integers are range-checked before they reach the toolkit.
#pragma once

#include <ViewerProperties/KvLmUIOrreryObjectProperties.h>
#include <ViewerProperties/KvLmUIPropertyFactory.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>

#include <BK_Ge/KvGeContext.h>
#include <BK_Ge/KvGePoint3d.h>
#include <BK_Ge/KvGeVector3d.h>

#include <LM_Orrery/KvLmIds.h>
#include <LM_Orrery/KvLmValueDefs.h>

#include <QString>
#include <QStringList>

#include <cstdint>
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

// Row shapes of the geometry pages. Only real apply buttons are connected: a read-only row has
// none.
/// A read-only count (or any fixed text) row; its line edit.
QLineEdit* fixedRow(Panel* panel, QTreeWidget* tree, QTreeWidgetItem* parent,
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

// Fixed lists and lookups by name shared by the pages.
const QStringList& displayModes();
const QStringList& predefinedLinetypes();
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
/// The name of a layer, linetype or text style id (empty for a null id).
QString layerName(const KvLmLayerId& id);
QString linetypeName(const KvLmLinetypeId& id);
QString textStyleName(const KvLmTextStyleId& id);

/// A real value row: writes the changed value and repaints.
template <class T, class Get, class Set>
void applyReal(Panel& panel, QObject* sender, T* data, Get get, Set set) {
    const KvLmQPushButton* b = applyButton(sender);
    if (!b || !data)
        return;
    const std::optional<double> v = appliedReal(b);
    if (!v)
        return;
    markShown(b);
    if (!differs((data->*get)(), *v))
        return;
    (data->*set)(*v);
    emit panel.updateViewer();
}

/// A point row: writes a point that differs beyond the global tolerance and repaints.
template <class T, class Get, class Set>
void applyPoint(Panel& panel, QObject* sender, T* data, Get get, Set set) {
    const KvLmQPushButton* b = applyButton(sender);
    if (!b || !data)
        return;
    const std::optional<KvGePoint3d> v = appliedPoint(b);
    if (!v)
        return;
    markShown(b);
    if (!pointsDiffer((data->*get)(), *v))
        return;
    (data->*set)(*v);
    emit panel.updateViewer();
}

/// A vector row: writes a vector that differs (operator!=) and repaints.
template <class T, class Get, class Set>
void applyVector(Panel& panel, QObject* sender, T* data, Get get, Set set) {
    const KvLmQPushButton* b = applyButton(sender);
    if (!b || !data)
        return;
    const std::optional<KvGePoint3d> v = appliedPoint(b);
    if (!v)
        return;
    markShown(b);
    if (!((data->*get)() != asVector(*v)))
        return;
    (data->*set)(asVector(*v));
    emit panel.updateViewer();
}
} // namespace KvLmUIPageEdits

// An edit slot of the geometry item shown: nothing without one; the item opened as its kind
// (`Open`, null raising the toolkit's error) is `d` in `Body`; errors end up in guarded().
#define KV_GEOMETRY_SLOT(Signature, Open, ...)                                                     \
    void KvLmUIOrreryObjectProperties::Signature {                                                 \
        guarded([&] {                                                                              \
            if (m_geometryId.isNull())                                                             \
                return;                                                                            \
            auto data = m_geometryId.Open;                                                         \
            auto* d = data.checked();                                                              \
            __VA_ARGS__                                                                            \
        });                                                                                        \
    }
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
