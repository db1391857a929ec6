// Hostile psftool inputs: values the drawing cannot hold as given, each refused with a message
// naming the line and the field, and a long replay that must stay within the bounds.
#include "HostileSuite.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace Hostile {

namespace {

// When a drawing lists this layout first, a sheet added behind it is "layout 1" in the messages,
// since they count from 0. It also takes tab 0, so a sheet given tab 0 as well makes the duplicate
// case.
constexpr const char* kModel = R"({"name": "Model", "model": true, "tab": 0})";

// A replay line: a commit on master of the drawing, or of changes when `changes` is set.
std::string commitLine(const std::string& body, bool changes = false) {
    // The body goes in verbatim, so a number such as 99999999999 reaches psftool spelled as the
    // case wrote it. One call gives one script line, newline included, and the line numbers in the
    // expected messages rest on that.
    return std::string(R"({"branch": "master", "author": "ann", "message": "m", )") +
           R"("date": "2024-05-06T07:08:09Z", )" + (changes ? R"("changes": )" : R"("drawing": )") +
           body + "}\n";
}

// Both arguments are the inside of a JSON array, already joined with ", " by the caller. An empty
// string gives an empty array, as in the tab cases, which need no object.
std::string drawing(const std::string& layouts, const std::string& objects) {
    return R"({"layouts": [)" + layouts + R"(], "objects": [)" + objects + "]}";
}

// `tab` is a bare number but `size` is a whole JSON array with its brackets, such as "[250,
// -170]". The other viewport values stay fixed and valid, so a refusal can only concern these two.
std::string sheet(const std::string& tab, const std::string& size) {
    return R"({"name": "Sheet1", "model": false, "tab": )" + tab +
           R"(, "viewports": [{"handle": "1F0", "center": [148, 105], "size": )" + size +
           R"(, "viewCenter": [50, 40], "viewHeight": 120}]})";
}

// The height is passed as text, not as a double, so that "-3" and "0" stand in the script exactly
// as the expected message repeats them.
std::string text(const std::string& height) {
    return R"({"handle": "23", "kind": "text", "position": [5, 85, 0], "height": )" + height +
           R"(, "text": "Ground floor"})";
}

// `center` is a whole JSON array and `radius` a bare number, both inserted unchanged. This lets a
// case write 1e308 without a conversion of its own.
std::string circle(const std::string& center, const std::string& radius) {
    return R"({"handle": "22", "kind": "circle", "center": )" + center + R"(, "radius": )" +
           radius + "}";
}

// Runs psftool (already run under the case's time and resident bounds) once more with its
// address space held to 1 GB on every CPU, as a program on a machine of many CPUs may be
// (sanitizer builds hold resident memory only: their shadow is reserved address space).
void underAddressLimit(const std::vector<std::string>& args, int exitCode,
                       const std::string& says) {
    const std::string psftool = toolPath("psftool");
    // With no path for the tool there is nothing to run, and the check is passed over without
    // failing the test.
    if (psftool.empty())
        return;
    // The default bounds are scaled first and only the address space switch is added, so time and
    // memory limits match those of the kvrev call in refusalCase.
    Bounds bounds = scaled(Bounds{});
    bounds.addressSpace = true;
    const Outcome o = runProgram(psftool, args, bounds);
    // None of these checks stops the function, so one run can report a broken bound, a signal and
    // a wrong exit code together, each with the program's output.
    EXPECT_FALSE(o.overTime) << o.output;
    EXPECT_FALSE(o.overMemory) << o.output;
    EXPECT_EQ(o.signal, 0) << o.output;
    EXPECT_EQ(o.exitCode, exitCode) << o.output;
    // An empty `says` is found at position 0 of whatever was printed, so a caller passing ""
    // checks the bounds and the exit code only.
    EXPECT_NE(o.output.find(says), std::string::npos) << "missing \"" << says << "\" in\n"
                                                      << o.output;
}

// One refusal: line 1 a good drawing, line 2 empty, line 3 the bad value. The truth: the
// message names line 3 and the field; the commit of line 1 stays, the storage holds no other.
struct Refusal {
    // Points at a string literal, so the name stays valid in the Case after the table in
    // refusals() is gone.
    const char* name;
    // The complete third script line as commitLine builds it, not just the bad value.
    std::string line;
    // The text after "script.jsonl:3: ", which refusalCase puts in front.
    std::string message;
};

Case refusalCase(const Refusal& r) {
    // Built once and used twice, so the normal replay and the one under the address limit must
    // give the same message.
    const std::string says = "script.jsonl:3: " + r.message;
    return Case{
        r.name,
        [r](const std::string& dir) {
            writeText(dir + "/script.jsonl",
                      commitLine(drawing(kModel, circle("[0, 0, 0]", "1"))) + "\n" + r.line);
            // The storage is only named here; the case's first run, init, creates it.
            return dir + "/s.psf";
        },
        {
            {"psftool", {"init", "{file}"}, 0},
            {"psftool", {"replay", "{file}", "{dir}/script.jsonl"}, 1, {says}},
            {"psftool", {"refs", "{file}"}, 0, {"master\t"}},
        },
        [says](const std::string& dir) {
            // One revision: line 1's.
            const std::string kvrev = toolPath("kvrev");
            if (!kvrev.empty()) {
                // Looks at s.psf as the case's runs left it, after the failed replay, to see what
                // was stored.
                const Outcome list = runProgram(kvrev, {"list", dir + "/s.psf"}, scaled(Bounds{}));
                EXPECT_EQ(list.exitCode, 0) << list.output;
                size_t revisions = 0;
                // A row is counted by the newline before it, so "rev\t" inside a row does not
                // count. Stepping on by one character still finds the next row, whose leading
                // newline is the end of the previous one.
                for (size_t at = list.output.find("\nrev\t"); at != std::string::npos;
                     at = list.output.find("\nrev\t", at + 1))
                    ++revisions;
                EXPECT_EQ(revisions, 1u) << list.output;
            }
            std::remove((dir + "/held.psf").c_str());
            underAddressLimit({"init", dir + "/held.psf"}, 0, "");
            underAddressLimit({"replay", dir + "/held.psf", dir + "/script.jsonl"}, 1, says);
        }};
}

std::vector<Case> refusals() {
    // The bound as the messages print it. A centre of 1e308 lies beyond it, while one of -1e300
    // lies within, which is why the overflowing circle is blamed on its radius of 1e308.
    const std::string limit = "4.4942328371557893e+307";
    // Each row has one bad value in otherwise valid JSON. Indexes in the messages count from 0,
    // and for changes "object 0" is the first entry of "set". The two viewport rows put the bad
    // number once second and once first, so both sides of the size are covered.
    const Refusal table[] = {
        {"psftool refuses a tab of 99999999999",
         commitLine(drawing(R"({"name": "Model", "model": true, "tab": 99999999999})", "")),
         R"(layout 0: "tab" must be a whole number from 0 to 2147483647, not 99999999999)"},
        {"psftool refuses a tab of 1.5",
         commitLine(drawing(R"({"name": "Model", "model": true, "tab": 1.5})", "")),
         R"(layout 0: "tab" must be a whole number from 0 to 2147483647, not 1.5)"},
        {"psftool refuses a negative tab",
         commitLine(drawing(R"({"name": "Model", "model": true, "tab": -2})", "")),
         R"(layout 0: "tab" must be a whole number from 0 to 2147483647, not -2)"},
        {"psftool refuses duplicate tabs",
         commitLine(drawing(std::string(kModel) + ", " + sheet("0", "[250, 170]"), "")),
         R"(layout 1: "tab" 0 is the tab of layout 0 too)"},
        {"psftool refuses a text height of -3", commitLine(drawing(kModel, text("-3"))),
         R"(object 0: "height" must be positive, not -3)"},
        {"psftool refuses a text height of 0", commitLine(drawing(kModel, text("0"))),
         R"(object 0: "height" must be positive, not 0)"},
        {"psftool refuses a text height of 0 in changes",
         commitLine(R"({"set": [)" + text("0") + "]}", true),
         R"(object 0: "height" must be positive, not 0)"},
        {"psftool refuses a negative viewport size",
         commitLine(drawing(std::string(kModel) + ", " + sheet("1", "[250, -170]"), "")),
         R"(layout 1 viewport 0: "size" must be positive, not -170)"},
        {"psftool refuses a zero viewport size",
         commitLine(drawing(std::string(kModel) + ", " + sheet("1", "[0, 170]"), "")),
         R"(layout 1 viewport 0: "size" must be positive, not 0)"},
        {"psftool refuses a circle at 1e308",
         commitLine(drawing(kModel, circle("[1e308, 0, 0]", "6"))),
         R"(object 0: "center" 1e+308 (reaching 6) lies beyond ±)" + limit},
        {"psftool refuses a circle whose radius overflows its extents",
         commitLine(R"({"set": [)" + circle("[0, -1e300, 0]", "1e308") + "]}", true),
         R"(object 0: "radius" 1e+308 (reaching 0) lies beyond ±)" + limit},
        {"psftool refuses a line point at -1.7e308",
         commitLine(drawing(kModel, R"({"handle": "21", "kind": "line", "points": )"
                                    R"([[0, 0, 0], [0, -1.7e308, 0]]})")),
         R"(object 0: "points" -1.7e+308 (reaching 0) lies beyond ±)" + limit},
        {"psftool refuses a mesh face index of 1.5",
         commitLine(drawing(kModel,
                            R"({"handle": "25", "kind": "mesh", "vertices": )"
                            R"([[0, 0, 0], [1, 0, 0], [0, 1, 0]], "faces": [[0, 1.5, 2]]})")),
         R"(object 0: a "faces" index must be a whole number from 0 to 2147483647, not 1.5)"},
        {"psftool refuses a layer that is no text",
         commitLine(drawing(kModel, R"({"handle": "21", "kind": "line", "layer": 7, )"
                                    R"("points": [[0, 0, 0], [1, 0, 0]]})")),
         R"(object 0: "layer" must be a text)"},
    };
    std::vector<Case> cases;
    for (const Refusal& r : table)
        cases.push_back(refusalCase(r));
    return cases;
}

// 3,000 commits each adding one circle (about 700 KB of script).
std::string oneCircleScript(const std::string& dir, int commits) {
    // This first commit, a full drawing without objects, counts as one of `commits`: 3000 gives it
    // and 2999 circles, each sent as changes.
    std::string script = commitLine(drawing(kModel, ""));
    // A filled body is little over 100 characters. Longer text would be cut off at the buffer's
    // end and leave broken JSON, so enlarge this along with the format.
    char buf[320];
    for (int i = 1; i < commits; ++i) {
        // Handle and centre differ in every commit. For i = 250 the handle is 0x100 + 250 = 1FA
        // and the centre [50, 2]; the last, i = 2999, has CB7 at [99, 29].
        std::snprintf(buf, sizeof buf,
                      R"({"set": [{"handle": "%X", "kind": "circle", "layer": "Columns", )"
                      R"("center": [%d, %d, 0], "radius": 2.5}]})",
                      0x100 + i, i % 100, i / 100);
        script += commitLine(buf, true);
    }
    writeText(dir + "/script.jsonl", script);
    return dir + "/s.psf";
}

// A drawing file of many lines: the refusal names the line of the field (the truth: the lines
// as written here).
std::string multiLineDrawing(const std::string& dir, const std::string& tab,
                             const std::string& height) {
    // Each entry becomes one line of the file, so moving or splitting an entry changes the line
    // numbers 4 and 8 that the psftoolDrawing cases expect.
    const std::vector<std::string> lines = {
        R"({"layouts": [)",                                  // line 1
        R"(  {"name": "Model", "model": true, "tab": 0},)",  // line 2
        R"(  {"name": "Sheet1", "model": false,)",           // line 3
        R"(   "tab": )" + tab + "}],",                       // line 4
        R"( "objects": [)",                                  // line 5
        R"(  {"handle": "23", "kind": "text",)",             // line 6
        R"(   "position": [5, 85, 0],)",                     // line 7
        R"(   "height": )" + height + R"(, "text": "x"}]})", // line 8
    };
    std::string text;
    for (const auto& l : lines)
        text += l + "\n";
    // commitDrawing passes this file by its fixed name, so the two must change together.
    writeText(dir + "/drawing.json", text);
    return dir + "/s.psf";
}

// The same command serves refused and accepted drawings; only the exit code and the expected text
// differ. It needs an init before it in the case's runs.
Run commitDrawing(int exitCode, const std::string& says) {
    return {"psftool",
            {"commit", "{file}", "--branch", "master", "--author", "ann", "--message", "m",
             "--date", "2024-05-06T07:08:09Z", "--drawing", "{dir}/drawing.json"},
            exitCode,
            {says}};
}

} // namespace

