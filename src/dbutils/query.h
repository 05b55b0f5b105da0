// One statement in one call: Exec, QueryOne and QueryAll prepare `sql` in the
// transaction, bind `args` to $1, $2, ... by their types, run it, and read
// the rows, either as typed columns (QueryOne<std::string, int64_t>(...)) or
// with a row reader (a function of const Statement&). Bound types: text
// (std::string, std::string_view, const char*), integers, double, Time
// (Unix seconds), Duration (nanoseconds) and std::nullopt (NULL). Column
// types: std::string, int64_t, int, bool, double, Time, Duration; NULL reads
// as "", 0, false or the unset time (dbutils.h).
#pragma once

#include "localdb/database_layer.h"

#include <algorithm>
#include <concepts>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "dbutils/dbutils.h"
#include "dbutils/transaction.h"
#include "types/error.h"
#include "types/time.h"

namespace vintu::dbutils {

inline void Bind(Statement& stmt, int index, std::string_view text) { stmt.BindText(index, text); }
inline void Bind(Statement& stmt, int index, const std::string& text) {
  stmt.BindText(index, text);
}
inline void Bind(Statement& stmt, int index, const char* text) { stmt.BindText(index, text); }
// Text that stays alive and unchanged until the statement it is bound to has
// run, such as a field of the rows InsertRows writes: bound without a copy.
struct KeptText {
  std::string_view text;
};
inline void Bind(Statement& stmt, int index, KeptText kept) { stmt.BindKeptText(index, kept.text); }
template <std::integral I>
  requires(!std::same_as<I, bool> && !std::same_as<I, char>)
void Bind(Statement& stmt, int index, I value) {
  stmt.BindInt(index, static_cast<int64_t>(value));
}
inline void Bind(Statement& stmt, int index, double value) { stmt.BindDouble(index, value); }
inline void Bind(Statement& stmt, int index, Time t) { stmt.BindTime(index, t); }
inline void Bind(Statement& stmt, int index, Duration d) { stmt.BindDuration(index, d); }
inline void Bind(Statement& stmt, int index, std::nullopt_t) { stmt.BindNull(index); }

template <class... Args>
void BindAll(Statement& stmt, const Args&... args) {
  int index = 0;
  (Bind(stmt, ++index, args), ...);
}

// Column `col` of the current row as a T, one of the column types above.
template <class T>
T Column(const Statement& stmt, int col) {
  if constexpr (std::is_same_v<T, std::string>) {
    return GetString(stmt, col);
  } else if constexpr (std::is_same_v<T, bool>) {
    return GetInt(stmt, col) != 0;
  } else if constexpr (std::is_integral_v<T>) {
    return static_cast<T>(GetInt(stmt, col));
  } else if constexpr (std::is_same_v<T, double>) {
    return GetDouble(stmt, col);
  } else if constexpr (std::is_same_v<T, Time>) {
    return GetTime(stmt, col);
  } else {
    static_assert(std::is_same_v<T, Duration>, "not a column type");
    return GetDuration(stmt, col);
  }
}

// The columns `Cols` of the current row, from column 0: the value itself for
// one column, a tuple for several.
template <class... Cols, size_t... Index>
std::tuple<Cols...> ReadTuple(const Statement& stmt, std::index_sequence<Index...>) {
  return std::tuple<Cols...>{Column<Cols>(stmt, static_cast<int>(Index))...};
}
template <class... Cols>
auto ReadColumns(const Statement& stmt) {
  if constexpr (sizeof...(Cols) == 1) {
    return Column<Cols...>(stmt, 0);
  } else {
    return ReadTuple<Cols...>(stmt, std::index_sequence_for<Cols...>{});
  }
}

template <class Record, class... Cols, size_t... Index>
Record ReadRecordAt(const Statement& stmt, std::index_sequence<Index...>) {
  return Record{Column<Cols>(stmt, static_cast<int>(Index))...};
}

// A row reader making a `Record` from the columns `Cols`, in order, by brace
// initialisation: its members are declared in the order the statement
// selects the columns (ReadRecord<RefRecord, int64_t, std::string, Time, Time>).
template <class Record, class... Cols>
Record ReadRecord(const Statement& stmt) {
  return ReadRecordAt<Record, Cols...>(stmt, std::index_sequence_for<Cols...>{});
}

template <class R>
concept RowReader = std::invocable<const R&, const Statement&>;

// Prepares `sql` in `tx` with `args` bound.
template <class... Args>
Result<Statement> PrepareBound(const Tx& tx, std::string_view sql, const Args&... args) {
  auto stmt = Statement::Prepare(tx, sql);
  if (stmt) BindAll(*stmt, args...);
  return stmt;
}

// Runs `sql` to completion, discarding any rows.
template <class... Args>
Result<> Exec(const WriteTx& tx, std::string_view sql, const Args&... args) {
  auto stmt = PrepareBound(tx, sql, args...);
  if (!stmt) return std::unexpected(stmt.error());
  return stmt->Exec();
}

// The first row read by `reader`, or nullopt when there is none.
template <RowReader Reader, class... Args>
auto QueryOne(const Tx& tx, std::string_view sql, const Reader& reader, const Args&... args)
    -> Result<std::optional<std::invoke_result_t<const Reader&, const Statement&>>> {
  auto stmt = PrepareBound(tx, sql, args...);
  if (!stmt) return std::unexpected(stmt.error());
  auto row = stmt->Step();
  if (!row) return std::unexpected(row.error());
  if (!*row) return std::nullopt;
  auto first = reader(*stmt);
  // A write's RETURNING rows: the statement is run to its end, so that the
  // write is complete before the statement is finalized.
  if (!sqlite3_stmt_readonly(stmt->get())) {
    if (auto rest = stmt->Exec(); !rest) return std::unexpected(rest.error());
  }
  return first;
}

// The first row's columns `Cols`, or nullopt when there is none.
template <class... Cols, class... Args>
  requires(sizeof...(Cols) > 0)
auto QueryOne(const Tx& tx, std::string_view sql, const Args&... args) {
  return QueryOne(tx, sql, &ReadColumns<Cols...>, args...);
}

// Binds `args` to the parameters numbered from `first`; returns the number
// after the last.
template <class... Args>
int BindFrom(Statement& stmt, int first, const Args&... args) {
  int index = first - 1;
  (Bind(stmt, ++index, args), ...);
  return index + 1;
}

// The most rows InsertRows writes in one statement.
inline constexpr size_t kMaxRowsPerInsert = 1000;

// Inserts one row per element of `rows` (in their order) with statements of
// many rows each: `head` ("INSERT INTO t (a, b) SELECT column1, column2 FROM
// (VALUES "), then `row` ("(?, ?)", its parameters anonymous) once per row,
// as many rows as the connection's parameter limit and kMaxRowsPerInsert
// allow, then `tail` (")"); the statement of a full batch is prepared once.
// A subquery belongs in `head`: written once per row, each would hold a
// cursor of its own while the rows are inserted. `bind_row(stmt, first,
// element)` binds the element's `row_params` values from the parameter
// number `first` (BindFrom) and returns the number after them; the elements
// live until the statements have run, so their texts may be bound as
// KeptText. Stops at the first error, which the caller's transaction takes
// back.
template <class Rows, class BindRow>
Result<> InsertRows(const WriteTx& tx, std::string_view head, std::string_view row,
                    std::string_view tail, int row_params, const Rows& rows,
                    const BindRow& bind_row) {
  const size_t per_statement =
      std::clamp<size_t>(static_cast<size_t>(MaxParameters(tx) / row_params), 1, kMaxRowsPerInsert);
  auto sqlFor = [&](size_t count) {
    std::string sql(head);
    sql.reserve(head.size() + count * (row.size() + 2) + tail.size());
    for (size_t k = 0; k < count; ++k) {
      if (k > 0) sql += ", ";
      sql += row;
    }
    sql += tail;
    return sql;
  };
  std::optional<Statement> full;
  for (size_t at = 0; at < rows.size(); at += per_statement) {
    const size_t count = std::min(per_statement, rows.size() - at);
    std::optional<Statement> part;
    std::optional<Statement>& stmt = count == per_statement ? full : part;
    if (!stmt) {
      auto prepared = Statement::Prepare(tx, sqlFor(count));
      if (!prepared) return std::unexpected(prepared.error());
      stmt.emplace(std::move(*prepared));
    }
    stmt->Reset();
    int next = 1;
    for (size_t k = 0; k < count; ++k) next = bind_row(*stmt, next, rows[at + k]);
    auto done = stmt->Exec();
    if (!done) return done;
  }
  return {};
}

// Calls `visit` on every row, in the statement's order: for a caller that
// keeps what it reads in structures of its own.
template <RowReader Visit, class... Args>
Result<> ForEachRow(const Tx& tx, std::string_view sql, const Visit& visit, const Args&... args) {
  auto stmt = PrepareBound(tx, sql, args...);
  if (!stmt) return std::unexpected(stmt.error());
  for (;;) {
    auto row = stmt->Step();
    if (!row) return std::unexpected(row.error());
    if (!*row) return {};
    visit(*stmt);
  }
}

// Every row, in the statement's order, read by `reader`.
template <RowReader Reader, class... Args>
auto QueryAll(const Tx& tx, std::string_view sql, const Reader& reader, const Args&... args)
    -> Result<std::vector<std::invoke_result_t<const Reader&, const Statement&>>> {
  std::vector<std::invoke_result_t<const Reader&, const Statement&>> rows;
  auto done = ForEachRow(
      tx, sql, [&](const Statement& stmt) { rows.push_back(reader(stmt)); }, args...);
  if (!done) return std::unexpected(done.error());
  return rows;
}

// Every row's columns `Cols`.
template <class... Cols, class... Args>
  requires(sizeof...(Cols) > 0)
auto QueryAll(const Tx& tx, std::string_view sql, const Args&... args) {
  return QueryAll(tx, sql, &ReadColumns<Cols...>, args...);
}

// The row of a QueryOne that must find one: NoRows when it found none.
template <class T>
Result<T> Required(Result<std::optional<T>> row) {
  if (!row) return std::unexpected(row.error());
  if (!*row) return std::unexpected(NoRows());
  return std::move(**row);
}

}  // namespace vintu::dbutils
