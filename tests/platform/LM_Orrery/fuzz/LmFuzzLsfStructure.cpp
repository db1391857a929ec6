// Fuzz target: the scene stream reader fed streams whose checksums are right. The mutator takes a
// stream apart, changes its sections or the object tree of its scene section (values, kinds,
// references between objects, children moved or copied, section counts, trailing bytes, counts
// and node indices of the hierarchy section) and
// puts it together again with correct checksums, so the fuzzing reaches the checks of meaning.
#include "LmBoltScene.h"
#include "LmFuzzImport.h"
#include "LmStreamCodec.h"

#include <cstdlib>
#include <cstring>
#include <random>

namespace C = LmStreamCodec;

// Value types of a reference and of a list of references.
constexpr uint8_t kRefType = 6, kRefsType = 7;

extern "C" size_t LLVMFuzzerMutate(uint8_t* data, size_t size, size_t maxSize);

namespace {

// A small scene of the kinds that refer to each other: blocks, inserts, meshes, devices, views.
std::vector<uint8_t> seedStream() {
    kvLmInitialize();
    KvLmDatabaseId id = kvLmGetFactory().createDatabase();
    KvLmDatabasePtr db = id.openObject(1);
    const LmBoltScene scene = appendBoltScene(db);
    const KvLmBlockId block = scene.block;
    const KvLmModelId modelId = scene.model;
    KvLmModelPtr model = modelId.openObject(1);
    const KvLmEntityPtr& e = scene.entity;
    const KvGePoint3d* const p3 = kBoltTriangle;
    const KvGePoint3d mesh[] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}};
    e->appendMesh(2, 2, mesh);
    e->appendPointCloud(3, p3, nullptr, nullptr);
    e->appendInsertGeometry(block);
    e->appendSubEntity(u"nested").openAsSubEntity(1)->appendPolyline(2, p3);
    e->appendBox({0, 0, 0}, 1, 2, 3, {0, 0, 1}, {1, 0, 0});
    model->appendInsert(u"bolt1", block).openObjectAsInsert(1)->setPosition({7, 7, 7});
    KvLmGsDevicePtr dev = db->createDevice(u"Device").openObject(1);
    KvLmGsViewId view = dev->createView(u"View", true);
    dev->addView(view);
    view.openObject(1)->addModel(modelId);
    // A hierarchy tree with entities, a node of two parents, a linked node and a plain node.
    using B = KvLmMHBTreeBuilder;
    KvLmMHBTreeNodePtr top = B::createNode(0, u"file");
    KvLmMHBTreeNodePtr group = B::createNode(1, u"Model", {top.get()});
    group->setModelId(modelId);
    group->setFlags(KvLmMHBTreeNode::kGroupWhenSeveral);
    KvLmMHBTreeNodePtr leaf = B::createNode(4, u"e", {group.get(), top.get()});
    leaf->addEntity(model->getFirstEntity());
    leaf->setEntityForView(view, model->getFirstEntity());
    leaf->setViewId(view);
    leaf->addProperty(
        B::record(u"ClassName", KvRxPropertyVariant(KvString(u"Object")), u"General", 1.0f));
    KvLmMHBTreeNodePtr bolt = B::createNode(3, u"bolt1", {group.get()});
    bolt->setLinkedNode(leaf);
    KvRxModelTreeBaseNodePtr plain = KvRxModelTreeBaseNode::createObject();
    B::addParent(plain.get(), top.get());
    B::setTree(B::createStorage(id, u"Tree"), top);
    KvSmartPtr<KvMemoryStream> mem = KvMemoryStream::createNew();
    db->writeStream(mem.get());
    db = nullptr;
    kvLmGetFactory().removeDatabase(id);
    return mem->bytes();
}

const std::vector<uint8_t>& seed() {
    static const std::vector<uint8_t> bytes = seedStream();
    return bytes;
}

// libFuzzer's own mutation of a byte vector, growing it by at most `grow` bytes.
void mutateBytes(std::vector<uint8_t>& v, size_t grow) {
    const size_t size = v.size();
    v.resize(size + grow);
    v.resize(LLVMFuzzerMutate(v.data(), size, v.size()));
}

std::vector<C::Node*> nodesOf(C::Node& root) {
    std::vector<C::Node*> out;
    root.forEach([&](C::Node& n) { out.push_back(&n); });
    return out;
}

