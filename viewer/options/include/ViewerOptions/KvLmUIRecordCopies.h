// KvLmUIRecordCopies: the two copies an Options page keeps of its settings record.
#pragma once

/// The working copy, which the page's controls show and edit, and the committed copy, which
/// the page's last Ok (or its construction) left. The page fills both when it is built.
template <class Record>
class KvLmUIRecordCopies {
public:
    /// The working record (what the controls show); equal to the committed one after Ok.
    Record& params() { return m_working; }
    const Record& committed() const { return m_committed; }

protected:
    Record m_committed;
    Record m_working;
};
