// KvLmUIMHBNodesProperties: the properties of a hierarchy node by category, the scene properties
// of its entity ("Orrery properties") and, for a top node, the file's load timings.
#pragma once

#include <ViewerBrowserPanels/ViewerBrowserPanelsExport.h>

#include <ViewerProperties/KvLmUIBaseObjectProperties.h>

#include <ViewerBrowsers/KvLmUIDatabaseInfo.h>

#include <LM_Orrery/KvLmMHBTreeNode.h>

class VIEWERBROWSERPANELS_EXPORT KvLmUIMHBNodesProperties : public KvLmUIBaseObjectProperties {
    Q_OBJECT
public:
    explicit KvLmUIMHBNodesProperties(QWidget* parent = nullptr);
    ~KvLmUIMHBNodesProperties() override;

    using KvLmUIBaseObjectProperties::setKvLmObject;
    void setKvLmObject(KvRxModelTreeBaseNodePtr node, BrowserItemType type) override;
    void setKvLmObject(KvLmGeometryDataId id) override;
    void rebuildProperties() override;
    bool beginUpdate(QSize& size) override;
    void endUpdate(const QSize& size) override;
    QWidget* rowWidget(QTreeWidgetItem* row) const override;
    /// The visibility of the panel.
    bool isCurrentTab() const override { return isVisible(); }
    const KvRxModelTreeBaseNodePtr& node() const { return m_node; }

    /// The "File" rows of a load record (source kind, IFC or not): caption and "%1 s".
    static std::vector<std::pair<QString, QString>> fileRows(const KvLmUIDatabaseInfo& info,
                                                             bool ifc);

public slots:
    void onClearCollisionResultsSl() override;
    void onSetEmpty() override;
    void showMatrix();

private:
    void fillNodeProperties(const KvRxModelTreeBaseNodePtr& node);
    void fillSceneProperties(const KvLmMHBTreeNodePtr& node);
    void showFileInformation();
    void deleteControls();
    QTreeWidgetItem* categoryItem(const QString& category);

    KvRxModelTreeBaseNodePtr m_node;
};
