// KvLmUIColorComboBox: the shared colour entries and the three colour combo forms;
// KvLmUIDynamicComboBox: object names of a database.
#include <ViewerBrowsers/KvLmUIColorComboBox.h>

#include <ViewerShellBase/KvLmUITextRows.h>

#include <ViewerShellBase/KvLmUIPrompts.h>
#include <ViewerShellBase/KvViewerStaticData.h>

#include <LM_Orrery/KvLmDatabase.h>
#include <LM_Orrery/KvLmGs.h>

#include <QAbstractItemView>
#include <QFontMetrics>
#include <QPixmap>
#include <QScrollBar>
#include <QStyle>
#include <QWheelEvent>

#include <array>

namespace {

// These texts are item text and key at once: entryOf() compares against them, so they stay
// untranslated.
const QString kSelectColor = QStringLiteral("Select color...");
const QString kByBlock = QStringLiteral("ByBlock");
const QString kByLayer = QStringLiteral("ByLayer");
constexpr auto kExact = Qt::MatchExactly | Qt::MatchCaseSensitive;

// One list for the whole process, filled on first use. A colour added by one combo appears in
// combos built later, while those already open keep the items they have.
QStringList& entries() {
    static QStringList s_entries = colorNameList();
    return s_entries;
}

// Adds an entry before "Select color..." unless the list holds the text; true when added.
bool addEntry(const QString& text) {
    QStringList& list = entries();
    if (list.contains(text))
        return false;
    // Append, then swap with the neighbour: "White", "Select color..." plus "1,2,3" becomes
    // "White", "1,2,3", "Select color...". The list must already hold an entry for the swap to
    // have two.
    list.append(text);
    list.swapItemsAt(list.size() - 1, list.size() - 2);
    return true;
}

// An empty palette stands for a null device or one that cannot be opened, so callers check the
// index against the size before reading.
std::vector<uint32_t> paletteOf(const KvLmGsDeviceId& device) {
    if (device.isNull())
        return {};
    KvLmGsDevicePtr d = device.openObject(0);
    return d ? d->getLogicalPalette() : std::vector<uint32_t>();
}

// Red sits in the lowest byte: 0x00204080 gives red 128, green 64, blue 32.
QColor paletteColor(uint32_t entry) {
    return QColor(int(entry & 0xFF), int((entry >> 8) & 0xFF), int((entry >> 16) & 0xFF));
}

// The red, green and blue of "r,g,b" (three or more parts, empty parts dropped), low 8 bits.
bool partsOf(const QString& text, std::array<uint8_t, 3>& rgb) {
    // "1,2,300" gives 1, 2, 44, since 300 & 0xFF is 44. A part that is no number counts as 0,
    // because toUInt() returns 0 on failure.
    const QStringList parts = text.split(QLatin1Char(','), Qt::SkipEmptyParts);
    if (parts.size() < 3)
        return false;
    for (int i = 0; i < 3; ++i)
        rgb[size_t(i)] = uint8_t(parts[i].toUInt() & 0xFF);
    return true;
}

} // namespace

const QStringList& KvLmUIColorComboBox::sharedEntries() {
    return entries();
}

QString KvLmUIColorComboBox::rgbText(int r, int g, int b) {
    return QStringLiteral("%1,%2,%3").arg(r).arg(g).arg(b);
}

// Turns an item's text into its meaning; the order of the tests matters. Names and "#rrggbb" go
// through QColor, "10,20,30" fails there and is split into parts, and what remains is read as an
// index: "7" gives index 7, and text that is no number gives 0.
KvLmUIColorComboBox::Entry KvLmUIColorComboBox::entryOf(const QString& text) {
    Entry e;
    std::array<uint8_t, 3> rgb{};
    if (text.isEmpty()) {
        e.kind = Entry::None;
    } else if (text == kSelectColor) {
        e.kind = Entry::Select;
    } else if (text == kByBlock) {
        e.kind = Entry::ByBlock;
    } else if (text == kByLayer) {
        e.kind = Entry::ByLayer;
    } else if (QColor::isValidColor(text)) {
        const QColor c(text);
        e = {Entry::Rgb, uint8_t(c.red()), uint8_t(c.green()), uint8_t(c.blue()), 0};
    } else if (partsOf(text, rgb)) {
        e = {Entry::Rgb, rgb[0], rgb[1], rgb[2], 0};
    } else {
        e.kind = Entry::Index;
        e.index = text.toUInt();
    }
    return e;
}

