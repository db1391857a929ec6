// Hierarchy nodes: links in insertion order, several parents, cycle refusal and lifetimes.
#include <RxModelHub/KvRxModelTreeBaseNode.h>

#include <gtest/gtest.h>

namespace {

// The returned pointer is the only owner at first, so a test must keep it for as long as it uses
// the raw pointers taken from it.
KvRxModelTreeBaseNodePtr node(const char16_t* name) {
    KvRxModelTreeBaseNodePtr n = KvRxModelTreeBaseNode::createObject();
    n->setName(name);
    return n;
}

TEST(KvRxModelTreeBaseNode, ChildrenAndParentsKeepInsertionOrder) {
    auto a = node(u"a"), b = node(u"b"), c = node(u"c"), d = node(u"d");
    // c is linked before b so that insertion order differs from name order; a container sorted by
    // name would fail the checks below.
    ASSERT_EQ(KvRxModelTreeBaseNode::link(a.get(), c.get()), eOk);
    ASSERT_EQ(KvRxModelTreeBaseNode::link(a.get(), b.get()), eOk);
    ASSERT_EQ(KvRxModelTreeBaseNode::link(d.get(), b.get()), eOk); // b has two parents
    ASSERT_EQ(a->numChildren(), 2);
    EXPECT_EQ(a->childAt(0)->getName(), KvString(u"c"));
    EXPECT_EQ(a->childAt(1)->getName(), KvString(u"b"));
    EXPECT_EQ(a->childAt(2), nullptr);
    KvRxModelTreeBaseNodeArray parents = b->getParents();
    ASSERT_EQ(parents.size(), 2);
    EXPECT_EQ(parents[0].get(), a.get());
    EXPECT_EQ(parents[1].get(), d.get());
    // Linking the same pair again is an error of its own, distinct from the cycle error, and a
    // null parent is reported by code too.
    EXPECT_EQ(KvRxModelTreeBaseNode::link(a.get(), b.get()), eDuplicateKey);
    EXPECT_EQ(KvRxModelTreeBaseNode::link(nullptr, b.get()), eNullObjectPointer);
}

TEST(KvRxModelTreeBaseNode, LinksThatCloseACycleAreRefused) {
    auto a = node(u"a"), b = node(u"b"), c = node(u"c");
    ASSERT_EQ(KvRxModelTreeBaseNode::link(a.get(), b.get()), eOk);
    ASSERT_EQ(KvRxModelTreeBaseNode::link(b.get(), c.get()), eOk);
    struct Case {
        const char* name;
        KvRxModelTreeBaseNode* parent;
        KvRxModelTreeBaseNode* child;
    } cases[] = {
        {"self", a.get(), a.get()},
        {"grandchild above its grandparent", c.get(), a.get()},
        {"child above its parent", b.get(), a.get()},
        {"leaf above its parent", c.get(), b.get()},
    };
    // The chain is a, b, c from top to bottom. Linking c above a would close the loop a, b, c, a,
    // so the check has to look beyond direct parents.
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        EXPECT_EQ(KvRxModelTreeBaseNode::link(k.parent, k.child), eInvalidInput);
    }
    // Nothing changed, and a diamond (not a cycle) is accepted.
    EXPECT_EQ(a->numParents(), 0);
    // Two of the refused links had c as the parent, so a child count of zero shows that neither
    // was left half made.
    EXPECT_EQ(c->numChildren(), 0);
    // c is now reached both directly and through b, yet no path leads back to a.
    EXPECT_EQ(KvRxModelTreeBaseNode::link(a.get(), c.get()), eOk);
    EXPECT_EQ(c->numParents(), 2);
}

TEST(KvRxModelTreeBaseNode, ParentsOwnChildrenAndUnlinkWhenTheyGo) {
    auto child = node(u"child");
    {
        auto p1 = node(u"p1"), p2 = node(u"p2");
        KvRxModelTreeBaseNode::link(p1.get(), child.get());
        KvRxModelTreeBaseNode::link(p2.get(), child.get());
        // The three references are the local pointer and one from each parent.
        EXPECT_EQ(child->numRefs(), 3);
        // This drops the last reference to p1: being a child's parent does not keep a node alive.
        // Its destruction must also remove it from the child's parent list, or parentAt would
        // return a dangling pointer.
        p1 = nullptr;
        ASSERT_EQ(child->numParents(), 1);
        EXPECT_EQ(child->parentAt(0)->getName(), KvString(u"p2"));
        EXPECT_TRUE(KvRxModelTreeBaseNode::unlink(p2.get(), child.get()));
        // The link is already gone, so a repeated unlink returns false and must not release the
        // child a second time.
        EXPECT_FALSE(KvRxModelTreeBaseNode::unlink(p2.get(), child.get()));
    }
    EXPECT_EQ(child->numParents(), 0);
    // Only the local pointer is left, so both parents gave back exactly the reference they took.
    EXPECT_EQ(child->numRefs(), 1);
}

TEST(KvRxModelTreeBaseNode, FindPropertyByExactName) {
    auto n = node(u"n");
    KvLmModelTreePropertyRecord r;
    r.name = u"ClassName";
    r.value = KvRxPropertyVariant(KvString(u"Wall"));
    n->addProperty(r);
    // A fatal check, because the next line dereferences the result.
    ASSERT_NE(n->findProperty(u"ClassName"), nullptr);
    EXPECT_EQ(n->findProperty(u"ClassName")->value.getString(), KvString(u"Wall"));
    // The lookup is case-sensitive, and a miss gives null.
    EXPECT_EQ(n->findProperty(u"classname"), nullptr);
}

} // namespace
