// Type codes and their parameters.
#include <sdai/KvTypeCode.h>

KvAny::KvAny()
    : m_kind(kEmpty) {}
KvAny::~KvAny() = default;
KvAny::KvAny(const KvAny&) = default;
KvAny& KvAny::operator=(const KvAny&) = default;

KvAny& KvAny::operator<<(const KvAnsiString& text) {
    m_kind = kText;
    m_text = text;
    m_typeCode = nullptr;
    return *this;
}
KvAny& KvAny::operator<<(const char* text) {
    return *this << KvAnsiString(text);
}
KvAny& KvAny::operator<<(const KvSharedPtr<KvTypeCode>& typeCode) {
    m_kind = kTypeCode;
    m_text.empty();
    m_typeCode = typeCode;
    return *this;
}

KvTypeCodeObjectIdTag::operator const KvSharedPtr<KvTypeCode>&() const {
    static const KvSharedPtr<KvTypeCode> s_objectId(new KvTypeCode(KvTypeCode::kTCInstanceId));
    return s_objectId;
}

KvTypeCode::KvTypeCode(int32_t kind)
    : m_kind(kind) {}
KvTypeCode::~KvTypeCode() = default;
void KvTypeCode::addParameter(const KvAny& parameter) {
    m_parameters.push_back(parameter);
}
KvSharedPtr<KvTypeCode> KvTypeCode::create(int32_t kind) {
    return KvSharedPtr<KvTypeCode>(new KvTypeCode(kind));
}
