// The data source and its iterators over real files: counts, estimates, blocks, line ends,
// malformed files and parallel parsing.
#include "KvLmPointCloudDataSource.h"
#include "PointCloudTestSupport.h"

#include <BK_Root/KvError.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

using namespace PointCloud2Orrery;
using namespace PointCloudTest;

namespace {

// Each test follows the same path: it writes literal bytes into m_dir, builds a source over them
// with makeSource, drains it with readAll, and compares points, false reads and tally with numbers
// worked out by hand. Google Test builds a new fixture object for each test, so the file names
// repeated across tests belong to different TempDir objects.
class KvLmPointCloudDataSourceTest : public ::testing::Test {
protected:
    // The thread limit is static and outlives the test that sets it. Resetting it here works even
    // when a failed ASSERT leaves the test body early, so a limit of 1 or 8 does not reach the
    // next test.
    void TearDown() override { KvPointTextStream::setMaxThreads(0); }
    TempDir m_dir;
};

// For .xyz files pointCount() is an estimate, not a count of lines: the first two rows both hold
// three lines, yet they expect 4 and 2. The rows with nothing left after the skipped lines must
// give 0.
TEST_F(KvLmPointCloudDataSourceTest, XyzEstimates) {
    struct Case {
        const char* name;
        std::string bytes;
        uint32_t skip;
        uint64_t count;
    } cases[] = {
        {"three lines with line ends", "1 2 3\n4 5 6\n7 8 9\n", 0, 4},
        {"no final line end", "1 2 3\n4 5 6\n7 8 9", 0, 2},
        {"every line skipped", "a\nb\n", 2, 0},
        {"skip beyond the end", "a\nb\n", 9, 0},
        {"empty file", "", 0, 0},
        {"40 lines sampled, not more", "", 0, 0}, // filled below
    };
    // 40 lines of 6 bytes are followed by 100 lines of 18 bytes, 240 + 1800 = 2040 bytes. Sampling
    // just the short lines gives 2040 / 6 = 340. Letting long lines into the sample would raise
    // the mean length and lower the estimate, so 340 pins the sample at 40 lines.
    std::string sampled;
    for (int i = 0; i < 40; ++i)
        sampled += "1 2 3\n";
    for (int i = 0; i < 100; ++i)
        sampled += "10000 20000 30000\n";
    // The row is filled by index, so it has to stay the sixth in the table when cases are added or
    // moved.
    cases[5].bytes = sampled;
    cases[5].count = sampled.size() / 6;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = m_dir.write("e.xyz", c.bytes);
        KvLmPointCloudDataSource src = makeSource(path, u" ", c.skip);
        EXPECT_TRUE(src.readsXyz());
        EXPECT_EQ(src.pointCount(), c.count);
    }
}

