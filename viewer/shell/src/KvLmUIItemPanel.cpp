// KvLmUIItemPanel: the ten tool pages.
#include <ViewerShell/KvLmUIItemPanel.h>

#include <ViewerShellBase/KvLmUIHelpers.h>

#include <QFrame>
#include <QHBoxLayout>
#include <QIcon>
#include <QSpacerItem>
#include <QToolButton>

namespace {
using H = KvLmUINavigationHandler;

void addSpacer(QBoxLayout* layout) {
    layout->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Preferred));
}
} // namespace

const QString& KvLmUIItemPanel::toolButtonStyle() {
    static const QString s_style = QStringLiteral(
        "QToolButton{font-family: Open Sans; font-size: 12px; color: #7981b8; border: "
        "none;}QToolButton:hover{background-color: #f5f5f5;}");
    return s_style;
}

KvLmUIItemPanel::KvLmUIItemPanel(QWidget* parent)
    : KvLmBaseUIElement(QStringLiteral("ItemPanel"), parent)
    , m_handler(std::make_unique<KvLmUINavigationHandler>(this)) {
    setScaledFixedHeight(widget(), 52);
    KvLmUISlidingStackedWidget* s = widget();
    s->addWidget(buildNavigationPage());
    s->addWidget(buildViewsPage());
    s->addWidget(buildProjectionPage());
    m_visualStylePage = buildRenderModePage();
    s->addWidget(m_visualStylePage);
    s->addWidget(buildMarkupPage());
    s->addWidget(buildRegenPage());
    m_sectioningPage = buildSectioningPage();
    s->addWidget(m_sectioningPage);
    s->addWidget(buildToolsPage());
    s->addWidget(buildViewSettingsPage());
    s->addWidget(buildPanelsPage());
    s->setCurrentIndex(kPanelsPage);
    s->setAnimation(QEasingCurve::OutCubic);
    s->setSpeed(400);
}

KvLmUIItemPanel::~KvLmUIItemPanel() = default;

void KvLmUIItemPanel::setVisible(bool visible) {
    if (widget())
        widget()->setVisible(visible);
}

QToolButton* KvLmUIItemPanel::addToolButton(const QString& name, const QString& picture,
                                            const QSize& size, QBoxLayout* layout) {
    auto* button = new QToolButton(widget());
    registerButton(name, button);
    QIcon icon;
    icon.addPixmap(scaledPixmap(picture, size, Qt::KeepAspectRatio), QIcon::Normal, QIcon::Off);
    button->setIconSize(scaledSize(32, 32));
    button->setIcon(icon);
    button->setAutoRaise(true);
    button->setToolTip(name);
    button->setStyleSheet(toolButtonStyle());
    if (layout) {
        layout->addWidget(button);
        addScaledSpacing(layout, 10);
    }
    return button;
}

void KvLmUIItemPanel::addSeparator(QBoxLayout* layout) {
    auto* line = new QFrame(widget());
    line->setFrameShape(QFrame::VLine);
    line->setFrameShadow(QFrame::Sunken);
    if (layout)
        layout->addWidget(line);
}

QWidget* KvLmUIItemPanel::newPage(int spacing, QBoxLayout*& layout) {
    auto* page = new QWidget(widget());
    auto* box = new QHBoxLayout(page);
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(spacing);
    layout = box;
    return page;
}

void KvLmUIItemPanel::connectButton(const char* name, void (KvLmUINavigationHandler::*slot)()) {
    if (auto* b = qobject_cast<QToolButton*>(findButton(QString::fromLatin1(name))))
        QObject::connect(b, &QToolButton::clicked, m_handler.get(), slot);
}

void KvLmUIItemPanel::addButtons(QBoxLayout* layout, std::initializer_list<Button> buttons) {
    for (const Button& b : buttons) {
        addScaledSpacing(layout, 20);
        addToolButton(QString::fromLatin1(b.name), QString::fromLatin1(b.picture), m_iconSize,
                      layout);
    }
    for (const Button& b : buttons)
        connectButton(b.name, b.slot);
}

