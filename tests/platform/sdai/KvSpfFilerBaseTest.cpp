// The filer interface: a recording filer driven the way generated field transfer drives it.
#include <sdai/Aggr.h>
#include <sdai/KvSpfFilerBase.h>
#include <sdai/Select.h>

#include <gtest/gtest.h>

#include <string>

using namespace KvDAI;

namespace {

// Records every writer call as text, as a physical-file writer would put it.
class RecordingFiler : public KvSpfFilerBase {
public:
    std::string out;
    void sep(bool notFirst) {
        if (notFirst)
            out += ',';
    }
    void wrInt(int v, bool, bool notFirst) override {
        sep(notFirst);
        // This filer takes the largest int as unset, because a plain int has no flag beside it.
        out += v == 2147483647 ? "$" : std::to_string(v);
    }
    void wrKvAnsiString(const KvAnsiString& s, bool, bool notFirst) override {
        sep(notFirst);
        // The one-byte text "\xFF" marks an unset string and keeps it apart from an empty one,
        // which is written as ''.
        out += s == "\xFF" ? std::string("$") : "'" + s.str() + "'";
    }
    void wrEnumerationStr(const KvAnsiString& s, bool, bool notFirst) override {
        sep(notFirst);
        // For enumerations the empty text means unset, so the item NOTDEFINED is still written, as
        // .NOTDEFINED. with its dots.
        out += s.isEmpty() ? std::string("$") : "." + s.str() + ".";
    }
    void wrChar(char c) override { out += c; }
    void wrPrimitive(const int& v) override { out += std::to_string(v); }
};

// A list writer in the style of the generated field transfer.
void writeList(KvSpfFilerBase& filer, const List<int>& list, bool notFirst) {
    if (notFirst)
        filer.wrChar(',');
    // Nil and empty differ: a nil list becomes $, while one made by createEmpty runs the loop zero
    // times and becomes ().
    if (list.isNil()) {
        filer.wrChar('$');
        return;
    }
    filer.wrChar('(');
    auto* inst = orderedInstanceOf<int>(list);
    for (int32_t i = list.getLowerBound(); i < list.getUpperBound(); ++i) {
        if (i > list.getLowerBound())
            filer.wrChar(',');
        filer.wrPrimitive(inst->getByIndex(i));
    }
    filer.wrChar(')');
}

TEST(KvSpfFilerBaseTest, WritersAreOverriddenAndTheRestIsNeutral) {
    RecordingFiler filer;
    List<int> list;
    filer.wrInt(5, false, false);
    filer.wrKvAnsiString(KvAnsiString("\xFF"), true, true);
    filer.wrEnumerationStr(KvAnsiString("NOTDEFINED"), true, true);
    // The same list is written in three states, nil, empty and holding 1 and 2, which gives the $,
    // () and (1,2) that end the expected text.
    writeList(filer, list, true);
    list.createEmpty();
    writeList(filer, list, true);
    list.instance<int>()->assign(KvArray<int>{1, 2});
    writeList(filer, list, true);
    EXPECT_EQ(filer.out, "5,$,.NOTDEFINED.,$,(),(1,2)");

    int i = 1;
    EXPECT_NE(filer.rdInt(i, false, false), eOk) << "readers not overridden do not succeed";
    EXPECT_TRUE(filer.rdEnumerationToStr(false, false).isEmpty());
    // Room for 22 characters and the terminator. The "x" put there first shows that the base
    // reader itself clears the text.
    char buffer[23] = "x";
    filer.rdLimitedString(buffer, 22, false, false);
    EXPECT_EQ(buffer[0], '\0');
    EXPECT_EQ(filer.readHelper(), nullptr);
    EXPECT_FALSE(filer.isReading());
}

} // namespace
