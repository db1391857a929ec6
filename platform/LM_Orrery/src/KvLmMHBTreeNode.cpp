// KvLmMHBTreeNode: entities per view, selection sets and visibility of hierarchy nodes.
#include <LM_Orrery/KvLmMHBTreeNode.h>

#include <LM_Orrery/KvLmDatabase.h>
#include <LM_Orrery/KvLmGs.h>
#include <LM_Orrery/KvLmModel.h>

#include <BK_Root/KvRxClass.h>
#include <BK_Root/KvRxObjectImpl.h>

#include <map>
#include <unordered_set>

// Ties the nodes of a model hierarchy to the scene's entities and acts on them view by view. A
// selection starts at one node, walks down its children and collects the entities that the view
// shows, carrying along the block reference through which entities inside blocks are reached.
// Isolating and hiding build on that set: its entities are grouped by owner model, and each model
// is then told to apply the change. The builder functions at the end create nodes, link them to
// parents and store a finished tree in a database.
KV_RX_DEFINE_MEMBERS(KvLmMHBTreeNode, KvRxModelTreeBaseNode, u"KvLmMHBTreeNode")

KvLmMHBTreeNode::~KvLmMHBTreeNode() {
    // A long chain of linked nodes would otherwise be freed one destructor inside the other.
    std::vector<KvRxModelTreeBaseNodePtr> owned;
    // Named with its class because virtual calls in a destructor don't reach derived classes
    // anyway; this makes plain which version runs.
    KvLmMHBTreeNode::takeOwnedNodes(owned);
    releaseOwnedNodes(std::move(owned));
}

// Extends the base version with the two pointers that this class adds. A new owning pointer to a
// node must be listed here too, or long chains through it are freed recursively again.
void KvLmMHBTreeNode::takeOwnedNodes(std::vector<KvRxModelTreeBaseNodePtr>& out) {
    KvRxModelTreeBaseNode::takeOwnedNodes(out);
    for (KvLmMHBTreeNodePtr* p : {&m_linked, &m_reference})
        if (*p) {
            // Stored in `out` before the field is cleared, so that the node is still held when the
            // field lets go of it.
            out.push_back(KvRxModelTreeBaseNodePtr(p->get()));
            *p = nullptr;
        }
}

KvLmMHBTreeNodePtr KvLmMHBTreeNode::createObject() {
    return KvRxObjectImpl<KvLmMHBTreeNode>::newObject();
}

KvLmMHBTreeNodePtr KvLmMHBTreeNode::fromBase(const KvRxModelTreeBaseNode* node) {
    return KvLmMHBTreeNode::cast(node);
}

// One entity per view, set explicitly; a null entity removes the entry, and getEntityForView
// searches again.
void KvLmMHBTreeNode::setEntityForView(const KvLmGsViewId& view, const KvLmEntityId& entity) {
    if (entity.isNull())
        m_viewEntities.erase(view);
    else
        m_viewEntities[view] = entity;
}

// An entity set for the view wins. Otherwise it is the first of the node's entities whose owner
// model is in the view; entities inside blocks have no owner model and are passed over.
KvLmEntityId KvLmMHBTreeNode::getEntityForView(const KvLmGsViewId& view) const {
    if (view.isNull())
        return KvLmEntityId();
    auto it = m_viewEntities.find(view);
    if (it != m_viewEntities.end())
        return it->second;
    KvLmGsViewPtr v = view.openObject(0);
    if (!v)
        return KvLmEntityId();
    for (const KvLmEntityId& e : m_entities) {
        const KvLmModelId model = e.getOwnerModel();
        if (!model.isNull() && v->hasModel(model))
            return e;
    }
    return KvLmEntityId();
}

namespace {
// Bounds the recursion of the walk; nodes deeper than this are left out.
constexpr int kMaxDepth = 4096;

// State of one selection walk. `view` must be the opened form of `viewId`, and must not be null
// once shows() is called.
struct SelectionWalk {
    KvLmGsViewId viewId;
    KvLmGsViewPtr view;
    KvLmSelectionSetPtr set;
    // A node can have several parents; this makes it count once and also ends the walk on a cycle.
    std::unordered_set<const KvRxModelTreeBaseNode*> visited;

    bool shows(const KvLmEntityId& e) const {
        const KvLmModelId model = e.getOwnerModel();
        return !model.isNull() && view->hasModel(model);
    }
    // The block reference a node stands for in the view, or null.
    KvLmEntityId insertOf(const KvLmMHBTreeNode* node) const {
        const KvLmEntityId e = node->getEntityForView(viewId);
        return e.getType() == KvLmEntityId::kInsert ? e : KvLmEntityId();
    }
    // `reference` is passed by value, so a block reference found in one branch doesn't affect its
    // siblings.
    void walk(const KvRxModelTreeBaseNode* base, KvLmEntityId reference, int depth) {
        if (!base || depth > kMaxDepth || !visited.insert(base).second)
            return;
        // A node of another class gives null here: it adds no entities, but its children are still
        // walked.
        KvLmMHBTreeNodePtr node = KvLmMHBTreeNode::fromBase(base);
        if (node) {
            for (const KvLmEntityId& e : node->getEntities()) {
                if (e.isNull() || e.getType() == KvLmEntityId::kUndefined)
                    continue; // erased behind the tree
                // An entity in a block is selected through its reference: for line L under
                // reference R, the item's entity is R and its path is {R, L}. Without a reference
                // such an entity is dropped, because shows() needs an owner model.
                if (!reference.isNull() && !e.getOwnerBlock().isNull() && e != reference)
                    set->append(reference, KvLmSubItemPath({reference, e}, {}));
                else if (shows(e))
                    set->append(e);
            }
            // Done after the node's own entities, so the node's insert becomes the reference for
            // its children only.
            const KvLmEntityId own = insertOf(node.get());
            if (!own.isNull() && shows(own))
                reference = own;
        }
        for (int32_t i = 0; i < base->numChildren(); ++i)
            walk(base->childAt(i), reference, depth + 1);
    }
};
} // namespace

