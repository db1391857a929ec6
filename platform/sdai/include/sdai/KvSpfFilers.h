// The reading and writing filers of ISO 10303-21 physical files, the errors and problem reports
// they share with the file reader and writer.
#pragma once

#include <BK_Alloc/KvAlloc.h>
#include <BK_Root/KvAnsiString.h>
#include <BK_Root/KvError.h>
#include <sdai/KvSpfFilerBase.h>
#include <sdai/KvSpfTokenScan.h>
#include <sdai/sdaiExport.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

class KvDbStub;

namespace KvDAI {

/// A malformed or unexpected token: code 464, the byte offset in the file, the parameter (1 for
/// the first, 0 outside the parameters) and the message.
class SDAI_EXPORT KvSpfError : public KvError {
public:
    KvSpfError(int64_t offset, int32_t attribute, const std::string& message);
    ~KvSpfError() override;
    int64_t offset() const { return m_offset; }
    int32_t attribute() const { return m_attribute; }
    const std::string& message() const { return m_message; }

private:
    int64_t m_offset;
    int32_t m_attribute;
    std::string m_message;
};

/// One problem of a read or write: the record's instance number (0 outside a record), line and
/// column (1-based; 0 when unknown), the parameter (0 when not in one) and the message. `lost`:
/// a warning about a value (or text) that the read or the write left out or changed. A write
/// has no line and column: its problems in a record name the record's entity instead, as the
/// file names it ("IFCWALL").
struct SDAI_EXPORT KvSpfProblem {
    bool error = false;
    bool lost = false;
    int32_t record = 0;
    int64_t line = 0;
    int64_t column = 0;
    int32_t attribute = 0;
    std::string message;
    std::string entity;
};

/// Where the filers put their warnings.
class SDAI_EXPORT KvSpfSink {
public:
    virtual ~KvSpfSink();
    /// A warning at a byte offset of the file (reading) or in the current record (writing,
    /// offset -1).
    virtual void warn(int64_t offset, int32_t attribute, const std::string& message) = 0;
    /// A warning about a value left out or changed; the base passes it to warn().
    virtual void lost(int64_t offset, int32_t attribute, const std::string& message);
    /// A warning that follows from the one reported at `offset` (a bound that a reference to a
    /// left-out record leaves unmet): counted under that one, which tells the count. False when
    /// there is no such warning to count it under (the base), so the caller reports it.
    virtual bool countUnder(int64_t offset);
};

/// Instance numbers to ids while a file is read: dense numbers in a vector, the rest in a map.
class SDAI_EXPORT KvSpfIdIndex {
public:
    KvSpfIdIndex();
    ~KvSpfIdIndex();
    /// Prepares for numbers up to `maxNumber` among `count` records.
    void reserve(int64_t maxNumber, int64_t count);
    /// `entity`: a number its reader gives the instance's entity (KvSpfRules' ordinal), 0xFFFF
    /// for none.
    void put(int32_t number, KvDbStub* stub, uint16_t entity = 0xFFFF);
    [[gnu::always_inline]] KvDbStub* get(int32_t number) const {
        if (number >= 0 && size_t(number) < m_dense.size())
            return m_dense[size_t(number)];
        return getSparse(number);
    }
    /// True when the number has a place of its own, which put() on one thread may fill while
    /// other threads put other such numbers.
    bool hasPlace(int32_t number) const { return number >= 0 && size_t(number) < m_dense.size(); }
    /// What put() was given with the instance of that number; 0xFFFF when there is none.
    uint16_t entity(int32_t number) const;
    /// entity() of the numbers [0, denseCount()), which stay where they are until reserve().
    const uint16_t* denseEntities() const { return m_denseEntities.data(); }
    size_t denseCount() const { return m_denseEntities.size(); }
    /// A record of that number that the read left out, and why ("unknown entity IFCXXX"); its
    /// references then say so. Not while other threads read the index.
    void leaveOut(int32_t number, std::string reason);
    /// Why the record of that number was left out; null when none was.
    const std::string* leftOut(int32_t number) const;

private:
    KvDbStub* getSparse(int32_t number) const;

