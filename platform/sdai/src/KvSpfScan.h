// KvSpfScan: the physical-file reader's lexer level (header, record scan) and its problem list.
#pragma once

#include <sdai/KvSpfFilers.h>
#include <sdai/KvSpfReader.h>
#include <sdai/KvSpfTokenScan.h>

#include <BK_Alloc/KvAlloc.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace KvDAI {

inline bool spfIsDigit(char c) {
    return c >= '0' && c <= '9';
}
inline bool spfIsNameChar(char c) {
    return spf_scan::isNameChar(c);
}

/// A record of the DATA section, 32 bytes (a large file holds millions): its instance is the one
/// of its number in the id index while `number` is not 0.
struct KvSpfRecord {
    int64_t paramsBegin; // after the "("
    int64_t paramsEnd;   // at the closing ")"
    int64_t nameBegin;
    int32_t number;     // 0 once the record has no instance (a duplicate, an unknown name)
    uint32_t startBack; // nameBegin less the offset of the "#", or kFarStart
    static constexpr uint32_t kFarStart = UINT32_MAX;
};
static_assert(sizeof(KvSpfRecord) == 32, "records stay small");

/// The records and the starts too far before their names for a KvSpfRecord.
struct KvSpfRecords {
    std::vector<KvSpfRecord, KvPlatformAllocator<KvSpfRecord>> list;
    std::vector<std::pair<size_t, int64_t>> farStarts; // (index, start), in index order

    void add(int64_t start, int64_t paramsBegin, int64_t paramsEnd, int64_t nameBegin,
             int32_t number);
    /// The offset of the "#" of a record.
    int64_t start(size_t index) const;
    /// Appends another's records after these.
    void append(const KvSpfRecords& other);
};

[[gnu::always_inline]] inline void KvSpfRecords::add(int64_t start, int64_t paramsBegin,
                                                     int64_t paramsEnd, int64_t nameBegin,
                                                     int32_t number) {
    const int64_t back = nameBegin - start;
    const bool far = back >= int64_t(KvSpfRecord::kFarStart);
    if (far) [[unlikely]]
        farStarts.emplace_back(list.size(), start);
    list.push_back(
        {paramsBegin, paramsEnd, nameBegin, number, far ? KvSpfRecord::kFarStart : uint32_t(back)});
}

/// A problem found while reading, at a byte offset of the file (its line and column are found
/// once the read is done).
struct KvSpfPending {
    int64_t offset;
    KvSpfProblem problem;
    int32_t followOn = 0;  // warnings counted under this one (countUnder)
    size_t baseLength = 0; // of the message before their count
};

/// The state of one scan of a file: where it is, the record it is in and the problems it found.
/// A read has one for the header, one for each part of the DATA section in each pass, and their
/// problems join the read's in file order.
class KvSpfScan : public KvSpfSink {
public:
    KvSpfScan(std::string_view file, bool stopAtFirstError)
        : m_file(file)
        , m_n(int64_t(file.size()))
        , m_stop(stopAtFirstError) {}

    std::string_view m_file;
    int64_t m_n;
    int64_t m_p = 0;
    bool m_stop;
    bool m_stopped = false;
    int32_t m_record = 0;
    std::vector<KvSpfPending> m_problems;
    int32_t m_errors = 0;
    int32_t m_warnings = 0;
    /// Just after "END-ISO-10303-21;" once a scan passed it, else -1.
    int64_t m_endOfFile = -1;
    /// The bytes are a read-only mapping of the file: pages read for the last time may be
    /// given back (dropPages), and read again from the file should they be needed.
    bool m_dropPages = false;
    /// Gives back the whole pages of [begin, end) when m_dropPages (the process's peak then
    /// holds no more of the file than it reads at once). A pass gives back what lies behind it
    /// a stretch of kDropBytes at a time.
    void dropPages(int64_t begin, int64_t end) const;
    static constexpr int64_t kDropBytes = int64_t(1) << 20;