// A read can return false without the file being at its end: that line just gave no point. The
// table counts those reads too. In the blank-line row, two blank lines and the empty read after
// the final line end make 3.
TEST_F(KvLmPointCloudDataSourceTest, XyzLineEndsAndSkippedLines) {
    struct Case {
        const char* name;
        std::string bytes;
        uint32_t skip;
        size_t points;
        uint64_t falseReads;
        double firstX, lastX;
    } cases[] = {
        {"final line end gives one empty read", "1 0 0\n2 0 0\n", 0, 2, 1, 1, 2},
        {"missing final line end", "1 0 0\n2 0 0", 0, 2, 0, 1, 2},
        {"two header lines with CRLF", "x y z\r\nunits m\r\n5 0 0\r\n6 0 0\r\n", 2, 2, 1, 5, 6},
        {"blank lines give no point", "1 0 0\n\n  \n2 0 0\n", 0, 2, 3, 1, 2},
        {"short lines give no point", "1 0 0\n3 4\n2 0 0\n", 0, 2, 2, 1, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = m_dir.write("l.xyz", c.bytes);
        KvLmPointCloudDataSource src = makeSource(path, u" ", c.skip);
        const ReadResult r = readAll(src);
        EXPECT_FALSE(r.threw) << r.error;
        // This has to be an ASSERT, because front() and back() below are undefined on an empty
        // vector.
        ASSERT_EQ(r.points.size(), c.points);
        EXPECT_EQ(r.falseReads, c.falseReads);
        EXPECT_EQ(r.points.front().x, c.firstX);
        EXPECT_EQ(r.points.back().x, c.lastX);
        // None of the rows has colour fields, so this is the colour a point gets when its line
        // gives none.
        EXPECT_EQ(r.points.front().color, 0xFFBFBFBFu);
    }
}

// A .pts file is a series of scans, each a count line followed by that many points. pointCount()
// covers the first scan alone, while reading goes on through the later ones: the row with several
// scans reports 2 and yields 6 points. A bad line inside a scan throws; after a finished scan it
// just ends the reading.
TEST_F(KvLmPointCloudDataSourceTest, PtsCountsAndBlocks) {
    struct Case {
        const char* name;
        std::string bytes;
        uint64_t pointCount;
        std::vector<double> xs;
        bool throws;
    } cases[] = {
        {"count after blank lines and with text",
         "\n\n  3 points follow\n1 0 0\n2 0 0\n3 0 0\n",
         3,
         {1, 2, 3},
         false},
        {"lines beyond the count are not read", "2\n1 0 0\n2 0 0\n3 0 0\n", 2, {1, 2}, false},
        // Counts beyond the file are reported as what the file can hold (6 bytes a point).
        {"count beyond the file ends at the end", "1000\n1 0 0\n2 0 0", 2, {1, 2}, false},
        {"2 GB count header", "2147483648\n1 0 0\n", 2, {1}, false},
        {"blank lines use up no count", "3\n1 0 0\n\n2 0 0\n \t\n3 0 0\n", 3, {1, 2, 3}, false},
        {"first token not a number", "points\n1 0 0\n", 0, {}, false},
        {"no final line end", "2\r\n1 0 0\r\n2 0 0", 2, {1, 2}, false},
        {"several scans",
         "2\n1 0 0\n2 0 0\n\n3\n3 0 0\n4 0 0\n5 0 0\n1\n6 0 0\n",
         2,
         {1, 2, 3, 4, 5, 6},
         false},
        {"an empty scan between scans", "1\n1 0 0\n0\n1\n2 0 0\n", 1, {1, 2}, false},
        {"after a scan, a point line ends the reading", "1\n1 0 0\n2 0 0 0\n7\n", 1, {1}, false},
        {"after a scan, a short line ends the reading", "1\n1 0 0\n1 2\n", 1, {1}, false},
        {"a short line inside a scan is an error", "3\n1 0 0\n1 2\n3 0 0\n", 3, {1}, true},
        {"a count line inside a scan is an error", "3\n1 0 0\n2\n3 0 0\n", 3, {1}, true},
    };
    // The cap on the count can be followed in two rows. "1000" with two points is 16 bytes, and 16
    // / 6 gives 2. The 2147483648 header with one point is 17 bytes, which also gives 2 although
    // one point is read, so the reported count is an upper bound there.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = m_dir.write("c.pts", c.bytes);
        KvLmPointCloudDataSource src = makeSource(path);
        EXPECT_FALSE(src.readsXyz());
        EXPECT_EQ(src.pointCount(), c.pointCount);
        const ReadResult r = readAll(src);
        // Rows that throw still compare xs afterwards, since points read before the error are
        // kept.
        EXPECT_EQ(r.threw, c.throws) << r.error;
        std::vector<double> xs;
        for (const KvSourcePoint& p : r.points)
            xs.push_back(p.x);
        EXPECT_EQ(xs, c.xs);
    }
}