// Shared first step of the three change slots. False means the colour dialog was cancelled: the
// slot must return without touching its value or emitting. After a choice the entry is rewritten
// to Rgb, so the slots have no Select case to handle.
bool KvLmUIColorComboBox::activatedEntry(const QString& text, const QColor& start, Entry& entry) {
    entry = entryOf(text);
    if (entry.kind != Entry::Select)
        return true;
    const QColor c = chooseColor(start);
    if (!c.isValid())
        return false;
    entry = {Entry::Rgb, uint8_t(c.red()), uint8_t(c.green()), uint8_t(c.blue()), 0};
    return true;
}

// Common part of the constructors. It needs m_hideInherited and m_deviceId set already, because
// the standard items depend on them. select() runs before the measuring, as it may add an item
// wider than the others.
template <class Select>
void KvLmUIColorComboBox::setUp(Select&& select) {
    KvLmUITextRows::setStyleSheet(this, QStringLiteral("QComboBox{background: white;}"));
    setFocusPolicy(Qt::NoFocus);
    setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    addStandardColorItems();
    select();
    // The popup is as wide as its widest entry with its swatch.
    const int icon = style()->pixelMetric(QStyle::PM_SmallIconSize);
    int widest = 0;
    for (int i = 0; i < count(); ++i)
        widest = std::max(widest, fontMetrics().horizontalAdvance(itemText(i)));
    // A widest text of 90 and an icon of 16 give 122; a list longer than the popup shows at once
    // also gets room for the scroll bar.
    int width = widest + icon + icon;
    if (count() > maxVisibleItems())
        width += style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    view()->setMinimumWidth(width);
    const qreal ratio = devicePixelRatioF();
    if (ratio > 1.0) {
        QFont f = font();
        const int points = f.pointSize();
        // pointSize() is -1 for a font set in pixels, and such a font is left alone.
        if (points > 0) {
            f.setPointSize(points + points / int(ratio));
            setFont(f);
        }
    }
    // The row that chooseColor() goes back to on cancel.
    m_lastIndex = currentIndex();
}

KvLmUIColorComboBox::KvLmUIColorComboBox(const KvCmEntityColor& color, bool hideInherited,
                                         QWidget* parent)
    : QComboBox(parent)
    , m_hideInherited(hideInherited)
    , m_entityColor(color) {
    // Filling and selecting do not run the slot: activated is emitted for a choice by the user and
    // not for setCurrentIndex().
    setUp([&] { selectEntityColorItem(color); });
    connect(this, SIGNAL(activated(const QString&)), this, SLOT(cmColorChangedSl(const QString&)));
}

KvLmUIColorComboBox::KvLmUIColorComboBox(const KvLmGsDeviceId& device, const KvLmColorDef& color,
                                         bool hideInherited, QWidget* parent)
    : QComboBox(parent)
    , m_hideInherited(hideInherited)
    , m_deviceId(device)
    , m_colorDef(color) {
    setUp([&] { addColorDefItem(color); });
    connect(this, SIGNAL(activated(const QString&)), this, SLOT(colorChangedSl(const QString&)));
}

KvLmUIColorComboBox::KvLmUIColorComboBox(const KvLmGsDeviceId& device, const KvLmRGBColorDef& color,
                                         bool hideInherited, QWidget* parent)
    : QComboBox(parent)
    , m_hideInherited(hideInherited)
    , m_deviceId(device)
    , m_rgbColorDef(color) {
    setUp([&] { selectRgbColorDefItem(color); });
    connect(this, SIGNAL(activated(const QString&)), this, SLOT(rgbColorChangedSl(const QString&)));
}

KvLmUIColorComboBox::~KvLmUIColorComboBox() = default;

// Stores the colour twice: as a picture for display and under Qt::UserRole, where
// selectChosenColorItem() searches for it. A negative index, as from a failed findText(), is
// ignored.
void KvLmUIColorComboBox::setSwatch(int index, const QColor& color) {
    if (index < 0)
        return;
    const int s = style()->pixelMetric(QStyle::PM_SmallIconSize);
    // Five pixels lower than wide but at least one high: 16 gives 16 x 11, 4 gives 4 x 1.
    QPixmap swatch(s, std::max(1, s - 5));
    swatch.fill(color);
    setItemData(index, swatch, Qt::DecorationRole);
    setItemData(index, color, Qt::UserRole);
}

