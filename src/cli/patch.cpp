#include "cli/patch.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "fields/character_record.h"
#include "fields/completion.h"
#include "fields/hero_name.h"
#include "fields/inventory.h"
#include "fields/progress.h"
#include "fields/skills.h"

namespace kestrow::cli {

namespace {

using Json = nlohmann::json;

// What a value is, for messages: scalars as written, containers by kind.
std::string Shown(const Json& v) {
  if (v.is_object()) return "an object";
  if (v.is_array()) return "a list";
  std::string text = v.dump(-1, ' ', false, Json::error_handler_t::replace);
  if (text.size() > 40) text = text.substr(0, 37) + "...";
  return text;
}

// A JSON integer as the digits `set` would be given. A negative number keeps
// its sign, so that the parser refuses it with the same message as `set`.
std::optional<std::string> IntegerText(const Json& v) {
  if (v.is_number_unsigned()) return std::to_string(v.get<std::uint64_t>());
  if (v.is_number_integer()) return std::to_string(v.get<std::int64_t>());
  return std::nullopt;
}

// Why a value that is no JSON integer is refused. A number written with an
// exponent or beyond 64 bits (1e20) is parsed as a floating-point one; when
// it is that large, no field can hold it.
std::string NotAnInteger(const Json& v) {
  if (v.is_number_float()) {
    const double d = v.get<double>();
    if (d >= 18446744073709551616.0 || d <= -9223372036854775808.0) return Shown(v) + " is out of range of every field";
  }
  return "expected a whole number, got " + Shown(v);
}

bool Equals(const Json& v, std::uint64_t current) {
  return v.is_number_unsigned() && v.get<std::uint64_t>() == current;
}

struct SkillChoice {
  std::optional<SkillOperation> operation;
  const char* key;
};
constexpr SkillChoice kSkillChoices[] = {
    {std::nullopt, nullptr},
    {SkillOperation::MasterAcquired, "master"},
    {SkillOperation::LearnAll, "learn-all"},
    {SkillOperation::ForgetAll, "forget"},
};

class Planner {
 public:
  Planner(const SaveImage& image, std::vector<std::string>& errors) : image_(image), errors_(errors) {}

  void Slot(const Json& entry, const std::string& where, SlotPatch& patch) {
    std::vector<std::string_view> known = {"slot",  "present",   "crc_stored", "crc_valid", "hero_name",
                                           "party", "party_raw", "characters", "inventory"};
    for (const ScalarField& f : kScalarFields) known.push_back(f.key);
    if (!Keys(entry, where, known)) return;
    out_ = &patch.assignments;
    slotIndex_ = patch.slot;
    const ConstSlotSpan slot = image_.Slot(patch.slot);
    for (const ScalarField& f : kScalarFields)
      if (entry.contains(f.key)) Number(entry[f.key], ReadScalar(slot, f.scalar), where + "." + f.key, f.key);
    if (entry.contains("hero_name")) Name(entry["hero_name"], where + ".hero_name", slot);
    if (entry.contains("party")) Party(entry["party"], where + ".party", slot);
    if (entry.contains("characters")) Characters(entry["characters"], where + ".characters", slot);
    if (entry.contains("inventory")) Inventory(entry["inventory"], where + ".inventory", slot);
  }

 private:
  void Error(const std::string& where, const std::string& what) { errors_.push_back(where + ": " + what); }

  bool Keys(const Json& object, const std::string& where, const std::vector<std::string_view>& known) {
    if (!object.is_object()) {
      Error(where, "expected an object, got " + Shown(object));
      return false;
    }
    bool ok = true;
    for (const auto& [key, value] : object.items()) {
      if (std::find(known.begin(), known.end(), key) != known.end()) continue;
      Error(where, "\"" + key + "\" is not a field apply knows");
      ok = false;
    }
    return ok;
  }

  void Number(const Json& v, std::uint64_t current, const std::string& where, const std::string& key) {
    if (Equals(v, current)) return;
    const auto text = IntegerText(v);
    if (!text) return Error(where, NotAnInteger(v));
    out_->push_back(key + "=" + *text);
  }

