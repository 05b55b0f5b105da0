// The strict reader of signed request bodies: a "multipart/mixed" body whose
// parts each carry exactly one header, "Content-Type: application/json".
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "types/error.h"

namespace vintu::server {

// The largest request body the server reads, in bytes.
inline constexpr size_t kMaxBodyBytes = 64 * 1024;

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
// Between 1 and `max_parts` parts. The views point into `body`.
// Any deviation, or a body over kMaxBodyBytes: kMalformed.
Result<std::vector<std::string_view>> ParseMultipart(std::string_view content_type,
                                                     std::string_view body, size_t max_parts);

}  // namespace vintu::server
