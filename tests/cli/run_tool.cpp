#include "run_tool.h"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <system_error>
#include <thread>

#ifndef KESTROW_SAVE_BIN
#error "KESTROW_SAVE_BIN must name the built kestrow-save"
#endif

namespace kestrow::test {
namespace {

// The tool as another user can run it: a copy in a folder of the system's
// temporary directory that anyone may pass through, made once and removed at
// exit. The built one may lie where only its owner can reach (a checkout in
// root's home of mode 0700), and how the permissions of a save look to that
// user must not depend on where the checkout is. Empty when no copy could be
// made; the run then fails as a switch that failed.
class ToolForAnyone {
 public:
  ToolForAnyone() {
    namespace fs = std::filesystem;
    std::error_code ec;
    std::string dir = (fs::temp_directory_path(ec) / "kestrow-save-tool.XXXXXX").string();
    if (ec || !::mkdtemp(dir.data())) return;
    dir_ = dir;
    const fs::path copy = fs::path(dir_) / "kestrow-save";
    fs::permissions(dir_, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                              fs::perms::others_read | fs::perms::others_exec, ec);
    if (!ec && fs::copy_file(KESTROW_SAVE_BIN, copy, ec) && !ec) {
      fs::permissions(copy, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                fs::perms::others_read | fs::perms::others_exec, ec);
      if (!ec) path_ = copy.string();
    }
  }
  ~ToolForAnyone() {
    std::error_code ec;
    if (!dir_.empty()) std::filesystem::remove_all(dir_, ec);
  }
  ToolForAnyone(const ToolForAnyone&) = delete;
  ToolForAnyone& operator=(const ToolForAnyone&) = delete;
  const std::string& path() const { return path_; }

 private:
  std::string dir_;
  std::string path_;
};

}  // namespace

std::string ToolRun::Describe() const {
  std::string s = "exit " + std::to_string(exitCode);
  if (signal) s += ", signal " + std::to_string(signal);
  if (timedOut) s += ", timed out";
  return s + "\nstdout:\n" + out + "\nstderr:\n" + err;
}

ToolRun RunTool(const std::vector<std::string>& args, const RunOptions& options) {
  std::vector<std::string> storage;
  if (options.user) {
    static const ToolForAnyone tool;
    storage.push_back(tool.path());
  } else {
    storage.push_back(KESTROW_SAVE_BIN);
  }
  storage.insert(storage.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& a : storage) argv.push_back(a.data());
  argv.push_back(nullptr);

  // The environment is put together before the fork: only async-signal-safe
  // calls may follow it.
  std::vector<std::string> envStorage;
  for (char** e = environ; *e; ++e) {
    const std::string entry = *e;
    const std::string name = entry.substr(0, entry.find('='));
    bool replaced = false;
    for (const std::string& o : options.environment) replaced = replaced || o.substr(0, o.find('=')) == name;
    if (!replaced) envStorage.push_back(entry);
  }
  envStorage.insert(envStorage.end(), options.environment.begin(), options.environment.end());
  std::vector<char*> envp;
  for (std::string& e : envStorage) envp.push_back(e.data());
  envp.push_back(nullptr);

  int outPipe[2], errPipe[2];
  if (pipe2(outPipe, O_CLOEXEC) != 0 || pipe2(errPipe, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  const int devNull = open(options.stdinPath.empty() ? "/dev/null" : options.stdinPath.c_str(), O_RDONLY | O_CLOEXEC);
  if (devNull < 0) throw std::runtime_error("cannot open " + options.stdinPath);
  int outFile = -1;
  if (!options.stdoutPath.empty()) {
    outFile = open(options.stdoutPath.c_str(), O_WRONLY | O_CLOEXEC);
    if (outFile < 0) throw std::runtime_error("cannot open " + options.stdoutPath);
  }

  const pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    // Only async-signal-safe calls from here to exec.
    dup2(devNull, STDIN_FILENO);
    dup2(outFile >= 0 ? outFile : outPipe[1], STDOUT_FILENO);
    dup2(errPipe[1], STDERR_FILENO);
    if (options.fileSizeLimit) {
      // An ignored SIGXFSZ stays ignored across exec, so the write fails with EFBIG instead.
      signal(SIGXFSZ, options.ignoreSigxfsz ? SIG_IGN : SIG_DFL);
      const struct rlimit limit {*options.fileSizeLimit, *options.fileSizeLimit};
      if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(126);
    }
    if (options.user) {
      // Groups first: once the user is switched there is no right left to do it.
      if (setgroups(0, nullptr) != 0 || setgid(static_cast<gid_t>(*options.user)) != 0 ||
          setuid(*options.user) != 0)
        _exit(kRunAsFailed);
    }
    execve(argv[0], argv.data(), envp.data());
    // The other user cannot reach even the copy: no answer about permissions.
    _exit(options.user ? kRunAsFailed : 127);
  }
  close(outPipe[1]);
  close(errPipe[1]);
  close(devNull);
  if (outFile >= 0) close(outFile);

  ToolRun run;
  struct pollfd fds[2] = {{outPipe[0], POLLIN, 0}, {errPipe[0], POLLIN, 0}};
  std::string* sinks[2] = {&run.out, &run.err};
  int openPipes = 2;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(options.timeoutSeconds);
  while (openPipes > 0) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      run.timedOut = true;
      kill(pid, SIGKILL);
      break;
    }
    const int n = poll(fds, 2, static_cast<int>(left.count()));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) break;
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      char buf[4096];
      const ssize_t got = read(fds[i].fd, buf, sizeof buf);
      if (got > 0) {
        sinks[i]->append(buf, static_cast<std::size_t>(got));
      } else if (got == 0 || errno != EINTR) {
        close(fds[i].fd);
        fds[i].fd = -1;
        --openPipes;
      }
    }
  }
  for (const auto& f : fds)
    if (f.fd >= 0) close(f.fd);

  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (WIFEXITED(status)) run.exitCode = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) run.signal = WTERMSIG(status);
  return run;
}

std::string AsanOptionsForPreload() {
  const char* asan = std::getenv("ASAN_OPTIONS");
  // clang's runtime, linked into the program, reads the clock inside its
  // allocator to time returning memory; libfaketime's clock allocates on its
  // first call and the two wait for each other forever. Nothing is returned
  // on a timer then.
  return "ASAN_OPTIONS=" + std::string(asan ? asan : "") + (asan && *asan ? ":" : "") +
         "verify_asan_link_order=0:allocator_release_to_os_interval_ms=-1";
}

bool WaitForFile(const std::filesystem::path& path, std::chrono::milliseconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (!std::filesystem::exists(path)) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

}  // namespace kestrow::test
