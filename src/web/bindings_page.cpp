// The page's own needs from the core, beside the editors' bindings: what a
// numeric box takes of typed text, which file sizes can be saves (checked
// before a file is read at all), and the kept versions' SHA-256 (which
// crypto.subtle does not offer over plain http).
#include <emscripten/bind.h>
#include <emscripten/val.h>

#include <cstdint>
#include <string>
#include <vector>

#include "fields/entry_rules.h"
#include "format/file_layout.h"
#include "format/sha256.h"

using emscripten::val;

namespace kestrow::web {
namespace {

val TypedDigitsOrNull(const std::string& text) {
  const auto digits = TypedDigits(text);
  return digits ? val(*digits) : val::null();
}

bool FileSizeQualifies(double size) { return size >= 0 && SizeQualifies(static_cast<std::uint64_t>(size)); }

std::string Sha256OfBytes(const val& bytes) {
  const auto data = emscripten::convertJSArrayToNumberVector<std::uint8_t>(bytes);
  return Sha256Hex(data);
}

}  // namespace

EMSCRIPTEN_BINDINGS(kestrow_page) {
  emscripten::function("typedDigits", &TypedDigitsOrNull);
  emscripten::function("fileSizeQualifies", &FileSizeQualifies);
  emscripten::function("sha256", &Sha256OfBytes);
}

}  // namespace kestrow::web
