// Runtime members of classes: members, properties, collection and indexed properties, value
// iterators, attributes, and the member collections that the platform builds per class.
#pragma once

#include <BK_Root/BK_RootExport.h>
#include <BK_Root/KvArray.h>
#include <BK_Root/KvResult.h>
#include <BK_Root/KvRxClass.h>
#include <BK_Root/KvRxObject.h>
#include <BK_Root/KvSmartPtr.h>
#include <BK_Root/KvString.h>

#include <cstdint>
#include <functional>

class KvRxMember;
class KvRxValue;
class KvRxValueType;
class KvRxValueIterator;

using KvRxMemberArray = KvArray<KvSmartPtr<KvRxMember>>;

/// The base of the attributes that describe a member to its clients.
class BK_ROOT_EXPORT KvRxAttribute : public KvRxObject {
    KV_RX_DECLARE_MEMBERS(KvRxAttribute)
public:
    ~KvRxAttribute() override;
};

/// The attributes of a member, in the order they were added; each held by one reference.
class BK_ROOT_EXPORT KvRxAttributeCollection {
public:
    /// Appends the attribute and takes a reference; eInvalidInput for null.
    KvResult add(const KvRxAttribute* attribute);
    int32_t count() const { return m_attributes.size(); }
    /// The attribute at `index`; KvError_InvalidIndex outside 0..count-1.
    const KvRxAttribute* getAt(int32_t index) const { return m_attributes[index].get(); }

private:
    KvArray<KvSmartPtr<KvRxAttribute>> m_attributes;
};

/// A runtime member of a class: a name, a value type, the object that owns it (the class whose
/// members it is) and attributes. Made by a class's member constructor, counted like every
/// runtime object. The operations after those of KvRxObject: subLocalName, subChildren,
/// subChildrenEx.
class BK_ROOT_EXPORT KvRxMember : public KvRxObject {
    KV_RX_DECLARE_MEMBERS(KvRxMember)
public:
    ~KvRxMember() override;

    const KvString& name() const { return m_name; }
    /// The member's name for display: subLocalName (the base: its name).
    KvString localName() const { return subLocalName(); }
    const KvRxValueType* type() const { return m_type; }
    const KvRxObject* owner() const { return m_owner; }
    KvRxAttributeCollection& attributes() { return m_attributes; }
    const KvRxAttributeCollection& attributes() const { return m_attributes; }
    /// The members a value of this member is made of (the X, Y and Z of a point-valued member).
    KvRxMemberArray children() const { return subChildren(); }
    /// As children(), for one object holding the member.
    KvRxMemberArray children(const KvRxObject* object) const { return subChildrenEx(object); }

    /// Stores name, value type and owner, once; a second call throws KvError(eNotApplicable).
    void init(const KvString& name, const KvRxValueType* type, const KvRxObject* owner);

    /// Detaches the member from every member cache of the platform and drops every reference
    /// the platform holds to it; the object stays valid for whoever else holds it.
    static void deleteMember(const KvRxMember* member);

protected:
    KvRxMember();
    virtual KvString subLocalName() const;
    /// The base: no children.
    virtual KvRxMemberArray subChildren() const;
    /// The base: subChildren().
    virtual KvRxMemberArray subChildrenEx(const KvRxObject* object) const;

private:
    KvString m_name;
    const KvRxValueType* m_type = nullptr;
    const KvRxObject* m_owner = nullptr;
    bool m_initialized = false;
    KvRxAttributeCollection m_attributes;
};

/// A member with a value. Adds isReadOnly (false in the base).
class BK_ROOT_EXPORT KvRxPropertyBase : public KvRxMember {
    KV_RX_DECLARE_MEMBERS(KvRxPropertyBase)
public:
    virtual bool isReadOnly() const;
};

/// A property of one value: read and written through subReadValue / subWriteValue, which answer
/// eOk or, in the base, eNotApplicable without touching anything.
class BK_ROOT_EXPORT KvRxProperty : public KvRxPropertyBase {
    KV_RX_DECLARE_MEMBERS(KvRxProperty)
public:
    KvResult getValue(const KvRxObject* object, KvRxValue& value) const {
        return subReadValue(object, value);
    }
    KvResult setValue(KvRxObject* object, const KvRxValue& value) const {
        return subWriteValue(object, value);
    }

protected:
    virtual KvResult subReadValue(const KvRxObject* object, KvRxValue& value) const;
    virtual KvResult subWriteValue(KvRxObject* object, const KvRxValue& value) const;
};

