// The filer interface's neutral bodies.
#include <sdai/KvSpfFilerBase.h>

#include <sdai/DaiException.h>
#include <sdai/KvSpfAggregates.h>
#include <sdai/Select.h>

#include <BK_Root/KvError.h>

#include <string>

namespace KvDAI {

namespace {
// Gives the filer operations neutral default bodies, so a derived filer overrides just those it
// supports. Reads mostly answer kNotDone and writes mostly do nothing. A few defaults rest on
// other operations instead: the 64-bit integer forms go through the 32-bit ones, plain lists go to
// a shared helper, and problem reports end in diagnostic(). Overriding one of those underlying
// operations therefore changes the ones built on it too.
constexpr KvResult kNotDone = KvResult(kDaiResultNotImplemented);

} // namespace

KvSpfReadHelper::~KvSpfReadHelper() = default;
// Differs from both answers of KvSpfReadFiler, 0 for "$" and 1 for an opened "(", and nothing has
// been consumed.
int KvSpfReadHelper::openAggregate(bool) {
    return -1;
}
// On false the pointer and the count are left unset, so a caller may use them only after true.
bool KvSpfReadHelper::readPlainMembers(const int*&, int32_t&) {
    return false;
}
bool KvSpfReadHelper::readPlainMembers(const int64_t*&, int32_t&) {
    return false;
}
bool KvSpfReadHelper::readPlainMembers(const double*&, int32_t&) {
    return false;
}
bool KvSpfReadHelper::readPlainMembers(const KvDAIObjectId*&, int32_t&) {
    return false;
}
bool KvSpfReadHelper::readPlainRows(const int*&, const int32_t*&, int32_t&) {
    return false;
}
bool KvSpfReadHelper::readPlainRows(const int64_t*&, const int32_t*&, int32_t&) {
    return false;
}
bool KvSpfReadHelper::readPlainRows(const double*&, const int32_t*&, int32_t&) {
    return false;
}
KvSpfFilerBase::~KvSpfFilerBase() = default;

bool KvSpfFilerBase::isReading() const {
    return false;
}
// Does not return. The message is dropped, and the exception carries just the result code, without
// the offset and attribute that a KvSpfError has.
void KvSpfFilerBase::failRead(const char*) {
    throw KvError(KvResult(kDaiResultBadEnumText));
}
void KvSpfFilerBase::diagnostic(const char*) {}
// A filer that overrides only diagnostic() still hears of losses through this.
void KvSpfFilerBase::lost(const char* message) {
    diagnostic(message);
}
void KvSpfFilerBase::valueProblem(const char* message, bool lost) {
    // The parameter hides the method of the same name, hence the explicit this-> in the call.
    if (lost)
        this->lost(message);
    else
        diagnostic(message);
}
void KvSpfFilerBase::aggregateProblem(const char* message, bool lost) {
    valueProblem(message, lost);
}
bool KvSpfFilerBase::checksRules() const {
    return false;
}
KvSpfReadHelper* KvSpfFilerBase::readHelper() {
    return nullptr;
}
KvResult KvSpfFilerBase::rdReference(KvDAIObjectId& id, bool) {
    // Cleared even though nothing was read, so a caller that ignores the result holds no stale
    // reference.
    id = KvDAIObjectId::kNull;
    return kNotDone;
}
void KvSpfFilerBase::wrReference(const KvDAIObjectId&, bool) {}
KvResult KvSpfFilerBase::rdKvAnsiString(KvAnsiString&, bool, bool) {
    return kNotDone;
}
void KvSpfFilerBase::wrKvAnsiString(const KvAnsiString&, bool, bool) {}
KvResult KvSpfFilerBase::rdBinary(KvAnsiString&, bool, bool) {
    return kNotDone;
}
void KvSpfFilerBase::wrBinary(const KvAnsiString&, bool, bool) {}
KvResult KvSpfFilerBase::rdDouble(double&, bool, bool) {
    return kNotDone;
}
void KvSpfFilerBase::wrDouble(double, bool, bool) {}
KvResult KvSpfFilerBase::rdInt(int&, bool, bool) {
    return kNotDone;
}
void KvSpfFilerBase::wrInt(int, bool, bool) {}
KvResult KvSpfFilerBase::rdInteger(Integer& value, bool optional, bool notFirst) {
    // Starts as the unset marker, so an rdInt() that leaves it alone cannot yield a made-up
    // number.
    int narrow = Integer::kUnset32;
    const KvResult result = rdInt(narrow, optional, notFirst);
    // Reset before the test: after a failed or unset read the caller gets an unset Integer, not
    // its former value.
    value = Integer();
    if (result == eOk && narrow != Integer::kUnset32)
        value = Integer(narrow);
    return result;
}
void KvSpfFilerBase::wrInteger(const Integer& value, bool optional, bool notFirst) {
    if (!value.fitsInt32())
        lost(
            ("INTEGER " + std::to_string(value.value()) + " outside 32 bits written as $").c_str());
    // The parameter is written even after a loss, so those after it keep their positions: 7 goes
    // out as 7, 3000000000 as kUnset32.
    wrInt(value.isSet() && value.fitsInt32() ? int(value.value()) : Integer::kUnset32, optional,
          notFirst);
}
KvResult KvSpfFilerBase::rdBoolean(Boolean&, bool, bool) {
    return kNotDone;
}
void KvSpfFilerBase::wrBoolean(const Boolean&, bool, bool) {}
KvResult KvSpfFilerBase::rdLogical(Logical&, bool, bool) {
    return kNotDone;
}
void KvSpfFilerBase::wrLogical(Logical&, bool, bool) {}
KvResult KvSpfFilerBase::rdSelect(Select&, bool, bool) {
    return kNotDone;
}
void KvSpfFilerBase::wrSelect(const Select&, bool, bool) {}
KvAnsiString KvSpfFilerBase::rdEnumerationToStr(bool, bool) {
    return KvAnsiString();
}
KvResult KvSpfFilerBase::rdEnumerationItem(std::string_view&, bool, bool) {
    return kNotDone;
}
void KvSpfFilerBase::wrEnumerationStr(const KvAnsiString&, bool, bool) {}
KvResult KvSpfFilerBase::rdLimitedString(char* buffer, int width, bool, bool) {
    // Width 0 still has room for the terminator, as the buffer holds width + 1 bytes.
    if (buffer && width >= 0)
        buffer[0] = '\0';
    return kNotDone;
}
void KvSpfFilerBase::wrLimitedString(const char*, int, bool, bool) {}
KvResult KvSpfFilerBase::rdDerive(bool) {
    return kNotDone;
}
void KvSpfFilerBase::wrDerive(bool) {}
bool KvSpfFilerBase::skipUntil(char) {
    return false;
}
// A derived class that declares one rdPrimitive() overload hides the others for calls made through
// its own type.
KvResult KvSpfFilerBase::rdPrimitive(int&, bool) {
    return kNotDone;
}
KvResult KvSpfFilerBase::rdPrimitive(int64_t& value, bool notFirst) {
    int narrow = 0;
    const KvResult result = rdPrimitive(narrow, notFirst);
    // Assigned on success only; otherwise the caller's value stays as it was.
    if (result == eOk)
        value = narrow;
    return result;
}
KvResult KvSpfFilerBase::rdPrimitive(double&, bool) {
    return kNotDone;
}
KvResult KvSpfFilerBase::rdPrimitive(KvDAIObjectId&, bool) {
    return kNotDone;
}
KvResult KvSpfFilerBase::rdPrimitive(KvAnsiString&, bool) {
    return kNotDone;
}
KvResult KvSpfFilerBase::rdPrimitive(Select&, bool) {
    return kNotDone;
}
void KvSpfFilerBase::wrChar(char) {}
// Unlike the empty writers nearby, this passes the members on, along with the filer itself for the
// helper to write through.
void KvSpfFilerBase::wrPlainList(const int* values, int32_t count) {
    spf_detail::writeThrough(this, values, count);
}
void KvSpfFilerBase::wrPlainList(const int64_t* values, int32_t count) {
    spf_detail::writeThrough(this, values, count);
}
void KvSpfFilerBase::wrPlainList(const double* values, int32_t count) {
    spf_detail::writeThrough(this, values, count);
}
void KvSpfFilerBase::wrPlainList(const KvDAIObjectId* values, int32_t count) {
    spf_detail::writeThrough(this, values, count);
}
// With no result to return, an overload left at this default drops its value without a diagnostic.
void KvSpfFilerBase::wrPrimitive(const int&) {}
void KvSpfFilerBase::wrPrimitive(const int64_t&) {}
void KvSpfFilerBase::wrPrimitive(const double&) {}
void KvSpfFilerBase::wrPrimitive(const KvDAIObjectId&) {}
void KvSpfFilerBase::wrPrimitive(const KvAnsiString&) {}
void KvSpfFilerBase::wrPrimitive(const Select&) {}

} // namespace KvDAI
