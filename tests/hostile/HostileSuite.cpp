// The suite's runner: each case's generator writes its input into a fresh folder, then each run
// starts its program there under the bounds and checks what it said.
#include "HostileSuite.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>

#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace Hostile {

namespace {

// The vector is made on the first call, so cases can be added while static objects are still being
// initialised, whichever source file comes first.
std::vector<Case>& registry() {
    static std::vector<Case> s_cases;
    return s_cases;
}

// Resident memory of a running process in MB (0 once it is gone).
double residentMegabytes(pid_t pid) {
    // The first two fields of statm are the total and the resident size, counted in pages: 25600
    // resident pages of 4096 bytes are 100 MB.
    std::ifstream statm("/proc/" + std::to_string(pid) + "/statm");
    long pages = 0, resident = 0;
    if (!(statm >> pages >> resident))
        return 0;
    return double(resident) * double(::sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

// Holds the calling process to the bounds' address space on every CPU the machine has online.
void holdAddressSpace(const Bounds& bounds) {
#if !defined(KESTREL_SANITIZED)
    // Soft and hard limit are equal, so an unprivileged program can't raise its own limit again.
    // Sanitized builds leave this out, because the sanitizer reserves far more address space than
    // a program uses.
    const rlim_t bytes = rlim_t(bounds.megabytes * 1024.0 * 1024.0);
    const rlimit limit{bytes, bytes};
    ::setrlimit(RLIMIT_AS, &limit);
#endif
    // Replaces the CPU mask inherited from the test runner. Thread stacks count as address space,
    // so a program that starts a thread per usable CPU needs the same amount however the suite was
    // started.
    cpu_set_t every;
    CPU_ZERO(&every);
    const long cpus = ::sysconf(_SC_NPROCESSORS_ONLN);
    for (long c = 0; c < cpus && c < CPU_SETSIZE; ++c)
        CPU_SET(int(c), &every);
    ::sched_setaffinity(0, sizeof every, &every);
}

[[noreturn]] void execChild(const std::string& path, const std::vector<std::string>& args,
                            const std::vector<std::string>& env, const Bounds& bounds, int out) {
    ::setpgid(0, 0);
    // Set before execv, since limits and the CPU mask carry over to the program that replaces this
    // process.
    if (bounds.addressSpace)
        holdAddressSpace(bounds);
    ::dup2(out, 1);
    ::dup2(out, 2);
    ::close(out);
    // Reading standard input gives end of file at once, so a program that asks for input does not
    // wait for a terminal.
    const int null = ::open("/dev/null", O_RDONLY);
    if (null >= 0)
        ::dup2(null, 0);
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // "NAME=value" sets a variable and a bare "NAME" removes it. This comes after the offscreen
    // default, so a run can take that away, as the viewer starts do with QT_QPA_PLATFORM. The
    // split is at the first '=', so a value may contain more of them.
    for (const std::string& e : env) {
        const size_t eq = e.find('=');
        if (eq == std::string::npos)
            ::unsetenv(e.c_str());
        else
            ::setenv(e.substr(0, eq).c_str(), e.substr(eq + 1).c_str(), 1);
    }
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(path.c_str()));
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ::execv(path.c_str(), argv.data());
    // Reached only when execv fails. Standard error is the pipe by now, so the text ends up in the
    // run's output beside exit code 127.
    std::fprintf(stderr, "cannot start %s: %s\n", path.c_str(), std::strerror(errno));
    ::_exit(127);
}

std::string substitute(std::string text, const std::string& key, const std::string& value) {
    // The search goes on behind the inserted value, so a value that contains the key is not
    // expanded again and the loop ends. `key` must not be empty.
    for (size_t at = text.find(key); at != std::string::npos;
         at = text.find(key, at + value.size()))
        text.replace(at, key.size(), value);
    return text;
}

std::string testName(const char* name) {
    std::string out;
    // GoogleTest wants letters, digits and underscores: "2^62 degrees" becomes "2_62_degrees".
    // Names that differ in punctuation alone would turn out equal, and test names must be unique.
    // The cast is needed because isalnum is undefined for negative values.
    for (const char* p = name; *p; ++p)
        out += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
    return out;
}

} // namespace

int addCases(std::vector<Case> cases) {
    for (Case& c : cases)
        registry().push_back(std::move(c));
    // Moving the elements out leaves the vector's length as it was, so this is still the number of
    // cases added.
    return int(cases.size());
}

const std::vector<Case>& cases() {
    return registry();
}

std::string toolPath(const std::string& tool) {
    static const std::map<std::string, std::string> s_paths = {
        {"lmtool", HOSTILE_LMTOOL},   {"ifctool", HOSTILE_IFCTOOL}, {"kvrev", HOSTILE_KVREV},
        {"psftool", HOSTILE_PSFTOOL}, {"kvpages", HOSTILE_KVPAGES}, {"kvload", HOSTILE_KVLOAD},
        {"viewer", HOSTILE_VIEWER},
    };
    auto it = s_paths.find(tool);
    // An empty path, for an unknown name as for a tool with an empty setting, makes runOne skip
    // the run instead of failing it.
    return it == s_paths.end() ? std::string() : it->second;
}

Bounds scaled(const Bounds& bounds) {
#if defined(KESTREL_SANITIZED)
    // Instrumented code runs a few times slower; the sanitizer's shadow and quarantine add to
    // every page the program touches.
    Bounds out = bounds;
    // Bounds of 10 s and 500 MB become 40 s and 1500 MB.
    out.seconds *= 4;
    out.megabytes *= 3;
    return out;
#else
    return bounds;
#endif
}

Outcome runProgram(const std::string& path, const std::vector<std::string>& args,
                   const Bounds& bounds, const std::vector<std::string>& env) {
    Outcome o;
    int pipeFds[2];
    // Close-on-exec keeps the original pipe ends out of the started program. A write end left open
    // there would hold back the end of file that the loop below waits for.
    if (::pipe2(pipeFds, O_CLOEXEC) != 0)
        return o;
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(pipeFds[0]);
        // execChild puts the program in a group of its own, and the parent makes the same setpgid
        // call. Whichever runs first, the group exists before the parent signals it.
        execChild(path, args, env, bounds, ::dup(pipeFds[1]));
    }
    ::close(pipeFds[1]);
    if (pid < 0) {
        ::close(pipeFds[0]);
        return o;
    }
    ::setpgid(pid, pid);
    auto elapsed = [&] {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    };
    bool open = true;
    char buf[4096];
    while (open) {
        pollfd p{pipeFds[0], POLLIN, 0};
        // Waits at most 20 ms, so time and memory are checked even while the program prints
        // nothing.
        if (::poll(&p, 1, 20) > 0) {
            const ssize_t n = ::read(pipeFds[0], buf, sizeof buf);
            if (n > 0)
                o.output.append(buf, size_t(n));
            else if (n == 0 || errno != EINTR)
                open = false;
        }
        const double rss = residentMegabytes(pid);
        o.peakMegabytes = std::max(o.peakMegabytes, rss);
        // Both flags stay set once raised. After the kill the loop keeps reading until the pipe
        // closes, so output already written is not lost.
        o.overTime = o.overTime || elapsed() > bounds.seconds;
        o.overMemory = o.overMemory || rss > bounds.megabytes;
        if (o.overTime || o.overMemory) {
            ::kill(-pid, SIGKILL);
            ::kill(pid, SIGKILL);
        }
    }
    ::close(pipeFds[0]);
    int status = 0;
    rusage usage{};
    while (::wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) {
    }
    o.seconds = elapsed();
    // The samples above can miss a short peak. The kernel's own maximum, in kilobytes on Linux,
    // catches it, so the memory bound is tested again here.
    o.peakMegabytes = std::max(o.peakMegabytes, double(usage.ru_maxrss) / 1024.0);
    o.overMemory = o.overMemory || o.peakMegabytes > bounds.megabytes;
    if (WIFEXITED(status))
        o.exitCode = WEXITSTATUS(status);
    else if (WIFSIGNALED(status))
        o.signal = WTERMSIG(status);
    // Whatever the program left running in its group goes with it.
    ::kill(-pid, SIGKILL);
    return o;
}

