// KvSpfScan: header, record scan and problems of the physical-file reader.
#include "KvSpfScan.h"

#include "KvSpfWorkers.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <utility>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace KvDAI {

namespace {

constexpr int kMaxDepth = KvSpfReadFiler::kMaxDepth;

// Bytes the body scan stops at outside sixteen-byte blocks. A record start inside a body is
// found at its "=" (after "#", digits and blanks), so references are passed without a stop.
struct SpecialTable {
    bool t[256] = {};
    SpecialTable() {
        for (unsigned char c : {'\'', '"', '/', '(', ')', ';', '='})
            t[c] = true;
    }
};
const SpecialTable kSpecial;

#if defined(__SSE2__)
inline uint32_t byteBits(__m128i v, char c) {
    return uint32_t(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_set1_epi8(c))));
}

// Bit i set when an odd number of the bits 0..i of x are set: the bytes of a block from a
// string's opening quote up to (not with) its closing one. A doubled quote closes and opens
// again, so it keeps the bytes after it in the string.
inline uint32_t prefixParity(uint32_t x) {
    x ^= x << 1;
    x ^= x << 2;
    x ^= x << 4;
    x ^= x << 8;
    x ^= x << 16;
    return x;
}
#endif

inline bool isScanBlank(char c) {
    return c == ' ' || c == '\n' || c == '\r' || c == '\t';
}

bool equalsNoCase(std::string_view a, const char* b) {
    const size_t n = std::strlen(b);
    if (a.size() != n)
        return false;
    for (size_t i = 0; i < n; ++i) {
        char c = a[i];
        if (c >= 'a' && c <= 'z')
            c = char(c - 'a' + 'A');
        if (c != b[i])
            return false;
    }
    return true;
}

// The strings of a FILE_SCHEMA parameter list (raw, escapes not decoded).
std::vector<std::string> schemaNames(std::string_view params) {
    std::vector<std::string> names;
    size_t i = 0;
    while (i < params.size()) {
        if (params[i] == '\'') {
            std::string s;
            ++i;
            while (i < params.size()) {
                if (params[i] == '\'') {
                    if (i + 1 < params.size() && params[i + 1] == '\'') {
                        s += '\'';
                        i += 2;
                        continue;
                    }
                    break;
                }
                s += params[i++];
            }
            names.push_back(s);
        }
        ++i;
    }
    return names;
}

// An error for a FILE_SCHEMA that names no IFC4X2, or nothing.
std::string schemaError(std::string_view params) {
    const std::vector<std::string> names = schemaNames(params);
    for (const std::string& n : names)
        if (equalsNoCase(n, "IFC4X2"))
            return {};
    std::string list;
    for (const std::string& n : names)
        list += (list.empty() ? "" : ", ") + n;
    return "file schema " + (list.empty() ? std::string("(none)") : list) + " is not IFC4X2";
}

// The line feeds in [p, end).
int64_t countLineFeeds(const char* p, const char* end) {
    int64_t n = 0;
#if defined(__SSE2__)
    // Four lanes of sixteen bytes a step, each byte lane counting at most 255 steps.
    const __m128i feed = _mm_set1_epi8('\n');
    const __m128i zero = _mm_setzero_si128();
    auto feeds = [&](const char* at) {
        return _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(at)), feed);
    };
    while (end - p >= 64) {
        const int64_t steps = std::min<int64_t>((end - p) / 64, 255);
        __m128i a = zero, b = zero, c = zero, d = zero;
        for (int64_t i = 0; i < steps; ++i, p += 64) {
            a = _mm_sub_epi8(a, feeds(p));
            b = _mm_sub_epi8(b, feeds(p + 16));
            c = _mm_sub_epi8(c, feeds(p + 32));
            d = _mm_sub_epi8(d, feeds(p + 48));
        }
        const __m128i sums =
            _mm_add_epi64(_mm_add_epi64(_mm_sad_epu8(a, zero), _mm_sad_epu8(b, zero)),
                          _mm_add_epi64(_mm_sad_epu8(c, zero), _mm_sad_epu8(d, zero)));
        n += _mm_cvtsi128_si64(sums) + _mm_cvtsi128_si64(_mm_unpackhi_epi64(sums, sums));
    }
    for (; end - p >= 16; p += 16)
        for (uint32_t bits = uint32_t(_mm_movemask_epi8(feeds(p))); bits; bits &= bits - 1)
            ++n;
#endif
    for (; p < end; ++p)
        n += *p == '\n';
    return n;
}

} // namespace

int64_t KvSpfRecords::start(size_t index) const {
    const KvSpfRecord& r = list[index];
    if (r.startBack != KvSpfRecord::kFarStart)
        return r.nameBegin - r.startBack;
    const auto it =
        std::lower_bound(farStarts.begin(), farStarts.end(), index,
                         [](const std::pair<size_t, int64_t>& f, size_t i) { return f.first < i; });
    return it->second;
}

