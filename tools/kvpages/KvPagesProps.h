// kvpages, kind "props": the runtime-property rows of an object as the native properties panel
// builds them, printed as text; edits typed into rows with the accessor's calls printed, a
// row's "..." dialog printed, or the tree shown in a window.
//   kvpages --demo props [--editable] [--set NAME=TEXT]... [--open NAME] [--show]
//   kvpages --ifc FILE props --instance '#N' [--editable] [--set ...] [--open NAME] [--show]
#pragma once

#include <cstdio>
#include <string>
#include <vector>

namespace KvPagesProps {
/// Whether the command line is one of this kind (it begins with --demo or --ifc).
bool wants(const std::vector<std::string>& args);
/// Whether the command line asks for a window (--show).
bool wantsWindow(const std::vector<std::string>& args);
/// Runs the command line with a QApplication running: 0 when done, 1 when the object could not
/// be loaded or a row named could not be used, 2 for a usage error.
int run(const std::vector<std::string>& args, std::FILE* out, std::FILE* err);
} // namespace KvPagesProps
