/*
 * Names and parses statuses and categories and supplies the pickers that MergeRecords uses.
 * Parsing walks a table of lower-case keys and compares each key with the input, folding only
 * ASCII letters. It returns the zero value when no key matches. Each picker returns its second
 * argument unless only the first is set.
 */
#include "types/types.h"

#include <algorithm>

namespace vintu {

std::string_view ToString(Status s) {
  switch (s) {
    case Status::Todo: return "Todo";
    case Status::Doing: return "Doing";
    case Status::Done: return "Done";
    // Covers MissingStatus and any out-of-range value cast into the enum, such as 7.
    default: return "MissingStatus";
  }
}

std::string_view ToString(Category c) {
  switch (c) {
    case Category::Research: return "Research";
    case Category::Planning: return "Planning";
    case Category::Execution: return "Execution";
    case Category::Communication: return "Communication";
    default: return "MissingCat";
  }
}

const std::map<std::string, Status, std::less<>>& StatusMap() {
  // The function-local static is built once, on first use, and every caller then shares it.
  static const std::map<std::string, Status, std::less<>> kMap = {
      {"todo", Status::Todo}, {"doing", Status::Doing}, {"done", Status::Done}};
  return kMap;
}

const std::map<std::string, Category, std::less<>>& CatMap() {
  // "missing" maps to MissingCat, so parsing it gives the same result as an unknown word.
  static const std::map<std::string, Category, std::less<>> kMap = {
      {"missing", Category::MissingCat},
      {"research", Category::Research},
      {"planning", Category::Planning},
      {"execution", Category::Execution},
      {"communication", Category::Communication}};
  return kMap;
}

namespace {
// Whether `text` spells `lower`, a lower-case ASCII key, with any of its
// letters in upper case; no copy.
bool spellsIgnoringCase(std::string_view text, std::string_view lower) {
  // The four-iterator std::equal also compares lengths, so "Doing " or "do" fails against "doing";
  // only A to Z are folded, so other bytes must match exactly.
  return std::equal(text.begin(), text.end(), lower.begin(), lower.end(), [](char c, char key) {
    return (c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c) == key;
  });
}

template <typename Map>
auto parseKey(const Map& keys, std::string_view text, typename Map::mapped_type missing) {
  // The keys are distinct lower-case words, so at most one can match the folded text; the first
  // match is the only one.
  for (const auto& [key, value] : keys) {
    if (spellsIgnoringCase(text, key)) return value;
  }
  return missing;
}
}  // namespace

Status ParseStatus(std::string_view text) {
  return parseKey(StatusMap(), text, Status::MissingStatus);
}

Category ParseCategory(std::string_view text) {
  return parseKey(CatMap(), text, Category::MissingCat);
}

std::string PickString(const std::string& a, const std::string& b) {
  // An empty string counts as unset: PickString("a", "") gives "a", while PickString("a", "b")
  // gives "b".
  return (!a.empty() && b.empty()) ? a : b;
}
// Only zero counts as unset, so a negative `b` still wins: PickInt(3, -1) is -1.
int64_t PickInt(int64_t a, int64_t b) { return (a != 0 && b == 0) ? a : b; }
Status PickStatus(Status a, Status b) {
  return (a != Status::MissingStatus && b == Status::MissingStatus) ? a : b;
}
Category PickCat(Category a, Category b) {
  return (a != Category::MissingCat && b == Category::MissingCat) ? a : b;
}
Duration PickDuration(Duration a, Duration b) {
  return (a.count() != 0 && b.count() == 0) ? a : b;
}
Time PickTime(Time a, Time b) { return (!IsUnset(a) && IsUnset(b)) ? a : b; }

}  // namespace vintu
