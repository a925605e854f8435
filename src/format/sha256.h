#pragma once
// SHA-256, for the check each kept version carries: a version that reads back
// with other bytes than it was kept with must never be written over a save.

#include <cstdint>
#include <span>
#include <string>

namespace kestrow {

// The digest of bytes as 64 lower-case hexadecimal digits.
std::string Sha256Hex(std::span<const std::uint8_t> bytes);

}  // namespace kestrow
