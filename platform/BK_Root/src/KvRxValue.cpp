// Runtime values, the value-type base and the descriptors of the platform's own value types.
#include <BK_Root/KvRxValue.h>

#include "KvRxClassImpl.h"

#include <BK_Alloc/KvAlloc.h>
#include <BK_Root/KvRxDictionary.h>
#include <BK_Root/KvRxEnumType.h>
#include <BK_Root/KvRxValueTypeCache.h>

#include <charconv>
#include <cmath>
#include <limits>
#include <string>
#include <utility>

// -- KvRxValueType ------------------------------------------------------------------------------
KvRxValueType::KvRxValueType(const char16_t* name, uint32_t size,
                             KvRxMemberCollectionConstructorPtr memberConstructor, void* userData)
    : KvRxClass(KvString(name ? name : u""), nullptr, memberConstructor, userData)
    , m_size(size) {
    KvRxClassRegistry::enterValueType(this);
}
KvRxValueType::~KvRxValueType() {
    KvRxClassRegistry::leaveValueType(this);
}

KV_RX_DEFINE_MEMBERS(KvRxValueType, KvRxClass, u"KvRxValueType")
void KvRxValueType::addRef() {}
void KvRxValueType::release() {}
int32_t KvRxValueType::numRefs() const {
    return 1;
}

void* KvRxValueType::operator new(size_t size) {
    return kvrxAllocOrThrow(size);
}
void KvRxValueType::operator delete(void* block) noexcept {
    kvrxFree(block);
}

bool KvRxValueType::isAggregate() const {
    return false;
}
bool KvRxValueType::isReference() const {
    return false;
}
const IKvRxNonBlittableType* KvRxValueType::nonBlittable() const {
    return nullptr;
}
const IKvRxEnumeration* KvRxValueType::enumeration() const {
    return nullptr;
}
const KvRxValueType* KvRxValueType::elementType() const {
    return nullptr;
}
const KvRxValueType* KvRxValueType::targetType() const {
    return nullptr;
}
bool KvRxValueType::isSelect() const {
    return false;
}
KvAnsiString KvRxValueType::memberTypeName(const KvRxValue&) const {
    return KvAnsiString();
}
KvRxValue KvRxValueType::defaultValue() const {
    if (m_size == 0)
        return KvRxValue();
    void* block = KvRxValue::allocate(m_size);
    const IKvRxNonBlittableType* nb = nonBlittable();
    try {
        if (nb)
            nb->construct(block);
        else
            std::memset(block, 0, m_size);
    } catch (...) {
        KvRxValue::deallocate(block);
        throw;
    }
    struct Release {
        void* block;
        const IKvRxNonBlittableType* nb;
        ~Release() {
            if (nb)
                nb->destroy(block);
            KvRxValue::deallocate(block);
        }
    } release{block, nb};
    return KvRxValue(*this, block);
}

bool KvRxValueType::toValueType(const KvRxValueType& target, const KvRxValue& source,
                                KvRxValue& result) const {
    return subToValueType(target, source, result);
}
bool KvRxValueType::fromValueType(const KvRxValue& source, KvRxValue& result) const {
    return subFromValueType(source, result);
}
KvAnsiString KvRxValueType::underlyingTypeName(const void* instance) const {
    return subUnderlyingTypeName(instance);
}
KvString KvRxValueType::toString(const void* instance, StringFormat format) const {
    return subToString(instance, format);
}
bool KvRxValueType::isEqual(const void* a, const void* b) const {
    return subEqualTo(a, b);
}

KvString KvRxValueType::subToString(const void*, StringFormat) const {
    return name();
}
bool KvRxValueType::subEqualTo(const void* a, const void* b) const {
    if (!a || !b)
        return a == b;
    return std::memcmp(a, b, m_size) == 0;
}
bool KvRxValueType::subToValueType(const KvRxValueType&, const KvRxValue&, KvRxValue&) const {
    return false;
}
bool KvRxValueType::subFromValueType(const KvRxValue&, KvRxValue&) const {
    return false;
}
KvAnsiString KvRxValueType::subUnderlyingTypeName(const void*) const {
    return KvAnsiString();
}

