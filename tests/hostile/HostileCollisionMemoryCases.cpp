// Memory bounded by the input and allocation failure told: every collision pair of coincident
// objects listed at any bound without the list held whole; the default run on every CPU within
// the address space; a run that needs more memory than there is says so and leaves no output.
#include "HostileSuite.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

using namespace Hostile;

constexpr int kGroups = 3000;

// `groups` groups holding each the same triangle (every two of them meet).
std::string coincidentGroups(const std::string& path, int groups) {
    std::string text = "v 0 0 0\nv 1 0 0\nv 0 1 0\n";
    for (int i = 0; i < groups; ++i)
        text += "g p" + std::to_string(i) + "\nf 1 2 3\n";
    writeText(path, text);
    return path;
}

// Checks that the pair lines of an output are, in order, the first `count` of every pair (i, j),
// i < j, of the groups (each name followed by `suffix`), and that no other pair line is there.
std::function<void(const std::string&)> pairsInOrder(uint64_t count, const std::string& suffix) {
    return [count, suffix](const std::string& output) {
        uint64_t seen = 0, wrong = 0;
        std::string firstWrong;
        int i = 0, j = 1;
        for (size_t at = output.find("pair\t"); at != std::string::npos;
             at = output.find("pair\t", at + 1)) {
            if (at > 0 && output[at - 1] != '\n')
                continue;
            const size_t end = output.find('\n', at);
            const std::string line = output.substr(at, end - at);
            const std::string expected = "pair\tp" + std::to_string(i) + suffix + "\tp" +
                                         std::to_string(j) + suffix + "\t-1";
            if (line != expected && wrong++ == 0)
                firstWrong = line + " (expected " + expected + ")";
            ++seen;
            if (++j == kGroups)
                ++i, j = i + 1;
        }
        EXPECT_EQ(seen, count);
        EXPECT_EQ(wrong, 0u) << "first: " << firstWrong;
    };
}

Bounds addressSpace() {
    Bounds b;
    b.addressSpace = true;
    return b;
}

constexpr uint64_t kAllPairs = uint64_t(kGroups) * (kGroups - 1) / 2; // 4,498,500

} // namespace

HOSTILE_CASES(collisionMemory)
({
    {"every collision pair of 3000 coincident groups listed at every bound in bounded memory",
     [](const std::string& dir) { return coincidentGroups(dir + "/same.obj", kGroups); },
     {
         {"lmtool",
          {"collide", "{file}", "--max-pairs", "0"},
          0,
          {"pair\tp2998\tp2999\t-1\ntime\t"},
          {"warning", "not enough memory"},
          {},
          pairsInOrder(kAllPairs, "")},
         {"lmtool",
          {"collide", "{file}", "--max-pairs", "0", "--level", "geometry"},
          0,
          {"pair\tp2998/0\tp2999/0\t-1\ntime\t"},
          {"warning", "not enough memory"},
          {},
          pairsInOrder(kAllPairs, "/0")},
         {"lmtool",
          {"collide", "{file}", "--max-pairs", "3000000"},
          0,
          {"lmtool: {file}: warning: collide: the list stops at 3000000 pairs, the bound "
           "(--max-pairs N): the later pairs of p1268 and those of the 1731 objects after it (of "
           "3000) were left out\n"},
          {"not enough memory"},
          {},
          pairsInOrder(3000000, "")},
     },
     nullptr,
     addressSpace()},
        {"the default collide and the panel's run on every CPU within 1 GB of address space",
         [](const std::string& dir) { return coincidentGroups(dir + "/same.obj", kGroups); },
         {
             {"lmtool",
              {"collide", "{file}"},
              0,
              {"pair\tp0\tp1\t-1\n", "the list stops at 100000 pairs"},
              {"not enough memory"},
              {},
              pairsInOrder(100000, "")},
             {"lmtool", {"convert", "{file}", "{dir}/same.lsf"}, 0},
             {"kvpages",
              {"{dir}/same.lsf", "collide"},
              0,
              {"row\tCollision 10000\tp3\tp1009\t-\n", "The list stops at 10000 pairs"},
              {"Collision 10001\t", "not enough memory"}},
         },
         nullptr,
         addressSpace()},
#if !defined(KESTREL_SANITIZED)
        // (Sanitizer builds bound no address space: the picture would be made.)
        {"a picture too big for the address space is refused as memory run out, nothing written",
         [](const std::string& dir) { return coincidentGroups(dir + "/same.obj", 2); },
         {
             {"lmtool",
              {"render", "{file}", "{dir}/big.png", "--size", "16384x16384"},
              1,
              {"lmtool: not enough memory to run \"render {file} {dir}/big.png --size "
               "16384x16384\"\n"},
              {"terminate", "bad_alloc"}},
         },
         [](const std::string& dir) {
             EXPECT_EQ(listFolder(dir), std::vector<std::string>{"same.obj"});
         },
         addressSpace()},
#endif
});