void KvLmUIColorComboBox::addStandardColorItems() {
    const QStringList list = entries();
    const std::vector<uint32_t> palette = paletteOf(m_deviceId);
    int i = 0;
    for (const QString& entry : list) {
        // Sets the separator before the last entry. i counts added entries, so with both inherited
        // ones left out the last of 12 is reached at i = 9, which is 12 - 3, and otherwise at 11.
        if (i == list.size() - 1 || (m_hideInherited && i == list.size() - 3))
            insertSeparator(i);
        if (m_hideInherited && (entry == kByBlock || entry == kByLayer))
            continue;
        addItem(QIcon(), entry);
        // Taken from count() and not from i, because the separator occupies a row too.
        const int row = count() - 1;
        const Entry e = entryOf(entry);
        if (e.kind == Entry::Rgb)
            setSwatch(row, QColor(e.red, e.green, e.blue, 255));
        else if (e.kind == Entry::Index && !m_deviceId.isNull() && e.index < palette.size())
            setSwatch(findText(entry, kExact), paletteColor(palette[e.index]));
        ++i;
    }
}

// A text without an item leaves the combo with no selection, as findText() then returns -1.
void KvLmUIColorComboBox::selectText(const QString& text) {
    setCurrentIndex(findText(text, kExact));
}

void KvLmUIColorComboBox::selectChosenColorItem(const QColor& color) {
    // Searches by colour first, so pure red selects a named entry with that colour and does not
    // add "255,0,0". Alpha takes part in the comparison, which is why callers pass 255.
    const int found = findData(color, Qt::UserRole, Qt::MatchExactly);
    if (found >= 0) {
        setCurrentIndex(found);
        return;
    }
    const QString text = rgbText(color.red(), color.green(), color.blue());
    // For combos built later. This combo has its own items and is checked separately below.
    addEntry(text);
    int row = findText(text, kExact);
    if (row < 0) {
        // Before the separator that precedes "Select color...".
        insertItem(std::max(0, count() - 2), text);
        row = findText(text, kExact);
    }
    setSwatch(row, color);
    setCurrentIndex(row);
}

// Shows the colour's method as an item; methods not listed leave the selection alone. The value is
// stored in each case, as cmColorChangedSl() edits that copy.
void KvLmUIColorComboBox::selectEntityColorItem(const KvCmEntityColor& color) {
    switch (color.colorMethod()) {
    case KvCmEntityColor::kByLayer:
        selectText(kByLayer);
        break;
    case KvCmEntityColor::kByBlock:
        selectText(kByBlock);
        break;
    case KvCmEntityColor::kNone:
        selectText(QString());
        break;
    case KvCmEntityColor::kByColor:
        selectChosenColorItem(QColor(color.red(), color.green(), color.blue(), 255));
        break;
    default:
        break;
    }
    m_entityColor = color;
}

void KvLmUIColorComboBox::selectRgbColorDefItem(const KvLmRGBColorDef& color) {
    uint8_t r = 0, g = 0, b = 0;
    // False means the value holds no RGB colour; the first row then stands for it.
    if (!color.getColor(r, g, b))
        setCurrentIndex(0);
    else
        selectChosenColorItem(QColor(r, g, b, 255));
    m_rgbColorDef = color;
}

void KvLmUIColorComboBox::addColorDefItem(const KvLmColorDef& color) {
    switch (color.getType()) {
    case KvLmColorDef::kDefault:
        selectText(QString());
        break;
    case KvLmColorDef::kInherited:
        selectText(color.isInheritedByBlock() ? kByBlock : kByLayer);
        break;
    case KvLmColorDef::kColor: {
        uint8_t r = 0, g = 0, b = 0;
        color.getColor(r, g, b);
        selectChosenColorItem(QColor(r, g, b, 255));
        break;
    }
    case KvLmColorDef::kIndexed: {
        // Indexed colours appear as plain decimal text, which entryOf() reads back as an index.
        const QString text = QStringLiteral("%1").arg(color.getIndex());
        int row = findText(text, kExact);
        if (row < 0) {
            addEntry(text);
            // The last two rows are the separator and "Select color...": with 11 rows the new one
            // goes in at 9, ahead of both.
            insertItem(std::max(0, count() - 2), text);
            row = findText(text, kExact);
            const std::vector<uint32_t> palette = paletteOf(m_deviceId);
            // An index beyond the palette keeps its row without a swatch.
            if (size_t(color.getIndex()) < palette.size())
                setSwatch(row, paletteColor(palette[size_t(color.getIndex())]));
        }
        setCurrentIndex(row);
        break;
    }
    }
    m_colorDef = color;
}

