/*
 * Defines the root vintu command and the entry points that build the whole command table. Execute
 * builds a CommandSet from argv, registers every command through RegisterAll and runs it. ManPage
 * and CompletionScript build the same table as for "help", with default settings and plain
 * colours, so their output covers every command's flags. With no subcommand, the root prints a
 * numbered reference ("*N") or renders the tree around the cursor, using depth and height from the
 * arguments or from the config.
 */
#include <unistd.h>

#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "cmd/commands.h"
#include "cmd/completion.h"
#include "cmd/man_page.h"
#include "cmd/suggest.h"
#include "config/config.h"
#include "display/tree_view.h"
#include "interactions/cursor/cursor.h"
#include "interactions/node/node.h"
#include "interactions/refs/refs.h"
#include "logger/logger.h"
#include "parsers/integer.h"

namespace vintu::cmd {
namespace {

// Execute, ManPage and CompletionScript share this usage and short text, so help, the man page and
// completions describe the root the same way.
constexpr char kRootUse[] = "vintu [[<child_depth>, [<parent_height>]], *<reference_number>]";
constexpr char kRootShort[] = "vintu is a project manager for devs";

struct RootFlags {
  std::vector<std::string> args;
  bool desc = false;
};

// Prints the body of reference `*N` exactly as stored.
int PrintRef(localdb::Db& db, const std::string& arg) {
  // Skips the leading '*' and parses the rest, so "*12" looks up reference 12.
  auto num = parsers::ParseInteger(std::string_view(arg).substr(1), 32);
  if (!num) {
    std::cout << fmt::format("Mangled ref: {}\n", num.error().text);
    return 1;
  }
  auto ref = interactions::refs::Lookup(db, *num);
  if (!ref) {
    std::cout << fmt::format("Could not fetch ref: {}\n", ref.error().text);
    return 1;
  }
  std::cout << ref->Body;
  return 0;
}

// The integer `arg`, or none after the fatal line `fatal_message`.
std::optional<int64_t> IntegerArgOrReport(const std::string& arg, const char* fatal_message) {
  auto value = parsers::ParseInteger(arg);
  if (!value) {
    logger::Fatal(fatal_message);
    return std::nullopt;
  }
  return *value;
}

// The tree around the cursor, or the reference behind "*N". A first word
// close to the name of one of `commands` gets a hint before the view's own
// handling.
int RunRoot(localdb::Db& db, const RootFlags& flags, const CommandSet& commands,
            const config::Config& c, colormgmt::Palette colors, int columns) {
  const std::vector<std::string>& args = flags.args;
  // A leading '*' takes precedence over every other form, so "*3 5" prints reference 3 and ignores
  // the rest.
  if (!args.empty() && !args.front().empty() && args.front().front() == '*') {
    return PrintRef(db, args.front());
  }
  // A one- or two-word call whose first word is not an integer may be a mistyped command, such as
  // "pdw". The hint is flushed first. The run then continues into the integer parsing below, which
  // reports the word as a fatal error.
  if ((args.size() == 1 || args.size() == 2) && !parsers::ParseInteger(args.front())) {
    if (auto meant = Suggest(args.front(), commands.CommandNames())) {
      std::cout << fmt::format("unknown command \"{}\"; did you mean \"{}\"?\n", args.front(),
                               *meant)
                << std::flush;
    }
  }

  auto cursor = interactions::cursor::Current(db);
  if (!cursor) {
    std::cout << fmt::format("Could not load cursor: {}\n", cursor.error().text);
    return 1;
  }
  // The config defaults apply when no numbers are given. One number sets only the child depth, and
  // two set parent height and then child depth, so "vintu 2 3" gives height 2 and depth 3. Three
  // or more arguments leave both at the defaults.
  int64_t parent_height = c.ParentHeight;
  int64_t child_depth = c.ChildDepth;
  if (args.size() == 1) {
    auto depth = IntegerArgOrReport(args[0], "Argument must be an integer.");
    if (!depth) return logger::kFatalStatus;
    child_depth = *depth;
  } else if (args.size() == 2) {
    auto height = IntegerArgOrReport(args[0], "First argument must be an integer.");
    if (!height) return logger::kFatalStatus;
    auto depth = IntegerArgOrReport(args[1], "Second argument must be an integer.");
    if (!depth) return logger::kFatalStatus;
    parent_height = *height;
    child_depth = *depth;
  }
  // The flag can only turn descending order on; it cannot turn off a config that already asks for
  // it.
  bool desc = flags.desc || c.DescOrder();

  std::string trace;
  auto tree = interactions::node::LoadTree(db, *cursor, parent_height, child_depth, desc, trace);
  std::cout << trace;
  if (!tree) {
    std::cout << fmt::format("Could not load tree: {}\n", tree.error().text);
    return 1;
  }
  // Running timers are for the person at the terminal; piped output keeps its form.
  const Time now = isatty(STDOUT_FILENO) ? Now() : kUnsetTime;
  display::RenderedView view =
      display::RenderCompactTree(*cursor, {}, **tree, {c.Week(), colors, now, columns});
  int status = 0;
  // References are saved only when the view rendered a description. A failed save sets status 1
  // but the view is still printed.
  if (view.AnyDescRendered) {
    auto saved = interactions::refs::SaveRefs(db, view.Refs);
    if (!saved) {
      std::cout << fmt::format("Could not save refs to reference table while rendering: {}\n",
                               saved.error().text);
      status = 1;
    }
  }
  std::cout << view.Text;
  return status;
}

}  // namespace

void RegisterRoot(CommandSet& set) {
  auto flags = std::make_shared<RootFlags>();
  CLI::App* root = set.Root();
  AnyArgs(root, &flags->args);
  AddBoolFlag(root, "-d,--desc", &flags->desc,
              "Order project in descending created order rather than ascending created order.");
  CommandSet* commands = &set;
  set.SetHandler(root, [flags, commands, &set] {
    return RunRoot(set.Database(), *flags, *commands, commands->Settings(), commands->Colors(),
                   commands->Columns());
  });
}

// Commands are listed in help and the man page in this registration order. The companion commands
// are registered by name with the shared handlers.
void RegisterAll(CommandSet& set, const CompanionHandlers& companion) {
  RegisterRoot(set);
  RegisterAdd(set);
  RegisterAgg(set);
  RegisterCompanion(set, "autoscheduler", companion);
  RegisterCalc(set);
  RegisterCompanion(set, "change", companion);
  RegisterCheck(set);
  RegisterClean(set);
  RegisterClear(set);
  RegisterCompletion(set);
  RegisterCopy(set);
  RegisterDelete(set);
  RegisterDev(set);
  RegisterDq(set);
  RegisterExport(set);
  RegisterFind(set);
  RegisterGo(set);
  RegisterHelp(set);
  RegisterHistory(set);
  RegisterImport(set);
  RegisterMove(set);
  RegisterPwd(set);
  RegisterQ(set);
  RegisterCompanion(set, "register", companion);
  RegisterSet(set);
  RegisterShowAgg(set);
  RegisterStats(set);
  RegisterUndo(set);
  RegisterUpdate(set);
}

int Execute(int argc, char** argv, const config::Config& settings, colormgmt::Palette colors,
            int columns, localdb::Db& db) {
  return Execute(argc, argv, settings, colors, columns, db, CompanionHandlers());
}

int Execute(int argc, char** argv, const config::Config& settings, colormgmt::Palette colors,
            int columns, localdb::Db& db, const CompanionHandlers& companion) {
  // The set receives the whole argv and a pointer to `db`, so the database must stay alive until
  // Run returns.
  CommandSet set(kRootUse, kRootShort, std::vector<std::string>(argv, argv + argc), settings,
                 colors, &db, columns);
  RegisterAll(set, companion);
  return set.Run();
}

std::string ManPage() {
  // Built as for "help": every command gets its flags.
  CommandSet set(kRootUse, kRootShort, {"vintu", "help"}, config::DefaultConfig(),
                 colormgmt::kPlain);
  RegisterAll(set, CompanionHandlers());
  return RenderManPage(set);
}

std::optional<std::string> CompletionScript(std::string_view shell) {
  // Built the same way as ManPage, so completions offer every command's flags.
  CommandSet set(kRootUse, kRootShort, {"vintu", "help"}, config::DefaultConfig(),
                 colormgmt::kPlain);
  RegisterAll(set, CompanionHandlers());
  return RenderCompletionScript(set.Root(), shell);
}

}  // namespace vintu::cmd
