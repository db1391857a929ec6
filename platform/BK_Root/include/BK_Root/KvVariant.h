// KvVariant: a small tagged value; KvRxVariant: a runtime object holding one.
#pragma once

#include <BK_Root/BK_RootExport.h>
#include <BK_Root/KvRxObject.h>
#include <BK_Root/KvSmartPtr.h>
#include <BK_Root/KvString.h>

#include <cstdint>

/// One value of a few plain kinds. Reading it as another kind gives that kind's zero.
class BK_ROOT_EXPORT KvVariant {
public:
    enum Type { kVoid, kBool, kUInt8, kInt32, kUInt32, kInt64, kDouble, kString };

    KvVariant() = default;
    static KvVariant fromBool(bool v) { return of(kBool, &Value::b, v); }
    static KvVariant fromUInt8(uint8_t v) { return of(kUInt8, &Value::u8, v); }
    static KvVariant fromInt32(int32_t v) { return of(kInt32, &Value::i32, v); }
    static KvVariant fromUInt32(uint32_t v) { return of(kUInt32, &Value::u32, v); }
    static KvVariant fromInt64(int64_t v) { return of(kInt64, &Value::i64, v); }
    static KvVariant fromDouble(double v) { return of(kDouble, &Value::d, v); }
    static KvVariant fromString(const KvString& v);

    Type varType() const { return m_type; }
    bool getBool() const { return m_type == kBool && m_u.b; }
    uint8_t getUInt8() const { return m_type == kUInt8 ? m_u.u8 : 0; }
    int32_t getInt32() const { return m_type == kInt32 ? m_u.i32 : 0; }
    uint32_t getUInt32() const { return m_type == kUInt32 ? m_u.u32 : 0; }
    int64_t getInt64() const { return m_type == kInt64 ? m_u.i64 : 0; }
    double getDouble() const { return m_type == kDouble ? m_u.d : 0.0; }
    const KvString& getString() const { return m_type == kString ? m_s : KvString::kEmpty; }

    void setBool(bool v) { *this = fromBool(v); }
    void setUInt8(uint8_t v) { *this = fromUInt8(v); }
    void setInt32(int32_t v) { *this = fromInt32(v); }
    void setUInt32(uint32_t v) { *this = fromUInt32(v); }
    void setInt64(int64_t v) { *this = fromInt64(v); }
    void setDouble(double v) { *this = fromDouble(v); }
    void setString(const KvString& v) { *this = fromString(v); }

private:
    union Value {
        bool b;
        uint8_t u8;
        int32_t i32;
        uint32_t u32;
        int64_t i64;
        double d;
    };
    /// A variant of one plain kind, held in that kind's member of the value.
    template <class T>
    static KvVariant of(Type type, T Value::*member, T v) {
        KvVariant r;
        r.m_type = type;
        r.m_u.*member = v;
        return r;
    }

    Type m_type = kVoid;
    Value m_u{};
    KvString m_s;
};

/// A runtime object holding one KvVariant.
class BK_ROOT_EXPORT KvRxVariant : public KvRxObject, public KvVariant {
    KV_RX_DECLARE_MEMBERS(KvRxVariant)
public:
    /// A new variant object with one reference.
    static KvSmartPtr<KvRxVariant> createObject(const KvVariant& value = KvVariant());
    KvVariant& variant() { return *this; }
    const KvVariant& variant() const { return *this; }

protected:
    explicit KvRxVariant(const KvVariant& value)
        : KvVariant(value) {}
    template <class T, class I>
    friend class KvRxObjectImpl;
};

using KvRxVariantPtr = KvSmartPtr<KvRxVariant>;
