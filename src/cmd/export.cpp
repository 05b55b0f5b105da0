/*
 * Registers export, which writes an item and its subtree as JSON to standard output or to a file.
 * RunExport resolves at most one address, defaulting to //you. ForEachExportItem walks the items
 * and feeds each record to an ExportWriter, which appends its text to an in-memory Spool.
 * RunExport then checks the depth the walk reports against exchange::kMaxDepth and finishes the
 * writer. Only after that does it copy the spool to its destination. A file destination goes
 * through a ReplacingWriter that is committed only after every piece is written.
 */
#include <fmt/format.h>

#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "cmd/commands.h"
#include "cmd/structural_args.h"
#include "exchange/exchange.h"
#include "fileio/fileio.h"
#include "fileio/spool.h"
#include "interactions/exchange/exchange.h"

namespace vintu::cmd {
namespace {

struct ExportFlags {
  std::vector<std::string> args;
  std::string output;
  // Filled at registration; Given on it tells an explicit -o apart from the empty default.
  CLI::Option* output_given = nullptr;
};

// Only the owner may read an exported file: it holds every description.
constexpr int kExportFileMode = 0600;

int RunExport(localdb::Db& db, const ExportFlags& flags, const config::Config& settings) {
  if (flags.args.size() > 1) {
    std::cout << "Export takes at most one address.\n";
    return 1;
  }
  // Without an address: everything under "you", wherever the cursor is.
  std::vector<std::string> address = flags.args;
  if (address.empty()) address.push_back("//you");
  auto target = TargetOrReport(db, address, "Cannot load cursor: {}\n",
                               "Failed to parse address given: {}\n");
  if (!target) return 1;
  // The document is held in memory while the items are read, and written
  // out after the read transaction ends: a reader of standard output that
  // takes its time keeps no writer of the database waiting.
  fileio::Spool document;
  exchange::ExportWriter writer(settings.Week(), [&document](std::string_view piece) -> Result<> {
    document.Append(piece);
    return {};
  });
  auto deepest = interactions::exchange::ForEachExportItem(
      db, *target, exchange::kMaxDepth,
      [&writer](const TreeRecord& record, const exchange::ItemExtras& extras) {
        return writer.Add(record, extras);
      });
  if (!deepest) {
    std::cout << fmt::format("Could not read the items: {}\n", deepest.error().text);
    return 1;
  }
  // The walk returns the deepest level it reached; anything above kMaxDepth is refused here so no
  // file is written that import would reject.
  if (*deepest > exchange::kMaxDepth) {
    std::cout << fmt::format(
        "Could not export: the items nest deeper than {} "
        "levels, which import refuses; export "
        "a deeper address on its own.\n",
        exchange::kMaxDepth);
    return 1;
  }
  auto finished = writer.Finish();
  if (!finished) {
    std::cout << fmt::format("Could not write the export: {}\n", finished.error().text);
    return 1;
  }
  // No -o, or -o -, writes to standard output; errors on this path go to standard error, since
  // standard output is the stream that failed.
  if (!Given(flags.output_given) || flags.output == "-") {
    auto written = document.WriteTo([](std::string_view piece) -> Result<> {
      if (!std::cout.write(piece.data(), static_cast<std::streamsize>(piece.size()))) {
        return Fail("write standard output: failed");
      }
      return {};
    });
    // Flushed explicitly so a write error still held in the stream's buffer is caught before
    // status 0 is returned.
    if (written && !std::cout.flush()) written = Fail("write standard output: failed");
    if (written) return 0;
    std::cerr << fmt::format("Could not write the export: {}\n", written.error().text);
    return 1;
  }
  auto file = fileio::ReplacingWriter::Open(flags.output, kExportFileMode);
  // A failed open becomes the result itself, so one check below covers open, write and commit.
  Result<> written =
      file ? document.WriteTo([&file](std::string_view piece) { return file->Write(piece); })
           : std::unexpected(file.error());
  // Commit runs only when every piece was written; after any earlier failure it is skipped.
  if (written) written = file->Commit();
  if (!written) {
    std::cout << fmt::format("Could not write the export: {}\n", written.error().text);
    return 1;
  }
  return 0;
}

}  // namespace

void RegisterExport(CommandSet& set) {
  auto flags = std::make_shared<ExportFlags>();
  CLI::App* app =
      set.Add(nullptr, "export [<address>]",
              "Writes an item and its subtree (default: everything under you) "
              "as JSON, every stored field included.",
              [flags, &set] { return RunExport(set.Database(), *flags, set.Settings()); });
  flags->output_given = AddStringFlag(app, "-o,--output", &flags->output,
                                      "Writes to this file (replaced whole, "
                                      "mode 0600) instead of standard output.");
  AnyArgs(app, &flags->args);
}

}  // namespace vintu::cmd
