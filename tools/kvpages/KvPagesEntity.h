// kvpages' entity and geometry kinds: the page of one entity, one geometry item of it, or one
// face, edge or vertex of that item, as the panel builds it.
#pragma once

#include <LM_Orrery/KvLmIds.h>

#include <cstdio>
#include <string>
#include <vector>

class KvLmUIOrreryObjectProperties;
class QString;

namespace KvPagesEntity {

/// entity, geometry, face, edge, vertex.
const std::vector<std::string>& kinds();
bool isKind(const std::string& kind);

/// The selection options of these kinds.
struct Options {
    /// NAME (the first entity of that name in the models, then the blocks), #HANDLE (the
    /// entity's handle, decimal) or @N (the N-th entity of the first model, from 1); the first
    /// entity of the first model when empty.
    std::string entity;
    /// The N-th geometry item of the entity (from 1); the first when 0.
    int geometry = 0;
    /// The face, edge or vertex index (from 0).
    long long index = 0;
    /// Rebuilds of the same selection, each printed.
    int repeat = 1;
};

/// The entity an Options::entity selector names (null when none); the n-th geometry item of an
/// entity, from 1 (null when it has fewer).
KvLmEntityId findEntity(const KvLmDatabaseId& db, const std::string& selector);
KvLmGeometryDataId nthGeometry(const KvLmEntityId& entity, int n);

/// The entity `selector` names and its name in `name`; null, with a message on `err`, when none.
KvLmEntityId selectedEntity(const KvLmDatabaseId& db, const std::string& selector, QString& name,
                            std::FILE* err);

/// Takes the option at args[i] (and its value); the number of arguments used, 0 when args[i]
/// is not one of these options, -1 for a missing or bad value (a message on `err`).
int takeOption(const std::vector<std::string>& args, size_t i, Options& options, std::FILE* err);

/// Prints the page of the kind for the selection: 0, or 1 when the selection names nothing (a
/// message on `err`).
int print(KvLmUIOrreryObjectProperties& panel, const KvLmDatabaseId& db, const std::string& kind,
          const Options& options, std::FILE* out, std::FILE* err);

} // namespace KvPagesEntity
