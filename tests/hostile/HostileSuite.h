// The hostile-input suite: small inputs made by a generator per case, each run through the
// programs (lmtool, ifctool, kvrev, psftool, kvpages, the viewer's offscreen loader kvload) under
// a time and a memory bound. A case is a row of a table; any file of the suite adds its own table
// with HOSTILE_CASES, and each case becomes one test ("Cases/HostileTest.Runs/<name>").
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace Hostile {

/// One program run of a case. In `args`, "{file}" stands for what the generator returned and
/// "{dir}" for the case's folder (also as part of an argument: "{dir}/out.lsf").
struct Run {
    /// "lmtool", "ifctool", "kvrev", "psftool", "kvpages", "kvload" or "viewer" (KestrelViewer
    /// itself); a program this build lacks skips the run.
    const char* tool;
    std::vector<std::string> args;
    int exitCode;
    /// Pieces the output (stdout and stderr together) holds, and pieces it never holds.
    std::vector<std::string> says = {};
    std::vector<std::string> never = {};
    /// The environment beside QT_QPA_PLATFORM=offscreen: "NAME=VALUE" sets, "NAME" removes.
    std::vector<std::string> env = {};
    /// Checks of the whole output beyond its pieces (optional); failures are the test's.
    std::function<void(const std::string& output)> check = nullptr;
};

/// Everything the bounds allow a run. The rule for every program: an input under 1 MB takes
/// at most 10 s and 1 GB. Sanitizer builds multiply both (their code is slower and their
/// allocator keeps more).
struct Bounds {
    double seconds = 10;
    double megabytes = 1024;
    /// Also held to `megabytes` of address space, on every CPU of the machine (whatever CPUs
    /// the suite itself was given): what a program reserves per thread counts so, and its threads
    /// are as many as it may use CPUs. Sanitizer builds bound resident memory only (their shadow
    /// memory is reserved address space).
    bool addressSpace = false;
};

struct Case {
    const char* name;
    /// Writes the input into the folder (created empty); returns the path {file} names.
    std::function<std::string(const std::string& dir)> make;
    std::vector<Run> runs;
    /// Checks after the runs, on the folder (optional); failures are the test's.
    std::function<void(const std::string& dir)> after = nullptr;
    Bounds bounds = {};
};

/// What a run gave: exit code (-1 for a signal or a kill), the signal, the output, the time
/// and the peak resident memory, and whether the bounds stopped it.
struct Outcome {
    int exitCode = -1;
    int signal = 0;
    std::string output;
    double seconds = 0;
    double peakMegabytes = 0;
    bool overTime = false;
    bool overMemory = false;
};

/// Adds a table of cases; returns its size (for the static that HOSTILE_CASES declares).
int addCases(std::vector<Case> cases);
/// Every case added, in the order the tables were added.
const std::vector<Case>& cases();

/// The path of a program of the build, or empty when the build lacks it.
std::string toolPath(const std::string& tool);
/// Runs a program with its arguments (no shell), its output collected, under the bounds
/// (already scaled). A run over a bound is killed with its process group.
Outcome runProgram(const std::string& path, const std::vector<std::string>& args,
                   const Bounds& bounds, const std::vector<std::string>& env = {});
/// The bounds of a case scaled for this build.
Bounds scaled(const Bounds& bounds);

// Helpers for generators.
void writeText(const std::string& path, const std::string& text);
void writeBytes(const std::string& path, const std::vector<uint8_t>& bytes);
/// The size of the sparse files that must be refused by their first block.
constexpr uint64_t kThreeGigabytes = uint64_t(3) << 30;
/// A sparse file of `size` bytes (no disk used past its head) that begins with `head`; returns
/// the path.
std::string writeSparse(const std::string& path, const std::string& head, uint64_t size);
std::vector<uint8_t> readBytes(const std::string& path);
/// The names in a folder, sorted.
std::vector<std::string> listFolder(const std::string& dir);

} // namespace Hostile

#define HOSTILE_CASES(table) [[maybe_unused]] static const int table##Cases = ::Hostile::addCases
