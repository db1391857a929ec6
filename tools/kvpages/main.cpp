// kvpages FILE [KIND] [options] [--editable]; kvpages --demo props ... (see KvPagesProps.h)
#include "KvPages.h"
#include "KvPagesProps.h"
#include "KvToolPrompts.h"

#include "../common/KvToolMemory.h"

#include <ViewerViewport/HighlightStyleParams.h>

#include <BK_Root/KvMessageSink.h>

#include <QApplication>

#include <algorithm>
#include <new>

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    // Offscreen unless a window is asked for ("props --show", "collide --show").
    const bool collideShow = args.size() >= 2 && args[1] == "collide" &&
                             std::find(args.begin(), args.end(), "--show") != args.end();
    if (!KvPagesProps::wantsWindow(args) && !collideShow)
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Before the first settings read: the store decodes a whole group at once.
    registerStoredSettingsTypes();
    // No run waits on a dialog: what a page or panel would ask or tell is printed (the runs
    // that answer their own prompts install theirs over this one).
    const KvToolPrompts prompts("kvpages", stderr);
    const KvMessageSinkScope messages(kvStreamMessageSink("kvpages", stderr));
    try {
        return KvPages::run(args, stdout, stderr);
    } catch (const std::bad_alloc&) {
        return kvToolOutOfMemory(stderr, "kvpages", args);
    }
}
