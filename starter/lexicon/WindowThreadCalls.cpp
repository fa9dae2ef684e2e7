#include "WindowThreadCalls.h"

#include <algorithm>
#include <utility>

namespace qrvl::starter {

struct WindowThreadCalls::Job {
  enum class State { Queued, Running, Done, Refused };
  std::function<void()> Call;
  State Now = State::Queued;
  std::condition_variable Changed;  // waited on under the owner's mutex
};

WindowThreadCalls::WindowThreadCalls(HWND window, UINT message)
    : window_(window), message_(message), threadId_(::GetWindowThreadProcessId(window, nullptr)) {}

WindowThreadCalls::~WindowThreadCalls() { Close(); }

CallResult WindowThreadCalls::Run(std::function<void()> call, std::chrono::milliseconds bound) {
  // On the window's own thread nothing else could run it while we wait.
  if (::GetCurrentThreadId() == threadId_) {
    if (const std::lock_guard lock(mutex_); closed_) return CallResult::Closed;
    call();
    return CallResult::Done;
  }
  auto job = std::make_shared<Job>();
  job->Call = std::move(call);
  std::unique_lock lock(mutex_);
  if (closed_) return CallResult::Closed;
  queue_.push_back(job);
  lock.unlock();
  // A wake-up that fails (the window is going) leaves the job to the bound.
  ::PostMessageA(window_, message_, 0, 0);
  lock.lock();
  const auto settled = [&] { return job->Now == Job::State::Done || job->Now == Job::State::Refused; };
  job->Changed.wait_for(lock, bound, [&] { return settled() || job->Now == Job::State::Running; });
  if (job->Now == Job::State::Queued) {
    queue_.erase(std::find(queue_.begin(), queue_.end(), job));
    return CallResult::TimedOut;
  }
  // Started: it may use the caller's data, so it is seen to its end.
  job->Changed.wait(lock, settled);
  return job->Now == Job::State::Done ? CallResult::Done : CallResult::Closed;
}

void WindowThreadCalls::RunPending() {
  for (;;) {
    std::shared_ptr<Job> job;
    {
      const std::lock_guard lock(mutex_);
      if (closed_ || queue_.empty()) return;
      job = std::move(queue_.front());
      queue_.pop_front();
      job->Now = Job::State::Running;
      job->Changed.notify_all();
    }
    // Whatever way the call ends, its caller is released.
    struct Finish {
      WindowThreadCalls& calls;
      Job& job;
      ~Finish() {
        const std::lock_guard lock(calls.mutex_);
        job.Now = Job::State::Done;
        job.Changed.notify_all();
      }
    } finish{*this, *job};
    job->Call();
  }
}

void WindowThreadCalls::Close() {
  const std::lock_guard lock(mutex_);
  closed_ = true;
  for (const std::shared_ptr<Job>& job : queue_) {
    job->Now = Job::State::Refused;
    job->Changed.notify_all();
  }
  queue_.clear();
}

}  // namespace qrvl::starter
