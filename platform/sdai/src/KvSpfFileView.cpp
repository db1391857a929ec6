// KvSpfFileView: regular files only, judged by their first block, mapped with lost pages caught.
#include "KvSpfFileView.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <mutex>
#include <new>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace KvDAI {

namespace {

// The mappings being read: a SIGBUS inside one is a page the file lost. The handler reads the
// slots without a lock (they are atomics), a view takes one by compare-and-swap.
struct Watch {
    std::atomic<uintptr_t> begin{0};
    std::atomic<uintptr_t> end{0};
    std::atomic<bool> lost{false};
    std::atomic<bool> taken{false};
};
constexpr int kWatches = 64;
Watch s_watches[kWatches];
struct sigaction s_previous;
uintptr_t s_pageSize = 4096;

void onBus(int signal, siginfo_t* info, void* context) {
    const uintptr_t address = reinterpret_cast<uintptr_t>(info->si_addr);
    for (Watch& w : s_watches) {
        const uintptr_t begin = w.begin.load(std::memory_order_acquire);
        if (!begin || address < begin || address >= w.end.load(std::memory_order_acquire))
            continue;
        // Zeros in place of the lost page: the read goes on to its end, and is then reported.
        void* page = reinterpret_cast<void*>(address & ~(s_pageSize - 1));
        if (::mmap(page, s_pageSize, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0) !=
            MAP_FAILED) {
            w.lost.store(true, std::memory_order_release);
            return;
        }
    }
    // Not a page of ours: what was there before answers it (the default ends the process when
    // the access runs again).
    if (s_previous.sa_flags & SA_SIGINFO) {
        s_previous.sa_sigaction(signal, info, context);
    } else if (s_previous.sa_handler != SIG_DFL && s_previous.sa_handler != SIG_IGN) {
        s_previous.sa_handler(signal);
    } else {
        struct sigaction fallback = {};
        fallback.sa_handler = SIG_DFL;
        ::sigaction(SIGBUS, &fallback, nullptr);
    }
}

bool watchLostPages() {
    static std::once_flag s_once;
    static bool s_installed = false;
    std::call_once(s_once, [] {
        s_pageSize = uintptr_t(::sysconf(_SC_PAGESIZE));
        struct sigaction action = {};
        action.sa_sigaction = &onBus;
        action.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_RESTART;
        sigemptyset(&action.sa_mask);
        s_installed = ::sigaction(SIGBUS, &action, &s_previous) == 0;
    });
    return s_installed;
}

int takeWatch(const char* data, size_t size) {
    if (!watchLostPages())
        return -1;
    for (int i = 0; i < kWatches; ++i) {
        bool free = false;
        if (s_watches[i].taken.compare_exchange_strong(free, true)) {
            Watch& w = s_watches[i];
            w.lost.store(false);
            w.end.store(reinterpret_cast<uintptr_t>(data) + size, std::memory_order_release);
            w.begin.store(reinterpret_cast<uintptr_t>(data), std::memory_order_release);
            return i;
        }
    }
    return -1;
}

void giveBack(int slot) {
    Watch& w = s_watches[slot];
    w.begin.store(0, std::memory_order_release);
    w.end.store(0, std::memory_order_release);
    w.taken.store(false, std::memory_order_release);
}

const char* notRegular(mode_t mode) {
    if (S_ISDIR(mode))
        return "it is a folder";
    if (S_ISFIFO(mode))
        return "it is a FIFO, not a regular file";
    if (S_ISSOCK(mode))
        return "it is a socket, not a regular file";
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return "it is a device, not a regular file";
    return "it is not a regular file";
}

int64_t changeTime(const struct stat& st) {
    return int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
}

// Reads up to `size` bytes at `offset` into `out`: the count read (short at the end of the
// file), or -1 (errno set).
int64_t readAt(int fd, char* out, size_t size, size_t offset) {
    size_t got = 0;
    while (got < size) {
        const ssize_t n = ::pread(fd, out + got, size - got, off_t(offset + got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return -1;
        if (n == 0)
            break;
        got += size_t(n);
    }
    return int64_t(got);
}

// False when the first bytes of a file are something else than blanks and comments followed by
// "ISO-10303-21" (a block that ends inside the comments or the word is not judged).
bool startsLikePhysicalFile(std::string_view head) {
    size_t i = 0;
    for (;;) {
        while (i < head.size() &&
               (head[i] == ' ' || head[i] == '\n' || head[i] == '\r' || head[i] == '\t'))
            ++i;
        if (i + 1 >= head.size() || head[i] != '/' || head[i + 1] != '*')
            break;
        const size_t close = head.find("*/", i + 2);
        if (close == std::string_view::npos)
            return true;
        i = close + 2;
    }
    const std::string_view magic = "ISO-10303-21";
    const std::string_view rest = head.substr(i);
    return rest.substr(0, magic.size()) == magic.substr(0, std::min(rest.size(), magic.size()));
}

} // namespace

KvSpfFileView::~KvSpfFileView() {
    if (m_slot >= 0)
        giveBack(m_slot);
    if (m_mapped)
        ::munmap(m_data, m_size ? m_size : 1);
    else
        delete[] m_data;
    if (m_fd >= 0)
        ::close(m_fd);
}

bool KvSpfFileView::open(const std::string& path, std::string& why) {
    // O_NONBLOCK: opening a FIFO without a writer would otherwise wait for one.
    m_fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (m_fd < 0) {
        why = std::strerror(errno);
        return false;
    }
    struct stat st = {};
    if (::fstat(m_fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        why = notRegular(st.st_mode);
        return false;
    }
    m_size = size_t(st.st_size);
    m_changeTime = changeTime(st);
    char first[4096];
    const size_t head = std::min(m_size, sizeof first);
    const int64_t got = readAt(m_fd, first, head, 0);
    if (got < 0) {
        why = std::strerror(errno);
        return false;
    }
    if (size_t(got) != head) {
        why = "the file changed while it was read";
        return false;
    }
    if (!startsLikePhysicalFile(std::string_view(first, head))) {
        why = "not an ISO 10303-21 file: it does not start with \"ISO-10303-21;\"";
        return false;
    }
    if (m_size == 0)
        return true;
    void* map = ::mmap(nullptr, m_size, PROT_READ, MAP_PRIVATE, m_fd, 0);
    if (map != MAP_FAILED) {
        m_data = static_cast<char*>(map);
        m_mapped = true;
        m_slot = takeWatch(m_data, m_size);
        if (m_slot >= 0) {
            ::madvise(map, m_size, MADV_SEQUENTIAL);
            return true;
        }
        // No watch free: the bytes are read instead.
        ::munmap(map, m_size);
        m_data = nullptr;
        m_mapped = false;
    }
    if (!readWhole()) {
        why = errno ? std::strerror(errno) : "the file changed while it was read";
        return false;
    }
    return true;
}

bool KvSpfFileView::readWhole() {
    errno = 0;
    try {
        m_data = new char[m_size + 1];
    } catch (const std::bad_alloc&) {
        errno = ENOMEM;
        return false;
    }
    const int64_t got = readAt(m_fd, m_data, m_size + 1, 0);
    if (got < 0)
        return false;
    errno = 0;
    return size_t(got) == m_size;
}

bool KvSpfFileView::changed() const {
    if (m_slot >= 0 && s_watches[m_slot].lost.load(std::memory_order_acquire))
        return true;
    struct stat st = {};
    return m_fd >= 0 && ::fstat(m_fd, &st) == 0 &&
           (size_t(st.st_size) != m_size || changeTime(st) != m_changeTime);
}

} // namespace KvDAI