    std::vector<KvDbStub*, KvPlatformAllocator<KvDbStub*>> m_dense;
    std::vector<uint16_t, KvPlatformAllocator<uint16_t>> m_denseEntities;
    struct Sparse;
    Sparse* m_sparse;
};

/// A parameter of a record that reading found to be a plain list of numbers, or a plain list of
/// such lists: the parameter (1 for the first), where it ends (after its ")"), its members (or
/// rows) and the fewest and most members of a row.
struct KvSpfPlainList {
    int32_t attribute = 0;
    const char* end = nullptr;
    int32_t count = 0;
    bool rows = false;
    int32_t fewest = 0;
    int32_t most = 0;
};

/// Reads the parameters of one record from an in-memory file. Blanks and comments may stand
/// between any two tokens. Every malformed or unexpected token throws KvSpfError; values that
/// read with a change (a dangling reference, a value where "*" belongs, ...) are reported to the
/// sink and reading goes on.
class SDAI_EXPORT KvSpfReadFiler : public KvSpfFilerBase, public KvSpfReadHelper {
public:
    /// Nesting deeper than this inside a record is an error.
    static constexpr int kMaxDepth = 64;

    KvSpfReadFiler(std::string_view file, const KvSpfIdIndex* ids, KvSpfSink* sink);
    ~KvSpfReadFiler() override;
    // It points into its own buffers.
    KvSpfReadFiler(const KvSpfReadFiler&) = delete;
    KvSpfReadFiler& operator=(const KvSpfReadFiler&) = delete;

    /// Positions the filer on the parameters of a record: `begin` just after its "(", `end` at
    /// its closing ")".
    void setRecord(int64_t begin, int64_t end);
    /// Throws unless only blanks stand before the record's closing ")".
    void expectRecordEnd();
    /// Set while each record is checked against the schema's rules after it is read: the filer
    /// and the aggregate readers then leave the reports of those rules to that check (a value
    /// where "*" belongs, an instance that is none of a select's alternatives, a SET outside its
    /// bounds, a reference to an instance of another entity).
    void setChecksRules(bool checks) { m_checksRules = checks; }
    bool checksRules() const override { return m_checksRules; }
    /// While the rules are checked: where each parameter of the record read so far begins (the
    /// first at the record's begin, each further one just after its ","), for the check to find
    /// them without a walk of its own.
    const std::vector<const char*>& parameterStarts() const { return m_starts; }
    /// While the rules are checked: the parameters of the record read so far that were plain
    /// lists of numbers or plain lists of them, in parameter order.
    const std::vector<KvSpfPlainList>& plainLists() const { return m_plainLists; }
    /// The current byte offset and parameter.
    int64_t offset() const { return int64_t(m_p - m_file.data()); }
    int32_t attribute() const { return m_attribute; }

    bool isReading() const override;
    [[noreturn]] void failRead(const char* message) override;
    void diagnostic(const char* message) override;
    void lost(const char* message) override;
    void valueProblem(const char* message, bool lost) override;
    void aggregateProblem(const char* message, bool lost) override;
    KvSpfReadHelper* readHelper() override;
    bool skipUntilRet(char c) override;
    int openAggregate(bool notFirst) override;
    bool readPlainMembers(const int*& members, int32_t& count) override;
    bool readPlainMembers(const int64_t*& members, int32_t& count) override;
    bool readPlainMembers(const double*& members, int32_t& count) override;
    bool readPlainMembers(const KvDAIObjectId*& members, int32_t& count) override;
    bool readPlainRows(const int*& members, const int32_t*& rowCounts, int32_t& rows) override;
    bool readPlainRows(const int64_t*& members, const int32_t*& rowCounts, int32_t& rows) override;
    bool readPlainRows(const double*& members, const int32_t*& rowCounts, int32_t& rows) override;

