// The platform's file operations: open errors and their codes, delete-on-close, the access test
// and the status of files and folders.
#include <BK_Root/KvError.h>
#include <BK_Root/KvPosixFile.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// Tests KvPosixFile on real files in a temporary folder that SetUp() makes and TearDown() removes
// around every test. openOutcome() opens and closes a file and reduces the result to a code and
// whether a reason came with it, which a table of cases is compared with. The other tests follow
// one descriptor through reading, writing and truncating, and ask for access, sizes and times by
// name. Opening, and reading past the end, report failure by exception, while the queries by name
// answer false or -1.
class PosixFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test processes running at the same time out of each other's folder.
        m_dir = std::string(::testing::TempDir()) + "/kvposix_" + std::to_string(::getpid());
        ::mkdir(m_dir.c_str(), 0700);
        // The temporary stream closes at the end of this statement, so the five bytes are in the
        // file before the test body starts.
        std::ofstream(m_dir + "/a.txt") << "hello";
    }
    void TearDown() override {
        // rmdir() removes only an empty folder, so the files go first. In tests that do not create
        // new.txt its remove() fails, which is ignored.
        std::remove((m_dir + "/a.txt").c_str());
        std::remove((m_dir + "/new.txt").c_str());
        ::rmdir(m_dir.c_str());
    }
    KvString path(const char* leaf) const { return KvString::fromUtf8(m_dir + "/" + leaf); }
    std::string m_dir;
};

// The code of what the open throws (0 when it opens), and whether a reason came with it.
struct Outcome {
    int32_t code = 0;
    bool reason = false;
};
Outcome openOutcome(const KvString& p, uint32_t access, uint32_t disposition) {
    // Handlers run from the most derived kind to the base. With KvError first, file errors would
    // land there and their reason would be lost.
    try {
        KvPosixFile::close(KvPosixFile::open(p, access, disposition), false);
    } catch (const KvError_FileNotFound& e) {
        return {e.code(), !e.reason().isEmpty()};
    } catch (const KvError_FileException& e) {
        return {e.code(), !e.reason().isEmpty()};
    } catch (const KvError& e) {
        return {e.code(), false};
    }
    return {};
}

TEST_F(PosixFileTest, OpenErrorsHaveTheirCodesAndReasons) {
    struct Case {
        const char* name;
        KvString path;
        uint32_t access;
        uint32_t disposition;
        int32_t code;
        bool reason;
    };
    // The cases share one folder and run in order. Create-new fails because SetUp() has already
    // made a.txt, and the last case leaves new.txt behind for the size check after the loop.
    const Case cases[] = {
        {"empty path", KvString(), KvFile::kFileRead, KvFile::kOpenExisting, eNoFileName, false},
        {"missing", path("none.txt"), KvFile::kFileRead, KvFile::kOpenExisting, eFileNotFound,
         false},
        {"folder for writing", KvString::fromUtf8(m_dir), KvFile::kFileWrite, KvFile::kOpenExisting,
         eFileAccessErr, true},
        {"unknown disposition", path("a.txt"), KvFile::kFileRead, 9, eCantOpenFile, true},
        {"create new over a file", path("a.txt"), KvFile::kFileWrite, KvFile::kCreateNew,
         eCantOpenFile, true},
        {"existing", path("a.txt"), KvFile::kFileRead, KvFile::kOpenExisting, 0, false},
        {"open always creates", path("new.txt"), KvFile::kFileWrite, KvFile::kOpenAlways, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Outcome o = openOutcome(c.path, c.access, c.disposition);
        EXPECT_EQ(o.code, c.code);
        EXPECT_EQ(o.reason, c.reason);
    }
    EXPECT_EQ(KvPosixFile::size(path("new.txt")), 0);
}

TEST_F(PosixFileTest, ReadsWritesAndDeleteOnClose) {
    const KvString p = path("new.txt");
    int fd =
        KvPosixFile::open(p, KvFile::kFileRead | KvFile::kFileWrite | KvFile::kFileDeleteOnClose,
                          KvFile::kCreateAlways);
    EXPECT_FALSE(KvPosixFile::canAccess(p, KvFile::kFileRead)) << "the name goes at once";
    // The file has no name any more but lives on through fd. The path is still passed along, and
    // the error caught below carries it as its file name.
    KvPosixFile::write(fd, "abcdef", 6, p);
    EXPECT_EQ(KvPosixFile::length(fd, p), 6);
    // From offset 2 the two-byte read gives "cd" and ends at 4. truncate() cuts there, so the
    // length drops from 6 to 4 and the next read finds the end.
    EXPECT_EQ(KvPosixFile::seek(fd, 2, kSeekFromStart, p), 2);
    // The third byte stays zero and ends the string after a two-byte read.
    char buf[3] = {};
    KvPosixFile::read(fd, buf, 2, p);
    EXPECT_EQ(std::string(buf), "cd");
    EXPECT_EQ(KvPosixFile::position(fd, p), 4);
    KvPosixFile::truncate(fd, p);
    EXPECT_EQ(KvPosixFile::length(fd, p), 4);
    try {
        KvPosixFile::read(fd, buf, 1, p);
        FAIL() << "read past the end";
    } catch (const KvError_FileException& e) {
        EXPECT_EQ(e.code(), eUnexpectedEof);
        EXPECT_EQ(e.fileName(), p);
    }
    KvPosixFile::close(fd, true);
}

TEST_F(PosixFileTest, AccessTimesAndSizesOfFilesAndFolders) {
    const KvString file = path("a.txt"), folder = KvString::fromUtf8(m_dir);
    EXPECT_TRUE(KvPosixFile::canAccess(file, KvFile::kFileRead | KvFile::kFileWrite));
    EXPECT_FALSE(KvPosixFile::canAccess(folder, KvFile::kFileRead)) << "a folder is no file";
    // A missing file is refused even when no kind of access is asked for.
    EXPECT_FALSE(KvPosixFile::canAccess(path("none.txt"), 0));
    EXPECT_FALSE(KvPosixFile::canAccess(KvString(), 0));
    EXPECT_EQ(KvPosixFile::size(file), 5);
    // A folder has no size here, yet changeTime() below does answer for it.
    EXPECT_EQ(KvPosixFile::size(folder), -1);
    EXPECT_EQ(KvPosixFile::size(path("a*.txt")), -1) << "names are exact, not patterns";
    EXPECT_GT(KvPosixFile::modificationTime(file), 0);
    EXPECT_GT(KvPosixFile::changeTime(folder), 0);
    EXPECT_EQ(KvPosixFile::changeTime(path("none.txt")), -1);
    EXPECT_EQ(KvPosixFile::errorText(ENOENT), KvString::fromUtf8(std::strerror(ENOENT)));
}

} // namespace