QWidget* KvLmUIItemPanel::buildNavigationPage() {
    QBoxLayout* l = nullptr;
    QWidget* page = newPage(1, l);
    addButtons(l, {{"Pan", ":/images/pan_24.png", &H::onPanChoose},
                   {"Orbit", ":/images/rotate.png", &H::onOrbitChoose},
                   {"Free Orbit", ":/images/orbit.png", &H::onFreeOrbitChoose},
                   {"Zoom In", ":/images/zoom.png", &H::onZoomInChoose},
                   {"Zoom Out", ":/images/zoomOut.png", &H::onZoomOutChoose},
                   {"Zoom window", ":/images/zoom_w_24.png", &H::onZoomWindowChoose},
                   {"Zoom extents", ":/images/zoom_e_24.png", &H::onZoomExtentsChoose}});
    addScaledSpacing(l, 20);
    addSeparator(l);
    addButtons(
        l, {{"Rotation", ":/images/rotation.png", &H::onRotationChoose},
            {"Rotation settings", ":/images/rotationSettings.png", &H::onRotationSettingsChoose}});
    addSpacer(l);
    return page;
}

QWidget* KvLmUIItemPanel::buildViewsPage() {
    QBoxLayout* l = nullptr;
    QWidget* page = newPage(1, l);
    addButtons(l, {{"Top", ":/images/top_view.png", &H::topView},
                   {"Bottom", ":/images/bottom_view.png", &H::bottomView},
                   {"Left", ":/images/left_view.png", &H::leftView},
                   {"Right", ":/images/right_view.png", &H::rightView},
                   {"Front", ":/images/front_view.png", &H::frontView},
                   {"Back", ":/images/back_view.png", &H::backView},
                   {"NW", ":/images/NW_view.png", &H::NWView},
                   {"SE", ":/images/SE_view.png", &H::SEView},
                   {"NE", ":/images/NE_view.png", &H::NEView},
                   {"SW", ":/images/SW_view.png", &H::SWView}});
    addSpacer(l);
    return page;
}

QWidget* KvLmUIItemPanel::buildProjectionPage() {
    QBoxLayout* l = nullptr;
    QWidget* page = newPage(1, l);
    addButtons(l, {{"Isometric", ":/images/isometric.PNG", &H::isometricProj},
                   {"Perspective", ":/images/perspective.png", &H::perspectiveProj}});
    addSpacer(l);
    return page;
}

QWidget* KvLmUIItemPanel::buildRenderModePage() {
    QBoxLayout* l = nullptr;
    QWidget* page = newPage(0, l);
    addButtons(l, {{"2D Wireframe", ":/images/2dwireframe.png", &H::wireframe2DStyle},
                   {"3D Wireframe", ":/images/3dwireframe.png", &H::wireframe3DStyle},
                   {"Hidden line", ":/images/hiddenline.png", &H::hiddenLineStyle},
                   {"Shaded", ":/images/shaded.png", &H::shadedStyle},
                   {"Gouraud shaded", ":/images/gouraudshaded.png", &H::gouraudShadedStyle},
                   {"Shaded with edges", ":/images/shaded_edges.png", &H::shadedWithEdgesStyle},
                   {"Gouraud shaded with edges", ":/images/gouraudshaded_edges.png",
                    &H::gouraudShadedWithEdgesStyle}});
    l->addStretch(0); // not a spacer: the visual styles may follow
    return page;
}

void KvLmUIItemPanel::addVisualStyleButtons() {
    if (!m_visualStylePage || m_visualStylesAdded)
        return;
    auto* l = qobject_cast<QHBoxLayout*>(m_visualStylePage->layout());
    if (!l)
        return;
    m_visualStylesAdded = true;
    if (l->count() > 0)
        delete l->takeAt(l->count() - 1);
    addScaledSpacing(l, 20);
    addSeparator(l);
    addButtons(l, {{"X-ray", ":/images/xray.png", &H::visualStyleChangeSl},
                   {"Sketchy", ":/images/sketchy.png", &H::visualStyleChangeSl},
                   {"Conceptual", ":/images/conceptual.png", &H::visualStyleChangeSl}});
    l->addStretch(0);
}

QWidget* KvLmUIItemPanel::buildMarkupPage() {
    QBoxLayout* l = nullptr;
    QWidget* page = newPage(1, l);
    addButtons(l, {{"Rect", ":/images/rect.png", &H::rectMarkup},
                   {"Circle", ":/images/circ.png", &H::circleMarkup},
                   {"Handle", ":/images/handle.png", &H::handleMarkup},
                   {"Cloud", ":/images/cloud.png", &H::cloudMarkup},
                   {"Text", ":/images/txt.png", &H::textMarkup},
                   {"Save markup", ":/images/saveMarkup.png", &H::saveMarkup},
                   {"Load markup", ":/images/loadMarkup.png", &H::loadMarkup}});
    addSpacer(l);
    return page;
}

