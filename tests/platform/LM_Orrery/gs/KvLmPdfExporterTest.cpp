// Tests of PDF export: a readable file, and errors that leave nothing behind.
#include "GsFixture.h"

#include <LM_Orrery/KvLmPdfExporter.h>

#include <QFile>
#include <QTemporaryDir>

using KvLmPdfExporterTest = GsFixture;

TEST_F(KvLmPdfExporterTest, WritesAPdfWithTheModel) {
    addBox(0, 0, 0, 2, 2, 2, 255, 0, 0);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("out.pdf"));
    KvLmPdfExportParams p;
    p.setFilePath(toKv(path));
    p.deviceNames().append(u"Window_1");
    p.paperSizes().append(100.0);
    p.paperSizes().append(100.0);
    ASSERT_EQ(KvLmPdfExporter::exportDatabase(db, p), 0);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    QByteArray bytes = f.readAll();
    EXPECT_TRUE(bytes.startsWith("%PDF-"));
    EXPECT_GT(bytes.size(), 500);
    EXPECT_FALSE(QFile::exists(path + QStringLiteral(".part")));

    KvLmPdfExportParams copy = p; // copies share the arrays
    EXPECT_EQ(copy.getDeviceNames().size(), 1);
    EXPECT_EQ(copy.getPaperSizes()[1], 100.0);
}

TEST_F(KvLmPdfExporterTest, ErrorsAreReportedAndLeaveNoFile) {
    QTemporaryDir dir;
    struct Case {
        const char* name;
        QString path;
        const char16_t* device;
        double paper;
        int32_t expected;
    };
    const Case cases[] = {
        {"empty path", QString(), nullptr, 210, 5},
        {"unknown device", dir.filePath(QStringLiteral("a.pdf")), u"NoSuchDevice", 210, 6},
        {"bad paper", dir.filePath(QStringLiteral("b.pdf")), nullptr, -1, 5},
        {"missing folder", dir.filePath(QStringLiteral("no/such/c.pdf")), nullptr, 210, 48},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KvLmPdfExportParams p;
        p.setFilePath(toKv(c.path));
        if (c.device)
            p.deviceNames().append(KvString(c.device));
        p.paperSizes().append(c.paper);
        p.paperSizes().append(297.0);
        EXPECT_EQ(KvLmPdfExporter::exportDatabase(db, p), c.expected);
        if (!c.path.isEmpty())
            EXPECT_FALSE(QFile::exists(c.path));
    }
    KvLmPdfExportParams p;
    p.setFilePath(toKv(dir.filePath(QStringLiteral("gone.pdf"))));
    EXPECT_EQ(KvLmPdfExporter::exportDatabase(KvLmDatabaseId(), p), 12);
}
