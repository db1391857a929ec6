// CRC-32C (Castagnoli) of byte ranges, hardware-accelerated where the processor has it.
#pragma once

#include <cstddef>
#include <cstdint>

namespace LmCrc {

/// Continues a CRC-32C over [data, data + size); start with 0.
uint32_t update(uint32_t crc, const void* data, size_t size);
/// The CRC-32C of A followed by B from the CRC-32C of each and the length of B.
uint32_t combine(uint32_t crcA, uint32_t crcB, uint64_t lengthB);

} // namespace LmCrc