void KvSpfRecords::append(const KvSpfRecords& other) {
    const size_t base = list.size();
    list.insert(list.end(), other.list.begin(), other.list.end());
    for (const auto& [index, start] : other.farStarts)
        farStarts.emplace_back(base + index, start);
}

void KvSpfScan::problem(bool error, int64_t offset, int32_t attribute, const std::string& message,
                        bool lost) {
    KvSpfPending p;
    p.offset = offset;
    p.problem.error = error;
    p.problem.lost = lost;
    p.problem.record = m_record;
    p.problem.attribute = attribute;
    p.problem.message = message;
    m_problems.push_back(std::move(p));
    if (error) {
        ++m_errors;
        if (m_stop)
            m_stopped = true;
    } else {
        ++m_warnings;
    }
}

bool KvSpfScan::countUnder(int64_t offset) {
    for (size_t i = m_problems.size(); i-- > 0;) {
        KvSpfPending& p = m_problems[i];
        if (p.problem.record != m_record)
            break;
        if (p.offset != offset || p.problem.error)
            continue;
        if (p.followOn++ == 0)
            p.baseLength = p.problem.message.size();
        p.problem.message.resize(p.baseLength);
        p.problem.message +=
            " (" + std::to_string(p.followOn) +
            (p.followOn == 1 ? " bound warning follows" : " bound warnings follow") + " from it)";
        return true;
    }
    return false;
}

void KvSpfScan::take(KvSpfScan& later) {
    if (m_problems.empty())
        m_problems = std::move(later.m_problems);
    else
        m_problems.insert(m_problems.end(), std::make_move_iterator(later.m_problems.begin()),
                          std::make_move_iterator(later.m_problems.end()));
    later.m_problems.clear();
    m_errors += later.m_errors;
    m_warnings += later.m_warnings;
    later.m_errors = later.m_warnings = 0;
    m_stopped = m_stopped || later.m_stopped;
    m_endOfFile = std::max(m_endOfFile, later.m_endOfFile);
}

void KvSpfScan::dropPages(int64_t begin, int64_t end) const {
    if (!m_dropPages)
        return;
    static const uintptr_t page = uintptr_t(::sysconf(_SC_PAGESIZE));
    const uintptr_t base = uintptr_t(m_file.data());
    const uintptr_t first =
        (base + uintptr_t(std::max<int64_t>(begin, 0)) + page - 1) & ~(page - 1);
    const uintptr_t last = (base + uintptr_t(std::min<int64_t>(end, m_n))) & ~(page - 1);
    if (last > first)
        ::madvise(reinterpret_cast<void*>(first), last - first, MADV_DONTNEED);
}