QWidget* KvLmUIItemPanel::buildRegenPage() {
    QBoxLayout* l = nullptr;
    QWidget* page = newPage(1, l);
    addButtons(l, {{"All", ":/images/regenAll.png", &H::onRegenAll},
                   {"Active View", ":/images/regenVp.png", &H::onRegenActiveView},
                   {"Visible", ":/images/regenVisible.png", &H::onRegenVisible}});
    addSpacer(l);
    return page;
}

QWidget* KvLmUIItemPanel::buildSectioningPage() {
    QBoxLayout* l = nullptr;
    QWidget* page = newPage(1, l);
    addButtons(l,
               {{"Show cutting planes", ":/images/CuttingPlaneOff.png", &H::onCuttingPlaneChoose}});
    addScaledSpacing(l, 20);
    addSeparator(l);
    // The first "add" button follows the separator without a gap of its own.
    addToolButton(QStringLiteral("Add cutting plane by X axis"),
                  QStringLiteral(":/images/AddCuttingPlaneX.png"), m_iconSize, l);
    connectButton("Add cutting plane by X axis", &H::onAddCuttingPlaneByXChoose);
    addButtons(l, {{"Add cutting plane by Y axis", ":/images/AddCuttingPlaneY.png",
                    &H::onAddCuttingPlaneByYChoose},
                   {"Add cutting plane by Z axis", ":/images/AddCuttingPlaneZ.png",
                    &H::onAddCuttingPlaneByZChoose}});
    addScaledSpacing(l, 20);
    addSeparator(l);
    addButtons(l, {{"Cutting plane properties", ":/images/FillCuttingPlane.png",
                    &H::onCuttingPlaneProperties},
                   {"Remove cutting planes", ":/images/RemoveCuttingPlane.png",
                    &H::onRemoveCuttingPlane}});
    addSpacer(l);
    return page;
}

QWidget* KvLmUIItemPanel::buildToolsPage() {
    QBoxLayout* l = nullptr;
    QWidget* page = newPage(1, l);
    addScaledSpacing(l, 20);
    addToolButton(QStringLiteral("Collide"), QStringLiteral(":/images/collide.png"), m_iconSize, l);
    addToolButton(QStringLiteral("Collision detection"), QStringLiteral(":/images/collide2.png"),
                  m_iconSize, l);
    addSeparator(l);
    addScaledSpacing(l, 20);
    addToolButton(QStringLiteral("Measure"), QStringLiteral(":/images/measure.png"), m_iconSize, l);
    addToolButton(QStringLiteral("Measure settings"),
                  QStringLiteral(":/images/measureSettings.png"), m_iconSize, l);
    addSpacer(l);
    connectButton("Collide", &H::onCollideChoose);
    connectButton("Collision detection", &H::onCollisionDetectionChoose);
    connectButton("Measure", &H::onMeasureClick);
    connectButton("Measure settings", &H::onMeasureSettingsClick);
    return page;
}

QWidget* KvLmUIItemPanel::buildViewSettingsPage() {
    QBoxLayout* l = nullptr;
    QWidget* page = newPage(1, l);
    // The grid toggle has a button of its own after "FPS", so the word "Grid" is reachable.
    addButtons(l, {{"WCS", ":/images/wcs.png", &H::onWcsChoose},
                   {"FPS", ":/images/fps.png", &H::onFpsChoose},
                   {"Grid", ":/images/grid.png", &H::onGridChoose}});
    addSeparator(l);
    addButtons(l, {{"Background", ":/images/bgColor.png", &H::onBgColorChoose}});
    l->addSpacing(10);
    QToolButton* lights = addToolButton(QStringLiteral("Default lights"),
                                        QStringLiteral(":/images/lightSetting.png"), m_iconSize, l);
    QObject::connect(lights, &QToolButton::clicked, m_handler.get(), &H::onShowLightSettingsDialog);
    addSeparator(l);
    addButtons(l, {{"Anti-aliasing", ":/images/anti_aliasing.png", &H::onFxaaChoose},
                   {"Ground Shadow", ":/images/ground_shadow.png", &H::onGroundShadowChoose}});
    l->addStretch(0);
    return page;
}

QWidget* KvLmUIItemPanel::buildPanelsPage() {
    QBoxLayout* l = nullptr;
    QWidget* page = newPage(3, l);
    addButtons(l, {{"Revisions", ":/images/revControl.png", &H::changeVisibleRevisionsPanel},
                   {"Object", ":/images/object.png", &H::changeVisibleObjectPanel},
                   {"Properties", ":/images/properties.png", &H::changeVisiblePropertiesPanel}});
    addSpacer(l);
    return page;
}
