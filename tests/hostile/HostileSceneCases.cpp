// Hostile scene streams: small files that would make the programs work without end or draw
// one thing many times, read by lmtool, kvpages and the viewer; and saves killed half way.
#include "HostileScenes.h"
#include "HostileSuite.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <thread>

#include <sys/wait.h>
#include <unistd.h>

namespace Hostile {

namespace {

// Starts `lmtool convert IN OUT` and kills it once its temporary file is there; the stray
// temporary is left in the folder. Fails the test when the save ended before it could be
// killed.
void killedConvert(const std::string& in, const std::string& out) {
    const std::string lmtool = toolPath("lmtool");
    if (lmtool.empty())
        return;
    // The final dot keeps out.lsf itself from matching, so only names that go on after it, such as
    // "out.lsf.….tmp", are considered.
    const std::string name = std::filesystem::path(out).filename().string() + ".";
    const std::filesystem::path folder = std::filesystem::path(out).parent_path();
    // Listed before the fork, so that a temporary already in the folder is not mistaken for the
    // child's.
    const std::vector<std::string> before = listFolder(folder);
    const pid_t child = ::fork();
    // The child goes straight to exec. Should that fail, _exit ends it without running the test
    // program's exit handlers; no temporary then appears and the `killed` check below fails.
    if (child == 0) {
        ::execl(lmtool.c_str(), lmtool.c_str(), "convert", in.c_str(), out.c_str(), nullptr);
        ::_exit(127);
    }
    bool killed = false;
    // At most 20000 rounds with 200 microseconds of sleep, so at least 4 seconds before giving up.
    // The child is not waited for in here, so its process id cannot pass to another process before
    // the kill.
    for (int i = 0; i < 20000 && !killed; ++i) {
        // With an error code, file_size does not throw when the file vanishes between the listing
        // and the call. Asking for more than 0 bytes puts the kill after writing has begun.
        std::error_code ec;
        for (const std::string& f : listFolder(folder))
            if (f.rfind(name, 0) == 0 && f.size() > 4 && f.compare(f.size() - 4, 4, ".tmp") == 0 &&
                std::find(before.begin(), before.end(), f) == before.end() &&
                std::filesystem::file_size(folder / f, ec) > 0) {
                ::kill(child, SIGKILL);
                killed = true;
            }
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    // Reaps the child on both outcomes; if no kill took place, this waits until the save ends by
    // itself.
    int status = 0;
    ::waitpid(child, &status, 0);
    // ASSERT leaves only this function, so the caller goes on preparing its case.
    ASSERT_TRUE(killed) << "the save ended before it could be killed";
    // A kill sent to a child that has exited but not been reaped also succeeds, so only the status
    // proves that the signal ended the save.
    ASSERT_TRUE(WIFSIGNALED(status));
}

// The temporaries of saves to out.lsf in the folder.
std::vector<std::string> temporaries(const std::string& dir) {
    // The dot in "out.lsf." leaves the finished out.lsf out of the list.
    std::vector<std::string> out;
    for (const std::string& f : listFolder(dir))
        if (f.rfind("out.lsf.", 0) == 0)
            out.push_back(f);
    return out;
}

// A case of every kind on a file that `make` writes.
Case everyKindOf(const char* name, std::function<std::string(const std::string&)> make) {
    return {name, std::move(make), kvpagesEveryKind("{file}")};
}

std::function<std::string(const std::string&)> textFile(const std::string& name,
                                                        const std::string& text) {
    // Captures copies, since the file is written when the case is run, long after the arguments of
    // textFile are gone.
    return [=](const std::string& dir) {
        writeText(dir + "/" + name, text);
        return dir + "/" + name;
    };
}

} // namespace

HOSTILE_CASES(everyKind)
({
    everyKindOf("every kvpages kind on an STL",
                textFile("tetra.stl", "solid t\nfacet normal 0 0 1\nouter loop\nvertex 0 0 0\n"
                                      "vertex 1 0 0\nvertex 0 1 0\nendloop\nendfacet\n"
                                      "facet normal 0 0 1\nouter loop\nvertex 0 0 0\n"
                                      "vertex 0 1 0\nvertex 0 0 1\nendloop\nendfacet\n"
                                      "endsolid t\n")),
    everyKindOf("every kvpages kind on an OBJ",
                textFile("groups.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nv 0 0 1\nvn 0 0 1\n"
                                       "g a\nf 1//1 2//1 3//1\ng b\nf 1 3 4\n")),
    everyKindOf("every kvpages kind on a pts point cloud",
                textFile("cloud.pts", "3\n0 0 0 1 255 0 0\n1 0 0 1 0 255 0\n0 1 0 1 0 0 255\n")),
    everyKindOf("every kvpages kind on an xyz point cloud",
                textFile("cloud.xyz", "0 0 0\n1 0 0\n0 1 0\n")),
    everyKindOf("every kvpages kind on the demonstration scene",
                [](const std::string& dir) {
                    // The scene is made by lmtool itself, so a failing demo command shows up here
                    // as a wrong exit code, ahead of the kvpages runs.
                    const std::string path = dir + "/demo.lsf";
                    const std::string lmtool = toolPath("lmtool");
                    if (!lmtool.empty())
                        EXPECT_EQ(runProgram(lmtool, {"demo", path}, scaled({})).exitCode, 0);
                    return path;
                }),
    {"kvpages --help answers with its own usage",
     [](const std::string& dir) { return dir; },
     {
         {"kvpages", {"--help"}, 0, {"usage: kvpages FILE [KIND]"}, {"lmtool", "--help:"}},
         {"kvpages", {"--bogus", "x.obj"}, 2, {"usage: kvpages"}, {"lmtool"}},
         {"kvpages", {"{dir}/none.obj"}, 1, {"kvpages: {dir}/none.obj: "}, {"lmtool"}},
     }},
});

// The viewer runs expect exit code 0 even for a refused file: it reports the error as a message,
// while lmtool and kvpages exit with 1. Of 100000 equal entries one stays, hence 99999 dropped.
// Doubling inserts give 2 + 4 + ... + 2^25 = 2^26 - 2 = 67108862 objects, which must be refused,
// whereas the smaller fan-out of bolts.lsf must still open without a message.
HOSTILE_CASES(scenes)
({
    {"a view lists its model 100000 times",
     [](const std::string& dir) { return writeRepeatedModelScene(dir + "/views.lsf", 100000); },
     {
         {"lmtool",
          {"info", "{file}"},
          0,
          {"warning: at byte", "view \"View\" lists model \"Model\" 100000 times",
           "99999 repeated entries dropped (in 1 view)", "models: 1"}},
         {"lmtool", {"render", "{file}", "{dir}/out.png", "--size", "400x300"}, 0},
         {"kvpages", {"{file}", "view"}, 0},
         {"kvload",
          {"{file}"},
          0,
          {"message: The file \"{file}\" was opened with warnings:", "lists model \"Model\"",
           "tab: views.lsf"}},
     }},
    {"a hierarchy chain 60000 deep",
     [](const std::string& dir) { return writeHierarchyChain(dir + "/chain.lsf", 60000); },
     {
         {"lmtool", {"info", "{file}"}, 0, {"models: 1"}},
         {"lmtool", {"tree", "{file}"}, 0, {"storage\tChain", "not printed"}},
         {"lmtool", {"convert", "{file}", "{dir}/again.lsf"}, 0},
         {"kvload", {"{file}"}, 0, {"tab: chain.lsf"}, {"message:"}},
     }},
    {"a hierarchy of shared nodes with 2^40 paths",
     [](const std::string& dir) { return writeHierarchyLadder(dir + "/ladder.lsf", 40); },
     {
         {"lmtool", {"info", "{file}"}, 0, {"models: 1"}},
         {"lmtool", {"tree", "{file}"}, 0, {"storage\tLadder", "nodes below several parents"}},
         {"kvload", {"{file}"}, 0, {"tab: ladder.lsf"}, {"message:"}},
     }},
    {"a hierarchy node names a view as its model",
     [](const std::string& dir) { return writeHierarchyWrongKind(dir + "/kind.lsf"); },
     {
         {"lmtool", {"info", "{file}"}, 1, {"as its model, but it is a view"}},
         {"kvload", {"{file}"}, 0, {"message: Error: ", "as its model, but it is a view"}},
     }},
    {"inserts doubling over 24 levels",
     [](const std::string& dir) { return writeFanOutScene(dir + "/fanout.lsf", 25, 2); },
     {
         {"lmtool", {"info", "{file}"}, 1, {"expand to 67108862 objects", "a file of"}},
         {"lmtool", {"render", "{file}", "{dir}/out.png"}, 1, {"expand to"}},
         {"kvpages", {"{file}", "database"}, 1, {"expand to"}},
         {"kvload", {"{file}"}, 0, {"message: Error: ", "expand to 67108862 objects"}},
     }},
    {"inserts a legitimate file repeats",
     [](const std::string& dir) { return writeFanOutScene(dir + "/bolts.lsf", 4, 30); },
     {
         {"lmtool", {"render", "{file}", "{dir}/out.png"}, 0},
         {"kvload", {"{file}"}, 0, {"tab: bolts.lsf"}, {"message:"}},
     }},
    {"a killed save leaves a temporary the next save removes",
     [](const std::string& dir) {
         // Large enough that the convert is still writing when killedConvert finds its temporary;
         // a small scene could be finished before the kill.
         writeLargeScene(dir + "/big.lsf", 600000);
         killedConvert(dir + "/big.lsf", dir + "/out.lsf");
         // Must come before the files below are added, as they match the same prefix.
         EXPECT_EQ(temporaries(dir).size(), 1u);
         // One more of a save whose process has ended since.
         const pid_t gone = ::fork();
         // The child ends at once and is reaped, so its id belongs to a process that has ended,
         // just like that of a crashed save.
         if (gone == 0)
             ::_exit(0);
         ::waitpid(gone, nullptr, 0);
         writeText(dir + "/out.lsf." + std::to_string(gone) + ".00000000000000ff.tmp", "x");
         // A save that still runs (this process) keeps its temporary; so does another name.
         writeText(dir + "/out.lsf." + std::to_string(::getpid()) + ".0123456789abcdef.tmp", "x");
         // Belongs to a save of another file, so converting to out.lsf must leave it alone.
         writeText(dir + "/other.lsf.1.0123456789abcdef.tmp", "x");
         return dir + "/big.lsf";
     },
     {
         {"lmtool", {"convert", "{file}", "{dir}/out.lsf"}, 0},
         {"lmtool", {"info", "{dir}/out.lsf"}, 0, {"triangles: 600001"}},
     },
     [](const std::string& dir) {
         // Both leftovers of ended processes are gone and only the temporary carrying this
         // process's id remains. The comparison needs the input and this check to be run by the
         // same process, as both call getpid().
         EXPECT_EQ(temporaries(dir),
                   std::vector<std::string>{"out.lsf." + std::to_string(::getpid()) +
                                            ".0123456789abcdef.tmp"});
         // Checked by itself because temporaries() lists names of out.lsf only.
         EXPECT_TRUE(std::filesystem::exists(dir + "/other.lsf.1.0123456789abcdef.tmp"));
     }},
});

} // namespace Hostile
