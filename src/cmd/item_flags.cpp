/*
 * Registers the flags that add and update share and builds an item record from their values.
 * AddItemFlags stores each flag's value in an ItemFlags and keeps the Option pointers of the
 * fields whose presence matters. ItemRecordFromFlags later reads both: it parses durations in the
 * configured work week and validates priority and difficulty. It also marks in the record which
 * statistics were actually given, so an explicit 0 can be told from an unset field.
 */
#include "cmd/item_flags.h"

#include <charconv>

#include <fmt/format.h>

#include "cmd/command_set.h"
#include "config/config.h"
#include "fileio/fileio.h"
#include "libs/validators/flags.h"
#include "logger/logger.h"
#include "parsers/duration_parser.h"

namespace vintu::cmd {
namespace {

// Wraps ParseDuration so a failure carries the caller's message along with the parser's error; the
// week's days per week and hours per day are passed on to it.
std::expected<Duration, FlagFailure> parsedDuration(const std::string& text, const WorkWeek& week,
                                                    const char* failure_message) {
  auto parsed = parsers::ParseDuration(text, week.DaysPerWeek, week.HoursPerDay);
  if (!parsed) return std::unexpected(FlagFailure{failure_message, parsed.error()});
  return parsed->GetDuration();
}

// The validated decimal text as a number (0 when empty).
int64_t Number(const std::string& text) {
  int64_t value = 0;
  // Skips one leading '+', which from_chars does not accept for integers, so "+3" gives 3.
  const char* begin = text.data() + (!text.empty() && text.front() == '+' ? 1 : 0);
  // On a parse failure from_chars leaves value untouched, so unreadable text gives 0; trailing
  // characters after the digits are ignored, e.g. "12x" gives 12.
  std::from_chars(begin, text.data() + text.size(), value);
  return value;
}

}  // namespace

std::expected<TreeRecord, FlagFailure> ItemRecordFromFlags(const ItemFlags& flags,
                                                           const WorkWeek& week) {
  auto estimate = parsedDuration(flags.estimate, week, "Malformed estimate duration.");
  if (!estimate) return std::unexpected(estimate.error());
  auto logged = parsedDuration(flags.log, week, "Malformed log duration.");
  if (!logged) return std::unexpected(logged.error());
  // Only the validators' verdicts are used; the record below reads the text again with Number,
  // which relies on these checks.
  if (auto ok = libs::validators::ValidatePrio(Given(flags.priority_opt), flags.priority); !ok) {
    return std::unexpected(FlagFailure{"Invalid priority.", ok.error()});
  }
  if (auto ok = libs::validators::ValidateDifficulty(Given(flags.difficulty_opt), flags.difficulty);
      !ok) {
    return std::unexpected(FlagFailure{"Invalid difficulty.", ok.error()});
  }

  // Fields are filled even for flags not given, e.g. Prio 0 from empty text. BatchSetFlags then
  // marks which of Logged, Status, Prio, Difficulty, Estimate and Category were given. Title,
  // alias and tag get no such bit.
  TreeRecord record;
  record.Title = flags.title;
  record.Status = ParseStatus(flags.status);
  record.Prio = Number(flags.priority);
  record.Difficulty = Number(flags.difficulty);
  record.Estimate = *estimate;
  record.Logged = *logged;
  record.Alias = flags.alias;
  record.Tag = flags.tag;
  record.Category = ParseCategory(flags.category);
  record.BatchSetFlags({.Logged = Given(flags.log_opt),
                        .Status = Given(flags.status_opt),
                        .Prio = Given(flags.priority_opt),
                        .Difficulty = Given(flags.difficulty_opt),
                        .Estimate = Given(flags.estimate_opt),
                        .Category = Given(flags.category_opt)});
  return record;
}

Result<std::string> ReadDescFile(const std::string& path) { return fileio::ReadWholeFile(path); }

// Title, alias, tag and open-interval keep no Option pointer. The desc and log help texts come
// whole from help, while the others are built from its verb, e.g. "Sets the item's title.".
void AddItemFlags(CLI::App* app, ItemFlags* flags, const ItemFlagHelp& help) {
  ItemFlags& f = *flags;
  const char* verb = help.verb;
  AddStringFlag(app, "-t,--title", &f.title, fmt::format("{} the item's title.", verb));
  f.status_opt = AddStringFlag(
      app, "-s,--status", &f.status,
      fmt::format("{} the item's Status. Valid Statuses are Todo, Doing, and Done.", verb));
  f.priority_opt = AddStringFlag(app, "-p,--priority", &f.priority,
                                 fmt::format("{} the item's Priority. Valid Priority is >= 0.", verb));
  f.difficulty_opt = AddStringFlag(
      app, "-d,--difficulty", &f.difficulty,
      fmt::format("{} the item's Difficulty. Valid Difficulty is >= 0.", verb));
  f.estimate_opt = AddStringFlag(
      app, "-e,--estimate", &f.estimate,
      fmt::format("{} the item's Estimate. Valid Estimate takes the format of a duration string.\n"
                  "A duration string is a squence of positive numbers with a unit suffix. E.g. "
                  "\"300s\", \"1.5w3d\", \"4h30m\".\n"
                  "Valid time units are \"s\" (seconds), \"m\" (minutes), \"h\" (hours), \"d\" "
                  "(days), \"w\" (weeks).",
                  verb));
  AddStringFlag(app, "-a,--alias", &f.alias,
                fmt::format("{} the item's alias. This name can be used to address the item "
                            "instead of using \nthe default numbered address.",
                            verb));
  AddStringFlag(app, "--tag", &f.tag,
                fmt::format("{} the item's tag. This is an arbitrary string for aesthetic purposes "
                            "only.",
                            verb));
  f.category_opt = AddStringFlag(app, "-c,--category", &f.category,
                                 fmt::format("{} the item's Category. Valid Categories are "
                                             "Research, Planning, Execution, and Communication.",
                                             verb));
  // --desc may be given without a value, which stores kDescEditor in desc; the man page shows such
  // a flag as --desc[=FILE].
  f.desc_opt = AddOptionalValueFlag(app, "--desc", &f.desc, kDescEditor, help.desc);
  f.log_opt = AddStringFlag(app, "-l,--log", &f.log, help.log);
  AddBoolFlag(app, "-[,--open-interval", &f.open_interval,
              "Opens a timer on this item. When the timer is closed the duration will be "
              "automatically added to the logged time.");
}

}  // namespace vintu::cmd
