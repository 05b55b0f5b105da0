// vintu: loads the configuration, sets up logging, initialises the database
// and hands the command line to the command set. A command line naming a
// companion command goes, unchanged, to the companion program first.
#include <malloc.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <iostream>

#include <fmt/format.h>

#include "cmd/commands.h"
#include "cmd/companion.h"
#include "cmd/entry_points.h"
#include "colormgmt/colormgmt.h"
#include "colormgmt/terminal_width.h"
#include "config/config.h"
#include "fileio/fileio.h"
#include "interactions/init/init.h"
#include "interactions/journal/recording.h"
#include "localdb/localdb.h"
#include "logger/logger.h"

namespace {

// The block that grew the heap, held to the exit (a leak checker sees it
// reachable); volatile, or the compiler drops the allocation nothing reads.
void* volatile heapProbe = nullptr;

// The heap grows by one large step at once, into memory the kernel backs
// with 2 MiB pages where it gives them on request: a command that builds
// large structures then takes one page fault per 2 MiB it touches instead of
// one per 4 KiB (several microseconds each on a virtual machine). Memory
// never touched costs nothing, and none is given back before the exit (the
// trim threshold is above the step). Later growth, if any, takes glibc's
// usual steps, so a process under a tight address-space limit fails no
// allocation it would have made otherwise.
void growHeapInHugePages() {
  constexpr size_t kStep = size_t{256} << 20;
  constexpr int kUsualTopPad = 128 << 10;  // glibc's default
  constexpr uintptr_t kHugePage = uintptr_t{2} << 20;
  // Larger than the heap's free top this early, so taking it grows the heap;
  // its chunk headers and the new top's all lie below the 2 MiB boundary. It
  // is kept, never touched: freed, it would be the first memory handed out,
  // 48 pages of 4 KiB faulted in one by one (most of a small command's heap)
  // where the first 2 MiB page above the boundary takes one fault.
  constexpr size_t kProbe = size_t{192} << 10;
  constexpr uintptr_t kBelowBoundary = kProbe + 4096;
  const auto now = reinterpret_cast<uintptr_t>(sbrk(0));
  if (now == static_cast<uintptr_t>(-1)) return;
  // The program break moves to just below a 2 MiB boundary; the skipped
  // part is never touched. glibc takes the moved break as another caller's
  // and starts its next piece of heap there, so nothing at or above the
  // boundary is touched before the kernel is asked for 2 MiB pages there: a
  // 2 MiB range with one 4 KiB page faulted in stays in 4 KiB pages.
  const uintptr_t boundary = (now + kBelowBoundary + kHugePage - 1) & ~(kHugePage - 1);
  if (sbrk(static_cast<intptr_t>(boundary - kBelowBoundary - now)) == reinterpret_cast<void*>(-1)) {
    return;
  }
  mallopt(M_TRIM_THRESHOLD, static_cast<int>(2 * kStep));
  mallopt(M_TOP_PAD, static_cast<int>(kStep));
  heapProbe = malloc(kProbe);
  mallopt(M_TOP_PAD, kUsualTopPad);
  const auto after = reinterpret_cast<uintptr_t>(sbrk(0));
  if (after > boundary) {
    vintu::fileio::PreferHugePages(reinterpret_cast<void*>(boundary), after - boundary);
  }
}

}  // namespace

int main(int argc, char** argv) {
  using namespace vintu;
  // A command lives for milliseconds: what it frees is kept for its own
  // later allocations instead of being handed back to the kernel and faulted
  // in again (large vectors grow by reallocation, each a fresh mapping
  // otherwise).
  mallopt(M_MMAP_THRESHOLD, 64 << 20);
  growHeapInHugePages();
  localdb::UseFromOneThreadOnly();
  if (cmd::IsCompanionCommand(cmd::FirstCommandWord(argc, argv))) {
    return logger::ExitStatus(cmd::ExecCompanion(argv));
  }
  if (argc >= 2 && argv[1] == cmd::kCompleteEntry) {
    return cmd::RunCompleteEntry(std::vector<std::string>(argv, argv + argc));
  }
  if (argc >= 2 && argv[1] == cmd::kManEntry) return cmd::RunManEntry();
  if (argc >= 2 && argv[1] == cmd::kCompletionEntry) {
    return cmd::RunCompletionEntry(std::vector<std::string>(argv, argv + argc));
  }
  config::Config settings = config::DefaultConfig();
  if (auto loaded = config::LoadConfig(); loaded) {
    std::cout << loaded->Notice;
    settings = std::move(loaded->Settings);
  } else {
    std::cout << "Cannot read config file, using default configs." << std::flush;
  }
  logger::Setup(settings.LogLevel);
  // "vintu check" reports and mends damaged rows that every other command refuses.
  namespace init = interactions::init;
  const init::Purpose purpose = cmd::FirstCommandWord(argc, argv) == "check"
                                    ? init::Purpose::kCheck
                                    : init::Purpose::kCommand;
  auto db = init::InitDatabase(settings, purpose);
  if (!db) {
    if (db.error().PlainLine) return logger::PlainFatalLine(db.error().Cause);
    return logger::ExitStatus(
        logger::Fatal(fmt::format("Could not init local DB: {}", db.error().Cause.text)));
  }
  // "vintu check" runs SQLite's full integrity check itself, also on a file
  // the periodic quick check would refuse.
  if (purpose == init::Purpose::kCheck) db->SetIntegrityCheckEvery(0);
  // Every change the command commits is recorded in the change journal, and
  // its first write reads every b-tree's root: a damaged one that the command
  // might never read is found before anything is written. ("vintu check"
  // reads every page itself, and its repairs must not be stopped by the
  // damage they mend.)
  db->SetWriteHook(
      interactions::journal::Hook(interactions::journal::CommandLineText({argv + 1, argv + argc}),
                                  settings.JournalEntries.value_or(0),
                                  purpose == init::Purpose::kCommand));
  int status = cmd::Execute(argc, argv, settings,
                            colormgmt::Palette(colormgmt::DecideForThisProcess()),
                            colormgmt::DecideColumnsForThisProcess(), *db);
  // A damaged file ends every command as a failure, whatever it printed.
  const Error* damage = db->Damage();
  const bool damaged = damage != nullptr && status != logger::kFatalStatus;
  if (damaged) logger::Errorf("The database is damaged: {}", damage->text);
  localdb::Db::LeaveOpenForExit(std::move(*db));
  return damaged ? 1 : logger::ExitStatus(status);
}
