#pragma once
// File access without a disk: a handful of named files and directories in
// memory behind the core's FileOps seam. Fast and deterministic enough for a
// fuzzer; tests use it where the disk adds nothing.

#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "storage/file_io.h"

namespace kestrow::test {

class MemoryFileOps : public FileOps {
 public:
  using Bytes = std::vector<std::uint8_t>;

  // Creates or replaces the entry at path (no parent directories are modelled).
  void PutFile(const std::string& path, Bytes bytes, mode_t mode = 0644);
  void PutDirectory(const std::string& path, mode_t mode = 0755);
  // Unlinks the name; descriptors still open keep the old file, as on disk.
  void Remove(const std::string& path);
  // Removes the entry at path and everything under it.
  void RemoveTree(const std::string& path);

  bool IsFile(const std::string& path) const;
  // Throws std::out_of_range when there is no file of that name.
  const Bytes& Contents(const std::string& path) const;
  mode_t Mode(const std::string& path) const;  // permission bits only
  std::size_t OpenDescriptors() const { return fds_.size(); }

  // Permissions are enforced as for the owner without privileges: read needs
  // the owner read bit, write the owner write bit.
  // There are no links: Lstat is Stat and a path is its own real path. A
  // flock is held by one descriptor of a file at a time and never waits.
  int Stat(const std::string& path, struct ::stat* st) override;
  int Lstat(const std::string& path, struct ::stat* st) override;
  int Chmod(const std::string& path, mode_t mode) override;
  int Open(const std::string& path, int flags) override;
  int Create(const std::string& path, int flags, mode_t mode) override;
  int Fstat(int fd, struct ::stat* st) override;
  int Fchmod(int fd, mode_t mode) override;
  int Flock(int fd, int operation) override;
  ssize_t Pread(int fd, void* buf, size_t n, off_t offset) override;
  ssize_t Pwrite(int fd, const void* buf, size_t n, off_t offset) override;
  int Ftruncate(int fd, off_t length) override;
  int Fdatasync(int fd) override;
  int Fsync(int fd) override;
  int Fadvise(int fd, off_t offset, off_t length, int advice) override;
  int Close(int fd) override;
  int Mkdir(const std::string& path, mode_t mode) override;
  int Unlink(const std::string& path) override;
  int Rename(const std::string& from, const std::string& to) override;
  int ListDirectory(const std::string& path, std::vector<std::string>* names) override;
  int RealPath(const std::string& path, std::string* out) override;

 private:
  struct Node {
    bool directory = false;
    mode_t mode = 0;
    Bytes bytes;
    ino_t inode = 0;
    int lockedBy = -1;  // the descriptor holding its flock
  };
  struct Descriptor {
    std::shared_ptr<Node> node;
    bool read = false;
    bool write = false;
  };

  const Node* Find(const std::string& path) const;
  Descriptor* Fd(int fd);
  int AddDescriptor(Descriptor d);
  static void FillStat(const Node& node, struct ::stat* st);

  std::map<std::string, std::shared_ptr<Node>> nodes_;
  std::map<int, Descriptor> fds_;
  int nextFd_ = 3;
  ino_t nextInode_ = 1;
};

}  // namespace kestrow::test
