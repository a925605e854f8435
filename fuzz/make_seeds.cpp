// Writes the seed corpus of the fuzz targets into DIR/<target>/ from the test
// fixtures. The seeds are committed under fuzz/corpus; run this again after
// changing an input layout:
//   cmake --build BUILD --target fuzz_make_seeds && BUILD/fuzz/fuzz_make_seeds fuzz/corpus

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <vector>

#include "fixtures.h"
#include "open_edit_save_input.h"

namespace {

namespace fs = std::filesystem;
using kestrow::test::Bytes;
using namespace kestrow::fuzz;

struct Edit {
  EditKind kind;
  std::uint8_t p[5];
};

Bytes OpenEditSaveSeed(std::uint8_t name, SizeRule rule, std::uint16_t param, std::uint8_t flags,
                       const std::vector<Edit>& edits, const Bytes& file) {
  Bytes seed = {name, rule, static_cast<std::uint8_t>(param), static_cast<std::uint8_t>(param >> 8), flags,
                static_cast<std::uint8_t>(edits.size())};
  for (const Edit& e : edits) {
    seed.push_back(e.kind);
    seed.insert(seed.end(), e.p, e.p + 5);
  }
  seed.insert(seed.end(), file.begin(), file.end());
  return seed;
}

// The file up to the end of its image: the target fills the rest.
Bytes FileUpToImageEnd(const kestrow::SaveImage& image, std::size_t size, std::size_t offset, std::uint32_t seed) {
  Bytes file = kestrow::test::MakeFileBytes(image, size, offset, seed);
  file.resize(offset + 4624);
  return file;
}

void Write(const fs::path& path, const Bytes& bytes) {
  kestrow::test::WriteFile(path, bytes);
  std::printf("%s (%zu bytes)\n", path.c_str(), bytes.size());
}

void OpenEditSaveSeeds(const fs::path& dir) {
  fs::create_directories(dir);
  const std::vector<Edit> everyKind = {
      {kEditStatus, {3, 0, 99, 0, 0}},        {kEditStatus, {3, 2, 0xE7, 0x03, 0}},
      {kEditStatus, {20, 15, 0xFF, 0xFF, 1}}, {kEditPreset, {5, 2}},
      {kEditEquipment, {3, 0, 42}},           {kEditEquipment, {3, 1, 0}},
      {kEditEquipment, {7, 5, 42}},           {kEditSkills, {3, 1}},
      {kEditSkills, {4, 0}},                  {kEditCount, {0, 80, 31}},
      {kEditCount, {3, 0, 17}},               {kEditCount, {6, 48, 99}},
      {kEditAllCounts, {5, 9}},               {kEditMoney, {0x20, 0xA1, 0x07, 0x00}},
      {kEditHours, {10}},                     {kEditMinutes, {30}},
      {kEditActions, {0x2C, 0x01}},           {kEditHeroName, {0, 17, 0}},
      {kEditParty, {2}},                      {kEditCompletion, {0}},
  };
  Write(dir / "prefixed_sav_every_edit",
        OpenEditSaveSeed(0, kSize8346, 0, 0, everyKind, FileUpToImageEnd(kestrow::test::MakeImage(101), 8346, 154, 1)));

  Write(dir / "dsv_second_slot_only_common_block",
        OpenEditSaveSeed(3, kSize8192, 0, 0,
                         {{kEditSwitchSlot, {}},
                          {kEditCompletion, {0}},
                          {kEditCompletion, {1}},
                          {kEditCompletion, {2}},
                          {kEditCount, {2, 69, 5}},
                          {kEditCount, {3, 0, 6}},
                          {kEditCount, {4, 34, 7}},
                          {kEditCount, {5, 0, 8}},
                          {kEditMoney, {0xFF, 0xFF, 0xFF, 0xFF}}},
                         FileUpToImageEnd(kestrow::test::MakeImage(102, false, true), 8192, 0, 2)));

  Write(dir / "both_slots_switching",
        OpenEditSaveSeed(4, kSize8346, 0, 0,
                         {{kEditMoney, {1, 2, 3, 4}},
                          {kEditSwitchSlot, {}},
                          {kEditSkills, {20, 1}},
                          {kEditMoney, {5, 6, 7, 8}},
                          {kEditSwitchSlot, {}},
                          {kEditSwitchSlot, {}},
                          {kEditCompletion, {3}},
                          {kEditStatus, {0, 10, 15, 0, 0}}},
                         FileUpToImageEnd(kestrow::test::MakeImage(103), 8346, 0, 3)));

  Write(dir / "read_only_hero_name_party",
        OpenEditSaveSeed(1, kSize8346, 0, kReadOnly,
                         {{kEditHeroName, {0, 1, 0}},
                          {kEditHeroName, {1, 245, 0}},
                          {kEditHeroName, {2, 246, 0}},
                          {kEditHeroName, {3, 0xFF, 0xFF}},
                          {kEditHeroName, {4, 0, 0}},
                          {kEditParty, {0}},
                          {kEditParty, {20}},
                          {kEditParty, {0}}},
                         FileUpToImageEnd(kestrow::test::MakeImage(104), 8346, 154, 4)));

  kestrow::SaveImage badHeader = kestrow::test::MakeImage(105);
  badHeader.header[7] = 'm';
  Write(dir / "bad_header", OpenEditSaveSeed(2, kSize8346, 0, 0, {}, FileUpToImageEnd(badHeader, 8346, 154, 5)));
  Write(dir / "no_slot", OpenEditSaveSeed(3, kSize8192, 0, 0, {},
                                          FileUpToImageEnd(kestrow::test::MakeImage(106, false, false), 8192, 0, 6)));
  Write(dir / "below_the_smallest_size", OpenEditSaveSeed(0, kSizeLimits, 1, 0, {}, {}));
  Write(dir / "largest_size_stamped",
        OpenEditSaveSeed(5, kSizeLimits, 2, kStampHeader | kStampPresent2, {{kEditActions, {7}}}, {}));
  Write(dir / "directory", OpenEditSaveSeed(0, kSizeDirectory, 0, 0, {}, {}));
  Write(dir / "odd_size_stamped_equipment",
        OpenEditSaveSeed(6, kSizeNear, 1000, kStampHeader | kStampPresent1,
                         {{kEditEquipment, {1, 0, 0}},
                          {kEditEquipment, {1, 1, 0}},
                          {kEditEquipment, {1, 2, 0}},
                          {kEditEquipment, {1, 3, 44}},
                          {kEditEquipment, {1, 4, 35}},
                          {kEditPreset, {1, 0}},
                          {kEditPreset, {2, 1}}},
                         {}));
}

// Byte 0: bit 0 the slot, bit 1 "name=" in front; then the text.
void CliAssignmentSeeds(const fs::path& dir) {
  fs::create_directories(dir);
  struct Seed {
    const char* file;
    std::uint8_t control;
    std::string text;
  };
  const Seed seeds[] = {
      {"money", 0, "money=500000"},
      {"money_too_large", 1, "money=2100000001"},
      {"time", 0, "hours=99"},
      {"status", 1, "char.20.health=255"},
      {"weapon", 0, "char.3.weapon=42"},
      {"head_none", 0, "char.3.head=1"},
      {"all_items", 1, "inv.6.*=99"},
      {"one_count", 0, "inv.0.80=31"},
      {"party", 0, "party=0,1,2,5"},
      {"party_nobody", 1, "party="},
      {"complete", 0, "complete=units,skills"},
      {"skills", 1, "skills.3=learn-all"},
      {"name_codes", 0, "name.codes=1,2,3,4,5,0"},
      {"name_katakana", 0, "name=\u30EA\u30AA"},
      {"name_half_width_voiced", 2, "\uFF76\uFF9E\uFF8A\uFF9F\uFF73\uFF9E"},
      {"name_ascii_and_aliases", 2, "ab \u301C\u2212"},
      {"control_and_invalid_bytes", 1, "\x01\xFF=\xC3"},
  };
  for (const Seed& s : seeds) {
    Bytes bytes(1 + s.text.size());
    bytes[0] = s.control;
    std::copy(s.text.begin(), s.text.end(), bytes.begin() + 1);
    Write(dir / s.file, bytes);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s CORPUS_DIR\n", argv[0]);
    return 2;
  }
  OpenEditSaveSeeds(fs::path(argv[1]) / "open_edit_save");
  CliAssignmentSeeds(fs::path(argv[1]) / "cli_assignment");
  return 0;
}
