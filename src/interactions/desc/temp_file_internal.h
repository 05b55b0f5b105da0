// The parts of DescTempFile that tests drive directly: the directory and the
// source of file numbers are parameters.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "types/error.h"

namespace vintu::interactions::desc {

// How many names DescTempFile tries before returning the creation error.
inline constexpr int kMaxNameDraws = 100;

// The directory DescTempFile uses: $TMPDIR when non-empty, else "/tmp".
std::string descTempDir();

// DescTempFile in `dir`, taking each candidate number from `draw_number`.
Result<std::string> createDescTempFile(std::string_view desc, const std::string& dir,
                                       const std::function<int()>& draw_number);

}  // namespace vintu::interactions::desc
