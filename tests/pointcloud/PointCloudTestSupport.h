// Helpers of the point-cloud tests: temporary files and reading every point of a source.
#pragma once

#include "KvLmPointCloudDataSource.h"

#include <LM_Orrery/KvLmPointCloudSource.h>

#include <BK_Root/KvArray.h>
#include <BK_Root/KvString.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace PointCloudTest {

/// A folder under the system's temporary folder, removed with everything in it.
class TempDir {
public:
    TempDir();
    ~TempDir();
    /// Writes bytes to a file of the folder; returns its path.
    std::string write(const std::string& name, const std::string& bytes) const;
    std::string path(const std::string& name) const { return (m_dir / name).string(); }

private:
    std::filesystem::path m_dir;
};

/// What a full read of a source gave.
struct ReadResult {
    std::vector<KvSourcePoint> points; ///< the points read returned true for
    uint64_t falseReads = 0;
    bool threw = false;
    std::string error;
};

/// Reads a source the way the toolkit does, with a read limit against endless reading.
ReadResult readAll(KvPointCloudDataSource& source, uint64_t maxReads = 100000000);

/// A data source with the given options.
PointCloud2Orrery::KvLmPointCloudDataSource
makeSource(const std::string& path, const char16_t* separator = u"", uint32_t skip = 0,
           KvArray<int32_t> xyz = {}, KvArray<int32_t> rgb = {}, uint32_t color = 0x00BFBFBF);

/// The folder of the committed fixtures.
std::string dataDir();

} // namespace PointCloudTest
