// kestrow-save: inspect and edit a Kestrowmanda save from the terminal.

#include <cerrno>
#include <cstdio>
#include <exception>
#include <iostream>
#include <string>
#include <vector>

#include "cli/commands.h"
#include "save/file_io.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  int code = kestrow::cli::kExitIo;
  try {
    code = kestrow::cli::Run(args, std::cout, std::cerr);
  } catch (const std::exception& e) {
    std::cerr << "kestrow-save: " << e.what() << "\n";
    return kestrow::cli::kExitIo;
  }
  // Output that never arrived (a full disk behind a redirect) is a failure too.
  errno = 0;
  std::cout.flush();
  if (!std::cout || std::fflush(stdout) != 0) {
    const int err = errno;
    std::cerr << "kestrow-save: cannot write the output"
              << (err != 0 ? ": " + kestrow::SystemErrorText(err) : std::string()) << "\n";
    return kestrow::cli::kExitIo;
  }
  return code;
}
