// The physical-file reader: header, record scan (pass 1), instances, field transfer (pass 2),
// inverses. A large DATA section is read in parts on threads of their own, with the same model
// and the same problems as one thread gives.
#include <sdai/KvSpfReader.h>

#include "KvSpfFileView.h"
#include "KvSpfRules.h"
#include "KvSpfScan.h"
#include "KvSpfWorkers.h"

#include <sdai/ApplicationInstance.h>
#include <sdai/DaiException.h>
#include <sdai/Entity.h>
#include <sdai/InstanceFactory.h>
#include <sdai/KvDbStub.h>
#include <sdai/KvInverseLinkSink.h>
#include <sdai/KvSpfAggregates.h>
#include <sdai/Model.h>
#include <sdai/Schema.h>

#include <BK_Alloc/KvAlloc.h>
#include <BK_Root/KvSmartPtr.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <type_traits>
#include <unordered_map>

namespace KvDAI {

namespace {

// The parts of a DATA section read on their own: each at least this many bytes, at most this
// many parts (a test's small parts included), and kPartsPerThread a thread by default (the
// threads take the next part as they finish one: small parts leave them a short wait at the
// end of a pass).
constexpr int64_t kPartBytes = int64_t(1) << 20;
constexpr int64_t kPartsPerThread = 32;
constexpr size_t kMaxParts = size_t(1) << 16;

// The length of the entity name at `begin`.
int64_t nameLengthAt(std::string_view file, int64_t begin) {
    int64_t end = begin;
    while (end < int64_t(file.size()) && spfIsNameChar(file[size_t(end)]))
        ++end;
    return end - begin;
}

// Where the parts begin: the section's first byte, then the first record start ("; blanks
// #digits blanks =") after a guess at each further share of its bytes. A guess may find such
// bytes inside a string or a comment: the scan of the part before then ends past the split, and
// the part is scanned again from where that scan ended.
std::vector<int64_t> splitPoints(const KvSpfScan& s, int64_t begin, size_t parts) {
    std::vector<int64_t> points{begin};
    const char* data = s.m_file.data();
    const int64_t n = s.m_n;
    for (size_t i = 1; i < parts; ++i) {
        int64_t q = std::max(begin + int64_t(double(n - begin) * double(i) / double(parts)),
                             points.back() + 1);
        for (;;) {
            const void* semicolon = q < n ? std::memchr(data + q, ';', size_t(n - q)) : nullptr;
            if (!semicolon)
                return points;
            q = int64_t(static_cast<const char*>(semicolon) - data) + 1;
            int64_t r = q;
            while (r < n &&
                   (data[r] == ' ' || data[r] == '\n' || data[r] == '\r' || data[r] == '\t'))
                ++r;
            if (r < n && s.recordStartAt(r)) {
                points.push_back(r);
                break;
            }
        }
    }
    return points;
}

// The inverse links the records of a part make while they are read, each in the bucket of its
// target, in the order they came: the buckets are made on threads of their own afterwards, each
// target's links in the order one thread makes them. The buckets grow on the C heap: in the bulk
// areas of the read every buffer a bucket outgrew would stay as long as the model, and a bucket
// made goes back at once.
class PartLinks : public KvInverseLinkSink {
public:
    static constexpr size_t kBuckets = 64;
    struct Link {
        KvDbStub* target;
        uintptr_t own; // the stub, its low bit set for a single-valued inverse
        const char* name;
    };
    static size_t bucketOf(const KvDbStub* target) {
        return size_t((uintptr_t(target) * 0x9E3779B97F4A7C15ull) >> 58);
    }
    void add(KvDbStub* target, const char* name, bool single, const KvDAIObjectId& own) override {
        m_buckets[bucketOf(target)].push_back(
            {target, uintptr_t(own.stub()) | uintptr_t(single ? 1 : 0), name});
    }
    using Bucket = std::vector<Link, spf_detail::HeapAllocator<Link>>;
    const Bucket& bucket(size_t b) const { return m_buckets[b]; }
    void release(size_t b) { Bucket().swap(m_buckets[b]); }

private:
    Bucket m_buckets[kBuckets];
};
static_assert(alignof(KvDbStub) > 1, "a stub's address has its low bit free");

// An array of zeros of a trivial type, left to the system to make (calloc): its pages are first
// touched where it is filled, on the threads.
template <class T>
class ZeroedArray {
public:
    explicit ZeroedArray(size_t count)
        : m_values(static_cast<T*>(std::calloc(std::max<size_t>(count, 1), sizeof(T)))) {
        if (!m_values)
            throw std::bad_alloc();
    }
    ~ZeroedArray() { std::free(m_values); }
    ZeroedArray(const ZeroedArray&) = delete;
    ZeroedArray& operator=(const ZeroedArray&) = delete;
    T* data() { return m_values; }
    T& operator[](size_t i) { return m_values[i]; }

private:
    T* m_values;
};

// The instance made for each record of a read (null for none), the empty ones made in slices on
// the threads.
class MadeInstances {
public:
    MadeInstances(size_t count, unsigned threads)
        : m_count(count)
        , m_made(static_cast<KvSmartPtr<ApplicationInstance>*>(::operator new(
              std::max<size_t>(count, 1) * sizeof(KvSmartPtr<ApplicationInstance>)))) {
        const size_t slices = std::clamp<size_t>(count / 65536, 1, threads);
        kvSpfRunParts(slices, threads, false, [&](size_t k) {
            std::uninitialized_value_construct(m_made + count * k / slices,
                                               m_made + count * (k + 1) / slices);
        });
    }
    ~MadeInstances() {
        std::destroy_n(m_made, m_count);
        ::operator delete(m_made);
    }
    MadeInstances(const MadeInstances&) = delete;
    MadeInstances& operator=(const MadeInstances&) = delete;
    KvSmartPtr<ApplicationInstance>* data() { return m_made; }
    KvSmartPtr<ApplicationInstance>& operator[](size_t i) { return m_made[i]; }

private:
    size_t m_count;
    KvSmartPtr<ApplicationInstance>* m_made;
};

// A part of the DATA section: its records (the first of them the read's record `first`), its
// scan (the problems of the pass running), the records whose fields failed and, when collected,
// the inverse links of its records and the records whose links failed (index and message).
struct Part {
    Part(std::string_view file, bool stop, int64_t at)
        : scan(file, stop)
        , begin(at) {
        scan.m_p = at;
    }
    KvSpfScan scan;
    // Where the scan of the part began and the start it stopped at (the next part's).
    int64_t begin;
    int64_t limit = INT64_MAX;
    KvSpfRecords records;
    // Once every record is read, before the links are made: the number of each record (0 for
    // none), in place of `records`, which a scan from `begin` gives again when a record's place
    // is wanted.
    std::vector<int32_t> numbers;
    size_t first = 0;
    std::vector<KvDbStub*> failed;
    // The records whose instance could not be made, with the reason.
    std::vector<std::pair<int32_t, std::string>> leftOut;
    // The values of the attributes a UNIQUE rule constrains, in file order.
    std::vector<KvSpfRuleCheck::UniqueValue> uniqueValues;
    std::unique_ptr<PartLinks> links;
    std::vector<std::pair<int32_t, std::string>> linkFailures; // (record number, message)
};

// The record of each number that keeps it (the first in the file), in ascending number order, as
// indices into `numbers` (the numbers of the read's records); the later records of a number are
// marked duplicates.
std::vector<uint32_t> numberOrder(const std::vector<int32_t>& numbers,
                                  std::vector<bool>& duplicate) {
    std::vector<uint32_t> order(numbers.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = uint32_t(i);
    std::stable_sort(order.begin(), order.end(),
                     [&](uint32_t a, uint32_t b) { return numbers[a] < numbers[b]; });
    duplicate.assign(numbers.size(), false);
    for (size_t i = 1; i < order.size(); ++i)
        if (numbers[order[i]] == numbers[order[i - 1]])
            duplicate[order[i]] = true;
    return order;
}

// The entity name of a record, as the file has it.
std::string_view entityNameOf(const KvSpfScan& s, const KvSpfRecord& r) {
    // The scan found the name followed by blanks and the "(": without blanks it ends there.
    const int64_t nameLength =
        r.paramsBegin - 2 > r.nameBegin && spfIsNameChar(s.m_file[size_t(r.paramsBegin - 2)])
            ? r.paramsBegin - 1 - r.nameBegin
            : nameLengthAt(s.m_file, r.nameBegin);
    return s.m_file.substr(size_t(r.nameBegin), size_t(nameLength));
}

// The name in lower case into `lower` (room for 136 bytes), NUL-terminated; false (reported,
// `reason` set) for a name too long to be any entity's.
bool lowerName(KvSpfScan& s, const KvSpfRecord& r, std::string_view upper, char* lower,
               std::string& reason) {
    if (upper.size() >= 128) {
        reason = "unknown entity " + std::string(upper.substr(0, 64)) + "...";
        s.error(r.nameBegin, reason);
        return false;
    }
    const size_t length = upper.size();
    std::memcpy(lower, upper.data(), length);
    std::memset(lower + length, 0, 8);
    // Eight bytes at a time: 0x20 added to each byte from 'A' to 'Z'.
    constexpr uint64_t kOnes = 0x0101010101010101ull;
    for (size_t i = 0; i < length; i += 8) {
        uint64_t word;
        std::memcpy(&word, lower + i, 8);
        const uint64_t low = word & (kOnes * 0x7F);
        const uint64_t fromA = low + kOnes * (0x80 - 'A');
        const uint64_t pastZ = low + kOnes * (0x80 - 'Z' - 1);
        const uint64_t letters = fromA & ~pastZ & ~word & (kOnes * 0x80);
        word |= letters >> 2;
        std::memcpy(lower + i, &word, 8);
    }
    return true;
}

// Reports a record whose name gave no instance.
void noInstance(KvSpfScan& s, const KvSpfRecord& r, std::string_view upper, const char* lower,
                const Schema* schema, std::string& reason) {
    const Entity* entity = schema ? schema->findEntity(KvAnsiString(lower)) : nullptr;
    reason = std::string(entity ? "abstract entity " : "unknown entity ") + std::string(upper);
    s.error(r.nameBegin, reason);
}

// The makers of the entities a read met, by the bytes of their names as the file has them, with
// the entity and rule ordinal of the first instance each made: a name is lowered and looked up
// in the factory once a read. An entry is filled under the lock, then published and only read
// (by every thread of the read); a name whose entry is not there yet is looked up again.
class EntityMakers {
public:
    static constexpr size_t kMaxName = 48;
    struct Entry {
        uint64_t head; // the first eight bytes of the name (zeros past a shorter one)
        uint64_t tail; // the last eight (0 for a name of eight bytes or fewer)
        size_t length;
        char name[kMaxName];
        char lower[kMaxName + 8]; // NUL-terminated
        // The maker's parts (no make: the factory is asked by name each time).
        KvSmartPtr<ApplicationInstance> (*make)(const void*);
        const void* context;
        const Entity* entity;
        uint16_t ordinal;
    };
    // The name's words and hash, found once a record.
    struct Key {
        uint64_t head;
        uint64_t tail;
        size_t length;
        size_t home;
    };

    // The entries' memory is left to be touched as they are filled.
    EntityMakers()
        : m_entries(new Entry[kEntries]) {}

    // The key of a name inside `file` (which holds at least the name's bytes).
    static Key keyOf(std::string_view file, std::string_view name) {
        Key key{0, 0, name.size(), 0};
        const char* p = name.data();
        if (name.size() >= 8 || p + 8 <= file.data() + file.size()) {
            std::memcpy(&key.head, p, 8);
            if (name.size() < 8)
                key.head &= (uint64_t(1) << (8 * name.size())) - 1;
        } else {
            for (size_t i = 0; i < name.size(); ++i)
                key.head |= uint64_t(uint8_t(p[i])) << (8 * i);
        }
        if (name.size() > 8)
            std::memcpy(&key.tail, p + name.size() - 8, 8);
        const uint64_t mixed =
            (key.head ^ (key.tail * 0x9E3779B97F4A7C15ull) ^ key.length) * 0xC2B2AE3D27D4EB4Full;
        key.home = size_t(mixed >> (64 - kSlotBits));
        return key;
    }

    // The entry of a name, null when none is published.
    const Entry* find(const Key& key, const char* name) const {
        if (key.length > kMaxName || key.length == 0)
            return nullptr;
        size_t at = key.home;
        for (size_t probe = 0; probe < kProbes; ++probe, at = (at + 1) & (kSlots - 1)) {
            const uint16_t index = m_slots[at].load(std::memory_order_acquire);
            if (!index)
                return nullptr;
            const Entry& e = m_entries[index - 1];
            if (same(e, key, name))
                return &e;
        }
        return nullptr;
    }

    // Publishes an entry for the name (once: an entry another thread published first stays);
    // nothing when the table is full or the name too long.
    void add(const Key& key, const char* name, const char* lower, const EntityMaker& maker,
             const Entity* entity, uint16_t ordinal) {
        if (key.length > kMaxName || key.length == 0)
            return;
        std::lock_guard guard(m_lock);
        if (m_count == kEntries)
            return;
        size_t at = key.home;
        for (size_t probe = 0; probe < kProbes; ++probe, at = (at + 1) & (kSlots - 1)) {
            const uint16_t index = m_slots[at].load(std::memory_order_relaxed);
            if (index && same(m_entries[index - 1], key, name))
                return;
            if (index)
                continue;
            Entry& e = m_entries[m_count];
            e.head = key.head;
            e.tail = key.tail;
            e.length = key.length;
            std::memset(e.name, 0, kMaxName);
            std::memcpy(e.name, name, key.length);
            std::memset(e.lower, 0, sizeof e.lower);
            std::memcpy(e.lower, lower, key.length);
            e.make = maker.make;
            e.context = maker.context;
            e.entity = entity;
            e.ordinal = ordinal;
            m_slots[at].store(uint16_t(++m_count), std::memory_order_release);
            return;
        }
    }

private:
    static constexpr int kSlotBits = 12;
    static constexpr size_t kSlots = size_t(1) << kSlotBits;
    static constexpr size_t kEntries = kSlots / 2;
    static constexpr size_t kProbes = 32;

    static bool same(const Entry& e, const Key& key, const char* name) {
        if (e.length != key.length || e.head != key.head || e.tail != key.tail)
            return false;
        // The bytes between the first eight and the last eight, eight at a time.
        for (size_t i = 8; i + 8 < key.length; i += 8) {
            uint64_t a, b;
            std::memcpy(&a, e.name + i, 8);
            std::memcpy(&b, name + i, 8);
            if (a != b)
                return false;
        }
        return true;
    }

    std::unique_ptr<Entry[]> m_entries;
    std::atomic<uint16_t> m_slots[kSlots] = {};
    std::mutex m_lock;
    size_t m_count = 0;
};
static_assert(std::is_trivially_default_constructible_v<EntityMakers::Entry>,
              "entries are made untouched");

// The pages of a part's records behind the one at hand go back a stretch at a time, the rest once
// the part is done: a pass over a mapped file holds no more of it than it reads at once (a later
// pass, and a problem's line at the end, read the bytes again from the file).
class DropBehind {
public:
    DropBehind(const KvSpfScan& s, const KvSpfRecords& records)
        : m_s(s)
        , m_records(records)
        , m_from(records.list.empty() ? 0 : records.list.front().nameBegin) {}
    ~DropBehind() {
        if (!m_records.list.empty())
            m_s.dropPages(m_from, m_records.list.back().paramsEnd);
    }
    DropBehind(const DropBehind&) = delete;
    DropBehind& operator=(const DropBehind&) = delete;
    void at(int64_t offset) {
        if (offset - m_from < KvSpfScan::kDropBytes)
            return;
        m_s.dropPages(m_from, offset);
        m_from = offset;
    }

private:
    const KvSpfScan& m_s;
    const KvSpfRecords& m_records;
    int64_t m_from;
};

// One read of a DATA section into a model, pass by pass. Each pass runs over the parts (on
// threads of their own when there are several), and their problems join the read's in part
// order, which is file order: what one part gives is what one thread gives for its records.
class SectionRead {
public:
    SectionRead(KvSpfScan& s, Model& model, InstanceFactory& factory,
                const KvSpfReader::Options& options)
        : m_s(s)
        , m_model(model)
        , m_factory(factory)
        , m_stop(options.stopAtFirstError)
        , m_rulesByWalk(options.rulesByWalk)
        , m_rules(KvSpfRules::of(model.underlyingSchema().get()))
        , m_checkValues(options.checkValues && m_rules) {
        const Schema* schema = model.underlyingSchema().get();
        for (const auto& [entityName, attributeName] : options.unique) {
            KvAnsiString entity(entityName), attribute(attributeName);
            entity.makeLower();
            attribute.makeLower();
            const Entity* e = schema ? schema->findEntity(entity) : nullptr;
            for (const ExplicitAttribute* a :
                 e ? e->allExplicitAttributes() : std::vector<const ExplicitAttribute*>()) {
                KvAnsiString name = a->name();
                name.makeLower();
                if (name == attribute)
                    m_unique.push_back(a);
            }
        }
    }

    void run(int64_t partBytes);
    // The problems of the parts not yet taken, after an exception ended the read.
    void takeProblems() {
        for (Part& part : m_parts)
            m_s.take(part.scan);
    }

private:
    void scanParts(const std::vector<int64_t>& points);
    void createInstances();
    void appendInstances(const std::vector<int32_t>& numbers, const std::vector<uint32_t>& order,
                         ZeroedArray<int32_t>& inOrder, MadeInstances& made);
    void readFields(Part& part, bool link, bool collectLinks);
    void makeLinks();
    void linkFailure(int32_t number, const std::string& message);
    void uniqueValues();
    void removeFailed();
    void keepNumbers();
    void linkInverses();
    // Runs a pass over the parts, then takes their problems in part order.
    template <class Pass>
    void pass(Pass&& onePart) {
        for (Part& part : m_parts)
            part.scan.m_stopped = m_s.m_stopped;
        kvSpfRunParts(m_parts.size(), m_threads, true, [&](size_t i) { onePart(m_parts[i]); });
        takeProblems();
    }

    KvSpfScan& m_s;
    Model& m_model;
    InstanceFactory& m_factory;
    bool m_stop;
    bool m_rulesByWalk;
    unsigned m_threads = 1;
    std::vector<Part> m_parts;
    size_t m_count = 0;         // records
    bool m_inStubOrder = false; // the parts' instances were appended part after part
    KvSpfIdIndex m_ids;
    // The rules each record is checked against once it is read, and the entity of each record's
    // instance among them (KvSpfRules::kNoEntity without one).
    const KvSpfRules* m_rules;
    std::vector<uint16_t> m_entities;
    bool m_checkValues;
    std::vector<const ExplicitAttribute*> m_unique;
};

// The entities of the instances of a read, by their numbers.
class IdEntities : public KvSpfOrdinals {
public:
    explicit IdEntities(const KvSpfIdIndex& ids)
        : m_ids(ids) {
        setTable(ids.denseEntities(), ids.denseCount());
    }
    uint16_t ordinalOf(int32_t number) const override { return m_ids.entity(number); }

private:
    const KvSpfIdIndex& m_ids;
};

void SectionRead::run(int64_t partBytes) {
    const int64_t bytes = m_s.m_n - m_s.m_p;
    size_t parts = 1;
    // A read that stops at its first error, or whose model fails every record, is one part.
    if (!m_stop && m_model.mode() == kSdaiReadWrite) {
        if (partBytes <= 0 && kvSpfThreads() > 1)
            partBytes = std::max(kPartBytes, bytes / (kPartsPerThread * int64_t(kvSpfThreads())));
        if (partBytes > 0)
            parts = size_t(std::min<int64_t>((bytes + partBytes - 1) / partBytes, kMaxParts));
    }
    const std::vector<int64_t> points = splitPoints(m_s, m_s.m_p, std::max<size_t>(parts, 1));
    m_threads = unsigned(std::min<size_t>(kvSpfThreads(), points.size()));
    scanParts(points);
    createInstances();
    // With the instances in id order, each record's inverse links are made as soon as it is
    // read, while it is at hand, in the order one thread makes them after the pass; on several
    // threads they are collected and made after the pass, on the threads too.
    const bool linking = m_inStubOrder && m_model.mode() == kSdaiReadWrite;
    pass([&](Part& part) { readFields(part, linking, linking && m_threads > 1); });
    if (m_checkValues)
        uniqueValues();
    removeFailed();
    keepNumbers();
    m_s.m_record = 0;
    if (linking)
        makeLinks();
    else if (m_model.mode() == kSdaiReadWrite)
        linkInverses();
}

// Each value of a UNIQUE attribute that an earlier record has: a warning at it, naming both.
void SectionRead::uniqueValues() {
    std::unordered_map<const ExplicitAttribute*, std::unordered_map<std::string, int32_t>> first;
    for (Part& part : m_parts) {
        for (const KvSpfRuleCheck::UniqueValue& v : part.uniqueValues) {
            const auto [at, fresh] = first[v.attribute].emplace(v.value, v.record);
            if (fresh)
                continue;
            m_s.m_record = v.record;
            m_s.warn(v.offset, v.parameter,
                     "attribute " + v.attribute->name().str() + " repeats the value of #" +
                         std::to_string(at->second) + " ('" + v.value.substr(0, 64) +
                         (v.value.size() > 64 ? "..." : "") +
                         "'): a UNIQUE rule wants each value once");
        }
        part.uniqueValues.clear();
    }
    m_s.m_record = 0;
}

// Removed once every record is read, so what refers to a failed record does not depend on the
// order of the records (its id tests as erased from now on).
void SectionRead::removeFailed() {
    for (const Part& part : m_parts)
        for (KvDbStub* stub : part.failed)
            m_model.removeEntityInstance(KvDAIObjectId(stub));
}

// The links the parts collected, bucket by bucket on the threads, each bucket's in part order:
// every target's links are made in the order one thread makes them (the instances are in id
// order). A link into the instance of a record that failed is not made: that instance went with
// what one thread links into it. The failures of the links of the pass and of these follow the
// problems of the pass, in id order, as one thread reports them.
void SectionRead::makeLinks() {
    struct Failed {
        int32_t number;
        std::string message;
    };
    std::vector<std::vector<Failed>> failures(PartLinks::kBuckets);
    kvSpfRunParts(PartLinks::kBuckets, m_threads, true, [&](size_t b) {
        for (Part& part : m_parts) {
            if (!part.links)
                continue;
            struct Release {
                PartLinks& links;
                size_t b;
                ~Release() { links.release(b); }
            } const release{*part.links, b};
            for (const PartLinks::Link& link : part.links->bucket(b)) {
                ApplicationInstance* target = link.target->object();
                if (!target)
                    continue;
                auto* own = reinterpret_cast<KvDbStub*>(link.own & ~uintptr_t(1));
                try {
                    KvInverseLinkSink::link(*target, link.name, (link.own & 1) != 0,
                                            KvDAIObjectId(own));
                } catch (const std::bad_alloc&) {
                    throw;
                } catch (const std::exception& e) {
                    failures[b].push_back(
                        {own->instanceNumber(), std::string("inverse attributes: ") + e.what()});
                }
            }
        }
    });
    std::vector<Failed> all;
    for (const Part& part : m_parts)
        for (const auto& [number, message] : part.linkFailures)
            all.push_back({number, message});
    for (std::vector<Failed>& bucket : failures)
        all.insert(all.end(), std::make_move_iterator(bucket.begin()),
                   std::make_move_iterator(bucket.end()));
    std::stable_sort(all.begin(), all.end(),
                     [](const Failed& a, const Failed& b) { return a.number < b.number; });
    for (const Failed& f : all)
        linkFailure(f.number, f.message);
    m_s.m_record = 0;
}

// Pass 1: each part scans its records up to the next part's start. A scan that ends past that
// start (the split lay inside a record, a string or a comment) scans the next part again from
// where it ended; a scan that met the end of the section ends the read's records there.
void SectionRead::scanParts(const std::vector<int64_t>& points) {
    std::vector<char> going(points.size(), 0);
    m_parts.reserve(points.size());
    for (size_t i = 0; i < points.size(); ++i) {
        m_parts.emplace_back(m_s.m_file, m_stop, points[i]);
        m_parts.back().scan.m_dropPages = m_s.m_dropPages;
    }
    auto scanPart = [&](size_t i) {
        const int64_t limit = i + 1 < points.size() ? points[i + 1] : INT64_MAX;
        Part& part = m_parts[i];
        part.limit = limit;
        const int64_t bytes = std::min<int64_t>(limit, m_s.m_n) - part.scan.m_p;
        part.records.list.reserve(size_t(std::max<int64_t>(bytes, 0) / 64));
        going[i] = part.scan.records(part.records, limit);
    };
    // The parts from the first up to `valid` started where one thread's scan is at a record.
    size_t valid = 1;
    try {
        kvSpfRunParts(points.size(), m_threads, false, scanPart);
        size_t first = 0;
        for (size_t i = 0; i < valid; ++i) {
            Part& part = m_parts[i];
            part.first = first;
            first += part.records.list.size();
            m_s.take(part.scan);
            m_s.m_p = part.scan.m_p;
            m_count = first;
            if (!going[i] || i + 1 == points.size())
                break;
            valid = i + 2;
            if (part.scan.m_p != points[i + 1]) {
                m_parts[i + 1] = Part(m_s.m_file, m_stop, part.scan.m_p);
                m_parts[i + 1].scan.m_dropPages = m_s.m_dropPages;
                scanPart(i + 1);
            }
        }
    } catch (...) {
        m_parts.erase(m_parts.begin() + std::ptrdiff_t(valid), m_parts.end());
        throw;
    }
    m_parts.erase(m_parts.begin() + std::ptrdiff_t(valid), m_parts.end());
}

// The instances, made part by part in file order (so their problems come in file order), then
// added to the model in ascending instance number: ids order by their stubs' creation, so the
// members of every SET come out in number order whatever the order of the records in the file.
void SectionRead::createInstances() {
    // Whether the numbers rise from record to record (from 0): while they do, the last one is
    // the greatest, and the others are looked at again only when they do not.
    bool ascending = true;
    int32_t last = 0;
    for (size_t p = 0; p < m_parts.size() && ascending; ++p) {
        for (const KvSpfRecord& r : m_parts[p].records.list) {
            if (r.number <= last) {
                ascending = false;
                break;
            }
            last = r.number;
        }
    }
    int64_t maxNumber = last;
    if (!ascending) {
        maxNumber = 0;
        for (const Part& part : m_parts)
            for (const KvSpfRecord& r : part.records.list)
                maxNumber = std::max<int64_t>(maxNumber, r.number);
    }
    m_ids.reserve(maxNumber, int64_t(m_count));
    m_model.reserveInstances(int32_t(m_count));
    // Out of order: the numbers of all records, sorted for the order of the stubs and for the
    // duplicates.
    std::vector<int32_t> numbers;
    std::vector<bool> duplicate;
    std::vector<uint32_t> order;
    if (!ascending) {
        numbers.reserve(m_count);
        for (const Part& part : m_parts)
            for (const KvSpfRecord& r : part.records.list)
                numbers.push_back(r.number);
        order = numberOrder(numbers, duplicate);
    }
    const Schema* schema = m_model.underlyingSchema().get();
    MadeInstances made(m_count, m_threads);
    // In number order, the numbers of the records, as the pass leaves them.
    ZeroedArray<int32_t> inOrder(ascending ? m_count : 0);
    m_entities.assign(m_count, KvSpfRules::kNoEntity);
    const std::unique_ptr<EntityMakers> makers = std::make_unique<EntityMakers>();
    pass([&](Part& part) {
        KvSpfScan& s = part.scan;
        DropBehind drop(m_s, part.records);
        std::string reason;
        alignas(8) char lower[136];
        // What the loop reads of the read and of the part, in locals: a maker's call could
        // otherwise change any of it, so each would be read again for every record.
        KvSpfRecord* const records = part.records.list.data();
        const size_t count = part.records.list.size();
        const bool anyDuplicate = !duplicate.empty();
        KvSmartPtr<ApplicationInstance>* const madeHere = made.data() + part.first;
        int32_t* const numberAt = ascending ? inOrder.data() + part.first : nullptr;
        uint16_t* const entityAt = m_entities.data() + part.first;
        const KvSpfRules* const rules = m_rules;
        EntityMakers& makerTable = *makers;
        const std::string_view file = s.m_file;
        for (size_t i = 0; i < count; ++i) {
            if (s.m_stopped)
                break;
            KvSpfRecord& r = records[i];
            drop.at(r.nameBegin);
            s.m_record = r.number;
            if (anyDuplicate && duplicate[part.first + i]) {
                s.error(part.records.start(i),
                        "duplicate instance number #" + std::to_string(r.number));
                r.number = 0;
                continue;
            }
            const std::string_view name = entityNameOf(s, r);
            const EntityMakers::Key key = EntityMakers::keyOf(file, name);
            const EntityMakers::Entry* known = makerTable.find(key, name.data());
            KvSmartPtr<ApplicationInstance>& instance = madeHere[i];
            EntityMaker maker;
            if (known) {
                instance = known->make ? known->make(known->context)
                                       : m_factory.createEntityInstance(known->lower);
            } else if (lowerName(s, r, name, lower, reason)) {
                maker = m_factory.entityMaker(lower);
                instance =
                    maker ? maker.make(maker.context) : m_factory.createEntityInstance(lower);
            } else {
                part.leftOut.emplace_back(r.number, std::move(reason));
                r.number = 0;
                continue;
            }
            if (!instance) {
                if (known)
                    std::memcpy(lower, known->lower, sizeof known->lower);
                noInstance(s, r, name, lower, schema, reason);
                part.leftOut.emplace_back(r.number, std::move(reason));
                r.number = 0;
                continue;
            }
            if (numberAt)
                numberAt[i] = r.number;
            if (!rules) {
                if (!known)
                    makerTable.add(key, name.data(), lower, maker, nullptr, KvSpfRules::kNoEntity);
                continue;
            }
            const Entity* entity = instance->getInstanceType();
            const uint16_t ordinal =
                known && known->entity == entity ? known->ordinal : rules->ordinal(entity);
            entityAt[i] = ordinal;
            if (!known)
                makerTable.add(key, name.data(), lower, maker, entity, ordinal);
        }
    });
    appendInstances(numbers, order, inOrder, made);
    for (Part& part : m_parts)
        for (auto& [number, reason] : part.leftOut)
            if (!m_ids.get(number))
                m_ids.leaveOut(number, std::move(reason));
}

void SectionRead::appendInstances(const std::vector<int32_t>& numbers,
                                  const std::vector<uint32_t>& order, ZeroedArray<int32_t>& inOrder,
                                  MadeInstances& made) {
    m_inStubOrder = order.empty();
    if (!order.empty()) {
        for (const uint32_t index : order) {
            if (!made[index])
                continue;
            const int32_t number = numbers[index];
            m_ids.put(number, m_model.appendEntityInstance(std::move(made[index]), number).stub(),
                      m_entities[index]);
        }
        return;
    }
    // In file order, which is number order: all at once.
    ZeroedArray<KvDbStub*> stubs(m_count);
    m_model.appendEntityInstances(made.data(), inOrder.data(), m_count, stubs.data(), m_threads,
                                  true);
    // Numbers that each have a place of their own in the index go in on the threads, in slices.
    const bool dense = m_count == 0 || m_ids.hasPlace(inOrder[m_count - 1]);
    const size_t slices = dense ? std::clamp<size_t>(m_count / 65536, 1, m_threads) : 1;
    kvSpfRunParts(slices, m_threads, false, [&](size_t slice) {
        for (size_t i = m_count * slice / slices; i < m_count * (slice + 1) / slices; ++i)
            if (stubs[i])
                m_ids.put(inOrder[i], stubs[i], m_entities[i]);
    });
}

// Pass 2: the parameters of a part's records; with `link`, then the inverse links of each record
// that read (into the part's links with `collectLinks`), their failures kept for the end of the
// pass.
void SectionRead::readFields(Part& part, bool link, bool collectLinks) {
    KvSpfScan& s = part.scan;
    if (collectLinks)
        part.links = std::make_unique<PartLinks>();
    struct Sink {
        KvInverseLinkSink* before;
        ~Sink() { KvInverseLinkSink::setCurrent(before); }
    } const sink{KvInverseLinkSink::setCurrent(part.links.get())};
    KvSpfReadFiler filer(s.m_file, &m_ids, &s);
    filer.setChecksRules(m_rules != nullptr);
    const IdEntities entities(m_ids);
    std::optional<KvSpfRuleCheck> check;
    if (m_rules)
        check.emplace(*m_rules, entities, s.m_file, s);
    if (check && m_checkValues)
        check->checkValues(&m_unique, &part.uniqueValues);
    DropBehind drop(m_s, part.records);
    for (size_t i = 0; i < part.records.list.size(); ++i) {
        const KvSpfRecord& r = part.records.list[i];
        drop.at(r.nameBegin);
        if (s.m_stopped)
            break;
        KvDbStub* stub = r.number ? m_ids.get(r.number) : nullptr;
        if (!stub || stub->isErased())
            continue;
        s.m_record = r.number;
        if (check)
            check->setRecordNumber(r.number);
        ApplicationInstance* instance = stub->object();
        filer.setRecord(r.paramsBegin, r.paramsEnd);
        bool failed = false;
        bool fatal = false;
        try {
            instance->inFields(&filer);
            filer.expectRecordEnd();
            if (check && m_rulesByWalk)
                check->record(r.paramsBegin, r.paramsEnd, m_entities[part.first + i]);
            else if (check)
                check->record(r.paramsBegin, r.paramsEnd, m_entities[part.first + i],
                              filer.parameterStarts(), filer.plainLists());
        } catch (const KvSpfError& e) {
            s.error(e.offset(), e.message(), e.attribute());
            failed = true;
        } catch (const DaiException& e) {
            const uint32_t code = e.daiCode();
            s.error(filer.offset(),
                    std::to_string(code) + " " + e.text().str() +
                        (e.location().isEmpty() ? "" : " (" + e.location().str() + ")"),
                    filer.attribute());
            failed = true;
            fatal = code == kDaiAccessNotReadWrite || code == kDaiAccessNotDefined;
        } catch (const KvError& e) {
            s.error(filer.offset(), e.what(), filer.attribute());
            failed = true;
        } catch (const std::bad_alloc&) {
            throw;
        } catch (const std::exception& e) {
            s.error(filer.offset(), e.what(), filer.attribute());
            failed = true;
        }
        if (failed)
            part.failed.push_back(stub);
        if (fatal)
            break;
        if (!failed && link) {
            try {
                instance->setInverseCounterParts();
            } catch (const std::bad_alloc&) {
                throw;
            } catch (const std::exception& e) {
                part.linkFailures.emplace_back(r.number,
                                               std::string("inverse attributes: ") + e.what());
            }
        }
    }
}

// Inverse attributes of every instance on the calling thread (a model that cannot be written
// failed at its first record already), their failures reported at their records.
void SectionRead::linkInverses() {
    auto failed = [&](const KvDAIObjectId& id, const std::exception& e) {
        linkFailure(id.stub() ? id.stub()->instanceNumber() : 0,
                    std::string("inverse attributes: ") + e.what());
    };
    // The instances are all new: no inverse to clear first.
    m_model.linkNewInverseAttributes(0, m_model.appendCount(), nullptr, failed);
}

// An error of the inverse links of the instance of a number, at its record (or the end of the
// section).
void SectionRead::linkFailure(int32_t number, const std::string& message) {
    int64_t offset = m_s.m_p;
    m_s.m_record = 0;
    for (const Part& part : m_parts) {
        const auto& numbers = part.numbers;
        const auto r = std::find(numbers.begin(), numbers.end(), number);
        if (number != 0 && r != numbers.end()) {
            // The part's records again, as its scan found them.
            KvSpfScan again(m_s.m_file, false);
            again.m_p = part.begin;
            KvSpfRecords records;
            again.records(records, part.limit);
            const size_t i = size_t(r - numbers.begin());
            if (i < records.list.size())
                offset = records.start(i);
            m_s.m_record = number;
            break;
        }
    }
    m_s.error(offset, message);
}

// The records of the parts give way to their numbers before the links are made, which need
// room of their own: a record's place is found again, by a scan, only for a link that fails.
void SectionRead::keepNumbers() {
    for (Part& part : m_parts) {
        // Sized once and written through a pointer: no room test a record.
        const size_t base = part.numbers.size();
        part.numbers.resize(base + part.records.list.size());
        int32_t* out = part.numbers.data() + base;
        for (const KvSpfRecord& r : part.records.list)
            *out++ = r.number;
        part.records = KvSpfRecords();
    }
}

} // namespace

KvSpfReader::KvSpfReader(InstanceFactory* factory)
    : m_factory(factory) {}
KvSpfReader::KvSpfReader(InstanceFactory* factory, Options options)
    : m_factory(factory)
    , m_options(options) {}

bool KvSpfReader::readFile(const std::string& path, Model& model, KvSpfReadResult& result) const {
    auto fail = [&](const std::string& why) {
        KvSpfProblem p;
        p.error = true;
        p.message = "cannot read " + path + ": " + why;
        result.problems.push_back(p);
        ++result.errors;
        return false;
    };
    KvSpfFileView view;
    std::string why;
    if (!view.open(path, why))
        return fail(why);
    const bool ok = readBytes(view.bytes(), view.mapped(), model, result);
    if (view.changed())
        return fail("the file changed while it was read");
    return ok;
}

bool KvSpfReader::read(std::string_view file, Model& model, KvSpfReadResult& result) const {
    return readBytes(file, false, model, result);
}

bool KvSpfReader::readBytes(std::string_view file, bool dropPages, Model& model,
                            KvSpfReadResult& result) const {
    KvSpfScan s(file, m_options.stopAtFirstError);
    s.m_dropPages = dropPages;
    if (model.numEntityInstances() > 0) {
        s.error(0, "the model already holds instances");
    } else if (!m_factory) {
        s.error(0, "no instance factory");
    } else {
        try {
            std::vector<std::string> header;
            if (s.header(header)) {
                model.setHeaderRecords(header);
                // What the records build lives as long as the model: its small blocks come in
                // bulk.
                KvAllocBulkScope bulk;
                SectionRead section(s, model, *m_factory, m_options);
                try {
                    section.run(m_options.partBytes);
                } catch (const std::bad_alloc&) {
                    section.takeProblems();
                    throw;
                }
                s.trailer();
            }
        } catch (const std::bad_alloc&) {
            s.m_record = 0;
            s.error(s.m_p, "out of memory");
        }
    }
    s.report(result);
    result.instances = model.numEntityInstances();
    return result.errors == 0;
}

int64_t KvSpfReader::countTokens(std::string_view file) {
    int64_t tokens = 0;
    const char* p = file.data();
    const char* end = p + file.size();
    while (p < end) {
        const char c = *p;
        if (c == ' ' || c == '\n' || c == '\r' || c == '\t') {
            ++p;
            continue;
        }
        ++tokens;
        if (c == '/' && p + 1 < end && p[1] == '*') {
            --tokens;
            const char* q = p + 2;
            while (q + 1 < end && !(q[0] == '*' && q[1] == '/'))
                ++q;
            if (q + 1 >= end)
                return -1;
            p = q + 2;
        } else if (c == '\'' || c == '"') {
            const char* q = p + 1;
            for (;;) {
                q = static_cast<const char*>(std::memchr(q, c, size_t(end - q)));
                if (!q)
                    return -1;
                ++q;
                if (c == '\'' && q < end && *q == '\'') {
                    ++q;
                    continue;
                }
                break;
            }
            p = q;
        } else if (c == '#' || spfIsNameChar(c) || c == '-' || c == '+' || c == '.') {
            const char* q = p + 1;
            if (c == '.') { // .ENUM.
                while (q < end && spfIsNameChar(*q))
                    ++q;
                if (q < end && *q == '.')
                    ++q;
            } else {
                while (q < end && (spfIsNameChar(*q) || *q == '.' || *q == '-' || *q == '+'))
                    ++q;
            }
            p = q;
        } else if (c == '(' || c == ')' || c == ',' || c == ';' || c == '=' || c == '$' ||
                   c == '*') {
            ++p;
        } else {
            return -1;
        }
    }
    return tokens;
}

} // namespace KvDAI