/// Walks the values of a collection property: current() until done(), next() to move on.
class BK_ROOT_EXPORT KvRxValueIterator : public KvRxObject {
    KV_RX_DECLARE_MEMBERS(KvRxValueIterator)
public:
    virtual bool done() const = 0;
    /// Moves to the next value; false at the end.
    virtual bool next() = 0;
    virtual KvRxValue current() const = 0;
};

/// A property of several values, walked with an iterator and counted.
class BK_ROOT_EXPORT KvRxCollectionProperty : public KvRxPropertyBase {
    KV_RX_DECLARE_MEMBERS(KvRxCollectionProperty)
public:
    /// A walker over the object's values; null when there are none to walk (the base).
    KvSmartPtr<KvRxValueIterator> newValueIterator(const KvRxObject* object) const {
        return subIterateValues(object);
    }
    KvResult countValues(const KvRxObject* object, int& count) const {
        return subCountValues(object, count);
    }

protected:
    virtual KvSmartPtr<KvRxValueIterator> subIterateValues(const KvRxObject* object) const;
    /// The base answers eNotApplicable and leaves `count`.
    virtual KvResult subCountValues(const KvRxObject* object, int& count) const;
};

/// A collection property whose values are also read and written by index.
class BK_ROOT_EXPORT KvRxIndexedProperty : public KvRxCollectionProperty {
    KV_RX_DECLARE_MEMBERS(KvRxIndexedProperty)
public:
    KvResult getValue(const KvRxObject* object, int index, KvRxValue& value) const {
        return subReadValueAt(object, index, value);
    }
    KvResult setValue(KvRxObject* object, int index, const KvRxValue& value) const {
        return subWriteValueAt(object, index, value);
    }

protected:
    virtual KvResult subReadValueAt(const KvRxObject* object, int index, KvRxValue& value) const;
    virtual KvResult subWriteValueAt(KvRxObject* object, int index, const KvRxValue& value) const;
};

/// Collects the members a class's member constructor makes. The owner is the class whose members
/// are built.
class BK_ROOT_EXPORT KvRxMemberCollectionBuilder {
public:
    explicit KvRxMemberCollectionBuilder(const KvRxClass* owner)
        : m_owner(owner) {}
    KvRxMemberCollectionBuilder(const KvRxMemberCollectionBuilder&) = delete;
    KvRxMemberCollectionBuilder& operator=(const KvRxMemberCollectionBuilder&) = delete;

    const KvRxClass* owner() const { return m_owner; }
    /// Appends the member and takes a reference of its own; null is ignored.
    void add(KvRxMember* member);
    /// The members added, in order.
    const KvRxMemberArray& members() const { return m_members; }

private:
    const KvRxClass* m_owner;
    KvRxMemberArray m_members;
};

/// Records the member constructor of a class and its data (a second call replaces the first and
/// drops the members the first built from the platform's caches). The platform calls it later,
/// on the first member query of the class, never here.
BK_ROOT_EXPORT void kvrxSetMemberConstructor(KvRxClass* pClass,
                                             KvRxMemberCollectionConstructorPtr constructor,
                                             void* userData);
/// The members the class itself declares, built once by its member constructor on the first
/// query and kept. Listing members built before allocates nothing.
BK_ROOT_EXPORT KvRxMemberArray kvrxOwnMembers(const KvRxClass* pClass);
/// The members of the class with those of its ancestors, supertypes first; kept once built.
BK_ROOT_EXPORT KvRxMemberArray kvrxMembers(const KvRxClass* pClass);

namespace KvRxMemberTest {
/// Observes every kvrxSetMemberConstructor call (an empty function stops observing).
BK_ROOT_EXPORT void setRegistrationObserver(
    std::function<void(const KvRxClass*, KvRxMemberCollectionConstructorPtr, void*)> observer);
/// Runs the class's member constructor once with a fresh builder, caching nothing; the members
/// it added.
BK_ROOT_EXPORT KvRxMemberArray runMemberConstructor(const KvRxClass* pClass);
/// Number of KvRxMember::deleteMember calls since the process started.
BK_ROOT_EXPORT int64_t deleteMemberCalls();
} // namespace KvRxMemberTest
