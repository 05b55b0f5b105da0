// libvintu_highlight.so: the language-map lookup and the highlighting, on
// GNU source-highlight. Built as its own module and loaded with dlopen by
// highlighter.cpp; it uses nothing else of the program.
#include "libs/mdrenderer/highlight_plugin.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <initializer_list>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>

#include <srchilite/langmap.h>
#include <srchilite/settings.h>
#include <srchilite/sourcehighlight.h>

namespace {

// Above these sizes source-highlight's regular expressions can take seconds
// (their cost grows with the square of a line's length), so the code is
// shown plain.
constexpr size_t kMaxHighlightBytes = 32 * 1024;
constexpr size_t kMaxHighlightLine = 512;

// The language definition that highlights nothing.
constexpr char kPlainTextLexer[] = "nohilite.lang";

// A malloc'd, NUL-terminated copy of `text`; NULL when memory runs out.
char* copyOut(std::string_view text) {
  auto* out = static_cast<char*>(std::malloc(text.size() + 1));
  if (out == nullptr) return nullptr;
  std::memcpy(out, text.data(), text.size());
  out[text.size()] = '\0';
  return out;
}

// Sets *error to the concatenation of `parts` (left NULL when memory runs
// out) and returns NULL: the failure of every export. Never throws, so that
// it is safe in a catch block.
char* fail(char** error, std::initializer_list<std::string_view> parts) {
  size_t size = 0;
  for (std::string_view part : parts) size += part.size();
  *error = static_cast<char*>(std::malloc(size + 1));
  if (*error == nullptr) return nullptr;
  char* end = *error;
  for (std::string_view part : parts) end = std::copy(part.begin(), part.end(), end);
  *end = '\0';
  return nullptr;
}

const std::string& dataDir() {
  static const std::string dir = srchilite::Settings::getDefaultDataDir();
  return dir;
}

struct LangMap {
  std::map<std::string, std::string, std::less<>> lexers;  // empty when unreadable
  std::string error;                                       // why it is unreadable
};

// Fence names users write that source-highlight's map lacks, with the
// language file that serves them; one whose file is not installed is left
// out, so that name stays plain text.
constexpr std::pair<const char*, const char*> kAliases[] = {
    {"rust", "rust.lang"},       {"typescript", "javascript.lang"}, {"ts", "javascript.lang"},
    {"toml", "desktop.lang"},    {"dockerfile", "sh.lang"},          {"jsonc", "json.lang"},
    {"shell", "sh.lang"},        {"sh", "sh.lang"},                  {"zsh", "zsh.lang"},
    {"yaml", "yaml.lang"},       {"yml", "yaml.lang"},
};

bool langFileExists(std::string_view file) {
  std::string path = dataDir() + "/" + std::string(file);
  FILE* f = std::fopen(path.c_str(), "r");
  if (f == nullptr) return false;
  std::fclose(f);
  return true;
}

// The language map, read once, with the aliases above added.
const LangMap& langMap() {
  static const LangMap map = [] {
    LangMap out;
    try {
      srchilite::LangMap lang_map(dataDir(), "lang.map");
      lang_map.open();
      out.lexers.insert(lang_map.begin(), lang_map.end());
      for (const auto& [name, file] : kAliases) {
        if (!out.lexers.contains(name) && langFileExists(file)) out.lexers.emplace(name, file);
      }
    } catch (const std::exception& e) {
      out.error = "Could not read the language map of " + dataDir() + ": " + e.what();
    } catch (...) {
      out.error = "Could not read the language map of " + dataDir();
    }
    return out;
  }();
  return map;
}

std::string lookUp(std::string_view language) {
  const auto& lexers = langMap().lexers;
  auto it = lexers.find(language);
  return it == lexers.end() ? std::string() : it->second;
}

std::string findLexer(std::string_view language) {
  if (language == "text") return kPlainTextLexer;
  if (std::string lexer = lookUp(language); !lexer.empty()) return lexer;
  std::string lower(language);
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) {
    return static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  });
  return lookUp(lower);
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

// The process's highlighter and the style it was made with. It keeps every
// language definition it has loaded, so later code in the same language is
// highlighted without parsing the definition again.
struct Cached {
  std::unique_ptr<srchilite::SourceHighlight> highlighter;
  std::string style;
};

Cached& cached() {
  static Cached c;
  return c;
}

// Throws what source-highlight throws.
std::string highlight(std::string_view code, const std::string& lexer, const std::string& style) {
  Cached& c = cached();
  if (!c.highlighter || c.style != style) {
    c.highlighter.reset();
    auto highlighter = std::make_unique<srchilite::SourceHighlight>("esc.outlang");
    highlighter->setDataDir(dataDir());
    highlighter->setStyleFile(style);
    c.highlighter = std::move(highlighter);
    c.style = style;
  }
  std::istringstream in{std::string(code)};
  std::ostringstream out;
  c.highlighter->highlight(in, out, lexer);
  return out.str();
}

}  // namespace

extern "C" {

char* vintu_highlight_find_lexer(const char* language, char** error) {
  *error = nullptr;
  try {
    static bool reported = false;
    std::string lexer = findLexer(language);
    if (const std::string& map_error = langMap().error; !map_error.empty() && !reported) {
      reported = true;
      *error = copyOut(map_error);
    }
    return lexer.empty() ? nullptr : copyOut(lexer);
  } catch (const std::exception& e) {
    return fail(error, {"Could not look up a language: ", e.what()});
  } catch (...) {
    return fail(error, {"Could not look up a language"});
  }
}

char* vintu_highlight_code(const char* code, size_t code_size, const char* lexer,
                           const char* style_path, size_t* out_size, char** error) {
  *error = nullptr;
  *out_size = 0;
  std::string_view text(code, code_size);
  try {
    if (code_size > kMaxHighlightBytes || longestLine(text) > kMaxHighlightLine) {
      return fail(error, {"Code of ", std::to_string(code_size), " bytes is too big to highlight"});
    }
    std::string highlighted = highlight(text, lexer, style_path);
    char* out = copyOut(highlighted);
    if (out == nullptr) return fail(error, {"Out of memory"});
    *out_size = highlighted.size();
    return out;
  } catch (const std::exception& e) {
    cached().highlighter.reset();
    return fail(error, {"Could not highlight ", lexer, " code: ", e.what()});
  } catch (...) {
    cached().highlighter.reset();
    return fail(error, {"Could not highlight ", lexer, " code"});
  }
}

void vintu_highlight_free(char* text) { std::free(text); }

}  // extern "C"
