// Steps of an address path into clauses; shared by the parser and its tests.
#pragma once

#include <string>
#include <vector>

#include "parsers/address_parser.h"

namespace vintu::parsers {

// A relative Address with one clause per step of `matches`, in order: a
// number for a step that reads as a base-10 signed 32-bit integer, otherwise
// the step's text.
Address transformMatches(const std::vector<std::string>& matches);

}  // namespace vintu::parsers
