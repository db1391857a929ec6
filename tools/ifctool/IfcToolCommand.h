// What a subcommand of ifctool gets and gives.
#pragma once

#include <string>
#include <vector>

namespace IfcTool {

class Session;

/// Exit codes of every subcommand.
enum ExitCode : int {
    /// Done; a command that writes wrote every value and record it read.
    kSuccess = 0,
    /// Bad input, a refused operation or a name that matches nothing; a command that writes wrote
    /// nothing.
    kFailure = 1,
    /// Written with losses: values or records of the input left out or changed, each reported.
    kLosses = 2,
    /// A wrong command line.
    kUsage = 3,
};

/// One subcommand: its arguments (after the subcommand's name) and the session with the loaded
/// schema module; results go to standard output, messages through Session::error.
using CommandFunction = int (*)(const std::vector<std::string>& arguments, Session& session);

#define IFCTOOL_COMMAND(name, function, arguments, summary)                                        \
    int function(const std::vector<std::string>&, Session&);
#include "IfcToolCommands.def"
#undef IFCTOOL_COMMAND

} // namespace IfcTool
