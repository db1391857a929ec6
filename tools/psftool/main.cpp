// psftool: writes revision storages. Every command exits non-zero with the error text on bad
// input.
#include "PsfDrawingJson.h"

#include "../common/KvToolMemory.h"

#include <LM_Vh/KvLmVhRepository.h>

#include <BK_Root/KvError.h>
#include <BK_Root/KvMessageSink.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

namespace {
// Turns a command line into writes on a revision storage through KvLmVhWriter. `run` picks the
// command by name and argument count. The committing commands share one path: resolve the parents,
// read a drawing from JSON, commit it, then point the branch at the digest the commit returned.
// Errors travel up as KvError to `main`, which prints them on stderr and sets the exit code, while
// new digests go to stdout, one per line. `demo` creates its storage before it opens a writer on
// it.
const char* kUsage = R"(usage:
  psftool init FILE
  psftool commit FILE --branch NAME [--parent HEX]... --author A --message M --date ISO-8601
                 --drawing DRAWING.json
  psftool replay FILE SCRIPT.jsonl
  psftool branch FILE NAME HEX
  psftool refs FILE
  psftool demo FILE
)";

// Being noreturn lets `dateOf` and `digestOf` dereference their result right after the check,
// without an else branch.
[[noreturn]] void fail(const std::string& text) {
    throw KvError(KvString::fromUtf8(text));
}

KvString k(const std::string& s) {
    return KvString::fromUtf8(s);
}

// The drawing of a JSON file; a refusal names the file and the line.
KvLmDbDrawing readDrawingFile(const std::string& path) {
    QFile f(QString::fromStdString(path));
    if (!f.open(QIODevice::ReadOnly))
        fail("can't read \"" + path + "\"");
    // The raw text is kept beside the parsed document because `psfLineOf` searches it for the
    // line; the QJsonDocument holds no positions.
    const QByteArray text = f.readAll();
    QJsonParseError err;
    QJsonDocument doc = QJsonDocument::fromJson(text, &err);
    // False for text that did not parse as well as for valid JSON whose root is an array, so one
    // test covers both.
    if (!doc.isObject())
        fail("\"" + path + "\" is not a JSON object: " + err.errorString().toStdString());
    try {
        return psfDrawingFromJson(doc.object());
    } catch (const KvError& e) {
        const std::string message = e.description().toUtf8();
        // With a line found the message reads like `d.json:12: object 3: ...`; a result of 0
        // leaves the number out, as in `d.json: ...`.
        const int line = psfLineOf(text, message);
        fail(path + (line > 0 ? ":" + std::to_string(line) : std::string()) + ": " + message);
    }
}

// Runs while the arguments of a commit are being built, so a bad date stops the command before
// that commit is written.
KvTimeStamp dateOf(const std::string& text) {
    auto t = KvTimeStamp::fromIso8601(text);
    if (!t)
        fail("\"" + text + "\" is not an ISO-8601 date");
    return *t;
}

// Judges the form of the text alone; it does not look in a storage for a commit of that digest.
KvLmVhDigest digestOf(const std::string& text) {
    auto d = KvLmVhDigest::fromHex(text);
    if (!d)
        fail("\"" + text + "\" is not a digest of 40 hexadecimal digits");
    return *d;
}