void KvSpfScan::report(KvSpfReadResult& result) {
    // The problems by offset: a walk over the file up to the last gives each its line (one more
    // than the line feeds before it) and column (from the last line feed before it). A long walk
    // goes in stretches on the threads, each from the start of its stretch, then each problem's
    // count is put after the line feeds of the stretches before its own.
    std::vector<std::pair<int64_t, size_t>> byOffset;
    byOffset.reserve(m_problems.size());
    for (size_t i = 0; i < m_problems.size(); ++i)
        byOffset.push_back({std::clamp<int64_t>(m_problems[i].offset, 0, m_n), i});
    std::sort(byOffset.begin(), byOffset.end());
    const char* data = m_file.data();
    const int64_t last = byOffset.empty() ? 0 : byOffset.back().first;
    constexpr int64_t kStretchBytes = int64_t(64) << 10;
    const unsigned threads = last >= 2 * kStretchBytes ? kvSpfThreads() : 1;
    const size_t stretches =
        threads > 1 ? size_t(std::min<int64_t>(last / kStretchBytes, 4 * int64_t(threads))) : 1;
    struct Stretch {
        int64_t begin = 0;
        size_t first = 0;      // of byOffset
        int64_t feeds = 0;     // in [begin, the next stretch's begin)
        int64_t lastFeed = -1; // the last of them
    };
    std::vector<Stretch> stretch(stretches + 1);
    for (size_t k = 0; k <= stretches; ++k) {
        stretch[k].begin =
            k == stretches ? last : int64_t(double(last) * double(k) / double(stretches));
        stretch[k].first =
            size_t(std::lower_bound(byOffset.begin(), byOffset.end(),
                                    std::pair<int64_t, size_t>{stretch[k].begin, 0}) -
                   byOffset.begin());
    }
    stretch[stretches].first = byOffset.size();
    kvSpfRunParts(stretches, threads, false, [&](size_t k) {
        Stretch& here = stretch[k];
        int64_t at = here.begin, feeds = 0, lastFeed = -1;
        // The line feeds in [from, to), the pages behind given back a stretch at a time.
        int64_t dropFrom = at;
        auto feedsIn = [&](int64_t from, int64_t to) {
            int64_t n = 0;
            while (from < to) {
                const int64_t step = std::min(to, dropFrom + kDropBytes);
                n += countLineFeeds(data + from, data + step);
                from = step;
                if (from - dropFrom >= kDropBytes) {
                    dropPages(dropFrom, from);
                    dropFrom = from;
                }
            }
            return n;
        };
        for (size_t j = here.first; j < stretch[k + 1].first; ++j) {
            const auto& [offset, i] = byOffset[j];
            const int64_t more = feedsIn(at, offset);
            if (more) {
                feeds += more;
                lastFeed = offset - 1;
                while (data[lastFeed] != '\n')
                    --lastFeed;
            }
            at = offset;
            m_problems[i].problem.line = feeds;
            m_problems[i].problem.column = lastFeed;
        }
        const int64_t end = stretch[k + 1].begin;
        const int64_t more = feedsIn(at, end);
        here.feeds = feeds + more;
        here.lastFeed = lastFeed;
        if (more) {
            here.lastFeed = end - 1;
            while (data[here.lastFeed] != '\n')
                --here.lastFeed;
        }
        dropPages(dropFrom, end);
    });
    int64_t feedsBefore = 0, lastFeedBefore = -1;
    for (size_t k = 0; k < stretches; ++k) {
        for (size_t j = stretch[k].first; j < stretch[k + 1].first; ++j) {
            const auto& [offset, i] = byOffset[j];
            KvSpfProblem& problem = m_problems[i].problem;
            const int64_t lastFeed = problem.column >= 0 ? problem.column : lastFeedBefore;
            problem.line = feedsBefore + problem.line + 1;
            problem.column = offset - lastFeed;
        }
        feedsBefore += stretch[k].feeds;
        if (stretch[k].lastFeed >= 0)
            lastFeedBefore = stretch[k].lastFeed;
    }
    // In file order: by offset, problems at one offset in the order they were found.
    for (const auto& [offset, i] : byOffset)
        result.problems.push_back(std::move(m_problems[i].problem));
    result.errors += m_errors;
    result.warnings += m_warnings;
    m_problems.clear();
    m_errors = m_warnings = 0;
}

bool KvSpfScan::passBlanks() {
    for (;;) {
        while (m_p < m_n && isScanBlank(at(m_p)))
            ++m_p;
        if (m_p + 1 < m_n && at(m_p) == '/' && at(m_p + 1) == '*') {
            const size_t close = m_file.find("*/", size_t(m_p + 2));
            if (close == std::string_view::npos) {
                error(m_p, "comment without its end");
                m_p = m_n;
                return false;
            }
            m_p = int64_t(close) + 2;
            continue;
        }
        return true;
    }
}

bool KvSpfScan::keyword(const char* word) {
    const size_t len = std::strlen(word);
    if (m_file.compare(size_t(m_p), len, word) != 0)
        return false;
    if (m_p + int64_t(len) < m_n && spfIsNameChar(at(m_p + int64_t(len))) && word[len - 1] != '-')
        return false;
    m_p += int64_t(len);
    return true;
}

bool KvSpfScan::semicolon() {
    blanks();
    if (m_p < m_n && at(m_p) == ';') {
        ++m_p;
        return true;
    }
    return false;
}

std::string KvSpfScan::found() const {
    if (m_p >= m_n)
        return "the end of the file";
    const unsigned char c = static_cast<unsigned char>(at(m_p));
    if (c >= 0x20 && c < 0x7F)
        return std::string("\"") + char(c) + "\"";
    char buf[16];
    std::snprintf(buf, sizeof buf, "byte 0x%02X", c);
    return buf;
}

bool KvSpfScan::recordStartAt(int64_t i) const {
    if (at(i) != '#')
        return false;
    int64_t q = i + 1;
    if (q >= m_n || !spfIsDigit(at(q)))
        return false;
    while (q < m_n && spfIsDigit(at(q)))
        ++q;
    while (q < m_n && isScanBlank(at(q)))
        ++q;
    return q < m_n && at(q) == '=';
}

int64_t KvSpfScan::quoted(int64_t q) {
    const char* data = m_file.data();
    const char c = data[q];
    int64_t p = q + 1;
    for (;;) {
        const void* e = std::memchr(data + p, c, size_t(m_n - p));
        if (!e) {
            error(q, c == '\'' ? "string without its closing quote"
                               : "binary without its closing quote");
            m_p = m_n;
            return -1;
        }
        p = int64_t(static_cast<const char*>(e) - data) + 1;
        if (c == '\'' && p < m_n && data[p] == '\'') {
            ++p;
            continue;
        }
        return p;
    }
}

