/*
 * Builds the JSON text bound as one list parameter. ToJsonArray leaves escaping to nlohmann::json
 * and turns its exception into an Error. ToJsonRows writes the text itself, using appendJsonString
 * to escape and check each text cell. Numbers are formatted in decimal with fmt.
 */
#include "dbutils/json_array.h"

#include <iterator>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

namespace vintu::dbutils {

Result<std::string> ToJsonArray(const std::vector<std::string>& values) {
  try {
    // dump throws on a string that is not valid UTF-8, and the catch below turns that into the
    // Error.
    return nlohmann::json(values).dump();
  } catch (const nlohmann::json::exception& e) {
    return Fail(e.what());
  }
}

namespace {

// Appends `text` as a JSON string; false when it is not valid UTF-8.
bool appendJsonString(std::string& out, std::string_view text) {
  out += '"';
  for (size_t i = 0; i < text.size();) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    // Printable ASCII other than a quote or backslash is copied as is, DEL included.
    if (c >= 0x20 && c < 0x80 && c != '"' && c != '\\') {
      out += static_cast<char>(c);
      ++i;
    } else if (c < 0x80) {
      static constexpr char kHex[] = "0123456789abcdef";
      const char escaped[] = {'\\', 'u', '0', '0', kHex[c >> 4], kHex[c & 0xF]};
      if (c == '"' || c == '\\') {
        out += '\\';
        out += static_cast<char>(c);
      } else {
        out.append(escaped, sizeof escaped);
      }
      ++i;
    } else {
      // A lead byte and its continuation bytes, with no overlong form, no
      // surrogate and nothing above U+10FFFF.
      const size_t len = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC2 ? 2 : 0;
      // A lead byte above F4 would start a code point above U+10FFFF. The size check catches a
      // sequence cut off by the end of the text.
      if (len == 0 || c > 0xF4 || i + len > text.size()) return false;
      for (size_t k = 1; k < len; ++k) {
        if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return false;
      }
      const unsigned char next = static_cast<unsigned char>(text[i + 1]);
      // The second byte rules out overlong forms after E0 and F0, surrogates after ED (ED A0 80
      // would be U+D800), and code points above U+10FFFF after F4.
      if ((c == 0xE0 && next < 0xA0) || (c == 0xED && next >= 0xA0) ||
          (c == 0xF0 && next < 0x90) || (c == 0xF4 && next >= 0x90)) {
        return false;
      }
      out.append(text.substr(i, len));
      i += len;
    }
  }
  out += '"';
  return true;
}

}  // namespace

Result<std::string> ToJsonRows(const std::vector<std::vector<JsonCell>>& rows) {
  // An empty list of rows gives "[]".
  std::string out = "[";
  for (size_t r = 0; r < rows.size(); ++r) {
    out += r == 0 ? "[" : ",[";
    for (size_t c = 0; c < rows[r].size(); ++c) {
      if (c > 0) out += ',';
      const JsonCell& cell = rows[r][c];
      if (const auto* text = std::get_if<std::string_view>(&cell)) {
        if (!appendJsonString(out, *text)) {
          return Fail(fmt::format("row {}, cell {}: not valid UTF-8", r, c));
        }
      } else {
        // A cell that is not a text is an int64_t, written in decimal.
        fmt::format_to(std::back_inserter(out), "{}", std::get<int64_t>(cell));
      }
    }
    out += ']';
  }
  out += ']';
  return out;
}

}  // namespace vintu::dbutils
