// Helpers of the point-cloud tests.
#include "PointCloudTestSupport.h"

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <unistd.h>

namespace PointCloudTest {

// The process id keeps parallel test runs apart, and the serial number keeps apart the folders of
// one process.
TempDir::TempDir() {
    static std::atomic<int> s_serial{0};
    m_dir = std::filesystem::temp_directory_path() /
            ("kestrel-pc-" + std::to_string(::getpid()) + "-" + std::to_string(s_serial++));
    std::filesystem::create_directories(m_dir);
}

TempDir::~TempDir() {
    // The error_code overload reports failure without throwing, so a folder that cannot be removed
    // does not end the run from a destructor.
    std::error_code ec;
    std::filesystem::remove_all(m_dir, ec);
}

// Binary mode keeps line endings as given. The stream closes on return, so the file is complete
// when the caller opens it.
std::string TempDir::write(const std::string& name, const std::string& bytes) const {
    const std::string p = path(name);
    std::ofstream out(p, std::ios::binary);
    out.write(bytes.data(), std::streamsize(bytes.size()));
    return p;
}

ReadResult readAll(KvPointCloudDataSource& source, uint64_t maxReads) {
    ReadResult r;
    KvSourcePointIteratorPtr it = source.createPointIterator();
    KvSourcePoint pt;
    try {
        // False reads count towards maxReads too, so a source that never yields a point still
        // ends.
        for (uint64_t n = 0; !it->isExhausted() && n < maxReads; ++n) {
            if (it->readNextPoint(pt)) {
                r.points.push_back(pt);
                // A fresh point keeps values of the last one from showing in fields the next read
                // leaves unset.
                pt = KvSourcePoint();
            } else {
                ++r.falseReads;
            }
        }
    } catch (const std::exception& e) {
        // Points read before the exception stay in the result.
        r.threw = true;
        r.error = e.what();
    }
    return r;
}

PointCloud2Orrery::KvLmPointCloudDataSource makeSource(const std::string& path,
                                                       const char16_t* separator, uint32_t skip,
                                                       KvArray<int32_t> xyz, KvArray<int32_t> rgb,
                                                       uint32_t color) {
    return PointCloud2Orrery::KvLmPointCloudDataSource(KvString::fromUtf8(path), separator, skip,
                                                       xyz, rgb, color, 2);
}

// KESTREL_TEST_DATA=/data gives /data/pointcloud; the built-in default is used as it stands, with
// nothing appended.
std::string dataDir() {
    const char* env = std::getenv("KESTREL_TEST_DATA");
    return env ? std::string(env) + "/pointcloud" : std::string(KESTREL_PC_TEST_DATA);
}

} // namespace PointCloudTest
