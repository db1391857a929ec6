// lmtool tree: the hierarchy trees of a scene file.
#include "LmToolCommands.h"

#include <LM_Orrery/KvLmFactory.h>
#include <LM_Orrery/KvLmMHBTreeNode.h>
#include <LM_Orrery/LM_Orrery.h>

#include <string>
#include <unordered_set>

namespace LmTool {

namespace {
constexpr int kMaxDepth = 256;

void printNode(const KvRxModelTreeBaseNode* node, int depth, std::FILE* out,
               std::unordered_set<const KvRxModelTreeBaseNode*>& onPath) {
    if (!node || depth > kMaxDepth || !onPath.insert(node).second)
        return;
    KvLmMHBTreeNodePtr n = KvLmMHBTreeNode::fromBase(node);
    const KvLmModelTreePropertyRecord* cls = node->findProperty(u"ClassName");
    std::fprintf(out, "%s%d\t%s\t%zu\t%s\n", std::string(size_t(depth) * 2, ' ').c_str(),
                 n ? n->getKindCode() : -1, node->getName().toUtf8().c_str(),
                 n ? n->getEntities().size() : size_t(0),
                 cls ? cls->value.getString().toUtf8().c_str() : "");
    for (int32_t i = 0; i < node->numChildren(); ++i)
        printNode(node->childAt(i), depth + 1, out, onPath);
    onPath.erase(node);
}
} // namespace

int tree(const std::string& path, std::FILE* out, std::FILE* log) {
    KvLmDatabaseId id = openScene(path, log, true);
    if (id.isNull())
        return 1;
    bool any = false;
    {
        KvLmDatabasePtr db = id.openObject();
        for (KvLmMHBTreeStorageIterator it = db->getMHBTreeStoragesIterator(); !it.done();
             it.step()) {
            KvLmMHBTreeStoragePtr storage = it.current().openObject();
            if (!storage)
                continue;
            any = true;
            std::fprintf(out, "storage\t%s\n", storage->getName().toUtf8().c_str());
            std::unordered_set<const KvRxModelTreeBaseNode*> onPath;
            KvRxModelTreeBaseNodePtr root = storage->getTree();
            printNode(root.get(), 0, out, onPath);
        }
    }
    if (!any)
        std::fprintf(out, "no tree\n");
    kvLmGetFactory().removeDatabase(id);
    return 0;
}

} // namespace LmTool
