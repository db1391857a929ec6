// KvLmUIMovableTitle and KvLmUIProgressDialog: a title bar that drags a frameless dialog, and
// the modal progress dialog built on it.
#pragma once

#include <ViewerViewport/ViewerViewportExport.h>

#include <QDialog>
#include <QPoint>
#include <QString>
#include <QWidget>

class QProgressBar;

/// 30 pixels high: logo, title and an optional close button that rejects the window. A press
/// of the left button keeps the offset to the window's frame; a move with exactly the left
/// button held moves the window. Without a window it is an empty widget.
class VIEWERVIEWPORT_EXPORT KvLmUIMovableTitle : public QWidget {
    Q_OBJECT
public:
    KvLmUIMovableTitle(const QString& title, QWidget* window, bool closeButton);
    ~KvLmUIMovableTitle() override;

    const QPoint& dragOffset() const { return m_offset; }
    QWidget* movedWindow() const { return m_window; }

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    QPoint m_offset;
    QWidget* m_window;
};

/// Modal, at least 300 wide: a bar of 0 to 100 under a movable title. Its user drives the bar
/// and both counters directly.
class VIEWERVIEWPORT_EXPORT KvLmUIProgressDialog : public QDialog {
    Q_OBJECT
public:
    KvLmUIProgressDialog(const QString& title, int total, QWidget* parent);
    ~KvLmUIProgressDialog() override;

    QProgressBar* bar() const { return m_bar; }
    int total() const { return m_total; }
    void setTotal(int total) { m_total = total; }
    int done() const { return m_done; }
    void setDone(int done) { m_done = done; }

private:
    QProgressBar* m_bar;
    int m_total;
    int m_done = 0;
};
