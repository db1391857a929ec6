// KvLmUIHighlightStylesDlg: the editor of a scene database's highlight styles: a list of the
// styles, a preview on sample objects, the "2D"/"3D" entry pages of the style being edited,
// Add, Remove, Reset, and Ok, which copies the changed working copies back.
#pragma once

#include <ViewerViewport/ViewerViewportExport.h>

#include <LM_Orrery/KvLmIds.h>
#include <LM_Orrery/KvLmValueDefs.h>

#include <QDialog>
#include <QList>
#include <QObject>

#include <functional>
#include <map>

struct KvLmHighlightEntry;
class KvLmUIBaseView;
class KvLmUIHighlightStylesPreview;
class QGroupBox;
class QLayout;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QTabWidget;
class QVBoxLayout;

/// Swallows wheel events over the control it filters.
class VIEWERVIEWPORT_EXPORT WheelEventHandler : public QObject {
    Q_OBJECT
public:
    explicit WheelEventHandler(QObject* parent);
    ~WheelEventHandler() override;
    bool eventFilter(QObject* watched, QEvent* event) override;
};

/// True when the 3D entry (4) or the 3D top entry (8) draws visible edges in a mode other than
/// "Exist": switching such a style needs a regeneration.
VIEWERVIEWPORT_EXPORT bool highlightStyleNeedsRegen(const KvLmHighlightStyleId& style);

class VIEWERVIEWPORT_EXPORT KvLmUIHighlightStylesDlg : public QDialog {
    Q_OBJECT
public:
    KvLmUIHighlightStylesDlg(const KvLmHighlightStyleId& initialStyle, bool is3D,
                             KvLmUIBaseView* baseView, QWidget* parent);
    ~KvLmUIHighlightStylesDlg() override;

    bool applyChangedStyles();
    void switchPreviewMode();
    void resetHighlightStyle();
    void rebuildEntryPages();

    const KvLmHighlightStyleId& currentStyleId() const { return m_currentStyle; }
    KvLmUIHighlightStylesPreview* preview() const { return m_preview; }
    QListWidget* styleList() const { return m_styleList; }
    QTabWidget* entryTabs() const { return m_entryTabs; }
    QPushButton* removeButton() const { return m_removeButton; }
    QPushButton* resetButton() const { return m_resetButton; }
    QPushButton* addButton() const { return m_addButton; }
    QPushButton* switchButton() const { return m_switchButton; }
    QPushButton* okButton() const { return m_okButton; }
    QPushButton* cancelButton() const { return m_cancelButton; }
    const std::map<int, QList<QWidget*>>& colorControls() const { return m_colorControls; }

public slots:
    void onTopOfDepthChanged(int state);
    void onVisibilityChanged(int state);
    void onColorChanged(const KvLmRGBColorDef& color);
    void onTransparencyChanged(int value);
    void onEnableColor();
    void onEnableStipple();
    void onLineweightChanged(int value);
    void onEdgeModeChanged(int value);
    void okBtnClicked();
    void addHighlightStyle();
    void removeHighlightStyle();
    void changeHighlightStyle(QListWidgetItem* current, QListWidgetItem* previous);

private:
    QVBoxLayout* buildListColumn(bool is3D);
    int fillStyleList();
    QVBoxLayout* buildPagesColumn();
    void connectButtons();
    QGroupBox* createFacesGroup(const KvLmSmartPtr<KvLmHighlightStyle>& style, int entry);
    QGroupBox* createEdgesGroup(const KvLmSmartPtr<KvLmHighlightStyle>& style, int entry);
    /// The Color/Stipple radios and the colour and transparency rows of one faces or edges group.
    void addColorRows(QGroupBox* group, QVBoxLayout* layout, int tag, KvLmRGBColorDef color,
                      int transparency, bool stipple);
    void setStippleMode(int stipple, int flag);
    static void clearLayout(QLayout* layout);
    /// The tag of a sender (its "PropertyFlag"); false when there is no sender or preview.
    bool senderTag(int& tag, bool anyObject = false) const;
    /// Writes one part of an entry of the preview's current style and refreshes the preview.
    void editEntry(int tag, const std::function<void(KvLmHighlightEntry&, bool faces)>& edit);
    KvLmDatabaseId viewDatabase() const;

    KvLmUIBaseView* m_baseView;
    KvLmHighlightStyleId m_initialStyle;
    KvLmHighlightStyleId m_currentStyle;
    KvLmUIHighlightStylesPreview* m_preview = nullptr;
    QListWidget* m_styleList = nullptr;
    QTabWidget* m_entryTabs = nullptr;
    QVBoxLayout* m_pagesLayout = nullptr;
    QPushButton* m_removeButton = nullptr;
    QPushButton* m_resetButton = nullptr;
    QPushButton* m_addButton = nullptr;
    QPushButton* m_switchButton = nullptr;
    QPushButton* m_okButton = nullptr;
    QPushButton* m_cancelButton = nullptr;
    std::map<int, QList<QWidget*>> m_colorControls;
};
