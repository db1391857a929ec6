// KvRxDispatchImpl: a fixed-key dictionary whose entries are properties described by a shared
// table of descriptors.
#pragma once

#include "KvRxPropDesc.h"

#include <BK_Root/KvError.h>
#include <BK_Root/KvRxDictionary.h>
#include <BK_Root/KvRxObjectImpl.h>

#include <cstdint>

namespace PointCloud2Orrery {

/// Implements KvRxDictionary for T over T::descriptorTable() (a dictionary of KvRxPropDesc in
/// index order). Keys cannot be added, renamed or removed (KvError 4); a name or index that is
/// not in the table raises KvError 5 on get and on put.
template <class T, class TBase = KvRxDictionary>
class KvRxDispatchImpl : public TBase {
public:
    void reserve(uint32_t) override {}
    KvRxObjectPtr getAt(const KvString& key) const override { return getAt(this->idAt(key)); }
    KvRxObjectPtr getAt(uint32_t id) const override {
        return descriptor(id)->prop_get(static_cast<const T*>(this));
    }
    KvRxObjectPtr putAt(const KvString& key, KvRxObject* value, uint32_t* pId = nullptr) override {
        const uint32_t id = this->idAt(key);
        KvRxObjectPtr previous = putAt(id, value);
        if (pId)
            *pId = id;
        return previous;
    }
    KvRxObjectPtr putAt(uint32_t id, KvRxObject* value) override {
        KvSmartPtr<KvRxPropDesc> desc = descriptor(id);
        KvRxObjectPtr previous = desc->prop_get(static_cast<const T*>(this));
        desc->prop_put(static_cast<T*>(this), value);
        return previous;
    }
    bool resetKey(uint32_t, const KvString&) override { throw KvError(eNotApplicable); }
    KvRxObjectPtr remove(const KvString&) override { throw KvError(eNotApplicable); }
    KvRxObjectPtr remove(uint32_t) override { throw KvError(eNotApplicable); }
    bool has(const KvString& key) const override { return T::descriptorTable()->has(key); }
    bool has(uint32_t id) const override { return T::descriptorTable()->has(id); }
    uint32_t idAt(const KvString& key) const override { return T::descriptorTable()->idAt(key); }
    KvString keyAt(uint32_t id) const override { return T::descriptorTable()->keyAt(id); }
    uint32_t numEntries() const override { return T::descriptorTable()->numEntries(); }
    KvRxDictionaryIteratorPtr newIterator() const override;
    bool isCaseSensitive() const override { return T::descriptorTable()->isCaseSensitive(); }

private:
    // The descriptor at an index; an index outside the table raises KvError 5.
    static KvSmartPtr<KvRxPropDesc> descriptor(uint32_t id) {
        const KvRxDictionaryPtr& table = T::descriptorTable();
        if (id >= table->numEntries())
            throw KvError(eInvalidInput);
        KvSmartPtr<KvRxPropDesc> desc(table->getAt(id));
        if (!desc)
            throw KvError(eInvalidInput);
        return desc;
    }
};

/// Walks a dispatch dictionary: names and indexes from the table, values from the object.
template <class T>
class KvRxDispatchIterator : public KvRxDictionaryIterator {
public:
    explicit KvRxDispatchIterator(const KvRxDictionary* owner)
        : m_owner(owner) {}
    bool done() const override { return m_index >= m_owner->numEntries(); }
    bool next() override {
        if (!done())
            ++m_index;
        return !done();
    }
    uint32_t id() const override { return m_index; }
    KvString getKey() const override { return m_owner->keyAt(m_index); }
    KvRxObjectPtr object() const override { return m_owner->getAt(m_index); }

private:
    KvRxDictionaryPtr m_owner;
    uint32_t m_index = 0;
};

template <class T, class TBase>
KvRxDictionaryIteratorPtr KvRxDispatchImpl<T, TBase>::newIterator() const {
    return KvRxObjectImpl<KvRxDispatchIterator<T>, KvRxDictionaryIterator>::createObject(this);
}

} // namespace PointCloud2Orrery
