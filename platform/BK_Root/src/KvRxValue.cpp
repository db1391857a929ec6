// Runtime values and the descriptors of the platform's own value types.
#include <BK_Root/KvRxValue.h>

#include <BK_Alloc/KvAlloc.h>

#include <cstring>
#include <new>
#include <string>

KvRxValueType::KvRxValueType(const KvString& name, uint32_t size)
    : m_name(name)
    , m_size(size) {}
KvRxValueType::~KvRxValueType() = default;
void KvRxValueType::construct(void* dst, const void* src) const {
    std::memcpy(dst, src, m_size);
}
void KvRxValueType::destroy(void*) const {}
bool KvRxValueType::isEqual(const void* a, const void* b) const {
    return m_size == 0 || std::memcmp(a, b, m_size) == 0;
}
KvString KvRxValueType::toString(const void*) const {
    return m_name;
}
bool KvRxValueType::toValueType(const KvRxValueType&, const KvRxValue&, KvRxValue&) const {
    return false;
}
bool KvRxValueType::fromValueType(const KvRxValue&, KvRxValue&) const {
    return false;
}
KvString KvRxValueType::memberTypeName(const KvRxValue&) const {
    return KvString();
}
KvRxValue KvRxValueType::makeDefault() const {
    if (m_size == 0)
        return KvRxValue();
    if (isTrivial()) {
        unsigned char zero[64] = {};
        if (m_size <= sizeof zero)
            return KvRxValue(*this, zero);
    }
    return KvRxValue();
}

namespace {
template <class T>
class NumberType : public KvRxValueType {
public:
    explicit NumberType(const char16_t* name)
        : KvRxValueType(name, sizeof(T)) {}
    KvString toString(const void* payload) const override {
        if constexpr (std::is_same_v<T, bool>)
            return *static_cast<const bool*>(payload) ? KvString(u"true") : KvString(u"false");
        else
            return KvString::fromUtf8(std::to_string(*static_cast<const T*>(payload)));
    }
};

class VoidType : public KvRxValueType {
public:
    VoidType()
        : KvRxValueType(u"void", 0) {}
    KvString toString(const void*) const override { return KvString(); }
};

class NarrowTextType : public KvRxValueType {
public:
    NarrowTextType()
        : KvRxValueType(u"const char*", sizeof(const char*)) {}
    KvString toString(const void* payload) const override {
        const char* text = *static_cast<const char* const*>(payload);
        return KvString::fromUtf8(text ? text : "");
    }
};

class WideTextType : public KvRxValueType {
public:
    WideTextType()
        : KvRxValueType(u"const char16_t*", sizeof(const char16_t*)) {}
    KvString toString(const void* payload) const override {
        return KvString(*static_cast<const char16_t* const*>(payload));
    }
};

class StringType : public KvRxNonTrivialValueType<KvString> {
public:
    StringType()
        : KvRxNonTrivialValueType(u"KvString") {}
    KvString toString(const void* payload) const override {
        return *static_cast<const KvString*>(payload);
    }
};

class AnsiStringType : public KvRxNonTrivialValueType<KvAnsiString> {
public:
    AnsiStringType()
        : KvRxNonTrivialValueType(u"KvAnsiString") {}
    KvString toString(const void* payload) const override {
        return static_cast<const KvAnsiString*>(payload)->toKvString();
    }
};

// Descriptors live for the whole process: values may outlive any library's statics.
template <class T, class... A>
const KvRxValueType& keep(A... args) {
    static const KvRxValueType* s_type = new T(args...);
    return *s_type;
}
} // namespace

#define KV_DEFINE_NUMBER_TYPE(T, Name)                                                             \
    const KvRxValueType& KvRxValueType::Desc<T>::value() {                                         \
        static const KvRxValueType* s_type = new NumberType<T>(Name);                              \
        return *s_type;                                                                            \
    }

const KvRxValueType& KvRxValueType::Desc<void>::value() {
    return keep<VoidType>();
}
KV_DEFINE_NUMBER_TYPE(bool, u"bool")
KV_DEFINE_NUMBER_TYPE(int8_t, u"int8_t")
KV_DEFINE_NUMBER_TYPE(uint8_t, u"uint8_t")
KV_DEFINE_NUMBER_TYPE(int16_t, u"int16_t")
KV_DEFINE_NUMBER_TYPE(uint16_t, u"uint16_t")
KV_DEFINE_NUMBER_TYPE(int32_t, u"int32_t")
KV_DEFINE_NUMBER_TYPE(uint32_t, u"uint32_t")
KV_DEFINE_NUMBER_TYPE(int64_t, u"int64_t")
KV_DEFINE_NUMBER_TYPE(uint64_t, u"uint64_t")
KV_DEFINE_NUMBER_TYPE(float, u"float")
KV_DEFINE_NUMBER_TYPE(double, u"double")
const KvRxValueType& KvRxValueType::Desc<const char*>::value() {
    return keep<NarrowTextType>();
}
const KvRxValueType& KvRxValueType::Desc<const char16_t*>::value() {
    return keep<WideTextType>();
}
const KvRxValueType& KvRxValueType::Desc<KvString>::value() {
    return keep<StringType>();
}
const KvRxValueType& KvRxValueType::Desc<KvAnsiString>::value() {
    return keep<AnsiStringType>();
}

