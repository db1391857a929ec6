// KvLmDatabaseSnapshot: a copy of a scene database taken at one moment, for a reader on
// another thread.
#pragma once

#include <LM_Orrery/KvLmIds.h>
#include <LM_Orrery/LM_OrreryExport.h>

/// The toolkit's rule is one database, one thread at a time. A snapshot is made on the thread
/// that uses the database (it copies every object, references rewired into the copy) and can
/// then be read on any one thread while the original keeps changing: exporting a snapshot never
/// races with painting or editing the database. The copy is a database of its own that the
/// factory does not list; it goes with the snapshot.
class LM_ORRERY_EXPORT KvLmDatabaseSnapshot {
public:
    /// Copies the database; an empty snapshot (null id) when it is gone.
    explicit KvLmDatabaseSnapshot(const KvLmDatabaseId& database);
    /// Removes the copy.
    ~KvLmDatabaseSnapshot();
    KvLmDatabaseSnapshot(const KvLmDatabaseSnapshot&) = delete;
    KvLmDatabaseSnapshot& operator=(const KvLmDatabaseSnapshot&) = delete;

    /// The copy's id (null for an empty snapshot).
    const KvLmDatabaseId& id() const { return m_copy; }
    /// The database the copy was made of.
    const KvLmDatabaseId& source() const { return m_source; }
    bool isNull() const { return m_copy.isNull(); }

private:
    KvLmDatabaseId m_source;
    KvLmDatabaseId m_copy;
};
