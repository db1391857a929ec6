// KvLmUIExportStatisticDialog.
#include <ViewerDialogs/KvLmUIExportStatisticDialog.h>

#include <ViewerShellBase/KvLmUIHelpers.h>

#include <QDialogButtonBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

// Reports a finished write. The constructor formats the time and the size with the two static
// functions, keeps both texts for shownTime and shownSize and puts them into labels, so later
// changes to the file do not show. Dividing by 1000.0 keeps the fraction: 1500 ms gives 1.5 s.
QString KvLmUIExportStatisticDialog::timeText(int elapsedMs) {
    return QStringLiteral("Time: ") + QString::number(elapsedMs / 1000.0, 'g', 6) +
           QStringLiteral(" s");
}

QString KvLmUIExportStatisticDialog::sizeText(qint64 bytes) {
    // A negative count becomes 0, so no minus sign reaches the grouping.
    const QString digits = QString::number(bytes < 0 ? 0 : bytes);
    QString grouped;
    for (int i = 0; i < digits.size(); ++i) {
        // A blank goes in where the digits still to come are a multiple of three: in 1234567
        // before the 2 and the 5, giving 1 234 567. The test on i keeps 123 from starting with a
        // blank.
        if (i > 0 && (digits.size() - i) % 3 == 0)
            grouped += QLatin1Char(' ');
        grouped += digits[i];
    }
    return QStringLiteral("Size: ") + grouped + QStringLiteral(" bytes");
}

KvLmUIExportStatisticDialog::KvLmUIExportStatisticDialog(const KvString& fileName, int elapsedMs,
                                                         QWidget* parent)
    : QDialog(parent) {
    setMinimumWidth(300);
    setWindowTitle(QStringLiteral("Completed"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    auto* layout = new QVBoxLayout(this);

    const QString path = toQString(fileName);
    auto* edit = new QLineEdit(path, this);
    edit->setReadOnly(true);
    // With the cursor at the end, a path too long for the line shows its file name.
    edit->setCursorPosition(path.size());
    edit->setStyleSheet(QStringLiteral("background-color: white;"));
    const qreal ratio = devicePixelRatioF();
    if (ratio > 1.0) {
        QFont font = edit->font();
        font.setPointSize(font.pointSize() + font.pointSize() / int(ratio));
        edit->setFont(font);
    }
    layout->addWidget(edit);

    m_time = timeText(elapsedMs);
    layout->addWidget(new QLabel(m_time, this));
    qint64 size = 0;
    QFile file(path);
    if (file.open(QIODevice::ReadOnly))
        size = file.size();
    m_size = sizeText(size);
    layout->addWidget(new QLabel(m_size, this));

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    layout->addWidget(buttons);
}

KvLmUIExportStatisticDialog::~KvLmUIExportStatisticDialog() = default;
