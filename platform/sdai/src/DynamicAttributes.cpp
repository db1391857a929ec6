// Dynamic attributes: key collections and the per-instance storage block.
#include <sdai/DynamicAttributes.h>

#include <BK_Alloc/KvAlloc.h>
#include <sdai/Aggr.h>
#include <sdai/KvDAIObjectId.h>

#include <atomic>
#include <new>
#include <string>
#include <string_view>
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

struct AttributeKeyCollection::Impl {
    Impl() = default;
    Impl(const Impl&) = delete;
    Impl& operator=(const Impl&) = delete;
    // One entity's inverse attributes, a few dozen at most: a name is found by a walk of the
    // keys, and no table is built for each entity a read meets.
    std::vector<AttributeKey> keys;
    // What getByStableName found, by the name's address: the address and the key's index + 1 in
    // one word (0: a free place), so a place is read and written whole on any thread. An index
    // holds for good: keys are only appended.
    static constexpr size_t kFound = 32;
    static constexpr size_t kFoundTries = 4;
    mutable std::atomic<uint64_t> found[kFound] = {};
};

AttributeKeyCollection::AttributeKeyCollection()
    : m_impl(new Impl) {}
AttributeKeyCollection::~AttributeKeyCollection() = default;
AttributeKeyCollection::AttributeKeyCollection(const AttributeKeyCollection&) = default;
AttributeKeyCollection& AttributeKeyCollection::operator=(const AttributeKeyCollection&) = default;

void AttributeKeyCollection::add(const KvAnsiString& name, AttributeKey::Kind kind) {
    if (getByName(name.view()))
        return;
    // Room for the keys of most entities at once, not a step a key.
    constexpr size_t kFirstRoom = 16;
    if (m_impl->keys.empty())
        m_impl->keys.reserve(kFirstRoom);
    const uint32_t position = kHeaderSize + uint32_t(m_impl->keys.size()) * kPlaceSize;
    m_impl->keys.emplace_back(name, kind, position);
}
const AttributeKey* AttributeKeyCollection::getByName(const KvAnsiString& name) const {
    return getByName(name.view());
}
const AttributeKey* AttributeKeyCollection::getByName(std::string_view name) const {
    for (const AttributeKey& key : m_impl->keys)
        if (key.name().view() == name)
            return &key;
    return nullptr;
}
const AttributeKey* AttributeKeyCollection::getByStableName(const char* name) const {
    if (!name)
        return nullptr;
    const Impl& table = *m_impl;
    const uint64_t address = uint64_t(uintptr_t(name));
    // An address of more than 48 bits, or an index of more than 16, is looked up by its text.
    const bool packs = (address >> 48) == 0;
    const size_t home = size_t((address * 0x9E3779B97F4A7C15ull) >> 59);
    if (packs) {
        for (size_t i = 0; i < Impl::kFoundTries; ++i) {
            const uint64_t word =
                table.found[(home + i) % Impl::kFound].load(std::memory_order_acquire);
            if (word >> 16 == address)
                return &table.keys[size_t(word & 0xFFFF) - 1];
            if (word == 0)
                break;
        }
    }
    const AttributeKey* key = getByName(std::string_view(name));
    const size_t index = key ? size_t(key - table.keys.data()) : 0;
    if (key && packs && index + 1 < 0xFFFF) {
        const uint64_t word = (address << 16) | uint64_t(index + 1);
        for (size_t i = 0; i < Impl::kFoundTries; ++i) {
            uint64_t seen = 0;
            if (table.found[(home + i) % Impl::kFound].compare_exchange_strong(
                    seen, word, std::memory_order_acq_rel) ||
                seen >> 16 == address)
                break;
        }
    }
    return key;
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
    if (m_block)
        reset();
    // The keys walked from locals: the stores into the block cannot change them.
    const std::vector<AttributeKey>& list = keys.m_impl->keys;
    const AttributeKey* key = list.data();
    const AttributeKey* const end = key + list.size();
    // Through the platform allocator, so the blocks of a read's inverse links come in bulk.
    auto* block = static_cast<unsigned char*>(
        kvrxAllocOrThrow(kHeaderSize + uint32_t(list.size()) * kPlaceSize));
    ::new (block) BlockHeader{keys};
    for (; key != end; ++key) {
        void* place = block + key->position();
        if (key->kind() == AttributeKey::kSingle)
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
