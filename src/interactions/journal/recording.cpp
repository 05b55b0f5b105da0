/*
 * Builds the journal's write hook and renders command lines for it. At the start of each outermost
 * write, the hook probes the b-tree roots and starts capturing changes. At commit it turns the
 * captured changes into one numbered entry and trims the entries beyond the keep, or it forgets
 * the whole journal when keep is 0 or less. The command line text stored with each entry is
 * shell-quoted by CommandLineText.
 */
#include "interactions/journal/recording.h"

#include <algorithm>
#include <limits>
#include <string_view>

#include "dbutils/transaction.h"
#include "store/journal/journal.h"
#include "store/schema/schema.h"

namespace vintu::interactions::journal {
namespace {

namespace js = store::journal;

bool plainWord(std::string_view word) {
  // An empty word is not plain, so it is written as ''.
  if (word.empty()) return false;
  for (unsigned char c : word) {
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                       std::string_view("_-./:=,+@%^").find(c) != std::string_view::npos;
    if (!plain) return false;
  }
  return true;
}

// Forgets every entry, with its rows and links.
Result<> forgetAll(const dbutils::WriteTx& tx) {
  // With the largest number as the bound, every entry, row and link numbered below it is removed,
  // in that order.
  constexpr int64_t kAll = std::numeric_limits<int64_t>::max();
  for (auto step : {js::DeleteEntriesBefore, js::DeleteRowsBefore, js::DeleteUndidBefore}) {
    auto done = step(tx, kAll);
    if (!done) return done;
  }
  return {};
}

Result<> openEntry(const dbutils::WriteTx& tx, const localdb::WriteHook& hook) {
  // A damaged b-tree fails the write before it changes anything, whether it
  // would touch that b-tree or not.
  auto sound = hook.ProbeEveryRoot ? store::schema::ProbeRoots(tx)
                                   : store::schema::ProbeJournalRoots(tx);
  if (!sound) return sound;
  // With no keep nothing is captured; closeEntry then takes the forgetting branch and never reads
  // changes.
  if (hook.Keep > 0) js::StartRecording(tx);
  return {};
}

Result<> closeEntry(const dbutils::WriteTx& tx, const localdb::WriteHook& hook) {
  auto bounds = js::Bounds(tx);
  if (!bounds) return std::unexpected(bounds.error());
  // An Oldest of 0 is read as an empty journal, which needs no delete.
  if (hook.Keep <= 0) return bounds->Oldest == 0 ? Result<>() : forgetAll(tx);
  auto changes = js::TakeChanges(tx);
  if (!changes) return std::unexpected(changes.error());
  // A transaction whose changes are none of them data changes, such as a cursor move alone, makes
  // no entry.
  if (std::none_of(changes->begin(), changes->end(), js::IsDataChange)) return {};
  const int64_t number = bounds->Newest + 1;
  auto recorded = js::RecordRows(tx, number, *changes);
  if (!recorded) return recorded;
  auto added =
      js::AddEntry(tx, {number, Now(), hook.CommandLine, static_cast<int64_t>(changes->size())});
  if (!added) return added;
  // Example: keep 2 and new entry 3 give first_kept 2, so entry 1 is deleted; keep 1000 gives a
  // negative bound, and nothing is deleted.
  const int64_t first_kept = number - hook.Keep + 1;
  if (bounds->Oldest == 0 || bounds->Oldest >= first_kept) return {};
  for (auto step : {js::DeleteEntriesBefore, js::DeleteRowsBefore, js::DeleteUndidBefore}) {
    auto done = step(tx, first_kept);
    if (!done) return done;
  }
  return {};
}

}  // namespace

std::string CommandLineText(const std::vector<std::string>& args) {
  std::string out;
  for (const std::string& word : args) {
    if (!out.empty()) out += ' ';
    if (plainWord(word)) {
      out += word;
      continue;
    }
    out += '\'';
    // Each quote closes the quoted run, adds an escaped quote and opens a new run.
    for (char c : word) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    out += '\'';
  }
  return out;
}

localdb::WriteHook Hook(std::string command_line, int64_t keep, bool probe_every_root) {
  return localdb::WriteHook{.CommandLine = std::move(command_line),
                            .Keep = keep,
                            .ProbeEveryRoot = probe_every_root,
                            .Open = &openEntry,
                            .Close = &closeEntry};
}

}  // namespace vintu::interactions::journal
