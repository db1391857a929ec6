// KvError descriptions and kinds.
#include <BK_Root/KvError.h>

#include <gtest/gtest.h>

#include <string>

namespace {
// Compares the code, what() and description() of errors built in different ways with the expected
// text, then checks that a file error caught by its base type still knows its file. The table
// shows how texts are put together: a file name follows a colon, a reason comes after it in
// brackets, and a code without a text of its own becomes "Error 12345".
TEST(ErrorTest, CodesTextsAndFiles) {
    const struct {
        const char* name;
        KvError error;
        KvResult code;
        const char* description;
    } cases[] = {
        {"code", KvError(eOutOfMemory), eOutOfMemory, "Out of memory"},
        {"code and file", KvError(eFileWriteError, u"/tmp/a.lsf"), eFileWriteError,
         "File write error: /tmp/a.lsf"},
        {"text", KvError(u"Host module for schema is not initialized."), eExtendedError,
         "Host module for schema is not initialized."},
        {"unknown code", KvError(KvResult(12345)), KvResult(12345), "Error 12345"},
        {"not found", KvError_FileNotFound(u"x.stl"), eFileNotFound, "File not found: x.stl"},
        {"file reason", KvError_FileException(eFileAccessErr, u"y", u"Permission denied"),
         eFileAccessErr, "File access error: y (Permission denied)"},
        {"index", KvError_InvalidIndex(), eInvalidIndex, "Invalid index"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.error.code(), c.code);
        // what() is wrapped in a std::string so that characters are compared, not pointers.
        EXPECT_EQ(std::string(c.error.what()), c.description);
        EXPECT_EQ(c.error.description().toUtf8(), c.description);
    }
}

TEST(ErrorTest, AFileErrorCaughtAsItsKindKeepsTheFileName) {
    try {
        throw KvError_FileNotFound(u"gone.pts");
    } catch (const KvError_FileException& e) {
        EXPECT_EQ(e.fileName(), KvString(u"gone.pts"));
    }
}
} // namespace
