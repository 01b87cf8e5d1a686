#pragma once

#include <cstddef>
#include <cstdint>

/// CRC-32C (Castagnoli polynomial, reflected, as iSCSI uses it). The register is passed in and out
/// uncomplemented, so a checksum is ~update(~0u, ...) over its pieces: start with kStart, feed the
/// pieces, and finish with ~register.
namespace YCRC32C {

constexpr std::uint32_t kStart = 0xFFFFFFFFu;

/// Feeds `size` bytes, with the processor's CRC instruction when it has SSE4.2.
std::uint32_t update(std::uint32_t crc, const void* data, std::size_t size);
/// The same value without the CRC instruction.
std::uint32_t updateSoftware(std::uint32_t crc, const void* data, std::size_t size);
/// The same value with the CRC instruction; only for processors with SSE4.2.
std::uint32_t updateHardware(std::uint32_t crc, const void* data, std::size_t size);
/// Whether update takes the hardware path on this processor.
bool hardwareAvailable();

}  // namespace YCRC32C
