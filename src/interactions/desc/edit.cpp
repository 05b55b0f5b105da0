/*
 * Runs one description edit in stages: RunEditor writes the text to a temporary file, runs the
 * editor on it and reads the saved bytes back, handing the file to the caller inside the result.
 * The caller then stores the text and calls Finish to remove the file, or calls Keep or
 * KeepUnstored to leave it and print its path. EditDesc chains these, so the file is removed only
 * after the store succeeded.
 */
#include "interactions/desc/edit.h"

#include <sys/stat.h>


#include <fmt/format.h>

#include "fileio/fileio.h"
#include "interactions/desc/editor.h"
#include "interactions/desc/temp_file.h"
#include "logger/logger.h"
#include "dbutils/transaction.h"
#include "store/tree/tree.h"

namespace vintu::interactions::desc {
namespace {

// Keep is called before the line is built, so the path printed is that of a file left on disk.
std::string keepLine(fileio::TempFile& file) {
  file.Keep();
  return fmt::format("Your text is kept in {}\n", file.path());
}

EditOutcome failKeeping(fileio::TempFile& file, std::string message) {
  return EditOutcome{message + keepLine(file), 1};
}

}  // namespace

std::expected<EditedText, EditOutcome> RunEditor(std::string_view desc, const std::string& editor_command) {
  logger::Debugf("No file given, interactive mode.");
  auto file = DescTempFile(desc);
  if (!file) {
    return std::unexpected(
        EditOutcome{fmt::format("Could not write tmp file: {}\n", file.error().text), 1});
  }

  auto editor = EditorProcess::Start(editor_command, file->path());
  if (!editor) {
    std::string message = fmt::format(
        "Cannot start editor command: {}; set editor in config.toml to an installed editor\n",
        editor.error().text);
    // The editor never ran, so the file holds only the old description and is removed rather than
    // kept.
    if (auto removed = file->Remove(); !removed) {
      message += fmt::format("Cannot clean up tmp file: {}\n", removed.error().text);
    }
    return std::unexpected(EditOutcome{message, 1});
  }
  auto waited = editor->Wait();
  if (!waited && waited.error().code == ErrorCode::kInterrupted) {
    // Ended by SIGHUP or SIGTERM: the text stays where the editor left it.
    struct stat info {};
    // lstat does not follow links, so a link left in the file's place still counts as present and
    // is kept.
    if (lstat(file->path().c_str(), &info) != 0) {
      file->Keep();  // the editor removed it: nothing to keep or remove
      return std::unexpected(EditOutcome{"", 1});
    }
    return std::unexpected(EditOutcome{keepLine(*file), 1});
  }
  if (!waited) {
    return std::unexpected(
        failKeeping(*file, fmt::format("Cannot open editor: {}\n", waited.error().text)));
  }
  // The file is read as the editor left it, never through a link put in its place.
  auto content = fileio::ReadRegularFileNoFollow(file->path());
  if (!content) {
    return std::unexpected(
        failKeeping(*file, fmt::format("Cannot read tmp file: {}\n", content.error().text)));
  }
  // Moving the file into the result leaves the caller to choose between Finish and Keep.
  return EditedText{std::move(*content), std::move(*file)};
}

EditOutcome Finish(EditedText& edited) {
  auto removed = edited.file.Remove();
  if (removed) return EditOutcome{};
  // The status is 0 even here: the text is already stored, so only the cleanup failed.
  return EditOutcome{fmt::format("Cannot clean up tmp file: {}\n", removed.error().text), 0};
}

std::string Keep(EditedText& edited) { return keepLine(edited.file); }

EditOutcome KeepUnstored(EditedText& edited, const Error& err) {
  return failKeeping(edited.file,
                     fmt::format("Cannot attach description to task: {}\n", err.text));
}

EditOutcome EditDesc(localdb::Db& db, std::string_view id, std::string_view desc,
                     const std::string& editor) {
  auto edited = RunEditor(desc, editor);
  if (!edited) return edited.error();
  // The write transaction starts only after the editor has exited, so none is held open while the
  // user edits.
  auto stored = dbutils::InWriteTransaction(db, [&](const dbutils::WriteTx& tx) {
    return store::tree::UpdateDesc(tx, id, edited->text);
  });
  if (!stored) return KeepUnstored(*edited, stored.error());
  return Finish(*edited);
}

}  // namespace vintu::interactions::desc
