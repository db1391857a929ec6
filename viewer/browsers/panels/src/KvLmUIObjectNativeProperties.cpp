// KvLmUIObjectNativeProperties: the module of an extension and its native properties service,
// the member rows of a native object, the tab state and the "File" page.
#include <ViewerBrowserPanels/KvLmUIObjectNativeProperties.h>

#include "KvLmUIPanelsShared.h"

#include "KvLmUIPropertyTreeSteps.h"

#include <ViewerBrowserPanels/KvLmUIMHBNodesProperties.h>
#include <ViewerProperties/KvLmUIPropertyRows.h>
#include <ViewerPropertyEditors/KvLmUINonCOMPropertyFactory.h>
#include <ViewerPropertyEditors/KvLmUINonCOMValueControls.h>
#include <ViewerPropertyEditors/KvLmUIPropertyControlRows.h>
#include <ViewerPropertyEditors/KvLmUIPropertyEditorErrors.h>
#include <ViewerViewport/KvLmUIBaseView.h>

#include <LM_Orrery/KvLmGeometry.h>

#include <BK_Root/KvError.h>
#include <BK_Root/KvRxAttributes.h>
#include <BK_Root/KvRxDynamicLinker.h>

#include <QLineEdit>
#include <QPainter>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QTreeWidget>

#include <algorithm>

namespace {

using KvLmUIPanelsShared::toQ;
// The length is passed explicitly, so a null character within the text does not cut it short.
// QString counts UTF-16 units, which is what the target string expects.
KvString toKv(const QString& s) {
    return KvString(std::u16string(reinterpret_cast<const char16_t*>(s.utf16()), size_t(s.size())));
}

} // namespace

KvLmUINoFocusItemDelegate::~KvLmUINoFocusItemDelegate() = default;

// The option is const, so the hover colour is changed in a copy: under the mouse the highlight
// brush becomes white, and the base class does the drawing.
void KvLmUINoFocusItemDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                      const QModelIndex& index) const {
    QStyleOptionViewItem copy(option);
    if (copy.state & QStyle::State_MouseOver)
        copy.palette.setBrush(QPalette::All, QPalette::Highlight, QBrush(Qt::white));
    QStyledItemDelegate::paint(painter, copy, index);
}

KvLmUIObjectNativeProperties::KvLmUIObjectNativeProperties(QWidget* parent)
    : KvLmUIBaseObjectProperties(parent) {
    // The tree must exist before it is handed over as the panel's content.
    createPropertiesTree();
    setPanelContent(m_propertyTree);
}

KvLmUIObjectNativeProperties::~KvLmUIObjectNativeProperties() {
    // Controls are deleted while the module is still loaded, since they were built from its
    // members and accessor.
    deleteControls();
    unloadNativeModule();
}

// Also called by beginUpdate, which replaces the whole tree for each fill. The delegate is a child
// of the tree and so goes when the tree does.
void KvLmUIObjectNativeProperties::createPropertiesTree() {
    m_propertyTree = new QTreeWidget(this);
    m_propertyTree->setItemDelegate(new KvLmUINoFocusItemDelegate(m_propertyTree));
    m_propertyTree->setObjectName(QStringLiteral("NativePropertiesTree"));
    KvLmUIBaseObjectProperties::initTreeWidget(m_propertyTree);
}

// ---- modules by extension ---------------------------------------------------------------------

