// Models: instances, their stubs and numbers, and the access mode.
#include <sdai/Model.h>

#include <BK_Alloc/KvAlloc.h>
#include <BK_Root/KvError.h>
#include <BK_Root/KvRxClass.h>
#include <BK_Root/KvRxObjectImpl.h>
#include <sdai/ApplicationInstance.h>
#include <sdai/Schema.h>

#include "KvSpfWorkers.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

// Stubs live for the whole process: ids are plain values that may outlive their instance and
// their model, and must still answer isErased() safely. They are freed at exit. Chunks double
// up to 2 MB, aligned to their size.
struct KvDbStubPool {
    static KvDbStub* make() {
        KvDbStubPool& pool = instance();
        std::lock_guard guard(pool.m_lock);
        if (pool.m_used == pool.m_size)
            pool.grow();
        KvDbStub* stub = ::new (&pool.m_chunk[pool.m_used++]) KvDbStub();
        stub->m_serial = ++pool.m_serial;
        return stub;
    }
    // The places of `count` stubs of consecutive serials, taken under one lock: runs of places
    // side by side, the first of each the stub of its index `first`. Each stub is made by makeAt.
    struct Run {
        size_t first;
        KvDbStub* stubs;
    };
    static uint64_t takeMany(size_t count, std::vector<Run>& runs) {
        KvDbStubPool& pool = instance();
        std::lock_guard guard(pool.m_lock);
        for (size_t i = 0; i < count;) {
            if (pool.m_used == pool.m_size)
                pool.grow();
            const size_t n = std::min(count - i, pool.m_size - pool.m_used);
            runs.push_back({i, &pool.m_chunk[pool.m_used]});
            pool.m_used += n;
            i += n;
        }
        const uint64_t serial = pool.m_serial + 1;
        pool.m_serial += count;
        return serial;
    }
    // A walk of the runs of a takeMany by rising index: the run at hand, the last one, and the
    // first index past the run at hand.
    struct RunWalk {
        const Run* run = nullptr;
        const Run* last = nullptr;
        size_t nextFirst = SIZE_MAX;
    };
    static RunWalk walk(const std::vector<Run>& runs) {
        RunWalk w;
        if (!runs.empty()) {
            w.run = runs.data();
            w.last = runs.data() + (runs.size() - 1);
            w.nextFirst = w.run < w.last ? w.run[1].first : SIZE_MAX;
        }
        return w;
    }
    // Makes the stub of index `i` of a takeMany whose first serial was `serial`; the walk is at
    // the run of a lower index or of i, and moves on to the run of i.
    static KvDbStub* makeAt(RunWalk& w, size_t i, uint64_t serial) {
        while (i >= w.nextFirst) {
            ++w.run;
            w.nextFirst = w.run < w.last ? w.run[1].first : SIZE_MAX;
        }
        KvDbStub* stub = ::new (&w.run->stubs[i - w.run->first]) KvDbStub();
        stub->m_serial = serial + i;
        return stub;
    }

private:
    static constexpr size_t kFirstChunk = 1024;
    static constexpr size_t kHugeChunkBytes = size_t(2) << 20;
    static constexpr size_t kLastChunk = kHugeChunkBytes / sizeof(KvDbStub);

    void grow() {
        const size_t size = m_size ? std::min(m_size * 2, kLastChunk) : kFirstChunk;
        const size_t bytes = size * sizeof(KvDbStub);
        void* block = bytes == kHugeChunkBytes ? std::aligned_alloc(kHugeChunkBytes, bytes)
                                               : std::malloc(bytes);
        if (!block)
            throw std::bad_alloc();
        if (bytes == kHugeChunkBytes)
            kvrxAdviseHugePages(block, bytes);
        try {
            m_chunks.push_back(block);
        } catch (...) {
            std::free(block);
            throw;
        }
        // Each stub is made when it is handed out.
        m_chunk = static_cast<KvDbStub*>(block);
        m_size = size;
        m_used = 0;
    }
    static KvDbStubPool& instance() {
        static KvDbStubPool s_pool;
        return s_pool;
    }
    ~KvDbStubPool() {
        for (void* block : m_chunks)
            std::free(block);
    }
    std::mutex m_lock;
    std::vector<void*> m_chunks;
    KvDbStub* m_chunk = nullptr;
    size_t m_size = 0;
    size_t m_used = 0;
    uint64_t m_serial = 0;
};

