// The browser edition's view of the core: the page shows and commits through
// these functions only, so every width, clamp, code list, name and rule is the
// one the window and the command-line tool use. Values cross as plain
// JavaScript numbers, strings, arrays and objects; file bytes as Uint8Array.
#include <emscripten/bind.h>
#include <emscripten/val.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "bindings_save.h"
#include "fields/character_record.h"
#include "fields/completion.h"
#include "fields/display_names.h"
#include "fields/entry_rules.h"
#include "fields/hero_name.h"
#include "fields/inventory.h"
#include "fields/list_entries.h"
#include "fields/name_table.h"
#include "fields/name_text.h"
#include "fields/presets.h"
#include "fields/progress.h"
#include "fields/skills.h"
#include "fields/slot_summary.h"
#include "format/file_layout.h"
#include "format/file_placement.h"
#include "format/save_image.h"
#include "format/slot_map.h"
#include "texts/web_texts.h"
#include "texts/window_texts.h"

using emscripten::val;

namespace kestrow::web {

namespace {

std::vector<std::uint8_t> BytesOf(const val& array) {
  return emscripten::convertJSArrayToNumberVector<std::uint8_t>(array);
}

template <typename Range>
val ToArray(const Range& values) {
  val out = val::array();
  for (const auto& v : values) out.call<void>("push", v);
  return out;
}

// The fixed tables: everything the page lists, labels or limits.
val Tables() {
  val t = val::object();

  val status = val::array();
  for (const StatusField& f : kStatusFields) {
    val row = val::object();
    row.set("label", std::string(f.label));
    row.set("max", f.Max());
    row.set("digits", f.Digits());
    status.call<void>("push", row);
  }
  t.set("status", status);

  val parts = val::array();
  for (const EquipPartInfo& p : kEquipParts) {
    val part = val::object();
    part.set("label", std::string(p.label));
    val entries = val::array();
    entries.call<void>("push", std::string(texts::kNoEquipment));
    for (std::size_t i = 1; i < p.ListSize(); ++i) entries.call<void>("push", EquipmentListEntry(p.part, i));
    part.set("entries", entries);
    parts.call<void>("push", part);
  }
  t.set("equipParts", parts);

  val characters = val::array();
  val names = val::array();
  for (std::size_t c = 0; c < kCharacterCount; ++c) {
    characters.call<void>("push", CharacterListEntry(static_cast<int>(c)));
    names.call<void>("push", CharacterName(static_cast<int>(c)));
  }
  t.set("characterEntries", characters);
  t.set("characterNames", names);

  val categories = val::array();
  for (const InventoryCategory& c : kCategories) {
    val category = val::object();
    category.set("label", std::string(c.label));
    category.set("max", c.maxTyped);
    category.set("digits", DecimalDigits(c.maxTyped));
    val items = val::array();
    for (std::size_t j = 0; j < c.list.length; ++j)
      items.call<void>("push", EquipmentName(static_cast<int>(c.firstName + j)));
    category.set("names", items);
    categories.call<void>("push", category);
  }
  t.set("categories", categories);

  val boxes = val::array();
  for (int tag = 0; tag < static_cast<int>(kEntryBoxCount); ++tag) boxes.call<void>("push", EntryBoxTypingLimit(tag));
  t.set("entryBoxDigits", boxes);

  t.set("heroNameLength", kHeroNameLength);
  t.set("nameCodeDigits", DecimalDigits(kNameCharCount));
  t.set("nameTextByteLimit", kNameTextByteLimit);
  t.set("slotCount", static_cast<int>(kSlotCount));
  t.set("versionsKept", static_cast<int>(kVersionsKept));
  val regions = val::object();
  regions.set("header", static_cast<unsigned>(kRegionHeader));
  regions.set("common", static_cast<unsigned>(kRegionCommon));
  regions.set("slot1", static_cast<unsigned>(kRegionSlot1));
  regions.set("slot2", static_cast<unsigned>(kRegionSlot2));
  t.set("regions", regions);
  return t;
}

val Preset(int preset) {
  return ToArray(PresetValues(static_cast<StatusPreset>(std::clamp(preset, 1, 3))));
}

// The window's texts and the page's own, by their names without the "k".
val Texts() {
  val t = val::object();
  for (const texts::Entry& e : texts::kAll) t.set(std::string(e.key), std::string(e.text));
#define KESTROW_WEB_TEXT(name, text) t.set(std::string(#name).substr(1), std::string(texts::name));
  KESTROW_WEB_TEXTS(KESTROW_WEB_TEXT)
#undef KESTROW_WEB_TEXT
  return t;
}

// Why an open was refused, in the window's words.
enum class OpenProblem { None = 0, Unsupported = 1, NoSaveData = 2 };

std::string OpenProblemText(int code) {
  return std::string(static_cast<OpenProblem>(code) == OpenProblem::Unsupported ? texts::kMsgUnsupported
                                                                                : texts::kMsgNoSaveData);
}

std::string EntryBoxShown(int tag, const std::string& text, int category) {
  return std::to_string(EntryBoxValue(tag, text, static_cast<std::size_t>(category)));
}

std::string CellShown(const std::string& text, double maximum) {
  return std::to_string(ClampCellText(text, static_cast<std::uint32_t>(maximum)));
}

std::string NameCodeShown(const std::string& text) { return std::to_string(NameCodeValue(text)); }

// The rename dialog's two directions: typed text to six name indices, and
// indices (as the code boxes' texts) back to text.
val NameTextToIndices(const std::string& text) { return ToArray(HeroNameFromText(text)); }

std::string IndicesToNameText(const val& codeTexts) {
  HeroName name{};
  for (int p = 0; p < kHeroNameLength; ++p) name[p] = TextToInt(codeTexts[p].as<std::string>());
  return HeroNameText(name);
}

int NameTextBytes(const std::string& text) { return ShiftJisLength(text); }

// A slot of a kept version as the list shows it: "name 12時間05分 所持金 1000".
std::string SlotSummaryText(const SlotSummary& slot) {
  if (!slot.present) return std::string(texts::kSlotEmpty);
  std::string text(texts::kSlotSummary);
  const std::string values[] = {slot.heroName.empty() ? std::string(texts::kSlotNoName) : slot.heroName,
                                std::to_string(slot.hours), (slot.minutes < 10 ? "0" : "") + std::to_string(slot.minutes),
                                std::to_string(slot.money)};
  for (std::size_t i = 0; i < std::size(values); ++i) {
    const std::string mark = "%" + std::to_string(i + 1);
    if (const auto at = text.find(mark); at != std::string::npos) text.replace(at, mark.size(), values[i]);
  }
  return text;
}

// Each slot's line for the list of kept versions; none when the bytes hold no save.
val SlotSummaryTexts(const std::string& name, const val& bytes) {
  const std::vector<std::uint8_t> data = BytesOf(bytes);
  bool isSave = false;
  const auto slots = SummarizeSave(name, data, &isSave);
  val out = val::array();
  if (isSave)
    for (const SlotSummary& s : slots) out.call<void>("push", SlotSummaryText(s));
  return out;
}

}  // namespace

// The save image the page edits, with the bytes an open read, for telling at
// saving whether the file still holds them.
class SaveSession {
 public:
  // 0 when the bytes hold a save; otherwise an OpenProblem code.
  int open(const std::string& name, const val& bytes) {
    const std::vector<std::uint8_t> data = BytesOf(bytes);
    if (!SizeQualifies(data.size())) return static_cast<int>(OpenProblem::Unsupported);
    const std::size_t offset = ImageOffsetFor(name, data.size());
    const SaveImage image = ImageFromFile(data, offset);
    if (!HeaderValid(image)) return static_cast<int>(OpenProblem::NoSaveData);
    std::array<bool, kSlotCount> present{};
    for (std::size_t s = 0; s < kSlotCount; ++s) present[s] = SlotPresent(image.Slot(s));
    if (!present[0] && !present[1]) return static_cast<int>(OpenProblem::NoSaveData);
    image_ = image;
    read_ = image;
    present_ = present;
    fileSize_ = data.size();
    imageOffset_ = offset;
    return static_cast<int>(OpenProblem::None);
  }

