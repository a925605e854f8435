#pragma once
// One scenario of the table played by a GoogleTest driver: skipped where the
// table marks this front end so, else every problem the runner finds fails
// the test. Front: a scenarios::Front made for a temporary folder.

#include <string>
#include <string_view>
#include <utility>

#include <gtest/gtest.h>

#include "fixtures.h"
#include "format/file_placement.h"
#include "scenarios.h"
#include "texts/window_texts.h"

namespace kestrow::test {

// The window's words for the regions, as its question about a changed file
// names them.
inline std::string RegionNames(unsigned regions) {
  std::string out;
  const std::pair<unsigned, std::string_view> names[] = {{kRegionHeader, texts::kRegionHeader},
                                                          {kRegionCommon, texts::kRegionCommon},
                                                          {kRegionSlot1, texts::kRegionSlot1},
                                                          {kRegionSlot2, texts::kRegionSlot2}};
  for (const auto& [bit, name] : names)
    if (regions & bit) out += (out.empty() ? "" : std::string(texts::kRegionSeparator)) + std::string(name);
  return out;
}

template <typename Front>
void PlayScenario(const scenarios::Scenario& s, const std::string& front, const scenarios::Environment& env) {
  if (const std::string why = scenarios::SkipReason(s, front); !why.empty()) GTEST_SKIP() << why;
  TempDir dir;
  Front played(dir.path());
  for (const std::string& problem : scenarios::Run(s, played, dir.path(), env)) ADD_FAILURE() << problem;
}

}  // namespace kestrow::test
