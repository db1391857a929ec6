// The platform's exceptions and their descriptions.
#include <BK_Root/KvError.h>

#include <BK_Root/KvRxClass.h>
#include <BK_Root/KvRxSystemServices.h>

#include <type_traits>

// Every platform error is caught as KvError and as std::exception.
static_assert(std::is_base_of_v<std::exception, KvError>);
static_assert(std::is_base_of_v<KvError, KvError_InvalidIndex> &&
              std::is_base_of_v<KvError, KvError_NotThatKindOfClass> &&
              std::is_base_of_v<KvError_FileException, KvError_FileNotFound> &&
              std::is_base_of_v<KvError_FileException, KvError_CantOpenFile>);

namespace {
KvString codeText(KvResult code) {
    try {
        if (KvRxSystemServices* services = kvrxSystemServices())
            return services->messageText(code);
    } catch (...) {
        // A failing host message table must not turn one error into another.
    }
    return kvrxDefaultMessageText(code);
}

KvString withFile(KvString text, const KvString& fileName) {
    if (!fileName.isEmpty())
        text += u": " + fileName;
    return text;
}

KvString className(const KvRxClass* cls) {
    return cls ? cls->name() : KvString(u"(null)");
}
} // namespace

KvError::KvError(KvResult code)
    : KvError(code, KvString(), codeText(code)) {}

KvError::KvError(KvResult code, const KvString& fileName)
    : KvError(code, fileName, withFile(codeText(code), fileName)) {}

KvError::KvError(const KvString& text)
    : KvError(eExtendedError, KvString(), text) {}

KvError::KvError(KvResult code, const KvString& fileName, const KvString& description)
    : m_code(code)
    , m_fileName(fileName) {
    setDescription(description);
}

KvError::~KvError() = default;

void KvError::setDescription(const KvString& description) {
    m_description = description;
    m_what = description.toUtf8();
}

KvError_NotThatKindOfClass::KvError_NotThatKindOfClass(const KvRxClass* objectClass,
                                                       const KvRxClass* wantedClass)
    : KvError(eNotThatKindOfClass, KvString(),
              KvString::format(u"Object of class %ls can't be cast to %ls.", className(objectClass),
                               className(wantedClass)))
    , m_objectClass(objectClass)
    , m_wantedClass(wantedClass) {}

KvError_InvalidIndex::KvError_InvalidIndex()
    : KvError(eInvalidIndex) {}

KvError_FileException::KvError_FileException(KvResult code, const KvString& fileName,
                                             const KvString& reason)
    : KvError(code, fileName,
              reason.isEmpty() ? withFile(codeText(code), fileName)
                               : withFile(codeText(code), fileName) + u" (" + reason + u")")
    , m_reason(reason) {}

KvError_FileNotFound::KvError_FileNotFound(const KvString& path)
    : KvError_FileException(eFileNotFound, path) {}

KvError_CantOpenFile::KvError_CantOpenFile(const KvString& path)
    : KvError_FileException(eCantOpenFile, path) {}
