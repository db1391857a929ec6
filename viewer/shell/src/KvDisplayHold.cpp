// KvDisplayHold: the X connection setup over a socket, and the start-up's display failure.
#include <ViewerShell/KvDisplayHold.h>

#include <QByteArray>
#include <QtGlobal>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <thread>
#include <vector>

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

constexpr char kCookieName[] = "MIT-MAGIC-COOKIE-1";
constexpr uint16_t kFamilyLocal = 256;
constexpr uint16_t kFamilyWild = 65535;

// The cookie of an Xauthority file for a local display: records of a 16-bit big-endian family
// and four counted fields (address, display number, name, data).
std::string cookieFor(const std::string& file, int display) {
    std::ifstream in(file, std::ios::binary);
    char host[256] = {};
    ::gethostname(host, sizeof host - 1);
    auto u16 = [&](uint16_t& v) {
        unsigned char b[2];
        if (!in.read(reinterpret_cast<char*>(b), 2))
            return false;
        v = uint16_t(b[0] << 8 | b[1]);
        return true;
    };
    auto field = [&](std::string& s) {
        uint16_t n = 0;
        if (!u16(n))
            return false;
        s.assign(n, '\0');
        return bool(in.read(s.data(), n));
    };
    uint16_t family = 0;
    std::string address, number, name, data;
    while (u16(family) && field(address) && field(number) && field(name) && field(data)) {
        const bool here = family == kFamilyWild || (family == kFamilyLocal && address == host);
        if (here && (number.empty() || number == std::to_string(display)) && name == kCookieName)
            return data;
    }
    return std::string();
}

void put16(std::vector<char>& out, uint16_t v) {
    out.push_back(char(v & 0xFF));
    out.push_back(char(v >> 8));
}

void putPadded(std::vector<char>& out, const std::string& s) {
    out.insert(out.end(), s.begin(), s.end());
    out.resize(out.size() + (4 - s.size() % 4) % 4, '\0');
}

// Reads exactly n bytes before the deadline.
bool readAll(int fd, char* out, size_t n, std::chrono::steady_clock::time_point deadline) {
    while (n > 0) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        pollfd p{fd, POLLIN, 0};
        if (left.count() <= 0 || ::poll(&p, 1, int(left.count())) <= 0)
            return false;
        const ssize_t got = ::read(fd, out, n);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        out += got;
        n -= size_t(got);
    }
    return true;
}

// One attempt: a socket to the display (abstract name first, then the file), the setup request
// and the server's answer. -1 with the reason on failure; `retry` when a reset may explain it.
int connectOnce(int display, const std::string& cookie,
                std::chrono::steady_clock::time_point deadline, std::string& why, bool& retry) {
    const std::string path = "/tmp/.X11-unix/X" + std::to_string(display);
    int fd = -1;
    for (bool abstract : {true, false}) {
        fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un a{};
        a.sun_family = AF_UNIX;
        std::memcpy(a.sun_path + (abstract ? 1 : 0), path.data(), path.size());
        const socklen_t len = socklen_t(offsetof(sockaddr_un, sun_path) + path.size() + abstract);
        if (fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&a), len) == 0)
            break;
        why = "no X server listens at " + path + " (" + std::strerror(errno) + ")";
        retry = errno == ECONNREFUSED || errno == EAGAIN;
        if (fd >= 0)
            ::close(fd);
        fd = -1;
    }
    if (fd < 0)
        return -1;
    std::vector<char> request{'l', 0};
    put16(request, 11);
    put16(request, 0);
    put16(request, uint16_t(cookie.empty() ? 0 : sizeof kCookieName - 1));
    put16(request, uint16_t(cookie.size()));
    put16(request, 0);
    if (!cookie.empty()) {
        putPadded(request, kCookieName);
        putPadded(request, cookie);
    }
    char head[8];
    if (::write(fd, request.data(), request.size()) != ssize_t(request.size()) ||
        !readAll(fd, head, 8, deadline)) {
        why = "the X server dropped the connection before answering";
        retry = true;
        ::close(fd);
        return -1;
    }
    const size_t more = size_t(uint8_t(head[6]) | uint8_t(head[7]) << 8) * 4;
    std::vector<char> rest(more);
    if (!readAll(fd, rest.data(), more, deadline) || head[0] != 1) {
        why = head[0] == 1 ? "the X server's answer ended early"
                           : "the X server refused the connection: " +
                                 std::string(rest.data(), std::min(more, size_t(uint8_t(head[1]))));
        retry = head[0] == 1;
        ::close(fd);
        return -1;
    }
    return fd;
}

