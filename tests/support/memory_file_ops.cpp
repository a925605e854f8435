#include "memory_file_ops.h"

#include <fcntl.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <stdexcept>

namespace kestrow::test {

void MemoryFileOps::PutFile(const std::string& path, Bytes bytes, mode_t mode) {
  auto node = std::make_shared<Node>();
  node->mode = mode & 07777;
  node->bytes = std::move(bytes);
  node->inode = nextInode_++;
  nodes_[path] = std::move(node);
}

void MemoryFileOps::PutDirectory(const std::string& path, mode_t mode) {
  auto node = std::make_shared<Node>();
  node->directory = true;
  node->mode = mode & 07777;
  node->inode = nextInode_++;
  nodes_[path] = std::move(node);
}

void MemoryFileOps::Remove(const std::string& path) { nodes_.erase(path); }

const MemoryFileOps::Node* MemoryFileOps::Find(const std::string& path) const {
  const auto it = nodes_.find(path);
  return it == nodes_.end() ? nullptr : it->second.get();
}

bool MemoryFileOps::IsFile(const std::string& path) const {
  const Node* node = Find(path);
  return node && !node->directory;
}

const MemoryFileOps::Bytes& MemoryFileOps::Contents(const std::string& path) const {
  const Node* node = Find(path);
  if (!node || node->directory) throw std::out_of_range("no file " + path);
  return node->bytes;
}

mode_t MemoryFileOps::Mode(const std::string& path) const {
  const Node* node = Find(path);
  if (!node) throw std::out_of_range("nothing at " + path);
  return node->mode;
}

void MemoryFileOps::FillStat(const Node& node, struct ::stat* st) {
  *st = {};
  st->st_mode = (node.directory ? S_IFDIR : S_IFREG) | node.mode;
  st->st_size = node.directory ? 4096 : static_cast<off_t>(node.bytes.size());
  st->st_ino = node.inode;
  st->st_nlink = 1;
}

MemoryFileOps::Descriptor* MemoryFileOps::Fd(int fd) {
  const auto it = fds_.find(fd);
  if (it == fds_.end()) {
    errno = EBADF;
    return nullptr;
  }
  return &it->second;
}

int MemoryFileOps::Stat(const std::string& path, struct ::stat* st) {
  const Node* node = Find(path);
  if (!node) {
    errno = ENOENT;
    return -1;
  }
  FillStat(*node, st);
  return 0;
}

int MemoryFileOps::Chmod(const std::string& path, mode_t mode) {
  const auto it = nodes_.find(path);
  if (it == nodes_.end()) {
    errno = ENOENT;
    return -1;
  }
  it->second->mode = mode & 07777;
  return 0;
}

int MemoryFileOps::Open(const std::string& path, int flags) {
  const auto it = nodes_.find(path);
  if (it == nodes_.end()) {
    errno = ENOENT;
    return -1;
  }
  const int access = flags & O_ACCMODE;
  Descriptor d{it->second, access == O_RDONLY || access == O_RDWR, access == O_WRONLY || access == O_RDWR};
  if (d.node->directory && d.write) {
    errno = EISDIR;
    return -1;
  }
  if ((d.read && !(d.node->mode & S_IRUSR)) || (d.write && !(d.node->mode & S_IWUSR))) {
    errno = EACCES;
    return -1;
  }
  const int fd = nextFd_++;
  fds_.emplace(fd, std::move(d));
  return fd;
}

int MemoryFileOps::Fstat(int fd, struct ::stat* st) {
  Descriptor* d = Fd(fd);
  if (!d) return -1;
  FillStat(*d->node, st);
  return 0;
}

ssize_t MemoryFileOps::Pread(int fd, void* buf, size_t n, off_t offset) {
  Descriptor* d = Fd(fd);
  if (!d) return -1;
  if (d->node->directory) {
    errno = EISDIR;
    return -1;
  }
  if (!d->read || offset < 0) {
    errno = d->read ? EINVAL : EBADF;
    return -1;
  }
  const Bytes& bytes = d->node->bytes;
  const auto at = static_cast<std::size_t>(offset);
  if (at >= bytes.size()) return 0;
  const std::size_t got = std::min(n, bytes.size() - at);
  std::memcpy(buf, bytes.data() + at, got);
  return static_cast<ssize_t>(got);
}

ssize_t MemoryFileOps::Pwrite(int fd, const void* buf, size_t n, off_t offset) {
  Descriptor* d = Fd(fd);
  if (!d) return -1;
  if (!d->write || offset < 0) {
    errno = d->write ? EINVAL : EBADF;
    return -1;
  }
  Bytes& bytes = d->node->bytes;
  const auto at = static_cast<std::size_t>(offset);
  if (n > std::numeric_limits<std::size_t>::max() - at) {
    errno = EFBIG;
    return -1;
  }
  if (bytes.size() < at + n) bytes.resize(at + n, 0);  // a hole reads as zeros
  if (n > 0) std::memcpy(bytes.data() + at, buf, n);
  return static_cast<ssize_t>(n);
}

int MemoryFileOps::Fdatasync(int fd) { return Fd(fd) ? 0 : -1; }

int MemoryFileOps::Close(int fd) {
  if (!Fd(fd)) return -1;
  fds_.erase(fd);
  return 0;
}

}  // namespace kestrow::test
