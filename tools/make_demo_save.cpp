// Writes a made-up save with both slots in use and valid checksums, so that the
// editor and the tests have something to open without a real cartridge dump.
// Usage: make_demo_save OUTPUT.sav

#include <cstdio>
#include <string>
#include <vector>

#include "fields/character_record.h"
#include "fields/hero_name.h"
#include "fields/inventory.h"
#include "fields/progress.h"
#include "fields/skills.h"
#include "format/file_layout.h"
#include "format/save_image.h"

using namespace kestrow;

namespace {

HeroName NameOf(const std::string& text) {
  HeroName name{};
  std::size_t p = 0;
  for (std::string_view c : SplitUtf8(text))
    if (p < name.size()) name[p++] = CharToIndex(c);
  return name;
}

void FillSlot(SlotSpan slot, int variant) {
  slot[kPresentOffset] = 1;
  WriteHeroName(slot, NameOf(variant == 0 ? "リオ" : "カナタ"));
  WriteMoney(slot, variant == 0 ? 123456 : 9876543);
  WriteHours(slot, variant == 0 ? 12 : 47);
  WriteMinutes(slot, variant == 0 ? 34 : 5);
  WriteActions(slot, variant == 0 ? 57 : 203);

  PartyMembers party{};
  for (std::size_t c = 0; c < (variant == 0 ? 4u : 9u); ++c) party[c] = true;
  WriteParty(slot, party);

  for (std::size_t c = 0; c < kCharacterCount; ++c) {
    const auto k = static_cast<std::uint32_t>(c);
    const auto lv = 5 + k * 3 + static_cast<std::uint32_t>(variant) * 20;
    StatusValues v{lv, (lv * 7) % 256, 80 + lv * 9, 30 + lv * 4, 20 + lv * 3, 18 + lv * 3,
                   15 + lv * 2, 12 + lv * 2, 22 + lv * 3, 19 + lv * 2, 5, 3, 40 + k, 30 + k, 10 + k, 100};
    auto record = CharacterRecord(slot, c);
    WriteStatuses(record, v);
    WriteEquipmentCode(record, EquipPart::Weapon, static_cast<std::uint8_t>(1 + c));
    WriteEquipmentCode(record, EquipPart::Head, static_cast<std::uint8_t>(c % 2 ? 1 : 6 + c));
    WriteEquipmentCode(record, EquipPart::Body, static_cast<std::uint8_t>(60 + c));
    WriteEquipmentCode(record, EquipPart::Waist, static_cast<std::uint8_t>(c % 3 ? 130 + c : 3));
    WriteEquipmentCode(record, EquipPart::Leg, static_cast<std::uint8_t>(174 + c));
    WriteEquipmentCode(record, EquipPart::Foot, static_cast<std::uint8_t>(c % 4 ? 209 + c : 5));
    auto skills = SkillRecord(slot, c);
    for (std::size_t k = 0; k < kAcquiredSize; ++k) skills[kAcquiredOffset + k] = static_cast<std::uint8_t>(0x11 * (k % 4));
    for (std::size_t k = 0; k < kMasterySize; ++k) skills[kMasteryOffset + k] = static_cast<std::uint8_t>((k * 5 + c) % 64);
  }

  for (std::size_t cat = 0; cat < kCategoryCount; ++cat) {
    std::vector<std::uint32_t> counts(kCategories[cat].list.length);
    for (std::size_t j = 0; j < counts.size(); ++j)
      counts[j] = static_cast<std::uint32_t>((j * (3 + cat) + variant) % (kCategories[cat].maxTyped + 1));
    WriteCounts(slot, cat, counts);
  }
  UpdateSlotCrc(slot);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_demo_save OUTPUT.sav\n");
    return 2;
  }
  SaveImage image;
  const std::string title = "KESTROWMANDA";
  std::copy(title.begin(), title.end(), image.header.begin());
  FillSlot(image.Slot(0), 0);
  FillSlot(image.Slot(1), 1);
  UpdateBlockCrc(image.Common());

  std::vector<std::uint8_t> file(kMinFileSize, 0);
  PlaceImage(image, file, 0);
  const std::string marker = "MADE-UP DEMO SAVE for the Kestrowmanda save editor; not from a cartridge.";
  std::copy(marker.begin(), marker.end(), file.begin() + SlotFileOffset(0, kSlotCount) + 16);

  std::FILE* out = std::fopen(argv[1], "wb");
  if (!out || std::fwrite(file.data(), 1, file.size(), out) != file.size() || std::fclose(out) != 0) {
    std::perror(argv[1]);
    return 1;
  }
  return 0;
}
