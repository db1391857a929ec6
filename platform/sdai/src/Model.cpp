// Models: instances, their stubs and numbers, and the access mode.
#include <sdai/Model.h>

#include <BK_Alloc/KvAlloc.h>
#include <BK_Root/KvError.h>
#include <BK_Root/KvRxClass.h>
#include <BK_Root/KvRxObjectImpl.h>
#include <sdai/ApplicationInstance.h>
#include <sdai/Schema.h>

#include <algorithm>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

// Stubs live for the whole process: ids are plain values that may outlive their instance and
// their model, and must still answer isErased() safely. They are freed at exit.
struct KvDbStubPool {
    static KvDbStub* make() {
        KvDbStubPool& pool = instance();
        std::lock_guard guard(pool.m_lock);
        if (pool.m_used == kChunk || pool.m_chunks.empty()) {
            pool.m_chunks.emplace_back(new KvDbStub[kChunk]);
            pool.m_used = 0;
        }
        KvDbStub* stub = &pool.m_chunks.back()[pool.m_used++];
        stub->m_serial = ++pool.m_serial;
        return stub;
    }

private:
    static constexpr size_t kChunk = 1024;
    static KvDbStubPool& instance() {
        static KvDbStubPool s_pool;
        return s_pool;
    }
    std::mutex m_lock;
    std::vector<std::unique_ptr<KvDbStub[]>> m_chunks;
    size_t m_used = 0;
    uint64_t m_serial = 0;
};

namespace KvDAI {

namespace {
// Number entries through the platform allocator, so those made while a file is read come in bulk.
template <class T>
struct PlatformAllocator {
    using value_type = T;
    PlatformAllocator() = default;
    template <class U>
    PlatformAllocator(const PlatformAllocator<U>&) noexcept {}
    T* allocate(size_t n) { return static_cast<T*>(kvrxAllocOrThrow(n * sizeof(T))); }
    void deallocate(T* p, size_t) noexcept { kvrxFree(p); }
    template <class U>
    bool operator==(const PlatformAllocator<U>&) const noexcept {
        return true;
    }
};
using NumberMap = std::map<int32_t, KvDbStub*, std::less<int32_t>,
                           PlatformAllocator<std::pair<const int32_t, KvDbStub*>>>;
} // namespace

struct Model::Impl {
    KvSmartPtr<Schema> schema;
    std::vector<KvDbStub*> stubs; // append order, erased ones included
    NumberMap byNumber;           // the live instances
    int64_t nextNumber = 1;       // one above the largest number given; may pass INT32_MAX
    std::vector<std::string> headerRecords;

    // The number after the largest one given; once #2147483647 is taken, the lowest free one.
    int32_t freeNumber() const {
        if (nextNumber <= INT32_MAX)
            return int32_t(nextNumber);
        int32_t expected = 1;
        for (const auto& entry : byNumber) {
            if (entry.first != expected)
                break;
            ++expected;
        }
        return expected;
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
    NumberMap& numbers = m_impl->byNumber;
    // Numbers mostly come in ascending order (a file's): such an entry goes at the end directly.
    const bool last = numbers.empty() || numbers.rbegin()->first < number;
    if (!last && numbers.count(number))
        throw KvError(eDuplicateKey);
    // Everything that can fail comes before the instance is handed over. The stub list grows
    // geometrically; a failed number entry takes the stub back out.
    KvDbStub* stub = KvDbStubPool::make();
    m_impl->stubs.push_back(stub);
    try {
        if (last)
            numbers.emplace_hint(numbers.end(), number, stub);
        else
            numbers.emplace(number, stub);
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

KvDAIObjectId Model::getEntityInstance(int32_t number) const {
    auto it = m_impl->byNumber.find(number);
    return it == m_impl->byNumber.end() ? KvDAIObjectId() : KvDAIObjectId(it->second);
}

int32_t Model::numEntityInstances() const {
    return int32_t(m_impl->byNumber.size());
}

KvArray<KvDAIObjectId> Model::entityInstances() const {
    KvArray<KvDAIObjectId> ids(numEntityInstances());
    for (KvDbStub* stub : m_impl->stubs)
        if (stub->m_object)
            ids.append(KvDAIObjectId(stub));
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
    KvArray<KvDAIObjectId> ids = entityInstances();
    KvDAIObjectId* first = ids.begin();
    if (!std::is_sorted(first, first + ids.size()))
        std::sort(first, first + ids.size());
    for (const KvDAIObjectId& id : ids)
        if (KvSmartPtr<ApplicationInstance> instance = id.openObject())
            instance->dynamicAttributes().clear();
    for (const KvDAIObjectId& id : ids) {
        KvSmartPtr<ApplicationInstance> instance = id.openObject();
        if (!instance)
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
            failed(id, e);
        }
    }
}

} // namespace KvDAI
