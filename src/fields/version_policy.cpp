#include "fields/version_policy.h"

#include <algorithm>

#include "fields/slot_summary.h"
#include "format/file_layout.h"
#include "format/save_image.h"

namespace kestrow {

std::vector<VersionRecord> NewestFirst(std::span<const VersionRecord> versions) {
  std::vector<VersionRecord> sorted(versions.begin(), versions.end());
  std::stable_sort(sorted.begin(), sorted.end(),
                   [](const VersionRecord& a, const VersionRecord& b) { return a.sequence > b.sequence; });
  return sorted;
}

KeepPlan PlanKeep(std::span<const VersionRecord> versions, std::uint64_t size, std::string_view sha256) {
  const auto newest = std::max_element(versions.begin(), versions.end(), [](const VersionRecord& a, const VersionRecord& b) {
    return a.sequence < b.sequence;
  });
  if (newest == versions.end()) return {false, 1};
  if (newest->intact && newest->size == size && !sha256.empty() && newest->sha256 == sha256)
    return {true, newest->sequence};
  return {false, newest->sequence + 1};
}

std::vector<std::uint64_t> PlanPrune(std::span<const VersionRecord> versions) {
  std::vector<std::uint64_t> prune;
  if (versions.size() <= kVersionsKept) return prune;
  const std::vector<VersionRecord> sorted = NewestFirst(versions);
  for (auto it = sorted.rbegin(); it != sorted.rend() - static_cast<std::ptrdiff_t>(kVersionsKept); ++it)
    prune.push_back(it->sequence);
  return prune;
}

SettlePlan PlanSettle(std::span<const VersionRecord> versions, const KeepPlan& keep, WriteEnd end) {
  SettlePlan plan;
  switch (end) {
    case WriteEnd::Confirmed: plan.prune = PlanPrune(versions); break;
    case WriteEnd::LeftAsItWas: plan.forget = !keep.reuse; break;
    case WriteEnd::MaybeDamaged: break;
  }
  return plan;
}

bool KeepsCurrentFirst(WriteKind kind, bool keepSetting, bool withoutKeeping, bool fileExists) {
  if (!fileExists) return false;
  return kind == WriteKind::Restore ? !withoutKeeping : keepSetting;
}

bool UncheckedVersionRestorable(std::string_view savePath, std::span<const std::uint8_t> bytes) {
  if (!SizeQualifies(bytes.size())) return false;
  const SaveImage image = ImageFromFile(bytes, ImageOffsetFor(savePath, bytes.size()));
  if (!HeaderValid(image)) return false;
  bool any = false;
  for (std::size_t s = 0; s < kSlotCount; ++s) {
    const ConstSlotSpan slot = image.Slot(s);
    if (!SlotPresent(slot)) continue;
    if (StoredSlotCrc(slot) != ComputeSlotCrc(slot)) return false;
    any = true;
  }
  return any;
}

}  // namespace kestrow
