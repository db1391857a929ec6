// Runtime values: KvRxValueType (one descriptor per C++ type, a runtime class of the platform)
// and KvRxValue (a typed payload), with the value-type templates for plain, non-blittable and
// enumeration types.
#pragma once

#include <BK_Root/BK_RootExport.h>
#include <BK_Root/KvAnsiString.h>
#include <BK_Root/KvArray.h>
#include <BK_Root/KvRxClass.h>
#include <BK_Root/KvString.h>

#include <algorithm>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>
#include <type_traits>

class KvRxValue;
class KvRxEnumTag;

/// Construction, copy, assignment and destruction of payloads that are not byte copies.
class IKvRxNonBlittableType {
public:
    /// A default payload in the uninitialised `place`.
    virtual void construct(void* place) const = 0;
    /// A copy of `source` in the uninitialised `place`.
    virtual void copy(void* place, const void* source) const = 0;
    virtual void assign(void* target, const void* source) const = 0;
    virtual void destroy(void* place) const noexcept = 0;
    /// True when a payload moves without throwing; only then is it kept inside a value.
    virtual bool relocatable() const noexcept = 0;
    /// Moves the payload at `source` into the uninitialised `place` and destroys `source`.
    virtual void relocate(void* place, void* source) const noexcept = 0;

protected:
    ~IKvRxNonBlittableType() = default;
};

/// The tags of an enumeration value type: one per item, tag i holding the value i.
class IKvRxEnumeration {
public:
    virtual uint32_t count() const = 0;
    /// The tag at `index`; KvError_InvalidIndex at or past the count.
    virtual const KvRxEnumTag& getAt(uint32_t index) const = 0;

protected:
    ~IKvRxEnumeration() = default;
};

/// Describes one value type: its name (the runtime class name), the size of one value and how
/// values are copied, compared, shown and converted. Value types are compared by identity; each
/// is entered into the class dictionary under its name when it is constructed and leaves it when
/// it is destroyed. Not reference counted: addRef and release do nothing, and whoever built a
/// value type deletes it (the memory comes from and goes back to the platform allocator).
class BK_ROOT_EXPORT KvRxValueType : public KvRxClass {
public:
    /// The descriptor of T: value() gives the one value type of T, del() removes it (the next
    /// value() builds it again). Defined by the library that owns T.
    template <class T>
    struct Desc {
        static const KvRxValueType& value();
        static void del();
    };

    enum StringFormat : int32_t { kStringFormatDefault = 0 };

    static KvRxClass* desc();
    KvRxClass* isA() const override;
    KvRxObject* queryX(const KvRxClass* pClass) const override;
    void addRef() override;
    void release() override;
    int32_t numRefs() const override;
    ~KvRxValueType() override;

    /// Bytes of one value.
    uint32_t size() const { return m_size; }

    /// Values of this type are aggregates / refer to data they do not own; the platform's own
    /// types answer no.
    virtual bool isAggregate() const;
    virtual bool isReference() const;
    /// Copy and destruction of payloads that are not byte copies; null for byte copies.
    virtual const IKvRxNonBlittableType* nonBlittable() const;
    /// The tags of an enumeration type; null for other types.
    virtual const IKvRxEnumeration* enumeration() const;
    /// The element type of an aggregate type / the type a reference type refers to; null when
    /// none.
    virtual const KvRxValueType* elementType() const;
    virtual const KvRxValueType* targetType() const;
    /// True when the type stands for a select of a schema.
    virtual bool isSelect() const;
    /// The name of the member type that the value (of this type) holds; empty when none.
    virtual KvAnsiString memberTypeName(const KvRxValue& value) const;
    /// A value of this type holding the type's default.
    virtual KvRxValue defaultValue() const;

    /// Converts `source` (of this type) into `target`, writing `result`; false when this type
    /// cannot (the result is then untouched).
    bool toValueType(const KvRxValueType& target, const KvRxValue& source, KvRxValue& result) const;
    /// Makes a value of this type from `source` (of another type); false when it cannot.
    bool fromValueType(const KvRxValue& source, KvRxValue& result) const;
    /// The name of the underlying type of the payload at `instance`; empty when none.
    KvAnsiString underlyingTypeName(const void* instance) const;
    /// The text of the payload at `instance`.
    KvString toString(const void* instance, StringFormat format = kStringFormatDefault) const;
    /// Payload equality.
    bool isEqual(const void* a, const void* b) const;

