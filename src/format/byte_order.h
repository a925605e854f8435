#pragma once
// Little-endian numbers of 1..4 bytes, as every multi-byte number of the save is stored.

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <span>

namespace kestrow {

inline std::uint32_t ReadLE(std::span<const std::uint8_t> bytes, std::size_t start, std::size_t n) {
  assert(n >= 1 && n <= 4 && start + n <= bytes.size());
  std::uint32_t v = 0;
  for (std::size_t k = n; k-- > 0;) v = (v << 8) | bytes[start + k];
  return v;
}

// Each byte keeps the low 8 bits of its share of v, so any 32-bit value has a
// defined encoding; for 0 <= v < 256^n this is the plain little-endian form.
inline void WriteLE(std::span<std::uint8_t> bytes, std::size_t start, std::size_t n, std::uint32_t v) {
  assert(n >= 1 && n <= 4 && start + n <= bytes.size());
  for (std::size_t k = 0; k < n; ++k) bytes[start + k] = static_cast<std::uint8_t>(v >> (8 * k));
}

}  // namespace kestrow