// `args` is the whole argv: program at 0, command at 1, file at 2, options from 3. An option given
// twice keeps its last value, except `--parent`, which collects its values in the order given.
int commitCommand(const std::vector<std::string>& args) {
    if (args.size() < 3)
        fail("commit needs a file");
    std::string branch, author, message, date, drawing;
    std::vector<KvLmVhDigest> parents;
    for (size_t i = 3; i < args.size(); ++i) {
        // Takes the word after the option and moves the loop's own `i` onto it, so the loop's
        // `++i` then steps past the value. With `--branch` at 3 it returns args[4], leaves `i` at
        // 4, and the loop goes on at 5.
        auto value = [&]() -> std::string {
            if (i + 1 >= args.size())
                fail(args[i] + " needs a value");
            return args[++i];
        };
        if (args[i] == "--branch")
            branch = value();
        else if (args[i] == "--parent")
            parents.push_back(digestOf(value()));
        else if (args[i] == "--author")
            author = value();
        else if (args[i] == "--message")
            message = value();
        else if (args[i] == "--date")
            date = value();
        else if (args[i] == "--drawing")
            drawing = value();
        else
            fail("unknown option " + args[i]);
    }
    // Author and message are not required; left out, they go into the annotation as empty strings.
    if (branch.empty() || drawing.empty() || date.empty())
        fail("commit needs --branch, --date and --drawing");
    KvLmVhWriter w(k(args[2]));
    // Without `--parent` the commit continues from the branch's present head; a branch that has no
    // reference yet gives a commit without parents. Given parents replace the head rather than
    // adding to it.
    if (parents.empty())
        if (auto head = w.reference(k(branch)))
            parents.push_back(*head);
    KvLmDbDrawing d = readDrawingFile(drawing);
    KvLmVhDigest digest =
        w.commit(parents, KvLmVhCommitAnnotation(k(author), k(message), dateOf(date)), d);
    // Moved last, since the digest exists only after the commit; when reading or committing
    // throws, this line is not reached and the branch keeps its former head.
    w.setReference(k(branch), digest);
    std::printf("%s\n", digest.hex().c_str());
    return 0;
}

// Each non-blank line of the script is one commit: a branch, optional parents, an annotation, and
// either a whole drawing or changes to the first parent's.
int replayCommand(const std::string& file, const std::string& script) {
    QFile f(QString::fromStdString(script));
    if (!f.open(QIODevice::ReadOnly))
        fail("can't read \"" + script + "\"");
    KvLmVhWriter w(k(file));
    // The writer keeps the drawing it wrote last: a line of changes costs what they cost.
    // The lines go to the file in batches (each batch one transaction).
    constexpr int kBatchLines = 500;
    std::vector<KvLmVhDigest> lines;
    int lineNo = 0, inBatch = 0;
    w.beginBatch();
    try {
        while (!f.atEnd()) {
            const QByteArray line = f.readLine().trimmed();
            // Counted before the blank-line test, so that the number in a message matches the
            // script's real line.
            ++lineNo;
            if (line.isEmpty())
                continue;
            const std::string where = script + ":" + std::to_string(lineNo) + ": ";
            QJsonParseError err;
            const QJsonDocument doc = QJsonDocument::fromJson(line, &err);
            if (!doc.isObject())
                fail(where + "not a JSON object: " + err.errorString().toStdString());
            const QJsonObject o = doc.object();
            const std::string branch = o.value(QLatin1String("branch")).toString().toStdString();
            if (branch.empty())
                fail(where + "\"branch\" is missing");
            std::vector<KvLmVhDigest> parents;
            // An empty "parents" array is not the same as none: it makes a commit without parents
            // even on an existing branch, while a missing key continues from the branch head.
            if (o.contains(QLatin1String("parents"))) {
                for (const auto& p : o.value(QLatin1String("parents")).toArray()) {
                    // A value that is not a whole number becomes -1 and is refused with the
                    // negative ones. With two commits made, only 0 and 1 pass, so a line can't
                    // name itself or a later one.
                    const int i = p.toInt(-1);
                    if (i < 0 || size_t(i) >= lines.size())
                        fail(where + "a parent names no earlier commit");
                    parents.push_back(lines[size_t(i)]);
                }
            } else if (auto head = w.reference(k(branch))) {
                parents.push_back(*head);
            }
            // Adds script and line to errors from the date, the JSON reader and the writer. The
            // checks above stay outside this block because their messages already carry `where`.
            try {
                const KvLmVhCommitAnnotation a(
                    k(o.value(QLatin1String("author")).toString().toStdString()),
                    k(o.value(QLatin1String("message")).toString().toStdString()),
                    dateOf(o.value(QLatin1String("date")).toString().toStdString()));
                KvLmVhDigest d;
                // When a line has both keys, "drawing" counts and "changes" is not read.
                if (o.contains(QLatin1String("drawing"))) {
                    d = w.commit(parents, a,
                                 psfDrawingFromJson(o.value(QLatin1String("drawing")).toObject()));
                } else {
                    // Objects in the changes may refer to layouts, so the first parent's layouts
                    // are needed to read them; without parents an empty digest is passed instead.
                    const PsfChanges changes = psfChangesFromJson(
                        o.value(QLatin1String("changes")).toObject(),
                        w.layoutsOf(parents.empty() ? KvLmVhDigest() : parents[0]));
                    d = w.commitChanges(parents, a, changes.set, changes.removed);
                }
                // A following line of the same branch without "parents" looks this reference up
                // and so continues from this commit.
                w.setReference(k(branch), d);
                lines.push_back(d);
                std::printf("%s\n", d.hex().c_str());
            } catch (const KvError& e) {
                fail(where + e.description().toUtf8());
            }
            // Blank lines don't count here. The next batch opens at once, so one is open when the
            // loop ends and the closing `endBatch` has its partner: 1200 commits go out as 500,
            // 500 and 200.
            if (++inBatch == kBatchLines) {
                w.endBatch();
                w.beginBatch();
                inBatch = 0;
            }
        }
    } catch (...) {
        // The lines before the failing one stay written.
        w.endBatch();
        throw;
    }
    w.endBatch();
    return 0;
}

