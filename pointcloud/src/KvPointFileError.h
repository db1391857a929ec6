// KvPointFileError: an error of the point-cloud module about one file, with its own text.
#pragma once

#include <BK_Root/KvError.h>

namespace PointCloud2Orrery {

/// A KvError with a result code, the file and a text that says what is wrong with it.
class KvPointFileError : public KvError {
public:
    KvPointFileError(KvResult code, const KvString& path, const KvString& text)
        : KvError(code, path, text) {}
};

} // namespace PointCloud2Orrery
