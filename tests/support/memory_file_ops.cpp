/*
 * Models a file system in memory for the FileOps interface. nodes_ maps each full path string to a
 * shared Node holding its bytes, permission bits, inode number and flock holder. fds_ maps
 * descriptor numbers to a Descriptor that shares that Node and carries its read and write rights.
 * Path calls look a name up in nodes_ alone, with no parent directories or links, and descriptor
 * calls go through Fd, which sets EBADF for an unknown number. Because descriptors hold the Node
 * by shared_ptr, erasing or renaming a path leaves open descriptors working on the same bytes.
 * Failures return -1 with errno set, as the system calls do.
 */
#include "memory_file_ops.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <stdexcept>

namespace kestrow::test {

void MemoryFileOps::PutFile(const std::string& path, Bytes bytes, mode_t mode) {
  auto node = std::make_shared<Node>();
  // Only permission bits are kept and FillStat adds the file type, so a mode of 0100644 is stored
  // as 0644.
  node->mode = mode & 07777;
  node->bytes = std::move(bytes);
  // Each put takes a new inode number, so replacing a path gives a file that Fstat tells apart
  // from the one it replaced.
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

void MemoryFileOps::RemoveTree(const std::string& path) {
  nodes_.erase(path);
  // The slash keeps a sibling such as "dir2" from matching "dir". The map is sorted, so every path
  // under the prefix lies in one run starting at lower_bound, and the loop stops at the first name
  // without it.
  const std::string prefix = path + "/";
  for (auto it = nodes_.lower_bound(prefix); it != nodes_.end() && it->first.compare(0, prefix.size(), prefix) == 0;)
    it = nodes_.erase(it);
}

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
  // Directories report a fixed size of 4096, and files report their byte count.
  st->st_size = node.directory ? 4096 : static_cast<off_t>(node.bytes.size());
  st->st_ino = node.inode;
  // All nodes share device 1 and get distinct inodes, so a device and inode pair identifies one
  // node.
  st->st_dev = 1;
  st->st_nlink = 1;
  // Every file is the user's own.
  st->st_uid = ::geteuid();
  st->st_gid = ::getegid();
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
  // O_ACCMODE picks O_RDONLY, O_WRONLY or O_RDWR, and O_RDWR grants both rights.
  Descriptor d{it->second, access == O_RDONLY || access == O_RDWR, access == O_WRONLY || access == O_RDWR};
  if (d.node->directory && d.write) {
    errno = EISDIR;
    return -1;
  }
  if (!d.node->directory && (flags & O_DIRECTORY)) {
    errno = ENOTDIR;
    return -1;
  }
  // Only the owner bits are checked: a file chmod'ed to 0444 opens with O_RDONLY but fails
  // O_WRONLY or O_RDWR with EACCES.
  if ((d.read && !(d.node->mode & S_IRUSR)) || (d.write && !(d.node->mode & S_IWUSR))) {
    errno = EACCES;
    return -1;
  }
  // Truncation happens only after every check has passed, and only for a descriptor that can
  // write.
  if (flags & O_TRUNC && d.write) d.node->bytes.clear();
  return AddDescriptor(std::move(d));
}

int MemoryFileOps::AddDescriptor(Descriptor d) {
  const int fd = nextFd_++;
  fds_.emplace(fd, std::move(d));
  return fd;
}

int MemoryFileOps::Create(const std::string& path, int flags, mode_t mode) {
  // An existing name falls back to Open, so its permission checks and O_TRUNC apply; only O_CREAT
  // together with O_EXCL refuses it.
  if (nodes_.count(path)) {
    if ((flags & O_CREAT) && (flags & O_EXCL)) {
      errno = EEXIST;
      return -1;
    }
    return Open(path, flags);
  }
  if (!(flags & O_CREAT)) {
    errno = ENOENT;
    return -1;
  }
  PutFile(path, {}, mode);
  const int access = flags & O_ACCMODE;
  // A new file is open as asked whatever mode it got.
  return AddDescriptor({nodes_[path], access == O_RDONLY || access == O_RDWR, access == O_WRONLY || access == O_RDWR});
}

int MemoryFileOps::Lstat(const std::string& path, struct ::stat* st) { return Stat(path, st); }

int MemoryFileOps::Fchmod(int fd, mode_t mode) {
  Descriptor* d = Fd(fd);
  if (!d) return -1;
  d->node->mode = mode & 07777;
  return 0;
}

int MemoryFileOps::Flock(int fd, int operation) {
  Descriptor* d = Fd(fd);
  if (!d) return -1;
  int& holder = d->node->lockedBy;
  // Unlocking through a descriptor that does not hold the lock succeeds and leaves the lock in
  // place.
  if (operation & LOCK_UN) {
    if (holder == fd) holder = -1;
    return 0;
  }
  // A lock held by another descriptor is never waited for: the call fails with EWOULDBLOCK under
  // LOCK_NB and with EDEADLK without it. Asking again on the holding descriptor succeeds, and
  // shared and exclusive requests are handled alike.
  if (holder != -1 && holder != fd) {
    errno = (operation & LOCK_NB) ? EWOULDBLOCK : EDEADLK;
    return -1;
  }
  holder = fd;
  return 0;
}

int MemoryFileOps::Ftruncate(int fd, off_t length) {
  Descriptor* d = Fd(fd);
  if (!d) return -1;
  if (!d->write || length < 0) {
    errno = EINVAL;
    return -1;
  }
  // Growing the file pads it with zeros, and shrinking it drops the tail.
  d->node->bytes.resize(static_cast<std::size_t>(length), 0);
  return 0;
}

// Nothing is buffered, so syncing only checks the descriptor.
int MemoryFileOps::Fsync(int fd) { return Fd(fd) ? 0 : -1; }

int MemoryFileOps::Fadvise(int fd, off_t, off_t, int) { return Fd(fd) ? 0 : -1; }

int MemoryFileOps::Mkdir(const std::string& path, mode_t mode) {
  if (nodes_.count(path)) {
    errno = EEXIST;
    return -1;
  }
  PutDirectory(path, mode);
  return 0;
}

int MemoryFileOps::Unlink(const std::string& path) {
  const auto it = nodes_.find(path);
  if (it == nodes_.end()) {
    errno = ENOENT;
    return -1;
  }
  if (it->second->directory) {
    errno = EISDIR;
    return -1;
  }
  nodes_.erase(it);
  return 0;
}

int MemoryFileOps::Rename(const std::string& from, const std::string& to) {
  const auto it = nodes_.find(from);
  if (it == nodes_.end()) {
    errno = ENOENT;
    return -1;
  }
  auto node = it->second;
  nodes_.erase(it);
  // Renaming onto an existing name replaces that name's node, and descriptors open on either node
  // keep working.
  nodes_[to] = std::move(node);
  return 0;
}

int MemoryFileOps::ListDirectory(const std::string& path, std::vector<std::string>* names) {
  const Node* dir = Find(path);
  if (!dir || !dir->directory) {
    errno = dir ? ENOTDIR : ENOENT;
    return -1;
  }
  names->clear();
  const std::string prefix = path + "/";
  // Only direct children count: a name must start with the prefix and have no further slash after
  // it, so "d/a" is listed for "d" but "d/a/b" is not.
  for (const auto& [name, node] : nodes_)
    if (name.compare(0, prefix.size(), prefix) == 0 && name.find('/', prefix.size()) == std::string::npos)
      names->push_back(name.substr(prefix.size()));
  return 0;
}

int MemoryFileOps::RealPath(const std::string& path, std::string* out) {
  if (!Find(path)) {
    errno = ENOENT;
    return -1;
  }
  *out = path;
  return 0;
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
    // A descriptor without read rights gets EBADF, as a read on a write-only descriptor does, and
    // a negative offset gets EINVAL.
    errno = d->read ? EINVAL : EBADF;
    return -1;
  }
  const Bytes& bytes = d->node->bytes;
  const auto at = static_cast<std::size_t>(offset);
  // A read at or past the end returns 0, meaning end of file. A read near the end is short: 10
  // bytes asked at offset 95 of a 100-byte file gives 5.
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
  // Keeps at + n from wrapping around size_t before the resize below.
  if (n > std::numeric_limits<std::size_t>::max() - at) {
    errno = EFBIG;
    return -1;
  }
  if (bytes.size() < at + n) bytes.resize(at + n, 0);  // a hole reads as zeros
  // memcpy is skipped for zero bytes, because data() of an empty vector may be null.
  if (n > 0) std::memcpy(bytes.data() + at, buf, n);
  return static_cast<ssize_t>(n);
}

int MemoryFileOps::Fdatasync(int fd) { return Fd(fd) ? 0 : -1; }

int MemoryFileOps::Close(int fd) {
  Descriptor* d = Fd(fd);
  if (!d) return -1;
  // Closing releases the flock only when this descriptor is its holder.
  if (d->node->lockedBy == fd) d->node->lockedBy = -1;
  fds_.erase(fd);
  return 0;
}

}  // namespace kestrow::test
