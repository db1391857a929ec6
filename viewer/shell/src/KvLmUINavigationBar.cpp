// KvLmUINavigationBar.
#include <ViewerShell/KvLmUINavigationBar.h>

#include <ViewerShellBase/KvLmUIHelpers.h>

#include <QHBoxLayout>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QVBoxLayout>

// Shows a row of push buttons above a thin strip and turns clicks into onActive signals, with a
// slider in the strip marking the clicked button. addItem stamps each button with its position and
// the caller's own index, and onItemClicked reads both back from the sender. While m_active is
// unset only the last item responds, and it shows or hides the slider.
QString KvLmUINavigationBar::buttonStyle() {
    return QStringLiteral("QPushButton{ background-color: #6F77B0; font: %1px \"Roboto Light\"; "
                          "color: #C6C9E0; vertical-align: bottom; border:none; min-width: %2px; "
                          "max-width: %3px; }QPushButton:hover { background-color: #727ab4;}")
        .arg(scaledLength(18))
        .arg(scaledLength(85))
        .arg(scaledLength(110));
}

KvLmUINavigationBar::KvLmUINavigationBar()
    : m_widget(new QWidget)
    , m_buttonStyle(buttonStyle()) {
    m_widget->setObjectName(QStringLiteral("NavBar"));
    auto* column = new QVBoxLayout(m_widget);
    column->setSpacing(0);
    column->setContentsMargins(0, 0, 0, 0);
    m_itemRow = new QWidget(m_widget);
    auto* row = new QHBoxLayout(m_itemRow);
    row->setSpacing(0);
    row->setContentsMargins(2, 2, 2, 2);
    column->addWidget(m_itemRow);
    m_strip = new QWidget(m_widget);
    setScaledFixedHeight(m_strip, 4);
    column->addWidget(m_strip);
    // The slider is in no layout, so the animation is free to set its geometry.
    m_slider = new QWidget(m_strip);
    m_slider->setStyleSheet(QStringLiteral("background-color: #f0f0f0; border: none;"));
    m_animation = new QPropertyAnimation(m_slider, "geometry", this);
}

KvLmUINavigationBar::~KvLmUINavigationBar() {
    // The toolbar's layout owns the widget once it is placed; a bar never placed owns it.
    if (m_widget && !m_widget->parent())
        delete m_widget.data();
}

void KvLmUINavigationBar::addItem(const QString& text, int userIndex, int width) {
    auto* button = new QPushButton;
    button->setProperty("$_user_index_", userIndex);
    // Taken before the append, so it equals the button's position in m_items: 0 for the first, 2
    // for the third.
    button->setProperty("$_item_index_", int(m_items.size()));
    button->setText(text);
    button->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    button->setFixedWidth(scaledLength(width));
    button->setStyleSheet(m_buttonStyle);
    m_items.append(button);
    m_itemRow->layout()->addWidget(button);
    connect(button, &QPushButton::clicked, this, &KvLmUINavigationBar::onItemClicked);
}

// The last item is left as it is, being the one onItemClicked still accepts while the bar is
// inactive. With four items this touches 0 to 2.
void KvLmUINavigationBar::setItemsEnabled(bool enabled) {
    for (int i = 0; i + 1 < m_items.size(); ++i)
        m_items[i]->setEnabled(enabled);
}

void KvLmUINavigationBar::parkSlider(int index) {
    if (index < m_items.size())
        m_slider->setGeometry(606, 0, 85, m_strip->height());
}

void KvLmUINavigationBar::onItemClicked() {
    QObject* s = sender();
    if (!s)
        return;
    const int i = s->property("$_item_index_").toInt();
    if (i < 0 || i >= m_items.size())
        return;
    if (!m_active) {
        if (i < m_items.size() - 1)
            return;
        // Its own state, whether or not the window is on screen yet.
        m_slider->setVisible(m_slider->isHidden());
        // Read after the toggle, so -1 means the slider has just been hidden and 9 that it has
        // just been shown.
        emit onActive(m_slider->isHidden() ? -1 : 9);
    }
    const QRect r = m_items[i]->geometry();
    const QRect strip = m_strip->geometry();
    // The slide starts with no width at the button's centre and opens to its full width: a button
    // at x 100, 80 wide, gives a start at 140 and an end at 100 to 180.
    m_slider->setGeometry(r.x() + r.width() / 2, 0, 0, strip.height());
    m_animation->stop();
    m_animation->setDuration(400);
    m_animation->setEasingCurve(QEasingCurve::OutCubic);
    m_animation->setStartValue(m_slider->geometry());
    m_animation->setEndValue(QRect(r.x(), 0, r.width(), strip.height()));
    m_animation->start();
    // The inactive branch has already sent its signal.
    if (m_active)
        emit onActive(s->property("$_user_index_").toInt());
}