// The demo drawing with what each revision added: a door arc, furniture, a bigger column, the
// middle wall removed.
QJsonObject demoDrawing(bool arc, bool mesh, bool bigger, bool noWall) {
    // The order of these objects matters: the code below finds the middle wall at index 1 and the
    // column at index 2.
    const QByteArray text = R"({"layouts": [
      {"name": "Model", "model": true, "tab": 0},
      {"name": "Sheet1", "model": false, "tab": 1, "viewports": [{"handle": "1F0",
        "center": [148, 105], "size": [250, 170], "viewCenter": [50, 40], "viewHeight": 120}]}],
     "objects": [
      {"handle": "20", "kind": "polyline", "layer": "Walls", "color": [200, 200, 200],
       "points": [[0, 0, 0], [100, 0, 0], [100, 80, 0], [0, 80, 0]], "closed": true},
      {"handle": "21", "kind": "line", "layer": "Walls", "color": [200, 200, 200],
       "points": [[50, 0, 0], [50, 80, 0]]},
      {"handle": "22", "kind": "circle", "layer": "Columns", "color": [230, 126, 34],
       "center": [25, 40, 0], "radius": 6},
      {"handle": "23", "kind": "text", "layer": "Notes", "color": [41, 128, 185],
       "position": [5, 85, 0], "height": 5, "text": "Ground floor"},
      {"handle": "30", "kind": "text", "layout": "Sheet1", "layer": "Title", "color": [0, 0, 0],
       "position": [20, 15, 0], "height": 6, "text": "Sheet 1"}]})";
    QJsonObject d = QJsonDocument::fromJson(text).object();
    QJsonArray objects = d.value(QLatin1String("objects")).toArray();
    // Additions go to the end, which leaves the indices of the base objects as they are.
    if (arc)
        objects.append(QJsonDocument::fromJson(R"({"handle": "24", "kind": "arc", "layer":
            "Doors", "color": [39, 174, 96], "center": [50, 20, 0], "radius": 10, "start": 0,
            "end": 90})")
                           .object());
    if (mesh)
        objects.append(QJsonDocument::fromJson(R"({"handle": "25", "kind": "mesh", "layer":
            "Furniture", "color": [142, 68, 173], "vertices": [[70, 50, 0], [90, 50, 0],
            [90, 70, 0], [70, 70, 0], [80, 60, 15]], "faces": [[0, 1, 4], [1, 2, 4], [2, 3, 4],
            [3, 0, 4]]})")
                           .object());
    // Must come before the removal below, which would shift the circle from index 2 to 1. The
    // object taken out is a copy, so it is written back after its radius goes from 6 to 9.
    if (bigger) {
        QJsonObject circle = objects[2].toObject();
        circle[QStringLiteral("radius")] = 9;
        objects[2] = circle;
    }
    if (noWall)
        objects.removeAt(1);
    // `objects` is a copy as well; without this the returned drawing would still hold the base
    // list.
    d[QStringLiteral("objects")] = objects;
    return d;
}

