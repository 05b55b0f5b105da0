/*
 * Registers the mv command, which resolves a source and a destination address against the cursor
 * and moves that item or subtree with interactions::node::Move. Each failure prints its own
 * message and gives status 1, and so does a move onto itself.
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

struct MoveFlags {
  std::vector<std::string> args;
  bool recursive = false;  // accepted; a move always carries the whole subtree
};

int RunMove(localdb::Db& db, const MoveFlags& flags) {
  auto addresses = SourceAndDestinationOrReport(db, flags.args);
  if (!addresses) return 1;
  const auto& [source, destination] = *addresses;
  // The resolved ids are compared, not the typed text, so two spellings of the same address also
  // count as a no-op, and that case still exits 1.
  if (source == destination) {
    std::cout << "Source address is equal to destination address, no-op.\n";
    return 1;
  }
  auto moved = interactions::node::Move(db, source, destination);
  if (!moved) {
    std::cout << fmt::format("Cannot move subtree: {}\n", moved.error().text);
    return 1;
  }
  return 0;
}

}  // namespace

void RegisterMove(CommandSet& set) {
  auto flags = std::make_shared<MoveFlags>();
  CLI::App* app = set.Add(nullptr, "mv <src_address> <dest_address>",
                          "Move item or subtree from <src_address> to <dest_address>.",
                          [flags, &set] { return RunMove(set.Database(), *flags); });
  AddBoolFlag(app, "-R,--recursive", &flags->recursive,
              "Move recursively, i.e. with any children and sub-trees the item may have.");
  AnyArgs(app, &flags->args);
}

}  // namespace vintu::cmd
