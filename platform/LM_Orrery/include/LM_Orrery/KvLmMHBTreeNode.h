// KvLmMHBTreeNode: a hierarchy-tree node of the scene toolkit, with the scene entities it stands
// for; KvLmMHBTreeBuilder makes trees in tree storages.
#pragma once

#include <LM_Orrery/LM_OrreryExport.h>

#include <LM_Orrery/KvLmIds.h>
#include <LM_Orrery/KvLmSelectionSet.h>

#include <RxModelHub/KvRxModelTreeBaseNode.h>

#include <cstdint>
#include <map>
#include <vector>

class KvLmMHBTreeNode;
using KvLmMHBTreeNodePtr = KvSmartPtr<KvLmMHBTreeNode>;
using KvLmMHBTreeNodeArray = KvArray<KvLmMHBTreeNodePtr>;

/// A node of a scene hierarchy tree. Kind code 0 is the one top node of a tree, 1 to 4 are
/// ordinary nodes (4 an entity node). Flags: excluded (the node gets no item), flatten (its
/// children are shown in its place), group always / group when several (its children are
/// grouped by their "ClassName").
class LM_ORRERY_EXPORT KvLmMHBTreeNode : public KvRxModelTreeBaseNode {
    KV_RX_DECLARE_MEMBERS(KvLmMHBTreeNode)
public:
    enum Flag : uint32_t {
        kExcluded = 1,
        kFlatten = 2,
        kGroupAlways = 4,
        kGroupWhenSeveral = 8,
    };

    static KvLmMHBTreeNodePtr createObject();

    int32_t getKindCode() const { return m_kindCode; }
    void setKindCode(int32_t code) { m_kindCode = code; }
    uint32_t getFlags() const { return m_flags; }
    void setFlags(uint32_t flags) { m_flags = flags; }
    bool isExcluded() const { return (m_flags & kExcluded) != 0; }
    bool isFlatten() const { return (m_flags & kFlatten) != 0; }
    bool isGroupAlways() const { return (m_flags & kGroupAlways) != 0; }
    bool isGroupWhenSeveral() const { return (m_flags & kGroupWhenSeveral) != 0; }
    /// Whether the children are grouped by class: always, or when there is more than one.
    bool groupsChildren() const {
        return isGroupAlways() || (isGroupWhenSeveral() && numChildren() > 1);
    }

    const std::vector<KvLmEntityId>& getEntities() const { return m_entities; }
    void setEntities(std::vector<KvLmEntityId> entities) { m_entities = std::move(entities); }
    void addEntity(const KvLmEntityId& entity) { m_entities.push_back(entity); }
    /// Sets the entity that stands for the node in one view (a null entity removes it).
    void setEntityForView(const KvLmGsViewId& view, const KvLmEntityId& entity);
    const std::map<KvLmGsViewId, KvLmEntityId>& getViewEntities() const { return m_viewEntities; }
    /// The entity set for that view when one was set; otherwise the first entity of the list
    /// whose owner model the view shows (an entity of a block: the first one when the view
    /// shows any model); otherwise null.
    KvLmEntityId getEntityForView(const KvLmGsViewId& view) const;

    const KvLmModelId& getModelId() const { return m_modelId; }
    void setModelId(const KvLmModelId& model) { m_modelId = model; }
    const KvLmGsViewId& getViewId() const { return m_viewId; }
    void setViewId(const KvLmGsViewId& view) { m_viewId = view; }
    /// The linked node and the reference node (each held by one reference; a node linked to
    /// its own ancestor keeps that pair alive).
    const KvLmMHBTreeNodePtr& getLinkedNode() const { return m_linked; }
    void setLinkedNode(const KvLmMHBTreeNodePtr& node) { m_linked = node; }
    const KvLmMHBTreeNodePtr& getReferenceNode() const { return m_reference; }
    void setReferenceNode(const KvLmMHBTreeNodePtr& node) { m_reference = node; }
    /// The source-file handle, 0 for none.
    uint64_t getNativeHandle() const { return m_nativeHandle; }
    void setNativeHandle(uint64_t handle) { m_nativeHandle = handle; }

    /// The entities the node stands for in a view: every entity of the node and of its
    /// descendants that the view shows, each once, with an empty sub-item path; an entity
    /// reached below a node (or a node of `path`, the node's ancestors nearest first) whose
    /// entity in the view is a block reference is added as that reference with the entity in
    /// its sub-item path. Never null; empty for a null view.
    KvLmSelectionSetPtr getSelectionSet(const KvLmGsViewId& view,
                                        const KvLmMHBTreeNodeArray& path = {}) const;
    /// Isolates / hides the entities of getSelectionSet(view) in their models. 0 or the
    /// toolkit's result code.
    int32_t isolate(const KvLmGsViewId& view, bool perSession) const;
    int32_t hide(const KvLmGsViewId& view, bool perSession) const;

    /// The node as a KvLmMHBTreeNode, or null for another class.
    static KvLmMHBTreeNodePtr fromBase(const KvRxModelTreeBaseNode* node);

    ~KvLmMHBTreeNode() override;

protected:
    KvLmMHBTreeNode() = default;
    /// The children, the linked and the reference node.
    void takeOwnedNodes(std::vector<KvRxModelTreeBaseNodePtr>& out) override;

private:
    int32_t m_kindCode = 1;
    uint32_t m_flags = 0;
    std::vector<KvLmEntityId> m_entities;
    std::map<KvLmGsViewId, KvLmEntityId> m_viewEntities;
    KvLmModelId m_modelId;
    KvLmGsViewId m_viewId;
    KvLmMHBTreeNodePtr m_linked;
    KvLmMHBTreeNodePtr m_reference;
    uint64_t m_nativeHandle = 0;
};

/// Makes hierarchy trees for importers and tests.
class LM_ORRERY_EXPORT KvLmMHBTreeBuilder {
public:
    /// A new tree storage in the database, named `name`; null for a database that is gone.
    static KvLmMHBTreeStorageId createStorage(const KvLmDatabaseId& db, const KvString& name);
    /// A new node (kind code, name) below the parents (none: a free node). A parent link that
    /// would close a cycle is refused: the node is returned without that link and *result gets
    /// the refusal (eInvalidInput); *result is eOk otherwise.
    static KvLmMHBTreeNodePtr createNode(int32_t kindCode, const KvString& name,
                                         const std::vector<KvRxModelTreeBaseNode*>& parents = {},
                                         int32_t* result = nullptr);
    /// Links a node below one more parent; KvRxModelTreeBaseNode::link's result.
    static KvResult addParent(KvRxModelTreeBaseNode* node, KvRxModelTreeBaseNode* parent);
    /// Gives a storage its tree (root null: none); a storage that is gone: false.
    static bool setTree(const KvLmMHBTreeStorageId& storage, const KvRxModelTreeBaseNodePtr& root);
    /// The record with a category (empty: no category, so it makes no row).
    static KvLmModelTreePropertyRecord record(const KvString& name,
                                              const KvRxPropertyVariant& value,
                                              const KvString& category = KvString(),
                                              float weight = 0.0f);
};
