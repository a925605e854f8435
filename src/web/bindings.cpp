// The browser edition's view of the core: the page shows and commits through
// these functions only, so every width, clamp, code list, name and rule is the
// one the window and the command-line tool use. Values cross as plain
// JavaScript numbers, strings, arrays and value objects; file bytes as
// Uint8Array. The page's TypeScript types are generated from these
// declarations and registrations (js_types.h says how).
#include <emscripten/bind.h>
#include <emscripten/val.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "fields/character_record.h"
#include "fields/completion.h"
#include "fields/display_names.h"
#include "fields/editors.h"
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
#include "web/bindings_save.h"
#include "web/js_types.h"

namespace kestrow::web {

namespace {

std::vector<std::uint8_t> BytesOf(const JsBytes& array) {
  return emscripten::convertJSArrayToNumberVector<std::uint8_t>(array);
}

template <typename Range>
JsArray<typename Range::value_type> ToArray(const Range& values) {
  val out = val::array();
  for (const auto& v : values) out.call<void>("push", v);
  return out;
}

// The fixed tables: everything the page lists, labels or limits.
struct StatusRow {
  std::string label;
  std::uint32_t max;
  unsigned digits;
};
struct EquipPartRow {
  std::string label;
  JsArray<std::string> entries = val::array();
};
struct CategoryRow {
  std::string label;
  std::uint32_t max;
  int digits;
  JsArray<std::string> names = val::array();
};
// ImageRegion bits, as the save plan names them.
struct RegionBits {
  unsigned header;
  unsigned common;
  unsigned slot1;
  unsigned slot2;
};
struct CoreTables {
  JsArray<StatusRow> status = val::array();
  JsArray<EquipPartRow> equipParts = val::array();
  JsArray<std::string> characterEntries = val::array();
  JsArray<std::string> characterNames = val::array();
  JsArray<CategoryRow> categories = val::array();
  JsArray<int> entryBoxDigits = val::array();
  int heroNameLength;
  int nameCodeDigits;
  int nameTextByteLimit;
  int slotCount;
  int versionsKept;
  RegionBits regions;
};

CoreTables Tables() {
  CoreTables t{};
  for (const StatusField& f : kStatusFields) t.status.call<void>("push", StatusRow{f.label, f.Max(), f.Digits()});
  for (const EquipPartInfo& p : kEquipParts) {
    EquipPartRow part{p.label};
    part.entries.call<void>("push", std::string(texts::kNoEquipment));
    for (std::size_t i = 1; i < p.ListSize(); ++i) part.entries.call<void>("push", EquipmentListEntry(p.part, i));
    t.equipParts.call<void>("push", part);
  }
  for (std::size_t c = 0; c < kCharacterCount; ++c) {
    t.characterEntries.call<void>("push", CharacterListEntry(static_cast<int>(c)));
    t.characterNames.call<void>("push", CharacterName(static_cast<int>(c)));
  }
  for (const InventoryCategory& c : kCategories) {
    CategoryRow category{c.label, c.maxTyped, DecimalDigits(c.maxTyped)};
    for (std::size_t j = 0; j < c.list.length; ++j)
      category.names.call<void>("push", EquipmentName(static_cast<int>(c.firstName + j)));
    t.categories.call<void>("push", category);
  }
  for (int tag = 0; tag < static_cast<int>(kEntryBoxCount); ++tag)
    t.entryBoxDigits.call<void>("push", EntryBoxTypingLimit(tag));
  t.heroNameLength = kHeroNameLength;
  t.nameCodeDigits = DecimalDigits(kNameCharCount);
  t.nameTextByteLimit = kNameTextByteLimit;
  t.slotCount = static_cast<int>(kSlotCount);
  t.versionsKept = static_cast<int>(kVersionsKept);
  t.regions = {kRegionHeader, kRegionCommon, kRegionSlot1, kRegionSlot2};
  return t;
}

JsArray<std::uint32_t> Preset(int preset) {
  return ToArray(PresetValues(static_cast<StatusPreset>(std::clamp(preset, 1, 3))));
}

// The window's texts and the page's own, by their names without the "k".
JsTexts Texts() {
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
JsArray<int> NameTextToIndices(const std::string& text) { return ToArray(HeroNameFromText(text)); }

std::string IndicesToNameText(const JsArray<std::string>& codeTexts) {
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
JsArray<std::string> SlotSummaryTexts(const std::string& name, const JsBytes& bytes) {
  const std::vector<std::uint8_t> data = BytesOf(bytes);
  bool isSave = false;
  const auto slots = SummarizeSave(name, data, &isSave);
  val out = val::array();
  if (isSave)
    for (const SlotSummary& s : slots) out.call<void>("push", SlotSummaryText(s));
  return out;
}

// What the item page shows of a slot.
struct ProgressView {
  JsArray<double> scalars = val::array();  // in the order of the core's scalar table, which is the boxes' tags
  JsArray<int> heroName = val::array();
  std::string heroNameText;
  JsArray<bool> party = val::array();
};

}  // namespace

// The save image the page edits, with the bytes an open read, for telling at
// saving whether the file still holds them.
class SaveSession {
 public:
  // 0 when the bytes hold a save; otherwise an OpenProblem code.
  int open(const std::string& name, const JsBytes& bytes) {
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
  JsArray<std::uint32_t> statuses(int slot, int character) {
    return ToArray(ShowCharacter(image_.Slot(Slot(slot)), Character(character)).statuses);
  }
  JsArray<std::size_t> equipment(int slot, int character) {
    return ToArray(ShowCharacter(image_.Slot(Slot(slot)), Character(character)).equipment);
  }
  // cells: the sixteen status texts; lists: the six selected list indices;
  // skillOperation: 0 for none, else the operation applied after the store.
  void commitCharacter(int slot, int character, const JsArray<std::string>& cells, const JsArray<int>& lists,
                       int skillOperation) {
    CharacterEntries entries{};
    for (std::size_t i = 0; i < kStatusCount; ++i) entries.statuses[i] = cells[i].as<std::string>();
    for (std::size_t p = 0; p < kEquipPartCount; ++p) entries.equipment[p] = lists[p].as<int>();
    entries.skills = SkillOperationChoice(skillOperation);
    CommitCharacter(image_.Slot(Slot(slot)), Character(character), entries);
  }

  // --- Inventory -----------------------------------------------------------------
  JsArray<std::uint32_t> counts(int slot, int category) {
    return ToArray(ShowCounts(image_.Slot(Slot(slot)), Category(category)));
  }
  void commitCounts(int slot, int category, const JsArray<std::string>& cells) {
    const std::size_t c = Category(category);
    std::vector<std::string> texts(kCategories[c].list.length);
    for (std::size_t j = 0; j < texts.size(); ++j) texts[j] = cells[j].as<std::string>();
    CommitCounts(image_.Slot(Slot(slot)), c, texts);
  }

  // --- Money, play time, action count, hero name, party -----------------------------
  ProgressView progress(int slot) {
    const ProgressShown shown = ShowProgress(image_.Slot(Slot(slot)));
    ProgressView view{val::array(), ToArray(shown.heroName), shown.heroNameText, ToArray(shown.party)};
    for (const std::uint32_t v : shown.scalars) view.scalars.call<void>("push", static_cast<double>(v));
    return view;
  }
  // boxes: the texts of the boxes, the scalar fields' first, in their order.
  void commitProgress(int slot, const JsArray<std::string>& boxes, const JsArray<int>& heroName,
                      const JsArray<bool>& party) {
    ProgressEntries entries{};
    for (std::size_t i = 0; i < kScalarCount; ++i) entries.scalars[i] = boxes[i].as<std::string>();
    for (int p = 0; p < kHeroNameLength; ++p) entries.heroName[p] = heroName[p].as<int>();
    for (std::size_t c = 0; c < kCharacterCount; ++c) entries.party[c] = party[c].as<bool>();
    CommitProgress(image_.Slot(Slot(slot)), entries);
  }

  // --- Saving --------------------------------------------------------------------
  // After the three commits: what the core's save plan says for the file's
  // bytes now (see bindings_save.h), and, once its pieces are written and
  // read back, what the session then knows.
  SavePlanView planSave(int slot, const JsArray<bool>& flags, const JsBytes& file, const ConsentView& consent) {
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
  emscripten::value_object<StatusRow>("StatusRow")
      .field("label", &StatusRow::label)
      .field("max", &StatusRow::max)
      .field("digits", &StatusRow::digits);
  emscripten::value_object<EquipPartRow>("EquipPart")
      .field("label", &EquipPartRow::label)
      .field("entries", &EquipPartRow::entries);
  emscripten::value_object<CategoryRow>("Category")
      .field("label", &CategoryRow::label)
      .field("max", &CategoryRow::max)
      .field("digits", &CategoryRow::digits)
      .field("names", &CategoryRow::names);
  emscripten::value_object<RegionBits>("RegionBits")
      .field("header", &RegionBits::header)
      .field("common", &RegionBits::common)
      .field("slot1", &RegionBits::slot1)
      .field("slot2", &RegionBits::slot2);
  emscripten::value_object<CoreTables>("Tables")
      .field("status", &CoreTables::status)
      .field("equipParts", &CoreTables::equipParts)
      .field("characterEntries", &CoreTables::characterEntries)
      .field("characterNames", &CoreTables::characterNames)
      .field("categories", &CoreTables::categories)
      .field("entryBoxDigits", &CoreTables::entryBoxDigits)
      .field("heroNameLength", &CoreTables::heroNameLength)
      .field("nameCodeDigits", &CoreTables::nameCodeDigits)
      .field("nameTextByteLimit", &CoreTables::nameTextByteLimit)
      .field("slotCount", &CoreTables::slotCount)
      .field("versionsKept", &CoreTables::versionsKept)
      .field("regions", &CoreTables::regions);
  emscripten::value_object<ProgressView>("Progress")
      .field("scalars", &ProgressView::scalars)
      .field("heroName", &ProgressView::heroName)
      .field("heroNameText", &ProgressView::heroNameText)
      .field("party", &ProgressView::party);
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
