// KvLmUIPalettePanel: the dock panel beside the views: the model browser ("Object explorer"),
// the property panels ("Properties") and the revisions ("Revisions"), with the relay
// KvLmUIPropertiesHolder that brings every selection to the current property panel.
#pragma once

#include <ViewerBrowserPanels/ViewerBrowserPanelsExport.h>

#include <ViewerProperties/KvLmUIBaseObjectProperties.h>
#include <ViewerShellBase/KvLmBaseUIElement.h>

#include <QIcon>
#include <QObject>
#include <QPointer>

class KvLmUIBaseObjectExplorer;
class KvLmUIMHBNodesProperties;
class KvLmUIMHBObjectTreeExplorer;
class KvLmUIObjectNativeProperties;
class KvLmUIOrreryObjectExplorer;
class KvLmUIOrreryObjectProperties;
class KvLmUIPalettePanel;
class KvqRevTab;
class QHBoxLayout;
class QPushButton;
class QTabWidget;
class QVBoxLayout;

/// One titled item of the dock: a header with a title button and the content widget below.
class VIEWERBROWSERPANELS_EXPORT KvLmUIPanelItem : public QObject {
    Q_OBJECT
public:
    KvLmUIPanelItem(QWidget* parent, bool noRefresh, bool fixedOpen);
    QWidget* widget() const { return m_widget; }
    QWidget* content() const { return m_content; }
    /// Stores the content, adds it below the header, visible as the open flag says.
    void setContent(QWidget* content);
    bool isOpen() const { return m_open; }
    QPushButton* titleButton() const { return m_titleButton; }

signals:
    void changedState();
    void refreshBtnSg();
    void restorePaletteStateSg();

public slots:
    void setTitle(const QString& title);
    void onClickTitelButton();

private:
    QPushButton* m_titleButton = nullptr;
    QPushButton* m_arrowButton = nullptr;
    QVBoxLayout* m_layout = nullptr;
    QHBoxLayout* m_header = nullptr;
    QWidget* m_widget = nullptr;
    QWidget* m_content = nullptr;
    bool m_open = false;
    QIcon m_openIcon;
    QIcon m_closedIcon;
};

/// Forwards each selection to the one current panel (mode 0 tabs, 1 node panel, 3 tabs with a
/// hidden bar; 2 only until the dock panel's constructor has run).
class VIEWERBROWSERPANELS_EXPORT KvLmUIPropertiesHolder : public QObject {
    Q_OBJECT
public:
    KvLmUIPropertiesHolder(KvLmUIPalettePanel* owner, QObject* parent);
    KvLmUIBaseObjectProperties* current() const { return m_current; }
    void setCurrent(KvLmUIBaseObjectProperties* panel) { m_current = panel; }
    int mode() const { return m_mode; }
    void setMode(int mode) { m_mode = mode; }

public slots:
    void setKvLmObject(KvLmDatabaseId id, BrowserItemType type);
    void setKvLmObject(KvLmModelId id, BrowserItemType type);
    void setKvLmObject(KvLmLinetypeId id, BrowserItemType type);
    void setKvLmObject(KvLmTextStyleId id, BrowserItemType type);
    void setKvLmObject(KvLmRasterImageId id, BrowserItemType type);
    void setKvLmObject(KvLmBlockId id, BrowserItemType type);
    void setKvLmObject(KvLmLayerId id, BrowserItemType type);
    void setKvLmObject(KvLmEntityId id, BrowserItemType type);
    void setKvLmObject(KvLmGeometryDataId id, BrowserItemType type);
    void setKvLmObject(KvLmGeometryDataId id, BrowserItemType type, uint32_t index);
    void setKvLmObject(KvLmGsDeviceId id, BrowserItemType type);
    void setKvLmObject(KvLmGsViewId id, BrowserItemType type);
    void setKvLmObject(KvLmMaterialId id, BrowserItemType type);
    void setKvLmObject(KvLmGsViewBackgroundId id, BrowserItemType type);
    void setKvLmObject(int count, BrowserItemType type);
    void setKvLmObject(KvLmSelectionSetPtr pSSet, BrowserItemType type);
    void setKvLmObject(const KvRxModelTreeBaseNodePtr& treeNode, BrowserItemType type);
    void setKvLmObject(KvLmGeometryDataId geomId);
    void onDatabaseChanged(KvLmDatabaseId dbId, const KvString& sFilePath);
    void onSetEmpty();

private:
    /// Runs the call on the current panel; a toolkit error ends it there.
    template <class F>
    void forward(F&& f);

    KvLmUIPalettePanel* m_owner;
    KvLmUIBaseObjectProperties* m_current = nullptr;
    int m_mode = 2;
};

class VIEWERBROWSERPANELS_EXPORT KvLmUIPalettePanel : public KvLmBaseUIElement<QWidget> {
public:
    KvLmUIPalettePanel(QWidget* parent, bool hierarchySupport);
    ~KvLmUIPalettePanel() override;

    KvLmUIBaseObjectExplorer* currentExplorer() const { return m_currentExplorer; }
    KvLmUIOrreryObjectProperties* objectProperties() const { return m_objectProperties; }
    KvLmUIObjectNativeProperties* nativeProperties() const { return m_nativeProperties; }
    KvLmUIMHBNodesProperties* nodeProperties() const { return m_nodeProperties; }
    KvLmUIPropertiesHolder* relay() const { return m_relay.data(); }
    KvLmUIPanelItem* explorerItem() const { return m_explorerItem; }
    KvLmUIPanelItem* propertiesItem() const { return m_propertiesItem; }
    KvLmUIPanelItem* revisionsItem() const { return m_revisionsItem; }
    QTabWidget* tabWidget() const { return m_tabWidget; }
    KvqRevTab* revisionTab() const { return m_revisionTab; }
    bool hierarchySupport() const { return m_hierarchySupport; }

    void setCurrentExplorer(KvLmUIBaseObjectExplorer* explorer);
    void connectExplorer(KvLmUIBaseObjectExplorer* explorer);
    void setPropertiesType(int type);
    /// The panel that may show collision results, or null.
    KvLmUIBaseObjectProperties* activePropertiesWidget() const;
    /// Minimum width × 0.1 and maximum width × 0.47 of the three items.
    void setWidthLimits(int width);
    KvLmUIMHBObjectTreeExplorer* createMHBExplorer(const QString& name);
    KvLmUIOrreryObjectExplorer* createOrreryExplorer(const QString& name);

private:
    /// Registers the new explorer under the name, sets it up and makes it the current one.
    void installExplorer(const QString& name, KvLmUIBaseObjectExplorer* explorer);

    bool m_hierarchySupport;
    KvLmUIBaseObjectExplorer* m_currentExplorer = nullptr;
    KvLmUIOrreryObjectProperties* m_objectProperties = nullptr;
    KvLmUIObjectNativeProperties* m_nativeProperties = nullptr;
    KvLmUIMHBNodesProperties* m_nodeProperties = nullptr;
    QPointer<KvLmUIPropertiesHolder> m_relay;              // its Qt parent may go first
    QPointer<KvLmUIBaseObjectProperties> m_collisionPanel; // the one showing collisions
    KvLmUIPanelItem* m_explorerItem = nullptr;
    KvLmUIPanelItem* m_propertiesItem = nullptr;
    QTabWidget* m_tabWidget = nullptr;
    QHBoxLayout* m_propertiesLayout = nullptr;
    KvLmUIPanelItem* m_revisionsItem = nullptr;
    KvqRevTab* m_revisionTab = nullptr;
    QHBoxLayout* m_explorerLayout = nullptr;
};
