// KvLmUIPalettePanel: the dock's items, the properties relay and the explorers' connections.
#include <ViewerBrowserPanels/KvLmUIPalettePanel.h>

#include <ViewerBrowserPanels/KvLmUIMHBNodesProperties.h>
#include <ViewerBrowserPanels/KvLmUIMHBObjectTreeExplorer.h>
#include <ViewerBrowserPanels/KvLmUIObjectNativeProperties.h>
#include <ViewerBrowserPanels/KvLmUIOrreryObjectExplorer.h>
#include <ViewerProperties/KvLmUIOrreryObjectProperties.h>
#include <ViewerRevisions/KvqRevTab.h>
#include <ViewerShellBase/KvLmUIHelpers.h>

#include <QHBoxLayout>
#include <QPushButton>
#include <QSpacerItem>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

// ---- panel item -------------------------------------------------------------------------------

KvLmUIPanelItem::KvLmUIPanelItem(QWidget* parent, bool noRefresh, bool fixedOpen)
    : QObject(parent) {
    // m_widget is the visible part. It is a child of the same parent as the item, not of the item
    // itself, so deleting the item alone leaves the widget in place.
    m_widget = new QWidget(parent);
    m_widget->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    m_header = new QHBoxLayout();
    m_header->setSpacing(0);
    m_header->setContentsMargins(0, 0, 0, 0);
    // The title button, like the refresh button and both layouts, is made without a parent.
    // setLayout() further down hands them to m_widget, which owns them from then on.
    m_titleButton = new QPushButton();
    m_header->addWidget(m_titleButton);
    if (!noRefresh) {
        auto* refresh = new QPushButton();
        refresh->setIcon(QIcon(scaledPixmap(QStringLiteral(":/browserModel/refresh.png"),
                                            scaledSize(26, 26), Qt::KeepAspectRatio)));
        refresh->setStyleSheet(QStringLiteral(
            " QPushButton{ border:none; } QPushButton:hover {background-color:#ddddff;} "
            "QPushButton:pressed {background-color:#ccccff;}"));
        refresh->setIconSize(scaledSize(26, 26));
        connect(refresh, &QPushButton::clicked, this, &KvLmUIPanelItem::refreshBtnSg);
        // The expanding spacer takes the free width and so pushes the refresh button away from the
        // title.
        m_header->addSpacerItem(
            new QSpacerItem(0, 0, QSizePolicy::Expanding, QSizePolicy::Minimum));
        m_header->addWidget(refresh);
    }
    // A fixed-open item gets no arrow and no click connection, so its title does not fold it.
    // m_open has to be true before setContent(), which takes the content's visibility from it.
    if (fixedOpen) {
        m_open = true;
    } else {
        m_openIcon = QIcon(QStringLiteral(":/images/arrow-down.png"));
        m_closedIcon = QIcon(QStringLiteral(":/images/arrow-right.png"));
        m_arrowButton = new QPushButton(m_widget);
        m_arrowButton->setFixedSize(scaledSize(40, 40));
        m_arrowButton->setIconSize(scaledSize(20, 20));
        m_arrowButton->setIcon(m_closedIcon);
        m_arrowButton->setStyleSheet(
            QStringLiteral("QPushButton { padding-right: %1px; text-align:right; border: none; "
                           "font-size: %2px; background-color: rgb(255, 255, 255);} "
                           "QPushButton::icon { subcontrol-position: right ; "
                           "subcontrol-origin: padding;}")
                .arg(scaledLength(10))
                .arg(scaledLength(16)));
        m_header->addWidget(m_arrowButton);
        // Title and arrow share one slot, so a click on either of them folds or unfolds the item.
        connect(m_titleButton, &QPushButton::clicked, this, &KvLmUIPanelItem::onClickTitelButton);
        connect(m_arrowButton, &QPushButton::clicked, this, &KvLmUIPanelItem::onClickTitelButton);
    }
    m_layout = new QVBoxLayout();
    m_layout->setSpacing(0);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->addLayout(m_header);
    m_widget->setLayout(m_layout);
    setScaledFixedHeight(m_titleButton, 40);
    m_widget->setStyleSheet(QStringLiteral("background-color: rgb(235, 235, 235);"));
    // A single arg() replaces every %3, so the one value 235 yields rgb(235, 235, 235), the same
    // grey as the widget behind the button.
    m_titleButton->setStyleSheet(
        QStringLiteral("QPushButton { padding-left: %1px; text-align:left; border: none; font: "
                       "bold %2px; color : #505050; background-color: rgb(%3, %3, %3);} "
                       "QPushButton::icon { subcontrol-position: right center; "
                       "subcontrol-origin: padding;}")
            .arg(scaledLength(10))
            .arg(scaledLength(14))
            .arg(235));
}

