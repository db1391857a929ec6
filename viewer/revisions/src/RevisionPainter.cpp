/*
 * Gives each revision a lane and a row, then walks the result to have it drawn. setData picks one
 * of two layouts: one follows first parents in a single pass, the other groups revisions by branch
 * set and walks each group from its last row upwards through children. Both fill m_nodes, indexed
 * by row, and m_nodeIndex, which maps an id to its row; paintGraph relies on the two agreeing.
 */
#include <ViewerRevisions/RevisionPainter.h>

#include <algorithm>
#include <deque>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace {
// A null group means no restriction, so every node counts as a member.
bool contains(const KvArray<int>* group, int node) {
    if (!group)
        return true;
    for (int v : *group)
        if (v == node)
            return true;
    return false;
}

// The enclosing plus signs make this match a whole name: "+master2+" does not count.
bool keyHasMaster(const KvString& key) {
    return key.view().find(u"+master+") != std::u16string_view::npos;
}
} // namespace

int kvRevisionLaneColorIndex(int lane) {
    if (lane < 0)
        return 0;
    if (lane <= 9)
        return lane;
    // Lanes above 9 cycle through colours 1 to 9, leaving 0 to the first lane: 10 gives 1, 18
    // gives 9, 19 gives 1 again.
    return ((lane - 1) % 9) + 1;
}

// A label replaces the branch list. Branches a and b give "+a+b+", and no branches give "+"; list
// order matters, so "+b+a+" is a different group.
KvString kvRevisionBranchSetKey(const RevisionRecord& record) {
    if (!record.label.isEmpty())
        return KvString(u"+") + record.label + u"+";
    KvString key;
    for (const KvString& b : record.branches)
        key = key + u"+" + b;
    return key + u"+";
}

RevisionPainter::RevisionPainter() = default;
RevisionPainter::~RevisionPainter() = default;

// The radius is only ever lowered here, to half a row; enlarging the rows later does not bring it
// back.
void RevisionPainter::setSpacing(int laneWidth, int rowHeight) {
    m_laneWidth = laneWidth;
    m_rowHeight = rowHeight;
    if (m_rowHeight / 2 < m_cornerRadius)
        m_cornerRadius = m_rowHeight / 2;
}

// Clamps against the current row height, so call setSpacing first when both change.
void RevisionPainter::setNodeSize(int nodeSize, int radius) {
    m_nodeSize = nodeSize;
    m_cornerRadius = std::min(m_rowHeight / 2, radius);
}

void RevisionPainter::setPenWidth(int width) {
    m_penWidth = width;
}

// Nodes keep pointers to the records passed in, so these must stay alive and in place until the
// last paint or the next setData.
void RevisionPainter::setData(const KvArray<RevisionRecord>& revisions, int mode) {
    m_nodes = KvArray<RevisionNode>();
    m_nodeIndex.clear();
    if (mode == 0 || mode == 1)
        layoutByFirstParent(revisions);
    else
        layoutByBranchSets(revisions);
}

// Expects children in earlier rows than their parents. With rows M (parents A, B), B (parent A)
// and A: M opens lane 0, B is M's second parent and opens lane 1, and A takes lane 0 from M, the
// first row to have it as first parent.
void RevisionPainter::layoutByFirstParent(const KvArray<RevisionRecord>& revisions) {
    int lanes = 0;
    m_nodes.reserve(revisions.size());
    // Where each id is a parent among the rows laid out so far, in row order: the row and the
    // id's first position among that row's parents. Looking a revision up there visits exactly
    // the rows a scan of all earlier rows would stop at, in the same order.
    std::unordered_map<std::u16string_view, std::vector<std::pair<int, int>>> parentOf;
    parentOf.reserve(size_t(revisions.size()));
    for (int k = 0; k < revisions.size(); ++k) {
        const RevisionRecord& r = revisions[k];
        int lane = -1;
        if (auto it = parentOf.find(r.id.view()); it != parentOf.end()) {
            for (const auto& [row, p] : it->second) {
                if (p == 0) {
                    lane = m_nodes[row].lane;
                    break;
                }
                // Merged into that row: a lane of its own, unless a later row has it as its
                // first parent.
                lane = lanes++;
            }
        }
        if (lane < 0)
            lane = lanes++;
        RevisionNode node;
        node.revision = &r;
        node.lane = lane;
        node.row = k;
        m_nodes.append(node);
        m_nodeIndex[r.id] = k;
        for (int p = 0; p < r.parents.size(); ++p) {
            auto& rows = parentOf[r.parents[p].view()];
            // A parent listed twice in one row keeps its first position only.
            if (rows.empty() || rows.back().first != k)
                rows.emplace_back(k, p);
        }
    }
}

// Links go in before their own node, so the circle covers the line ends. Parents outside the data
// have no row and are skipped.
void RevisionPainter::paintGraph() {
    for (const RevisionNode& node : m_nodes) {
        for (const KvString& parent : node.revision->parents) {
            auto it = m_nodeIndex.find(parent);
            if (it != m_nodeIndex.end())
                drawEdge(node, m_nodes[it->second]);
        }
        drawNode(node);
    }
}

