#include "web/bindings_save.h"

#include <emscripten/bind.h>

#include <cstdint>
#include <vector>

#include "fields/completion.h"
#include "format/file_placement.h"

namespace kestrow::web {

namespace {

std::vector<std::uint8_t> Bytes(const JsBytes& array) {
  return emscripten::convertJSArrayToNumberVector<std::uint8_t>(array);
}

// A copy the page owns: a view into the module's memory would go stale when it grows.
JsBytes ToUint8Array(const std::vector<std::uint8_t>& bytes) {
  return val::global("Uint8Array").new_(emscripten::typed_memory_view(bytes.size(), bytes.data())).call<val>("slice");
}

SaveVerdicts SaveVerdictCodes() {
  return {static_cast<int>(SaveVerdict::Write), static_cast<int>(SaveVerdict::Ask),
          static_cast<int>(SaveVerdict::NotSameSize), static_cast<int>(SaveVerdict::NotSameGame),
          static_cast<int>(SaveVerdict::NoSlot)};
}

}  // namespace

SavePlanView PageSave::Plan(const SessionFile& session, int slot, const JsArray<bool>& flags, const JsBytes& file,
                            const ConsentView& consent) {
  const SaveKnown known{session.fileSize, session.imageOffset, session.baseline, session.image};
  SaveIntent intent;
  intent.slot = slot == 0 || slot == 1 ? static_cast<std::size_t>(slot) : kSlotCount;
  intent.completion = {flags[0].as<bool>(), flags[1].as<bool>(), flags[2].as<bool>(), flags[3].as<bool>()};
  const OverwriteConsent given{consent.regions, consent.regions ? Bytes(consent.seen) : std::vector<std::uint8_t>{}};
  SavePlan plan = PlanSave(known, Bytes(file), intent, given);

  SavePlanView out{static_cast<int>(plan.verdict), plan.ask, plan.takeOver, val::array(), {}};
  for (const SavePiece& p : plan.pieces)
    out.pieces.call<void>("push", FilePieceView{static_cast<double>(p.offset), ToUint8Array(p.bytes)});
  out.consent = {plan.consent.regions, ToUint8Array(plan.consent.seen)};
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
  using namespace kestrow::web;
  emscripten::value_object<FilePieceView>("FilePiece")
      .field("position", &FilePieceView::position)
      .field("data", &FilePieceView::data);
  emscripten::value_object<ConsentView>("Consent")
      .field("regions", &ConsentView::regions)
      .field("seen", &ConsentView::seen);
  emscripten::value_object<SavePlanView>("SavePlan")
      .field("verdict", &SavePlanView::verdict)
      .field("ask", &SavePlanView::ask)
      .field("takeOver", &SavePlanView::takeOver)
      .field("pieces", &SavePlanView::pieces)
      .field("consent", &SavePlanView::consent);
  emscripten::value_object<SaveVerdicts>("SaveVerdicts")
      .field("write", &SaveVerdicts::write)
      .field("ask", &SaveVerdicts::ask)
      .field("notSameSize", &SaveVerdicts::notSameSize)
      .field("notSameGame", &SaveVerdicts::notSameGame)
      .field("noSlot", &SaveVerdicts::noSlot);
  emscripten::function("saveVerdicts", &SaveVerdictCodes);
}
