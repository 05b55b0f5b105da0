// The C interface of libvintu_highlight.so, the module that holds GNU
// source-highlight, so that programs load it (and its static initialisers)
// only when they highlight code. Nothing but C types crosses it and no
// exception leaves it. Every text it returns is malloc'd, NUL-terminated and
// released with vintu_highlight_free.
#pragma once

#include <cstddef>

// The module is built with hidden visibility: these are its only exports.
#define VINTU_HIGHLIGHT_API __attribute__((visibility("default")))

extern "C" {

// Returns the language definition file that source-highlight's language map
// (lang.map in its data directory, read once) gives for `language`, a name
// or an alias ("sh", "bash", "py"...), tried as written and then in lower
// case; "text" is the plain-text language. Returns NULL when no language is
// known by that name. On the call that finds the map unreadable (or on any
// internal failure) also sets *error to the reason; *error is NULL otherwise.
VINTU_HIGHLIGHT_API char* vintu_highlight_find_lexer(const char* language, char** error);

// Returns the `code_size` bytes at `code` highlighted with the language
// definition `lexer` (a vintu_highlight_find_lexer result) and the colour
// style file `style_path`, as text with ANSI eight-colour escape sequences;
// *out_size is set to its length. Returns NULL and sets *error to the reason
// when the code is too big to highlight quickly (over 32 KiB, or a line over
// 512 bytes) or source-highlight fails. One highlighter is kept per process,
// with the language definitions it has loaded; a failure drops it, so that
// the next call starts afresh.
VINTU_HIGHLIGHT_API char* vintu_highlight_code(const char* code, size_t code_size,
                                               const char* lexer, const char* style_path,
                                               size_t* out_size, char** error);

// Releases a text returned by this module; NULL is ignored.
VINTU_HIGHLIGHT_API void vintu_highlight_free(char* text);

}  // extern "C"