TEST_F(KvLmPointCloudDataSourceTest, PtsErrorsNameTheLine) {
    const std::string path = m_dir.write("bad.pts", "3\n1 0 0\n\n1 2\n");
    KvLmPointCloudDataSource src = makeSource(path);
    KvSourcePointIteratorPtr it = src.createPointIterator();
    KvSourcePoint pt;
    EXPECT_TRUE(it->readNextPoint(pt));
    EXPECT_FALSE(it->readNextPoint(pt)); // the blank line
    try {
        it->readNextPoint(pt);
        FAIL() << "no error";
    } catch (const KvError_InvalidIndex& e) {
        EXPECT_NE(std::string(e.what()).find("Line 4 of file"), std::string::npos) << e.what();
    }
    // The fields of the failing line were stored in pt before the throw. The y value proves it, as
    // the first point had y 0 and the line "1 2" has y 2. Callers must not take pt as unchanged
    // after an error.
    EXPECT_EQ(pt.x, 1.0);
    EXPECT_EQ(pt.y, 2.0);
}

// The count is checked while the source is being built, so the error comes from makeSource and no
// iterator is needed to meet it.
TEST_F(KvLmPointCloudDataSourceTest, NegativeCountIsRefused) {
    const std::string path = m_dir.write("neg.pts", "-5\n1 0 0\n");
    try {
        makeSource(path);
        FAIL() << "no error";
    } catch (const KvError& e) {
        EXPECT_EQ(e.code(), eInvalidInput);
        EXPECT_NE(std::string(e.what()).find("negative"), std::string::npos);
    }
}