  // Digits separated by commas, or nothing when an element is not an integer.
  std::optional<std::string> IntegerList(const Json& list, const std::string& where) {
    std::string text;
    for (std::size_t i = 0; i < list.size(); ++i) {
      const auto n = IntegerText(list[i]);
      if (!n) {
        Error(where + "[" + std::to_string(i) + "]", NotAnInteger(list[i]));
        return std::nullopt;
      }
      text += (i == 0 ? "" : ",") + *n;
    }
    return text;
  }

  void Name(const Json& v, const std::string& where, ConstSlotSpan slot) {
    if (!Keys(v, where, {"text", "indices"})) return;
    const HeroName current = ReadHeroName(slot);
    std::optional<HeroName> indices;  // set when the indices are a valid, changed name
    bool indicesChanged = false;
    if (v.contains("indices")) {
      const Json& list = v["indices"];
      if (!list.is_array() || list.size() != static_cast<std::size_t>(kHeroNameLength))
        return Error(where + ".indices",
                     "expected a list of " + std::to_string(kHeroNameLength) + " name indices, got " + Shown(list));
      const auto codes = IntegerList(list, where + ".indices");
      if (!codes) return;
      HeroName given{};
      bool inRange = true;
      for (std::size_t p = 0; p < given.size(); ++p) {
        inRange = inRange && list[p].is_number_unsigned() && list[p].get<std::uint64_t>() <= kNameCharCount;
        given[p] = inRange ? static_cast<int>(list[p].get<std::uint64_t>()) : 0;
      }
      indicesChanged = !inRange || given != current;
      if (indicesChanged) out_->push_back("name.codes=" + *codes);
      if (inRange) indices = given;
    }
    if (!v.contains("text")) return;
    const Json& text = v["text"];
    if (!text.is_string()) return Error(where + ".text", "expected a text, got " + Shown(text));
    const std::string name = text.get<std::string>();
    if (name == HeroNameText(current)) return;
    // Both changed: they must name the same thing, or one edit would be lost.
    if (indicesChanged) {
      if (indices && HeroNameText(*indices) != name)
        Error(where, "text and indices name different names; change only one of them");
      return;
    }
    out_->push_back("name=" + name);
  }

  void Party(const Json& v, const std::string& where, ConstSlotSpan slot) {
    if (!v.is_array()) return Error(where, "expected a list of character indices, got " + Shown(v));
    const auto list = IntegerList(v, where);
    if (!list) return;
    PartyMembers given{};
    bool inRange = true;
    for (const Json& c : v) {
      inRange = inRange && c.is_number_unsigned() && c.get<std::uint64_t>() < kCharacterCount;
      if (inRange) given[c.get<std::size_t>()] = true;
    }
    if (inRange && given == ReadParty(slot)) return;
    out_->push_back("party=" + *list);
  }

