// KvLmPdfExporter: writes the devices of a scene database as vector PDF pages.
#pragma once

#include <LM_Orrery/KvLmIds.h>
#include <LM_Orrery/KvLmPdfExportParams.h>
#include <LM_Orrery/LM_OrreryExport.h>

#include <cstdint>

/// PDF export through Qt's PDF writer (see KvLmPdfExportParams for what the pages hold).
/// Text is drawn when a QGuiApplication runs; without one the file is written without text.
/// May run on any thread.
class LM_ORRERY_EXPORT KvLmPdfExporter {
public:
    /// 0 on success; 12 when the database is gone; 5 for an empty file path or a paper size
    /// that is not a positive finite number; 6 when a named device does not exist or the
    /// database has no device; 48 when the file cannot be created; 50 when writing fails; 76
    /// when the parameters' cancel flag stopped it. A failed or stopped export leaves no file
    /// behind (an existing file is kept).
    static int32_t exportDatabase(const KvLmDatabaseId& database,
                                  const KvLmPdfExportParams& params);
    /// The stopped exports still ending on a thread of their own. Qt's writer compresses a
    /// page when it ends, which cannot be stopped: an export stopped then returns 76 at once
    /// (its file already removed, an existing one kept) and leaves that step to end by itself,
    /// holding nothing of the caller's. A program that ends while this is not 0 ends without
    /// running its static destructors under that thread.
    static int unfinishedWritings();
};
