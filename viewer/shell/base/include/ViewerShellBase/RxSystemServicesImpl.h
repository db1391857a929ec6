// RxSystemServicesImpl: the viewer's system services for the platform.
#pragma once

#include <ViewerShellBase/ViewerShellBaseExport.h>

#include <BK_Root/KvRxSystemServices.h>

#include <cstdint>

/// Files as mapped read buffers and gathering write buffers, access tests, file times and
/// sizes, the environment and the texts of the platform's result codes. Access tests, times and
/// sizes are the platform's own (KvPosixFile).
class VIEWERSHELLBASE_EXPORT RxSystemServicesImpl : public KvRxDefaultSystemServices {
public:
    /// A new instance with one reference.
    static KvSmartPtr<RxSystemServicesImpl> createObject();

    /// The platform's own answer when it has one; otherwise a KvWrFileBuf (write bit set) or a
    /// KvRdFileBuf opened on the path. Empty path: KvError 51; open errors pass through.
    KvStreamBufPtr createFile(const KvString& path, uint32_t accessMode = KvFile::kFileRead,
                              uint32_t shareMode = KvFile::kShareDenyNo,
                              uint32_t creationDisposition = KvFile::kOpenExisting) override;
    /// True when the path names an existing file (not a folder) that may be read and/or
    /// written as the read and write bits ask. "rx:" paths are the platform base's.
    bool accessFile(const KvString& path, uint32_t accessMode) override;
    // File times and the size of the file named exactly by the path (no pattern matching): the
    // platform's defaults.
    /// The code's text; with an argument list (args not null) the text is filled by the
    /// typed formatter. Codes 898 and above: "Unknown message (code: N)".
    KvString messageText(int32_t code, const KvFormatArg* args = nullptr,
                         size_t argCount = 0) override;
    // The environment is the platform base's: the process environment (0 / 26, 0 / 466).

    /// The platform code page id of the process's 8-bit code page, 0 when it has none.
    int32_t codePage() const { return m_codePage; }
    /// The platform code page id for a system code page number (0 when not in the table).
    static int32_t codePageIdOf(uint32_t systemCodePage);

protected:
    RxSystemServicesImpl();

private:
    template <class T, class I>
    friend class KvRxObjectImpl;
    int32_t m_codePage = 0;
};
