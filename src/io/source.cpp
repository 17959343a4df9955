#include "io/source.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

#include "base/page_buffer.h"
#include "io/decompress.h"
#include "io/source_sizes.h"

namespace {

// Compressed files from this size on are decoded through buffers on huge pages.
constexpr off_t kHugeBuffersFrom = off_t{4} << 20;

long readFd(int fd, void* buf, size_t cap) {
  for (;;) {
    ssize_t n = ::read(fd, buf, cap);
    if (n >= 0) return static_cast<long>(n);
    if (errno != EINTR) return -1;
  }
}

// One hand-over buffer of decoded bytes.
struct Slot {
  unsigned char* data = nullptr;  // slotBytes, then kDecodedPadding more
  size_t size = 0;
  bool last = false;    // nothing follows this buffer
  bool failed = false;  // and the input ended in an error after its bytes
  bool ready = false;   // filled, for the caller to read
  bool worked = false;  // the decoded work has seen its bytes
  // BGZF: the whole members this buffer is inflated from, back to back.
  unsigned char* packed = nullptr;
  size_t packedLen = 0;
  std::vector<std::pair<size_t, size_t>> members;  // size and header size of each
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
  // Huge pages pay for the buffers only when many bytes pass through them:
  // a small file's buffers come from the heap, where the next file reuses them.
  bool hugeBuffers = true;
  PageBuffer slotMemory;             // every slot's data, one after the other
  PageBuffer packedMemory;           // every slot's packed members (BGZF side by side)
  std::vector<unsigned char> inBuf;  // compressed bytes, worker side
  std::mutex mu;
  std::condition_variable readyCv, freedCv;
  std::condition_variable packedCv;  // inflaters wait here for packed slots
  size_t published = 0, released = 0;
  bool stop = false;
  // The worker waits for released to reach this (0: it does not wait); the
  // caller wakes it only then.
  size_t releaseWanted = 0;
  std::thread worker;
  // Caller side only: whether slot released % n is known to be published,
  // which saves taking the lock on every read.
  bool holding = false;
  size_t pos = 0;

  // BGZF side by side: the reading thread (worker) packs whole members into
  // slot after slot, inflater threads inflate the slots in turn, the caller
  // reads them in order.
  std::vector<std::thread> inflaters;
  size_t packed = 0;         // slots handed to the inflaters
  size_t inflated = 0;       // slots taken by an inflater
  bool packingDone = false;  // no slot will be packed any more
  // Work an inflater does on the bytes it made, and how many are doing it.
  DecodedWork* work = nullptr;
  int working = 0;
  std::condition_variable workDoneCv;
  // Caller side: the last buffer has been handed out by nextDecoded.
  bool lastGiven = false;

