// KvLmIdIterator: a snapshot of ids walked with done / step / current.
#pragma once

#include <cstddef>
#include <vector>

/// Iterates a list of ids taken when the iterator was made; objects removed later still appear
/// (their ids then open to null).
template <class IdT>
class KvLmIdIterator {
public:
    KvLmIdIterator() = default;
    explicit KvLmIdIterator(std::vector<IdT> ids)
        : m_ids(std::move(ids)) {}
    bool done() const { return m_index >= m_ids.size(); }
    void step() {
        if (m_index < m_ids.size())
            ++m_index;
    }
    void start() { m_index = 0; }
    /// The current id; null when done.
    IdT current() const { return done() ? IdT() : m_ids[m_index]; }
    IdT getId() const { return current(); }
    size_t count() const { return m_ids.size(); }
    const std::vector<IdT>& ids() const { return m_ids; }

private:
    std::vector<IdT> m_ids;
    size_t m_index = 0;
};