namespace KvDAI {

namespace {
// Numbers and stubs through the platform allocator, so those made while a file is read come in
// bulk.
template <class T>
using PlatformAllocator = KvPlatformAllocator<T>;
using NumberMap = std::map<int32_t, KvDbStub*, std::less<int32_t>,
                           PlatformAllocator<std::pair<const int32_t, KvDbStub*>>>;

// The live instances by number. Numbers that come in ascending order (a file's, or the next
// free one) go at the end of `ascending`; a removed one leaves its entry there, empty, for a
// later instance of the same number, so the vector stays sorted. Other numbers go to `others`.
// Each number has at most one entry.
class NumberIndex {
public:
    size_t size() const { return m_live; }
    void reserve(size_t count) { m_ascending.reserve(count); }

    KvDbStub* get(int32_t number) const {
        if (const Entry* e = find(number))
            return e->stub;
        const auto it = m_others.find(number);
        return it == m_others.end() ? nullptr : it->second;
    }
    // Room for `count` numbers above every number held, filled through entriesFrom() (on
    // several threads, each its own entries) from the index the call returns.
    size_t extend(size_t count) {
        const size_t first = m_ascending.size();
        m_ascending.resize(first + count);
        m_live += count;
        return first;
    }
    struct Entry {
        int32_t number;
        KvDbStub* stub;
    };
    // The entries from `entry` on.
    Entry* entriesFrom(size_t entry) { return m_ascending.data() + entry; }
    // False when the number is taken.
    bool insert(int32_t number, KvDbStub* stub) {
        if (m_ascending.empty() || m_ascending.back().number < number) {
            m_ascending.push_back({number, stub});
        } else if (Entry* e = find(number)) {
            if (e->stub)
                return false;
            e->stub = stub;
        } else if (!m_others.emplace(number, stub).second) {
            return false;
        }
        ++m_live;
        return true;
    }
    void erase(int32_t number) {
        if (Entry* e = find(number)) {
            if (e->stub)
                --m_live;
            e->stub = nullptr;
        } else if (m_others.erase(number)) {
            --m_live;
        }
    }
    // The lowest number from 1 on that is not taken.
    int32_t lowestFree() const {
        int32_t expected = 1;
        auto taken = [&](int32_t n) {
            if (n != expected)
                return false;
            ++expected;
            return true;
        };
        auto other = m_others.begin();
        for (const Entry& e : m_ascending) {
            if (!e.stub)
                continue;
            for (; other != m_others.end() && other->first < e.number; ++other)
                if (!taken(other->first))
                    return expected;
            if (!taken(e.number))
                return expected;
        }
        for (; other != m_others.end(); ++other)
            if (!taken(other->first))
                return expected;
        return expected;
    }

private:
    const Entry* find(int32_t number) const {
        if (m_ascending.empty() || number > m_ascending.back().number ||
            number < m_ascending.front().number)
            return nullptr; // so a new number at the end is known new at once
        // Numbers without gaps find their entry at once.
        const int64_t guess = int64_t(number) - m_ascending.front().number;
        if (guess >= 0 && guess < int64_t(m_ascending.size()) &&
            m_ascending[size_t(guess)].number == number)
            return &m_ascending[size_t(guess)];
        const auto it = std::lower_bound(m_ascending.begin(), m_ascending.end(), number,
                                         [](const Entry& e, int32_t n) { return e.number < n; });
        return it != m_ascending.end() && it->number == number ? &*it : nullptr;
    }
    Entry* find(int32_t number) {
        return const_cast<Entry*>(static_cast<const NumberIndex*>(this)->find(number));
    }

    std::vector<Entry, PlatformAllocator<Entry>> m_ascending;
    NumberMap m_others;
    size_t m_live = 0;
};
} // namespace

struct Model::Impl {
    KvSmartPtr<Schema> schema;
    std::vector<KvDbStub*, PlatformAllocator<KvDbStub*>> stubs; // append order, erased included
    NumberIndex byNumber;                                       // the live instances
    int64_t nextNumber = 1; // one above the largest number given; may pass INT32_MAX
    std::vector<std::string> headerRecords;

