// A file the run writes (a results table, and files beside it), written
// under a temporary name in its folder and renamed into place when complete,
// so that a run that is stopped never leaves a truncated file that looks
// complete, and a file that could not be written whole never replaces an
// earlier one; a symbolic link to a file has that file replaced. Devices,
// pipes, and folders where no temporary file can be made, are written
// directly.
#pragma once

#include <string>
#include <string_view>

class TempFiles;

class OutputFile {
 public:
  OutputFile() = default;
  // An uncommitted temporary file is removed.
  ~OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  // Starts the file at path; an existing file there stays until commit().
  // The temporary file is listed in temps when given. False when it cannot
  // be opened (errorReason() tells why).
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

  TempFiles* temps_ = nullptr;
  int fd_ = -1;
  std::string path_, temp_;  // temp_ empty when written directly
  std::string dest_;         // the file replaced: path_, or the file a link names
  bool failed_ = false;
  std::string reason_;
  std::string buf_;
};
