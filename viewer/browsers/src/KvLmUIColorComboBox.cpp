// KvLmUIColorComboBox: the shared colour entries and the colour-definition combo.
#include <ViewerBrowsers/KvLmUIColorComboBox.h>

#include <ViewerShellBase/KvLmUIPrompts.h>
#include <ViewerShellBase/KvViewerStaticData.h>

#include <LM_Orrery/KvLmGs.h>

#include <QAbstractItemView>
#include <QFontMetrics>
#include <QPixmap>
#include <QScrollBar>
#include <QStyle>
#include <QWheelEvent>

namespace {

const QString kSelectColor = QStringLiteral("Select color...");
const QString kByBlock = QStringLiteral("ByBlock");
const QString kByLayer = QStringLiteral("ByLayer");

QStringList& entries() {
    static QStringList s_entries = colorNameList();
    return s_entries;
}

// Adds an entry before "Select color..." unless the list holds the text; true when added.
bool addEntry(const QString& text) {
    QStringList& list = entries();
    if (list.contains(text))
        return false;
    list.append(text);
    list.swapItemsAt(list.size() - 1, list.size() - 2);
    return true;
}

std::vector<uint32_t> paletteOf(const KvLmGsDeviceId& device) {
    if (device.isNull())
        return {};
    KvLmGsDevicePtr d = device.openObject(0);
    return d ? d->getLogicalPalette() : std::vector<uint32_t>();
}

QColor paletteColor(uint32_t entry) {
    return QColor(int(entry & 0xFF), int((entry >> 8) & 0xFF), int((entry >> 16) & 0xFF));
}

} // namespace

const QStringList& KvLmUIColorComboBox::sharedEntries() {
    return entries();
}

QString KvLmUIColorComboBox::rgbText(int r, int g, int b) {
    return QStringLiteral("%1,%2,%3").arg(r).arg(g).arg(b);
}

QColor KvLmUIColorComboBox::colorOfText(const QString& text) {
    if (text.isEmpty() || text == kSelectColor || text == kByBlock || text == kByLayer)
        return QColor();
    if (QColor::isValidColor(text))
        return QColor(text);
    const QStringList parts = text.split(QLatin1Char(','), Qt::SkipEmptyParts);
    if (parts.size() < 3)
        return QColor();
    return QColor(int(parts[0].toUInt() & 0xFF), int(parts[1].toUInt() & 0xFF),
                  int(parts[2].toUInt() & 0xFF), 255);
}

KvLmUIColorComboBox::KvLmUIColorComboBox(const KvLmGsDeviceId& device, const KvLmColorDef& color,
                                         bool hideInherited, QWidget* parent)
    : QComboBox(parent)
    , m_hideInherited(hideInherited)
    , m_deviceId(device)
    , m_colorDef(color) {
    setStyleSheet(QStringLiteral("QComboBox{background: white;}"));
    setFocusPolicy(Qt::NoFocus);
    setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    addStandardColorItems();
    addColorDefItem(color);
    // The popup is as wide as its widest entry with its swatch.
    const int icon = style()->pixelMetric(QStyle::PM_SmallIconSize);
    int widest = 0;
    for (int i = 0; i < count(); ++i)
        widest = std::max(widest, fontMetrics().horizontalAdvance(itemText(i)));
    int width = widest + icon + icon;
    if (count() > maxVisibleItems())
        width += style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    view()->setMinimumWidth(width);
    const qreal ratio = devicePixelRatioF();
    if (ratio > 1.0) {
        QFont f = font();
        const int points = f.pointSize();
        if (points > 0) {
            f.setPointSize(points + points / int(ratio));
            setFont(f);
        }
    }
    m_lastIndex = currentIndex();
    connect(this, SIGNAL(activated(const QString&)), this, SLOT(colorChangedSl(const QString&)));
}

KvLmUIColorComboBox::~KvLmUIColorComboBox() = default;

void KvLmUIColorComboBox::setSwatch(int index, const QColor& color) {
    if (index < 0)
        return;
    const int s = style()->pixelMetric(QStyle::PM_SmallIconSize);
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
        if (i == list.size() - 1 || (m_hideInherited && i == list.size() - 3))
            insertSeparator(i);
        if (m_hideInherited && (entry == kByBlock || entry == kByLayer))
            continue;
        addItem(QIcon(), entry);
        const int row = count() - 1;
        const QColor c = colorOfText(entry);
        if (c.isValid()) {
            setSwatch(row, c);
        } else if (!entry.isEmpty() && entry != kByBlock && entry != kByLayer &&
                   entry != kSelectColor && !m_deviceId.isNull()) {
            const uint32_t index = entry.toUInt();
            if (index < palette.size())
                setSwatch(findText(entry, Qt::MatchExactly | Qt::MatchCaseSensitive),
                          paletteColor(palette[index]));
        }
        ++i;
    }
}

void KvLmUIColorComboBox::selectRgbItem(const QColor& color) {
    const int found = findData(color, Qt::UserRole, Qt::MatchExactly);
    if (found >= 0) {
        setCurrentIndex(found);
        return;
    }
    const QString text = rgbText(color.red(), color.green(), color.blue());
    addEntry(text);
    int row = findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (row < 0) {
        // Before the separator that precedes "Select color...".
        insertItem(std::max(0, count() - 2), text);
        row = findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive);
    }
    setSwatch(row, color);
    setCurrentIndex(row);
}

void KvLmUIColorComboBox::addColorDefItem(const KvLmColorDef& color) {
    auto selectText = [this](const QString& text) {
        setCurrentIndex(findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive));
    };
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
        selectRgbItem(QColor(r, g, b, 255));
        break;
    }
    case KvLmColorDef::kIndexed: {
        const QString text = QStringLiteral("%1").arg(color.getIndex());
        int row = findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive);
        if (row < 0) {
            addEntry(text);
            insertItem(std::max(0, count() - 2), text);
            row = findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive);
            const std::vector<uint32_t> palette = paletteOf(m_deviceId);
            if (size_t(color.getIndex()) < palette.size())
                setSwatch(row, paletteColor(palette[size_t(color.getIndex())]));
        }
        setCurrentIndex(row);
        break;
    }
    }
    m_colorDef = color;
}

void KvLmUIColorComboBox::colorChangedSl(const QString& text) {
    if (text.isEmpty()) {
        m_colorDef.setDefault();
    } else if (text == kSelectColor) {
        uint8_t r = 255, g = 255, b = 255;
        m_colorDef.getColor(r, g, b);
        const QColor chosen =
            KvLmUIPrompts::current().getColor(QColor(r, g, b), nullptr, QString());
        if (!chosen.isValid()) {
            setCurrentIndex(m_lastIndex);
            return;
        }
        m_colorDef.setColor(uint8_t(chosen.red()), uint8_t(chosen.green()), uint8_t(chosen.blue()));
        selectRgbItem(QColor(chosen.red(), chosen.green(), chosen.blue(), 255));
    } else if (text == kByBlock) {
        m_colorDef.setInheritedColor(KvLm::kByBlock);
    } else if (text == kByLayer) {
        m_colorDef.setInheritedColor(KvLm::kByLayer);
    } else if (const QColor c = colorOfText(text); c.isValid()) {
        m_colorDef.setColor(uint8_t(c.red()), uint8_t(c.green()), uint8_t(c.blue()));
    } else {
        m_colorDef.setIndexedColor(int32_t(text.toUInt() & 0xFF));
    }
    m_lastIndex = currentIndex();
    emit colorChanged(m_colorDef);
}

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
