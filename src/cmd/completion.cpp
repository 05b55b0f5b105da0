/*
 * Flattens the command tree depth-first into Nodes and renders bash, zsh or fish completion
 * scripts from them. It also registers the "completion" and "help" commands. The bash script maps
 * each command path to its candidate words and walks the typed words to find the current path. For
 * address commands it also asks the program itself, through kCompleteEntry, for the words it can
 * offer. Zsh reuses the bash script through bashcompinit; fish gets one complete line per child
 * and per flag, keyed on the last subcommand seen.
 */
#include "cmd/completion.h"

#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>
#include <fmt/format.h>

#include "cmd/commands.h"
#include "cmd/entry_points.h"
#include "cmd/suggest.h"

namespace vintu::cmd {
namespace {

// One command of the tree as the completion scripts see it.
struct Node {
  std::string path;  // command words after the program name, space-separated
  std::string name;
  std::string description;
  std::vector<std::string> subcommands;
  std::vector<std::pair<std::string, std::string>> flags;  // "--long" or "-s", description
};

// Pre-order: a node is pushed before its children, so the root comes first with path "".
// Positional options are skipped, and each flag is listed under every short and long name.
void Collect(const CLI::App* app, const std::string& path, std::vector<Node>* out) {
  Node node;
  node.path = path;
  node.name = app->get_name();
  node.description = app->get_description();
  for (const CLI::Option* opt : app->get_options()) {
    if (!opt->nonpositional()) continue;
    for (const std::string& s : opt->get_snames()) node.flags.emplace_back("-" + s, opt->get_description());
    for (const std::string& l : opt->get_lnames()) node.flags.emplace_back("--" + l, opt->get_description());
  }
  std::vector<const CLI::App*> subs;
  for (const CLI::App* sub : app->get_subcommands({})) subs.push_back(sub);
  for (const CLI::App* sub : subs) node.subcommands.push_back(sub->get_name());
  out->push_back(node);
  for (const CLI::App* sub : subs) {
    // Child paths extend the parent's with a space, e.g. "change" then "change email".
    Collect(sub, path.empty() ? sub->get_name() : path + " " + sub->get_name(), out);
  }
}

// The commands whose arguments are addresses resolved from the cursor; their
// words complete to the aliases and numbers of the address space.
constexpr const char* kAddressCommands[] = {"add", "agg", "clear", "cp", "del", "go",
                                            "mv",  "q",   "show-agg", "update"};

std::string addressCommands() {
  std::string out;
  // Joined by single spaces: "add agg clear cp ...".
  for (const char* c : kAddressCommands) out += std::string(out.empty() ? "" : " ") + c;
  return out;
}

// The whole text when it has no newline.
std::string FirstLine(const std::string& text) { return text.substr(0, text.find('\n')); }

// Single-quoted shell word.
std::string ShellQuote(const std::string& text) {
  std::string out = "'";
  for (char c : text) {
    if (c == '\'') {
      // Closes the quote, adds an escaped quote and reopens it: it's becomes 'it'\''s'.
      out += "'\\''";
    } else {
      out += c;
    }
  }
  return out + "'";
}

std::string Words(const Node& node) {
  std::string words;
  for (const auto& s : node.subcommands) words += s + " ";
  for (const auto& f : node.flags) words += f.first + " ";
  // Drops the trailing space left by the loops above.
  if (!words.empty()) words.pop_back();
  return words;
}

std::string Bash(const std::string& program, const std::vector<Node>& nodes) {
  std::string cases;
  for (const Node& n : nodes) {
    // One case arm per node; the root's '' arm matches the empty path at the start of the walk.
    cases += fmt::format("    {}) words={} ;;\n", ShellQuote(n.path), ShellQuote(Words(n)));
  }
  // Doubled braces give literal braces in the output. The walk skips flags and extends the path
  // only when a word is among the current path's candidates, so arguments leave it alone. Address
  // completion runs when the first word of the path (${path%% *}) is an address command.
  return fmt::format(
      "# bash completion for {0}\n"
      "_{0}_words() {{\n"
      "  local words\n"
      "  case \"$1\" in\n"
      "{1}"
      "    *) words='' ;;\n"
      "  esac\n"
      "  printf '%s' \"$words\"\n"
      "}}\n"
      "_{0}() {{\n"
      "  local cur=\"${{COMP_WORDS[COMP_CWORD]}}\" path='' i w next\n"
      "  for ((i = 1; i < COMP_CWORD; i++)); do\n"
      "    w=\"${{COMP_WORDS[i]}}\"\n"
      "    [[ \"$w\" == -* ]] && continue\n"
      "    if [[ -z \"$path\" ]]; then next=\"$w\"; else next=\"$path $w\"; fi\n"
      "    case \" $(_{0}_words \"$path\") \" in *\" $w \"*) path=\"$next\" ;; esac\n"
      "  done\n"
      "  COMPREPLY=($(compgen -W \"$(_{0}_words \"$path\")\" -- \"$cur\"))\n"
      "  # Addresses: the aliases and numbers the cursor sees, from the database as it is.\n"
      "  if [[ \"$cur\" != -* && \" {2} \" == *\" ${{path%% *}} \"* ]]; then\n"
      "    local IFS=$'\\n'\n"
      "    COMPREPLY+=($(\"${{COMP_WORDS[0]}}\" {3} \"$cur\" 2>/dev/null))\n"
      "  fi\n"
      "}}\n"
      "complete -o default -F _{0} {0}\n",
      program, cases, addressCommands(), kCompleteEntry);
}

std::string Zsh(const std::string& program, const std::vector<Node>& nodes) {
  return fmt::format(
      "#compdef {0}\n"
      "# zsh completion for {0}, through zsh's bash completion support\n"
      "autoload -U +X bashcompinit && bashcompinit\n"
      "{1}",
      program, Bash(program, nodes));
}

std::string Fish(const std::string& program, const std::vector<Node>& nodes) {
  // -f turns off file-name completion for every line that follows.
  std::string out = fmt::format("# fish completion for {}\ncomplete -c {} -f\n", program, program);
  out += fmt::format(
      "complete -c {0} -n '__fish_seen_subcommand_from {1}' -a '({0} {2} (commandline -ct))'\n",
      program, addressCommands(), kCompleteEntry);
  for (const Node& n : nodes) {
    std::string condition;
    if (n.path.empty()) {
      condition = "__fish_use_subcommand";
    } else {
      // Only the last word of the path forms the condition, e.g. "email" for "change email".
      std::string last = n.path.substr(n.path.rfind(' ') + 1);
      condition = fmt::format("__fish_seen_subcommand_from {}", last);
    }
    for (const Node& child : nodes) {
      // A child's parent path is everything before its last space, or "" for a top-level command.
      std::string parent = child.path.find(' ') == std::string::npos
                               ? std::string()
                               : child.path.substr(0, child.path.rfind(' '));
      if (child.path.empty() || parent != n.path) continue;
      out += fmt::format("complete -c {} -n {} -a {} -d {}\n", program, ShellQuote(condition),
                         ShellQuote(child.name), ShellQuote(FirstLine(child.description)));
    }
    for (const auto& [flag, description] : n.flags) {
      // "--commit" gives -l 'commit' and "-c" gives -s 'c'.
      std::string spec = flag.rfind("--", 0) == 0 ? "-l " + ShellQuote(flag.substr(2))
                                                  : "-s " + ShellQuote(flag.substr(1));
      out += fmt::format("complete -c {} -n {} {} -d {}\n", program, ShellQuote(condition), spec,
                         ShellQuote(FirstLine(description)));
    }
  }
  return out;
}

}  // namespace

std::optional<std::string> RenderCompletionScript(const CLI::App* root, std::string_view shell) {
  std::vector<Node> nodes;
  Collect(root, "", &nodes);
  std::string program = root->get_name();
  if (shell == "bash") return Bash(program, nodes);
  if (shell == "zsh") return Zsh(program, nodes);
  if (shell == "fish") return Fish(program, nodes);
  // Any other shell name, including "", has no script.
  return std::nullopt;
}

void RegisterCompletion(CommandSet& set) {
  auto shell = std::make_shared<std::vector<std::string>>();
  CLI::App* root = set.Root();
  // Captures the root so the handler renders the tree as it stands when it runs; a "completion"
  // run holds every command.
  CLI::App* app = set.Add(
      nullptr, "completion [bash|zsh|fish]",
      "Generate the autocompletion script for the specified shell", [shell, root] {
        // With no argument the name is "", which has no script, so the error names the shell as
        // ''.
        std::string which = shell->empty() ? "" : shell->front();
        auto script = RenderCompletionScript(root, which);
        if (!script) {
          std::cout << fmt::format("Unknown shell {}: choose bash, zsh or fish.\n",
                                   ShellQuote(which));
          return 1;
        }
        std::cout << *script;
        return 0;
      });
  AnyArgs(app, shell.get());
}

void RegisterHelp(CommandSet& set) {
  auto topic = std::make_shared<std::vector<std::string>>();
  CommandSet* commands = &set;
  // Keeps a pointer to the set, so the set must outlive Run, which calls this handler.
  CLI::App* app = set.Add(nullptr, "help [command]", "Help about any command", [topic, commands] {
    const CLI::App* target = commands->Root();
    // Each word descends one level: "help change email" looks up "change" under the root, then
    // "email" under it.
    for (const std::string& word : *topic) {
      const CLI::App* next = nullptr;
      std::vector<std::string> names;
      for (const CLI::App* sub : target->get_subcommands({})) {
        if (sub->get_name() == word) next = sub;
        names.push_back(sub->get_name());
      }
      if (next == nullptr) {
        // Suggest picks from the names at the level where the lookup failed.
        auto suggestion = Suggest(word, names);
        std::cout << (suggestion ? fmt::format("unknown help topic \"{}\"; did you mean \"{}\"?\n",
                                               word, *suggestion)
                                 : fmt::format("unknown help topic \"{}\"\n", word));
        std::cout << "Run 'vintu help' for the list of commands.\n";
        return 1;
      }
      target = next;
    }
    std::cout << commands->Help(target);
    return 0;
  });
  AnyArgs(app, topic.get());
}

}  // namespace vintu::cmd