TEST_F(KvLmPointCloudDataSourceTest, CountsThatGoOnPastTheirDigitsAreRefused) {
    // A count is its digits up to a blank or the line end: "3.5" read as 3 would change it.
    struct Case {
        const char* name;
        const char* bytes;
        const char* line; ///< the line the refusal names, or nullptr for a count of 3
    } cases[] = {
        {"a fraction", "3.5\n1 0 0\n2 0 0\n3 0 0\n", "at line 1 "},
        {"a decimal comma", "3,5\n1 0 0\n", "at line 1 "},
        {"an exponent", "3e0\n1 0 0\n", "at line 1 "},
        {"letters after the digits", "3abc\n1 0 0\n", "at line 1 "},
        {"after blank lines", "\n \n3.0\n1 0 0\n", "at line 3 "},
        {"text after a blank is no part of the count", "3 points\n1 0 0\n2 0 0\n3 0 0\n", nullptr},
        {"a count alone", "3\r\n1 0 0\n2 0 0\n3 0 0\n", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = m_dir.write("count.pts", c.bytes);
        try {
            KvLmPointCloudDataSource src = makeSource(path);
            // This is reached when makeSource did not throw, so a row that names a line fails
            // here. The catch below makes the opposite check for rows with nullptr.
            EXPECT_EQ(c.line, nullptr) << "no error";
            EXPECT_EQ(src.pointCount(), 3u);
        } catch (const KvError& e) {
            ASSERT_NE(c.line, nullptr) << e.what();
            EXPECT_EQ(e.code(), eInvalidInput);
            EXPECT_NE(std::string(e.what()).find(std::string(c.line) + "is not a whole number"),
                      std::string::npos)
                << e.what();
        }
    }
}

TEST_F(KvLmPointCloudDataSourceTest, PathsPickTheRules) {
    struct Case {
        const char* name;
        const char* file;
        bool xyz;
    } cases[] = {
        {"pts", "a.pts", false},
        {"upper-case PTS", "a.PTS", false},
        {"mixed-case xyz", "a.Xyz", true},
        {"other extension by the .pts rules", "a.csv", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // One file suits both sets of rules. By the .pts rules the first line is the count of one
        // scan; by the .xyz rules it is a line too short to be a point, so points[0] comes from
        // the second line either way.
        const std::string path = m_dir.write(c.file, "1\n1,5 2 3 4 5 6\n");
        KvLmPointCloudDataSource src = makeSource(path, u" ");
        EXPECT_EQ(src.readsXyz(), c.xyz);
        const ReadResult r = readAll(src);
        ASSERT_FALSE(r.points.empty());
        // Both take 1,5 as a decimal comma; six fields carry a colour only by the .xyz rules.
        EXPECT_EQ(r.points[0].x, 1.5);
        // The mask drops the top byte. Fields 4 5 6 become 0x060504, so the first colour field
        // sits in the lowest byte and the third in the highest.
        EXPECT_EQ(r.points[0].color & 0xFFFFFF, c.xyz ? 0x060504u : 0xBFBFBFu);
    }
}

TEST_F(KvLmPointCloudDataSourceTest, FilesThatCannotBeRead) {
    EXPECT_THROW(makeSource(m_dir.path("missing.pts")), KvError_CantOpenFile);
    // On POSIX systems a directory can be opened for reading and fails only when it is read, so a
    // successful open alone does not show that the path is a usable file.
    std::filesystem::create_directory(m_dir.path("folder.pts"));
    EXPECT_THROW(makeSource(m_dir.path("folder.pts")), KvError_CantOpenFile);
    const std::string ro = m_dir.write("ro.pts", "1\n1 2 3\n");
    ::chmod(ro.c_str(), 0444);
    // With mode 0444 this shows that reading does not ask for write access to the file.
    KvLmPointCloudDataSource src = makeSource(ro);
    EXPECT_EQ(readAll(src).points.size(), 1u);
}

// For these inputs either a normal end or a KvError is accepted. What fails the test is a crash,
// an endless read or an exception of another type, which would escape the catch.
TEST_F(KvLmPointCloudDataSourceTest, MalformedFilesEndCleanly) {
    // The fixed seed gives the same garbage on every run, so a failure can be repeated. The cast
    // to char keeps the low eight bits, so NUL, CR and LF bytes turn up as well.
    std::mt19937 rng(7);
    std::string garbage(1 << 20, '\0');
    for (char& ch : garbage)
        ch = char(rng());
    std::string longLine = "1\n";
    for (int i = 0; i < (10 << 20) / 8; ++i)
        longLine += "1.25 2 ";
    longLine += "\n";
    struct Case {
        const char* name;
        const char* file;
        std::string bytes;
    } cases[] = {
        {"binary garbage as pts", "g.pts", garbage},
        {"binary garbage as xyz", "g.xyz", garbage},
        {"NUL bytes as pts", "n.pts", std::string(4096, '\0')},
        {"NUL bytes inside lines", "n2.xyz", std::string("1 2\0 3\n4\0 5 6\n", 14)},
        {"a line of 10 MB as pts", "long.pts", longLine},
        {"a line of 10 MB as xyz", "long.xyz", longLine},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = m_dir.write(c.file, c.bytes);
        try {
            KvLmPointCloudDataSource src = makeSource(path, u"");
            // The limit equals the bound checked below, so a source that kept returning false
            // forever would not hang the test.
            const ReadResult r = readAll(src, 10000000);
            EXPECT_LE(r.points.size() + r.falseReads, 10000000u);
            // After a read that ended without an error, the source must still be able to hand out
            // a new iterator.
            EXPECT_TRUE(r.threw || src.createPointIterator()) << r.error;
        } catch (const KvError& e) {
            SUCCEED() << e.what();
        }
    }
    // The 10 MB line is one point of many fields.
    KvLmPointCloudDataSource src = makeSource(m_dir.write("long.pts", longLine));
    const ReadResult r = readAll(src);
    ASSERT_EQ(r.points.size(), 1u);
    EXPECT_EQ(r.points[0].x, 1.25);
}

TEST_F(KvLmPointCloudDataSourceTest, LineBeyondTheLimitIsAnError) {
    std::string huge = "1 2 3\n";
    // The second line is too long by 10 characters and has no line end, so the limit has to be
    // noticed while still looking for one.
    huge.append(KvPointTextStream::kMaxLineLength + 10, '7');
    // The estimate of an .xyz file reads it first; a .pts file meets it while reading points.
    try {
        makeSource(m_dir.write("huge.xyz", huge), u" ");
        FAIL() << "no error";
    } catch (const KvError& e) {
        EXPECT_NE(std::string(e.what()).find("Line 2 of file"), std::string::npos) << e.what();
    }
    KvLmPointCloudDataSource src = makeSource(m_dir.write("huge.pts", "9\n" + huge));
    const ReadResult r = readAll(src);
    EXPECT_TRUE(r.threw);
    EXPECT_NE(r.error.find("longer than"), std::string::npos) << r.error;
    // Counted by the thread that reads ahead, not by the reader, which is still behind it.
    EXPECT_NE(r.error.find("Line 3 of file"), std::string::npos) << r.error;
    EXPECT_EQ(r.points.size(), 1u);
}

// The one-thread read is the reference, and the file is written just once, so each reader sees the
// same bytes. The checks cover both equality with the reference and the order of the points.
TEST_F(KvLmPointCloudDataSourceTest, ParallelParsingKeepsTheFileOrder) {
    // Several chunks of lines of every kind, CRLF and blank lines among them.
    std::mt19937 rng(11);
    // The count must match the loop below: a smaller one would end the scan early. The extra blank
    // lines do not use it up.
    std::string bytes = "300000\n";
    for (int i = 0; i < 300000; ++i) {
        // Each line starts with its own index i. Whether the comma is taken as a decimal mark or
        // as a separator, the whole part of x stays i, and the floor check further down relies on
        // that.
        bytes += std::to_string(i) + "," + std::to_string(rng() % 1000) + " " +
                 std::to_string(rng() % 1000) + " 0.5";
        if (i % 3 == 0)
            bytes += " " + std::to_string(rng() % 256) + " 1 2";
        bytes += i % 7 == 0 ? "\r\n" : "\n";
        if (i % 1000 == 0)
            bytes += "\n";
    }
    const std::string path = m_dir.write("big.pts", bytes);
    KvPointTextStream::setMaxThreads(1);
    KvLmPointCloudDataSource serial = makeSource(path);
    const ReadResult a = readAll(serial);
    ASSERT_FALSE(a.threw) << a.error;
    ASSERT_EQ(a.points.size(), 300000u);
    // One worker beside the reader (which then parses chunks of its own too), and many.
    for (unsigned threads : {2u, 8u}) {
        SCOPED_TRACE(threads);
        // The limit is set before the source is built, as in the other tests that change it, so
        // that building and reading both run under it.
        KvPointTextStream::setMaxThreads(threads);
        KvLmPointCloudDataSource parallel = makeSource(path);
        const ReadResult b = readAll(parallel);
        ASSERT_FALSE(b.threw) << b.error;
        ASSERT_EQ(b.points.size(), a.points.size());
        for (size_t i = 0; i < a.points.size(); ++i) {
            ASSERT_EQ(a.points[i].x, b.points[i].x) << i;
            ASSERT_EQ(a.points[i].y, b.points[i].y) << i;
            ASSERT_EQ(a.points[i].color, b.points[i].color) << i;
            ASSERT_EQ(std::floor(a.points[i].x), double(i)) << "out of order at " << i;
        }
    }
}

TEST_F(KvLmPointCloudDataSourceTest, ChunksCutAtEveryPhaseOfACrLfGiveTheSerialRead) {
    // Lines of 14 bytes with CR LF ends over a few chunks (of 512 KiB), shifted by
    // 0 to 13 leading blank lines: every chunk bound falls before, inside and after a CR LF.
    // A refused line in the third chunk carries the line number, and the last line has no end.
    for (int shift = 0; shift < 14; ++shift) {
        SCOPED_TRACE(shift);
        std::string bytes(size_t(shift), '\n');
        char line[32];
        const int lines = (int(2.2 * (1 << 20)) / 14);
        for (int i = 0; i < lines; ++i) {
            std::snprintf(line, sizeof line, "%07d 2 3\r\n", i);
            // The replacement has the same length as the line it stands for, so the positions of
            // the lines after it do not move.
            bytes += i == lines - 100 ? std::string("ab12345 2 3\r\n") : std::string(line);
        }
        bytes += "9999999 2 3";
        const std::string path = m_dir.write("phase.xyz", bytes);
        KvPointTextStream::setMaxThreads(1);
        KvLmPointCloudDataSource serial = makeSource(path, u" ");
        const ReadResult a = readAll(serial);
        const auto serialTally = serial.tally();
        KvPointTextStream::setMaxThreads(4);
        KvLmPointCloudDataSource parallel = makeSource(path, u" ");
        const ReadResult b = readAll(parallel);
        ASSERT_FALSE(a.threw) << a.error;
        ASSERT_FALSE(b.threw) << b.error;
        // One of the numbered lines is refused and the unterminated last line adds a point, so the
        // total is again the number of numbered lines.
        ASSERT_EQ(a.points.size(), size_t(lines));
        ASSERT_EQ(b.points.size(), a.points.size());
        for (size_t i = 0; i < a.points.size(); ++i)
            ASSERT_EQ(a.points[i].x, b.points[i].x) << i;
        EXPECT_EQ(b.points.back().x, 9999999.0);
        EXPECT_EQ(serialTally.refused, 1u);
        // The bad line has the zero-based index lines - 100, so it is line lines - 99 counted from
        // 1, plus the leading blank lines. Those count as lines but not as refusals.
        EXPECT_EQ(serialTally.firstRefusedLine, uint64_t(shift + lines - 99));
        EXPECT_EQ(parallel.tally().refused, serialTally.refused);
        EXPECT_EQ(parallel.tally().firstRefusedLine, serialTally.firstRefusedLine);
    }
}

// A source must not rely on the file size it saw when it was opened. With 11 bytes kept, the next
// line is whole but for its line end and becomes a point; with 9 bytes, "NNNNNNN 2" has two fields
// and is refused.
TEST_F(KvLmPointCloudDataSourceTest, AFileCutBeforeItsPointsAreReadEndsWhereItNowEnds) {
    // A file of several chunks (12-byte lines "NNNNNNN 2 3"), cut after the source opened it and
    // before its points are read: the read ends where the file now ends, as the read of the cut
    // file does, whether the cut falls in the first chunk or a later one, at a line end or
    // inside a line; nothing past the cut becomes a point or a refused line.
    struct Case {
        const char* name;
        int wholeLines; // lines before the cut
        int more;       // bytes of the next line kept
        size_t points;
        uint64_t refused;
    } cases[] = {
        {"at a line end in a later chunk", 150000, 0, 150000, 0},
        {"before a line's end", 150000, 11, 150001, 0},
        {"inside a line", 150000, 9, 150000, 1},
        {"in the first chunk", 1000, 0, 1000, 0},
        {"at the first byte", 0, 0, 0, 0},
    };
    const int lines = 300000;
    std::string bytes;
    char line[32];
    for (int i = 0; i < lines; ++i) {
        std::snprintf(line, sizeof line, "%07d 2 3\n", i);
        bytes += line;
    }
    for (unsigned threads : {1u, 4u}) {
        KvPointTextStream::setMaxThreads(threads);
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + ", threads " + std::to_string(threads));
            // The file is written whole again for each case because the case before has truncated
            // it.
            const std::string path = m_dir.write("cut.xyz", bytes);
            KvLmPointCloudDataSource src = makeSource(path, u" ");
            // For 150000 whole lines the cut is at byte 1800000, in the fourth chunk of 512 KiB.
            // For 1000 lines it is at byte 12000, in the first.
            const off_t cut = off_t(c.wholeLines) * 12 + c.more;
            // The order matters: the source is built over the whole file first, then the file
            // shrinks, and only then does readAll read the points.
            ASSERT_EQ(::truncate(path.c_str(), cut), 0);
            const ReadResult r = readAll(src);
            ASSERT_FALSE(r.threw) << r.error;
            ASSERT_EQ(r.points.size(), c.points);
            for (size_t i = 0; i < r.points.size(); ++i)
                ASSERT_EQ(r.points[i].x, double(i)) << i;
            EXPECT_EQ(src.tally().refused, c.refused);
            if (c.refused)
                EXPECT_EQ(src.tally().firstRefusedLine, uint64_t(c.wholeLines + 1));
            // The cut file read afresh gives the same.
            KvLmPointCloudDataSource again = makeSource(path, u" ");
            const ReadResult f = readAll(again);
            EXPECT_EQ(f.points.size(), r.points.size());
            EXPECT_EQ(again.tally().refused, src.tally().refused);
        }
    }
}