int64_t KvSpfScan::comment(int64_t q) {
    const size_t end = m_file.find("*/", size_t(q + 2));
    if (end == std::string_view::npos) {
        error(q, "comment without its end");
        m_p = m_n;
        return -1;
    }
    return int64_t(end) + 2;
}

// The "#" of a record start ("#", digits, blanks) just before the "=" at q, not before `from`;
// -1 when none stands there.
int64_t KvSpfScan::recordBefore(int64_t from, int64_t q) const {
    const char* data = m_file.data();
    int64_t r = q;
    while (r > from && isScanBlank(data[r - 1]))
        --r;
    const int64_t digitsEnd = r;
    while (r > from && spfIsDigit(data[r - 1]))
        --r;
    if (r == digitsEnd || r <= from || data[r - 1] != '#')
        return -1;
    return r - 1;
}

KvSpfScan::Body KvSpfScan::closed(int64_t q, bool deep, int64_t& close, const char* what) {
    close = q;
    m_p = q + 1;
    if (semicolon())
        return deep ? Body::Broken : Body::Ok;
    error(m_p, std::string("expected \";\" after the ") + what + ", found " + found());
    return resync();
}

// An event of body() at q outside strings and comments: true when body() ends with `result`.
[[gnu::always_inline]] inline bool KvSpfScan::structural(int64_t open, int64_t q, int& depth,
                                                         bool& deep, int64_t& close,
                                                         const char* what, Body& result) {
    switch (m_file[size_t(q)]) {
    case '(':
        if (++depth > kMaxDepth && !deep) {
            deep = true;
            error(q, "nesting deeper than " + std::to_string(kMaxDepth));
        }
        break;
    case ')':
        if (--depth == 0) {
            if (!deep && q + 1 < m_n && m_file[size_t(q + 1)] == ';') { // most records end so
                close = q;
                m_p = q + 2;
                result = Body::Ok;
                return true;
            }
            result = closed(q, deep, close, what);
            return true;
        }
        break;
    case ';':
        error(q, std::string(what) + " ends before its parameters do");
        m_p = q + 1;
        result = Body::Broken;
        return true;
    case '=':
        if (const int64_t start = recordBefore(open, q); start >= 0) {
            m_p = start;
            error(start, std::string(what) + " is not complete");
            result = Body::Truncated;
            return true;
        }
        break;
    }
    return false;
}

// A comment or binary from q (its "/" or '"', outside strings): where the scan goes on, or -1
// when body() ends (reported).
int64_t KvSpfScan::commentOrBinary(int64_t q) {
    if (m_file[size_t(q)] == '"')
        return quoted(q);
    if (q + 1 >= m_n || m_file[size_t(q + 1)] != '*')
        return q + 1; // a "/" of its own
    return comment(q);
}

