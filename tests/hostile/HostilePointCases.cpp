// Hostile point files (.xyz, .pts): lines that are no point, a count the file ends short of, and
// files without a point, read by lmtool and the viewer. Every line left out is warned of with
// its number and the count of others like it; a file without a point is an error.
#include "HostileSuite.h"

#include <deque>
#include <functional>
#include <string>
#include <vector>

namespace Hostile {

namespace {

const char* const kNotFinite = "(a coordinate is not finite or lies outside the float range)";
const char* const kNotANumber = "(a coordinate is not a number)";

// One line that is no point between good ones; `why` is the reason the warning gives.
struct BadLine {
    const char* name;
    const char* line;
    const char* why;
};
const BadLine kBadLines[] = {
    {"1e999", "7 8 1e999", kNotFinite},
    {"nan", "7 nan 8", kNotFinite},
    {"0x10", "0x10 7 8", kNotANumber},
    {"text", "seven eight nine", kNotANumber},
};

// lmtool info and the viewer of a file of points read with warnings: the points left, and
// each warning as lmtool prints it and in the viewer's list.
std::vector<Run> warnedRuns(const std::vector<std::string>& warnings, int points,
                            const std::string& extents, const std::string& tab) {
    Run info{"lmtool",
             {"info", "{file}"},
             0,
             {"points: " + std::to_string(points) + "\n", "extents: " + extents + "\n"}};
    Run load{"kvload",
             {"{file}"},
             0,
             {"message: The file \"{file}\" was opened with warnings:\n", "tab: " + tab + "\n"},
             {"Error"}};
    for (const std::string& w : warnings) {
        info.says.push_back("lmtool: {file}: warning: File \"{file}\": " + w + "\n");
        load.says.push_back("\n  File \"{file}\": " + w + "\n");
    }
    return {info, load};
}

// lmtool info and the viewer of a file without a point: an error naming the file.
std::vector<Run> noPointRuns(const std::string& why) {
    return {
        {"lmtool",
         {"info", "{file}"},
         1,
         {"lmtool: {file}: File \"{file}\" holds no point" + why + "\n"},
         {"warning", "points:"}},
        {"kvload",
         {"{file}"},
         0,
         {"message: Error: File \"{file}\" holds no point" + why + "\n"},
         {"tab: ", "opened with warnings"}},
    };
}

// A case's input: the file `name` holding `text`.
std::function<std::string(const std::string& dir)> pointFile(const std::string& name,
                                                             const std::string& text) {
    return [name, text](const std::string& dir) {
        writeText(dir + "/" + name, text);
        return dir + "/" + name;
    };
}

// A case of a point file read with one warning: the points left and their extents.
Case warnedFile(const char* name, const std::string& file, const std::string& text,
                const std::string& warning, int points, const std::string& extents) {
    return {name, pointFile(file, text), warnedRuns({warning}, points, extents, file)};
}

std::vector<Case> pointCases() {
    std::vector<Case> cases;
    // Each bad line as the third point of four; in a .pts the count line comes first. The
    // names live as long as the table (a deque keeps its elements in place).
    static std::deque<std::string> s_names;
    for (const BadLine& bad : kBadLines) {
        for (const bool pts : {false, true}) {
            const std::string ext = pts ? ".pts" : ".xyz";
            const std::string file = std::string("bad-") + (pts ? "pts-" : "xyz-") + bad.name + ext;
            s_names.push_back(std::string(pts ? "a pts" : "an xyz") + " line of " + bad.name +
                              " is left out");
            const std::string text =
                std::string(pts ? "4\n" : "") + "1 2 3\n4 5 6\n" + bad.line + "\n9 9 9\n";
            const int line = pts ? 4 : 3;
            cases.push_back(warnedFile(s_names.back().c_str(), file, text,
                                       "line " + std::to_string(line) + " is not a point " +
                                           bad.why + " and was left out.",
                                       3, "(1, 2, 3) - (9, 9, 9)"));
        }
    }
    return cases;
}

} // namespace

HOSTILE_CASES(pointLines)(pointCases());

HOSTILE_CASES(pointFiles)
({
    warnedFile("an xyz file of four bad lines says how many and the first", "four.xyz",
               "1 2 3\n7 8 1e999\n7 nan 8\n\n0x10 7 8\nseven eight nine\n9 9 9\n",
               "4 lines are not points and were left out, the first line 2 " +
                   std::string(kNotFinite) + ".",
               2, "(1, 2, 3) - (9, 9, 9)"),
    warnedFile("a pts count promising more points than the file holds", "short.pts",
               "10\n1 2 3\n4 5 6\n7 8 9\n",
               "the point count at line 1 promises 10 points, the file ends after 3 lines.", 3,
               "(1, 2, 3) - (7, 8, 9)"),
    warnedFile("a pts count of 4 billion points over one line", "billions.pts",
               "4000000000\n1 2 3\n",
               "the point count at line 1 promises 4000000000 points, the file ends after 1 line.",
               1, "(1, 2, 3) - (1, 2, 3)"),
    warnedFile("a pts second block short of its count", "blocks.pts", "2\n1 2 3\n4 5 6\n3\n7 8 9\n",
               "the point count at line 4 promises 3 points, the file ends after 1 line.", 3,
               "(1, 2, 3) - (7, 8, 9)"),
    warnedFile("a pts with text where a count is due", "unread.pts",
               "2\n1 2 3\n4 5 6\nmore\n7 8 9\n1 1 1\n",
               "line 4 holds no point count where one was due: the reading ended there, 3 lines "
               "not read.",
               2, "(1, 2, 3) - (4, 5, 6)"),
    {"a comma-separated xyz file, read with the separator the import form picks",
     pointFile("commas.xyz", "1,2,3\n4,5,6\n7,8,9\n"),
     {{"lmtool",
       {"info", "{file}"},
       0,
       {"points: 3\n", "extents: (1, 2, 3) - (7, 8, 9)\n"},
       {"warning"}},
      {"lmtool", {"info", "{file}", "--separator", ";"}, 1, {"holds no point"}}}},
    {"point files with a byte-order mark, comment and blank lines",
     pointFile("notes.xyz", "\xEF\xBB\xBF# scan\n1 2 3\n\n# more\n4 5 6\n"),
     {{"lmtool",
       {"info", "{file}"},
       0,
       {"points: 2\n", "extents: (1, 2, 3) - (4, 5, 6)\n"},
       {"warning"}},
      {"kvload", {"{file}"}, 0, {"tab: notes.xyz\n"}, {"message:"}}}},
    {"an empty xyz file", pointFile("empty.xyz", ""), noPointRuns(".")},
    {"an empty pts file", pointFile("empty.pts", ""), noPointRuns(".")},
    {"an xyz file of blank lines", pointFile("blank.xyz", "\n  \n\t\n\n"), noPointRuns(".")},
    {"a pts file of blank lines", pointFile("blank.pts", "\n \n\n"), noPointRuns(".")},
    {"an xyz file whose every line is bad", pointFile("bad.xyz", "\n1e999 1 1\nnan 2 2\n"),
     noPointRuns(": line 2 is not a point " + std::string(kNotFinite) + ".")},
});

HOSTILE_CASES(pointColours)
({
    {"pts colours out of range, fractional, not numbers, too few and too many fields",
     pointFile("colours.pts", "6\n"
                              "0 0 0 1 256 300 -1\n"    // 2: clamped
                              "1 0 0 1 255.9 1e3 7\n"   // 3: clamped
                              "2 0 0 1 12.5 0 0\n"      // 4: rounded
                              "3 0 0 1 nan red 0\n"     // 5: no number
                              "4 0 0 1 10 20\n"         // 6: too few for a colour
                              "5 0 0 1 10 20 30 40\n"), // 7: one field more
     warnedRuns({"2 lines have colour values outside 0-255, which were clamped, the first line 2.",
                 "line 4: a colour value is not a whole number and was rounded.",
                 "line 5: a colour value is not a number: the point has the default colour.",
                 "line 6 has too few fields for a colour: the point has the default colour.",
                 "line 7 has more fields than are read: the others were left out."},
                6, "(0, 0, 0) - (5, 0, 0)", "colours.pts")},
    {"xyz colours out of range and a line too short for a colour",
     pointFile("colours.xyz", "0 0 0 256 0 0\n1 1 1 5\n2 2 2 1 2 3\n"),
     warnedRuns({"line 1: a colour value lies outside 0-255 and was clamped.",
                 "line 2 has too few fields for a colour: the point has the default colour."},
                3, "(0, 0, 0) - (2, 2, 2)", "colours.xyz")},
    {"a pts count that is not a whole number is refused",
     pointFile("fraction.pts", "3.5\n1 2 3\n4 5 6\n7 8 9\n"),
     {
         {"lmtool",
          {"info", "{file}"},
          1,
          {"lmtool: {file}: The point count of file \"{file}\" at line 1 is not a whole number.\n"},
          {"points:"}},
         {"kvload",
          {"{file}"},
          0,
          {"message: Error: ", "at line 1 is not a whole number"},
          {"tab: "}},
     }},
});

} // namespace Hostile
