#pragma once
// Moving a save between its file and a SaveImage. Files are opened only
// inside one call and closed before it returns; nothing but the slot (and,
// when asked, the common block) is ever written.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "save/file_io.h"
#include "save/save_image.h"

namespace kestrow {

// The editor's own texts for the problems a user can meet.
inline constexpr const char* kMsgUnsupported = "このセーブデータは対応していません。(-1)";
inline constexpr const char* kMsgNoSaveData = "変更するセーブデータが見つかりませんでした。(-1)";
inline constexpr const char* kMsgNoSlotToSave = "保存するセーブデータが見つかりませんでした。";
inline constexpr const char* kMsgCannotOpenForWrite =
    "保存するファイルが見つかりません。\nファイルが存在するかを確認してください。";
inline constexpr const char* kMsgReadFailed = "セーブデータを読み込めませんでした。";
inline constexpr const char* kMsgWriteFailed = "セーブデータを保存できませんでした。";
inline constexpr const char* kMsgFileChanged =
    "ファイルが開いた後に変更されたため、保存しませんでした。";

enum class FileError {
  None,
  Unsupported,         // size outside 8192..524288, missing, or not a regular file
  BadHeader,           // the five title letters differ
  NoSlot,              // neither slot holds a game
  ReadFailed,          // the file passed the size check but could not be read whole
  CannotOpenForWrite,  // opening for update failed at saving
  FileChanged,         // at saving the file no longer qualifies as a save
  WriteFailed,         // a write, sync, close or the read-back check failed
};

struct FileProblem {
  FileError error = FileError::None;
  std::string message;  // what the editor shows, in the editor's language
  std::string detail;   // the system's error text or other facts, may be empty

  bool ok() const { return error == FileError::None; }
  // message, and detail on a line of its own when there is one
  std::string FullText() const;
};

// The text from the last '.' of the last path component on, dot included;
// empty when that component has no dot.
std::string_view FileExtension(std::string_view path);
// 154 for a ".sav" (any case) of exactly 8346 bytes, 0 otherwise.
std::size_t ImageOffsetFor(std::string_view path, std::uint64_t size);
// Size of the regular file at path; 0 when there is none (or it is not a regular file).
std::uint64_t SaveFileSize(const std::string& path, FileOps& ops = DefaultFileOps());

struct OpenedSave {
  SaveImage image;
  std::uint64_t fileSize = 0;
  std::size_t imageOffset = 0;
  std::array<bool, kSlotCount> present{};

  std::size_t FirstPresentSlot() const { return present[0] ? 0 : 1; }
};

struct OpenResult {
  std::optional<OpenedSave> save;  // set exactly when problem.ok()
  FileProblem problem;
};

// Size check, owner write permission (best effort), read, header and slot checks.
OpenResult OpenSaveFile(const std::string& path, FileOps& ops = DefaultFileOps());

// Recomputes the slot's checksum in the image, then writes the slot in place;
// when writeCommon, also recomputes the block checksum and writes the common
// block. The file's size is taken afresh and must still qualify. Every write
// is completed, synced, closed and read back before success is reported.
FileProblem SaveSlot(const std::string& path, SaveImage& image, std::size_t slot, bool writeCommon,
                     FileOps& ops = DefaultFileOps());

}  // namespace kestrow
