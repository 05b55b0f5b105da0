/*
 * Runs submitted jobs on a fixed set of threads that share one mutex-guarded deque. enqueue waits
 * on room_ready_ until fewer than max_waiting_ jobs are queued, then wakes one worker through
 * job_ready_. Each worker pops a job, frees its slot, stamps its own start time and runs the job
 * outside the lock. shutdown sets stopping_ once, and joins the threads after they have emptied
 * the deque.
 */
#include "server/worker_pool.h"

namespace vintu::server {
namespace {

// Each worker thread keeps its own copy, so CurrentJobStart reports the start time of the calling
// thread's current job.
thread_local std::chrono::steady_clock::time_point g_job_start;

}  // namespace

WorkerPool::WorkerPool(size_t threads, size_t max_waiting) : max_waiting_(max_waiting) {
  for (size_t i = 0; i < threads; ++i) threads_.emplace_back([this] { Work(); });
}

WorkerPool::~WorkerPool() { shutdown(); }

void WorkerPool::enqueue(std::function<void()> fn) {
  {
    std::unique_lock lock(mutex_);
    room_ready_.wait(lock, [this] { return jobs_.size() < max_waiting_; });
    jobs_.push_back(std::move(fn));
  }
  job_ready_.notify_one();
}

void WorkerPool::shutdown() {
  {
    std::lock_guard lock(mutex_);
    if (stopping_) return;
    stopping_ = true;
  }
  job_ready_.notify_all();
  for (auto& t : threads_) t.join();
}

std::chrono::steady_clock::time_point WorkerPool::CurrentJobStart() { return g_job_start; }

void WorkerPool::Work() {
  for (;;) {
    std::function<void()> job;
    {
      std::unique_lock lock(mutex_);
      job_ready_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
      // This is reached only when stopping_ is set and the deque is empty, so jobs already queued
      // still run before the worker exits.
      if (jobs_.empty()) return;
      job = std::move(jobs_.front());
      jobs_.pop_front();
    }
    // A slot just opened, so one blocked enqueue can proceed.
    room_ready_.notify_one();
    g_job_start = std::chrono::steady_clock::now();
    job();
  }
}

}  // namespace vintu::server
