// KvLmUISlidingStackedWidget: a stacked widget whose pages slide in sideways.
#pragma once

#include <ViewerShell/ViewerShellExport.h>

#include <QEasingCurve>
#include <QPoint>
#include <QStackedWidget>

/// One slide at a time: a request while a slide runs is dropped. The leaving page ends hidden
/// at the position it had before the slide.
class VIEWERSHELL_EXPORT KvLmUISlidingStackedWidget : public QStackedWidget {
    Q_OBJECT
public:
    enum Direction {
        LeftToRight = 0,
        RightToLeft = 1,
        TopToBottom = 2,
        BottomToTop = 3,
        Automatic
    };
    Q_ENUM(Direction)

    explicit KvLmUISlidingStackedWidget(QWidget* parent = nullptr);
    ~KvLmUISlidingStackedWidget() override;

    /// The slide itself: nothing while one runs or when the page is the current one.
    void slideInWidget(QWidget* page, Direction direction);

    int speed() const { return m_speed; }
    QEasingCurve::Type animationType() const { return m_animationType; }
    bool isVertical() const { return m_vertical; }
    bool wraps() const { return m_wrap; }
    bool isSliding() const { return m_active; }

signals:
    void animationFinished();

public slots:
    void setSpeed(int speed);
    void setAnimation(QEasingCurve::Type animationType);
    void setVerticalMode(bool vertical);
    void setVerticalMode();
    void setWrap(bool wrap);
    void slideInNext();
    void slideInPrev();
    /// Slides to page idx taken modulo the page count (past the end: from the right, before the
    /// start: from the left, whatever `direction` says); nothing without pages.
    void slideInIdx(int idx, KvLmUISlidingStackedWidget::Direction direction);
    void slideInIdx(int idx);

protected slots:
    void animationDoneSlot();

private:
    int m_speed = 500;
    QEasingCurve::Type m_animationType = QEasingCurve::OutBack;
    bool m_vertical = false;
    int m_now = 0;
    int m_next = 0;
    bool m_wrap = false;
    QPoint m_pnow;
    bool m_active = false;
};
