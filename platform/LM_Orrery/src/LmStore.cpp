// The scene store: nodes, properties and the registry of live objects.
#include "LmStore.h"

#include "LmImportThreads.h"

#include "LmStreamCheck.h"
#include "LmTally.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <mutex>
#include <shared_mutex>
#include <unordered_map>

namespace LmStore {

// The base must be in place before the loop, because set() stores each point as its float offset
// from it; the first point is therefore stored as 0, 0, 0. With x values 10000000.25 and
// 10000001.5 the second offset is 1.25, which a float holds exactly, while a float that size on
// its own only holds whole numbers. An empty list resets the base to zero.
void Float3::assign(const KvGePoint3d* points, size_t n) {
    xyz.resize(3 * n);
    if (n)
        base[0] = points[0].x, base[1] = points[0].y, base[2] = points[0].z;
    else
        base[0] = base[1] = base[2] = 0.0;
    for (size_t i = 0; i < n; ++i)
        set(i, points[i]);
}

// Binary search, which relies on m_items staying sorted by key with no key twice. The pointer
// leads into the vector, so a later set() or erase() may invalidate it.
const Value* Props::find(uint16_t key) const {
    auto it = std::lower_bound(m_items.begin(), m_items.end(), key,
                               [](const auto& item, uint16_t k) { return item.first < k; });
    return it != m_items.end() && it->first == key ? &it->second : nullptr;
}

Props& Props::operator=(const Props& other) {
    if (this != &other) {
        m_items = other.m_items;
        noteWrite(m_owner);
        LmTally::changed(m_owner);
    }
    return *this;
}

// Counts as a write as soon as the key is found, whether or not the caller then changes the value;
// a missing key marks nothing.
Value* Props::edit(uint16_t key) {
    Value* v = const_cast<Value*>(static_cast<const Props*>(this)->find(key));
    if (v) {
        noteWrite(m_owner);
        LmTally::changed(m_owner);
    }
    return v;
}

// Marks the write once, before the caller changes anything. Callers may change values but must
// leave the keys in order, or the binary searches here stop finding them.
std::vector<std::pair<uint16_t, Value>>& Props::editItems() {
    noteWrite(m_owner);
    LmTally::changed(m_owner);
    return m_items;
}

void Props::set(uint16_t key, Value v) {
    // Comes before the change, so that guarded reads of the old value have ended when it is
    // overwritten or the vector moves its items.
    noteWrite(m_owner);
    LmTally::changed(m_owner);
    auto it = std::lower_bound(m_items.begin(), m_items.end(), key,
                               [](const auto& item, uint16_t k) { return item.first < k; });
    if (it != m_items.end() && it->first == key)
        it->second = std::move(v);
    else
        m_items.insert(it, {key, std::move(v)});
}

void Props::erase(uint16_t key) {
    auto it = std::lower_bound(m_items.begin(), m_items.end(), key,
                               [](const auto& item, uint16_t k) { return item.first < k; });
    // Erasing an absent key is no write: watches and statistics stay untouched.
    if (it != m_items.end() && it->first == key) {
        noteWrite(m_owner);
        LmTally::changed(m_owner);
        m_items.erase(it);
    }
}

// Climbs to the root of the tree. A subtree that is detached or not yet adopted ends at a root of
// another kind and gives null.
Node* Node::database() {
    Node* n = this;
    while (n->parent)
        n = n->parent;
    return n->kind == Kind::kDatabase ? n : nullptr;
}

const Node* Node::database() const {
    return const_cast<Node*>(this)->database();
}

Node* Node::child(uint64_t s) const {
    for (const NodePtr& c : children)
        if (c->serial == s)
            return c.get();
    return nullptr;
}

// Goes up to the root, since the extents of every ancestor may depend on this node; the revision
// rises with each call even if the extents were already invalid.
void Node::invalidateExtents() {
    for (Node* n = this; n; n = n->parent) {
        n->extentsValid = false;
        ++n->revision;
    }
}

namespace {
// A stored number as T: kept as T, or as the other number kind and converted; else def.
template <class T, class Other>
T numberOr(const Value* v, T def) {
    if (!v)
        return def;
    if (auto p = std::get_if<T>(v))
        return *p;
    // Conversion to an integer cuts the fraction: a stored 2.9 reads as 2 through getInt, and a
    // stored 0.5 reads as false through getBool.
    if (auto o = std::get_if<Other>(v))
        return T(*o);
    return def;
}
} // namespace

int64_t Node::getInt(uint16_t key, int64_t def) const {
    return numberOr<int64_t, double>(props.find(key), def);
}

double Node::getDouble(uint16_t key, double def) const {
    return numberOr<double, int64_t>(props.find(key), def);
}

KvGePoint3d Node::getPoint(uint16_t key, const KvGePoint3d& def) const {
    auto v = get<Vec3>(key);
    return v ? KvGePoint3d(v->v[0], v->v[1], v->v[2]) : def;
}

void Node::setPoint(uint16_t key, const KvGePoint3d& p) {
    props.set(key, Vec3{{p.x, p.y, p.z}});
}

KvGeVector3d Node::getVector(uint16_t key, const KvGeVector3d& def) const {
    auto v = get<Vec3>(key);
    return v ? KvGeVector3d(v->v[0], v->v[1], v->v[2]) : def;
}

void Node::setVector(uint16_t key, const KvGeVector3d& p) {
    props.set(key, Vec3{{p.x, p.y, p.z}});
}

// The 16 numbers are stored row by row: index 7 is row 7 / 4 = 1, column 7 % 4 = 3. An absent key,
// or one of another type, gives a default-constructed matrix.
KvGeMatrix3d Node::getMatrix(uint16_t key) const {
    KvGeMatrix3d m;
    if (auto v = get<Matrix>(key))
        for (int i = 0; i < 16; ++i)
            m.entry[i / 4][i % 4] = v->m[i];
    return m;
}

void Node::setMatrix(uint16_t key, const KvGeMatrix3d& m) {
    Matrix v;
    for (int i = 0; i < 16; ++i)
        v.m[i] = m.entry[i / 4][i % 4];
    props.set(key, v);
}

KvString Node::getString(uint16_t key) const {
    auto v = get<std::u16string>(key);
    return v ? KvString(*v) : KvString();
}

void Node::setString(uint16_t key, const KvString& s) {
    props.set(key, s.str());
}

uint64_t Node::getRef(uint16_t key) const {
    auto v = get<Ref>(key);
    return v ? v->serial : 0;
}

// Serial 0 means no object, so it removes the property instead of storing it; getRef answers 0 for
// an absent key, and both forms read the same.
void Node::setRef(uint16_t key, uint64_t s) {
    if (s)
        props.set(key, Ref{s});
    else
        props.erase(key);
}

std::vector<uint64_t> Node::getRefs(uint16_t key) const {
    auto v = get<Refs>(key);
    return v ? v->serials : std::vector<uint64_t>();
}

// Unlike setRef with 0, an empty list is stored and leaves the key present.
void Node::setRefs(uint16_t key, std::vector<uint64_t> serials) {
    props.set(key, Refs{std::move(serials)});
}

NodePtr makeNode(Kind kind, int32_t subKind, const KvString& name) {
    auto n = std::make_unique<Node>();
    n->serial = Registry::instance().nextSerial();
    n->kind = kind;
    n->subKind = subKind;
    n->name = name;
    return n;
}

// The child gets its parent link before noteWrite, which climbs the parents to find the database
// whose watches count this adoption. A tree built under an unregistered parent stays unknown to
// the registry until its top is adopted by a registered node or added as a database.
Node* adopt(Node* parent, NodePtr child) {
    Node* c = child.get();
    c->parent = parent;
    parent->children.push_back(std::move(child));
    if (parent->registered)
        Registry::instance().addTree(c);
    parent->invalidateExtents();
    noteWrite(c);
    LmTally::adopted(c);
    return c;
}

bool removeChild(Node* parent, uint64_t serial) {
    auto it = std::find_if(parent->children.begin(), parent->children.end(),
                           [&](const NodePtr& c) { return c->serial == serial; });
    if (it == parent->children.end())
        return false;
    // Guarded reads must end while the child is still in place, because the node is destroyed when
    // this function returns.
    noteWrite(parent);
    LmTally::removing(it->get());
    // Keeps the subtree alive after it leaves the list, since removeTree still has to walk it to
    // unregister each node.
    NodePtr keep = std::move(*it);
    parent->children.erase(it);
    Registry::instance().removeTree(keep.get());
    parent->invalidateExtents();
    return true;
}

void removeChildren(Node* parent, Kind kind) {
    // The serials are gathered first because removeChild erases from the very list being walked.
    std::vector<uint64_t> serials;
    for (const NodePtr& c : parent->children)
        if (c->kind == kind)
            serials.push_back(c->serial);
    for (uint64_t s : serials)
        removeChild(parent, s);
}

// True for an empty list; n of zero or less reads no point.
bool finitePoints(const KvGePoint3d* points, int32_t n) {
    for (int32_t i = 0; i < n; ++i)
        if (!std::isfinite(points[i].x) || !std::isfinite(points[i].y) ||
            !std::isfinite(points[i].z))
            return false;
    return true;
}

bool validFaceList(int32_t numVertices, const int32_t* faces, int32_t length) {
    // Negative lengths are refused before the casts to size_t, which would turn them into huge
    // counts.
    if (numVertices < 0 || length < 0)
        return false;
    return !LmStreamCheck::checkFaceList(faces, size_t(length), size_t(numVertices), nullptr,
                                         nullptr);
}

// A triangle takes four numbers, its count 3 and three indices, so in a list of triangles alone
// every fourth number is 3 and the size divides by 4. An empty list passes.
bool onlyTriangles(const std::vector<int32_t>& faces) {
    if (faces.size() % 4)
        return false;
    auto slice = [&faces](size_t from, size_t to) {
        // The XOR is 0 only for a count of exactly 3, and the OR keeps any difference: counts 3,
        // 3, 4 give 0 | 0 | 7 = 7, so false. A negative count also leaves bits set.
        int32_t other = 0;
        for (size_t i = from; i < to; i += 4)
            other |= faces[i] ^ 3;
        return other == 0;
    };
    // Must stay a multiple of 4, so that each slice starts on a loop's count and not on an index.
    constexpr size_t kSlice = size_t(1) << 18;
    // Small lists without asking for the threads (a system call): a scene of many small
    // shells checks each.
    if (faces.size() < 4 * kSlice)
        return slice(0, faces.size());
    const unsigned threads = LmImport::importThreads();
    if (threads < 2)
        return slice(0, faces.size());
    std::atomic<bool> all{true};
    // The division rounds up so that the rest gets its own task: 1048580 numbers make four full
    // slices and a fifth of 4 numbers. Once one slice fails, those not yet begun are skipped.
    LmImport::runTasks((faces.size() + kSlice - 1) / kSlice, threads, [&](size_t s, unsigned) {
        if (all.load(std::memory_order_relaxed) &&
            !slice(s * kSlice, std::min(faces.size(), (s + 1) * kSlice)))
            all = false;
    });
    return all;
}

// The copy has no parent and is not registered; the caller adopts it. Cached extents start out
// invalid.
NodePtr cloneNode(const Node& source) {
    auto n = std::make_unique<Node>();
    n->serial = Registry::instance().nextSerial();
    n->kind = source.kind;
    n->subKind = source.subKind;
    n->name = source.name;
    n->props = source.props;
    n->userData = source.userData;
    for (const NodePtr& c : source.children) {
        NodePtr cc = cloneNode(*c);
        cc->parent = n.get();
        n->children.push_back(std::move(cc));
    }
    return n;
}

void remapReferences(Node& n, const std::unordered_map<uint64_t, uint64_t>& serials) {
    auto map = [&](uint64_t s) {
        auto it = serials.find(s);
        return it == serials.end() ? uint64_t(0) : it->second;
    };
    // Going through editItems counts as a write to the node even when no reference changes.
    for (auto& [key, value] : n.props.editItems()) {
        if (auto r = std::get_if<Ref>(&value))
            r->serial = map(r->serial);
        else if (auto rs = std::get_if<Refs>(&value))
            for (uint64_t& s : rs->serials)
                s = map(s);
        else if (auto i = std::get_if<int64_t>(&value))
            if (isPackedIdKey(key) && uint64_t(*i) >> 56 == 1)
                *i = int64_t((uint64_t(1) << 56) |
                             (map(uint64_t(*i) & kPackedIdMask) & kPackedIdMask));
    }
    for (UserDataEntry& u : n.userData)
        u.regApp = map(u.regApp);
    // An entry whose registration is not in the map now has regApp 0 and is dropped along with
    // entries that hold no data.
    std::erase_if(n.userData, [](const UserDataEntry& u) { return !u.regApp || !u.data; });
    for (NodePtr& c : n.children)
        remapReferences(*c, serials);
}

namespace {
// Copies like cloneNode, but also records old serial to new for every node of the subtree.
NodePtr cloneMapped(const Node& source, std::unordered_map<uint64_t, uint64_t>& serials) {
    auto n = std::make_unique<Node>();
    n->serial = Registry::instance().nextSerial();
    serials[source.serial] = n->serial;
    n->kind = source.kind;
    n->subKind = source.subKind;
    n->name = source.name;
    n->props = source.props;
    n->userData = source.userData;
    n->children.reserve(source.children.size());
    for (const NodePtr& c : source.children) {
        NodePtr cc = cloneMapped(*c, serials);
        cc->parent = n.get();
        n->children.push_back(std::move(cc));
    }
    return n;
}
} // namespace

NodePtr cloneTree(const Node& source) {
    std::unordered_map<uint64_t, uint64_t> serials;
    NodePtr copy = cloneMapped(source, serials);
    // Needs the finished map: a node may refer to a sibling or descendant that was copied after
    // it, so references cannot be rewritten during the copy.
    remapReferences(*copy, serials);
    return copy;
}

// The nodes map only points at nodes; ownership lies with databases, and below them with each
// parent's children. Unlisted holds the serials that databases() leaves out. Serials start at 1
// because 0 stands for no object.
struct Registry::Impl {
    mutable std::shared_mutex mutex;
    std::unordered_map<uint64_t, Node*> nodes;
    std::vector<NodePtr> databases;
    std::vector<uint64_t> unlisted;
    std::atomic<uint64_t> next{1};
};

Registry& Registry::instance() {
    static Registry r;
    return r;
}

Registry::Impl& Registry::impl() const {
    static Impl* s_impl = new Impl(); // lives to process end: ids may be used during shutdown
    return *s_impl;
}

namespace {

// Serials are never reused, so a serial's node stays the same until it is unregistered or
// registered anew: each thread keeps the nodes it found, valid while no node has left the
// registry (or been replaced) since.
std::atomic<uint64_t> s_generation{1};

// An unused slot has serial 0, which find() turns away before looking here, so it never matches.
struct FoundSlot {
    uint64_t serial = 0;
    uint64_t generation = 0;
    Node* node = nullptr;
};
constexpr size_t kFoundSlots = 1024;
thread_local FoundSlot t_found[kFoundSlots];

FoundSlot& foundSlot(uint64_t serial) {
    // Each serial has one possible slot, and a newcomer overwrites the old entry. Serials 1 and
    // 1024 both land in slot 1, while 1025 lands in slot 0.
    return t_found[(serial ^ (serial >> 10)) & (kFoundSlots - 1)];
}

// Raising the generation outdates the slots of all threads at once, without touching their
// thread-local memory.
void forgetFound() {
    s_generation.fetch_add(1, std::memory_order_acq_rel);
}

// Registers a node; a serial that named another node invalidates what threads found.
void put(std::unordered_map<uint64_t, Node*>& nodes, Node* node) {
    auto [it, added] = nodes.try_emplace(node->serial, node);
    if (!added && it->second != node) {
        it->second = node;
        forgetFound();
    }
    node->registered = true;
}

} // namespace

Node* Registry::find(uint64_t serial) const {
    if (!serial)
        return nullptr;
    // Read before the map is searched: if a node leaves the registry in between, the slot is
    // filled with the older generation and is not trusted next time.
    const uint64_t generation = s_generation.load(std::memory_order_acquire);
    FoundSlot& slot = foundSlot(serial);
    if (slot.serial == serial && slot.generation == generation)
        return slot.node;
    std::shared_lock lock(impl().mutex);
    auto it = impl().nodes.find(serial);
    // A miss is not remembered, which is why put() need not raise the generation for a serial that
    // is new.
    if (it == impl().nodes.end())
        return nullptr;
    slot = FoundSlot{serial, generation, it->second};
    return it->second;
}

void Registry::add(Node* node) {
    std::unique_lock lock(impl().mutex);
    put(impl().nodes, node);
}

// Unregisters this one node; its descendants stay registered, unlike with removeTree.
void Registry::remove(uint64_t serial) {
    std::unique_lock lock(impl().mutex);
    auto it = impl().nodes.find(serial);
    if (it != impl().nodes.end()) {
        it->second->registered = false;
        impl().nodes.erase(it);
        forgetFound();
    }
}

namespace {
void collect(Node* n, std::vector<Node*>& out) {
    out.push_back(n);
    for (NodePtr& c : n->children)
        collect(c.get(), out);
}
} // namespace

// The tree is collected before locking to keep the lock short, then registered under a single
// lock, so other threads see either none or all of it in the map.
void Registry::addTree(Node* root) {
    std::vector<Node*> all;
    collect(root, all);
    std::unique_lock lock(impl().mutex);
    impl().nodes.reserve(impl().nodes.size() + all.size());
    for (Node* n : all)
        put(impl().nodes, n);
}

void Registry::removeTree(Node* root) {
    std::vector<Node*> all;
    collect(root, all);
    std::unique_lock lock(impl().mutex);
    for (Node* n : all) {
        impl().nodes.erase(n->serial);
        n->registered = false;
    }
    // One raise covers the whole subtree, and happens before the lock is released.
    forgetFound();
}

// The counter is atomic and needs no lock; a serial drawn for a node that is never registered just
// leaves a gap.
uint64_t Registry::nextSerial() {
    return impl().next.fetch_add(1);
}

Node* Registry::addDatabase(NodePtr db, bool listed) {
    Node* p = db.get();
    // Runs before the lock below, since addTree takes the same mutex, which is not recursive.
    addTree(p);
    LmTally::attach(p);
    std::unique_lock lock(impl().mutex);
    if (!listed)
        impl().unlisted.push_back(p->serial);
    impl().databases.push_back(std::move(db));
    return p;
}

bool Registry::removeDatabase(uint64_t serial) {
    // Declared outside the block so that the database outlives the lock. It is destroyed on
    // return, after guarded reads have ended and its nodes are unregistered; both steps need the
    // mutex free or may wait on other threads.
    NodePtr keep;
    {
        std::unique_lock lock(impl().mutex);
        auto& dbs = impl().databases;
        auto it = std::find_if(dbs.begin(), dbs.end(),
                               [&](const NodePtr& d) { return d->serial == serial; });
        if (it == dbs.end())
            return false;
        keep = std::move(*it);
        dbs.erase(it);
        std::erase(impl().unlisted, serial);
    }
    letGoOfDatabase(serial);
    removeTree(keep.get());
    return true;
}

std::vector<uint64_t> Registry::databases() const {
    std::shared_lock lock(impl().mutex);
    std::vector<uint64_t> out;
    for (const NodePtr& d : impl().databases)
        if (std::find(impl().unlisted.begin(), impl().unlisted.end(), d->serial) ==
            impl().unlisted.end())
            out.push_back(d->serial);
    return out;
}

void Registry::removeAllDatabases() {
    // Copies the serials of listed and unlisted databases alike, because removeDatabase needs the
    // lock for itself and changes the list. One that is already gone by its turn is simply
    // skipped.
    std::vector<uint64_t> all;
    {
        std::shared_lock lock(impl().mutex);
        for (const NodePtr& d : impl().databases)
            all.push_back(d->serial);
    }
    for (uint64_t s : all)
        removeDatabase(s);
}

// A negative subKind accepts any sub kind.
Node* findNode(uint64_t serial, Kind kind, int32_t subKind) {
    Node* n = Registry::instance().find(serial);
    if (!n || n->kind != kind || (subKind >= 0 && n->subKind != subKind))
        return nullptr;
    return n;
}

namespace {
// The databases watched and the writes counted into each.
struct WatchSlot {
    std::atomic<uint64_t> database{0};
    std::atomic<uint64_t> writes{0};
};
constexpr int kWatchSlots = 8;
WatchSlot s_watchSlots[kWatchSlots];
std::atomic<int> s_watches{0};
} // namespace

WriteWatch::WriteWatch(uint64_t objectSerial) {
    const Node* n = Registry::instance().find(objectSerial);
    const Node* db = n ? n->database() : nullptr;
    const uint64_t database = db ? db->serial : 0;
    if (!database)
        return;
    for (int i = 0; i < kWatchSlots && m_slot < 0; ++i) {
        // Set anew for each slot, because a failed exchange overwrites it with the serial found
        // there. Two watches on one database take two slots.
        uint64_t free = 0;
        if (s_watchSlots[i].database.compare_exchange_strong(free, database))
            m_slot = i;
    }
    if (m_slot < 0)
        return;
    s_watches.fetch_add(1);
    // The count so far is the baseline: if earlier watches left it at 17, the next write makes it
    // 18 and written() answers true until rearm() takes 18 as the new baseline.
    m_seen = s_watchSlots[m_slot].writes.load();
}

WriteWatch::~WriteWatch() {
    // A watch without a slot was never counted in s_watches, so there is nothing to give back.
    if (m_slot < 0)
        return;
    s_watchSlots[m_slot].database.store(0);
    s_watches.fetch_sub(1);
}

bool WriteWatch::written() const {
    return m_slot < 0 || s_watchSlots[m_slot].writes.load() != m_seen;
}

void WriteWatch::rearm() {
    if (m_slot >= 0)
        m_seen = s_watchSlots[m_slot].writes.load();
}

namespace {
// The guarded reads, by database.
struct Guarded {
    uint64_t id = 0, database = 0;
    std::function<void()> letGo;
};
std::mutex s_guardMutex;
std::vector<Guarded> s_guarded;
uint64_t s_nextGuard = 0;
// Lets noteWrite and letGoOfDatabase return without taking the mutex while no guard exists.
std::atomic<int> s_guards{0};

// Writes to nodes of other kinds, such as views, layers or materials, leave guarded reads running.
bool guardedKind(Kind k) {
    return k == Kind::kDatabase || k == Kind::kModel || k == Kind::kBlock || k == Kind::kEntity ||
           k == Kind::kGeometry;
}
} // namespace

ReadGuard::ReadGuard(uint64_t databaseSerial, std::function<void()> letGo) {
    std::lock_guard<std::mutex> lock(s_guardMutex);
    m_id = ++s_nextGuard;
    s_guarded.push_back(Guarded{m_id, databaseSerial, std::move(letGo)});
    s_guards.fetch_add(1);
}

ReadGuard::~ReadGuard() {
    // Declared before the lock and so destroyed after it is released; whatever the callback
    // captured is then free to use the mutex as it goes.
    std::function<void()> gone; // let go of outside the lock
    std::lock_guard<std::mutex> lock(s_guardMutex);
    for (auto it = s_guarded.begin(); it != s_guarded.end(); ++it) {
        if (it->id == m_id) {
            gone = std::move(it->letGo);
            s_guarded.erase(it);
            s_guards.fetch_sub(1);
            break;
        }
    }
}

void letGoOfDatabase(uint64_t databaseSerial) {
    if (s_guards.load(std::memory_order_acquire) == 0)
        return;
    // The callbacks are copied and run after the mutex is released, because each may wait for a
    // reader, and that reader may need the mutex to create or end a guard.
    std::vector<std::function<void()>> calls;
    {
        std::lock_guard<std::mutex> lock(s_guardMutex);
        for (const Guarded& g : s_guarded)
            if (g.database == databaseSerial)
                calls.push_back(g.letGo);
    }
    for (const std::function<void()>& call : calls)
        call();
}

// Ends guarded reads first, then counts the write for watches. Guards look only at the kinds in
// guardedKind, while watches count a write to a node of any kind. A null node does nothing.
void noteWrite(const Node* n) {
    if (n && s_guards.load(std::memory_order_acquire) != 0 && guardedKind(n->kind))
        if (const Node* db = n->database())
            letGoOfDatabase(db->serial);
    if (!n || s_watches.load(std::memory_order_relaxed) == 0)
        return;
    const Node* db = n->database();
    if (!db)
        return; // (not in a database yet: its adoption is the write)
    const uint64_t database = db->serial;
    // Goes through all slots without stopping at a match, since several watches may follow the
    // same database.
    for (WatchSlot& slot : s_watchSlots)
        if (slot.database.load(std::memory_order_relaxed) == database)
            slot.writes.fetch_add(1, std::memory_order_relaxed);
}

} // namespace LmStore