// Builds a small history with a fork and a merge: two commits on master, then one on feature and
// one on master from the same parent, a merge of both, and a last commit on top.
int demoCommand(const std::string& file) {
    KvLmVhWriter::init(k(file));
    KvLmVhWriter w(k(file));
    auto commit = [&](const char* branch, std::vector<KvLmVhDigest> parents, const char* author,
                      const char* message, const char* date, QJsonObject drawing) {
        const KvLmVhDigest d =
            w.commit(parents, KvLmVhCommitAnnotation(k(author), k(message), dateOf(date)),
                     psfDrawingFromJson(drawing));
        w.setReference(k(branch), d);
        std::printf("%s\n", d.hex().c_str());
        return d;
    };
    const auto a = commit("master", {}, "Ann", "Walls and column", "2024-03-01T09:00:00Z",
                          demoDrawing(false, false, false, false));
    const auto b = commit("master", {a}, "Ann", "Door swing", "2024-03-02T10:30:00Z",
                          demoDrawing(true, false, false, false));
    const auto f1 = commit("feature", {b}, "Bob", "Furniture", "2024-03-03T11:00:00Z",
                           demoDrawing(true, true, false, false));
    const auto c = commit("master", {b}, "Ann", "Bigger column", "2024-03-04T14:15:00Z",
                          demoDrawing(true, false, true, false));
    // Nothing is merged by computation: the flags spell out the result, with the mesh of feature
    // and the bigger column of master.
    const auto m = commit("master", {c, f1}, "Ann", "Merge feature", "2024-03-05T16:45:00Z",
                          demoDrawing(true, true, true, false));
    commit("master", {m}, "Ann", "Remove middle wall", "2024-03-06T08:20:00Z",
           demoDrawing(true, true, true, true));
    return 0;
}

int run(const std::vector<std::string>& args) {
    if (args.size() < 2 || args[1] == "--help" || args[1] == "-h") {
        std::printf("%s\n%s", kUsage, psfDrawingFormatHelp());
        // A call without a command prints the help too but exits with 2, while help that was asked
        // for exits with 0.
        return args.size() < 2 ? 2 : 0;
    }
    const std::string& cmd = args[1];
    if (args.size() < 3)
        fail(cmd + " needs a file");
    // The exact count is part of the test, so `init FILE extra` falls through to the usage error
    // at the end. `commit` has no such count because its options vary.
    if (cmd == "init" && args.size() == 3) {
        KvLmVhWriter::init(k(args[2]));
        return 0;
    }
    if (cmd == "commit")
        return commitCommand(args);
    if (cmd == "replay" && args.size() == 4)
        return replayCommand(args[2], args[3]);
    if (cmd == "branch" && args.size() == 5) {
        KvLmVhWriter(k(args[2])).setReference(k(args[3]), digestOf(args[4]));
        return 0;
    }
    if (cmd == "refs" && args.size() == 3) {
        for (const auto& [name, digest] : KvLmVhWriter(k(args[2])).references())
            std::printf("%s\t%s\n", name.toUtf8().c_str(), digest.hex().c_str());
        return 0;
    }
    if (cmd == "demo" && args.size() == 3)
        return demoCommand(args[2]);
    fail("unknown command or wrong arguments\n" + std::string(kUsage));
}
} // namespace

int main(int argc, char** argv) {
    // Created before anything else, so the sink is in place for the whole run and messages sent to
    // it stay out of the digests on stdout.
    const KvMessageSinkScope messages(kvStreamMessageSink("psftool", stderr));
    std::vector<std::string> args(argv, argv + argc);
    try {
        return run(args);
    } catch (const KvError& e) {
        std::fprintf(stderr, "psftool: %s\n", e.description().toUtf8().c_str());
        return 1;
    } catch (const std::bad_alloc&) {
        // This handler must stand before the one for std::exception, from which bad_alloc derives.
        // It passes on the arguments without the program name.
        return kvToolOutOfMemory(stderr, "psftool",
                                 std::vector<std::string>(args.begin() + 1, args.end()));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "psftool: %s\n", e.what());
        return 1;
    }
}
