// A thread starter that starts threads as the system does until a number of
// them have been started, then refuses every other, as a system out of
// threads or address space does; it counts what it was asked.
#pragma once

#include <atomic>
#include <cstddef>
#include <functional>
#include <thread>
#include <utility>

#include "base/thread_start.h"

class LimitedThreads final : public ThreadStarter {
 public:
  explicit LimitedThreads(size_t limit) : limit_(limit) {}
  bool start(std::thread& t, std::function<void()> work) const override {
    if (asked_.fetch_add(1) >= limit_) return false;
    if (!startThread(nullptr, t, std::move(work))) return false;
    ++started_;
    return true;
  }
  size_t asked() const { return asked_; }
  size_t started() const { return started_; }

 private:
  size_t limit_;
  mutable std::atomic<size_t> asked_{0}, started_{0};
};