KvSpfScan::Body KvSpfScan::body(int64_t& close, const char* what) {
    int depth = 0;
    bool deep = false;
    const char* data = m_file.data();
    const int64_t n = m_n;
    const int64_t open = m_p;
    int64_t pos = m_p;
    Body b = Body::Ok;
#if defined(__SSE2__)
    // Sixteen bytes at a time: the bytes inside strings are those after an odd number of quotes
    // (carried from block to block), and the bytes outside them that matter (nesting, ";", "=",
    // the start of a comment or binary) are taken one by one, in order. A comment or binary is
    // passed, and the blocks go on after it.
    uint32_t carry = 0;       // all ones while a string runs on from the block before
    int64_t parityFrom = pos; // where the quotes began to be paired (after a comment or binary)
    // The bytes of a block that body() looks at: '"', "/", "(", ")", ";" and "=", and "<" (no
    // part of a record's syntax, passed as any other byte) with the last two: "(" and ")" differ
    // in their low bit only, and ";" to "=" are those less ";" at most two.
    auto specialBytes = [](__m128i v) {
        const __m128i fromSemicolon = _mm_sub_epi8(v, _mm_set1_epi8(';'));
        return _mm_or_si128(
            _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('"')),
                                      _mm_cmpeq_epi8(v, _mm_set1_epi8('/'))),
                         _mm_cmpeq_epi8(_mm_or_si128(v, _mm_set1_epi8(1)), _mm_set1_epi8(')'))),
            _mm_cmpeq_epi8(_mm_min_epu8(fromSemicolon, _mm_set1_epi8(2)), fromSemicolon));
    };
    // The special bytes of a block outside strings, from `pos`: true when body() ends with b;
    // otherwise pos moves on to where the blocks go on (past a comment or binary, or the block).
    auto events = [&](uint32_t special, int width, uint32_t in, bool& ended)
        __attribute__((always_inline)) {
        for (; special; special &= special - 1) {
            const int64_t q = pos + __builtin_ctz(special);
            const char c = data[q];
            if (c == '"' || c == '/') {
                pos = commentOrBinary(q);
                if (pos < 0) {
                    b = Body::End;
                    ended = true;
                    return;
                }
                carry = 0;
                parityFrom = pos;
                return;
            }
            if (structural(open, q, depth, deep, close, what, b)) {
                ended = true;
                return;
            }
        }
        carry = in >> (width - 1) & 1 ? 0xFFFFFFFFu : 0;
        pos += width;
    };
    // Thirty-two bytes a step while they last, the same way, then sixteen.
    while (pos + 32 <= n) {
        const __m128i v0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + pos));
        const __m128i v1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + pos + 16));
        const uint32_t in = prefixParity(byteBits(v0, '\'') | byteBits(v1, '\'') << 16) ^ carry;
        const uint32_t special = (uint32_t(_mm_movemask_epi8(specialBytes(v0))) |
                                  uint32_t(_mm_movemask_epi8(specialBytes(v1))) << 16) &
                                 ~in;
        bool ended = false;
        events(special, 32, in, ended);
        if (ended)
            return b;
    }
    carry &= 0xFFFF;
    while (pos + 16 <= n) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + pos));
        const uint32_t in = (prefixParity(byteBits(v, '\'')) & 0xFFFF) ^ carry;
        const uint32_t special = uint32_t(_mm_movemask_epi8(specialBytes(v))) & ~in;
        bool ended = false;
        events(special, 16, in, ended);
        if (ended)
            return b;
        carry &= 0xFFFF;
    }
    if (carry) {
        // In a string at the last bytes: it is found again from the start, as its quotes pair.
        for (int64_t r = parityFrom;;) {
            const void* e = std::memchr(data + r, '\'', size_t(pos - r));
            if (!e)
                break;
            const int64_t end = quoted(int64_t(static_cast<const char*>(e) - data));
            if (end < 0)
                return Body::End;
            r = end;
            if (end > pos) {
                pos = end;
                break;
            }
        }
    }
#endif
    for (int64_t q = pos;;) {
        while (q < n && !kSpecial.t[static_cast<unsigned char>(data[q])])
            ++q;
        if (q >= n)
            break;
        const char c = data[q];
        if (c == '\'' || c == '"' || c == '/') {
            q = c == '\'' ? quoted(q) : commentOrBinary(q);
            if (q < 0)
                return Body::End;
            continue;
        }
        if (structural(open, q, depth, deep, close, what, b))
            return b;
        ++q;
    }
    m_p = n;
    error(n, std::string(what) + " is not complete at the end of the file");
    return Body::End;
}

KvSpfScan::Body KvSpfScan::resync() {
    const char* data = m_file.data();
    while (m_p < m_n) {
        const char c = data[m_p];
        if (c == '\'' || c == '"') {
            const void* q = std::memchr(data + m_p + 1, c, size_t(m_n - m_p - 1));
            m_p = q ? int64_t(static_cast<const char*>(q) - data) + 1 : m_n;
            continue;
        }
        if (c == ';') {
            ++m_p;
            return Body::Broken;
        }
        if (c == '#' && recordStartAt(m_p))
            return Body::Truncated;
        ++m_p;
    }
    return Body::End;
}

// "DATA" passed: its optional parameter list and the ";".
bool KvSpfScan::dataSectionStart(bool sayFound) {
    blanks();
    if (m_p < m_n && at(m_p) == '(') {
        int64_t close = 0;
        return body(close, "DATA section parameters") == Body::Ok;
    }
    if (!semicolon()) {
        error(m_p, "\";\" expected after DATA" + (sayFound ? ", found " + found() : ""));
        return false;
    }
    return true;
}

