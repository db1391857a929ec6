// lmtool commands: info and convert.
#pragma once

#include <cstdio>
#include <string>

namespace LmTool {

/// Prints the counts and extents of a scene file; returns the exit code.
int info(const std::string& path, std::FILE* out);
/// Imports or reads a file and writes it as a scene stream; returns the exit code.
int convert(const std::string& in, const std::string& out, std::FILE* log);

} // namespace LmTool
