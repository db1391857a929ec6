// The line rules of point text files: one line of bytes to one parsed point record.
#pragma once

#include <BK_Root/KvArray.h>
#include <BK_Root/KvString.h>

#include <cstdint>
#include <string>
#include <vector>

namespace PointCloud2Orrery {

/// What a line held.
enum class KvLineKind : uint8_t {
    kBlank,    ///< empty, only blanks and tabs, or a comment (its first other byte '#'): gives
               ///< no point and, in .pts files, no count
    kPoint,    ///< a point
    kShort,    ///< .pts: one or two fields (x, and y for two, are written before the error)
    kRefused,  ///< no point: see KvRefusal
    kBadIndex, ///< .xyz: a negative column index
};

/// Why a line gave no point.
enum class KvRefusal : uint8_t {
    kNone,
    kFewFields,    ///< .xyz: fewer than three fields
    kColumnBeyond, ///< .xyz: a coordinate column beyond the line
    kNotANumber,   ///< a coordinate field that is not a number (blanks around it allowed)
    kOutOfRange,   ///< a coordinate that is not finite or lies outside the float range
    kNotACount,    ///< .pts: where a point count was due, a line that holds none
};

/// The reason in words ("a coordinate is not a number", ...).
const char16_t* kvRefusalText(KvRefusal why);

/// What a point line held that was not kept as written (bits of KvParsedLine::notes).
enum KvLineNote : uint8_t {
    kColorClamped = 1,       ///< a colour value outside 0-255: clamped
    kColorRounded = 2,       ///< a colour value that is no whole number: rounded
    kColorNotNumber = 4,     ///< a colour value that is no number: the default colour used
    kFewColorFields = 8,     ///< fields after the coordinates, too few for a colour: default colour
    kExtraFields = 16,       ///< fields after the colour (or between .xyz coordinates and colour)
    kColorColumnBeyond = 32, ///< .xyz: a colour column beyond the line: its component 0
    kIntensityNotNumber = 64 ///< .pts: an intensity that is no finite number as a whole: read
                             ///< as the number it starts with (0 when none)
};
constexpr int kLineNoteKinds = 7;

/// One parsed line. Points carry their colour with 255 in bits 24-31.
struct KvParsedLine {
    double x = 0.0, y = 0.0, z = 0.0;
    /// .pts: the number on a line that holds one whole number (a block's point count).
    uint64_t count = 0;
    float intensity = 0.0f;
    uint32_t color = 0;
    KvLineKind kind = KvLineKind::kBlank;
    KvRefusal refusal = KvRefusal::kNone;
    /// Number of fields, capped at 255.
    uint8_t fields = 0;
    /// The line holds a single whole number (see count).
    bool isCount = false;
    /// The read of this line met the end of the file (or a read error).
    bool atEnd = false;
    /// A point's KvLineNote bits.
    uint8_t notes = 0;
};

/// The rules of one file: `.pts` (fields separated by runs of blanks and tabs) or `.xyz` (the
/// Separator property, columns chosen by the index properties).
struct KvPointLineRules {
    bool xyz = false;
    /// UTF-8; empty means runs of blanks and tabs.
    std::string separator;
    bool remapXyz = false;
    int32_t xyzIndex[3] = {0, 1, 2};
    bool remapRgb = false;
    int32_t rgbIndex[3] = {0, 0, 0};
    /// Red bits 0-7, green 8-15, blue 16-23.
    uint32_t defaultColor = 0xBFBFBF;

    static KvPointLineRules forPts(uint32_t defaultColor);
    static KvPointLineRules forXyz(const KvString& separator, const KvArray<int32_t>& xyzIndexes,
                                   const KvArray<int32_t>& rgbIndexes, uint32_t defaultColor);
};

/// Parses lines by one set of rules. Keeps its field list between lines, so parsing allocates
/// only when a line has more fields than any line before it.
class KvPointLineParser {
public:
    explicit KvPointLineParser(const KvPointLineRules& rules);
    /// Parses the bytes [begin, end) of one line (without its line end) into `out`; out.atEnd
    /// is left as it was.
    void parse(const char* begin, const char* end, KvParsedLine& out);
    /// The usual line in one pass, read from `begin` up to its LF or `end`, whichever comes
    /// first (the bytes must hold no CR): where the line ends (its LF or `end`), with `out` as
    /// parse gives it. nullptr, with `out` untouched, for a line that parse must read.
    const char* parseToLf(const char* begin, const char* end, KvParsedLine& out);
    const KvPointLineRules& rules() const { return m_rules; }

    /// Coordinate text to double: a decimal comma becomes a point, then the platform's
    /// text-to-double rules (leading blanks and tabs, an optional '+'). kNone with the value;
    /// otherwise why the field is no coordinate (no number, something other than blanks after
    /// it, not finite or beyond the float range) and `value` 0. A value too small for a double
    /// reads 0.
    KvRefusal coordinate(const char* begin, const char* end, double& value);
    /// Intensity: a decimal number from the field's start, leading white space skipped; 0 when
    /// none. No comma rule. A field that is not wholly a finite number (white space around it
    /// allowed; an empty field holds nothing to keep) adds kIntensityNotNumber to `notes`.
    static float intensity(const char* begin, const char* end, uint8_t& notes);
    /// Colour component: the field as a number (white space around it allowed) clamped to
    /// 0-255 and rounded, with kColorClamped or kColorRounded in `notes` when that changed it;
    /// a field that is no finite number gives 0 and kColorNotNumber.
    static uint32_t colorByte(const char* begin, const char* end, uint8_t& notes);

private:
    struct Field {
        const char* begin;
        const char* end;
    };
    void split(const char* begin, const char* end);
    template <bool kToLf>
    const char* plainLine(const char* begin, const char* end, KvParsedLine& out) const;
    void parsePts(KvParsedLine& out);
    void parseXyz(KvParsedLine& out);

    KvPointLineRules m_rules;
    /// Lines of the usual form may take the one-pass path (fields split at runs of blanks and
    /// tabs, no column remapped).
    bool m_plainRules = false;
    std::vector<Field> m_fields;
    std::string m_scratch;
};

/// True for a blank or a tab.
inline bool kvIsBlank(char c) {
    return c == ' ' || c == '\t';
}

} // namespace PointCloud2Orrery
