// The small scene the stream tests start from: a block "Bolt" of one polyline entity and a model
// "Model" whose entity "e" holds a one-triangle shell.
#pragma once

#include <LM_Orrery/LM_Orrery.h>

/// What appendBoltScene made.
struct LmBoltScene {
    KvLmBlockId block;
    KvLmModelId model;
    KvLmEntityPtr entity; ///< "e", open for writing
};

/// The triangle of the polyline and the shell.
inline const KvGePoint3d kBoltTriangle[] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}};

/// Adds the block and the (selectable) model to the database.
inline LmBoltScene appendBoltScene(const KvLmDatabasePtr& db) {
    LmBoltScene s;
    s.block = db->createBlock(u"Bolt");
    s.block.openObject(1)->appendEntity(u"b").openObject(1)->appendPolyline(3, kBoltTriangle);
    s.model = db->createModel(u"Model", 0, true);
    s.entity = s.model.openObject(1)->appendEntity(u"e").openObject(1);
    const int32_t faces[] = {3, 0, 1, 2};
    s.entity->appendShell(3, kBoltTriangle, 4, faces);
    return s;
}
