/*
 * Registers find, which lists items matching full-text words under optional filters. RunFind turns
 * the flags into a SearchFilters and joins the positional words with single spaces into one query.
 * It prints the result with RenderSearchList. The exit status is 1 when nothing matched, as well
 * as for a bad flag or a failed search.
 */
#include "interactions/find/find.h"

#include <fmt/format.h>

#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "cmd/commands.h"
#include "cmd/structural_args.h"
#include "display/search_list.h"
#include "parsers/integer.h"

namespace vintu::cmd {
namespace {

// How many items find lists when --limit is not given.
constexpr int64_t kDefaultLimit = 50;

// Each string flag is paired with its Option pointer so Given can tell a flag set to "" from one
// left unset.
struct FindFlags {
  std::vector<std::string> words;
  std::string under;
  std::string tag;
  std::string limit;
  bool done = false;
  bool open = false;
  bool queued = false;
  bool over = false;
  CLI::Option* under_given = nullptr;
  CLI::Option* tag_given = nullptr;
  CLI::Option* limit_given = nullptr;
};

// Joins with one space between words, e.g. {"fix", "bug"} gives "fix bug"; no words give "".
std::string joinWords(const std::vector<std::string>& words) {
  std::string joined;
  for (const std::string& w : words) joined += joined.empty() ? w : " " + w;
  return joined;
}

int RunFind(localdb::Db& db, const FindFlags& flags, const colormgmt::Palette& colors) {
  if (flags.done && flags.open) {
    std::cout << "--done and --open exclude each other.\n";
    return 1;
  }
  SearchFilters filters;
  // Done stays unset unless --done or --open was given; --open makes it false, and with neither
  // flag status is not filtered.
  if (flags.done || flags.open) filters.Done = flags.done;
  if (Given(flags.tag_given)) filters.Tag = flags.tag;
  filters.Queued = flags.queued;
  filters.Over = flags.over;
  filters.Limit = kDefaultLimit;
  if (Given(flags.limit_given)) {
    auto limit = parsers::ParseInteger(flags.limit);
    // A limit of 0 is accepted; a negative or non-numeric value is refused.
    if (!limit || *limit < 0) {
      std::cout << fmt::format("--limit takes a whole number of 0 or more, not \"{}\".\n",
                               flags.limit);
      return 1;
    }
    filters.Limit = *limit;
  }
  if (Given(flags.under_given)) {
    // The cursor is loaded only when --under is given, because a relative --under address is
    // resolved from it.
    auto cursor = CursorOrReport(db, "Cannot load cursor: {}\n");
    if (!cursor) return 1;
    auto under = ResolveOrReport(db, *cursor, flags.under, "Failed to parse address given: {}\n");
    if (!under) return 1;
    filters.UnderId = *under;
  }
  auto found = interactions::find::Find(db, joinWords(flags.words), filters);
  if (!found) {
    if (IsInvalidInput(found.error())) {
      std::cout << "Malformed search: check the quotes, parentheses and operators"
                   " (AND, OR, NOT, NEAR) of the words.\n";
    } else {
      std::cout << fmt::format("Could not search: {}\n", found.error().text);
    }
    return 1;
  }
  std::cout << display::RenderSearchList(*found, colors);
  // An empty result is still printed but gives status 1, so a script can tell no match from a
  // match.
  return found->empty() ? 1 : 0;
}

}  // namespace

void RegisterFind(CommandSet& set) {
  auto flags = std::make_shared<FindFlags>();
  CLI::App* app = set.Add(nullptr, "find [<words>...]",
                          "Lists the items whose title, alias, tag or description matches the "
                          "words, best first.",
                          [flags, &set] { return RunFind(set.Database(), *flags, set.Colors()); });
  flags->under_given =
      AddStringFlag(app, "--under", &flags->under, "Only items below this address.");
  AddBoolFlag(app, "--done", &flags->done, "Only items whose status is done.");
  AddBoolFlag(app, "--open", &flags->open, "Only items whose status is not done.");
  flags->tag_given = AddStringFlag(app, "--tag", &flags->tag, "Only items with this tag.");
  AddBoolFlag(app, "--queued", &flags->queued, "Only items in the work queue.");
  AddBoolFlag(app, "--over", &flags->over, "Only items whose logged time exceeds their estimate.");
  flags->limit_given =
      AddStringFlag(app, "--limit", &flags->limit, "Lists at most this many items (default 50).");
  AnyArgs(app, &flags->words);
}

}  // namespace vintu::cmd
