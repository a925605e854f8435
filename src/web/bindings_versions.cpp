// The kept versions' rules for the page's IndexedDB store, the same the
// desktop's store follows: the page lists what it holds as records, asks
// here whether to add or reuse, what a write's end takes back or prunes, and
// whether a write keeps the current state first, and does it.
#include <emscripten/bind.h>

#include <cstdint>
#include <string>
#include <vector>

#include "fields/version_policy.h"
#include "web/js_types.h"

namespace kestrow::web {

namespace {

// A version as the page's store holds it (its bytes are checked when read
// back, so a listed one counts as intact).
struct VersionRecordView {
  double sequence;
  double size;
  std::string sha256;
};

// KeepPlan: reuse the newest version, or give the new one this sequence.
struct KeepPlanView {
  bool reuse;
  double sequence;
};

struct SettlePlanView {
  bool forget;  // take back the version the keep added
  JsArray<double> prune = val::array();  // the sequences to remove
};

// The codes of WriteEnd and WriteKind.
struct VersionCodes {
  int confirmed;
  int leftAsItWas;
  int maybeDamaged;
  int save;
  int restore;
};

std::vector<VersionRecord> RecordsOf(const JsArray<VersionRecordView>& list) {
  std::vector<VersionRecord> out;
  const auto n = list["length"].as<unsigned>();
  for (unsigned i = 0; i < n; ++i) {
    const auto r = list[i].as<VersionRecordView>();
    out.push_back({static_cast<std::uint64_t>(r.sequence), static_cast<std::uint64_t>(r.size), r.sha256, true});
  }
  return out;
}

VersionCodes Codes() {
  return {static_cast<int>(WriteEnd::Confirmed), static_cast<int>(WriteEnd::LeftAsItWas),
          static_cast<int>(WriteEnd::MaybeDamaged), static_cast<int>(WriteKind::Save),
          static_cast<int>(WriteKind::Restore)};
}

// The sequences newest first.
JsArray<double> NewestFirstSequences(const JsArray<VersionRecordView>& list) {
  val out = val::array();
  for (const VersionRecord& r : NewestFirst(RecordsOf(list))) out.call<void>("push", static_cast<double>(r.sequence));
  return out;
}

KeepPlanView KeepPlanFor(const JsArray<VersionRecordView>& list, double size, const std::string& sha256) {
  const KeepPlan plan = PlanKeep(RecordsOf(list), static_cast<std::uint64_t>(size), sha256);
  return {plan.reuse, static_cast<double>(plan.sequence)};
}

// After the write kept for (keep, as KeepPlanFor gave it) ended as `end`.
SettlePlanView SettlePlanFor(const JsArray<VersionRecordView>& list, const KeepPlanView& keep, int end) {
  const KeepPlan k{keep.reuse, static_cast<std::uint64_t>(keep.sequence)};
  const SettlePlan plan = PlanSettle(RecordsOf(list), k, static_cast<WriteEnd>(end));
  SettlePlanView out{plan.forget};
  for (const std::uint64_t s : plan.prune) out.prune.call<void>("push", static_cast<double>(s));
  return out;
}

bool KeepsFirst(int kind, bool keepSetting, bool withoutKeeping, bool fileExists) {
  return KeepsCurrentFirst(static_cast<WriteKind>(kind), keepSetting, withoutKeeping, fileExists);
}

}  // namespace

}  // namespace kestrow::web

EMSCRIPTEN_BINDINGS(kestrow_versions) {
  using namespace kestrow::web;
  emscripten::value_object<VersionRecordView>("VersionRecord")
      .field("sequence", &VersionRecordView::sequence)
      .field("size", &VersionRecordView::size)
      .field("sha256", &VersionRecordView::sha256);
  emscripten::value_object<KeepPlanView>("KeepPlan")
      .field("reuse", &KeepPlanView::reuse)
      .field("sequence", &KeepPlanView::sequence);
  emscripten::value_object<SettlePlanView>("SettlePlan")
      .field("forget", &SettlePlanView::forget)
      .field("prune", &SettlePlanView::prune);
  emscripten::value_object<VersionCodes>("VersionCodes")
      .field("confirmed", &VersionCodes::confirmed)
      .field("leftAsItWas", &VersionCodes::leftAsItWas)
      .field("maybeDamaged", &VersionCodes::maybeDamaged)
      .field("save", &VersionCodes::save)
      .field("restore", &VersionCodes::restore);
  emscripten::function("versionCodes", &Codes);
  emscripten::function("newestFirst", &NewestFirstSequences);
  emscripten::function("planKeep", &KeepPlanFor);
  emscripten::function("planSettle", &SettlePlanFor);
  emscripten::function("keepsCurrentFirst", &KeepsFirst);
}
