// Names derived from a point file's path: base name, model names and the RCS backing file.
#pragma once

#include <BK_Root/KvString.h>

namespace PointCloud2Orrery {

/// The file name without folder (after the last "/" or "\\") with the first occurrence of its
/// extension's text (from its last "." on) deleted, every "." then turned into "_":
/// "C:/data/scan.part2.pts" gives "scan_part2", "a.pts.pts" "a_pts", "x.ptsy.pts" "xy_pts". A
/// name without "." keeps all of it.
KvString kvMakeBaseName(const KvString& path);

/// The RCS file beside the source: the path with its extension replaced by "rcs" (appended
/// when it has none). Empty when that would name the source itself.
KvString kvMakeRcsFileName(const KvString& path);

/// True when the path's last three characters, upper-cased, are "PTS".
bool kvIsPtsPath(const KvString& path);

} // namespace PointCloud2Orrery
