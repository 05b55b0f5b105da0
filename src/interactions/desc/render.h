// Rendering item descriptions for the tree view, with the run-wide list of
// numbered references: numbers keep counting across every description
// rendered in one run of the program.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "types/types.h"

namespace vintu::interactions::desc {

// A rendered description: the terminal text and the run's references so far.
struct Description {
  std::string Description;
  std::vector<TextRef> Refs;
};

// Renders the Markdown `desc`, numbering its links, images and code blocks
// after the references of the descriptions rendered before it in this run.
Description RenderDesc(std::string_view desc);

// The references collected by every RenderDesc of this run, in order.
const std::vector<TextRef>& AllRefs();

// True once RenderDesc ran in this process.
bool AnyDescRendered();

}  // namespace vintu::interactions::desc
