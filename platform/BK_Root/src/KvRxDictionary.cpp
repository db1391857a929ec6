// The platform's dictionary: entries in insertion order with a key index.
#include <BK_Root/KvRxDictionary.h>

#include <BK_Root/KvError.h>
#include <BK_Root/KvRxClass.h>
#include <BK_Root/KvRxObjectImpl.h>

#include <unordered_map>
#include <vector>

KV_RX_DEFINE_MEMBERS(KvRxDictionaryIterator, KvRxObject, u"KvRxDictionaryIterator")
KV_RX_DEFINE_MEMBERS(KvRxDictionary, KvRxObject, u"KvRxDictionary")

namespace {
constexpr uint32_t kNoEntry = 0xFFFFFFFFu;

class Dictionary : public KvRxDictionary {
public:
    struct Entry {
        KvString key;
        KvRxObjectPtr value;
        bool used;
    };

    void reserve(uint32_t count) override { m_entries.reserve(count); }
    KvRxObjectPtr getAt(const KvString& key) const override {
        const uint32_t id = idAt(key);
        return id == kNoEntry ? KvRxObjectPtr() : m_entries[id].value;
    }
    KvRxObjectPtr getAt(uint32_t id) const override {
        return has(id) ? m_entries[id].value : KvRxObjectPtr();
    }
    KvRxObjectPtr putAt(const KvString& key, KvRxObject* pValue, uint32_t* pId) override {
        uint32_t id = idAt(key);
        KvRxObjectPtr previous;
        if (id == kNoEntry) {
            id = uint32_t(m_entries.size());
            m_entries.push_back(Entry{key, KvRxObjectPtr(pValue), true});
            m_index.emplace(key, id);
        } else {
            previous = std::move(m_entries[id].value);
            m_entries[id].value = pValue;
        }
        if (pId)
            *pId = id;
        return previous;
    }
    KvRxObjectPtr putAt(uint32_t id, KvRxObject* pValue) override {
        if (!has(id))
            throw KvError_InvalidIndex();
        KvRxObjectPtr previous = std::move(m_entries[id].value);
        m_entries[id].value = pValue;
        return previous;
    }
    bool resetKey(uint32_t id, const KvString& newKey) override {
        if (!has(id) || m_index.count(newKey))
            return false;
        m_index.erase(m_entries[id].key);
        m_entries[id].key = newKey;
        m_index.emplace(newKey, id);
        return true;
    }
    KvRxObjectPtr remove(const KvString& key) noexcept override { return remove(idAt(key)); }
    KvRxObjectPtr remove(uint32_t id) noexcept override {
        if (!has(id))
            return KvRxObjectPtr();
        KvRxObjectPtr previous = std::move(m_entries[id].value);
        m_index.erase(m_entries[id].key);
        m_entries[id].used = false;
        m_entries[id].key = KvString();
        ++m_removed;
        return previous;
    }
    bool has(const KvString& key) const override { return m_index.count(key) != 0; }
    bool has(uint32_t id) const override { return id < m_entries.size() && m_entries[id].used; }
    uint32_t idAt(const KvString& key) const override {
        auto it = m_index.find(key);
        return it == m_index.end() ? kNoEntry : it->second;
    }
    KvString keyAt(uint32_t id) const override { return has(id) ? m_entries[id].key : KvString(); }
    uint32_t numEntries() const override { return uint32_t(m_entries.size() - m_removed); }
    KvRxDictionaryIteratorPtr newIterator() const override;
    bool isCaseSensitive() const override { return true; }

    const std::vector<Entry>& entries() const { return m_entries; }

private:
    std::vector<Entry> m_entries;
    std::unordered_map<KvString, uint32_t> m_index;
    uint32_t m_removed = 0;
};

class Iterator : public KvRxDictionaryIterator {
public:
    explicit Iterator(const Dictionary* dict)
        : m_dict(dict) {
        skipUnused();
    }
    bool done() const override { return m_at >= m_dict->entries().size(); }
    bool next() override {
        if (done())
            return false;
        ++m_at;
        skipUnused();
        return !done();
    }
    uint32_t id() const override { return uint32_t(m_at); }
    KvString getKey() const override { return done() ? KvString() : m_dict->entries()[m_at].key; }
    KvRxObjectPtr object() const override {
        return done() ? KvRxObjectPtr() : m_dict->entries()[m_at].value;
    }

private:
    void skipUnused() {
        while (!done() && !m_dict->entries()[m_at].used)
            ++m_at;
    }
    const Dictionary* m_dict;
    KvRxObjectPtr m_keep{m_dict}; // the dictionary lives while an iterator walks it
    size_t m_at = 0;
};

KvRxDictionaryIteratorPtr Dictionary::newIterator() const {
    return KvRxObjectImpl<Iterator, KvRxDictionaryIterator>::createObject(this);
}
} // namespace

KvRxDictionaryPtr kvrxCreateRxDictionary() {
    return KvRxObjectImpl<Dictionary, KvRxDictionary>::createObject();
}