// Puts the content below the header; the layout makes it a child of m_widget, whatever parent it
// had before. Meant to be called once per item: m_content holds one widget, and that is the one a
// title click folds.
void KvLmUIPanelItem::setContent(QWidget* content) {
    m_content = content;
    m_layout->addWidget(content);
    content->setVisible(m_open);
}

void KvLmUIPanelItem::setTitle(const QString& title) {
    m_titleButton->setText(title);
}

// Flips the state first and then derives content, icon and size policy from the new m_open.
// Content and arrow are both optional: an item may be clicked before setContent().
void KvLmUIPanelItem::onClickTitelButton() {
    m_open = !m_open;
    if (m_content)
        m_content->setVisible(m_open);
    if (m_arrowButton)
        m_arrowButton->setIcon(m_open ? m_openIcon : m_closedIcon);
    // An open item competes for spare height, while a folded one asks for no more than its header
    // needs.
    m_widget->setSizePolicy(QSizePolicy::Preferred,
                            m_open ? QSizePolicy::Expanding : QSizePolicy::Minimum);
    // Emitted last, so a receiver finds the item already in its new state.
    emit changedState();
}

// ---- relay ------------------------------------------------------------------------------------

KvLmUIPropertiesHolder::KvLmUIPropertiesHolder(KvLmUIPalettePanel* owner, QObject* parent)
    : QObject(parent)
    , m_owner(owner) {}

// The one way from the relay to a panel: each slot below wraps its call in a lambda and passes it
// here. The call goes to whichever panel setCurrent() named last and is dropped when there is
// none. An exception not derived from std::exception still passes through to the caller.
template <class F>
void KvLmUIPropertiesHolder::forward(F&& f) {
    if (!m_current)
        return;
    try {
        f(m_current);
    } catch (const std::exception&) {
        // A toolkit error met while a page was built ends that page; the viewer goes on.
    }
}

// Writes one slot per id type. Separate overloads are needed because connectExplorer() looks slots
// up by their signature text, and each type listed here has at least one row in its table. A new
// id type needs a line here, a declaration in the class and a row there.
#define KV_RELAY(IdType)                                                                           \
    void KvLmUIPropertiesHolder::setKvLmObject(IdType id, BrowserItemType type) {                  \
        forward([&](KvLmUIBaseObjectProperties* p) { p->setKvLmObject(id, type); });               \
    }
KV_RELAY(KvLmDatabaseId)
KV_RELAY(KvLmModelId)
KV_RELAY(KvLmLinetypeId)
KV_RELAY(KvLmTextStyleId)
KV_RELAY(KvLmRasterImageId)
KV_RELAY(KvLmBlockId)
KV_RELAY(KvLmLayerId)
KV_RELAY(KvLmEntityId)
KV_RELAY(KvLmGeometryDataId)
KV_RELAY(KvLmGsDeviceId)
KV_RELAY(KvLmGsViewId)
KV_RELAY(KvLmMaterialId)
KV_RELAY(KvLmGsViewBackgroundId)
KV_RELAY(int)
KV_RELAY(KvLmSelectionSetPtr)
#undef KV_RELAY

void KvLmUIPropertiesHolder::setKvLmObject(KvLmGeometryDataId id, BrowserItemType type,
                                           uint32_t index) {
    // The form with an index, reached from the explorer's subGeomSg.
    forward([&](KvLmUIBaseObjectProperties* p) { p->setKvLmObject(id, type, index); });
}

void KvLmUIPropertiesHolder::setKvLmObject(const KvRxModelTreeBaseNodePtr& treeNode,
                                           BrowserItemType type) {
    forward([&](KvLmUIBaseObjectProperties* p) { p->setKvLmObject(treeNode, type); });
}

void KvLmUIPropertiesHolder::setKvLmObject(KvLmGeometryDataId geomId) {
    // The form without an item type; it serves the hierarcyTreeNodeSg overload that carries just a
    // geometry id.
    forward([&](KvLmUIBaseObjectProperties* p) { p->setKvLmObject(geomId); });
}

