// KvRxSystemServices: the services a host gives the platform (files, times, messages,
// environment), and the platform's defaults.
#pragma once

#include <BK_Root/BK_RootExport.h>
#include <BK_Root/KvResult.h>
#include <BK_Root/KvRxObject.h>
#include <BK_Root/KvSmartPtr.h>
#include <BK_Root/KvStreamBuf.h>
#include <BK_Root/KvString.h>

#include <cstddef>
#include <cstdint>

/// The interface a host implements. The base operations are those of a host that handles
/// nothing: createFile gives null, accessFile false, the times and the length -1, messageText
/// the platform's own short text, the environment is the process environment.
class BK_ROOT_EXPORT KvRxSystemServices : public KvRxObject {
    KV_RX_DECLARE_MEMBERS(KvRxSystemServices)
public:
    /// A stream for the file, or null when the services do not handle the path.
    virtual KvStreamBufPtr createFile(const KvString& path, uint32_t accessMode = KvFile::kFileRead,
                                      uint32_t shareMode = KvFile::kShareDenyNo,
                                      uint32_t creationDisposition = KvFile::kOpenExisting);
    /// True when the file can be accessed with the given access bits.
    virtual bool accessFile(const KvString& path, uint32_t accessMode);
    /// Seconds since 1970 UTC, or -1.
    virtual int64_t fileCreationTime(const KvString& path);
    virtual int64_t fileModificationTime(const KvString& path);
    /// Size in bytes, or -1.
    virtual int64_t fileLength(const KvString& path);
    /// The text of a result code, with the arguments filled into its placeholders.
    virtual KvString messageText(int32_t code, const KvFormatArg* args = nullptr,
                                 size_t argCount = 0);
    /// 0 with the value, or eKeyNotFound (26) when the variable is not set.
    virtual KvResult getEnvironmentVariable(const KvString& name, KvString& value);
    /// 0, or eCantSetEnvVar (466).
    virtual KvResult setEnvironmentVariable(const KvString& name, const KvString& value);
};

/// The platform's own services over POSIX: real files, times and the process environment.
/// Installed until a host installs its own.
class BK_ROOT_EXPORT KvRxDefaultSystemServices : public KvRxSystemServices {
public:
    KvStreamBufPtr createFile(const KvString& path, uint32_t accessMode = KvFile::kFileRead,
                              uint32_t shareMode = KvFile::kShareDenyNo,
                              uint32_t creationDisposition = KvFile::kOpenExisting) override;
    bool accessFile(const KvString& path, uint32_t accessMode) override;
    int64_t fileCreationTime(const KvString& path) override;
    int64_t fileModificationTime(const KvString& path) override;
    int64_t fileLength(const KvString& path) override;
    void addRef() override {}
    void release() override {}
};

/// The installed services (the platform's defaults until a host installs its own).
BK_ROOT_EXPORT KvRxSystemServices* kvrxSystemServices();
/// Installs the host's services (null restores the defaults). The platform keeps a reference.
BK_ROOT_EXPORT void kvrxSetSystemServices(KvRxSystemServices* pServices);
/// The platform's short text for a code ("Error N" for codes it has no text for).
BK_ROOT_EXPORT KvString kvrxDefaultMessageText(int32_t code);
/// The number of CPUs this process may run on (its affinity mask), at least 1. Thread pools and
/// parallel parsers size themselves from it: the machine's CPU count ignores an affinity mask.
BK_ROOT_EXPORT unsigned kvUsableCpuCount();
/// Path to a narrow file-system path (UTF-8).
BK_ROOT_EXPORT std::string kvrxNativePath(const KvString& path);