QColor KvLmUIColorComboBox::chooseColor(const QColor& start) {
    const QColor chosen = KvLmUIPrompts::current().getColor(start, nullptr, QString());
    if (!chosen.isValid()) {
        // The click has already moved the combo to "Select color...", so a cancel has to bring
        // back the row chosen before.
        setCurrentIndex(m_lastIndex);
        return QColor();
    }
    // Drops the dialog's alpha so that the colour can match the stored swatches.
    const QColor opaque(chosen.red(), chosen.green(), chosen.blue(), 255);
    selectChosenColorItem(opaque);
    return opaque;
}

void KvLmUIColorComboBox::colorChangedSl(const QString& text) {
    // White is the dialog's starting colour unless getColor() writes the current one over it.
    uint8_t r = 255, g = 255, b = 255;
    m_colorDef.getColor(r, g, b);
    Entry e;
    if (!activatedEntry(text, QColor(r, g, b), e))
        return;
    if (e.kind == Entry::None)
        m_colorDef.setDefault();
    else if (e.kind == Entry::ByBlock)
        m_colorDef.setInheritedColor(KvLm::kByBlock);
    else if (e.kind == Entry::ByLayer)
        m_colorDef.setInheritedColor(KvLm::kByLayer);
    else if (e.kind == Entry::Rgb)
        m_colorDef.setColor(e.red, e.green, e.blue);
    else if (e.kind == Entry::Index)
        m_colorDef.setIndexedColor(int32_t(e.index & 0xFF));
    // Updated before the signal, so a receiver that opens the dialog again finds the right row to
    // return to.
    m_lastIndex = currentIndex();
    emit colorChanged(m_colorDef);
}

void KvLmUIColorComboBox::rgbColorChangedSl(const QString& text) {
    Entry e;
    if (!activatedEntry(text, Qt::white, e))
        return;
    if (e.kind == Entry::None)
        m_rgbColorDef.setDefault();
    else if (e.kind == Entry::Rgb)
        m_rgbColorDef.setColor(e.red, e.green, e.blue);
    // "ByBlock", "ByLayer" and index numbers leave an RGB value as it was.
    m_lastIndex = currentIndex();
    emit colorChanged(m_rgbColorDef);
}

// The entity colour form keeps 16 bits of an index, where colorChangedSl() keeps 8.
void KvLmUIColorComboBox::cmColorChangedSl(const QString& text) {
    Entry e;
    if (!activatedEntry(text, Qt::white, e))
        return;
    if (e.kind == Entry::None)
        m_entityColor.setRGB(0, 0, 0);
    else if (e.kind == Entry::ByBlock)
        m_entityColor.setColorMethod(KvCmEntityColor::kByBlock);
    else if (e.kind == Entry::ByLayer)
        m_entityColor.setColorMethod(KvCmEntityColor::kByLayer);
    else if (e.kind == Entry::Rgb)
        m_entityColor.setRGB(e.red, e.green, e.blue);
    else if (e.kind == Entry::Index)
        m_entityColor.setColorIndex(uint16_t(e.index & 0xFFFF));
    m_lastIndex = currentIndex();
    emit colorChanged(m_entityColor);
}

// Blocks the popup and the wheel in the two overrides below; setUp() has already turned off
// keyboard focus by click and tab. The combo stays enabled, and the object name lets a style sheet
// address it.
void KvLmUIColorComboBox::setReadOnly(bool readOnly) {
    m_readOnly = readOnly;
    if (readOnly)
        setObjectName(QStringLiteral("ReadOnlyComboBox"));
}

void KvLmUIColorComboBox::showPopup() {
    if (!m_readOnly)
        QComboBox::showPopup();
}

