// KvLmError: the scene toolkit's error, its result codes and the null-interface check.
#pragma once

#include <LM_Orrery/LM_OrreryExport.h>

#include <BK_Root/KvError.h>
#include <BK_Root/KvSmartPtr.h>
#include <BK_Root/KvString.h>

#include <cstdint>
#include <vector>

/// Result codes of the scene toolkit. 0 and 127 are successes.
namespace KvLmResult {
constexpr int32_t kOk = 0;
constexpr int32_t kNotImplemented = 3;
constexpr int32_t kNotApplicable = 4;
constexpr int32_t kInvalidInput = 5;
constexpr int32_t kNotFound = 6;
constexpr int32_t kNameRefused = 7;
constexpr int32_t kNullInterface = 12;
constexpr int32_t kCantOpenFile = 48;
constexpr int32_t kWriteError = 50;
constexpr int32_t kNoImportModule = 67;
constexpr int32_t kBadStream = 70;
constexpr int32_t kUnsupportedVersion = 71;
constexpr int32_t kChecksumMismatch = 72;
constexpr int32_t kTruncated = 73;
constexpr int32_t kBadGeometry = 74;
constexpr int32_t kIndexOutOfRange = 75;
constexpr int32_t kAborted = 76;
constexpr int32_t kNotInitialized = 77;
constexpr int32_t kDeviceSetupFailed = 78;
constexpr int32_t kNoCache = 79;
// A scene stream whose bytes are intact but whose content makes no sense.
constexpr int32_t kStreamBadCount = 80; ///< a count that is negative, overflows or misses its data
constexpr int32_t kStreamBadIndex = 81; ///< an index outside its array
constexpr int32_t kStreamBadReference = 82; ///< a reference to an object that is not there
constexpr int32_t kStreamInsertCycle = 83;  ///< blocks that insert themselves
constexpr int32_t kStreamNotFinite = 84;    ///< a coordinate, matrix or extent that is not finite
constexpr int32_t kStreamBadSections = 85;  ///< END missing, a wrong section count, bytes after END
constexpr int32_t kStreamInsertExpansion = 86; ///< inserts that expand to too many objects
constexpr int32_t kSuccessWithWarnings = 127;

/// True for the two success codes.
constexpr bool isSuccess(int32_t code) {
    return code == kOk || code == kSuccessWithWarnings;
}
} // namespace KvLmResult

/// The text of a toolkit result code (never empty; unknown codes give "Unknown error (N)").
LM_ORRERY_EXPORT KvString kvLmGetResultCodeDescription(int32_t result);

/// Where and why the last operation of the toolkit that answers with a result code (an append,
/// a scene-stream read, a PDF or picture export) stopped on this thread: the file's line or
/// byte offset and the fault. Empty after one that succeeded, or when the result code says all
/// there is. (An import says it in the KvLmError it throws.)
LM_ORRERY_EXPORT KvString kvLmGetLastResultDetail();

/// What the last scene-stream read that the factory ran on this thread corrected and read on
/// (result 127), one line per kind of correction: its first case and the count of the others.
/// Empty after a read that needed none and after a failed one.
LM_ORRERY_EXPORT std::vector<KvString> kvLmGetLastResultWarnings();

/// The scene toolkit's exception, thrown by value: a toolkit result code (KvLmResult) and its
/// text. A KvError kind, so `catch (const KvError&)` takes it; its KvError::code() is the same
/// number, a toolkit code rather than a KvResult (catch KvLmError first where that matters).
class LM_ORRERY_EXPORT KvLmError : public KvError {
public:
    /// An error with the code's standard text.
    explicit KvLmError(int32_t code);
    /// An error with its own text.
    KvLmError(int32_t code, const KvString& description);
    ~KvLmError() override;

    /// An error whose text is the code's standard text followed by where and why it happened
    /// ("TEXT: DETAIL", or TEXT alone for an empty detail); detail() gives the second part.
    static KvLmError withDetail(int32_t code, const KvString& detail);

    /// The toolkit result code.
    int32_t code() const { return int32_t(KvError::code()); }
    /// Where and why it happened (a file's line or byte offset and the fault), empty when the
    /// code says all there is.
    const KvString& detail() const { return m_detail; }

private:
    KvString m_detail;
};

/// The check every caller applies to an opened interface.
class LM_ORRERY_EXPORT KvLmBaseIObjectPtr {
public:
    /// Throws KvLmError with the result code (12 for a null interface).
    [[noreturn]] static void kvLmThrow(int32_t result = KvLmResult::kNullInterface);
};

/// A toolkit interface holder: one reference to the interface, or nothing.
template <class T>
class KvLmSmartPtr : public KvSmartPtr<T>, public KvLmBaseIObjectPtr {
public:
    using KvSmartPtr<T>::KvSmartPtr;
    KvLmSmartPtr() = default;
    KvLmSmartPtr(const KvSmartPtr<T>& p)
        : KvSmartPtr<T>(p) {}
    KvLmSmartPtr(KvSmartPtr<T>&& p) noexcept
        : KvSmartPtr<T>(std::move(p)) {}
    /// The held interface; throws KvLmError 12 when empty.
    T* checked() const {
        if (this->isNull())
            kvLmThrow(KvLmResult::kNullInterface);
        return this->get();
    }
};
