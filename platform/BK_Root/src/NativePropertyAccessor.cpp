// The accessors of the property editors over a runtime object and over a native service.
#include <BK_Root/NativePropertyAccessor.h>

NativePropertyAccessor::~NativePropertyAccessor() = default;

namespace {
// Either pointer may be null. The second flag is cleared whatever value is; passing null for it
// leaves the caller's flag as it was.
void setFlags(bool* readOnly, bool value, bool* second) {
    if (readOnly)
        *readOnly = value;
    if (second)
        *second = false;
}
} // namespace

// Takes a null object too; the methods test for it and then report an empty result or
// eNotApplicable.
KvRxObjectPropertyAccessor::KvRxObjectPropertyAccessor(KvRxObjectPtr object)
    : m_object(std::move(object)) {}

KvRxObjectPropertyAccessor::~KvRxObjectPropertyAccessor() = default;

// The instance number is ignored, as the accessor is bound to one object.
KvRxValue KvRxObjectPropertyAccessor::getValue(uint64_t, const KvSmartPtr<KvRxMember>& member,
                                               bool* readOnly, bool* second) {
    // Read-only is reported first, so each early return below leaves the caller with a value it
    // may not edit.
    setFlags(readOnly, true, second);
    KvSmartPtr<KvRxProperty> property = KvRxProperty::cast(member.get());
    if (!property || !m_object)
        return KvRxValue();
    KvRxValue value;
    if (property->getValue(m_object.get(), value) != eOk)
        return KvRxValue();
    // The property's own flag replaces the default only after a successful read.
    setFlags(readOnly, property->isReadOnly(), nullptr);
    return value;
}

KvSmartPtr<KvRxValueIterator> KvRxObjectPropertyAccessor::getCollectionValues(
    uint64_t, const KvSmartPtr<KvRxCollectionProperty>& collection, bool* readOnly,
    int32_t* status) {
    setFlags(readOnly, true, nullptr);
    if (status)
        *status = eNotApplicable;
    if (!collection || !m_object)
        return KvSmartPtr<KvRxValueIterator>();
    // A null iterator leaves the status at eNotApplicable, though the read-only flag is still
    // taken from the collection.
    KvSmartPtr<KvRxValueIterator> it = collection->newValueIterator(m_object.get());
    if (it && status)
        *status = 0;
    setFlags(readOnly, collection->isReadOnly(), nullptr);
    return it;
}

KvResult KvRxObjectPropertyAccessor::setValue(uint64_t, const KvSmartPtr<KvRxMember>& member,
                                              const KvRxValue& value) {
    KvSmartPtr<KvRxProperty> property = KvRxProperty::cast(member.get());
    if (!property || !m_object)
        return eNotApplicable;
    // Tested again on writing, so the rule holds even if the caller never asked getValue for the
    // flag.
    if (property->isReadOnly())
        return eNotApplicable;
    return property->setValue(m_object.get(), value);
}

KvRxServicePropertyAccessor::KvRxServicePropertyAccessor(KvRxNativePropertiesServicePtr service)
    : m_service(std::move(service)) {}

KvRxServicePropertyAccessor::~KvRxServicePropertyAccessor() = default;

KvRxValue KvRxServicePropertyAccessor::getValue(uint64_t instance,
                                                const KvSmartPtr<KvRxMember>& member,
                                                bool* readOnly, bool* second) {
    // Sets the defaults for the early return; after that the service gets the readOnly pointer,
    // which may be null, and can overwrite it. The second flag is not passed on and stays false.
    setFlags(readOnly, true, second);
    KvSmartPtr<KvRxProperty> property = KvRxProperty::cast(member.get());
    if (!property || !m_service)
        return KvRxValue();
    return m_service->readValue(instance, property.get(), readOnly, 0);
}

KvSmartPtr<KvRxValueIterator> KvRxServicePropertyAccessor::getCollectionValues(
    uint64_t instance, const KvSmartPtr<KvRxCollectionProperty>& collection, bool* readOnly,
    int32_t* status) {
    setFlags(readOnly, true, nullptr);
    if (status)
        *status = eNotApplicable;
    if (!collection || !m_service)
        return KvSmartPtr<KvRxValueIterator>();
    // The service receives both output pointers with the defaults already written, so what it
    // leaves untouched reads as read-only and eNotApplicable.
    return m_service->newValueIterator(instance, collection.get(), readOnly, status);
}

// Unlike the object accessor, this one does not look at the property's read-only flag; the result
// of writeValue goes back to the caller unchanged.
KvResult KvRxServicePropertyAccessor::setValue(uint64_t instance,
                                               const KvSmartPtr<KvRxMember>& member,
                                               const KvRxValue& value) {
    KvSmartPtr<KvRxProperty> property = KvRxProperty::cast(member.get());
    if (!property || !m_service)
        return eNotApplicable;
    return m_service->writeValue(instance, property.get(), value);
}