// Climbs from start through children, giving each the same lane, then recurses into the side
// children it queued. Returns how many nodes it placed; laneCounter collects the lanes used, which
// the caller adds to its next free lane.
int RevisionPainter::walkLane(int start, int lane, int* laneCounter, const KvArray<int>* within,
                              const KvArray<int>* previous) {
    std::vector<int> queue;
    auto queueOnce = [&](int n) {
        if (std::find(queue.begin(), queue.end(), n) == queue.end())
            queue.push_back(n);
    };
    int current = start;
    // When continuing another group's lane, prefer the child of that group's first row as the
    // entry point; the original start is then walked as a side branch.
    if (previous && within && !previous->isEmpty()) {
        for (int child : m_nodes[(*previous)[0]].children)
            if (contains(within, child)) {
                current = child;
                if (child != start)
                    queueOnce(start);
                break;
            }
    }
    int placed = 0;
    bool chained = false;
    while (current >= 0) {
        // A lane of 0 or more marks a node as placed, which also ends the walk if it meets an
        // earlier chain.
        if ((within && !contains(within, current)) || m_nodes[current].lane >= 0)
            break;
        int successor = -1;
        for (int child : m_nodes[current].children) {
            if (successor < 0) {
                if (contains(within, child))
                    successor = child;
            } else if (contains(within, child)) {
                queueOnce(child);
            }
        }
        m_nodes[current].lane = lane;
        ++placed;
        chained = true;
        current = successor;
    }
    // A group that continues an existing lane opens no new one, so it is not counted.
    if (!previous && chained)
        ++*laneCounter;
    for (int side : queue) {
        const int c = *laneCounter;
        placed += walkLane(side, lane - 1 + c, laneCounter, within, nullptr);
        if (previous)
            *laneCounter = c;
    }
    return placed;
}

// Rows are appended in order, so a group's element 0 is its topmost row and its last element the
// bottom one, where walks begin.
void RevisionPainter::layoutByBranchSets(const KvArray<RevisionRecord>& revisions) {
    std::vector<KvString> keys;
    std::map<KvString, KvArray<int>> groups;
    for (int k = 0; k < revisions.size(); ++k) {
        const RevisionRecord& r = revisions[k];
        const KvString key = kvRevisionBranchSetKey(r);
        if (std::find(keys.begin(), keys.end(), key) == keys.end())
            keys.push_back(key);
        groups[key].append(k);
        RevisionNode node;
        node.revision = &r;
        node.row = k;
        m_nodes.append(node);
        m_nodeIndex[r.id] = k;
    }
    // Longer keys go first, so revisions shared by many branches tend to get the leftmost lanes.
    std::sort(keys.begin(), keys.end(),
              [](const KvString& a, const KvString& b) { return a.getLength() > b.getLength(); });
    // Needs a second pass because a parent usually sits in a later row, not yet indexed during the
    // first.
    for (int i = 0; i < m_nodes.size(); ++i)
        for (const KvString& p : m_nodes[i].revision->parents) {
            auto it = m_nodeIndex.find(p);
            if (it == m_nodeIndex.end())
                continue;
            m_nodes[i].parents.append(it->second);
            m_nodes[it->second].children.append(i);
        }

    // Decides whether group b may continue the lane of group a; the three attempts are separate
    // rules. Each key has at least one row, so the end elements exist.
    auto canShareLane = [&](const KvString& a, const KvString& b, int attempt) {
        const KvArray<int>& ga = groups[a];
        const KvArray<int>& gb = groups[b];
        const int aNewest = ga[0];
        const int bOldest = gb[gb.size() - 1];
        switch (attempt) {
        case 0: {
            if (!keyHasMaster(a) || !keyHasMaster(b))
                return false;
            for (int c : m_nodes[aNewest].children)
                if (c == bOldest)
                    return true;
            return false;
        }
        case 1:
            return keyHasMaster(a) && keyHasMaster(b) &&
                   (m_nodes[gb[0]].revision->description.view().find(u"Merge") !=
                        std::u16string_view::npos ||
                    b == KvString(u"+master+"));
        default: {
            const auto av = a.view();
            const auto bv = b.view();
            // Here b must be a single name that begins a's key: "+dev+fix+" may pass its lane to
            // "+dev+", but not to "+dev+fix+x+".
            return av.substr(0, bv.size()) == bv && !keyHasMaster(a) &&
                   bv.find(u'+', 1) == bv.size() - 1;
        }
        }
    };

    int lane = 0;
    int placed = 0;
    for (size_t k = 0; k < keys.size(); ++k) {
        size_t current = k;
        int counter = 0;
        const KvArray<int>& group = groups[keys[current]];
        int laneCount = walkLane(group[group.size() - 1], lane, &counter, &group, nullptr);
        // Zero means the group's bottom row was already placed, for instance by joining an earlier
        // lane.
        if (laneCount == 0)
            continue;
        for (int attempt = 0; attempt < 3; ++attempt) {
            for (size_t j = k + 1; j < keys.size(); ++j) {
                if (!canShareLane(keys[current], keys[j], attempt))
                    continue;
                const KvArray<int>& next = groups[keys[j]];
                const int n =
                    walkLane(next[next.size() - 1], lane, &counter, &next, &groups[keys[current]]);
                if (n > 0) {
                    laneCount += n;
                    // Later candidates are compared with the group just joined, not the one that
                    // opened the lane. Only joins that place nodes get here, so the restarts come
                    // to an end.
                    current = j;
                    attempt = 0;
                    if (j == k + 1)
                        k = j;
                }
            }
        }
        lane += counter;
        placed += laneCount;
    }
    // Picks up nodes the group walks did not reach, now with no group limit, from the bottom row
    // up.
    while (placed < m_nodes.size()) {
        const int before = placed;
        for (int i = m_nodes.size() - 1; i >= 0; --i) {
            if (m_nodes[i].lane >= 0)
                continue;
            int counter = 0;
            placed += walkLane(i, lane, &counter, nullptr, nullptr);
            lane += counter;
        }
        if (placed == before)
            break;
    }
}