// -- the platform's own value types -------------------------------------------------------------
namespace {

bool isTextTarget(const KvRxValueType& target) {
    return &target == &KvRxValueType::Desc<KvString>::value() ||
           &target == &KvRxValueType::Desc<KvAnsiString>::value();
}
bool textTo(const KvRxValueType& target, const KvString& text, KvRxValue& result) {
    if (&target == &KvRxValueType::Desc<KvString>::value()) {
        result = KvRxValue(text);
        return true;
    }
    if (&target == &KvRxValueType::Desc<KvAnsiString>::value()) {
        result = KvRxValue(KvAnsiString(text, CP_UTF8_45));
        return true;
    }
    return false;
}

// The number v as a To, when To holds it exactly.
template <class To, class From>
bool exactly(From v, To& out) {
    if constexpr (std::is_floating_point_v<From> && std::is_floating_point_v<To>) {
        out = To(v);
        return true;
    } else if constexpr (std::is_floating_point_v<From>) {
        const double limit = std::ldexp(1.0, std::numeric_limits<To>::digits);
        const double low = std::is_signed_v<To> ? -limit : 0.0;
        if (!(v >= low && v < limit) || std::trunc(v) != v)
            return false;
        out = To(v);
        return true;
    } else if constexpr (std::is_floating_point_v<To>) {
        out = To(v);
        const double limit = std::ldexp(1.0, std::numeric_limits<From>::digits);
        return out < limit && out >= (std::is_signed_v<From> ? -limit : 0.0) && From(out) == v;
    } else {
        if (!std::in_range<To>(v))
            return false;
        out = To(v);
        return true;
    }
}

template <class From, class To>
bool numberTo(const KvRxValueType& target, From v, KvRxValue& result) {
    if (&target != &KvRxValueType::Desc<To>::value())
        return false;
    To out{};
    if (!exactly(v, out))
        return false;
    result = KvRxValue(KvRxValueType::Desc<To>::value(), &out);
    return true;
}

template <class T>
class NumberType : public KvRxValueTypePOD<T> {
public:
    using KvRxValueTypePOD<T>::KvRxValueTypePOD;

protected:
    KvString subToString(const void* instance, KvRxValueType::StringFormat) const override {
        if (!instance)
            return KvString();
        const T v = *static_cast<const T*>(instance);
        if constexpr (std::is_same_v<T, bool>) {
            return v ? KvString(u"true") : KvString(u"false");
        } else {
            char buffer[64];
            const auto end = std::to_chars(buffer, buffer + sizeof buffer, v).ptr;
            return KvString::fromUtf8(std::string_view(buffer, size_t(end - buffer)));
        }
    }
    bool subToValueType(const KvRxValueType& target, const KvRxValue& source,
                        KvRxValue& result) const override {
        if (&source.type() != this)
            return false;
        const T v = *static_cast<const T*>(source.valuePtr());
        if (isTextTarget(target))
            return textTo(target, this->toString(&v), result);
        if constexpr (std::is_same_v<T, bool>) {
            return false;
        } else {
            return numberTo<T, int32_t>(target, v, result) ||
                   numberTo<T, uint32_t>(target, v, result) ||
                   numberTo<T, int64_t>(target, v, result) ||
                   numberTo<T, uint64_t>(target, v, result) ||
                   numberTo<T, double>(target, v, result);
        }
    }
};

class VoidType : public KvRxValueType {
public:
    VoidType(const char16_t* name, uint32_t)
        : KvRxValueType(name, 0) {}
    KvRxValue defaultValue() const override { return KvRxValue(); }

protected:
    KvString subToString(const void*, StringFormat) const override { return KvString(); }
};

class NarrowTextType : public KvRxValueTypePOD<const char*> {
public:
    using KvRxValueTypePOD::KvRxValueTypePOD;

protected:
    KvString subToString(const void* instance, StringFormat) const override {
        const char* text = instance ? *static_cast<const char* const*>(instance) : nullptr;
        return KvString(text ? text : "", CP_UTF8_45);
    }
    bool subEqualTo(const void* a, const void* b) const override {
        if (!a || !b)
            return a == b;
        const char* x = *static_cast<const char* const*>(a);
        const char* y = *static_cast<const char* const*>(b);
        return x == y || (x && y && std::strcmp(x, y) == 0);
    }
    bool subToValueType(const KvRxValueType& target, const KvRxValue& source,
                        KvRxValue& result) const override {
        if (&source.type() != this)
            return false;
        const char* text = *static_cast<const char* const*>(source.valuePtr());
        if (&target == &KvRxValueType::Desc<KvAnsiString>::value()) {
            result = KvRxValue(KvAnsiString(text ? text : ""));
            return true;
        }
        return &target == &KvRxValueType::Desc<KvString>::value() &&
               textTo(target, KvString(text ? text : "", CP_UTF8_45), result);
    }
};

class StringType : public KvRxNonBlittableType<KvString> {
public:
    using KvRxNonBlittableType::KvRxNonBlittableType;

protected:
    KvString subToString(const void* instance, StringFormat) const override {
        return instance ? *static_cast<const KvString*>(instance) : KvString();
    }
    bool subToValueType(const KvRxValueType& target, const KvRxValue& source,
                        KvRxValue& result) const override {
        if (&source.type() != this || &target != &KvRxValueType::Desc<KvAnsiString>::value())
            return false;
        return textTo(target, *static_cast<const KvString*>(source.valuePtr()), result);
    }
};

class AnsiStringType : public KvRxNonBlittableType<KvAnsiString> {
public:
    using KvRxNonBlittableType::KvRxNonBlittableType;

protected:
    KvString subToString(const void* instance, StringFormat) const override {
        return instance ? static_cast<const KvAnsiString*>(instance)->toKvString() : KvString();
    }
    bool subToValueType(const KvRxValueType& target, const KvRxValue& source,
                        KvRxValue& result) const override {
        if (&source.type() != this || &target != &KvRxValueType::Desc<KvString>::value())
            return false;
        result = KvRxValue(static_cast<const KvAnsiString*>(source.valuePtr())->toKvString());
        return true;
    }
};

template <class E>
class ArrayType : public KvRxNonBlittableType<KvArray<E>> {
public:
    using KvRxNonBlittableType<KvArray<E>>::KvRxNonBlittableType;
};
} // namespace