// Never returns null: a view that is null or doesn't open gives an empty set.
KvLmSelectionSetPtr KvLmMHBTreeNode::getSelectionSet(const KvLmGsViewId& view,
                                                     const KvLmMHBTreeNodeArray& path) const {
    KvLmSelectionOptions options;
    options.setMode(KvLmSelectionOptions::kPoint);
    options.setLevel(KvLmSelectionOptions::kGeometry);
    SelectionWalk w;
    w.set = KvLmSelectionSet::createObject(options);
    w.viewId = view;
    w.view = view.isNull() ? KvLmGsViewPtr() : view.openObject(0);
    if (!w.view)
        return w.set;
    KvLmEntityId reference;
    // Finds the reference that already applies above this node. The first ancestor in `path` that
    // stands for an insert wins, so the order of the path matters.
    for (const KvLmMHBTreeNodePtr& ancestor : path) {
        if (!ancestor)
            continue;
        reference = w.insertOf(ancestor.get());
        if (!reference.isNull())
            break;
    }
    w.walk(this, reference, 0);
    return w.set;
}

namespace {
// Groups the set's entities by their owner model (the reference for a path through one).
std::map<KvLmModelId, std::vector<KvLmEntityId>> byModel(const KvLmSelectionSetPtr& set) {
    // An entity can occur more than once: two lines selected through reference R give R twice in
    // its model's list.
    std::map<KvLmModelId, std::vector<KvLmEntityId>> result;
    for (const KvLmSelectionItem& item : set->items()) {
        const KvLmModelId model = item.m_entity.getOwnerModel();
        if (!model.isNull())
            result[model].push_back(item.m_entity);
    }
    return result;
}

// Applies `apply` to each model of the set with the set's entities that the model owns: 0, or
// kNullInterface at the first model that does not open.
int32_t eachModel(const KvLmSelectionSetPtr& set,
                  void (KvLmModel::*apply)(const std::vector<KvLmEntityId>&, bool),
                  bool perSession) {
    // Stops at the first model that doesn't open; models handled before it keep the change.
    for (const auto& [model, entities] : byModel(set)) {
        KvLmModelPtr m = model.openObject(0);
        if (!m)
            return KvLmResult::kNullInterface;
        (m.get()->*apply)(entities, perSession);
    }
    return 0;
}
} // namespace

// An empty set, as from a null view, leaves the models alone and returns 0.
int32_t KvLmMHBTreeNode::isolate(const KvLmGsViewId& view, bool perSession) const {
    return eachModel(getSelectionSet(view), &KvLmModel::isolate, perSession);
}

// The set holds the block reference for entities inside blocks, so hiding a node within a block
// hands the whole reference to the model.
int32_t KvLmMHBTreeNode::hide(const KvLmGsViewId& view, bool perSession) const {
    return eachModel(getSelectionSet(view), &KvLmModel::hide, perSession);
}

KvLmMHBTreeStorageId KvLmMHBTreeBuilder::createStorage(const KvLmDatabaseId& db,
                                                       const KvString& name) {
    KvLmDatabasePtr d = db.isNull() ? KvLmDatabasePtr() : db.openObject(1);
    return d ? d->createMHBTreeStorage(name) : KvLmMHBTreeStorageId();
}

// Always returns the node, even if linking fails. Each parent is tried and `result` keeps the
// first error: if A links and B doesn't, the node hangs under A and `result` holds B's code.
KvLmMHBTreeNodePtr
KvLmMHBTreeBuilder::createNode(int32_t kindCode, const KvString& name,
                               const std::vector<KvRxModelTreeBaseNode*>& parents,
                               int32_t* result) {
    KvLmMHBTreeNodePtr node = KvLmMHBTreeNode::createObject();
    node->setKindCode(kindCode);
    node->setName(name);
    int32_t r = eOk;
    for (KvRxModelTreeBaseNode* p : parents) {
        const KvResult linked = KvRxModelTreeBaseNode::link(p, node.get());
        if (linked != eOk && r == eOk)
            r = linked;
    }
    if (result)
        *result = r;
    return node;
}

KvResult KvLmMHBTreeBuilder::addParent(KvRxModelTreeBaseNode* node, KvRxModelTreeBaseNode* parent) {
    // link() takes the parent first, the reverse of this function's argument order.
    return KvRxModelTreeBaseNode::link(parent, node);
}

// False also when the storage id is null or doesn't open.
bool KvLmMHBTreeBuilder::setTree(const KvLmMHBTreeStorageId& storage,
                                 const KvRxModelTreeBaseNodePtr& root) {
    KvLmMHBTreeStoragePtr s = storage.isNull() ? KvLmMHBTreeStoragePtr() : storage.openObject(1);
    return s && s->setTree(root);
}

// Uses `name` for both the internal and the shown name; set localName afterwards if they should
// differ.
KvLmModelTreePropertyRecord KvLmMHBTreeBuilder::record(const KvString& name,
                                                       const KvRxPropertyVariant& value,
                                                       const KvString& category, float weight) {
    KvLmModelTreePropertyRecord r;
    r.name = name;
    r.localName = name;
    r.uiPlacement = category;
    r.weight = weight;
    r.value = value;
    return r;
}