  void Characters(const Json& v, const std::string& where, ConstSlotSpan slot) {
    if (!v.is_array()) return Error(where, "expected a list of characters, got " + Shown(v));
    std::array<bool, kCharacterCount> seen{};
    for (std::size_t i = 0; i < v.size(); ++i) {
      const std::string at = where + "[" + std::to_string(i) + "]";
      const Json& ch = v[i];
      if (!Keys(ch, at, {"index", "name", "status", "equipment", "skills"})) continue;
      if (!ch.contains("index")) {
        Error(at, "the character's \"index\" is missing");
        continue;
      }
      const Json& index = ch["index"];
      if (!index.is_number_unsigned() || index.get<std::uint64_t>() >= kCharacterCount) {
        Error(at + ".index", "expected a character index 0.." + std::to_string(kCharacterCount - 1) + ", got " +
                                 Shown(index));
        continue;
      }
      const std::size_t c = index.get<std::size_t>();
      if (seen[c]) {
        Error(at + ".index", "character " + std::to_string(c) + " appears twice");
        continue;
      }
      seen[c] = true;
      const std::string key = "char." + std::to_string(c) + ".";
      const ConstRecordSpan record = CharacterRecord(slot, c);
      if (ch.contains("status")) {
        const Json& status = ch["status"];
        if (!status.is_object()) {
          Error(at + ".status", "expected an object, got " + Shown(status));
        } else {
          for (const auto& [k, value] : status.items()) {
            const auto s = StatusFromKey(k);
            if (!s) {
              Error(at + ".status", "\"" + k + "\" is not a status key");
              continue;
            }
            Number(value, ReadStatus(record, *s), at + ".status." + k, key + k);
          }
        }
      }
      if (ch.contains("equipment")) {
        const Json& equipment = ch["equipment"];
        if (!equipment.is_object()) {
          Error(at + ".equipment", "expected an object, got " + Shown(equipment));
        } else {
          for (const auto& [k, value] : equipment.items()) {
            const auto part = EquipPartFromKey(k);
            if (!part) {
              Error(at + ".equipment", "\"" + k + "\" is not an equipment part");
              continue;
            }
            Number(value, ReadEquipmentCode(record, *part), at + ".equipment." + k, key + k);
          }
        }
      }
      if (ch.contains("skills")) Skills(ch["skills"], at + ".skills", c);
    }
  }

  // Reads a list of exactly `size` bytes into `to`.
  bool Bytes(const Json& v, std::size_t size, const std::string& where, std::span<std::uint8_t> to) {
    if (!v.is_array() || v.size() != size) {
      Error(where, "expected a list of " + std::to_string(size) + " bytes, got " + Shown(v));
      return false;
    }
    for (std::size_t i = 0; i < size; ++i) {
      if (!v[i].is_number_unsigned() || v[i].get<std::uint64_t>() > 255) {
        Error(where + "[" + std::to_string(i) + "]", "expected a byte 0..255, got " + Shown(v[i]));
        return false;
      }
      to[i] = static_cast<std::uint8_t>(v[i].get<std::uint64_t>());
    }
    return true;
  }

  void Skills(const Json& v, const std::string& where, std::size_t c) {
    if (!Keys(v, where, {"acquired", "mastery"})) return;
    const ConstSkillSpan current = SkillRecord(image_.Slot(slotIndex_), c);
    std::array<std::uint8_t, kSkillRecordSize> wanted;
    std::copy(current.begin(), current.end(), wanted.begin());
    const std::span<std::uint8_t> all(wanted);
    if (v.contains("acquired") &&
        !Bytes(v["acquired"], kAcquiredSize, where + ".acquired", all.subspan(kAcquiredOffset, kAcquiredSize)))
      return;
    if (v.contains("mastery") &&
        !Bytes(v["mastery"], kMasterySize, where + ".mastery", all.subspan(kMasteryOffset, kMasterySize)))
      return;
    if (std::equal(wanted.begin(), wanted.end(), current.begin())) return;
    // Try what set can do, on a copy, in the order set applies it: the
    // operation first, the completion flag after every other edit.
    for (const bool complete : {false, true}) {
      for (const SkillChoice& choice : kSkillChoices) {
        if (!choice.operation && !complete) continue;  // that is the current record
        SaveImage trial = image_;
        if (choice.operation) ApplySkillOperation(SkillRecord(trial.Slot(slotIndex_), c), *choice.operation);
        if (complete) ApplyCompletionFlags(trial, slotIndex_, {.skills = true});
        const ConstSkillSpan result = SkillRecord(std::as_const(trial).Slot(slotIndex_), c);
        if (!std::equal(wanted.begin(), wanted.end(), result.begin())) continue;
        if (choice.operation) out_->push_back("skills." + std::to_string(c) + "=" + choice.key);
        if (complete) out_->push_back("complete=skills");
        return;
      }
    }
    Error(where, "skills can only be set to what master, learn-all or forget (and complete=skills) make of them");
  }