std::string s_heldDisplay;
QtMessageHandler s_previousHandler = nullptr;

// Qt ends a start whose platform plugin cannot start with a fatal message and an abort.
void startUpMessages(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (type == QtFatalMsg && text.contains(QLatin1String("no Qt platform plugin"))) {
        if (s_heldDisplay.empty())
            std::fprintf(stderr, "Kestrel Viewer: no display is set (DISPLAY is empty); the "
                                 "viewer does not start.\n");
        else
            std::fprintf(stderr,
                         "Kestrel Viewer: the display \"%s\" cannot be reached; the viewer does "
                         "not start.\n",
                         s_heldDisplay.c_str());
        std::fflush(nullptr);
        std::_Exit(KvDisplayHold::kExitNoDisplay);
    }
    if (s_previousHandler) {
        s_previousHandler(type, context, text);
        return;
    }
    const QByteArray line = qFormatLogMessage(type, context, text).toLocal8Bit();
    std::fprintf(stderr, "%s\n", line.constData());
}

} // namespace

KvDisplayHold::KvDisplayHold(KvDisplayHold&& other) noexcept
    : m_fd(other.m_fd) {
    other.m_fd = -1;
}

KvDisplayHold& KvDisplayHold::operator=(KvDisplayHold&& other) noexcept {
    if (this != &other) {
        close();
        m_fd = other.m_fd;
        other.m_fd = -1;
    }
    return *this;
}

KvDisplayHold::~KvDisplayHold() {
    close();
}

void KvDisplayHold::close() {
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}

int KvDisplayHold::localDisplayNumber(const std::string& display) {
    const size_t colon = display.rfind(':');
    if (colon == std::string::npos || (colon != 0 && display.compare(0, colon, "unix") != 0))
        return -1;
    const std::string number = display.substr(colon + 1, display.find('.', colon) - colon - 1);
    if (number.empty() || number.size() > 6 ||
        number.find_first_not_of("0123456789") != std::string::npos)
        return -1;
    return std::stoi(number);
}

KvDisplayHold KvDisplayHold::open(const std::string& display, const std::string& authorityFile,
                                  int timeoutMs, std::string* why) {
    KvDisplayHold hold;
    std::string reason = "\"" + display + "\" is not a local display";
    const int number = localDisplayNumber(display);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    const std::string cookie =
        authorityFile.empty() ? std::string() : cookieFor(authorityFile, number);
    for (bool retry = number >= 0; retry && hold.m_fd < 0;) {
        retry = false;
        hold.m_fd = connectOnce(number, cookie, deadline, reason, retry);
        retry = retry && std::chrono::steady_clock::now() < deadline;
        if (retry && hold.m_fd < 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (why && hold.m_fd < 0)
        *why = reason;
    return hold;
}

KvDisplayHold holdDisplayForStartUp() {
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    if (!platform.isEmpty() && !platform.startsWith("xcb"))
        return KvDisplayHold();
    s_heldDisplay = qEnvironmentVariable("DISPLAY").toStdString();
    s_previousHandler = qInstallMessageHandler(startUpMessages);
    std::string authority = qEnvironmentVariable("XAUTHORITY").toStdString();
    if (authority.empty() && !qEnvironmentVariableIsEmpty("HOME"))
        authority = qEnvironmentVariable("HOME").toStdString() + "/.Xauthority";
    return KvDisplayHold::open(s_heldDisplay, authority, 5000);
}

void releaseDisplayAfterStartUp(KvDisplayHold& hold) {
    hold.close();
    qInstallMessageHandler(s_previousHandler);
    s_previousHandler = nullptr;
}
