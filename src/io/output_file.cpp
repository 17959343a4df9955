#include "io/output_file.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <system_error>

#include "io/temp_files.h"

namespace {

// Large enough that a file costs few system calls, small enough to keep
// little in memory.
constexpr size_t kFlushAt = 64 * 1024;

// The most links followed from one name, as the system does.
constexpr int kMaxLinks = 40;

// The longest name a file may have in folder dir ("" for the current one).
size_t nameMax(const std::string& dir) {
  const long max = ::pathconf(dir.empty() ? "." : dir.c_str(), _PC_NAME_MAX);
  return max > 0 ? static_cast<size_t>(max) : 255;
}

// A hidden, random name beside path: ".NAME.XXXXXXXX.part", or
// ".peakloom.XXXXXXXX.part" where that would be a longer name than the
// folder allows, so that any name that fits has a temporary file.
std::string hiddenName(const std::string& path, std::random_device& random) {
  const size_t slash = path.rfind('/');
  const std::string dir = slash == std::string::npos ? "" : path.substr(0, slash + 1);
  const std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
  constexpr size_t kAdded = sizeof(".") - 1 + sizeof(".XXXXXXXX.part") - 1;
  const std::string stem = base.size() + kAdded <= nameMax(dir) ? base : "peakloom";
  char suffix[32];
  std::snprintf(suffix, sizeof suffix, ".%08x.part", static_cast<unsigned>(random()));
  return dir + "." + stem + suffix;
}

// A new file beside path under a hiddenName(); -1 (errno set) when none can
// be made.
int openTemp(const std::string& path, std::string& temp, TempFiles* temps) {
  std::random_device random;
  for (int attempt = 0; attempt < 16; ++attempt) {
    temp = hiddenName(path, random);
    // Mode 0666 less the umask, as a file created directly would have.
    const int fd = temps ? temps->create(temp)
                         : ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

// Follows the symbolic links from path, a chain of them too, to the name
// they end at: target, a name the system finds the same file by (a link's
// text is read from the link's folder), and in st what is there when exists.
// False (errno set) when the links cannot be followed: a loop, a folder that
// cannot be searched.
bool followLinks(const std::string& path, std::string& target, struct stat& st, bool& exists) {
  target = path;
  for (int hop = 0; hop <= kMaxLinks; ++hop) {
    if (::lstat(target.c_str(), &st) != 0) {
      exists = false;
      return errno == ENOENT;
    }
    exists = true;
    if (!S_ISLNK(st.st_mode)) return true;
    std::string text(PATH_MAX, '\0');
    const ssize_t n = ::readlink(target.c_str(), text.data(), text.size());
    if (n < 0) return false;
    if (static_cast<size_t>(n) == text.size()) {
      errno = ENAMETOOLONG;
      return false;
    }
    text.resize(static_cast<size_t>(n));
    const size_t slash = target.rfind('/');
    if (!text.starts_with('/') && slash != std::string::npos) text.insert(0, target, 0, slash + 1);
    target = text;
  }
  errno = ELOOP;
  return false;
}

}  // namespace

std::string makeUsableFolder(const std::string& folder, TempFiles* temps) {
  if (folder.empty()) return "no folder named";
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  if (ec) return ec.message();
  std::string probe;
  const int fd = openTemp(folder + "/.peakloom", probe, temps);
  if (fd < 0) return std::strerror(errno);
  ::close(fd);
  if (temps)
    temps->remove(probe);
  else
    ::unlink(probe.c_str());
  return "";
}

OutputFile::~OutputFile() { discard(); }

bool OutputFile::open(const std::string& path, TempFiles* temps) {
  discard();
  temps_ = temps;
  path_ = path;
  temp_.clear();
  failed_ = false;
  reason_.clear();
  buf_.clear();
  struct stat st;
  bool exists = false;
  if (!followLinks(path, dest_, st, exists)) return refuse(errno);
  if (exists && S_ISDIR(st.st_mode)) return refuse(EISDIR);
  if (exists && !S_ISREG(st.st_mode)) {
    // A device or a pipe takes the bytes as they come and has nothing to
    // replace. Opened without O_CREAT, so that a name that is gone meanwhile
    // never becomes a regular file written in place.
    fd_ = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd_ < 0) return refuse(errno);
    if (::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode)) return true;
    // A regular file by now (opened without O_TRUNC, so unchanged): it is
    // replaced whole, as any is.
    ::close(fd_);
    fd_ = -1;
  }
  fd_ = openTemp(dest_, temp_, temps_);
  if (fd_ < 0) {
    temp_.clear();
    return refuse(errno);
  }
  return true;
}

bool OutputFile::refuse(int e) {
  fail(std::strerror(e));
  return false;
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

bool OutputFile::commit() { return commitAll({this}) == nullptr; }

OutputFile* OutputFile::commitAll(const std::vector<OutputFile*>& files) {
  const auto discardAll = [&] {
    for (OutputFile* f : files) f->discard();
  };
  // A file not written whole never takes the place of an earlier one, nor
  // do the others with it.
  for (OutputFile* f : files) {
    if (!f->close()) {
      discardAll();
      return f;
    }
  }
  std::vector<TempMove> moves;
  std::vector<OutputFile*> moved;
  TempFiles* temps = nullptr;
  for (OutputFile* f : files) {
    if (f->temp_.empty()) continue;  // a device or a pipe
    moves.push_back({f->temp_, f->dest_, ""});
    moved.push_back(f);
    if (f->temps_) temps = f->temps_;
  }
  if (moves.empty()) return nullptr;
  // Names for the earlier files while the others are renamed; the last file
  // is never taken back.
  std::random_device random;
  for (size_t k = 0; k + 1 < moves.size(); ++k) moves[k].kept = hiddenName(moves[k].path, random);
  size_t failed = 0;
  const bool all = temps ? temps->renameAll(moves, failed) : renameTogether(moves, failed);
  const int why = errno;
  // Renamed or removed, the temporary files are gone.
  for (OutputFile* f : moved) f->temp_.clear();
  if (all) return nullptr;
  moved[failed]->fail(std::strerror(why));
  discardAll();
  return moved[failed];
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
