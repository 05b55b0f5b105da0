#include "testutil/run_vintu.h"

#include <fcntl.h>
#include <grp.h>
#include <pty.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <sqlite3.h>

#include "testutil/scoped_temp_dir.h"

extern char** environ;

namespace vintu::testutil {

namespace {

// `built` (a path of this tree), or the program of the same name in
// $VINTU_TEST_PROGRAMS when that is set.
std::string programPath(const char* built) {
  const char* dir = std::getenv("VINTU_TEST_PROGRAMS");
  if (dir == nullptr || *dir == '\0') return built;
  std::string name = built;
  return std::string(dir) + "/" + name.substr(name.rfind('/') + 1);
}

// A short-lived command leaves its last allocations to the process's end, as
// every CLI may; LeakSanitizer is for the long-lived test binary and server.
// The later of two flags in ASAN_OPTIONS wins, so this one is appended.
void withoutLeakCheck(std::vector<std::string>& env) {
  for (auto& entry : env) {
    if (entry.starts_with("ASAN_OPTIONS=")) {
      entry += ":detect_leaks=0";
      return;
    }
  }
  env.push_back("ASAN_OPTIONS=detect_leaks=0");
}

// Forks and runs `argv` as user and group `id` in `dir`, standard streams
// on the three paths; waits for it. Reads both outputs.
RunResult runAs(int id, const std::string& dir, const std::string& in_path,
                const std::string& out_path, const std::string& err_path, std::vector<char*>& argv,
                std::vector<char*>& envp) {
  pid_t pid = fork();
  if (pid == 0) {
    int in = open(in_path.c_str(), O_RDONLY);
    int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (in < 0 || out < 0 || err < 0 || dup2(in, 0) < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0 ||
        setgroups(0, nullptr) != 0 || setgid(static_cast<gid_t>(id)) != 0 ||
        setuid(static_cast<uid_t>(id)) != 0 || chdir(dir.c_str()) != 0) {
      _exit(127);
    }
    execve(argv[0], argv.data(), envp.data());
    _exit(127);
  }
  RunResult result;
  int wstatus = 0;
  if (pid > 0 && waitpid(pid, &wstatus, 0) == pid) {
    result.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
  }
  result.out = ReadFile(out_path);
  result.err = ReadFile(err_path);
  return result;
}

}  // namespace

std::string VintuBinary() { return programPath(VINTU_BINARY); }
std::string AccountBinary() { return programPath(VINTU_ACCOUNT_BINARY); }
std::string ServerBinary() { return programPath(VINTU_SERVER_BINARY); }

RunResult RunVintu(const std::string& dir, const std::vector<std::string>& args,
                   const RunOptions& options) {
  ScopedTempDir io;
  std::string out_path = io.File("stdout");
  std::string err_path = io.File("stderr");
  std::string in_path = "/dev/null";
  if (!options.stdin_text.empty()) {
    in_path = io.File("stdin");
    WriteFile(in_path, options.stdin_text);
  }

  std::vector<std::string> env;
  for (char** e = environ; *e != nullptr; ++e) {
    std::string entry = *e;
    std::string key = entry.substr(0, entry.find('='));
    bool drop = false;
    for (const auto& name : options.unset_env) drop = drop || name == key;
    for (const auto& kv : options.set_env) drop = drop || kv.first == key;
    if (!drop) env.push_back(entry);
  }
  for (const auto& [key, value] : options.set_env) env.push_back(key + "=" + value);
  withoutLeakCheck(env);

  std::vector<char*> argv;
  std::string binary = options.binary.empty() ? VintuBinary() : options.binary;
  argv.push_back(binary.data());
  std::vector<std::string> owned(args);
  for (auto& a : owned) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<char*> envp;
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);

  if (options.terminal) {
    int master = -1;
    winsize size{};
    size.ws_row = 24;
    size.ws_col = static_cast<unsigned short>(options.columns);
    pid_t pid = forkpty(&master, nullptr, nullptr, options.columns > 0 ? &size : nullptr);
    if (pid == 0) {
      if (chdir(dir.c_str()) != 0) _exit(127);
      execve(argv[0], argv.data(), envp.data());
      _exit(127);
    }
    RunResult result;
    if (pid < 0) return result;
    char buf[4096];
    for (;;) {
      ssize_t n = read(master, buf, sizeof buf);
      if (n > 0) {
        result.out.append(buf, static_cast<size_t>(n));
      } else if (n < 0 && errno == EINTR) {
        continue;
      } else {
        break;  // EIO once the child has closed the terminal
      }
    }
    close(master);
    int wstatus = 0;
    if (waitpid(pid, &wstatus, 0) == pid) {
      result.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
    }
    return result;
  }

