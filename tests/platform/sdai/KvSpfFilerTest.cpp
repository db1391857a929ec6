// The reading and writing filers: token tables per operation, the text forms, the aggregate
// templates.
#include "TestInstance.h"

#include <BK_Alloc/KvAlloc.h>
#include <sdai/Aggr.h>
#include <sdai/KvDbStub.h>
#include <sdai/KvSpfAggregates.h>
#include <sdai/KvSpfFilers.h>
#include <sdai/Model.h>

#include <gtest/gtest.h>

#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <type_traits>
#include <vector>

using namespace KvDAI;

namespace {

// Collects what a reading filer reports. The two vectors grow together, so entry i of offsets
// belongs to entry i of warnings. They also keep growing over several reads within a test, which
// is why some tests clear them between cases.
struct Sink : KvSpfSink {
    std::vector<std::string> warnings;
    std::vector<int64_t> offsets;
    void warn(int64_t offset, int32_t, const std::string& message) override {
        warnings.push_back(message);
        offsets.push_back(offset);
    }
};

// A model with instances #1 and #2, and a filer over one parameter text.
class KvSpfReadFilerTest : public ::testing::Test {
protected:
    // The instances must be in the model before their stubs go into the index, because the filer
    // turns "#1" into an object id through that index alone. A number that is not put here, such
    // as 99, is a missing instance to the reader.
    void SetUp() override {
        model = Model::createObject();
        one = model->appendEntityInstance(TestInstance::make(), 1);
        two = model->appendEntityInstance(TestInstance::make(), 2);
        ids.reserve(2, 2);
        ids.put(1, one.stub());
        ids.put(2, two.stub());
    }
    // Runs `op` over `text`; "" when it read to the end, else the error's message and offset.
    std::string run(const std::string& text, const std::function<void(KvSpfReadFiler&)>& op) {
        // The text is copied into a member, so it outlives the filer that reads it and the call's
        // own argument.
        buffer = text;
        KvSpfReadFiler filer(buffer, &ids, &sink);
        // The whole text is the record here, from offset 0 to its end, so the offsets in errors
        // and warnings count from the start of the text.
        filer.setRecord(0, int64_t(buffer.size()));
        try {
            op(filer);
            // Makes leftover text an error: after a read of "5 6" takes the 5, this call throws
            // with "expected the end of the parameters". Without it a reader that stops too early
            // would pass.
            filer.expectRecordEnd();
        } catch (const KvSpfError& e) {
            // Every syntax error must carry the same result code, checked here once so that the
            // cases compare messages only. Other exception types are not caught and reach the
            // caller, which the ARRAY test with three members relies on.
            EXPECT_EQ(e.code(), KvResult(464));
            return e.message() + " @" + std::to_string(e.offset());
        }
        return "";
    }

    /// Runs op on text and checks the error against `error` (the start of the message; null:
    /// none). True when the read succeeded as expected, for the caller to check the value.
    bool readsAsExpected(const char* text, const char* error,
                         const std::function<void(KvSpfReadFiler&)>& op) {
        const std::string got = run(text, op);
        if (error) {
            // rfind with position 0 can only match at the very start, so this is a prefix test:
            // the case gives the beginning of the message, and the rest, with the offset, is free.
            EXPECT_EQ(got.rfind(error, 0), 0u) << text << " gave " << got;
            return false;
        }
        EXPECT_EQ(got, "") << text;
        return got.empty();
    }

