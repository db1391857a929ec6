// CRC-32C (Castagnoli) of byte ranges, hardware-accelerated where the processor has it.
#pragma once

#include <cstddef>
#include <cstdint>

namespace LmCrc {

/// Continues a CRC-32C over [data, data + size); start with 0.
uint32_t update(uint32_t crc, const void* data, size_t size);

} // namespace LmCrc
