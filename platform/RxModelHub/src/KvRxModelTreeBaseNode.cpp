// KvRxModelTreeBaseNode: links, cycle refusal and unlinking on destruction.
#include <RxModelHub/KvRxModelTreeBaseNode.h>

#include <BK_Root/KvRxClass.h>
#include <BK_Root/KvRxObjectImpl.h>

#include <algorithm>
#include <cassert>
#include <unordered_set>

KV_RX_DEFINE_MEMBERS(KvRxModelTreeBaseNode, KvRxObject, u"KvRxModelTreeBaseNode")

KvRxModelTreeBaseNode::~KvRxModelTreeBaseNode() {
    // The children outlive this node only when someone else holds them: drop the back links.
    std::vector<KvRxModelTreeBaseNodePtr> owned;
    KvRxModelTreeBaseNode::takeOwnedNodes(owned);
    releaseOwnedNodes(std::move(owned));
}

void KvRxModelTreeBaseNode::takeOwnedNodes(std::vector<KvRxModelTreeBaseNodePtr>& out) {
    for (KvRxModelTreeBaseNodePtr& child : m_children) {
        auto& parents = child->m_parents;
        parents.erase(std::remove(parents.begin(), parents.end(), this), parents.end());
        out.push_back(std::move(child));
    }
    m_children.clear();
}

void KvRxModelTreeBaseNode::releaseOwnedNodes(std::vector<KvRxModelTreeBaseNodePtr> nodes) {
    while (!nodes.empty()) {
        KvRxModelTreeBaseNodePtr n = std::move(nodes.back());
        nodes.pop_back();
        if (n && n->numRefs() == 1)
            n->takeOwnedNodes(nodes);
    }
}

KvRxModelTreeBaseNodePtr KvRxModelTreeBaseNode::createObject() {
    return KvRxObjectImpl<KvRxModelTreeBaseNode>::newObject();
}

KvRxModelTreeBaseNodeArray KvRxModelTreeBaseNode::getParents() const {
    KvRxModelTreeBaseNodeArray result;
    for (KvRxModelTreeBaseNode* p : m_parents)
        result.append(KvRxModelTreeBaseNodePtr(p));
    return result;
}

KvRxModelTreeBaseNodeArray KvRxModelTreeBaseNode::getChildren() const {
    KvRxModelTreeBaseNodeArray result;
    for (const KvRxModelTreeBaseNodePtr& c : m_children)
        result.append(c);
    return result;
}

KvRxModelTreeBaseNode* KvRxModelTreeBaseNode::childAt(int32_t index) const {
    return index >= 0 && index < numChildren() ? m_children[size_t(index)].get() : nullptr;
}

KvRxModelTreeBaseNode* KvRxModelTreeBaseNode::parentAt(int32_t index) const {
    return index >= 0 && index < numParents() ? m_parents[size_t(index)] : nullptr;
}

const KvLmModelTreePropertyRecord* KvRxModelTreeBaseNode::findProperty(const KvString& name) const {
    for (const KvLmModelTreePropertyRecord& r : m_properties)
        if (r.name == name)
            return &r;
    return nullptr;
}

bool KvRxModelTreeBaseNode::isAncestorOrSelf(const KvRxModelTreeBaseNode* ancestor,
                                             const KvRxModelTreeBaseNode* node) {
    if (!ancestor || !node)
        return false;
    std::unordered_set<const KvRxModelTreeBaseNode*> seen;
    std::vector<const KvRxModelTreeBaseNode*> todo{node};
    while (!todo.empty()) {
        const KvRxModelTreeBaseNode* n = todo.back();
        todo.pop_back();
        if (n == ancestor)
            return true;
        if (!seen.insert(n).second)
            continue;
        for (const KvRxModelTreeBaseNode* p : n->m_parents)
            todo.push_back(p);
    }
    return false;
}

KvResult KvRxModelTreeBaseNode::link(KvRxModelTreeBaseNode* parent, KvRxModelTreeBaseNode* child) {
    if (!parent || !child)
        return eNullObjectPointer;
    // A child lists each of its parents (a node has few), a parent maybe many children.
    const auto& parents = child->m_parents;
    if (std::find(parents.begin(), parents.end(), parent) != parents.end())
        return eDuplicateKey;
    if (isAncestorOrSelf(child, parent))
        return eInvalidInput;
    linkChecked(parent, child);
    return eOk;
}

void KvRxModelTreeBaseNode::linkChecked(KvRxModelTreeBaseNode* parent,
                                        KvRxModelTreeBaseNode* child) {
    assert(parent && child && "linkChecked needs two nodes");
    parent->m_children.emplace_back(child);
    child->m_parents.push_back(parent);
}

bool KvRxModelTreeBaseNode::unlink(KvRxModelTreeBaseNode* parent, KvRxModelTreeBaseNode* child) {
    if (!parent || !child)
        return false;
    auto& children = parent->m_children;
    auto it = std::find_if(children.begin(), children.end(),
                           [child](const KvRxModelTreeBaseNodePtr& c) { return c.get() == child; });
    if (it == children.end())
        return false;
    auto& parents = child->m_parents;
    parents.erase(std::remove(parents.begin(), parents.end(), parent), parents.end());
    KvRxModelTreeBaseNodePtr keep = *it; // the child may go with its last owner
    children.erase(it);
    return true;
}
