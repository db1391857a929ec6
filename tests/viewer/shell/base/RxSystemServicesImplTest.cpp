// The viewer's system services: files, access, sizes, environment and message texts.
#include <ViewerShellBase/KvRdFileBuf.h>
#include <ViewerShellBase/KvWrFileBuf.h>
#include <ViewerShellBase/RxSystemServicesImpl.h>

#include <BK_Root/KvError.h>

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <fstream>
#include <string>

namespace {
KvSmartPtr<RxSystemServicesImpl> services() {
    return RxSystemServicesImpl::createObject();
}
} // namespace

// The rows sit at the edges of the table: codes 0 and 897 are its ends, and 898 is the first code
// to get the fallback text that carries its own number. Called with a code alone, messageText()
// leaves a placeholder such as %ls as it stands.
TEST(RxSystemServicesImpl, MessageTexts) {
    auto s = services();
    struct Case {
        const char* name;
        int32_t code;
        const char16_t* text;
    };
    const Case cases[] = {
        {"first row", 0, u"No error"},
        {"open state", 12, u"Invalid open state"},
        {"last row", 897, u"null object id(s) found"},
        {"first code without a row", 898, u"Unknown message (code: 898)"},
        {"placeholder kept without arguments", 452,
         u"The cryptography service provider \"%ls\" used to protect this drawing is not "
         u"installed on this computer"},
        {"file errors", 46, u"Unexpected end of file"},
        {"sharing", 336, u"File sharing violation"},
        {"environment", 466, u"Can not set environment variable"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(s->messageText(c.code), KvString(c.text));
    }
}

// Every row against the golden list: one line per code, "<code>\t<text>" with "\n" for a line
// break and "\\" for a backslash.
TEST(RxSystemServicesImpl, EveryMessageRowMatchesTheGoldenList) {
    // expectedCode is raised once per line read, so it is both the code the next line must carry
    // and, after the loop, the number of lines.
    auto s = services();
    std::ifstream in(KESTREL_TEST_DATA_DIR "/viewer/result-messages.txt");
    ASSERT_TRUE(in) << "golden list missing";
    int32_t expectedCode = 0;
    for (std::string line; std::getline(in, line); ++expectedCode) {
        const size_t tab = line.find('\t');
        ASSERT_NE(tab, std::string::npos) << line;
        // A gap or a swapped line ends the test here, because each later row would otherwise be
        // compared with the wrong code.
        ASSERT_EQ(std::stoi(line.substr(0, tab)), expectedCode) << "the list is in code order";
        std::string text;
        for (size_t i = tab + 1; i < line.size(); ++i) {
            // A backslash takes the next character with it: n becomes a line break, anything else
            // stands for itself. Two backslashes followed by n therefore give one backslash and
            // the letter n, not a line break. A lone backslash at the end of a line is kept.
            if (line[i] == '\\' && i + 1 < line.size()) {
                ++i;
                text += line[i] == 'n' ? '\n' : line[i];
            } else {
                text += line[i];
            }
        }
        EXPECT_EQ(s->messageText(expectedCode).toUtf8(), text) << "row " << expectedCode;
    }
    // The last code is 897, so a complete list leaves the counter at 898. A list cut short passes
    // each comparison in the loop and is caught only here.
    EXPECT_EQ(expectedCode, 898) << "one row per code 0 to 897";
    EXPECT_EQ(s->messageText(898), KvString(u"Unknown message (code: 898)"));
}

TEST(RxSystemServicesImpl, MessageTextFormatsTypedArguments) {
    auto s = services();
    const KvFormatArg wide(u"Acme CSP");
    EXPECT_EQ(s->messageText(452, &wide, 1),
              KvString(u"The cryptography service provider \"Acme CSP\" used to protect this "
                       u"drawing is not installed on this computer"));
    // Caller data that looks like a format is only ever data.
    const KvFormatArg hostile(u"%s%s%n%d");
    // Index 35 is the first character after the opening quote of the message, so the argument
    // stands exactly where the placeholder was, with its percent signs untouched.
    EXPECT_EQ(s->messageText(452, &hostile, 1).find(KvString(u"%s%s%n%d")), 35);
    // A missing argument prints nothing instead of reading garbage.
    EXPECT_EQ(s->messageText(452, &wide, 0),
              KvString(u"The cryptography service provider \"\" used to protect this drawing is "
                       u"not installed on this computer"));
}

TEST(RxSystemServicesImpl, FilesAccessAndLength) {
    // Declared before the stream buffers further down, so the folder is removed only after their
    // pointers have been released.
    QTemporaryDir dir;
    const std::string base = dir.path().toStdString();
    {
        // Each temporary stream closes at the end of its statement, so the bytes are on disk
        // before a length is asked. The lengths differ, 5 and 3, so a name wrongly taken as a
        // pattern would show as one of them instead of -1.
        std::ofstream(base + "/a.txt") << "12345";
        std::ofstream(base + "/ab.txt") << "123";
    }
    auto s = services();
    const KvString file = KvString::fromUtf8(base + "/a.txt");
    EXPECT_EQ(s->fileLength(file), 5);
    EXPECT_EQ(s->fileLength(KvString::fromUtf8(base + "/missing.txt")), -1);
    // The exact path: a name that would match as a pattern does not.
    EXPECT_EQ(s->fileLength(KvString::fromUtf8(base + "/a*.txt")), -1);
    // As a pattern this would match ab.txt and give 3.
    EXPECT_EQ(s->fileLength(KvString::fromUtf8(base + "/a?.txt")), -1);
    EXPECT_TRUE(s->accessFile(file, KvFile::kFileRead));
    EXPECT_TRUE(s->accessFile(file, KvFile::kFileRead | KvFile::kFileWrite));
    EXPECT_FALSE(s->accessFile(KvString::fromUtf8(base), KvFile::kFileRead)) << "a folder";
    EXPECT_FALSE(s->accessFile(KvString::fromUtf8(base + "/missing.txt"), KvFile::kFileRead));
    EXPECT_FALSE(s->accessFile(KvString::fromUtf8("rx:" + base + "/a.txt"), KvFile::kFileRead))
        << "rx: names are the platform's (which handles none)";
    EXPECT_GT(s->fileModificationTime(file), 0);
    EXPECT_EQ(s->fileCreationTime(KvString::fromUtf8(base + "/missing.txt")), -1);

    // An empty name throws instead of returning a null pointer.
    EXPECT_THROW(s->createFile(KvString()), KvError);
    // The access flag picks the class of the buffer: reading gives a KvRdFileBuf, writing a
    // KvWrFileBuf. The share mode must come back from the buffer unchanged.
    KvStreamBufPtr rd = s->createFile(file, KvFile::kFileRead, 0x20, KvFile::kOpenExisting);
    ASSERT_TRUE(rd);
    EXPECT_TRUE(rd->isKindOf(KvRdFileBuf::desc()));
    EXPECT_EQ(rd->totalLength(), 5);
    EXPECT_EQ(rd->getShareMode(), 0x20u);
    KvStreamBufPtr wr = s->createFile(KvString::fromUtf8(base + "/new.bin"), KvFile::kFileWrite,
                                      0x40, KvFile::kCreateAlways);
    ASSERT_TRUE(wr);
    EXPECT_TRUE(wr->isKindOf(KvWrFileBuf::desc()));
    EXPECT_THROW(s->createFile(KvString::fromUtf8(base + "/none.bin")), KvError_FileNotFound);
}

TEST(RxSystemServicesImpl, Environment) {
    auto s = services();
    // The preset text proves that a failed lookup leaves the caller's string alone.
    KvString value(u"untouched");
    EXPECT_EQ(s->getEnvironmentVariable(u"KESTREL_TEST_SURELY_UNSET_VAR", value), eKeyNotFound);
    EXPECT_EQ(value, KvString(u"untouched"));
    EXPECT_EQ(s->setEnvironmentVariable(u"KESTREL_TEST_VAR", u"v\u00e9"), eOk);
    EXPECT_EQ(s->getEnvironmentVariable(u"KESTREL_TEST_VAR", value), eOk);
    EXPECT_EQ(value, KvString(u"v\u00e9"));
    // An equals sign separates name and value in the environment, so a name that contains one is
    // refused.
    EXPECT_EQ(s->setEnvironmentVariable(u"A=B", u"x"), eCantSetEnvVar);
}

TEST(RxSystemServicesImpl, CodePageTable) {
    // The argument is a Windows code page number and the result the table's own id, so the two
    // must not be mixed up. 65001, which is UTF-8, gives 0.
    EXPECT_EQ(RxSystemServicesImpl::codePageIdOf(1252), 30);
    EXPECT_EQ(RxSystemServicesImpl::codePageIdOf(874), 37);
    EXPECT_EQ(RxSystemServicesImpl::codePageIdOf(1200), 43);
    EXPECT_EQ(RxSystemServicesImpl::codePageIdOf(65001), 0);
}
