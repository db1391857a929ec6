// The physical-file reader: header, record scan (pass 1), field transfer (pass 2), inverses.
#include <sdai/KvSpfReader.h>

#include "KvSpfFileView.h"

#include <sdai/ApplicationInstance.h>
#include <sdai/DaiException.h>
#include <sdai/Entity.h>
#include <sdai/InstanceFactory.h>
#include <sdai/KvDbStub.h>
#include <sdai/Model.h>
#include <sdai/Schema.h>

#include <BK_Alloc/KvAlloc.h>
#include <BK_Root/KvSmartPtr.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <new>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace KvDAI {

namespace {

constexpr int kMaxDepth = KvSpfReadFiler::kMaxDepth;

inline bool isDigit(char c) {
    return c >= '0' && c <= '9';
}
inline bool isNameChar(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || isDigit(c) || c == '_';
}

// A record of the DATA section, 32 bytes (a large file holds millions): its instance is the one
// of its number in the id index while `number` is not 0.
struct Record {
    int64_t paramsBegin; // after the "("
    int64_t paramsEnd;   // at the closing ")"
    int64_t nameBegin;
    int32_t number;     // 0 once the record has no instance (a duplicate, an unknown name)
    uint32_t startBack; // nameBegin less the offset of the "#", or kFarStart
};
static_assert(sizeof(Record) == 32, "records stay small");
constexpr uint32_t kFarStart = UINT32_MAX;

// The records and the starts too far before their names for a Record.
struct Records {
    std::vector<Record, KvPlatformAllocator<Record>> list;
    std::vector<std::pair<size_t, int64_t>> farStarts; // (index, start), in index order

    void add(int64_t start, int64_t paramsBegin, int64_t paramsEnd, int64_t nameBegin,
             int32_t number) {
        const int64_t back = nameBegin - start;
        if (back >= int64_t(kFarStart))
            farStarts.emplace_back(list.size(), start);
        list.push_back({paramsBegin, paramsEnd, nameBegin, number,
                        back >= int64_t(kFarStart) ? kFarStart : uint32_t(back)});
    }
    int64_t start(size_t index) const {
        const Record& r = list[index];
        if (r.startBack != kFarStart)
            return r.nameBegin - r.startBack;
        const auto it = std::lower_bound(
            farStarts.begin(), farStarts.end(), index,
            [](const std::pair<size_t, int64_t>& f, size_t i) { return f.first < i; });
        return it->second;
    }
};

// The length of the entity name at `begin`.
int64_t nameLengthAt(std::string_view file, int64_t begin) {
    int64_t end = begin;
    while (end < int64_t(file.size()) && isNameChar(file[size_t(end)]))
        ++end;
    return end - begin;
}

// Bytes the body scan stops at.
struct SpecialTable {
    bool t[256] = {};
    SpecialTable() {
        for (unsigned char c : {'\'', '"', '/', '(', ')', ';', '#'})
            t[c] = true;
    }
};
const SpecialTable kSpecial;

#if defined(__SSE2__)
// The bits of the special bytes among the sixteen at p. "(" and ")" differ in their low bit
// only, as do '"' and "#".
inline uint32_t specialBits(const char* p) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i odd = _mm_or_si128(v, _mm_set1_epi8(1));
    const __m128i m = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(odd, _mm_set1_epi8(')')),
                                                _mm_cmpeq_epi8(odd, _mm_set1_epi8('#'))),
                                   _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('\'')),
                                                             _mm_cmpeq_epi8(v, _mm_set1_epi8('/'))),
                                                _mm_cmpeq_epi8(v, _mm_set1_epi8(';'))));
    return uint32_t(_mm_movemask_epi8(m));
}
#endif

// The state of one read: the file, the problems and where the current record is.
class Scan : public KvSpfSink {
public:
    Scan(std::string_view file, KvSpfReadResult& result, bool stopAtFirstError)
        : m_file(file)
        , m_n(int64_t(file.size()))
        , m_result(result)
        , m_stop(stopAtFirstError) {}