namespace {
bool storedInline(const KvRxValueType& type) {
    return type.isTrivial() && type.size() <= 32;
}
} // namespace

KvRxValue::KvRxValue()
    : m_type(&KvRxValueType::Desc<void>::value()) {
    std::memset(m_inline, 0, sizeof m_inline);
}
KvRxValue::KvRxValue(const KvRxValueType& type, const void* payload)
    : KvRxValue() {
    assignFrom(type, payload);
}
KvRxValue::KvRxValue(const char* text)
    : KvRxValue(KvRxValueType::Desc<const char*>::value(), &text) {}
KvRxValue::KvRxValue(double v)
    : KvRxValue(KvRxValueType::Desc<double>::value(), &v) {}
KvRxValue::KvRxValue(int v)
    : KvRxValue(KvRxValueType::Desc<int32_t>::value(), &v) {}
KvRxValue::KvRxValue(const KvAnsiString& v)
    : KvRxValue(KvRxValueType::Desc<KvAnsiString>::value(), &v) {}
KvRxValue::KvRxValue(const KvString& v)
    : KvRxValue(KvRxValueType::Desc<KvString>::value(), &v) {}
KvRxValue::KvRxValue(const KvRxValue& other)
    : KvRxValue() {
    assignFrom(*other.m_type, other.valuePtr());
}
KvRxValue::KvRxValue(KvRxValue&& other) noexcept
    : m_type(other.m_type) {
    std::memcpy(m_inline, other.m_inline, sizeof m_inline);
    other.m_type = &KvRxValueType::Desc<void>::value();
    std::memset(other.m_inline, 0, sizeof other.m_inline);
}
KvRxValue& KvRxValue::operator=(const KvRxValue& other) {
    if (this != &other) {
        KvRxValue copy(other);
        *this = std::move(copy);
    }
    return *this;
}
KvRxValue& KvRxValue::operator=(KvRxValue&& other) noexcept {
    if (this != &other) {
        clear();
        m_type = other.m_type;
        std::memcpy(m_inline, other.m_inline, sizeof m_inline);
        other.m_type = &KvRxValueType::Desc<void>::value();
        std::memset(other.m_inline, 0, sizeof other.m_inline);
    }
    return *this;
}
KvRxValue::~KvRxValue() {
    clear();
}

bool KvRxValue::isEmpty() const {
    return m_type == &KvRxValueType::Desc<void>::value();
}

const void* KvRxValue::valuePtr() const {
    if (isEmpty())
        return nullptr;
    if (storedInline(*m_type))
        return m_inline;
    void* heap;
    std::memcpy(&heap, m_inline, sizeof heap);
    return heap;
}

void KvRxValue::assignFrom(const KvRxValueType& type, const void* payload) {
    clear();
    if (type.size() == 0 || !payload) {
        m_type = &KvRxValueType::Desc<void>::value();
        return;
    }
    if (storedInline(type)) {
        std::memcpy(m_inline, payload, type.size());
    } else {
        void* heap = kvrxAlloc(type.size());
        if (!heap)
            throw std::bad_alloc();
        try {
            type.construct(heap, payload);
        } catch (...) {
            kvrxFree(heap);
            throw;
        }
        std::memcpy(m_inline, &heap, sizeof heap);
    }
    m_type = &type;
}

void KvRxValue::clear() {
    if (!isEmpty() && !storedInline(*m_type)) {
        void* heap;
        std::memcpy(&heap, m_inline, sizeof heap);
        m_type->destroy(heap);
        kvrxFree(heap);
    }
    m_type = &KvRxValueType::Desc<void>::value();
    std::memset(m_inline, 0, sizeof m_inline);
}

bool KvRxValue::convertTo(const KvRxValueType& target, KvRxValue& result) const {
    if (m_type == &target) {
        result = *this;
        return true;
    }
    if (m_type->toValueType(target, *this, result))
        return true;
    return target.fromValueType(*this, result);
}

bool operator==(const KvRxValue& a, const KvRxValue& b) {
    if (a.m_type != b.m_type)
        return false;
    if (a.isEmpty())
        return true;
    return a.m_type->isEqual(a.valuePtr(), b.valuePtr());
}
