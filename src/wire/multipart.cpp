/*
 * Frames and unframes multipart/mixed request bodies. MultipartWriter appends to a string owned by
 * the caller: each part gets a boundary line, one Content-Type header and its body. Every boundary
 * after the first is preceded by a CRLF, so that CRLF belongs to the delimiter and not to the
 * body. NewBoundary supplies random boundaries. On the reading side, MultipartBoundary pulls the
 * boundary out of the Content-Type value. ParseMultipart then walks the body once with find and
 * remove_prefix, returning views into it and failing with kMalformed on any byte outside the one
 * accepted layout.
 */
#include "wire/multipart.h"

#include <openssl/rand.h>

#include <fmt/format.h>

#include "wire/request_text.h"

namespace vintu::wire {
namespace {

// The characters RFC 2046 allows in a boundary.
bool IsBoundaryChar(char c) {
  if ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) return true;
  // The space is in this set because it is legal inside a boundary; ValidBoundary refuses it as
  // the last character.
  return std::string_view("'()+_,-./:=? ").find(c) != std::string_view::npos;
}

bool ValidBoundary(std::string_view b) {
  // A 70-character boundary passes, while 71 characters fail, and so does an empty one such as
  // boundary="".
  if (b.empty() || b.size() > 70 || b.back() == ' ') return false;
  for (char c : b) {
    if (!IsBoundaryChar(c)) return false;
  }
  return true;
}

constexpr std::string_view kCrlf = "\r\n";

// True for the header line "Content-Type: application/json", name and value
// in any case, with optional blanks around the value.
bool IsJsonTypeHeader(std::string_view line) {
  // Splits at the first colon only, so the value may itself hold colons; the line passed in must
  // not include its CRLF.
  size_t colon = line.find(':');
  return colon != std::string_view::npos &&
         EqualsIgnoringCase(line.substr(0, colon), "content-type") &&
         EqualsIgnoringCase(TrimSpaces(line.substr(colon + 1)), "application/json");
}

}  // namespace

void MultipartWriter::WritePart(std::string_view content_type, std::string_view body) {
  // Every part after the first starts with CRLF, which begins the "\r\n--B" that ParseMultipart
  // searches for as the end of the previous body.
  sink_->append(fmt::format("{}--{}\r\nContent-Type: {}\r\n\r\n", first_ ? "" : "\r\n", boundary_,
                            content_type));
  sink_->append(body);
  first_ = false;
}

void MultipartWriter::Close() { sink_->append(fmt::format("\r\n--{}--\r\n", boundary_)); }

Result<std::string> NewBoundary() {
  unsigned char random[30];
  if (RAND_bytes(random, sizeof random) != 1) return Fail("crypto/rand: random source failed");
  std::string hex;
  // Each byte becomes two hex digits, 60 in all, within the 70-character limit and using only
  // boundary characters.
  for (unsigned char b : random) hex += fmt::format("{:02x}", b);
  return hex;
}

Result<std::string> MultipartBoundary(std::string_view content_type, std::string_view media_type) {
  // Only the text after the first ';' is read as the parameter, so a boundary that follows another
  // parameter, as in "multipart/mixed; charset=x; boundary=b", is refused.
  size_t semicolon = content_type.find(';');
  if (semicolon == std::string_view::npos ||
      !EqualsIgnoringCase(TrimSpaces(content_type.substr(0, semicolon)), media_type)) {
    return Malformed(fmt::format("content type is not {} with a boundary", media_type));
  }
  std::string_view param = TrimSpaces(content_type.substr(semicolon + 1));
  size_t equals = param.find('=');
  if (equals == std::string_view::npos ||
      !EqualsIgnoringCase(TrimSpaces(param.substr(0, equals)), "boundary")) {
    return Malformed("content type has no boundary parameter");
  }
  std::string_view value = TrimSpaces(param.substr(equals + 1));
  // Quotes are stripped only as a pair; worked: ` boundary = "b1"` trims to `"b1"` and then to b1.
  if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
    value = value.substr(1, value.size() - 2);
  }
  if (!ValidBoundary(value)) return Malformed("content type has an invalid boundary");
  return std::string(value);
}

Result<std::vector<std::string_view>> ParseMultipart(std::string_view content_type,
                                                     std::string_view body, size_t max_parts) {
  // Checked before any parsing, so an oversized body fails even when it is framed correctly.
  if (body.size() > kMaxBodyBytes) return Malformed("multipart body too large");
  auto boundary = MultipartBoundary(content_type);
  if (!boundary) return std::unexpected(boundary.error());
  const std::string opening = fmt::format("--{}\r\n", *boundary);
  const std::string delimiter = fmt::format("\r\n--{}", *boundary);

  if (!body.starts_with(opening)) return Malformed("multipart body does not start with its boundary");
  std::string_view rest = body.substr(opening.size());
  std::vector<std::string_view> parts;
  for (;;) {
    // One header line, then the empty line.
    size_t line_end = rest.find(kCrlf);
    // The header must come first and be the only line before the blank one; a missing CRLF, a
    // missing header or another content type all fail here.
    if (line_end == std::string_view::npos || !IsJsonTypeHeader(rest.substr(0, line_end))) {
      return Malformed("multipart part lacks its Content-Type: application/json header");
    }
    rest.remove_prefix(line_end + kCrlf.size());
    if (!rest.starts_with(kCrlf)) return Malformed("multipart part has more than one header");
    rest.remove_prefix(kCrlf.size());

    // The content ends at the first CRLF "--B", so a body may hold line breaks and dashes but not
    // that sequence; if a body holds CRLF "--B" followed by other text, the part is cut there and
    // the checks after the delimiter fail.
    size_t end = rest.find(delimiter);
    if (end == std::string_view::npos) return Malformed("multipart part is not closed");
    // Checked only once a part is known to be closed, so with max_parts 3 a fourth closed part
    // fails; a max_parts of 0 refuses every body.
    if (parts.size() == max_parts) return Malformed("multipart body has too many parts");
    parts.push_back(rest.substr(0, end));
    rest.remove_prefix(end + delimiter.size());

    if (rest.starts_with(kCrlf)) {
      rest.remove_prefix(kCrlf.size());
      continue;
    }
    if (rest.starts_with("--")) {
      rest.remove_prefix(2);
      // After "--B--", only nothing or a single CRLF may remain; anything else is an epilogue.
      if (!rest.empty() && rest != kCrlf) return Malformed("multipart body has data after its end");
      return parts;
    }
    return Malformed("multipart boundary is followed by neither a line end nor its closing");
  }
}

}  // namespace vintu::wire
