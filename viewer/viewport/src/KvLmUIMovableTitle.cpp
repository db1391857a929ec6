// KvLmUIMovableTitle and KvLmUIProgressDialog.
#include <ViewerViewport/KvLmUIMovableTitle.h>

#include <ViewerShellBase/KvLmUIHelpers.h>

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

// Gives frameless windows their own title row and builds a modal progress dialog on top of it. The
// constructor strips the window's native frame and lays out logo, caption and optional close
// button; the two mouse handlers then move the window themselves, sharing the offset stored at
// press. Without a window the widget stays empty and passes its mouse events to QWidget. The
// dialog hands itself to such a title row while it is being constructed.
KvLmUIMovableTitle::KvLmUIMovableTitle(const QString& title, QWidget* window, bool closeButton)
    : m_window(window) {
    if (!window)
        return;
    window->setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    window->setStyleSheet(QStringLiteral("QDialog { border: 1px solid; } "));
    setObjectName(QStringLiteral("MovableTitleWidget"));
    setFixedHeight(30);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(15, 0, 15, 0);
    const qreal ratio = qApp ? qApp->devicePixelRatio() : 1.0;
    QPixmap logo = iconPixmap(2, QSize());
    if (!logo.isNull()) {
        logo.setDevicePixelRatio(ratio);
        logo = logo.scaled(int(15 * ratio), int(15 * ratio), Qt::IgnoreAspectRatio,
                           Qt::SmoothTransformation);
    }
    auto* logoLabel = new QLabel(this);
    logoLabel->setPixmap(logo);
    row->addWidget(logoLabel);
    auto* label = new QLabel(title, this);
    label->setObjectName(QStringLiteral("MovableTitleLabel"));
    row->addWidget(label, 1);
    if (closeButton) {
        auto* close = new QPushButton(this);
        close->setObjectName(QStringLiteral("MovableTitleCloseButton"));
        close->setIcon(QIcon(iconPixmap(4, QSize())));
        close->setIconSize(QSize(15, 15));
        close->setFixedSize(25, 25);
        if (auto* dialog = qobject_cast<QDialog*>(window))
            connect(close, &QPushButton::clicked, dialog, &QDialog::reject);
        row->addWidget(close);
    }
}

KvLmUIMovableTitle::~KvLmUIMovableTitle() = default;

// Stores the pointer's offset from the frame corner, which mouseMoveEvent subtracts again.
// Pressing at (500, 300) on a window at (400, 280) stores (100, 20); moving to (520, 310) puts the
// window at (420, 290).
void KvLmUIMovableTitle::mousePressEvent(QMouseEvent* event) {
    if (m_window && event->button() == Qt::LeftButton) {
        m_offset = event->globalPos() - m_window->frameGeometry().topLeft();
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}

// Compares the whole button set, so the window moves only while the left button alone is held.
void KvLmUIMovableTitle::mouseMoveEvent(QMouseEvent* event) {
    if (m_window && event->buttons() == Qt::LeftButton) {
        m_window->move(event->globalPos() - m_offset);
        event->accept();
        return;
    }
    QWidget::mouseMoveEvent(event);
}

KvLmUIProgressDialog::KvLmUIProgressDialog(const QString& title, int total, QWidget* parent)
    : QDialog(parent)
    , m_total(total) {
    setModal(true);
    setWindowTitle(title);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint & ~Qt::WindowCloseButtonHint);
    setMinimumWidth(300);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    // Passing false leaves out the close button, so the title row offers no way to reject the
    // dialog.
    outer->addWidget(new KvLmUIMovableTitle(title, this, false));
    auto* inner = new QVBoxLayout;
    inner->setContentsMargins(8, 2, 8, 8);
    m_bar = new QProgressBar(this);
    m_bar->setObjectName(QStringLiteral("KvLmUIProgressBar"));
    // The bar counts in percent whatever total was passed in; the total is only stored here.
    m_bar->setRange(0, 100);
    m_bar->setValue(0);
    m_bar->setAlignment(Qt::AlignCenter);
    inner->addWidget(m_bar);
    outer->addLayout(inner);
}

KvLmUIProgressDialog::~KvLmUIProgressDialog() = default;