    KvResult rdReference(KvDAIObjectId& id, bool notFirst) override;
    KvResult rdKvAnsiString(KvAnsiString& text, bool optional, bool notFirst) override;
    KvResult rdBinary(KvAnsiString& text, bool optional, bool notFirst) override;
    KvResult rdDouble(double& value, bool optional, bool notFirst) override;
    KvResult rdInt(int& value, bool optional, bool notFirst) override;
    KvResult rdInteger(Integer& value, bool optional, bool notFirst) override;
    KvResult rdBoolean(Boolean& value, bool optional, bool notFirst) override;
    KvResult rdLogical(Logical& value, bool optional, bool notFirst) override;
    KvResult rdSelect(Select& value, bool optional, bool notFirst) override;
    KvAnsiString rdEnumerationToStr(bool optional, bool notFirst) override;
    KvResult rdEnumerationItem(std::string_view& item, bool optional, bool notFirst) override;
    KvResult rdLimitedString(char* buffer, int width, bool optional, bool notFirst) override;
    KvResult rdDerive(bool notFirst) override;
    bool skipUntil(char c) override;
    KvResult rdPrimitive(int& value, bool notFirst) override;
    KvResult rdPrimitive(int64_t& value, bool notFirst) override;
    KvResult rdPrimitive(double& value, bool notFirst) override;
    KvResult rdPrimitive(KvDAIObjectId& value, bool notFirst) override;
    KvResult rdPrimitive(KvAnsiString& value, bool notFirst) override;
    KvResult rdPrimitive(Select& value, bool notFirst) override;

    /// rdKvAnsiString() and rdReference() inline, for a caller that reads through this class
    /// itself (not a class derived from it): the same reads without a virtual call.
    [[gnu::always_inline]] void readString(KvAnsiString& text, bool notFirst) {
        if (unsetParameter(notFirst)) {
            // The unset text (as a new instance's member holds it already).
            if (!(text.length() == 1 && text.c_str()[0] == '\xFF' && text.codepage() == CP_UTF8_46))
                text.assign("\xFF");
        } else if (!plainString(text)) {
            stringToken(text);
        }
    }
    [[gnu::always_inline]] void readReference(KvDAIObjectId& id, bool notFirst) {
        if (unsetParameter(notFirst))
            id = KvDAIObjectId::kNull;
        else if (!plainReference(id))
            referenceTokenRest(id);
    }
    /// The same of rdEnumerationItem() (the item), rdDouble() and rdLimitedString() of a GlobalId
    /// (22 characters, never after a ",").
    [[gnu::always_inline]] std::string_view readEnumerationItem(bool notFirst) {
        return unsetParameter(notFirst) ? std::string_view() : enumItem();
    }
    [[gnu::always_inline]] void readReal(double& value, bool notFirst) {
        value = unsetParameter(notFirst) ? unsetReal() : realValue();
    }
    [[gnu::always_inline]] void readGlobalId(char* buffer) {
        if (unsetParameter(false)) {
            buffer[0] = '\xFF';
            buffer[1] = '\0';
            return;
        }
        if (plainGlobalId(buffer))
            return;
        // At the token again: the general steps (the "$" and the blanks are passed as before).
        KvSpfReadFiler::rdLimitedString(buffer, 22, false, false);
    }