    std::string_view m_file;
    int64_t m_n;
    int64_t m_p = 0;
    KvSpfReadResult& m_result;
    bool m_stop;
    bool m_stopped = false;
    int32_t m_record = 0;
    std::vector<int64_t> m_lines; // offsets of the line feeds, made on first need

    char at(int64_t i) const { return m_file[size_t(i)]; }

    void position(int64_t offset, int64_t& line, int64_t& column) {
        if (m_lines.empty()) {
            m_lines.push_back(-1);
            const char* base = m_file.data();
            const char* q = base;
            const char* end = base + m_n;
            while ((q = static_cast<const char*>(std::memchr(q, '\n', size_t(end - q))))) {
                m_lines.push_back(int64_t(q - base));
                ++q;
            }
        }
        offset = std::clamp<int64_t>(offset, 0, m_n);
        const auto it = std::lower_bound(m_lines.begin(), m_lines.end(), offset);
        const int64_t index = int64_t(it - m_lines.begin()) - 1; // line feeds before offset
        line = index + 1;
        column = offset - m_lines[size_t(index)];
    }

    void problem(bool error, int64_t offset, int32_t attribute, const std::string& message) {
        KvSpfProblem p;
        p.error = error;
        p.record = m_record;
        position(offset, p.line, p.column);
        p.attribute = attribute;
        p.message = message;
        m_result.problems.push_back(std::move(p));
        if (error) {
            ++m_result.errors;
            if (m_stop)
                m_stopped = true;
        } else {
            ++m_result.warnings;
        }
    }
    void error(int64_t offset, const std::string& message, int32_t attribute = 0) {
        problem(true, offset, attribute, message);
    }
    void warn(int64_t offset, int32_t attribute, const std::string& message) override {
        problem(false, offset, attribute, message);
    }