// One change to the object tree.
void mutateTree(C::Node& root, std::mt19937& rng) {
    std::vector<C::Node*> nodes = nodesOf(root);
    auto pick = [&] { return nodes[rng() % nodes.size()]; };
    C::Node* n = pick();
    switch (rng() % 8) {
    case 0:
    case 1: // a value's bytes, list counts included
        if (!n->props.empty())
            mutateBytes(n->props[rng() % n->props.size()].value, 16);
        break;
    case 2: // a reference to another object, or to itself: cycles and wrong kinds
        for (C::Property& p : n->props) {
            if (p.type == kRefType && p.value.size() == 8) {
                p.value = C::scalar(pick()->serial);
                break;
            }
            if (p.type == kRefsType && p.value.size() >= 16) {
                const uint64_t s = pick()->serial;
                std::memcpy(p.value.data() + 8 + 8 * (rng() % ((p.value.size() - 8) / 8)), &s, 8);
                break;
            }
        }
        break;
    case 3: // kind, sub kind or serial
        if (rng() % 3 == 0)
            n->kind = uint8_t(rng() % 20);
        else if (rng() % 2)
            n->subKind = int32_t(rng() % 40) - 2;
        else
            n->serial = pick()->serial;
        break;
    case 4: // a copy of one object's subtree below another
        if (nodes.size() < 2000) {
            C::Node copy = *pick();
            pick()->children.push_back(std::move(copy));
        }
        break;
    case 5: // a child removed
        if (!n->children.empty())
            n->children.erase(n->children.begin() + long(rng() % n->children.size()));
        break;
    case 6: // a property copied from another object
        if (C::Node* from = pick(); !from->props.empty())
            n->props.push_back(from->props[rng() % from->props.size()]);
        break;
    default: // a property removed
        if (!n->props.empty())
            n->props.erase(n->props.begin() + long(rng() % n->props.size()));
        break;
    }
}

// One change to the stream: mostly to the object tree, sometimes to its frame.
void mutateStream(C::Stream& s, std::mt19937& rng) {
    const unsigned what = rng() % 16;
    if (what < 10) {
        for (C::Section& sec : s.sections) {
            if (sec.tag != C::kTree)
                continue;
            std::optional<C::Node> root = C::decodeTree(sec.payload);
            if (!root) {
                mutateBytes(sec.payload, 32);
                return;
            }
            const unsigned times = 1 + rng() % 3;
            for (unsigned i = 0; i < times; ++i)
                mutateTree(*root, rng);
            sec.payload = C::encodeTree(*root);
            return;
        }
    }
    switch (what) {
    case 10:
    case 11:
        if (!s.sections.empty()) {
            std::vector<uint8_t>& payload = s.sections[rng() % s.sections.size()].payload;
            // Small numbers where counts and node indices stand reach the hierarchy's links.
            if (payload.size() >= 4 && rng() % 2) {
                const uint32_t small = rng() % 8;
                std::memcpy(payload.data() + rng() % (payload.size() - 3), &small, 4);
            } else {
                mutateBytes(payload, 32);
            }
        }
        break;
    case 12:
        s.sectionCount = rng() % 2 ? uint32_t(s.sections.size() + 1) : uint32_t(rng());
        break;
    case 13:
        if (!s.sections.empty())
            s.sections.erase(s.sections.begin() + long(rng() % s.sections.size()));
        break;
    case 14:
        if (!s.sections.empty())
            s.sections.push_back(s.sections[rng() % s.sections.size()]);
        break;
    default:
        mutateBytes(s.trailing, 8);
        break;
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // scripts/fuzz.sh asks for the seed scene to start the corpora of both stream targets.
    if (const char* path = std::getenv("KESTREL_FUZZ_SEED")) {
        if (std::FILE* f = std::fopen(path, "wb")) {
            std::fwrite(seed().data(), 1, seed().size(), f);
            std::fclose(f);
        }
    }
    return 0;
}

extern "C" size_t LLVMFuzzerCustomMutator(uint8_t* data, size_t size, size_t maxSize,
                                          unsigned int seedValue) {
    std::mt19937 rng(seedValue);
    std::optional<C::Stream> s = C::decode(std::vector<uint8_t>(data, data + size));
    if (!s)
        s = C::decode(seed());
    mutateStream(*s, rng);
    const std::vector<uint8_t> out = C::encode(*s);
    if (out.size() > maxSize)
        return size;
    std::memcpy(data, out.data(), out.size());
    return out.size();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    lmFuzzReadStream(data, size);
    return 0;
}
