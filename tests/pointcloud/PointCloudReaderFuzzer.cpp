// libFuzzer targets of the point readers: any bytes as a .pts file (PcFuzzPts) or an .xyz file
// (PcFuzzXyz, built with PC_FUZZ_XYZ), read to the end and once more after a rewind.
#include "KvLmPointCloudDataSource.h"

#include <BK_Root/KvArray.h>

#include <cstdint>
#include <cstdio>
#include <exception>
#include <string>
#include <unistd.h>

using namespace PointCloud2Orrery;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1)
        return 0;
    // The first byte picks the separator, the skip count, the threads and the index arrays.
    const uint8_t mode = data[0];
    ++data, --size;
    static const char16_t* const kSeparators[] = {u"", u" ", u",", u";", u"\t", u", "};
#ifdef PC_FUZZ_XYZ
    const bool xyz = true;
#else
    const bool xyz = false;
#endif
    const std::string path =
        "/dev/shm/kestrel-pc-fuzz-" + std::to_string(::getpid()) + (xyz ? ".xyz" : ".pts");
    if (std::FILE* f = std::fopen(path.c_str(), "wb")) {
        std::fwrite(data, 1, size, f);
        std::fclose(f);
    } else {
        return 0;
    }
    KvArray<int32_t> xyzIndexes, rgbIndexes;
    if (mode & 0x40)
        xyzIndexes = {int32_t(mode >> 5 & 3), 1, int32_t(mode & 7) - 1};
    if (mode & 0x80)
        rgbIndexes = {3, 4, int32_t(mode >> 2 & 15)};
    KvPointTextStream::setMaxThreads(mode & 0x20 ? 2 : 1);
    try {
        KvLmPointCloudDataSource source(KvString::fromUtf8(path), kSeparators[(mode >> 1) % 6],
                                        (mode >> 4) & 3, xyzIndexes, rgbIndexes, 0xBFBFBF, 2);
        KvSourcePointIteratorPtr it = source.createPointIterator();
        KvSourcePoint pt;
        // Every read consumes at least one line or ends the reading, so this bound is never
        // reached by a correct reader.
        const size_t bound = size + 2;
        size_t reads = 0;
        while (!it->isExhausted()) {
            it->readNextPoint(pt);
            if (++reads > bound)
                __builtin_trap();
        }
        it->rewindPoints();
        it->readNextPoint(pt);
    } catch (const std::exception&) {
        // Errors are the expected outcome of malformed input.
    }
    return 0;
}
