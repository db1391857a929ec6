// The reading filer: one record's parameters from an in-memory file.
#include <sdai/KvSpfFilers.h>

#include <sdai/Aggr.h>
#include <sdai/DaiException.h>
#include <sdai/KvDbStub.h>
#include <sdai/Select.h>

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <limits>
#include <type_traits>
#include <unordered_map>

namespace KvDAI {

KvSpfError::KvSpfError(int64_t offset, int32_t attribute, const std::string& message)
    : KvError(KvResult(kDaiResultBadEnumText), KvString(), KvAnsiString(message).toKvString())
    , m_offset(offset)
    , m_attribute(attribute)
    , m_message(message) {}
KvSpfError::~KvSpfError() = default;

KvSpfSink::~KvSpfSink() = default;
void KvSpfSink::lost(int64_t offset, int32_t attribute, const std::string& message) {
    warn(offset, attribute, message);
}
bool KvSpfSink::countUnder(int64_t) {
    return false;
}

struct KvSpfIdIndex::Sparse {
    struct Entry {
        KvDbStub* stub;
        uint16_t entity;
    };
    std::unordered_map<int32_t, Entry> map;
    std::unordered_map<int32_t, std::string> leftOut;
};

KvSpfIdIndex::KvSpfIdIndex()
    : m_sparse(new Sparse) {}
KvSpfIdIndex::~KvSpfIdIndex() {
    delete m_sparse;
}
void KvSpfIdIndex::reserve(int64_t maxNumber, int64_t count) {
    // Dense when the numbers are not much sparser than the records.
    if (maxNumber < 4 * count + 1024) {
        m_dense.assign(size_t(maxNumber + 1), nullptr);
        m_denseEntities.assign(size_t(maxNumber + 1), 0xFFFF);
    }
}
void KvSpfIdIndex::put(int32_t number, KvDbStub* stub, uint16_t entity) {
    if (number >= 0 && size_t(number) < m_dense.size()) {
        m_dense[size_t(number)] = stub;
        m_denseEntities[size_t(number)] = entity;
    } else {
        m_sparse->map[number] = {stub, entity};
    }
}
KvDbStub* KvSpfIdIndex::getSparse(int32_t number) const {
    auto it = m_sparse->map.find(number);
    return it == m_sparse->map.end() ? nullptr : it->second.stub;
}
void KvSpfIdIndex::leaveOut(int32_t number, std::string reason) {
    m_sparse->leftOut.emplace(number, std::move(reason));
}
const std::string* KvSpfIdIndex::leftOut(int32_t number) const {
    if (m_sparse->leftOut.empty())
        return nullptr;
    auto it = m_sparse->leftOut.find(number);
    return it == m_sparse->leftOut.end() ? nullptr : &it->second;
}
uint16_t KvSpfIdIndex::entity(int32_t number) const {
    if (number >= 0 && size_t(number) < m_denseEntities.size())
        return m_denseEntities[size_t(number)];
    auto it = m_sparse->map.find(number);
    return it == m_sparse->map.end() ? uint16_t(0xFFFF) : it->second.entity;
}

namespace {

inline bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

using spf_scan::leadingDigits;
using spf_scan::passName;
using spf_scan::passPlainString;

inline bool isBlank(char c) {
    return c == ' ' || c == '\n' || c == '\r' || c == '\t';
}
inline const char* skipBlanks(const char* p, const char* end) {
    while (p < end && isBlank(*p))
        ++p;
    return p;
}

// The fast paths come in two builds. Checked tests every position against end. Unchecked is
// used when the byte at end is the record's closing ")" (the reader's records): no token goes
// on over a ")" and no blank is one, so every scan stops there at the latest and both builds
// give the same results, the unchecked one without a test a byte.
template <bool Checked>
inline bool before(const char* p, const char* end) {
    return !Checked || p < end;
}
template <bool Checked>
[[gnu::always_inline]] inline const char* passBlanks(const char* p, const char* end) {
    while (before<Checked>(p, end) && static_cast<unsigned char>(*p) <= ' ' && isBlank(*p))
        ++p;
    return p;
}

// The digits at p added to sum; where they end. The sum wraps past 19 digits: the callers use it
// only for fewer (ten for an integer or a reference, fifteen for a real).
template <bool Checked>
inline const char* passDigits(const char* p, const char* end, uint64_t& sum) {
    for (; before<Checked>(p, end) && isDigit(*p); ++p)
        sum = sum * 10 + uint64_t(*p - '0');
    return p;
}

// The plain tokens of the fast paths at p (no blanks before): where the token ends, or null
// when no plain token of the kind stands there. What they accept reads to the same value
// through the filer operations; everything else is left to those.
// An integer of up to `MaxDigits` digits (any sign) that fits `Int`; longer tokens go through
// the filer.
template <bool Checked, class Int, int MaxDigits>
const char* plainInteger(const char* p, const char* end, Int& value) {
    const bool negative = before<Checked>(p, end) && *p == '-';
    if (before<Checked>(p, end) && (*p == '-' || *p == '+'))
        ++p;
    const char* digits = p;
    uint64_t sum = 0;
    p = passDigits<Checked>(p, end, sum);
    if (p == digits || p - digits > MaxDigits ||
        (before<Checked>(p, end) && (*p == '.' || *p == 'E' || *p == 'e')))
        return nullptr;
    const int64_t v = negative ? -int64_t(sum) : int64_t(sum);
    if (v > int64_t(std::numeric_limits<Int>::max()) ||
        v < int64_t(std::numeric_limits<Int>::min()))
        return nullptr;
    value = Int(v);
    return p;
}

template <bool Checked = true>
const char* plainToken(const char* p, const char* end, const KvSpfIdIndex*, int& value) {
    return plainInteger<Checked, int, 10>(p, end, value);
}

// A 64-bit INTEGER member: up to 18 digits here.
template <bool Checked = true>
const char* plainToken(const char* p, const char* end, const KvSpfIdIndex*, int64_t& value) {
    return plainInteger<Checked, int64_t, 18>(p, end, value);
}

// Inline in each caller (a REAL parameter and the lists of them) to save a call a number.
template <bool Checked = true>
[[gnu::always_inline]] inline const char* plainToken(const char* p, const char* end,
                                                     const KvSpfIdIndex*, double& value) {
    // The powers of ten that are exact doubles.
    static constexpr double kPowers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                         1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                         1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    const char* start = p;
    const bool negative = before<Checked>(p, end) && *p == '-';
    if (before<Checked>(p, end) && (*p == '-' || *p == '+'))
        ++p;
    // The digits as one integer (used only while there are at most 15 of them).
    uint64_t mantissa = 0;
    const char* digits = p;
    p = passDigits<Checked>(p, end, mantissa);
    if (p == digits)
        return nullptr;
    const char* integerEnd = p;
    bool isReal = false;
    int64_t fraction = 0;
    if (before<Checked>(p, end) && *p == '.') {
        isReal = true;
        const char* first = ++p;
        p = passDigits<Checked>(p, end, mantissa);
        fraction = p - first;
    }
    const int64_t count = (integerEnd - digits) + fraction;
    // The power of ten the digits are scaled by: the exponent less the fraction digits.
    int64_t scale = -fraction;
    if (before<Checked>(p, end) && (*p == 'E' || *p == 'e')) {
        const char* e = p + 1;
        const bool below = before<Checked>(e, end) && *e == '-';
        if (before<Checked>(e, end) && (*e == '+' || *e == '-'))
            ++e;
        if (!before<Checked>(e, end) || !isDigit(*e))
            return nullptr;
        isReal = true;
        p = e;
        uint64_t power = 0;
        p = passDigits<Checked>(p, end, power);
        // Of more than four digits the exponent is far out of the range below (and its sum may
        // have wrapped).
        scale = p - e > 4 ? INT64_MAX : scale + (below ? -int64_t(power) : int64_t(power));
    }
    if (isReal) {
        // At most 15 digits scaled by at most 10^22 either way: the digits and the power of
        // ten are exact doubles, so one multiplication or division gives the correctly rounded
        // value from_chars gives.
        if (count <= 15 && scale >= -22 && scale <= 22) {
            const double v =
                scale >= 0 ? double(mantissa) * kPowers[scale] : double(mantissa) / kPowers[-scale];
            value = negative ? -v : v;
            return p;
        }
        const char* from = *start == '+' ? start + 1 : start;
        const auto r = std::from_chars(from, p, value);
        return (r.ec == std::errc() && r.ptr == p) ? p : nullptr;
    }
    // An INTEGER token in a REAL position: its integer value (so "-0" is 0.).
    if (count > 12)
        return nullptr;
    value = double(negative ? -int64_t(mantissa) : int64_t(mantissa));
    return p;
}

template <bool Checked = true>
const char* plainToken(const char* p, const char* end, const KvSpfIdIndex* ids,
                       KvDAIObjectId& value) {
    if (!before<Checked>(p, end) || *p != '#')
        return nullptr;
    ++p;
    const char* digits = p;
    uint64_t n = 0;
    p = passDigits<Checked>(p, end, n);
    if (p == digits || p - digits > 10 || n == 0 || n > uint64_t(INT32_MAX))
        return nullptr;
    KvDbStub* stub = ids ? ids->get(int32_t(n)) : nullptr;
    if (!stub) // dangling: the filer operation warns
        return nullptr;
    value = KvDAIObjectId(stub);
    return p;
}

// The members of a list from after its "(" (at least one) to after its ")", appended to out;
// null (out as it was) unless every member is a token that `token` reads (its end, or null) with
// at most blanks around it.
template <bool Checked, class T, class Token>
const char* listOf(const char* p, const char* end, std::vector<T>& out, Token token) {
    const size_t mark = out.size();
    for (;;) {
        p = passBlanks<Checked>(p, end);
        T value;
        p = token(p, value);
        if (!p)
            break;
        out.push_back(value);
        p = passBlanks<Checked>(p, end);
        if (p >= end)
            break;
        if (*p == ',') {
            ++p;
            continue;
        }
        if (*p == ')')
            return p + 1;
        break;
    }
    out.resize(mark);
    return nullptr;
}

// The same of plain tokens.
template <bool Checked, class T>
const char* listOf(const char* p, const char* end, const KvSpfIdIndex* ids, std::vector<T>& out) {
    return listOf<Checked>(
        p, end, out,
        [&](const char* at, T& value) { return plainToken<Checked>(at, end, ids, value); });
}

// Rows "(...),(...),...)" from p (at the first row's "(") to after the closing ")": members
// appended to scratch, their counts to counts; null when a row is not plain.
template <bool Checked, class T>
const char* rowsOf(const char* p, const char* end, const KvSpfIdIndex* ids, std::vector<T>& scratch,
                   std::vector<int32_t>& counts) {
    for (;;) {
        p = passBlanks<Checked>(p, end);
        if (p >= end || *p != '(')
            return nullptr;
        const size_t mark = scratch.size();
        const char* inside = passBlanks<Checked>(p + 1, end);
        if (inside < end && *inside == ')')
            p = inside + 1;
        else if (!(p = listOf<Checked>(p + 1, end, ids, scratch)))
            return nullptr;
        counts.push_back(int32_t(scratch.size() - mark));
        p = passBlanks<Checked>(p, end);
        if (p >= end)
            return nullptr;
        if (*p == ',') {
            ++p;
            continue;
        }
        if (*p != ')')
            return nullptr;
        return p + 1;
    }
}

} // namespace

// The members of a list from after its "(" (at least one) to after its ")", appended to out;
// null (out as it was) unless every member is a plain token with at most blanks around it.
template <class T>
const char* KvSpfReadFiler::plainList(const char* p, std::vector<T>& out) const {
    if constexpr (std::is_same_v<T, KvDAIObjectId>)
        if (m_closed)
            return plainReferences(p, out);
    if (m_closed)
        return listOf<false>(p, m_end, m_ids, out);
    return listOf<true>(p, m_end, m_ids, out);
}

// listOf<false>() of references, their numbers up to seven digits at once.
const char* KvSpfReadFiler::plainReferences(const char* p, std::vector<KvDAIObjectId>& out) const {
    const char* readable = m_file.data() + m_file.size();
    return listOf<false>(p, m_end, out, [&](const char* at, KvDAIObjectId& value) -> const char* {
        uint64_t number = 0;
        int n = 0;
        if (*at == '#' && m_ids && readable - (at + 1) >= 8 &&
            (n = leadingDigits(at + 1, number)) > 0 && n < 8) {
            KvDbStub* stub = number != 0 ? m_ids->get(int32_t(number)) : nullptr;
            if (!stub) // dangling or #0: the filer operation tells
                return nullptr;
            value = KvDAIObjectId(stub);
            return at + 1 + n;
        }
        return plainToken<false>(at, m_end, m_ids, value);
    });
}

template <class T>
bool KvSpfReadFiler::plainMembers(std::vector<T>& scratch, const T*& members, int32_t& count) {
    scratch.clear();
    const char* p = plainList(m_p, scratch);
    if (!p)
        return false;
    m_p = p;
    --m_depth;
    members = scratch.data();
    count = int32_t(scratch.size());
    if constexpr (!std::is_same_v<T, KvDAIObjectId>)
        if (m_checksRules && m_depth == 0)
            m_plainLists.push_back({m_attribute, p, count, false, 0, 0});
    return true;
}

template <class T>
bool KvSpfReadFiler::plainRows(std::vector<T>& scratch, const T*& members,
                               const int32_t*& rowCounts, int32_t& rows) {
    scratch.clear();
    m_plainRows.clear();
    const char* p = m_closed ? rowsOf<false>(m_p, m_end, m_ids, scratch, m_plainRows)
                             : rowsOf<true>(m_p, m_end, m_ids, scratch, m_plainRows);
    if (!p)
        return false;
    m_p = p;
    --m_depth;
    members = scratch.data();
    rowCounts = m_plainRows.data();
    rows = int32_t(m_plainRows.size());
    if (m_checksRules && m_depth == 0) {
        const auto [fewest, most] = std::minmax_element(m_plainRows.begin(), m_plainRows.end());
        m_plainLists.push_back({m_attribute, p, rows, true, *fewest, *most});
    }
    return true;
}

bool KvSpfReadFiler::readPlainMembers(const int*& members, int32_t& count) {
    return plainMembers(m_plainInts, members, count);
}
bool KvSpfReadFiler::readPlainMembers(const int64_t*& members, int32_t& count) {
    return plainMembers(m_plainWideInts, members, count);
}
bool KvSpfReadFiler::readPlainMembers(const double*& members, int32_t& count) {
    return plainMembers(m_plainReals, members, count);
}
bool KvSpfReadFiler::readPlainMembers(const KvDAIObjectId*& members, int32_t& count) {
    return plainMembers(m_plainIds, members, count);
}
bool KvSpfReadFiler::readPlainRows(const int*& members, const int32_t*& rowCounts, int32_t& rows) {
    return plainRows(m_plainInts, members, rowCounts, rows);
}
bool KvSpfReadFiler::readPlainRows(const int64_t*& members, const int32_t*& rowCounts,
                                   int32_t& rows) {
    return plainRows(m_plainWideInts, members, rowCounts, rows);
}
bool KvSpfReadFiler::readPlainRows(const double*& members, const int32_t*& rowCounts,
                                   int32_t& rows) {
    return plainRows(m_plainReals, members, rowCounts, rows);
}

KvSpfReadFiler::KvSpfReadFiler(std::string_view file, const KvSpfIdIndex* ids, KvSpfSink* sink)
    : m_file(file)
    , m_p(file.data())
    , m_end(file.data())
    , m_ids(ids)
    , m_sink(sink) {}
KvSpfReadFiler::~KvSpfReadFiler() = default;

void KvSpfReadFiler::setRecord(int64_t begin, int64_t end) {
    m_p = m_file.data() + begin;
    m_end = m_file.data() + end;
    m_depth = 0;
    m_attribute = 1;
    m_value = m_aggregate = m_p;
    m_closed = m_end < m_file.data() + m_file.size() && *m_end == ')';
    if (m_checksRules) {
        m_starts.clear();
        m_starts.push_back(m_p);
        m_plainLists.clear();
    }
}

bool KvSpfReadFiler::isReading() const {
    return true;
}
KvSpfReadHelper* KvSpfReadFiler::readHelper() {
    return this;
}

void KvSpfReadFiler::fail(const std::string& message) const {
    throw KvSpfError(offset(), m_depth >= 0 ? m_attribute : 0, message);
}
void KvSpfReadFiler::failRead(const char* message) {
    fail(message);
}
void KvSpfReadFiler::warn(const std::string& message, bool lost) {
    warnAt(m_p, message, lost);
}
void KvSpfReadFiler::warnAt(const char* at, const std::string& message, bool lost) {
    if (!m_sink)
        return;
    const int64_t place = int64_t(at - m_file.data());
    if (lost)
        m_sink->lost(place, m_attribute, message);
    else
        m_sink->warn(place, m_attribute, message);
}
void KvSpfReadFiler::diagnostic(const char* message) {
    warn(message);
}
void KvSpfReadFiler::lost(const char* message) {
    warn(message, true);
}
void KvSpfReadFiler::valueProblem(const char* message, bool lost) {
    warnAt(m_value, message, lost);
}
void KvSpfReadFiler::aggregateProblem(const char* message, bool lost) {
    warnAt(m_aggregate, message, lost);
}

std::string KvSpfReadFiler::describeNext() const {
    if (m_p >= m_end)
        return "the end of the record";
    const char c = *m_p;
    if (static_cast<unsigned char>(c) >= 0x20 && static_cast<unsigned char>(c) < 0x7F)
        return std::string("\"") + c + "\"";
    char buf[16];
    std::snprintf(buf, sizeof buf, "byte 0x%02X", static_cast<unsigned char>(c));
    return buf;
}

void KvSpfReadFiler::passBlanks() {
    for (;;) {
        while (m_p < m_end && (*m_p == ' ' || *m_p == '\n' || *m_p == '\r' || *m_p == '\t'))
            ++m_p;
        if (m_p + 1 < m_end && m_p[0] == '/' && m_p[1] == '*') {
            const char* close = nullptr;
            for (const char* q = m_p + 2; q + 1 < m_end; ++q) {
                if (q[0] == '*' && q[1] == '/') {
                    close = q;
                    break;
                }
            }
            if (!close)
                fail("comment without its end");
            m_p = close + 2;
            continue;
        }
        return;
    }
}

void KvSpfReadFiler::missingParameter() const {
    throw KvSpfError(offset(), m_attribute + 1,
                     "parameter " + std::to_string(m_attribute + 1) +
                         " missing: the record ends after parameter " +
                         std::to_string(m_attribute));
}

void KvSpfReadFiler::separatorAfterBlanks() {
    blanks();
    if (m_p >= m_end && m_depth == 0)
        missingParameter();
    if (m_p >= m_end || *m_p != ',')
        fail("expected \",\", found " + describeNext());
    ++m_p;
    if (m_depth == 0)
        nextParameter();
}

void KvSpfReadFiler::open() {
    blanks();
    if (m_p >= m_end || *m_p != '(')
        fail("expected \"(\", found " + describeNext());
    ++m_p;
    ++m_depth;
}

void KvSpfReadFiler::close() {
    blanks();
    if (m_p >= m_end || *m_p != ')')
        fail("expected \")\", found " + describeNext());
    ++m_p;
    --m_depth;
}

bool KvSpfReadFiler::skipUntilRet(char c) {
    blanks();
    if (m_p < m_end && *m_p == c) {
        if (c == '$') // a "$" member
            m_value = m_p;
        else if (c == '(' && m_depth == 0)
            m_aggregate = m_p;
        ++m_p;
        if (c == ')')
            --m_depth;
        else if (c == '(')
            ++m_depth;
        else if (c == ',' && m_depth == 0)
            nextParameter();
        return true;
    }
    return false;
}

// skipUntil(','), skipUntilRet('$') and skipUntilRet('(') in one pass.
int KvSpfReadFiler::openAggregate(bool notFirst) {
    if (notFirst) {
        blanks();
        if (m_p < m_end && *m_p == ',') {
            ++m_p;
            if (m_depth == 0)
                nextParameter();
        } else {
            if (m_depth == 0 && m_p >= m_end)
                missingParameter();
            fail("expected \",\" before the aggregate");
        }
    }
    blanks();
    if (m_p < m_end && *m_p == '$') {
        m_value = m_p++;
        return 0;
    }
    if (m_p >= m_end || *m_p != '(')
        fail("expected an aggregate \"(\" or \"$\"");
    if (m_depth == 0)
        m_aggregate = m_p;
    ++m_p;
    ++m_depth;
    return 1;
}

bool KvSpfReadFiler::skipUntil(char c) {
    if (skipUntilRet(c))
        return true;
    if (c == ',' && m_depth == 0 && m_p >= m_end)
        missingParameter();
    return false;
}

void KvSpfReadFiler::expectRecordEnd() {
    blanks();
    if (m_p < m_end) {
        if (*m_p == ',')
            throw KvSpfError(offset(), m_attribute + 1,
                             "parameter " + std::to_string(m_attribute + 1) +
                                 " is one more than the entity's " + std::to_string(m_attribute));
        fail("expected the end of the parameters, found " + describeNext());
    }
}

// The number token at the current position (after blanks): where it starts and ends, where its
// digits start and whether it is a REAL. Throws for a token that is no number.
KvSpfReadFiler::NumberToken KvSpfReadFiler::numberToken() {
    blanks();
    NumberToken t;
    t.start = m_p;
    const char* q = m_p;
    if (q < m_end && (*q == '+' || *q == '-'))
        ++q;
    t.digits = q;
    while (q < m_end && isDigit(*q))
        ++q;
    if (q == t.digits)
        fail("expected a number, found " + describeNext());
    if (q < m_end && *q == '.') {
        t.isReal = true;
        ++q;
        while (q < m_end && isDigit(*q))
            ++q;
    }
    if (q < m_end && (*q == 'E' || *q == 'e')) {
        const char* e = q + 1;
        if (e < m_end && (*e == '+' || *e == '-'))
            ++e;
        if (!(e < m_end && isDigit(*e))) {
            m_p = q;
            fail("malformed real exponent");
        }
        t.isReal = true;
        q = e;
        while (q < m_end && isDigit(*q))
            ++q;
    }
    t.end = q;
    return t;
}

// True for a real token out of the double range by its size, not its greatness: a nonzero
// mantissa and a negative exponent (from_chars says out of range for both).
static bool underflows(const char* digits, const char* end) {
    const char* e = digits;
    while (e < end && *e != 'E' && *e != 'e')
        ++e;
    return e + 1 < end && e[1] == '-';
}

// A REAL position takes a REAL token or any INTEGER token, each as the nearest double.
double KvSpfReadFiler::realValue() {
    blanks();
    double value = 0;
    // A plain token is one numberToken() reads, to the same end.
    if (const char* end = m_closed ? plainToken<false>(m_p, m_end, nullptr, value)
                                   : plainToken<true>(m_p, m_end, nullptr, value)) {
        m_p = end;
        return value;
    }
    const NumberToken t = numberToken();
    const char* from = (*t.start == '+') ? t.start + 1 : t.start;
    const auto r = std::from_chars(from, t.end, value);
    if (r.ec == std::errc::result_out_of_range && r.ptr == t.end && underflows(t.digits, t.end)) {
        // Nearer to zero than the least subnormal: the nearest double is a zero of its sign.
        m_p = t.start;
        warn("real " + std::string(t.start, size_t(std::min<int64_t>(t.end - t.start, 40))) +
                 " underflows the double range: read as the nearest double, " +
                 (*t.start == '-' ? "-0." : "0."),
             true);
        m_p = t.end;
        return *t.start == '-' ? -0.0 : 0.0;
    }
    if (r.ec == std::errc::result_out_of_range)
        fail("real outside the double range");
    if (r.ec != std::errc() || r.ptr != t.end)
        fail("malformed real");
    m_p = t.end;
    // An INTEGER token keeps its integer value, so "-0" is 0.
    return !t.isReal && value == 0 ? 0.0 : value;
}

// An INTEGER position: a token in the 64-bit range (EXPRESS sets INTEGER no bound; a value
// past 64 bits is an error), or in the 32-bit range where `narrow`.
int64_t KvSpfReadFiler::integerValue(bool narrow) {
    const NumberToken t = numberToken();
    if (t.isReal)
        fail("expected an integer, found a real");
    const bool negative = *t.start == '-';
    // The magnitude, up to 2^63 (the magnitude of INT64_MIN).
    constexpr uint64_t kMost = uint64_t(1) << 63;
    uint64_t magnitude = 0;
    bool outside = false;
    for (const char* d = t.digits; d < t.end && !outside; ++d) {
        const uint64_t digit = uint64_t(*d - '0');
        if (magnitude > (kMost - digit) / 10)
            outside = true;
        else
            magnitude = magnitude * 10 + digit;
    }
    outside = outside || (!negative && magnitude == kMost);
    const int64_t value = outside ? 0 : negative ? int64_t(0 - magnitude) : int64_t(magnitude);
    if (outside || (narrow && (value > INT32_MAX || value < INT32_MIN)))
        fail("integer " + std::string(t.start, size_t(std::min<int64_t>(t.end - t.start, 40))) +
             (t.end - t.start > 40 ? "..." : "") +
             (narrow ? " outside the range -2147483648 to 2147483647 of an INTEGER list member"
                     : " outside the 64-bit INTEGER range -9223372036854775808 to "
                       "9223372036854775807"));
    m_p = t.end;
    return value;
}

void KvSpfReadFiler::stringToken(KvAnsiString& text) {
    blanks();
    if (plainString(text))
        return;
    if (m_p >= m_end || *m_p != '\'')
        fail("expected a string, found " + describeNext());
    stringTokenRest(text, m_p + 1, m_p + 1);
}

void KvSpfReadFiler::stringTokenRest(KvAnsiString& text, const char* start, const char* q) {
    bool plain = true;
    const char* outside = nullptr; // the first byte a string may not hold as it stands
    int32_t outsideCount = 0;
    for (;;) {
        if (q >= m_end)
            fail("string without its closing quote");
        const char c = *q;
        if (c == '\'') {
            if (q + 1 < m_end && q[1] == '\'') {
                plain = false;
                q += 2;
                continue;
            }
            break;
        }
        if (c == '\\')
            plain = false;
        if (static_cast<unsigned char>(c - 0x20) > 0x5E) [[unlikely]] {
            outside = outside ? outside : q;
            ++outsideCount;
        }
        ++q;
    }
    if (outside) [[unlikely]]
        outsideBytes(outside, outsideCount);
    const std::string_view raw(start, size_t(q - start));
    if (plain) {
        text.assign(raw);
    } else {
        std::string decoded, message, warning;
        bool changed = false;
        if (!KvSpfText::decodeString(raw, decoded, message, warning, changed)) {
            m_p = start;
            fail(message);
        }
        if (!warning.empty())
            warn(warning, changed);
        text = KvAnsiString(std::move(decoded));
    }
    m_p = q + 1;
}

// Bytes outside 0x20-0x7E in a string (a TAB, a line end, ISO 8859-1 or UTF-8 bytes): a file
// gives them as escapes only. They are kept as they stand; a write gives them as escapes.
void KvSpfReadFiler::outsideBytes(const char* first, int32_t count) {
    char byte[8];
    std::snprintf(byte, sizeof byte, "0x%02X", static_cast<unsigned char>(*first));
    const char* const p = m_p;
    m_p = first;
    warn(std::string("byte ") + byte + " in a string: a physical file holds only 0x20-0x7E " +
         "there, other characters as escapes (" + std::to_string(count) +
         (count == 1 ? " such byte" : " such bytes") + " in the string, kept as they stand)");
    m_p = p;
}

void KvSpfReadFiler::binaryToken(KvAnsiString& text) {
    blanks();
    if (m_p >= m_end || *m_p != '"')
        fail("expected a binary \"...\", found " + describeNext());
    const char* start = m_p + 1;
    const char* q = start;
    while (q < m_end && *q != '"') {
        const char c = *q;
        const bool hex = isDigit(c) || (c >= 'A' && c <= 'F');
        if (!hex || (q == start && c > '3')) {
            m_p = q;
            fail("bad binary digit");
        }
        ++q;
    }
    if (q >= m_end)
        fail("binary without its closing quote");
    if (q == start)
        fail("empty binary");
    text = KvAnsiString(std::string(start, size_t(q - start)));
    m_p = q + 1;
}

void KvSpfReadFiler::referenceToken(KvDAIObjectId& id) {
    blanks();
    if (!plainReference(id))
        referenceTokenRest(id);
}

void KvSpfReadFiler::referenceTokenRest(KvDAIObjectId& id) {
    if (m_p >= m_end || *m_p != '#')
        fail("expected a reference, found " + describeNext());
    const char* q = m_p + 1;
    int64_t number = 0;
    const char* digits = q;
    while (q < m_end && isDigit(*q)) {
        number = number * 10 + (*q - '0');
        if (number > INT32_MAX)
            fail("instance number outside 32 bits");
        ++q;
    }
    if (q == digits)
        fail("\"#\" without an instance number");
    if (number == 0)
        fail("instance number #0");
    KvDbStub* stub = m_ids ? m_ids->get(int32_t(number)) : nullptr;
    if (!stub) {
        const std::string* why = m_ids ? m_ids->leftOut(int32_t(number)) : nullptr;
        warn(why ? "refers to #" + std::to_string(number) + ", left out: " + *why
                 : "reference to missing instance #" + std::to_string(number),
             true);
        id = KvDAIObjectId::kNull;
    } else {
        id = KvDAIObjectId(stub);
    }
    m_p = q;
}

// After unsetParameter() the blanks before the token are passed: the plain forms are tried
// there, anything else is read by the token's own operation. Not inlined (rdPrimitive() calls
// it), so it is not split in two calls either.
[[gnu::noinline]] KvResult KvSpfReadFiler::rdReference(KvDAIObjectId& id, bool notFirst) {
    readReference(id, notFirst);
    return eOk;
}

KvResult KvSpfReadFiler::rdKvAnsiString(KvAnsiString& text, bool, bool notFirst) {
    readString(text, notFirst);
    return eOk;
}

KvResult KvSpfReadFiler::rdBinary(KvAnsiString& text, bool, bool notFirst) {
    if (unsetParameter(notFirst))
        text = aggrUnset<KvAnsiString>();
    else
        binaryToken(text);
    return eOk;
}

double KvSpfReadFiler::unsetReal() {
    return aggrUnset<double>();
}

KvResult KvSpfReadFiler::rdDouble(double& value, bool, bool notFirst) {
    readReal(value, notFirst);
    return eOk;
}

KvResult KvSpfReadFiler::rdInt(int& value, bool, bool notFirst) {
    if (unsetParameter(notFirst)) {
        value = Integer::kUnset32;
        return KvResult(kDaiResultNotImplemented);
    }
    value = int(integerValue(true));
    return eOk;
}

KvResult KvSpfReadFiler::rdInteger(Integer& value, bool, bool notFirst) {
    if (unsetParameter(notFirst))
        value = Integer();
    else
        value = Integer(integerValue(false));
    return eOk;
}

// The item of a BOOLEAN, or of a LOGICAL where `unknown`: 'T', 'F', 'U', or '$' when unset.
char KvSpfReadFiler::truthItem(bool notFirst, bool unknown) {
    if (unsetParameter(notFirst))
        return '$';
    // ".T.", ".F." (or ".U."), as enumItem() reads them.
    if (m_end - m_p >= 3 && m_p[0] == '.' && m_p[2] == '.' &&
        (m_p[1] == 'T' || m_p[1] == 'F' || (unknown && m_p[1] == 'U'))) {
        m_p += 3;
        return m_p[-2];
    }
    const char* start = m_p;
    const std::string_view item = enumItem();
    if (item == "T" || item == "F" || (unknown && item == "U"))
        return item[0];
    m_p = start;
    fail((unknown ? "expected .T., .F. or .U., found ." : "expected .T. or .F., found .") +
         std::string(item) + ".");
}

KvResult KvSpfReadFiler::rdBoolean(Boolean& value, bool, bool notFirst) {
    const char t = truthItem(notFirst, false);
    value = Boolean(t == 'T' ? Boolean::kTrue : t == 'F' ? Boolean::kFalse : Boolean::kUnset);
    return eOk;
}

KvResult KvSpfReadFiler::rdLogical(Logical& value, bool, bool notFirst) {
    const char t = truthItem(notFirst, true);
    value = Logical(t == 'T'   ? Logical::kTrue
                    : t == 'F' ? Logical::kFalse
                    : t == 'U' ? Logical::kUnknown
                               : Logical::kUnset);
    return eOk;
}

KvAnsiString KvSpfReadFiler::rdEnumerationToStr(bool, bool notFirst) {
    if (unsetParameter(notFirst))
        return KvAnsiString();
    return KvAnsiString(std::string(enumItem()));
}

KvResult KvSpfReadFiler::rdEnumerationItem(std::string_view& item, bool, bool notFirst) {
    item = readEnumerationItem(notFirst);
    return eOk;
}

KvResult KvSpfReadFiler::rdLimitedString(char* buffer, int width, bool, bool notFirst) {
    if (unsetParameter(notFirst)) {
        buffer[0] = '\xFF';
        buffer[1] = '\0';
        return eOk;
    }
    // A GlobalId of plain bytes and any string without escapes go straight into the buffer.
    if (width == 22 && plainGlobalId(buffer))
        return eOk;
    if (m_p < m_end && *m_p == '\'') {
        const char* first = m_p + 1;
        const char* limit = first + std::min<int64_t>(m_end - first, int64_t(width) + 1);
        const char* q = passPlainString(first, limit, m_file.data() + m_file.size());
        if (q < m_end && *q == '\'' && !(q + 1 < m_end && q[1] == '\'') && q - first <= width) {
            const size_t length = size_t(q - first);
            std::memcpy(buffer, first, length);
            std::memset(buffer + length, 0, size_t(width) + 1 - length);
            m_p = q + 1;
            return eOk;
        }
    }
    limitedStringRest(buffer, width);
    return eOk;
}

// A limited string with escapes, or one that may be too long.
void KvSpfReadFiler::limitedStringRest(char* buffer, int width) {
    const char* start = m_p;
    KvAnsiString text;
    stringToken(text);
    if (text.length() > width) {
        // Bytes that were no UTF-8 are written as \X\hh, which reads as the ISO 8859-1
        // character: a text of one byte per character keeps its width so.
        std::string bytes;
        const std::string& t = text.str();
        for (size_t i = 0; i < t.size(); ++i) {
            const unsigned char c = static_cast<unsigned char>(t[i]);
            const unsigned char next = i + 1 < t.size() ? static_cast<unsigned char>(t[i + 1]) : 0;
            if ((c == 0xC2 || c == 0xC3) && (next & 0xC0) == 0x80) {
                bytes += char(((c & 0x03) << 6) | (next & 0x3F));
                ++i;
            } else {
                bytes += char(c);
            }
        }
        if (bytes.size() <= size_t(width))
            text = KvAnsiString(std::move(bytes));
    }
    if (text.length() > width) {
        m_p = start;
        fail("text of " + std::to_string(text.length()) + " characters, longer than " +
             std::to_string(width));
    }
    std::memset(buffer, 0, size_t(width) + 1);
    std::memcpy(buffer, text.c_str(), size_t(text.length()));
}

KvResult KvSpfReadFiler::rdDerive(bool notFirst) {
    separator(notFirst);
    blanks();
    if (m_p < m_end && *m_p == '*') {
        ++m_p;
        return eOk;
    }
    // A value where "*" belongs: passed over (one whole parameter) and reported.
    const char* start = m_p;
    int depth = 0;
    while (m_p < m_end) {
        const char c = *m_p;
        if (c == '\'' || c == '"') {
            const char* q = m_p + 1;
            while (q < m_end && *q != c)
                ++q;
            if (q >= m_end)
                fail("string without its closing quote");
            m_p = q + 1;
            if (c == '\'' && m_p < m_end && *m_p == '\'')
                continue;
            continue;
        }
        if (c == '(')
            ++depth;
        else if (c == ')') {
            if (depth == 0)
                break;
            --depth;
        } else if (c == ',' && depth == 0)
            break;
        ++m_p;
    }
    if (m_p == start)
        fail("expected \"*\", found " + describeNext());
    if (!m_checksRules)
        warnAt(start, "value where \"*\" belongs skipped", true);
    return eOk;
}

void KvSpfReadFiler::selectValue(Select& value) {
    blanks();
    if (m_p < m_end && *m_p == '$') {
        ++m_p;
        value.nullify();
        return;
    }
    if (m_p < m_end && *m_p == '#') {
        const char* at = m_p;
        KvDAIObjectId id;
        referenceToken(id);
        if (id.isNull()) {
            value.nullify();
            return;
        }
        if (!value.setHandle(id) && !m_checksRules)
            warnAt(at,
                   "instance #" + std::to_string(id.stub()->instanceNumber()) +
                       " is none of the select's alternatives",
                   true);
        return;
    }
    const char* start = m_p;
    const char* q = passName(m_p, m_end, m_file.data() + m_file.size());
    if (q == start)
        fail("expected a select value, found " + describeNext());
    // The type name in lower case (ASCII letters only).
    std::string lower(start, size_t(q - start));
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z')
            c = char(c + 32);
    KvAnsiString typed(std::move(lower));
    m_p = q;
    if (!value.underlyingTypeName(std::move(typed))) {
        m_p = start;
        fail("type " + std::string(start, size_t(q - start)) +
             " is none of the select's alternatives");
    }
    // The alternative's own name constant, equal to the one asked for.
    const KvAnsiString& name = value.underlyingTypeName();
    open();
    switch (value.valueKind()) {
    case kSelectInt32: {
        blanks();
        m_value = m_p;
        value.setInt64(integerValue(false));
        break;
    }
    case kSelectDouble: {
        value.setDouble(realValue());
        break;
    }
    case kSelectBoolean: {
        Boolean v;
        rdBoolean(v, false, false);
        value.setBoolean(v);
        break;
    }
    case kSelectLogical: {
        Logical v;
        rdLogical(v, false, false);
        value.setLogical(v);
        break;
    }
    case kSelectString: {
        KvAnsiString v;
        if (name == "ifcbinary")
            binaryToken(v);
        else
            stringToken(v);
        value.setString(v);
        break;
    }
    case kSelectAggr:
    case kSelectEnum: {
        const KvResult r = value.readTyped(name, this);
        if (r == KvResult(kDaiResultBadEnumText)) {
            // At the item, which the typed read began with.
            warnAt(m_value, "unknown enumeration item in " + std::string(start, size_t(q - start)),
                   true);
            value.nullify();
        } else if (r != eOk) {
            fail("value of " + std::string(start, size_t(q - start)) + " cannot be read");
        }
        break;
    }
    default:
        fail("type " + std::string(start, size_t(q - start)) + " takes no typed value");
    }
    close();
}

KvResult KvSpfReadFiler::rdSelect(Select& value, bool, bool notFirst) {
    separator(notFirst);
    selectValue(value);
    return eOk;
}

KvResult KvSpfReadFiler::rdPrimitive(int& value, bool notFirst) {
    return rdInt(value, false, notFirst);
}
KvResult KvSpfReadFiler::rdPrimitive(int64_t& value, bool notFirst) {
    Integer wide;
    rdInteger(wide, false, notFirst);
    if (!wide.isSet())
        return KvResult(kDaiResultNotImplemented);
    value = wide.value();
    return eOk;
}
KvResult KvSpfReadFiler::rdPrimitive(double& value, bool notFirst) {
    return rdDouble(value, false, notFirst);
}
KvResult KvSpfReadFiler::rdPrimitive(KvDAIObjectId& value, bool notFirst) {
    return rdReference(value, notFirst);
}
KvResult KvSpfReadFiler::rdPrimitive(KvAnsiString& value, bool notFirst) {
    return rdKvAnsiString(value, false, notFirst);
}
KvResult KvSpfReadFiler::rdPrimitive(Select& value, bool notFirst) {
    separator(notFirst);
    selectValue(value);
    return eOk;
}

} // namespace KvDAI
