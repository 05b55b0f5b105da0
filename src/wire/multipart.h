// The multipart/mixed body of the signed requests, written by the client and
// read by the server: parts that each carry exactly one header,
// "Content-Type: application/json". The writer's framing is the one layout
// the strict reader accepts.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "types/error.h"

namespace vintu::wire {

// The largest request body the server reads, in bytes.
inline constexpr size_t kMaxBodyBytes = 64 * 1024;

// Writes multipart framing into a string it does not own:
// "--B\r\n<headers>\r\n<body>" for the first part, "\r\n--B\r\n..." for the
// next, and "\r\n--B--\r\n" on Close.
class MultipartWriter {
 public:
  // REQUIRES: `sink` outlives the writer. `boundary` is 1 to 70 characters
  // that never occur in a part's body.
  MultipartWriter(std::string* sink, std::string boundary)
      : sink_(sink), boundary_(std::move(boundary)) {}

  const std::string& Boundary() const { return boundary_; }
  // Writes a part whose one header is "Content-Type: <content_type>".
  void WritePart(std::string_view content_type, std::string_view body);
  // Writes the closing boundary line. Nothing is written after it.
  void Close();

 private:
  std::string* sink_;
  std::string boundary_;
  bool first_ = true;
};

// 30 bytes from the cryptographic random source as 60 lower-case hex digits.
// Errors: the random source fails.
Result<std::string> NewBoundary();

// Returns the boundary named by a Content-Type value of the form
// <media_type>; boundary="B" (quotes optional, media type and parameter name
// in any case). The boundary is 1 to 70 characters of the set RFC 2046
// allows, not ending in a space. Anything else: kMalformed.
Result<std::string> MultipartBoundary(std::string_view content_type,
                                      std::string_view media_type = "multipart/mixed");

// Splits `body`, framed by `content_type`'s boundary, into the contents of its
// parts, in order. The body is exactly: "--B" CRLF, then for each part the
// header line "Content-Type: application/json" CRLF, an empty line and the
// content, parts separated by CRLF "--B" CRLF, and closed by CRLF "--B--"
// with an optional final CRLF. No preamble, no epilogue, no other header.
// Between 1 and `max_parts` parts. The views point into `body`; nothing
// beyond its end is read. Any deviation, or a body over kMaxBodyBytes:
// kMalformed.
Result<std::vector<std::string_view>> ParseMultipart(std::string_view content_type,
                                                     std::string_view body, size_t max_parts);

}  // namespace vintu::wire