void KvLmUIPropertiesHolder::onDatabaseChanged(KvLmDatabaseId dbId, const KvString& sFilePath) {
    forward([&](KvLmUIBaseObjectProperties* p) { p->onDatabaseChanged(dbId, sFilePath); });
}

void KvLmUIPropertiesHolder::onSetEmpty() {
    // Empties the current panel alone. The native panel hears setEmptySg through its own
    // connection in connectExplorer().
    forward([&](KvLmUIBaseObjectProperties* p) { p->onSetEmpty(); });
}

// ---- dock panel -------------------------------------------------------------------------------

KvLmUIPalettePanel::KvLmUIPalettePanel(QWidget* parent, bool hierarchySupport)
    : KvLmBaseUIElement<QWidget>(QStringLiteral("dockPanel"), parent)
    , m_hierarchySupport(hierarchySupport) {
    QWidget* w = widget();
    w->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    // The relay is a child of the panel's parent and not of the panel, which is why the destructor
    // deletes it.
    m_relay = new KvLmUIPropertiesHolder(this, parent);

    // The two flags mean no refresh button and fixed open; all three items of this panel are made
    // that way.
    m_revisionsItem = new KvLmUIPanelItem(w, true, true);
    m_revisionsItem->setTitle(QObject::tr("Revisions"));
    m_revisionTab = new KvqRevTab(w);
    m_revisionTab->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    m_revisionTab->setupUi();
    m_revisionsItem->setContent(m_revisionTab);

    // Stays empty here; setCurrentExplorer() puts the explorer in later. The layout is kept as a
    // member because explorers are swapped in it.
    m_explorerLayout = new QHBoxLayout();
    m_explorerLayout->setSpacing(0);
    m_explorerLayout->setContentsMargins(4, 0, 0, 2);
    auto* explorerContent = new QWidget(w);
    explorerContent->setLayout(m_explorerLayout);
    m_explorerItem = new KvLmUIPanelItem(w, true, true);
    m_explorerItem->setContent(explorerContent);
    m_explorerItem->setTitle(QObject::tr("Object explorer"));

    // Has no parent yet and gets one when m_propertiesLayout takes it in: further down without
    // hierarchy support, otherwise on the first setPropertiesType() that leaves type 1. Until then
    // it is not on screen.
    m_tabWidget = new QTabWidget();
    m_objectProperties = new KvLmUIOrreryObjectProperties(w);
    registerButton(QStringLiteral("ObjectProperties"), m_objectProperties);
    m_objectProperties->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    // m_nodeProperties is made for hierarchy support only. Code that runs without it has to allow
    // for null, as the loop over the panels below does.
    if (m_hierarchySupport) {
        m_nodeProperties = new KvLmUIMHBNodesProperties(w);
        registerButton(QStringLiteral("MHBNodeProperties"), m_nodeProperties);
        m_nodeProperties->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        m_nodeProperties->setVisible(true);
    }
    m_nativeProperties = new KvLmUIObjectNativeProperties(w);
    registerButton(QStringLiteral("NativeObjectProperties"), m_nativeProperties);
    m_nativeProperties->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    // addTab() returns the page's index, and each page is given its own index together with the
    // tab widget.
    const int orrery = m_tabWidget->addTab(m_objectProperties, QObject::tr("Orrery"));
    m_objectProperties->setTabWidget(orrery, m_tabWidget);
    const int native = m_tabWidget->addTab(m_nativeProperties, QObject::tr("Native"));
    // With the bar hidden there is nothing to click, so a change of page has to come from code.
    m_tabWidget->tabBar()->hide();
    m_nativeProperties->setTabWidget(native, m_tabWidget);
    // Connected after both addTab() calls, so the change of current index that the first added
    // page causes does not reach the native panel during construction.
    QObject::connect(m_tabWidget, &QTabWidget::currentChanged, m_nativeProperties,
                     &KvLmUIObjectNativeProperties::onPropertiesTabChanged);

    m_propertiesLayout = new QHBoxLayout();
    m_propertiesLayout->setSpacing(0);
    m_propertiesLayout->setContentsMargins(0, 0, 4, 2);
    // The relay's target and its mode number go together: 1 stands for the node panel, 0 for the
    // tab widget with the object panel as target. setPropertiesType() compares against this mode,
    // so changing one without the other would make it skip a needed switch.
    if (m_hierarchySupport) {
        m_propertiesLayout->addWidget(m_nodeProperties);
        m_relay->setCurrent(m_nodeProperties);
        m_relay->setMode(1);
    } else {
        m_relay->setCurrent(m_objectProperties);
        m_relay->setMode(0);
        m_propertiesLayout->addWidget(m_tabWidget);
    }
    auto* propertiesContent = new QWidget(w);
    propertiesContent->setLayout(m_propertiesLayout);
    m_propertiesItem = new KvLmUIPanelItem(w, true, true);
    m_propertiesItem->setContent(propertiesContent);
    m_propertiesItem->setTitle(QObject::tr("Properties"));

    using P = KvLmUIOrreryObjectProperties;
    using N = KvLmUIObjectNativeProperties;
    // Whichever panel asks for the palette state to be restored, the request leaves through the
    // one properties item, so outside code needs to listen to that item alone.
    for (KvLmUIBaseObjectProperties* panel :
         {static_cast<KvLmUIBaseObjectProperties*>(m_objectProperties),
          static_cast<KvLmUIBaseObjectProperties*>(m_nodeProperties),
          static_cast<KvLmUIBaseObjectProperties*>(m_nativeProperties)})
        if (panel)
            QObject::connect(panel, &KvLmUIBaseObjectProperties::restorePaletteStateSg,
                             m_propertiesItem, &KvLmUIPanelItem::restorePaletteStateSg);
    // From here on the two tab pages are wired to each other directly, without the relay. The
    // relay reaches one panel at a time, while these two have to follow each other whichever of
    // them is in front.
    QObject::connect(m_objectProperties, &P::dbChangedSg, m_nativeProperties,
                     &N::onDatabaseChanged);
    QObject::connect(m_nativeProperties, &N::openObjectPropertiesTabSg, m_objectProperties,
                     &P::onEnableOrreryPropertiesTab);
    QObject::connect(m_objectProperties, &P::enableObjectNativePropertiesSg, m_nativeProperties,
                     &N::enableObjectNativeProperties);
    // Both classes overload this name; qOverload picks the handle form here and the tree node form
    // in the next connection.
    QObject::connect(m_objectProperties, qOverload<uint64_t>(&P::chngeCurHandleSg),
                     m_nativeProperties, qOverload<uint64_t>(&N::chngeCurHandle));
    QObject::connect(m_objectProperties, qOverload<const KvLmMHBTreeNodePtr&>(&P::chngeCurHandleSg),
                     m_nativeProperties, qOverload<const KvLmMHBTreeNodePtr&>(&N::chngeCurHandle));
    QObject::connect(m_objectProperties, &P::geomNativeSg, m_nativeProperties, &N::geomNativeSl);
    QObject::connect(m_objectProperties, &P::setNativePropertiesActiveSg, m_nativeProperties,
                     &N::setActive);
    // The native panel can thereby rename the properties item, replacing the "Properties" title
    // set above.
    QObject::connect(m_nativeProperties, &N::externalFrameChangeSg, m_propertiesItem,
                     &KvLmUIPanelItem::setTitle);
}