  bool present(int slot) const { return present_[Slot(slot)]; }
  int firstPresentSlot() const { return present_[0] ? 0 : 1; }

  // --- Character -----------------------------------------------------------------
  val statuses(int slot, int character) {
    return ToArray(ReadStatuses(CharacterRecord(image_.Slot(Slot(slot)), Character(character))));
  }
  val equipment(int slot, int character) {
    const ConstRecordSpan record = CharacterRecord(image_.Slot(Slot(slot)), Character(character));
    val out = val::array();
    for (const EquipPartInfo& p : kEquipParts)
      out.call<void>("push", CodeToListIndex(p.part, ReadEquipmentCode(record, p.part)));
    return out;
  }
  // cells: the sixteen status texts; lists: the six selected list indices;
  // skillOperation: 0 for none, else the operation applied after the store.
  void commitCharacter(int slot, int character, const val& cells, const val& lists, int skillOperation) {
    const SlotSpan s = image_.Slot(Slot(slot));
    const RecordSpan record = CharacterRecord(s, Character(character));
    StatusValues values{};
    for (std::size_t i = 0; i < kStatusCount; ++i)
      values[i] = static_cast<std::uint32_t>(TextToInt(cells[i].as<std::string>()));
    WriteStatuses(record, values);
    for (std::size_t p = 0; p < kEquipPartCount; ++p) {
      const EquipPart part = kEquipParts[p].part;
      const auto index = static_cast<std::size_t>(std::max(0, lists[p].as<int>()));
      WriteEquipmentCode(record, part, CodeForListIndex(part, index, ReadEquipmentCode(record, part)));
    }
    if (skillOperation >= 1 && skillOperation <= 3)
      ApplySkillOperation(SkillRecord(s, Character(character)), static_cast<SkillOperation>(skillOperation));
  }

