// KvLmUIObjectNativeProperties: the properties of the source-file object behind a scene object,
// through the native properties service of the source-format module of the file's extension,
// or the file's load timings. No source-format module is part of Kestrel: for the files it opens
// the tab stays disabled.
#pragma once

#include <ViewerBrowserPanels/ViewerBrowserPanelsExport.h>

#include <ViewerProperties/KvLmUIBaseObjectProperties.h>

#include <ViewerBrowsers/KvLmUIDatabaseInfo.h>

#include <LM_Orrery/KvLmMHBTreeNode.h>

#include <ViewerPropertyEditors/KvLmUINonCOMPropertyControl.h>

#include <BK_Root/KvRxModule.h>
#include <BK_Root/KvRxNativeProperties.h>
#include <BK_Root/NativePropertyAccessor.h>

#include <QStyledItemDelegate>

#include <vector>

/// Paints hovered rows without the highlight colour.
class VIEWERBROWSERPANELS_EXPORT KvLmUINoFocusItemDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    ~KvLmUINoFocusItemDelegate() override;
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
};

class VIEWERBROWSERPANELS_EXPORT KvLmUIObjectNativeProperties : public KvLmUIBaseObjectProperties {
    Q_OBJECT
public:
    explicit KvLmUIObjectNativeProperties(QWidget* parent = nullptr);
    ~KvLmUIObjectNativeProperties() override;

    using KvLmUIBaseObjectProperties::setKvLmObject;
    void setKvLmObject(KvLmGeometryDataId geomId) override;
    void setKvLmObject(KvRxModelTreeBaseNodePtr treeNode, BrowserItemType type) override;
    void onDatabaseChanged(KvLmDatabaseId databaseId, const KvString& sFileName) override;
    void setActiveView(KvLmUIBaseView* pActiveView) override;
    bool beginUpdate(QSize& size) override;
    void endUpdate(const QSize& size) override;
    QWidget* rowWidget(QTreeWidgetItem* row) const override;
    void rebuildProperties() override;

    /// The source-format module that serves an extension (upper case): "Dwg2Orrery" for DWG,
    /// DXF and DRW, "Dgn2Orrery", "Nw2Orrery", "Bim2Orrery", "Ifc2Orrery"; empty for others.
    static QString moduleForExtension(const QString& extension);
    /// Exactly the upper-case extensions that have a module (case-sensitive).
    static bool hasNativeProperties(const QString& extension);
    /// The text after the last "." (the whole text without one), upper-cased.
    static QString extensionOf(const QString& path);

    uint64_t currentHandle() const { return m_handle; }
    const QString& filePath() const { return m_filePath; }
    const KvRxModulePtr& module() const { return m_module; }
    const KvRxNativePropertiesServicePtr& service() const { return m_service; }
    /// The accessor the member rows read and write through (over the service).
    const NativePropertyAccessorPtr& accessor() const { return m_accessor; }
    /// Decides and applies whether the native tab can be used for a file.
    bool updateNativeAvailability(const QString& path);
    bool isModuleForExtension(const QString& extension) const;
    bool loadModuleForExtension(const QString& extension);
    void unloadNativeModule();
    bool openNativeFile();

signals:
    void openObjectPropertiesTabSg();

public slots:
    void enableObjectNativeProperties(bool bEnable);
    void chngeCurHandle(uint64_t dbHandle);
    void chngeCurHandle(const KvLmMHBTreeNodePtr& pTvNode);
    void onPropertiesTabChanged(int index);
    void onSetEmpty() override;
    void fillNativeProperties(uint64_t dbHandle, const KvLmMHBTreeNodePtr& pTvNode);
    void fillNativeProperties(uint64_t dbHandle);
    void onShowFileInfo();
    void onShowFileInfo(KvLmUIDatabaseInfo* pDbInfo);
    void geomNativeSl(const KvLmGeometryDataId& geomId);
    void onClearCollisionResultsSl() override;
    void showMatrix();

private:
    void createPropertiesTree();
    void showFileInformation(const KvLmUIDatabaseInfo* info);
    void collectRows(const KvRxMemberIteratorPtr& it, uint64_t dbHandle);
    void placeRows();
    void addNativeControlRow(QTreeWidgetItem* parent, KvLmUINonCOMPropertyControl* control);
    void deleteControls();
    void setNativeTabEnabled(bool on);
    /// The node setter's work for a hierarchy node.
    void takeNodeHandle(const KvLmMHBTreeNodePtr& node);
    bool serviceHasFileOpen() const;

    uint64_t m_handle = 0;
    KvRxModulePtr m_module;
    QString m_moduleName; // the name it was loaded by
    KvRxNativePropertiesServicePtr m_service;
    NativePropertyAccessorPtr m_accessor;
    QString m_filePath;
    std::vector<KvLmUIPropertyRowEntry> m_rows;
};
