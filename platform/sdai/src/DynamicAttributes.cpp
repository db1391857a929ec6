// Dynamic attributes: key collections and the per-instance storage block.
#include <sdai/DynamicAttributes.h>

#include <BK_Alloc/KvAlloc.h>
#include <sdai/Aggr.h>
#include <sdai/KvDAIObjectId.h>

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

struct AttributeKeyCollection::Impl {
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