TEST_F(KvLmPointCloudDataSourceTest, RewindAndSharedStream) {
    const std::string path = m_dir.write("r.xyz", "1 0 0\n2 0 0\n3 0 0\n");
    KvLmPointCloudDataSource src = makeSource(path, u" ");
    KvSourcePointIteratorPtr it = src.createPointIterator();
    KvSourcePoint pt;
    ASSERT_TRUE(it->readNextPoint(pt));
    ASSERT_TRUE(it->readNextPoint(pt));
    EXPECT_EQ(pt.x, 2.0);
    it->rewindPoints();
    ASSERT_TRUE(it->readNextPoint(pt));
    EXPECT_EQ(pt.x, 1.0);
    // A new iterator moves the one stream back to the first point for every iterator.
    KvSourcePointIteratorPtr other = src.createPointIterator();
    ASSERT_TRUE(it->readNextPoint(pt));
    EXPECT_EQ(pt.x, 1.0);
}

TEST_F(KvLmPointCloudDataSourceTest, ALoneCarriageReturnEndsALine) {
    // 100 points with CR line ends are 100 points, by both rules and across chunk bounds.
    std::string small = "100\r", big;
    for (int i = 0; i < 100; ++i)
        small += std::to_string(i) + " 1 2\r";
    // The line ends rotate by i % 3, so a CR directly followed by a digit, a CR LF and a bare LF
    // must each count as exactly one line end.
    for (int i = 0; i < 320000; ++i)
        big += std::to_string(i) + " 1.5 2.5" + (i % 3 == 0 ? "\r\n" : i % 3 == 1 ? "\r" : "\n");
    struct Case {
        const char* name;
        const char* file;
        std::string bytes;
        size_t points;
    } cases[] = {
        {"pts", "cr.pts", small, 100},
        {"xyz", "cr.xyz", small.substr(4), 100},
        {"xyz of CR, LF and CR LF over several chunks", "mixed.xyz", big, 320000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KvLmPointCloudDataSource src = makeSource(m_dir.write(c.file, c.bytes));
        const ReadResult r = readAll(src);
        ASSERT_EQ(r.points.size(), c.points) << r.error;
        for (size_t i = 0; i < r.points.size(); ++i)
            if (r.points[i].x != double(i)) {
                // Stopping at the first mismatch gives one failure instead of one for each later
                // point once the numbering has slipped.
                ADD_FAILURE() << "point " << i << " is " << r.points[i].x;
                break;
            }
        EXPECT_EQ(src.tally().refused, 0u);
    }
}

TEST_F(KvLmPointCloudDataSourceTest, BadLinesAreCountedAndGoodPointsKept) {
    const std::string path =
        m_dir.write("mixed.xyz", "x y z\n1 2 3\nabc 2 3\n4 5 6\n7 8 1e999\n\n9 9 9\n");
    KvLmPointCloudDataSource src = makeSource(path, u" ");
    const ReadResult r = readAll(src);
    ASSERT_EQ(r.points.size(), 3u);
    EXPECT_EQ(r.points[2].x, 9.0);
    const KvPointTextStream::Tally t = src.tally();
    EXPECT_EQ(t.points, 3u);
    EXPECT_EQ(t.refused, 3u);
    EXPECT_EQ(t.firstRefusedLine, 1u);
    EXPECT_EQ(t.firstRefusal, KvRefusal::kNotANumber);
}

// Opening a FIFO for reading normally blocks until a writer opens it, and none ever does here. A
// source that opened it that way would hang the test rather than fail it.
TEST_F(KvLmPointCloudDataSourceTest, AFifoIsRefusedWithoutWaiting) {
    const std::string path = m_dir.path("pipe.xyz");
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
    EXPECT_THROW(makeSource(path), KvError_CantOpenFile);
}

} // namespace