    /// A warning at the current position; `lost` when the value is left out or changed.
    void warn(const std::string& message, bool lost = false);
    /// The same at `at`, a place in the record.
    void warnAt(const char* at, const std::string& message, bool lost);
    /// Throws KvSpfError at the current position.
    [[noreturn]] void fail(const std::string& message) const;

private:
    // Passes blanks and comments; most tokens follow the one before directly.
    void blanks() {
        if (m_p >= m_end || (static_cast<unsigned char>(*m_p) > ' ' && *m_p != '/'))
            return;
        passBlanks();
    }
    void passBlanks();
    // Passes the "," before a value that is not the first (`notFirst`); a "," that follows
    // directly is passed inline, anything else by separatorAfterBlanks().
    void separator(bool notFirst) {
        if (!notFirst)
            return;
        if (m_p < m_end && *m_p == ',') {
            ++m_p;
            if (m_depth == 0)
                nextParameter();
            return;
        }
        separatorAfterBlanks();
    }
    void separatorAfterBlanks();
    // Passes blanks; true (and the "$" passed) when the value is "$". Where the value begins is
    // kept for its problems.
    bool dollar() {
        blanks();
        m_value = m_p;
        if (m_p < m_end && *m_p == '$') {
            ++m_p;
            return true;
        }
        return false;
    }
    // Passes the separator before a parameter (`notFirst`) and, when the parameter is $, it.
    bool unsetParameter(bool notFirst) {
        separator(notFirst);
        return dollar();
    }
    // Just after the "," that ends a parameter: the next one begins.
    void nextParameter() {
        ++m_attribute;
        if (m_checksRules)
            m_starts.push_back(m_p);
    }
    void open();
    void close();
    struct NumberToken {
        const char* start = nullptr;
        const char* digits = nullptr;
        const char* end = nullptr;
        bool isReal = false;
    };
    NumberToken numberToken();
    double realValue();
    // What a "$" REAL reads as.
    static double unsetReal();
    // `narrow`: the value goes into 32 bits (an aggregate member), so a wider one is an error.
    int64_t integerValue(bool narrow);
    [[noreturn]] void missingParameter() const;
    void stringToken(KvAnsiString& text);
    // rdLimitedString() of a string that is not plain bytes up to its width.
    [[gnu::noinline]] void limitedStringRest(char* buffer, int width);
    // At a token (after blanks): a string of plain bytes only into text and true, or false
    // (nothing consumed).
    [[gnu::always_inline]] bool plainString(KvAnsiString& text) {
        if (m_p >= m_end || *m_p != '\'')
            return false;
        const char* start = m_p + 1;
        const char* q = spf_scan::passPlainString(start, m_end, m_file.data() + m_file.size());
        // Plain bytes up to a quote that is not doubled: the text as it stands.
        if (q < m_end && *q == '\'' && !(q + 1 < m_end && q[1] == '\'')) {
            text.assign(std::string_view(start, size_t(q - start)));
            m_p = q + 1;
            return true;
        }
        return false;
    }
    // At a token (after blanks): a GlobalId of 22 plain bytes and its closing quote into the
    // buffer and true (tested sixteen bytes at a time), or false (nothing consumed).
    [[gnu::always_inline]] bool plainGlobalId(char* buffer) {
#if defined(__SSE2__)
        const char* first = m_p + 1;
        if (m_p < m_end && *m_p == '\'' && m_end - first > 22 &&
            m_file.data() + m_file.size() - first >= 32 &&
            (spf_scan::plainStringStops(first) |
             (spf_scan::plainStringStops(first + 16) & 0x3Fu)) == 0 &&
            first[22] == '\'' && !(first + 23 < m_end && first[23] == '\'')) {
            std::memcpy(buffer, first, 22);
            buffer[22] = '\0';
            m_p = first + 23;
            return true;
        }
#endif
        (void)buffer;
        return false;
    }
    // The string token whose plain bytes run from `start` to `q`, where something else than a
    // plain byte stands: a quote doubled, an escape, a byte outside 0x20-0x7E, the record's end.
    void stringTokenRest(KvAnsiString& text, const char* start, const char* q);
    void outsideBytes(const char* first, int32_t count);
    void binaryToken(KvAnsiString& text);
    // The item of an enumeration token (without its full stops), in the file's bytes.
    [[gnu::always_inline]] std::string_view enumItem() {
        blanks();
        if (m_p >= m_end || *m_p != '.')
            fail("expected an enumeration item, found " + describeNext());
        const char* start = m_p + 1;
        const char* q = spf_scan::passName(start, m_end, m_file.data() + m_file.size());
        if (q == start || q >= m_end || *q != '.') {
            m_p = q;
            fail("malformed enumeration item");
        }
        m_p = q + 1;
        return std::string_view(start, size_t(q - start));
    }
    char truthItem(bool notFirst, bool unknown);
    void referenceToken(KvDAIObjectId& id);
    // At a token (after blanks): "#n" of an instance that is there into id and true, or false
    // (nothing consumed).
    [[gnu::always_inline]] bool plainReference(KvDAIObjectId& id) {
        // "#n" of an instance that is there, n of at most ten digits.
        if (m_p < m_end && *m_p == '#' && m_ids) {
            const char* digits = m_p + 1;
            uint64_t number = 0;
            // Up to seven digits at once where the record ends at its ")" (no digit run passes
            // it).
            if (m_closed && m_file.data() + m_file.size() - digits >= 8) {
                const int n = spf_scan::leadingDigits(digits, number);
                if (n > 0 && n < 8) {
                    if (number == 0)
                        return false;
                    if (KvDbStub* stub = m_ids->get(int32_t(number))) {
                        id = KvDAIObjectId(stub);
                        m_p = digits + n;
                        return true;
                    }
                    return false;
                }
                number = 0;
            }
            const char* q = digits;
            const char* stop = digits + std::min<ptrdiff_t>(m_end - digits, 10);
            for (; q < stop; ++q) {
                const unsigned digit = static_cast<unsigned char>(*q) - unsigned('0');
                if (digit > 9)
                    break;
                number = number * 10 + digit;
            }
            if (q > digits && !(q < m_end && *q >= '0' && *q <= '9') && number != 0 &&
                number <= uint64_t(INT32_MAX)) {
                if (KvDbStub* stub = m_ids->get(int32_t(number))) {
                    id = KvDAIObjectId(stub);
                    m_p = q;
                    return true;
                }
            }
        }
        return false;
    }
    // A reference that is not "#n" of an instance that is there, or is malformed.
    void referenceTokenRest(KvDAIObjectId& id);
    void selectValue(Select& value);
    std::string describeNext() const;
    template <class T>
    bool plainMembers(std::vector<T>& scratch, const T*& members, int32_t& count);
    template <class T>
    bool plainRows(std::vector<T>& scratch, const T*& members, const int32_t*& rowCounts,
                   int32_t& rows);
    template <class T>
    const char* plainList(const char* p, std::vector<T>& out) const;
    const char* plainReferences(const char* p, std::vector<KvDAIObjectId>& out) const;

