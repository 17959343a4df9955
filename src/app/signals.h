// A run ended by SIGTERM, SIGINT or SIGHUP removes the temporary files of
// every output not yet put in place (finished files stay) and exits with
// status 128 + the signal number, as a shell reports a process its signal
// ended.
#pragma once

#include <signal.h>

#include <atomic>
#include <thread>

#include "io/temp_files.h"

class ThreadStarter;

// While it lives, the three signals are blocked in every thread of the
// process and taken by one waiting thread (sigwait). The cleanup then runs
// as ordinary code, not in a signal handler, so it may take the lock of the
// temporary files' list: no output is created or renamed halfway while they
// are removed. Made before any other thread of the run is started, as
// threads inherit the blocked set.
class SignalCleanup {
 public:
  // The waiting thread is started by starter (the system when null).
  explicit SignalCleanup(TempFiles& temps, const ThreadStarter* starter = nullptr);
  ~SignalCleanup();
  SignalCleanup(const SignalCleanup&) = delete;
  SignalCleanup& operator=(const SignalCleanup&) = delete;

 private:
  void wait();

  TempFiles& temps_;
  sigset_t signals_, before_;
  std::atomic<bool> done_{false};
  std::thread waiter_;
};