  void Inventory(const Json& v, const std::string& where, ConstSlotSpan slot) {
    if (!v.is_array() || v.size() > kCategoryCount)
      return Error(where, "expected a list of at most " + std::to_string(kCategoryCount) +
                              " lists of counts, got " + Shown(v));
    for (std::size_t cat = 0; cat < v.size(); ++cat) {
      const Json& list = v[cat];
      const std::string at = where + "[" + std::to_string(cat) + "]";
      if (list.is_null()) continue;  // leaves the category as it is
      const std::vector<std::uint32_t> counts = ReadCounts(slot, cat);
      if (!list.is_array() || list.size() != counts.size()) {
        Error(at, "expected a list of " + std::to_string(counts.size()) + " counts, got " + Shown(list));
        continue;
      }
      for (std::size_t j = 0; j < counts.size(); ++j)
        Number(list[j], counts[j], at + "[" + std::to_string(j) + "]",
               "inv." + std::to_string(cat) + "." + std::to_string(j));
    }
  }

  const SaveImage& image_;
  std::vector<std::string>& errors_;
  std::vector<std::string>* out_ = nullptr;
  std::size_t slotIndex_ = 0;
};

}  // namespace

PatchPlan PlanPatch(std::string_view json, const SaveImage& image, std::optional<std::size_t> slot) {
  PatchPlan plan;
  Json doc;
  try {
    doc = Json::parse(json);
  } catch (const Json::parse_error& e) {
    plan.errors.push_back(std::string("not valid JSON: ") + e.what());
    return plan;
  } catch (const Json::out_of_range& e) {
    // A number beyond what a double holds (1e400): no field takes it, and
    // the library's own words ("number overflow parsing") help no one.
    const std::string what = e.what();
    const std::size_t open = what.find('\'');
    const std::size_t close = open == std::string::npos ? open : what.find('\'', open + 1);
    const std::string number = close == std::string::npos ? "a number" : what.substr(open + 1, close - open - 1);
    plan.errors.push_back(number + " is out of range of every field");
    return plan;
  }
  if (!doc.is_object()) {
    plan.errors.push_back("expected an object as dump prints it, got " + Shown(doc));
    return plan;
  }
  for (const auto& [key, value] : doc.items())
    if (key != "size" && key != "image_offset" && key != "header_valid" && key != "common" && key != "slots")
      plan.errors.push_back("\"" + key + "\" is not a field apply knows");
  if (!doc.contains("slots") || !doc["slots"].is_array()) {
    plan.errors.push_back("slots: a list of slots is needed");
    return plan;
  }
  const Json& slots = doc["slots"];
  if (slot && slots.size() != 1) {
    plan.errors.push_back("slots: --slot takes a document with exactly one slot, this one has " +
                          std::to_string(slots.size()));
    return plan;
  }

  Planner planner(image, plan.errors);
  std::array<bool, kSlotCount> seen{};
  for (std::size_t i = 0; i < slots.size(); ++i) {
    const std::string where = "slots[" + std::to_string(i) + "]";
    const Json& entry = slots[i];
    SlotPatch patch;
    if (!entry.is_object()) {
      plan.errors.push_back(where + ": expected an object, got " + Shown(entry));
      continue;
    }
    if (slot) {
      patch.slot = *slot;
    } else {
      if (!entry.contains("slot")) {
        plan.errors.push_back(where + ": the slot number (\"slot\": 1 or 2) is missing");
        continue;
      }
      const Json& number = entry["slot"];
      if (!number.is_number_unsigned() || number.get<std::uint64_t>() < 1 ||
          number.get<std::uint64_t>() > kSlotCount) {
        plan.errors.push_back(where + ".slot: expected 1 or 2, got " + Shown(number));
        continue;
      }
      patch.slot = number.get<std::size_t>() - 1;
    }
    if (seen[patch.slot]) {
      plan.errors.push_back(where + ": slot " + std::to_string(patch.slot + 1) + " appears twice");
      continue;
    }
    seen[patch.slot] = true;
    planner.Slot(entry, where, patch);
    plan.slots.push_back(std::move(patch));
  }
  return plan;
}

}  // namespace kestrow::cli
