#include "store/schema/schema.h"

#include <fmt/format.h>

#include "dbutils/query.h"

namespace vintu::store::schema {
namespace {

// Version 2: descriptions apart from the rest of an item. An item's
// description row goes with its last item row.
constexpr char kCreateDescs[] =
    "CREATE TABLE IF NOT EXISTS descs (\n"
    "  id TEXT PRIMARY KEY,\n"
    "  desc TEXT NOT NULL\n"
    ")";
constexpr char kCreateDescsTrigger[] =
    "CREATE TRIGGER IF NOT EXISTS tree_delete_desc AFTER DELETE ON tree"
    " WHEN NOT EXISTS (SELECT 1 FROM tree WHERE id = OLD.id)"
    " BEGIN DELETE FROM descs WHERE id = OLD.id; END";
constexpr char kMoveDescs[] =
    "INSERT OR IGNORE INTO descs (id, desc)"
    " SELECT id, desc FROM tree WHERE IFNULL(desc, '') <> '' ORDER BY rowid DESC";
constexpr char kDropTreeDesc[] = "ALTER TABLE tree DROP COLUMN desc";

// Version 3: the search index. "search" holds one row per item (an address
// with an item row) under the rowid of the address's number: the item's
// title and tag, the address's alias and the item's description.
// "search_rows" is the same rows as the tables give them (the newest item
// row when an id is stored twice); filling the index and checking it read
// the view.
constexpr char kCreateSearch[] =
    "CREATE VIRTUAL TABLE IF NOT EXISTS search USING fts5(title, alias, tag, body)";
constexpr char kCreateSearchRows[] =
    "CREATE VIEW IF NOT EXISTS search_rows AS"
    " SELECT a.numeric_id AS numeric_id, a.id AS id, IFNULL(t.title, '') AS title,"
    " IFNULL(a.alias, '') AS alias, IFNULL(t.tag, '') AS tag, IFNULL(d.desc, '') AS body"
    " FROM address_space a"
    " JOIN tree t ON t.rowid = (SELECT max(rowid) FROM tree WHERE id = a.id)"
    " LEFT JOIN descs d ON d.id = a.id";
constexpr char kFillSearch[] =
    "INSERT INTO search (rowid, title, alias, tag, body)"
    " SELECT numeric_id, title, alias, tag, body FROM search_rows";

// The triggers keep the index equal to the view in the statement that
// changes a table. Each writes the one index row of the changed item, from
// the changed row's own values and lookups by id (never through the view),
// and only when a column the index holds changes: an item row or address
// inserted after its counterpart inserts the item's row, a new title, tag,
// alias or description rewrites it, and deleting the address or the item's
// last row deletes it. Every statement on these tables compiles the
// triggers that it may fire, so the triggers that commands fire are short.
// A change of the columns that link the tables (ids, numbers), which no
// command makes, indexes the items concerned again from the view.
constexpr const char* kCreateSearchTriggers[] = {
    "CREATE TRIGGER IF NOT EXISTS search_tree_insert AFTER INSERT ON tree BEGIN"
    " INSERT OR REPLACE INTO search (rowid, title, alias, tag, body)"
    " SELECT numeric_id, IFNULL(NEW.title, ''), IFNULL(alias, ''), IFNULL(NEW.tag, ''),"
    " IFNULL((SELECT desc FROM descs WHERE id = NEW.id), '')"
    " FROM address_space WHERE id = NEW.id; END",
    "CREATE TRIGGER IF NOT EXISTS search_tree_update AFTER UPDATE OF title, tag ON tree"
    " WHEN OLD.title IS NOT NEW.title OR OLD.tag IS NOT NEW.tag BEGIN"
    " UPDATE search SET title = IFNULL(NEW.title, ''), tag = IFNULL(NEW.tag, '')"
    " WHERE rowid = (SELECT numeric_id FROM address_space WHERE id = NEW.id)"
    " AND NEW.rowid = (SELECT max(rowid) FROM tree WHERE id = NEW.id); END",
    // The item's last row: its index row goes. The newest of several: the
    // next newest is indexed.
    "CREATE TRIGGER IF NOT EXISTS search_tree_delete AFTER DELETE ON tree BEGIN"
    " DELETE FROM search WHERE rowid = (SELECT numeric_id FROM address_space WHERE id = OLD.id)"
    " AND NOT EXISTS (SELECT 1 FROM tree WHERE id = OLD.id);"
    " INSERT OR REPLACE INTO search (rowid, title, alias, tag, body)"
    " SELECT a.numeric_id, IFNULL(t.title, ''), IFNULL(a.alias, ''), IFNULL(t.tag, ''),"
    " IFNULL((SELECT desc FROM descs WHERE id = OLD.id), '')"
    " FROM tree t JOIN address_space a ON a.id = t.id"
    " WHERE t.rowid = (SELECT max(rowid) FROM tree WHERE id = OLD.id) AND t.rowid < OLD.rowid;"
    " END",
    "CREATE TRIGGER IF NOT EXISTS search_tree_rekey AFTER UPDATE OF id ON tree"
    " WHEN OLD.id IS NOT NEW.id BEGIN"
    " DELETE FROM search WHERE rowid = (SELECT numeric_id FROM address_space WHERE id = OLD.id);"
    "{old}{new} END",
    // An address inserted after its item row (no command does so).
    "CREATE TRIGGER IF NOT EXISTS search_address_insert AFTER INSERT ON address_space"
    " WHEN EXISTS (SELECT 1 FROM tree WHERE id = NEW.id) BEGIN{new} END",
    "CREATE TRIGGER IF NOT EXISTS search_address_update AFTER UPDATE OF alias ON address_space"
    " WHEN OLD.alias IS NOT NEW.alias BEGIN"
    " UPDATE search SET alias = IFNULL(NEW.alias, '') WHERE rowid = NEW.numeric_id; END",
    "CREATE TRIGGER IF NOT EXISTS search_address_delete AFTER DELETE ON address_space"
    " BEGIN DELETE FROM search WHERE rowid = OLD.numeric_id; END",
    "CREATE TRIGGER IF NOT EXISTS search_address_rekey AFTER UPDATE OF id, numeric_id"
    " ON address_space WHEN OLD.id IS NOT NEW.id OR OLD.numeric_id IS NOT NEW.numeric_id"
    " BEGIN DELETE FROM search WHERE rowid = OLD.numeric_id;{new} END",
    "CREATE TRIGGER IF NOT EXISTS search_desc_insert AFTER INSERT ON descs"
    " WHEN IFNULL(NEW.desc, '') <> '' BEGIN"
    " UPDATE search SET body = NEW.desc"
    " WHERE rowid = (SELECT numeric_id FROM address_space WHERE id = NEW.id); END",
    "CREATE TRIGGER IF NOT EXISTS search_desc_update AFTER UPDATE OF desc ON descs"
    " WHEN OLD.desc IS NOT NEW.desc BEGIN"
    " UPDATE search SET body = IFNULL(NEW.desc, '')"
    " WHERE rowid = (SELECT numeric_id FROM address_space WHERE id = NEW.id); END",
    "CREATE TRIGGER IF NOT EXISTS search_desc_delete AFTER DELETE ON descs"
    " WHEN IFNULL(OLD.desc, '') <> '' BEGIN"
    " UPDATE search SET body = ''"
    " WHERE rowid = (SELECT numeric_id FROM address_space WHERE id = OLD.id); END",
    "CREATE TRIGGER IF NOT EXISTS search_desc_rekey AFTER UPDATE OF id ON descs"
    " WHEN OLD.id IS NOT NEW.id BEGIN{old}{new} END",
};

// Indexes the item {0} (OLD.id or NEW.id) again from the view.
constexpr char kReindexSql[] =
    " INSERT OR REPLACE INTO search (rowid, title, alias, tag, body)"
    " SELECT numeric_id, title, alias, tag, body FROM search_rows WHERE id = {0};";

// Version 4 (kJournalVersion): the change journal. "journal_entries" holds
// one row per change a command committed (its number, Unix time, command
// line and the count of rows it touched); "journal_rows" the before-image of
// every row it inserted, updated or deleted, in the order of the changes:
// the table's name, the row's rowid (and, when an update moved the row, the
// rowid it moved to), and its named columns before the change as a JSON
// object (for an insert: its key alone). Nothing in it is SQL. "journal_undid" links
// an undo's entry to each entry it took back. The writing process captures
// the rows (localdb/change_capture.h); no trigger records them.
constexpr const char* kCreateJournal[] = {
    "CREATE TABLE IF NOT EXISTS journal_entries (\n"
    "  number INTEGER PRIMARY KEY,\n"
    "  time INTEGER NOT NULL,\n"
    "  command TEXT NOT NULL,\n"
    "  row_count INTEGER NOT NULL\n"
    ")",
    "CREATE TABLE IF NOT EXISTS journal_rows (\n"
    "  seq INTEGER PRIMARY KEY,\n"
    "  entry INTEGER NOT NULL,\n"
    "  table_name TEXT NOT NULL,\n"
    "  op TEXT NOT NULL,\n"
    "  row_id INTEGER NOT NULL,\n"
    "  moved_to INTEGER,\n"
    "  image TEXT\n"
    ")",
    "CREATE INDEX IF NOT EXISTS journal_rows_entry ON journal_rows(entry)",
    "CREATE TABLE IF NOT EXISTS journal_undid (\n"
    "  entry INTEGER NOT NULL,\n"
    "  undid INTEGER NOT NULL,\n"
    "  PRIMARY KEY (entry, undid)\n"
    ") WITHOUT ROWID",
};

constexpr const char* kCreateTables[] = {
    "CREATE TABLE IF NOT EXISTS tree (\n"
    "  id TEXT,\n"
    "  parent_id TEXT,\n"
    "  numeric_id INTEGER,\n"
    "  alias TEXT,\n"
    "  title TEXT,\n"
    "  status TEXT,\n"
    "  logged INTEGER,\n"
    "  prio INTEGER,\n"
    "  difficulty INTEGER,\n"
    "  estimate INTEGER,\n"
    "  category TEXT,\n"
    "  tag TEXT,\n"
    "  message TEXT,\n"
    "  flags INTEGER, -- 1 == loggable\n"
    "  time_opened INTEGER,\n"
    "  time_closed INTEGER,\n"
    "  created_at INTEGER,\n"
    "  updated_at INTEGER\n"
    ")",
    "CREATE TABLE IF NOT EXISTS refs (\n"
    "  num INTEGER,\n"
    "  body TEXT,\n"
    "  created_at INTEGER,\n"
    "  updated_at INTEGER\n"
    ")",
    "CREATE TABLE IF NOT EXISTS address_space (\n"
    "  id TEXT UNIQUE, -- uuid\n"
    "  parent_id TEXT, -- uuid\n"
    "  tln_id TEXT,\n"
    "  numeric_id INTEGER PRIMARY KEY AUTOINCREMENT,\n"
    "  object_type TEXT,\n"
    "  object_id TEXT,\n"
    "  alias TEXT,\n"
    "  special INTEGER,\n"
    "  created_at INTEGER,\n"
    "  updated_at INTEGER\n"
    ")",
    "CREATE TABLE IF NOT EXISTS estimators (\n"
    "  model_type TEXT,\n"
    "  param_1 REAL,\n"
    "  param_2 REAL,\n"
    "  param_3 REAL,\n"
    "  created_at INTEGER\n"
    ")",
    "CREATE TABLE IF NOT EXISTS intervals (\n"
    "  id TEXT UNIQUE PRIMARY KEY,\n"
    "  opening_interval INTEGER,\n"
    "  closing_interval INTEGER\n"
    ")",
    "CREATE TABLE IF NOT EXISTS cursors (\n"
    "  type TEXT PRIMARY KEY,\n"
    "  cursor TEXT\n"
    ")",
    kCreateDescs,
    kCreateSearch,
};

// Lookup indexes: children by parent, the queue root by alias, items by id.
constexpr const char* kCreateIndexes[] = {
    "CREATE INDEX IF NOT EXISTS address_space_parent_id ON address_space(parent_id)",
    "CREATE INDEX IF NOT EXISTS address_space_alias ON address_space(alias)",
    "CREATE INDEX IF NOT EXISTS tree_id ON tree(id)",
    "CREATE INDEX IF NOT EXISTS tree_parent_id ON tree(parent_id)",
};

// Each subquery opens one b-tree: a table by its first row (never through
// an index), an index (the automatic ones of UNIQUE and PRIMARY KEY columns
// included) by a lookup. The journal's tables also have a probe of their
// own, for the runs that probe nothing else.
constexpr char kProbeRootsSql[] =
    "SELECT (SELECT 1 FROM tree NOT INDEXED LIMIT 1), (SELECT 1 FROM refs NOT INDEXED LIMIT 1),"
    " (SELECT 1 FROM address_space NOT INDEXED LIMIT 1),"
    " (SELECT 1 FROM estimators NOT INDEXED LIMIT 1),"
    " (SELECT 1 FROM intervals NOT INDEXED LIMIT 1), (SELECT 1 FROM cursors NOT INDEXED LIMIT 1),"
    " (SELECT 1 FROM descs NOT INDEXED LIMIT 1), (SELECT 1 FROM sqlite_sequence LIMIT 1),"
    " (SELECT 1 FROM address_space WHERE id = $1), (SELECT 1 FROM address_space WHERE parent_id = "
    "$1),"
    " (SELECT 1 FROM address_space WHERE alias = $1), (SELECT 1 FROM tree WHERE id = $1),"
    " (SELECT 1 FROM tree WHERE parent_id = $1), (SELECT 1 FROM intervals WHERE id = $1),"
    " (SELECT 1 FROM cursors WHERE type = $1), (SELECT 1 FROM descs WHERE id = $1),"
    " (SELECT 1 FROM search_data LIMIT 1), (SELECT 1 FROM search_idx LIMIT 1),"
    " (SELECT 1 FROM search_content LIMIT 1), (SELECT 1 FROM search_docsize LIMIT 1),"
    " (SELECT 1 FROM search_config LIMIT 1),"
    " (SELECT 1 FROM journal_entries NOT INDEXED LIMIT 1),"
    " (SELECT 1 FROM journal_rows NOT INDEXED LIMIT 1),"
    " (SELECT 1 FROM journal_rows WHERE entry = -1), (SELECT 1 FROM journal_undid LIMIT 1)";

constexpr char kProbeJournalRootsSql[] =
    "SELECT (SELECT 1 FROM journal_entries NOT INDEXED LIMIT 1),"
    " (SELECT 1 FROM journal_rows NOT INDEXED LIMIT 1),"
    " (SELECT 1 FROM journal_rows WHERE entry = -1), (SELECT 1 FROM journal_undid LIMIT 1)";

constexpr char kVersionSql[] = "PRAGMA user_version";
constexpr char kSchemaCurrentSql[] = "SELECT 1 FROM sqlite_schema LIMIT 0";

// PRAGMA takes no parameters; `version` is one of this file's constants.
Result<> setVersion(const dbutils::WriteTx& tx, int64_t version) {
  return dbutils::Exec(tx, fmt::format("PRAGMA user_version = {}", version));
}

Result<> createIndexes(const dbutils::WriteTx& tx) {
  for (const char* sql : kCreateIndexes) {
    auto done = dbutils::Exec(tx, sql);
    if (!done) return done;
  }
  return {};
}

// The view and the triggers that keep "search" current; the index itself is
// one of the tables.
Result<> createSearchUpkeep(const dbutils::WriteTx& tx) {
  auto viewed = dbutils::Exec(tx, kCreateSearchRows);
  if (!viewed) return viewed;
  const std::string old_id = fmt::format(kReindexSql, "OLD.id");
  const std::string new_id = fmt::format(kReindexSql, "NEW.id");
  for (const char* sql : kCreateSearchTriggers) {
    auto done = dbutils::Exec(
        tx, fmt::format(fmt::runtime(sql), fmt::arg("old", old_id), fmt::arg("new", new_id)));
    if (!done) return done;
  }
  return {};
}

Result<> createJournal(const dbutils::WriteTx& tx) {
  for (const char* sql : kCreateJournal) {
    auto done = dbutils::Exec(tx, sql);
    if (!done) return done;
  }
  return {};
}

}  // namespace

std::vector<std::string> TableNames(int64_t version) {
  std::vector<std::string> names = {"tree",       "refs",      "address_space",
                                    "estimators", "intervals", "cursors"};
  if (version >= 2) names.push_back("descs");
  if (version >= 3) names.push_back("search");
  if (version >= kJournalVersion) {
    names.insert(names.end(), {"journal_entries", "journal_rows", "journal_undid"});
  }
  return names;
}

Result<int64_t> Version(const dbutils::Tx& tx) {
  auto version = dbutils::QueryOne<int64_t>(tx, kVersionSql);
  if (!version) return std::unexpected(version.error());
  return version->value_or(0);
}

Result<> ProbeRoots(const dbutils::Tx& tx) {
  auto probed = dbutils::QueryOne<int64_t>(tx, kProbeRootsSql, "\x01");  // no id, alias or type is this
  if (!probed) return std::unexpected(probed.error());
  return {};
}

Result<> ProbeJournalRoots(const dbutils::Tx& tx) {
  auto probed = dbutils::QueryOne<int64_t>(tx, kProbeJournalRootsSql);
  if (!probed) return std::unexpected(probed.error());
  return {};
}

Result<std::vector<std::string>> ExistingTables(const dbutils::Tx& tx) {
  // Asked of the schema SQLite reads anyway (a query of sqlite_schema's rows
  // cost every start-up 0.15M instructions), after a statement on the schema
  // table, which makes SQLite read the schema again when another connection
  // changed it: the answer is the file's as this transaction sees it.
  auto current = dbutils::QueryOne<int64_t>(tx, kSchemaCurrentSql);
  if (!current) return std::unexpected(current.error());
  std::vector<std::string> existing;
  for (const std::string& name : TableNames()) {
    auto exists = dbutils::TableExists(tx, name);
    if (!exists) return std::unexpected(exists.error());
    if (*exists) existing.push_back(name);
  }
  return existing;
}

Result<> Create(const dbutils::WriteTx& tx) {
  for (const char* sql : kCreateTables) {
    auto done = dbutils::Exec(tx, sql);
    if (!done) return done;
  }
  auto indexed = createIndexes(tx);
  if (!indexed) return indexed;
  auto triggered = dbutils::Exec(tx, kCreateDescsTrigger);
  if (!triggered) return triggered;
  auto upkept = createSearchUpkeep(tx);
  if (!upkept) return upkept;
  auto journal = createJournal(tx);
  if (!journal) return journal;
  return setVersion(tx, kCurrentVersion);
}

Result<> UpgradeStep(const dbutils::WriteTx& tx, int64_t from) {
  if (from == 0) {
    auto indexed = createIndexes(tx);
    if (!indexed) return indexed;
    return setVersion(tx, 1);
  }
  if (from == 1) {
    for (const char* sql : {kCreateDescs, kMoveDescs, kDropTreeDesc, kCreateDescsTrigger}) {
      auto done = dbutils::Exec(tx, sql);
      if (!done) return done;
    }
    return setVersion(tx, 2);
  }
  if (from == 2) {
    for (const char* sql : {kCreateSearch, "DELETE FROM search"}) {
      auto done = dbutils::Exec(tx, sql);
      if (!done) return done;
    }
    auto upkept = createSearchUpkeep(tx);
    if (!upkept) return upkept;
    auto filled = dbutils::Exec(tx, kFillSearch);
    if (!filled) return filled;
    return setVersion(tx, 3);
  }
  if (from == kJournalVersion - 1) {
    auto journal = createJournal(tx);
    if (!journal) return journal;
    return setVersion(tx, kJournalVersion);
  }
  return Fail(fmt::format("no upgrade from schema version {}", from));
}

}  // namespace vintu::store::schema
