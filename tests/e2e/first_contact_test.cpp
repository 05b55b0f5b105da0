// End-to-end: what a new user meets first — failures that say so, flag
// values as given, output that cannot drive the terminal, and help.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "testutil/run_vintu.h"

namespace vintu {
namespace {

using testutil::Scratch;

// Error text that ends each lookup of an address or reference that does not exist.
constexpr char kNoRows[] = "sql: no rows in result set";

TEST(E2EFirstContact, FailuresExitOneWithTheirLineEnded) {
  Scratch s;
  ASSERT_EQ(0, s.Run({"add", "-t", "X", "-a", "x"}).status);
  const std::string unresolved = std::string("Failed to parse address given: ") + kNoRows + "\n";
  struct Case {
    std::vector<std::string> args;
    std::string out;
  };
  // Every command that takes an address reports an unknown one the same way, on standard output
  // with exit status 1 and a closing line feed.
  const Case cases[] = {
      {{"update", "-t", "Y", "nowhere"}, unresolved},
      {{"show-agg", "nowhere"}, unresolved},
      {{"q", "nowhere"}, unresolved},
      {{"dq", "nowhere"}, unresolved},
      {{"del", "nowhere"}, unresolved},
      {{"clear", "nowhere"}, unresolved},
      {{"agg", "nowhere"}, unresolved},
      {{"cp", "nowhere", "x"}, unresolved},
      {{"mv", "x", "nowhere"}, unresolved},
      {{"add", "-t", "Z", "nowhere"}, unresolved},
      {{"mv", "x", "x"}, "Source address is equal to destination address, no-op.\n"},
      {{"cp", "x"}, "Missing args.\n"},
      {{"agg"}, "Missing args.\n"},
      {{"dq", "1"}, "Failed to parse address given: sql: no rows in result set\n"},
      {{"dq", ".."}, "Not an entry of the work Q: ..\n"},
      {{"*99"}, std::string("Could not fetch ref: ") + kNoRows + "\n"},
      {{"*x"}, "Mangled ref: parsing \"x\": invalid syntax\n"},
  };
  for (const Case& c : cases) {
    // The trace names the command and its first argument, when there is one, so failing cases can
    // be told apart.
    SCOPED_TRACE(c.args.front() + (c.args.size() > 1 ? " " + c.args[1] : ""));
    auto run = s.Run(c.args);
    EXPECT_EQ(1, run.status);
    EXPECT_EQ(c.out, run.out);
  }
  // go is the exception: its message goes to standard error.
  auto go = s.Run({"go", "nowhere"});
  EXPECT_EQ(1, go.status);
  EXPECT_NE(std::string::npos, go.err.find("Failed to parse address given")) << go.err;

  // A cursor naming a deleted address: both of the view's messages end their lines.
  ASSERT_EQ("", s.Exec("UPDATE cursors SET cursor = 'gone'"));
  auto view = s.Run({});
  EXPECT_EQ(1, view.status);
  EXPECT_EQ(
      "Could not transform addresses,treeRecords into tree: no addresses given (0 length array)\n"
      "Could not load tree: no addresses given (0 length array)\n",
      view.out);
}

TEST(E2EFirstContact, EmptyFlagValuesReachTheCommand) {
  Scratch s;
  // An empty --estimate= reaches the command as an empty value and is stored as 0, while an empty
  // priority in either spelling fails with a fatal message and no usage text, and leaves no item
  // titled P.
  auto empty_estimate = s.Run({"add", "-t", "E", "--estimate="});
  EXPECT_EQ(0, empty_estimate.status) << empty_estimate.out << empty_estimate.err;
  EXPECT_EQ("0|16", s.Query("SELECT estimate || '|' || flags FROM tree WHERE title = 'E'"));

  for (const char* flag : {"--priority=", "-p="}) {
    SCOPED_TRACE(flag);
    auto empty_priority = s.Run({"add", "-t", "P", flag});
    EXPECT_EQ(1, empty_priority.status);
    EXPECT_NE(std::string::npos, empty_priority.err.find("FTL Invalid priority.")) << empty_priority.err;
    EXPECT_EQ(std::string::npos, empty_priority.err.find("Usage:"));
  }
  EXPECT_EQ("0", s.Query("SELECT count(*) FROM tree WHERE title = 'P'"));
}

// True when `text` holds a byte or character a terminal acts on: a C0
// control other than line feed, DEL, or a C1 control.
bool DrivesTheTerminal(const std::string& text) {
  // Walks the bytes once. Any byte below 0x20 except line feed counts, and so does 0x7f or a UTF-8
  // pair 0xC2 followed by 0x80 to 0x9F, which encodes a C1 control; a tab or carriage return in
  // the output therefore fails the check.
  for (size_t i = 0; i < text.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    if ((c < 0x20 && c != '\n') || c == 0x7f) return true;
    // The bounds check keeps a trailing 0xC2 from reading past the end.
    if (c == 0xc2 && i + 1 < text.size()) {
      unsigned char next = static_cast<unsigned char>(text[i + 1]);
      if (next >= 0x80 && next <= 0x9f) return true;
    }
  }
  return false;
}

TEST(E2EFirstContact, StoredTextNeverDrivesTheTerminal) {
  Scratch s;
  const std::string hostile[] = {
      "\x1b]8;;https:evil.example\x1b\\click\x1b]8;;\x1b\\",  // OSC 8 link (no slash: aliases are path steps)
      "\x1b]0;owned\x07",                                      // OSC 0 window title, BEL
      "\x1b[2J\x1b[H",                                         // clear screen
      "c1\xc2\x9b" "31mred",                                   // C1 CSI
      "del\x7f\ttab\rcr",
  };
  int n = 0;
  for (const std::string& text : hostile) {
    // Each hostile string becomes the title and the tag, and, behind an "a" and a counter that
    // keep the aliases distinct, the alias; each item is queued so the queue listing shows it too.
    std::string alias = "a" + std::to_string(n++) + text;
    ASSERT_EQ(0, s.Run({"add", "-t", text, "-a", alias, "--tag", text}).status);
    ASSERT_EQ(0, s.Run({"q", alias}).status);
  }
  // Entering the first item makes pwd and the view print an alias that holds escape bytes.
  ASSERT_EQ(0, s.Run({"go", "a0" + hostile[0]}).status);
  // The view from inside the item, the queue, the path, the move back up and the root view
  // afterwards must each exit 0 and print only harmless bytes.
  for (const std::vector<std::string>& args :
       std::vector<std::vector<std::string>>{{}, {"q"}, {"pwd"}, {"go", ".."}, {}}) {
    auto run = s.Run(args);
    EXPECT_EQ(0, run.status) << run.out;
    EXPECT_FALSE(DrivesTheTerminal(run.out)) << run.out;
  }
}

TEST(E2EFirstContact, HelpNamesEachCommandsArguments) {
  Scratch s;
  // Each usage line must appear on its own line right after "Usage:", whether asked for through
  // help or through --help.
  const std::pair<std::vector<std::string>, std::string> cases[] = {
      {{"help", "calc"}, "vintu calc <difficulty> [flags]"},
      {{"help", "q"}, "vintu q [<address>] [flags]"},
      {{"help", "dq"}, "vintu dq <number> [flags]"},
      {{"help", "clear"}, "vintu clear [<address>] [flags]"},
      {{"help", "agg"}, "vintu agg <address> [log] [flags]"},
      {{"help", "show-agg"}, "vintu show-agg [<address>] [flags]"},
      {{"help", "cp"}, "vintu cp <src_address> <dest_address> [flags]"},
      {{"help", "go"}, "vintu go <address> [flags]"},
      {{"help", "find"}, "vintu find [<words>...] [flags]"},
      {{"help", "export"}, "vintu export [<address>] [flags]"},
      {{"help", "import"}, "vintu import <file> [<address>] [flags]"},
      {{"help", "change", "email"}, "vintu change email <new_email> [flags]"},
      {{"dq", "--help"}, "vintu dq <number> [flags]"},
  };
  for (const auto& [args, usage] : cases) {
    SCOPED_TRACE(args.back());
    auto help = s.Run(args);
    EXPECT_EQ(0, help.status);
    EXPECT_NE(std::string::npos, help.out.find("\nUsage:\n  " + usage + "\n")) << help.out;
  }
  // The manual page must have a .SS heading for each of these commands that quotes the same usage
  // line.
  auto man = s.Run({"__man"});
  for (const char* heading : {".SS \"vintu dq <number> [flags]\"\n",
                              ".SS \"vintu find [<words>...] [flags]\"\n",
                              ".SS \"vintu export [<address>] [flags]\"\n",
                              ".SS \"vintu import <file> [<address>] [flags]\"\n"}) {
    EXPECT_NE(std::string::npos, man.out.find(heading)) << heading;
  }
}

TEST(E2EFirstContact, TheManualPageListsTheSettingsAndTheEnvironment) {
  Scratch s;
  const std::string man = s.Run({"__man"}).out;
  // A heading is one line: the group's second usage line follows it.
  EXPECT_NE(std::string::npos,
            man.find(".SS \"vintu change [flags]\"\nvintu change [command]\n.br\n"))
      << man;
  // Each fragment fixes a piece of the CONFIGURATION section, including the description and
  // default of day_start and the entry under [Security].
  for (const char* part : {".SH CONFIGURATION\n", ".B day_start\nThe hour (0 to 23, local time)",
                           "working day starts. Default: 9.\n",
                           "Default: 5.\n.TP\n.B integrity_check_every\n", "\n.B hours_per_day\n",
                           "Under the table \\fB[Security]\\fR:\n.TP\n.B "
                           "public_key_fingerprint\n"}) {
    EXPECT_NE(std::string::npos, man.find(part)) << part;
  }
  // Environment names are searched only after the ENVIRONMENT heading, so a mention elsewhere in
  // the page does not pass.
  const std::string environment = man.substr(man.find(".SH ENVIRONMENT"));
  for (const char* name : {"VINTU_SERVER", "SSL_CERT_FILE", "CURL_CA_BUNDLE", "SSL_CERT_DIR",
                           "SSH_AUTH_SOCK", "EDITOR", "NO_COLOR"}) {
    EXPECT_NE(std::string::npos, environment.find(name)) << name;
  }
}

TEST(E2EFirstContact, HelpListsEveryCommandAndSuggests) {
  Scratch s;
  auto help = s.Run({"help"});
  EXPECT_EQ(0, help.status);
  // rfind from position 0 can only match at the start, so the help must begin with the tagline and
  // the root usage.
  EXPECT_EQ(0u, help.out.rfind("vintu is a project manager for devs\nUsage:\n  vintu [[<child_depth>, "
                               "[<parent_height>]], *<reference_number>] [flags]\n",
                               0))
      << help.out;
  for (const char* line :
       {"  add                         Adds an item to the project tree.\n",
        "  check                       Checks the database for damage and broken links between "
        "items.\n",
        "  go                          Moves the current cursor to a given address.\n",
        "  update                      Updates an item on the project tree.\n",
        "  -d,--desc                   Order project in descending created order rather than "
        "ascending created order.\n"}) {
    EXPECT_NE(std::string::npos, help.out.find(line)) << line;
  }
  // Each command must start a listing line, indented two spaces and followed by a space, so the
  // same word inside a description does not count.
  for (const char* command : {"add", "agg", "check", "clean", "clear", "completion", "cp", "del",
                              "dev", "dq", "export", "find", "go", "help", "import", "mv", "pwd",
                              "q", "set", "show-agg", "update"}) {
    EXPECT_NE(std::string::npos, help.out.find(std::string("\n  ") + command + " "));
  }

  auto add = s.Run({"help", "add"});
  EXPECT_EQ(0, add.status);
  EXPECT_EQ(0u, add.out.rfind("Adds an item to the project tree and starts its timer, which "
                              "\"vintu update -]\" closes, logging the time it ran; "
                              "--open-interval=false adds it without one.\nUsage:\n  vintu add "
                              "[<address>] "
                              "[flags]\n",
                              0))
      << add.out;
  EXPECT_NE(std::string::npos, add.out.find("  --desc[=FILE]  "));
  // None of these help outputs may show a Positionals heading or the {/dev/null} text.
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {"help"}, {"help", "add"}, {"go", "--help"}, {"update", "--help"}}) {
    auto run = s.Run(args);
    EXPECT_EQ(std::string::npos, run.out.find("Positionals")) << run.out;
    EXPECT_EQ(std::string::npos, run.out.find("{/dev/null}")) << run.out;
  }

  // A near-miss topic gets a suggestion and exit status 1.
  auto topic = s.Run({"help", "ad"});
  EXPECT_EQ(1, topic.status);
  EXPECT_EQ(
      "unknown help topic \"ad\"; did you mean \"add\"?\nRun 'vintu help' for the list of "
      "commands.\n",
      topic.out);

  // An unknown first word gets the suggestion on standard output, with or without a second
  // argument, while standard error says an argument must be an integer.
  for (const std::vector<std::string>& args :
       std::vector<std::vector<std::string>>{{"ad"}, {"ad", "2"}}) {
    auto run = s.Run(args);
    EXPECT_EQ(1, run.status);
    EXPECT_EQ("unknown command \"ad\"; did you mean \"add\"?\n", run.out);
    EXPECT_NE(std::string::npos, run.err.find("must be an integer.")) << run.err;
  }
  auto numbers = s.Run({"1", "2"});  // the view's own arguments get no hint
  EXPECT_EQ(0, numbers.status);
  EXPECT_EQ(std::string::npos, numbers.out.find("unknown command"));
}

}  // namespace
}  // namespace vintu
