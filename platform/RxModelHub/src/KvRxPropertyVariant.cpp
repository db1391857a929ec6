// KvRxPropertyVariant: typed construction and reading.
#include <RxModelHub/KvRxPropertyVariant.h>

KvRxPropertyVariant::KvRxPropertyVariant(const KvString& v)
    : m_type(kString)
    , m_wide(v.str()) {}

KvRxPropertyVariant::KvRxPropertyVariant(const char16_t* v)
    : m_type(kString)
    , m_wide(v ? v : u"") {}

KvRxPropertyVariant::KvRxPropertyVariant(bool v)
    : m_type(kBool)
    , m_int(v ? 1 : 0) {}

KvRxPropertyVariant::KvRxPropertyVariant(int8_t v)
    : m_type(kInt8)
    , m_int(v) {}

KvRxPropertyVariant::KvRxPropertyVariant(int16_t v)
    : m_type(kInt16)
    , m_int(v) {}

KvRxPropertyVariant::KvRxPropertyVariant(int32_t v)
    : m_type(kInt32)
    , m_int(v) {}

KvRxPropertyVariant::KvRxPropertyVariant(int64_t v)
    : m_type(kInt64)
    , m_int(v) {}

KvRxPropertyVariant::KvRxPropertyVariant(double v)
    : m_type(kDouble)
    , m_double(v) {}

KvRxPropertyVariant::KvRxPropertyVariant(const KvAnsiString& v)
    : m_type(kAnsiString)
    , m_narrow(v.c_str() ? v.c_str() : "") {}

KvRxPropertyVariant KvRxPropertyVariant::ofCode(int32_t code,
                                                const std::vector<double>& coordinates) {
    KvRxPropertyVariant v;
    size_t wanted = 0;
    switch (code) {
    case kPoint2d:
    case kVector2d:
        wanted = 2;
        break;
    case kPoint3d:
    case kVector3d:
        wanted = 3;
        break;
    case kEntityColor:
    case kTransparency:
        wanted = 1;
        break;
    default:
        return v;
    }
    v.m_type = code;
    v.m_coordinates = coordinates;
    v.m_coordinates.resize(wanted, 0.0);
    return v;
}

KvRxPropertyVariant KvRxPropertyVariant::arrayOf(int32_t elementCode,
                                                 const std::vector<KvRxPropertyVariant>& elements) {
    KvRxPropertyVariant v;
    elementCode &= ~kArray;
    if (elementCode <= kEmpty || elementCode > kTransparency)
        return v;
    v.m_type = elementCode | kArray;
    for (const KvRxPropertyVariant& e : elements)
        if (e.m_type == elementCode)
            v.m_elements.push_back(e);
    return v;
}

KvString KvRxPropertyVariant::getString() const {
    if (m_type == kString)
        return KvString(m_wide);
    if (m_type == kAnsiString)
        return KvString::fromUtf8(m_narrow);
    return KvString();
}

bool KvRxPropertyVariant::getBool() const {
    return getInt64() != 0;
}

int64_t KvRxPropertyVariant::getInt64() const {
    if (m_type >= kBool && m_type <= kInt64)
        return m_int;
    if (m_type == kDouble)
        return int64_t(m_double);
    return 0;
}

double KvRxPropertyVariant::getDouble() const {
    if (m_type == kDouble)
        return m_double;
    if (m_type >= kBool && m_type <= kInt64)
        return double(m_int);
    return 0.0;
}

KvAnsiString KvRxPropertyVariant::getAnsiString() const {
    return m_type == kAnsiString ? KvAnsiString(m_narrow.c_str()) : KvAnsiString();
}
