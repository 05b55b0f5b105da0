#include "cmd/item_flags.h"

#include <charconv>

#include "cmd/command_set.h"
#include "config/config.h"
#include "config/file_io.h"
#include "libs/validators/flags.h"
#include "logger/logger.h"
#include "parsers/duration_parser.h"

namespace vintu::cmd {
namespace {

Duration ParsedDuration(const std::string& text, const char* fatal_message) {
  const config::Config& c = config::GetConfig();
  auto parsed = parsers::ParseDuration(text, c.DaysPerWeek, c.HoursPerDay);
  if (!parsed) LogFatal(fatal_message, parsed.error());
  return parsed->GetDuration();
}

// The validated decimal text as a number (0 when empty).
int64_t Number(const std::string& text) {
  int64_t value = 0;
  const char* begin = text.data() + (!text.empty() && text.front() == '+' ? 1 : 0);
  std::from_chars(begin, text.data() + text.size(), value);
  return value;
}

}  // namespace

TreeRecord ItemRecordFromFlags(const ItemFlags& flags) {
  Duration estimate = ParsedDuration(flags.estimate, "Malformed estimate duration.");
  Duration logged = ParsedDuration(flags.log, "Malformed log duration.");
  if (auto ok = libs::validators::ValidatePrio(Given(flags.priority_opt), flags.priority); !ok) {
    LogFatal("Invalid priority.", ok.error());
  }
  if (auto ok = libs::validators::ValidateDifficulty(Given(flags.difficulty_opt), flags.difficulty);
      !ok) {
    LogFatal("Invalid difficulty.", ok.error());
  }

  TreeRecord record;
  record.Title = flags.title;
  record.Status = ParseStatus(flags.status);
  record.Prio = Number(flags.priority);
  record.Difficulty = Number(flags.difficulty);
  record.Estimate = estimate;
  record.Logged = logged;
  record.Alias = flags.alias;
  record.Tag = flags.tag;
  record.Category = ParseCategory(flags.category);
  record.BatchSetFlags(Given(flags.log_opt), Given(flags.status_opt), Given(flags.priority_opt),
                       Given(flags.difficulty_opt), Given(flags.estimate_opt),
                       Given(flags.category_opt));
  return record;
}

Result<std::string> ReadDescFile(const std::string& path) { return config::ReadWholeFile(path); }

}  // namespace vintu::cmd
