#include "ledvik/platform/runtime/task_runtime.hpp"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <thread>

namespace ledvik::platform {

namespace {

// A job together with the promise to tell its caller if it does not finish.
// The guard fires on_failure when the job throws, and also when the job is
// destroyed without having run (a pool that could not start a thread).
class Job {
 public:
  Job(std::function<void()> work, std::function<void()> on_failure)
      : work_(std::move(work)), on_failure_(std::move(on_failure)) {}
  Job(Job&& other) noexcept
      : work_(std::move(other.work_)),
        on_failure_(std::move(other.on_failure_)),
        settled_(std::exchange(other.settled_, true)) {}
  Job& operator=(Job&&) = delete;
  Job(const Job&) = delete;
  Job& operator=(const Job&) = delete;
  ~Job() {
    if (!settled_) report_failure();
  }

  void run() noexcept {
    settled_ = true;
    try {
      if (work_) work_();
      return;
    } catch (...) {
      // Swallowed here, reported below: a throwing job never ends the process.
    }
    report_failure();
  }

 private:
  void report_failure() noexcept {
    settled_ = true;
    if (!on_failure_) return;
    try {
      on_failure_();
    } catch (...) {
      // The failure report itself failed; there is no one left to tell.
    }
  }

  std::function<void()> work_;
  std::function<void()> on_failure_;
  bool settled_ = false;
};

thread_local bool blocking_thread = false;

// A pool that starts threads on demand up to `max_threads`, keeps at least
// `keep_threads` alive and lets the others end after `idle_time` without work.
// Pools live for the whole process and are never destroyed, so a job still
// running at exit never meets a destroyed queue.
class Pool {
 public:
  Pool(std::size_t keep_threads, std::size_t max_threads, bool blocking,
       std::chrono::seconds idle_time)
      : keep_(keep_threads), max_(max_threads), blocking_(blocking), idle_time_(idle_time) {}

  void submit(Job job) {
    std::unique_lock lock(mutex_);
    queue_.push_back(std::move(job));
    if (idle_ >= queue_.size() || threads_ >= max_) {
      lock.unlock();
      ready_.notify_one();
      return;
    }
    ++threads_;
    lock.unlock();
    try {
      std::thread([this] { work_loop(); }).detach();
    } catch (...) {
      // No thread could be started: if nobody else will run the queue,
      // drop the job now so that its caller hears of it.
      std::unique_lock relock(mutex_);
      --threads_;
      if (threads_ == 0) {
        std::deque<Job> dropped = std::move(queue_);
        queue_.clear();
        relock.unlock();
        return;  // `dropped` reports each job's failure as it is destroyed
      }
      relock.unlock();
      ready_.notify_one();
    }
  }

 private:
  void work_loop() {
    blocking_thread = blocking_;
    std::unique_lock lock(mutex_);
    for (;;) {
      while (queue_.empty()) {
        ++idle_;
        const bool woke = ready_.wait_for(lock, idle_time_, [this] { return !queue_.empty(); });
        --idle_;
        if (!woke && threads_ > keep_) {
          --threads_;
          return;
        }
      }
      Job job = std::move(queue_.front());
      queue_.pop_front();
      lock.unlock();
      job.run();
      lock.lock();
    }
  }

  std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<Job> queue_;
  std::size_t threads_ = 0;
  std::size_t idle_ = 0;
  const std::size_t keep_;
  const std::size_t max_;
  const bool blocking_;
  const std::chrono::seconds idle_time_;
};

Pool& task_pool() {
  static Pool* pool = [] {
    const std::size_t cores = std::max(1u, std::thread::hardware_concurrency());
    const std::size_t threads = std::clamp<std::size_t>(cores, 2, 8);
    return new Pool(threads, threads, false, std::chrono::seconds(10));
  }();
  return *pool;
}

Pool& blocking_pool() {
  static Pool* pool = new Pool(0, 64, true, std::chrono::seconds(10));
  return *pool;
}

}  // namespace

void spawn_task(std::function<void()> task) { spawn_task(std::move(task), {}); }

void spawn_task(std::function<void()> task, std::function<void()> on_failure) {
  task_pool().submit(Job(std::move(task), std::move(on_failure)));
}

void spawn_blocking(std::function<void()> work) { spawn_blocking(std::move(work), {}); }

void spawn_blocking(std::function<void()> work, std::function<void()> on_failure) {
  blocking_pool().submit(Job(std::move(work), std::move(on_failure)));
}

bool on_blocking_thread() { return blocking_thread; }

}  // namespace ledvik::platform
