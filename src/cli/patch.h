#pragma once
// apply: a JSON document in the shape of `dump` turned into the KEY=VALUE
// assignments of `set`, so that both commands share one parser and one set
// of ranges.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "format/save_image.h"

namespace kestrow::cli {

struct SlotPatch {
  std::size_t slot = 0;                  // 0 or 1
  std::vector<std::string> assignments;  // as `set` takes them
};

struct PatchPlan {
  std::vector<SlotPatch> slots;     // in document order
  std::vector<std::string> errors;  // each says where in the document it is
};

// A field whose value equals what the slot holds gives no assignment: values
// outside `set`'s ranges that the document merely repeats from the file do not
// stop it, and the bytes of unchanged fields stay exactly as they are. The
// fields dump shows but no assignment sets (size, image_offset, header_valid,
// common, present, crc_stored, crc_valid, party_raw, a character's name) are
// ignored; any other unknown key is an error.
//
// Skill bytes can only become what `set` can make of them: the result of
// master, learn-all or forget, or of complete=skills on top.
//
// `slot`, when given, receives the document's only slot entry, whatever slot
// it names.
PatchPlan PlanPatch(std::string_view json, const SaveImage& image, std::optional<std::size_t> slot);

}  // namespace kestrow::cli
