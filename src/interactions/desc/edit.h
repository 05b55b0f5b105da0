// Editing an item's description in the user's editor: the description goes
// to a temporary file, the editor runs on it in the foreground, and the saved
// bytes become the item's description. The file holding the user's text is
// removed only once that text is stored; whenever a failure leaves it, its
// path is printed so the edit can be recovered.
#pragma once

#include <expected>
#include <string>
#include <string_view>

#include "fileio/temp_file.h"
#include "localdb/db_handle.h"
#include "types/error.h"

namespace vintu::interactions::desc {

// How an edit ended: the text for standard output (empty, or one or more
// messages each ending in a line break) and the status the process ends with
// (0: the process carries on).
struct EditOutcome {
  std::string message;
  int exit_status = 0;
};

// The text saved in the editor, and the temporary file that still holds it.
struct EditedText {
  std::string text;
  fileio::TempFile file;
};

// Writes `desc` to a DescTempFile, runs the command `editor` on it and reads
// the saved bytes back unchanged. The file stays (owned by the result) for
// the caller to Finish or Keep. Prints nothing; a failure is the outcome
// (each {} an error's text), status 1:
// - "Could not write tmp file: {}\n";
// - "Cannot start editor command: {}; set editor in config.toml to an
//   installed editor\n", the file removed (if that fails,
//   "Cannot clean up tmp file: {}\n" follows);
// - "Cannot open editor: {}\n" (non-zero exit or failed wait) and
//   "Your text is kept in <path>\n", the file kept;
// - "Cannot read tmp file: {}\n" and "Your text is kept in <path>\n" (a
//   symbolic link or anything but a regular file in its place included);
// - on SIGHUP or SIGTERM while the editor runs, "Your text is kept in
//   <path>\n", or nothing when the editor removed the file.
std::expected<EditedText, EditOutcome> RunEditor(std::string_view desc, const std::string& editor);

// Removes the file of a stored edit: "" or "Cannot clean up tmp file: {}\n",
// status 0.
EditOutcome Finish(EditedText& edited);

// Keeps the file of an edit and returns the line saying where:
// "Your text is kept in <path>\n".
std::string Keep(EditedText& edited);

// Keeps the file of an edit whose text could not be stored: "Cannot attach
// description to task: {}\n" with `err`, then "Your text is kept in
// <path>\n", status 1.
EditOutcome KeepUnstored(EditedText& edited, const Error& err);

// RunEditor, then stores the text as the description of item `id`
// (store::tree::UpdateDesc), then Finish. The stored description changes
// only when every step before storing succeeded.
EditOutcome EditDesc(localdb::Db& db, std::string_view id, std::string_view desc, const std::string& editor);

}  // namespace vintu::interactions::desc
