// kvrev: lists, switches, compares and converts the revisions of a storage as the viewer does,
// without a window; never writes the storage. Exits non-zero with the error text on bad input.
#include "KvToolPrompts.h"

#include "../common/KvToolMemory.h"

#include <ViewerRevisions/KvRevisionController.h>
#include <ViewerShell/Viewer.h>

#include <BK_Root/KvError.h>
#include <BK_Root/KvMessageSink.h>
#include <LM_Orrery/KvLmDatabase.h>
#include <LM_Orrery/KvLmError.h>
#include <LM_Orrery/KvLmFactory.h>
#include <LM_Orrery/KvLmGs.h>
#include <LM_Orrery/KvLmImportParams.h>

#include <cstdio>
#include <new>
#include <string>
#include <vector>

namespace {
// Runs one subcommand on a revision storage and prints its result as tab-separated lines. main
// sets up the prompts and the message sink and hands the arguments to run. There, convert goes its
// own way with a Viewer, while list, switch and diff share one KvRevisionController. Revisions are
// named by hex digest and looked up by find in the records that listRevisions filled. Bad usage
// returns 2; a KvError thrown on the way is printed by main, which then returns 1.
const char* kUsage = R"(usage:
  kvrev list FILE
  kvrev switch FILE HEX|BRANCH
  kvrev diff FILE OLD NEW
  kvrev convert FILE [--rev HEX] --out OUT.lsf
)";

// Each tab or line break becomes one space, so a text can't add a column or a row: "a\tb\nc" gives
// "a b c".
std::string clean(const KvString& text) {
    std::string s = text.toUtf8();
    for (char& c : s)
        if (c == '\t' || c == '\n' || c == '\r')
            c = ' ';
    return s;
}

// An empty list gives "-", which keeps its column from being blank.
std::string joined(const KvArray<KvString>& items) {
    if (items.isEmpty())
        return "-";
    std::string out;
    for (const KvString& s : items) {
        if (!out.empty())
            out += ',';
        out += clean(s);
    }
    return out;
}

// Bytes that don't form a digest give "?" instead of an error, so one odd id doesn't stop the
// list.
std::string hexOfId(const KvString& id) {
    // The id is the digest's bytes read as UTF-8, which gives them back unchanged.
    const std::string bytes = id.toUtf8();
    auto d = KvLmVhDigest::fromBytes(bytes);
    return d ? d->hex() : std::string("?");
}

// Prints one line of branches, then a line for each revision: digest, branches, head mark,
// parents, number of changes, author, date, description.
void printList(KvRevisionController& c) {
    KvArray<KvString> branches;
    KvArray<RevisionRecord> records;
    c.listRevisions(branches, records);
    std::string names;
    for (const KvString& b : branches)
        names += (names.empty() ? "" : ",") + clean(b);
    std::printf("branches\t%s\n", names.c_str());
    for (const RevisionRecord& r : records) {
        std::string parents;
        for (const KvString& p : r.parents)
            parents += (parents.empty() ? "" : ",") + hexOfId(p);
        std::printf("rev\t%s\t%s\t%s\t%s\t%zu\t%s\t%s\t%s\n", r.digest.hex().c_str(),
                    joined(r.branches).c_str(), r.isHead ? "head" : "-",
                    parents.empty() ? "-" : parents.c_str(), r.changes.size(),
                    clean(r.author).c_str(), clean(r.date).c_str(), clean(r.description).c_str());
    }
}

// The result points into `records`, so that array must stay alive and unchanged while it is used.
// Text that is no digest and a digest that isn't listed both give null.
const RevisionRecord* find(const KvArray<RevisionRecord>& records, const std::string& hex) {
    auto d = KvLmVhDigest::fromHex(hex);
    if (!d)
        return nullptr;
    for (const RevisionRecord& r : records)
        if (r.digest == *d)
            return &r;
    return nullptr;
}

