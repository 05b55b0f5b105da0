// The width output is drawn to: the columns of the terminal standard output
// is, decided once by the program's entry and passed to whatever draws.
#pragma once

namespace vintu::colormgmt {

// The terminal's columns when standard output is a terminal: `window_columns`
// (the window size the terminal reports; 0 when unknown), else `columns_env`
// (COLUMNS; null when unset) when it is a positive number. Returns 0 (no
// limit: output keeps its own widths) when standard output is not a
// terminal or neither gives a width.
int DecideColumns(bool stdout_is_terminal, int window_columns, const char* columns_env);

// DecideColumns on this process's standard output (TIOCGWINSZ) and COLUMNS.
int DecideColumnsForThisProcess();

}  // namespace vintu::colormgmt
