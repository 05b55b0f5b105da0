#include "cmd/command_set.h"

#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include <fmt/format.h>

#include "cmd/suggest.h"

namespace vintu::cmd {
namespace {

// CLI11's help with our usage lines in place of its generated ones. The
// usage line names a command's arguments, so positionals get no section of
// their own; a flag with an optional value shows as "--desc[=FILE]".
class UsageFormatter : public CLI::Formatter {
 public:
  explicit UsageFormatter(const CommandSet* set) : set_(set) {}
  std::string make_usage(const CLI::App* app, std::string) const override {
    return fmt::format("Usage:\n  {}\n", set_->UsageLine(app));
  }
  std::string make_positionals(const CLI::App*) const override { return ""; }
  std::string make_description(const CLI::App* app) const override {
    if (const std::string* text = set_->LongHelp(app)) return *text + "\n";
    return CLI::Formatter::make_description(app);
  }
  std::string make_option_name(const CLI::Option* opt, bool positional) const override {
    std::string name = CLI::Formatter::make_option_name(opt, positional);
    size_t brace = name.find('{');
    if (brace == std::string::npos) return name;
    return name.substr(0, brace) + "[=FILE]" + name.substr(name.find('}', brace) + 1);
  }

 private:
  const CommandSet* set_;
};

std::string FirstWord(const std::string& text) { return text.substr(0, text.find(' ')); }

// A command that this run lists (in the root's help, for suggestions) but
// never parses: made without a parent, so without the help flags CLI11 gives
// every subcommand of a parent that has them, the bulk of the cost of adding
// a command at start-up.
class ListedApp : public CLI::App {
 public:
  ListedApp(std::string description, std::string name)
      : CLI::App(std::move(description), std::move(name), nullptr) {}
};

// The deepest command that the parser entered.
CLI::App* Selected(CLI::App* root) {
  CLI::App* app = root;
  for (;;) {
    auto subs = app->get_subcommands();
    if (subs.empty()) return app;
    app = subs.front();
  }
}

// The first word that `app` rejected as a flag it does not know ("--tilte"
// of "--tilte=x"), or "" when its rejected words are not flags.
std::string unknownFlag(const CLI::App* app) {
  for (const std::string& word : app->remaining()) {
    if (word.size() < 2 || word.front() != '-' || word == "--") continue;
    return word.substr(0, word.find('='));
  }
  return "";
}

// The one line that reports `flag` as unknown to `app`, with the long flag of
// `app` it was probably meant to be and where the command's flags are listed.
std::string unknownFlagLine(const CLI::App* app, const std::string& flag) {
  std::vector<std::string> long_names;
  for (const CLI::Option* option :
       app->get_options([](const CLI::Option* o) { return o->nonpositional(); })) {
    for (const std::string& name : option->get_lnames()) long_names.push_back("--" + name);
  }
  std::string command;
  for (const CLI::App* a = app; a->get_parent() != nullptr; a = a->get_parent()) {
    command = command.empty() ? a->get_name() : a->get_name() + " " + command;
  }
  std::string help = command.empty() ? "vintu help" : "vintu help " + command;
  std::optional<std::string> meant;
  if (flag.starts_with("--")) meant = Suggest(flag, long_names);
  if (meant) {
    return fmt::format("Error: unknown flag {}; did you mean {}? See \"{}\".\n", flag, *meant,
                       help);
  }
  return fmt::format("Error: unknown flag {}. See \"{}\".\n", flag, help);
}

}  // namespace

CommandSet::CommandSet(const std::string& use, const std::string& short_help,
                       const std::vector<std::string>& args, config::Config settings,
                       colormgmt::Palette colors, localdb::Db* db, int columns)
    : formatter_(std::make_shared<UsageFormatter>(this)),
      root_(std::make_unique<CLI::App>(short_help, FirstWord(use))),
      args_(args),
      settings_(std::move(settings)),
      colors_(colors),
      db_(db),
      columns_(columns) {
  for (size_t i = 1; i < args_.size(); ++i) {
    if (args_[i].empty() || args_[i].front() != '-') {
      first_word_ = args_[i];
      break;
    }
  }
  want_all_ = first_word_ == "help" || first_word_ == "completion";
  root_->formatter(formatter_);
  root_->require_subcommand(0, 1);
  uses_[root_.get()] = use;
}

CLI::App* CommandSet::Add(CLI::App* parent, const std::string& use,
                          const std::string& short_help, Handler handler) {
  if (parent == nullptr) parent = root_.get();
  const std::string name = FirstWord(use);
  if (!Wanted(parent, name)) {
    if (parent == root_.get()) {
      top_.push_back({nullptr, name, short_help, use});
      any_recorded_ = true;
    }
    return nullptr;
  }
  CLI::App* app = parent->add_subcommand(name, short_help);
  app->formatter(formatter_);
  uses_[app] = use;
  if (handler) handlers_[app] = std::move(handler);
  if (parent == root_.get()) top_.push_back({app, name, short_help, use});
  return app;
}

void CommandSet::ListAll() const {
  if (!any_recorded_) return;
  any_recorded_ = false;
  // Built commands leave the tree and come back in their place, so the
  // order is the order of Add whichever command this run built.
  std::vector<std::shared_ptr<CLI::App>> kept;
  for (const TopCommand& top : top_) {
    if (top.app == nullptr) continue;
    kept.push_back(root_->get_subcommand_ptr(top.app));
    root_->remove_subcommand(top.app);
  }
  auto next_kept = kept.begin();
  for (const TopCommand& top : top_) {
    if (top.app != nullptr) {
      root_->add_subcommand(*next_kept++);
      continue;
    }
    CLI::App* app = root_->add_subcommand(std::make_shared<ListedApp>(top.short_help, top.name));
    app->formatter(formatter_);
    uses_[app] = top.use;
  }
  top_.clear();
}

bool CommandSet::Wanted(const CLI::App* parent, const std::string& name) const {
  if (want_all_) return true;
  if (parent == root_.get()) return name == first_word_;
  const CLI::App* top = parent;
  while (top->get_parent() != nullptr && top->get_parent() != root_.get()) top = top->get_parent();
  return top->get_name() == first_word_;
}

CommandSet::~CommandSet() = default;

void CommandSet::SetHandler(CLI::App* app, Handler handler) { handlers_[app] = std::move(handler); }

std::string CommandSet::Help(const CLI::App* app) const {
  ListAll();
  return formatter_->make_help(app, "", CLI::AppFormatMode::Normal);
}

std::vector<std::string> CommandSet::CommandNames() const {
  ListAll();
  std::vector<std::string> names;
  for (const CLI::App* sub : root_->get_subcommands({})) {
    if (!sub->get_group().empty()) names.push_back(sub->get_name());
  }
  return names;
}

void CommandSet::SetLongHelp(CLI::App* app, const std::string& text) {
  if (app != nullptr) long_help_[app] = text;
}

const std::string* CommandSet::LongHelp(const CLI::App* app) const {
  auto it = long_help_.find(app);
  return it == long_help_.end() ? nullptr : &it->second;
}

void AnyArgs(CLI::App* app, std::vector<std::string>* args) {
  if (app == nullptr) return;
  app->add_option("args", *args, "arguments")->expected(0, -1);
}

void ExactArgs(CLI::App* app, std::vector<std::string>* args, std::size_t n) {
  if (app == nullptr) return;
  app->add_option("args", *args, "arguments")->expected(0, -1);
  app->parse_complete_callback([args, n] {
    if (args->size() != n) {
      throw CLI::ArgumentMismatch(
          fmt::format("accepts {} arg(s), received {}", n, args->size()));
    }
  });
}

std::string CommandSet::UsageLine(const CLI::App* app) const {
  ListAll();
  std::string prefix;
  for (const CLI::App* p = app->get_parent(); p != nullptr; p = p->get_parent()) {
    prefix = p->get_name() + " " + prefix;
  }
  auto it = uses_.find(app);
  std::string use = it != uses_.end() ? it->second : app->get_name();
  std::string line = prefix + use;
  if (!app->get_options([](const CLI::Option* o) { return o->nonpositional(); }).empty()) {
    line += " [flags]";
  }
  if (!app->get_subcommands({}).empty()) line += fmt::format("\n  {} [command]", prefix + app->get_name());
  return line;
}

int CommandSet::Run() {
  std::vector<std::string> reversed(args_.rbegin(), args_.rend() - 1);
  try {
    root_->parse(reversed);
  } catch (const CLI::CallForHelp&) {
    ListAll();
    std::cout << Selected(root_.get())->help();
    return 0;
  } catch (const CLI::CallForAllHelp&) {
    ListAll();
    std::cout << root_->help("", CLI::AppFormatMode::All);
    return 0;
  } catch (const CLI::ParseError& e) {
    ListAll();
    CLI::App* failed = Selected(root_.get());
    if (std::string flag = unknownFlag(failed); !flag.empty()) {
      std::cout.flush();
      std::cerr << unknownFlagLine(failed, flag) << std::flush;
      return 1;
    }
    std::cout.flush();
    std::cerr << "Error: " << e.what() << "\n" << failed->help() << std::flush;
    std::cout << e.what() << "\n";
    return 1;
  }
  CLI::App* selected = Selected(root_.get());
  auto it = handlers_.find(selected);
  if (it == handlers_.end()) {
    // A command without a handler of its own (a group such as "change") shows its help.
    ListAll();
    std::cout << selected->help();
    return 0;
  }
  return it->second();
}

}  // namespace vintu::cmd

namespace vintu::cmd {

CLI::Option* AddStringFlag(CLI::App* app, const std::string& names, std::string* value,
                           const std::string& help) {
  if (app == nullptr) return nullptr;
  // An explicit empty value ("--estimate=") reaches the handler as "".
  return app->add_option(names, *value, help)->expected(0, 1);
}

CLI::Option* AddBoolFlag(CLI::App* app, const std::string& names, bool* value,
                         const std::string& help) {
  return app == nullptr ? nullptr : app->add_flag(names, *value, help);
}

CLI::Option* AddOptionalValueFlag(CLI::App* app, const std::string& names, std::string* value,
                                  const std::string& value_when_alone, const std::string& help) {
  // A CLI11 flag never takes the next word as its value; "{...}" is its value when alone.
  if (app == nullptr) return nullptr;
  return app->add_flag(names + "{" + value_when_alone + "}", *value, help);
}

bool Given(const CLI::Option* option) { return option != nullptr && option->count() > 0; }

}  // namespace vintu::cmd
