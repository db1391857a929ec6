// The XYZ column scan: lines read with bounds, fields split as the form shows them, column
// marks, roles and the separator the form picks.
#include <LM_Orrery/KvLmXyzColumns.h>

#include "LmImport.h"

#include <BK_Root/KvNumberText.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Guesses how a text file of points is laid out from its first lines. Bounded line reads feed
// scan(), which splits lines into fields and keeps marks per column (numeric, integer, byte);
// assignRoles() then turns marks and header into coordinate, colour or number roles.
// assignedColumns() reduces that to a count, and pickSeparator() compares the counts of the
// candidate separators, which is how detectSeparator() runs the whole chain on a file. The limits
// here keep very long lines and huge files from costing unbounded memory or time.
constexpr int64_t kLineKeep = 64 * 1024;
constexpr int64_t kScanLimit = 64ll * 1024 * 1024;
constexpr int64_t kBlock = 1 << 20;

/// The length of the white space that starts at p (a Unicode space as UTF-8), or 0.
size_t spaceAt(const char* p, const char* end) {
    // Bytes are compared as unsigned, because a plain char may be signed and would then never
    // equal values such as 0xC2.
    const auto b = [&](size_t i) { return uint8_t(p[i]); };
    const size_t n = size_t(end - p);
    if (n == 0)
        return 0;
    const uint8_t c = b(0);
    if (c == ' ' || (c >= '\t' && c <= '\r'))
        return 1;
    if (n >= 2 && c == 0xC2 && (b(1) == 0x85 || b(1) == 0xA0))
        return 2;
    if (n >= 3 && c == 0xE1 && b(1) == 0x9A && b(2) == 0x80)
        return 3; // U+1680
    if (n >= 3 && c == 0xE2 && b(1) == 0x80 &&
        (b(2) <= 0x8A || b(2) == 0xA8 || b(2) == 0xA9 || b(2) == 0xAF) && b(2) >= 0x80)
        return 3; // U+2000-200A, U+2028, U+2029, U+202F
    if (n >= 3 && c == 0xE2 && b(1) == 0x81 && b(2) == 0x9F)
        return 3; // U+205F
    if (n >= 3 && c == 0xE3 && b(1) == 0x80 && b(2) == 0x80)
        return 3; // U+3000
    return 0;
}

/// The text without the white space at its ends.
std::string_view trimmed(std::string_view text) {
    const char* p = text.data();
    const char* const end = p + text.size();
    while (const size_t n = spaceAt(p, end))
        p += n;
    // The scan runs forward since a multi-byte space is recognised by its lead byte. Stepping one
    // byte through other UTF-8 characters is fine: continuation bytes match no lead byte tested in
    // spaceAt().
    const char* last = p; // after the last byte that is no white space
    for (const char* q = p; q < end;)
        if (const size_t n = spaceAt(q, end))
            q += n;
        else
            last = ++q;
    return std::string_view(p, size_t(last - p));
}

/// The text with its runs of white space made one blank and none at its ends.
std::string simplified(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    const char* p = text.data();
    const char* const end = p + text.size();
    bool pending = false;
    while (p < end) {
        if (const size_t s = spaceAt(p, end)) {
            p += s;
            // A blank is only owed once something was written, and is paid when the next text byte
            // arrives, so neither leading nor trailing white space leaves one.
            pending = !out.empty();
            continue;
        }
        if (pending)
            out += ' ';
        pending = false;
        out += *p++;
    }
    return out;
}

/// Lines of a reader in blocks, at most kLineKeep bytes of each kept and kScanLimit read in all.
class BoundedLines {
public:
    explicit BoundedLines(const KvLmXyzColumns::ReadBytes& read)
        : m_read(read)
        , m_block(new char[kBlock]) {}
    /// False at the end or past the limit. `length` counts the whole line without its end.
    bool next(std::string& kept, int64_t& length) {
        kept.clear();
        length = 0;
        bool any = false;
        while (true) {
            // A line may span several blocks, so the loop goes on until a newline or the end of
            // input. A last line without a newline still counts, while a newline at the very end
            // yields no extra empty line.
            if (m_pos == m_size && !refill())
                break;
            any = true;
            const char* start = m_block.get() + m_pos;
            const char* end =
                static_cast<const char*>(std::memchr(start, '\n', size_t(m_size - m_pos)));
            const int64_t body = end ? end - start : m_size - m_pos;
            length += body;
            // Beyond kLineKeep the bytes are dropped but still counted in length, which keeps the
            // average line length right.
            if (int64_t(kept.size()) < kLineKeep)
                kept.append(start,
                            size_t(std::min<int64_t>(body, kLineKeep - int64_t(kept.size()))));
            m_pos += body + (end ? 1 : 0);
            if (end)
                break;
        }
        if (!kept.empty() && kept.back() == '\r')
            kept.pop_back(), --length;
        return any;
    }

private:
    bool refill() {
        // Reaching the limit looks like the end of the file, so the line being read is returned as
        // far as it got.
        if (m_total >= kScanLimit)
            return false;
        const int64_t n = m_read(m_block.get(), std::min<int64_t>(kBlock, kScanLimit - m_total));
        if (n <= 0)
            return false;
        m_total += n;
        m_pos = 0;
        m_size = n;
        return true;
    }

