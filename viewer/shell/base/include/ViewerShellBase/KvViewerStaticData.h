// The viewer's program-wide constant lists: open-file filters, colour and hatch names, and the
// point-cloud column masks.
#pragma once

#include <ViewerShellBase/ViewerShellBaseExport.h>

#include <QString>
#include <QStringList>

#include <cstdint>

/// The 33 rows of the Open dialog's filter list, used verbatim.
VIEWERSHELLBASE_EXPORT const QStringList& openFileFilterRows();
/// The 13 names of the colour combo boxes: "", "ByBlock", "ByLayer", ... "Select color...".
VIEWERSHELLBASE_EXPORT const QStringList& colorNameList();
/// The 9 hatch names; the row index is the cutting-plane fill pattern style.
VIEWERSHELLBASE_EXPORT const QStringList& hatchNameList();
/// The point-cloud form's column masks: 1 | 2 | 4 = 7, then 8 | 7 = 15.
VIEWERSHELLBASE_EXPORT uint32_t pointCloudColumnMaskXyz();
VIEWERSHELLBASE_EXPORT uint32_t pointCloudColumnMaskAll();

/// "*.lsf" followed by " " and the pattern text of every filter row that has one (the text
/// strictly between the row's last "(" and last ")").
VIEWERSHELLBASE_EXPORT QString supportedPatterns();
/// The Open dialog's filter text: "Kestrel Orrery Stream Format (*.lsf)", ";; " and every row
/// with patterns, then ";; All Supported files(" + supportedPatterns() + ")".
VIEWERSHELLBASE_EXPORT QString openFileFilters();
/// True when `suffix` (no dot) matches a whole pattern token of supportedPatterns(), ignoring
/// case, or when the format table routes it to an import family (DRW, FBX); an empty suffix
/// never matches.
VIEWERSHELLBASE_EXPORT bool isSupportedSuffix(const QString& suffix);
