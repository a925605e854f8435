#pragma once
// SHA-256, for the check each kept version carries: a version that reads back
// with other bytes than it was kept with must never be written over a save.
// Here, below the file system, because the browser edition checks its
// versions with it too (crypto.subtle is missing on pages served over plain
// http).

#include <array>
#include <cstdint>
#include <span>
#include <string>

namespace kestrow {

using Sha256Digest = std::array<std::uint8_t, 32>;

Sha256Digest Sha256(std::span<const std::uint8_t> bytes);
// A digest as 64 lower-case hexadecimal digits.
std::string DigestHex(const Sha256Digest& digest);
// Sha256 as DigestHex gives it.
std::string Sha256Hex(std::span<const std::uint8_t> bytes);

}  // namespace kestrow
