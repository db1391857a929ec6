// The platform allocator over the C heap, with failure injection for tests.
#include <BK_Alloc/KvAlloc.h>

#include <fcntl.h>
#include <malloc.h>
#include <sched.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <string_view>

#if defined(__SANITIZE_ADDRESS__)
#define KV_ALLOC_NO_BULK 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KV_ALLOC_NO_BULK 1
#endif
#endif

namespace {
// The out-of-memory exception of the object factories; its text is the platform's.
class KvBadAlloc : public std::bad_alloc {
public:
    const char* what() const noexcept override { return "bad allocation"; }
};

// The C heap's arenas: glibc gives each thread that meets a busy heap an arena of its own, up
// to eight per CPU, each reserving 64 MB of address space, so that a pool of a thread per CPU
// would reserve a gigabyte on 16 CPUs for memory it never uses. A few arenas serve the threads
// of every program; a setting of the user's (MALLOC_ARENA_MAX, GLIBC_TUNABLES) is left alone.
constexpr int kArenas = 4;
[[maybe_unused]] const bool s_arenasBounded = [] {
    const char* tunables = std::getenv("GLIBC_TUNABLES");
    if (std::getenv("MALLOC_ARENA_MAX") || (tunables && std::strstr(tunables, "arena_max")))
        return false;
    return ::mallopt(M_ARENA_MAX, kArenas) == 1;
}();

std::atomic<int32_t> s_failNext{0};
std::atomic<int32_t> s_failAfter{-1};
// Set while a failure is pending (failNextAllocations, failAfter): only then are they looked at.
std::atomic<bool> s_failArmed{false};

// Bulk areas: 2 MB, aligned to their size, a small header first. `live` counts the blocks given
// out and not yet freed, plus kHold while a scope still carves blocks from the area; the thread
// that carves counts its blocks privately and settles the count when it leaves the area.
constexpr size_t kAreaShift = 21;
constexpr size_t kAreaSize = size_t(1) << kAreaShift;
constexpr size_t kAreaHeader = 64;
constexpr size_t kMaxBulkBlock = 2048;
constexpr size_t kMaxPartsBlock = size_t(64) << 10;
constexpr int64_t kHold = int64_t(1) << 40;

struct Area {
    std::atomic<int64_t> live;
};

// Which 2 MB slots of the address space (below 2^47) hold an area: one byte per slot, in leaves
// of 8192 slots made on first need and kept for the process.
constexpr int kLeafBits = 13;
constexpr int kTopBits = 47 - int(kAreaShift) - kLeafBits;
std::atomic<std::atomic<uint8_t>*> s_leaves[size_t(1) << kTopBits];
std::atomic<int64_t> s_areas{0};

std::atomic<uint8_t>* slotOf(uintptr_t area, bool make) {
    if (area >> 47)
        return nullptr;
    const uintptr_t slot = area >> kAreaShift;
    std::atomic<std::atomic<uint8_t>*>& top = s_leaves[slot >> kLeafBits];
    std::atomic<uint8_t>* leaf = top.load(std::memory_order_acquire);
    if (!leaf && make) {
        auto* fresh = static_cast<std::atomic<uint8_t>*>(
            std::calloc(size_t(1) << kLeafBits, sizeof(std::atomic<uint8_t>)));
        if (!fresh)
            return nullptr;
        if (top.compare_exchange_strong(leaf, fresh, std::memory_order_acq_rel))
            leaf = fresh;
        else
            std::free(fresh); // another thread made it first; leaf holds its
    }
    return leaf ? &leaf[slot & ((uintptr_t(1) << kLeafBits) - 1)] : nullptr;
}

// What a marked slot holds.
constexpr uint8_t kBulkSlot = 1;  // a bulk area
constexpr uint8_t kLargeSlot = 2; // the first 2 MB of a large block

uint8_t slotKind(const void* block) {
    const uintptr_t area = uintptr_t(block) & ~(uintptr_t(kAreaSize) - 1);
    const std::atomic<uint8_t>* slot = slotOf(area, false);
    return slot ? slot->load(std::memory_order_acquire) : 0;
}

Area* areaOf(const void* block) {
    return slotKind(block) == kBulkSlot
               ? reinterpret_cast<Area*>(uintptr_t(block) & ~(uintptr_t(kAreaSize) - 1))
               : nullptr;
}

// Areas whose last block went, kept mapped for the next scope (a file read again finds its pages
// made), up to kKeptAreas; beyond that they go back to the system.
constexpr size_t kKeptAreas = 128;
std::mutex s_keptLock;
Area* s_kept[kKeptAreas];
size_t s_keptCount = 0;

Area* keptArea() {
    std::lock_guard guard(s_keptLock);
    return s_keptCount ? s_kept[--s_keptCount] : nullptr;
}

// The free blocks of 2 MB and more that the text of /proc/buddyinfo counts, in 2 MB units: a
// line a memory zone ("Node 0, zone Normal"), then the free blocks of 4 KB << order, order by
// order.
int64_t hugeBlocksIn(std::string_view rest) {
    constexpr int kHugeOrder = 9;
    int64_t blocks = 0;
    while (!rest.empty()) {
        const size_t eol = std::min(rest.find('\n'), rest.size());
        std::string_view line = rest.substr(0, eol);
        rest.remove_prefix(std::min(eol + 1, rest.size()));
        const size_t zone = line.find("zone");
        if (zone == std::string_view::npos)
            continue;
        line.remove_prefix(zone + 4);
        line.remove_prefix(std::min(line.find_first_not_of(' '), line.size()));
        line.remove_prefix(std::min(line.find(' '), line.size())); // the zone's name
        for (int order = 0;; ++order) {
            line.remove_prefix(std::min(line.find_first_not_of(' '), line.size()));
            if (line.empty() || line[0] < '0' || line[0] > '9')
                break;
            int64_t count = 0;
            while (!line.empty() && line[0] >= '0' && line[0] <= '9') {
                count = std::min<int64_t>(count * 10 + (line[0] - '0'), int64_t(1) << 40);
                line.remove_prefix(1);
            }
            if (order >= kHugeOrder && order < kHugeOrder + 20)
                blocks += count << (order - kHugeOrder);
        }
    }
    return blocks;
}

// The free blocks of 2 MB and more the system holds now, in 2 MB units; -1 when it does not say.
int64_t freeHugeBlocks() {
    if (::sysconf(_SC_PAGESIZE) != 4096)
        return -1;
    const int fd = ::open("/proc/buddyinfo", O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return -1;
    char text[4096];
    const ssize_t got = ::read(fd, text, sizeof text);
    ::close(fd);
    if (got <= 0 || got == ssize_t(sizeof text))
        return -1;
    return hugeBlocksIn(std::string_view(text, size_t(got)));
}

// Whether the process may run on more than one CPU: on one, faults do not contend, and the first
// touch of a huge page (often memory the system has long left free) costs more than the faults
// of its small pages.
bool severalCpus() {
    static const bool several = [] {
        cpu_set_t set;
        return ::sched_getaffinity(0, sizeof set, &set) != 0 || CPU_COUNT(&set) > 1;
    }();
    return several;
}

// Huge pages are asked for a mapping only while the process may run on several CPUs and the
// system holds free 2 MB blocks enough to back it and leave kHugeReserve to everything else: a
// fault on memory asked so would otherwise wait on the compaction of memory (seconds of system
// time on a busy machine). The free blocks
// are counted again every kHugeRecount areas; after a refusal, the next kHugeRecount areas are
// not asked.
constexpr int64_t kHugeReserve = 256;
constexpr int64_t kHugeRecount = 32;
std::atomic<int64_t> s_hugeLeft{0}; // areas that may still be asked before the next count
std::atomic<int64_t> s_hugeSkip{0}; // areas not to ask after a refusal
std::mutex s_hugeLock;

void adviseHuge(void* block, size_t size) {
    const int64_t areas = int64_t(size >> kAreaShift);
    if (areas <= 0 || !severalCpus())
        return;
    if (s_hugeSkip.load(std::memory_order_relaxed) > 0) {
        s_hugeSkip.fetch_sub(areas, std::memory_order_relaxed);
        return;
    }
    if (s_hugeLeft.fetch_sub(areas, std::memory_order_relaxed) < areas) {
        std::unique_lock guard(s_hugeLock, std::try_to_lock);
        if (!guard)
            return;
        const int64_t budget = freeHugeBlocks() - kHugeReserve;
        if (budget < areas) {
            s_hugeLeft.store(0, std::memory_order_relaxed);
            s_hugeSkip.store(kHugeRecount, std::memory_order_relaxed);
            return;
        }
        s_hugeLeft.store(std::min(budget, std::max(kHugeRecount, areas)) - areas,
                         std::memory_order_relaxed);
    }
    ::madvise(block, size, MADV_HUGEPAGE);
}

// `size` bytes (a multiple of kAreaSize) aligned to kAreaSize, on huge pages while the system
// has them free (see adviseHuge); 0 when the system has no memory. The size and one area more
// are mapped, then the unaligned ends are given back.
uintptr_t mapAligned(size_t size) {
    void* raw = ::mmap(nullptr, size + kAreaSize, PROT_READ | PROT_WRITE,
                       MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED)
        return 0;
    const uintptr_t begin = uintptr_t(raw);
    const uintptr_t aligned = (begin + kAreaSize - 1) & ~(uintptr_t(kAreaSize) - 1);
    if (aligned > begin)
        ::munmap(raw, aligned - begin);
    const uintptr_t tail = begin + size + kAreaSize - (aligned + size);
    if (tail)
        ::munmap(reinterpret_cast<void*>(aligned + size), tail);
    adviseHuge(reinterpret_cast<void*>(aligned), size);
    return aligned;
}

// An aligned mapping of `size` bytes and the slot that will mark it (`slot`); 0 when either
// cannot be had, with nothing left mapped.
uintptr_t mapMarked(size_t size, std::atomic<uint8_t>*& slot) {
    const uintptr_t base = mapAligned(size);
    if (!base)
        return 0;
    slot = slotOf(base, true);
    if (!slot) {
        ::munmap(reinterpret_cast<void*>(base), size);
        return 0;
    }
    return base;
}

Area* mapArea() {
    if (Area* a = keptArea()) {
        a->live.store(kHold, std::memory_order_relaxed);
        s_areas.fetch_add(1, std::memory_order_relaxed);
        return a;
    }
    std::atomic<uint8_t>* slot = nullptr;
    const uintptr_t area = mapMarked(kAreaSize, slot);
    if (!area)
        return nullptr;
    Area* a = ::new (reinterpret_cast<void*>(area)) Area;
    a->live.store(kHold, std::memory_order_relaxed);
    slot->store(kBulkSlot, std::memory_order_release);
    s_areas.fetch_add(1, std::memory_order_relaxed);
    return a;
}

void unmapArea(Area* a) {
    s_areas.fetch_sub(1, std::memory_order_relaxed);
    {
        std::lock_guard guard(s_keptLock);
        if (s_keptCount < kKeptAreas) {
            s_kept[s_keptCount++] = a; // stays marked: no block of the heap can lie in it
            return;
        }
    }
    slotOf(uintptr_t(a), false)->store(0, std::memory_order_release);
    ::munmap(a, kAreaSize);
}

// Drops `count` from an area's live count; the last one out unmaps it.
void release(Area* a, int64_t count) {
    if (a->live.fetch_sub(count, std::memory_order_acq_rel) == count)
        unmapArea(a);
}

// Large blocks: from kLargeBlock bytes on, an aligned mapping of their own (the C heap's are
// not aligned, so never backed by huge pages; these are while the system has them free). The
// mapping starts with a header that keeps its size; its first slot is marked, so kvrxFree knows the
// block.
constexpr size_t kLargeBlock = kAreaSize / 2;
constexpr size_t kLargeHeader = 64;

[[maybe_unused]] void* allocateLarge(size_t size) { // unused in builds without bulk blocks
    if (size > (size_t(1) << 46))
        return nullptr;
    const size_t total = (size + kLargeHeader + kAreaSize - 1) & ~(kAreaSize - 1);
    std::atomic<uint8_t>* slot = nullptr;
    const uintptr_t base = mapMarked(total, slot);
    if (!base)
        return nullptr;
    *reinterpret_cast<size_t*>(base) = total;
    slot->store(kLargeSlot, std::memory_order_release);
    return reinterpret_cast<void*>(base + kLargeHeader);
}

size_t largeCapacity(const void* block) {
    return *reinterpret_cast<const size_t*>(uintptr_t(block) - kLargeHeader) - kLargeHeader;
}

void freeLarge(void* block) {
    const uintptr_t base = uintptr_t(block) - kLargeHeader;
    const size_t total = *reinterpret_cast<const size_t*>(base);
    slotOf(base, false)->store(0, std::memory_order_release); // before another mapping can come
    ::munmap(reinterpret_cast<void*>(base), total);
}

// Carving makes the pages of an area ahead of it in steps of this size, one call a step instead
// of a fault a page (a small scope makes no more than one step).
constexpr size_t kMadeStep = size_t(256) << 10;

// The calls a thread made of kvrxAlloc/kvrxRealloc and of kvrxFree: each thread counts in its
// own counters (no locked instruction per call), which the test hooks add up.
struct ThreadCalls {
    std::atomic<int64_t> allocs{0};
    std::atomic<int64_t> frees{0};
    int state = 0; // kUncounted, kCounted (in the list), kLeft (its thread is ending)
    // The list of the counting threads (nothing allocated: an allocation would count again).
    ThreadCalls* prev = nullptr;
    ThreadCalls* next = nullptr;
};
constexpr int kUncounted = 0;
constexpr int kCounted = 1;
constexpr int kLeft = 2;

struct ThreadBulk {
    ThreadCalls calls;
    int depth = 0;
    Area* area = nullptr;
    char* next = nullptr;
    char* end = nullptr;
    char* made = nullptr; // the pages of `area` below are made
    int64_t given = 0;    // blocks carved from `area`, not yet in its count

    // Leaves the current area: its count becomes the blocks still live.
    void leave() {
        if (!area)
            return;
        release(area, kHold - given);
        area = nullptr;
        next = end = made = nullptr;
        given = 0;
    }
    // The next block when the current area has room for it on pages already made; else null.
    // Between calls `next` never passes `made` (null both outside an area).
    void* carveMade(size_t size) {
        size = (size + 15) & ~size_t(15);
        char* block = next;
        if (size_t(made - block) < size)
            return nullptr;
        next = block + size;
        ++given;
        return block;
    }
    void* carve(size_t size) {
        size = (size + 15) & ~size_t(15);
        if (size_t(end - next) < size) {
            leave();
            area = mapArea();
            if (!area)
                return nullptr;
            next = reinterpret_cast<char*>(area) + kAreaHeader;
            end = reinterpret_cast<char*>(area) + kAreaSize;
            made = reinterpret_cast<char*>(area);
        }
        void* block = next;
        next += size;
        if (next > made)
            makePages();
        ++given;
        return block;
    }
    // Makes the pages of the next step (or steps) of the area, up to past `next`. Should the
    // system not make them, they come by faults as before.
    void makePages() {
        char* from = made;
        while (made < next)
            made += kMadeStep;
#ifdef MADV_POPULATE_WRITE
        ::madvise(from, size_t(made - from), MADV_POPULATE_WRITE);
#endif
    }
};
// Initial-exec: the library is loaded with the program, and every allocation reads it.
__attribute__((tls_model("initial-exec"))) thread_local ThreadBulk t_bulk;

// The threads that count, and what threads that ended counted.
std::mutex s_callsLock;
ThreadCalls* s_counting = nullptr;
int64_t s_endedAllocs = 0;
int64_t s_endedFrees = 0;
// What the counters held at the last reset.
int64_t s_baseAllocs = 0;
int64_t s_baseFrees = 0;

// Takes the ending thread's counts out of the list (they join the ended threads' sums).
struct CallsLeaver {
    ThreadCalls* calls = nullptr;
    ~CallsLeaver() {
        if (!calls)
            return;
        std::lock_guard guard(s_callsLock);
        s_endedAllocs += calls->allocs.load(std::memory_order_relaxed);
        s_endedFrees += calls->frees.load(std::memory_order_relaxed);
        calls->allocs.store(0, std::memory_order_relaxed);
        calls->frees.store(0, std::memory_order_relaxed);
        (calls->prev ? calls->prev->next : s_counting) = calls->next;
        if (calls->next)
            calls->next->prev = calls->prev;
        calls->state = kLeft;
    }
};

inline void addOne(std::atomic<int64_t>& counter) {
    // Only the counting thread writes its counters; others read them.
    counter.store(counter.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
}

// A thread's first count puts its counters in the list (counted from the start, so that what
// this allocates itself counts without coming here again); once its thread is ending, counts go
// straight to the ended threads' sums.
[[gnu::noinline]] void countSlowly(ThreadCalls& calls, bool alloc) {
    if (calls.state == kLeft) {
        std::lock_guard guard(s_callsLock);
        ++(alloc ? s_endedAllocs : s_endedFrees);
        return;
    }
    calls.state = kCounted;
    addOne(alloc ? calls.allocs : calls.frees);
    static thread_local CallsLeaver t_leaver;
    t_leaver.calls = &calls;
    std::lock_guard guard(s_callsLock);
    calls.next = s_counting;
    if (s_counting)
        s_counting->prev = &calls;
    s_counting = &calls;
}

inline void count(bool alloc) {
    ThreadCalls& calls = t_bulk.calls;
    if (calls.state != kCounted) [[unlikely]]
        return countSlowly(calls, alloc);
    addOne(alloc ? calls.allocs : calls.frees);
}

// The sum of the counts (under the lock).
int64_t countedCalls(bool alloc) {
    int64_t sum = alloc ? s_endedAllocs : s_endedFrees;
    for (const ThreadCalls* calls = s_counting; calls; calls = calls->next)
        sum += (alloc ? calls->allocs : calls->frees).load(std::memory_order_relaxed);
    return sum;
}

[[gnu::noinline]] void* allocateSlowly(size_t size);

inline void* allocate(size_t size) {
#ifndef KV_ALLOC_NO_BULK
    // A small block of the thread's scope from pages already made: no call.
    if (size - 1 < kMaxBulkBlock) {
        ThreadBulk& bulk = t_bulk;
        if (bulk.depth > 0)
            if (void* block = bulk.carveMade(size))
                return block;
    }
#endif
    return allocateSlowly(size);
}

void* allocateSlowly(size_t size) {
#ifndef KV_ALLOC_NO_BULK
    if (size <= kMaxBulkBlock) {
        ThreadBulk& bulk = t_bulk;
        if (bulk.depth > 0)
            if (void* block = bulk.carve(size ? size : 1))
                return block;
    } else if (size >= kLargeBlock) {
        if (void* block = allocateLarge(size))
            return block;
    }
#endif
    return std::malloc(size ? size : 1);
}

// Whether a pending failure takes this allocation.
[[gnu::noinline]] bool failureTaken() {
    int32_t pending = s_failNext.load(std::memory_order_relaxed);
    while (pending > 0)
        if (s_failNext.compare_exchange_weak(pending, pending - 1))
            return true;
    int32_t after = s_failAfter.load(std::memory_order_relaxed);
    while (after >= 0) {
        if (after == 0)
            return true;
        if (s_failAfter.compare_exchange_weak(after, after - 1))
            return false;
    }
    return false;
}

// True when this allocation must fail for a test.
inline bool injectedFailure() {
    count(true);
    return s_failArmed.load(std::memory_order_relaxed) && failureTaken();
}
} // namespace

namespace {
// kvrxAlloc, called from inside the library without the exported entry.
inline void* allocChecked(size_t size) {
    if (injectedFailure())
        return nullptr;
    return allocate(size);
}

// The common case of allocChecked, counted as it counts: a small block of the thread's scope from
// pages already made, on a thread that counts already, while no failure is pending. Null, with
// nothing counted, for anything else. It touches no more than the thread's own data, so the
// entries below make no frame for it.
inline void* quickBlock(size_t size) {
#ifndef KV_ALLOC_NO_BULK
    ThreadBulk& bulk = t_bulk;
    if (size - 1 < kMaxBulkBlock && bulk.depth > 0 && bulk.calls.state == kCounted &&
        !s_failArmed.load(std::memory_order_relaxed)) {
        if (void* block = bulk.carveMade(size)) {
            addOne(bulk.calls.allocs);
            return block;
        }
    }
#else
    (void)size;
#endif
    return nullptr;
}

[[gnu::noinline]] void* allocSlowly(size_t size) {
    return allocChecked(size);
}
[[gnu::noinline]] void* allocOrNewHandlerSlowly(size_t size);
[[gnu::noinline]] void* allocOrThrowSlowly(size_t size);
} // namespace

void* kvrxAlloc(size_t size) {
    if (void* block = quickBlock(size))
        return block;
    return allocSlowly(size);
}

void* kvrxRealloc(void* block, size_t newSize) {
    if (injectedFailure())
        return nullptr;
    const uint8_t kind = block ? slotKind(block) : 0;
    if (kind == kLargeSlot) {
        const size_t capacity = largeCapacity(block);
        if (newSize <= capacity)
            return block;
        void* fresh = allocate(newSize);
        if (!fresh)
            return nullptr;
        std::memcpy(fresh, block, capacity);
        freeLarge(block);
        return fresh;
    }
    Area* area = kind == kBulkSlot ? areaOf(block) : nullptr;
    if (!area)
        return std::realloc(block, newSize ? newSize : 1);
    // A bulk block keeps no size: everything up to the new size that lies in its area is
    // copied (what lies past the old block is unspecified in the result anyway).
    void* fresh = allocate(newSize);
    if (!fresh)
        return nullptr;
    size_t room = uintptr_t(area) + kAreaSize - uintptr_t(block);
    if (uintptr_t(fresh) > uintptr_t(block) && uintptr_t(fresh) - uintptr_t(block) < room)
        room = uintptr_t(fresh) - uintptr_t(block); // carved later in the same area
    std::memcpy(fresh, block, std::min(newSize, room));
    release(area, 1);
    return fresh;
}

void kvrxFree(void* block) {
    if (!block)
        return;
    count(false);
    switch (slotKind(block)) {
    case kBulkSlot:
        release(areaOf(block), 1);
        return;
    case kLargeSlot:
        freeLarge(block);
        return;
    default:
        std::free(block);
    }
}

#ifndef KV_ALLOC_NO_BULK
namespace {
// kvrxAllocParts past its common case.
[[gnu::noinline]] void* allocPartsSlowly(size_t size, int64_t parts) {
    ThreadBulk& bulk = t_bulk;
    if (injectedFailure())
        return nullptr;
    void* block = bulk.carve(size);
    if (block)
        bulk.given += parts - 1;
    return block;
}
} // namespace
#endif

void* kvrxAllocParts(size_t size, int64_t parts) {
#ifdef KV_ALLOC_NO_BULK
    (void)size;
    (void)parts;
    return nullptr;
#else
    ThreadBulk& bulk = t_bulk;
    if (bulk.depth == 0 || parts < 1 || size == 0 || size > kMaxPartsBlock)
        return nullptr;
    // On pages already made, as quickBlock.
    if (bulk.calls.state == kCounted && !s_failArmed.load(std::memory_order_relaxed)) {
        if (void* block = bulk.carveMade(size)) {
            addOne(bulk.calls.allocs);
            bulk.given += parts - 1;
            return block;
        }
    }
    return allocPartsSlowly(size, parts);
#endif
}

KvAllocBulkScope::KvAllocBulkScope() {
#ifndef KV_ALLOC_NO_BULK
    ++t_bulk.depth;
#endif
}

KvAllocBulkScope::~KvAllocBulkScope() {
#ifndef KV_ALLOC_NO_BULK
    ThreadBulk& bulk = t_bulk;
    if (--bulk.depth == 0)
        bulk.leave();
#endif
}

void kvrxAdviseHugePages(void* block, size_t size) {
    if (block && uintptr_t(block) % kAreaSize == 0 && size % kAreaSize == 0)
        adviseHuge(block, size);
}

namespace {
void* allocOrNewHandlerSlowly(size_t size) {
    void* block = allocChecked(size);
    if (block)
        return block;
    std::new_handler handler = std::get_new_handler();
    if (!handler)
        throw KvBadAlloc();
    handler();
    return nullptr;
}

void* allocOrThrowSlowly(size_t size) {
    for (;;) {
        if (void* block = allocChecked(size))
            return block;
        std::new_handler handler = std::get_new_handler();
        if (!handler)
            throw KvBadAlloc();
        handler();
    }
}
} // namespace

void* kvrxAllocOrNewHandler(size_t size) {
    if (void* block = quickBlock(size))
        return block;
    return allocOrNewHandlerSlowly(size);
}

void* kvrxAllocOrThrow(size_t size) {
    if (void* block = quickBlock(size))
        return block;
    return allocOrThrowSlowly(size);
}

namespace KvAllocTest {
void failNextAllocations(int32_t count) {
    s_failNext.store(count);
    if (count > 0)
        s_failArmed.store(true);
}
void failAfter(int32_t afterCount) {
    s_failAfter.store(afterCount);
    if (afterCount >= 0)
        s_failArmed.store(true);
}
int64_t allocCalls() {
    std::lock_guard guard(s_callsLock);
    return countedCalls(true) - s_baseAllocs;
}
int64_t freeCalls() {
    std::lock_guard guard(s_callsLock);
    return countedCalls(false) - s_baseFrees;
}
int64_t bulkAreas() {
    return s_areas.load();
}
bool isBulkBlock(const void* block) {
    return block && areaOf(block);
}
bool isLargeBlock(const void* block) {
    return block && slotKind(block) == kLargeSlot;
}
int64_t hugeBlocksIn(const char* buddyInfo) {
    return ::hugeBlocksIn(buddyInfo ? buddyInfo : "");
}
bool bulkEnabled() {
#ifdef KV_ALLOC_NO_BULK
    return false;
#else
    return true;
#endif
}
void reset() {
    s_failNext.store(0);
    s_failAfter.store(-1);
    s_failArmed.store(false);
    std::lock_guard guard(s_callsLock);
    s_baseAllocs = countedCalls(true);
    s_baseFrees = countedCalls(false);
}
} // namespace KvAllocTest
