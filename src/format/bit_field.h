#pragma once
// Unsigned bit fields that run across byte boundaries. Bit b of a byte string
// is bit (b mod 8) of byte (b div 8), as in a little-endian word.

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <span>

namespace kestrow {

inline std::uint32_t ReadBits(std::span<const std::uint8_t> bytes, std::size_t bit, unsigned width) {
  assert(width >= 1 && width <= 24 && (bit + width + 7) / 8 <= bytes.size());
  std::uint32_t v = 0;
  for (unsigned i = 0; i < width; ++i) {
    const std::size_t b = bit + i;
    v |= static_cast<std::uint32_t>((bytes[b / 8] >> (b % 8)) & 1u) << i;
  }
  return v;
}

// Stores the low `width` bits of v; every other bit, and every byte the field
// does not span, keeps its value.
inline void WriteBits(std::span<std::uint8_t> bytes, std::size_t bit, unsigned width, std::uint32_t v) {
  assert(width >= 1 && width <= 24 && (bit + width + 7) / 8 <= bytes.size());
  for (unsigned i = 0; i < width; ++i) {
    const std::size_t b = bit + i;
    const auto mask = static_cast<std::uint8_t>(1u << (b % 8));
    if ((v >> i) & 1u)
      bytes[b / 8] |= mask;
    else
      bytes[b / 8] &= static_cast<std::uint8_t>(~mask);
  }
}

}  // namespace kestrow
