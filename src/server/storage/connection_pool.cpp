/*
 * Lends out a fixed set of connections. all_ owns every connection, and free_ holds pointers to
 * the idle ones, both guarded by mutex_. Acquire waits on the condition variable until free_ is
 * not empty. A Lease hands its connection back through Release when it is destroyed.
 */
#include "server/storage/connection_pool.h"

namespace vintu::server::storage {

ConnectionPool::ConnectionPool(std::vector<std::unique_ptr<Connection>> connections)
    : all_(std::move(connections)) {
  for (auto& conn : all_) free_.push_back(conn.get());
}

ConnectionPool::Lease::~Lease() {
  // A moved-from lease holds a null connection and gives nothing back.
  if (conn_ != nullptr) pool_->Release(conn_);
}

ConnectionPool::Lease ConnectionPool::Acquire() {
  std::unique_lock lock(mutex_);
  // The predicate is checked again after every wakeup, so a spurious wakeup cannot pop from an
  // empty free_.
  available_.wait(lock, [this] { return !free_.empty(); });
  Connection* conn = free_.back();
  free_.pop_back();
  return Lease(*this, conn);
}

void ConnectionPool::Release(Connection* conn) {
  {
    std::lock_guard lock(mutex_);
    free_.push_back(conn);
  }
  // Notifying after the lock is released lets the woken waiter take the mutex at once.
  available_.notify_one();
}

}  // namespace vintu::server::storage
