// kvpages' kind "shelltoolkit": the panel's shell toolkit dialog run offscreen on one shell of an
// entity (--geometry N) or on all its shells, its buttons pressed as the options say.
#pragma once

#include "KvPagesEntity.h"

#include <cstdio>
#include <string>
#include <vector>

class KvLmUIOrreryObjectProperties;

namespace KvPagesShellToolkit {

bool isKind(const std::string& kind);

/// What the run does in the dialog.
struct Options {
    bool repair = false;      ///< press the "Fix faces orientation:" button
    bool triangulate = false; ///< press the "Triangulate faces:" button
    bool dump = false;        ///< press "Dump" and print the dump entity's parts
    bool badOnly = false;     ///< tick "Bad only"
    bool crease = false;      ///< tick "Crease angle" with `creaseText`
    std::string creaseText;
    bool accept = false; ///< OK (else Cancel)
    std::string save;    ///< the scene stream written after the dialog (none when empty)
};

/// Takes the option at args[i] (and its value); the number of arguments used, 0 when args[i] is
/// not one of these options, -1 for a missing value (a message on `err`).
int takeOption(const std::vector<std::string>& args, size_t i, Options& options, std::FILE* err);

/// Runs the dialog: "page<TAB>shelltoolkit<TAB>NAME" and its rows as it opens (kvpages' line
/// format, plus "disabled" for a disabled widget), "press<TAB>CAPTION" and the rows again after
/// each button pressed, "dump<TAB>NAME<TAB>LINES<TAB>FACES" per part of the dump, a line
/// "message<TAB>TEXT" for each message the panel shows, "saved<TAB>FILE". 0, or 1 when the
/// selection names nothing, the geometry is no shell or the scene could not be written (a
/// message on `err`).
int run(KvLmUIOrreryObjectProperties& panel, const KvLmDatabaseId& db,
        const KvPagesEntity::Options& selection, const Options& options, std::FILE* out,
        std::FILE* err);

} // namespace KvPagesShellToolkit
