// Fuzz target: arbitrary bytes as a save file, opened through the core from
// memory, every field decoded, a sequence of edits applied the way the editor
// applies them, saved back into memory, and checked:
// - the open accepts exactly the files the format admits, with exactly the
//   bytes at the image offset, and rejects the rest with a message;
// - saving changes nothing but the bits of the edited fields, the slot
//   checksum and (when a completion command asks) the common block, and never
//   the other slot, the header or anything outside the image;
// - the version the save keeps first is the file as it was, and afterwards
//   the file counts as unchanged since what the save wrote;
// - opening the result again decodes to the edited values.
// The input layout is in open_edit_save_input.h.

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "fields/character_record.h"
#include "fields/completion.h"
#include "fields/display_names.h"
#include "fields/hero_name.h"
#include "fields/inventory.h"
#include "fields/name_table.h"
#include "fields/presets.h"
#include "fields/progress.h"
#include "fields/skills.h"
#include "format/file_layout.h"
#include "memory_file_ops.h"
#include "open_edit_save_input.h"
#include "storage/save_file.h"
#include "storage/save_guard.h"
#include "storage/version_store.h"

namespace kestrow::fuzz {
namespace {

// Prints the failed condition with its line number and aborts, so the fuzzer counts the input as a
// crash and keeps it.
[[noreturn]] void Fail(const char* what, int line) {
  std::fprintf(stderr, "fuzz_open_edit_save.cpp:%d: invariant does not hold: %s\n", line, what);
  std::abort();
}
// The do/while(0) wrapper makes each check a single statement, so it can stand as the unbraced
// body of an if/else, as in CheckDecodedAsEdited.
#define FUZZ_CHECK(cond) \
  do {                   \
    if (!(cond)) Fail(#cond, __LINE__); \
  } while (0)

using Bytes = std::vector<std::uint8_t>;

// Reads the fuzz input without ever indexing past its end, so a short input behaves as if padded
// with zeros.
class Input {
 public:
  Input(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  std::uint8_t At(std::size_t i) const { return i < size_ ? data_[i] : 0; }
  // Assembles n bytes little-endian, so bytes 0x34 0x12 at i with n = 2 give 0x1234; n above 4
  // would shift early bytes out of the 32-bit result.
  std::uint32_t Le(std::size_t i, std::size_t n) const {
    std::uint32_t v = 0;
    for (std::size_t k = n; k-- > 0;) v = (v << 8) | At(i + k);
    return v;
  }
  std::size_t size() const { return size_; }
  const std::uint8_t* data() const { return data_; }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
};

// --- What the open must do with the file -----------------------------------------

std::size_t ExpectedImageOffset(const std::string& name, std::size_t size) {
  // Only the last dot counts, and the extension is lowercased, so "X.SAV" and "x.sav" give the
  // same offset while a name with no dot gets an empty extension.
  const auto dot = name.rfind('.');
  std::string ext = dot == std::string::npos ? "" : name.substr(dot);
  for (char& ch : ext)
    if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
  // Only a ".sav" file of exactly 8346 bytes has its image at 154; every other name or size has it
  // at 0.
  return ext == ".sav" && size == 8346 ? 154 : 0;
}

// The expected verdict is reached in a fixed order: size first, then the header bytes, then the
// two slot bytes. A null file (the directory case) is therefore Unsupported before any byte is
// read.
FileError ExpectedOpenError(const Bytes* file, const std::string& name) {
  // The size check comes first because the reads below assume at least 8192 bytes.
  if (!file || file->size() < 8192 || file->size() > 524288) return FileError::Unsupported;
  const std::size_t b = ExpectedImageOffset(name, file->size());
  const Bytes& f = *file;
  if (f[b] != 'K' || f[b + 1] != 'E' || f[b + 2] != 'S' || f[b + 7] != 'M' || f[b + 8] != 'A')
    return FileError::BadHeader;
  // Only when both tested bytes are zero is the file refused with NoSlot; one nonzero byte is
  // enough to open.
  if (f[b + 80 + 39] == 0 && f[b + 80 + 2272 + 39] == 0) return FileError::NoSlot;
  return FileError::None;
}

// --- Every field of a slot, decoded ------------------------------------------------

struct Decoded {
  // A snapshot of every field of one slot, filled by Decode and later compared against the edit
  // model.
  std::array<StatusValues, kCharacterCount> status{};
  std::array<std::array<std::uint8_t, kEquipPartCount>, kCharacterCount> equipment{};
  std::array<std::array<std::uint8_t, kSkillRecordSize>, kCharacterCount> skills{};
  std::array<std::vector<std::uint32_t>, kCategoryCount> counts;
  std::uint32_t money = 0;
  std::uint8_t hours = 0, minutes = 0, actions = 0;
  HeroName hero{};
  PartyMembers party{};
  std::vector<std::uint32_t> partyRaw;
};

// Decodes each field and checks on the way that every value lies in its field's range. For
// example, each equipment code must map to a list index inside its list, and a nonzero index must
// have a name.
Decoded Decode(ConstSlotSpan slot) {
  Decoded d;
  for (std::size_t c = 0; c < kCharacterCount; ++c) {
    const ConstRecordSpan record = CharacterRecord(slot, c);
    d.status[c] = ReadStatuses(record);
    for (std::size_t s = 0; s < kStatusCount; ++s) FUZZ_CHECK(d.status[c][s] <= kStatusFields[s].Max());
    for (std::size_t p = 0; p < kEquipPartCount; ++p) {
      const EquipPartInfo& info = kEquipParts[p];
      const std::uint8_t code = ReadEquipmentCode(record, info.part);
      d.equipment[c][p] = code;
      const std::size_t index = CodeToListIndex(info.part, code);
      FUZZ_CHECK(index < info.ListSize());
      // What the list shows for the code.
      if (index != 0) FUZZ_CHECK(!EquipmentName(static_cast<int>(info.firstName + index - 1)).empty());
    }
    // Skill bytes are copied raw, since the model checks them byte by byte.
    const ConstSkillSpan skills = SkillRecord(slot, c);
    std::copy(skills.begin(), skills.end(), d.skills[c].begin());
    FUZZ_CHECK(!CharacterName(static_cast<int>(c)).empty());
  }
  for (std::size_t k = 0; k < kCategoryCount; ++k) {
    d.counts[k] = ReadCounts(slot, k);
    FUZZ_CHECK(d.counts[k].size() == kCategories[k].list.length);
    for (const std::uint32_t v : d.counts[k]) FUZZ_CHECK(v <= FieldMax(kCategories[k].list.packing));
  }
  d.money = ReadMoney(slot);
  d.hours = ReadHours(slot);
  d.minutes = ReadMinutes(slot);
  d.actions = ReadActions(slot);
  d.hero = ReadHeroName(slot);
  // Each decoded name index must be 0 or a valid character, and the joined name text must be valid
  // UTF-8.
  for (const int index : d.hero) FUZZ_CHECK(index >= 0 && index <= kNameCharCount);
  FUZZ_CHECK(IsValidUtf8(HeroNameText(d.hero)));
  d.party = ReadParty(slot);
  d.partyRaw = ReadPartyRaw(slot);
  return d;
}

// --- What the edits may change and what they must leave --------------------------

void MarkBits(std::uint8_t* mask, std::size_t bit, unsigned width) {
  // Bits are numbered from the least significant bit of each byte: bit 10 with width 3 marks bits
  // 2, 3 and 4 of byte 1.
  for (unsigned i = 0; i < width; ++i) mask[(bit + i) / 8] |= static_cast<std::uint8_t>(1u << ((bit + i) % 8));
}
void MarkBytes(std::uint8_t* mask, std::size_t offset, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) mask[offset + i] = 0xFF;
}

// Gives the absolute bit position of entry j of a packed list, counting past firstField and
// wrapping into 4-byte words. With 4 fields per word of width 8, firstField 1 and j 4, t = 5 lands
// in word 1 at bit 8 of that word.
std::size_t PackedBit(const PackedList& list, std::size_t j) {
  const std::size_t t = list.firstField + j;
  return 8 * (list.wordOffset + 4 * (t / FieldsPerWord(list.packing))) +
         FieldWidth(list.packing) * (t % FieldsPerWord(list.packing));
}

// The value the model expects to read back after any index was written: 0 stays 0,
// 1..kNameCharCount stay, and everything else, including negatives from the 16-bit cast, reads
// back as 1.
int NormalizedNameIndex(int index) { return index == 0 ? 0 : (index >= 1 && index <= kNameCharCount ? index : 1); }

// What the edits of one slot should leave behind: an empty optional means the field was not edited
// and is not checked. The mask records every bit an edit may have touched.
struct SlotModel {
  std::array<std::array<std::optional<std::uint32_t>, kStatusCount>, kCharacterCount> status;
  std::array<std::array<std::optional<std::uint8_t>, kEquipPartCount>, kCharacterCount> equipment;
  std::array<std::optional<std::uint8_t>, kCharacterCount> acquiredFill;
  std::array<bool, kCharacterCount> masteryCleared{};
  std::array<std::vector<std::optional<std::uint32_t>>, kCategoryCount> counts;
  std::optional<std::uint32_t> money, hours, minutes, actions;
  std::optional<HeroName> hero;
  std::optional<PartyMembers> party;
  std::array<std::uint8_t, kSlotSize> mask{};  // bits the edits may change

  SlotModel() {
    for (std::size_t k = 0; k < kCategoryCount; ++k) counts[k].resize(kCategories[k].list.length);
  }
};

// Applies each edit to the image the way the editor does and records, in the per-slot model, the
// value expected on reopen and the bits it may change. Completion flags are only collected here
// and take effect in ApplyCompletion.
class Editor {
 public:
  Editor(SaveImage& image, std::array<bool, kSlotCount> present, std::size_t slot)
      : image_(image), present_(present), slot_(slot) {}

  std::size_t slot() const { return slot_; }
  const SlotModel& model(std::size_t s) const { return models_[s]; }
  const CompletionFlags& flags() const { return flags_; }
  const std::array<std::uint8_t, kCommonSize>& commonMask() const { return commonMask_; }

  void Apply(EditKind kind, const std::uint8_t* p) {
    SlotSpan slot = image_.Slot(slot_);
    SlotModel& m = models_[slot_];
    // For most kinds p[0] picks the character; the count, money, time, name and completion kinds
    // read p[0] for their own purpose instead.
    const std::size_t c = p[0] % kCharacterCount;
    const std::size_t recordBit = 8 * (kCharacterRecordsOffset + c * kCharacterRecordSize);
    switch (kind) {
      case kEditStatus: {
        const StatusField& f = kStatusFields[p[1] % kStatusCount];
        // Up to 24 bits are written; the model expects the value cut to the field's width, so an
        // oversized value tests truncation.
        const std::uint32_t v = p[2] | (p[3] << 8) | (p[4] << 16);
        WriteStatus(CharacterRecord(slot, c), f.status, v);
        m.status[c][p[1] % kStatusCount] = v & f.Max();
        MarkBits(m.mask.data(), recordBit + f.bit, f.width);
        break;
      }
      case kEditPreset: {
        // Presets are numbered from 1, so p[1] picks one of three.
        const StatusValues values = PresetValues(static_cast<StatusPreset>(1 + p[1] % 3));
        WriteStatuses(CharacterRecord(slot, c), values);
        for (std::size_t s = 0; s < kStatusCount; ++s) {
          m.status[c][s] = values[s] & kStatusFields[s].Max();
          MarkBits(m.mask.data(), recordBit + kStatusFields[s].bit, kStatusFields[s].width);
        }
        break;
      }
      case kEditEquipment: {
        const std::size_t part = p[1] % kEquipPartCount;
        const EquipPartInfo& info = kEquipParts[part];
        // The list index wraps modulo the list size, so every index from 0 to ListSize()-1 can be
        // reached.
        const std::size_t index = (p[2] | (p[3] << 8)) % info.ListSize();
        const RecordSpan record = CharacterRecord(slot, c);
        const std::uint8_t current = ReadEquipmentCode(record, info.part);
        const std::uint8_t code = CodeForListIndex(info.part, index, current);
        // Index 0 means "nothing worn", which only replaces a code the list can show.
        const bool shown = current >= info.firstCode && current <= info.lastCode;
        // For example, index 3 expects firstCode+2. Index 0 expects noneCode, but only if the
        // current code lies between firstCode and lastCode; otherwise the code is left as it was.
        const std::uint8_t expected =
            index != 0 ? static_cast<std::uint8_t>(info.firstCode + index - 1) : (shown ? info.noneCode : current);
        FUZZ_CHECK(code == expected);
        FUZZ_CHECK(index == 0 ? CodeToListIndex(info.part, code) == 0 : CodeToListIndex(info.part, code) == index);
        WriteEquipmentCode(record, info.part, code);
        m.equipment[c][part] = expected;
        MarkBytes(m.mask.data(), kCharacterRecordsOffset + c * kCharacterRecordSize + info.recordByte, 1);
        break;
      }
      case kEditSkills: {
        // Operations are numbered from 1, so p[1] picks one of three.
        const auto op = static_cast<SkillOperation>(1 + p[1] % 3);
        ApplySkillOperation(SkillRecord(slot, c), op);
        const std::size_t base = kSkillRecordsOffset + c * kSkillRecordSize;
        if (op == SkillOperation::LearnAll) m.acquiredFill[c] = 0xFF;
        if (op == SkillOperation::ForgetAll) m.acquiredFill[c] = 0x00;
        // MasterAcquired leaves the acquired bytes alone, so only the other two operations mark
        // them.
        if (op != SkillOperation::MasterAcquired) MarkBytes(m.mask.data(), base + kAcquiredOffset, kAcquiredSize);
        // All three operations are expected to zero the mastery bytes.
        m.masteryCleared[c] = true;
        MarkBytes(m.mask.data(), base + kMasteryOffset, kMasterySize);
        break;
      }
      case kEditCount:
      case kEditAllCounts: {
        const std::size_t k = p[0] % kCategoryCount;
        const PackedList& list = kCategories[k].list;
        // As the grid commits: the whole category, with the edited entries changed.
        std::vector<std::uint32_t> counts = ReadCounts(slot, k);
        // A single-entry edit takes the entry from p[1] and the value from p[2]; an all-entries
        // edit takes the value from p[1].
        const std::size_t first = kind == kEditCount ? p[1] % list.length : 0;
        const std::size_t last = kind == kEditCount ? first + 1 : list.length;
        const std::uint32_t v = kind == kEditCount ? p[2] : p[1];
        for (std::size_t j = first; j < last; ++j) {
          counts[j] = v;
          m.counts[k][j] = v & FieldMax(list.packing);
          // Only the edited entries are marked. The whole list is written back, so any change to
          // another entry fails the mask check.
          MarkBits(m.mask.data(), PackedBit(list, j), FieldWidth(list.packing));
        }
        WriteCounts(slot, k, counts);
        break;
      }
      case kEditMoney: {
        // All four bytes form the value, and the model expects it back whole.
        const std::uint32_t v = p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
        WriteMoney(slot, v);
        m.money = v;
        MarkBytes(m.mask.data(), kMoneyOffset, 4);
        break;
      }
      case kEditHours:
      case kEditMinutes:
      case kEditActions: {
        // A 16-bit value goes into a one-byte field; the model expects only its low byte.
        const std::uint32_t v = p[0] | (p[1] << 8);
        if (kind == kEditHours) WriteHours(slot, v), m.hours = v & 0xFF, MarkBytes(m.mask.data(), kHoursOffset, 1);
        if (kind == kEditMinutes)
          WriteMinutes(slot, v), m.minutes = v & 0xFF, MarkBytes(m.mask.data(), kMinutesOffset, 1);
        if (kind == kEditActions)
          WriteActions(slot, v), m.actions = v & 0xFF, MarkBytes(m.mask.data(), kActionsOffset, 1);
        break;
      }
      case kEditHeroName: {
        // The window keeps the six indices it read and writes all six back.
        HeroName name = ReadHeroName(slot);
        // Two input bytes become a signed 16-bit index, so negative and out-of-range indices reach
        // the writer.
        name[p[0] % kHeroNameLength] = static_cast<std::int16_t>(p[1] | (p[2] << 8));
        WriteHeroName(slot, name);
        // The model holds what reading back should give, not what was written.
        for (int& index : name) index = NormalizedNameIndex(index);
        m.hero = name;
        MarkBytes(m.mask.data(), kHeroNameOffset, kHeroNameSize);
        break;
      }
      case kEditParty: {
        PartyMembers members = ReadParty(slot);
        members[c] = !members[c];
        WriteParty(slot, members);
        m.party = members;
        // Every place in the list is marked because the write repacks all members.
        for (std::size_t j = 0; j < kPartyList.length; ++j) MarkBits(m.mask.data(), PackedBit(kPartyList, j), 5);
        break;
      }
      case kEditCompletion: {
        bool* flag[] = {&flags_.units, &flags_.costumes, &flags_.events, &flags_.skills};
        *flag[p[0] % 4] = !*flag[p[0] % 4];
        break;
      }
      case kEditSwitchSlot:
        // The slot changes only if the other slot is present; each slot keeps its own model, and
        // only the final slot is saved and checked.
        if (present_[1 - slot_]) slot_ = 1 - slot_;
        break;
      case kEditKindCount:
        break;
    }
  }

  // What saving does before the write: the completion commands set their bytes.
  void ApplyCompletion() {
    // The three common-block flags mark the common mask, while the skills flag marks display bytes
    // inside the edited slot.
    ApplyCompletionFlags(image_, slot_, flags_);
    if (flags_.units) MarkBytes(commonMask_.data(), kUnitFlagsOffset, kUnitFlagsSize);
    if (flags_.costumes) MarkBytes(commonMask_.data(), kCostumeFlagsOffset, kCostumeFlagsSize);
    if (flags_.events) MarkBytes(commonMask_.data(), kEventFlagsOffset, kEventFlagsSize);
    if (flags_.skills) MarkBytes(models_[slot_].mask.data(), kSkillDisplayOffset, kSkillDisplaySize);
  }

 private:
  SaveImage& image_;
  std::array<bool, kSlotCount> present_;
  std::size_t slot_;
  std::array<SlotModel, kSlotCount> models_;
  CompletionFlags flags_;
  std::array<std::uint8_t, kCommonSize> commonMask_{};
};

// Only fields the model recorded are compared; unedited fields may hold anything.
void CheckDecodedAsEdited(const Decoded& d, const SlotModel& m, const CompletionFlags& flags) {
  for (std::size_t c = 0; c < kCharacterCount; ++c) {
    for (std::size_t s = 0; s < kStatusCount; ++s)
      if (m.status[c][s]) FUZZ_CHECK(d.status[c][s] == *m.status[c][s]);
    for (std::size_t p = 0; p < kEquipPartCount; ++p)
      if (m.equipment[c][p]) FUZZ_CHECK(d.equipment[c][p] == *m.equipment[c][p]);
    for (std::size_t i = 0; i < kAcquiredSize; ++i)
      if (m.acquiredFill[c]) FUZZ_CHECK(d.skills[c][kAcquiredOffset + i] == *m.acquiredFill[c]);
    // When the skills flag is set, 0xFF is expected for this record's mastery bytes even if a
    // skill edit cleared them.
    const bool shown = flags.skills && c == kCharacterCount - 1;  // the display flags are this record's mastery bytes
    for (std::size_t i = 0; i < kMasterySize; ++i) {
      if (shown)
        FUZZ_CHECK(d.skills[c][kMasteryOffset + i] == 0xFF);
      else if (m.masteryCleared[c])
        FUZZ_CHECK(d.skills[c][kMasteryOffset + i] == 0);
    }
  }
  for (std::size_t k = 0; k < kCategoryCount; ++k)
    for (std::size_t j = 0; j < m.counts[k].size(); ++j)
      if (m.counts[k][j]) FUZZ_CHECK(d.counts[k][j] == *m.counts[k][j]);
  if (m.money) FUZZ_CHECK(d.money == *m.money);
  if (m.hours) FUZZ_CHECK(d.hours == *m.hours);
  if (m.minutes) FUZZ_CHECK(d.minutes == *m.minutes);
  if (m.actions) FUZZ_CHECK(d.actions == *m.actions);
  if (m.hero) FUZZ_CHECK(d.hero == *m.hero);
  if (m.party) {
    FUZZ_CHECK(d.party == *m.party);
    // Members ascending, then empty places.
    std::vector<std::uint32_t> places;
    // For example, members 0 and 2 are expected as places [0, 2], followed by kEmptyPartyPlace up
    // to the list length.
    for (std::size_t c = 0; c < kCharacterCount; ++c)
      if ((*m.party)[c]) places.push_back(static_cast<std::uint32_t>(c));
    places.resize(kPartyList.length, kEmptyPartyPlace);
    FUZZ_CHECK(d.partyRaw == places);
  }
}

// Bits outside the mask, and all bytes outside [first, last) of `checked`, are as before.
void CheckOnlyMaskedBitsChanged(const std::uint8_t* before, const std::uint8_t* after, const std::uint8_t* mask,
                                std::size_t n, std::size_t crcOffset) {
  for (std::size_t i = 0; i < n; ++i) {
    // The four checksum bytes are skipped because the save recomputes them.
    if (i >= crcOffset && i < crcOffset + 4) continue;
    FUZZ_CHECK(((before[i] ^ after[i]) & ~mask[i]) == 0);
  }
}

// Copies the input from offset onward and fills the rest with FillByte. With 100 input bytes past
// offset and size 8192, the first 100 bytes are copied and 8092 are filled; with offset past the
// end, every byte is filled.
Bytes MakeFile(const Input& in, std::size_t offset, std::size_t size) {
  Bytes file(size);
  const std::size_t given = offset < in.size() ? std::min(size, in.size() - offset) : 0;
  if (given > 0) std::copy_n(in.data() + offset, given, file.begin());
  for (std::size_t i = given; i < size; ++i) file[i] = FillByte(i);
  return file;
}

int Run(const Input& in) {
  // Control bytes 0..5 choose name, size rule, size parameter, stamp flags and edit count. The
  // edits follow kControlSize, and the file bytes follow the edits.
  const std::string name = kNames[in.At(0) % kNameCount];
  const auto rule = static_cast<SizeRule>(in.At(1) % kSizeRuleCount);
  const std::uint32_t param = in.Le(2, 2);
  const std::uint8_t flags = in.At(4);
  const std::size_t editCount = in.At(5) % (kMaxEdits + 1);
  const std::size_t editsAt = kControlSize;
  const std::size_t fileAt = editsAt + editCount * kEditSize;

  test::MemoryFileOps disk;
  std::optional<Bytes> original;
  if (rule == kSizeDirectory) {
    disk.PutDirectory(name);
  } else {
    // kSizeNear covers 8192..16383 bytes; the limit table can also give sizes the open must
    // refuse.
    const std::size_t size = rule == kSize8346   ? 8346
                             : rule == kSize8192 ? 8192
                             : rule == kSizeNear ? 8192 + param % 8192
                                                 : kLimitSizes[param % (sizeof kLimitSizes / sizeof kLimitSizes[0])];
    Bytes file = MakeFile(in, fileAt, size);
    // Stamping is done only when there are at least 8192 bytes, so header and slot bytes exist.
    // Stamping lets random input get past the header and slot checks.
    if (size >= 8192) {
      const std::size_t b = ExpectedImageOffset(name, size);
      if (flags & kStampHeader) {
        file[b] = 'K', file[b + 1] = 'E', file[b + 2] = 'S', file[b + 7] = 'M', file[b + 8] = 'A';
      }
      if (flags & kStampPresent1) file[SlotFileOffset(b, 0) + kPresentOffset] = 1;
      if (flags & kStampPresent2) file[SlotFileOffset(b, 1) + kPresentOffset] = 1;
    }
    original = file;
    disk.PutFile(name, std::move(file), (flags & kReadOnly) ? 0444 : 0644);
  }

  const OpenResult opened = OpenSaveFile(name, disk);
  // No descriptor may remain open, whether the open succeeded or failed.
  FUZZ_CHECK(disk.OpenDescriptors() == 0);
  FUZZ_CHECK(opened.save.has_value() == opened.problem.ok());
  // For the directory, original stays empty and the expected error is Unsupported.
  FUZZ_CHECK(opened.problem.error == ExpectedOpenError(original ? &*original : nullptr, name));
  if (original) {
    // Opening, even when it fails, must leave the file's bytes untouched.
    FUZZ_CHECK(disk.Contents(name) == *original);
    // A save is made writable for the later save; a file refused is left as it was found.
    if (opened.problem.ok()) FUZZ_CHECK(disk.Mode(name) & S_IWUSR);
    else FUZZ_CHECK(disk.Mode(name) == ((flags & kReadOnly) ? 0444u : 0644u));
  }
  if (!opened.problem.ok()) return 0;

  // A successful open implies a regular file, so original is set here.
  const Bytes& before = *original;
  const std::size_t b = ExpectedImageOffset(name, before.size());
  SaveImage image = opened.save->image;
  FUZZ_CHECK(opened.save->baseline.imageOffset == b);
  FUZZ_CHECK(ImageFromFile(before, b) == image);
  // Both slots are decoded, present or not, so the range checks run on any bytes.
  for (std::size_t s = 0; s < kSlotCount; ++s) (void)Decode(image.Slot(s));

  // Edits start on the first present slot.
  Editor editor(image, opened.save->present, opened.save->FirstPresentSlot());
  for (std::size_t e = 0; e < editCount; ++e) {
    std::uint8_t p[kEditSize];
    for (std::size_t i = 0; i < kEditSize; ++i) p[i] = in.At(editsAt + e * kEditSize + i);
    editor.Apply(static_cast<EditKind>(p[0] % kEditKindCount), p + 1);
  }
  // Completion is applied before saving, as the editor does, so both masks are complete before the
  // comparison.
  editor.ApplyCompletion();
  const std::size_t slot = editor.slot();
  const bool writeCommon = editor.flags().TouchesCommonBlock();
  // A snapshot of the edited image from before the save, compared later with what was reopened.
  const SaveImage intended = image;

  disk.PutDirectory("/state", 0700);
  VersionStore versions("/state", disk);
  SaveBaseline baseline = opened.save->baseline;
  SaveRequest request;
  request.slot = slot;
  request.writeCommon = writeCommon;
  request.versions = &versions;
  // Every image that opened must save, and the version store is always given, so a version must be
  // kept.
  const SaveOutcome saved = SaveSlot(name, baseline, image, request, disk);
  FUZZ_CHECK(saved.problem.ok());
  FUZZ_CHECK(saved.state == WriteState::Written);
  FUZZ_CHECK(disk.OpenDescriptors() == 0);
  // The baseline, as it stands after the save, must match the file just written.
  FUZZ_CHECK(CheckUnchanged(name, baseline, disk).change == FileChange::None);
  const VersionList listed = versions.List(name);
  FUZZ_CHECK(listed.ok());
  const std::vector<KeptVersion>& kept = listed.versions;
  // Exactly one version is kept, and it is the one the outcome names.
  FUZZ_CHECK(kept.size() == 1 && saved.kept && saved.kept->file == kept[0].file);
  // The kept version holds the file as it was before the save.
  FUZZ_CHECK(versions.Read(kept[0]).bytes == before);
  FUZZ_CHECK(disk.Mode(kept[0].file) == 0600);

  const Bytes& after = disk.Contents(name);
  FUZZ_CHECK(after.size() == before.size());
  const std::size_t slotAt = SlotFileOffset(b, slot);
  const std::size_t commonAt = CommonFileOffset(b);
  // Everything but the slot and (when written) the common block is as before;
  // the common block lies before both slots.
  const auto same = [&](std::size_t from, std::size_t to) {
    return std::equal(after.begin() + from, after.begin() + to, before.begin() + from);
  };
  // Without a common write, commonEnd equals commonAt, so the next check also requires the common
  // block to be unchanged.
  const std::size_t commonEnd = commonAt + (writeCommon ? kCommonSize : 0);
  FUZZ_CHECK(same(0, commonAt) && same(commonEnd, slotAt) && same(slotAt + kSlotSize, after.size()));
  // Inside the slot, only masked bits and the checksum may differ.
  CheckOnlyMaskedBitsChanged(before.data() + slotAt, after.data() + slotAt, editor.model(slot).mask.data(), kSlotSize,
                             kSlotCrcOffset);
  if (writeCommon)
    CheckOnlyMaskedBitsChanged(before.data() + commonAt, after.data() + commonAt, editor.commonMask().data(),
                               kCommonSize, kCommonCrcOffset);

  // Reopening the written file must succeed, with a matching slot checksum and, when it was
  // written, a matching common-block checksum.
  const OpenResult reopened = OpenSaveFile(name, disk);
  FUZZ_CHECK(reopened.problem.ok());
  const SaveImage& result = reopened.save->image;
  FUZZ_CHECK(StoredSlotCrc(result.Slot(slot)) == ComputeSlotCrc(result.Slot(slot)));
  if (writeCommon) FUZZ_CHECK(StoredBlockCrc(result.common) == ComputeBlockCrc(result.common));
  // The slot on disk is the edited slot, apart from the checksum the save stored.
  for (std::size_t i = 0; i < kSlotCrcOffset; ++i) FUZZ_CHECK(result.Slot(slot)[i] == intended.Slot(slot)[i]);
  // The decoded slot must show every value the edits recorded.
  CheckDecodedAsEdited(Decode(result.Slot(slot)), editor.model(slot), editor.flags());
  return 0;
}

}  // namespace
}  // namespace kestrow::fuzz

// libFuzzer entry point; every input is handled, and failures abort rather than return.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return kestrow::fuzz::Run(kestrow::fuzz::Input(data, size));
}