// Converts the shown revision, or the listed revision HEX checked out on its own, into a scene
// and saves it as a scene stream; prints the devices and their views.
int convert(const std::vector<std::string>& a) {
    std::string rev, out;
    // Entries 0 to 2 are the program, the subcommand and FILE. An option at the very end without
    // its value falls through to the usage text, and a repeated option replaces the earlier value.
    for (size_t i = 3; i < a.size(); ++i) {
        if (a[i] == "--rev" && i + 1 < a.size()) {
            rev = a[++i];
        } else if (a[i] == "--out" && i + 1 < a.size()) {
            out = a[++i];
        } else {
            std::fputs(kUsage, stderr);
            return 2;
        }
    }
    // Checked before kvLmInitialize, so a usage error has nothing to undo.
    if (out.empty()) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    const KvLmFactoryId factory = kvLmInitialize();
    int status = 0;
    {
        // The inner block ends the viewer and the pointers held here before kvLmUninitialize runs.
        Viewer viewer;
        viewer.setFactory(factory);
        KvLmDwgImportParams params;
        if (!viewer.openRevisionStorage(KvString::fromUtf8(a[2]), &params))
            throw KvError(KvString::fromUtf8("Revision storage \"" + a[2] + "\" can't be opened."));
        // Without --rev this step is skipped, and the revision shown after opening is converted.
        if (!rev.empty()) {
            KvArray<KvString> branches;
            KvArray<RevisionRecord> records;
            viewer.listRevisions(branches, records);
            const RevisionRecord* r = find(records, rev);
            if (!r)
                throw KvError(KvString::fromUtf8(rev + " is not a listed revision."));
            KvString refused;
            KvRxObjectPtr database = viewer.checkoutRevision(*r, &refused);
            if (!database)
                throw KvError(KvString::fromUtf8("Revision " + rev + " can't be checked out") +
                              (refused.isEmpty() ? KvString(u".") : u": " + refused));
            // convertRevision is not told which revision to take, so the checked-out database has
            // to be made current before it is called.
            viewer.setCurrentRevisionDatabase(database);
        }
        KvString message;
        const int32_t result = viewer.convertRevision(viewer, nullptr, &message);
        if (result != 0)
            throw KvError(KvString::fromUtf8("The conversion failed (" + std::to_string(result) +
                                             "): " + message.toUtf8()));
        KvLmDatabasePtr scene = viewer.currentDatabaseId().openObject(0);
        for (auto it = scene->getDevicesIterator(); !it.done(); it.step()) {
            KvLmGsDevicePtr device = it.current().openObject(0);
            std::printf("device\t%s\t%d\n", clean(device->getName()).c_str(), device->numViews());
        }
        // Drops this function's reference to the scene before the file is written and the
        // databases are removed.
        scene = nullptr;
        const int32_t written = viewer.writeToFile(KvString::fromUtf8(out));
        // A failed write sets the status instead of throwing, so the clean-up below still runs.
        if (written != 0) {
            std::fprintf(stderr, "kvrev: the scene can't be written to \"%s\": %s\n", out.c_str(),
                         KvLmError(written).description().toUtf8().c_str());
            status = 1;
        } else {
            std::printf("scene\t%s\n", out.c_str());
        }
        viewer.close();
        for (auto it = factory.getDatabasesIterator(); !it.done(); it.step())
            factory.removeDatabase(it.current());
    }
    kvLmUninitialize();
    return status;
}

int run(const std::vector<std::string>& a) {
    // The program name counts too, so three entries mean a subcommand and FILE.
    if (a.size() < 3) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    // Branches off before the controller is made, because convert opens the storage through its
    // own Viewer.
    if (a[1] == "convert")
        return convert(a);
    KvRevisionController c;
    if (!c.openRevisionStorage(KvString::fromUtf8(a[2]), nullptr))
        throw KvError(KvString::fromUtf8("Revision storage \"" + a[2] + "\" can't be opened."));
    // The count must match exactly; surplus arguments end at the usage text below.
    if (a[1] == "list" && a.size() == 3) {
        printList(c);
        return 0;
    }
    KvArray<KvString> branches;
    KvArray<RevisionRecord> records;
    c.listRevisions(branches, records);
    if (a[1] == "switch" && a.size() == 4) {
        bool ok;
        KvString message;
        // The argument is tried as a digest first and taken as a branch name only when no listed
        // revision matches.
        if (const RevisionRecord* r = find(records, a[3])) {
            KvString why;
            ok = c.switchToRevision(*r, &why);
            if (!ok)
                message = why.isEmpty() ? KvString(u"The revision can't be shown.")
                                        : KvString(u"The revision can't be shown: ") + why;
        } else {
            ok = c.switchToBranch(KvString::fromUtf8(a[3]), &message);
        }
        // A refused switch is reported on standard output with status 1, not thrown as a KvError.
        if (!ok) {
            std::printf("%s\n", message.toUtf8().c_str());
            return 1;
        }
        std::printf("branch\t%s\n", clean(c.localBranch()).c_str());
        std::printf("shown\t%s\n", c.shownDigest().hex().c_str());
        // printList asks the controller for the list again, so its rows come from after the switch
        // and not from `records`.
        printList(c);
        return 0;
    }
    if (a[1] == "diff" && a.size() == 5) {
        const RevisionRecord* older = find(records, a[3]);
        const RevisionRecord* newer = find(records, a[4]);
        // Unlike switch, diff takes no branch names here: both arguments must find a listed
        // revision.
        if (!older || !newer)
            throw KvError(u"Both revisions must be listed digests.");
        KvArray<KvString> classes, changes, handles;
        // The three arrays run in parallel: entry i of each describes the same change.
        c.revisionDifferences(*older, *newer, classes, changes, &handles);
        for (int i = 0; i < classes.size(); ++i)
            std::printf("change\t%s\t%s\t%s\n", handles[i].toUtf8().c_str(),
                        classes[i].toUtf8().c_str(), changes[i].toUtf8().c_str());
        return 0;
    }
    // Reached by an unknown subcommand or a wrong count. The storage is open by then, so a file
    // that can't be opened is reported first.
    std::fputs(kUsage, stderr);
    return 2;
}
} // namespace

int main(int argc, char** argv) {
    // Nothing the viewer's classes would ask or tell waits on a dialog.
    const KvToolPrompts prompts("kvrev", stderr);
    // Declared outside the try block, so the sink is still in place while the handlers below run.
    const KvMessageSinkScope messages(kvStreamMessageSink("kvrev", stderr));
    try {
        return run(std::vector<std::string>(argv, argv + argc));
    } catch (const KvError& e) {
        // (the toolkit's KvLmError among them)
        std::fprintf(stderr, "kvrev: %s\n", e.description().toUtf8().c_str());
        return 1;
    } catch (const std::bad_alloc&) {
        // The arguments are built again because the vector given to run is gone by now; this one
        // leaves out the program name.
        return kvToolOutOfMemory(stderr, "kvrev", std::vector<std::string>(argv + 1, argv + argc));
    }
}