    // The number after the largest one given; once #2147483647 is taken, the lowest free one.
    int32_t freeNumber() const {
        return nextNumber <= INT32_MAX ? int32_t(nextNumber) : byNumber.lowestFree();
    }
};

KV_RX_DEFINE_MEMBERS(Model, KvRxObject, u"KvDAI::Model")

KvSmartPtr<Model> Model::createObject() {
    return KvRxObjectImpl<Model>::createObject();
}

KvSmartPtr<Model> Model::createObject(const KvSmartPtr<Schema>& schema, SdaiAccessMode mode) {
    KvSmartPtr<Model> model = KvRxObjectImpl<Model>::createObject();
    if (model) {
        model->m_impl->schema = schema;
        model->m_mode = mode;
    }
    return model;
}

Model::Model()
    : m_impl(new Impl) {}

Model::~Model() {
    // Erase every stub first, so instances released below (and anything that still holds
    // their ids) see them as erased.
    std::vector<KvSmartPtr<ApplicationInstance>> held;
    held.reserve(m_impl->stubs.size());
    for (KvDbStub* stub : m_impl->stubs) {
        if (stub->m_object) {
            held.emplace_back(stub->m_object, kKvRxObjAttach);
            stub->m_object = nullptr;
            stub->m_model = nullptr;
        }
    }
    held.clear();
}

const KvSmartPtr<Schema>& Model::underlyingSchema() const {
    return m_impl->schema;
}
void Model::setUnderlyingSchema(const KvSmartPtr<Schema>& schema) {
    m_impl->schema = schema;
}

KvDAIObjectId Model::appendEntityInstance(KvSmartPtr<ApplicationInstance> instance) {
    return appendEntityInstance(std::move(instance), m_impl->freeNumber());
}

KvDAIObjectId Model::appendEntityInstance(KvSmartPtr<ApplicationInstance> instance,
                                          int32_t number) {
    if (!instance || number <= 0)
        throw KvError(eInvalidInput);
    if (instance->m_stub && !instance->m_stub->isErased())
        throw KvError(eInvalidInput);
    NumberIndex& numbers = m_impl->byNumber;
    if (numbers.get(number))
        throw KvError(eDuplicateKey);
    // Everything that can fail comes before the instance is handed over. The stub list grows
    // geometrically; a failed number entry takes the stub back out.
    KvDbStub* stub = KvDbStubPool::make();
    m_impl->stubs.push_back(stub);
    try {
        numbers.insert(number, stub);
    } catch (...) {
        m_impl->stubs.pop_back();
        throw;
    }
    stub->m_number = number;
    stub->m_model = this;
    stub->m_object = instance.detach(); // the model's reference
    if (number >= m_impl->nextNumber)
        m_impl->nextNumber = int64_t(number) + 1;
    stub->m_object->m_stub = stub;
    return KvDAIObjectId(stub);
}

void Model::appendEntityInstances(KvSmartPtr<ApplicationInstance>* instances,
                                  const int32_t* numbers, size_t count, KvDbStub** stubs,
                                  unsigned threads, bool newInstances) {
    // In bulk only numbers that rise above every number given so far, of instances in no model;
    // anything else one by one. The instances lie all over memory: they are looked at, and tied
    // to their stubs, in slices on the threads.
    const size_t slices = std::max<size_t>(1, std::min<size_t>(threads, count / 16384));
    struct Slice {
        size_t made = 0; // instances
        int32_t first = 0;
        int32_t last = 0;
        bool rising = true; // numbers rise and no instance belongs to a model
        size_t firstStub = 0;
    };
    std::vector<Slice> slice(slices);
    auto range = [&](size_t k, size_t& begin, size_t& end) {
        begin = count * k / slices;
        end = count * (k + 1) / slices;
    };
    kvSpfRunParts(slices, threads, false, [&](size_t k) {
        size_t begin, end;
        range(k, begin, end);
        // Counted in locals, the slice written once.
        Slice f;
        for (size_t i = begin; i < end; ++i) {
            const ApplicationInstance* instance = instances[i].get();
            if (!instance)
                continue;
            const int32_t number = numbers[i];
            if ((!newInstances && instance->m_stub && !instance->m_stub->isErased()) ||
                (f.made && number <= f.last))
                f.rising = false;
            f.first = f.made ? f.first : number;
            f.last = number;
            ++f.made;
        }
        slice[k] = f;
    });
    int64_t last = m_impl->nextNumber - 1;
    size_t made = 0;
    bool bulk = true;
    for (Slice& f : slice) {
        f.firstStub = made;
        if (!f.made)
            continue;
        bulk = bulk && f.rising && f.first > last;
        last = f.last;
        made += f.made;
    }
    if (!bulk) {
        for (size_t i = 0; i < count; ++i)
            stubs[i] = instances[i]
                           ? appendEntityInstance(std::move(instances[i]), numbers[i]).stub()
                           : nullptr;
        return;
    }
    // What can fail comes first: the room for the stubs, then their places (the pool keeps them
    // for good). Each stub is made where it is tied to its instance.
    m_impl->stubs.reserve(m_impl->stubs.size() + made);
    m_impl->byNumber.reserve(m_impl->byNumber.size() + made);
    std::vector<KvDbStubPool::Run> runs;
    const uint64_t serial = KvDbStubPool::takeMany(made, runs);
    const size_t stubBase = m_impl->stubs.size();
    m_impl->stubs.resize(stubBase + made);
    const size_t entryBase = m_impl->byNumber.extend(made);
    if (made)
        m_impl->nextNumber = last + 1;
    KvDbStub** const stubSlots = m_impl->stubs.data() + stubBase;
    NumberIndex::Entry* const entries = m_impl->byNumber.entriesFrom(entryBase);
    kvSpfRunParts(slices, threads, false, [&](size_t k) {
        size_t begin, end;
        range(k, begin, end);
        // The arrays in locals: the stores of the loop could otherwise change what it reads.
        KvSmartPtr<ApplicationInstance>* const given = instances;
        const int32_t* const numberOf = numbers;
        KvDbStub** const stubOf = stubs;
        KvDbStub** const slots = stubSlots;
        NumberIndex::Entry* const numbered = entries;
        Model* const model = this;
        const uint64_t firstSerial = serial;
        KvDbStubPool::RunWalk run = KvDbStubPool::walk(runs);
        for (size_t i = begin, j = slice[k].firstStub; i < end; ++i) {
            stubOf[i] = nullptr;
            if (!given[i])
                continue;
            KvDbStub* stub = KvDbStubPool::makeAt(run, j, firstSerial);
            const int32_t number = numberOf[i];
            stubOf[i] = stub;
            slots[j] = stub;
            numbered[j] = {number, stub};
            stub->m_number = number;
            stub->m_model = model;
            stub->m_object = given[i].detach(); // the model's reference
            stub->m_object->m_stub = stub;
            ++j;
        }
    });
}

KvDAIObjectId Model::getEntityInstance(int32_t number) const {
    return KvDAIObjectId(m_impl->byNumber.get(number));
}

void Model::reserveInstances(int32_t count) {
    if (count <= 0)
        return;
    m_impl->stubs.reserve(m_impl->stubs.size() + size_t(count));
    m_impl->byNumber.reserve(m_impl->byNumber.size() + size_t(count));
}

int32_t Model::numEntityInstances() const {
    return int32_t(m_impl->byNumber.size());
}

KvArray<KvDAIObjectId> Model::entityInstances() const {
    // The ids are written in place, the array sized once for the live instances.
    KvArray<KvDAIObjectId> ids;
    const int32_t live = numEntityInstances();
    ids.resize(live);
    KvDAIObjectId* out = ids.asArrayPtr();
    int32_t n = 0;
    for (KvDbStub* stub : m_impl->stubs) {
        if (!stub->m_object)
            continue;
        if (n < live)
            out[n++] = KvDAIObjectId(stub);
        else
            ids.append(KvDAIObjectId(stub));
    }
    if (n < live)
        ids.resize(n);
    return ids;
}

bool Model::removeEntityInstance(const KvDAIObjectId& id) {
    KvDbStub* stub = id.stub();
    if (!stub || stub->m_model != this || !stub->m_object)
        return false;
    KvSmartPtr<ApplicationInstance> dropped(stub->m_object, kKvRxObjAttach);
    stub->m_object = nullptr;
    stub->m_model = nullptr;
    m_impl->byNumber.erase(stub->m_number);
    return true;
}

const std::vector<std::string>& Model::headerRecords() const {
    return m_impl->headerRecords;
}
void Model::setHeaderRecords(std::vector<std::string> records) {
    m_impl->headerRecords = std::move(records);
}

void Model::linkInverseAttributes(const InverseFailure& failed) {
    for (KvDbStub* stub : m_impl->stubs)
        if (ApplicationInstance* instance = stub->object())
            instance->dynamicAttributes().clear();
    linkNewInverseAttributes(failed);
}

void Model::linkNewInverseAttributes(const InverseFailure& failed) {
    linkNewInverseAttributes(0, m_impl->stubs.size(), nullptr, failed);
}

void Model::linkNewInverseAttributes(size_t begin, size_t end,
                                     const std::function<bool(const KvDbStub*)>& skip,
                                     const InverseFailure& failed) {
    // The stubs in append order are in id order (each append makes a stub, its serial above every
    // earlier one), so the instances are walked in place, without a list of their ids. The model
    // holds every instance it lists for the whole pass: no reference is taken.
    const auto& stubs = m_impl->stubs;
    end = std::min(end, stubs.size());
    for (size_t i = begin; i < end; ++i) {
        ApplicationInstance* instance = stubs[i]->object();
        if (!instance || (skip && skip(stubs[i])))
            continue;
        if (!failed) {
            instance->setInverseCounterParts();
            continue;
        }
        try {
            instance->setInverseCounterParts();
        } catch (const std::bad_alloc&) {
            throw;
        } catch (const std::exception& e) {
            failed(KvDAIObjectId(stubs[i]), e);
        }
    }
}

size_t Model::appendCount() const {
    return m_impl->stubs.size();
}

} // namespace KvDAI
