// kestrow-save: inspect and edit a Kestrowmanda save from the terminal.

#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <csignal>
#include <exception>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "cli/commands.h"

namespace {

// Output that never arrived (a full disk behind a redirect, a closed pipe)
// is a failure too, and the system's reason is worth showing.
bool WriteAll(int fd, const std::string& text, int& err) {
  const char* p = text.data();
  std::size_t left = text.size();
  while (left > 0) {
    const ssize_t put = ::write(fd, p, left);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) {
      err = put < 0 ? errno : EIO;
      return false;
    }
    p += put;
    left -= static_cast<std::size_t>(put);
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  // Over a file-size limit (ulimit -f) the default SIGXFSZ would kill the
  // tool in the middle of a write and leave the slot torn; ignored, the write
  // fails with EFBIG instead, and the core puts the old bytes back.
  std::signal(SIGXFSZ, SIG_IGN);
  // The system's reasons (strerror) in the user's language and character set;
  // numbers keep the C locale's form, which JSON and the assignments use.
  std::setlocale(LC_MESSAGES, "");
  std::setlocale(LC_CTYPE, "");
  const std::vector<std::string> args(argv + 1, argv + argc);
  std::ostringstream out;
  int code = kestrow::cli::kExitIo;
  try {
    code = kestrow::cli::Run(args, out, std::cerr);
  } catch (const std::exception& e) {
    code = kestrow::cli::ReportUnexpected(std::cerr, e.what());
  }
  int err = 0;
  if (!WriteAll(STDOUT_FILENO, out.str(), err)) {
    // The report is lost, not the work: say that a write did go through.
    const std::string command = args.empty() ? std::string() : args.front();
    return kestrow::cli::ReportOutputLost(std::cerr, err, command,
                                          code == kestrow::cli::kExitOk && kestrow::cli::WritesTheSave(command));
  }
  return code;
}
