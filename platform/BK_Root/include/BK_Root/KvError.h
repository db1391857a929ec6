// The platform's exceptions: KvError and its kinds. All are thrown by value.
#pragma once

#include <BK_Root/BK_RootExport.h>
#include <BK_Root/KvResult.h>
#include <BK_Root/KvString.h>

#include <exception>
#include <string>

class KvRxClass;

/// An error with a result code. Made from a code, a code and a file name, or a text (code
/// eExtendedError). description() is the text shown to users.
class BK_ROOT_EXPORT KvError : public std::exception {
public:
    explicit KvError(KvResult code);
    KvError(KvResult code, const KvString& fileName);
    explicit KvError(const KvString& text);
    explicit KvError(const char16_t* text)
        : KvError(KvString(text)) {}
    ~KvError() override;

    KvResult code() const { return m_code; }
    /// The file the error is about, empty when none.
    const KvString& fileName() const { return m_fileName; }
    /// The user-facing text: the given text, or the message of the code (from the installed
    /// system services), followed by the file name when there is one.
    KvString description() const { return m_description; }
    /// description() in UTF-8.
    const char* what() const noexcept override { return m_what.c_str(); }

protected:
    KvError(KvResult code, const KvString& fileName, const KvString& description);
    void setDescription(const KvString& description);

private:
    KvResult m_code;
    KvString m_fileName;
    KvString m_description;
    std::string m_what;
};

/// A cast of an object to a class it does not belong to.
class BK_ROOT_EXPORT KvError_NotThatKindOfClass : public KvError {
public:
    KvError_NotThatKindOfClass(const KvRxClass* objectClass, const KvRxClass* wantedClass);
    const KvRxClass* objectClass() const { return m_objectClass; }
    const KvRxClass* wantedClass() const { return m_wantedClass; }

private:
    const KvRxClass* m_objectClass;
    const KvRxClass* m_wantedClass;
};

/// An array index out of bounds.
class BK_ROOT_EXPORT KvError_InvalidIndex : public KvError {
public:
    KvError_InvalidIndex();
};

/// A file operation that failed: code, file name and an optional reason text.
class BK_ROOT_EXPORT KvError_FileException : public KvError {
public:
    KvError_FileException(KvResult code, const KvString& fileName,
                          const KvString& reason = KvString::kEmpty);
    const KvString& reason() const { return m_reason; }

private:
    KvString m_reason;
};

/// A file that does not exist (code eFileNotFound).
class BK_ROOT_EXPORT KvError_FileNotFound : public KvError_FileException {
public:
    explicit KvError_FileNotFound(const KvString& path);
};

/// A file that cannot be opened (code eCantOpenFile).
class BK_ROOT_EXPORT KvError_CantOpenFile : public KvError_FileException {
public:
    explicit KvError_CantOpenFile(const KvString& path);
};
