#include "cli/diff.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <utility>

#include "cli/report.h"
#include "fields/character_record.h"
#include "fields/hero_name.h"
#include "fields/inventory.h"
#include "fields/progress.h"
#include "fields/skills.h"
#include "format/byte_order.h"
#include "format/packed_list.h"

namespace kestrow::cli {

namespace {

// A byte run longer than this shows its first bytes and "...".
constexpr std::size_t kShownRunBytes = 8;

std::string HexBytes(std::span<const std::uint8_t> bytes, std::size_t limit = static_cast<std::size_t>(-1)) {
  std::string s;
  for (std::size_t i = 0; i < bytes.size() && i < limit; ++i) {
    char buf[4];
    std::snprintf(buf, sizeof buf, "%02X", static_cast<unsigned>(bytes[i]));
    if (!s.empty()) s.push_back(' ');
    s += buf;
  }
  if (bytes.size() > limit) s += " ...";
  return s;
}

std::string Bool(bool v) { return v ? "true" : "false"; }

template <typename Numbers>
std::string NumberList(const Numbers& numbers) {
  std::string s;
  for (const auto n : numbers) {
    if (!s.empty()) s.push_back(',');
    s += std::to_string(n);
  }
  return s;
}

std::string NameText(const HeroName& name) { return "\"" + HeroNameText(name) + "\" (" + NumberList(name) + ")"; }

std::string PartyText(const PartyMembers& members) {
  std::vector<std::size_t> list;
  for (std::size_t c = 0; c < members.size(); ++c)
    if (members[c]) list.push_back(c);
  return list.empty() ? "nobody" : NumberList(list);
}

// `transplanted` is `a` with every differing decoded field of `b` written into
// it by the core's own writers. Where it still differs from `b`, the bytes
// differ in bits that no field decodes. Bytes equal in `a` and `b` are never
// reported, even where a writer normalises bits it does not read.
template <std::size_t N>
void AppendByteRuns(std::span<const std::uint8_t, N> a, std::span<const std::uint8_t, N> b,
                    std::span<const std::uint8_t, N> transplanted, std::vector<Difference>& out) {
  const auto differs = [&](std::size_t k) { return a[k] != b[k] && transplanted[k] != b[k]; };
  for (std::size_t i = 0; i < N;) {
    if (!differs(i)) {
      ++i;
      continue;
    }
    std::size_t end = i;
    while (end < N && differs(end)) ++end;
    const std::size_t n = end - i;
    out.push_back({"bytes " + std::to_string(i) + ".." + std::to_string(end - 1),
                   HexBytes(a.subspan(i, n), kShownRunBytes), HexBytes(b.subspan(i, n), kShownRunBytes), true});
    i = end;
  }
}

}  // namespace

std::string Difference::Line(const std::string& region) const {
  std::string line;
  if (!region.empty()) line = region + (bytes ? " " : ".");
  return line + key + ": " + before + " -> " + after;
}

std::string HeaderText(const SaveImage& image) {
  std::string s;
  for (const std::uint8_t b : image.header) {
    if (b >= 0x20 && b < 0x7F) {
      s += static_cast<char>(b);
    } else {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\x%02X", static_cast<unsigned>(b));
      s += buf;
    }
  }
  return s;
}

std::vector<Difference> DiffSlots(ConstSlotSpan a, ConstSlotSpan b) {
  std::vector<Difference> out;
  const auto add = [&](std::string key, std::string before, std::string after) {
    out.push_back({std::move(key), std::move(before), std::move(after)});
  };
  std::array<std::uint8_t, kSlotSize> copy;
  std::copy(a.begin(), a.end(), copy.begin());
  const SlotSpan t(copy);

  // The present byte is not written back: its raw values show in a byte run.
  if (SlotPresent(a) != SlotPresent(b)) add("present", Bool(SlotPresent(a)), Bool(SlotPresent(b)));
  if (StoredSlotCrc(a) != StoredSlotCrc(b)) {
    add("crc_stored", Hex32(StoredSlotCrc(a)), Hex32(StoredSlotCrc(b)));
    WriteLE(t, kSlotCrcOffset, 4, StoredSlotCrc(b));
  }
  const bool validA = StoredSlotCrc(a) == ComputeSlotCrc(a), validB = StoredSlotCrc(b) == ComputeSlotCrc(b);
  if (validA != validB) add("crc_valid", Bool(validA), Bool(validB));

  for (const ScalarField& f : kScalarFields) {
    const std::uint32_t va = ReadScalar(a, f.scalar), vb = ReadScalar(b, f.scalar);
    if (va == vb) continue;
    add(f.key, std::to_string(va), std::to_string(vb));
    WriteScalar(t, f.scalar, vb);
  }
  if (ReadHeroName(a) != ReadHeroName(b)) {
    add("name", NameText(ReadHeroName(a)), NameText(ReadHeroName(b)));
    WriteHeroName(t, ReadHeroName(b));
  }
  if (ReadParty(a) != ReadParty(b)) add("party", PartyText(ReadParty(a)), PartyText(ReadParty(b)));
  if (ReadPartyRaw(a) != ReadPartyRaw(b)) {
    add("party_raw", NumberList(ReadPartyRaw(a)), NumberList(ReadPartyRaw(b)));
    WritePackedList(t, kPartyList, ReadPartyRaw(b));
  }

  for (std::size_t c = 0; c < kCharacterCount; ++c) {
    const std::string prefix = "char." + std::to_string(c) + ".";
    const ConstRecordSpan ra = CharacterRecord(a, c), rb = CharacterRecord(b, c);
    for (const StatusField& f : kStatusFields) {
      const std::uint32_t va = ReadStatus(ra, f.status), vb = ReadStatus(rb, f.status);
      if (va == vb) continue;
      add(prefix + f.key, std::to_string(va), std::to_string(vb));
      WriteStatus(CharacterRecord(t, c), f.status, vb);
    }
    for (const EquipPartInfo& p : kEquipParts) {
      const std::uint8_t va = ReadEquipmentCode(ra, p.part), vb = ReadEquipmentCode(rb, p.part);
      if (va == vb) continue;
      add(prefix + p.key, std::to_string(va), std::to_string(vb));
      WriteEquipmentCode(CharacterRecord(t, c), p.part, vb);
    }
    struct SkillPart {
      const char* key;
      std::size_t offset, size;
    };
    for (const SkillPart& part : {SkillPart{"acquired", kAcquiredOffset, kAcquiredSize},
                                  SkillPart{"mastery", kMasteryOffset, kMasterySize}}) {
      const auto pa = SkillRecord(a, c).subspan(part.offset, part.size);
      const auto pb = SkillRecord(b, c).subspan(part.offset, part.size);
      if (std::equal(pa.begin(), pa.end(), pb.begin())) continue;
      add("skills." + std::to_string(c) + "." + part.key, HexBytes(pa), HexBytes(pb));
      std::copy(pb.begin(), pb.end(), SkillRecord(t, c).subspan(part.offset, part.size).begin());
    }
  }

  for (std::size_t cat = 0; cat < kCategoryCount; ++cat) {
    const std::vector<std::uint32_t> ca = ReadCounts(a, cat), cb = ReadCounts(b, cat);
    if (ca == cb) continue;
    for (std::size_t j = 0; j < ca.size(); ++j)
      if (ca[j] != cb[j]) add("inv." + std::to_string(cat) + "." + std::to_string(j), std::to_string(ca[j]),
                              std::to_string(cb[j]));
    WriteCounts(t, cat, cb);
  }

  AppendByteRuns<kSlotSize>(a, b, t, out);
  return out;
}

std::vector<Difference> DiffCommonBlocks(ConstCommonSpan a, ConstCommonSpan b) {
  std::vector<Difference> out;
  std::array<std::uint8_t, kCommonSize> copy;
  std::copy(a.begin(), a.end(), copy.begin());
  const CommonSpan t(copy);

  if (StoredBlockCrc(a) != StoredBlockCrc(b)) {
    out.push_back({"crc_stored", Hex32(StoredBlockCrc(a)), Hex32(StoredBlockCrc(b))});
    WriteLE(t, kCommonCrcOffset, 4, StoredBlockCrc(b));
  }
  const bool validA = StoredBlockCrc(a) == ComputeBlockCrc(a), validB = StoredBlockCrc(b) == ComputeBlockCrc(b);
  if (validA != validB) out.push_back({"crc_valid", Bool(validA), Bool(validB)});

  // The runs the completion commands fill, named as `complete=` names them.
  struct Run {
    const char* key;
    std::size_t offset, size;
  };
  for (const Run& run : {Run{"units", kUnitFlagsOffset, kUnitFlagsSize},
                         Run{"costumes", kCostumeFlagsOffset, kCostumeFlagsSize},
                         Run{"events", kEventFlagsOffset, kEventFlagsSize}}) {
    const auto ra = a.subspan(run.offset, run.size), rb = b.subspan(run.offset, run.size);
    if (std::equal(ra.begin(), ra.end(), rb.begin())) continue;
    out.push_back({run.key, HexBytes(ra), HexBytes(rb)});
    std::copy(rb.begin(), rb.end(), t.subspan(run.offset, run.size).begin());
  }

  AppendByteRuns<kCommonSize>(a, b, t, out);
  return out;
}

std::vector<Difference> DiffHeaders(const SaveImage& a, const SaveImage& b) {
  if (a.header == b.header) return {};
  return {{"header", "\"" + HeaderText(a) + "\"", "\"" + HeaderText(b) + "\""}};
}

}  // namespace kestrow::cli
