#pragma once
// One scenario of the table played by a GoogleTest driver: skipped where the
// table marks this front end so, else every problem the runner finds fails
// the test. Front: a scenarios::Front made for a temporary folder.

#include <string>

#include <gtest/gtest.h>

#include "fixtures.h"
#include "scenarios.h"

namespace kestrow::test {

template <typename Front>
void PlayScenario(const scenarios::Scenario& s, const std::string& front, const scenarios::Environment& env) {
  if (const std::string why = scenarios::SkipReason(s, front); !why.empty()) GTEST_SKIP() << why;
  TempDir dir;
  Front played(dir.path());
  for (const std::string& problem : scenarios::Run(s, played, dir.path(), env)) ADD_FAILURE() << problem;
}

}  // namespace kestrow::test
