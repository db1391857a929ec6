// KvDisplayHold against a stand-in X server on an abstract socket: the setup request it sends,
// the cookie it finds, the answers it takes and the resets it waits out.
#include <ViewerShell/KvDisplayHold.h>

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <thread>
#include <vector>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// A display number no real server uses, different per test process.
int testDisplay() {
    return 600000 + int(::getpid() % 300000);
}

// Listens as display `n` and answers each connection with `answer` (the request's bytes in,
// the reply's bytes out; an empty reply drops the connection).
class FakeServer {
public:
    using Answer = std::function<std::string(const std::string& request, int connection)>;
    FakeServer(int n, Answer answer)
        : m_answer(std::move(answer)) {
        m_fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const std::string path = "/tmp/.X11-unix/X" + std::to_string(n);
        sockaddr_un a{};
        a.sun_family = AF_UNIX;
        std::memcpy(a.sun_path + 1, path.data(), path.size());
        const socklen_t len = socklen_t(offsetof(sockaddr_un, sun_path) + 1 + path.size());
        EXPECT_EQ(::bind(m_fd, reinterpret_cast<sockaddr*>(&a), len), 0);
        EXPECT_EQ(::listen(m_fd, 4), 0);
        m_thread = std::thread([this] { serve(); });
    }
    ~FakeServer() {
        ::shutdown(m_fd, SHUT_RDWR);
        ::close(m_fd);
        m_thread.join();
        for (int c : m_clients)
            ::close(c);
    }
    std::vector<std::string> requests;

private:
    void serve() {
        for (int i = 0;; ++i) {
            const int c = ::accept(m_fd, nullptr, nullptr);
            if (c < 0)
                return;
            char buf[512];
            const ssize_t n = ::read(c, buf, sizeof buf);
            requests.emplace_back(buf, size_t(n > 0 ? n : 0));
            const std::string reply = m_answer(requests.back(), i);
            if (reply.empty()) {
                ::close(c);
                continue;
            }
            EXPECT_EQ(::write(c, reply.data(), reply.size()), ssize_t(reply.size()));
            m_clients.push_back(c);
        }
    }
    int m_fd = -1;
    Answer m_answer;
    std::thread m_thread;
    std::vector<int> m_clients;
};

// A reply head: status, reason length, protocol 11.0, `more` 4-byte units, then their bytes.
std::string reply(uint8_t status, const std::string& rest) {
    std::string out{char(status), char(status == 0 ? rest.size() : 0), 11, 0, 0, 0};
    std::string body = rest;
    body.resize((body.size() + 3) / 4 * 4, '\0');
    out += char(body.size() / 4);
    out += char(0);
    return out + body;
}

std::string u16be(uint16_t v) {
    return std::string{char(v >> 8), char(v & 0xFF)};
}

std::string counted(const std::string& s) {
    return u16be(uint16_t(s.size())) + s;
}

} // namespace

TEST(KvDisplayHoldTest, OnlyLocalDisplayNamesHaveANumber) {
    struct Case {
        const char* name;
        int number;
    };
    const Case cases[] = {{":0", 0},        {":12.1", 12},    {"unix:3", 3}, {"unix:3.0", 3},
                          {"host:0", -1},   {"", -1},         {":", -1},     {":x", -1},
                          {":1234567", -1}, {"/tmp/x:1", -1}, {":1.2.3", 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(KvDisplayHold::localDisplayNumber(c.name), c.number);
    }
}

TEST(KvDisplayHoldTest, TheSetupRequestCarriesTheDisplaysCookieAndASuccessHoldsTheConnection) {
    const int n = testDisplay();
    FakeServer server(n, [](const std::string&, int) { return reply(1, std::string(12, 'v')); });
    char host[256] = {};
    ::gethostname(host, sizeof host - 1);
    const std::string cookie = "0123456789abcdef";
    const std::string file = ::testing::TempDir() + "/hold.Xauthority";
    {
        std::ofstream out(file, std::ios::binary);
        // Another display's cookie first, then this one's.
        out << u16be(256) << counted(host) << counted("7") << counted("MIT-MAGIC-COOKIE-1")
            << counted("wrongwrongwrong!");
        out << u16be(256) << counted(host) << counted(std::to_string(n))
            << counted("MIT-MAGIC-COOKIE-1") << counted(cookie);
    }
    std::string why;
    KvDisplayHold hold = KvDisplayHold::open(":" + std::to_string(n) + ".0", file, 2000, &why);
    EXPECT_TRUE(hold.isOpen()) << why;
    ASSERT_EQ(server.requests.size(), 1u);
    const std::string& r = server.requests[0];
    // 'l', pad, 11, 0, name length 18, data length 16, pad, the name padded to 20, the data.
    const std::string expected = std::string{'l', 0, 11, 0, 0, 0, 18, 0, 16, 0, 0, 0} +
                                 "MIT-MAGIC-COOKIE-1" + std::string(2, '\0') + cookie;
    EXPECT_EQ(r, expected);
    hold.close();
    EXPECT_FALSE(hold.isOpen());
    // Without an authority file the request carries no cookie.
    KvDisplayHold bare = KvDisplayHold::open(":" + std::to_string(n), "", 2000, &why);
    EXPECT_TRUE(bare.isOpen()) << why;
    ASSERT_EQ(server.requests.size(), 2u);
    EXPECT_EQ(server.requests[1], (std::string{'l', 0, 11, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    std::remove(file.c_str());
}

TEST(KvDisplayHoldTest, AConnectionDroppedDuringAResetIsTriedAgainAndARefusalIsReported) {
    const int n = testDisplay() + 1;
    {
        // The first two connections come while the server resets: it drops them.
        FakeServer server(n, [](const std::string&, int i) {
            return i < 2 ? std::string() : reply(1, std::string(8, 'v'));
        });
        std::string why;
        KvDisplayHold hold = KvDisplayHold::open(":" + std::to_string(n), "", 3000, &why);
        EXPECT_TRUE(hold.isOpen()) << why;
        EXPECT_EQ(server.requests.size(), 3u);
    }
    {
        FakeServer server(
            n, [](const std::string&, int) { return reply(0, "No protocol specified\n"); });
        std::string why;
        KvDisplayHold hold = KvDisplayHold::open(":" + std::to_string(n), "", 3000, &why);
        EXPECT_FALSE(hold.isOpen());
        EXPECT_EQ(why, "the X server refused the connection: No protocol specified\n");
        EXPECT_EQ(server.requests.size(), 1u) << "a refusal is final";
    }
    // Nothing listens, and a display that is not local.
    std::string why;
    EXPECT_FALSE(KvDisplayHold::open(":" + std::to_string(n), "", 3000, &why).isOpen());
    EXPECT_NE(why.find("no X server listens at /tmp/.X11-unix/X" + std::to_string(n)),
              std::string::npos)
        << why;
    EXPECT_FALSE(KvDisplayHold::open("remote:0", "", 3000, &why).isOpen());
    EXPECT_EQ(why, "\"remote:0\" is not a local display");
}
