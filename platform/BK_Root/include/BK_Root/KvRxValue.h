// Runtime values: KvRxValueType (one descriptor per C++ type) and KvRxValue (a typed payload).
#pragma once

#include <BK_Root/BK_RootExport.h>
#include <BK_Root/KvAnsiString.h>
#include <BK_Root/KvString.h>

#include <cstddef>
#include <cstdint>
#include <type_traits>

class KvRxValue;

/// Describes one value type: its name, size and how its payload is copied, compared, destroyed
/// and converted. Descriptors are compared by identity.
class BK_ROOT_EXPORT KvRxValueType {
public:
    /// The descriptor of T. Specialised by the libraries that own a type; BK_Root provides void,
    /// bool, the integer and floating types, const char*, const char16_t*, KvString and
    /// KvAnsiString.
    template <class T>
    struct Desc {
        static const KvRxValueType& value();
    };

    /// A trivially copyable type of `size` bytes.
    KvRxValueType(const KvString& name, uint32_t size);
    virtual ~KvRxValueType();
    KvRxValueType(const KvRxValueType&) = delete;
    KvRxValueType& operator=(const KvRxValueType&) = delete;

    const KvString& name() const { return m_name; }
    uint32_t size() const { return m_size; }
    /// True when the payload is a plain byte copy (kept inside the value).
    virtual bool isTrivial() const { return true; }
    /// Copy-constructs a payload at dst from src (non-trivial types only).
    virtual void construct(void* dst, const void* src) const;
    /// Destroys a payload (non-trivial types only).
    virtual void destroy(void* payload) const;
    /// Payload equality; the base compares bytes.
    virtual bool isEqual(const void* a, const void* b) const;
    /// Text of a payload for display; the base gives the type name.
    virtual KvString toString(const void* payload) const;

    // Conversions. The source side tries first, then the target side.
    /// Converts `source` (of this type) to `target`; false when it cannot.
    virtual bool toValueType(const KvRxValueType& target, const KvRxValue& source,
                             KvRxValue& result) const;
    /// Makes a value of this type from `source` (of another type); false when it cannot.
    virtual bool fromValueType(const KvRxValue& source, KvRxValue& result) const;
    /// True when the type stands for a select of a schema.
    virtual bool isSelect() const { return false; }
    /// The name of the member type a value holds (selects); empty when none.
    virtual KvString memberTypeName(const KvRxValue& value) const;
    /// A default value of this type.
    virtual KvRxValue makeDefault() const;

    friend bool operator==(const KvRxValueType& a, const KvRxValueType& b) { return &a == &b; }

private:
    KvString m_name;
    uint32_t m_size;
};

/// A value of a type a descriptor names: trivially copyable payloads up to 32 bytes are kept
/// inline, others on the heap. The empty value has the type Desc<void> and zeroed storage.
class BK_ROOT_EXPORT KvRxValue {
public:
    KvRxValue();
    /// Copies the payload at `payload` of the given type.
    KvRxValue(const KvRxValueType& type, const void* payload);
    KvRxValue(const char* text);
    KvRxValue(double v);
    KvRxValue(int v);
    KvRxValue(const KvAnsiString& v);
    KvRxValue(const KvString& v);
    template <class T>
    requires(!std::is_pointer_v<T> && !std::is_same_v<T, KvRxValue>) explicit KvRxValue(const T& v)
        : KvRxValue(KvRxValueType::Desc<T>::value(), &v) {}
    KvRxValue(const KvRxValue& other);
    KvRxValue(KvRxValue&& other) noexcept;
    KvRxValue& operator=(const KvRxValue& other);
    KvRxValue& operator=(KvRxValue&& other) noexcept;
    ~KvRxValue();

    const KvRxValueType& type() const { return *m_type; }
    bool isEmpty() const;
    /// The payload, or null for the empty value.
    const void* valuePtr() const;
    /// The payload as T when the value's type is T's descriptor, else null.
    template <class T>
    const T* getPtr() const {
        return m_type == &KvRxValueType::Desc<T>::value() ? static_cast<const T*>(valuePtr())
                                                          : nullptr;
    }
    /// Copies the payload into v when the type is T's; returns false and leaves v otherwise.
    template <class T>
    bool get(T& v) const {
        if (const T* p = getPtr<T>()) {
            v = *p;
            return true;
        }
        return false;
    }
    /// Converts to the target type (source side first, then target side); false when neither
    /// side can.
    bool convertTo(const KvRxValueType& target, KvRxValue& result) const;
    KvString toString() const { return m_type->toString(valuePtr()); }

    friend BK_ROOT_EXPORT bool operator==(const KvRxValue& a, const KvRxValue& b);

private:
    void assignFrom(const KvRxValueType& type, const void* payload);
    void clear();
    const KvRxValueType* m_type;
    alignas(8) unsigned char m_inline[32];
};

/// The payload of a value as T, or null when the value holds another type.
template <class T>
const T* rxvalue_cast(const KvRxValue* value) {
    return value ? value->getPtr<T>() : nullptr;
}

/// A value type whose payload is a C++ type with copy and destruction.
template <class T>
class KvRxNonTrivialValueType : public KvRxValueType {
public:
    explicit KvRxNonTrivialValueType(const KvString& name)
        : KvRxValueType(name, uint32_t(sizeof(T))) {}
    bool isTrivial() const override { return false; }
    void construct(void* dst, const void* src) const override {
        ::new (dst) T(*static_cast<const T*>(src));
    }
    void destroy(void* payload) const override { static_cast<T*>(payload)->~T(); }
    bool isEqual(const void* a, const void* b) const override {
        return *static_cast<const T*>(a) == *static_cast<const T*>(b);
    }
};

#define KV_RX_DECLARE_VALUE_TYPE(T, Export)                                                        \
    template <>                                                                                    \
    struct Export KvRxValueType::Desc<T> {                                                         \
        static const KvRxValueType& value();                                                       \
    };

KV_RX_DECLARE_VALUE_TYPE(void, BK_ROOT_EXPORT)
KV_RX_DECLARE_VALUE_TYPE(bool, BK_ROOT_EXPORT)
KV_RX_DECLARE_VALUE_TYPE(int8_t, BK_ROOT_EXPORT)
KV_RX_DECLARE_VALUE_TYPE(uint8_t, BK_ROOT_EXPORT)
KV_RX_DECLARE_VALUE_TYPE(int16_t, BK_ROOT_EXPORT)
KV_RX_DECLARE_VALUE_TYPE(uint16_t, BK_ROOT_EXPORT)
KV_RX_DECLARE_VALUE_TYPE(int32_t, BK_ROOT_EXPORT)
KV_RX_DECLARE_VALUE_TYPE(uint32_t, BK_ROOT_EXPORT)
KV_RX_DECLARE_VALUE_TYPE(int64_t, BK_ROOT_EXPORT)
KV_RX_DECLARE_VALUE_TYPE(uint64_t, BK_ROOT_EXPORT)
KV_RX_DECLARE_VALUE_TYPE(float, BK_ROOT_EXPORT)
KV_RX_DECLARE_VALUE_TYPE(double, BK_ROOT_EXPORT)
KV_RX_DECLARE_VALUE_TYPE(const char*, BK_ROOT_EXPORT)
KV_RX_DECLARE_VALUE_TYPE(const char16_t*, BK_ROOT_EXPORT)
KV_RX_DECLARE_VALUE_TYPE(KvString, BK_ROOT_EXPORT)
KV_RX_DECLARE_VALUE_TYPE(KvAnsiString, BK_ROOT_EXPORT)
