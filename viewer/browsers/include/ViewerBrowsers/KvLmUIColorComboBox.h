// KvLmUIColorComboBox: a combo box showing one colour and letting the user pick another from the
// colour entries every colour combo of the run shares; KvLmUIDynamicComboBox: a combo box listing
// the names of one kind of object of a scene database.
#pragma once

#include <ViewerBrowsers/ViewerBrowsersExport.h>

#include <LM_Orrery/KvLmIds.h>
#include <LM_Orrery/KvLmValueDefs.h>

#include <QColor>
#include <QComboBox>
#include <QStringList>

class QWheelEvent;

/// The shared entries: the empty entry, "ByBlock", "ByLayer", the named colours, the colours
/// added during the run ("r,g,b" or an index number), "Select color..." last. Choosing an entry
/// (or a colour in the colour dialog) stores the value and emits colorChanged. Three forms, one
/// per colour type: entity colour, colour definition and RGB definition.
class VIEWERBROWSERS_EXPORT KvLmUIColorComboBox : public QComboBox {
    Q_OBJECT
public:
    /// Entity colour form: no device.
    KvLmUIColorComboBox(const KvCmEntityColor& color, bool hideInherited, QWidget* parent);
    /// Colour definition form; `device` gives index colours their swatch (may be null); with
    /// `hideInherited` the entries "ByBlock" and "ByLayer" are not offered.
    KvLmUIColorComboBox(const KvLmGsDeviceId& device, const KvLmColorDef& color, bool hideInherited,
                        QWidget* parent);
    /// RGB definition form.
    KvLmUIColorComboBox(const KvLmGsDeviceId& device, const KvLmRGBColorDef& color,
                        bool hideInherited, QWidget* parent);
    ~KvLmUIColorComboBox() override;

    /// Makes the definition current (adding its entry when needed) and stores it; emits
    /// nothing.
    void addColorDefItem(const KvLmColorDef& color);
    const KvLmColorDef& colorDef() const { return m_colorDef; }
    const KvLmRGBColorDef& rgbColorDef() const { return m_rgbColorDef; }
    const KvCmEntityColor& entityColor() const { return m_entityColor; }
    bool hideInherited() const { return m_hideInherited; }
    /// A read-only combo opens no popup, ignores the wheel and is named "ReadOnlyComboBox".
    void setReadOnly(bool readOnly);
    bool isReadOnly() const { return m_readOnly; }
    void showPopup() override;

    /// The entries every colour combo of the run offers, in order.
    static const QStringList& sharedEntries();
    /// The text of an RGB entry: "r,g,b".
    static QString rgbText(int r, int g, int b);

signals:
    void colorChanged(KvLmColorDef color);
    void colorChanged(KvLmRGBColorDef color);
    void colorChanged(KvCmEntityColor color);

public slots:
    void colorChangedSl(const QString& text);
    void rgbColorChangedSl(const QString& text);
    void cmColorChangedSl(const QString& text);

protected:
    void wheelEvent(QWheelEvent* event) override;

private:
    /// Steps 2 to 7 of every constructor around making `select` current.
    template <class Select>
    void setUp(Select&& select);
    void addStandardColorItems();
    void selectEntityColorItem(const KvCmEntityColor& color);
    void selectRgbColorDefItem(const KvLmRGBColorDef& color);
    /// Makes the item showing an RGB colour current. An entry missing from this combo (added to
    /// the shared list after it was built) is inserted before the separator.
    void selectChosenColorItem(const QColor& color);
    void selectText(const QString& text);
    /// Runs the colour dialog; an invalid colour (cancelled) restores the former entry.
    QColor chooseColor(const QColor& start);
    void setSwatch(int index, const QColor& color);
    /// What an entry's text stands for, in the order the three forms test it.
    struct Entry {
        enum Kind { None, Select, ByBlock, ByLayer, Rgb, Index };
        Kind kind = None;
        uint8_t red = 0, green = 0, blue = 0;
        uint32_t index = 0;
    };
    static Entry entryOf(const QString& text);
    /// The entry of an activated text; "Select color..." runs the dialog from `start` and gives
    /// its colour as `Rgb`. False when the dialog was cancelled (the former entry is back).
    bool activatedEntry(const QString& text, const QColor& start, Entry& entry);

    bool m_hideInherited;
    KvLmGsDeviceId m_deviceId;
    bool m_readOnly = false;
    KvLmColorDef m_colorDef;
    KvLmRGBColorDef m_rgbColorDef;
    KvCmEntityColor m_entityColor{uint32_t(KvCmEntityColor::kByColor) << 24};
    int m_lastIndex = 0;
};

/// A text combo whose items become, on its first popup, the names of one kind of object (1
/// materials, 2 linetypes, 3 text styles, 4 layers; 0 a plain combo). The name lists are shared
/// by the run and filled once, from the first database that opens a popup of the kind.
class VIEWERBROWSERS_EXPORT KvLmUIDynamicComboBox : public QComboBox {
    Q_OBJECT
public:
    KvLmUIDynamicComboBox(const KvLmDatabaseId& database, int listKind, QWidget* parent);
    ~KvLmUIDynamicComboBox() override;
    void showPopup() override;
    int listKind() const { return m_listKind; }
    /// The shared names of a kind (empty until a popup of that kind opened).
    static const QStringList& sharedNames(int listKind);

private:
    KvLmDatabaseId m_databaseId;
    int m_listKind;
    bool m_replaced = false;
};

/// The predefined linetypes' names by code (0 Solid to 8 LongDash2ShortDash).
VIEWERBROWSERS_EXPORT const QStringList& kvLmPredefinedLinetypeNames();

Q_DECLARE_METATYPE(KvLmColorDef)
Q_DECLARE_METATYPE(KvLmRGBColorDef)
Q_DECLARE_METATYPE(KvCmEntityColor)
