// Dynamic attributes: the per-instance storage of inverse attributes, found by name.
#pragma once

#include <BK_Root/KvAnsiString.h>
#include <BK_Root/KvSharedPtr.h>
#include <sdai/sdaiExport.h>

#include <cstdint>
#include <string_view>

namespace KvDAI {

/// One dynamic attribute: its lower-case name, its storage kind and the byte offset of its
/// place from the start of the holder's block.
class SDAI_EXPORT AttributeKey {
public:
    /// kAggregate: a Set<KvDAIObjectId>, nil until filled; kSingle: one KvDAIObjectId, null.
    enum Kind : int32_t { kAggregate = 0, kSingle = 1 };
    AttributeKey(const KvAnsiString& name, Kind kind, uint32_t position)
        : m_name(name)
        , m_kind(kind)
        , m_position(position) {}
    const KvAnsiString& name() const { return m_name; }
    Kind kind() const { return m_kind; }
    /// Byte offset of the place in the holder's block.
    uint32_t position() const { return m_position; }

private:
    KvAnsiString m_name;
    Kind m_kind;
    uint32_t m_position;
};

/// The keys of one entity type: one per inverse attribute of the entity and its supertypes.
/// Copies share one immutable key table.
class SDAI_EXPORT AttributeKeyCollection {
public:
    AttributeKeyCollection();
    ~AttributeKeyCollection();
    AttributeKeyCollection(const AttributeKeyCollection&);
    AttributeKeyCollection& operator=(const AttributeKeyCollection&);

    /// Adds a key (name taken as given; callers pass it in lower case) and lays out its place.
    /// A name already present is not added twice. Only before the collection is first copied.
    void add(const KvAnsiString& name, AttributeKey::Kind kind);
    /// The key of that name (exact compare), or null.
    const AttributeKey* getByName(const KvAnsiString& name) const;
    const AttributeKey* getByName(std::string_view name) const;
    /// The same for a name whose text stays at that address as long as the collection lives
    /// (a schema module's): found again without its text looked at.
    const AttributeKey* getByStableName(const char* name) const;
    int32_t count() const;
    /// The key at index 0..count-1.
    const AttributeKey& at(int32_t index) const;
    /// Bytes of the block the keys lay out (header included).
    uint32_t blockSize() const;

    struct Impl;

private:
    friend class DynamicAttributeHolder;
    KvSharedPtr<Impl> m_impl;
};

/// The storage block of an instance's dynamic attributes. Created empty (no block); init lays
/// the block out from a key collection with every place unset; the destructor destroys the
/// places and frees the block. Copies start empty.
class SDAI_EXPORT DynamicAttributeHolder {
public:
    DynamicAttributeHolder() = default;
    DynamicAttributeHolder(const DynamicAttributeHolder&) {}
    DynamicAttributeHolder& operator=(const DynamicAttributeHolder&) { return *this; }
    ~DynamicAttributeHolder();

    /// Lays out a new block from the keys (a block that exists is destroyed first).
    void init(const AttributeKeyCollection& keys);
    /// Destroys the places and frees the block.
    void reset();
    /// Returns every place to unset (aggregates nil, single ids null) and keeps the block, so
    /// pointers to the places stay valid.
    void clear();
    bool hasBlock() const { return m_block != nullptr; }
    /// Start of the block (null before init).
    unsigned char* block() const { return m_block; }
    /// The keys the block was laid out from (null before init).
    const AttributeKeyCollection* keys() const;

private:
    unsigned char* m_block = nullptr;
};

} // namespace KvDAI
