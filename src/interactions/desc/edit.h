// Editing an item's description in the user's editor: the description goes
// to a temporary file, the editor runs on it in the foreground, and the saved
// bytes become the item's description.
#pragma once

#include <string>
#include <string_view>

namespace vintu::interactions::desc {

// How an edit ended: the text for standard output (empty, or one or more
// messages each ending in a line break) and the status the process ends with
// (0: the process carries on).
struct EditOutcome {
  std::string message;
  int exit_status = 0;
};

// Writes `desc` to a DescTempFile, runs config::GetEditor() on it, and
// stores the saved file's bytes unchanged as the description of item `id`
// (store::tree::UpdateDesc), then removes the file. Prints nothing and never
// exits; the outcome carries the messages (each %v is an error's text):
// - "Could not write tmp file: %v\n", status 1;
// - "Cannot start editor command: %v\n", status 1, the file removed (if that
//   fails, "Cannot clean up tmp file: %v\n" follows);
// - "Cannot open editor: %v\n" (non-zero exit or failed wait), status 1;
// - "Cannot read tmp file: %v\n", status 1;
// - "Cannot attach description to task: %v\n", status 1;
// - "Cannot clean up tmp file: %v\n" after storing, status 0.
// The file stays behind on the last four failures, so no edit is lost. The
// stored description changes only when every step before storing succeeded.
EditOutcome EditDesc(std::string_view id, std::string_view desc);

// EditDesc, then prints the outcome's message to standard output; when its
// status is not 0, flushes standard output and ends the process with it.
void InteractiveDescFlow(std::string_view id, std::string_view desc);

}  // namespace vintu::interactions::desc
