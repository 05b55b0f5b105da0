#include "interactions/desc/edit.h"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <iostream>

#include <fmt/format.h>

#include "config/config.h"
#include "config/file_io.h"
#include "interactions/desc/editor.h"
#include "interactions/desc/temp_file.h"
#include "logger/logger.h"
#include "store/tree/tree.h"

namespace vintu::interactions::desc {
namespace {

// Removes the temporary file; the clean-up message when that fails.
std::string removeTempFile(const std::string& path) {
  if (unlink(path.c_str()) == 0) return "";
  return fmt::format("Cannot clean up tmp file: {}\n", ErrnoError("remove", path, errno).text);
}

EditOutcome fail(std::string message) { return EditOutcome{std::move(message), 1}; }

}  // namespace

EditOutcome EditDesc(std::string_view id, std::string_view desc) {
  logger::Debugf("No file given, interactive mode.");
  auto path = DescTempFile(desc);
  if (!path) return fail(fmt::format("Could not write tmp file: {}\n", path.error().text));

  auto editor = EditorProcess::Start(config::GetEditor(), *path);
  if (!editor) {
    return fail(fmt::format("Cannot start editor command: {}\n", editor.error().text) +
                removeTempFile(*path));
  }
  auto waited = editor->Wait();
  if (!waited) return fail(fmt::format("Cannot open editor: {}\n", waited.error().text));

  auto content = config::ReadWholeFile(*path);
  if (!content) return fail(fmt::format("Cannot read tmp file: {}\n", content.error().text));
  auto stored = store::tree::UpdateDesc(id, *content);
  if (!stored) {
    return fail(fmt::format("Cannot attach description to task: {}\n", stored.error().text));
  }
  return EditOutcome{removeTempFile(*path), 0};
}

void InteractiveDescFlow(std::string_view id, std::string_view desc) {
  EditOutcome outcome = EditDesc(id, desc);
  std::cout << outcome.message;
  if (outcome.exit_status == 0) return;
  std::cout.flush();
  std::exit(outcome.exit_status);
}

}  // namespace vintu::interactions::desc
