// The toolkit's error is a platform error: one handler of KvError takes it with its code and
// text.
#include <LM_Orrery/LM_Orrery.h>

#include <BK_Root/KvError.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

// Runs a table of throwing lambdas, catches each throw as const KvError& and compares its code,
// description and what() with the expected text. It then casts the same object down to KvLmError,
// which still carries its own code and its detail, so a handler that knows only the base loses
// nothing. Errors made without a detail report an empty one.
TEST(LmErrorTest, AToolkitErrorIsCaughtAsAPlatformError) {
    struct Case {
        const char* name;
        std::function<void()> raise;
        int32_t code;
        const char* text;
        const char* detail;
    };
    const Case cases[] = {
        {"a null handle checked", [] { KvLmDatabasePtr().checked(); }, KvLmResult::kNullInterface,
         "Null interface: the object does not exist or is of another kind", ""},
        {"a code", [] { throw KvLmError(KvLmResult::kTruncated); }, KvLmResult::kTruncated,
         "The file is truncated", ""},
        {"a code and its own text", [] { throw KvLmError(KvLmResult::kNotFound, u"No view 3"); },
         KvLmResult::kNotFound, "No view 3", ""},
        {"a code with where and why",
         [] { throw KvLmError::withDetail(KvLmResult::kBadStream, u"at byte 12: no header"); },
         KvLmResult::kBadStream,
         "The file is not a scene stream or is corrupt: at byte 12: no header",
         "at byte 12: no header"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bool caught = false;
        try {
            c.raise();
        } catch (const KvError& e) {
            caught = true;
            EXPECT_EQ(int32_t(e.code()), c.code);
            EXPECT_EQ(e.description().toUtf8(), c.text);
            EXPECT_EQ(std::string(e.what()), c.text);
            const auto* toolkit = dynamic_cast<const KvLmError*>(&e);
            // Returns from the whole test on null, since the checks below use the pointer.
            ASSERT_NE(toolkit, nullptr);
            EXPECT_EQ(toolkit->code(), c.code);
            EXPECT_EQ(toolkit->detail().toUtf8(), c.detail);
        } catch (...) {
        }
        // False when the lambda threw nothing or threw another type, which catch (...) swallows so
        // that the remaining cases still run.
        EXPECT_TRUE(caught) << "not a KvError";
    }
}

} // namespace
