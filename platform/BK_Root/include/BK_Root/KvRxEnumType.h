// Enumeration value types: the tags of the items (KvRxEnumTag) and the templates KvRxEnumType and
// KvRxEnumWithUnderlyingType over an enumeration class.
#pragma once

#include <BK_Root/BK_RootExport.h>
#include <BK_Root/KvError.h>
#include <BK_Root/KvRxMember.h>
#include <BK_Root/KvRxValue.h>

#include <cstdint>
#include <cstring>

/// One item of an enumeration value type: a member named after the item, whose value holds the
/// item's index as a value of the enumeration's own type, owned by that value type.
class BK_ROOT_EXPORT KvRxEnumTag : public KvRxMember {
    KV_RX_DECLARE_MEMBERS(KvRxEnumTag)
public:
    /// A new tag (never empty) with that name, a copy of the value and that owner.
    static KvSmartPtr<KvRxEnumTag> createObject(const char16_t* name, const KvRxValue& value,
                                                const KvRxObject* owner);
    const KvRxValue& value() const { return m_value; }

protected:
    explicit KvRxEnumTag(const KvRxValue& value);

private:
    KvRxValue m_value;
};

namespace KvRxEnumTagTest {
/// Called with every tag name before the tag is made; it may throw (the creation then fails)
/// or ask for value types. Null stops observing.
using CreateObserver = void (*)(const KvString& name);
BK_ROOT_EXPORT void setCreateObserver(CreateObserver observer);
} // namespace KvRxEnumTagTest

/// What the enumeration templates need of an enumeration class T, specialised by the library of
/// T's family:
///     static int32_t count();                    // n, the item count and the unset value
///     static const char* text(int32_t index);    // the item's text, null outside 0..n-1
///     static KvAnsiString memberText(const T&);  // the item's text, empty outside 0..n-1
///     static bool convertToRecord(const KvRxValueType& target, int32_t index,
///                                 KvRxValue& result); // a record type of T's library, if any
template <class T>
struct KvRxEnumTraits;

/// Makes the tags of an enumeration value type: for i in 0..n-1 the tag named by the type's
/// namespace, "k", the type's class name, "_" and text(i), holding i as a value of `type`.
BK_ROOT_EXPORT void kvrxMakeEnumTags(const KvRxValueType& type,
                                     KvArray<KvSmartPtr<KvRxEnumTag>>& tags, int32_t count,
                                     const char* (*text)(int32_t));

/// The value type of the enumeration class T: values of 4 bytes holding the item index (n for
/// unset), one tag per item, the item's text, equality of indexes; it converts nothing.
template <class T>
class KvRxEnumType : public KvRxValueTypePOD<T>, public IKvRxEnumeration {
    static_assert(sizeof(T) == 4, "an enumeration value is one 32-bit index");

public:
    KvRxEnumType(const char16_t* name, uint32_t size,
                 KvRxMemberCollectionConstructorPtr memberConstructor = nullptr,
                 void* userData = nullptr)
        : KvRxValueTypePOD<T>(name, size, memberConstructor, userData) {}

    const IKvRxEnumeration* enumeration() const override { return this; }
    uint32_t count() const override { return uint32_t(m_tags.size()); }
    const KvRxEnumTag& getAt(uint32_t index) const override {
        if (index >= count())
            throw KvError_InvalidIndex();
        return *m_tags[int32_t(index)];
    }
    /// A value holding n, the unset value.
    KvRxValue defaultValue() const override {
        const int32_t unset = KvRxEnumTraits<T>::count();
        return KvRxValue(*this, &unset);
    }
    /// Makes the tags; called once by whoever built the type, before anyone else sees it.
    void completeType() {
        kvrxMakeEnumTags(*this, m_tags, KvRxEnumTraits<T>::count(), &KvRxEnumTraits<T>::text);
    }

protected:
    KvString subToString(const void* instance, KvRxValueType::StringFormat) const override {
        if (!instance)
            throw KvError(u"Empty enum value instance");
        return KvString(KvRxEnumTraits<T>::memberText(*static_cast<const T*>(instance)));
    }
    bool subEqualTo(const void* a, const void* b) const override {
        if (!a || !b)
            return a == b;
        int32_t x, y;
        std::memcpy(&x, a, 4);
        std::memcpy(&y, b, 4);
        return x == y;
    }
    bool subToValueType(const KvRxValueType&, const KvRxValue&, KvRxValue&) const override {
        return false;
    }
    bool subFromValueType(const KvRxValue&, KvRxValue&) const override { return false; }
    KvAnsiString subUnderlyingTypeName(const void*) const override { return KvAnsiString(); }

private:
    KvArray<KvSmartPtr<KvRxEnumTag>> m_tags;
};

/// KvRxEnumType that converts a value of its own type to KvAnsiString (the item text, empty for
/// unset), const char* (null for unset), a record type of T's library and uint32_t (the index);
/// every other conversion is refused and leaves the result untouched.
template <class T>
class KvRxEnumWithUnderlyingType : public KvRxEnumType<T> {
public:
    using KvRxEnumType<T>::KvRxEnumType;

protected:
    bool subToValueType(const KvRxValueType& target, const KvRxValue& source,
                        KvRxValue& result) const override {
        if (&source.type() != this)
            return false;
        const T& value = *static_cast<const T*>(source.valuePtr());
        int32_t index;
        std::memcpy(&index, &value, 4);
        if (&target == &KvRxValueType::Desc<KvAnsiString>::value()) {
            result = KvRxValue(KvRxEnumTraits<T>::memberText(value));
            return true;
        }
        if (&target == &KvRxValueType::Desc<const char*>::value()) {
            result = KvRxValue(KvRxEnumTraits<T>::text(index));
            return true;
        }
        if (KvRxEnumTraits<T>::convertToRecord(target, index, result))
            return true;
        if (&target == &KvRxValueType::Desc<uint32_t>::value()) {
            result = KvRxValue(uint32_t(index));
            return true;
        }
        return false;
    }
};
