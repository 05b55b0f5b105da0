/*
 * Registers the cp command, which copies the item at one address (or, with -R, its whole subtree)
 * to another. The registered lambda passes the CopyFlags that the parser filled to RunCopy.
 * RunCopy resolves the two addresses, prints the copy's trace and reports any failure with status
 * 1.
 */
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "cmd/commands.h"
#include "cmd/structural_args.h"
#include "interactions/node/node.h"

namespace vintu::cmd {
namespace {

struct CopyFlags {
  std::vector<std::string> args;
  bool recursive = false;
};

int RunCopy(localdb::Db& db, const CopyFlags& flags) {
  auto addresses = SourceAndDestinationOrReport(db, flags.args);
  if (!addresses) return 1;
  const auto& [source, destination] = *addresses;
  std::string trace;
  auto copied = interactions::node::CopyTree(db, source, destination, flags.recursive, trace);
  // The trace is printed before the result is checked, so a failed copy still shows the steps it
  // recorded.
  std::cout << trace;
  if (!copied) {
    std::cout << fmt::format("Cannot copy subtree: {}\n", copied.error().text);
    return 1;
  }
  return 0;
}

}  // namespace

void RegisterCopy(CommandSet& set) {
  auto flags = std::make_shared<CopyFlags>();
  CLI::App* app = set.Add(nullptr, "cp <src_address> <dest_address>",
                          "Copy item or subtree from <src_addr> to <dest_addr>.",
                          [flags, &set] { return RunCopy(set.Database(), *flags); });
  AddBoolFlag(app, "-R,--recursive", &flags->recursive, "Copy recursively.");
  AnyArgs(app, &flags->args);
}

}  // namespace vintu::cmd
