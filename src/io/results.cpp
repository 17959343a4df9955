#include "io/results.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "base/numtext.h"

namespace {

void tab(std::string& out) { out.push_back('\t'); }

void realField(std::string& out, double x) {
  tab(out);
  appendReal(out, x);
}

void intField(std::string& out, int64_t v) {
  tab(out);
  appendInt(out, v);
}

// Large enough that a results file costs few system calls, small enough to
// lose little when the process is stopped.
constexpr size_t kFlushAt = 64 * 1024;

}  // namespace

void appendPeakRow(std::string& out, std::string_view filename, std::string_view label,
                   const PeakRow& row) {
  out.append(filename);
  tab(out);
  out.append(label);
  tab(out);
  appendInt(out, row.from);
  out.push_back('-');
  appendInt(out, row.to);
  realField(out, row.max);
  realField(out, row.bestslope0);
  realField(out, row.bestslope);
  realField(out, row.monot);
  realField(out, row.multip);
  realField(out, row.reps);
  realField(out, row.ratio);
  intField(out, row.kolmo);
  intField(out, row.range);
  intField(out, row.count);
  realField(out, row.spacing);
  realField(out, row.balance);
  realField(out, row.skew);
  realField(out, row.vbal1);
  realField(out, row.vbal2);
  realField(out, row.maxbyMean);
  realField(out, row.GQS);
  out.push_back('\n');
}

ResultsFile::~ResultsFile() {
  if (fd_ >= 0) ::close(fd_);
}

bool ResultsFile::open(const std::string& path) {
  if (fd_ >= 0) ::close(fd_);
  fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  failed_ = false;
  reason_.clear();
  buf_.clear();
  return fd_ >= 0;
}

void ResultsFile::writeHeader() { buf_.append(kResultsHeader); }

void ResultsFile::writeRow(std::string_view filename, std::string_view label, const PeakRow& row) {
  appendPeakRow(buf_, filename, label, row);
  if (buf_.size() >= kFlushAt) drain();
}

void ResultsFile::drain() {
  size_t done = 0;
  while (!failed_ && done < buf_.size()) {
    ssize_t n = ::write(fd_, buf_.data() + done, buf_.size() - done);
    if (n > 0) {
      done += static_cast<size_t>(n);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      failed_ = true;  // a full disk reports 0 or ENOSPC
      reason_ = n < 0 ? std::strerror(errno) : "no space left on the device";
    }
  }
  buf_.clear();
}

bool ResultsFile::flush() {
  if (fd_ >= 0) drain();
  return !failed_;
}

bool ResultsFile::close() {
  if (fd_ < 0) return !failed_;
  drain();
  // A network file system may report a failed write only here.
  if (::close(fd_) != 0 && !failed_) {
    failed_ = true;
    reason_ = std::strerror(errno);
  }
  fd_ = -1;
  return !failed_;
}