    // Held by reference: the read function must outlive this object.
    const KvLmXyzColumns::ReadBytes& m_read;
    std::unique_ptr<char[]> m_block;
    int64_t m_pos = 0;
    int64_t m_size = 0;
    int64_t m_total = 0;
};

/// A line that is no data line: a comment ("//" at its start, or '#' after blanks).
bool isComment(const std::string& line) {
    if (line.compare(0, 2, "//") == 0)
        return true;
    const size_t first = line.find_first_not_of(" \t");
    return first != std::string::npos && line[first] == '#';
}

// Changes ASCII letters only, independent of the locale; other bytes pass through.
std::string upper(std::string s) {
    for (char& c : s)
        if (c >= 'a' && c <= 'z')
            c = char(c - 'a' + 'A');
    return s;
}

} // namespace

int64_t KvLmXyzColumns::Scan::estimate() const {
    if (dataLines <= 0)
        return -1;
    // With 3000 characters in 100 data lines the average is 30, so a file of 3,000,000 bytes is
    // estimated at 100,000 lines. Header and comment bytes are part of the file size and so count
    // as data.
    const int64_t average = characters / dataLines;
    return average > 0 ? fileSize / average : -1;
}

std::vector<std::string> KvLmXyzColumns::split(std::string_view line, char separator) {
    // Tabs and Unicode spaces become single blanks first, so the blank separator covers them too.
    const std::string text = simplified(line);
    std::vector<std::string> out;
    size_t from = 0;
    while (from <= text.size()) {
        size_t to = text.find(separator, from);
        if (to == std::string::npos)
            to = text.size();
        // Empty fields are dropped, not kept as gaps: "1,,2" split at the comma gives two fields,
        // and later columns move left.
        if (to > from)
            out.emplace_back(text, from, to - from);
        from = to + 1;
    }
    return out;
}

