// PNG files of frames, compressed on several threads.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace LmGs {

/// The PNG file of an RGBA picture (byte order R, G, B, A; top row first): 8-bit RGB when every
/// pixel is opaque, else RGBA. The rows are compressed in runs on up to `threads` threads into
/// one zlib stream (each run flushed to a byte boundary), at zlib's quickest level.
std::vector<uint8_t> pngOf(const uint32_t* rgba, int width, int height, unsigned threads);

/// Writes pngOf to `path` (UTF-8); false when the file cannot be written completely.
bool writePng(const uint32_t* rgba, int width, int height, const std::string& path,
              unsigned threads);

} // namespace LmGs
