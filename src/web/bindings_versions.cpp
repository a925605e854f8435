// The kept versions' rules for the page's IndexedDB store, the same the
// desktop's store follows: the page lists what it holds as records, asks
// here whether to add or reuse, what a write's end takes back or prunes, and
// whether a write keeps the current state first, and does it.
#include <emscripten/bind.h>
#include <emscripten/val.h>

#include <cstdint>
#include <string>
#include <vector>

#include "fields/version_policy.h"

using emscripten::val;

namespace kestrow::web {

namespace {

// The page's records: { sequence, size, sha256 } (each version's bytes are
// checked when read back, so a listed one counts as intact).
std::vector<VersionRecord> RecordsOf(const val& list) {
  std::vector<VersionRecord> out;
  const auto n = list["length"].as<unsigned>();
  for (unsigned i = 0; i < n; ++i) {
    const val r = list[i];
    out.push_back({static_cast<std::uint64_t>(r["sequence"].as<double>()), static_cast<std::uint64_t>(r["size"].as<double>()),
                   r["sha256"].as<std::string>(), true});
  }
  return out;
}

val Sequences(const std::vector<std::uint64_t>& sequences) {
  val out = val::array();
  for (const std::uint64_t s : sequences) out.call<void>("push", static_cast<double>(s));
  return out;
}

// The sequences newest first.
val NewestFirstSequences(const val& list) {
  std::vector<std::uint64_t> order;
  for (const VersionRecord& r : NewestFirst(RecordsOf(list))) order.push_back(r.sequence);
  return Sequences(order);
}

// { reuse, sequence }: whether the newest version stands for these bytes,
// else the sequence to give the new one.
val KeepPlanFor(const val& list, double size, const std::string& sha256) {
  const KeepPlan plan = PlanKeep(RecordsOf(list), static_cast<std::uint64_t>(size), sha256);
  val out = val::object();
  out.set("reuse", plan.reuse);
  out.set("sequence", static_cast<double>(plan.sequence));
  return out;
}

// { forget, prune }: after the write kept for (keep, as KeepPlanFor gave it)
// ended as `end`.
val SettlePlanFor(const val& list, const val& keep, WriteEnd end) {
  const KeepPlan k{keep["reuse"].as<bool>(), static_cast<std::uint64_t>(keep["sequence"].as<double>())};
  const SettlePlan plan = PlanSettle(RecordsOf(list), k, end);
  val out = val::object();
  out.set("forget", plan.forget);
  out.set("prune", Sequences(plan.prune));
  return out;
}

}  // namespace

}  // namespace kestrow::web

EMSCRIPTEN_BINDINGS(kestrow_versions) {
  using namespace kestrow;
  using namespace kestrow::web;
  emscripten::enum_<WriteEnd>("WriteEnd")
      .value("Confirmed", WriteEnd::Confirmed)
      .value("LeftAsItWas", WriteEnd::LeftAsItWas)
      .value("MaybeDamaged", WriteEnd::MaybeDamaged);
  emscripten::enum_<WriteKind>("WriteKind").value("Save", WriteKind::Save).value("Restore", WriteKind::Restore);
  emscripten::function("newestFirst", &NewestFirstSequences);
  emscripten::function("planKeep", &KeepPlanFor);
  emscripten::function("planSettle", &SettlePlanFor);
  emscripten::function("keepsCurrentFirst", &KeepsCurrentFirst);
}
