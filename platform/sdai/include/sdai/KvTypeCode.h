// KvTypeCode and KvAny: type codes of the schema dictionary.
#pragma once

#include <BK_Root/KvAnsiString.h>
#include <BK_Root/KvSharedPtr.h>
#include <sdai/sdaiExport.h>

#include <cstdint>
#include <vector>

class KvTypeCode;

/// A parameter of a type code: nothing, a text or a type code.
class SDAI_EXPORT KvAny {
public:
    enum Kind : int32_t { kEmpty = 0, kText = 1, kTypeCode = 2 };
    KvAny();
    ~KvAny();
    KvAny(const KvAny&);
    KvAny& operator=(const KvAny&);
    /// Sets the value to a text.
    KvAny& operator<<(const KvAnsiString& text);
    KvAny& operator<<(const char* text);
    /// Sets the value to a type code.
    KvAny& operator<<(const KvSharedPtr<KvTypeCode>& typeCode);
    Kind kind() const { return m_kind; }
    const KvAnsiString& text() const { return m_text; }
    const KvSharedPtr<KvTypeCode>& typeCode() const { return m_typeCode; }

private:
    Kind m_kind;
    KvAnsiString m_text;
    KvSharedPtr<KvTypeCode> m_typeCode;
};

/// The shared type code of instance ids, reached through KvTypeCode::kTCObjectId.
struct SDAI_EXPORT KvTypeCodeObjectIdTag {
    operator const KvSharedPtr<KvTypeCode>&() const;
};

/// A type code: an integer kind and an ordered list of parameters.
class SDAI_EXPORT KvTypeCode {
public:
    /// Kinds the SDAI layer makes (the value-kind codes of selects, and 14 for selects).
    enum TCKind : int32_t {
        kTCNone = 0,
        kTCInteger = 2,
        kTCReal = 6,
        kTCBoolean = 7,
        kTCLogical = 8,
        kTCString = 12,
        kTCInstanceId = 13,
        kTCSelect = 14,
        kTCEnumeration = 15,
        kTCAggregate = 16,
        kTCNumber = 17,
        kTCBinary = 18,
    };
    /// The type code of instance ids (one shared object).
    static constexpr KvTypeCodeObjectIdTag kTCObjectId{};

    explicit KvTypeCode(int32_t kind);
    virtual ~KvTypeCode();
    int32_t kind() const { return m_kind; }
    /// Appends a copy of the parameter.
    void addParameter(const KvAny& parameter);
    KvTypeCode& operator<<(const KvAny& parameter) {
        addParameter(parameter);
        return *this;
    }
    const std::vector<KvAny>& parameters() const { return m_parameters; }
    /// A new type code of that kind, without parameters.
    static KvSharedPtr<KvTypeCode> create(int32_t kind);

private:
    int32_t m_kind;
    std::vector<KvAny> m_parameters;
};
