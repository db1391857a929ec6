// Line rules of .pts and .xyz files over std::from_chars, without allocation per line.
#include "KvPointLineParser.h"

#include <BK_Root/KvNumberText.h>
#include <BK_Root/KvPlainDecimal.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <string_view>

namespace PointCloud2Orrery {

namespace {

bool isLineSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// The platform's text-to-double rules on a byte range: blanks and tabs, an optional '+', then
// std::from_chars; only blanks and tabs may follow the number.
KvRefusal toDouble(const char* p, const char* end, double& value) {
    value = 0.0;
    while (p < end && kvIsBlank(*p))
        ++p;
    if (p < end && *p == '+')
        ++p;
    double v = 0.0;
    // Too small reads as 0; too large is refused.
    const auto r = kvNumberFromChars(p, end, v);
    if (r.ec == std::errc::invalid_argument || r.ptr == p)
        return KvRefusal::kNotANumber;
    for (const char* q = r.ptr; q < end; ++q)
        if (!kvIsBlank(*q))
            return KvRefusal::kNotANumber;
    if (r.ec == std::errc::result_out_of_range)
        return KvRefusal::kOutOfRange;
    if (!std::isfinite(v) || std::fabs(v) > double(std::numeric_limits<float>::max()))
        return KvRefusal::kOutOfRange;
    value = v;
    return KvRefusal::kNone;
}

} // namespace

KvPointLineRules KvPointLineRules::forPts(uint32_t defaultColor) {
    KvPointLineRules r;
    r.defaultColor = defaultColor & 0xFFFFFF;
    return r;
}

KvPointLineRules KvPointLineRules::forXyz(const KvString& separator,
                                          const KvArray<int32_t>& xyzIndexes,
                                          const KvArray<int32_t>& rgbIndexes,
                                          uint32_t defaultColor) {
    KvPointLineRules r;
    r.xyz = true;
    r.separator = separator.toUtf8();
    if (xyzIndexes.size() == 3) {
        r.remapXyz = true;
        for (int32_t i = 0; i < 3; ++i)
            r.xyzIndex[i] = xyzIndexes[i];
    }
    if (rgbIndexes.size() == 3) {
        r.remapRgb = true;
        for (int32_t i = 0; i < 3; ++i)
            r.rgbIndex[i] = rgbIndexes[i];
    }
    r.defaultColor = defaultColor & 0xFFFFFF;
    return r;
}

KvPointLineParser::KvPointLineParser(const KvPointLineRules& rules)
    : m_rules(rules)
    , m_plainRules(rules.separator.empty() && !rules.remapXyz && !rules.remapRgb) {
    m_fields.reserve(16);
}

const char16_t* kvRefusalText(KvRefusal why) {
    switch (why) {
    case KvRefusal::kFewFields:
        return u"it has fewer than three fields";
    case KvRefusal::kColumnBeyond:
        return u"a coordinate column lies beyond the line";
    case KvRefusal::kNotANumber:
        return u"a coordinate is not a number";
    case KvRefusal::kOutOfRange:
        return u"a coordinate is not finite or lies outside the float range";
    case KvRefusal::kNotACount:
        return u"it holds no point count";
    default:
        return u"it is not a point";
    }
}

KvRefusal KvPointLineParser::coordinate(const char* begin, const char* end, double& value) {
    {
        // What toDouble does first, on the bytes as they are: a decimal comma reads as a
        // point only when it is the number's one comma.
        const char* p = begin;
        while (p < end && kvIsBlank(*p))
            ++p;
        if (p < end && *p == '+')
            ++p;
        double v;
        if (const char* q = kvPlainDecimal(p, end, true, v)) {
            while (q < end && kvIsBlank(*q))
                ++q;
            if (q == end) {
                value = v;
                return KvRefusal::kNone;
            }
        }
    }
    const char* comma = static_cast<const char*>(std::memchr(begin, ',', size_t(end - begin)));
    if (!comma)
        return toDouble(begin, end, value);
    m_scratch.assign(begin, end);
    std::replace(m_scratch.begin(), m_scratch.end(), ',', '.');
    return toDouble(m_scratch.data(), m_scratch.data() + m_scratch.size(), value);
}

float KvPointLineParser::intensity(const char* p, const char* end, uint8_t& notes) {
    while (p < end && isLineSpace(*p))
        ++p;
    if (p == end)
        return 0.0f;
    if (*p == '+' && p + 1 < end && p[1] != '-')
        ++p;
    // Only white space may follow the number it starts with, else the value was not kept as
    // written.
    auto restIsSpace = [end](const char* q) {
        while (q < end && isLineSpace(*q))
            ++q;
        return q == end;
    };
    double value = 0.0;
    if (const char* q = kvPlainDecimal(p, end, false, value); q && (q == end || isLineSpace(*q))) {
        if (!restIsSpace(q) || !std::isfinite(float(value)))
            notes |= kIntensityNotNumber;
        return float(value);
    }
    const auto r = std::from_chars(p, end, value);
    if (r.ec != std::errc()) {
        notes |= kIntensityNotNumber;
        return 0.0f;
    }
    if (!restIsSpace(r.ptr) || !std::isfinite(float(value)))
        notes |= kIntensityNotNumber;
    return float(value);
}

uint32_t KvPointLineParser::colorByte(const char* p, const char* end, uint8_t& notes) {
    while (p < end && isLineSpace(*p))
        ++p;
    while (end > p && isLineSpace(end[-1]))
        --end;
    // The usual field: up to three digits.
    if (end > p && end - p <= 3) {
        uint32_t value = 0;
        const char* q = p;
        for (; q < end && *q >= '0' && *q <= '9'; ++q)
            value = value * 10u + uint32_t(*q - '0');
        if (q == end) {
            if (value <= 255)
                return value;
            notes |= kColorClamped;
            return 255;
        }
    }
    const char* from = p < end && *p == '+' ? p + 1 : p;
    double value = 0.0;
    const auto r = kvNumberFromChars(from, end, value);
    if (from == end || r.ptr != end ||
        (r.ec != std::errc() && r.ec != std::errc::result_out_of_range) ||
        (r.ec == std::errc() && !std::isfinite(value))) {
        notes |= kColorNotNumber;
        return 0;
    }
    // (Out of range: a magnitude beyond a double's, clamped by its sign.)
    if (r.ec == std::errc::result_out_of_range || value < 0.0 || value > 255.0) {
        notes |= kColorClamped;
        return *from == '-' ? 0u : 255u;
    }
    const double rounded = std::round(value);
    if (rounded != value)
        notes |= kColorRounded;
    return uint32_t(rounded);
}

void KvPointLineParser::split(const char* p, const char* end) {
    m_fields.clear();
    const std::string& sep = m_rules.separator;
    if (sep.empty()) {
        // Runs of blanks and tabs separate; leading ones are skipped, trailing ones leave an
        // empty last field.
        while (p < end && kvIsBlank(*p))
            ++p;
        for (;;) {
            const char* start = p;
            while (p < end && !kvIsBlank(*p))
                ++p;
            m_fields.push_back({start, p});
            if (p == end)
                return;
            while (p < end && kvIsBlank(*p))
                ++p;
            if (p == end) {
                m_fields.push_back({p, p});
                return;
            }
        }
    }
    if (sep.size() == 1) {
        // Fields are short: a plain loop beats a call of memchr for each.
        const char c = sep[0];
        const char* start = p;
        for (; p < end; ++p)
            if (*p == c) {
                m_fields.push_back({start, p});
                start = p + 1;
            }
        m_fields.push_back({start, end});
        return;
    }
    // A separator of several characters is skipped whole.
    const std::string_view text(p, size_t(end - p));
    size_t from = 0;
    for (;;) {
        const size_t hit = text.find(sep, from);
        if (hit == std::string_view::npos) {
            m_fields.push_back({p + from, end});
            return;
        }
        m_fields.push_back({p + from, p + hit});
        from = hit + sep.size();
    }
}

// The usual point line in one pass, with the record the general rules give it: three plain
// decimals (see kvPlainDecimal; a decimal comma allowed), then for .pts a plain decimal
// intensity and for both up to three colour fields of digits only, separated by runs of blanks
// and tabs with none before the first field or after the last; at most 7 fields (.pts) or 6
// (.xyz). Returns where the line ends, or nullptr, with `out` untouched, for any other line.
// kToLf: the line ends at its first LF or at `end`, whichever comes first (the bytes hold no
// CR); otherwise at `end`. Flattened: the numbers read inline, where a call each cost a fifth
// of the line's time.
template <bool kToLf>
[[gnu::flatten]] const char* KvPointLineParser::plainLine(const char* p, const char* end,
                                                          KvParsedLine& out) const {
    auto atLineEnd = [&] { return p == end || (kToLf && *p == '\n'); };
    // Passes a run of blanks that separates two fields; false at the end of the line or when
    // the run reaches it.
    auto separator = [&] {
        if (atLineEnd() || !kvIsBlank(*p))
            return false;
        do
            ++p;
        while (p < end && kvIsBlank(*p));
        return !atLineEnd();
    };
    // (A number stops at the LF, which is no digit, sign, point or exponent.)
    double xyz[3];
    for (int k = 0; k < 3; ++k) {
        if (k > 0 && !separator())
            return nullptr;
        p = kvPlainDecimal(p, end, true, xyz[k]);
        if (!p)
            return nullptr;
    }
    size_t fields = 3;
    float intensity = 0.0f;
    uint32_t bytes[3] = {0, 0, 0};
    size_t colors = 0;
    if (!atLineEnd()) {
        if (!separator())
            return nullptr;
        if (!m_rules.xyz) {
            double v;
            p = kvPlainDecimal(p, end, false, v);
            // (Beyond a float: the general rules note it.)
            if (!p || !std::isfinite(float(v)))
                return nullptr;
            intensity = float(v);
            ++fields;
        }
        // (.xyz: the run before the first colour field has been passed.)
        for (; !atLineEnd(); ++colors, ++fields) {
            if (colors == 3 || ((colors > 0 || !m_rules.xyz) && !separator()))
                return nullptr;
            // (The field begins with a byte other than a blank: a field without digits fails
            // the test after the loop.)
            // The digits eight at a time (no branch on their count); the low 8 bits of the
            // number modulo 2^64 are those of the number.
            uint64_t value = 0;
            const char* const digits = p;
            p = kvDigitRun(p, end, value);
            if ((!atLineEnd() && !kvIsBlank(*p)) || p - digits > 3 || value > 255)
                return nullptr;
            bytes[colors] = uint32_t(value);
        }
    }
    // Part of a colour is a line the general rules note.
    if (colors != 0 && colors != 3)
        return nullptr;
    const bool atEnd = out.atEnd;
    out = KvParsedLine();
    out.atEnd = atEnd;
    out.fields = uint8_t(fields);
    out.x = xyz[0], out.y = xyz[1], out.z = xyz[2];
    out.intensity = intensity;
    out.color = colors == 3 ? bytes[0] | bytes[1] << 8 | bytes[2] << 16 : m_rules.defaultColor;
    out.color |= 0xFF000000u;
    out.kind = KvLineKind::kPoint;
    return p;
}

const char* KvPointLineParser::parseToLf(const char* begin, const char* end, KvParsedLine& out) {
    return m_plainRules ? plainLine<true>(begin, end, out) : nullptr;
}

void KvPointLineParser::parse(const char* begin, const char* end, KvParsedLine& out) {
    if (m_plainRules && plainLine<false>(begin, end, out))
        return;
    const bool atEnd = out.atEnd;
    out = KvParsedLine();
    out.atEnd = atEnd;
    const char* p = begin;
    while (p < end && kvIsBlank(*p))
        ++p;
    // A comment line is passed over as a blank one is.
    if (p == end || *p == '#') {
        out.kind = KvLineKind::kBlank;
        out.color = m_rules.defaultColor | 0xFF000000u;
        return;
    }
    split(begin, end);
    out.fields = uint8_t(std::min<size_t>(m_fields.size(), 255));
    if (m_rules.xyz)
        parseXyz(out);
    else
        parsePts(out);
}

void KvPointLineParser::parsePts(KvParsedLine& out) {
    const size_t n = m_fields.size();
    const Field* f = m_fields.data();
    if (n == 1 || (n == 2 && f[1].begin == f[1].end)) {
        // A block's count line: one whole number (trailing blanks allowed).
        const char* q = f[0].begin;
        uint64_t count = 0;
        bool digits = q < f[0].end;
        for (; q < f[0].end; ++q) {
            if (*q < '0' || *q > '9') {
                digits = false;
                break;
            }
            const uint64_t d = uint64_t(*q - '0');
            count = count > (UINT64_MAX - d) / 10 ? UINT64_MAX : count * 10 + d;
        }
        out.isCount = digits;
        out.count = digits ? count : 0;
    }
    double xyz[3] = {0.0, 0.0, 0.0};
    KvRefusal why = KvRefusal::kNone;
    for (size_t k = 0; k < std::min<size_t>(n, 3); ++k)
        if (const KvRefusal r = coordinate(f[k].begin, f[k].end, xyz[k]); why == KvRefusal::kNone)
            why = r;
    out.x = xyz[0];
    out.y = xyz[1];
    if (n < 3) {
        out.kind = KvLineKind::kShort;
        return;
    }
    if (why != KvRefusal::kNone) {
        out.x = out.y = 0.0;
        out.kind = KvLineKind::kRefused;
        out.refusal = why;
        return;
    }
    out.z = xyz[2];
    out.kind = KvLineKind::kPoint;
    if (n >= 4)
        out.intensity = intensity(f[3].begin, f[3].end, out.notes);
    out.color = m_rules.defaultColor | 0xFF000000u;
    if (n == 5 || n == 6)
        out.notes |= kFewColorFields;
    if (n > 7)
        out.notes |= kExtraFields;
    if (n >= 7) {
        uint8_t notes = 0;
        const uint32_t color = colorByte(f[4].begin, f[4].end, notes) |
                               colorByte(f[5].begin, f[5].end, notes) << 8 |
                               colorByte(f[6].begin, f[6].end, notes) << 16;
        if (!(notes & kColorNotNumber))
            out.color = color | 0xFF000000u;
        out.notes |= notes;
    }
}

void KvPointLineParser::parseXyz(KvParsedLine& out) {
    const size_t n = m_fields.size();
    const Field* f = m_fields.data();
    if (n < 3) {
        out.kind = KvLineKind::kRefused;
        out.refusal = KvRefusal::kFewFields;
        return;
    }
    size_t ix = 0, iy = 1, iz = 2;
    if (m_rules.remapXyz) {
        const int32_t* idx = m_rules.xyzIndex;
        if (idx[0] < 0 || idx[1] < 0 || idx[2] < 0) {
            out.kind = KvLineKind::kBadIndex;
            return;
        }
        // A column beyond the line refuses it rather than keep a coordinate of another point.
        if (size_t(idx[0]) >= n || size_t(idx[1]) >= n || size_t(idx[2]) >= n) {
            out.kind = KvLineKind::kRefused;
            out.refusal = KvRefusal::kColumnBeyond;
            return;
        }
        ix = size_t(idx[0]), iy = size_t(idx[1]), iz = size_t(idx[2]);
    }
    uint32_t color = m_rules.defaultColor;
    uint8_t notes = 0;
    if (n >= 6) {
        if (m_rules.remapRgb) {
            const int32_t* idx = m_rules.rgbIndex;
            if (idx[0] < 0 || idx[1] < 0 || idx[2] < 0) {
                out.kind = KvLineKind::kBadIndex;
                return;
            }
            color = 0;
            for (int k = 0; k < 3; ++k)
                if (size_t(idx[k]) < n)
                    color |= colorByte(f[idx[k]].begin, f[idx[k]].end, notes) << (8 * k);
                else
                    notes |= kColorColumnBeyond;
        } else {
            color = colorByte(f[n - 3].begin, f[n - 3].end, notes) |
                    colorByte(f[n - 2].begin, f[n - 2].end, notes) << 8 |
                    colorByte(f[n - 1].begin, f[n - 1].end, notes) << 16;
        }
        if (notes & kColorNotNumber)
            color = m_rules.defaultColor;
    }
    // What the coordinates leave for a colour: an empty last field (the line ends in a
    // separator) holds none.
    const size_t filled = f[n - 1].begin == f[n - 1].end ? n - 1 : n;
    if (n < 6 && (m_rules.remapRgb || (filled > 3 && !m_rules.remapXyz)))
        notes |= kFewColorFields;
    // Columns are the user's choice where either index list is given; otherwise a field
    // between the coordinates and the colour is read by no rule.
    if (filled > 6 && !m_rules.remapXyz && !m_rules.remapRgb)
        notes |= kExtraFields;
    double xyz[3];
    for (int k = 0; k < 3; ++k) {
        const Field& field = f[k == 0 ? ix : k == 1 ? iy : iz];
        if (const KvRefusal why = coordinate(field.begin, field.end, xyz[k]);
            why != KvRefusal::kNone) {
            out.kind = KvLineKind::kRefused;
            out.refusal = why;
            return;
        }
    }
    out.x = xyz[0], out.y = xyz[1], out.z = xyz[2];
    out.color = color | 0xFF000000u;
    out.kind = KvLineKind::kPoint;
    out.notes = notes;
}

} // namespace PointCloud2Orrery