KvLmUIPalettePanel::~KvLmUIPalettePanel() {
    delete m_relay.data();
}

// Swaps the explorer shown in the explorer item; null leaves the place empty. It makes no
// connections, which is the task of connectExplorer().
void KvLmUIPalettePanel::setCurrentExplorer(KvLmUIBaseObjectExplorer* explorer) {
    // Must come before the assignment, as the old pointer is lost after it. removeWidget() takes
    // the explorer out of the layout but neither hides nor deletes it; that remains with the
    // caller.
    if (m_currentExplorer)
        m_explorerLayout->removeWidget(m_currentExplorer);
    m_currentExplorer = explorer;
    if (!explorer)
        return;
    // Tells the explorer whether the node panel is the one in use, the same test
    // setPropertiesType() repeats after each switch.
    explorer->setSinglePropertiesPanel(m_relay && m_relay->mode() == 1);
    m_explorerLayout->addWidget(explorer);
    m_explorerLayout->update();
}

// Works on m_currentExplorer and not on its argument, so setCurrentExplorer() has to run first, as
// installExplorer() does. The connections made through link are not unique ones: a second call for
// the same explorer would deliver each signal twice.
void KvLmUIPalettePanel::connectExplorer(KvLmUIBaseObjectExplorer*) {
    if (!m_relay || !m_currentExplorer)
        return;
    KvLmUIBaseObjectExplorer* e = m_currentExplorer;
    QObject* relay = m_relay;
    // By signature: a signal the explorer's class does not declare leaves that one connection
    // unmade.
    auto link = [e](const char* signal, QObject* receiver, const char* slot) {
        // Brings the text into the form the meta object stores, without extra spaces or const
        // references. Names are then compared as text, so a type must be spelled as in the class:
        // uint32_t does not match unsigned int.
        const QByteArray sig = QMetaObject::normalizedSignature(signal);
        // Explorer classes differ in the signals they declare. Testing first avoids the warning
        // that connect() prints for an unknown signal.
        if (e->metaObject()->indexOfSignal(sig.constData()) < 0)
            return;
        // The digits are the codes that the SIGNAL() and SLOT() macros put before a signature: 2
        // for a signal, 1 for a slot.
        QObject::connect(e, (QByteArray("2") + sig).constData(), receiver,
                         (QByteArray("1") + QMetaObject::normalizedSignature(slot)).constData());
    };
    // Each row ties one explorer signal to one relay slot. The slot's parameters must equal the
    // signal's or be their leading part, otherwise connect() fails at run time and not at compile
    // time. The rows with int share a single slot, and the BrowserItemType tells them apart.
    const struct {
        const char* signal;
        const char* slot;
    } toRelay[] = {
        {"showSelectedInfo(KvLmSelectionSetPtr,BrowserItemType)",
         "setKvLmObject(KvLmSelectionSetPtr,BrowserItemType)"},
        {"showEntityInfo(KvLmEntityId,BrowserItemType)",
         "setKvLmObject(KvLmEntityId,BrowserItemType)"},
        {"entitySg(KvLmEntityId,BrowserItemType)", "setKvLmObject(KvLmEntityId,BrowserItemType)"},
        {"dbSg(KvLmDatabaseId,BrowserItemType)", "setKvLmObject(KvLmDatabaseId,BrowserItemType)"},
        {"modelSg(KvLmModelId,BrowserItemType)", "setKvLmObject(KvLmModelId,BrowserItemType)"},
        {"linetypeSg(KvLmLinetypeId,BrowserItemType)",
         "setKvLmObject(KvLmLinetypeId,BrowserItemType)"},
        {"textStyleSg(KvLmTextStyleId,BrowserItemType)",
         "setKvLmObject(KvLmTextStyleId,BrowserItemType)"},
        {"rasterImgSg(KvLmRasterImageId,BrowserItemType)",
         "setKvLmObject(KvLmRasterImageId,BrowserItemType)"},
        {"blockSg(KvLmBlockId,BrowserItemType)", "setKvLmObject(KvLmBlockId,BrowserItemType)"},
        {"layerSg(KvLmLayerId,BrowserItemType)", "setKvLmObject(KvLmLayerId,BrowserItemType)"},
        {"geomSg(KvLmGeometryDataId,BrowserItemType)",
         "setKvLmObject(KvLmGeometryDataId,BrowserItemType)"},
        {"subGeomSg(KvLmGeometryDataId,BrowserItemType,uint32_t)",
         "setKvLmObject(KvLmGeometryDataId,BrowserItemType,uint32_t)"},
        {"deviceSg(KvLmGsDeviceId,BrowserItemType)",
         "setKvLmObject(KvLmGsDeviceId,BrowserItemType)"},
        {"viewSg(KvLmGsViewId,BrowserItemType)", "setKvLmObject(KvLmGsViewId,BrowserItemType)"},
        {"materialSg(KvLmMaterialId,BrowserItemType)",
         "setKvLmObject(KvLmMaterialId,BrowserItemType)"},
        {"backgroundSg(KvLmGsViewBackgroundId,BrowserItemType)",
         "setKvLmObject(KvLmGsViewBackgroundId,BrowserItemType)"},
        {"hierarcyTreeNodeSg(KvRxModelTreeBaseNodePtr,BrowserItemType)",
         "setKvLmObject(KvRxModelTreeBaseNodePtr,BrowserItemType)"},
        {"hierarcyTreeNodeSg(KvLmGeometryDataId)", "setKvLmObject(KvLmGeometryDataId)"},
        {"devicesFoldSg(int,BrowserItemType)", "setKvLmObject(int,BrowserItemType)"},
        {"modelsFoldSg(int,BrowserItemType)", "setKvLmObject(int,BrowserItemType)"},
        {"materialsFoldSg(int,BrowserItemType)", "setKvLmObject(int,BrowserItemType)"},
        {"linetypesFoldSg(int,BrowserItemType)", "setKvLmObject(int,BrowserItemType)"},
        {"txtStylesFoldSg(int,BrowserItemType)", "setKvLmObject(int,BrowserItemType)"},
        {"imagesFoldSg(int,BrowserItemType)", "setKvLmObject(int,BrowserItemType)"},
        {"blocksFoldSg(int,BrowserItemType)", "setKvLmObject(int,BrowserItemType)"},
        {"layersFoldSg(int,BrowserItemType)", "setKvLmObject(int,BrowserItemType)"},
        {"backgroundsFoldSg(int,BrowserItemType)", "setKvLmObject(int,BrowserItemType)"},
        {"dbChangedSg(KvLmDatabaseId,KvString)", "onDatabaseChanged(KvLmDatabaseId,KvString)"},
        {"setEmptySg()", "onSetEmpty()"},
    };
    // The receiver is the relay and not a panel, so these connections stay valid when
    // setPropertiesType() changes the panel behind it.
    for (const auto& r : toRelay)
        link(r.signal, relay, r.slot);
    // Goes straight to the object panel, whichever panel the relay has as its target.
    link("regenSg()", m_objectProperties, "updateWidget()");
    // Entities the panel adds (the shell toolkit's dump) join the explorer's tree.
    if (e->metaObject()->indexOfSlot("addEntityItemSl(KvLmEntityId)") >= 0)
        QObject::connect(m_objectProperties, SIGNAL(entityAddedSg(KvLmEntityId)), e,
                         SLOT(addEntityItemSl(KvLmEntityId)), Qt::UniqueConnection);
    link("enableOrreryPropertiesTabSg(bool)", m_objectProperties, "setTabEnabled(bool)");
    // The collide tool's collisions go to the properties panel shown when they come (the node
    // panel beside a file's hierarchy, else the scene object panel) and are cleared there.
    if (auto* scene = qobject_cast<KvLmUIOrreryObjectExplorer*>(e)) {
        // m_objectProperties is the context object: the connection ends when it or the explorer is
        // destroyed.
        QObject::connect(
            scene, &KvLmUIOrreryObjectExplorer::onDraggerCollideSg, m_objectProperties,
            [this](const KvLmCollidedResultPtr& who, const KvLmCollidedResultPtr& with) {
                // activePropertiesWidget() can return null, for instance in mode 0 with the native
                // page in front; the object panel then takes the results.
                KvLmUIBaseObjectProperties* shown = activePropertiesWidget();
                m_collisionPanel = shown ? shown : m_objectProperties;
                m_collisionPanel->onDraggerCollideSl(who, with);
            });
        QObject::connect(scene, &KvLmUIOrreryObjectExplorer::clearCollisionResultsSg,
                         m_objectProperties, [this] {
                             // The results are cleared in the panel that received them, even if
                             // another one has come to the front since. With none remembered, the
                             // object panel is asked.
                             KvLmUIBaseObjectProperties* panel =
                                 m_collisionPanel ? m_collisionPanel.data() : m_objectProperties;
                             m_collisionPanel = nullptr;
                             panel->onClearCollisionResultsSl();
                         });
    }
    // The native panel is connected directly because the relay is not given it as a target in this
    // class.
    link("setEmptySg()", m_nativeProperties, "onSetEmpty()");
    link("enableObjectNativePropertiesSg(bool)", m_nativeProperties,
         "enableObjectNativeProperties(bool)");
    link("chngeCurHandleSg(uint64_t)", m_nativeProperties, "chngeCurHandle(uint64_t)");
    link("showFileInfoSg()", m_nativeProperties, "onShowFileInfo()");
    // The signal exists with and without an argument. Both forms are tried, and the one the
    // explorer declares is connected.
    link("showFileInfoSg(KvLmUIDatabaseInfo*)", m_nativeProperties,
         "onShowFileInfo(KvLmUIDatabaseInfo*)");
}

