#pragma once
// CRC-32/ISO-HDLC (the checksum of PKZIP and PNG), as the game stores it.

#include <array>
#include <cstdint>
#include <span>

namespace kestrow {

namespace detail {
constexpr std::array<std::uint32_t, 256> MakeCrc32Table() {
  std::array<std::uint32_t, 256> table{};
  for (std::uint32_t i = 0; i < 256; ++i) {
    std::uint32_t c = i;
    for (int k = 0; k < 8; ++k) c = (c & 1u) ? (c >> 1) ^ 0xEDB88320u : (c >> 1);
    table[i] = c;
  }
  return table;
}
inline constexpr std::array<std::uint32_t, 256> kCrc32Table = MakeCrc32Table();
}  // namespace detail

// Checksum of `data`, starting from the standard initial value.
std::uint32_t Crc32(std::span<const std::uint8_t> data);

}  // namespace kestrow