  int master = -1;
  std::string slave_path;
  if (options.stdin_tty) {
    master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) return RunResult{};
    slave_path = ptsname(master);
    in_path = slave_path;
  }

  if (options.run_as >= 0)
    return runAs(options.run_as, dir, in_path, out_path, err_path, argv, envp);

  // Spawned, not forked: a fork of this large sanitized process costs more
  // than the command it starts.
  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attributes;
  posix_spawn_file_actions_init(&actions);
  posix_spawnattr_init(&attributes);
  if (master >= 0) {
    // A new session: the terminal opened as standard input becomes its
    // controlling terminal.
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
    posix_spawn_file_actions_addclose(&actions, master);
  }
  posix_spawn_file_actions_addopen(&actions, 0, in_path.c_str(), O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions, 2, err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addchdir_np(&actions, dir.c_str());
  pid_t pid = -1;
  if (posix_spawn(&pid, argv[0], &actions, &attributes, argv.data(), envp.data()) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  if (master >= 0) {
    // Typed ahead: the terminal keeps the lines until the child reads them.
    // The end-of-file character after them ends any further read.
    std::string typed = options.stdin_text + "\x04";
    (void)!write(master, typed.data(), typed.size());
  }
  RunResult result;
  int wstatus = 0;
  if (pid > 0 && waitpid(pid, &wstatus, 0) == pid) {
    result.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
  }
  if (master >= 0) close(master);
  result.out = ReadFile(out_path);
  result.err = ReadFile(err_path);
  return result;
}

Scratch::Scratch() {
  RunOptions quiet;
  quiet.set_env = {{"EDITOR", "true"}};
  RunVintu(dir_.path(), {"set"}, quiet);
}

namespace {

// Runs `sql` on the file `path` with `params` bound as text; returns the first
// column of the first row, "" when none, or "error: <message>".
std::string runSql(const std::string& path, int flags, const std::string& sql,
                   const std::vector<std::string>& params) {
  sqlite3* db = nullptr;
  std::string result;
  if (sqlite3_open_v2(path.c_str(), &db, flags, nullptr) != SQLITE_OK) {
    result = std::string("error: ") + sqlite3_errmsg(db);
    sqlite3_close(db);
    return result;
  }
  sqlite3_busy_timeout(db, 30000);
  sqlite3_stmt* stmt = nullptr;
  if (sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr) == SQLITE_OK) {
    for (size_t i = 0; i < params.size(); ++i) {
      sqlite3_bind_text(stmt, static_cast<int>(i + 1), params[i].c_str(), -1, SQLITE_TRANSIENT);
    }
    int rc = sqlite3_step(stmt);
    if (rc == SQLITE_ROW) {
      const unsigned char* text = sqlite3_column_text(stmt, 0);
      if (text != nullptr) result = reinterpret_cast<const char*>(text);
      while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
      }
    }
    if (rc != SQLITE_DONE) result = std::string("error: ") + sqlite3_errmsg(db);
  } else {
    result = std::string("prepare error: ") + sqlite3_errmsg(db);
  }
  sqlite3_finalize(stmt);
  sqlite3_close(db);
  return result;
}

}  // namespace

std::string Scratch::Query(const std::string& sql, const std::vector<std::string>& params) const {
  return runSql(dir_.File("database.db"), SQLITE_OPEN_READONLY, sql, params);
}

std::string Scratch::Exec(const std::string& sql, const std::vector<std::string>& params) const {
  return runSql(dir_.File("database.db"), SQLITE_OPEN_READWRITE, sql, params);
}

std::string Scratch::ReplaceDatabase(const std::string& script) const {
  const std::string path = dir_.File("database.db");
  std::remove(path.c_str());
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) !=
      SQLITE_OK) {
    std::string error = std::string("error: ") + sqlite3_errmsg(db);
    sqlite3_close(db);
    return error;
  }
  char* message = nullptr;
  std::string result;
  if (sqlite3_exec(db, script.c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
    result = std::string("error: ") + (message != nullptr ? message : "unknown");
  }
  sqlite3_free(message);
  sqlite3_close(db);
  return result;
}

}  // namespace vintu::testutil