// Switches between the node panel (1) and the tab widget (any other type), and does nothing if
// that mode is already set or there is no hierarchy support. Layout, relay target and mode are all
// changed before the explorer is told, since its signals then arrive at the new panel.
void KvLmUIPalettePanel::setPropertiesType(int type) {
    if (!m_hierarchySupport || !m_relay || type == m_relay->mode())
        return;
    if (type == 1) {
        // Hidden as well as removed: a widget taken out of its layout would otherwise stay visible
        // at its last position.
        m_tabWidget->hide();
        m_propertiesLayout->removeWidget(m_tabWidget);
        m_nodeProperties->show();
        m_propertiesLayout->addWidget(m_nodeProperties);
        m_relay->setCurrent(m_nodeProperties);
        m_relay->setMode(1);
    } else {
        m_propertiesLayout->removeWidget(m_nodeProperties);
        m_nodeProperties->hide();
        m_propertiesLayout->addWidget(m_tabWidget);
        // Type 3 is kept as its own mode, which activePropertiesWidget() answers with the native
        // panel. Every other type that gets here is stored as mode 0.
        if (type == 3) {
            m_tabWidget->tabBar()->hide();
            m_relay->setMode(3);
        } else {
            m_tabWidget->show();
            m_relay->setMode(0);
        }
        m_tabWidget->show();
        // Has to precede emitDatabaseChanged(): the relay forwards to the panel that is current at
        // the moment of the signal.
        m_relay->setCurrent(m_objectProperties);
        if (m_currentExplorer)
            m_currentExplorer->emitDatabaseChanged();
    }
    // Done for both directions and last of all, when the new panel is in place.
    if (m_currentExplorer) {
        m_currentExplorer->setSinglePropertiesPanel(type == 1);
        m_currentExplorer->resetBrowserSl();
    }
}

