/*
 * Parses the account server's calendar JSON with nlohmann::json and walks it by hand.
 * DecodeGoogleCalEvents checks the top-level array, decodeEvent reads each element's keys, and
 * decodeEventTime reads the start and end objects. Keys are matched through keyIs whatever their
 * case, and unknown keys are skipped without their values being looked at. A null leaves its
 * target field as it was, and the first failing value ends the whole decode with its error.
 */
#include "libs/scheduler/calendar_json.h"

#include <string>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

namespace vintu::libs::scheduler {
namespace {

using nlohmann::json;

// True when `key` equals `field` (lower case) whatever the key's letter case.
bool keyIs(std::string_view key, std::string_view field) {
  // Differing sizes can never match, and equal sizes let field be indexed beside key; only ASCII A
  // to Z are folded, so field must already be lower case.
  if (key.size() != field.size()) return false;
  for (size_t i = 0; i < key.size(); ++i) {
    char c = key[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != field[i]) return false;
  }
  return true;
}

Result<> decodeString(const json& value, std::string_view key, std::string* out) {
  if (value.is_null()) return {};
  if (!value.is_string()) return Fail(fmt::format("json: \"{}\" is not a string", key));
  *out = value.get_ref<const std::string&>();
  return {};
}

Result<> decodeEventTime(const json& value, std::string_view key, EventTime* out) {
  if (value.is_null()) return {};
  if (!value.is_object()) return Fail(fmt::format("json: \"{}\" is not an object", key));
  for (const auto& [name, field] : value.items()) {
    // Starts as success, so a key that matches none of the branches passes the check below.
    Result<> decoded;
    if (keyIs(name, "date")) {
      decoded = decodeString(field, name, &out->Date);
    } else if (keyIs(name, "timezone")) {
      decoded = decodeString(field, name, &out->TimeZone);
    } else if (keyIs(name, "datetime")) {
      // A null dateTime is skipped before parsing, which keeps DateTime unset; an empty string
      // instead reaches ParseRFC3339 and fails.
      if (field.is_null()) continue;
      std::string text;
      decoded = decodeString(field, name, &text);
      if (!decoded) return decoded;
      auto parsed = ParseRFC3339(text);
      if (!parsed) return std::unexpected(parsed.error());
      out->DateTime = *parsed;
    }
    if (!decoded) return decoded;
  }
  return {};
}

Result<> decodeEvent(const json& value, GoogleCalEvent* out) {
  if (value.is_null()) return {};
  if (!value.is_object()) return Fail("json: an event is not an object");
  for (const auto& [name, field] : value.items()) {
    Result<> decoded;
    if (keyIs(name, "kind")) {
      decoded = decodeString(field, name, &out->Kind);
    } else if (keyIs(name, "summary")) {
      decoded = decodeString(field, name, &out->Summary);
    } else if (keyIs(name, "start")) {
      decoded = decodeEventTime(field, name, &out->Start);
    } else if (keyIs(name, "end")) {
      decoded = decodeEventTime(field, name, &out->End);
    }
    if (!decoded) return decoded;
  }
  return {};
}

}  // namespace

Result<std::vector<GoogleCalEvent>> DecodeGoogleCalEvents(std::string_view text) {
  json document;
  try {
    document = json::parse(text);
  } catch (const std::exception& e) {  // parse errors, and running out of memory
    return Fail(e.what());
  }
  std::vector<GoogleCalEvent> events;
  if (document.is_null()) return events;
  if (!document.is_array()) return Fail("json: the calendar data is not an array");
  events.reserve(document.size());
  for (const json& element : document) {
    GoogleCalEvent event;
    auto decoded = decodeEvent(element, &event);
    // One bad element discards every event decoded before it.
    if (!decoded) return std::unexpected(decoded.error());
    events.push_back(std::move(event));
  }
  return events;
}

}  // namespace vintu::libs::scheduler