namespace {

// What a parameter of a header record is, for the header's rules.
enum class HeaderValue { kString, kStrings, kEmptyList, kUnset, kOther };

const char* describeHeaderValue(HeaderValue v) {
    switch (v) {
    case HeaderValue::kString:
        return "a string";
    case HeaderValue::kStrings:
        return "a list of strings";
    case HeaderValue::kEmptyList:
        return "an empty list";
    case HeaderValue::kUnset:
        return "$";
    case HeaderValue::kOther:
        break;
    }
    return "no string";
}

// The parameters of the three required header entities: name and whether it is a list.
struct HeaderEntity {
    const char* name;
    std::vector<std::pair<const char*, bool>> parameters;
};
const HeaderEntity kHeaderEntities[] = {
    {"FILE_DESCRIPTION", {{"description", true}, {"implementation_level", false}}},
    {"FILE_NAME",
     {{"name", false},
      {"time_stamp", false},
      {"author", true},
      {"organization", true},
      {"preprocessor_version", false},
      {"originating_system", false},
      {"authorization", false}}},
    {"FILE_SCHEMA", {{"schema_identifiers", true}}},
};

// Past a quoted string from its quote at i (the end of `text` when it has no closing quote).
size_t pastString(std::string_view text, size_t i) {
    for (++i; i < text.size(); ++i)
        if (text[i] == '\'') {
            if (i + 1 < text.size() && text[i + 1] == '\'')
                ++i;
            else
                return i + 1;
        }
    return text.size();
}

size_t pastBlanks(std::string_view text, size_t i) {
    for (;;) {
        while (i < text.size() && isScanBlank(text[i]))
            ++i;
        if (i + 1 < text.size() && text[i] == '/' && text[i + 1] == '*') {
            const size_t close = text.find("*/", i + 2);
            i = close == std::string_view::npos ? text.size() : close + 2;
            continue;
        }
        return i;
    }
}

// The kind of the parameter from i (blanks passed) to its end, and where it ends (at the ","
// or the end of the text).
HeaderValue headerValue(std::string_view text, size_t& i) {
    i = pastBlanks(text, i);
    HeaderValue kind = HeaderValue::kOther;
    if (i < text.size() && text[i] == '\'') {
        i = pastString(text, i);
        kind = HeaderValue::kString;
    } else if (i < text.size() && text[i] == '$') {
        ++i;
        kind = HeaderValue::kUnset;
    } else if (i < text.size() && text[i] == '(') {
        size_t j = pastBlanks(text, i + 1);
        kind = j < text.size() && text[j] == ')' ? HeaderValue::kEmptyList : HeaderValue::kStrings;
        if (kind == HeaderValue::kEmptyList) {
            i = j + 1;
        } else {
            for (;;) {
                j = pastBlanks(text, j);
                if (j >= text.size() || text[j] != '\'') {
                    kind = HeaderValue::kOther;
                    break;
                }
                j = pastBlanks(text, pastString(text, j));
                if (j < text.size() && text[j] == ',') {
                    ++j;
                    continue;
                }
                if (j < text.size() && text[j] == ')')
                    i = j + 1;
                else
                    kind = HeaderValue::kOther;
                break;
            }
        }
    }
    // Whatever else stands before the next "," at this level makes it no value of these kinds.
    int depth = 0;
    const size_t end = i;
    while (i < text.size()) {
        const char c = text[i];
        if (c == '\'') {
            i = pastString(text, i);
            continue;
        }
        if (c == '(')
            ++depth;
        else if (c == ')')
            --depth;
        else if (c == ',' && depth <= 0)
            break;
        ++i;
    }
    if (pastBlanks(text, end) < i)
        kind = HeaderValue::kOther;
    return kind;
}

} // namespace

std::string KvSpfScan::headerRecord(int64_t start, std::string_view name, int64_t open,
                                    int64_t close) {
    const std::string_view params = m_file.substr(size_t(open + 1), size_t(close - open - 1));
    std::string record(m_file.substr(size_t(start), size_t(m_p - start)));
    // Strings with bytes a file gives only as escapes are kept escaped, so that a write of the
    // header is a valid file too.
    const size_t from = size_t(open - start);
    std::string escaped;
    size_t copied = 0;
    for (size_t i = from; i < record.size();) {
        if (record[i] != '\'') {
            ++i;
            continue;
        }
        const size_t end = pastString(record, i);
        const std::string_view raw(record.data() + i + 1, end > i + 1 ? end - i - 2 : 0);
        const auto outside = std::find_if(raw.begin(), raw.end(), [](char c) {
            return static_cast<unsigned char>(c - 0x20) > 0x5E;
        });
        std::string decoded, message, warning;
        if (outside != raw.end() && KvSpfText::decodeString(raw, decoded, message, warning)) {
            char byte[8];
            std::snprintf(byte, sizeof byte, "0x%02X", static_cast<unsigned char>(*outside));
            warn(start + int64_t(i + 1 + size_t(outside - raw.begin())), 0,
                 "header: byte " + std::string(byte) + " in a string of " + std::string(name) +
                     ": a physical file holds only 0x20-0x7E there; kept, written as escapes");
            escaped.append(record, copied, i - copied);
            KvSpfText::appendString(escaped, decoded);
            copied = end;
        }
        i = end;
    }
    if (copied) {
        escaped.append(record, copied, std::string::npos);
        record = std::move(escaped);
    }
    const HeaderEntity* entity = nullptr;
    for (const HeaderEntity& e : kHeaderEntities)
        if (equalsNoCase(name, e.name))
            entity = &e;
    if (!entity)
        return record;
    std::vector<std::pair<HeaderValue, int64_t>> values;
    for (size_t i = 0; pastBlanks(params, i) < params.size() || !values.empty();) {
        const size_t at = pastBlanks(params, i);
        values.emplace_back(headerValue(params, i), open + 1 + int64_t(at));
        if (i >= params.size())
            break;
        ++i; // the ","
    }
    const size_t wanted = entity->parameters.size();
    if (values.size() != wanted)
        warn(start, 0,
             "header: " + std::string(entity->name) + " has " + std::to_string(values.size()) +
                 (values.size() == 1 ? " parameter, not " : " parameters, not ") +
                 std::to_string(wanted));
    for (size_t k = 0; k < std::min(values.size(), wanted); ++k) {
        const auto& [parameter, list] = entity->parameters[k];
        const HeaderValue v = values[k].first;
        if (v == (list ? HeaderValue::kStrings : HeaderValue::kString))
            continue;
        warn(values[k].second, int32_t(k + 1),
             "header: " + std::string(entity->name) + " parameter " + std::to_string(k + 1) + " (" +
                 parameter + ") is " + describeHeaderValue(v) + ", not " +
                 (list ? "a list of at least one string" : "a string"));
    }
    return record;
}

