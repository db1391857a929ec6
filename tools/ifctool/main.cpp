// ifctool: the command-line program over the schema module Joinery.
#include "IfcToolCommand.h"
#include "IfcToolSession.h"

#include "../common/KvToolMemory.h"

#include <BK_Root/KvError.h>
#include <BK_Root/KvMessageSink.h>

#include <cstdio>
#include <cstring>
#include <exception>
#include <new>
#include <string>
#include <vector>

namespace {

struct Command {
    const char* name;
    IfcTool::CommandFunction function;
    const char* arguments;
    const char* summary;
};

const Command kCommands[] = {
#define IFCTOOL_COMMAND(name, function, arguments, summary)                                        \
    {name, &IfcTool::function, arguments, summary},
#include "IfcToolCommands.def"
#undef IFCTOOL_COMMAND
};

void usage(FILE* out) {
    std::fprintf(out, "usage: ifctool COMMAND [ARGUMENT...]\n"
                      "       ifctool --help\n\ncommands:\n");
    for (const Command& c : kCommands)
        std::fprintf(out, "  %s %s\n      %s\n", c.name, c.arguments, c.summary);
    std::fprintf(
        out, "\nexit status:\n"
             "  0  done; copy, put, unset and setprop wrote every value and record they read\n"
             "  1  refused or failed: bad input, a refused value, a name that matches nothing;\n"
             "     copy, put, unset and setprop wrote nothing\n"
             "  2  written with losses: values or records of IN left out or changed, each\n"
             "     reported; the last line says how many\n"
             "  3  a wrong command line\n");
}

} // namespace

int main(int argc, char** argv) {
    const KvMessageSinkScope messages(kvStreamMessageSink("ifctool", stderr));
    if (argc < 2) {
        usage(stderr);
        return IfcTool::kUsage;
    }
    if (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0) {
        usage(stdout);
        return IfcTool::kSuccess;
    }
    const Command* command = nullptr;
    for (const Command& c : kCommands)
        if (std::strcmp(argv[1], c.name) == 0)
            command = &c;
    if (!command) {
        IfcTool::Session::error(std::string("unknown command ") + argv[1]);
        usage(stderr);
        return IfcTool::kUsage;
    }
    const std::vector<std::string> arguments(argv + 2, argv + argc);
    try {
        IfcTool::Session session;
        if (!session.open(u"Joinery"))
            return IfcTool::kFailure;
        const int rc = command->function(arguments, session);
        std::fflush(stdout);
        return rc;
    } catch (const KvError& e) {
        IfcTool::Session::error(e.description().toUtf8());
    } catch (const std::bad_alloc&) {
        return kvToolOutOfMemory(stderr, "ifctool",
                                 std::vector<std::string>(argv + 1, argv + argc));
    } catch (const std::exception& e) {
        IfcTool::Session::error(e.what());
    }
    return IfcTool::kFailure;
}
