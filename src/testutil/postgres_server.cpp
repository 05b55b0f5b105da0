/*
 * Runs a private PostgreSQL server for tests. Start checks that the server programs exist, picks
 * the account to run them as, copies a template cluster into a new temporary directory, writes a
 * configuration with a free port and starts the server with pg_ctl, with up to three ports tried.
 * The template is made by initdb only once and is shared between test processes through a lock
 * file and a rename. Every program runs through RunProgram, which forks and execs it with a fixed
 * environment and appends its output to a log. NewDatabase creates numbered databases on the
 * running server, and the destructor stops it and removes the directory.
 */
#include "testutil/postgres_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <grp.h>
#include <libpq-fe.h>
#include <netinet/in.h>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <vector>

#include <fmt/format.h>

#include "testutil/scoped_temp_dir.h"

namespace vintu::testutil {
namespace {

// The account the PostgreSQL programs run as: the caller itself, or an
// unprivileged user when the caller is root (PostgreSQL refuses to run as root).
struct RunAs {
  bool drop = false;
  uid_t uid = 0;
  gid_t gid = 0;
};

Result<RunAs> ServerUser() {
  // Unprivileged callers run the programs as themselves; root takes the first of postgres and
  // nobody that exists with a uid other than 0.
  if (geteuid() != 0) return RunAs{};
  for (const char* name : {"postgres", "nobody"}) {
    if (const passwd* pw = getpwnam(name); pw != nullptr && pw->pw_uid != 0) {
      return RunAs{true, pw->pw_uid, pw->pw_gid};
    }
  }
  return Fail("running as root and no unprivileged user (postgres, nobody) to run PostgreSQL as");
}

// Runs `args` (the program path first) in `dir` as `user`, appending its
// output to `log`; returns its exit status.
int RunProgram(const RunAs& user, const std::string& dir, const std::vector<std::string>& args,
               const std::string& log) {
  // execve needs mutable char pointers, so the arguments are copied into strings that live until
  // the exec.
  std::vector<std::string> owned(args);
  std::vector<char*> argv;
  for (auto& a : owned) argv.push_back(a.data());
  argv.push_back(nullptr);
  // A fixed PATH and the C locale keep the caller's environment from changing how initdb and
  // pg_ctl behave.
  std::string path_env = "PATH=/usr/bin:/bin";
  std::string locale_env = "LC_ALL=C";
  char* envp[] = {path_env.data(), locale_env.data(), nullptr};
  // The log is opened before the fork; O_CLOEXEC closes this descriptor at exec, while the copies
  // dup2 makes on 1 and 2 do not carry the flag and stay open.
  int out = open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  pid_t pid = fork();
  if (pid == 0) {
    int in = open("/dev/null", O_RDONLY);
    // Exit codes 127, 126 and 125 tell a missing file, a failed change of user and a failed chdir
    // apart in the status the parent sees.
    if (in < 0 || out < 0) _exit(127);
    dup2(in, 0);
    dup2(out, 1);
    dup2(out, 2);
    // setgroups and setgid must come before setuid, since after dropping to the unprivileged uid
    // the process can no longer change its groups.
    if (user.drop && (setgroups(0, nullptr) != 0 || setgid(user.gid) != 0 || setuid(user.uid) != 0)) {
      _exit(126);
    }
    if (chdir(dir.c_str()) != 0) _exit(125);
    execve(argv[0], argv.data(), envp);
    _exit(127);
  }
  if (out >= 0) close(out);
  int status = 0;
  if (pid < 0 || waitpid(pid, &status, 0) != pid) return -1;
  // A program killed by a signal yields 128 plus its number, as shells report it: signal 9 gives
  // 137.
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// A loopback TCP port that was free a moment ago.
int FreePort() {
  // Port 0 asks the kernel for any free port; 0 is returned when the socket cannot be made, bound
  // or read back.
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = 0;
  socklen_t len = sizeof addr;
  int port = 0;
  if (fd >= 0 && bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
      getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) == 0) {
    port = ntohs(addr.sin_port);
  }
  if (fd >= 0) close(fd);
  return port;
}

std::string Tail(const std::string& text, size_t n) {
  // The last n characters, or all of the text when it is shorter: a 5000-character log with n =
  // 2000 keeps characters 3000 to 4999.
  return text.size() <= n ? text : text.substr(text.size() - n);
}

std::string Bin(const char* program) { return fmt::format("{}/{}", kPostgresBinDir, program); }

// A cluster made once by initdb and copied for each server: initdb costs a
// second or more of processor time, a copy a tenth of that. It lives beside
// the test binary, and is made under a lock, then renamed into place, so that
// tests started at once make it once and never see half of it.
Result<std::string> TemplateCluster(const RunAs& user) {
  // The template lives beside the binary at the VINTU_BINARY path, so every test process run from
  // that binary finds the same one.
  const std::string beside = std::filesystem::path(VINTU_BINARY).parent_path() / "testdata";
  const std::string cluster = beside + "/pg15-cluster";
  std::error_code error;
  std::filesystem::create_directories(beside, error);
  int lock = open((beside + "/pg15-cluster.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  // flock with LOCK_EX blocks until any other process building the template has finished and
  // released the lock.
  if (lock < 0 || flock(lock, LOCK_EX) != 0) {
    if (lock >= 0) close(lock);
    return Fail("cannot lock the template PostgreSQL cluster");
  }
  // Closing the descriptor on every return releases the flock.
  std::unique_ptr<int, void (*)(int*)> unlock(&lock, [](int* fd) { close(*fd); });
  // The cluster only appears under this name through the rename below, after its copy is complete,
  // so finding PG_VERSION means the template is whole.
  if (std::filesystem::exists(cluster + "/PG_VERSION")) return cluster;

  std::string pattern = "/tmp/vintu-pg-XXXXXX";
  if (mkdtemp(pattern.data()) == nullptr) return Fail("mkdtemp for the PostgreSQL cluster failed");
  struct Remove {
    std::string dir;
    ~Remove() {
      std::error_code ignored;
      std::filesystem::remove_all(dir, ignored);
    }
  } made{pattern};
  // The dropped-privilege user must own the directory to create the data directory and log in it.
  if (user.drop && chown(made.dir.c_str(), user.uid, user.gid) != 0) {
    return Fail("chown of the PostgreSQL cluster directory failed");
  }
  const std::string log = made.dir + "/programs.log";
  // Trust authentication lets the vintu user connect over TCP with no password, as NewDatabase
  // does; --no-sync saves time that a throwaway cluster does not need.
  int status = RunProgram(user, made.dir,
                          {Bin("initdb"), "-D", made.dir + "/data", "-U", "vintu", "-A", "trust",
                           "-E", "UTF8", "--locale=C", "--no-sync", "--no-instructions"},
                          log);
  if (status != 0) {
    return Fail(fmt::format("initdb failed (status {}): {}", status, Tail(ReadFile(log), 2000)));
  }
  const std::string partial = cluster + ".partial";
  // Clears a .partial left by a build that stopped midway before copying into that name.
  std::filesystem::remove_all(partial, error);
  // The copy runs as the caller, and cp -a keeps the owner and modes of the initdb output;
  // .partial sits beside the final name, so the rename stays within one directory.
  status = RunProgram(RunAs{}, beside, {"/bin/cp", "-a", made.dir + "/data", partial}, log);
  if (status != 0 || rename(partial.c_str(), cluster.c_str()) != 0) {
    return Fail(fmt::format("cannot keep the template PostgreSQL cluster in {}", cluster));
  }
  return cluster;
}

// Deleters so that unique_ptr frees the libpq connection and results on every return.
struct PgFinish {
  void operator()(PGconn* p) const { PQfinish(p); }
};
struct PgClear {
  void operator()(PGresult* p) const { PQclear(p); }
};

}  // namespace

Result<std::unique_ptr<PostgresServer>> PostgresServer::Start() {
  for (const char* program : {"initdb", "pg_ctl", "postgres"}) {
    // access with X_OK checks each program can be executed before any directory is made.
    if (access(Bin(program).c_str(), X_OK) != 0) {
      return Fail(fmt::format(
          "PostgreSQL server program {} is missing: install the Debian package postgresql (15)",
          Bin(program)));
    }
  }
  auto user = ServerUser();
  if (!user) return std::unexpected(user.error());

  std::unique_ptr<PostgresServer> server(new PostgresServer());
  std::string pattern = "/tmp/vintu-pg-XXXXXX";
  if (mkdtemp(pattern.data()) == nullptr) return Fail("mkdtemp for the PostgreSQL cluster failed");
  // Once dir_ is set, any early return destroys the server, and the destructor removes the
  // directory; running_ is still false, so no stop is attempted.
  server->dir_ = pattern;
  if (user->drop && chown(server->dir_.c_str(), user->uid, user->gid) != 0) {
    return Fail("chown of the PostgreSQL cluster directory failed");
  }
  const std::string data = server->dir_ + "/data";
  const std::string log = server->dir_ + "/programs.log";
  auto cluster = TemplateCluster(*user);
  if (!cluster) return std::unexpected(cluster.error());
  // cp -a keeps the owner (the server's user) and the modes PostgreSQL demands.
  int status = RunProgram(RunAs{}, server->dir_, {"/bin/cp", "-a", *cluster, data}, log);
  if (status != 0) {
    return Fail(fmt::format("copying the template cluster failed (status {}): {}", status,
                            Tail(ReadFile(log), 2000)));
  }
  // A few attempts: the free port may be taken between choosing and binding.
  for (int attempt = 0; attempt < 3 && !server->running_; ++attempt) {
    server->port_ = FreePort();
    // The file is rewritten with each attempt's port; the Unix socket goes in the server's own
    // directory so it cannot meet another server's socket, and fsync, synchronous commit and
    // full-page writes are off for speed.
    WriteFile(data + "/postgresql.auto.conf",
              fmt::format("port = {}\nlisten_addresses = '127.0.0.1'\n"
                          "unix_socket_directories = '{}'\nfsync = off\n"
                          "synchronous_commit = off\nfull_page_writes = off\n"
                          "max_connections = 60\n",
                          server->port_, server->dir_));
    // -w waits until the server accepts connections or the 60 seconds of -t pass; a port taken by
    // then shows as a non-zero status and the next attempt picks another.
    status = RunProgram(*user, server->dir_,
                        {Bin("pg_ctl"), "-D", data, "-l", server->dir_ + "/server.log", "-w", "-t",
                         "60", "start"},
                        log);
    server->running_ = status == 0;
  }
  if (!server->running_) {
    // The error quotes the end of server.log, where the server writes why it did not start.
    return Fail(fmt::format("pg_ctl start failed (status {}): {}", status,
                            Tail(ReadFile(server->dir_ + "/server.log"), 2000)));
  }
  return server;
}

PostgresServer::~PostgresServer() {
  if (running_) {
    auto user = ServerUser();
    if (user) {
      // Immediate mode stops the server without a shutdown checkpoint, as the data is deleted next
      // anyway.
      RunProgram(*user, dir_, {Bin("pg_ctl"), "-D", dir_ + "/data", "-m", "immediate", "-w", "stop"},
                 dir_ + "/programs.log");
    }
  }
  if (!dir_.empty()) {
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }
}

Result<std::string> PostgresServer::NewDatabase() {
  // The counter is increased first, so the first database is vintu_1; the name comes from the
  // counter alone and needs no quoting in CREATE DATABASE.
  const std::string name = fmt::format("vintu_{}", ++databases_);
  std::unique_ptr<PGconn, PgFinish> conn(
      PQconnectdb(fmt::format("postgresql://vintu@127.0.0.1:{}/postgres", port_).c_str()));
  if (PQstatus(conn.get()) != CONNECTION_OK) return Fail(PQerrorMessage(conn.get()));
  std::unique_ptr<PGresult, PgClear> result(
      PQexec(conn.get(), fmt::format("CREATE DATABASE {}", name).c_str()));
  if (PQresultStatus(result.get()) != PGRES_COMMAND_OK) return Fail(PQerrorMessage(conn.get()));
  return fmt::format("postgresql://vintu@127.0.0.1:{}/{}", port_, name);
}

}  // namespace vintu::testutil