void writeText(const std::string& path, const std::string& text) {
    writeBytes(path, std::vector<uint8_t>(text.begin(), text.end()));
}

void writeBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

std::string writeSparse(const std::string& path, const std::string& head, uint64_t size) {
    writeText(path, head);
    std::error_code ec;
    // Growing the file fills it with zeros, on most file systems without using disk space for
    // them. A `size` below the length of `head` would cut the head short.
    std::filesystem::resize_file(path, size, ec);
    EXPECT_FALSE(ec) << path << ": " << ec.message();
    return path;
}

std::vector<uint8_t> readBytes(const std::string& path) {
    // A file that can't be opened gives an empty vector, not an error.
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

std::vector<std::string> listFolder(const std::string& dir) {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(dir, ec))
        names.push_back(e.path().filename().string());
    // Directory iteration has no fixed order; sorting makes results comparable.
    std::sort(names.begin(), names.end());
    return names;
}

namespace {

class HostileTest : public ::testing::TestWithParam<size_t> {};

void runOne(const Run& run, const std::string& dir, const std::string& file, const Bounds& bounds) {
    std::vector<std::string> args;
    std::string line = run.tool;
    for (const std::string& a : run.args) {
        // {file} is filled in before {dir}, for the arguments here as for the expected pieces
        // below.
        args.push_back(substitute(substitute(a, "{file}", file), "{dir}", dir));
        line += " " + args.back();
    }
    SCOPED_TRACE(line);
    const std::string path = toolPath(run.tool);
    if (path.empty()) {
        std::printf("skipped (not built): %s\n", line.c_str());
        return;
    }
    const Outcome o = runProgram(path, args, bounds, run.env);
    // What a failure shows of the output: its head when long (a run may print millions of lines).
    const std::string shown = o.output.size() <= 65536
                                  ? o.output
                                  : o.output.substr(0, 65536) + "\n[" +
                                        std::to_string(o.output.size()) + " bytes in all]\n";
    std::printf("%s: exit %d, %.2f s, %.0f MB\n", line.c_str(), o.exitCode, o.seconds,
                o.peakMegabytes);
    // These checks don't stop at the first failure, so one run reports all that went wrong. A
    // program killed for a bound fails the signal check as well.
    EXPECT_FALSE(o.overTime) << "ran past " << bounds.seconds << " s\n" << shown;
    EXPECT_FALSE(o.overMemory) << "took " << o.peakMegabytes << " MB, more than "
                               << bounds.megabytes << " MB\n"
                               << shown;
    EXPECT_EQ(o.signal, 0) << "ended by signal " << o.signal << "\n" << shown;
    EXPECT_EQ(o.exitCode, run.exitCode) << shown;
    for (const std::string& piece : run.says)
        EXPECT_NE(o.output.find(substitute(substitute(piece, "{file}", file), "{dir}", dir)),
                  std::string::npos)
            << "missing \"" << piece << "\" in\n"
            << shown;
    // Unlike the pieces in `says`, these are searched for as written, without placeholders.
    for (const std::string& piece : run.never)
        EXPECT_EQ(o.output.find(piece), std::string::npos) << "\"" << piece << "\" in\n" << shown;
    if (run.check)
        run.check(o.output);
}

TEST_P(HostileTest, Runs) {
    const Case& c = cases()[GetParam()];
    const char* tmp = std::getenv("TMPDIR");
    // The process id keeps test processes running side by side out of each other's folders; the
    // case name separates the cases within one process.
    const std::string dir = std::string(tmp && *tmp ? tmp : "/tmp") + "/hostile-" +
                            std::to_string(::getpid()) + "-" + testName(c.name);
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    const std::string file = c.make(dir);
    // An ASSERT inside a generator's helper leaves just that helper, so this is where a broken
    // input stops the case before any program starts.
    ASSERT_FALSE(::testing::Test::HasFatalFailure());
    const Bounds bounds = scaled(c.bounds);
    for (const Hostile::Run& run : c.runs)
        runOne(run, dir, file, bounds);
    if (c.after)
        c.after(dir);
    // HOSTILE_KEEP in the environment keeps the inputs to look at.
    std::error_code ec;
    if (!std::getenv("HOSTILE_KEEP"))
        std::filesystem::remove_all(dir, ec);
}

std::vector<size_t> caseIndices() {
    std::vector<size_t> out(cases().size());
    for (size_t i = 0; i < out.size(); ++i)
        out[i] = i;
    return out;
}

// GoogleTest asks for the values when it is initialised from main, after static initialisation, so
// cases registered from any source file are counted by then.
INSTANTIATE_TEST_SUITE_P(Cases, HostileTest, ::testing::ValuesIn(caseIndices()),
                         [](const ::testing::TestParamInfo<size_t>& info) {
                             return testName(cases()[info.param].name);
                         });

} // namespace

} // namespace Hostile
