/*
 * Finds and reads the operator's calendar file for one account. The key fingerprint is checked and
 * turned into a file name, that name is joined to the directory, and the file is read whole.
 * LocalDayAt turns an instant into the process zone's calendar day.
 */
#include "server/calendar/calendar_file.h"

#include <cerrno>
#include <fstream>
#include <sstream>

#include <fmt/format.h>

namespace vintu::server::calendar {

LocalDay LocalDayAt(std::time_t now) {
  std::tm local{};
  localtime_r(&now, &local);
  return LocalDay{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday};
}

Result<std::string> CalendarFileName(std::string_view fingerprint) {
  std::string name;
  for (char c : fingerprint) {
    bool allowed = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                   c == ':' || c == '+' || c == '/' || c == '=';
    if (!allowed) return std::unexpected(Error{ErrorCode::kMalformed, "invalid fingerprint"});
    // '_' itself is refused as input, so mapping '/' to '_' never gives two fingerprints the same
    // name; "SHA256:ab/c=" becomes "SHA256:ab_c=.ics".
    name.push_back(c == '/' ? '_' : c);
  }
  // An empty fingerprint gets through the loop untouched, so it is refused here.
  if (name.empty()) return std::unexpected(Error{ErrorCode::kMalformed, "invalid fingerprint"});
  return name + ".ics";
}

Result<std::optional<std::string>> ReadCalendarFile(std::string_view dir,
                                                    std::string_view fingerprint) {
  auto name = CalendarFileName(fingerprint);
  if (!name) return std::unexpected(name.error());
  std::string path = fmt::format("{}/{}", dir, *name);
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    // Only a missing file means "no calendar"; any other failure to open is an error.
    if (errno == ENOENT) return std::nullopt;
    return std::unexpected(ErrnoError("read", path, errno));
  }
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace vintu::server::calendar
