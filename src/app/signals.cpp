#include "app/signals.h"

#include <pthread.h>
#include <unistd.h>

#include <iostream>

#include "base/thread_start.h"

SignalCleanup::SignalCleanup(TempFiles& temps, const ThreadStarter* starter) : temps_(temps) {
  sigemptyset(&signals_);
  for (int sig : {SIGTERM, SIGINT, SIGHUP}) sigaddset(&signals_, sig);
  pthread_sigmask(SIG_BLOCK, &signals_, &before_);
  if (!startThread(starter, waiter_, [this] { wait(); })) {
    // Without the waiter the signals end the run as they always would.
    pthread_sigmask(SIG_SETMASK, &before_, nullptr);
    std::cerr << "Warning: no thread for the signals could be started; a run ended by a signal "
                 "may leave temporary files\n";
  }
}

SignalCleanup::~SignalCleanup() {
  if (!waiter_.joinable()) return;
  done_ = true;
  pthread_kill(waiter_.native_handle(), SIGTERM);
  waiter_.join();
  // A signal that came meanwhile ends the process now, as it would have
  // without the waiter.
  pthread_sigmask(SIG_SETMASK, &before_, nullptr);
}

void SignalCleanup::wait() {
  int sig = 0;
  while (sigwait(&signals_, &sig) != 0) {
  }
  if (done_) return;
  temps_.removeAll();
  _exit(128 + sig);
}
