// ApplicationInstance: the SDAI base of every entity instance.
#pragma once

#include <BK_Root/KvResult.h>
#include <BK_Root/KvRxValue.h>
#include <BK_Root/KvSmartPtr.h>
#include <sdai/DynamicAttributes.h>
#include <sdai/KvDAIObjectId.h>
#include <sdai/KvDAIObjectSDAI.h>
#include <sdai/sdaiExport.h>

namespace KvDAI {

class Attribute;
class Entity;
class KvSpfFilerBase;
class Model;

/// The base of every entity instance. Its virtual operations follow KvDAIObjectSDAI's in this
/// order: owningModel, isInstanceOf(def), isInstanceOf(name), isKindOf(def), isKindOf(name),
/// getInstanceType, getAttr(name), testAttr(attr), testAttr(name), inFields, outFields,
/// setInverseCounterParts, resetInverseCounterParts, putAttr(name, value), unsetAttr(name),
/// comparedToLateImpl, comparedToEarlyImpl, copyFromLateImpl, copyFromEarlyImpl,
/// getDynamicAttributesKeyData. The late-bound bodies here are the ends of the generated
/// chains: they answer the instance's dynamic (inverse) attributes by lower-case name.
class SDAI_EXPORT ApplicationInstance : public KvDAIObjectSDAI {
    KV_RX_DECLARE_MEMBERS(ApplicationInstance)
public:
    using KvRxObject::isKindOf;

    ApplicationInstance();
    ~ApplicationInstance() override;

    /// Copies another application instance: copyFromEarlyImpl, else copyFromLateImpl.
    void copyFrom(const KvRxObject* pSource) override;
    /// comparedToEarlyImpl, else comparedToLateImpl; kNotOrderable for other objects.
    KvRx::Ordering comparedTo(const KvRxObject* pOther) const override;

    /// The model that holds the instance (no reference added), or null.
    virtual Model* owningModel() const;
    /// True when the instance's type is exactly this definition / name (case ignored).
    virtual bool isInstanceOf(const Entity* entity) const;
    virtual bool isInstanceOf(const char* entityName) const;
    /// True when the instance's type is this definition or a subtype of it.
    virtual bool isKindOf(const Entity* entity) const;
    virtual bool isKindOf(const char* entityName) const;
    /// The instance's entity definition; the base has none (null).
    virtual Entity* getInstanceType() const;
    /// Chain end: the dynamic attribute of that lower-case name (a KvDAIObjectId, or a
    /// Set<KvDAIObjectId>* to the slot of a set inverse, nil or not); the empty value for
    /// anything else.
    virtual KvRxValue getAttr(const char* name) const;
    /// testAttr by the attribute's name.
    virtual bool testAttr(const KvSmartPtr<Attribute>& attribute) const;
    /// Chain end: true when the dynamic attribute of that name holds a value.
    virtual bool testAttr(const char* name) const;
    /// The base transfers nothing and answers 3 (not implemented); no access check.
    virtual KvResult inFields(KvSpfFilerBase* filer);
    virtual KvResult outFields(KvSpfFilerBase* filer);
    /// The base links nothing.
    virtual void setInverseCounterParts();
    /// Removes this instance's id from every inverse attribute of the instances of its model.
    virtual void resetInverseCounterParts();
    /// Chain end: stores an id (a value of type KvDAIObjectId) into the dynamic attribute of
    /// that name: a single inverse is replaced, a set inverse gets it added. False for an
    /// unknown name or a value that holds no id.
    virtual bool putAttr(const char* name, const KvRxValue& value);
    /// Chain end: returns the dynamic attribute of that name to unset.
    virtual void unsetAttr(const char* name);

    /// Access guards: with a model, 190 "SDAI-model access not defined" when its mode is 0
    /// (read), 180 "SDAI-model access not read-write" when it is not 2 (write), at `location`.
    /// Without a model nothing is checked. The model's count is left as found.
    void assertReadEnabled(const char* location) const;
    void assertWriteEnabled(const char* location) const;

    /// The storage of the dynamic attribute of that lower-case name (a Set<KvDAIObjectId> or a
    /// KvDAIObjectId), or null; creates the block on first use. No access check.
    void* getDynamicAttributeByName(const char* name) const;
    /// The same for a name whose text stays at that address as long as the schema module is
    /// loaded (AttributeKeyCollection::getByStableName).
    void* getDynamicAttributeByStableName(const char* name) const;
    /// The holder of the dynamic attributes.
    DynamicAttributeHolder& dynamicAttributes() const { return m_dynamicAttributes; }
    /// The own id (from the stub), or the null id.
    KvDAIObjectId ownObjectId() const;

protected:
    /// Stores like putAttr (chain end of the root classes).
    bool putInverseAttr(const char* name, const KvRxValue& value);
    /// The base orders by id.
    virtual KvRx::Ordering comparedToLateImpl(const ApplicationInstance* other) const;
    /// The base has no early comparison (false).
    virtual bool comparedToEarlyImpl(const ApplicationInstance* other,
                                     KvRx::Ordering& result) const;
    /// The base throws KvError(eNotApplicable).
    virtual void copyFromLateImpl(const ApplicationInstance* source);
    /// The base has no early copy (false).
    virtual bool copyFromEarlyImpl(const ApplicationInstance* source);
    /// The keys of the instance type's inverse attributes (own and inherited), or null.
    virtual const AttributeKeyCollection* getDynamicAttributesKeyData() const;

    mutable DynamicAttributeHolder m_dynamicAttributes;
};

} // namespace KvDAI
