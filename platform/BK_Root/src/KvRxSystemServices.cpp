// System services: the base interface, the POSIX defaults and the installed instance.
#include <BK_Root/KvRxSystemServices.h>

#include "KvPosixFileBuf.h"

#include <BK_Root/KvPosixFile.h>
#include <BK_Root/KvRxClass.h>

#include <cstdlib>
#include <mutex>
#include <thread>

#include <sched.h>

KV_RX_DEFINE_MEMBERS(KvRxSystemServices, KvRxObject, u"KvRxSystemServices")

KvStreamBufPtr KvRxSystemServices::createFile(const KvString&, uint32_t, uint32_t, uint32_t) {
    return KvStreamBufPtr();
}
bool KvRxSystemServices::accessFile(const KvString&, uint32_t) {
    return false;
}
int64_t KvRxSystemServices::fileCreationTime(const KvString&) {
    return -1;
}
int64_t KvRxSystemServices::fileModificationTime(const KvString&) {
    return -1;
}
int64_t KvRxSystemServices::fileLength(const KvString&) {
    return -1;
}
KvString KvRxSystemServices::messageText(int32_t code, const KvFormatArg*, size_t) {
    return kvrxDefaultMessageText(code);
}
KvResult KvRxSystemServices::getEnvironmentVariable(const KvString& name, KvString& value) {
    const char* text = std::getenv(kvrxNativePath(name).c_str());
    if (!text)
        return eKeyNotFound;
    value = KvString::fromUtf8(text);
    return eOk;
}
KvResult KvRxSystemServices::setEnvironmentVariable(const KvString& name, const KvString& value) {
    const std::string key = name.toUtf8();
    if (key.empty() || key.find('=') != std::string::npos)
        return eCantSetEnvVar;
    return ::setenv(key.c_str(), value.toUtf8().c_str(), 1) == 0 ? eOk : eCantSetEnvVar;
}

KvStreamBufPtr KvRxDefaultSystemServices::createFile(const KvString& path, uint32_t accessMode,
                                                     uint32_t shareMode,
                                                     uint32_t creationDisposition) {
    return KvPosixFileBuf::open(path, accessMode, shareMode, creationDisposition);
}

bool KvRxDefaultSystemServices::accessFile(const KvString& path, uint32_t accessMode) {
    return KvPosixFile::canAccess(path, accessMode);
}

int64_t KvRxDefaultSystemServices::fileCreationTime(const KvString& path) {
    return KvPosixFile::changeTime(path);
}

int64_t KvRxDefaultSystemServices::fileModificationTime(const KvString& path) {
    return KvPosixFile::modificationTime(path);
}

int64_t KvRxDefaultSystemServices::fileLength(const KvString& path) {
    return KvPosixFile::size(path);
}

namespace {
struct InstalledServices {
    std::mutex lock;
    KvRxObjectPtr holder;
    KvRxSystemServices* services = nullptr;
};
InstalledServices& installedServices() {
    static InstalledServices* s_installed = new InstalledServices;
    return *s_installed;
}
KvRxDefaultSystemServices& defaults() {
    static KvRxDefaultSystemServices* s_defaults = new KvRxDefaultSystemServices;
    return *s_defaults;
}
} // namespace

KvRxSystemServices* kvrxSystemServices() {
    InstalledServices& inst = installedServices();
    std::lock_guard guard(inst.lock);
    return inst.services ? inst.services : &defaults();
}

void kvrxSetSystemServices(KvRxSystemServices* pServices) {
    InstalledServices& inst = installedServices();
    KvRxObjectPtr previous;
    {
        std::lock_guard guard(inst.lock);
        previous = std::move(inst.holder);
        inst.holder = pServices;
        inst.services = pServices;
    }
}

KvString kvrxDefaultMessageText(int32_t code) {
    switch (code) {
    case eOk:
        return u"No error";
    case eNotImplementedYet:
        return u"Not implemented yet";
    case eNotApplicable:
        return u"Not applicable";
    case eInvalidInput:
        return u"Invalid input";
    case eOutOfMemory:
        return u"Out of memory";
    case eInvalidOpenState:
        return u"Invalid open state";
    case eNullObjectPointer:
        return u"Null object pointer";
    case eKeyNotFound:
        return u"Key not found";
    case eInvalidIndex:
        return u"Invalid index";
    case eUnexpectedEof:
        return u"Unexpected end of file";
    case eCantOpenFile:
        return u"Can't open file";
    case eFileWriteError:
        return u"File write error";
    case eNoFileName:
        return u"No filename";
    case eFileAccessErr:
        return u"File access error";
    case eFileInternalErr:
        return u"File internal error";
    case eFileNotFound:
        return u"File not found";
    case eNotThatKindOfClass:
        return u"Not that kind of class";
    case eNotInitializedYet:
        return u"Not initialized yet";
    case eSharingViolation:
        return u"File sharing violation";
    default:
        return KvString::format(u"Error %d", code);
    }
}

std::string kvrxNativePath(const KvString& path) {
    return path.toUtf8();
}

unsigned kvUsableCpuCount() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof(set), &set) == 0) {
        int n = CPU_COUNT(&set);
        if (n > 0)
            return unsigned(n);
    }
    unsigned n = std::thread::hardware_concurrency();
    return n ? n : 1;
}
