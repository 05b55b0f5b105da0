#include "parsers/address_parser.h"

#include <optional>

#include <re2/re2.h>

#include "logger/logger.h"
#include "parsers/address_parser_internal.h"
#include "parsers/integer.h"

namespace vintu::parsers {

namespace {

// Groups: 1 the prefix, 2 the scheme word, 3 the path, 4 a repeated step, 5 the last step.
constexpr char kAddressPattern[] = R"((?m)((vintu:)?\/\/)?(([^\/]+\/)*([^\/]+))?$)";
constexpr int kAddressGroups = 6;  // the whole match and its five groups

const RE2& addressExpression() {
  static const RE2 kExpression(kAddressPattern);
  return kExpression;
}

std::vector<std::string> splitSteps(std::string_view path) {
  std::vector<std::string> steps;
  size_t start = 0;
  while (true) {
    size_t slash = path.find('/', start);
    if (slash == std::string_view::npos) {
      steps.emplace_back(path.substr(start));
      return steps;
    }
    steps.emplace_back(path.substr(start, slash - start));
    start = slash + 1;
  }
}

}  // namespace

Address transformMatches(const std::vector<std::string>& matches) {
  Address address;
  for (size_t idx = 0; idx < matches.size(); ++idx) {
    const std::string& match = matches[idx];
    logger::Debugf("idx: {}", idx);
    logger::Debugf("Match: {}", match);
    if (auto number = ParseInteger(match, 32)) {
      logger::Debugf("Appending as int");
      address.Clauses.push_back(StringOrInt{std::nullopt, static_cast<int32_t>(*number)});
    } else {
      logger::Debugf("Appending as string");
      address.Clauses.push_back(StringOrInt{match, std::nullopt});
    }
  }
  return address;
}

Result<Address> ParseAddress(std::string_view user_input) {
  re2::StringPiece groups[kAddressGroups];
  if (!addressExpression().Match(user_input, 0, user_input.size(), RE2::UNANCHORED, groups,
                                 kAddressGroups)) {
    return Fail("no matches");
  }
  // A group that took no part in the match has a null data pointer; an
  // absent path reads as the empty path.
  std::string_view prefix(groups[1].data(), groups[1].size());
  std::string_view path(groups[3].data(), groups[3].size());
  Address address = transformMatches(splitSteps(path));
  address.IsAbsolute = prefix == "vintu://" || prefix == "//";
  return address;
}

}  // namespace vintu::parsers
