// Dynamic attributes: key collections and the per-instance storage block.
#include <sdai/DynamicAttributes.h>

#include <BK_Alloc/KvAlloc.h>
#include <sdai/Aggr.h>
#include <sdai/KvDAIObjectId.h>

#include <atomic>
#include <functional>
#include <new>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace KvDAI {

namespace {
// Every place holds either a Set<KvDAIObjectId> or a KvDAIObjectId.
constexpr uint32_t kPlaceSize = 8;
static_assert(sizeof(Set<KvDAIObjectId>) <= kPlaceSize && sizeof(KvDAIObjectId) <= kPlaceSize,
              "places are 8 bytes");

// The block starts with a copy of the collection it was laid out from.
struct BlockHeader {
    AttributeKeyCollection keys;
};
constexpr uint32_t kHeaderSize = (sizeof(BlockHeader) + 15) / 16 * 16;
} // namespace

// Names found without a string made for the question.
struct NameHash {
    using is_transparent = void;
    size_t operator()(std::string_view name) const noexcept {
        return std::hash<std::string_view>()(name);
    }
};

namespace {
// Changes whenever a key table goes: what a thread remembered of the tables before holds only
// while it stays the same.
std::atomic<uint64_t> s_tablesEpoch{0};
} // namespace

struct AttributeKeyCollection::Impl {
    Impl() = default;
    Impl(const Impl&) = delete;
    Impl& operator=(const Impl&) = delete;
    ~Impl() { s_tablesEpoch.fetch_add(1, std::memory_order_acq_rel); }
    std::vector<AttributeKey> keys;
    std::unordered_map<std::string, size_t, NameHash, std::equal_to<>> byName;
};

AttributeKeyCollection::AttributeKeyCollection()
    : m_impl(new Impl) {}
AttributeKeyCollection::~AttributeKeyCollection() = default;
AttributeKeyCollection::AttributeKeyCollection(const AttributeKeyCollection&) = default;
AttributeKeyCollection& AttributeKeyCollection::operator=(const AttributeKeyCollection&) = default;

void AttributeKeyCollection::add(const KvAnsiString& name, AttributeKey::Kind kind) {
    if (m_impl->byName.count(name.str()))
        return;
    const uint32_t position = kHeaderSize + uint32_t(m_impl->keys.size()) * kPlaceSize;
    m_impl->byName.emplace(name.str(), m_impl->keys.size());
    m_impl->keys.emplace_back(name, kind, position);
}
const AttributeKey* AttributeKeyCollection::getByName(const KvAnsiString& name) const {
    return getByName(name.view());
}
const AttributeKey* AttributeKeyCollection::getByName(std::string_view name) const {
    auto it = m_impl->byName.find(name);
    return it == m_impl->byName.end() ? nullptr : &m_impl->keys[it->second];
}
const AttributeKey* AttributeKeyCollection::getByStableName(const char* name) const {
    // What this thread found last for a table and a name pointer, in a table of its own by the
    // two addresses, while no key table went since: the index of the key, or -1 while the
    // table has the count of keys it had (keys are only appended).
    struct Found {
        const Impl* table = nullptr;
        const char* name = nullptr;
        uint64_t epoch = 0;
        int32_t index = -1;
        int32_t count = 0;
    };
    static thread_local Found t_found[4096];
    const uint64_t epoch = s_tablesEpoch.load(std::memory_order_acquire);
    const Impl* table = m_impl.get();
    const int32_t count = int32_t(table->keys.size());
    const uint64_t mix = (uint64_t(uintptr_t(table)) >> 4) ^ (uint64_t(uintptr_t(name)) << 1);
    Found& found = t_found[(mix * 0x9E3779B97F4A7C15ull) >> 52];
    if (found.table != table || found.name != name || found.epoch != epoch ||
        (found.index < 0 && found.count != count)) {
        const AttributeKey* key = getByName(std::string_view(name));
        found = {table, name, epoch, key ? int32_t(key - table->keys.data()) : -1, count};
    }
    return found.index < 0 ? nullptr : &table->keys[size_t(found.index)];
}
int32_t AttributeKeyCollection::count() const {
    return int32_t(m_impl->keys.size());
}
const AttributeKey& AttributeKeyCollection::at(int32_t index) const {
    return m_impl->keys.at(size_t(index));
}
uint32_t AttributeKeyCollection::blockSize() const {
    return kHeaderSize + uint32_t(m_impl->keys.size()) * kPlaceSize;
}

DynamicAttributeHolder::~DynamicAttributeHolder() {
    reset();
}

void DynamicAttributeHolder::init(const AttributeKeyCollection& keys) {
    reset();
    // Through the platform allocator, so the blocks of a read's inverse links come in bulk.
    auto* block = static_cast<unsigned char*>(kvrxAllocOrThrow(keys.blockSize()));
    ::new (block) BlockHeader{keys};
    for (int32_t i = 0; i < keys.count(); ++i) {
        const AttributeKey& key = keys.at(i);
        void* place = block + key.position();
        if (key.kind() == AttributeKey::kSingle)
            ::new (place) KvDAIObjectId();
        else
            ::new (place) Set<KvDAIObjectId>();
    }
    m_block = block;
}

void DynamicAttributeHolder::reset() {
    if (!m_block)
        return;
    auto* header = reinterpret_cast<BlockHeader*>(m_block);
    const AttributeKeyCollection& keys = header->keys;
    for (int32_t i = 0; i < keys.count(); ++i) {
        const AttributeKey& key = keys.at(i);
        if (key.kind() == AttributeKey::kAggregate)
            reinterpret_cast<Set<KvDAIObjectId>*>(m_block + key.position())->~Set();
    }
    header->~BlockHeader();
    kvrxFree(m_block);
    m_block = nullptr;
}

void DynamicAttributeHolder::clear() {
    if (!m_block)
        return;
    const AttributeKeyCollection& keys = reinterpret_cast<BlockHeader*>(m_block)->keys;
    for (int32_t i = 0; i < keys.count(); ++i) {
        const AttributeKey& key = keys.at(i);
        void* place = m_block + key.position();
        if (key.kind() == AttributeKey::kSingle)
            *static_cast<KvDAIObjectId*>(place) = KvDAIObjectId();
        else
            static_cast<Set<KvDAIObjectId>*>(place)->clear();
    }
}

const AttributeKeyCollection* DynamicAttributeHolder::keys() const {
    return m_block ? &reinterpret_cast<const BlockHeader*>(m_block)->keys : nullptr;
}

} // namespace KvDAI
