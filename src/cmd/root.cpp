#include <memory>
#include <string>
#include <vector>

#include "cmd/commands.h"

namespace vintu::cmd {
namespace {

constexpr char kRootUse[] = "vintu [[<child_depth>, [<parent_height>]], *<reference_number>]";
constexpr char kRootShort[] = "vintu is a project manager for devs";

struct RootFlags {
  std::vector<std::string> args;
  bool desc = false;
};

// The root view; draws nothing until the tree view exists.
int RunRoot(const RootFlags&) { return 0; }

}  // namespace

void RegisterRoot(CommandSet& set) {
  auto flags = std::make_shared<RootFlags>();
  CLI::App* root = set.Root();
  AnyArgs(root, &flags->args);
  AddBoolFlag(root, "-d,--desc", &flags->desc,
              "Order project in descending created order rather than ascending created order.");
  set.SetHandler(root, [flags] { return RunRoot(*flags); });
}

int Execute(int argc, char** argv) {
  CommandSet set(kRootUse, kRootShort);
  RegisterRoot(set);
  RegisterClean(set);
  RegisterCompletion(set);
  RegisterDev(set);
  RegisterHelp(set);
  RegisterSet(set);
  return set.Run(std::vector<std::string>(argv, argv + argc));
}

}  // namespace vintu::cmd
