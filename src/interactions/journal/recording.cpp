#include "interactions/journal/recording.h"

#include <limits>
#include <string_view>

#include "dbutils/transaction.h"
#include "store/journal/journal.h"

namespace vintu::interactions::journal {
namespace {

namespace js = store::journal;

bool plainWord(std::string_view word) {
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
  constexpr int64_t kAll = std::numeric_limits<int64_t>::max();
  for (auto step : {js::DeleteEntriesBefore, js::DeleteRowsBefore, js::DeleteUndidBefore}) {
    auto done = step(tx, kAll);
    if (!done) return done;
  }
  return {};
}

Result<> openEntry(const dbutils::WriteTx& tx, const localdb::WriteHook& hook) {
  if (hook.Keep <= 0) return {};
  auto recording = js::Recording(tx);
  if (!recording) return std::unexpected(recording.error());
  if (*recording) return {};
  return js::StartRecording(tx);
}

Result<> closeEntry(const dbutils::WriteTx& tx, const localdb::WriteHook& hook) {
  auto pending = js::Pending(tx);
  if (!pending) return std::unexpected(pending.error());
  if (hook.Keep <= 0) {
    if (pending->Oldest == 0 && pending->Rows == 0 && pending->Undid == 0) return {};
    return forgetAll(tx);
  }
  if (pending->DataRows == 0) {
    if (pending->Rows > 0) {
      auto dropped = js::DeleteRowsOf(tx, pending->Number);
      if (!dropped) return dropped;
    }
    if (pending->Undid > 0) return js::DeleteUndidOf(tx, pending->Number);
    return {};
  }
  auto added = js::AddEntry(tx, {pending->Number, Now(), hook.CommandLine, pending->Rows});
  if (!added) return added;
  const int64_t first_kept = pending->Number - hook.Keep + 1;
  if (pending->Oldest == 0 || pending->Oldest >= first_kept) return {};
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
    for (char c : word) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    out += '\'';
  }
  return out;
}

localdb::WriteHook Hook(std::string command_line, int64_t keep) {
  return localdb::WriteHook{std::move(command_line), keep, &openEntry, &closeEntry};
}

}  // namespace vintu::interactions::journal
