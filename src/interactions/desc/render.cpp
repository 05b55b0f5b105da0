/*
 * Keeps the run-wide reference list between calls. Each render moves the list into the Markdown
 * renderer and keeps the list that the renderer returns.
 */
#include "interactions/desc/render.h"

#include <utility>

#include "libs/mdrenderer/mdrenderer.h"

namespace vintu::interactions::desc {
namespace {

std::vector<TextRef> g_all_refs;
bool g_any_rendered = false;

}  // namespace

Description RenderDesc(std::string_view desc) {
  libs::mdrenderer::Description rendered = libs::mdrenderer::Render(desc, std::move(g_all_refs));
  // Copied, not moved, because rendered.Refs is moved into the result below.
  g_all_refs = rendered.Refs;
  g_any_rendered = true;
  return Description{std::move(rendered.Description), std::move(rendered.Refs)};
}

const std::vector<TextRef>& AllRefs() { return g_all_refs; }

bool AnyDescRendered() { return g_any_rendered; }

}  // namespace vintu::interactions::desc
