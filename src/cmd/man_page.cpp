/*
 * Renders the vintu(1) manual page in troff from the live command tree, so the page lists the
 * flags and commands the parser actually has. RenderManPage writes the header, the synopsis and
 * the root options. commands then walks the subcommands depth first, writing each one's usage,
 * help text and flags. Finally the configuration keys from the config key table are appended,
 * followed by the fixed FILES and ENVIRONMENT sections. Every text taken from the tree or the
 * table passes through roff before it is written.
 */
#include "cmd/man_page.h"

#include <algorithm>

#include <CLI/CLI.hpp>
#include <fmt/format.h>

#include "config/config_keys.h"

namespace vintu::cmd {
namespace {

// `text` safe as troff text: backslashes and hyphens escaped, and no line
// starting with a control character.
std::string roff(std::string_view text) {
  std::string out;
  // Starts true so a '.' or '\'' as the very first character is guarded as well; \& is troff's
  // zero-width escape, which stops the line being read as a request.
  bool line_start = true;
  for (char c : text) {
    if (line_start && (c == '.' || c == '\'')) out += "\\&";
    if (c == '\\') {
      out += "\\e";
    } else if (c == '-') {
      out += "\\-";
    } else {
      out += c;
    }
    // Set after the character is written, so the guard applies to the character after each
    // newline, e.g. "a\n.b" becomes "a\n\&.b".
    line_start = c == '\n';
  }
  return out;
}

// "\fB\-t\fR, \fB\-\-title\fR \fITEXT\fR"; a flag whose value is optional
// (registered as "--desc{/dev/null}") shows as "--desc[=FILE]".
std::string flagName(const CLI::Option* opt) {
  std::string names;
  bool optional_value = false;
  const std::string all = opt->get_name(false, true);
  for (size_t start = 0; start < all.size();) {
    // find returns npos after the last name; min clamps it to the size, so the last piece runs to
    // the end and start then passes the size, ending the loop.
    size_t end = std::min(all.find(',', start), all.size());
    std::string_view name = std::string_view(all).substr(start, end - start);
    if (size_t brace = name.find('{'); brace != std::string_view::npos) {
      optional_value = true;
      name = name.substr(0, brace);
    }
    names += fmt::format("{}\\fB{}\\fR", names.empty() ? "" : ", ", roff(name));
    start = end + 1;
  }
  if (optional_value) names += "[=\\fIFILE\\fR]";
  // TEXT is added only for options that take a value; boolean flags have a type size of 0.
  if (!opt->get_type_name().empty() && opt->get_type_size() != 0) names += " \\fITEXT\\fR";
  return names;
}

std::string flags(const CLI::App* app) {
  std::string out;
  for (const CLI::Option* opt : app->get_options()) {
    // Positional arguments and --help are left out, so only named options become .TP entries.
    if (!opt->nonpositional() || opt->get_name() == "--help") continue;
    out += fmt::format(".TP\n{}\n{}\n", flagName(opt), roff(opt->get_description()));
  }
  return out;
}

// The root's usage lines, one troff line each.
std::string synopsis(const std::string& usage) {
  std::string out;
  size_t start = 0;
  // Splits on newlines and trims leading spaces from each line; every line after the first is
  // preceded by .br so it starts a new output line. An empty usage gives an empty synopsis.
  for (;;) {
    size_t end = usage.find('\n', start);
    std::string_view line = std::string_view(usage).substr(start, end - start);
    while (!line.empty() && line.front() == ' ') line.remove_prefix(1);
    out += (out.empty() ? "" : "\n.br\n") + roff(line);
    if (end == std::string::npos) return out;
    start = end + 1;
  }
}

void commands(const CommandSet& set, const CLI::App* app, std::string* out) {
  for (const CLI::App* sub : app->get_subcommands({})) {
    // Subcommands with an empty group are skipped, which CLI11 uses for hidden commands, and their
    // own subcommands are skipped with them.
    if (sub->get_group().empty()) continue;
    const std::string* long_help = set.LongHelp(sub);
    // A heading holds one line: a group's second usage line ("vintu change
    // [command]") opens its text.
    std::string usage = set.UsageLine(sub);
    size_t line_end = usage.find('\n');
    std::string more;
    // For a usage of two lines, the first becomes the .SS heading and the rest goes before the
    // help text, ended by .br.
    if (line_end != std::string::npos) more = synopsis(usage.substr(line_end + 1)) + "\n.br\n";
    *out += fmt::format(".SS \"{}\"\n{}{}\n", roff(usage.substr(0, line_end)), more,
                        roff(long_help ? *long_help : sub->get_description()));
    *out += flags(sub);
    // The recursion puts each command's subcommands right after its own entry, depth first.
    commands(set, sub, out);
  }
}

constexpr char kFiles[] =
    ".SH FILES\n"
    ".TP\n.I config.toml\n"
    "The settings, in the working directory; created with defaults on the first run.\n"
    ".TP\n.I database.db\n"
    "The items, in the working directory unless \\fIdatabase\\fR in config.toml names another "
    "file.\n"
    ".SH ENVIRONMENT\n"
    ".TP\n.BR VISUAL \", \" EDITOR\nThe editor written into a new config.toml, VISUAL first; "
    "when neither is set, \\fBeditor\\fR or \\fBsensible\\-editor\\fR when installed, else "
    "nano.\n"
    ".TP\n.B TMPDIR\nWhere descriptions are edited (/tmp when unset).\n"
    ".TP\n.B NO_COLOR\nWhen set and not empty, no colours are written.\n"
    ".TP\n.B TERM\nWhen \\fBdumb\\fR, no colours are written.\n"
    ".TP\n.BR SSH_AUTH_SOCK \", \" HOME\nThe SSH agent and the key files that sign account "
    "requests.\n"
    ".TP\n.B VINTU_SERVER\nThe account server's address (https://localhost:8443 when unset).\n"
    ".TP\n.BR SSL_CERT_FILE \", \" CURL_CA_BUNDLE\nA file of the certificate authorities that "
    "the account server's certificate is checked against, in place of the system's; "
    "SSL_CERT_FILE wins when both are set.\n"
    ".TP\n.B SSL_CERT_DIR\nA directory of certificate authorities checked as well.\n";

// The keys of config.toml from the table the program reads them by.
std::string configuration() {
  std::string out =
      ".SH CONFIGURATION\n"
      "config.toml, in the working directory, holds these keys. A key that is missing takes "
      "its default; so does a text left empty or a number set to 0, except "
      "integrity_check_every and journal_entries.\n";
  bool security = false;
  for (const config::ConfigKey& key : config::ConfigKeys()) {
    // The [Security] heading is written once, before the first key in that table. Every later key
    // appears under it, so the keys of that table are expected to come last.
    if (config::InSecurityTable(key) && !security) {
      out += ".PP\nUnder the table \\fB[Security]\\fR:\n";
      security = true;
    }
    std::string default_text = config::DefaultText(key);
    out +=
        fmt::format(".TP\n.B {}\n{}{}\n", roff(key.Name), roff(key.Meaning),
                    default_text.empty() ? "" : roff(fmt::format(" Default: {}.", default_text)));
  }
  return out;
}

}  // namespace

std::string RenderManPage(const CommandSet& set) {
  const CLI::App* root = set.Root();
  std::string out = fmt::format(
      ".TH VINTU 1 \"\" \"vintu\" \"User Commands\"\n"
      ".SH NAME\nvintu \\- {}\n"
      ".SH SYNOPSIS\n{}\n"
      ".SH DESCRIPTION\n"
      "vintu keeps a tree of work items in a local SQLite file and works on it from the shell, "
      "one short command at a time. Items are addressed like files: a cursor plays the part of "
      "the working directory, and paths of aliases and numbers name items "
      "(1/project/item, //you/1/project/item). Run without a command, vintu draws the tree "
      "around the cursor.\n"
      ".SH OPTIONS\n{}"
      ".SH COMMANDS\n",
      roff(root->get_description()), synopsis(set.UsageLine(root)), flags(root));
  commands(set, root, &out);
  out += configuration();
  out += kFiles;
  return out;
}

}  // namespace vintu::cmd
