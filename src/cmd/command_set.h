// The command tree: each command's usage line, short help, flags and
// handler, and the parse-then-run-one-handler cycle behind Execute. CLI11
// stays behind this header; command files use the helpers below.
#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "colormgmt/colormgmt.h"
#include "config/config.h"
#include "localdb/db_handle.h"

namespace CLI {
class App;
class Option;
class Formatter;
}  // namespace CLI

namespace vintu::cmd {

// Runs after the whole command line parsed; returns the exit status.
using Handler = std::function<int()>;

class CommandSet {
 public:
  // A root command named by the first word of `use`, for a run whose
  // command line is `args` (program name first).
  // `settings` is the configuration the handlers work with, `colors` the
  // run's colour decision, `db` the open database the handlers pass to the
  // interactions (null where no handler runs: help texts, the manual page),
  // `columns` the terminal's width the views fit (0: no limit).
  CommandSet(const std::string& use, const std::string& short_help,
             const std::vector<std::string>& args, config::Config settings,
             colormgmt::Palette colors, localdb::Db* db = nullptr, int columns = 0);
  ~CommandSet();
  CommandSet(const CommandSet&) = delete;
  CommandSet& operator=(const CommandSet&) = delete;

  // The root of the command tree. Until something lists the commands (Help,
  // UsageLine, CommandNames, or Run printing a help text), the tree holds
  // only the commands this run parses; "help" and "completion" runs hold
  // them all.
  CLI::App* Root() { return root_.get(); }
  const config::Config& Settings() const { return settings_; }
  const colormgmt::Palette& Colors() const { return colors_; }
  // The terminal's columns that views fit; 0: no limit (not a terminal).
  int Columns() const { return columns_; }
  // The open database. REQUIRES: the set was given one; only handlers call
  // it, and they run only in a set that was.
  localdb::Db& Database() const { return *db_; }
  // The open database, or null where the set was given none.
  localdb::Db* DatabaseOrNull() const { return db_; }
  const CLI::App* Root() const { return root_.get(); }

  // Adds the command whose usage line is `use` (first word: its name) under
  // `parent` (the root when null) and returns it, ready for its flags and
  // arguments. Building commands is start-up work every run pays, so only
  // the command named on the command line is built (every command is for
  // "help" and "completion"): any other top-level command is only recorded,
  // and entered into the tree, flagless and in the order added, when
  // something lists the commands; a command under one that is not built is
  // dropped. For those Add returns null, and the helpers below do nothing
  // with a null command.
  CLI::App* Add(CLI::App* parent, const std::string& use, const std::string& short_help,
                Handler handler = nullptr);
  // Sets the handler of an existing command (the root's, for instance).
  void SetHandler(CLI::App* app, Handler handler);
  // A long help text, shown by --help in place of the short one (command
  // lists keep the short one).
  void SetLongHelp(CLI::App* app, const std::string& text);
  const std::string* LongHelp(const CLI::App* app) const;  // null when none

  // The usage line of `app` as shown under "Usage:", e.g. "vintu add [<address>] [flags]".
  std::string UsageLine(const CLI::App* app) const;

  // The help text of `app` (the root's lists every command and the global flags).
  std::string Help(const CLI::App* app) const;

  // The names of the root's visible commands, in the order they were added.
  std::vector<std::string> CommandNames() const;

  // Parses the command line and runs the handler of the command it names.
  // A flag the command does not know writes the one line "Error: unknown
  // flag --x; did you mean --y? See "vintu help CMD"." (without the question
  // when no long flag of the command is close) to standard error and returns
  // 1. Any other rejected command line writes "Error: <text>" and the
  // command's help to standard error, the text again to standard output, and
  // returns 1. -h/--help prints the command's help and returns 0.
  int Run();

 private:
  // True when `app` (or its top-level ancestor) is the command this run names.
  // Whether the command `name` under `parent` is parsed in this run: the
  // command named first on the command line and everything under it (all
  // of them for "help" and "completion").
  bool Wanted(const CLI::App* parent, const std::string& name) const;

  // Enters the recorded top-level commands into the tree, in the order they
  // were added; once.
  void ListAll() const;

  // A top-level command in the order of Add: built (`app`), or only recorded.
  struct TopCommand {
    CLI::App* app = nullptr;
    std::string name;
    std::string short_help;
    std::string use;
  };

  std::shared_ptr<CLI::Formatter> formatter_;
  std::unique_ptr<CLI::App> root_;
  mutable std::map<const CLI::App*, std::string> uses_;  // ListAll adds to it
  std::map<const CLI::App*, Handler> handlers_;
  std::map<const CLI::App*, std::string> long_help_;
  std::vector<std::string> args_;
  config::Config settings_;
  colormgmt::Palette colors_;
  localdb::Db* db_;
  int columns_;
  std::string first_word_;  // the first argument that is not a flag
  bool want_all_ = false;
  mutable std::vector<TopCommand> top_;  // emptied by ListAll
  mutable bool any_recorded_ = false;    // a command of top_ is not in the tree yet
};

// `app` accepts any number of positional arguments, collected into `args`.
void AnyArgs(CLI::App* app, std::vector<std::string>* args);
// `app` requires exactly `n` positional arguments; any other count rejects
// the command line with "accepts N arg(s), received M".
void ExactArgs(CLI::App* app, std::vector<std::string>* args, std::size_t n);

// Flags. `names` is "-t,--title" or "--tag". Each returns its option, which
// Given() asks whether the flag appeared on the command line. A text flag
// given with an empty value ("--estimate=") or without one counts as given
// with the value "".
CLI::Option* AddStringFlag(CLI::App* app, const std::string& names, std::string* value,
                           const std::string& help);
// A boolean flag: given alone it is true; "--name=false" sets it false.
CLI::Option* AddBoolFlag(CLI::App* app, const std::string& names, bool* value,
                         const std::string& help);
// A text flag whose value is optional: alone it takes `value_when_alone`;
// a value must be attached with "=" ("--desc=notes.md").
CLI::Option* AddOptionalValueFlag(CLI::App* app, const std::string& names, std::string* value,
                                  const std::string& value_when_alone, const std::string& help);
bool Given(const CLI::Option* option);  // false for null

}  // namespace vintu::cmd
