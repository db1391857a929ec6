// The toolkit's error and result texts.
#include <LM_Orrery/KvLmError.h>

#include "LmDetail.h"

namespace {
thread_local KvString t_detail;
thread_local std::vector<KvString> t_warnings;
} // namespace

void LmDetail::set(const KvString& detail) {
    t_detail = detail;
}

void LmDetail::setWarnings(std::vector<KvString> warnings) {
    t_warnings = std::move(warnings);
}

KvString kvLmGetLastResultDetail() {
    return t_detail;
}

std::vector<KvString> kvLmGetLastResultWarnings() {
    return t_warnings;
}

KvString kvLmGetResultCodeDescription(int32_t result) {
    using namespace KvLmResult;
    switch (result) {
    case kOk:
        return u"No errors";
    case kNotImplemented:
        return u"Not implemented";
    case kNotApplicable:
        return u"Not applicable";
    case kInvalidInput:
        return u"Invalid input";
    case kNotFound:
        return u"Object not found";
    case kNameRefused:
        return u"The name is empty or already used";
    case kNullInterface:
        return u"Null interface: the object does not exist or is of another kind";
    case kCantOpenFile:
        return u"Can't open file";
    case kWriteError:
        return u"File write error";
    case kNoImportModule:
        return u"No import module for this format";
    case kBadStream:
        return u"The file is not a scene stream or is corrupt";
    case kUnsupportedVersion:
        return u"Unsupported scene stream version";
    case kChecksumMismatch:
        return u"Scene stream checksum mismatch: the file is corrupt";
    case kTruncated:
        return u"The file is truncated";
    case kBadGeometry:
        return u"Invalid geometry data";
    case kIndexOutOfRange:
        return u"Index out of range";
    case kAborted:
        return u"The import was aborted";
    case kNotInitialized:
        return u"The scene toolkit is not initialized";
    case kDeviceSetupFailed:
        return u"The graphics device can't be set up on this system";
    case kNoCache:
        return u"No cache";
    case kStreamBadCount:
        return u"Scene stream count does not match the data that follows";
    case kStreamBadIndex:
        return u"Scene stream index outside its array";
    case kStreamBadReference:
        return u"Scene stream reference to an object that does not exist";
    case kStreamInsertCycle:
        return u"Scene stream blocks insert themselves";
    case kStreamNotFinite:
        return u"Scene stream value is not a finite number";
    case kStreamBadSections:
        return u"Scene stream sections are missing, miscounted or followed by other data";
    case kStreamInsertExpansion:
        return u"Scene stream blocks insert each other too many times over";
    case kSuccessWithWarnings:
        return u"Completed with warnings";
    default:
        return KvString::format(u"Unknown error (%d)", result);
    }
}

KvLmError::KvLmError(int32_t code)
    : KvLmError(code, kvLmGetResultCodeDescription(code)) {}

KvLmError::KvLmError(int32_t code, const KvString& description)
    : m_code(code)
    , m_description(description)
    , m_what(description.toUtf8()) {}

KvLmError::~KvLmError() = default;

int32_t KvLmError::code() const {
    return m_code;
}

KvString KvLmError::description() const {
    return m_description;
}

const char* KvLmError::what() const noexcept {
    return m_what.c_str();
}

void KvLmBaseIObjectPtr::kvLmThrow(int32_t result) {
    throw KvLmError(result);
}
