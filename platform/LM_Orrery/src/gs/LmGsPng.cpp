// PNG files of frames, compressed on several threads.
#include "LmGsPng.h"

#include "../LmImportThreads.h"

#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <memory>
#include <new>

namespace LmGs {

namespace {

// Rows of at least this many bytes a run, so that a small picture stays one run.
constexpr size_t kRunBytes = size_t(256) << 10;

void put32(std::vector<uint8_t>& out, uint32_t v) {
    out.insert(out.end(), {uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)});
}

// A chunk: its length, type and data, and the CRC of type and data.
void chunk(std::vector<uint8_t>& out, const char* type, const uint8_t* data, size_t n) {
    put32(out, uint32_t(n));
    const size_t at = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data, data + n);
    put32(out, uint32_t(crc32(0, out.data() + at, uInt(n + 4))));
}

// One run of rows, filtered (each row with the difference to the pixel on its left) and
// deflated on its own; the last run ends the stream.
struct Run {
    int first = 0, rows = 0;
    // (Left uninitialised: only what deflate writes becomes resident.)
    std::unique_ptr<uint8_t[]> deflated;
    size_t size = 0;
    uLong adler = 1;
    size_t raw = 0;
    bool ok = false;
};

void deflateRun(const uint32_t* rgba, int width, bool alpha, bool last, Run& run) {
    const size_t channels = alpha ? 4 : 3, rowBytes = 1 + channels * size_t(width);
    std::vector<uint8_t> row(rowBytes);
    z_stream z{};
    if (deflateInit2(&z, Z_BEST_SPEED, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return;
    run.raw = rowBytes * size_t(run.rows);
    const size_t room = deflateBound(&z, uLong(run.raw)) + 64;
    run.deflated.reset(new (std::nothrow) uint8_t[room]);
    if (!run.deflated || room > UINT32_MAX) {
        deflateEnd(&z);
        return;
    }
    z.next_out = run.deflated.get();
    z.avail_out = uInt(room);
    bool ok = true;
    for (int y = run.first; y < run.first + run.rows && ok; ++y) {
        const uint8_t* px = reinterpret_cast<const uint8_t*>(rgba + size_t(y) * size_t(width));
        row[0] = 1; // filter: the difference to the pixel on the left
        for (size_t x = 0; x < size_t(width); ++x)
            for (size_t c = 0; c < channels; ++c)
                row[1 + channels * x + c] =
                    uint8_t(px[4 * x + c] - (x ? px[4 * (x - 1) + c] : uint8_t(0)));
        run.adler = adler32(run.adler, row.data(), uInt(rowBytes));
        z.next_in = row.data();
        z.avail_in = uInt(rowBytes);
        const bool end = last && y + 1 == run.first + run.rows;
        ok = deflate(&z, end ? Z_FINISH : Z_NO_FLUSH) == (end ? Z_STREAM_END : Z_OK) &&
             z.avail_in == 0;
    }
    if (ok && !last)
        ok = deflate(&z, Z_SYNC_FLUSH) == Z_OK;
    if (ok && last && run.rows == 0)
        ok = deflate(&z, Z_FINISH) == Z_STREAM_END;
    run.size = room - z.avail_out;
    deflateEnd(&z);
    run.ok = ok;
}

// The compressed runs of the picture's rows (empty when zlib fails); `alpha` tells the
// channels.
std::vector<Run> compressed(const uint32_t* rgba, int width, int height, unsigned threads,
                            bool& alpha) {
    const size_t n = size_t(width) * size_t(height);
    alpha = !std::all_of(rgba, rgba + n, [](uint32_t p) { return p >> 24 == 0xFF; });
    const size_t rowBytes = 1 + (alpha ? 4 : 3) * size_t(width);
    const size_t runs = std::clamp<size_t>(rowBytes * size_t(height) / kRunBytes, 1,
                                           std::min<size_t>(size_t(height), 64));
    std::vector<Run> parts(runs);
    for (size_t r = 0; r < runs; ++r) {
        parts[r].first = int(size_t(height) * r / runs);
        parts[r].rows = int(size_t(height) * (r + 1) / runs) - parts[r].first;
    }
    LmImport::runTasks(runs, std::max(1u, threads), [&](size_t r, unsigned) {
        deflateRun(rgba, width, alpha, r + 1 == runs, parts[r]);
    });
    for (const Run& run : parts)
        if (!run.ok)
            return {};
    return parts;
}

} // namespace

bool writePng(const uint32_t* rgba, int width, int height, const std::string& path,
              unsigned threads) {
    if (!rgba || width <= 0 || height <= 0)
        return false;
    bool alpha = false;
    const std::vector<Run> runs = compressed(rgba, width, height, threads, alpha);
    if (runs.empty())
        return false;
    std::vector<uint8_t> head = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<uint8_t> ihdr;
    put32(ihdr, uint32_t(width));
    put32(ihdr, uint32_t(height));
    ihdr.insert(ihdr.end(), {8, uint8_t(alpha ? 6 : 2), 0, 0, 0});
    chunk(head, "IHDR", ihdr.data(), ihdr.size());
    // One IDAT chunk: the zlib header, the runs, the Adler-32 of all rows.
    size_t length = 2 + 4;
    uLong adler = 1;
    for (const Run& run : runs) {
        length += run.size;
        adler = adler32_combine(adler, run.adler, z_off_t(run.raw));
    }
    if (length > 0x7FFFFFFFu)
        return false;
    put32(head, uint32_t(length));
    const size_t typeAt = head.size();
    head.insert(head.end(), {'I', 'D', 'A', 'T', 0x78, 0x01});
    uLong crc = crc32(0, head.data() + typeAt, 6);
    for (const Run& run : runs)
        crc = crc32(crc, run.deflated.get(), uInt(run.size));
    std::vector<uint8_t> tail;
    put32(tail, uint32_t(adler));
    crc = crc32(crc, tail.data(), 4);
    put32(tail, uint32_t(crc));
    chunk(tail, "IEND", nullptr, 0);
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    bool written = std::fwrite(head.data(), 1, head.size(), f) == head.size();
    for (const Run& run : runs)
        written = written && std::fwrite(run.deflated.get(), 1, run.size, f) == run.size;
    written = written && std::fwrite(tail.data(), 1, tail.size(), f) == tail.size();
    return std::fclose(f) == 0 && written;
}

} // namespace LmGs