void kvrxRemoveValueTypeName(const char16_t* name) noexcept {
    try {
        KvRxObjectPtr removed = kvrxClassDictionary()->remove(KvString(name));
    } catch (...) {
        // The entry leaves the dictionary with the type's destructor all the same.
    }
}

namespace {
// void has no size; its slot is keyed by a type of its own.
struct VoidKey {};
} // namespace
// Every empty value refers to it, so values reach it here without a call.
inline const KvRxValueType& voidType() {
    return kvrxValueTypeOf<VoidKey, VoidType>(u"void");
}
const KvRxValueType& KvRxValueType::Desc<void>::value() {
    return voidType();
}
void KvRxValueType::Desc<void>::del() {}

KV_RX_DEFINE_PLATFORM_VALUE_TYPE(bool, NumberType<bool>, u"bool")
KV_RX_DEFINE_PLATFORM_VALUE_TYPE(int32_t, NumberType<int32_t>, u"int32_t")
KV_RX_DEFINE_PLATFORM_VALUE_TYPE(uint32_t, NumberType<uint32_t>, u"uint32_t")
KV_RX_DEFINE_PLATFORM_VALUE_TYPE(int64_t, NumberType<int64_t>, u"int64_t")
KV_RX_DEFINE_PLATFORM_VALUE_TYPE(uint64_t, NumberType<uint64_t>, u"uint64_t")
KV_RX_DEFINE_PLATFORM_VALUE_TYPE(double, NumberType<double>, u"double")
KV_RX_DEFINE_PLATFORM_VALUE_TYPE(const char*, NarrowTextType, u"const char*")
KV_RX_DEFINE_PLATFORM_VALUE_TYPE(KvString, StringType, u"KvString")
KV_RX_DEFINE_PLATFORM_VALUE_TYPE(KvAnsiString, AnsiStringType, u"KvAnsiString")
KV_RX_DEFINE_PLATFORM_VALUE_TYPE(KvArray<int>, ArrayType<int>, u"KvArray<int>")
KV_RX_DEFINE_PLATFORM_VALUE_TYPE(KvArray<int64_t>, ArrayType<int64_t>, u"KvArray<int64_t>")
KV_RX_DEFINE_PLATFORM_VALUE_TYPE(KvArray<double>, ArrayType<double>, u"KvArray<double>")
KV_RX_DEFINE_PLATFORM_VALUE_TYPE(KvArray<KvAnsiString>, ArrayType<KvAnsiString>,
                                 u"KvArray<KvAnsiString>")