    static void* operator new(size_t size);
    static void operator delete(void* block) noexcept;
    static void* operator new(size_t, void* place) noexcept { return place; }
    static void operator delete(void*, void*) noexcept {}

protected:
    /// Enters the type into the class dictionary under `name` (two types may share one name).
    KvRxValueType(const char16_t* name, uint32_t size,
                  KvRxMemberCollectionConstructorPtr memberConstructor = nullptr,
                  void* userData = nullptr);

    /// The base gives the type name.
    virtual KvString subToString(const void* instance, StringFormat format) const;
    /// The base compares the bytes.
    virtual bool subEqualTo(const void* a, const void* b) const;
    /// The base converts nothing.
    virtual bool subToValueType(const KvRxValueType& target, const KvRxValue& source,
                                KvRxValue& result) const;
    virtual bool subFromValueType(const KvRxValue& source, KvRxValue& result) const;
    virtual KvAnsiString subUnderlyingTypeName(const void* instance) const;

private:
    uint32_t m_size;
};

/// Declares the descriptor of T, defined and exported by the library that owns T.
#define KV_RX_DECLARE_VALUE_TYPE(T, Export)                                                        \
    template <>                                                                                    \
    struct Export KvRxValueType::Desc<T> {                                                         \
        static const KvRxValueType& value();                                                       \
        static void del();                                                                         \
    };

// The platform's own types. The integer types are the fixed-width ones: int32_t (int),
// uint32_t (unsigned int), int64_t, uint64_t.
KV_RX_DECLARE_VALUE_TYPE(void, BK_ROOT_EXPORT)
KV_RX_DECLARE_VALUE_TYPE(bool, BK_ROOT_EXPORT)
KV_RX_DECLARE_VALUE_TYPE(int32_t, BK_ROOT_EXPORT)
KV_RX_DECLARE_VALUE_TYPE(uint32_t, BK_ROOT_EXPORT)
KV_RX_DECLARE_VALUE_TYPE(int64_t, BK_ROOT_EXPORT)
KV_RX_DECLARE_VALUE_TYPE(uint64_t, BK_ROOT_EXPORT)
KV_RX_DECLARE_VALUE_TYPE(double, BK_ROOT_EXPORT)
KV_RX_DECLARE_VALUE_TYPE(const char*, BK_ROOT_EXPORT)
KV_RX_DECLARE_VALUE_TYPE(KvString, BK_ROOT_EXPORT)
KV_RX_DECLARE_VALUE_TYPE(KvAnsiString, BK_ROOT_EXPORT)
KV_RX_DECLARE_VALUE_TYPE(KvArray<int>, BK_ROOT_EXPORT)
KV_RX_DECLARE_VALUE_TYPE(KvArray<int64_t>, BK_ROOT_EXPORT)
KV_RX_DECLARE_VALUE_TYPE(KvArray<double>, BK_ROOT_EXPORT)
KV_RX_DECLARE_VALUE_TYPE(KvArray<KvAnsiString>, BK_ROOT_EXPORT)
KV_RX_DECLARE_VALUE_TYPE(KvArray<KvArray<int>>, BK_ROOT_EXPORT)
KV_RX_DECLARE_VALUE_TYPE(KvArray<KvArray<int64_t>>, BK_ROOT_EXPORT)
KV_RX_DECLARE_VALUE_TYPE(KvArray<KvArray<double>>, BK_ROOT_EXPORT)
KV_RX_DECLARE_VALUE_TYPE(KvArray<KvRxValue>, BK_ROOT_EXPORT)

/// A value of a type a descriptor names, in 32 bytes: the type and 24 bytes of storage. A payload
/// of at most 24 bytes is kept inside (non-blittable ones only when they move without throwing),
/// a larger one in a block from allocate(). The empty value has the type Desc<void> and zeroed
/// storage.
class BK_ROOT_EXPORT KvRxValue {
public:
    static constexpr uint32_t kInlineSize = 24;

