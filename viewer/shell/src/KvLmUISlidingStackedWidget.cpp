// KvLmUISlidingStackedWidget: the slide between two pages.
#include <ViewerShell/KvLmUISlidingStackedWidget.h>

#include <QParallelAnimationGroup>
#include <QPropertyAnimation>

// Changes pages of a stacked widget by moving the old and the new page side by side. The slideIn
// methods lead to slideInWidget, which places the new page next to the old one and starts both
// animations; animationDoneSlot then makes the new page current. m_active turns away further
// requests while a slide runs, and m_now, m_next and m_pnow carry its data to the end.
KvLmUISlidingStackedWidget::KvLmUISlidingStackedWidget(QWidget* parent)
    : QStackedWidget(parent) {}

KvLmUISlidingStackedWidget::~KvLmUISlidingStackedWidget() = default;

void KvLmUISlidingStackedWidget::setSpeed(int speed) {
    m_speed = speed;
}

void KvLmUISlidingStackedWidget::setAnimation(QEasingCurve::Type animationType) {
    m_animationType = animationType;
}

void KvLmUISlidingStackedWidget::setVerticalMode(bool vertical) {
    m_vertical = vertical;
}

void KvLmUISlidingStackedWidget::setVerticalMode() {
    m_vertical = true;
}

void KvLmUISlidingStackedWidget::setWrap(bool wrap) {
    m_wrap = wrap;
}

// When wrapping, the index may be one past the end; slideInIdx folds it back.
void KvLmUISlidingStackedWidget::slideInNext() {
    const int now = currentIndex();
    if (m_wrap || now < count() - 1)
        slideInIdx(now + 1, Automatic);
}

void KvLmUISlidingStackedWidget::slideInPrev() {
    const int now = currentIndex();
    if (m_wrap || now > 0)
        slideInIdx(now - 1, Automatic);
}

void KvLmUISlidingStackedWidget::slideInIdx(int idx) {
    slideInIdx(idx, Automatic);
}

void KvLmUISlidingStackedWidget::slideInIdx(int idx, Direction direction) {
    const int n = count();
    if (n <= 0)
        return; // no page to slide to (and no modulo of zero)
    // Folding sets the direction too: from page 2 of 3 on to index 3, which becomes 0, Automatic
    // would see a smaller index and slide backwards.
    if (idx > n - 1) {
        idx %= n;
        direction = m_vertical ? TopToBottom : RightToLeft;
    } else if (idx < 0) {
        // In C++ -1 % 3 is -1, so n is added before the second modulo: -1 becomes 2.
        idx = ((idx % n) + n) % n;
        direction = m_vertical ? BottomToTop : LeftToRight;
    }
    slideInWidget(widget(idx), direction);
}

void KvLmUISlidingStackedWidget::slideInWidget(QWidget* page, Direction direction) {
    if (m_active || !page)
        return;
    m_active = true;
    const int now = currentIndex();
    const int next = indexOf(page);
    if (now == next || next < 0 || now < 0) {
        // No animation will run to release the flag, so it is released here.
        m_active = false;
        return;
    }
    if (direction == Automatic) {
        if (now < next)
            direction = m_vertical ? TopToBottom : RightToLeft;
        else
            direction = m_vertical ? BottomToTop : LeftToRight;
    }
    const int w = frameRect().width();
    const int h = frameRect().height();
    int dx = 0, dy = 0;
    switch (direction) {
    case LeftToRight:
        dx = w;
        break;
    case RightToLeft:
        dx = -w;
        break;
    case TopToBottom:
        dy = h;
        break;
    case BottomToTop:
        dy = -h;
        break;
    case Automatic:
        break;
    }
    QWidget* leaving = widget(now);
    // The stack by default sizes only its current page, so the incoming one is sized by hand.
    page->setGeometry(0, 0, w, h);
    const QPoint pnext = page->pos();
    m_pnow = leaving->pos();
    const QPoint offset(dx, dy);
    // For RightToLeft at width 400 the offset is -400: the new page starts at 400 and ends at 0,
    // while a page leaving from 0 ends at -400.
    page->move(pnext - offset);
    page->show();
    page->raise();

    auto* out = new QPropertyAnimation(leaving, "pos");
    out->setDuration(m_speed);
    out->setEasingCurve(m_animationType);
    out->setStartValue(m_pnow);
    out->setEndValue(m_pnow + offset);
    auto* in = new QPropertyAnimation(page, "pos");
    in->setDuration(m_speed);
    in->setEasingCurve(m_animationType);
    in->setStartValue(pnext - offset);
    in->setEndValue(pnext);
    auto* group = new QParallelAnimationGroup(this);
    group->addAnimation(out);
    group->addAnimation(in);
    connect(group, &QParallelAnimationGroup::finished, this,
            &KvLmUISlidingStackedWidget::animationDoneSlot);
    // Stored before the start, because animationDoneSlot reads both and a slide of zero duration
    // can finish inside start().
    m_now = now;
    m_next = next;
    group->start(QAbstractAnimation::DeleteWhenStopped);
}

void KvLmUISlidingStackedWidget::animationDoneSlot() {
    setCurrentIndex(m_next);
    if (QWidget* leaving = widget(m_now)) {
        leaving->hide();
        // The slide left the old page outside the frame; it gets its place back for its next
        // showing.
        leaving->move(m_pnow);
    }
    // Released before the signal, so a receiver can start the next slide right away.
    m_active = false;
    emit animationFinished();
}
