/*
 * Builds the framed box for a code block: takes its title from whether FindLexer knows the
 * language, highlights only with colour on, and hands the text to textbox::Draw. With a narrow
 * max_width, every line is first cut to the wrap limit with a marker, so Draw has nothing to wrap.
 */
#include "libs/mdrenderer/code_box.h"

#include <optional>
#include <string>
#include <string_view>

#include <fmt/format.h>

#include "colormgmt/colormgmt.h"
#include "libs/mdrenderer/highlighter.h"
#include "libs/textbox/terminal_text.h"
#include "libs/textbox/textbox.h"

namespace vintu::libs::mdrenderer {
namespace {

constexpr int kCodeWrapLimit = 60;
// Columns the frame and its padding take beside the code.
constexpr int kFrameWidth = 4;
constexpr char kCutMarker[] = "…";

// `code` with every line wider than `limit` columns cut to `limit` - 1
// columns and the marker.
std::string cutLines(std::string_view code, int limit) {
  std::string out;
  out.reserve(code.size());
  size_t start = 0;
  for (;;) {
    const size_t end = code.find('\n', start);
    // An npos length takes the rest of the text as the last line; a newline goes only between
    // lines, so a trailing newline leaves an empty last line.
    std::string_view line = code.substr(start, end == std::string_view::npos ? end : end - start);
    if (textbox::DisplayWidth(line) > limit) {
      out += textbox::Truncate(line, limit - 1);
      out += kCutMarker;
    } else {
      out += line;
    }
    if (end == std::string_view::npos) break;
    out += '\n';
    start = end + 1;
  }
  return out;
}

}  // namespace

std::string RenderCodeBox(std::string_view language, std::string_view code, int64_t ref_num,
                          const colormgmt::Palette& palette, int max_width) {
  if (language.empty()) language = "text";
  std::string lexer = FindLexer(language);

  textbox::BoxOptions opts;
  opts.FrameColor = [&palette](std::string_view frame) { return palette.Cyan(frame); };
  opts.WrapLimit = kCodeWrapLimit;
  // With 4 frame columns, cutting starts below a max_width of 64. At 14 the limit is 10, and
  // "01234567890" becomes nine digits and the marker.
  const bool cut = max_width > 0 && max_width - kFrameWidth < kCodeWrapLimit;
  if (cut) opts.WrapLimit = max_width - kFrameWidth;
  std::optional<std::string> highlighted;
  if (lexer.empty()) {
    opts.Title = fmt::format("code [{}]", ref_num);
  } else {
    opts.Title = fmt::format("{} [{}]", language, ref_num);
    if (palette.On()) highlighted = Highlight(code, lexer);
  }
  std::string_view shown = highlighted ? std::string_view(*highlighted) : code;
  if (!cut) return textbox::Draw(shown, opts);
  return textbox::Draw(cutLines(shown, opts.WrapLimit), opts);
}

}  // namespace vintu::libs::mdrenderer
