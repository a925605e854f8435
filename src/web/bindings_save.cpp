#include "bindings_save.h"

#include <emscripten/bind.h>

#include <cstdint>
#include <vector>

#include "fields/completion.h"
#include "format/file_placement.h"

using emscripten::val;

namespace kestrow::web {

namespace {

std::vector<std::uint8_t> Bytes(const val& array) { return emscripten::convertJSArrayToNumberVector<std::uint8_t>(array); }

// A copy the page owns: a view into the module's memory would go stale when it grows.
val ToUint8Array(const std::vector<std::uint8_t>& bytes) {
  return val::global("Uint8Array").new_(emscripten::typed_memory_view(bytes.size(), bytes.data())).call<val>("slice");
}

OverwriteConsent ConsentOf(const val& consent) {
  if (consent.isNull() || consent.isUndefined()) return {};
  return {consent["regions"].as<unsigned>(), Bytes(consent["seen"])};
}

}  // namespace

val PageSave::Plan(const SessionFile& session, int slot, const val& flags, const val& file, const val& consent) {
  const SaveKnown known{session.fileSize, session.imageOffset, session.baseline, session.image};
  SaveIntent intent;
  intent.slot = slot == 1 ? 1 : slot == 0 ? 0 : kSlotCount;
  intent.completion = {flags[0].as<bool>(), flags[1].as<bool>(), flags[2].as<bool>(), flags[3].as<bool>()};
  SavePlan plan = PlanSave(known, Bytes(file), intent, ConsentOf(consent));

  val out = val::object();
  out.set("verdict", plan.verdict);
  out.set("ask", plan.ask);
  out.set("takeOver", plan.takeOver);
  val pieces = val::array();
  for (const SavePiece& p : plan.pieces) {
    val piece = val::object();
    piece.set("position", static_cast<double>(p.offset));
    piece.set("data", ToUint8Array(p.bytes));
    pieces.call<void>("push", piece);
  }
  out.set("pieces", pieces);
  val given = val::object();
  given.set("regions", plan.consent.regions);
  given.set("seen", ToUint8Array(plan.consent.seen));
  out.set("consent", given);
  written_.reset();
  if (plan.verdict == SaveVerdict::Write) written_ = std::move(plan);
  return out;
}

unsigned PageSave::Written(const SessionFile& session) {
  if (!written_) return 0;
  session.image = written_->imageAfter;
  session.baseline = written_->baselineAfter;
  // A slot taken over may now hold a game, or no longer hold one.
  for (std::size_t s = 0; s < kSlotCount; ++s)
    if (written_->takeOver & SlotRegion(s)) session.present[s] = SlotPresent(session.image.Slot(s));
  const unsigned taken = written_->takeOver;
  written_.reset();
  return taken;
}

}  // namespace kestrow::web

EMSCRIPTEN_BINDINGS(kestrow_save) {
  using kestrow::SaveVerdict;
  emscripten::enum_<SaveVerdict>("SaveVerdict")
      .value("Write", SaveVerdict::Write)
      .value("Ask", SaveVerdict::Ask)
      .value("NotSameSize", SaveVerdict::NotSameSize)
      .value("NotSameGame", SaveVerdict::NotSameGame)
      .value("NoSlot", SaveVerdict::NoSlot);
}
