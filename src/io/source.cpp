#include "io/source.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "io/decompress.h"
#include "io/source_sizes.h"

namespace {

long readFd(int fd, void* buf, size_t cap) {
  for (;;) {
    ssize_t n = ::read(fd, buf, cap);
    if (n >= 0) return static_cast<long>(n);
    if (errno != EINTR) return -1;
  }
}

// One hand-over buffer of decoded bytes.
struct Slot {
  std::unique_ptr<unsigned char[]> data;
  size_t size = 0;
  bool last = false;    // nothing follows this buffer
  bool failed = false;  // and the input ended in an error after its bytes
};

}  // namespace

struct ByteSource {
  ~ByteSource();

  int fd = -1;
  bool failed = false;  // once a read fails, every later read fails
  InputFormat format = InputFormat::Plain;
  bool noDecoder = false;  // compressed in a format this build cannot decode
  // Why reading failed. The decoding thread writes it before it publishes
  // its last buffer, so the caller reads it once that buffer is seen.
  std::string why;

  // Bytes read to choose the format; a plain source returns them first.
  unsigned char head[kFormatProbeBytes];
  size_t headLen = 0, headPos = 0;

  // Compressed input is decoded by a second thread into a ring of buffers
  // while the caller parses the previous ones. The worker fills slot
  // published % n, the caller reads slot released % n.
  std::unique_ptr<Decoder> decoder;
  SourceSizes sizes;
  std::vector<Slot> slots;
  std::vector<unsigned char> inBuf;  // compressed bytes, worker side
  std::mutex mu;
  std::condition_variable readyCv, freedCv;
  size_t published = 0, released = 0;
  bool stop = false;
  std::thread worker;
  // Caller side only: whether slot released % n is known to be published,
  // which saves taking the lock on every read.
  bool holding = false;
  size_t pos = 0;

  void decodeAhead();
  long readDecoded(char* buf, size_t cap);
  long readPlain(char* buf, size_t cap);
};

ByteSource::~ByteSource() {
  if (worker.joinable()) {
    {
      std::lock_guard<std::mutex> lock(mu);
      stop = true;
    }
    freedCv.notify_all();
    worker.join();
  }
  if (fd >= 0) ::close(fd);
}

void ByteSource::decodeAhead() {
  const size_t n = slots.size();
  const size_t capacity = inBuf.size();
  std::memcpy(inBuf.data(), head, headLen);
  const unsigned char* in = inBuf.data();
  size_t inLen = headLen;
  bool inputEnded = false;

  for (;;) {
    {
      std::unique_lock<std::mutex> lock(mu);
      freedCv.wait(lock, [&] { return stop || published - released < n; });
      if (stop) return;
    }
    Slot& slot = slots[published % n];  // only this thread changes published
    unsigned char* out = slot.data.get();
    size_t outLen = sizes.slotBytes;
    bool last = false, bad = false;
    while (outLen > 0) {
      if (!decoder->run(in, inLen, out, outLen)) {
        last = bad = true;
        why = std::string("damaged ") + formatName(format) + " data";
        break;
      }
      if (outLen == 0) break;
      if (inputEnded) {
        // A stream cut short, or stray bytes the decoder could not place.
        last = true;
        bad = !decoder->atBoundary() || inLen > 0;
        if (!decoder->atBoundary())
          why =
              std::string("the ") + formatName(format) + " data end early (the file is cut short)";
        else if (inLen > 0)
          why = std::string("unexpected bytes after the ") + formatName(format) + " data";
        break;
      }
      std::memmove(inBuf.data(), in, inLen);
      in = inBuf.data();
      size_t room = std::min(sizes.readBlock, capacity - inLen);
      long got = room > 0 ? readFd(fd, inBuf.data() + inLen, room) : -1;
      if (got < 0) {
        last = bad = true;
        why = std::strerror(errno);
        break;
      }
      if (got == 0) inputEnded = true;
      inLen += static_cast<size_t>(got);
    }
    slot.size = sizes.slotBytes - outLen;
    slot.last = last;
    slot.failed = bad;
    {
      std::lock_guard<std::mutex> lock(mu);
      ++published;
    }
    readyCv.notify_one();
    if (last) return;
  }
}