    KvRxValue() noexcept;
    /// A copy of the payload at `payload`, of the given type (null gives the empty value).
    KvRxValue(const KvRxValueType& type, const void* payload);
    /// Retype: a value of `type` holding the bytes of `bytesOf` (cut or zero-filled to the
    /// type's size). A non-blittable type takes only a value of its own type (KvError 4 else).
    KvRxValue(const KvRxValueType& type, const KvRxValue& bytesOf);
    template <class B>
    requires std::same_as<B, bool> KvRxValue(B v)
        : KvRxValue(KvRxValueType::Desc<bool>::value(), &v) {}
    // The platform's scalar types are blittable and fit inside: their bytes go straight in.
    KvRxValue(int32_t v) { initScalar(KvRxValueType::Desc<int32_t>::value(), v); }
    KvRxValue(uint32_t v) { initScalar(KvRxValueType::Desc<uint32_t>::value(), v); }
    KvRxValue(int64_t v) { initScalar(KvRxValueType::Desc<int64_t>::value(), v); }
    KvRxValue(uint64_t v) { initScalar(KvRxValueType::Desc<uint64_t>::value(), v); }
    KvRxValue(double v) { initScalar(KvRxValueType::Desc<double>::value(), v); }
    KvRxValue(const char* text) { initScalar(KvRxValueType::Desc<const char*>::value(), text); }
    KvRxValue(const KvString& v);
    KvRxValue(const KvAnsiString& v);
    /// Arrays share their buffer with the value.
    KvRxValue(const KvArray<int>& v);
    KvRxValue(const KvArray<double>& v);
    KvRxValue(const KvArray<KvAnsiString>& v);
    KvRxValue(const KvArray<KvArray<int>>& v);
    KvRxValue(const KvArray<KvArray<double>>& v);
    KvRxValue(const KvArray<KvRxValue>& v);
    /// A value of any type with a descriptor (the libraries that own a type may export their
    /// own instance of this constructor).
    template <class T>
    requires(!std::is_same_v<T, KvRxValue> && !std::is_array_v<T> && !std::is_same_v<T, bool> &&
             !std::is_same_v<T, char*>) explicit KvRxValue(const T& v)
        : KvRxValue(KvRxValueType::Desc<T>::value(), &v) {}
    KvRxValue(const KvRxValue& other);
    KvRxValue(KvRxValue&& other) noexcept;
    /// Strong guarantee: a copy that throws leaves this value as it was.
    KvRxValue& operator=(const KvRxValue& other);
    KvRxValue& operator=(KvRxValue&& other) noexcept;
    /// A payload inside that is blittable needs no more than the storage going.
    ~KvRxValue() {
        if (m_bits & kFlags)
            reset();
    }
    void swap(KvRxValue& other) noexcept;

    /// Blocks for payloads larger than the inline storage (the standard allocation loop).
    static void* allocate(size_t size);
    static void deallocate(void* block) noexcept;

