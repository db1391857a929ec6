// KvLmUIMenuToolbar.
#include <ViewerShell/KvLmUIMenuToolbar.h>

#include <ViewerShellBase/KvLmUIHelpers.h>

#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPushButton>

KvLmUIMenuToolbar::KvLmUIMenuToolbar(QWidget* parent)
    : KvLmBaseUIElement(QStringLiteral("MainToolPanel"), parent)
    , m_layout(new QHBoxLayout(widget()))
    , m_bar(std::make_unique<KvLmUINavigationBar>()) {
    setScaledFixedHeight(widget(), 50);
    m_layout->setSpacing(0);
    m_layout->setContentsMargins(0, 0, 0, 0);
    addScaledSpacing(m_layout, 13);

    auto* menu = new QPushButton(widget());
    menu->setFlat(true);
    registerButton(QStringLiteral("Menu"), menu);
    QIcon icon;
    icon.addPixmap(
        scaledPixmap(QStringLiteral(":/images/menu"), scaledSize(24, 24), Qt::KeepAspectRatio),
        QIcon::Normal, QIcon::Off);
    menu->setIcon(icon);
    menu->setFixedSize(scaledSize(48, 40));
    menu->setIconSize(scaledSize(24, 24));
    menu->setToolTip(QStringLiteral("Menu"));
    m_layout->addWidget(menu);
    addScaledSpacing(m_layout, 19);

    const struct {
        const char* text;
        int index;
        int width;
    } items[] = {{"Navigation", 0, 70}, {"View", 1, 70},  {"Projection", 2, 70}, {"Style", 3, 70},
                 {"Markup", 4, 70},     {"Regen", 5, 70}, {"Sectioning", 6, 90}, {"Tools", 7, 70},
                 {"Appearance", 8, 90}, {"Panels", 9, 70}};
    for (const auto& item : items)
        m_bar->addItem(QString::fromLatin1(item.text), item.index, item.width);
    m_layout->addWidget(m_bar->widget());

    auto* indicator = new QLabel(widget());
    registerButton(QStringLiteral("indicator"), indicator);
    indicator->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    indicator->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    m_layout->addWidget(indicator);
    addScaledSpacing(m_layout, 20);
    if (m_bar->items().size() > 9)
        m_bar->parkSlider(9);
}

KvLmUIMenuToolbar::~KvLmUIMenuToolbar() = default;

QPushButton* KvLmUIMenuToolbar::menuButton() const {
    return qobject_cast<QPushButton*>(findButton(QStringLiteral("Menu")));
}

QLabel* KvLmUIMenuToolbar::indicator() const {
    return qobject_cast<QLabel*>(findButton(QStringLiteral("indicator")));
}

void KvLmUIMenuToolbar::disableNavigation() {
    m_bar->setItemsEnabled(false);
}

void KvLmUIMenuToolbar::enableNavigation() {
    m_bar->setItemsEnabled(true);
    if (m_bar->isActive())
        return;
    m_bar->setActive(true);
    if (!m_bar->items().isEmpty())
        m_bar->items().front()->click();
}
