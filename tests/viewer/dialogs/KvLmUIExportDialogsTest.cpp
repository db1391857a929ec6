// The export dialogs: the PDF output path and options, the statistics of a finished write.
#include "../support/ViewerTestApp.h"

#include <ViewerDialogs/KvLmUIExportParameters.h>
#include <ViewerDialogs/KvLmUIExportStatisticDialog.h>
#include <ViewerShellBase/KvLmUIHelpers.h>
#include <ViewerShellBase/KvViewerSettings.h>

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>

TEST(ExportStatistics, TimeAndSizeTexts) {
    // Milliseconds are shown as seconds with up to six significant digits and no trailing zeros:
    // 1234567 ms is 1234.567 s, which rounds to "1234.57", while 7 ms keeps all its decimals as
    // "0.007".
    struct Time {
        int ms;
        const char* text;
    };
    for (const Time t : {Time{1500, "Time: 1.5 s"}, Time{0, "Time: 0 s"},
                         Time{1234567, "Time: 1234.57 s"}, Time{7, "Time: 0.007 s"}})
        EXPECT_EQ(KvLmUIExportStatisticDialog::timeText(t.ms), QString::fromLatin1(t.text));
    struct Size {
        qint64 bytes;
        const char* text;
    };
    // Digits are grouped in threes from the right, so the leading group may be shorter: 1234567
    // becomes "1 234 567". The pair 999 and 1000 marks the point where the first separator
    // appears.
    for (const Size s :
         {Size{1234567, "Size: 1 234 567 bytes"}, Size{123456, "Size: 123 456 bytes"},
          Size{999, "Size: 999 bytes"}, Size{1000, "Size: 1 000 bytes"}, Size{0, "Size: 0 bytes"}})
        EXPECT_EQ(KvLmUIExportStatisticDialog::sizeText(s.bytes), QString::fromLatin1(s.text));
}

TEST(ExportStatistics, TheDialogShowsTheFileItsTimeAndItsSize) {
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/out.pdf");
    {
        // The inner scope destroys the QFile, which flushes and closes it, so all 1234 bytes are
        // on disk before the dialog looks at the file.
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(1234, 'x'));
    }
    // Only the path and the 2500 ms are passed in; the size the dialog shows has to come from the
    // file itself.
    KvLmUIExportStatisticDialog dialog(toKvString(path), 2500, nullptr);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Completed"));
    EXPECT_GE(dialog.minimumWidth(), 300);
    auto* edit = dialog.findChild<QLineEdit*>();
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->text(), path);
    EXPECT_TRUE(edit->isReadOnly());
    // A cursor behind the last character keeps the end of a long path, where the file name is, in
    // view.
    EXPECT_EQ(edit->cursorPosition(), path.size());
    QStringList labels;
    // The labels are gathered by text, so the checks below don't depend on their order or object
    // names.
    for (QLabel* l : dialog.findChildren<QLabel*>())
        labels << l->text();
    EXPECT_TRUE(labels.contains(QStringLiteral("Time: 2.5 s")));
    EXPECT_TRUE(labels.contains(QStringLiteral("Size: 1 234 bytes")));
    EXPECT_NE(dialog.findChild<QDialogButtonBox*>(), nullptr);

    KvLmUIExportStatisticDialog missing(toKvString(dir.path() + QStringLiteral("/none")), 0,
                                        nullptr);
    EXPECT_EQ(missing.shownSize(), QStringLiteral("Size: 0 bytes")) << "cannot be opened: 0";
}

