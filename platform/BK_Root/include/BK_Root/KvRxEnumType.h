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

/// What an enumeration value type does with its values, gathered from the traits of T.
struct KvRxEnumFunctions {
    int32_t (*count)();
    const char* (*text)(int32_t index);
    KvAnsiString (*memberText)(const void* instance);
    bool (*convertToRecord)(const KvRxValueType& target, int32_t index, KvRxValue& result);
};

/// The tags of an enumeration value type, and the operations every enumeration value type shares;
/// the templates below only pass on T's functions.
class BK_ROOT_EXPORT KvRxEnumTagList {
public:
    KvRxEnumTagList();
    ~KvRxEnumTagList();
    KvRxEnumTagList(const KvRxEnumTagList&) = delete;
    KvRxEnumTagList& operator=(const KvRxEnumTagList&) = delete;

    uint32_t count() const;
    /// KvError_InvalidIndex at or past the count.
    const KvRxEnumTag& getAt(uint32_t index) const;
    /// Makes the tags of `type`: for i in 0..n-1 the tag named by the type's namespace, "k", the
    /// type's class name, "_" and the text of item i, holding i as a value of `type`.
    void make(const KvRxValueType& type, const KvRxEnumFunctions& functions);

    /// A value of `type` holding n.
    static KvRxValue unsetValue(const KvRxValueType& type, const KvRxEnumFunctions& functions);
    /// The item's text; KvError "Empty enum value instance" for no instance.
    static KvString text(const void* instance, const KvRxEnumFunctions& functions);
    static bool equal(const void* a, const void* b);
    /// The conversions of a value of `type`: to KvAnsiString (the item text, empty for unset),
    /// const char* (null for unset), a record type of T's library and uint32_t (the index). False
    /// for a source of another type and for any other target (the result is untouched then).
    static bool convert(const KvRxValueType& type, const KvRxValueType& target,
                        const KvRxValue& source, KvRxValue& result,
                        const KvRxEnumFunctions& functions);

private:
    KvArray<KvSmartPtr<KvRxEnumTag>> m_tags;
};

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
    uint32_t count() const override { return m_tags.count(); }
    const KvRxEnumTag& getAt(uint32_t index) const override { return m_tags.getAt(index); }
    /// A value holding n, the unset value.
    KvRxValue defaultValue() const override {
        return KvRxEnumTagList::unsetValue(*this, kFunctions);
    }
    /// Makes the tags; called once by whoever built the type, before anyone else sees it.
    void completeType() { m_tags.make(*this, kFunctions); }

protected:
    static constexpr KvRxEnumFunctions kFunctions{
        &KvRxEnumTraits<T>::count, &KvRxEnumTraits<T>::text,
        [](const void* instance) {
            return KvRxEnumTraits<T>::memberText(*static_cast<const T*>(instance));
        },
        &KvRxEnumTraits<T>::convertToRecord};

    KvString subToString(const void* instance, KvRxValueType::StringFormat) const override {
        return KvRxEnumTagList::text(instance, kFunctions);
    }
    bool subEqualTo(const void* a, const void* b) const override {
        return KvRxEnumTagList::equal(a, b);
    }
    bool subToValueType(const KvRxValueType&, const KvRxValue&, KvRxValue&) const override {
        return false;
    }
    bool subFromValueType(const KvRxValue&, KvRxValue&) const override { return false; }
    KvAnsiString subUnderlyingTypeName(const void*) const override { return KvAnsiString(); }

private:
    KvRxEnumTagList m_tags;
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
        return KvRxEnumTagList::convert(*this, target, source, result, this->kFunctions);
    }
};
