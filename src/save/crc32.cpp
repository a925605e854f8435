#include "save/crc32.h"

namespace kestrow {

namespace {
// Slicing-by-4: four table look-ups per 32-bit step instead of one per byte.
// The extra tables derive from the standard one at compile time.
constexpr std::array<std::array<std::uint32_t, 256>, 4> MakeSlicedTables() {
  std::array<std::array<std::uint32_t, 256>, 4> t{};
  t[0] = detail::kCrc32Table;
  for (std::size_t i = 0; i < 256; ++i)
    for (std::size_t k = 1; k < 4; ++k)
      t[k][i] = (t[k - 1][i] >> 8) ^ t[0][t[k - 1][i] & 0xFFu];
  return t;
}
constexpr auto kSliced = MakeSlicedTables();
}  // namespace

std::uint32_t Crc32(std::span<const std::uint8_t> data) {
  std::uint32_t crc = 0xFFFFFFFFu;
  std::size_t i = 0;
  const std::size_t n = data.size();
  for (; i + 4 <= n; i += 4) {
    crc ^= static_cast<std::uint32_t>(data[i]) | (static_cast<std::uint32_t>(data[i + 1]) << 8) |
           (static_cast<std::uint32_t>(data[i + 2]) << 16) |
           (static_cast<std::uint32_t>(data[i + 3]) << 24);
    crc = kSliced[3][crc & 0xFFu] ^ kSliced[2][(crc >> 8) & 0xFFu] ^
          kSliced[1][(crc >> 16) & 0xFFu] ^ kSliced[0][crc >> 24];
  }
  for (; i < n; ++i) crc = detail::kCrc32Table[(crc ^ data[i]) & 0xFFu] ^ (crc >> 8);
  return ~crc;
}

}  // namespace kestrow
