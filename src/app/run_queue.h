// Runs the inputs of a run, at most settings.threads at a time, and
// publishes each in list order: its messages, then its files put in place.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "app/driver.h"
#include "app/input_run.h"
#include "app/run_report.h"

// The first failure in list order ends the run exactly as a run of one input
// after the other would (unless -keep-going yes): later inputs leave nothing.
// With one worker the inputs run on the publishing thread, their messages as
// they come.
class RunQueue {
 public:
  // The temporary files of the outputs are listed in temps.
  RunQueue(const Settings& settings, const RefTables& tables, const std::vector<Job>& jobs,
           TempFiles& temps);

  RunOutcome run();
  // Every published input is also handed to the run's report.
  void reportTo(ReportSink* sink) { report_ = sink; }

 private:
  void work();
  // Starts the workers; as many as the system gives, at least none.
  void startWorkers(std::vector<std::thread>& pool);
  // Waits until input i has run (with one worker: runs it).
  void await(size_t i);
  // Prints what input i left, puts its files in place; its final status.
  int publish(size_t i);
  bool stopped(size_t i) const { return i > stopAt_.load(); }

  ReportSink* report_ = nullptr;
  const Settings& s_;
  const RefTables& tables_;
  const std::vector<Job>& jobs_;
  TempFiles& temps_;
  std::vector<std::unique_ptr<Outcome>> outcomes_;
  size_t workers_ = 1;

  std::mutex mu_;
  std::condition_variable changed_;
  size_t nextJob_ = 0, published_ = 0;
  std::vector<char> done_;
  // Inputs after this one are not started, and dropped when running.
  std::atomic<size_t> stopAt_{SIZE_MAX};
  size_t window_ = 0;
  size_t started_ = 0;  // workers running (under mu_)
};
