// The terminal as the autoscheduler's handler gives it to the workflow:
// writing to standard output and reading one line of standard input.
#pragma once

#include <string_view>

#include "scheduler/workflow/scheduler.h"

namespace vintu::cmd {

// Writes `text` to standard output and flushes it.
void PrintToStdout(std::string_view text);

// Reads standard input up to and including the next line feed. Failure: end
// of input or a read error before a line feed, with what was read.
interactions::scheduler::LineRead ReadStdinLine();

}  // namespace vintu::cmd
