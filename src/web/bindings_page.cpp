// The page's own needs from the core, beside the editors' bindings: what a
// numeric box takes of typed text, which file sizes can be saves (checked
// before a file is read at all), and the kept versions' SHA-256 (which
// crypto.subtle does not offer over plain http).
#include <emscripten/bind.h>

#include <cstdint>
#include <string>
#include <vector>

#include "fields/entry_rules.h"
#include "format/file_layout.h"
#include "format/sha256.h"
#include "js_types.h"

namespace kestrow::web {

// What a numeric box takes of typed or pasted text; nothing when `taken` is false.
struct TypedText {
  bool taken;
  std::string digits;
};

TypedText TypedDigitsOf(const std::string& text) {
  const auto digits = TypedDigits(text);
  return {digits.has_value(), digits.value_or("")};
}

bool FileSizeQualifies(double size) { return size >= 0 && SizeQualifies(static_cast<std::uint64_t>(size)); }

std::string Sha256OfBytes(const JsBytes& bytes) {
  return Sha256Hex(emscripten::convertJSArrayToNumberVector<std::uint8_t>(bytes));
}

EMSCRIPTEN_BINDINGS(kestrow_page) {
  emscripten::value_object<TypedText>("TypedText")
      .field("taken", &TypedText::taken)
      .field("digits", &TypedText::digits);
  emscripten::function("typedDigits", &TypedDigitsOf);
  emscripten::function("fileSizeQualifies", &FileSizeQualifies);
  emscripten::function("sha256", &Sha256OfBytes);
}

}  // namespace kestrow::web
