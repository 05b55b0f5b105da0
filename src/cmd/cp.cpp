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

int RunCopy(const CopyFlags& flags) {
  auto cursor = CursorOrReport("Cannot load cursor: {}\n");
  if (!cursor) return 0;
  if (flags.args.size() != 2) {
    std::cout << "Missing args.\n";
    return 0;
  }
  auto source = ResolveOrReport(*cursor, flags.args[0], "Failed to parse address given: {}\n");
  if (!source) return 0;
  auto destination = ResolveOrReport(*cursor, flags.args[1], "Failed to parse address given: {}\n");
  if (!destination) return 0;
  auto copied = interactions::node::CopyTree(*source, *destination, flags.recursive);
  if (!copied) std::cout << fmt::format("Cannot copy subtree: {}\n", copied.error().text);
  return 0;
}

}  // namespace

void RegisterCopy(CommandSet& set) {
  auto flags = std::make_shared<CopyFlags>();
  CLI::App* app = set.Add(nullptr, "cp <src_address> <dest_address>",
                          "Copy item or subtree from <src_addr> to <dest_addr>.",
                          [flags] { return RunCopy(*flags); });
  AddBoolFlag(app, "-R,--recursive", &flags->recursive, "Copy recursively.");
  AnyArgs(app, &flags->args);
}

}  // namespace vintu::cmd
