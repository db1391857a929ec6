// KvSpfFilerBase: the interface of the physical-file filer that field transfer works through.
#pragma once

#include <BK_Root/KvAnsiString.h>
#include <BK_Root/KvResult.h>
#include <sdai/Boolean.h>
#include <sdai/Integer.h>
#include <sdai/KvDAIObjectId.h>
#include <sdai/sdaiExport.h>

#include <cstdint>
#include <string_view>

namespace KvDAI {

class Select;

/// The reading component of a filer, reached by the aggregate readers.
class SDAI_EXPORT KvSpfReadHelper {
public:
    virtual ~KvSpfReadHelper();
    /// Passes `c` when it comes next (after blanks and comments) and answers true; otherwise
    /// consumes nothing and answers false.
    virtual bool skipUntilRet(char c) = 0;
    /// The start of an aggregate parameter or member: the "," before it when notFirst, then
    /// "$" (0) or "(" (1); anything else throws as the filer's failRead() does. The base
    /// answers -1 and consumes nothing: the caller then takes those steps one by one.
    virtual int openAggregate(bool notFirst);

    /// Fast paths of the aggregate readers, called just after the "(" of a LIST (or SET). When
    /// it has at least one member and every member up to the closing ")" is a plain token of its
    /// kind (INTEGER; REAL or INTEGER; "#n" of an instance that is there) with at most blanks
    /// between the tokens, the ")" is passed and the answer is true: `members` then points at the
    /// `count` values, which the helper keeps until its next call. Otherwise nothing is consumed
    /// and the answer is false: the caller reads member by member, which reports what it finds.
    /// The base always answers false.
    virtual bool readPlainMembers(const int*& members, int32_t& count);
    virtual bool readPlainMembers(const int64_t*& members, int32_t& count);
    virtual bool readPlainMembers(const double*& members, int32_t& count);
    virtual bool readPlainMembers(const KvDAIObjectId*& members, int32_t& count);
    /// The same for a LIST OF LIST with at least one row, just after its outer "(": rows
    /// "(...)" of plain members up to the outer ")". The members of all rows follow each other
    /// in `members`; `rowCounts` holds the member count of each of the `rows` rows.
    virtual bool readPlainRows(const int*& members, const int32_t*& rowCounts, int32_t& rows);
    virtual bool readPlainRows(const int64_t*& members, const int32_t*& rowCounts, int32_t& rows);
    virtual bool readPlainRows(const double*& members, const int32_t*& rowCounts, int32_t& rows);
};

/// Reads or writes the parameter list of one instance of an ISO 10303-21 file, one call per
/// attribute. `optional` is the attribute's OPTIONAL mark; `notFirst` is false only for the
/// first parameter, and a call with it true first passes (reading) or writes (writing) the ",".
/// Readers store straight into the member (its unset value where the file gives "$") and return
/// 0 on success; writers tell set from unset by the unset values. Every operation has a neutral
/// body here (readers answer kDaiResultNotImplemented or the unset value, writers write nothing),
/// so a reader or writer overrides only its half.
class SDAI_EXPORT KvSpfFilerBase {
public:
    virtual ~KvSpfFilerBase();

    /// True for a filer that reads.
    virtual bool isReading() const;
    /// A read that cannot go on: a reading filer throws its error at the current position; the
    /// base throws KvError 464.
    [[noreturn]] virtual void failRead(const char* message);
    /// A value read or written with a change (a dropped member, a value that has no form in the
    /// file); the base ignores it.
    virtual void diagnostic(const char* message);
    /// A value that the read or the write leaves out or changes; the base passes it to
    /// diagnostic().
    virtual void lost(const char* message);
    /// A problem of the value just read (a parameter, or a member of an aggregate), which a
    /// reading filer reports where that value begins; `lost` as for lost(). The base passes it
    /// to lost() or diagnostic().
    virtual void valueProblem(const char* message, bool lost);
    /// The same for the aggregate parameter just read as a whole (its members, its bounds):
    /// reported where the aggregate begins.
    virtual void aggregateProblem(const char* message, bool lost);
    /// True for a reading filer whose records are checked against the schema's rules after they
    /// are read: the aggregate readers then leave the reports of those rules to that check. The
    /// base answers false.
    virtual bool checksRules() const;
    /// The reading component; null for a writer.
    virtual KvSpfReadHelper* readHelper();

