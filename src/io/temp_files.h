// The temporary files of a run that are not yet put in place, so that a run
// ended by a signal can remove them. A temporary file is created, renamed
// into place and removed under the lock, so the list always names exactly
// the temporary files that exist.
#pragma once

#include <mutex>
#include <string>
#include <vector>

class TempFiles {
 public:
  // Creates the file temp (it must not exist yet); its descriptor, or -1
  // with errno set. Refused (EINTR) once removeAll() has run.
  int create(const std::string& temp);
  // Renames temp to path; false with errno set when it could not be.
  bool rename(const std::string& temp, const std::string& path);
  void remove(const std::string& temp);
  // Removes every temporary file; none is created after it. Run once, when
  // the run is ended from outside.
  void removeAll();

 private:
  void forget(const std::string& temp);

  std::mutex mu_;
  std::vector<std::string> temps_;
  bool closed_ = false;
};