KvLmXyzColumns::Scan KvLmXyzColumns::scan(const ReadBytes& read, int64_t fileSize, char separator,
                                          char decimal, const NumberRule& number, int skipLines) {
    Scan s;
    s.fileSize = fileSize;
    BoundedLines lines(read);
    std::string raw;
    int64_t length = 0;
    bool first = true;
    // The first line read loses a byte-order mark.
    auto next = [&] {
        const bool got = lines.next(raw, length);
        // The length shrinks along with the text, so a line holding nothing but the mark counts as
        // empty.
        if (got && first && raw.compare(0, 3, "\xEF\xBB\xBF") == 0)
            raw.erase(0, 3), length -= 3;
        first = false;
        return got;
    };
    bool headerTaken = false;
    // The count is tested before next(), so with nothing left to skip no line is consumed. Empty
    // lines do not count as skipped, comment lines do, and the first line skipped becomes the
    // header.
    for (int skipped = 0; skipped < skipLines && next();) {
        if (raw.empty() && length == 0)
            continue;
        if (!headerTaken) {
            s.header = raw;
            headerTaken = true;
        }
        ++skipped;
    }
    while (s.dataLines < kScannedLines && next()) {
        if ((raw.empty() && length == 0) || isComment(raw))
            continue;
        const int64_t d = s.dataLines++;
        // Only the first kShownLines data lines are split and judged; later ones just improve the
        // average length.
        if (d < kShownLines) {
            std::vector<std::string> fields = split(raw, separator);
            const int n = std::min<int>(int(fields.size()), kColumns);
            fields.resize(size_t(n));
            // A line with more fields than any before it adds columns with all marks set. It also
            // restarts the marks of its earlier numeric columns below, so a short title line does
            // not spoil them.
            const bool wider = n > s.width;
            if (wider) {
                s.marks.resize(size_t(n));
                for (int j = s.width; j < n; ++j)
                    s.marks[size_t(j)] = kNumeric | kInteger | kByte;
                s.width = n;
            }
            std::vector<bool> bad(size_t(n), false);
            for (size_t j = 0; j < size_t(n); ++j) {
                double v = 0.0;
                // A field that is no number clears all marks of its column, and later numbers do
                // not bring them back except in the two restart cases below.
                if (!number(fields[j], v)) {
                    s.marks[j] = 0;
                    bad[j] = true;
                    continue;
                }
                // A first line of titles does not spoil a column whose second value is a number.
                if (wider || (d == 1 && !(s.marks[j] & kNumeric)))
                    s.marks[j] = kNumeric | kInteger | kByte;
                // The text decides, not the value: "12" keeps all three marks, "300" loses the
                // byte mark, and "5.0" loses integer and with it byte.
                if (fields[j].find(decimal) != std::string::npos)
                    s.marks[j] &= uint8_t(~kInteger);
                if (!(s.marks[j] & kInteger) || v < 0 || v > 255)
                    s.marks[j] &= uint8_t(~kByte);
            }
            s.rows.push_back(std::move(fields));
            s.bad.push_back(std::move(bad));
        }
        // The added one stands for the line end, so that the average can be set against the file
        // size.
        s.characters += length + 1;
    }
    // The header tidied: white space at its ends, then the slashes before it.
    std::string_view h = trimmed(s.header);
    while (!h.empty() && h.front() == '/')
        h.remove_prefix(1);
    // The view points into s.header, so a new string is built from it before the old one is
    // replaced.
    s.header = std::string(h);
    return s;
}

// Works in one of two ways. A header with at least as many names as columns assigns roles by name;
// otherwise the header is cleared and roles follow from position and marks. Both states and roles
// are updated in place, and states must be at least as long as the columns handled.
void KvLmXyzColumns::assignRoles(const std::vector<uint8_t>& marks, int width, char separator,
                                 std::string& header, std::vector<int32_t>& states,
                                 std::vector<int32_t>& roles) {
    // Columns out of range read as unmarked, so the look-ahead to i + 1 and i + 2 needs no check
    // of its own.
    const auto mark = [&](int i) {
        return i >= 0 && size_t(i) < marks.size() ? marks[size_t(i)] : uint8_t(0);
    };
    const int columns = std::min<int>(width, int(roles.size()));
    bool given[7] = {};
    const std::vector<std::string> fields = split(header, separator);
    if (int(fields.size()) < columns) {
        header.clear();
        for (int i = 0; i < columns; ++i) {
            // A single column is never assigned by position.
            if (states[size_t(i)] != kNumericColumn || columns < 2) {
                states[size_t(i)] = kUnassigned;
                continue;
            }
            roles[size_t(i)] = kNone;
            int role = kNumber;
            if (!(given[kX] && given[kY] && given[kZ])) {
                // An integer column before a non-integer one is taken as a point number if three
                // more columns can hold the coordinates: "1 2.5 3.5 4.5" gives number, X, Y, Z.
                const bool leadingNumber =
                    columns > 3 && i == 0 && (mark(0) & kInteger) && !(mark(1) & kInteger);
                role = leadingNumber ? kNumber : (!given[kX] ? kX : !given[kY] ? kY : kZ);
            } else {
                const int c = int(given[kRed]) + int(given[kGreen]) + int(given[kBlue]);
                // Colours need room for the ones still due. With six columns and X, Y, Z given,
                // column 3 has c = 0 and 3 + 2 < 6, so it may be red; with five columns 5 < 5
                // fails and it stays a number.
                if ((mark(i) & kByte) && c < 3 && i + 2 - c < columns) {
                    const bool nextBytes = (mark(i + 1) & kByte) && (mark(i + 2) & kByte);
                    // The two following columns are checked only before red is given; green and
                    // blue then rely on that check.
                    if (c == 0 && !nextBytes)
                        role = kNumber;
                    else
                        role = !given[kRed] ? kRed : !given[kGreen] ? kGreen : kBlue;
                }
            }
            roles[size_t(i)] = role;
            if (role != kNumber)
                given[role] = true;
            states[size_t(i)] = kAssigned;
        }
        return;
    }
    for (int i = 0; i < columns; ++i) {
        if (states[size_t(i)] != kNumericColumn && states[size_t(i)] != kUnassigned)
            continue;
        const std::string f = upper(fields[size_t(i)]);
        int role = kNone;
        const auto may = [&](int r) { return !given[r]; };
        const auto has = [&](const char* word) { return f.find(word) != std::string::npos; };
        // Coordinates match on the first letter, colours on the whole letter or a contained word.
        // A role already given is passed over, so a second X column falls through to the later
        // tests; kNumber alone may repeat.
        if (f.compare(0, 1, "X") == 0 && may(kX))
            role = kX;
        else if (f.compare(0, 1, "Y") == 0 && may(kY))
            role = kY;
        else if (f.compare(0, 1, "Z") == 0 && may(kZ))
            role = kZ;
        else if ((f == "R" || has("RED")) && may(kRed))
            role = kRed;
        else if ((f == "G" || has("GREEN")) && may(kGreen))
            role = kGreen;
        else if ((f == "B" || has("BLUE")) && may(kBlue))
            role = kBlue;
        else if (has("NUMBER"))
            role = kNumber;
        // A name that matches nothing leaves the column's state and role as they were.
        if (role == kNone)
            continue;
        roles[size_t(i)] = role;
        if (role != kNumber)
            given[role] = true;
        states[size_t(i)] = kAssigned;
    }
}

