/*
 * Converts between calendar event records and their JSON array text. RenderEventsJson builds an
 * ordered_json tree, so keys come out in insertion order, and renderEventTime leaves out any time
 * field that is not set. DecodeGoogleCalEvents parses the whole text with nlohmann::json and walks
 * the array through decodeEvent, decodeEventTime and decodeString. Each of these writes straight
 * into the record it was handed. Keys are matched with EqualsIgnoringCase and unknown keys are
 * skipped; the first field of the wrong type, or a bad "dateTime", ends the whole decode, and no
 * partial list is returned.
 */
#include "wire/calendar_events.h"

#include <string>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "wire/request_text.h"

namespace vintu::wire {
namespace {

using nlohmann::json;
using nlohmann::ordered_json;

// A Date, DateTime or TimeZone that is empty or unset adds no key, so an all-empty time renders as
// {}.
ordered_json renderEventTime(const EventTime& t) {
  ordered_json out = ordered_json::object();
  if (!t.Date.empty()) out["date"] = t.Date;
  if (!t.DateTime.IsUnset()) out["dateTime"] = FormatRFC3339(t.DateTime);
  if (!t.TimeZone.empty()) out["timeZone"] = t.TimeZone;
  return out;
}

// A null leaves *out as it was, which for a fresh record is empty; `key` only names the field in
// the error text.
Result<> decodeString(const json& value, std::string_view key, std::string* out) {
  if (value.is_null()) return {};
  if (!value.is_string()) return Fail(fmt::format("json: \"{}\" is not a string", key));
  *out = value.get_ref<const std::string&>();
  return {};
}

Result<> decodeEventTime(const json& value, std::string_view key, EventTime* out) {
  if (value.is_null()) return {};
  if (!value.is_object()) return Fail(fmt::format("json: \"{}\" is not an object", key));
  // Plain json objects are backed by std::map, so keys are visited sorted by bytes; when two keys
  // differ only in case, such as "Date" and "date", the one that sorts later ("date") sets the
  // field.
  for (const auto& [name, field] : value.items()) {
    Result<> decoded;
    if (EqualsIgnoringCase(name, "date")) {
      decoded = decodeString(field, name, &out->Date);
    } else if (EqualsIgnoringCase(name, "timezone")) {
      decoded = decodeString(field, name, &out->TimeZone);
    } else if (EqualsIgnoringCase(name, "datetime")) {
      // A null "dateTime" leaves DateTime unset instead of reaching ParseRFC3339, which would
      // refuse the empty text that decodeString leaves for a null.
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
    if (EqualsIgnoringCase(name, "kind")) {
      decoded = decodeString(field, name, &out->Kind);
    } else if (EqualsIgnoringCase(name, "summary")) {
      decoded = decodeString(field, name, &out->Summary);
    } else if (EqualsIgnoringCase(name, "start")) {
      decoded = decodeEventTime(field, name, &out->Start);
    } else if (EqualsIgnoringCase(name, "end")) {
      decoded = decodeEventTime(field, name, &out->End);
    }
    if (!decoded) return decoded;
  }
  return {};
}

}  // namespace

std::string RenderEventsJson(const std::vector<GoogleCalEvent>& events) {
  ordered_json out = ordered_json::array();
  for (const GoogleCalEvent& e : events) {
    ordered_json item;
    item["kind"] = e.Kind;
    item["summary"] = e.Summary;
    item["start"] = renderEventTime(e.Start);
    item["end"] = renderEventTime(e.End);
    out.push_back(std::move(item));
  }
  // Compact output (indent -1); ensure_ascii false keeps non-ASCII text as raw UTF-8, and the
  // replace handler turns invalid UTF-8 into U+FFFD instead of throwing.
  return out.dump(-1, ' ', false, ordered_json::error_handler_t::replace);
}

Result<std::vector<GoogleCalEvent>> DecodeGoogleCalEvents(std::string_view text) {
  json document;
  try {
    document = json::parse(text);
  } catch (const std::exception& e) {  // parse errors, and running out of memory
    return Fail(e.what());
  }
  std::vector<GoogleCalEvent> events;
  // The literal null counts as an empty list, while "[]" reaches the loop with nothing in it.
  if (document.is_null()) return events;
  if (!document.is_array()) return Fail("json: the calendar data is not an array");
  events.reserve(document.size());
  for (const json& element : document) {
    GoogleCalEvent event;
    auto decoded = decodeEvent(element, &event);
    if (!decoded) return std::unexpected(decoded.error());
    events.push_back(std::move(event));
  }
  return events;
}

}  // namespace vintu::wire
