// DaiException: the SDAI layer's error, with its codes, texts and locations.
#pragma once

#include <BK_Root/KvAnsiString.h>
#include <BK_Root/KvError.h>
#include <sdai/sdaiExport.h>

#include <cstdint>

namespace KvDAI {

/// Error codes of the SDAI layer.
enum DaiErrorCode : uint32_t {
    kDaiAccessNotReadWrite = 180,
    kDaiAccessNotDefined = 190,
    kDaiAggrInstanceMissing = 380,
    kDaiAggrInstanceInvalid = 390,
    kDaiValueInvalid = 410,
    kDaiIndexInvalid = 470,
    kDaiSystemError = 1000,
};

/// The texts that go with the codes, exactly as raised.
inline constexpr const char* kDaiTextAccessNotReadWrite = "SDAI-model access not read-write";
inline constexpr const char* kDaiTextAccessNotDefined = "SDAI-model access not defined";
inline constexpr const char* kDaiTextAggrInstanceMissing = "Aggregate instance does not exist.";
inline constexpr const char* kDaiTextAggrInstanceInvalid = "Aggregate instance invalid";
inline constexpr const char* kDaiTextValueInvalid = "Value invalid";
inline constexpr const char* kDaiTextIndexInvalid = "Index invalid "; // trailing blank
inline constexpr const char* kDaiTextSystemError = "Underlying system error";

/// Result codes of the select and filer hooks.
enum DaiResultCode : int32_t {
    kDaiResultOk = 0,
    kDaiResultNotImplemented = 3,
    kDaiResultNoSuchAlternative = 38,
    kDaiResultEnumNotFetched = 39,
    kDaiResultBadEnumText = 464,
};

/// Base of the SDAI layer's exceptions; a KvError whose code() is the SDAI code.
class SDAI_EXPORT BaseException : public KvError {
public:
    BaseException(uint32_t code, const KvAnsiString& text);
    ~BaseException() override;
    /// The SDAI code (same value as KvError::code()).
    uint32_t daiCode() const { return m_daiCode; }
    /// The message text, 8-bit, exactly as given.
    const KvAnsiString& text() const { return m_text; }

private:
    uint32_t m_daiCode;
    KvAnsiString m_text;
};

/// An SDAI error: code, text and the qualified name of the operation that raised it. Thrown by
/// value; catchable as DaiException, BaseException or KvError.
class SDAI_EXPORT DaiException : public BaseException {
public:
    DaiException(uint32_t code, const char* text, const char* location);
    DaiException(uint32_t code, const KvAnsiString& text, const KvAnsiString& location);
    ~DaiException() override;
    const KvAnsiString& location() const { return m_location; }

    /// Throws 180 "SDAI-model access not read-write" at the location.
    [[noreturn]] static void throwNotReadWrite(const char* location);
    /// Throws 190 "SDAI-model access not defined" at the location.
    [[noreturn]] static void throwNotDefined(const char* location);
    /// Throws 380 "Aggregate instance does not exist." at "KvDAI::Aggr::instance".
    [[noreturn]] static void throwAggrInstanceMissing();
    /// Throws 390 "Aggregate instance invalid" at the location.
    [[noreturn]] static void throwAggrInstanceInvalid(const char* location);
    /// Throws 470 "Index invalid " at the location.
    [[noreturn]] static void throwIndexInvalid(const char* location);
    /// Throws 1000 "Underlying system error" at the location.
    [[noreturn]] static void throwSystemError(const char* location);

private:
    KvAnsiString m_location;
};

} // namespace KvDAI
