// Starting the threads of a run. The system may refuse a thread (a limit on
// threads, no address space for its stack): whoever starts threads then goes
// on with those it has, or does the work itself, and says so; a run never
// stops for it.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <thread>

// Starts threads in place of the system: tests give one that refuses.
class ThreadStarter {
 public:
  virtual ~ThreadStarter() = default;
  // Runs work on a new thread held by t; false when the thread is refused.
  virtual bool start(std::thread& t, std::function<void()> work) const = 0;
};

// Runs work on a new thread held by t, started by starter (the system when
// null); false when the thread is refused.
bool startThread(const ThreadStarter* starter, std::thread& t, std::function<void()> work);

// The warning when only started of wanted threads could be started (to read
// input, when given): the work goes on with those, or on the thread that
// asked when none.
std::string threadsWarning(size_t started, size_t wanted, std::string_view input = {});
