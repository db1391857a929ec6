// The default system services: files, lengths, times and the environment.
#include <BK_Root/KvError.h>
#include <BK_Root/KvRxSystemServices.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <sched.h>
#include <unistd.h>

namespace {
// The tests use the process-wide system services to write, read and query a file, to set
// environment variables and to swap in another host, and then check the CPU count against the
// scheduler's mask. The replaced host and the mask are put back before their tests end, because
// later code in the process would see them. The process id in the file name keeps parallel runs
// apart.
std::string tempPath(const char* leaf) {
    return std::string(::testing::TempDir()) + "/kvroot_" + std::to_string(::getpid()) + leaf;
}

TEST(SystemServicesTest, CreateWriteReadAndQueryAFile) {
    KvRxSystemServices* services = kvrxSystemServices();
    const KvString path = KvString::fromUtf8(tempPath("_file.bin"));
    {
        KvStreamBufPtr out = services->createFile(path, KvFile::kFileWrite, KvFile::kShareDenyNo,
                                                  KvFile::kCreateAlways);
        out->putBytes("hello", 5);
        EXPECT_EQ(out->fileName(), path);
    }
    // The writer went out of scope above, so no bytes can still wait in its buffer when the length
    // is read.
    EXPECT_EQ(services->fileLength(path), 5);
    EXPECT_GT(services->fileModificationTime(path), 0);
    EXPECT_TRUE(services->accessFile(path, KvFile::kFileRead));
    KvStreamBufPtr in = services->createFile(path);
    // One byte more than is read, zeroed, so the text stays terminated.
    char buf[6] = {};
    in->getBytes(buf, 5);
    EXPECT_STREQ(buf, "hello");
    EXPECT_THROW(in->getByte(), KvError_FileException);
    in = nullptr;
    std::remove(path.toUtf8().c_str());

    // A missing file gives -1, which keeps it distinct from an empty one.
    EXPECT_EQ(services->fileLength(path), -1);
    EXPECT_FALSE(services->accessFile(path, KvFile::kFileRead));
    EXPECT_THROW(services->createFile(path), KvError_FileNotFound);
    try {
        services->createFile(KvString());
        FAIL();
    } catch (const KvError& e) {
        EXPECT_EQ(e.code(), eNoFileName);
    }
}

TEST(SystemServicesTest, EnvironmentAndBaseBehaviour) {
    KvRxSystemServices* services = kvrxSystemServices();
    EXPECT_EQ(services->setEnvironmentVariable(u"KV_TEST_VAR", u"\u00E9t\u00E9"), eOk);
    KvString value;
    EXPECT_EQ(services->getEnvironmentVariable(u"KV_TEST_VAR", value), eOk);
    EXPECT_EQ(value, KvString(u"\u00E9t\u00E9"));
    EXPECT_EQ(services->getEnvironmentVariable(u"KV_TEST_VAR_UNSET_X", value), eKeyNotFound);
    // The equals sign separates name and value in the environment, so a name cannot contain it.
    EXPECT_EQ(services->setEnvironmentVariable(u"BAD=NAME", u"x"), eCantSetEnvVar);

    // A host that overrides nothing handles no files.
    class Bare : public KvRxSystemServices {
    public:
        // The object lives on the stack, so counting does nothing and release must never delete
        // it.
        void addRef() override {}
        void release() override {}
    } bare;
    EXPECT_TRUE(bare.createFile(u"/etc/hostname").isNull());
    EXPECT_FALSE(bare.accessFile(u"/etc/hostname", KvFile::kFileRead));
    EXPECT_EQ(bare.fileLength(u"/etc/hostname"), -1);

    kvrxSetSystemServices(&bare);
    EXPECT_EQ(kvrxSystemServices(), &bare);
    // Has to happen before bare goes out of scope, or the global pointer would dangle.
    kvrxSetSystemServices(nullptr);
    EXPECT_NE(kvrxSystemServices(), &bare);
}
} // namespace

TEST(SystemServicesTest, UsableCpuCountFollowsTheAffinityMask) {
    cpu_set_t saved;
    ASSERT_EQ(sched_getaffinity(0, sizeof(saved), &saved), 0);
    EXPECT_EQ(kvUsableCpuCount(), unsigned(CPU_COUNT(&saved)));
    int first = 0;
    // CPU 0 may be outside the mask, so the first permitted one is searched: a mask of 2 and 3
    // gives 2.
    while (!CPU_ISSET(first, &saved))
        ++first;
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(first, &one);
    ASSERT_EQ(sched_setaffinity(0, sizeof(one), &one), 0);
    unsigned pinned = kvUsableCpuCount();
    // The mask is restored before the count is checked, so a wrong count is not reported from a
    // thread still pinned.
    ASSERT_EQ(sched_setaffinity(0, sizeof(saved), &saved), 0);
    EXPECT_EQ(pinned, 1u);
}
