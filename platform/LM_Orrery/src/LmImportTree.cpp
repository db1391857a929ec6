// The hierarchy tree that the STL and OBJ importers leave in a database on request.
#include "LmImport.h"

#include <LM_Orrery/KvLmDatabase.h>
#include <LM_Orrery/KvLmEntity.h>
#include <LM_Orrery/KvLmGeometry.h>
#include <LM_Orrery/KvLmMHBTreeNode.h>
#include <LM_Orrery/KvLmModel.h>

namespace LmImport {

namespace {
const char16_t* const kGeneral = u"General";

/// What an entity of an import holds: its shells' vertices and faces, its polylines and the
/// points of its point clouds.
struct Made {
    // Running totals over all geometries of one entity, which is why they start at zero.
    int32_t vertices = 0, faces = 0, polylines = 0, points = 0;
};

// Adds to `made` without resetting it, so the caller passes a fresh one for each entity. An id
// that opens no entity leaves it unchanged.
void count(const KvLmEntityId& id, Made& made) {
    KvLmEntityPtr e = id.openObject(0);
    if (!e)
        return;
    for (KvLmGeometryIterator it = e->getGeometriesIterator(); !it.done(); it.step())
        if (KvLmShellDataPtr shell = it.current().openAsShell()) {
            // Summed because an entity can hold several shells: the OBJ importer makes one for
            // each material of a group, so shells of 8 and 4 vertices give 12.
            made.vertices += shell->numVertices();
            made.faces += shell->numFaces();
        } else if (it.current().getType() == KvLmGeometryType::kPolyline) {
            // A polyline counts as one whatever its length, while a cloud below adds each of its
            // points.
            ++made.polylines;
        } else if (KvLmPointCloudDataPtr cloud = it.current().openAsPointCloud()) {
            made.points += cloud->numPoints();
        }
}
} // namespace

// Returns nothing: when the database or its model can't be opened, no tree is stored and the
// caller isn't told.
void buildImportTree(const KvLmDatabaseId& db, const KvString& fileName, const KvString& format,
                     const std::vector<TreeEntity>& entities, const KvLmBaseImportParams& params) {
    if (!params.getNeedMHBTree())
        return;
    KvLmDatabasePtr d = db.openObject(1);
    if (!d)
        return;
    KvLmModelIterator models = d->getModelsIterator();
    const KvLmModelId modelId = models.current();
    KvLmModelPtr model = modelId.isNull() ? KvLmModelPtr() : modelId.openObject(0);
    if (!model)
        return;
    const bool collect = params.getNeedCollectPropertiesInMHB();
    using B = KvLmMHBTreeBuilder;

    KvLmMHBTreeNodePtr top = B::createNode(0, fileName);
    if (collect) {
        top->addProperty(B::record(u"File", KvRxPropertyVariant(params.getFilePath()), kGeneral));
        top->addProperty(B::record(u"Format", KvRxPropertyVariant(format), kGeneral));
    }
    // The list holding `top` is this node's only link to it, and setTree below is given `top`
    // alone.
    KvLmMHBTreeNodePtr modelNode = B::createNode(1, model->getName(), {top.get()});
    modelNode->setModelId(modelId);
    modelNode->setFlags(KvLmMHBTreeNode::kGroupWhenSeveral);
    for (const TreeEntity& t : entities) {
        const KvLmEntityId id = KvLmEntityId::fromSerial(t.serial);
        KvLmEntityPtr e = id.openObject(0);
        // An entity that can't be opened gets no node; the rest still do.
        if (!e)
            continue;
        KvLmMHBTreeNodePtr node = B::createNode(4, e->getName(), {modelNode.get()});
        node->addEntity(id);
        node->setModelId(modelId);
        // Without collection the class name is the sole property, and the walk over the geometries
        // in count is skipped.
        if (!collect) {
            node->addProperty(B::record(u"ClassName", KvRxPropertyVariant(t.className)));
            continue;
        }
        Made made;
        count(id, made);
        // The last argument rises from row to row and is fixed per property, so a row left out
        // leaves a gap: without a material, 4 is followed by 6.
        node->addProperty(B::record(u"Name", KvRxPropertyVariant(e->getName()), kGeneral, 1.0f));
        node->addProperty(
            B::record(u"ClassName", KvRxPropertyVariant(t.className), kGeneral, 2.0f));
        node->addProperty(
            B::record(u"Vertices", KvRxPropertyVariant(made.vertices), kGeneral, 3.0f));
        node->addProperty(B::record(u"Faces", KvRxPropertyVariant(made.faces), kGeneral, 4.0f));
        // For an OBJ group of several materials this is the one of its first non-empty part, as
        // readObj records one per entity.
        if (!t.material.isEmpty())
            node->addProperty(
                B::record(u"Material", KvRxPropertyVariant(t.material), kGeneral, 5.0f));
        // Lines and points, where an OBJ's elements made them: what each entity holds.
        if (made.polylines)
            node->addProperty(
                B::record(u"Polylines", KvRxPropertyVariant(made.polylines), kGeneral, 6.0f));
        if (made.points)
            node->addProperty(
                B::record(u"Points", KvRxPropertyVariant(made.points), kGeneral, 7.0f));
    }
    // Reached with an empty entity list too: the tree then has just the file and model nodes.
    B::setTree(B::createStorage(db, fileName), top);
}

} // namespace LmImport
