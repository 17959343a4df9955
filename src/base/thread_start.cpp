/*
 * Starts a thread through a given starter or the system, reporting refusal as false, and words the
 * warning for a run left with fewer threads.
 */
#include "base/thread_start.h"

#include <algorithm>
#include <system_error>
#include <utility>

bool startThread(const ThreadStarter* starter, std::thread& t, std::function<void()> work) {
  if (starter) return starter->start(t, std::move(work));
  try {
    t = std::thread(std::move(work));
  } catch (const std::system_error&) {
    return false;
  }
  return true;
}

std::string threadsWarning(size_t started, size_t wanted, std::string_view input) {
  std::string w = "Warning: only " + std::to_string(started) + " of " + std::to_string(wanted) +
                  " threads could be started";
  if (!input.empty()) w += " to read " + std::string(input);
  // At least 1 is named, since the calling thread does the work when none could be started.
  return w + "; the run goes on with " + std::to_string(std::max<size_t>(started, 1)) + "\n";
}