// FILE_DESCRIPTION, FILE_NAME and FILE_SCHEMA, once each and in that order.
void KvSpfScan::headerOrder(const std::vector<std::pair<std::string, int64_t>>& seen) {
    size_t next = 0; // the required entity expected next
    for (const HeaderEntity& e : kHeaderEntities) {
        int found = 0;
        for (size_t i = 0; i < seen.size(); ++i) {
            if (!equalsNoCase(seen[i].first, e.name))
                continue;
            if (++found > 1) {
                warn(seen[i].second, 0, std::string("header: ") + e.name + " given again");
                continue;
            }
            if (i < next)
                warn(seen[i].second, 0,
                     std::string("header: ") + e.name + " stands before " + seen[next - 1].first +
                         ", which comes first");
            next = std::max(next, i + 1);
        }
        if (!found)
            warn(seen.empty() ? m_p : seen.front().second, 0,
                 std::string("header: ") + e.name + " is missing");
    }
}

void KvSpfScan::trailer() {
    if (m_endOfFile < 0)
        return;
    int64_t q = m_endOfFile;
    while (q < m_n && isScanBlank(at(q)))
        ++q;
    if (q >= m_n)
        return;
    const int64_t bytes = m_n - q;
    const bool another = m_file.compare(size_t(q), 12, "ISO-10303-21") == 0;
    m_record = 0;
    lost(q, 0,
         std::to_string(bytes) + (bytes == 1 ? " byte" : " bytes") +
             " after END-ISO-10303-21; not read" +
             (another ? " (another exchange structure begins here)" : ""));
}

bool KvSpfScan::header(std::vector<std::string>& kept) {
    blanks();
    if (!keyword("ISO-10303-21") || !semicolon()) {
        error(m_p, "not an ISO 10303-21 file: \"ISO-10303-21;\" expected, found " + found());
        return false;
    }
    blanks();
    if (!keyword("HEADER") || !semicolon()) {
        error(m_p, "\"HEADER;\" expected, found " + found());
        return false;
    }
    bool schemaSeen = false;
    std::vector<std::pair<std::string, int64_t>> seen; // the header records' names and starts
    for (;;) {
        if (!blanks())
            return false;
        if (m_p >= m_n) {
            error(m_p, "header without its ENDSEC");
            return false;
        }
        if (keyword("ENDSEC")) {
            if (!semicolon()) {
                error(m_p, "\";\" expected after ENDSEC, found " + found());
                return false;
            }
            break;
        }
        const int64_t start = m_p;
        while (m_p < m_n && spfIsNameChar(at(m_p)))
            ++m_p;
        const std::string_view name = m_file.substr(size_t(start), size_t(m_p - start));
        blanks();
        if (name.empty() || m_p >= m_n || at(m_p) != '(') {
            error(m_p, "header record expected, found " + found());
            return false;
        }
        const int64_t open = m_p;
        int64_t close = 0;
        if (body(close, "header record") != Body::Ok)
            return false;
        kept.push_back(headerRecord(start, name, open, close));
        seen.emplace_back(std::string(name), start);
        if (equalsNoCase(name, "FILE_SCHEMA")) {
            schemaSeen = true;
            const std::string why =
                schemaError(m_file.substr(size_t(open + 1), size_t(close - open - 1)));
            if (!why.empty()) {
                error(start, why);
                return false;
            }
        }
    }
    if (!schemaSeen) {
        error(m_p, "header without FILE_SCHEMA");
        return false;
    }
    headerOrder(seen);
    blanks();
    if (!keyword("DATA")) {
        error(m_p, "\"DATA;\" expected, found " + found());
        return false;
    }
    return dataSectionStart(true);
}

