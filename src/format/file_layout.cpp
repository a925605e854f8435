#include "format/file_layout.h"

namespace kestrow {

std::string_view FileExtension(std::string_view path) {
  const auto slash = path.find_last_of('/');
  const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  const auto dot = name.find_last_of('.');
  return dot == std::string_view::npos ? std::string_view{} : name.substr(dot);
}

std::size_t ImageOffsetFor(std::string_view path, std::uint64_t size) {
  const std::string_view ext = FileExtension(path);
  auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
  const bool isSav = ext.size() == 4 && ext[0] == '.' && lower(ext[1]) == 's' && lower(ext[2]) == 'a' &&
                     lower(ext[3]) == 'v';
  return isSav && size == kPrefixedSavSize ? kSavPrefixSize : 0;
}

}  // namespace kestrow
