#pragma once
// An editing session as the window holds one: a fresh save opened for editing
// with slot 1 changed in memory, and a version store of its own beside it,
// ready to be saved.

#include <algorithm>
#include <cstddef>
#include <filesystem>
#include <stdexcept>
#include <string>

#include "fixtures.h"
#include "storage/save_file.h"
#include "storage/save_guard.h"
#include "storage/version_store.h"

namespace kestrow::test {

struct Session {
  explicit Session(const TempDir& dir, const std::string& name = "guard.dsv", std::size_t size = 8192,
                   std::size_t offset = 0)
      : path(dir / name), store((dir / "state").string()) {
    original = MakeFileBytes(MakeImage(41), size, offset, 42);
    WriteFile(path, original);
    Open();
  }
  void Open() {
    OpenResult r = OpenSaveFile(path.string());
    if (!r.problem.ok()) throw std::runtime_error(r.problem.detail);
    opened = std::move(*r.save);
    opened.image.Slot(0)[100] ^= 0xFF;
  }
  // Saves with the session's store unless the request names another.
  SaveOutcome Save(SaveRequest request = {}) {
    if (!request.versions) request.versions = &store;
    return SaveSlot(path.string(), opened.baseline, opened.image, request);
  }
  // Saves, and when the save stops to ask about another program's change,
  // answers 上書き保存 as the user would, with the consent it asked for.
  SaveOutcome SaveOverwriting(SaveRequest request = {}) {
    SaveOutcome out = Save(request);
    if (out.problem.error != FileError::FileChanged || out.consent.regions == 0) return out;
    request.consent = out.consent;
    return Save(request);
  }
  // `file` with the edited slot 1 (and, with common, the common block) in place.
  Bytes Saved(Bytes file, bool common = false) const {
    const std::size_t b = opened.baseline.imageOffset;
    const auto slot = opened.image.Slot(0);
    std::copy(slot.begin(), slot.end(), file.begin() + static_cast<std::ptrdiff_t>(b + kSlotAreaFileOffset));
    if (common)
      std::copy(opened.image.common.begin(), opened.image.common.end(),
                file.begin() + static_cast<std::ptrdiff_t>(b + kCommonFileOffset));
    return file;
  }

  std::filesystem::path path;
  VersionStore store;
  Bytes original;
  OpenedSave opened;
};

}  // namespace kestrow::test
