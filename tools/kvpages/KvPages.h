// kvpages: loads a file as the viewer does and prints the scene-object page of every object of
// a kind (all kinds by default) as indented text.
#pragma once

#include <LM_Orrery/KvLmIds.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

class KvLmUIBaseView;
class KvLmUIDatabaseInfo;

namespace KvPages {
/// The kinds, in the order "all kinds" prints them.
const std::vector<std::string>& kinds();
/// Runs one command line (FILE [KIND] [--editable]) with a QApplication running: 0 when the
/// file loaded, 1 when it did not (the toolkit's text on `err`), 2 for a usage error.
int run(const std::vector<std::string>& args, std::FILE* out, std::FILE* err);
/// The viewer's view of a loaded file (its first device and model, the settings records at their
/// defaults) at the given size; null when the file has no device.
std::unique_ptr<KvLmUIBaseView> openView(KvLmDatabaseId db, const KvLmUIDatabaseInfo& info,
                                         int width, int height);
/// FILE collide [options]: the collision panel's runs (KvPagesCollide.cpp).
int runCollide(const std::vector<std::string>& args, std::FILE* out, std::FILE* err);
} // namespace KvPages