bool KvSpfScan::records(KvSpfRecords& records, int64_t limit) {
    // What the scan passed goes back a stretch at a time, and at its end.
    struct Drop {
        KvSpfScan& s;
        int64_t from;
        ~Drop() { s.dropPages(from, s.m_p); }
    } drop{*this, m_p};
    int64_t& dropFrom = drop.from;
    for (;;) {
        if (m_p - dropFrom >= kDropBytes) {
            dropPages(dropFrom, m_p);
            dropFrom = m_p;
        }
        if (m_stopped)
            return false;
        m_record = 0;
        // Records mostly stand one a line: a line feed (or CR LF) alone before the next.
        if (m_p + 2 < m_n && at(m_p) == '\n' && at(m_p + 1) == '#')
            ++m_p;
        else if (m_p + 3 < m_n && at(m_p) == '\r' && at(m_p + 1) == '\n' && at(m_p + 2) == '#')
            m_p += 2;
        if (!blanks())
            return false;
        if (m_p >= limit)
            return true;
        if (m_p >= m_n) {
            error(m_p, "DATA section without its ENDSEC");
            return false;
        }
        if (at(m_p) != '#' && keyword("ENDSEC")) {
            if (!semicolon())
                warn(m_p, 0, "\";\" expected after ENDSEC");
            blanks();
            if (keyword("DATA")) { // a further DATA section
                if (!dataSectionStart(false))
                    return false;
                continue;
            }
            if (!keyword("END-ISO-10303-21") || !semicolon())
                warn(m_p, 0, "\"END-ISO-10303-21;\" expected, found " + found());
            else
                m_endOfFile = m_p;
            return false;
        }
        if (!record(records))
            return false;
    }
}

bool KvSpfScan::record(KvSpfRecords& records) {
    const int64_t start = m_p;
    if (at(m_p) != '#') {
        error(m_p, "record \"#n=\" expected, found " + found());
        return resync() != Body::End;
    }
    ++m_p;
    int64_t number = 0;
    const int64_t digits = m_p;
    bool tooLong = false;
    const char* data = m_file.data();
    int64_t q = m_p;
    bool allDigits = false; // the digits end at q
    if (m_n - q >= 8) {
        uint64_t value = 0;
        const int digitCount = spf_scan::leadingDigits(data + q, value);
        if (digitCount < 8) { // at most seven digits: all of them, within 32 bits
            number = int64_t(value);
            q += digitCount;
            allDigits = true;
        }
    }
    for (; !allDigits && q < m_n && spfIsDigit(data[q]); ++q) {
        number = number * 10 + (data[q] - '0');
        if (number > INT32_MAX) {
            tooLong = true;
            number = INT32_MAX;
        }
    }
    m_p = q;
    if (m_p == digits || tooLong || number == 0) {
        error(start, m_p == digits
                         ? "\"#\" without an instance number"
                         : (tooLong ? "instance number outside 32 bits" : "instance number #0"));
        return resync() != Body::End;
    }
    m_record = int32_t(number);
    blanks();
    if (m_p >= m_n || at(m_p) != '=') {
        error(m_p, "\"=\" expected after #" + std::to_string(number) + ", found " + found());
        return resync() != Body::End;
    }
    ++m_p;
    blanks();
    int64_t close = 0;
    if (m_p < m_n && at(m_p) == '(') {
        error(m_p, "complex (multi-leaf) instances are not read");
        return body(close, "record") != Body::End;
    }
    const int64_t nameBegin = m_p;
    int64_t nameEnd = nameBegin;
    bool nameEnds = false; // at nameEnd
#if defined(__SSE2__)
    for (uint32_t notName = 0; nameEnd + 16 <= m_n; nameEnd += 16)
        if ((notName = spf_scan::nameStops(m_file.data() + nameEnd)) != 0) {
            nameEnd += __builtin_ctz(notName);
            nameEnds = true;
            break;
        }
#endif
    while (!nameEnds && nameEnd < m_n && spfIsNameChar(at(nameEnd)))
        ++nameEnd;
    m_p = nameEnd;
    blanks();
    if (nameEnd == nameBegin || m_p >= m_n || at(m_p) != '(') {
        error(m_p, "entity name and \"(\" expected, found " + found());
        return resync() != Body::End;
    }
    const int64_t paramsBegin = m_p + 1;
    const Body b = body(close, "record");
    if (b == Body::Ok)
        records.add(start, paramsBegin, close, nameBegin, int32_t(number));
    return b != Body::End;
}

} // namespace KvDAI
