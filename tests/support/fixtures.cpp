#include "fixtures.h"

#include <stdlib.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace kestrow::test {

Bytes NoiseBytes(std::size_t n, std::uint32_t seed) {
  Bytes out(n);
  std::uint32_t x = seed * 2654435761u + 0x9E3779B9u;
  for (auto& b : out) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    b = static_cast<std::uint8_t>(x >> 11);
  }
  return out;
}

SaveImage MakeImage(std::uint32_t seed, bool slot1Present, bool slot2Present) {
  SaveImage image;
  const Bytes noise = NoiseBytes(kHeaderSize + kCommonSize + kSlotAreaSize, seed);
  std::copy_n(noise.begin(), kHeaderSize, image.header.begin());
  std::copy_n(noise.begin() + kHeaderSize, kCommonSize, image.common.begin());
  std::copy_n(noise.begin() + kHeaderSize + kCommonSize, kSlotAreaSize, image.slots.begin());
  const std::string title = "KESTROWMANDA";
  std::copy(title.begin(), title.end(), image.header.begin());
  image.Slot(0)[kPresentOffset] = slot1Present ? 1 : 0;
  image.Slot(1)[kPresentOffset] = slot2Present ? 1 : 0;
  UpdateSlotCrc(image.Slot(0));
  UpdateSlotCrc(image.Slot(1));
  UpdateBlockCrc(image.Common());
  return image;
}

Bytes MakeFileBytes(const SaveImage& image, std::size_t fileSize, std::size_t imageOffset, std::uint32_t seed) {
  Bytes file = NoiseBytes(fileSize, seed);
  if (imageOffset + kSlotAreaFileOffset + kSlotAreaSize <= fileSize) kestrow::PlaceImage(image, file, imageOffset);
  return file;
}

void WriteFile(const std::filesystem::path& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

Bytes ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path.string());
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TempDir::TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "kestrow-test-XXXXXX").string();
  if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

TempDir::~TempDir() {
  std::error_code ec;
  // Tests may leave files without permissions behind; give them back first.
  for (auto it = std::filesystem::recursive_directory_iterator(path_, ec);
       it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
    std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ec);
  std::filesystem::remove_all(path_, ec);
}

std::string DiffRanges(const Bytes& a, const Bytes& b) {
  std::ostringstream out;
  if (a.size() != b.size()) out << "sizes " << a.size() << " and " << b.size() << "; ";
  const std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n;) {
    if (a[i] == b[i]) {
      ++i;
      continue;
    }
    std::size_t j = i;
    while (j < n && a[j] != b[j]) ++j;
    out << "[" << i << "," << j << ") ";
    i = j;
  }
  return out.str();
}

Bytes KeptBytes(const KeptVersion& version, FileOps& ops) { return VersionStore("", ops).Read(version).bytes; }

}  // namespace kestrow::test
