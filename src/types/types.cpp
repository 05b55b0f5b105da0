#include "types/types.h"

#include <algorithm>
#include <cctype>

namespace vintu {

std::string_view ToString(Status s) {
  switch (s) {
    case Status::Todo: return "Todo";
    case Status::Doing: return "Doing";
    case Status::Done: return "Done";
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
  static const std::map<std::string, Status, std::less<>> kMap = {
      {"todo", Status::Todo}, {"doing", Status::Doing}, {"done", Status::Done}};
  return kMap;
}

const std::map<std::string, Category, std::less<>>& CatMap() {
  static const std::map<std::string, Category, std::less<>> kMap = {
      {"missing", Category::MissingCat},
      {"research", Category::Research},
      {"planning", Category::Planning},
      {"execution", Category::Execution},
      {"communication", Category::Communication}};
  return kMap;
}

namespace {
std::string Lower(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}
}  // namespace

Status ParseStatus(std::string_view text) {
  auto it = StatusMap().find(Lower(text));
  return it == StatusMap().end() ? Status::MissingStatus : it->second;
}

Category ParseCategory(std::string_view text) {
  auto it = CatMap().find(Lower(text));
  return it == CatMap().end() ? Category::MissingCat : it->second;
}

std::string PickString(const std::string& a, const std::string& b) {
  return (!a.empty() && b.empty()) ? a : b;
}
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
