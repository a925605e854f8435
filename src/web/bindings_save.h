#pragma once
// The page's save as the core's save plan decides it (fields/save_plan.h):
// the page reads the file, hands its bytes here, asks what the plan says to
// ask, writes the pieces it gives and, once they read back, lets the session
// take what the plan says it now knows. The window's save runs the same plan.

#include <array>
#include <cstddef>
#include <optional>

#include "fields/save_plan.h"
#include "format/save_image.h"
#include "format/slot_map.h"
#include "web/js_types.h"

namespace kestrow::web {

// A piece of the file a save writes.
struct FilePieceView {
  double position;
  JsBytes data = val::undefined();
};

// What 上書き保存 agreed to: the regions asked about and their bytes in the
// file then. No regions: agreed to nothing.
struct ConsentView {
  unsigned regions;
  JsBytes seen = val::undefined();
};

struct SavePlanView {
  int verdict;        // one of SaveVerdicts
  unsigned ask;       // Ask: the regions to name
  unsigned takeOver;  // regions another program changed that the session takes and shows
  JsArray<FilePieceView> pieces = val::array();  // Write: what to write
  ConsentView consent;                            // Ask: what 上書き保存 agrees to
};

// The SaveVerdict codes a plan's verdict is one of.
struct SaveVerdicts {
  int write;
  int ask;
  int notSameSize;
  int notSameGame;
  int noSlot;
};

// A session's view of the file it read: the plan reads it, a confirmed write
// changes it.
struct SessionFile {
  SaveImage& image;
  SaveImage& baseline;
  std::array<bool, kSlotCount>& present;
  std::size_t fileSize;
  std::size_t imageOffset;
};

class PageSave {
 public:
  // The plan for saving slot (0, 1) with the four completion flags into the
  // file whose bytes are now `file`, given the consent an earlier question's
  // 上書き保存 gave.
  SavePlanView Plan(const SessionFile& session, int slot, const JsArray<bool>& flags, const JsBytes& file,
                    const ConsentView& consent);
  // The pieces of the last plan that said Write are written and read back:
  // the session takes the plan's image and baseline. Gives the regions taken
  // over from the file, which the page shows.
  unsigned Written(const SessionFile& session);

 private:
  std::optional<SavePlan> written_;
};

}  // namespace kestrow::web
