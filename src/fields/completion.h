#pragma once
// The four completion commands: each sets a fixed run of bytes to 0xFF when saving.

#include <cstddef>

#include "format/save_image.h"

namespace kestrow {

struct CompletionFlags {
  bool units = false;     // common block 12..17
  bool costumes = false;  // common block 18..26
  bool events = false;    // common block 27..30
  bool skills = false;    // slot 2232..2263: all skill data shown

  // The common block is written back only when one of its runs is set.
  bool TouchesCommonBlock() const { return units || costumes || events; }
  bool Any() const { return TouchesCommonBlock() || skills; }
};

// Sets the bytes of every flag that is on, in the common block and in `slot`.
void ApplyCompletionFlags(SaveImage& image, std::size_t slot, const CompletionFlags& flags);

}  // namespace kestrow
