// Throughput of the hot paths: the slot checksum, decoding and re-encoding a
// whole slot, and an edit saved to a file end to end.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>
#include <zlib.h>

#include <vector>

#include "fields/character_record.h"
#include "fields/hero_name.h"
#include "fields/inventory.h"
#include "fields/progress.h"
#include "fixtures.h"
#include "format/crc32.h"
#include "storage/save_file.h"
#include "storage/save_guard.h"
#include "storage/version_store.h"
#ifdef KESTROW_HAVE_CLI_LIB
#include <cstdlib>
#include <sstream>
#include <vector>

#include "cli/commands.h"
#endif

namespace {

using namespace kestrow;

void BM_Crc32Slot(benchmark::State& state) {
  const SaveImage image = test::MakeImage(1);
  const auto slot = image.Slot(0);
  for (auto _ : state) benchmark::DoNotOptimize(Crc32(slot));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * kSlotSize);
}
BENCHMARK(BM_Crc32Slot);

void BM_ZlibCrc32Slot(benchmark::State& state) {
  const SaveImage image = test::MakeImage(1);
  const auto slot = image.Slot(0);
  for (auto _ : state) benchmark::DoNotOptimize(crc32(0L, slot.data(), static_cast<uInt>(slot.size())));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * kSlotSize);
}
BENCHMARK(BM_ZlibCrc32Slot);

void BM_DecodeEncodeSlot(benchmark::State& state) {
  SaveImage image = test::MakeImage(2);
  auto slot = image.Slot(0);
  for (auto _ : state) {
    const HeroName name = ReadHeroName(slot);
    WriteHeroName(slot, name);
    WriteMoney(slot, ReadMoney(slot));
    WriteHours(slot, ReadHours(slot));
    WriteMinutes(slot, ReadMinutes(slot));
    WriteActions(slot, ReadActions(slot));
    WriteParty(slot, ReadParty(slot));
    for (std::size_t cat = 0; cat < kCategoryCount; ++cat) WriteCounts(slot, cat, ReadCounts(slot, cat));
    for (std::size_t c = 0; c < kCharacterCount; ++c) {
      auto record = CharacterRecord(slot, c);
      WriteStatuses(record, ReadStatuses(record));
      for (const auto& part : kEquipParts) {
        const std::uint8_t code = ReadEquipmentCode(record, part.part);
        WriteEquipmentCode(record, part.part, CodeForListIndex(part.part, CodeToListIndex(part.part, code), code));
      }
    }
    UpdateSlotCrc(slot);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_DecodeEncodeSlot);

// Open, change the money, save as the editor does: lock, compare with what
// was read, (keep the file as a version,) write, sync and read back. The
// argument says whether a version is kept; the store lies in the same
// temporary folder as the save.
void BM_SetMoneyOnFile(benchmark::State& state) {
  test::TempDir dir;
  const auto path = (dir / "bench.dsv").string();
  test::WriteFile(path, test::MakeFileBytes(test::MakeImage(3)));
  VersionStore versions((dir / "state").string());
  std::uint32_t money = 0;
  for (auto _ : state) {
    OpenResult r = OpenSaveFile(path);
    WriteMoney(r.save->image.Slot(0), ++money);
    SaveRequest request;
    request.versions = state.range(0) ? &versions : nullptr;
    const SaveOutcome saved = SaveSlot(path, r.save->baseline, r.save->image, request);
    if (!saved.problem.ok()) state.SkipWithError(saved.problem.detail.c_str());
  }
}
BENCHMARK(BM_SetMoneyOnFile)->ArgName("keepVersion")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// The bare system calls a save needs, and nothing else: open, read the file,
// write one slot, fdatasync, close. What the guarded save costs is measured
// against this, in the same run (--benchmark_enable_random_interleaving
// alternates them).
void BM_BareSaveCalls(benchmark::State& state) {
  test::TempDir dir;
  const auto path = (dir / "bench.dsv").string();
  test::WriteFile(path, test::MakeFileBytes(test::MakeImage(3)));
  std::vector<std::uint8_t> file(8192);
  std::uint8_t money = 0;
  for (auto _ : state) {
    const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0 || ::pread(fd, file.data(), file.size(), 0) != static_cast<ssize_t>(file.size())) {
      state.SkipWithError("open or read failed");
      break;
    }
    file[kSlotAreaFileOffset + 100] = ++money;
    const bool ok = ::pwrite(fd, file.data() + kSlotAreaFileOffset, kSlotSize, kSlotAreaFileOffset) ==
                        static_cast<ssize_t>(kSlotSize) &&
                    ::fdatasync(fd) == 0;
    ::close(fd);
    if (!ok) {
      state.SkipWithError("write or sync failed");
      break;
    }
  }
}
BENCHMARK(BM_BareSaveCalls)->Unit(benchmark::kMicrosecond);

#ifdef KESTROW_HAVE_CLI_LIB
// `kestrow-save set FILE money=N` as the tool runs it, without the process
// start: lock, open, save through the guard. The argument says whether a
// version is kept (the tool's default) or not (--no-history); the store lies
// in the temporary folder, never in the user's home.
void BM_CliSetOnFile(benchmark::State& state) {
  test::TempDir dir;
  const auto path = (dir / "bench.dsv").string();
  test::WriteFile(path, test::MakeFileBytes(test::MakeImage(3)));
  const char* oldState = std::getenv("XDG_STATE_HOME");
  const std::string saved = oldState ? oldState : "";
  ::setenv("XDG_STATE_HOME", (dir / "state").c_str(), 1);
  std::uint32_t money = 0;
  for (auto _ : state) {
    std::ostringstream out, err;
    std::vector<std::string> args = {"set", path, "money=" + std::to_string(++money), "char.3.lv=99"};
    if (!state.range(0)) args.push_back("--no-history");
    const int rc = cli::Run(args, out, err);
    if (rc != 0) state.SkipWithError(err.str().c_str());
  }
  if (oldState) ::setenv("XDG_STATE_HOME", saved.c_str(), 1);
  else ::unsetenv("XDG_STATE_HOME");
}
BENCHMARK(BM_CliSetOnFile)->ArgName("keepVersion")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
#endif

}  // namespace

BENCHMARK_MAIN();