  // --- Inventory -----------------------------------------------------------------
  val counts(int slot, int category) { return ToArray(ReadCounts(image_.Slot(Slot(slot)), Category(category))); }
  void commitCounts(int slot, int category, const val& cells) {
    const std::size_t c = Category(category);
    std::vector<std::uint32_t> values(kCategories[c].list.length);
    for (std::size_t j = 0; j < values.size(); ++j)
      values[j] = static_cast<std::uint32_t>(TextToInt(cells[j].as<std::string>()));
    WriteCounts(image_.Slot(Slot(slot)), c, values);
  }

  // --- Money, play time, action count, hero name, party -----------------------------
  val progress(int slot) {
    const ConstSlotSpan s = image_.Slot(Slot(slot));
    val out = val::object();
    out.set("money", static_cast<double>(ReadMoney(s)));
    out.set("hours", ReadHours(s));
    out.set("minutes", ReadMinutes(s));
    out.set("actions", ReadActions(s));
    const HeroName name = ReadHeroName(s);
    out.set("heroName", ToArray(name));
    out.set("heroNameText", HeroNameText(name));
    out.set("party", ToArray(ReadParty(s)));
    return out;
  }
  // boxes: the texts of the money, hours, minutes and action count boxes.
  void commitProgress(int slot, const val& boxes, const val& heroName, const val& party) {
    const SlotSpan s = image_.Slot(Slot(slot));
    const auto number = [&](int i) { return static_cast<std::uint32_t>(TextToInt(boxes[i].as<std::string>())); };
    WriteMoney(s, number(kMoneyBox));
    WriteHours(s, number(kHoursBox));
    WriteMinutes(s, number(kMinutesBox));
    WriteActions(s, number(kActionsBox));
    HeroName name{};
    for (int p = 0; p < kHeroNameLength; ++p) name[p] = heroName[p].as<int>();
    WriteHeroName(s, name);
    PartyMembers members{};
    for (std::size_t c = 0; c < kCharacterCount; ++c) members[c] = party[c].as<bool>();
    WriteParty(s, members);
  }

  // --- Saving --------------------------------------------------------------------
  // After the three commits: what the core's save plan says for the file's
  // bytes now (see bindings_save.h), and, once its pieces are written and
  // read back, what the session then knows.
  val planSave(int slot, const val& flags, const val& file, const val& consent) {
    return save_.Plan(File(), slot, flags, file, consent);
  }
  unsigned saveWritten() { return save_.Written(File()); }

 private:
  static std::size_t Slot(int slot) { return slot == 1 ? 1 : 0; }
  static std::size_t Character(int c) { return static_cast<std::size_t>(std::clamp(c, 0, 20)); }
  static std::size_t Category(int c) { return static_cast<std::size_t>(std::clamp(c, 0, 6)); }

  SaveImage image_{};
  SaveImage read_{};
  std::array<bool, kSlotCount> present_{};
  std::size_t fileSize_ = 0;
  std::size_t imageOffset_ = 0;
  PageSave save_;

  SessionFile File() { return {image_, read_, present_, fileSize_, imageOffset_}; }
};

}  // namespace kestrow::web

EMSCRIPTEN_BINDINGS(kestrow) {
  using namespace kestrow::web;
  emscripten::function("tables", &Tables);
  emscripten::function("preset", &Preset);
  emscripten::function("entryBoxShown", &EntryBoxShown);
  emscripten::function("cellShown", &CellShown);
  emscripten::function("nameCodeShown", &NameCodeShown);
  emscripten::function("nameTextToIndices", &NameTextToIndices);
  emscripten::function("indicesToNameText", &IndicesToNameText);
  emscripten::function("nameTextBytes", &NameTextBytes);
  emscripten::function("slotSummaryTexts", &SlotSummaryTexts);
  emscripten::function("texts", &Texts);
  emscripten::function("openProblemText", &OpenProblemText);
  emscripten::class_<SaveSession>("SaveSession")
      .constructor<>()
      .function("open", &SaveSession::open)
      .function("present", &SaveSession::present)
      .function("firstPresentSlot", &SaveSession::firstPresentSlot)
      .function("statuses", &SaveSession::statuses)
      .function("equipment", &SaveSession::equipment)
      .function("commitCharacter", &SaveSession::commitCharacter)
      .function("counts", &SaveSession::counts)
      .function("commitCounts", &SaveSession::commitCounts)
      .function("progress", &SaveSession::progress)
      .function("commitProgress", &SaveSession::commitProgress)
      .function("planSave", &SaveSession::planSave)
      .function("saveWritten", &SaveSession::saveWritten);
}
