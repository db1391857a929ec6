// KvLmUIObjectNativeProperties: the properties of the source-file object behind a scene object,
// through the source-format module of the file's extension, or the file's load timings. No
// source-format module is part of Kestrel: for the files it opens the tab stays disabled.
#pragma once

#include <ViewerBrowserPanels/ViewerBrowserPanelsExport.h>

#include <ViewerProperties/KvLmUIBaseObjectProperties.h>

#include <ViewerBrowsers/KvLmUIDatabaseInfo.h>

#include <LM_Orrery/KvLmMHBTreeNode.h>

class VIEWERBROWSERPANELS_EXPORT KvLmUIObjectNativeProperties : public KvLmUIBaseObjectProperties {
    Q_OBJECT
public:
    explicit KvLmUIObjectNativeProperties(QWidget* parent = nullptr);
    ~KvLmUIObjectNativeProperties() override;

    using KvLmUIBaseObjectProperties::setKvLmObject;
    void setKvLmObject(KvRxModelTreeBaseNodePtr node, BrowserItemType type) override;
    void onDatabaseChanged(KvLmDatabaseId id, const KvString& fileName) override;
    void setActiveView(KvLmUIBaseView* view) override;
    /// The source-format module that serves an extension (upper case): "Dwg2Orrery" for DWG,
    /// DXF and DRW, "Dgn2Orrery", "Nw2Orrery", "Bim2Orrery", "Ifc2Orrery"; empty for others.
    static QString moduleForExtension(const QString& extension);
    uint64_t currentHandle() const { return m_handle; }
    const QString& filePath() const { return m_filePath; }
    /// Whether the native tab may be used for the stored file.
    bool nativeAvailable() const;

signals:
    void openObjectPropertiesTabSg();

public slots:
    void enableObjectNativeProperties(bool bEnable);
    void chngeCurHandle(uint64_t handle);
    void chngeCurHandle(const KvLmMHBTreeNodePtr& node);
    void geomNativeSl(const KvLmGeometryDataId& geomId);
    void onPropertiesTabChanged(int index);
    void onShowFileInfo();
    void onShowFileInfo(KvLmUIDatabaseInfo* pDbInfo);
    void onSetEmpty() override;
    void onClearCollisionResultsSl() override;
    void showMatrix();

private:
    void showFileInformation(const KvLmUIDatabaseInfo& info);
    void updateTabState();

    QString m_filePath;
    uint64_t m_handle = 0;
};