    std::string_view m_file;
    const char* m_p = nullptr;
    const char* m_end = nullptr;
    const KvSpfIdIndex* m_ids;
    KvSpfSink* m_sink;
    int32_t m_depth = 0;
    int32_t m_attribute = 1;
    // Where the value read last begins: a parameter or member after its blanks, or a "$" member.
    const char* m_value = nullptr;
    // Where the aggregate parameter read last begins: its "(".
    const char* m_aggregate = nullptr;
    bool m_checksRules = false;
    // The byte at m_end is the record's closing ")": a token scan stops there without a test
    // of the end (the fast paths' unchecked build).
    bool m_closed = false;
    // The parameter starts of the record read so far (its room kept from record to record).
    std::vector<const char*> m_starts;
    std::vector<KvSpfPlainList> m_plainLists;
    // What the fast paths give out, kept until their next call.
    std::vector<int> m_plainInts;
    std::vector<int64_t> m_plainWideInts;
    std::vector<double> m_plainReals;
    std::vector<KvDAIObjectId> m_plainIds;
    std::vector<int32_t> m_plainRows;
};

/// Writes the parameters of records into a byte buffer.
class SDAI_EXPORT KvSpfWriteFiler final : public KvSpfFilerBase {
public:
    explicit KvSpfWriteFiler(std::string& out, KvSpfSink* sink = nullptr);
    ~KvSpfWriteFiler() override;

    /// Before each record's parameters: the problems name parameters from 1 again.
    void beginRecord() {
        m_attribute = 1;
        m_depth = 0;
    }
    int32_t attribute() const { return m_attribute; }