    // Holds the model for the length of the test; the ids below and the stubs in the index refer
    // to instances that live in it.
    KvSmartPtr<Model> model;
    KvDAIObjectId one, two;
    KvSpfIdIndex ids;
    Sink sink;
    std::string buffer;
};

// When error is null, set tells a number from "$". For a case with an error, set and value are not
// looked at.
struct IntCase {
    const char* text;
    bool notFirst;
    bool set;
    int64_t value;
    const char* error; // prefix of the error message, null when it reads
};

// EXPRESS sets an INTEGER no bound; a physical file's INTEGER parameter is read as any 64-bit
// value, "$" as unset (a flag: no value stands for it), and past 64 bits is an error.
TEST_F(KvSpfReadFilerTest, IntegersTheirFormsAndRefusals) {
    // The limit is on the value, not on the number of digits: the thirty-digit text for 42 reads,
    // while 9223372036854775808, one more than INT64_MAX, is refused. The comma belongs to the
    // parameter after it, so "5" fails when notFirst is set and ",5" fails when it is not.
    const IntCase cases[] = {
        {"5", false, true, 5, nullptr},
        {"-12", false, true, -12, nullptr},
        {"+7", false, true, 7, nullptr},
        {"-0", false, true, 0, nullptr},
        {"$", false, false, 0, nullptr},
        {" /* a comment */\n\t 4", false, true, 4, nullptr},
        {",5", true, true, 5, nullptr},
        {" , /*x*/ 6", true, true, 6, nullptr},
        {"2147483647", false, true, 2147483647, nullptr},
        {"2147483648", false, true, int64_t(1) << 31, nullptr},
        {"-2147483649", false, true, -(int64_t(1) << 31) - 1, nullptr},
        {"1700000000000", false, true, 1700000000000, nullptr}, // a millisecond IfcTimeStamp
        {"9223372036854775807", false, true, INT64_MAX, nullptr},
        {"-9223372036854775808", false, true, INT64_MIN, nullptr},
        {"000000000000000000000000000042", false, true, 42, nullptr},
        {"5", true, false, 0, "expected \",\""},
        {",5", false, false, 0, "expected a number"},
        {"1.5", false, false, 0, "expected an integer, found a real"},
        {"'a'", false, false, 0, "expected a number"},
        {"9223372036854775808", false, false, 0,
         "integer 9223372036854775808 outside the 64-bit INTEGER range"},
        {"-9223372036854775809", false, false, 0,
         "integer -9223372036854775809 outside the 64-bit INTEGER range"},
        {"123456789012345678901234567890", false, false, 0,
         "integer 123456789012345678901234567890 outside the 64-bit INTEGER range"},
        {"5 6", false, false, 0, "expected the end of the parameters"},
        {"/* open", false, false, 0, "comment without its end"},
    };
    for (const IntCase& c : cases) {
        // Starts at 99, a value in none of the cases, so a reader that left the target alone would
        // be noticed. After "$" the flag is off and value() gives 0.
        Integer value(99);
        if (readsAsExpected(c.text, c.error,
                            [&](KvSpfReadFiler& f) { f.rdInteger(value, false, c.notFirst); })) {
            EXPECT_EQ(value.isSet(), c.set) << c.text;
            EXPECT_EQ(value.value(), c.value) << c.text;
        }
    }
    // The 32-bit reader of INTEGER list members takes every 32-bit value, 2147483647 too.
    int narrow = 0;
    // The same text is an ordinary number to this reader as well. One more, 2147483648, no longer
    // fits an int and is refused, where rdInteger above takes it.
    EXPECT_EQ(run("2147483647", [&](KvSpfReadFiler& f) { f.rdInt(narrow, false, false); }), "");
    EXPECT_EQ(narrow, 2147483647);
    EXPECT_EQ(run("2147483648", [&](KvSpfReadFiler& f) { f.rdInt(narrow, false, false); })
                  .rfind("integer 2147483648 outside the range -2147483648 to 2147483647", 0),
              0u);
    // The sink is shared by the whole loop and the reads after it, so this one check covers them
    // together.
    EXPECT_TRUE(sink.warnings.empty()) << "no value is read as unset";
}

TEST_F(KvSpfReadFilerTest, RealsTheirFormsAndRefusals) {
    struct Case {
        const char* text;
        double value;
        const char* error;
    } const cases[] = {
        {"1.5", 1.5, nullptr},
        {"-0.", -0.0, nullptr},
        {"3", 3.0, nullptr}, // an INTEGER token for a REAL
        {"1.E-300", 1e-300, nullptr},
        {"1.7976931348623157E308", DBL_MAX, nullptr},
        {"2.5e2", 250.0, nullptr},
        {"1.0E400", 0, "real outside the double range"},
        {".5", 0, "expected a number"},
        {"1.5E", 0, "malformed real exponent"},
        {"'1.5'", 0, "expected a number"},
        {"#1", 0, "expected a number"},
    };
    // A REAL needs a digit before its point and at least one after an E, so ".5" and "1.5E" are
    // refused. A value too large for a double, 1.0E400, is an error too; one too small is only
    // reported, as a later test shows.
    for (const Case& c : cases) {
        double value = 0;
        if (readsAsExpected(c.text, c.error,
                            [&](KvSpfReadFiler& f) { f.rdDouble(value, false, false); })) {
            EXPECT_EQ(value, c.value) << c.text;
            // Needed beside the comparison above, because -0.0 == 0.0 holds and a lost sign in
            // "-0." would go unseen.
            EXPECT_EQ(std::signbit(value), std::signbit(c.value)) << c.text;
        }
    }
    // An unset REAL is one particular NaN. NaN compares unequal to itself, so the test copies the
    // bits out and compares those: the exponent bits are set and the lowest fraction bit is 1.
    double unset = 0;
    EXPECT_EQ(run("$", [&](KvSpfReadFiler& f) { f.rdDouble(unset, true, false); }), "");
    uint64_t bits = 0;
    std::memcpy(&bits, &unset, sizeof bits);
    EXPECT_EQ(bits, 0x7FF0000000000001ull);
}

TEST_F(KvSpfReadFilerTest, StringsAndTheirEscapes) {
    struct Case {
        const char* text;
        const char* value;
        const char* error;
    } const cases[] = {
        {"'abc'", "abc", nullptr},
        {"''", "", nullptr},
        {"'it''s'", "it's", nullptr},
        {"'a\\\\b'", "a\\b", nullptr},
        {"'\\S\\a'", "\xC3\xA1", nullptr},                       // \S\ raises by 128: U+00E1
        {"'\\PA\\\\S\\a'", "\xC3\xA1", nullptr},                 // \PA\ is ISO 8859-1
        {"'\\X\\E9'", "\xC3\xA9", nullptr},                      // ISO 8859-1 byte
        {"'caf\\X2\\00E9\\X0\\'", "caf\xC3\xA9", nullptr},       // BMP
        {"'\\X2\\D83DDE00\\X0\\'", "\xF0\x9F\x98\x80", nullptr}, // surrogate pair
        {"'\\X4\\0001F600\\X0\\'", "\xF0\x9F\x98\x80", nullptr}, // \X4\ form
        {"'\\X2\\DCFF\\X0\\'", "\xFF", nullptr},                 // a byte that is not UTF-8
        {"'caf\xC3\xA9'", "caf\xC3\xA9", nullptr},               // raw UTF-8 kept
        {"$", "\xFF", nullptr},
        {"'abc", nullptr, "string without its closing quote"},
        {"'\\Q\\'", nullptr, "bad escape"},
        {"'\\X2\\00E\\X0\\'", nullptr, "bad escape"},
        {"'\\X2\\D83D\\X0\\'", nullptr, "bad escape"},
        {"'\\X\\G1'", nullptr, "bad escape"},
        {"abc", nullptr, "expected a string"},
    };
    // Worked values: in \S\a the letter is 0x61, and 0x61 + 0x80 = 0xE1, which is C3 A1 in UTF-8.
    // The pair D83D DE00 joins to 0x10000 + 0xF400 + 0x200 = 0x1F600. A lone DCFF stands for the
    // raw byte FF, but a lone D83D is a bad escape, as is a group of three digits.
    for (const Case& c : cases) {
        KvAnsiString value;
        if (readsAsExpected(c.text, c.error,
                            [&](KvSpfReadFiler& f) { f.rdKvAnsiString(value, true, false); }))
            EXPECT_EQ(value.str(), c.value) << c.text;
    }
    // The raw UTF-8 bytes are kept, with a warning at the first of them.
    ASSERT_EQ(sink.warnings.size(), 1u);
    // Of all the texts in the table, one holds bytes outside ASCII. Its two bytes, C3 and A9, give
    // one warning for the string, not one each.
    EXPECT_EQ(sink.warnings[0].rfind("byte 0xC3 in a string", 0), 0u) << sink.warnings[0];
    KvAnsiString value;
    EXPECT_EQ(run("'\\PB\\x'", [&](KvSpfReadFiler& f) { f.rdKvAnsiString(value, true, false); }),
              "");
    EXPECT_EQ(value.str(), "x");
    ASSERT_EQ(sink.warnings.size(), 1u) << "another alphabet is read without a warning";
}

TEST_F(KvSpfReadFilerTest, LogicalsEnumerationsGuidsBinariesAndDerived) {
    Boolean b;
    Logical l;
    EXPECT_EQ(run(".T.", [&](KvSpfReadFiler& f) { f.rdBoolean(b, false, false); }), "");
    EXPECT_EQ(b.value(), Boolean::kTrue);
    // b holds true from the read before, so this also shows that "$" overwrites the old value with
    // the unset code and does not leave it standing.
    EXPECT_EQ(run("$", [&](KvSpfReadFiler& f) { f.rdBoolean(b, false, false); }), "");
    EXPECT_EQ(b.value(), Boolean::kUnset);
    // A BOOLEAN has no unknown state, so the item that rdLogical accepts just below is an error
    // here.
    EXPECT_NE(run(
                  ".U.", [&](KvSpfReadFiler& f) { f.rdBoolean(b, false, false); }),
              "");
    EXPECT_EQ(run(".U.", [&](KvSpfReadFiler& f) { f.rdLogical(l, false, false); }), "");
    EXPECT_EQ(l.value(), Logical::kUnknown);
    EXPECT_EQ(run("$", [&](KvSpfReadFiler& f) { f.rdLogical(l, false, false); }), "");
    EXPECT_EQ(l.value(), Logical::kUnset);

    KvAnsiString item;
    // The item comes back without its dots and with its letters as written. Matching it against an
    // enumeration, where case does not count, is left to the text lookup.
    EXPECT_EQ(run(".elem_1.", [&](KvSpfReadFiler& f) { item = f.rdEnumerationToStr(0, 0); }), "");
    EXPECT_EQ(item.str(), "elem_1");
    EXPECT_EQ(run("$", [&](KvSpfReadFiler& f) { item = f.rdEnumerationToStr(0, 0); }), "");
    // An unset enumeration is the empty text, unlike an unset string or limited string, which is
    // "\xFF". An empty item cannot be mistaken for a real one, since an item has at least one
    // character.
    EXPECT_TRUE(item.isEmpty());
    EXPECT_EQ(run(
                  "ELEM", [&](KvSpfReadFiler& f) { item = f.rdEnumerationToStr(0, 0); })
                  .rfind("expected an enumeration item", 0),
              0u);
    EXPECT_EQ(run(".A B.", [&](KvSpfReadFiler& f) { item = f.rdEnumerationToStr(0, 0); })
                  .rfind("malformed enumeration item", 0),
              0u);

    // 22 characters and a terminator. The same buffer serves three reads, so the last must replace
    // the text of the first.
    char guid[23];
    EXPECT_EQ(run("'0123456789012345678901'",
                  [&](KvSpfReadFiler& f) { f.rdLimitedString(guid, 22, false, false); }),
              "");
    EXPECT_STREQ(guid, "0123456789012345678901");
    // One character too many is refused instead of being cut off. The offset is that of the
    // opening quote, not of the character in excess.
    EXPECT_EQ(run(
                  "'01234567890123456789012'",
                  [&](KvSpfReadFiler& f) { f.rdLimitedString(guid, 22, false, false); }),
              "text of 23 characters, longer than 22 @0");
    EXPECT_EQ(run("$", [&](KvSpfReadFiler& f) { f.rdLimitedString(guid, 22, false, false); }), "");
    EXPECT_STREQ(guid, "\xFF");

    KvAnsiString binary;
    EXPECT_EQ(run("\"0A1F\"", [&](KvSpfReadFiler& f) { f.rdBinary(binary, false, false); }), "");
    EXPECT_EQ(binary.str(), "0A1F");
    // In a physical file the first digit of a BINARY counts unused bits and is 0 to 3, so the 4 is
    // refused at offset 1, right after the quote. In "\"0g\"" the first digit is good and the
    // error moves to offset 2.
    EXPECT_EQ(run(
                  "\"4A\"", [&](KvSpfReadFiler& f) { f.rdBinary(binary, false, false); }),
              "bad binary digit @1");
    EXPECT_EQ(run(
                  "\"0g\"", [&](KvSpfReadFiler& f) { f.rdBinary(binary, false, false); }),
              "bad binary digit @2");
    EXPECT_NE(run(
                  "'0A'", [&](KvSpfReadFiler& f) { f.rdBinary(binary, false, false); }),
              "");

    // The comma between the two calls is the comma operator: they run from left to right, the
    // first for a parameter without a separator before it, the second with one.
    EXPECT_EQ(run("*,*", [&](KvSpfReadFiler& f) { f.rdDerive(false), f.rdDerive(true); }), "");
    EXPECT_TRUE(sink.warnings.empty());
    // The skipped value is a string with a comma inside. It must be passed over as one token; a
    // skip that stopped at the next comma would end within the quotes and the second read would
    // fail.
    EXPECT_EQ(run("'a,b',*", [&](KvSpfReadFiler& f) { f.rdDerive(false), f.rdDerive(true); }), "");
    EXPECT_EQ(sink.warnings, std::vector<std::string>{"value where \"*\" belongs skipped"});
}

TEST_F(KvSpfReadFilerTest, ReferencesToPresentAndMissingInstances) {
    KvDAIObjectId id;
    // The id is reused on purpose: it holds #2 after this read, so the null seen after "$" proves
    // that the reader clears it.
    EXPECT_EQ(run("#2", [&](KvSpfReadFiler& f) { f.rdReference(id, false); }), "");
    EXPECT_EQ(id, two);
    EXPECT_EQ(run("$", [&](KvSpfReadFiler& f) { f.rdReference(id, false); }), "");
    EXPECT_TRUE(id.isNull());
    // A well-formed reference to an instance that does not exist reads as null with a warning, so
    // the rest of the record can still be read. A number that cannot be one at all, such as 0 or
    // thirty digits, is an error.
    EXPECT_EQ(run("#99", [&](KvSpfReadFiler& f) { f.rdReference(id, false); }), "");
    EXPECT_TRUE(id.isNull());
    EXPECT_EQ(sink.warnings, std::vector<std::string>{"reference to missing instance #99"});
    EXPECT_EQ(run(
                  "#0", [&](KvSpfReadFiler& f) { f.rdReference(id, false); }),
              "instance number #0 @0");
    EXPECT_EQ(run(
                  "#", [&](KvSpfReadFiler& f) { f.rdReference(id, false); }),
              "\"#\" without an instance number @0");
    EXPECT_EQ(
        run(
            "#123456789012345678901234567890", [&](KvSpfReadFiler& f) { f.rdReference(id, false); })
            .rfind("instance number outside 32 bits", 0),
        0u);
    EXPECT_NE(run("1", [&](KvSpfReadFiler& f) { f.rdReference(id, false); }), "");
}

// A value that reads with a change is reported where it begins (found here by its token), not
// where reading it ended: also the reports that a read without the schema's rules makes itself.
TEST_F(KvSpfReadFilerTest, AChangedValueIsReportedWhereItBegins) {
    struct Case {
        const char* name;
        const char* text;
        const char* value; // its token, once in the text
        std::function<void(KvSpfReadFiler&)> read;
        const char* warning;
    };
    // These targets stand before the table because its lambdas hold references to them. They are
    // shared by the cases, but each is read into by one case, apart from the unchecked value of
    // "text".
    double real = 1;
    KvAnsiString text;
    KvDAIObjectId id;
    List<int> list;
    List<KvDAIObjectId> references;
    SetBounded<int, 1, 2> bounded;
    Set<KvDAIObjectId> set;
    const Case cases[] = {
        {"a real that underflows", " /* r */\n 1.0E-400", "1.0E-400",
         [&](KvSpfReadFiler& f) { f.rdDouble(real, false, false); },
         "real 1.0E-400 underflows the double range: read as the nearest double, 0."},
        {"a character its code page lacks", " 'a\\PC\\\\S\\%'", "'a",
         [&](KvSpfReadFiler& f) { f.rdKvAnsiString(text, false, false); },
         "\\S\\% (0xA5) names no character of ISO 8859-3, read as U+FFFD"},
        {"a value where \"*\" belongs", "*,\n  'a,b'", "'a,b'",
         [&](KvSpfReadFiler& f) { f.rdDerive(false), f.rdDerive(true); },
         "value where \"*\" belongs skipped"},
        {"a \"$\" member", "(1, /**/ $ ,2)", "$",
         [&](KvSpfReadFiler& f) { rdAggrOrdered<int>(&f, list, false, false); },
         "\"$\" as an aggregate member dropped"},
        {"a \"$\" reference member", "(#1,\n$)", "$",
         [&](KvSpfReadFiler& f) { rdAggrOrdered<KvDAIObjectId>(&f, references, false, false); },
         "\"$\" as an aggregate member dropped"},
        {"a missing instance", "  #99", "#99", [&](KvSpfReadFiler& f) { f.rdReference(id, false); },
         "reference to missing instance #99"},
        {"a SET past its bound", " /* s */ (3,\n1,2)", "(3",
         [&](KvSpfReadFiler& f) { rdAggrUnordered<int>(&f, bounded, false, false); },
         "SET holds 3 members, more than its upper bound 2"},
        {"duplicate SET members", "\n(#2,#1,\n#2)", "(#2",
         [&](KvSpfReadFiler& f) { rdAggrUnordered<KvDAIObjectId>(&f, set, false, false); },
         "1 duplicate SET member dropped"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Replacing the whole sink empties messages and offsets together, so both comparisons
        // below see this case alone.
        sink = Sink();
        const std::string text = c.text;
        // Checks that the token does not occur again later in the text, since its position serves
        // as the expected offset. This is why the duplicate case looks for "(#2": a bare "#2"
        // stands there twice.
        ASSERT_EQ(text.find(c.value, text.find(c.value) + 1), std::string::npos);
        EXPECT_EQ(run(text, c.read), "");
        EXPECT_EQ(sink.warnings, std::vector<std::string>{c.warning});
        EXPECT_EQ(sink.offsets, std::vector<int64_t>{int64_t(text.find(c.value))});
    }
}

TEST_F(KvSpfReadFilerTest, AggregatesReadEveryMemberOrFail) {
    List<int> list;
    EXPECT_EQ(run("$", [&](KvSpfReadFiler& f) { rdAggrOrdered<int>(&f, list, false, false); }), "");
    EXPECT_TRUE(list.isNil());
    // "()" after "$" on the same list: the nil list must get an instance that holds no members, so
    // the difference between the two forms survives the read.
    EXPECT_EQ(run("()", [&](KvSpfReadFiler& f) { rdAggrOrdered<int>(&f, list, false, false); }),
              "");
    EXPECT_FALSE(list.isNil());
    EXPECT_EQ(list.getMemberCount(), 0);
    // Blanks, line breaks and comments may stand on either side of a member, and blanks after the
    // closing parenthesis do not count as leftover text.
    EXPECT_EQ(run(" ( 1 , /*c*/ 2,\n3 ) ",
                  [&](KvSpfReadFiler& f) { rdAggrOrdered<int>(&f, list, false, false); }),
              "");
    EXPECT_EQ(list.instance<int>()->getArray(), (KvArray<int>{1, 2, 3}));
    // A later member that cannot be read fails like the first (nothing ends the list silently).
    for (const char* bad : {"(1,'a')", "(1 2)", "(1,,2)", "(1,2", "('a')", "1"}) {
        // A fresh list for each text, so that nothing from a failed read carries over. The texts
        // cover a wrong type, a missing comma, an empty place, a missing parenthesis and a value
        // that is no aggregate.
        List<int> l;
        EXPECT_NE(run(bad, [&](KvSpfReadFiler& f) { rdAggrOrdered<int>(&f, l, false, false); }), "")
            << bad;
    }
    // A comma is required before a non-first aggregate, and only blanks may stand before it.
    EXPECT_NE(run(
                  "(1)", [&](KvSpfReadFiler& f) { rdAggrOrdered<int>(&f, list, false, true); }),
              "");
    // The reader must refuse the x and not search ahead for the comma.
    EXPECT_NE(run("x,(1)", [&](KvSpfReadFiler& f) { rdAggrOrdered<int>(&f, list, false, true); }),
              "");

    // Indexes 1 to 2 give two places. The check after the read compares members by value, and 0.1
    // in the text must give the same double as 0.1 in the code.
    ArrayBounded<double, 1, 2> array;
    EXPECT_EQ(
        run("(0.,0.1)", [&](KvSpfReadFiler& f) { rdAggrOrdered<double>(&f, array, false, false); }),
        "");
    EXPECT_EQ(array.instance<double>()->getArray(), (KvArray<double>{0.0, 0.1}));
    // The third member has no place. The exception is a DaiException that passes through run,
    // whose handler takes only KvSpfError, so it is expected with EXPECT_THROW and not as a
    // returned message.
    EXPECT_THROW(
        run("(1.,2.,3.)", [&](KvSpfReadFiler& f) { rdAggrOrdered<double>(&f, array, 0, 0); }),
        DaiException)
        << "an ARRAY takes nothing beyond its upper index (470)";

    List2d<List<int>> rows;
    EXPECT_EQ(
        run("((1,2),(3))", [&](KvSpfReadFiler& f) { rdAggrList2d<int>(&f, rows, false, false); }),
        "");
    ASSERT_EQ(rows.getMemberCount(), 2);
    // The outer list holds pointers to its rows, so the second row is reached through its own
    // typed instance, in the same way as a list that stands alone.
    EXPECT_EQ(rows.instance<Aggr*>()->getArray()[1]->instance<int>()->getArray(),
              (KvArray<int>{3}));
}

// Members read one by one (texts have no fast path): one member, several, "$" members dropped
// with a warning wherever they stand, and a bad member after a first one still fails.
TEST_F(KvSpfReadFilerTest, MembersReadOneByOneKeepTheirOrder) {
    // dropped counts the "$" members and so the warnings; members holds what is left, in file
    // order. In "('a',$,'c',$)" two are dropped and a and c remain.
    const struct {
        const char* text;
        std::vector<std::string> members;
        int dropped;
        bool fails;
    } cases[] = {
        {"('a')", {"a"}, 0, false},
        {"( 'a' )", {"a"}, 0, false},
        {"('a','b','c')", {"a", "b", "c"}, 0, false},
        {"($)", {}, 1, false},
        {"($,'b')", {"b"}, 1, false},
        {"('a',$,'c',$)", {"a", "c"}, 2, false},
        {"('a',1)", {}, 0, true},
        {"('a'", {}, 0, true},
    };
    for (const auto& c : cases) {
        sink.warnings.clear();
        List<KvAnsiString> list;
        const std::string got =
            run(c.text, [&](KvSpfReadFiler& f) { rdAggrOrdered<KvAnsiString>(&f, list, 0, 0); });
        EXPECT_EQ(got.empty(), !c.fails) << c.text << " gave " << got;
        // The members and warnings of a failed read are not part of what is tested, so the case
        // ends here.
        if (c.fails)
            continue;
        std::vector<std::string> members;
        for (const KvAnsiString& m : list.instance<KvAnsiString>()->getArray())
            members.push_back(m.str());
        EXPECT_EQ(members, c.members) << c.text;
        EXPECT_EQ(int(sink.warnings.size()), c.dropped) << c.text;
        for (const std::string& w : sink.warnings)
            EXPECT_NE(w.find("\"$\" as an aggregate member dropped"), std::string::npos) << w;
    }
}

// A filer without the fast paths: every member through its filer operation.
class MemberByMemberFiler : public KvSpfReadFiler {
public:
    using KvSpfReadFiler::KvSpfReadFiler;
    // Answering false, with the arguments untouched, tells the aggregate templates that no bulk
    // read took place, and they go on with one filer call for each member. The five overrides
    // switch off plain lists of ints, reals and references and plain rows of ints and reals.
    bool readPlainMembers(const int*&, int32_t&) override { return false; }
    bool readPlainMembers(const double*&, int32_t&) override { return false; }
    bool readPlainMembers(const KvDAIObjectId*&, int32_t&) override { return false; }
    bool readPlainRows(const int*&, const int32_t*&, int32_t&) override { return false; }
    bool readPlainRows(const double*&, const int32_t*&, int32_t&) override { return false; }
};

// What a read of one aggregate gave: the error, the warnings, the members (reals by their bits)
// and where the filer stands.
template <class Filer, class Read>
std::string readOutcome(const std::string& text, const KvSpfIdIndex& ids, Read read) {
    // The function has a sink and a filer of its own, so two outcomes for the same text can be
    // compared without one seeing the warnings of the other.
    Sink sink;
    Filer filer(text, &ids, &sink);
    filer.setRecord(0, int64_t(text.size()));
    std::string out;
    try {
        // out is set before the check for the record's end. For "(1,2)x" the outcome therefore
        // holds both the members read and the error about the x; when the read itself throws, it
        // holds the error without members.
        out = read(filer);
        filer.expectRecordEnd();
    } catch (const KvSpfError& e) {
        out += "error " + e.message() + " @" + std::to_string(e.offset());
    }
    for (const std::string& w : sink.warnings)
        out += " warning " + w;
    // The offset and the attribute count are part of the outcome because the two ways of reading
    // must also leave the filer in the same place, or the next parameter would be read
    // differently.
    return out + " at " + std::to_string(filer.offset()) + " attribute " +
           std::to_string(filer.attribute());
}

// Gives one member as text for comparison. A double is shown as the integer made of its bits,
// which keeps 0. apart from -0. and neighbouring values apart from each other, where decimal text
// might round them to the same digits.
template <class T>
std::string memberText(const T& v) {
    if constexpr (std::is_same_v<T, double>) {
        uint64_t bits = 0;
        std::memcpy(&bits, &v, sizeof bits);
        return std::to_string(bits);
    } else if constexpr (std::is_same_v<T, KvDAIObjectId>) {
        return v.isNull() ? "null" : "#" + std::to_string(v.stub()->instanceNumber());
    } else {
        return std::to_string(v);
    }
}

// A space follows each member, so two members read as "(1 2 )" and an empty list as "()". A nil
// list is "nil", which keeps it apart from the empty one.
template <class T>
std::string listText(const Aggr& aggr) {
    if (aggr.isNil())
        return "nil";
    std::string out = "(";
    for (const T& v : aggr.template instance<T>()->getArray())
        out += memberText(v) + " ";
    return out + ")";
}

// Filer picks the way of reading: KvSpfReadFiler with its bulk reads or MemberByMemberFiler
// without them. The lambda takes the base class, so the code that runs is the same for both and
// the virtual calls make the difference.
template <class T, class Filer>
std::string readList(const std::string& text, const KvSpfIdIndex& ids) {
    return readOutcome<Filer>(
        text, ids,
        [](KvSpfReadFiler& f) {
            List<T> list;
            rdAggrOrdered<T>(&f, list, false, false);
            return listText<T>(list);
        });
}

// The counterpart of readList for a list of lists. The rows follow one another without a
// separator, as in "((1 2 )()(3 ))", and a place without a row object would show as "null".
template <class T, class Filer>
std::string readRows(const std::string& text, const KvSpfIdIndex& ids) {
    return readOutcome<Filer>(
        text, ids,
        [](KvSpfReadFiler& f) {
            List2d<List<T>> rows;
            rdAggrList2d<T>(&f, rows, false, false);
            if (rows.isNil())
                return std::string("nil");
            std::string out = "(";
            for (Aggr* row : rows.template instance<Aggr*>()->getArray())
                out += row ? listText<T>(*row) : "null";
            return out + ")";
        });
}

template <class T>
void expectListAsMemberByMember(const std::string& text, const KvSpfIdIndex& ids) {
    // The extra parentheses keep the macro from splitting its arguments at the comma between the
    // template arguments.
    EXPECT_EQ((readList<T, KvSpfReadFiler>(text, ids)),
              (readList<T, MemberByMemberFiler>(text, ids)))
        << text;
}
template <class T>
void expectRowsAsMemberByMember(const std::string& text, const KvSpfIdIndex& ids) {
    EXPECT_EQ((readRows<T, KvSpfReadFiler>(text, ids)),
              (readRows<T, MemberByMemberFiler>(text, ids)))
        << text;
}

// Plain lists take a fast path; whatever they hold, they read as member by member: the same
// members, errors, warnings and position.
TEST_F(KvSpfReadFilerTest, PlainAggregatesReadAsMemberByMember) {
    // The list mixes texts that a bulk read can take with texts that it must hand back or refuse
    // at the right place: a comment, a "$", a real among integers, a value past 32 bits, a missing
    // parenthesis, text after the end.
    const char* const numbers[] = {
        "(1,2,3)",      "( 1 ,\n2\t, 3 )", "(-0,+5,2147483647,-2147483648)",
        "(2147483648)", "(12345678901)",   "(1,$,3)",
        "(1,/*c*/2)",   "(1.5)",           "(1,2",
        "(1,2,)",       "(1 2)",           "(1,'a')",
        "(1e5)",        "(1.E)",           "(-)",
        "(+-1)",        "(1,2)x",          "(007)",
        "(1,#1)",
    };
    // Chosen around the limits of quick decimal conversion: fifteen, sixteen and seventeen digits,
    // many zeros after the point, large integers without a point, exponents, overflow, and signed
    // zeros.
    const char* const reals[] = {
        "(0.,-0.,1.5,-157.376,433.291)",
        "(1,-0,+7,999999999999,1099511627776)",
        "(1.E-300,1.7976931348623157E308,2.5e2,1.0E400)",
        "(0.1,0.2,0.30000000000000004)",
        "(123456789012345.6,1234567890123456.7,0.000000000000001,0.0000000000000001)",
        "(.5)",
        "(1.5.3)",
        "(1.5,$)",
        "( 1. , 2. )",
        "(1.5",
        "(+1.25,-0.0,00.5)",
    };
    const char* const refs[] = {"(#1,#2,#1)", "( #2 )",         "(#3)",    "(#0)",
                                "(#1,$)",     "(#12345678901)", "(#1 #2)", "(#1,2)"};
    const char* const rows[] = {
        "((1,2,3),(4,5,6))", "((1),(),( ),(2,3))", "( ( 1 , 2 ) , (3) )", "((1,2),$)",
        "((1,2),(3,'a'))",   "((1,2) (3))",        "((1,2),3)",           "((1,2),(3)",
        "((1,/**/2))",       "((2147483648))",
    };
    // Each text is read as a list and then, in another pair of parentheses, as a list of lists
    // with that one row: "(1,2,3)" becomes "((1,2,3))". Faulty texts thus test the row reader as
    // well.
    for (const char* text : numbers) {
        expectListAsMemberByMember<int>(text, ids);
        expectRowsAsMemberByMember<int>(std::string("(") + text + ")", ids);
    }
    for (const char* text : reals) {
        expectListAsMemberByMember<double>(text, ids);
        expectRowsAsMemberByMember<double>(std::string("(") + text + ")", ids);
    }
    // References are tried as lists only, there being no row override for them above. "(#3)" is a
    // missing instance, and "(#1,2)" a member of the wrong kind.
    for (const char* text : refs)
        expectListAsMemberByMember<KvDAIObjectId>(text, ids);
    for (const char* text : rows) {
        expectRowsAsMemberByMember<int>(text, ids);
        expectRowsAsMemberByMember<double>(text, ids);
    }
    // The comparisons above would pass if both ways were wrong alike, so one outcome is spelled
    // out. The text has 14 characters, which makes the final position 14.
    EXPECT_EQ((readRows<int, KvSpfReadFiler>("((1,2),(),(3))", ids)),
              "((1 2 )()(3 )) at 14 attribute 1");

    // Reals of every length and scale read to the bits from_chars gives.
    std::mt19937_64 random(29);
    // The fixed seed repeats the same texts in every run. A number has 1 to 20 digits, which is
    // more than a double can hold exactly, so rounding is tested along with plain conversion.
    for (int i = 0; i < 20000; ++i) {
        std::string digits;
        const int length = 1 + int(random() % 20);
        for (int k = 0; k < length; ++k)
            digits += char('0' + random() % 10);
        const size_t point = random() % (digits.size() + 1);
        // Digits "123" with point 1 give "1.23", and with point 3 "123.". With point 0 there is
        // nothing before the point, and a "0" is put in, because the reader refuses a number that
        // begins with its point.
        std::string text = (random() % 2 ? "-" : "") + digits.substr(0, point);
        if (text.empty() || text == "-")
            text += "0";
        text += "." + digits.substr(point);
        double expected = 0;
        std::from_chars(text.data(), text.data() + text.size(), expected);
        const std::string got = readList<double, KvSpfReadFiler>("(" + text + ")", ids);
        // The position is the length of the number and its two parentheses. The members are
        // compared as bits, so a difference in the last place fails.
        EXPECT_EQ(got, "(" + memberText(expected) + " ) at " + std::to_string(text.size() + 2) +
                           " attribute 1")
            << text;
        double single = 0;
        // Reads the number alone as well: a single REAL goes through rdDouble and not through the
        // bulk read of a list, and both must give the same bits.
        EXPECT_EQ(run(text, [&](KvSpfReadFiler& f) { f.rdDouble(single, false, false); }), "");
        EXPECT_EQ(memberText(single), memberText(expected)) << text;
    }
}

// Inside a bulk scope the rows of a list of lists lie side by side in shared blocks: they read
// as outside one, change and copy as any row, and every piece goes back on its own, so the
// areas go back once the last aggregate goes.
TEST_F(KvSpfReadFilerTest, RowsReadInABulkScopeShareBlocksAndGoBackPieceByPiece) {
    // The assertions on areas and blocks have no meaning when the allocator has bulk areas
    // switched off.
    if (!KvAllocTest::bulkEnabled())
        GTEST_SKIP() << "bulk areas are off in this build";
    std::string text = "(";
    // Rows 0, 7, 14 and so on are empty, the others hold 1, 2, 3, so empty rows lie between full
    // ones. The checks below depend on it: row 0 is empty, and rows 1, 2 and 5 have members.
    for (int r = 0; r < 3000; ++r)
        text += (r ? ",(" : "(") + std::string(r % 7 ? "1,2,3" : "") + ")";
    text += ")";
    // Computed outside the scope and without the bulk reads, to serve as the reference for the
    // read inside it.
    const std::string expected = readRows<int, MemberByMemberFiler>(text, ids);
    // The baseline for the end of the test: the number of areas must come back to exactly this
    // value once the last holder is gone.
    const int64_t before = KvAllocTest::bulkAreas();
    // The aggregates are on the heap behind owning pointers, so they outlive the scope below and
    // the test can choose the moment when each goes.
    std::vector<std::unique_ptr<List2d<List<int>>>> lists;
    std::unique_ptr<List<double>> flat(new List<double>);
    {
        KvAllocBulkScope scope;
        for (int i = 0; i < 3; ++i) {
            lists.emplace_back(new List2d<List<int>>);
            // The read returns an empty string because the members are checked later; here the
            // outcome is only searched for "error".
            EXPECT_EQ(readOutcome<KvSpfReadFiler>(text, ids,
                                                  [&](KvSpfReadFiler& f) {
                                                      rdAggrList2d<int>(&f, *lists.back(), 0, 0);
                                                      return std::string();
                                                  })
                          .find("error"),
                      std::string::npos);
        }
        // This list of rows is made and destroyed while the scope is still open, so blocks also go
        // back in the middle of it.
        EXPECT_EQ((readRows<int, KvSpfReadFiler>(text, ids)), expected);
        std::string reals = "(";
        for (int i = 0; i < 5000; ++i)
            reals += (i ? ",1." : "1.");
        // A long plain list beside the rows, so its members too are allocated inside the scope and
        // have to be given back after it.
        EXPECT_EQ(run(reals + ")",
                      [&](KvSpfReadFiler& f) { rdAggrOrdered<double>(&f, *flat, false, false); }),
                  "");
    }
    // The scope has ended, but the aggregates still use memory from it, so the areas must still be
    // there.
    EXPECT_GT(KvAllocTest::bulkAreas(), before);
    const KvArray<Aggr*>& rows = lists[0]->instance<Aggr*>()->getArray();
    ASSERT_EQ(rows.size(), 3000);
    // The row object itself, not just its members, lies in bulk memory.
    EXPECT_TRUE(KvAllocTest::isBulkBlock(rows[1]));
    EXPECT_EQ(rows[0]->getMemberCount(), 0);
    EXPECT_FALSE(rows[0]->isNil());
    EXPECT_EQ(rows[1]->instance<int>()->getArray(), (KvArray<int>{1, 2, 3}));
    rows[1]->instance<int>()->m_array.append(4); // the row's buffer moves out of its block
    EXPECT_EQ(rows[1]->instance<int>()->getArray(), (KvArray<int>{1, 2, 3, 4}));
    // Copying the array shares the row's buffer and does not duplicate it. This makes it a second
    // holder, which is meant to survive the lists.
    KvArray<int> shared = rows[2]->instance<int>()->getArray();
    {
        List2d<List<int>> copy(*lists[1]);      // rows copied, their buffers shared
        lists[1]->createAggrInstanceByIndex(5); // a new row in place of one from the block
        // The copy shared its buffers with lists[1]; putting a new row into that list must leave
        // row 5 of the copy at 1, 2, 3, while the list's own row 5 is now empty.
        EXPECT_EQ(copy.instance<Aggr*>()->getArray()[5]->instance<int>()->getArray(),
                  (KvArray<int>{1, 2, 3}));
        EXPECT_EQ(lists[1]->instance<Aggr*>()->getArray()[5]->getMemberCount(), 0);
    }
    EXPECT_EQ(flat->getMemberCount(), 5000);
    // With the lists and the reals gone, the buffer behind "shared" is the one piece still in use.
    // It keeps its area alive and its values readable.
    lists.clear();
    flat.reset();
    EXPECT_GT(KvAllocTest::bulkAreas(), before) << "a row's buffer held elsewhere keeps its area";
    EXPECT_EQ(shared, (KvArray<int>{1, 2, 3}));
    // Drops the last holder, after which the count must equal the baseline. One piece not given
    // back would leave it higher.
    shared = KvArray<int>();
    EXPECT_EQ(KvAllocTest::bulkAreas(), before);
}

// Inside a bulk scope a nil LIST or SET of plain members gets its instance and its members'
// buffer in one block (one allocation, the buffer right after the instance); both go back on
// their own, so the areas go back once the aggregates go. An empty or a set member reads as
// ever.
TEST_F(KvSpfReadFilerTest, PlainAggregatesReadInABulkScopeTakeOneBlock) {
    if (!KvAllocTest::bulkEnabled())
        GTEST_SKIP() << "bulk areas are off in this build";
    const int64_t before = KvAllocTest::bulkAreas();
    // The four aggregates are allocated before the scope opens, so what is counted inside it is
    // the instances and buffers that the reads make. The upper bound -1 sets no limit: two members
    // in the SET bring no warning about it.
    auto list = std::make_unique<List<KvDAIObjectId>>();
    auto set = std::make_unique<SetBounded<KvDAIObjectId, 1, -1>>();
    auto reals = std::make_unique<List<double>>();
    auto empty = std::make_unique<SetBounded<KvDAIObjectId, 1, -1>>();
    int64_t calls = 0;
    {
        KvAllocBulkScope scope;
        // Sets the counters to zero right before the three reads that are to be counted.
        KvAllocTest::reset();
        EXPECT_EQ(run(
                      "(#2,#1)",
                      [&](KvSpfReadFiler& f) { rdAggrOrdered<KvDAIObjectId>(&f, *list, 0, 0); }),
                  "");
        EXPECT_EQ(run(
                      "(#2,#1,#2)",
                      [&](KvSpfReadFiler& f) { rdAggrUnordered<KvDAIObjectId>(&f, *set, 0, 0); }),
                  "");
        EXPECT_EQ(
            run("(1.5,2)", [&](KvSpfReadFiler& f) { rdAggrOrdered<double>(&f, *reals, 0, 0); }),
            "");
        // Taken before the empty SET is read, because "one block for each aggregate" is claimed
        // for the three with members and an empty one may allocate in another way.
        calls = KvAllocTest::allocCalls();
        EXPECT_EQ(
            run("()", [&](KvSpfReadFiler& f) { rdAggrUnordered<KvDAIObjectId>(&f, *empty, 0, 0); }),
            "");
    }
    EXPECT_EQ(calls, 3) << "one block an aggregate";
    EXPECT_EQ(list->instance<KvDAIObjectId>()->getArray(), (KvArray<KvDAIObjectId>{two, one}));
    // A SET keeps its members in order of their ids, not of the file, so the expectation uses min
    // and max and does not assume which of the two ids is smaller.
    EXPECT_EQ(set->instance<KvDAIObjectId>()->getArray(),
              (KvArray<KvDAIObjectId>{std::min(one, two), std::max(one, two)}));
    EXPECT_EQ(reals->instance<double>()->getArray(), (KvArray<double>{1.5, 2.0}));
    // The empty SET is left out, since it has no first member whose address could be compared.
    const Aggr* made[] = {list.get(), set.get(), reals.get()};
    for (const Aggr* aggr : made) {
        const char* instance = reinterpret_cast<const char*>(aggr->aggrInstance());
        const char* members = static_cast<const char*>(aggr->aggrInstance()->memberAt(0));
        EXPECT_TRUE(KvAllocTest::isBulkBlock(instance));
        EXPECT_GT(members, instance);
        // From the start of the instance to the first member there is the instance itself, given
        // at most 32 bytes, and the header of the buffer. A buffer from another block would lie
        // before the instance or farther away.
        EXPECT_LE(members - instance, 32 + int(sizeof(KvArrayBuffer))) << "the buffer follows";
    }
    EXPECT_FALSE(empty->isNil());
    EXPECT_EQ(empty->getMemberCount(), 0);
    EXPECT_EQ(sink.warnings,
              (std::vector<std::string>{"1 duplicate SET member dropped",
                                        "SET holds 0 members, fewer than its lower bound 1"}));
    list->instance<KvDAIObjectId>()->m_array.append(one); // the buffer moves out of its block
    EXPECT_EQ(list->getMemberCount(), 3);
    // "shared" and "copy" both hold the buffer of the reals, so destroying that list must not free
    // it. This is why the count below has two buffers and not three.
    KvArray<double> shared = reals->instance<double>()->getArray();
    List<double> copy(*reals);
    // Reset after the append and the copying, so the count covers what the four resets below give
    // back and nothing earlier.
    KvAllocTest::reset();
    list.reset();
    set.reset();
    reals.reset();
    empty.reset();
    // The four aggregates, their instances and the two buffers held nowhere else, each on its own.
    EXPECT_EQ(KvAllocTest::freeCalls(), 4 + 4 + 2);
    EXPECT_EQ(copy.instance<double>()->getArray(), (KvArray<double>{1.5, 2.0}));
    EXPECT_GT(KvAllocTest::bulkAreas(), before) << "a buffer held elsewhere keeps its area";
    // The two holders let go one after the other, and after the second the area can go as well.
    shared = KvArray<double>();
    copy.clear();
    EXPECT_EQ(KvAllocTest::bulkAreas(), before);
}

// Tokens of a record as a file holds it: the record's ")" right after its last parameter and
// more records after it, so the reader may look past a token in blocks of bytes. Strings of
// every length, escapes at every place, GlobalIds, references of every width and reals with
// exponents read as the grammar and the nearest double say.
TEST_F(KvSpfReadFilerTest, TokensInARecordClosedByItsParenthesis) {
    // `params` as the parameters of record #9, records #10 and #11 after it.
    const auto inRecord = [&](const std::string& params, auto&& op) {
        // "#9=IFCX(" has 8 characters, so the parameters begin at offset 8 and end at 8 plus their
        // length, just before the ")". The records after it are there so that a look past the last
        // token meets real text.
        buffer = "#9=IFCX(" + params + ");\n#10=IFCY('ab');\n#11=IFCZ(#10,'cd');\n";
        KvSpfReadFiler filer(buffer, &ids, &sink);
        filer.setRecord(8, int64_t(8 + params.size()));
        try {
            op(filer);
            filer.expectRecordEnd();
        } catch (const KvSpfError& e) {
            // Taking off the 8 makes the offsets count from the first parameter, as they do with
            // run.
            return e.message() + " @" + std::to_string(e.offset() - 8);
        }
        // Returns a std::string and not "", because the return statements of a lambda without a
        // declared type must agree on one type.
        return std::string();
    };
    // Strings of 0 to 40 bytes, alone and before another parameter; then with a doubled quote,
    // an escape or a byte outside 0x20-0x7E at each place of a 20-byte string.
    for (size_t length = 0; length <= 40; ++length) {
        const std::string text(length, 'a');
        // With ",1" the second read asks for a string and finds a number, so its error shows where
        // the first read stopped. For length 0 the text is '',1 and the 1 is at offset 3: two
        // quotes and a comma.
        for (const char* after : {"", ",1"}) {
            KvAnsiString value;
            EXPECT_EQ(inRecord("'" + text + "'" + after,
                               [&](KvSpfReadFiler& f) {
                                   f.rdKvAnsiString(value, false, false);
                                   if (*after)
                                       f.rdKvAnsiString(value, false, true);
                               }),
                      *after ? "expected a string, found \"1\" @" + std::to_string(length + 3) : "")
                << length;
            if (!*after)
                EXPECT_EQ(value.str(), text);
        }
    }
    for (size_t at = 0; at < 20; ++at) {
        // head and tail together always have 19 characters, so the special token takes each place
        // from 0 to 19 in turn and falls at different points of any block the reader looks at.
        const std::string head(at, 'a'), tail(19 - at, 'b');
        const struct {
            std::string token, value;
        } forms[] = {{"''", "'"}, {"\\\\", "\\"}, {"\\X\\E9", "\xC3\xA9"}, {"\x7F", "\x7F"}};
        for (const auto& form : forms) {
            KvAnsiString value;
            EXPECT_EQ(inRecord("'" + head + form.token + tail + "'",
                               [&](KvSpfReadFiler& f) { f.rdKvAnsiString(value, false, false); }),
                      "");
            EXPECT_EQ(value.str(), head + form.value + tail) << at << " " << form.token;
        }
    }
    // GlobalIds: 22 characters straight into the buffer; escapes decoded; more is an error.
    const struct {
        // In the last text the two quotes at the end are an escaped quote, so the string never
        // closes and the read fails. The \X\41 escape is the letter A: the limit of 22 counts
        // decoded characters, not bytes in the file.
        std::string text;
        const char* value; // null: the error
    } guids[] = {
        {"'0123456789abcdefABCD_$'", "0123456789abcdefABCD_$"},
        {"'0123456789abcdefABCD_'", "0123456789abcdefABCD_"},
        {"'0123456789abcdefAB''D_$'", "0123456789abcdefAB'D_$"},
        {"'0123456789abcdef\\X\\41BCD_$'", "0123456789abcdefABCD_$"},
        {"'0123456789abcdefABCD_$x'", nullptr},
        {"'0123456789abcdefABCD_$''", nullptr},
    };
    for (const auto& g : guids) {
        char guid[23];
        // Filling with z makes bytes the reader did not write visible. The check covers all 23: a
        // text of 21 characters must be followed by two zero bytes, not by one zero and a leftover
        // z.
        std::memset(guid, 'z', sizeof guid);
        const std::string got =
            inRecord(g.text, [&](KvSpfReadFiler& f) { f.rdLimitedString(guid, 22, false, false); });
        if (g.value) {
            EXPECT_EQ(got, "") << g.text;
            EXPECT_EQ(std::string(guid, 23),
                      std::string(g.value) + std::string(23 - std::strlen(g.value), '\0'))
                << g.text;
        } else {
            EXPECT_NE(got, "") << g.text;
        }
    }
    // References of one to ten digits (leading zeros allowed), alone and in a list.
    KvSpfIdIndex wide;
    // An index with few instances and numbers far apart, so that lookups of long numbers can
    // succeed. It has no #2 and no #7.
    wide.reserve(2000000000, 4);
    const KvDAIObjectId seven = model->appendEntityInstance(TestInstance::make(), 1234567);
    const KvDAIObjectId eight = model->appendEntityInstance(TestInstance::make(), 12345678);
    wide.put(1, one.stub());
    wide.put(1234567, seven.stub());
    wide.put(12345678, eight.stub());
    const struct {
        const char* text;
        KvDAIObjectId id;
        const char* problem; // the error, or the warning of a missing instance
    } refs[] = {
        {"#1", one, nullptr},
        {"#0000001", one, nullptr},
        {"#000000001", one, nullptr},
        {"#1234567", seven, nullptr},
        {"#12345678", eight, nullptr},
        {"#0012345678", eight, nullptr},
        {"#7", KvDAIObjectId(), "reference to missing instance #7"},
        {"#1234568", KvDAIObjectId(), "reference to missing instance #1234568"},
        {"#0000000", KvDAIObjectId(), "instance number #0"},
        {"#2147483648", KvDAIObjectId(), "instance number outside 32 bits"},
    };
    // The leading zeros change the width and not the number: #0000001 is #1. Seven zeros are still
    // instance number 0 and thus an error, not a missing instance.
    for (const auto& r : refs) {
        sink.warnings.clear();
        KvDAIObjectId id;
        // Each reference stands three times, once as a parameter and twice in a list, so the
        // single read and the bulk read meet the same text.
        const std::string params = std::string(r.text) + ",(" + r.text + "," + r.text + ")";
        std::string got;
        {
            // Written out here and not through inRecord, because the filer must use the wide index
            // in place of the fixture's.
            std::string file = "#9=IFCX(" + params + ");\n#10=IFCY('ab');\n";
            KvSpfReadFiler filer(file, &wide, &sink);
            filer.setRecord(8, int64_t(8 + params.size()));
            List<KvDAIObjectId> list;
            try {
                filer.rdReference(id, false);
                rdAggrOrdered<KvDAIObjectId>(&filer, list, false, true);
                filer.expectRecordEnd();
            } catch (const KvSpfError& e) {
                got = e.message();
            }
            // No error though a problem is expected: this is the missing instance. The parameter
            // is null, both list members are dropped, and the three places give three warnings.
            if (r.id.isNull() && r.problem && got.empty()) {
                EXPECT_TRUE(id.isNull()) << r.text;
                EXPECT_EQ(list.getMemberCount(), 0) << r.text;
                ASSERT_EQ(sink.warnings.size(), 3u) << r.text;
                EXPECT_EQ(sink.warnings[0], r.problem) << r.text;
                continue;
            }
            // What is left with a problem must have failed, and the message must begin as given.
            // With no problem the checks below ask for the same id in all three places.
            if (r.problem) {
                EXPECT_EQ(got.rfind(r.problem, 0), 0u) << r.text << " gave " << got;
                continue;
            }
            EXPECT_EQ(got, "") << r.text;
            EXPECT_EQ(id, r.id) << r.text;
            ASSERT_EQ(list.getMemberCount(), 2) << r.text;
            EXPECT_EQ(list.instance<KvDAIObjectId>()->getArray()[0], r.id) << r.text;
            EXPECT_EQ(list.instance<KvDAIObjectId>()->getArray()[1], r.id) << r.text;
            EXPECT_TRUE(sink.warnings.empty()) << r.text;
        }
    }
    // Reals with exponents: the nearest double, as strtod gives it (sign of zero included).
    std::vector<std::string> reals = {"3.E-05",
                                      "1.5E3",
                                      "-0.E5",
                                      "0.E0",
                                      "2.5e-3",
                                      "1.E22",
                                      "1.E23",
                                      "9.99E-22",
                                      "7E2",
                                      "-1.25E-7",
                                      "1.E-300",
                                      "0.1E1",
                                      "123456789012345.E-22",
                                      "123456789012345.E22",
                                      "1234567890123456.E-5",
                                      "4.9406564584124654E-324",
                                      "1.7976931348623157E308",
                                      "5.E+3",
                                      "1.E00022"};
    std::mt19937_64 random(31);
    // Adds 5000 numbers of 1 to 17 digits with exponents from -30 to 30. Digits "1234", point 2
    // and exponent -7 give "12.34E-7"; with point 0 the text begins with "0.".
    for (int i = 0; i < 5000; ++i) {
        std::string digits;
        const int length = 1 + int(random() % 17);
        for (int k = 0; k < length; ++k)
            digits += char('0' + random() % 10);
        const size_t point = random() % (digits.size() + 1);
        const int exponent = int(random() % 61) - 30;
        reals.push_back((random() % 2 ? "-" : "") + (point ? digits.substr(0, point) : "0") + "." +
                        digits.substr(point) + "E" + std::to_string(exponent));
    }
    for (const std::string& text : reals) {
        double value = 0, list = 0;
        List<double> members;
        // The number is read twice, as a parameter and as the member of a list, because the two go
        // through different readers and must agree to the bit.
        const std::string got = inRecord(text + ",(" + text + ")", [&](KvSpfReadFiler& f) {
            f.rdDouble(value, false, false);
            rdAggrOrdered<double>(&f, members, false, true);
        });
        EXPECT_EQ(got, "") << text;
        const double expected = std::strtod(text.c_str(), nullptr);
        ASSERT_EQ(members.getMemberCount(), 1) << text;
        list = members.instance<double>()->getArray()[0];
        uint64_t a, b, c;
        // Comparing bits and not values catches a lost sign in "-0.E5" and an error of one in the
        // last place.
        std::memcpy(&a, &value, 8);
        std::memcpy(&b, &expected, 8);
        std::memcpy(&c, &list, 8);
        EXPECT_EQ(a, b) << text << " read as " << value << ", nearest " << expected;
        EXPECT_EQ(c, b) << text << " as a member";
    }
}

TEST_F(KvSpfReadFilerTest, SetsKeepEveryMemberAndDropOnlyDuplicates) {
    SetBounded<int, 1, 2> bounded;
    EXPECT_EQ(
        run("(3,1,2)", [&](KvSpfReadFiler& f) { rdAggrUnordered<int>(&f, bounded, false, false); }),
        "");
    // Members come out in ascending order, whatever their order in the file. The third is one more
    // than the bound allows but is kept: the bound is reported, not enforced, when reading.
    EXPECT_EQ(bounded.instance<int>()->getArray(), (KvArray<int>{1, 2, 3}));
    EXPECT_EQ(sink.warnings,
              std::vector<std::string>{"SET holds 3 members, more than its upper bound 2"});
    sink.warnings.clear();
    Set<KvDAIObjectId> refs;
    // Here a member does go, because the second #2 repeats the first. The warning gives the number
    // dropped, not which one it was.
    EXPECT_EQ(run("(#2,#1,#2)",
                  [&](KvSpfReadFiler& f) { rdAggrUnordered<KvDAIObjectId>(&f, refs, 0, 0); }),
              "");
    EXPECT_EQ(refs.getMemberCount(), 2);
    EXPECT_EQ(sink.warnings, std::vector<std::string>{"1 duplicate SET member dropped"});
}

// Writers -------------------------------------------------------------------------------------

std::string real(double v) {
    // Drops the result of appendReal, so a value without a form would show as an empty text.
    std::string out;
    KvSpfText::appendReal(out, v);
    return out;
}

TEST(KvSpfText, RealsUseTheShortestDigitsAndAlwaysAPoint) {
    const std::pair<double, const char*> cases[] = {
        {0.0, "0."},
        {-0.0, "-0."},
        {1.0, "1."},
        {0.25, "0.25"},
        {1234.5, "1234.5"},
        {0.1, "0.1"},
        {-3.0, "-3."},
        {1e-5, "0.00001"},
        {9.9e-6, "9.9E-06"},
        {1.5e-7, "1.5E-07"},
        {1e15, "1000000000000000."},
        {1e16, "1.E16"},
        {1e-300, "1.E-300"},
        {DBL_MAX, "1.7976931348623157E308"},
        {5e-324, "5.E-324"},
    };
    // The table holds both ends of the plain range: 1e-5 is written without an exponent and 9.9e-6
    // with one, 1e15 without and 1e16 with. A negative exponent gets at least two digits, E-06.
    for (const auto& [value, text] : cases)
        EXPECT_EQ(real(value), text);
    std::string out;
    // For a NaN or an infinity the function returns false and appends nothing, which lets the
    // caller decide what to write in its place.
    EXPECT_FALSE(KvSpfText::appendReal(out, std::nan("")));
    EXPECT_FALSE(KvSpfText::appendReal(out, INFINITY));
    EXPECT_TRUE(out.empty());
    // Every finite value reads back to the same bits.
    std::mt19937_64 random(29);
    // Random bit patterns, not random numbers, so tiny, huge and denormal values all have their
    // share. Patterns that are a NaN or an infinity have no text and are passed over.
    for (int i = 0; i < 20000; ++i) {
        const uint64_t bits = random();
        double v;
        std::memcpy(&v, &bits, sizeof v);
        if (!std::isfinite(v))
            continue;
        const std::string text = real(v);
        ASSERT_NE(text.find('.'), std::string::npos) << text;
        double back = 0;
        std::from_chars(text.data(), text.data() + text.size(), back);
        ASSERT_EQ(std::memcmp(&back, &v, sizeof v), 0) << text;
    }
    // The plain range, 17 significant digits included, reads back too and appends to what is
    // there.
    std::uniform_real_distribution<double> exponent(-5.0, 16.0);
    // Spreads the values evenly over the powers of ten from -5 to 16, odd rounds negative. Drawn
    // evenly by value, nearly all would be large.
    for (int i = 0; i < 20000; ++i) {
        const double v = (i % 2 ? -1 : 1) * std::pow(10.0, exponent(random));
        // The x in front must survive, since the function appends to what the caller has already
        // written. The digits therefore begin at the second character.
        std::string text = "x";
        ASSERT_TRUE(KvSpfText::appendReal(text, v));
        ASSERT_EQ(text[0], 'x');
        ASSERT_EQ(text.find('E'), std::string::npos) << text;
        double back = 0;
        std::from_chars(text.data() + 1, text.data() + text.size(), back);
        ASSERT_EQ(std::memcmp(&back, &v, sizeof v), 0) << text;
    }
}

// In the plain range the text is the shortest fixed form the standard library gives, with a "."
// after an integral value: decimals of few digits (as files hold them), their neighbours one
// bit away, and the edges of the range.
TEST(KvSpfText, PlainRealsAreTheShortestFixedDigits) {
    auto fixed = [](double v) {
        char buf[64];
        // Without a precision, to_chars gives the fewest digits that still read back to the same
        // double, which is the property the writer is measured against.
        const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed);
        std::string text(buf, r.ptr);
        if (text.find('.') == std::string::npos)
            text += '.';
        return text;
    };
    const std::pair<double, const char*> cases[] = {
        {-157.376, "-157.376"},
        {0.30000000000000004, "0.30000000000000004"},
        {0.1 + 0.7, "0.7999999999999999"},
        {2843.424, "2843.424"},
        {0.00001234, "0.00001234"},
        {999999999999999.0, "999999999999999."},
        {99999999999999.98, "99999999999999.98"},
        {123456789012345.6, "123456789012345.6"},
        {4503599627370497.0, "4503599627370497."},
    };
    // The hard cases have sixteen or seventeen digits or lie close to a rounder number: 0.1 + 0.7
    // is not the double nearest 0.8 and must not be written as 0.8. 4503599627370497 is 2 to the
    // 52nd plus 1, where doubles are whole numbers one apart.
    for (const auto& [value, text] : cases)
        EXPECT_EQ(real(value), text);
    std::mt19937_64 random(2929);
    for (int i = 0; i < 200000; ++i) {
        const int digits = int(random() % 16);
        int64_t m = int64_t(random() % 1000000000000000ull);
        // Shortens the number so that short ones are as frequent as long ones. With digits at 2
        // the loop divides twelve times and leaves at most three digits; with 14 or 15 it does not
        // run.
        for (int d = 15; d > digits + 1; --d)
            m /= 10;
        double v = double(i % 2 ? -m : m) / std::pow(10.0, double(random() % 16));
        // Every third value moves to the double next to it, up or down in turn. Such a neighbour
        // usually needs many more digits, and the writer must not round it back to the short one.
        if (i % 3 == 0)
            v = std::nextafter(v, i % 6 ? 1e300 : -1e300);
        // Zero and values that the division or the step moved out of the plain range are passed
        // over, since those may be written with an exponent and would not match the fixed form.
        if (!(std::fabs(v) >= 1e-5 && std::fabs(v) < 1e16))
            continue;
        ASSERT_EQ(real(v), fixed(v)) << i;
    }
}

TEST(KvSpfText, IntegersInDecimal) {
    const std::pair<int64_t, const char*> cases[] = {
        {0, "0"},
        {7, "7"},
        {-7, "-7"},
        {10, "10"},
        {-2147483648LL, "-2147483648"},
        {2147483646, "2147483646"},
        {INT64_MAX, "9223372036854775807"},
        {INT64_MIN, "-9223372036854775808"},
    };
    for (const auto& [value, text] : cases) {
        // Begins with a "#" to show that the digits are appended. INT64_MIN is in the table
        // because its magnitude does not fit an int64_t, so a writer cannot just negate it.
        std::string out = "#";
        KvSpfText::appendInteger(out, value);
        EXPECT_EQ(out, std::string("#") + text);
    }
}

// What a text reads back as once written: UTF-8 as it stands, each byte that is no UTF-8 as the
// ISO 8859-1 character of that byte. A reference of its own: the sequences UTF-8 allows, by
// their first byte and length, without the overlong forms, surrogates and values past U+10FFFF.
std::string asWrittenAndRead(const std::string& text) {
    std::string out;
    const auto* s = reinterpret_cast<const unsigned char*>(text.data());
    const size_t n = text.size();
    for (size_t i = 0; i < n;) {
        // The length follows from the first byte. 0 marks bytes that begin no sequence:
        // continuation bytes 80 to BF, C0 and C1, which could only begin overlong forms, and F5
        // and above.
        size_t len = s[i] < 0x80                    ? 1
                     : s[i] >= 0xC2 && s[i] <= 0xDF ? 2
                     : s[i] >= 0xE0 && s[i] <= 0xEF ? 3
                     : s[i] >= 0xF0 && s[i] <= 0xF4 ? 4
                                                    : 0;
        bool valid = len > 0 && i + len <= n;
        for (size_t k = 1; valid && k < len; ++k)
            valid = (s[i + k] & 0xC0) == 0x80;
        if (valid && len == 3) {
            // The second byte decides the special cases: after E0 it must be at least A0, or the
            // form is overlong, and after ED it must be below A0, or it is a surrogate.
            const unsigned second = s[i + 1];
            valid = !(s[i] == 0xE0 && second < 0xA0) && !(s[i] == 0xED && second >= 0xA0);
        }
        if (valid && len == 4)
            valid = !(s[i] == 0xF0 && s[i + 1] < 0x90) && !(s[i] == 0xF4 && s[i + 1] >= 0x90);
        if (valid) {
            out.append(text, i, len);
            i += len;
            continue;
        }
        // Only one byte is used up, and the next is tried as a new start. The three bytes ED B3 BC
        // thus become three characters, and a good sequence after a broken one is still found.
        const unsigned char byte = s[i++];
        if (byte < 0x80) {
            out += char(byte);
        } else {
            // For FC this gives C3 and BC, the UTF-8 form of U+00FC.
            out += char(0xC0 | (byte >> 6));
            out += char(0x80 | (byte & 0x3F));
        }
    }
    return out;
}

TEST(KvSpfText, StringsRoundTripEveryByte) {
    const std::pair<const char*, const char*> cases[] = {
        {"abc", "'abc'"},
        {"it's", "'it''s'"},
        {"a\\b", "'a\\\\b'"},
        {"caf\xC3\xA9", "'caf\\X\\E9'"},
        {"\xF0\x9F\x98\x80", "'\\X4\\0001F600\\X0\\'"},
        {"a\nb", "'a\\X\\0Ab'"},
        {"a\tb", "'a\\X\\09b'"},
        {"\xFF", "'\\X\\FF'"},
        {"Gr\xFCn", "'Gr\\X\\FCn'"},
        {"\xE2\x80\x93\xE2\x80\x94", "'\\X2\\20132014\\X0\\'"},
        {"\xC3\xA9\xF0\x9F\x98\x80", "'\\X\\E9\\X4\\0001F600\\X0\\'"},
        {"\xE2\x80\x93\xC3\xA9\xE2\x80\x93", "'\\X2\\2013\\X0\\\\X\\E9\\X2\\2013\\X0\\'"},
        {"\xED\xB3\xBC", "'\\X\\ED\\X\\B3\\X\\BC'"}, // a surrogate in UTF-8 form is no UTF-8
    };
    for (const auto& [text, written] : cases) {
        std::string out;
        KvSpfText::appendString(out, text);
        EXPECT_EQ(out, written);
    }
    // Any bytes: what is written is escaped ASCII without a surrogate, reads back as the
    // reference says, and writes again to the same bytes.
    // Half of the texts are made of the bytes of UTF-8 sequences, whole or broken.
    const char pieces[] = "\xC3\xA9\xE2\x80\x93\xF0\x9F\x98\xFC"
                          "a";
    std::mt19937 random(29);
    // Odd rounds take any bytes; even ones choose from the pieces, because random bytes alone
    // would seldom form a longer UTF-8 sequence. The size less one leaves out the array's closing
    // zero.
    for (int i = 0; i < 4000; ++i) {
        std::string text;
        const int n = int(random() % 12);
        for (int k = 0; k < n; ++k)
            text += i % 2 ? char(random() % 256) : pieces[random() % (sizeof pieces - 1)];
        std::string out, back, message, warning;
        KvSpfText::appendString(out, text);
        for (char c : out)
            ASSERT_TRUE(c >= 0x20 && c <= 0x7E) << out;
        for (size_t at = out.find("\\X2\\"); at != std::string::npos;
             at = out.find("\\X2\\", at + 1))
            for (size_t q = at + 4; out.compare(q, 4, "\\X0\\") != 0; q += 4) {
                const unsigned long unit = std::stoul(out.substr(q, 4), nullptr, 16);
                ASSERT_FALSE(unit >= 0xD800 && unit <= 0xDFFF) << out;
            }
        // decodeString takes the text between the quotes, so the first and last character are cut
        // off.
        ASSERT_TRUE(KvSpfText::decodeString(out.substr(1, out.size() - 2), back, message, warning))
            << message;
        ASSERT_EQ(back, asWrittenAndRead(text)) << out;
        // The second writing must change nothing. A raw FC is written as \X\FC, reads back as the
        // character U+00FC, and is written as \X\FC again.
        std::string again;
        KvSpfText::appendString(again, back);
        ASSERT_EQ(again, out);
    }
}

// Keeps the messages only; the tests of the writer do not look at offsets.
struct WriteSink : KvSpfSink {
    std::vector<std::string> messages;
    void warn(int64_t, int32_t, const std::string& m) override { messages.push_back(m); }
};

// \PA\ to \PI\ choose ISO 8859-1 to -9 for the \S\ escapes after them, to the end of the string
// or the next directive; \S\c is the character c + 0x80 of that part. The code points are those
// of the published ISO 8859 tables; a code a part leaves empty reads as U+FFFD, a loss.
TEST(KvSpfText, CodePagesDecodeTheEscapesAfterThem) {
    struct Case {
        const char* raw;
        std::vector<uint32_t> characters;
        bool lost;
    } const cases[] = {
        {"\\S\\D\\S\\_", {0x00C4, 0x00DF}, false},                      // ISO 8859-1 at the start
        {"\\PA\\\\S\\D", {0x00C4}, false},                              // Ä
        {"\\PB\\\\S\\!\\S\\1\\S\\H", {0x0104, 0x0105, 0x010C}, false},  // 8859-2: Ą ą Č
        {"\\PC\\\\S\\!\\S\\&\\S\\]", {0x0126, 0x0124, 0x016C}, false},  // 8859-3: Ħ Ĥ Ŭ
        {"\\PC\\\\S\\%", {0xFFFD}, true},                               // 8859-3 has no 0xA5
        {"\\PD\\\\S\\\"\\S\\=\\S\\s", {0x0138, 0x014A, 0x0137}, false}, // 8859-4: ĸ Ŋ ķ
        {"\\PE\\\\S\\0\\S\\@\\S\\p\\S\\!", {0x0410, 0x0420, 0x2116, 0x0401}, false}, // А Р № Ё
        {"\\PF\\\\S\\G\\S\\,\\S\\?", {0x0627, 0x060C, 0x061F}, false}, // 8859-6: ا ، ؟
        {"\\PF\\\\S\\!", {0xFFFD}, true},                              // 8859-6 has no 0xA1
        {"\\PG\\\\S\\A\\S\\a\\S\\S", {0x0391, 0x03B1, 0x03A3}, false}, // 8859-7: Α α Σ
        {"\\PG\\\\S\\R", {0xFFFD}, true},                              // 8859-7 has no 0xD2
        {"\\PH\\\\S\\`\\S\\z\\S\\*", {0x05D0, 0x05EA, 0x00D7}, false}, // 8859-8: א ת ×
        {"\\PI\\\\S\\P\\S\\]\\S\\~\\S\\D", {0x011E, 0x0130, 0x015F, 0x00C4}, false}, // Ğ İ ş Ä
        // A directive holds until the next one; \X\ and \X2\ name code points whatever it is.
        {"\\PE\\\\S\\0\\PA\\\\S\\0", {0x0410, 0x00B0}, false},
        {"\\PE\\\\X\\C0\\X2\\0420\\X0\\", {0x00C0, 0x0420}, false},
        {"\\PG\\a", {'a'}, false},
    };
    // Each raw text is decoded without its quotes. lost must be set exactly where a code has no
    // character in its part, and a warning must come in those cases and no others.
    for (const Case& c : cases) {
        std::string out, message, warning;
        bool lost = false;
        ASSERT_TRUE(KvSpfText::decodeString(c.raw, out, message, warning, lost)) << c.raw;
        EXPECT_EQ(lost, c.lost) << c.raw;
        EXPECT_EQ(!warning.empty(), c.lost) << c.raw << ": " << warning;
        std::string expected;
        // Builds the UTF-8 form by hand, independent of the code under test. U+0104 gives C4 84,
        // and U+2116 gives E2 84 96. Three bytes are enough, as no character in the table is past
        // U+FFFF.
        for (const uint32_t cp : c.characters) {
            if (cp < 0x80) {
                expected += char(cp);
            } else if (cp < 0x800) {
                expected += char(0xC0 | (cp >> 6));
                expected += char(0x80 | (cp & 0x3F));
            } else {
                expected += char(0xE0 | (cp >> 12));
                expected += char(0x80 | ((cp >> 6) & 0x3F));
                expected += char(0x80 | (cp & 0x3F));
            }
        }
        EXPECT_EQ(out, expected) << c.raw;
        // Written back as the characters (\X2\ beyond U+00FF), which read again the same.
        std::string written;
        KvSpfText::appendString(written, out);
        // Written back, the characters are named by code point, so no \P directive may appear and
        // the text no longer depends on a chosen alphabet.
        std::string again, m2, w2;
        ASSERT_TRUE(KvSpfText::decodeString(std::string_view(written).substr(1, written.size() - 2),
                                            again, m2, w2));
        EXPECT_EQ(again, out) << written;
        EXPECT_EQ(written.find("\\P"), std::string::npos) << written;
    }
    std::string out, message, warning;
    // The letters end at I, for part 9, so J is a bad escape and the decoding fails.
    EXPECT_FALSE(KvSpfText::decodeString("\\PJ\\x", out, message, warning));
    EXPECT_EQ(message, "bad escape \\PJ\\");
}

TEST(KvSpfWriteFiler, UnsetValuesAndValuesWithoutAForm) {
    std::string out;
    WriteSink sink;
    KvSpfWriteFiler w(out, &sink);
    // The LOGICAL 7 is none of the defined codes and stands for a damaged value.
    Logical unknown(Logical::kUnknown), unset(Logical::kUnset), odd(7);
    w.wrInt(2147483647, false, false);
    w.wrInt(-5, false, true);
    w.wrInteger(Integer(), true, true);
    w.wrInteger(Integer(2147483647), false, true);
    w.wrInteger(Integer(INT64_MIN), false, true);
    // NaN and infinity both end as "$", but NaN is the normal unset REAL and is silent, while
    // infinity is a value that gets lost and is reported.
    w.wrDouble(std::nan(""), true, true);
    w.wrDouble(INFINITY, false, true);
    w.wrBoolean(Boolean(Boolean::kTrue), false, true);
    w.wrBoolean(Boolean(5), false, true);
    w.wrLogical(unknown, false, true);
    w.wrLogical(unset, false, true);
    w.wrLogical(odd, false, true);
    w.wrKvAnsiString(KvAnsiString("\xFF"), true, true);
    // The three text writers have different marks for unset: "\xFF" for strings and limited
    // strings, the empty text for enumerations. Each must give "$" and not an empty pair of quotes
    // or dots.
    w.wrEnumerationStr(KvAnsiString(), true, true);
    w.wrEnumerationStr(KvAnsiString("ELEMENT"), true, true);
    w.wrLimitedString("\xFF", 22, false, true);
    w.wrBinary(KvAnsiString("0A1"), false, true);
    w.wrReference(KvDAIObjectId(), true);
    w.wrDerive(true);
    // No INTEGER value stands for unset: only the flag writes "$".
    EXPECT_EQ(out, "2147483647,-5,$,2147483647,-9223372036854775808,$,$,.T.,$,.U.,$,$,$,$,"
                   ".ELEMENT.,$,\"0A1\",$,*");
    EXPECT_EQ(sink.messages.size(), 3u) << "infinity, BOOLEAN 5 and LOGICAL 7";
}

// Every stored BOOLEAN and LOGICAL value: its text, whether writing it warns, and the value the
// text reads back as; a BOOLEAN has no unknown, so LOGICAL's codes 2 and 3 mean other things.
TEST_F(KvSpfReadFilerTest, TruthValuesWrittenAndReadBack) {
    struct Case {
        const char* name;
        bool logical;
        int32_t value;
        const char* text;
        bool warns;
        int32_t readBack;
    };
    // The code 3 warns as a BOOLEAN, which does not define it. The value read back differs from
    // the value stored only in the two cases that warn, where "$" makes it unset.
    const Case cases[] = {
        {"BOOLEAN false", false, Boolean::kFalse, ".F.", false, Boolean::kFalse},
        {"BOOLEAN true", false, Boolean::kTrue, ".T.", false, Boolean::kTrue},
        {"BOOLEAN unset", false, Boolean::kUnset, "$", false, Boolean::kUnset},
        {"BOOLEAN 3", false, 3, "$", true, Boolean::kUnset},
        {"LOGICAL false", true, Logical::kFalse, ".F.", false, Logical::kFalse},
        {"LOGICAL true", true, Logical::kTrue, ".T.", false, Logical::kTrue},
        {"LOGICAL unknown", true, Logical::kUnknown, ".U.", false, Logical::kUnknown},
        {"LOGICAL unset", true, Logical::kUnset, "$", false, Logical::kUnset},
        {"LOGICAL -1", true, -1, "$", true, Logical::kUnset},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string out;
        WriteSink written;
        KvSpfWriteFiler w(out, &written);
        Logical logical(c.value);
        // No case uses -100, so the last comparison fails if the read never reached its
        // assignment.
        int32_t read = -100;
        if (c.logical)
            w.wrLogical(logical, false, false);
        else
            w.wrBoolean(Boolean(c.value), false, false);
        EXPECT_EQ(out, c.text);
        ASSERT_EQ(written.messages.size(), c.warns ? 1u : 0u);
        if (c.warns)
            EXPECT_EQ(written.messages[0], std::string(c.logical ? "LOGICAL" : "BOOLEAN") +
                                               " value " + std::to_string(c.value) +
                                               " written as $");
        // The text stands as a second parameter after a 1, so the comma before a truth value is
        // read as well, and run makes sure that nothing is left behind it.
        EXPECT_EQ(run("1," + out,
                      [&](KvSpfReadFiler& f) {
                          int first = 0;
                          f.rdInt(first, false, false);
                          if (c.logical) {
                              Logical l;
                              f.rdLogical(l, false, true);
                              read = l.value();
                          } else {
                              Boolean b;
                              f.rdBoolean(b, false, true);
                              read = b.value();
                          }
                      }),
                  "");
        EXPECT_EQ(read, c.readBack);
    }
    Boolean b(Boolean::kTrue);
    Logical l(Logical::kTrue);
    EXPECT_EQ(run(
                  ".U.", [&](KvSpfReadFiler& f) { f.rdBoolean(b, false, false); }),
              "expected .T. or .F., found .U. @0");
    // The blank in front moves the offset to 1: the error points at the item, not at the place
    // where the reader began.
    EXPECT_EQ(run(" .X.", [&](KvSpfReadFiler& f) { f.rdLogical(l, false, false); }),
              "expected .T., .F. or .U., found .X. @1");
    EXPECT_EQ(b.value(), Boolean::kTrue) << "a refused item changes nothing";
    EXPECT_EQ(l.value(), Logical::kTrue);
}

TEST(KvSpfWriteFiler, AggregatesNilAlwaysDollar) {
    std::string out;
    WriteSink sink;
    KvSpfWriteFiler w(out, &sink);
    List<int> list;
    List2d<List<double>> rows;
    ArrayBounded<double, 1, 2> array;
    SetBounded<int, 1, -1> set;
    wrAggrList<int>(&w, list, false, false);
    // The first four writes are of nil aggregates, one of each kind, and none is passed as
    // optional. Each gives "$", even the SET, whose lower bound is 1.
    wrAggrList2d<double>(&w, rows, false, true); // nil, not optional: still "$"
    wrAggrArray<double>(&w, array, false, true);
    wrAggrUnordered<int>(&w, set, false, true);
    // The same list as above, now with an instance but no members, so its text changes from "$" to
    // "()".
    list.createEmpty();
    wrAggrList<int>(&w, list, false, true);
    array.createEmpty();
    // A NaN marks an unset position. It is left out together with its comma, so the text is
    // "(2.5)", and the warning names the position by the ARRAY's own index, which begins at 1.
    array.instance<double>()->assign(KvArray<double>{std::nan(""), 2.5});
    wrAggrArray<double>(&w, array, false, true);
    set.createEmpty();
    // Given as 3, 1 and written as (1,3): the order comes from the SET, not from the writer's
    // caller.
    set.instance<int>()->assign(KvArray<int>{3, 1});
    wrAggrUnordered<int>(&w, set, false, true);
    EXPECT_EQ(out, "$,$,$,$,(),(2.5),(1,3)");
    EXPECT_EQ(sink.messages, std::vector<std::string>{"unset ARRAY position 1 left out"});
}

} // namespace
