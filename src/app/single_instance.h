#pragma once
// Only one editor runs at a time: the first holds an exclusive lock on a file
// named after the editor. The kernel drops the lock when the process ends, in
// whatever way it ends, so a crashed run never blocks the next start.

#include <string>

namespace kestrow::gui {

class SingleInstanceLock {
 public:
  explicit SingleInstanceLock(const std::string& name);
  ~SingleInstanceLock();
  SingleInstanceLock(const SingleInstanceLock&) = delete;
  SingleInstanceLock& operator=(const SingleInstanceLock&) = delete;

  // False when another instance holds the lock or the lock file cannot be made.
  bool held() const { return fd_ >= 0; }

  // $XDG_RUNTIME_DIR/<name>.lock, or <temp>/<name>-<uid>.lock without one.
  static std::string LockPath(const std::string& name);

 private:
  int fd_ = -1;
};

}  // namespace kestrow::gui
