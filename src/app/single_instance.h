#pragma once
// Only one editor runs at a time: the first holds an exclusive lock on a file
// named after the editor. The kernel drops the lock when the process ends, in
// whatever way it ends, so a crashed run never blocks the next start.
//
// The lock file lives where no other user can write, so nobody else can make
// it first and keep the editor from starting: the user's runtime directory,
// else a 0700 folder under the user's cache home. Never a shared folder such
// as /tmp.

#include <string>

namespace kestrow::gui {

// The name the editor's lock goes by: Kestrowmanda.lock.
inline constexpr char kEditorLockName[] = "Kestrowmanda";

class SingleInstanceLock {
 public:
  enum class State {
    Held,            // this process is the one editor
    AnotherRunning,  // another editor holds the lock
    Failed,          // the lock file could not be made or locked; error() says why
  };

  explicit SingleInstanceLock(const std::string& name);
  ~SingleInstanceLock();
  SingleInstanceLock(const SingleInstanceLock&) = delete;
  SingleInstanceLock& operator=(const SingleInstanceLock&) = delete;

  bool held() const { return state_ == State::Held; }
  State state() const { return state_; }
  // For State::Failed: the file and the system's reason.
  const std::string& error() const { return error_; }

  struct Place {
    std::string path;   // the lock file, empty when no private folder could be had
    std::string error;  // why not, when path is empty
  };
  // $XDG_RUNTIME_DIR/<name>.lock when that is a folder of this user's that
  // only they can write; else <cache home>/kestrowmanda/<name>.lock, the
  // folder made (0700) when missing.
  static Place LockPath(const std::string& name);

 private:
  int fd_ = -1;
  State state_ = State::Failed;
  std::string error_;
};

}  // namespace kestrow::gui