KV_RX_DEFINE_PLATFORM_VALUE_TYPE(KvArray<KvArray<int>>, ArrayType<KvArray<int>>,
                                 u"KvArray<KvArray<int>>")
KV_RX_DEFINE_PLATFORM_VALUE_TYPE(KvArray<KvArray<int64_t>>, ArrayType<KvArray<int64_t>>,
                                 u"KvArray<KvArray<int64_t>>")
KV_RX_DEFINE_PLATFORM_VALUE_TYPE(KvArray<KvArray<double>>, ArrayType<KvArray<double>>,
                                 u"KvArray<KvArray<double>>")
KV_RX_DEFINE_PLATFORM_VALUE_TYPE(KvArray<KvRxValue>, ArrayType<KvRxValue>, u"KvArray<KvRxValue>")

// -- KvRxValue ----------------------------------------------------------------------------------
namespace {
uintptr_t voidBits() {
    return reinterpret_cast<uintptr_t>(&voidType());
}
} // namespace

void* KvRxValue::allocate(size_t size) {
    return kvrxAllocOrThrow(size);
}
void KvRxValue::deallocate(void* block) noexcept {
    kvrxFree(block);
}

KvRxValue::KvRxValue() noexcept
    : m_bits(voidBits())
    , m_data{} {}
KvRxValue::KvRxValue(const KvRxValueType& type, const void* payload)
    : KvRxValue() {
    init(type, payload);
}
KvRxValue::KvRxValue(const KvRxValueType& type, const KvRxValue& bytesOf)
    : KvRxValue() {
    if (&type == &bytesOf.type()) {
        init(type, bytesOf.valuePtr());
        return;
    }
    if (type.nonBlittable())
        throw KvError(eNotApplicable);
    const uint32_t size = type.size();
    if (size == 0)
        return;
    const uint32_t sourceSize = bytesOf.isEmpty() ? 0 : bytesOf.type().size();
    if (size <= kInlineSize) {
        std::memcpy(m_data, bytesOf.valuePtr() ? bytesOf.valuePtr() : m_data,
                    std::min(size, sourceSize));
        m_bits = reinterpret_cast<uintptr_t>(&type);
        return;
    }
    void* block = allocate(size);
    std::memset(block, 0, size);
    if (sourceSize)
        std::memcpy(block, bytesOf.valuePtr(), std::min(size, sourceSize));
    std::memcpy(m_data, &block, sizeof block);
    m_bits = reinterpret_cast<uintptr_t>(&type) | kHeap;
}
KvRxValue::KvRxValue(const KvString& v)
    : KvRxValue(KvRxValueType::Desc<KvString>::value(), &v) {}
KvRxValue::KvRxValue(const KvAnsiString& v)
    : KvRxValue(KvRxValueType::Desc<KvAnsiString>::value(), &v) {}
KvRxValue::KvRxValue(const KvArray<int>& v)
    : KvRxValue(KvRxValueType::Desc<KvArray<int>>::value(), &v) {}
KvRxValue::KvRxValue(const KvArray<double>& v)
    : KvRxValue(KvRxValueType::Desc<KvArray<double>>::value(), &v) {}
KvRxValue::KvRxValue(const KvArray<KvAnsiString>& v)
    : KvRxValue(KvRxValueType::Desc<KvArray<KvAnsiString>>::value(), &v) {}
KvRxValue::KvRxValue(const KvArray<KvArray<int>>& v)
    : KvRxValue(KvRxValueType::Desc<KvArray<KvArray<int>>>::value(), &v) {}
KvRxValue::KvRxValue(const KvArray<KvArray<double>>& v)
    : KvRxValue(KvRxValueType::Desc<KvArray<KvArray<double>>>::value(), &v) {}
KvRxValue::KvRxValue(const KvArray<KvRxValue>& v)
    : KvRxValue(KvRxValueType::Desc<KvArray<KvRxValue>>::value(), &v) {}
