// KvLmUIColorComboBox: a combo box showing one colour definition and letting the user pick
// another from the colour entries every colour combo of the run shares.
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
/// (or a colour in the colour dialog) stores the definition and emits colorChanged.
class VIEWERBROWSERS_EXPORT KvLmUIColorComboBox : public QComboBox {
    Q_OBJECT
public:
    /// `device` gives index colours their swatch (may be null); with `hideInherited` the
    /// entries "ByBlock" and "ByLayer" are not offered.
    KvLmUIColorComboBox(const KvLmGsDeviceId& device, const KvLmColorDef& color, bool hideInherited,
                        QWidget* parent);
    ~KvLmUIColorComboBox() override;

    /// Makes the definition current (adding its entry when needed) and stores it; emits
    /// nothing.
    void addColorDefItem(const KvLmColorDef& color);
    const KvLmColorDef& colorDef() const { return m_colorDef; }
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

public slots:
    void colorChangedSl(const QString& text);

protected:
    void wheelEvent(QWheelEvent* event) override;

private:
    void addStandardColorItems();
    /// Makes the item showing an RGB colour current, adding the entry before the separator.
    void selectRgbItem(const QColor& color);
    void setSwatch(int index, const QColor& color);
    /// The colour an entry's text names (named colour or "r,g,b"); invalid for the others.
    static QColor colorOfText(const QString& text);

    bool m_hideInherited;
    KvLmGsDeviceId m_deviceId;
    bool m_readOnly = false;
    KvLmColorDef m_colorDef;
    int m_lastIndex = 0;
};
