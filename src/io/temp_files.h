// The temporary files of a run that are not yet put in place, so that a run
// ended by a signal can remove them. A temporary file is created, renamed
// into place and removed under the lock, so the list always names exactly
// the temporary files that exist.
#pragma once

#include <mutex>
#include <string>
#include <vector>

// A temporary file to put in place: renamed to path. While the files of one
// input are put in place, an earlier file at path keeps a second name, kept
// (a free name beside it), so that it can be put back.
struct TempMove {
  std::string temp, path, kept;
};

// Renames every temporary file of moves to its path, all or none: when one
// cannot be renamed, those renamed before it are taken back (their earlier
// files put back, or the new ones removed where there was none) and false
// is returned with failed its place and errno telling why. An earlier file
// that cannot be given its second name (a file system without hard links)
// is replaced for good once its own rename is done. The temporary files of
// moves are gone either way.
bool renameTogether(const std::vector<TempMove>& moves, size_t& failed);

class TempFiles {
 public:
  // Creates the file temp (it must not exist yet); its descriptor, or -1
  // with errno set. Refused (EINTR) once removeAll() has run.
  int create(const std::string& temp);
  // renameTogether() under one hold of the lock, so that a run ended
  // meanwhile puts either all of moves in place or none. Refused (EINTR,
  // failed 0, nothing renamed) once removeAll() has run.
  bool renameAll(const std::vector<TempMove>& moves, size_t& failed);
  void remove(const std::string& temp);
  // Removes every temporary file; none is created or renamed after it. Run
  // once, when the run is ended from outside.
  void removeAll();

 private:
  void forget(const std::string& temp);

  std::mutex mu_;
  std::vector<std::string> temps_;
  bool closed_ = false;
};
