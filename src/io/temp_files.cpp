#include "io/temp_files.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>

int TempFiles::create(const std::string& temp) {
  std::lock_guard<std::mutex> lock(mu_);
  if (closed_) {
    errno = EINTR;
    return -1;
  }
  // Mode 0666 less the umask, as a file created directly would have.
  const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd >= 0) temps_.push_back(temp);
  return fd;
}

bool TempFiles::rename(const std::string& temp, const std::string& path) {
  std::lock_guard<std::mutex> lock(mu_);
  if (::rename(temp.c_str(), path.c_str()) != 0) return false;
  forget(temp);
  return true;
}

void TempFiles::remove(const std::string& temp) {
  std::lock_guard<std::mutex> lock(mu_);
  ::unlink(temp.c_str());
  forget(temp);
}

void TempFiles::removeAll() {
  std::lock_guard<std::mutex> lock(mu_);
  for (const std::string& temp : temps_) ::unlink(temp.c_str());
  temps_.clear();
  closed_ = true;
}

void TempFiles::forget(const std::string& temp) {
  const auto at = std::find(temps_.begin(), temps_.end(), temp);
  if (at != temps_.end()) temps_.erase(at);
}
