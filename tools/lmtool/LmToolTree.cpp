// lmtool tree: the hierarchy trees of a scene file.
#include "LmToolCommands.h"

#include <LM_Orrery/KvLmFactory.h>
#include <LM_Orrery/KvLmMHBTreeNode.h>
#include <LM_Orrery/LM_Orrery.h>

#include <string>
#include <unordered_set>
#include <vector>

namespace LmTool {

namespace {
constexpr int kMaxDepth = 256;
// A node below several parents is printed below each: a small tree of shared nodes can stand
// for more paths than any output could hold. A tree prints up to this many lines more than it
// has nodes.
constexpr uint64_t kSpareLines = 100000;

// The nodes reached from the root, each counted once.
uint64_t distinctNodes(const KvRxModelTreeBaseNode* root) {
    std::unordered_set<const KvRxModelTreeBaseNode*> seen;
    std::vector<const KvRxModelTreeBaseNode*> todo;
    if (root)
        todo.push_back(root);
    while (!todo.empty()) {
        const KvRxModelTreeBaseNode* n = todo.back();
        todo.pop_back();
        if (!seen.insert(n).second)
            continue;
        for (int32_t i = 0; i < n->numChildren(); ++i)
            todo.push_back(n->childAt(i));
    }
    return seen.size();
}

struct Printer {
    std::FILE* out;
    uint64_t maxLines;
    std::unordered_set<const KvRxModelTreeBaseNode*> onPath{};
    uint64_t lines = 0;
    bool tooDeep = false;
    bool tooMany = false;

    void print(const KvRxModelTreeBaseNode* node, int depth) {
        if (!node || !onPath.insert(node).second)
            return;
        if (depth > kMaxDepth || lines >= maxLines) {
            (depth > kMaxDepth ? tooDeep : tooMany) = true;
            onPath.erase(node);
            return;
        }
        ++lines;
        KvLmMHBTreeNodePtr n = KvLmMHBTreeNode::fromBase(node);
        const KvLmModelTreePropertyRecord* cls = node->findProperty(u"ClassName");
        std::fprintf(out, "%s%d\t%s\t%zu\t%s\n", std::string(size_t(depth) * 2, ' ').c_str(),
                     n ? n->getKindCode() : -1, node->getName().toUtf8().c_str(),
                     n ? n->getEntities().size() : size_t(0),
                     cls ? cls->value.getString().toUtf8().c_str() : "");
        for (int32_t i = 0; i < node->numChildren(); ++i)
            print(node->childAt(i), depth + 1);
        onPath.erase(node);
    }
    // What was left out is said, never dropped in silence.
    void sayWhatIsMissing() const {
        if (tooDeep)
            std::fprintf(out, "(nodes deeper than %d levels not printed)\n", kMaxDepth);
        if (tooMany)
            std::fprintf(out,
                         "(not printed after %llu lines: nodes below several parents repeat "
                         "below each)\n",
                         (unsigned long long)maxLines);
    }
};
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
            KvRxModelTreeBaseNodePtr root = storage->getTree();
            Printer printer{out, distinctNodes(root.get()) + kSpareLines};
            printer.print(root.get(), 0);
            printer.sayWhatIsMissing();
        }
    }
    if (!any)
        std::fprintf(out, "no tree\n");
    kvLmGetFactory().removeDatabase(id);
    return 0;
}

} // namespace LmTool