    // Blanks and comments; false at an unterminated comment (reported, position at the end).
    bool blanks() {
        for (;;) {
            while (m_p < m_n) {
                const char c = at(m_p);
                if (c != ' ' && c != '\n' && c != '\r' && c != '\t')
                    break;
                ++m_p;
            }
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

    bool keyword(const char* word) {
        const size_t len = std::strlen(word);
        if (m_file.compare(size_t(m_p), len, word) != 0)
            return false;
        if (m_p + int64_t(len) < m_n && isNameChar(at(m_p + int64_t(len))) && word[len - 1] != '-')
            return false;
        m_p += int64_t(len);
        return true;
    }

    bool semicolon() {
        blanks();
        if (m_p < m_n && at(m_p) == ';') {
            ++m_p;
            return true;
        }
        return false;
    }

    std::string found() const {
        if (m_p >= m_n)
            return "the end of the file";
        const unsigned char c = static_cast<unsigned char>(at(m_p));
        if (c >= 0x20 && c < 0x7F)
            return std::string("\"") + char(c) + "\"";
        char buf[16];
        std::snprintf(buf, sizeof buf, "byte 0x%02X", c);
        return buf;
    }

    // "#digits blanks =" at i: the start of a record.
    bool recordStartAt(int64_t i) const {
        if (at(i) != '#')
            return false;
        int64_t q = i + 1;
        if (q >= m_n || !isDigit(at(q)))
            return false;
        while (q < m_n && isDigit(at(q)))
            ++q;
        while (q < m_n && (at(q) == ' ' || at(q) == '\t' || at(q) == '\r' || at(q) == '\n'))
            ++q;
        return q < m_n && at(q) == '=';
    }

    enum class Body { Ok, Truncated, Broken, End };

    // The parameter list from its "(" at m_p to the matching ")" and the ";" after it. Tracks
    // strings, comments and nesting with a counter only. On Ok, close holds the offset of the
    // matching ")". Truncated: a new record starts inside (m_p at its "#"); Broken: reported,
    // m_p after the ";" that ended it; End: the end of the file came first (reported).
    Body body(int64_t& close, const char* what) {
        int depth = 0;
        bool deep = false;
        const char* data = m_file.data();
        const int64_t n = m_n;
        // The special bytes are found sixteen at a time: bits holds those of the block at base
        // not yet taken, resume where the search goes on once they are (kept in registers; m_p
        // is set before anything that reads it).
        uint32_t bits = 0;
        int64_t base = 0;
        int64_t resume = m_p;
        for (;;) {
            int64_t q;
            if (bits) {
                q = base + __builtin_ctz(bits);
                bits &= bits - 1;
                if (!bits)
                    resume = base + 16;
            } else {
                q = resume;
                bool got = false;
#if defined(__SSE2__)
                for (; q + 16 <= n; q += 16) {
                    const uint32_t found = specialBits(data + q);
                    if (found) {
                        base = q;
                        q += __builtin_ctz(found);
                        bits = found & (found - 1);
                        resume = base + 16;
                        got = true;
                        break;
                    }
                }
#endif
                if (!got) {
                    while (q < n && !kSpecial.t[static_cast<unsigned char>(data[q])])
                        ++q;
                    if (q >= n)
                        break;
                    resume = q + 1;
                }
            }
            const char c = data[q];
            switch (c) {
            case '\'':
            case '"': {
                int64_t p = q + 1;
                for (;;) {
                    const void* e = std::memchr(data + p, c, size_t(n - p));
                    if (!e) {
                        error(q, c == '\'' ? "string without its closing quote"
                                           : "binary without its closing quote");
                        m_p = n;
                        return Body::End;
                    }
                    p = int64_t(static_cast<const char*>(e) - data) + 1;
                    if (c == '\'' && p < n && data[p] == '\'') {
                        ++p;
                        continue;
                    }
                    break;
                }
                bits = 0;
                resume = p;
                break;
            }
            case '/':
                if (q + 1 < n && data[q + 1] == '*') {
                    const size_t end = m_file.find("*/", size_t(q + 2));
                    if (end == std::string_view::npos) {
                        error(q, "comment without its end");
                        m_p = n;
                        return Body::End;
                    }
                    bits = 0;
                    resume = int64_t(end) + 2;
                }
                break;
            case '(':
                if (++depth > kMaxDepth && !deep) {
                    deep = true;
                    error(q, "nesting deeper than " + std::to_string(kMaxDepth));
                }
                break;
            case ')':
                if (--depth == 0) {
                    close = q;
                    m_p = q + 1;
                    if (semicolon())
                        return deep ? Body::Broken : Body::Ok;
                    error(m_p,
                          std::string("expected \";\" after the ") + what + ", found " + found());
                    return resync();
                }
                break;
            case ';':
                error(q, std::string(what) + " ends before its parameters do");
                m_p = q + 1;
                return Body::Broken;
            case '#': {
                // A reference, or the start of a record (digits, blanks, "="); neither digits,
                // blanks nor "=" are special, so the search goes on after the "#".
                int64_t r = q + 1;
                while (r < n && isDigit(data[r]))
                    ++r;
                if (r > q + 1) {
                    while (r < n && (data[r] == ' ' || data[r] == '\t' || data[r] == '\r' ||
                                     data[r] == '\n'))
                        ++r;
                    if (r < n && data[r] == '=') {
                        m_p = q;
                        error(q, std::string(what) + " is not complete");
                        return Body::Truncated;
                    }
                }
                break;
            }
            }
        }
        m_p = n;
        error(n, std::string(what) + " is not complete at the end of the file");
        return Body::End;
    }

    // After an error: on to the next ";" outside strings or the next record start.
    Body resync() {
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
};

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

// The header section; false when reading cannot go on (reported).
bool readHeader(Scan& s, std::vector<std::string>& kept) {
    s.blanks();
    if (!s.keyword("ISO-10303-21") || !s.semicolon()) {
        s.error(s.m_p, "not an ISO 10303-21 file: \"ISO-10303-21;\" expected, found " + s.found());
        return false;
    }
    s.blanks();
    if (!s.keyword("HEADER") || !s.semicolon()) {
        s.error(s.m_p, "\"HEADER;\" expected, found " + s.found());
        return false;
    }
    bool schemaSeen = false;
    for (;;) {
        if (!s.blanks())
            return false;
        if (s.m_p >= s.m_n) {
            s.error(s.m_p, "header without its ENDSEC");
            return false;
        }
        if (s.keyword("ENDSEC")) {
            if (!s.semicolon()) {
                s.error(s.m_p, "\";\" expected after ENDSEC, found " + s.found());
                return false;
            }
            break;
        }
        const int64_t start = s.m_p;
        while (s.m_p < s.m_n && isNameChar(s.at(s.m_p)))
            ++s.m_p;
        const std::string_view name = s.m_file.substr(size_t(start), size_t(s.m_p - start));
        s.blanks();
        if (name.empty() || s.m_p >= s.m_n || s.at(s.m_p) != '(') {
            s.error(s.m_p, "header record expected, found " + s.found());
            return false;
        }
        const int64_t open = s.m_p;
        int64_t close = 0;
        const Scan::Body b = s.body(close, "header record");
        if (b != Scan::Body::Ok)
            return false;
        kept.emplace_back(s.m_file.substr(size_t(start), size_t(s.m_p - start)));
        if (equalsNoCase(name, "FILE_SCHEMA")) {
            schemaSeen = true;
            const std::vector<std::string> names =
                schemaNames(s.m_file.substr(size_t(open + 1), size_t(close - open - 1)));
            bool ifc4x2 = false;
            for (const std::string& n : names)
                ifc4x2 = ifc4x2 || equalsNoCase(n, "IFC4X2");
            if (!ifc4x2) {
                std::string list;
                for (const std::string& n : names)
                    list += (list.empty() ? "" : ", ") + n;
                s.error(start, "file schema " + (list.empty() ? std::string("(none)") : list) +
                                   " is not IFC4X2");
                return false;
            }
        }
    }
    if (!schemaSeen) {
        s.error(s.m_p, "header without FILE_SCHEMA");
        return false;
    }
    s.blanks();
    if (!s.keyword("DATA")) {
        s.error(s.m_p, "\"DATA;\" expected, found " + s.found());
        return false;
    }
    s.blanks();
    if (s.m_p < s.m_n && s.at(s.m_p) == '(') {
        int64_t close = 0;
        if (s.body(close, "DATA section parameters") != Scan::Body::Ok)
            return false;
        return true;
    }
    if (!s.semicolon()) {
        s.error(s.m_p, "\";\" expected after DATA, found " + s.found());
        return false;
    }
    return true;
}

// Pass 1: the records of the DATA section.
void scanRecords(Scan& s, Records& records) {
    for (;;) {
        if (s.m_stopped)
            return;
        s.m_record = 0;
        if (!s.blanks())
            return;
        if (s.m_p >= s.m_n) {
            s.error(s.m_p, "DATA section without its ENDSEC");
            return;
        }
        if (s.keyword("ENDSEC")) {
            if (!s.semicolon())
                s.warn(s.m_p, 0, "\";\" expected after ENDSEC");
            s.blanks();
            if (s.keyword("DATA")) { // a further DATA section
                s.blanks();
                if (s.m_p < s.m_n && s.at(s.m_p) == '(') {
                    int64_t close = 0;
                    if (s.body(close, "DATA section parameters") != Scan::Body::Ok)
                        return;
                } else if (!s.semicolon()) {
                    s.error(s.m_p, "\";\" expected after DATA");
                    return;
                }
                continue;
            }
            if (!s.keyword("END-ISO-10303-21") || !s.semicolon())
                s.warn(s.m_p, 0, "\"END-ISO-10303-21;\" expected, found " + s.found());
            return;
        }
        const int64_t start = s.m_p;
        if (s.at(s.m_p) != '#') {
            s.error(s.m_p, "record \"#n=\" expected, found " + s.found());
            if (s.resync() == Scan::Body::End)
                return;
            continue;
        }
        ++s.m_p;
        int64_t number = 0;
        const int64_t digits = s.m_p;
        bool tooLong = false;
        while (s.m_p < s.m_n && isDigit(s.at(s.m_p))) {
            number = number * 10 + (s.at(s.m_p) - '0');
            if (number > INT32_MAX) {
                tooLong = true;
                number = INT32_MAX;
            }
            ++s.m_p;
        }
        if (s.m_p == digits || tooLong || number == 0) {
            s.error(start, s.m_p == digits ? "\"#\" without an instance number"
                                           : (tooLong ? "instance number outside 32 bits"
                                                      : "instance number #0"));
            if (s.resync() == Scan::Body::End)
                return;
            continue;
        }
        s.m_record = int32_t(number);
        s.blanks();
        if (s.m_p >= s.m_n || s.at(s.m_p) != '=') {
            s.error(s.m_p,
                    "\"=\" expected after #" + std::to_string(number) + ", found " + s.found());
            if (s.resync() == Scan::Body::End)
                return;
            continue;
        }
        ++s.m_p;
        s.blanks();
        int64_t close = 0;
        if (s.m_p < s.m_n && s.at(s.m_p) == '(') {
            s.error(s.m_p, "complex (multi-leaf) instances are not read");
            const Scan::Body b = s.body(close, "record");
            if (b == Scan::Body::End)
                return;
            continue;
        }
        const int64_t nameBegin = s.m_p;
        int64_t nameEnd = nameBegin;
        while (nameEnd < s.m_n && isNameChar(s.at(nameEnd)))
            ++nameEnd;
        s.m_p = nameEnd;
        s.blanks();
        if (nameEnd == nameBegin || s.m_p >= s.m_n || s.at(s.m_p) != '(') {
            s.error(s.m_p, "entity name and \"(\" expected, found " + s.found());
            if (s.resync() == Scan::Body::End)
                return;
            continue;
        }
        const int64_t paramsBegin = s.m_p + 1;
        const Scan::Body b = s.body(close, "record");
        if (b == Scan::Body::Ok)
            records.add(start, paramsBegin, close, nameBegin, int32_t(number));
        else if (b == Scan::Body::End)
            return;
    }
}

// The record of each number that keeps it (the first in the file), in ascending number order;
// the later records of a number are marked duplicates. Empty when the file lists its numbers in
// ascending order already (nothing to sort, no duplicates).
std::vector<uint32_t> numberOrder(const Records& records, std::vector<bool>& duplicate) {
    const auto& list = records.list;
    bool ascending = true;
    for (size_t i = 1; i < list.size() && ascending; ++i)
        ascending = list[i - 1].number < list[i].number;
    if (ascending)
        return {};
    std::vector<uint32_t> order(list.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = uint32_t(i);
    std::stable_sort(order.begin(), order.end(),
                     [&](uint32_t a, uint32_t b) { return list[a].number < list[b].number; });
    duplicate.assign(list.size(), false);
    for (size_t i = 1; i < order.size(); ++i)
        if (list[order[i]].number == list[order[i - 1]].number)
            duplicate[order[i]] = true;
    return order;
}

// One record's instance from its entity name; null (reported) for a name that is none.
KvSmartPtr<ApplicationInstance> instanceOf(Scan& s, const Record& r, InstanceFactory& factory,
                                           const Schema* schema) {
    char name[128];
    const int64_t nameLength = nameLengthAt(s.m_file, r.nameBegin);
    const std::string_view upper = s.m_file.substr(size_t(r.nameBegin), size_t(nameLength));
    if (nameLength >= int64_t(sizeof name)) {
        s.error(r.nameBegin, "unknown entity " + std::string(upper.substr(0, 64)) + "...");
        return {};
    }
    const int32_t length = int32_t(nameLength);
    for (int32_t i = 0; i < length; ++i) {
        const char c = upper[size_t(i)];
        name[i] = (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
    }
    name[length] = '\0';
    KvSmartPtr<ApplicationInstance> instance = factory.createEntityInstance(name);
    if (!instance) {
        const Entity* entity = schema ? schema->findEntity(KvAnsiString(name)) : nullptr;
        s.error(r.nameBegin,
                std::string(entity ? "abstract entity " : "unknown entity ") + std::string(upper));
    }
    return instance;
}

// Pass 1's instances, made in file order (so their problems come in file order) and added to
// the model in ascending instance number: ids order by their stubs' creation, so the members of
// every SET come out in number order whatever the order of the records in the file.
void createInstances(Scan& s, Records& records, InstanceFactory& factory, Model& model,
                     KvSpfIdIndex& ids) {
    int64_t maxNumber = 0;
    for (const Record& r : records.list)
        maxNumber = std::max<int64_t>(maxNumber, r.number);
    ids.reserve(maxNumber, int64_t(records.list.size()));
    model.reserveInstances(int32_t(records.list.size()));
    const Schema* schema = model.underlyingSchema().get();
    std::vector<bool> duplicate;
    const std::vector<uint32_t> order = numberOrder(records, duplicate);
    // Out of order: the instances wait here until they are added in number order.
    std::vector<KvSmartPtr<ApplicationInstance>> waiting(order.empty() ? 0 : records.list.size());
    for (size_t index = 0; index < records.list.size(); ++index) {
        if (s.m_stopped)
            break;
        Record& r = records.list[index];
        s.m_record = r.number;
        if (!duplicate.empty() && duplicate[index]) {
            s.error(records.start(index), "duplicate instance number #" + std::to_string(r.number));
            r.number = 0;
            continue;
        }
        KvSmartPtr<ApplicationInstance> instance = instanceOf(s, r, factory, schema);
        if (!instance)
            r.number = 0;
        else if (order.empty())
            ids.put(r.number, model.appendEntityInstance(instance, r.number).stub());
        else
            waiting[index] = std::move(instance);
    }
    for (const uint32_t index : order) {
        const Record& r = records.list[index];
        if (r.number && waiting[index])
            ids.put(r.number, model.appendEntityInstance(waiting[index], r.number).stub());
    }
}

} // namespace

KvSpfReader::KvSpfReader(InstanceFactory* factory)
    : m_factory(factory) {}
KvSpfReader::KvSpfReader(InstanceFactory* factory, Options options)
    : m_factory(factory)
    , m_options(options) {}

bool KvSpfReader::readFile(const std::string& path, Model& model, KvSpfReadResult& result) const {
    auto fail = [&](const std::string& why) {
        KvSpfProblem p;
        p.error = true;
        p.message = "cannot read " + path + ": " + why;
        result.problems.push_back(p);
        ++result.errors;
        return false;
    };
    KvSpfFileView view;
    std::string why;
    if (!view.open(path, why))
        return fail(why);
    const bool ok = read(view.bytes(), model, result);
    if (view.changed())
        return fail("the file changed while it was read");
    return ok;
}

bool KvSpfReader::read(std::string_view file, Model& model, KvSpfReadResult& result) const {
    Scan s(file, result, m_options.stopAtFirstError);
    try {
        if (model.numEntityInstances() > 0) {
            s.error(0, "the model already holds instances");
            return false;
        }
        if (!m_factory) {
            s.error(0, "no instance factory");
            return false;
        }
        std::vector<std::string> header;
        if (!readHeader(s, header)) {
            result.instances = model.numEntityInstances();
            return false;
        }
        model.setHeaderRecords(header);
        // Large scratch on huge pages (the platform allocator's large blocks).
        Records records;
        records.list.reserve(file.size() / 64);
        // What the records build lives as long as the model: its small blocks come in bulk.
        KvAllocBulkScope bulk;
        scanRecords(s, records);

        KvSpfIdIndex ids;
        createInstances(s, records, *m_factory, model, ids);

        // Pass 2: the parameters.
        KvSpfReadFiler filer(file, &ids, &s);
        std::vector<KvDbStub*> failedRecords;
        for (const Record& r : records.list) {
            if (s.m_stopped)
                break;
            KvDbStub* stub = r.number ? ids.get(r.number) : nullptr;
            if (!stub || stub->isErased())
                continue;
            s.m_record = r.number;
            ApplicationInstance* instance = stub->object();
            filer.setRecord(r.paramsBegin, r.paramsEnd);
            bool failed = false;
            bool fatal = false;
            try {
                instance->inFields(&filer);
                filer.expectRecordEnd();
            } catch (const KvSpfError& e) {
                s.error(e.offset(), e.message(), e.attribute());
                failed = true;
            } catch (const DaiException& e) {
                const uint32_t code = e.daiCode();
                s.error(filer.offset(),
                        std::to_string(code) + " " + e.text().str() +
                            (e.location().isEmpty() ? "" : " (" + e.location().str() + ")"),
                        filer.attribute());
                failed = true;
                fatal = code == kDaiAccessNotReadWrite || code == kDaiAccessNotDefined;
            } catch (const KvError& e) {
                s.error(filer.offset(), e.what(), filer.attribute());
                failed = true;
            } catch (const std::bad_alloc&) {
                throw;
            } catch (const std::exception& e) {
                s.error(filer.offset(), e.what(), filer.attribute());
                failed = true;
            }
            if (failed)
                failedRecords.push_back(stub);
            if (fatal)
                break;
        }
        // Removed once every record is read, so what refers to a failed record does not depend
        // on the order of the records (its id tests as erased from now on).
        for (KvDbStub* stub : failedRecords)
            model.removeEntityInstance(KvDAIObjectId(stub));

        // Inverse attributes, once every record is read (a model that cannot be written failed
        // at its first record already).
        s.m_record = 0;
        if (model.mode() == kSdaiReadWrite)
            model.linkInverseAttributes([&](const KvDAIObjectId& id, const std::exception& e) {
                const int32_t number = id.stub() ? id.stub()->instanceNumber() : 0;
                const auto r = std::find_if(records.list.begin(), records.list.end(),
                                            [&](const Record& x) { return x.number == number; });
                const bool found = number != 0 && r != records.list.end();
                s.m_record = found ? number : 0;
                s.error(found ? records.start(size_t(r - records.list.begin())) : s.m_p,
                        std::string("inverse attributes: ") + e.what());
            });
    } catch (const std::bad_alloc&) {
        s.m_record = 0;
        s.error(s.m_p, "out of memory");
    }
    result.instances = model.numEntityInstances();
    return result.errors == 0;
}

int64_t KvSpfReader::countTokens(std::string_view file) {
    int64_t tokens = 0;
    const char* p = file.data();
    const char* end = p + file.size();
    while (p < end) {
        const char c = *p;
        if (c == ' ' || c == '\n' || c == '\r' || c == '\t') {
            ++p;
            continue;
        }
        ++tokens;
        if (c == '/' && p + 1 < end && p[1] == '*') {
            --tokens;
            const char* q = p + 2;
            while (q + 1 < end && !(q[0] == '*' && q[1] == '/'))
                ++q;
            if (q + 1 >= end)
                return -1;
            p = q + 2;
        } else if (c == '\'' || c == '"') {
            const char* q = p + 1;
            for (;;) {
                q = static_cast<const char*>(std::memchr(q, c, size_t(end - q)));
                if (!q)
                    return -1;
                ++q;
                if (c == '\'' && q < end && *q == '\'') {
                    ++q;
                    continue;
                }
                break;
            }
            p = q;
        } else if (c == '#' || isNameChar(c) || c == '-' || c == '+' || c == '.') {
            const char* q = p + 1;
            if (c == '.') { // .ENUM.
                while (q < end && isNameChar(*q))
                    ++q;
                if (q < end && *q == '.')
                    ++q;
            } else {
                while (q < end && (isNameChar(*q) || *q == '.' || *q == '-' || *q == '+'))
                    ++q;
            }
            p = q;
        } else if (c == '(' || c == ')' || c == ',' || c == ';' || c == '=' || c == '$' ||
                   c == '*') {
            ++p;
        } else {
            return -1;
        }
    }
    return tokens;
}

} // namespace KvDAI
