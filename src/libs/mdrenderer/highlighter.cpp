#include "libs/mdrenderer/highlighter.h"

#include <dlfcn.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

#include "libs/mdrenderer/highlight_plugin.h"
#include "libs/mdrenderer/install_dirs.h"
#include "logger/logger.h"

namespace vintu::libs::mdrenderer {
namespace {

constexpr char kPluginFile[] = "libvintu_highlight.so";
constexpr char kStyleFile[] = "code.style";

// The directory of the running program; empty when its path cannot be read.
std::filesystem::path programDir() {
  std::error_code ec;
  std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return {};
  return exe.parent_path();
}

// The functions of the highlighting module.
struct Plugin {
  decltype(&vintu_highlight_find_lexer) find_lexer = nullptr;
  decltype(&vintu_highlight_code) highlight = nullptr;
  decltype(&vintu_highlight_free) free = nullptr;
};

// The last dynamic-loading error, never null.
const char* dlReason() {
  const char* reason = dlerror();
  return reason != nullptr ? reason : "unknown error";
}

// Looks `name` up in the module `handle`; nullptr (logged) when missing.
template <class F>
F symbol(void* handle, const char* name) {
  void* found = dlsym(handle, name);
  if (found == nullptr) logger::Debugf("Code is not highlighted: {}", dlReason());
  return reinterpret_cast<F>(found);
}

// The module's path: in the install layout (lib/vintu beside bin/), else
// beside the program (the build tree); empty when neither exists.
std::string pluginPath(const std::filesystem::path& dir) {
  std::error_code ec;
  for (const std::filesystem::path& candidate :
       {dir / kPluginDirFromBinary / kPluginFile, dir / kPluginFile}) {
    if (std::filesystem::is_regular_file(candidate, ec)) return candidate.lexically_normal();
  }
  return "";
}

std::optional<Plugin> loadPlugin() {
  std::filesystem::path dir = programDir();
  std::string path = dir.empty() ? "" : pluginPath(dir);
  if (path.empty()) {
    logger::Errorf("Code blocks are shown without highlighting: {} is missing", kPluginFile);
    return std::nullopt;
  }
  // Never closed: the module stays until the process exits.
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    logger::Errorf("Code blocks are shown without highlighting: {}", dlReason());  // names the path
    return std::nullopt;
  }
  Plugin plugin;
  plugin.find_lexer = symbol<decltype(plugin.find_lexer)>(handle, "vintu_highlight_find_lexer");
  plugin.highlight = symbol<decltype(plugin.highlight)>(handle, "vintu_highlight_code");
  plugin.free = symbol<decltype(plugin.free)>(handle, "vintu_highlight_free");
  if (!plugin.find_lexer || !plugin.highlight || !plugin.free) return std::nullopt;
  return plugin;
}

// The module, loaded on first use; nullptr when it cannot be loaded.
const Plugin* plugin() {
  static const std::optional<Plugin> loaded = loadPlugin();
  return loaded ? &*loaded : nullptr;
}

// Owns a text the module returned.
class PluginText {
 public:
  PluginText(const Plugin& plugin, char* text) : text_(text, plugin.free) {}
  explicit operator bool() const { return text_ != nullptr; }
  const char* get() const { return text_.get(); }

 private:
  std::unique_ptr<char, decltype(&vintu_highlight_free)> text_;
};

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

}  // namespace

std::string FindLexer(std::string_view language) {
  const Plugin* p = plugin();
  if (p == nullptr) return std::string(language);
  std::string name(language);
  char* error = nullptr;
  PluginText lexer(*p, p->find_lexer(name.c_str(), &error));
  PluginText reason(*p, error);
  if (reason) logger::Debugf("{}", reason.get());
  return lexer ? std::string(lexer.get()) : std::string();
}

std::optional<std::string> Highlight(std::string_view code, const std::string& lexer) {
  const Plugin* p = plugin();
  if (p == nullptr) return std::nullopt;
  const std::string& style = existingStyle();
  if (style.empty()) return std::nullopt;
  size_t size = 0;
  char* error = nullptr;
  PluginText highlighted(
      *p, p->highlight(code.data(), code.size(), lexer.c_str(), style.c_str(), &size, &error));
  PluginText reason(*p, error);
  if (!highlighted) {
    logger::Debugf("{}", reason ? reason.get() : "Code could not be highlighted");
    return std::nullopt;
  }
  return std::string(highlighted.get(), size);
}

std::string CodeStylePath() {
  std::filesystem::path dir = programDir();
  if (dir.empty()) return "";
  std::error_code ec;
  std::filesystem::path installed = (dir / kDataDirFromBinary / kStyleFile).lexically_normal();
  if (std::filesystem::is_regular_file(installed, ec)) return installed;
  return (dir / "share" / "vintu" / kStyleFile).string();
}

}  // namespace vintu::libs::mdrenderer