int KvLmXyzColumns::assignedColumns(const Scan& scan, char separator) {
    if (scan.dataLines <= 0 || scan.width < 1)
        return 0;
    std::vector<int32_t> states(size_t(scan.width)), roles(size_t(scan.width), kNumber);
    for (size_t i = 0; i < states.size(); ++i)
        states[i] =
            i < scan.marks.size() && (scan.marks[i] & kNumeric) ? kNumericColumn : kNotNumeric;
    // A copy, because assignRoles() may clear the header it is given.
    std::string header = scan.header;
    assignRoles(scan.marks, scan.width, separator, header, states, roles);
    // Columns with the number role count as well, not just coordinates and colours.
    return int(std::count(states.begin(), states.end(), int32_t(kAssigned)));
}

char KvLmXyzColumns::pickSeparator(const std::function<int(char)>& assigned) {
    char best = 0;
    int most = 0;
    for (const char s : {' ', ',', ';'}) {
        const int n = assigned(s);
        if (n >= 3)
            return s;
        // The strict comparison lets the earlier candidate win a tie: counts of 1, 2 and 2 pick
        // the comma. A count of three or more has already ended the search, so later candidates
        // are not scanned.
        if (n > most)
            most = n, best = s;
    }
    return best ? best : ' ';
}

bool KvLmXyzColumns::plainNumber(std::string_view text, double& value) {
    const char* p = text.data();
    const char* end = p + text.size();
    while (p < end && (*p == ' ' || *p == '\t'))
        ++p;
    while (end > p && (end[-1] == ' ' || end[-1] == '\t'))
        --end;
    if (p < end && *p == '+')
        ++p;
    const auto r = kvNumberFromChars(p, end, value);
    // The whole text must be used up, so "12abc" fails, as do empty text and infinite or NaN
    // results.
    return p < end && r.ec == std::errc() && r.ptr == end && std::isfinite(value);
}

char KvLmXyzColumns::detectSeparator(const KvString& path) {
    // Regular files only, opened without waiting (a FIFO would wait for a writer).
    const int fd = LmImport::openRegularFile(path);
    if (fd < 0)
        return ' ';
    struct stat st {};
    // A failed fstat gives size 0, which affects only the line estimate, and that plays no part in
    // picking the separator.
    const int64_t size = ::fstat(fd, &st) == 0 ? int64_t(st.st_size) : 0;
    const char picked = pickSeparator([&](char separator) {
        // Each candidate scans from the start again: pread takes its own offset and leaves the
        // descriptor's position alone.
        int64_t at = 0;
        const ReadBytes read = [fd, &at](char* buffer, int64_t n) {
            const ssize_t got = ::pread(fd, buffer, size_t(n), off_t(at));
            // An error (-1) does not move the offset, and the negative result ends the scan like
            // the end of the file.
            at += got > 0 ? got : 0;
            return int64_t(got);
        };
        return assignedColumns(scan(read, size, separator, '.', plainNumber, 0), separator);
    });
    ::close(fd);
    return picked;
}