QString KvLmUIObjectNativeProperties::moduleForExtension(const QString& extension) {
    // Case does not matter here: "dxf" and "DXF" both give Dwg2Orrery. An unknown extension gives
    // an empty string, which the callers read as no module.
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

bool KvLmUIObjectNativeProperties::hasNativeProperties(const QString& extension) {
    // Only an upper-case extension is accepted, so "DWG" gives true and "dwg" false. The callers
    // here pass the result of extensionOf, which is already upper case.
    return extension == extension.toUpper() && !moduleForExtension(extension).isEmpty();
}

QString KvLmUIObjectNativeProperties::extensionOf(const QString& path) {
    const int dot = path.lastIndexOf(QLatin1Char('.'));
    // "plans/house.dwg" gives "DWG". A name without a dot comes back whole in upper case and then
    // matches no module.
    return (dot < 0 ? path : path.mid(dot + 1)).toUpper();
}

bool KvLmUIObjectNativeProperties::isModuleForExtension(const QString& extension) const {
    if (!m_module)
        return false;
    // The module's own file name is preferred; the name it was loaded by stands in when that is
    // empty.
    QString name = toQ(m_module->moduleFileName());
    if (name.isEmpty())
        name = m_moduleName;
    // Cuts off the folders for either kind of separator. If neither occurs both searches give -1,
    // and -1 + 1 keeps the name from its first character.
    name = name.mid(
        std::max(name.lastIndexOf(QLatin1Char('/')), name.lastIndexOf(QLatin1Char('\\'))) + 1);
    return name.left(3).toUpper() == extension;
}

// Replaces the loaded module. True means that a module is assigned to the extension; whether it
// was really loaded shows in m_module, which the caller tests.
bool KvLmUIObjectNativeProperties::loadModuleForExtension(const QString& extension) {
    if (extension.isEmpty())
        return false;
    // The old module goes first, even when nothing is found to replace it.
    unloadNativeModule();
    const QString name = moduleForExtension(extension);
    if (name.isEmpty())
        return false;
    KvRxModulePtr module = kvrxDynamicLinker()->loadModule(toKv(name), true);
    if (module) {
        m_module = module;
        m_moduleName = name;
    }
    return true;
}

void KvLmUIObjectNativeProperties::unloadNativeModule() {
    if (!m_module)
        return;
    // Controls go before the file is closed, because they show values read from it.
    if (m_service && (!isModuleForExtension(extensionOf(m_filePath)) || serviceHasFileOpen())) {
        deleteControls();
        m_service->closeFile();
    }
    // The name is copied because the member is cleared before the linker needs it.
    const QString name = m_moduleName;
    // All three references are dropped before unloadModule. An object of the module released after
    // that would run code that is no longer loaded.
    m_accessor = nullptr;
    m_service = nullptr;
    m_module = nullptr;
    m_moduleName.clear();
    if (!name.isEmpty())
        kvrxDynamicLinker()->unloadModule(toKv(name));
}

bool KvLmUIObjectNativeProperties::serviceHasFileOpen() const {
    return m_service && m_service->isFileOpen(toKv(m_filePath));
}

bool KvLmUIObjectNativeProperties::openNativeFile() {
    if (!m_service)
        return false;
    // A file already open is not opened again. openFile reports success with 0.
    return serviceHasFileOpen() || m_service->openFile(toKv(m_filePath), 0) == 0;
}

void KvLmUIObjectNativeProperties::setNativeTabEnabled(bool on) {
    // Does nothing until the panel has been given its tab widget and a valid index.
    if (m_tabWidget && m_tabIndex >= 0)
        m_tabWidget->setTabEnabled(m_tabIndex, on);
}

// Brings module, service and file into line with the extension and sets the tab to match. Each
// step needs the one before it, and a failure at any of them disables the tab and switches to the
// object properties. The path only supplies the extension; the file opened is m_filePath, so the
// callers set that first.
bool KvLmUIObjectNativeProperties::updateNativeAvailability(const QString& path) {
    const QString extension = extensionOf(path);
    auto unavailable = [this] {
        emit openObjectPropertiesTabSg();
        setNativeTabEnabled(false);
        return false;
    };
    if (!hasNativeProperties(extension)) {
        unloadNativeModule();
        return unavailable();
    }
    if (!m_module || !isModuleForExtension(extension))
        loadModuleForExtension(extension);
    // The service is made once per loaded module and the accessor is bound to it, so both are
    // replaced together. A module that does not offer native properties leaves the service null,
    // and the checks below then report the tab as unavailable.
    if (m_module && !m_service)
        if (KvSmartPtr<KvRxNativePropertiesModule> native =
                KvRxNativePropertiesModule::cast(m_module.get()))
            if ((m_service = native->createNativePropertiesService()))
                m_accessor.reset(new KvRxServicePropertyAccessor(m_service));
    if (m_service && !m_service->isReady())
        return unavailable();
    // isFileOpen is asked first, so a file already open is kept.
    if (m_module && m_service &&
        (m_service->isFileOpen(toKv(m_filePath)) ||
         m_service->openFile(toKv(m_filePath), 0) == 0)) {
        setNativeTabEnabled(true);
        return true;
    }
    return unavailable();
}

// ---- slots ------------------------------------------------------------------------------------

void KvLmUIObjectNativeProperties::onDatabaseChanged(KvLmDatabaseId, const KvString& sFileName) {
    const QString name = toQ(sFileName);
    if (hasNativeProperties(extensionOf(name)) && m_tabWidget)
        m_tabWidget->setEnabled(true);
    // A repeated notice for the same file changes nothing. For a new file the module is loaded
    // only if this tab is in front; otherwise the work waits until onPropertiesTabChanged.
    if (m_filePath != name) {
        m_filePath = name;
        if (isCurrentTab())
            updateNativeAvailability(name);
    }
}

void KvLmUIObjectNativeProperties::onPropertiesTabChanged(int index) {
    if (index != m_tabIndex)
        return;
    // An open file needs no module change and goes straight to the fill at the end. Otherwise
    // availability is worked out anew, and with no object chosen (handle 0) the tab stays open for
    // the "File" page even if that fails.
    if (m_module && m_service && serviceHasFileOpen()) {
        openNativeFile();
    } else if (updateNativeAvailability(m_filePath) || m_handle == 0) {
        setNativeTabEnabled(true);
        if (m_tabWidget) {
            // Without the blocker, setting the index could send another tab change back into this
            // slot.
            const QSignalBlocker block(m_tabWidget);
            m_tabWidget->setCurrentIndex(m_tabIndex);
        }
        onShowFileInfo();
    } else {
        emit openObjectPropertiesTabSg();
    }
    // Reached from every branch; it returns at once if there is no service.
    fillNativeProperties(m_handle);
}

void KvLmUIObjectNativeProperties::enableObjectNativeProperties(bool bEnable) {
    if (!bEnable)
        emit openObjectPropertiesTabSg();
    setNativeTabEnabled(bEnable);
}

void KvLmUIObjectNativeProperties::chngeCurHandle(uint64_t dbHandle) {
    if (!isPropertiesShown())
        return;
    setNativeTabEnabled(true);
    // The handle is kept even if the tab is hidden or the file closed, so onPropertiesTabChanged
    // can fill the rows later. Handle 0 stands for no object and brings up the "File" page.
    m_handle = dbHandle;
    if (!isCurrentTab() || !serviceHasFileOpen())
        return;
    if (dbHandle != 0)
        fillNativeProperties(dbHandle);
    else
        onShowFileInfo();
}

// Same course as for a plain handle, with the handle taken from the node. A null node leaves the
// present handle and rows as they are.
void KvLmUIObjectNativeProperties::takeNodeHandle(const KvLmMHBTreeNodePtr& node) {
    if (!isPropertiesShown() || !node)
        return;
    m_handle = node->getNativeHandle();
    setNativeTabEnabled(true);
    if (!isCurrentTab() || !serviceHasFileOpen())
        return;
    if (m_handle != 0)
        fillNativeProperties(m_handle, node);
    else
        onShowFileInfo();
}

void KvLmUIObjectNativeProperties::chngeCurHandle(const KvLmMHBTreeNodePtr& pTvNode) {
    takeNodeHandle(pTvNode);
}

void KvLmUIObjectNativeProperties::setKvLmObject(KvRxModelTreeBaseNodePtr treeNode,
                                                 BrowserItemType) {
    // A node of another class is ignored and the panel keeps what it shows.
    if (KvLmMHBTreeNodePtr n = KvLmMHBTreeNode::fromBase(treeNode.get()))
        takeNodeHandle(n);
}

void KvLmUIObjectNativeProperties::geomNativeSl(const KvLmGeometryDataId& geomId) {
    // Controls are deleted before the tree is cleared, as they sit in its rows. For a sub-entity
    // the panel then stays empty; other geometries get their own properties.
    deleteControls();
    if (m_propertyTree)
        m_propertyTree->clear();
    if (geomId.getType() != KvLmGeometryType::kSubEntity)
        fillGeometryOrreryProperties(geomId);
}

void KvLmUIObjectNativeProperties::setKvLmObject(KvLmGeometryDataId geomId) {
    geomNativeSl(geomId);
}

void KvLmUIObjectNativeProperties::setActiveView(KvLmUIBaseView* pActiveView) {
    // Losing the view also means giving up the module and its open file, before the base class
    // forgets the view.
    if (!pActiveView)
        unloadNativeModule();
    KvLmUIBaseObjectProperties::setActiveView(pActiveView);
}

void KvLmUIObjectNativeProperties::rebuildProperties() {
    if (startRebuild())
        fillNativeProperties(m_handle);
}

void KvLmUIObjectNativeProperties::onClearCollisionResultsSl() {
    KvLmUIBaseObjectProperties::onClearCollisionResultsSl();
    if (m_activeView)
        onShowFileInfo();
}

void KvLmUIObjectNativeProperties::onSetEmpty() {
    KvLmUIBaseObjectProperties::rebuildProperties();
    emit openObjectPropertiesTabSg();
    deleteControls();
    if (m_propertyTree) {
        m_propertyTree->clear();
        m_propertyTree->resize(size());
    }
    // Handle 0 makes later fills and tab changes treat the panel as having no object.
    m_handle = 0;
    emit externalFrameChangeSg(tr("Properties"));
    emit restorePaletteStateSg();
}

void KvLmUIObjectNativeProperties::showMatrix() {
    showMatrixDialog(this, sender());
}

// ---- the member rows --------------------------------------------------------------------------

void KvLmUIObjectNativeProperties::fillNativeProperties(uint64_t dbHandle,
                                                        const KvLmMHBTreeNodePtr&) {
    fillNativeProperties(dbHandle);
}

// Reads all members into m_rows first and puts them into the tree afterwards, so categories can be
// sorted as a whole. Without a service nothing happens.
void KvLmUIObjectNativeProperties::fillNativeProperties(uint64_t dbHandle) {
    if (!m_service)
        return;
    // The first error of the fill (an accessor or a member that failed) is shown once.
    KvLmUIPropertyEditorErrors::Scope errors(this);
    int32_t ignored = 0;
    KvRxMemberIteratorPtr it;
    if (!KvLmUIPropertyEditorErrors::guard(
            [&] { it = m_service->newMemberIterator(dbHandle, &ignored); }, this))
        return;
    // An object without members leaves the present tree alone, because this test comes before the
    // update begins.
    if (!it || it->done())
        return;
    UpdateScope scope(this);
    if (!scope.started())
        return;
    // Errors are caught here so that placeRows runs in every case and the rows already collected
    // are not lost.
    try {
        collectRows(it, dbHandle);
    } catch (const KvError_NotThatKindOfClass&) {
        // A member of the wrong class ends the fill; the rows met so far are shown.
    } catch (...) {
        KvLmUIPropertyEditorErrors::report(KvLmUIPropertyEditorErrors::currentExceptionText(),
                                           this);
    }
    placeRows();
}

void KvLmUIObjectNativeProperties::collectRows(const KvRxMemberIteratorPtr& it, uint64_t dbHandle) {
    for (; !it->done(); it->next()) {
        KvSmartPtr<KvRxMember> member = it->current();
        KvLmUINonCOMPropertyInfo info;
        info.instance = dbHandle;
        // Neither a collection nor a property: the toolkit's wrong-class error ends the fill.
        if (assignRuntimeMember(info, member)) {
            // A member whose value cannot be read, or is empty, is left out and the loop goes on
            // with the next. When assignRuntimeMember answers false, no value is read and the
            // control is built from the member alone.
            bool failed = !KvLmUIPropertyEditorErrors::guard(
                [&] { info.value = m_accessor->getValue(dbHandle, info.member, nullptr, nullptr); },
                this);
            if (failed || info.value == KvRxValue())
                continue;
        }
        QString category;
        float weight = 0.0f;
        KvLmUINonCOMPropertyControl* control = nullptr;
        // A control that cannot be built is left out with its sub-controls; the others stay.
        KvLmUIPropertyEditorErrors::guard(
            [&] {
                control = createPropertyControl(info, true, m_accessor, category, weight, nullptr);
            },
            this);
        // A row needs both a control and a category to stand under. A control without a category
        // is deleted at once, since nothing else would hold it.
        if (control && !category.isEmpty())
            m_rows.push_back({control, category, weight});
        else
            KvLmUINonCOMPropertyControl::deleteWithSubControls(control);
    }
}

// Sorting comes first, because rows are added in list order. Then the category items are created
// and put into the tree, and only after that are the rows hung under them.
void KvLmUIObjectNativeProperties::placeRows() {
    sortPropertyRows(m_rows.begin(), m_rows.end());
    for (const KvLmUIPropertyRowEntry& row : m_rows)
        KvLmUIPropertyTreeSteps::categoryItem(m_categoryItems, row.category);
    const QStringList order =
        KvLmUIPropertyTreeSteps::addCategoryItems(m_propertyTree, m_categoryItems);
    for (const KvLmUIPropertyRowEntry& row : m_rows)
        addNativeControlRow(m_categoryItems.value(row.category), row.control);
    // The controls now belong to m_propertyControls, where addNativeControlRow entered them; only
    // the list of entries is emptied.
    m_rows.clear();
    KvLmUIPropertyTreeSteps::expandCategories(m_propertyTree, m_categoryItems, order);
}

// Adds a control and, by recursion, its sub-controls. With a caption it gets a row of its own and
// the sub-controls go beneath it; without one they go directly under the parent.
void KvLmUIObjectNativeProperties::addNativeControlRow(QTreeWidgetItem* parent,
                                                       KvLmUINonCOMPropertyControl* control) {
    if (!control)
        return;
    QTreeWidgetItem* item = parent;
    // Every control is entered, hidden ones included, so that deleteControls reaches them all.
    m_propertyControls.append(control);
    if (!control->propertyName().isEmpty()) {
        // Captioned before it joins the tree: a row in the tree reports every change to it.
        item = new QTreeWidgetItem();
        item->setText(0, control->propertyName());
        if (parent)
            parent->addChild(item);
        KvLmUIPropertyControlRows::placeControl(m_propertyTree, item, control);
    } else {
        // No row of its own: the tree keeps it hidden, its sub-controls take its place.
        control->hide();
        control->setParent(m_propertyTree);
    }
    for (KvLmUINonCOMPropertyControl* sub : control->subControls())
        addNativeControlRow(item, sub);
    item->setToolTip(0, QString());
}

void KvLmUIObjectNativeProperties::deleteControls() {
    KvLmUIPropertyTreeSteps::deleteControls(m_propertyControls, m_categoryItems);
}

// First half of a tree rebuild. Controls go first, then the old tree is taken down, and its size
// is passed out so that endUpdate can give it to the new one. False means no service, and then
// nothing has been changed.
bool KvLmUIObjectNativeProperties::beginUpdate(QSize& size) {
    if (!m_service)
        return false;
    deleteControls();
    size = KvLmUIPropertyTreeSteps::takeDown(this, m_panelLayout, m_propertyTree);
    createPropertiesTree();
    return true;
}

void KvLmUIObjectNativeProperties::endUpdate(const QSize& size) {
    m_panelLayout = KvLmUIPropertyTreeSteps::putUp(this, m_propertyTree, size);
}

// ---- the "File" page --------------------------------------------------------------------------

void KvLmUIObjectNativeProperties::onShowFileInfo() {
    if (m_activeView) {
        const KvLmUIDatabaseInfo info = m_activeView->databaseInfo();
        // The address of a local is enough, since the rows are built before the call returns.
        showFileInformation(&info);
    }
}

void KvLmUIObjectNativeProperties::onShowFileInfo(KvLmUIDatabaseInfo* pDbInfo) {
    showFileInformation(pDbInfo);
}

// Replaces whatever the tree shows with a single bold "File" item and one row per caption and
// value. It needs no native service, so it also works for files without a module.
void KvLmUIObjectNativeProperties::showFileInformation(const KvLmUIDatabaseInfo* info) {
    if (!info || !m_propertyTree || !isPropertiesShown())
        return;
    deleteControls();
    m_propertyTree->clear();
    // Hidden while the rows are built and shown again at the end, so the tree is not redrawn for
    // each of them.
    m_propertyTree->hide();
    QTreeWidgetItem* file = new QTreeWidgetItem();
    file->setText(0, tr("File"));
    KvLmUIPropertyRows::setItemBold(file);
    m_propertyTree->addTopLevelItem(file);
    file->setExpanded(true);
    const bool ifc = m_activeView && m_activeView->fileKind() == 9;
    // Each new control is entered in m_propertyControls by addNativeControlRow, so the next
    // deleteControls removes it like a member row.
    for (const auto& [caption, value] : KvLmUIMHBNodesProperties::fileRows(*info, ifc))
        addNativeControlRow(file, new KvLmUINonCOMPropertyLineEditControl(
                                      value, toKv(caption), QStringLiteral("double"), nullptr));
    m_propertyTree->show();
}

QWidget* KvLmUIObjectNativeProperties::rowWidget(QTreeWidgetItem* row) const {
    return KvLmUIPropertyControlRows::rowControl(m_propertyTree, row);
}
