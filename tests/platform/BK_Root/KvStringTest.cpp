// KvString and KvAnsiString: conversions, code pages, edits and typed formatting.
#include <BK_Root/KvAnsiString.h>
#include <BK_Root/KvString.h>

#include <gtest/gtest.h>

namespace {
// Tables of inputs and expected results check the conversion between bytes and UTF-16 text, code
// page numbers, construction, editing and formatting. The central rule is that decoding UTF-8
// loses nothing: a byte that belongs to no valid sequence becomes a lone low surrogate and turns
// back into the same byte on the way out. The tests therefore run conversions in both directions.
// Other code pages do not promise this.
struct RoundTrip {
    const char* name;
    std::string bytes;
    std::u16string wide;
};

TEST(StringTest, Utf8RoundTripsEveryByte) {
    // An invalid byte maps to 0xDC00 plus its value: 0xFF becomes 0xDCFF, and the cut-off E2 82
    // becomes two units. Encoded surrogates are themselves treated as invalid bytes, so a lone
    // surrogate never comes from valid input and the way back is unambiguous.
    const RoundTrip cases[] = {
        {"ascii", "IfcWall", u"IfcWall"},
        {"empty", "", u""},
        {"latin", "\xC3\xA9t\xC3\xA9", u"\u00E9t\u00E9"},
        {"bmp", "\xE2\x82\xAC", u"\u20AC"},
        {"astral", "\xF0\x9F\x98\x80", u"\U0001F600"},
        {"unset marker", "\xFF", u"\xDCFF"},
        {"lone continuation", "a\x80z", u"a\xDC80z"},
        {"truncated sequence", "\xE2\x82", u"\xDCE2\xDC82"},
        {"overlong slash", "\xC0\xAF", u"\xDCC0\xDCAF"},
        {"encoded surrogate", "\xED\xA0\x80", u"\xDCED\xDCA0\xDC80"},
        {"past U+10FFFF", "\xF4\x90\x80\x80", u"\xDCF4\xDC90\xDC80\xDC80"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // An undefined code page has to behave like the two UTF-8 ids.
        for (KvCodePageId cp : {CP_UTF8_45, CP_UTF8_46, CP_UNDEFINED}) {
            const KvString wide(c.bytes.c_str(), c.bytes.size(), cp);
            EXPECT_EQ(wide.str(), c.wide);
            EXPECT_EQ(KvAnsiString(wide, cp).str(), c.bytes);
        }
        EXPECT_EQ(KvString::fromUtf8(c.bytes).toUtf8(), c.bytes);
    }
}

TEST(StringTest, AllSingleBytesAndPairsRoundTrip) {
    for (int a = 0; a < 256; ++a) {
        // Steps of 17 visit 0x00, 0x11, 0x22 up to 0xFF, which is 16 second bytes and 4096 pairs
        // in all. Pairs with a zero byte are among them, so fromUtf8 must keep NULs.
        for (int b = 0; b < 256; b += 17) {
            const std::string bytes{char(a), char(b)};
            // Asserts rather than expects, so a broken conversion stops at the first pair instead
            // of reporting thousands.
            ASSERT_EQ(KvString::fromUtf8(bytes).toUtf8(), bytes) << a << "," << b;
        }
    }
}

TEST(StringTest, Windows1252AndCodePageIds) {
    const KvString euro("\x80 caf\xE9", CP_ANSI_1252);
    EXPECT_EQ(euro.str(), u"\u20AC caf\u00E9");
    EXPECT_EQ(KvAnsiString(euro, CP_ANSI_1252).str(), "\x80 caf\xE9");
    // A character the code page lacks becomes a question mark, so this direction can lose text.
    EXPECT_EQ(KvAnsiString(KvString(u"\u4E2D"), CP_ANSI_1252).str(), "?");

    // Numbers without an id of their own give CP_UNDEFINED. That includes 65001, the Windows
    // number for UTF-8, which fits the test above where the undefined id decodes as UTF-8.
    const struct {
        uint32_t windows;
        KvCodePageId id;
    } ids[] = {{874, CP_ANSI_874},   {932, CP_ANSI_932},   {936, CP_ANSI_936},
               {949, CP_ANSI_949},   {950, CP_ANSI_950},   {1200, CP_ANSI_1200},
               {1250, CP_ANSI_1250}, {1251, CP_ANSI_1251}, {1252, CP_ANSI_1252},
               {1253, CP_ANSI_1253}, {1254, CP_ANSI_1254}, {1255, CP_ANSI_1255},
               {1256, CP_ANSI_1256}, {1257, CP_ANSI_1257}, {65001, CP_UNDEFINED},
               {0, CP_UNDEFINED},    {437, CP_UNDEFINED}};
    for (const auto& c : ids)
        EXPECT_EQ(kvCodePageIdFromWindows(c.windows), c.id) << c.windows;
}

TEST(StringTest, ConstructionStopsAtNulAndNullIsEmpty) {
    const char16_t buf[] = {u'a', u'b', 0, u'c'};
    EXPECT_EQ(KvString(buf).getLength(), 2);
    // The length is only an upper limit: the zero at index 2 ends the text before the 4 units are
    // used up.
    EXPECT_EQ(KvString(buf, 4).getLength(), 2);
    // The cast selects the overload, since a bare nullptr would fit several pointer types.
    EXPECT_TRUE(KvString(static_cast<const char16_t*>(nullptr)).isEmpty());
    EXPECT_TRUE(KvString(static_cast<const char*>(nullptr), CP_UTF8_46).isEmpty());
    EXPECT_TRUE(KvAnsiString(static_cast<const char*>(nullptr)).isEmpty());
    EXPECT_TRUE(KvString::kEmpty.isEmpty());
}

TEST(StringTest, SearchAndEdit) {
    KvString s(u"a.b.c.pts");
    EXPECT_EQ(s.find(u'.'), 1);
    EXPECT_EQ(s.reverseFind(u'.'), 5);
    EXPECT_EQ(s.find(KvString(u"c.")), 4);
    EXPECT_EQ(s.findLast(KvString(u".")), 5);
    EXPECT_EQ(s.find(u'z'), -1);
    EXPECT_EQ(s.left(3), KvString(u"a.b"));
    EXPECT_EQ(s.right(3), KvString(u"pts"));
    EXPECT_EQ(s.mid(2, 3), KvString(u"b.c"));
    // A start past the end gives an empty string, not an error.
    EXPECT_EQ(s.mid(99), KvString());
    // Returns the number of replacements, and edits the string in place, so the following lines
    // work on the new text.
    EXPECT_EQ(s.replace(u".", u"--"), 3);
    EXPECT_EQ(s, KvString(u"a--b--c--pts"));
    EXPECT_TRUE(s.removeFirst(u"--"));
    EXPECT_EQ(s, KvString(u"ab--c--pts"));
    // Two pairs of dashes are left after removeFirst took one, hence 4 characters.
    EXPECT_EQ(s.remove(u'-'), 4);
    EXPECT_EQ(KvString(u"MiXeD\u00E9").makeUpper(), KvString(u"MIXED\u00C9"));
    EXPECT_EQ(KvString(u"  x \t").trim(), KvString(u"x"));
    EXPECT_EQ(KvString(u"IfcWall").iCompare(u"IFCWALL"), 0);
    KvAnsiString a("IfcWallStandardCase");
    EXPECT_EQ(a.makeLower().str(), "ifcwallstandardcase");
    // The byte is no valid UTF-8 and has no case, so changing case must pass it through unaltered.
    KvAnsiString unset("\xFF");
    EXPECT_EQ(unset.makeUpper().str(), "\xFF");
}

TEST(StringTest, TypedFormatting) {
    // Arguments carry their own types, so a missing one prints nothing and length modifiers need
    // not match. Precision cuts text before width pads it: %6.2s turns abcd into ab and then adds
    // four spaces. A negative star width means left alignment, and 1.005 prints as 1.00 because
    // the nearest double lies slightly below it.
    const struct {
        const char* name;
        KvString got;
        const char16_t* want;
    } cases[] = {
        {"int", KvString::format(u"%d items", 42), u"42 items"},
        {"negative width", KvString::format(u"[%5d]", -7), u"[   -7]"},
        {"hex", KvString::format(u"%08X", 0xBEEFu), u"0000BEEF"},
        {"alt hex", KvString::format(u"%#x", 255), u"0xff"},
        {"wide text", KvString::format(u"file \"%ls\"", KvString(u"a.stl")), u"file \"a.stl\""},
        {"narrow text as %s", KvString::format(u"%s!", "hi"), u"hi!"},
        {"double", KvString::format(u"%.2f|%g", 1.005, 0.5), u"1.00|0.5"},
        {"percent", KvString::format(u"100%%"), u"100%"},
        {"missing argument prints nothing", KvString::format(u"a%sb"), u"ab"},
        {"text never interpreted", KvString::format(u"%s", "%s%n%d"), u"%s%n%d"},
        {"precision on text", KvString::format(u"%.3ls", KvString(u"abcdef")), u"abc"},
        {"left aligned", KvString::format(u"[%-4s]", "ab"), u"[ab  ]"},
        {"star width", KvString::format(u"[%*d]", 5, 42), u"[   42]"},
        {"star precision", KvString::format(u"%.*f", 2, 3.14159), u"3.14"},
        {"star width without its argument", KvString::format(u"[%*d]"), u"[]"},
        {"plus and space flags", KvString::format(u"%+d|% d", 5, 6), u"+5| 6"},
        {"character", KvString::format(u"%c%c", 79, 75u), u"OK"},
        {"length modifiers are read past", KvString::format(u"%lu %lld %hd %zu", 7u, 8LL, 9, 10ul),
         u"7 8 9 10"},
        {"sized lengths", KvString::format(u"%I64d %I32u %Id", -3LL, 4u, 5), u"-3 4 5"},
        {"octal", KvString::format(u"%o", 8), u"10"},
        {"exponent", KvString::format(u"%.1e|%E", 1500.0, 0.5), u"1.5e+03|5.000000E-01"},
        {"unknown conversion copied, its argument kept", KvString::format(u"%y%d", 5), u"%y5"},
        {"percent at the end", KvString::format(u"50%"), u"50"},
        {"width on text", KvString::format(u"[%5s]", "ab"), u"[   ab]"},
        {"zero flag on text pads with spaces", KvString::format(u"[%05s]", "ab"), u"[   ab]"},
        {"negative star width aligns text left", KvString::format(u"[%*s]", -4, "ab"), u"[ab  ]"},
        {"width and precision on text", KvString::format(u"[%6.2s]", "abcd"), u"[    ab]"},
        {"text longer than its width", KvString::format(u"[%2s]", "abcd"), u"[abcd]"},
        {"wide text as %S", KvString::format(u"%S", KvString(u"\u00e9t\u00e9")), u"\u00e9t\u00e9"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.got, KvString(c.want)) << c.got.toUtf8();
    }
}
} // namespace
