#include "format/crc32.h"

namespace kestrow {

namespace {
// Slicing-by-16: sixteen table look-ups per 16-byte step instead of one per
// byte. Table k gives the register after a byte followed by k zero bytes; all
// derive from the standard table at compile time.
constexpr std::size_t kSlices = 16;
using Tables = std::array<std::array<std::uint32_t, 256>, kSlices>;

constexpr Tables MakeSlicedTables() {
  Tables t{};
  t[0] = detail::kCrc32Table;
  for (std::size_t i = 0; i < 256; ++i)
    for (std::size_t k = 1; k < kSlices; ++k) t[k][i] = (t[k - 1][i] >> 8) ^ t[0][t[k - 1][i] & 0xFFu];
  return t;
}
constexpr Tables kSliced = MakeSlicedTables();
constexpr std::uint32_t kPoly = 0xEDB88320u;

inline std::uint32_t LoadLE32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
         (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

inline std::uint32_t Step16(std::uint32_t crc, const std::uint8_t* p) {
  const std::uint32_t a = LoadLE32(p) ^ crc;
  const std::uint32_t b = LoadLE32(p + 4);
  const std::uint32_t c = LoadLE32(p + 8);
  const std::uint32_t d = LoadLE32(p + 12);
  return kSliced[15][a & 0xFF] ^ kSliced[14][(a >> 8) & 0xFF] ^ kSliced[13][(a >> 16) & 0xFF] ^
         kSliced[12][a >> 24] ^ kSliced[11][b & 0xFF] ^ kSliced[10][(b >> 8) & 0xFF] ^
         kSliced[9][(b >> 16) & 0xFF] ^ kSliced[8][b >> 24] ^ kSliced[7][c & 0xFF] ^
         kSliced[6][(c >> 8) & 0xFF] ^ kSliced[5][(c >> 16) & 0xFF] ^ kSliced[4][c >> 24] ^
         kSliced[3][d & 0xFF] ^ kSliced[2][(d >> 8) & 0xFF] ^ kSliced[1][(d >> 16) & 0xFF] ^
         kSliced[0][d >> 24];
}

inline std::uint32_t Bytewise(std::uint32_t crc, const std::uint8_t* p, std::size_t n) {
  for (; n > 0; --n, ++p) crc = detail::kCrc32Table[(crc ^ *p) & 0xFFu] ^ (crc >> 8);
  return crc;
}

// Polynomials over GF(2) in the reflected order the register uses (bit 31 is
// x^0). a * b modulo the CRC polynomial.
constexpr std::uint32_t MultiplyModP(std::uint32_t a, std::uint32_t b) {
  std::uint32_t product = 0;
  for (std::uint32_t m = 1u << 31; m != 0; m >>= 1) {
    if (a & m) product ^= b;
    b = (b & 1u) ? (b >> 1) ^ kPoly : b >> 1;
  }
  return product;
}

// x^(2^k) for k = 0..63.
constexpr std::array<std::uint32_t, 64> MakePowers() {
  std::array<std::uint32_t, 64> p{};
  p[0] = 1u << 30;  // x^1
  for (std::size_t k = 1; k < p.size(); ++k) p[k] = MultiplyModP(p[k - 1], p[k - 1]);
  return p;
}
constexpr auto kPowers = MakePowers();

// The register after feeding `bytes` zero bytes: reg * x^(8 * bytes).
std::uint32_t ShiftByZeros(std::uint32_t reg, std::uint64_t bytes) {
  for (std::size_t k = 3; bytes != 0; bytes >>= 1, ++k)
    if (bytes & 1u) reg = MultiplyModP(kPowers[k], reg);
  return reg;
}
}  // namespace

std::uint32_t Crc32(std::span<const std::uint8_t> data) {
  const std::uint8_t* p = data.data();
  std::size_t n = data.size();
  std::uint32_t crc = 0xFFFFFFFFu;
  // Two halves run side by side so that their look-up chains overlap; the
  // CRC being linear, the second half's register (started from zero) joins
  // the first's after shifting that one past the second half's length.
  if (n >= 512) {
    const std::size_t blocks = n / (2 * kSlices);
    const std::size_t half = blocks * kSlices;
    const std::uint8_t* q = p + half;
    std::uint32_t other = 0;
    for (std::size_t i = 0; i < blocks; ++i) {
      crc = Step16(crc, p + i * kSlices);
      other = Step16(other, q + i * kSlices);
    }
    crc = ShiftByZeros(crc, half) ^ other;
    p += 2 * half;
    n -= 2 * half;
  }
  for (; n >= kSlices; n -= kSlices, p += kSlices) crc = Step16(crc, p);
  return ~Bytewise(crc, p, n);
}

}  // namespace kestrow
