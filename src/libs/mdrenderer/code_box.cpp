#include "libs/mdrenderer/code_box.h"

#include <optional>
#include <string>
#include <string_view>

#include <fmt/format.h>

#include "colormgmt/colormgmt.h"
#include "libs/mdrenderer/highlighter.h"
#include "libs/textbox/textbox.h"

namespace vintu::libs::mdrenderer {
namespace {

constexpr int kCodeWrapLimit = 60;

}  // namespace

std::string RenderCodeBox(std::string_view language, std::string_view code, int64_t ref_num,
                          const colormgmt::Palette& palette) {
  if (language.empty()) language = "text";
  std::string lexer = FindLexer(language);

  textbox::BoxOptions opts;
  opts.FrameColor = [&palette](std::string_view frame) { return palette.Cyan(frame); };
  opts.WrapLimit = kCodeWrapLimit;
  if (lexer.empty()) {
    opts.Title = fmt::format("code [{}]", ref_num);
    return textbox::Draw(code, opts);
  }
  opts.Title = fmt::format("{} [{}]", language, ref_num);
  std::optional<std::string> highlighted;
  if (palette.On()) highlighted = Highlight(code, lexer);
  return textbox::Draw(highlighted ? *highlighted : code, opts);
}

}  // namespace vintu::libs::mdrenderer
