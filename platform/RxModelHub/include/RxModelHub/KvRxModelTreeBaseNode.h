// KvRxModelTreeBaseNode: a node of a hierarchy tree (a DAG: a node may have several parents).
#pragma once

#include <RxModelHub/RxModelHubExport.h>

#include <RxModelHub/KvRxPropertyVariant.h>

#include <BK_Root/KvArray.h>
#include <BK_Root/KvResult.h>
#include <BK_Root/KvRxObject.h>
#include <BK_Root/KvSmartPtr.h>
#include <BK_Root/KvString.h>

#include <cstdint>
#include <vector>

class KvRxModelTreeBaseNode;
using KvRxModelTreeBaseNodePtr = KvSmartPtr<KvRxModelTreeBaseNode>;
using KvRxModelTreeBaseNodeArray = KvArray<KvRxModelTreeBaseNodePtr>;

/// A named node with parents and children in insertion order and property records. Parents own
/// their children (one reference each); a child refers to its parents without owning them and a
/// parent that goes away unlinks itself from its children, so no reference cycle can leak.
/// Links that would close a cycle are refused, so every walk down or up the graph ends.
class RXMODELHUB_EXPORT KvRxModelTreeBaseNode : public KvRxObject {
    KV_RX_DECLARE_MEMBERS(KvRxModelTreeBaseNode)
public:
    ~KvRxModelTreeBaseNode() override;

    /// A plain node of this class (tests and foreign trees).
    static KvRxModelTreeBaseNodePtr createObject();

    const KvString& getName() const { return m_name; }
    void setName(const KvString& name) { m_name = name; }

    /// New references to the parents / children, in insertion order.
    KvRxModelTreeBaseNodeArray getParents() const;
    KvRxModelTreeBaseNodeArray getChildren() const;
    int32_t numParents() const { return int32_t(m_parents.size()); }
    int32_t numChildren() const { return int32_t(m_children.size()); }
    /// The child / parent at an index; null outside the range.
    KvRxModelTreeBaseNode* childAt(int32_t index) const;
    KvRxModelTreeBaseNode* parentAt(int32_t index) const;

    const std::vector<KvLmModelTreePropertyRecord>& getProperties() const { return m_properties; }
    void setProperties(std::vector<KvLmModelTreePropertyRecord> records) {
        m_properties = std::move(records);
    }
    void addProperty(const KvLmModelTreePropertyRecord& record) { m_properties.push_back(record); }
    /// The first record with exactly this name, or null.
    const KvLmModelTreePropertyRecord* findProperty(const KvString& name) const;

    /// Links `child` below `parent` (appended to both lists). eOk on success; eNullObjectPointer
    /// for a null node; eDuplicateKey when the link exists; eInvalidInput when the link would
    /// close a cycle (the child is the parent or one of its ancestors). Nothing changes on
    /// failure.
    static KvResult link(KvRxModelTreeBaseNode* parent, KvRxModelTreeBaseNode* child);
    /// Links `child` below `parent` without the checks of link(), in constant time: for a
    /// caller that has checked the whole graph once (no null node, no link twice, no cycle,
    /// which would never be freed). Building a deep tree with link() walks each parent's
    /// ancestors, quadratic in the depth.
    static void linkChecked(KvRxModelTreeBaseNode* parent, KvRxModelTreeBaseNode* child);
    /// Removes the link; false when there is none.
    static bool unlink(KvRxModelTreeBaseNode* parent, KvRxModelTreeBaseNode* child);
    /// Whether `ancestor` is reached from `node` by going up through parents (node itself
    /// included).
    static bool isAncestorOrSelf(const KvRxModelTreeBaseNode* ancestor,
                                 const KvRxModelTreeBaseNode* node);

protected:
    KvRxModelTreeBaseNode() = default;

    /// Moves every node reference this node owns into `out`, for a release that does not
    /// recurse (the base class: its children, their back links to it removed). A class that
    /// owns more nodes adds them and calls the base.
    virtual void takeOwnedNodes(std::vector<KvRxModelTreeBaseNodePtr>& out);
    /// Releases the nodes, taking from each whose last reference it holds what that one owns
    /// first: a tree of any depth is freed with a flat loop instead of a destructor per level.
    static void releaseOwnedNodes(std::vector<KvRxModelTreeBaseNodePtr> nodes);

private:
    KvString m_name;
    std::vector<KvRxModelTreeBaseNode*> m_parents;
    std::vector<KvRxModelTreeBaseNodePtr> m_children;
    std::vector<KvLmModelTreePropertyRecord> m_properties;
};
