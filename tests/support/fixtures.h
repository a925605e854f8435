#pragma once
// Save images and files for tests, built from a few named values.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "format/file_layout.h"
#include "format/save_image.h"
#include "storage/version_store.h"

namespace kestrow::test {

using Bytes = std::vector<std::uint8_t>;

// Deterministic noise, so that every byte an operation must not touch holds
// something other than zero.
Bytes NoiseBytes(std::size_t n, std::uint32_t seed);

// An image with the game's header, the given slots present, noise elsewhere,
// and valid slot and block checksums.
SaveImage MakeImage(std::uint32_t seed = 1, bool slot1Present = true, bool slot2Present = true);

// A whole file: noise of `fileSize` bytes with the image placed at `imageOffset`.
Bytes MakeFileBytes(const SaveImage& image, std::size_t fileSize = 8192, std::size_t imageOffset = 0,
                    std::uint32_t seed = 7);

void WriteFile(const std::filesystem::path& path, const Bytes& bytes);
Bytes ReadFile(const std::filesystem::path& path);
// The bytes a kept version holds, read through the store (its file starts
// with a header); empty when it cannot be read or does not match its check.
Bytes KeptBytes(const KeptVersion& version, FileOps& ops = DefaultFileOps());

// A fresh directory under the system's temporary directory, removed with its contents.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

// Byte ranges where two buffers differ, as "[start,end)" pairs, for readable failures.
std::string DiffRanges(const Bytes& a, const Bytes& b);

}  // namespace kestrow::test
