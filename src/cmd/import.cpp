/*
 * Registers import, which creates the items of an export file under an address. RunImport reads
 * the whole file, or standard input for -, and parses it with ParseExport before any address is
 * resolved. It then hands the items, the target and the rename flag to Import. When there are
 * alias conflicts, they are listed and the command fails with nothing imported. Otherwise the
 * renamed aliases are listed and the count of created items is printed.
 */
#include <iostream>
#include <iterator>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "cmd/commands.h"
#include "cmd/structural_args.h"
#include "exchange/exchange.h"
#include "fileio/fileio.h"
#include "interactions/exchange/exchange.h"

namespace vintu::cmd {
namespace {

struct ImportFlags {
  std::vector<std::string> args;
  bool rename_aliases = false;
};

// "-" always means standard input, read to its end; any other text is taken as a file path.
Result<std::string> readInput(const std::string& source) {
  if (source != "-") return fileio::ReadWholeFile(source);
  std::string text{std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>()};
  if (std::cin.bad()) return Fail("read standard input: input/output error");
  return text;
}

int RunImport(localdb::Db& db, const ImportFlags& flags) {
  if (flags.args.empty() || flags.args.size() > 2) {
    std::cout << "Import takes a file (or - for standard input) and at most one address.\n";
    return 1;
  }
  auto text = readInput(flags.args[0]);
  if (!text) {
    std::cout << fmt::format("Could not read the import: {}\n", text.error().text);
    return 1;
  }
  auto items = exchange::ParseExport(*text);
  if (!items) {
    std::cout << fmt::format("Refused the import: {}\n", items.error().text);
    return 1;
  }
  // The arguments after the file, zero or one, form the address; TargetOrReport gets an empty list
  // when only the file was named.
  std::vector<std::string> rest(flags.args.begin() + 1, flags.args.end());
  auto target = TargetOrReport(db, rest, "Cannot load cursor: {}\n",
                               "Failed to parse address given: {}\n");
  if (!target) return 1;
  auto outcome =
      interactions::exchange::Import(db, std::move(*items), *target, flags.rename_aliases);
  if (!outcome) {
    std::cout << fmt::format("Could not import: {}\n", outcome.error().text);
    return 1;
  }
  for (const std::string& line : outcome->Conflicts) std::cout << line << "\n";
  // Conflicts are checked before Renamed is printed; when any exist, the command reports that
  // nothing was created.
  if (!outcome->Conflicts.empty()) {
    std::cout << "Nothing was imported; --rename-aliases gives taken aliases a suffix.\n";
    return 1;
  }
  for (const std::string& line : outcome->Renamed) std::cout << line << "\n";
  std::cout << fmt::format("Imported {} items.\n", outcome->Created);
  return 0;
}

}  // namespace

void RegisterImport(CommandSet& set) {
  auto flags = std::make_shared<ImportFlags>();
  CLI::App* app = set.Add(nullptr, "import <file> [<address>]",
                          "Creates the items of an export file (- reads standard input) under the address.",
                          [flags, &set] { return RunImport(set.Database(), *flags); });
  AddBoolFlag(app, "--rename-aliases", &flags->rename_aliases,
              "Gives an alias taken among its new siblings the first free suffix -2, -3, ...");
  AnyArgs(app, &flags->args);
}

}  // namespace vintu::cmd
