// Kept statistics. Every node holds the size of its own stream record (keptOwn) and of the record
// with every written descendant (keptTree); a node contributes its keptTree to its parent's
// unless writes leave it out. A change moves the difference up the parents, so a statistic costs
// the records changed since the last one. Counts of a model or block are the sums of its
// entities' and geometries' own counts, moved the same way.
#include "LmTally.h"

#include "LmStream.h"

#include <LM_Orrery/KvLmGeometry.h>
#include <LM_Orrery/KvLmIds.h>

#include <cstdlib>

namespace LmTally {

namespace K = LmStore;
using K::Kind;
using K::Node;

namespace {

// Database statistic kinds, in the statistic's order.
constexpr Kind kDatabaseKinds[10] = {
    Kind::kModel,    Kind::kBlock,       Kind::kLinetype, Kind::kLayer,       Kind::kTextStyle,
    Kind::kMaterial, Kind::kRasterImage, Kind::kDevice,   Kind::kVisualStyle, Kind::kBackground};

int databaseKindIndex(Kind kind) {
    for (int i = 0; i < 10; ++i)
        if (kDatabaseKinds[i] == kind)
            return i;
    return -1;
}

bool isContainer(const Node& n) {
    return n.kind == Kind::kModel || n.kind == Kind::kBlock;
}

/// The geometry statistic kind of an entity (0 entities, 1 lights, 2 inserts) or geometry; -1
/// for none.
int32_t statisticKind(const Node& n) {
    using namespace KvLmGeometryType;
    static const int32_t map[kCount] = {-1, 3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 15,
                                        16, 17, 18, 19, 20, 21, 23, 24, -1, 25, 22, 20};
    if (n.kind == Kind::kEntity)
        return n.subKind == KvLmEntityId::kLight ? 1 : n.subKind == KvLmEntityId::kInsert ? 2 : 0;
    if (n.kind == Kind::kGeometry)
        return n.subKind >= 0 && n.subKind < kCount ? map[n.subKind] : -1;
    return -1;
}

/// A geometry's own points (of a point cloud) and faces (of a face list or a mesh grid).
void ownPointsAndFaces(const Node& g, uint64_t& points, uint64_t& faces) {
    using namespace KvLmGeometryType;
    points = faces = 0;
    if (g.kind != Kind::kGeometry)
        return;
    if (auto f = g.get<K::Float3>(K::kPoints))
        if (g.subKind == kPointCloud || g.subKind == kRcsPointCloud)
            points = f->count();
    if (auto list = g.get<std::vector<int32_t>>(K::kFaces)) {
        if (K::onlyTriangles(*list))
            faces = list->size() / 4;
        else
            for (size_t i = 0; i < list->size(); i += size_t(std::abs((*list)[i])) + 1)
                ++faces;
    }
    if (g.subKind == kMesh) {
        const int64_t r = g.getInt(K::kRows), c = g.getInt(K::kColumns);
        if (r > 1 && c > 1)
            faces += uint64_t((r - 1) * (c - 1));
    }
}

/// The model or block whose statistic counts the node: an entity of it, or a geometry below
/// such an entity through geometries only; null for any other node.
Node* containerOf(Node* n) {
    Node* p = n;
    while (p && p->kind == Kind::kGeometry)
        p = p->parent;
    if (!p || p->kind != Kind::kEntity)
        return nullptr;
    Node* c = p->parent;
    return c && isContainer(*c) ? c : nullptr;
}

/// Adds (or takes away) the kept counts of a counted node and of the nodes below it that its
/// container counts.
void addCounts(const Node& n, K::Tally& t, bool add) {
    const uint64_t sign = add ? 1 : uint64_t(-1);
    const int32_t kind = statisticKind(n);
    if (kind >= 0)
        t.counts[size_t(kind)] += sign;
    t.counts[26] += sign * n.keptPoints;
    t.counts[27] += sign * n.keptFaces;
    for (const K::NodePtr& c : n.children)
        if (c->kind == Kind::kGeometry)
            addCounts(*c, t, add);
}

uint64_t contribution(const Node& n) {
    return n.keptSkipped ? 0 : n.keptTree;
}

/// Moves a change of a child's contribution up the parents, up to one that writes leave out.
void propagate(Node* p, uint64_t delta) {
    for (; p && delta; p = p->parent) {
        p->keptTree += delta;
        if (p->keptSkipped)
            break;
    }
}

/// Fills the kept figures of a subtree from what it holds.
void initSubtree(Node& n, const Node& db) {
    n.keptOwn = LmStream::recordSize(n, db);
    n.keptSkipped = LmStream::skippedInStreams(n);
    n.keptChanged = false;
    ownPointsAndFaces(n, n.keptPoints, n.keptFaces);
    n.keptTree = n.keptOwn;
    for (const K::NodePtr& c : n.children) {
        initSubtree(*c, db);
        n.keptTree += contribution(*c);
    }
    if (isContainer(n)) {
        n.tally = std::make_unique<K::Tally>();
        for (const K::NodePtr& c : n.children)
            if (c->kind == Kind::kEntity)
                addCounts(*c, *n.tally, true);
    }
}

void initDatabase(Node& db) {
    if (!db.tally)
        db.tally = std::make_unique<K::Tally>();
    K::Tally& t = *db.tally;
    initSubtree(db, db);
    t.counts = {};
    for (const K::NodePtr& c : db.children)
        if (const int i = databaseKindIndex(c->kind); i >= 0)
            ++t.counts[size_t(i)];
    t.changed.clear();
    t.recount = false;
}

/// The database of a node when its figures are kept.
Node* keptDatabase(Node* n) {
    Node* db = n ? n->database() : nullptr;
    return db && db->tally ? db : nullptr;
}

/// Brings one changed record's figures up to date.
void refresh(Node& n, Node& db) {
    const uint64_t before = contribution(n);
    const uint64_t own = LmStream::recordSize(n, db);
    const bool skipped = LmStream::skippedInStreams(n);
    // User data is written only with its written application: a change of that reaches every
    // record, so it is counted afresh.
    if (n.kind == Kind::kRegApp && skipped != n.keptSkipped)
        db.tally->recount = true;
    n.keptTree += own - n.keptOwn;
    n.keptOwn = own;
    n.keptSkipped = skipped;
    propagate(n.parent, contribution(n) - before);
    uint64_t points = 0, faces = 0;
    ownPointsAndFaces(n, points, faces);
    if (Node* c = containerOf(&n); c && c->tally) {
        c->tally->counts[26] += points - n.keptPoints;
        c->tally->counts[27] += faces - n.keptFaces;
    }
    n.keptPoints = points;
    n.keptFaces = faces;
}

void bringUpToDate(Node& db) {
    K::Tally& t = *db.tally;
    std::vector<uint64_t> changedSerials;
    changedSerials.swap(t.changed);
    if (!t.recount)
        for (uint64_t s : changedSerials) {
            Node* n = K::Registry::instance().find(s);
            if (!n || !n->keptChanged || n->database() != &db)
                continue;
            n->keptChanged = false;
            refresh(*n, db);
        }
    if (t.recount)
        initDatabase(db);
}

} // namespace

void attach(Node* db) {
    if (db && db->kind == Kind::kDatabase)
        initDatabase(*db);
}

void changed(Node* n) {
    if (!n || n->keptChanged)
        return;
    Node* db = keptDatabase(n);
    if (!db)
        return;
    n->keptChanged = true;
    db->tally->changed.push_back(n->serial);
}

void adopted(Node* n) {
    Node* db = keptDatabase(n);
    if (!db)
        return;
    initSubtree(*n, *db);
    propagate(n->parent, contribution(*n));
    if (Node* c = containerOf(n); c && c->tally)
        addCounts(*n, *c->tally, true);
    if (n->parent == db)
        if (const int i = databaseKindIndex(n->kind); i >= 0)
            ++db->tally->counts[size_t(i)];
    if (n->kind == Kind::kRegApp)
        db->tally->recount = true;
}

void removing(Node* n) {
    Node* db = keptDatabase(n);
    if (!db || n == db)
        return;
    propagate(n->parent, uint64_t(0) - contribution(*n));
    if (Node* c = containerOf(n); c && c->tally)
        addCounts(*n, *c->tally, false);
    if (n->parent == db)
        if (const int i = databaseKindIndex(n->kind); i >= 0)
            --db->tally->counts[size_t(i)];
    if (n->kind == Kind::kRegApp)
        db->tally->recount = true;
}

KvLmDatabaseStatistic databaseStatistic(Node* db) {
    if (!db || !db->tally)
        return walkDatabaseStatistic(db);
    bringUpToDate(*db);
    KvLmDatabaseStatistic st;
    for (int i = 0; i < 10; ++i)
        st.m_counts[i] = db->tally->counts[size_t(i)];
    st.m_objectsSize = db->keptTree + LmStream::kFramingSize;
    st.m_initialSize = st.m_objectsSize;
    return st;
}

KvLmGeometryStatistic geometryStatistic(Node* container) {
    Node* db = keptDatabase(container);
    if (!db || !container->tally)
        return walkGeometryStatistic(container);
    bringUpToDate(*db);
    KvLmGeometryStatistic st;
    for (int i = 0; i < KvLmGeometryStatistic::kTypeCount; ++i)
        st.m_counts[i] = container->tally->counts[size_t(i)];
    st.m_objectsSize = container->keptTree;
    return st;
}

KvLmDatabaseStatistic walkDatabaseStatistic(const Node* db) {
    KvLmDatabaseStatistic st;
    if (!db)
        return st;
    for (const K::NodePtr& c : db->children)
        if (const int i = databaseKindIndex(c->kind); i >= 0)
            ++st.m_counts[i];
    st.m_objectsSize = LmStream::estimateSize(*db);
    st.m_initialSize = st.m_objectsSize;
    return st;
}

namespace {
void walkCounts(const Node& g, KvLmGeometryStatistic& st) {
    const int32_t kind = statisticKind(g);
    if (kind >= 0)
        ++st.m_counts[kind];
    uint64_t points = 0, faces = 0;
    ownPointsAndFaces(g, points, faces);
    st.m_counts[26] += points;
    st.m_counts[27] += faces;
    for (const K::NodePtr& c : g.children)
        if (c->kind == Kind::kGeometry)
            walkCounts(*c, st);
}
} // namespace

KvLmGeometryStatistic walkGeometryStatistic(const Node* container) {
    KvLmGeometryStatistic st;
    if (!container || !isContainer(*container))
        return st;
    for (const K::NodePtr& e : container->children)
        if (e->kind == Kind::kEntity)
            walkCounts(*e, st);
    st.m_objectsSize = LmStream::walkedTreeSize(*container);
    return st;
}

} // namespace LmTally
