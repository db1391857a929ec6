// KvLmSnapshotIterator and KvLmIdIterator: snapshots walked with done / step / start.
#pragma once

#include <cstddef>
#include <utility>
#include <vector>

/// Walks a list taken when the iterator was made: done / step / start over the items.
template <class T>
class KvLmSnapshotIterator {
public:
    KvLmSnapshotIterator() = default;
    explicit KvLmSnapshotIterator(std::vector<T> items)
        : m_items(std::move(items)) {}
    bool done() const { return m_index >= m_items.size(); }
    void step() {
        if (m_index < m_items.size())
            ++m_index;
    }
    void start() { m_index = 0; }

protected:
    /// The current item, or `empty` when done.
    const T& currentOr(const T& empty) const { return done() ? empty : m_items[m_index]; }

    std::vector<T> m_items;

private:
    size_t m_index = 0;
};

/// Iterates a list of ids taken when the iterator was made; objects removed later still appear
/// (their ids then open to null).
template <class IdT>
class KvLmIdIterator : public KvLmSnapshotIterator<IdT> {
public:
    using KvLmSnapshotIterator<IdT>::KvLmSnapshotIterator;
    /// The current id; null when done.
    IdT current() const { return this->currentOr(IdT()); }
    IdT getId() const { return current(); }
    size_t count() const { return this->m_items.size(); }
    const std::vector<IdT>& ids() const { return this->m_items; }
};
