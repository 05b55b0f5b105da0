// A fixed set of database connections shared by the server's worker threads:
// each caller borrows one for the length of an operation.
#pragma once

#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

#include "server/storage/connection.h"

namespace vintu::server::storage {

class ConnectionPool {
 public:
  // REQUIRES: `connections` is not empty.
  explicit ConnectionPool(std::vector<std::unique_ptr<Connection>> connections);
  ConnectionPool(const ConnectionPool&) = delete;
  ConnectionPool& operator=(const ConnectionPool&) = delete;

  // A borrowed connection, given back to the pool when the lease ends.
  class Lease {
   public:
    Lease(ConnectionPool& pool, Connection* conn) : pool_(&pool), conn_(conn) {}
    Lease(Lease&& other) noexcept : pool_(other.pool_), conn_(other.conn_) { other.conn_ = nullptr; }
    Lease(const Lease&) = delete;
    Lease& operator=(const Lease&) = delete;
    Lease& operator=(Lease&&) = delete;
    ~Lease();
    Connection& operator*() const { return *conn_; }
    Connection* operator->() const { return conn_; }

   private:
    ConnectionPool* pool_;
    Connection* conn_;
  };

  // Waits until a connection is free and lends it.
  Lease Acquire();

  // The backend of the pooled connections.
  Backend backend() const { return all_.front()->backend(); }

 private:
  void Release(Connection* conn);

  std::vector<std::unique_ptr<Connection>> all_;
  std::vector<Connection*> free_;
  std::mutex mutex_;
  std::condition_variable available_;
};

}  // namespace vintu::server::storage
