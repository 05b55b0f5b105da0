#include "libs/mdrenderer/highlighter.h"

#include <algorithm>
#include <exception>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <system_error>

#include <srchilite/langmap.h>
#include <srchilite/settings.h>
#include <srchilite/sourcehighlight.h>

#include "logger/logger.h"

namespace vintu::libs::mdrenderer {
namespace {

// Above these sizes source-highlight's regular expressions can take seconds
// (their cost grows with the square of a line's length), so the code is
// shown plain.
constexpr size_t kMaxHighlightBytes = 32 * 1024;
constexpr size_t kMaxHighlightLine = 512;

// The language definition that highlights nothing.
constexpr char kPlainTextLexer[] = "nohilite.lang";

const std::string& dataDir() {
  static const std::string dir = srchilite::Settings::getDefaultDataDir();
  return dir;
}

// The language map, read once; empty when it cannot be read.
const std::map<std::string, std::string, std::less<>>& langMap() {
  static const auto map = [] {
    std::map<std::string, std::string, std::less<>> out;
    try {
      srchilite::LangMap lang_map(dataDir(), "lang.map");
      lang_map.open();
      out.insert(lang_map.begin(), lang_map.end());
    } catch (const std::exception& e) {
      logger::Debugf("Could not read the language map of {}: {}", dataDir(), e.what());
    } catch (...) {
      logger::Debugf("Could not read the language map of {}", dataDir());
    }
    return out;
  }();
  return map;
}

std::string lookUp(std::string_view language) {
  const auto& map = langMap();
  auto it = map.find(language);
  return it == map.end() ? std::string() : it->second;
}

size_t longestLine(std::string_view text) {
  size_t longest = 0;
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = std::min(text.find('\n', start), text.size());
    longest = std::max(longest, end - start);
    start = end + 1;
  }
  return longest;
}

// The style file when it exists, else "" (looked up once).
const std::string& existingStyle() {
  static const std::string path = [] {
    std::string candidate = CodeStylePath();
    std::error_code ec;
    if (!candidate.empty() && std::filesystem::is_regular_file(candidate, ec)) return candidate;
    logger::Debugf("No code style at '{}': code blocks are not highlighted", candidate);
    return std::string();
  }();
  return path;
}

// The process's highlighter. It keeps every language definition it has
// loaded, so later code in the same language is highlighted without parsing
// the definition again. Dropped after a failure, so that the next call
// starts afresh.
std::unique_ptr<srchilite::SourceHighlight>& cachedHighlighter() {
  static std::unique_ptr<srchilite::SourceHighlight> highlighter;
  return highlighter;
}

}  // namespace

std::string FindLexer(std::string_view language) {
  if (language == "text") return kPlainTextLexer;
  if (std::string lexer = lookUp(language); !lexer.empty()) return lexer;
  std::string lower(language);
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) {
    return static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  });
  return lookUp(lower);
}

std::optional<std::string> Highlight(std::string_view code, const std::string& lexer) {
  if (code.size() > kMaxHighlightBytes || longestLine(code) > kMaxHighlightLine) {
    logger::Debugf("Code of {} bytes is too big to highlight", code.size());
    return std::nullopt;
  }
  const std::string& style = existingStyle();
  if (style.empty()) return std::nullopt;
  std::unique_ptr<srchilite::SourceHighlight>& highlighter = cachedHighlighter();
  try {
    if (!highlighter) {
      highlighter = std::make_unique<srchilite::SourceHighlight>("esc.outlang");
      highlighter->setDataDir(dataDir());
      highlighter->setStyleFile(style);
    }
    std::istringstream in{std::string(code)};
    std::ostringstream out;
    highlighter->highlight(in, out, lexer);
    return out.str();
  } catch (const std::exception& e) {
    logger::Debugf("Could not highlight {} code: {}", lexer, e.what());
  } catch (...) {
    logger::Debugf("Could not highlight {} code", lexer);
  }
  highlighter.reset();
  return std::nullopt;
}

std::string CodeStylePath() {
  std::error_code ec;
  std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return "";
  return (exe.parent_path().parent_path() / "share" / "vintu" / "code.style").string();
}

}  // namespace vintu::libs::mdrenderer