    char at(int64_t i) const { return m_file[size_t(i)]; }

    void problem(bool error, int64_t offset, int32_t attribute, const std::string& message,
                 bool lost = false);
    void error(int64_t offset, const std::string& message, int32_t attribute = 0) {
        problem(true, offset, attribute, message);
    }
    void warn(int64_t offset, int32_t attribute, const std::string& message) override {
        problem(false, offset, attribute, message);
    }
    void lost(int64_t offset, int32_t attribute, const std::string& message) override {
        problem(false, offset, attribute, message, true);
    }
    /// Counts a warning under this record's warning at `offset`.
    bool countUnder(int64_t offset) override;
    /// Takes over the problems of a later scan (and its stop), after its own.
    void take(KvSpfScan& later);
    /// Reports what follows "END-ISO-10303-21;" (blanks aside): those bytes are not read.
    void trailer();
    /// Moves the problems into the result with their lines and columns.
    void report(KvSpfReadResult& result);

    /// Blanks and comments; false at an unterminated comment (reported, position at the end).
    [[gnu::always_inline]] bool blanks() {
        if (m_p < m_n) { // most tokens follow the one before directly
            const unsigned char c = static_cast<unsigned char>(m_file[size_t(m_p)]);
            if (c > ' ' && c != '/')
                return true;
        }
        return passBlanks();
    }
    bool passBlanks();
    bool keyword(const char* word);
    bool semicolon();
    /// What stands at the position, for a message.
    std::string found() const;
    /// "#digits blanks =" at i: the start of a record.
    bool recordStartAt(int64_t i) const;

    enum class Body { Ok, Truncated, Broken, End };
    /// The parameter list from its "(" at m_p to the matching ")" and the ";" after it. Tracks
    /// strings, comments and nesting with a counter only; a record start inside it ("#n =") is
    /// found at its "=". On Ok, close holds the offset of the
    /// matching ")". Truncated: a new record starts inside (m_p at its "#"); Broken: reported,
    /// m_p after the ";" that ended it; End: the end of the file came first (reported).
    [[gnu::always_inline]] inline Body body(int64_t& close, const char* what);
    /// After an error: on to the next ";" outside strings or the next record start.
    Body resync();

    /// The header section up to and including "DATA;"; false when reading cannot go on
    /// (reported). The header records are kept verbatim, but for their strings that hold bytes
    /// outside 0x20-0x7E, which are kept in their escaped form. Breaks of the header's rules
    /// (FILE_DESCRIPTION, FILE_NAME and FILE_SCHEMA once each, in that order, each with its
    /// parameters of their types) are warnings.
    bool header(std::vector<std::string>& kept);
    /// Scans the records of the DATA section from the position: false once the section (or the
    /// file) ended or the scan stopped, true when the next record would start at or after
    /// `limit` (the position is then that record's start, blanks and comments passed).
    bool records(KvSpfRecords& records, int64_t limit);

private:
    // Parts of body(): a quoted token from its quote at q, a comment, either of a comment and a
    // binary. Each gives where the search goes on, or -1 when body() ends (m_p and the report
    // made).
    int64_t quoted(int64_t q);
    int64_t comment(int64_t q);
    int64_t commentOrBinary(int64_t q);
    int64_t recordBefore(int64_t from, int64_t q) const;
    bool structural(int64_t open, int64_t q, int& depth, bool& deep, int64_t& close,
                    const char* what, Body& result);
    // The checks of a header record from `start` (its name) to m_p (after its ";"); the record
    // as it is kept.
    std::string headerRecord(int64_t start, std::string_view name, int64_t open, int64_t close);
    void headerOrder(const std::vector<std::pair<std::string, int64_t>>& seen);

    Body closed(int64_t q, bool deep, int64_t& close, const char* what);
    // One record from its "#"; false when the section ended.
    [[gnu::always_inline]] inline bool record(KvSpfRecords& records);
    bool dataSectionStart(bool sayFound);
};

} // namespace KvDAI