HOSTILE_CASES(psftool)(refusals());

// A refused first commit must leave no branch behind, so refs may not print "master". The last
// case sends the same file with tab 1 and height 5 and must succeed, which shows that the refusals
// come from the one value and not from the rest of the file.
HOSTILE_CASES(psftoolDrawing)
({
    {"psftool names the line of a tab of 1.5 in a drawing file",
     [](const std::string& dir) { return multiLineDrawing(dir, "1.5", "5"); },
     {
         {"psftool", {"init", "{file}"}, 0},
         commitDrawing(
             1, R"(drawing.json:4: layout 1: "tab" must be a whole number from 0 to 2147483647)"),
         {"psftool", {"refs", "{file}"}, 0, {}, {"master"}},
     }},
    {"psftool names the line of a text height of -3 in a drawing file",
     [](const std::string& dir) { return multiLineDrawing(dir, "1", "-3"); },
     {
         {"psftool", {"init", "{file}"}, 0},
         commitDrawing(1, R"(drawing.json:8: object 0: "height" must be positive, not -3)"),
         {"psftool", {"refs", "{file}"}, 0, {}, {"master"}},
     }},
    {"psftool commits the drawing file once its values hold",
     [](const std::string& dir) { return multiLineDrawing(dir, "1", "5"); },
     {
         {"psftool", {"init", "{file}"}, 0},
         commitDrawing(0, ""),
         {"psftool", {"refs", "{file}"}, 0, {"master\t"}},
     }},
});

HOSTILE_CASES(psftoolReplay)
({
    {"psftool replays 3000 one-circle commits within the bounds",
     [](const std::string& dir) { return oneCircleScript(dir, 3000); },
     {
         {"psftool", {"init", "{file}"}, 0},
         {"psftool", {"replay", "{file}", "{dir}/script.jsonl"}, 0},
         {"kvrev", {"list", "{file}"}, 0, {"rev\t"}},
     },
     [](const std::string& dir) {
         // Repeats the replay into a fresh storage with the address space held. The "\n" asks only
         // that the replay prints at least one line.
         underAddressLimit({"init", dir + "/held.psf"}, 0, "");
         underAddressLimit({"replay", dir + "/held.psf", dir + "/script.jsonl"}, 0, "\n");
     }},
});

} // namespace Hostile
