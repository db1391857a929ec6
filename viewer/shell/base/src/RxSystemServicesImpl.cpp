// RxSystemServicesImpl: files, times, environment and message texts for the platform.
#include <ViewerShellBase/RxSystemServicesImpl.h>

#include "KvResultMessages.h"

#include <ViewerShellBase/KvRdFileBuf.h>
#include <ViewerShellBase/KvWrFileBuf.h>

#include <BK_Root/KvError.h>
#include <BK_Root/KvRxObjectImpl.h>

#include <clocale>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <langinfo.h>

namespace {
// The system code page of the process: UTF-8 locales have none of the table's code pages;
// a "CP125x" style codeset name gives its number.
uint32_t processCodePage() {
    const char* codeset = ::nl_langinfo(CODESET);
    if (!codeset)
        return 0;
    // The number is read up to the first non-digit, so "CP1251" gives 1251; a bare "CP" gives 0,
    // which codePageIdOf maps to 0.
    if (std::strncmp(codeset, "CP", 2) == 0)
        return static_cast<uint32_t>(std::strtoul(codeset + 2, nullptr, 10));
    if (std::strcmp(codeset, "TIS-620") == 0)
        return 874;
    return 0;
}
} // namespace

KvSmartPtr<RxSystemServicesImpl> RxSystemServicesImpl::createObject() {
    return KvRxObjectImpl<RxSystemServicesImpl>::createObject();
}

RxSystemServicesImpl::RxSystemServicesImpl() {
    // The std::rand sequence belongs to the whole process, so constructing another object restarts
    // it for every user.
    std::srand(static_cast<unsigned>(std::time(nullptr)));
    // Read once, here: a locale set later with setlocale does not change m_codePage.
    m_codePage = codePageIdOf(processCodePage());
}

// The ids follow no formula, so each page needs its own case: 1252 gives 30 but 1253 gives 32. An
// unlisted page gives 0.
int32_t RxSystemServicesImpl::codePageIdOf(uint32_t systemCodePage) {
    switch (systemCodePage) {
    case 874:
        return 37;
    case 932:
        return 38;
    case 936:
        return 39;
    case 949:
        return 40;
    case 950:
        return 41;
    case 1200:
        return 43;
    case 1250:
        return 28;
    case 1251:
        return 29;
    case 1252:
        return 30;
    case 1253:
        return 32;
    case 1254:
        return 33;
    case 1255:
        return 34;
    case 1256:
        return 35;
    case 1257:
        return 36;
    default:
        return 0;
    }
}

KvStreamBufPtr RxSystemServicesImpl::createFile(const KvString& path, uint32_t accessMode,
                                                uint32_t shareMode, uint32_t creationDisposition) {
    // The base class gets the first try, even with an empty path; a stream it returns is used as
    // it is.
    KvStreamBufPtr own =
        KvRxSystemServices::createFile(path, accessMode, shareMode, creationDisposition);
    if (own)
        return own;
    if (path.isEmpty())
        throw KvError(eNoFileName);
    // A bit test, so read combined with write also gets the writing buffer, whose openBuffer
    // refuses plain read.
    if (accessMode & KvFile::kFileWrite) {
        KvSmartPtr<KvWrFileBuf> buf = KvWrFileBuf::createObject();
        buf->openBuffer(path, shareMode, accessMode, creationDisposition);
        return KvStreamBufPtr(std::move(buf));
    }
    KvSmartPtr<KvRdFileBuf> buf = KvRdFileBuf::createObject();
    buf->openBuffer(path, shareMode, accessMode, creationDisposition);
    return KvStreamBufPtr(std::move(buf));
}

bool RxSystemServicesImpl::accessFile(const KvString& path, uint32_t accessMode) {
    // The length is checked before the prefix is taken; a path shorter than three characters goes
    // to the default services.
    if (path.getLength() >= 3 && path.left(3) == KvString(u"rx:"))
        return KvRxSystemServices::accessFile(path, accessMode);
    return KvRxDefaultSystemServices::accessFile(path, accessMode);
}

KvString RxSystemServicesImpl::messageText(int32_t code, const KvFormatArg* args, size_t argCount) {
    const char16_t* row = KvResultMessages::text(code);
    // A code without a row still yields a text, with the arguments ignored: an unlisted 9999 gives
    // "Unknown message (code: 9999)".
    if (!row) {
        const KvFormatArg codeArg(code);
        return KvString::formatList(u"Unknown message (code: %d)", &codeArg, 1);
    }
    // Without arguments the row is returned unformatted, so any placeholders in it stay visible.
    if (!args)
        return KvString(row);
    // The typed formatter reads each argument as the kind it was given, never as a vararg of
    // a guessed type.
    return KvString::formatList(row, args, argCount);
}