    /// Every diagnostic of a writer is about a value it leaves out or changes.
    void diagnostic(const char* message) override;

    void wrReference(const KvDAIObjectId& id, bool notFirst) override;
    void wrKvAnsiString(const KvAnsiString& text, bool optional, bool notFirst) override;
    void wrBinary(const KvAnsiString& text, bool optional, bool notFirst) override;
    void wrDouble(double value, bool optional, bool notFirst) override;
    void wrInt(int value, bool optional, bool notFirst) override;
    void wrInteger(const Integer& value, bool optional, bool notFirst) override;
    void wrBoolean(const Boolean& value, bool optional, bool notFirst) override;
    void wrLogical(Logical& value, bool optional, bool notFirst) override;
    void wrSelect(const Select& value, bool optional, bool notFirst) override;
    void wrEnumerationStr(const KvAnsiString& text, bool optional, bool notFirst) override;
    void wrLimitedString(const char* buffer, int width, bool optional, bool notFirst) override;
    void wrDerive(bool notFirst) override;
    void wrChar(char c) override;
    void wrPlainList(const int* values, int32_t count) override;
    void wrPlainList(const int64_t* values, int32_t count) override;
    void wrPlainList(const double* values, int32_t count) override;
    void wrPlainList(const KvDAIObjectId* values, int32_t count) override;
    void wrPrimitive(const int& value) override;
    void wrPrimitive(const int64_t& value) override;
    void wrPrimitive(const double& value) override;
    void wrPrimitive(const KvDAIObjectId& value) override;
    void wrPrimitive(const KvAnsiString& value) override;
    void wrPrimitive(const Select& value) override;

    /// A diagnostic for the current record and parameter: a value left out or changed.
    void warn(const std::string& message);

private:
    // The comma before a parameter that is not the first.
    void separator(bool notFirst) {
        if (!notFirst)
            return;
        m_out += ',';
        if (m_depth == 0)
            ++m_attribute;
    }
    void writeTruth(int32_t value, bool logical);
    template <class T>
    void writePlainList(const T* values, int32_t count);

    std::string& m_out;
    KvSpfSink* m_sink;
    int32_t m_attribute = 1;
    int32_t m_depth = 0; // of the "(" written through wrChar
};

/// The text forms the filers share.
namespace KvSpfText {
/// Decimal digits of an integer, with "-" when negative.
SDAI_EXPORT void appendInteger(std::string& out, int64_t value);
/// The shortest digits that read back to the same bits, always with a "."; false (and nothing
/// appended) for NaN and infinities, which have no form.
SDAI_EXPORT bool appendReal(std::string& out, double value);
/// A quoted, escaped string: '' and \\ doubled, what lies outside 0x20-0x7E as an escape, in
/// runs: the characters up to U+00FF, and each byte that is not UTF-8, as \X\hh (that byte,
/// read back as its ISO 8859-1 character), the others up to U+FFFF as \X2\ and beyond as \X4\.
SDAI_EXPORT void appendString(std::string& out, std::string_view text);
/// True for the digits of a BINARY as a file writes them between its quotes: a first digit 0-3
/// (the unused bits of the first byte), then hex digits 0-9 A-F.
SDAI_EXPORT bool isBinaryText(std::string_view digits);
/// Decodes the inside of a quoted string; false with a message for a bad escape. Each escape
/// \S\ takes the ISO 8859 part that the last of \PA\ to \PI\ chose (ISO 8859-1 at the start
/// of the string). A warning goes to `warning`; `lost` tells that it is about a character read
/// with a change (an escape \S\ that names no character of its part, read as U+FFFD).
SDAI_EXPORT bool decodeString(std::string_view raw, std::string& out, std::string& message,
                              std::string& warning);
SDAI_EXPORT bool decodeString(std::string_view raw, std::string& out, std::string& message,
                              std::string& warning, bool& lost);
} // namespace KvSpfText

} // namespace KvDAI
