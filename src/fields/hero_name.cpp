#include "fields/hero_name.h"

namespace kestrow {

static_assert(2 * kHeroNameLength == kHeroNameSize);

namespace {

std::size_t HighByteAt(int position) { return kHeroNameOffset + 2 * static_cast<std::size_t>(position); }

}  // namespace

HeroName ReadHeroName(ConstSlotSpan slot) {
  HeroName name{};
  for (int p = 0; p < kHeroNameLength; ++p) {
    const std::size_t at = HighByteAt(p);
    // Only the low three bits of the high byte count; the game ignores the
    // rest, so the two bytes of a kanji read as whatever their reduced code is.
    const int code = (slot[at] & 0x07) * 256 + slot[at + 1];
    name[static_cast<std::size_t>(p)] = CodeToIndex(code);
  }
  return name;
}

void WriteHeroName(SlotSpan slot, const HeroName& name) {
  for (int p = 0; p < kHeroNameLength; ++p) {
    const std::size_t at = HighByteAt(p);
    const int index = name[static_cast<std::size_t>(p)];
    if (index == 0) {
      slot[at] = 0x00;
      slot[at + 1] = 0x00;
      continue;
    }
    // Every code of the table lies in 256..2047, so the high byte is 81..87.
    const int code = IndexToCode(index);
    slot[at] = static_cast<std::uint8_t>(0x80 + (code >> 8));
    slot[at + 1] = static_cast<std::uint8_t>(code & 0xFF);
  }
}

std::string HeroNameText(const HeroName& name) {
  std::string text;
  for (const int index : name) text += IndexToChar(index);
  return text;
}

}  // namespace kestrow
