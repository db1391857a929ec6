// PNG files of frames, compressed on several threads.
#pragma once

#include <cstdint>
#include <string>

namespace LmGs {

/// Writes the PNG file of an RGBA picture (byte order R, G, B, A; top row first) to `path`
/// (UTF-8): 8-bit RGB when every pixel is opaque, else RGBA. The rows are compressed in runs on
/// up to `threads` threads into one zlib stream (each run flushed to a byte boundary), at zlib's
/// quickest level. False when the file cannot be written completely.
bool writePng(const uint32_t* rgba, int width, int height, const std::string& path,
              unsigned threads);

} // namespace LmGs