void KvLmUIColorComboBox::wheelEvent(QWheelEvent* event) {
    if (!m_readOnly)
        QComboBox::wheelEvent(event);
}

// ---- KvLmUIDynamicComboBox --------------------------------------------------------------------

namespace {

// One list per kind for the whole process, not per combo; a kind outside 1 to 4 falls to slot 0.
QStringList& namesOf(int kind) {
    static std::array<QStringList, 5> s_names;
    return s_names[size_t(kind >= 1 && kind <= 4 ? kind : 0)];
}

// Entries placed ahead of the database's names. As showPopup() uses the kinds, 1 is materials, 2
// linetypes, 3 text styles and 4 layers.
QStringList fixedEntries(int kind) {
    switch (kind) {
    case 1:
        return {QString(), kByBlock, kByLayer};
    case 2:
        return QStringList{QString(), kByBlock, kByLayer} + kvLmPredefinedLinetypeNames();
    case 3:
    case 4:
        return {QString()};
    default:
        return {};
    }
}

QString toQ(const KvString& s) {
    return QString::fromUtf16(s.c_str(), s.getLength());
}

// Appends the names the iterator yields, skipping objects that do not open and names already
// listed, such as a linetype that is also predefined.
template <class Iterator>
void addNames(QStringList& list, Iterator it) {
    for (; !it.done(); it.step())
        if (const auto object = it.current().openObject(0)) {
            const QString name = toQ(object->getName());
            if (!list.contains(name))
                list.append(name);
        }
}

} // namespace

KvLmUIDynamicComboBox::KvLmUIDynamicComboBox(const KvLmDatabaseId& database, int listKind,
                                             QWidget* parent)
    : QComboBox(parent)
    , m_databaseId(database)
    , m_listKind(listKind) {}

KvLmUIDynamicComboBox::~KvLmUIDynamicComboBox() = default;

// Empty for a valid kind too, until some combo of that kind has opened its popup.
const QStringList& KvLmUIDynamicComboBox::sharedNames(int listKind) {
    static const QStringList s_none;
    return listKind >= 1 && listKind <= 4 ? namesOf(listKind) : s_none;
}

// Names are read on the first opening and not at construction, so a combo that is never opened
// costs no database walk. A null or unopenable database shows no popup; kind 0 shows the items the
// caller added.
void KvLmUIDynamicComboBox::showPopup() {
    if (m_databaseId.isNull())
        return;
    if (m_replaced || m_listKind == 0) {
        QComboBox::showPopup();
        return;
    }
    if (m_listKind >= 1 && m_listKind <= 4) {
        KvLmDatabasePtr db = m_databaseId.openObject(0);
        if (!db)
            return;
        QStringList& list = namesOf(m_listKind);
        // Filled once; later combos of the same kind take the list as it is.
        if (list.isEmpty()) {
            for (const QString& entry : fixedEntries(m_listKind))
                if (!list.contains(entry))
                    list.append(entry);
            switch (m_listKind) {
            case 1:
                addNames(list, db->getMaterialsIterator());
                break;
            case 2:
                addNames(list, db->getLinetypesIterator());
                break;
            case 3:
                addNames(list, db->getTextStylesIterator());
                break;
            default:
                addNames(list, db->getLayersIterator());
                break;
            }
        }
        // clear() drops the selection, so the text is saved and looked up again. A text missing
        // from the list falls back to row 0, the empty entry.
        const QString current = currentText();
        clear();
        addItems(list);
        const int row = findText(current, kExact);
        setCurrentIndex(row >= 0 ? row : 0);
    }
    // Later openings of this combo go straight to the popup.
    m_replaced = true;
    QComboBox::showPopup();
}

// Built on first call and returned by reference; fixedEntries() puts these names ahead of a
// database's own linetypes.
const QStringList& kvLmPredefinedLinetypeNames() {
    static const QStringList l = {QStringLiteral("Solid"),
                                  QStringLiteral("DashDot"),
                                  QStringLiteral("Dashed"),
                                  QStringLiteral("Dotted"),
                                  QStringLiteral("Dash2Dot"),
                                  QStringLiteral("Dash3Dot"),
                                  QStringLiteral("LongDash"),
                                  QStringLiteral("LongDashShortDash"),
                                  QStringLiteral("LongDash2ShortDash")};
    return l;
}
