// The reader of the calendar page's upload form: a multipart/form-data body
// (RFC 7578) as browsers send it.
#pragma once

#include <string_view>

#include "types/error.h"

namespace vintu::server {

// The content of the part named `name` in `body`, framed by the boundary of
// `content_type` (multipart/form-data; boundary=B). Each part has header
// lines, among them Content-Disposition: form-data; name="<name>", an empty
// line and its content; a preamble before the first boundary line and an
// epilogue after the closing one are ignored. The view points into `body`.
// Not such a body, or no part of that name: kMalformed.
Result<std::string_view> FormField(std::string_view content_type, std::string_view body,
                                   std::string_view name);

}  // namespace vintu::server
