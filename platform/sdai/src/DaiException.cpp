// The SDAI exceptions.
#include <sdai/DaiException.h>
#include <sdai/Integer.h>

#include <string>

#include <type_traits>

namespace KvDAI {

// Raises the SDAI errors: a thrower pairs a code with its text and a location, and the
// constructors pass code and text down to KvError. The base sees them as a KvResult and a
// KvString, while m_daiCode and m_text keep the forms they came in. Handlers for the base types
// depend on this inheritance chain, so it is checked at compile time.
static_assert(std::is_base_of_v<BaseException, DaiException> &&
                  std::is_base_of_v<KvError, BaseException>,
              "caught as DaiException, BaseException or KvError");

namespace {
// The bytes are read as UTF-8, so texts passed to these exceptions must be in that encoding.
KvString describe(const KvAnsiString& text) {
    return KvString::fromUtf8(text.str());
}
} // namespace

// The cast to a signed result turns codes above 0x7FFFFFFF negative; m_daiCode keeps the unsigned
// value.
BaseException::BaseException(uint32_t code, const KvAnsiString& text)
    : KvError(KvResult(int32_t(code)), KvString::kEmpty, describe(text))
    , m_daiCode(code)
    , m_text(text) {}
BaseException::~BaseException() = default;

DaiException::DaiException(uint32_t code, const char* text, const char* location)
    : BaseException(code, KvAnsiString(text))
    , m_location(location) {}
DaiException::DaiException(uint32_t code, const KvAnsiString& text, const KvAnsiString& location)
    : BaseException(code, text)
    , m_location(location) {}
DaiException::~DaiException() = default;

void DaiException::throwNotReadWrite(const char* location) {
    throw DaiException(kDaiAccessNotReadWrite, kDaiTextAccessNotReadWrite, location);
}
void DaiException::throwNotDefined(const char* location) {
    throw DaiException(kDaiAccessNotDefined, kDaiTextAccessNotDefined, location);
}
void DaiException::throwAggrInstanceMissing() {
    throw DaiException(kDaiAggrInstanceMissing, kDaiTextAggrInstanceMissing,
                       "KvDAI::Aggr::instance");
}
void DaiException::throwAggrInstanceInvalid(const char* location) {
    throw DaiException(kDaiAggrInstanceInvalid, kDaiTextAggrInstanceInvalid, location);
}
void DaiException::throwIndexInvalid(const char* location) {
    throw DaiException(kDaiIndexInvalid, kDaiTextIndexInvalid, location);
}
// Does no range check itself, so the caller decides when to throw. For 3000000000 the text ends in
// ": 3000000000 is outside the 32-bit range" and the limits.
void Integer::throwOutside32(const char* location, int64_t value) {
    const std::string text = std::string(kDaiTextValueInvalid) + ": " + std::to_string(value) +
                             " is outside the 32-bit range -2147483648 to 2147483647";
    throw DaiException(kDaiValueInvalid, KvAnsiString(text), KvAnsiString(location));
}

void DaiException::throwSystemError(const char* location) {
    throw DaiException(kDaiSystemError, kDaiTextSystemError, location);
}

} // namespace KvDAI
