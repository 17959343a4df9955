#include "app/run_queue.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <iostream>
#include <thread>

RunQueue::RunQueue(const Settings& settings, const RefTables& tables, const std::vector<Job>& jobs)
    : s_(settings), tables_(tables), jobs_(jobs), outcomes_(jobs.size()) {
  for (auto& o : outcomes_) o = std::make_unique<Outcome>();
  workers_ = std::max<size_t>(1, std::min<size_t>(static_cast<size_t>(s_.threads), jobs.size()));
  done_.assign(jobs.size(), 0);
  window_ = 4 * workers_ + 16;
}

int RunQueue::publish(size_t i) {
  Outcome& o = *outcomes_[i];
  const Job& job = jobs_[i];
  std::cout << o.out.str();
  std::cerr << o.err.str();
  int status = o.status;
  if (status != 0 && s_.keepGoing) {
    // Nothing of a failed input stays that could pass for its results.
    o.outputs->discard();
    for (const auto& output : o.outputs->all()) {
      struct stat st;
      const std::string& path = output->path();
      if (::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) ::unlink(path.c_str());
    }
    std::cerr << "Failed: " << job.input << "\n";
    return status;
  }
  const Output* bad = o.outputs->commit(status != 0, o.inputOpened);
  if (bad && status == 0) {
    reportWriteFailure(*bad, std::cout, std::cerr);
    status = 1;
  }
  return status;
}

void RunQueue::work() {
  for (;;) {
    size_t i;
    {
      std::unique_lock<std::mutex> lock(mu_);
      // Finished inputs wait for their turn; how far the workers run ahead
      // is bounded.
      changed_.wait(lock, [&] {
        return nextJob_ >= jobs_.size() || nextJob_ < published_ + window_ || stopped(nextJob_);
      });
      if (nextJob_ >= jobs_.size() || stopped(nextJob_)) return;
      i = nextJob_++;
    }
    Console console{outcomes_[i]->out, outcomes_[i]->err};
    // Threads go to inputs first; the last inputs of a list also get the
    // threads no other input needs, to read their lines side by side.
    const size_t inFlight = std::min(workers_, jobs_.size() - i);
    const int readThreads = std::max(1, s_.threads / static_cast<int>(inFlight));
    Outcome& o = *outcomes_[i];
    o.status =
        InputRun(s_, tables_, jobs_[i], console, o, readThreads).run([&] { return stopped(i); });
    {
      std::lock_guard<std::mutex> lock(mu_);
      done_[i] = 1;
    }
    changed_.notify_all();
  }
}

void RunQueue::await(size_t i) {
  if (workers_ == 1) {
    Console console{std::cout, std::cerr};
    Outcome& o = *outcomes_[i];
    o.status = InputRun(s_, tables_, jobs_[i], console, o, s_.threads).run([] { return false; });
    return;
  }
  std::unique_lock<std::mutex> lock(mu_);
  changed_.wait(lock, [&] { return done_[i] != 0; });
}

RunOutcome RunQueue::run() {
  const size_t n = jobs_.size();
  std::vector<std::thread> pool;
  if (workers_ > 1)
    for (size_t w = 0; w < workers_; ++w) pool.emplace_back(&RunQueue::work, this);
  int status = 0, failures = 0;
  for (size_t i = 0; i < n; ++i) {
    await(i);
    status = publish(i);
    if (report_ && (status == 0 || s_.keepGoing))
      report_->add(jobs_[i].input, jobs_[i].results, status != 0, outcomes_[i]->summary);
    outcomes_[i].reset();
    {
      std::lock_guard<std::mutex> lock(mu_);
      published_ = i + 1;
      if (status != 0 && !s_.keepGoing) stopAt_ = i;
    }
    changed_.notify_all();
    if (status != 0) {
      if (!s_.keepGoing) break;
      ++failures;
      status = 0;
    }
  }
  for (std::thread& t : pool) t.join();
  // Work started after a failure is dropped, temporary files with it.
  outcomes_.clear();
  if (status != 0) return {status, false};
  RunOutcome result;
  if (failures > 0) {
    std::cout << "Failed inputs: " << failures << " of " << n << "\n";
    result.status = 1;
  }
  result.completed = true;
  return result;
}
