// Statistics kept as a database changes: its counts by object kind, the stream size of every
// object's record and of everything below it, and each model's and block's counts of entities,
// geometries, points and faces. A changed record is only noted (its serial in the database's
// changed list); the figures catch up on the next statistic, at the cost of the records changed
// since, never of the whole database.
#pragma once

#include "LmStore.h"

#include <LM_Orrery/KvLmDatabase.h>

namespace LmTally {

/// Starts keeping the figures of a database just registered (one walk of what it holds).
void attach(LmStore::Node* db);
/// Notes that a node's values, name or user data change (nothing for a node of no database
/// with kept figures).
void changed(LmStore::Node* n);
/// A node just adopted (with everything below it) / about to be removed.
void adopted(LmStore::Node* n);
void removing(LmStore::Node* n);

/// The kept figures of a database and of a model or block, brought up to date.
KvLmDatabaseStatistic databaseStatistic(LmStore::Node* db);
KvLmGeometryStatistic geometryStatistic(LmStore::Node* container);

/// The same figures by a walk over the database or container (the yardstick the kept ones are
/// measured against).
KvLmDatabaseStatistic walkDatabaseStatistic(const LmStore::Node* db);
KvLmGeometryStatistic walkGeometryStatistic(const LmStore::Node* container);

} // namespace LmTally
