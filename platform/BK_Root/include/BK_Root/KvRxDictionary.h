// KvRxDictionary: a string-keyed dictionary of runtime objects, kept in insertion order.
#pragma once

#include <BK_Root/BK_RootExport.h>
#include <BK_Root/KvRxObject.h>
#include <BK_Root/KvSmartPtr.h>
#include <BK_Root/KvString.h>

#include <cstdint>

class KvRxDictionaryIterator;
using KvRxDictionaryIteratorPtr = KvSmartPtr<KvRxDictionaryIterator>;

/// Walks a dictionary's entries in index order.
class BK_ROOT_EXPORT KvRxDictionaryIterator : public KvRxObject {
    KV_RX_DECLARE_MEMBERS(KvRxDictionaryIterator)
public:
    virtual bool done() const = 0;
    /// Moves to the next entry; false at the end.
    virtual bool next() = 0;
    virtual uint32_t id() const = 0;
    virtual KvString getKey() const = 0;
    virtual KvRxObjectPtr object() const = 0;
};

/// Keys are case-sensitive; ids are the insertion indexes (0, 1, ...) and stay stable until an
/// entry is removed.
class BK_ROOT_EXPORT KvRxDictionary : public KvRxObject {
    KV_RX_DECLARE_MEMBERS(KvRxDictionary)
public:
    virtual void reserve(uint32_t count) = 0;
    /// The value under the key, or empty.
    virtual KvRxObjectPtr getAt(const KvString& key) const = 0;
    /// The value at the id, or empty.
    virtual KvRxObjectPtr getAt(uint32_t id) const = 0;
    /// Stores the value under the key (replacing and returning any previous one); the entry's id
    /// is written to *pId when given.
    virtual KvRxObjectPtr putAt(const KvString& key, KvRxObject* pValue,
                                uint32_t* pId = nullptr) = 0;
    /// Replaces the value at an existing id; throws KvError_InvalidIndex for an unknown id.
    virtual KvRxObjectPtr putAt(uint32_t id, KvRxObject* pValue) = 0;
    /// Renames an entry; false when the old key is missing or the new one is taken.
    virtual bool resetKey(uint32_t id, const KvString& newKey) = 0;
    /// Takes the entry out and hands back its value (null when there is none). The platform's
    /// dictionaries never throw here.
    virtual KvRxObjectPtr remove(const KvString& key) = 0;
    virtual KvRxObjectPtr remove(uint32_t id) = 0;
    virtual bool has(const KvString& key) const = 0;
    virtual bool has(uint32_t id) const = 0;
    /// The id of the key, or -1 as uint32_t.
    virtual uint32_t idAt(const KvString& key) const = 0;
    virtual KvString keyAt(uint32_t id) const = 0;
    virtual uint32_t numEntries() const = 0;
    virtual KvRxDictionaryIteratorPtr newIterator() const = 0;
    /// True when keys compare case-sensitively.
    virtual bool isCaseSensitive() const = 0;
};

using KvRxDictionaryPtr = KvSmartPtr<KvRxDictionary>;

/// A new empty dictionary with one reference.
BK_ROOT_EXPORT KvRxDictionaryPtr kvrxCreateRxDictionary();
