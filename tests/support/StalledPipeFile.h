// A named pipe standing at a path a writer will open: nobody reads it until drain(), so a
// writer that writes more than the pipe holds stops inside that write until then.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <string>
#include <thread>

class StalledPipeFile {
public:
    /// Makes the pipe at `path` (which must not exist) and holds its reading end open, so that
    /// a writer's open does not wait.
    explicit StalledPipeFile(const std::string& path) {
        if (::mkfifo(path.c_str(), 0600) == 0)
            m_fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK);
    }
    ~StalledPipeFile() {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    StalledPipeFile(const StalledPipeFile&) = delete;
    StalledPipeFile& operator=(const StalledPipeFile&) = delete;

    bool ok() const { return m_fd >= 0; }

    /// Waits up to `timeoutMs` until at least `bytes` wait in the pipe.
    bool waitForBytes(int bytes, int timeoutMs) const {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (std::chrono::steady_clock::now() < end) {
            int waiting = 0;
            if (::ioctl(m_fd, FIONREAD, &waiting) == 0 && waiting >= bytes)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    }

    /// Reads everything until the writer closes its end (or `timeoutMs` passes); true at the end
    /// of the data.
    bool drain(int timeoutMs) {
        char buffer[65536];
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (std::chrono::steady_clock::now() < end) {
            pollfd p{m_fd, POLLIN, 0};
            if (::poll(&p, 1, 50) <= 0)
                continue;
            const ssize_t n = ::read(m_fd, buffer, sizeof buffer);
            if (n == 0 && (p.revents & POLLHUP))
                return true;
            if (n < 0 && errno != EAGAIN)
                return false;
        }
        return false;
    }

private:
    int m_fd = -1;
};
