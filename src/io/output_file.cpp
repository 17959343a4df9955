#include "io/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>

#include "io/temp_files.h"

namespace {

// Large enough that a file costs few system calls, small enough to keep
// little in memory.
constexpr size_t kFlushAt = 64 * 1024;

// A new file beside path with a hidden, random name; -1 when none can be made.
int openTemp(const std::string& path, std::string& temp, TempFiles* temps) {
  const size_t slash = path.rfind('/');
  const std::string dir = slash == std::string::npos ? "" : path.substr(0, slash + 1);
  const std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
  std::random_device random;
  for (int attempt = 0; attempt < 16; ++attempt) {
    char suffix[32];
    std::snprintf(suffix, sizeof suffix, ".%08x.part", static_cast<unsigned>(random()));
    temp = dir + "." + base + suffix;
    // Mode 0666 less the umask, as a file created directly would have.
    const int fd = temps ? temps->create(temp)
                         : ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

}  // namespace

OutputFile::~OutputFile() { discard(); }

bool OutputFile::open(const std::string& path, TempFiles* temps) {
  discard();
  temps_ = temps;
  path_ = path;
  temp_.clear();
  failed_ = false;
  reason_.clear();
  buf_.clear();
  dest_ = path;
  struct stat st;
  const bool exists = ::lstat(path.c_str(), &st) == 0;
  bool regular = !exists || S_ISREG(st.st_mode);
  if (exists && S_ISLNK(st.st_mode)) {
    // A link to a regular file keeps pointing at it, and the file it names is
    // replaced as a file of that name would be: whole, or not at all.
    if (char* target = ::realpath(path.c_str(), nullptr)) {
      struct stat ts;
      if (::stat(target, &ts) == 0 && S_ISREG(ts.st_mode)) {
        dest_ = target;
        regular = true;
      }
      std::free(target);
    }
  }
  if (regular) {
    std::string temp;
    fd_ = openTemp(dest_, temp, temps_);
    if (fd_ >= 0) {
      temp_ = temp;
      return true;
    }
  }
  fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd_ < 0) {
    reason_ = std::strerror(errno);
    return false;
  }
  return true;
}

void OutputFile::fail(const std::string& why) {
  if (failed_) return;
  failed_ = true;
  reason_ = why;
}

void OutputFile::write(std::string_view text) {
  if (buf_.empty() && text.size() >= kFlushAt) {
    // A large text goes out as it is, without a copy.
    put(text);
    return;
  }
  buf_.append(text);
  if (buf_.size() >= kFlushAt) drain();
}

void OutputFile::drain() {
  put(buf_);
  buf_.clear();
}

void OutputFile::put(std::string_view text) {
  size_t done = 0;
  while (!failed_ && fd_ >= 0 && done < text.size()) {
    const ssize_t n = ::write(fd_, text.data() + done, text.size() - done);
    if (n > 0) {
      done += static_cast<size_t>(n);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      // A full disk reports 0 or ENOSPC.
      fail(n < 0 ? std::strerror(errno) : "no space left on the device");
    }
  }
}

bool OutputFile::flush() {
  drain();
  return !failed_;
}

bool OutputFile::close() {
  if (fd_ < 0) return !failed_;
  drain();
  // A network file system may report a failed write only here.
  if (::close(fd_) != 0) fail(std::strerror(errno));
  fd_ = -1;
  return !failed_;
}

bool OutputFile::commit() {
  if (!close()) {
    // A file not written whole never takes the place of an earlier one.
    removeTemp();
    return false;
  }
  if (!temp_.empty()) {
    const bool renamed =
        temps_ ? temps_->rename(temp_, dest_) : ::rename(temp_.c_str(), dest_.c_str()) == 0;
    if (!renamed) {
      fail(std::strerror(errno));
      removeTemp();
    }
    temp_.clear();
  }
  return !failed_;
}

void OutputFile::removeTemp() {
  if (temp_.empty()) return;
  if (temps_)
    temps_->remove(temp_);
  else
    ::unlink(temp_.c_str());
  temp_.clear();
}

void OutputFile::discard() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  removeTemp();
  buf_.clear();
}
