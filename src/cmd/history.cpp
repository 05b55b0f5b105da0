/*
 * Registers history, which lists the newest entries of the change journal. RunHistory reads an
 * optional count that defaults to 10. It asks History for that many entries and prints them with
 * RenderHistory. An empty journal prints a note and still returns 0.
 */
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "cmd/commands.h"
#include "display/history_view.h"
#include "interactions/journal/journal.h"
#include "parsers/integer.h"

namespace vintu::cmd {
namespace {

constexpr int64_t kDefaultCount = 10;

int RunHistory(localdb::Db& db, const std::vector<std::string>& args) {
  int64_t count = kDefaultCount;
  if (!args.empty()) {
    auto given = parsers::ParseInteger(args.front());
    // One check refuses all bad input together: a second argument, a non-number, or a count below
    // 1 such as "0" or "-3".
    if (args.size() > 1 || !given || *given < 1) {
      std::cout << "Give the number of changes to list: a whole number, 1 or more.\n";
      return 1;
    }
    count = *given;
  }
  auto entries = interactions::journal::History(db, count);
  if (!entries) {
    std::cout << fmt::format("Could not read the journal: {}\n", entries.error().text);
    return 1;
  }
  // An empty journal is not an error here, unlike find with no matches.
  if (entries->empty()) {
    std::cout << "No changes recorded.\n";
    return 0;
  }
  std::cout << display::RenderHistory(*entries);
  return 0;
}

}  // namespace

void RegisterHistory(CommandSet& set) {
  auto args = std::make_shared<std::vector<std::string>>();
  CLI::App* app = set.Add(nullptr, "history [<count>]",
                          "Lists the last changes (10, or N) that undo can take back.",
                          [args, &set] { return RunHistory(set.Database(), *args); });
  set.SetLongHelp(app,
                  "Lists the newest N entries of the change journal (default 10), newest first: "
                  "number, time, command line, then how many rows it touched, which entries an "
                  "undo took back (\"undid 12\") and \"undone\" for a change that is taken back "
                  "now. See \"vintu help undo\".");
  AnyArgs(app, args.get());
}

}  // namespace vintu::cmd