  // The most BGZF members one slot is packed with: as many as its decoded
  // bytes can take inflated.
  size_t membersPerSlot() const { return std::max<size_t>(sizes.slotBytes / kBgzfMaxBlock, 1); }
  void decodeAhead();
  void decodeStream(std::vector<unsigned char> rest, bool inputEnded);
  void decodeBgzf();
  void inflateSlots();
  // Inflates packed slot k, hands its bytes to the work, and publishes it.
  void inflateSlot(size_t k);
  // The worker publishes slot published % n, filled.
  void publish(Slot& slot);
  // Worker side: when released is below needed, waits until it reaches
  // wanted (at least needed); false when stopped.
  bool waitReleased(size_t needed, size_t wanted);
  // The caller's slot, released % n, once it is filled; and its release.
  Slot& held();
  void release(Slot& slot);
  long readDecoded(char* buf, size_t cap);
  void nextDecoded(DecodedPiece& piece);
  long readPlain(char* buf, size_t cap);
};

ByteSource::~ByteSource() {
  if (worker.joinable()) {
    {
      std::lock_guard<std::mutex> lock(mu);
      stop = true;
    }
    freedCv.notify_all();
    readyCv.notify_all();
    packedCv.notify_all();
    worker.join();
  }
  if (fd >= 0) ::close(fd);
}

void ByteSource::publish(Slot& slot) {
  {
    std::lock_guard<std::mutex> lock(mu);
    slot.worked = false;
    slot.ready = true;
    ++published;
  }
  readyCv.notify_all();
}

bool ByteSource::waitReleased(size_t needed, size_t wanted) {
  std::unique_lock<std::mutex> lock(mu);
  if (!stop && released < needed) {
    releaseWanted = std::max(needed, wanted);
    freedCv.wait(lock, [&] { return stop || released >= releaseWanted; });
    releaseWanted = 0;
  }
  return !stop;
}

void ByteSource::decodeAhead() {
  if (sizes.inflaters > 1 && format == InputFormat::Gzip) {
    decodeBgzf();
    return;
  }
  decodeStream(std::vector<unsigned char>(head, head + headLen), false);
}

// Decodes one stream after the other into slot after slot: first the bytes
// already read (rest), then the file from where it was left (at its end
// when inputEnded).
void ByteSource::decodeStream(std::vector<unsigned char> rest, bool inputEnded) {
  const size_t n = slots.size();
  const size_t capacity = inBuf.size();
  const unsigned char* in = inBuf.data();
  size_t inLen = 0;
  size_t restAt = 0;
  // Moves what is left of in to the buffer's start and tops it up: from
  // rest while it lasts, then from the file. False on a read error.
  const auto refill = [&]() -> bool {
    std::memmove(inBuf.data(), in, inLen);
    in = inBuf.data();
    if (restAt < rest.size()) {
      const size_t k = std::min(rest.size() - restAt, capacity - inLen);
      std::memcpy(inBuf.data() + inLen, rest.data() + restAt, k);
      restAt += k;
      inLen += k;
      return true;
    }
    const size_t room = std::min(sizes.readBlock, capacity - inLen);
    const long got = room > 0 ? readFd(fd, inBuf.data() + inLen, room) : -1;
    if (got < 0) {
      why = std::strerror(errno);
      return false;
    }
    if (got == 0) inputEnded = true;
    inLen += static_cast<size_t>(got);
    return true;
  };
  bool readError = !refill();

  for (;;) {
    // Slot published % n is free once the caller has released the one n before it.
    const size_t free = published + 1 > n ? published + 1 - n : 0;
    if (!waitReleased(free, free)) return;
    Slot& slot = slots[published % n];  // only this thread changes published
    unsigned char* out = slot.data;
    size_t outLen = sizes.slotBytes;
    bool last = false, bad = false;
    while (outLen > 0) {
      if (readError) {
        last = bad = true;
        break;
      }
      if (!decoder->run(in, inLen, out, outLen)) {
        last = bad = true;
        why = std::string("damaged ") + formatName(format) + " data";
        break;
      }
      if (outLen == 0) break;
      if (inputEnded && restAt == rest.size()) {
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
      readError = !refill();
    }
    slot.size = sizes.slotBytes - outLen;
    slot.last = last;
    slot.failed = bad;
    publish(slot);
    if (last) return;
  }
}

// BGZF members are packed, whole, into the slots in file order; inflater
// threads take the slots in the same order and inflate them side by side.
// The first member that is not BGZF (a gzip file that only starts like
// one) ends the packing: from there on the rest is decoded here, one slot
// after the other, as any gzip data.
void ByteSource::decodeBgzf() {
  const size_t n = slots.size();
  // Compressed bytes read ahead, [at, len) not packed yet; never cleared
  // (they are read over), and grown only for a member longer than usual.
  PageBuffer buf(headLen + sizes.readBlock + kBgzfMaxBlock, hugeBuffers);
  std::memcpy(buf.data(), head, headLen);
  size_t len = headLen;
  size_t at = 0;  // the next member's first byte in buf
  bool inputEnded = false;
  const auto readMore = [&]() -> bool {
    if (at > 0) {
      std::memmove(buf.data(), buf.data() + at, len - at);
      len -= at;
      at = 0;
    }
    if (buf.size() - len < sizes.readBlock) {
      PageBuffer more(len + sizes.readBlock, hugeBuffers);
      std::memcpy(more.data(), buf.data(), len);
      buf = std::move(more);
    }
    const long got = readFd(fd, buf.data() + len, sizes.readBlock);
    len += static_cast<size_t>(std::max(got, 0L));
    if (got < 0) {
      why = std::strerror(errno);
      return false;
    }
    if (got == 0) inputEnded = true;
    return true;
  };
  // The caller inflates too while it waits (see held): one thread fewer.
  for (int i = 1; i < sizes.inflaters; ++i) inflaters.emplace_back(&ByteSource::inflateSlots, this);
  const auto finish = [&] {
    {
      std::lock_guard<std::mutex> lock(mu);
      packingDone = true;
    }
    packedCv.notify_all();
    for (std::thread& t : inflaters) t.join();
  };
  bool notBgzf = false;
  for (size_t slotNo = 0;; ++slotNo) {
    // Slot slotNo % n is free once the caller has released the one n before
    // it; when the ring is full, packing goes on once two slots are free (one
    // wake-up for two slots).
    const size_t free = slotNo + 1 > n ? slotNo + 1 - n : 0;
    if (!waitReleased(free, n >= 4 ? free + 1 : free)) break;
    Slot& slot = slots[slotNo % n];
    slot.packedLen = 0;
    slot.members.clear();
    slot.size = 0;
    slot.last = slot.failed = false;
    // Whole members, as many as the slot's bytes can take inflated.
    bool ended = false, bad = false;
    while (slot.members.size() < membersPerSlot()) {
      size_t blockSize = 0, headerSize = 0;
      const int member = bgzfMember(buf.data() + at, len - at, blockSize, headerSize);
      if (member == 0 || (member == 1 && len - at < blockSize)) {
        if (inputEnded) {
          ended = true;
          if (len > at) {
            bad = true;
            why = "the gzip data end early (the file is cut short)";
          }
          break;
        }
        if (!readMore()) {
          ended = bad = true;
          break;
        }
        continue;
      }
      if (member < 0) {
        notBgzf = true;
        break;
      }
      std::memcpy(slot.packed + slot.packedLen, buf.data() + at, blockSize);
      slot.packedLen += blockSize;
      slot.members.emplace_back(blockSize, headerSize);
      at += blockSize;
    }
    slot.last = ended;
    slot.failed = bad;
    {
      std::lock_guard<std::mutex> lock(mu);
      ++packed;
    }
    packedCv.notify_one();
    if (ended || notBgzf) break;
  }
  // The inflaters finish the slots packed so far, then end.
  finish();
  if (!notBgzf) return;
  // The rest as any gzip data, on this thread, with the decoder made when
  // the file was opened: unused so far, it waits for a member's start.
  decodeStream(std::vector<unsigned char>(buf.data() + at, buf.data() + len), inputEnded);
}

void ByteSource::inflateSlots() {
  for (;;) {
    size_t k;
    {
      std::unique_lock<std::mutex> lock(mu);
      packedCv.wait(lock, [&] { return stop || packingDone || inflated < packed; });
      if (stop || inflated >= packed) return;
      k = inflated++;
    }
    inflateSlot(k);
  }
}

void ByteSource::inflateSlot(size_t k) {
  Slot& slot = slots[k % slots.size()];
  size_t made = 0;
  size_t offset = 0;
  bool bad = false;
  for (const auto& [blockSize, headerSize] : slot.members) {
    size_t outLen = 0;
    if (!inflateBgzfMember(slot.packed + offset, blockSize, headerSize, slot.data + made,
                           sizes.slotBytes - made, outLen)) {
      bad = true;
      break;
    }
    made += outLen;
    offset += blockSize;
  }
  DecodedWork* w = nullptr;
  bool wake = false;
  {
    std::lock_guard<std::mutex> lock(mu);
    w = work;
    if (w) ++working;
  }
  if (w) {
    std::memset(slot.data + made, 0, kDecodedPadding);
    w->decoded(k, reinterpret_cast<const char*>(slot.data), made);
  }
  {
    std::lock_guard<std::mutex> lock(mu);
    if (w && --working == 0) workDoneCv.notify_all();
    slot.worked = w != nullptr;
    slot.size = made;
    if (bad) {
      slot.last = slot.failed = true;
      if (why.empty()) why = "damaged gzip data";
    }
    slot.ready = true;
    if (k + 1 > published) published = k + 1;
    // The caller waits only for the slot it reads next.
    wake = k == released;
  }
  if (wake) readyCv.notify_all();
}

Slot& ByteSource::held() {
  const size_t n = slots.size();
  if (!holding) {
    std::unique_lock<std::mutex> lock(mu);
    while (!slots[released % n].ready) {
      // Rather than wait, the caller inflates the next packed slot itself.
      if (!stop && inflated < packed) {
        const size_t k = inflated++;
        lock.unlock();
        inflateSlot(k);
        lock.lock();
        continue;
      }
      readyCv.wait(lock);
    }
    holding = true;
  }
  return slots[released % n];
}

void ByteSource::release(Slot& slot) {
  bool wake = false;
  {
    std::lock_guard<std::mutex> lock(mu);
    slot.ready = false;
    ++released;
    wake = releaseWanted != 0 && released >= releaseWanted;
  }
  if (wake) freedCv.notify_all();
  holding = false;
  pos = 0;
}

long ByteSource::readDecoded(char* buf, size_t cap) {
  for (;;) {
    Slot& slot = held();
    if (pos < slot.size) {
      size_t k = std::min(cap, slot.size - pos);
      std::memcpy(buf, slot.data + pos, k);
      pos += k;
      return static_cast<long>(k);
    }
    if (slot.last) return slot.failed ? -1 : 0;
    release(slot);
  }
}

void ByteSource::nextDecoded(DecodedPiece& piece) {
  for (;;) {
    Slot& slot = held();
    if (pos < slot.size || (slot.last && !lastGiven)) {
      piece.data = reinterpret_cast<const char*>(slot.data) + pos;
      piece.size = slot.size - pos;
      piece.index = released;
      piece.worked = slot.worked && pos == 0;
      piece.last = slot.last;
      piece.failed = slot.failed;
      if (!piece.worked) std::memset(slot.data + slot.size, 0, kDecodedPadding);
      pos = slot.size;
      lastGiven = slot.last;
      return;
    }
    if (slot.last) {
      piece = DecodedPiece{};
      piece.last = true;
      piece.failed = slot.failed;
      return;
    }
    release(slot);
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
  struct stat st;
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size < kHugeBuffersFrom)
    s->hugeBuffers = false;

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
  // Side by side, every inflater needs slots to fill while the caller reads.
  if (s->sizes.inflaters > 1) {
    s->sizes.slots =
        std::max<size_t>(s->sizes.slots, 2 * static_cast<size_t>(s->sizes.inflaters) + 2);
    s->sizes.slotBytes = std::max(s->sizes.slotBytes, kBgzfMaxBlock);
  }
  s->slots.resize(s->sizes.slots);
  const size_t slotStride = (s->sizes.slotBytes + kDecodedPadding + 63) / 64 * 64;
  const size_t packedStride = s->membersPerSlot() * kBgzfMaxBlock;
  try {
    s->slotMemory = PageBuffer(slotStride * s->slots.size(), s->hugeBuffers);
    if (s->sizes.inflaters > 1)
      s->packedMemory = PageBuffer(packedStride * s->slots.size(), s->hugeBuffers);
  } catch (const std::bad_alloc&) {
    s->failed = true;
    s->why = "not enough memory for the decoding buffers";
    return s;
  }
  for (size_t i = 0; i < s->slots.size(); ++i) {
    s->slots[i].data = s->slotMemory.data() + i * slotStride;
    if (s->packedMemory.data()) s->slots[i].packed = s->packedMemory.data() + i * packedStride;
  }
  try {
    s->worker = std::thread(&ByteSource::decodeAhead, s.get());
  } catch (const std::system_error&) {
    s->failed = true;
    s->why = "cannot start the decoding thread";
  }
  return s;
}

}  // namespace

ByteSourcePtr openSource(const std::string& path, int inflaters) {
  SourceSizes sizes;
  sizes.inflaters = inflaters;
  return openSourceSized(path, sizes);
}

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

// Gzip with more than one inflater: BGZF members are inflated side by side.
bool inflatesSideBySide(const ByteSource& src) {
  return src.decoder && src.sizes.inflaters > 1 && src.format == InputFormat::Gzip;
}

bool setDecodedWork(ByteSource& src, DecodedWork* work) {
  if (!inflatesSideBySide(src)) return false;
  std::unique_lock<std::mutex> lock(src.mu);
  src.work = work;
  // Gone work must not be called any more.
  src.workDoneCv.wait(lock, [&] { return src.working == 0; });
  return true;
}

size_t sourceBuffers(const ByteSource& src) { return src.slots.size(); }

bool sourceLooksSideBySide(const ByteSource& src) {
  if (!inflatesSideBySide(src)) return false;
  size_t blockSize = 0, headerSize = 0;
  return bgzfMember(src.head, src.headLen, blockSize, headerSize) >= 0;
}

void nextDecoded(ByteSource& src, DecodedPiece& piece) {
  if (src.failed) {
    piece = DecodedPiece{};
    piece.last = piece.failed = true;
    return;
  }
  src.nextDecoded(piece);
}

long readSource(ByteSource& src, char* buf, size_t cap) {
  if (src.failed) return -1;
  if (src.decoder) return src.readDecoded(buf, cap);
  return src.readPlain(buf, cap);
}
