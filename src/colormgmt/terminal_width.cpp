/*
 * Chooses the output width: the terminal's reported window size first, then a numeric COLUMNS, and
 * 0 whenever output is not a terminal.
 */
#include "colormgmt/terminal_width.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <charconv>
#include <cstdlib>
#include <string_view>

namespace vintu::colormgmt {

int DecideColumns(bool stdout_is_terminal, int window_columns, const char* columns_env) {
  if (!stdout_is_terminal) return 0;
  if (window_columns > 0) return window_columns;
  if (columns_env == nullptr) return 0;
  std::string_view text(columns_env);
  int columns = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), columns);
  // from_chars must consume the whole text and give a positive number, so "72x", "", "-5" and "0"
  // all yield 0.
  if (ec != std::errc() || end != text.data() + text.size() || columns <= 0) return 0;
  return columns;
}

int DecideColumnsForThisProcess() {
  const bool terminal = isatty(STDOUT_FILENO) == 1;
  winsize size{};
  int window_columns = 0;
  // A failed ioctl leaves window_columns at 0, so COLUMNS gets its turn.
  if (terminal && ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0) window_columns = size.ws_col;
  return DecideColumns(terminal, window_columns, std::getenv("COLUMNS"));
}

}  // namespace vintu::colormgmt
