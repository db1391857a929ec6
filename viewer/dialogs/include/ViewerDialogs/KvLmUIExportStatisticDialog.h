// KvLmUIExportStatisticDialog: what a finished write reports: the file, the time and the size.
#pragma once

#include <ViewerDialogs/ViewerDialogsExport.h>

#include <BK_Root/KvString.h>

#include <QDialog>
#include <QString>

/// "Completed": the file path in a read-only line, "Time: <seconds> s" and
/// "Size: <bytes, grouped by three with blanks> bytes" (0 for a file that cannot be opened).
class VIEWERDIALOGS_EXPORT KvLmUIExportStatisticDialog : public QDialog {
    Q_OBJECT
public:
    KvLmUIExportStatisticDialog(const KvString& fileName, int elapsedMs, QWidget* parent);
    ~KvLmUIExportStatisticDialog() override;

    /// "Time: " + milliseconds / 1000 in 'g' notation, precision 6, + " s".
    static QString timeText(int elapsedMs);
    /// "Size: " + the size with a blank before each group of three digits + " bytes".
    static QString sizeText(qint64 bytes);
    const QString& shownTime() const { return m_time; }
    const QString& shownSize() const { return m_size; }

private:
    QString m_time;
    QString m_size;
};