// Picks the panel by the relay's mode and returns it only if it reports itself as the current tab.
// Callers must expect null, as the collision connection above does.
KvLmUIBaseObjectProperties* KvLmUIPalettePanel::activePropertiesWidget() const {
    if (!m_relay)
        return nullptr;
    switch (m_relay->mode()) {
    case 0:
        if (m_objectProperties && m_objectProperties->isCurrentTab())
            return m_objectProperties;
        if (m_nativeProperties)
            m_nativeProperties->isCurrentTab();
        return nullptr;
    case 1:
        return m_nodeProperties && m_nodeProperties->isCurrentTab() ? m_nodeProperties : nullptr;
    case 2:
        return m_objectProperties && m_objectProperties->isCurrentTab() ? m_objectProperties
                                                                        : nullptr;
    case 3:
        return m_nativeProperties && m_nativeProperties->isCurrentTab() ? m_nativeProperties
                                                                        : nullptr;
    default:
        return nullptr;
    }
}

// Both limits are fractions of the given width, cut to whole pixels: 1920 gives 192 to 902. They
// are fixed numbers afterwards, so a new width needs a new call.
void KvLmUIPalettePanel::setWidthLimits(int width) {
    for (KvLmUIPanelItem* item : {m_explorerItem, m_propertiesItem, m_revisionsItem}) {
        item->widget()->setMinimumWidth(int(width * 0.1));
        item->widget()->setMaximumWidth(int(width * 0.47));
    }
}

// The explorer is a child of widget(), which owns it; the returned pointer is for use and not for
// deletion.
KvLmUIMHBObjectTreeExplorer* KvLmUIPalettePanel::createMHBExplorer(const QString& name) {
    auto* e = new KvLmUIMHBObjectTreeExplorer(widget());
    installExplorer(name, e);
    return e;
}

KvLmUIOrreryObjectExplorer* KvLmUIPalettePanel::createOrreryExplorer(const QString& name) {
    auto* e = new KvLmUIOrreryObjectExplorer(widget());
    installExplorer(name, e);
    return e;
}

// The steps both create methods share. setCurrentExplorer() must stand before connectExplorer(),
// which reads m_currentExplorer and would otherwise wire the former explorer or none.
void KvLmUIPalettePanel::installExplorer(const QString& name, KvLmUIBaseObjectExplorer* explorer) {
    registerButton(name, explorer);
    explorer->setHeaderHidden(true);
    explorer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    setCurrentExplorer(explorer);
    connectExplorer(explorer);
}
