// The server's bounded worker pool: a fixed number of threads serve accepted
// connections, and at most a fixed number wait for one; beyond that the
// accepting thread waits, so pending connections stay in the kernel's
// listen queue instead of in memory.
#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include <httplib.h>

namespace vintu::server {

class WorkerPool : public httplib::TaskQueue {
 public:
  // REQUIRES: threads > 0 and max_waiting > 0.
  WorkerPool(size_t threads, size_t max_waiting);
  ~WorkerPool() override;
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  // Queues `fn`; blocks while max_waiting jobs are already queued.
  void enqueue(std::function<void()> fn) override;
  // Runs the queued jobs to the end, then joins the threads.
  void shutdown() override;

  // When the calling worker thread started its current job.
  static std::chrono::steady_clock::time_point CurrentJobStart();

 private:
  void Work();

  size_t max_waiting_;
  std::deque<std::function<void()>> jobs_;
  bool stopping_ = false;
  std::mutex mutex_;
  std::condition_variable job_ready_;
  std::condition_variable room_ready_;
  std::vector<std::thread> threads_;
};

}  // namespace vintu::server
