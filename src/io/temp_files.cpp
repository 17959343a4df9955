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

bool renameTogether(const std::vector<TempMove>& moves, size_t& failed) {
  const size_t n = moves.size();
  // What each path held: a second name for its earlier file, or nothing.
  // The last one is never taken back.
  std::vector<char> kept(n, 0), absent(n, 0);
  for (size_t k = 0; k + 1 < n; ++k) {
    kept[k] = ::link(moves[k].path.c_str(), moves[k].kept.c_str()) == 0;
    absent[k] = !kept[k] && errno == ENOENT;
  }
  size_t done = 0;
  while (done < n && ::rename(moves[done].temp.c_str(), moves[done].path.c_str()) == 0) ++done;
  const int why = errno;
  if (done < n) {
    for (size_t k = 0; k < done; ++k) {
      if (kept[k])
        kept[k] = ::rename(moves[k].kept.c_str(), moves[k].path.c_str()) != 0;
      else if (absent[k])
        ::unlink(moves[k].path.c_str());
    }
    for (size_t k = done; k < n; ++k) ::unlink(moves[k].temp.c_str());
  }
  for (size_t k = 0; k < n; ++k)
    if (kept[k]) ::unlink(moves[k].kept.c_str());
  failed = done;
  errno = why;
  return done == n;
}

bool TempFiles::renameAll(const std::vector<TempMove>& moves, size_t& failed) {
  std::lock_guard<std::mutex> lock(mu_);
  failed = 0;
  // Once the run is being ended, nothing more is put in place.
  if (closed_) {
    errno = EINTR;
    return false;
  }
  const bool all = renameTogether(moves, failed);
  const int why = errno;
  for (const TempMove& m : moves) forget(m.temp);
  errno = why;
  return all;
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
