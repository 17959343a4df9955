/*
 * Opens an input as a byte source. sourceOnFd reads the first bytes of a descriptor, detects the
 * format from them, and hands the descriptor and those bytes to a plain, BGZF or streaming source,
 * or to a FailedSource. The base ByteSource owns and closes the descriptor, and refuses reads once
 * fail() has been called. openSource, openSourceSized and openStandardInput differ only in how
 * they get the descriptor and the sizes. readWholeFile reads a small regular file without
 * decoding.
 */
#include "io/source.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "io/bgzf_source.h"
#include "io/plain_source.h"
#include "io/source_sizes.h"
#include "io/stream_source.h"

namespace {

// Compressed files from this size on are decoded through buffers on huge pages.
constexpr off_t kHugeBuffersFrom = off_t{4} << 20;

// A source that failed as it was opened: it gives nothing.
class FailedSource final : public ByteSource {
 public:
  FailedSource(int fd, InputFormat format, std::string why, bool noDecoder)
      : ByteSource(fd, format) {
    // The failure is set here, so ByteSource::read returns -1 before readSome is ever reached.
    fail(std::move(why));
    noDecoder_ = noDecoder;
  }

 private:
  long readSome(char*, size_t) override { return -1; }
};

// A byte source over an open descriptor, which it then owns: the kind the
// first bytes tell.
ByteSourcePtr sourceOnFd(int fd, SourceSizes sizes) {
  // Sizes of zero are raised to 1, so no buffer or block count is empty.
  sizes.readBlock = std::max<size_t>(sizes.readBlock, 1);
  sizes.slotBytes = std::max<size_t>(sizes.slotBytes, 1);
  sizes.slots = std::max<size_t>(sizes.slots, 1);
  ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
  struct stat st;
  // Huge-page buffers are used unless fstat shows a regular file under 4 MiB (4 << 20 bytes).
  // Pipes, terminals and files whose fstat fails all take them.
  const bool huge =
      !(::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size < kHugeBuffersFrom);

  unsigned char head[kFormatProbeBytes];
  size_t headLen = 0;
  // Reads in a loop because a pipe may give fewer bytes per call. At the end of data it stops
  // early, leaving headLen below kFormatProbeBytes for a short input.
  while (headLen < kFormatProbeBytes) {
    const long got = readFd(fd, head + headLen, kFormatProbeBytes - headLen);
    if (got < 0)
      return std::make_unique<FailedSource>(fd, InputFormat::Plain, std::strerror(errno), false);
    if (got == 0) break;
    headLen += static_cast<size_t>(got);
  }
  // The probed bytes are already consumed from fd, so each source is given them to hand out first.
  std::string first(reinterpret_cast<const char*>(head), headLen);
  const InputFormat format = detectFormat(head, headLen);
  if (format == InputFormat::Plain)
    return std::make_unique<PlainSource>(fd, std::move(first), sizes);

  std::unique_ptr<Decoder> decoder = makeDecoder(format);
  if (!decoder)
    return std::make_unique<FailedSource>(
        fd, format, std::string("this build reads no ") + formatName(format), true);
  // Only gzip read by more than one thread goes to BgzfSource; other compressed formats take the
  // streaming source.
  if (format == InputFormat::Gzip && sizes.threads > 1) {
    auto s = std::make_unique<BgzfSource>(fd, std::move(decoder), std::move(first), sizes, huge);
    s->startPacking();
    return s;
  }
  auto s =
      std::make_unique<StreamSource>(fd, format, std::move(decoder), std::move(first), sizes, huge);
  s->start();
  return s;
}

}  // namespace

ByteSource::~ByteSource() {
  if (fd_ >= 0) ::close(fd_);
}

long ByteSource::read(char* buf, size_t cap) {
  if (failed_) return -1;
  return readSome(buf, cap);
}

long readFd(int fd, void* buf, size_t cap) {
  for (;;) {
    const ssize_t n = ::read(fd, buf, cap);
    if (n >= 0) return static_cast<long>(n);
    // Only EINTR is retried; any other error returns -1 with errno left for the caller.
    if (errno != EINTR) return -1;
  }
}

bool readWholeFile(const std::string& path, std::string& text) {
  // Never opened when it is not a regular file: opening a FIFO waits for a
  // writer. Should it become one meanwhile, opening it does not wait.
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return false;
  if (!S_ISREG(st.st_mode)) {
    errno = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
    return false;
  }
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return false;
  // Checked again on the open descriptor, because the path may have changed between stat and open.
  bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  text.clear();
  if (ok) text.resize(static_cast<size_t>(st.st_size));
  // Reads until read returns 0. On an error, ok turns false and text keeps only the bytes read so
  // far.
  for (size_t got = 0; ok;) {
    if (got == text.size()) text.resize(got + 4096);  // grown since fstat
    const long n = readFd(fd, text.data() + got, text.size() - got);
    if (n <= 0) {
      ok = n == 0;
      text.resize(got);
      break;
    }
    got += static_cast<size_t>(n);
  }
  ::close(fd);
  return ok;
}

ByteSourcePtr openSourceSized(const std::string& path, const SourceSizes& sizes) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return nullptr;
  struct stat st;
  // Opening a directory read-only can succeed, so it is refused here with EISDIR.
  if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
    ::close(fd);
    errno = EISDIR;
    return nullptr;
  }
  return sourceOnFd(fd, sizes);
}

ByteSourcePtr openStandardInput(const ThreadStarter* starter) {
  // A close-on-exec copy of descriptor 0: the source closes the copy, and standard input itself
  // stays open.
  const int fd = ::fcntl(0, F_DUPFD_CLOEXEC, 0);
  if (fd < 0) return nullptr;
  SourceSizes sizes;
  sizes.threadStarter = starter;
  return sourceOnFd(fd, sizes);
}

ByteSourcePtr openSource(const std::string& path, int threads) {
  SourceSizes sizes;
  sizes.threads = threads;
  return openSourceSized(path, sizes);
}
