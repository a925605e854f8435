#include "cli/versions.h"

#include <cstdio>

#include "cli/assignment.h"

namespace kestrow::cli {

std::string LocalTimeText(std::time_t t) {
  std::tm tm{};
  if (!localtime_r(&t, &tm)) return std::to_string(static_cast<long long>(t));
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &tm);
  return text;
}

std::string VersionName(std::size_t number, const KeptVersion& version) {
  return "version " + std::to_string(number) + " (kept " + LocalTimeText(version.time) + ")";
}

std::string VersionLines(std::size_t number, const KeptVersion& version) {
  char head[64];
  std::snprintf(head, sizeof head, "%2zu  ", number);
  std::string s = head + LocalTimeText(version.time);
  if (version.damaged()) return s + "  DAMAGED\n      " + Printable(version.detail) + "; restore refuses it\n";
  s += "\n";
  if (!version.isSave) {
    s += "      not a save this tool can read (" + std::to_string(version.size) + " bytes)\n";
    return s;
  }
  for (std::size_t i = 0; i < version.slots.size(); ++i) {
    const SlotSummary& slot = version.slots[i];
    if (!slot.present) continue;
    char time[32];
    std::snprintf(time, sizeof time, "%u:%02u", slot.hours, slot.minutes);
    s += "      slot " + std::to_string(i + 1) + ": " + Printable(slot.heroName) + "  play time " + time + "  money " +
         std::to_string(slot.money) + "\n";
  }
  return s;
}

}  // namespace kestrow::cli
