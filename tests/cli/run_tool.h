#pragma once
// Runs the built kestrow-save in a child process and collects what it says.

#include <sys/resource.h>

#include <optional>
#include <string>
#include <vector>

namespace kestrow::test {

struct ToolRun {
  int exitCode = -1;     // -1 when the tool did not exit normally
  int signal = 0;        // the signal that ended it, if one did
  bool timedOut = false;  // killed after the time limit
  std::string out;
  std::string err;

  // For failure messages.
  std::string Describe() const;
};

struct RunOptions {
  std::optional<rlim_t> fileSizeLimit;  // RLIMIT_FSIZE in the child, with SIGXFSZ ignored
  std::string stdoutPath;               // send stdout to this file instead of collecting it
  int timeoutSeconds = 20;
};

ToolRun RunTool(const std::vector<std::string>& args, const RunOptions& options = {});

}  // namespace kestrow::test
