// KvLmDatabaseSnapshot.
#include <LM_Orrery/KvLmDatabaseSnapshot.h>

#include "LmStore.h"

// Clones the database's node tree and registers the clone as a second database, which the
// destructor removes again. If the serial finds no database, nothing is registered and m_copy is
// left unset.
KvLmDatabaseSnapshot::KvLmDatabaseSnapshot(const KvLmDatabaseId& database)
    : m_source(database) {
    const LmStore::Node* db = LmStore::findNode(database.serial(), LmStore::Kind::kDatabase);
    if (!db)
        return;
    LmStore::Node* copy = LmStore::Registry::instance().addDatabase(LmStore::cloneTree(*db), false);
    m_copy = KvLmDatabaseId::fromSerial(copy->serial);
}

KvLmDatabaseSnapshot::~KvLmDatabaseSnapshot() {
    if (!m_copy.isNull())
        LmStore::Registry::instance().removeDatabase(m_copy.serial());
}
