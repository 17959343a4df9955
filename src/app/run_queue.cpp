#include "app/run_queue.h"

#include <algorithm>
#include <iostream>
#include <thread>
#include <utility>

#include "base/thread_start.h"

RunQueue::RunQueue(const Settings& settings, const RefTables& tables, const std::vector<Job>& jobs,
                   TempFiles& temps)
    : s_(settings), tables_(tables), jobs_(jobs), temps_(temps), outcomes_(jobs.size()) {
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
  // A failed input leaves none of its files, and earlier files of those
  // names stay as they were.
  const Output* bad = o.outputs->commit(status != 0);
  if (bad) {
    reportWriteFailure(*bad, std::cout, std::cerr);
    status = 1;
  }
  if (status != 0 && s_.keepGoing) std::cerr << "Failed: " << job.input << "\n";
  return status;
}

void RunQueue::work() {
  for (;;) {
    size_t i, inFlight;
    {
      std::unique_lock<std::mutex> lock(mu_);
      // Finished inputs wait for their turn; how far the workers run ahead
      // is bounded.
      changed_.wait(lock, [&] {
        return nextJob_ >= jobs_.size() || nextJob_ < published_ + window_ || stopped(nextJob_);
      });
      if (nextJob_ >= jobs_.size() || stopped(nextJob_)) return;
      i = nextJob_++;
      // Short of threads, each input is read on its own one.
      inFlight = started_ < workers_ ? SIZE_MAX : std::min(started_, jobs_.size() - i);
    }
    Console console{outcomes_[i]->out, outcomes_[i]->err};
    // Threads go to inputs first; the last inputs of a list also get the
    // threads no other input needs, to read their lines side by side.
    const int readThreads =
        inFlight == SIZE_MAX ? 1 : std::max(1, s_.threads / static_cast<int>(inFlight));
    Outcome& o = *outcomes_[i];
    o.status = InputRun(s_, tables_, jobs_[i], console, o, readThreads, &temps_).run([&] {
      return stopped(i);
    });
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
    o.status =
        InputRun(s_, tables_, jobs_[i], console, o, s_.threads, &temps_).run([] { return false; });
    return;
  }
  std::unique_lock<std::mutex> lock(mu_);
  changed_.wait(lock, [&] { return done_[i] != 0; });
}

void RunQueue::startWorkers(std::vector<std::thread>& pool) {
  const size_t wanted = workers_;
  {
    // Workers take no input until all that can be started are.
    std::lock_guard<std::mutex> lock(mu_);
    for (size_t w = 0; w < wanted; ++w) {
      std::thread t;
      // The system has no more threads for the run: go on with those it gave.
      if (!startThread(s_.threadStarter, t, [this] { work(); })) break;
      pool.push_back(std::move(t));
    }
    started_ = pool.size();
    // With none started, the inputs run on this thread.
    if (pool.empty()) workers_ = 1;
  }
  if (pool.size() < wanted) std::cerr << threadsWarning(pool.size(), wanted);
}

RunOutcome RunQueue::run() {
  const size_t n = jobs_.size();
  std::vector<std::thread> pool;
  if (workers_ > 1) startWorkers(pool);
  int status = 0, failures = 0;
  for (size_t i = 0; i < n; ++i) {
    await(i);
    status = publish(i);
    if (report_ && (status == 0 || s_.keepGoing)) {
      const OutputList& outputs = *outcomes_[i]->outputs;
      std::vector<std::string> written;
      for (const auto& out : outputs.all()) written.push_back(out->path());
      report_->addWritten(jobs_[i].input, jobs_[i].results, status != 0, outcomes_[i]->summary,
                          outcomes_[i]->outputs->takeResultsText(), written);
    }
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
