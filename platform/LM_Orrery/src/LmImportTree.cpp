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

void countFaceted(const KvLmEntityId& id, int32_t& vertices, int32_t& faces) {
    KvLmEntityPtr e = id.openObject(0);
    if (!e)
        return;
    for (KvLmGeometryIterator it = e->getGeometriesIterator(); !it.done(); it.step())
        if (KvLmShellDataPtr shell = it.current().openAsShell()) {
            vertices += shell->numVertices();
            faces += shell->numFaces();
        }
}
} // namespace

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
    KvLmMHBTreeNodePtr modelNode = B::createNode(1, model->getName(), {top.get()});
    modelNode->setModelId(modelId);
    modelNode->setFlags(KvLmMHBTreeNode::kGroupWhenSeveral);
    for (const TreeEntity& t : entities) {
        const KvLmEntityId id = KvLmEntityId::fromSerial(t.serial);
        KvLmEntityPtr e = id.openObject(0);
        if (!e)
            continue;
        KvLmMHBTreeNodePtr node = B::createNode(4, e->getName(), {modelNode.get()});
        node->addEntity(id);
        node->setModelId(modelId);
        if (!collect) {
            node->addProperty(B::record(u"ClassName", KvRxPropertyVariant(t.className)));
            continue;
        }
        int32_t vertices = 0, faces = 0;
        countFaceted(id, vertices, faces);
        node->addProperty(B::record(u"Name", KvRxPropertyVariant(e->getName()), kGeneral, 1.0f));
        node->addProperty(
            B::record(u"ClassName", KvRxPropertyVariant(t.className), kGeneral, 2.0f));
        node->addProperty(B::record(u"Vertices", KvRxPropertyVariant(vertices), kGeneral, 3.0f));
        node->addProperty(B::record(u"Faces", KvRxPropertyVariant(faces), kGeneral, 4.0f));
        if (!t.material.isEmpty())
            node->addProperty(
                B::record(u"Material", KvRxPropertyVariant(t.material), kGeneral, 5.0f));
    }
    B::setTree(B::createStorage(db, fileName), top);
}

} // namespace LmImport