KvRxValue::KvRxValue(const KvRxValue& other)
    : KvRxValue() {
    init(other.type(), other.valuePtr());
}
KvRxValue::KvRxValue(KvRxValue&& other) noexcept
    : KvRxValue() {
    moveFrom(other);
}
KvRxValue& KvRxValue::operator=(const KvRxValue& other) {
    if (this != &other) {
        KvRxValue copy(other);
        swap(copy);
    }
    return *this;
}
KvRxValue& KvRxValue::operator=(KvRxValue&& other) noexcept {
    if (this != &other) {
        reset();
        moveFrom(other);
    }
    return *this;
}
void KvRxValue::swap(KvRxValue& other) noexcept {
    if (this == &other)
        return;
    KvRxValue held(std::move(*this));
    moveFrom(other);
    other.moveFrom(held);
}

bool KvRxValue::isEmpty() const {
    return typePtr() == &voidType();
}

void* KvRxValue::place() const {
    if (m_bits & kHeap) {
        void* block;
        std::memcpy(&block, m_data, sizeof block);
        return block;
    }
    return const_cast<unsigned char*>(m_data);
}

const void* KvRxValue::valuePtr() const {
    return isEmpty() ? nullptr : place();
}

void KvRxValue::init(const KvRxValueType& type, const void* payload) {
    if (!payload || type.size() == 0)
        return;
    const IKvRxNonBlittableType* nb = type.nonBlittable();
    const uint32_t size = type.size();
    const bool heap = size > kInlineSize || (nb && !nb->relocatable());
    void* target = heap ? allocate(size) : m_data;
    try {
        if (nb)
            nb->copy(target, payload);
        else
            std::memcpy(target, payload, size);
    } catch (...) {
        if (heap)
            deallocate(target);
        else
            std::memset(m_data, 0, sizeof m_data);
        throw;
    }
    uintptr_t bits = reinterpret_cast<uintptr_t>(&type);
    if (nb)
        bits |= kNonBlittable;
    if (heap) {
        std::memcpy(m_data, &target, sizeof target);
        bits |= kHeap;
    }
    m_bits = bits;
}

void KvRxValue::reset() noexcept {
    if (m_bits & (kHeap | kNonBlittable)) {
        void* payload = place();
        if (m_bits & kNonBlittable)
            typePtr()->nonBlittable()->destroy(payload);
        if (m_bits & kHeap)
            deallocate(payload);
    }
    m_bits = voidBits();
    std::memset(m_data, 0, sizeof m_data);
}

void KvRxValue::moveFrom(KvRxValue& other) noexcept {
    if ((other.m_bits & kNonBlittable) && !(other.m_bits & kHeap))
        other.typePtr()->nonBlittable()->relocate(m_data, other.m_data);
    else
        std::memcpy(m_data, other.m_data, sizeof m_data);
    m_bits = other.m_bits;
    other.m_bits = voidBits();
    std::memset(other.m_data, 0, sizeof other.m_data);
}

const KvRxEnumTag* KvRxValue::getEnumTag() const {
    const IKvRxEnumeration* enumeration = type().enumeration();
    if (!enumeration || type().size() < 4)
        return nullptr;
    int32_t index;
    std::memcpy(&index, place(), sizeof index);
    if (index < 0 || uint32_t(index) >= enumeration->count())
        return nullptr;
    return &enumeration->getAt(uint32_t(index));
}

bool KvRxValue::convertTo(const KvRxValueType& target, KvRxValue& result) const {
    if (typePtr() == &target) {
        result = *this;
        return true;
    }
    KvRxValue converted;
    bool done = type().toValueType(target, *this, converted) && &converted.type() == &target;
    if (!done) {
        converted = KvRxValue();
        done = target.fromValueType(*this, converted) && &converted.type() == &target;
    }
    if (done)
        result = std::move(converted);
    return done;
}

KvString KvRxValue::toString(KvRxValueType::StringFormat format) const {
    return type().toString(valuePtr(), format);
}

bool operator==(const KvRxValue& a, const KvRxValue& b) {
    if (a.typePtr() != b.typePtr())
        return false;
    if (a.isEmpty())
        return true;
    return a.type().isEqual(a.valuePtr(), b.valuePtr());
}
