// The toolkit's error and result texts.
#include <LM_Orrery/KvLmError.h>

#include "LmDetail.h"

#include <iterator>
#include <type_traits>

// One error root: a handler of KvError takes the toolkit's errors too.
static_assert(std::is_base_of_v<KvError, KvLmError>);

namespace {
// Holds the detail and warnings of the last result per thread: a thread reads back what was set on
// it and sees nothing set by another. The two are set separately, and each stays until its own
// next set call replaces it.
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

// Returns a copy, so a later setWarnings on this thread leaves the caller's list unchanged.
std::vector<KvString> kvLmGetLastResultWarnings() {
    return t_warnings;
}

namespace {
struct ResultText {
    int32_t code;
    // Points at a string literal in the table below, so nothing has to free it.
    const char16_t* text;
};

using namespace KvLmResult;

// The text of each result code.
constexpr ResultText kResultTexts[] = {
    {kOk, u"No errors"},
    {kNotImplemented, u"Not implemented"},
    {kNotApplicable, u"Not applicable"},
    {kInvalidInput, u"Invalid input"},
    {kNotFound, u"Object not found"},
    {kNameRefused, u"The name is empty or already used"},
    {kNullInterface, u"Null interface: the object does not exist or is of another kind"},
    {kCantOpenFile, u"Can't open file"},
    {kWriteError, u"File write error"},
    {kNoImportModule, u"No import module for this format"},
    {kBadStream, u"The file is not a scene stream or is corrupt"},
    {kUnsupportedVersion, u"Unsupported scene stream version"},
    {kChecksumMismatch, u"Scene stream checksum mismatch: the file is corrupt"},
    {kTruncated, u"The file is truncated"},
    {kBadGeometry, u"Invalid geometry data"},
    {kIndexOutOfRange, u"Index out of range"},
    {kAborted, u"The import was aborted"},
    {kNotInitialized, u"The scene toolkit is not initialized"},
    {kDeviceSetupFailed, u"The graphics device can't be set up on this system"},
    {kNoCache, u"No cache"},
    {kStreamBadCount, u"Scene stream count does not match the data that follows"},
    {kStreamBadIndex, u"Scene stream index outside its array"},
    {kStreamBadReference, u"Scene stream reference to an object that does not exist"},
    {kStreamInsertCycle, u"Scene stream blocks insert themselves"},
    {kStreamNotFinite, u"Scene stream value is not a finite number"},
    {kStreamBadSections,
     u"Scene stream sections are missing, miscounted or followed by other data"},
    {kStreamInsertExpansion, u"Scene stream blocks insert each other too many times over"},
    {kSuccessWithWarnings, u"Completed with warnings"},
};

// Compares each entry with those before it, so every pair is tested once: entry 2 against entries
// 0 and 1.
constexpr bool codesDistinct() {
    for (size_t i = 0; i < std::size(kResultTexts); ++i)
        for (size_t j = 0; j < i; ++j)
            if (kResultTexts[i].code == kResultTexts[j].code)
                return false;
    return true;
}
// The lookup below stops at the first match, so a repeated code would hide its second text. The
// build fails instead.
static_assert(codesDistinct(), "a result code with two texts");
} // namespace

// Searches the table in order. A code that isn't in it still gets a text, one that carries its
// number.
KvString kvLmGetResultCodeDescription(int32_t result) {
    for (const ResultText& t : kResultTexts)
        if (t.code == result)
            return t.text;
    return KvString::format(u"Unknown error (%d)", result);
}

KvLmError::KvLmError(int32_t code)
    : KvLmError(code, kvLmGetResultCodeDescription(code)) {}

KvLmError::KvLmError(int32_t code, const KvString& description)
    : KvError(KvResult(code), KvString(), description) {}

KvLmError::~KvLmError() = default;

// Joins the code's text and the detail: kCantOpenFile with "a.txt" reads "Can't open file: a.txt".
// An empty detail adds no colon. The thread's t_detail is neither read nor changed.
KvLmError KvLmError::withDetail(int32_t code, const KvString& detail) {
    KvString text = kvLmGetResultCodeDescription(code);
    if (!detail.isEmpty())
        text += u": " + detail;
    KvLmError error(code, text);
    // Keeps the detail by itself too, without the code's text in front.
    error.m_detail = detail;
    return error;
}

// The error thrown carries the table's text alone, without the thread's detail.
void KvLmBaseIObjectPtr::kvLmThrow(int32_t result) {
    throw KvLmError(result);
}
