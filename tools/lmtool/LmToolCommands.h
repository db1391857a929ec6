// lmtool commands: info, convert, tree, render, pdf and demo.
#pragma once

#include <LM_Orrery/KvLmIds.h>

#include <cstdio>
#include <string>
#include <vector>

namespace LmTool {

/// Runs one command line (the arguments after the program name) between kvLmInitialize and
/// kvLmUninitialize: 0 on success, 1 when the command fails, 2 for a usage error (the usage is
/// printed to `err`).
int run(const std::vector<std::string>& args, std::FILE* out, std::FILE* err);

/// Whether `render` ends the process once its picture is written (the program's own run; a
/// caller that goes on after run leaves it off): its big scene and frame buffers then go with
/// the process instead of being freed one by one.
void setEndProcessAfterPicture(bool end);

/// The program name that openScene's messages begin with ("lmtool" until set).
void setProgramName(const std::string& name);

/// Opens a scene file: scene streams are read, everything else imported. On failure prints one
/// line naming the file and the problem (where reading stopped, when known) and gives the null
/// id.
KvLmDatabaseId openScene(const std::string& path, std::FILE* log, bool tree = false);

/// Prints the counts and extents of a scene file to `out` (problems to `log`); returns the exit
/// code.
int info(const std::string& path, std::FILE* out, std::FILE* log = stderr);
/// Imports or reads a file and writes it as a scene stream; returns the exit code.
int convert(const std::string& in, const std::string& out, std::FILE* log, bool tree = false);
/// Imports a file asking for its hierarchy tree (or reads a scene stream) and prints each tree
/// storage ("storage<TAB>NAME") and its nodes in pre-order (two spaces per depth, then kind code,
/// name, entity count and "ClassName", tab-separated); "no tree" when there is none.
int tree(const std::string& path, std::FILE* out, std::FILE* log);
/// Draws the active view of a scene file into a PNG of width x height (render mode `mode`, or
/// the view's own for -1); returns the exit code.
int render(const std::string& in, const std::string& out, int width, int height, int mode,
           std::FILE* log);
/// Exports a scene file to PDF; returns the exit code.
int pdf(const std::string& in, const std::string& out, int mode, std::FILE* log);
/// Writes a small demonstration scene (boxes, a sphere, a polyline, a text, a point cloud).
int demo(const std::string& out, std::FILE* log);
/// raster OUT.lsf --size WxH --format N --storage N --bytes N [--palette N]: one raster image
/// (shown by one entity) with that declared size, format and storage type and exactly that
/// many bytes of pixel (index, for a palette image) and palette data in a fixed pattern;
/// returns the exit code (2 for bad options, usage printed by the caller).
int rasterCommand(const std::vector<std::string>& args, std::FILE* err);
/// collide FILE [--type intersection|clearance] [--level entity|geometry] [--tolerance T]
/// [--distance] [--max-pairs N]: the pairs of the all-within-model operation of every model,
/// one line each ("pair", the two objects, the distance in %.9g, -1 when none was asked for),
/// then "time" and the operation's milliseconds; at most N pairs (the toolkit's default bound;
/// 0: none), a warning on `err` saying what the bound left out; returns the exit code (1 with
/// the toolkit's text for a file it cannot read, 2 for bad options, usage printed by the
/// caller).
int collideCommand(const std::vector<std::string>& args, std::FILE* out, std::FILE* err);

} // namespace LmTool
