// Runs ifctool as a user does: standard output, standard error and exit code of a command line.
#pragma once

#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

extern char** environ;

namespace IfcToolTest {

struct Result {
    std::string out, err;
    int code = -1;
};

inline std::string programFolder() {
    char path[PATH_MAX] = {};
    const ssize_t n = readlink("/proc/self/exe", path, sizeof(path) - 1);
    std::string exe(path, n > 0 ? size_t(n) : 0);
    return exe.substr(0, exe.rfind('/'));
}

inline std::string readAll(int fd) {
    std::string text;
    char buffer[4096];
    for (ssize_t n; (n = read(fd, buffer, sizeof(buffer))) > 0;)
        text.append(buffer, size_t(n));
    return text;
}

/// The small file of the attribute and property commands.
inline const std::string kAttributesFile =
    std::string(KESTREL_TEST_DATA_DIR) + "/ifc4x2/attributes.ifc";

/// The whole content of a file (empty when it cannot be read).
inline std::string slurp(const std::string& path) {
    std::string text;
    if (FILE* f = std::fopen(path.c_str(), "rb")) {
        char buffer[4096];
        for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;)
            text.append(buffer, n);
        std::fclose(f);
    }
    return text;
}

/// Writes a physical file of the records (each "#n=...;\n") with a plain header.
inline void writePhysicalFile(const std::string& path, const std::string& records) {
    const std::string text = "ISO-10303-21;\nHEADER;\nFILE_DESCRIPTION((''),'2;1');\n"
                             "FILE_NAME('','',(''),(''),'','','');\nFILE_SCHEMA(('IFC4X2'));\n"
                             "ENDSEC;\nDATA;\n" +
                             records + "ENDSEC;\nEND-ISO-10303-21;\n";
    if (FILE* f = std::fopen(path.c_str(), "wb")) {
        std::fwrite(text.data(), 1, text.size(), f);
        std::fclose(f);
    }
}

/// A scratch file name of this test process: /tmp/ifctool-TAG-PID-NAME.
inline std::string scratchPath(const char* tag, const char* name) {
    return std::string("/tmp/ifctool-") + tag + "-" + std::to_string(getpid()) + "-" + name;
}

/// Runs ifctool with the arguments; the process must end by itself, not by a signal.
inline Result run(const std::vector<std::string>& arguments) {
    const std::string program = programFolder() + "/ifctool";
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const std::string& a : arguments)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    int out[2], err[2];
    EXPECT_EQ(pipe(out), 0);
    char errName[] = "/tmp/ifctool-test-XXXXXX";
    err[1] = mkstemp(errName);
    unlink(errName);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_adddup2(&actions, err[1], 2);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    pid_t pid = 0;
    Result result;
    const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    if (spawned != 0) {
        ADD_FAILURE() << "cannot start " << program;
        return result;
    }
    result.out = readAll(out[0]);
    close(out[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    lseek(err[1], 0, SEEK_SET);
    result.err = readAll(err[1]);
    close(err[1]);
    EXPECT_TRUE(WIFEXITED(status)) << "ended by a signal";
    result.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

/// The words `first` followed by `more`.
inline std::vector<std::string> joined(std::vector<std::string> first,
                                       const std::vector<std::string>& more) {
    first.insert(first.end(), more.begin(), more.end());
    return first;
}

/// `command IN OUT arguments...` of a command that writes OUT (removed first): exit code 0 and
/// the record `record` as a line of OUT.
inline void expectWritten(const std::string& command, const std::string& in, const std::string& out,
                          const std::vector<std::string>& arguments, const std::string& record) {
    std::remove(out.c_str());
    const Result r = run(joined({command, in, out}, arguments));
    EXPECT_EQ(r.code, 0) << arguments[1] << ": " << r.err;
    const std::string written = slurp(out);
    EXPECT_NE(written.find(record + "\n"), std::string::npos) << written;
}

/// `command IN OUT arguments...` for each of the `refused` argument lists: exit code 1, a
/// message, and OUT (removed first) not written.
inline void expectRefusedWrites(const std::string& command, const std::string& in,
                                const std::string& out,
                                const std::vector<std::vector<std::string>>& refused) {
    for (const auto& arguments : refused) {
        std::remove(out.c_str());
        const Result r = run(joined({command, in, out}, arguments));
        EXPECT_EQ(r.code, 1) << arguments[1];
        EXPECT_NE(r.err, "") << arguments[1];
        EXPECT_TRUE(slurp(out).empty()) << arguments[1] << ": OUT written";
    }
}

/// A command line (after the words all cases of a table share) and the output it prints.
struct OutputCase {
    std::vector<std::string> arguments;
    std::string out;
};

/// Runs `shared... arguments...` of each case: exactly its output, no message and exit code 0.
inline void expectOutputs(const std::vector<std::string>& shared,
                          const std::vector<OutputCase>& cases) {
    for (const OutputCase& c : cases) {
        const std::vector<std::string> arguments = joined(shared, c.arguments);
        std::string line;
        for (const std::string& a : arguments)
            line += " " + a;
        SCOPED_TRACE("ifctool" + line);
        const Result r = run(arguments);
        EXPECT_EQ(r.out, c.out);
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(r.code, 0);
    }
}

/// `command FILE 43 name` on a file without an instance 43: exit code 1, nothing printed and a
/// message naming the instance.
inline void expectNoInstance43(const std::string& command, const std::string& file) {
    const Result missing = run({command, file, "43", "name"});
    EXPECT_EQ(missing.code, 1);
    EXPECT_EQ(missing.out, "");
    EXPECT_NE(missing.err.find("no instance 43"), std::string::npos);
}

inline std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    size_t start = 0;
    for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        out.push_back(text.substr(start, end - start));
    return out;
}

} // namespace IfcToolTest
