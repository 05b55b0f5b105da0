/*
 * Finds one named part of a multipart/form-data body and returns its content as a view into that
 * body. FormField takes the boundary from the content type and skips any preamble. It then walks
 * the parts one at a time: it reads each part's header lines up to the empty line and takes the
 * part's name from Content-Disposition through DispositionParameter. The content runs up to the
 * next delimiter. The walk stops at the first part with the wanted name, at the closing "--"
 * boundary, or at the first framing error.
 */
#include "server/form_data.h"

#include <optional>
#include <string>

#include <fmt/format.h>

#include "wire/multipart.h"
#include "wire/request_text.h"

namespace vintu::server {
namespace {

using wire::EqualsIgnoringCase;
using wire::Malformed;
using wire::TrimSpaces;

// The value of the parameter `name` of a Content-Disposition value such as
// form-data; name="calendar"; filename="a.ics". Browsers write a quoted
// string and escape the quote itself, so a value ends at the next quote.
std::optional<std::string_view> DispositionParameter(std::string_view value, std::string_view name) {
  // The disposition type comes before the first ';', and only form-data is accepted, so
  // "attachment; name=..." yields no name. Without any ';', semicolon is npos and the whole value
  // is compared.
  size_t semicolon = value.find(';');
  if (!EqualsIgnoringCase(TrimSpaces(value.substr(0, semicolon)), "form-data")) return std::nullopt;
  while (semicolon != std::string_view::npos) {
    // Each turn drops everything up to and including the previous ';'. The loop ends after the
    // turn that found no further ';'.
    value.remove_prefix(semicolon + 1);
    semicolon = value.find(';');
    std::string_view param = TrimSpaces(value.substr(0, semicolon));
    size_t equals = param.find('=');
    // A parameter without '=' is skipped; the loop then moves on to the next ';'.
    if (equals == std::string_view::npos) continue;
    if (!EqualsIgnoringCase(TrimSpaces(param.substr(0, equals)), name)) continue;
    std::string_view v = TrimSpaces(param.substr(equals + 1));
    // A value counts as quoted only if it has at least two characters and starts with a quote. An
    // unclosed quote gives no value at all.
    if (v.size() >= 2 && v.front() == '"') {
      size_t close = v.find('"', 1);
      if (close == std::string_view::npos) return std::nullopt;
      // For "calendar" with its quotes, v has 10 characters and close is 9, so substr(1, 8) yields
      // calendar.
      return v.substr(1, close - 1);
    }
    // An unquoted value is returned as it is, trimmed.
    return v;
  }
  return std::nullopt;
}

}  // namespace

Result<std::string_view> FormField(std::string_view content_type, std::string_view body,
                                   std::string_view name) {
  // The error of a content type that is not multipart/form-data, or that lacks a boundary, is
  // passed through unchanged.
  auto boundary = wire::MultipartBoundary(content_type, "multipart/form-data");
  if (!boundary) return std::unexpected(boundary.error());
  // For boundary b, the first line is "--b" and every later delimiter is "\r\n--b". The CRLF
  // before a boundary belongs to the delimiter, not to the content before it.
  const std::string dash_boundary = fmt::format("--{}", *boundary);
  const std::string delimiter = fmt::format("\r\n--{}", *boundary);

  // The first boundary line starts the body or follows a preamble's line end.
  size_t start = body.starts_with(dash_boundary) ? 0 : body.find(delimiter);
  // Neither a leading "--b" nor a "\r\n--b" anywhere means there is no part at all.
  if (start == std::string_view::npos) return Malformed("form data has no boundary");
  // A body starting with "--b" skips 3 bytes. A preamble "ignored\r\n--b" finds the delimiter at 7
  // and skips 7 + 5 = 12.
  std::string_view rest = body.substr(start + (start == 0 ? dash_boundary.size() : delimiter.size()));
  for (;;) {
    // A boundary followed by "--" is the closing one. Reaching it means no earlier part matched,
    // even when no line end follows, as in "--b--".
    if (rest.starts_with("--")) return Malformed(fmt::format("form data lacks the field \"{}\"", name));
    size_t line_end = rest.find("\r\n");
    // Only spaces may follow the boundary on its line, so "--bX" is refused. A body cut before
    // this CRLF is refused too.
    if (line_end == std::string_view::npos || !TrimSpaces(rest.substr(0, line_end)).empty()) {
      return Malformed("form data boundary is not followed by a line end");
    }
    rest.remove_prefix(line_end + 2);

    // Reset for each part. If a part repeats Content-Disposition, the last one decides.
    std::optional<std::string_view> part_name;
    for (;;) {
      size_t end = rest.find("\r\n");
      // A truncated body usually ends here, inside a part's headers.
      if (end == std::string_view::npos) return Malformed("form data part has unended headers");
      std::string_view line = rest.substr(0, end);
      rest.remove_prefix(end + 2);
      if (line.empty()) break;
      size_t colon = line.find(':');
      if (colon == std::string_view::npos) return Malformed("form data part has a malformed header");
      if (EqualsIgnoringCase(TrimSpaces(line.substr(0, colon)), "content-disposition")) {
        part_name = DispositionParameter(line.substr(colon + 1), "name");
      }
    }
    // Content is returned only once the delimiter after it has arrived, so a cut body never yields
    // a shortened field.
    size_t end = rest.find(delimiter);
    if (end == std::string_view::npos) return Malformed("form data part is not closed");
    std::string_view content = rest.substr(0, end);
    // The first part whose name matches exactly, with case, wins. "calendarx" does not match
    // "calendar".
    if (part_name && *part_name == name) return content;
    // This lands just after the boundary text, where the next turn looks for "--" or a line end.
    rest.remove_prefix(end + delimiter.size());
  }
}

}  // namespace vintu::server
