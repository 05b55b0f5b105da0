/*
 * Registers del, which deletes the item at an address, or with -R its children too. RunDelete
 * takes the cursor as the default target and replaces it with the resolved first argument when one
 * is given and not empty. It then passes both cursor and target to DeleteNode and prints that
 * call's trace before checking its result.
 */
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "cmd/commands.h"
#include "cmd/structural_args.h"
#include "interactions/node/node.h"
#include "logger/logger.h"

namespace vintu::cmd {
namespace {

struct DeleteFlags {
  std::vector<std::string> args;
  bool recursive = false;
};

int RunDelete(localdb::Db& db, const DeleteFlags& flags) {
  auto cursor = CursorOrReport(db, "Cannot load cursor: {}\n");
  if (!cursor) return 1;
  // A copy, so the cursor itself still reaches DeleteNode unchanged after the target is replaced.
  std::string target = *cursor;
  // An empty first argument, as in del "", counts as no address, so the cursor's item is the
  // target.
  if (!flags.args.empty() && !flags.args.front().empty()) {
    auto found = ResolveOrReport(db, *cursor, flags.args.front(), "Failed to parse address given: {}\n");
    if (!found) return 1;
    target = *found;
  }
  logger::Infof("Recursive? {}", flags.recursive);
  // The delete also moves the cursor to where it should stand afterwards.
  std::string trace;
  auto next = interactions::node::DeleteNode(db, *cursor, target, flags.recursive, trace);
  std::cout << trace;
  if (!next) {
    std::cout << fmt::format("Could not delete node, try again: {}\n", next.error().text);
    return 1;
  }
  if (!*next) {
    // The address no longer exists (a cursor left on a deleted item): nothing was deleted.
    std::cout << fmt::format("Could not delete node, try again: {}\n", NoRows().text);
    return 1;
  }
  return 0;
}

}  // namespace

void RegisterDelete(CommandSet& set) {
  auto flags = std::make_shared<DeleteFlags>();
  CLI::App* app = set.Add(nullptr, "del [<address>]", "Delete the item at the current address.",
                          [flags, &set] { return RunDelete(set.Database(), *flags); });
  AddBoolFlag(app, "-R,--recursive", &flags->recursive, "Delete recursively removing all children.");
  AnyArgs(app, &flags->args);
}

}  // namespace vintu::cmd
