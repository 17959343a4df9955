// A file the run writes (a results table, and files beside it), written
// under a temporary name in its folder and renamed into place when complete,
// so that a run that is stopped never leaves a truncated file that looks
// complete, and a file that could not be written whole never replaces an
// earlier one. A symbolic link, a dangling one too, keeps pointing where it
// does, and the file it names is made or replaced the same way. Only devices
// and pipes are written directly: a regular file under the final name is
// only ever made by a rename, so where no temporary file can be made the
// file cannot be written, and an earlier one stays as it was.
#pragma once

#include <string>
#include <string_view>
#include <vector>

class TempFiles;

// Makes folder, and the folders above it, when missing, and checks that a
// file can be made in it (listed in temps when given, so that none is made
// once a signal is ending the run): "" when one can, else the reason.
std::string makeUsableFolder(const std::string& folder, TempFiles* temps = nullptr);

class OutputFile {
 public:
  OutputFile() = default;
  // An uncommitted temporary file is removed.
  ~OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  // Starts the file at path; an existing file there stays until commit().
  // The temporary file is listed in temps when given. False when it cannot
  // be opened, nor a temporary file made for it (errorReason() tells why;
  // writes are then dropped and commit() is false).
  bool open(const std::string& path, TempFiles* temps = nullptr);
  // Appends text; written out in large pieces.
  void write(std::string_view text);
  // False once any write has failed.
  bool flush();
  // Writes everything and closes; false when anything was not written
  // completely.
  bool close();
  // Closes and puts the file in place. False when anything was not written
  // completely: the temporary file is then removed and an earlier file of
  // that name stays.
  bool commit();
  // Closes every one of files and, once all of them are written whole, puts
  // them in place together: listed in a TempFiles (all in the same one, or
  // none in any), they are renamed under one hold of its lock, so that a run
  // ended by a signal puts all of them in place or none. The first that was
  // not written whole or could not be put in place, or nullptr; then every
  // one not yet in place is removed (a rename that fails after others, which
  // takes a folder changed under the run, leaves those before it in place).
  static OutputFile* commitAll(const std::vector<OutputFile*>& files);
  // Closes and removes the temporary file; a file written directly stays.
  void discard();

  bool failed() const { return failed_; }
  const std::string& errorReason() const { return reason_; }
  const std::string& path() const { return path_; }

 private:
  void drain();
  // Writes text to the file (nothing once a write has failed).
  void put(std::string_view text);
  void fail(const std::string& why);

  void removeTemp();
  // Fails with the reason of the error e (nothing is written after it, and
  // commit() is false); false.
  bool refuse(int e);

  TempFiles* temps_ = nullptr;
  int fd_ = -1;
  std::string path_, temp_;  // temp_ empty when written directly
  std::string dest_;         // the file replaced: path_, or the file a link names
  bool failed_ = false;
  std::string reason_;
  std::string buf_;
};