    const KvRxValueType& type() const { return *typePtr(); }
    bool isEmpty() const;
    /// The payload, or null for the empty value.
    const void* valuePtr() const;
    /// The payload as T when the value's type is T's descriptor (by identity), else null.
    template <class T>
    const T* getPtr() const {
        return typePtr() == &KvRxValueType::Desc<T>::value() ? static_cast<const T*>(valuePtr())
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
    /// For a value of an enumeration type holding v in 0..n-1: the tag at position v; else null.
    const KvRxEnumTag* getEnumTag() const;
    /// Converts to the target type: a copy for the same type; else the value's own type converts
    /// to the target, else the target converts from the value. True only when a value of the
    /// target type results (written to `result`; `result` is untouched otherwise).
    bool convertTo(const KvRxValueType& target, KvRxValue& result) const;
    KvString
    toString(KvRxValueType::StringFormat format = KvRxValueType::kStringFormatDefault) const;

    friend BK_ROOT_EXPORT bool operator==(const KvRxValue& a, const KvRxValue& b);

private:
    enum : uintptr_t { kHeap = 1, kNonBlittable = 2, kFlags = 3 };
    const KvRxValueType* typePtr() const {
        return reinterpret_cast<const KvRxValueType*>(m_bits & ~uintptr_t(kFlags));
    }
    void* place() const;
    void init(const KvRxValueType& type, const void* payload);
    template <class T>
    void initScalar(const KvRxValueType& type, T v) noexcept {
        static_assert(sizeof(T) <= kInlineSize);
        m_bits = reinterpret_cast<uintptr_t>(&type);
        std::memset(m_data, 0, sizeof m_data);
        std::memcpy(m_data, &v, sizeof v);
    }
    void reset() noexcept;
    void moveFrom(KvRxValue& other) noexcept;

    uintptr_t m_bits; // the type, with kHeap and kNonBlittable in the low bits
    alignas(8) unsigned char m_data[kInlineSize];
};
static_assert(sizeof(KvRxValue) == 32, "a type and 24 bytes");

/// The payload of a value as T, or null when the value holds another type.
template <class T>
const T* rxvalue_cast(const KvRxValue* value) {
    return value ? value->getPtr<T>() : nullptr;
}

/// Equality of two payloads of T by T's == (both null compare equal, one null unequal).
template <class T>
requires std::equality_comparable<T>
bool kvrxEqualPayloads(const void* a, const void* b) {
    return a && b ? *static_cast<const T*>(a) == *static_cast<const T*>(b) : a == b;
}

/// What the value types of one C++ type T share: a payload of at least T's size whose default
/// value is T's.
template <class T>
class KvRxTypedValueType : public KvRxValueType {
public:
    KvRxTypedValueType(const char16_t* name, uint32_t size,
                       KvRxMemberCollectionConstructorPtr memberConstructor = nullptr,
                       void* userData = nullptr)
        : KvRxValueType(name, std::max(size, uint32_t(sizeof(T))), memberConstructor, userData) {}
    KvRxValue defaultValue() const override {
        const T value{};
        return KvRxValue(*this, &value);
    }
};

/// A value type whose payload is copied byte by byte; T's == compares when it has one.
template <class T>
class KvRxValueTypePOD : public KvRxTypedValueType<T> {
public:
    using KvRxTypedValueType<T>::KvRxTypedValueType;

protected:
    bool subEqualTo(const void* a, const void* b) const override {
        if constexpr (std::equality_comparable<T>)
            return kvrxEqualPayloads<T>(a, b);
        else
            return KvRxValueType::subEqualTo(a, b);
    }
};

/// A value type whose payload is a C++ object with its own copy and destruction, handled through
/// the member NonBlittable.
template <class T>
class KvRxNonBlittableType : public KvRxTypedValueType<T> {
public:
    class NonBlittable final : public IKvRxNonBlittableType {
    public:
        void construct(void* place) const override { ::new (place) T(); }
        void copy(void* place, const void* source) const override {
            ::new (place) T(*static_cast<const T*>(source));
        }
        void assign(void* target, const void* source) const override {
            *static_cast<T*>(target) = *static_cast<const T*>(source);
        }
        void destroy(void* place) const noexcept override { static_cast<T*>(place)->~T(); }
        bool relocatable() const noexcept override {
            return std::is_nothrow_move_constructible_v<T>;
        }
        void relocate(void* place, void* source) const noexcept override {
            if constexpr (std::is_nothrow_move_constructible_v<T>) {
                ::new (place) T(std::move(*static_cast<T*>(source)));
                static_cast<T*>(source)->~T();
            }
        }
    };

    using KvRxTypedValueType<T>::KvRxTypedValueType;
    const IKvRxNonBlittableType* nonBlittable() const override { return &m_nonBlittable; }

protected:
    bool subEqualTo(const void* a, const void* b) const override {
        if constexpr (std::equality_comparable<T>)
            return kvrxEqualPayloads<T>(a, b);
        else
            return a == b;
    }

    NonBlittable m_nonBlittable;
};
