// KvLmUIObjectNativeProperties: the module of an extension, the tab state and the "File" page.
#include <ViewerBrowserPanels/KvLmUIObjectNativeProperties.h>

#include <ViewerBrowserPanels/KvLmUIMHBNodesProperties.h>
#include <ViewerProperties/KvLmUIPropertyRows.h>
#include <ViewerViewport/KvLmUIBaseView.h>

#include <QFileInfo>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

KvLmUIObjectNativeProperties::KvLmUIObjectNativeProperties(QWidget* parent)
    : KvLmUIBaseObjectProperties(parent) {
    m_propertyTree = new QTreeWidget(this);
    m_propertyTree->setObjectName(QStringLiteral("NativePropertiesTree"));
    initTreeWidget(m_propertyTree);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_propertyTree);
    m_panelLayout = layout;
}

KvLmUIObjectNativeProperties::~KvLmUIObjectNativeProperties() = default;

QString KvLmUIObjectNativeProperties::moduleForExtension(const QString& extension) {
    const QString e = extension.toUpper();
    if (e == QLatin1String("DWG") || e == QLatin1String("DXF") || e == QLatin1String("DRW"))
        return QStringLiteral("Dwg2Orrery");
    if (e == QLatin1String("DGN"))
        return QStringLiteral("Dgn2Orrery");
    if (e == QLatin1String("NWD") || e == QLatin1String("NWC"))
        return QStringLiteral("Nw2Orrery");
    if (e == QLatin1String("RFA") || e == QLatin1String("RVT"))
        return QStringLiteral("Bim2Orrery");
    if (e == QLatin1String("IFC") || e == QLatin1String("H5"))
        return QStringLiteral("Ifc2Orrery");
    return QString();
}

bool KvLmUIObjectNativeProperties::nativeAvailable() const {
    // The native properties service comes with a source-format module; none is installed.
    return false;
}

void KvLmUIObjectNativeProperties::updateTabState() {
    if (m_tabWidget && m_tabIndex >= 0)
        m_tabWidget->setTabEnabled(m_tabIndex, nativeAvailable());
}

void KvLmUIObjectNativeProperties::setActiveView(KvLmUIBaseView* view) {
    KvLmUIBaseObjectProperties::setActiveView(view);
    updateTabState();
}

void KvLmUIObjectNativeProperties::onDatabaseChanged(KvLmDatabaseId, const KvString& fileName) {
    m_filePath = QString::fromUtf16(fileName.c_str(), fileName.getLength());
    m_handle = 0;
    updateTabState();
}

void KvLmUIObjectNativeProperties::setKvLmObject(KvRxModelTreeBaseNodePtr node, BrowserItemType) {
    if (KvLmMHBTreeNodePtr n = KvLmMHBTreeNode::fromBase(node.get()))
        chngeCurHandle(n);
}

void KvLmUIObjectNativeProperties::enableObjectNativeProperties(bool bEnable) {
    if (m_tabWidget && m_tabIndex >= 0)
        m_tabWidget->setTabEnabled(m_tabIndex, bEnable && nativeAvailable());
}

void KvLmUIObjectNativeProperties::chngeCurHandle(uint64_t handle) {
    m_handle = handle;
    updateTabState();
}

void KvLmUIObjectNativeProperties::chngeCurHandle(const KvLmMHBTreeNodePtr& node) {
    if (node && isPropertiesShown())
        chngeCurHandle(node->getNativeHandle());
}

void KvLmUIObjectNativeProperties::geomNativeSl(const KvLmGeometryDataId&) {}

void KvLmUIObjectNativeProperties::onPropertiesTabChanged(int index) {
    if (index == m_tabIndex && m_handle == 0)
        onShowFileInfo();
}

void KvLmUIObjectNativeProperties::onShowFileInfo() {
    if (m_activeView)
        showFileInformation(m_activeView->databaseInfo());
}

void KvLmUIObjectNativeProperties::onShowFileInfo(KvLmUIDatabaseInfo* pDbInfo) {
    if (pDbInfo)
        showFileInformation(*pDbInfo);
}

void KvLmUIObjectNativeProperties::showFileInformation(const KvLmUIDatabaseInfo& info) {
    if (!m_propertyTree)
        return;
    m_propertyTree->clear();
    QTreeWidgetItem* file = addTreeItem(m_propertyTree, nullptr, tr("File"), false);
    KvLmUIPropertyRows::setItemBold(file);
    const bool ifc = m_activeView && m_activeView->fileKind() == 9;
    for (const auto& [caption, value] : KvLmUIMHBNodesProperties::fileRows(info, ifc))
        addReadOnlyTextRow(m_propertyTree, file, caption, value);
    file->setExpanded(true);
}

void KvLmUIObjectNativeProperties::onSetEmpty() {
    m_handle = 0;
    if (m_propertyTree)
        m_propertyTree->clear();
}

void KvLmUIObjectNativeProperties::onClearCollisionResultsSl() {
    KvLmUIBaseObjectProperties::onClearCollisionResultsSl();
    if (m_propertyTree)
        m_propertyTree->show();
    onShowFileInfo();
}

void KvLmUIObjectNativeProperties::showMatrix() {
    showMatrixDialog(this, sender());
}