long ByteSource::readDecoded(char* buf, size_t cap) {
  const size_t n = slots.size();
  for (;;) {
    if (!holding) {
      std::unique_lock<std::mutex> lock(mu);
      readyCv.wait(lock, [&] { return published > released; });
      holding = true;
    }
    Slot& slot = slots[released % n];
    if (pos < slot.size) {
      size_t k = std::min(cap, slot.size - pos);
      std::memcpy(buf, slot.data.get() + pos, k);
      pos += k;
      return static_cast<long>(k);
    }
    if (slot.last) return slot.failed ? -1 : 0;
    {
      std::lock_guard<std::mutex> lock(mu);
      ++released;
    }
    freedCv.notify_one();
    holding = false;
    pos = 0;
  }
}

long ByteSource::readPlain(char* buf, size_t cap) {
  size_t k = 0;
  if (headPos < headLen) {
    k = std::min(cap, headLen - headPos);
    std::memcpy(buf, head + headPos, k);
    headPos += k;
    if (k == cap) return static_cast<long>(k);
  }
  long got = readFd(fd, buf + k, cap - k);
  if (got < 0) {
    failed = true;
    why = std::strerror(errno);
    return k > 0 ? static_cast<long>(k) : -1;
  }
  return static_cast<long>(k) + got;
}

void ByteSourceDeleter::operator()(ByteSource* s) const { delete s; }

namespace {

// A byte source over an open descriptor, which it then owns.
ByteSourcePtr sourceOnFd(int fd, const SourceSizes& sizes);

}  // namespace

ByteSourcePtr openSourceSized(const std::string& path, const SourceSizes& sizes) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return nullptr;
  struct stat st;
  if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
    ::close(fd);
    errno = EISDIR;
    return nullptr;
  }
  return sourceOnFd(fd, sizes);
}

ByteSourcePtr openStandardInput() {
  const int fd = ::fcntl(0, F_DUPFD_CLOEXEC, 0);
  if (fd < 0) return nullptr;
  return sourceOnFd(fd, SourceSizes{});
}

namespace {

ByteSourcePtr sourceOnFd(int fd, const SourceSizes& sizes) {
  ByteSourcePtr s(new ByteSource);
  s->fd = fd;
  s->sizes = sizes;
  s->sizes.readBlock = std::max<size_t>(s->sizes.readBlock, 1);
  s->sizes.slotBytes = std::max<size_t>(s->sizes.slotBytes, 1);
  s->sizes.slots = std::max<size_t>(s->sizes.slots, 1);
  ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);

  while (s->headLen < kFormatProbeBytes) {
    long got = readFd(fd, s->head + s->headLen, kFormatProbeBytes - s->headLen);
    if (got < 0) {
      s->failed = true;
      s->why = std::strerror(errno);
    }
    if (got <= 0) break;
    s->headLen += static_cast<size_t>(got);
  }
  if (s->failed) return s;
  const InputFormat format = detectFormat(s->head, s->headLen);
  s->format = format;
  if (format == InputFormat::Plain) return s;

  s->decoder = makeDecoder(format);
  if (!s->decoder) {
    s->failed = true;
    s->noDecoder = true;
    s->why = std::string("this build reads no ") + formatName(format);
    return s;
  }
  // Room for the bytes a decoder leaves unconsumed at a stream boundary.
  s->inBuf.resize(s->sizes.readBlock + kFormatProbeBytes);
  s->slots.resize(s->sizes.slots);
  for (Slot& slot : s->slots) slot.data.reset(new unsigned char[s->sizes.slotBytes]);
  try {
    s->worker = std::thread(&ByteSource::decodeAhead, s.get());
  } catch (const std::system_error&) {
    s->failed = true;
    s->why = "cannot start the decoding thread";
  }
  return s;
}

}  // namespace

ByteSourcePtr openSource(const std::string& path) { return openSourceSized(path, SourceSizes{}); }

const std::string& sourceError(const ByteSource& src) { return src.why; }

InputFormat sourceFormat(const ByteSource& src) { return src.format; }

bool sourceLacksDecoder(const ByteSource& src) { return src.noDecoder; }

bool sourceIsPlainFile(const ByteSource& src, int& fd, uint64_t& size) {
  struct stat st;
  if (src.decoder || src.failed || ::fstat(src.fd, &st) != 0 || !S_ISREG(st.st_mode)) return false;
  fd = src.fd;
  size = static_cast<uint64_t>(st.st_size);
  return true;
}

long readSource(ByteSource& src, char* buf, size_t cap) {
  if (src.failed) return -1;
  if (src.decoder) return src.readDecoded(buf, cap);
  return src.readPlain(buf, cap);
}