TEST(PdfExportDialog, ProposesAPdfBesideTheStoredFolderAndWritesWhatOkTakes) {
    ScopedSettingsDir settings;
    RecordingPrompts prompts;
    struct Case {
        const char* tab;
        const char* stored;
        QString proposed;
    };
    // Row order matters: a null folder writes nothing, so both such rows must run before
    // "/exports" is stored, as that setting stays for later rows. Only the last suffix is
    // replaced, hence "plant.rev.pdf", and an empty name leaves just ".pdf".
    const Case cases[] = {
        {"cube.stl", nullptr, QDir::currentPath() + QStringLiteral("/cube.pdf")},
        {"plant.rev.dwg", nullptr, QDir::currentPath() + QStringLiteral("/plant.rev.pdf")},
        {"cube.stl", "/exports", QStringLiteral("/exports/cube.pdf")},
        {"", "/exports", QStringLiteral("/exports/.pdf")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tab);
        if (c.stored)
            openViewerSettings()->setValueAtPath(QStringLiteral("settings/export_path"),
                                                 QString::fromLatin1(c.stored));
        // Each row gets a new record, so the proposal can come only from the tab name and the
        // stored folder.
        KvLmPdfExportParams params;
        params.setOutputFileName(KvString::fromUtf8(c.tab));
        KvLmUIPdfExportParameters dialog(KvLmDatabaseId(), &params, nullptr);
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("PDF export parameters"));
        EXPECT_EQ(dialog.pathEdit()->text(), c.proposed) << "never the model file itself";
        EXPECT_TRUE(dialog.zoomToExtentsBox()->isChecked());
        EXPECT_NE(dialog.findChild<QPushButton*>(), nullptr);
    }

    // OK: the record takes the path, the folder is stored; zoom is written only when changed.
    QTemporaryDir dir;
    // Drops the "/exports" left by the loop, so the folder checked after accept() must have been
    // written by it.
    openViewerSettings()->removePath(QStringLiteral("settings/export_path"));
    KvLmPdfExportParams params;
    params.setOutputFileName(u"cube.stl");
    {
        KvLmUIPdfExportParameters dialog(KvLmDatabaseId(), &params, nullptr);
        dialog.pathEdit()->setText(dir.path() + QStringLiteral("/out.pdf"));
        dialog.accept();
    }
    EXPECT_EQ(toQString(params.getFilePath()), dir.path() + QStringLiteral("/out.pdf"));
    EXPECT_EQ(openViewerSettings()->valueAtPath(QStringLiteral("settings/export_path")).toString(),
              dir.path());
    EXPECT_FALSE(openViewerSettings()->containsPath(
        QStringLiteral("settings/export_params/pdf/zoom_to_extents")));
    {
        KvLmUIPdfExportParameters dialog(KvLmDatabaseId(), &params, nullptr);
        // The path already in the record wins over a new proposal: built from "cube.stl" and the
        // stored folder, the name would end in "/cube.pdf" instead.
        EXPECT_EQ(dialog.pathEdit()->text(), dir.path() + QStringLiteral("/out.pdf"));
        dialog.zoomToExtentsBox()->setChecked(false);
        dialog.accept();
    }
    EXPECT_FALSE(params.getZoomToExtents());
    EXPECT_FALSE(openViewerSettings()
                     ->valueAtPath(QStringLiteral("settings/export_params/pdf/zoom_to_extents"))
                     .toBool());
    {
        KvLmUIPdfExportParameters dialog(KvLmDatabaseId(), &params, nullptr);
        EXPECT_FALSE(dialog.zoomToExtentsBox()->isChecked()) << "read back";
        // An empty edit keeps the record's path and the stored folder.
        dialog.pathEdit()->clear();
        dialog.accept();
    }
    EXPECT_EQ(toQString(params.getFilePath()), dir.path() + QStringLiteral("/out.pdf"));
    (void)prompts;
}

TEST(PdfExportDialog, BrowseKeepsTheFileNameInTheChosenFolder) {
    ScopedSettingsDir settings;
    RecordingPrompts prompts;
    KvLmPdfExportParams params;
    params.setOutputFileName(u"cube.stl");
    KvLmUIPdfExportParameters dialog(KvLmDatabaseId(), &params, nullptr);
    dialog.pathEdit()->setText(QStringLiteral("/a/b/cube.pdf"));
    // No directory answer has been queued yet, so the prompt counts as cancelled and the edit must
    // keep its text.
    dialog.browseButton()->click(); // cancelled
    // Stops the test here if no prompt was recorded, since the next line reads element 0.
    ASSERT_EQ(prompts.directoryDialogStarts.size(), 1);
    EXPECT_EQ(prompts.directoryDialogStarts[0], QStringLiteral("/a/b"));
    EXPECT_EQ(dialog.pathEdit()->text(), QStringLiteral("/a/b/cube.pdf"));
    // The answer replaces the folder alone: "/a/b/cube.pdf" with "/c" gives "/c/cube.pdf".
    prompts.directoryAnswers = {QStringLiteral("/c")};
    dialog.browseButton()->click();
    EXPECT_EQ(dialog.pathEdit()->text(), QStringLiteral("/c/cube.pdf"));
    // An empty edit offers neither a folder to start from nor a file name to keep, so the prompt
    // opens in the current directory and the result is the chosen folder with a bare trailing
    // slash.
    dialog.pathEdit()->clear();
    prompts.directoryAnswers = {QStringLiteral("/d")};
    dialog.browseButton()->click();
    // Starts accumulate over the clicks, so back() is the one from this last click.
    EXPECT_EQ(prompts.directoryDialogStarts.back(), QDir::currentPath());
    EXPECT_EQ(dialog.pathEdit()->text(), QStringLiteral("/d/"));
}