    virtual KvResult rdReference(KvDAIObjectId& id, bool notFirst);
    virtual void wrReference(const KvDAIObjectId& id, bool notFirst);
    virtual KvResult rdKvAnsiString(KvAnsiString& text, bool optional, bool notFirst);
    virtual void wrKvAnsiString(const KvAnsiString& text, bool optional, bool notFirst);
    /// A BINARY value: the hex text of a "..." token (first digit 0-3, then hex digits);
    /// "$" gives the one-byte 0xFF.
    virtual KvResult rdBinary(KvAnsiString& text, bool optional, bool notFirst);
    virtual void wrBinary(const KvAnsiString& text, bool optional, bool notFirst);
    virtual KvResult rdDouble(double& value, bool optional, bool notFirst);
    virtual void wrDouble(double value, bool optional, bool notFirst);
    /// A 32-bit INTEGER; "$" stores 2147483647 and answers kDaiResultNotImplemented (nothing
    /// read). Field transfer moves INTEGER attributes through rdInteger and wrInteger.
    virtual KvResult rdInt(int& value, bool optional, bool notFirst);
    virtual void wrInt(int value, bool optional, bool notFirst);
    /// An INTEGER attribute of any 64-bit value; "$" unsets it. The base goes through rdInt and
    /// wrInt: their 2147483647 is unset, and a value outside 32 bits is written as "$", lost.
    virtual KvResult rdInteger(Integer& value, bool optional, bool notFirst);
    virtual void wrInteger(const Integer& value, bool optional, bool notFirst);
    virtual KvResult rdBoolean(Boolean& value, bool optional, bool notFirst);
    virtual void wrBoolean(const Boolean& value, bool optional, bool notFirst);
    virtual KvResult rdLogical(Logical& value, bool optional, bool notFirst);
    virtual void wrLogical(Logical& value, bool optional, bool notFirst);
    virtual KvResult rdSelect(Select& value, bool optional, bool notFirst);
    virtual void wrSelect(const Select& value, bool optional, bool notFirst);
    /// The item text without its full stops (any case); empty for "$".
    virtual KvAnsiString rdEnumerationToStr(bool optional, bool notFirst);
    /// The same item as it stands in what is read (empty for "$"), valid while that is, without
    /// a copy. The base answers kDaiResultNotImplemented and reads nothing: the caller then
    /// reads the item through rdEnumerationToStr.
    virtual KvResult rdEnumerationItem(std::string_view& item, bool optional, bool notFirst);
    /// Writes ".TEXT."; the empty text writes "$".
    virtual void wrEnumerationStr(const KvAnsiString& text, bool optional, bool notFirst);
    /// At most `width` characters and a NUL into buffer (which holds width + 1 bytes).
    virtual KvResult rdLimitedString(char* buffer, int width = 22, bool optional = false,
                                     bool notFirst = false);
    virtual void wrLimitedString(const char* buffer, int width = 22, bool optional = false,
                                 bool notFirst = false);
    /// The "*" of a redeclared attribute.
    virtual KvResult rdDerive(bool notFirst);
    virtual void wrDerive(bool notFirst);

    /// Passes everything up to and including `c` (blanks and comments only); false when `c`
    /// does not come.
    virtual bool skipUntil(char c);
    /// One aggregate member, passing its "," when notFirst; 0 when one was read.
    virtual KvResult rdPrimitive(int& value, bool notFirst);
    /// An INTEGER member of any 64-bit value (the base reads it through the 32-bit form).
    virtual KvResult rdPrimitive(int64_t& value, bool notFirst);
    virtual KvResult rdPrimitive(double& value, bool notFirst);
    virtual KvResult rdPrimitive(KvDAIObjectId& value, bool notFirst);
    virtual KvResult rdPrimitive(KvAnsiString& value, bool notFirst);
    virtual KvResult rdPrimitive(Select& value, bool notFirst);
    /// Writes one character.
    virtual void wrChar(char c);
    /// The members of a LIST or SET of plain values as "(a,b,...)", null and erased references
    /// left out. The base writes them through wrChar and wrPrimitive; a writer may do the same
    /// in one call.
    virtual void wrPlainList(const int* values, int32_t count);
    virtual void wrPlainList(const int64_t* values, int32_t count);
    virtual void wrPlainList(const double* values, int32_t count);
    virtual void wrPlainList(const KvDAIObjectId* values, int32_t count);
    /// One aggregate member, no separator.
    virtual void wrPrimitive(const int& value);
    virtual void wrPrimitive(const int64_t& value);
    virtual void wrPrimitive(const double& value);
    virtual void wrPrimitive(const KvDAIObjectId& value);
    virtual void wrPrimitive(const KvAnsiString& value);
    virtual void wrPrimitive(const Select& value);
};

} // namespace KvDAI
