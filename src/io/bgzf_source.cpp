#include "io/bgzf_source.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <vector>

BgzfSource::BgzfSource(int fd, std::unique_ptr<Decoder> decoder, std::string head,
                       const SourceSizes& sizes, bool hugeBuffers)
    : StreamSource(fd, InputFormat::Gzip, std::move(decoder), std::move(head), sizes, hugeBuffers),
      requestedSlots_(sizes.slots) {
  sizes_.slotBytes = std::max(sizes_.slotBytes, kBgzfMaxBlock);
  // No more threads than a file of its size can have slots of members
  // (more would only take memory for their slots).
  struct stat st;
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
    const uint64_t members = static_cast<uint64_t>(st.st_size) / kBgzfMinMember + 1;
    const uint64_t most = members / membersPerSlot() + 2;
    sizes_.threads =
        static_cast<int>(std::min<uint64_t>(static_cast<uint64_t>(sizes_.threads), most));
  }
  sizes_.slots = slotsFor(sizes_.threads);
}

// Every thread needs slots to fill while the caller reads.
size_t BgzfSource::slotsFor(int threads) const {
  return std::max<size_t>(requestedSlots_, 2 * static_cast<size_t>(threads) + 2);
}

BgzfSource::~BgzfSource() { finish(); }

size_t BgzfSource::membersPerSlot() const {
  return std::max<size_t>(sizes_.slotBytes / kBgzfMaxBlock, 1);
}

bool BgzfSource::startPacking() {
  // Without the memory for the slots of that many threads, with fewer: half
  // as many at a time, down to one.
  while (!makeSlots(membersPerSlot() * kBgzfMaxBlock, sizes_.threads <= 1)) {
    if (sizes_.threads <= 1) return false;
    sizes_.threads /= 2;
    sizes_.slots = slotsFor(sizes_.threads);
    threadsCut_ = true;
  }
  return start();
}

bool BgzfSource::inPieces() const {
  size_t blockSize = 0, headerSize = 0;
  return !failed_ && sizes_.threads > 1 && !sizes_.decodeInCaller &&
         bgzfMember(reinterpret_cast<const unsigned char*>(head_.data()), head_.size(), blockSize,
                    headerSize) >= 0;
}

namespace {

// Whether the member inflates whole to exactly its stated size.
bool inflatesWhole(const unsigned char* member, size_t blockSize, size_t headerSize) {
  std::vector<unsigned char> out(kBgzfMaxBlock + kReadPadding);
  size_t made = 0;
  return inflateBgzfMember(member, blockSize, headerSize, out.data(), kBgzfMaxBlock, made);
}

// Whether a BGZF member's stated size fits its data: another member starts
// right after it, and no BGZF member starts inside it (a size that takes in
// the next member too). The last member, with nothing after it to tell, is
// inflated once: bytes after its gzip data within the size it states (one
// too many at the file's end) mean it does not fit.
bool fitsItsData(const unsigned char* member, size_t blockSize, size_t headerSize, bool atEnd) {
  if (!atEnd && (member[blockSize] != 0x1f || member[blockSize + 1] != 0x8b)) return false;
  const unsigned char* end = member + blockSize;
  for (const unsigned char* p = member + headerSize;
       (p = static_cast<const unsigned char*>(std::memchr(p, 0x1f, static_cast<size_t>(end - p))));
       ++p) {
    size_t b = 0, h = 0;
    if (bgzfMember(p, static_cast<size_t>(end - p), b, h) == 1) return false;
  }
  return !atEnd || inflatesWhole(member, blockSize, headerSize);
}

}  // namespace

// BGZF members are packed, whole, into the slots in file order. The first
// member that is not BGZF (a gzip file that only starts like one), or whose
// stated size does not fit its data, ends the packing: from there on the
// rest is decoded here, one slot after the other, as any gzip data, as one
// thread decodes it.
void BgzfSource::decodeAhead() {
  const size_t n = slots_.size();
  // Compressed bytes read ahead, [at, len) not packed yet; never cleared
  // (they are read over), and grown only for a member longer than usual.
  PageBuffer buf(head_.size() + sizes_.readBlock + kBgzfMaxBlock, hugeBuffers_);
  std::memcpy(buf.data(), head_.data(), head_.size());
  size_t len = head_.size();
  size_t at = 0;  // the next member's first byte in buf
  bool inputEnded = false;
  std::string readWhy;  // why the file could not be read
  const auto readMore = [&]() -> bool {
    if (at > 0) {
      std::memmove(buf.data(), buf.data() + at, len - at);
      len -= at;
      at = 0;
    }
    if (buf.size() - len < sizes_.readBlock) {
      PageBuffer more(len + sizes_.readBlock, hugeBuffers_);
      std::memcpy(more.data(), buf.data(), len);
      buf = std::move(more);
    }
    const long got = readFd(fd_, buf.data() + len, sizes_.readBlock);
    len += static_cast<size_t>(std::max(got, 0L));
    if (got < 0) {
      readWhy = std::strerror(errno);
      return false;
    }
    if (got == 0) inputEnded = true;
    return true;
  };
  bool notBgzf = false;
  for (size_t slotNo = 0;; ++slotNo) {
    // Slot slotNo % n is free once the caller has released the one n before
    // it; when the ring is full, packing goes on once two slots are free (one
    // wake-up for two slots).
    const size_t free = slotNo + 1 > n ? slotNo + 1 - n : 0;
    if (!waitReleased(free, n >= 4 ? free + 1 : free)) return;
    Slot& slot = slots_[slotNo % n];
    slot.packedLen = 0;
    slot.members.clear();
    slot.size = 0;
    slot.last = slot.failed = false;
    slot.why.clear();
    // Whole members, as many as the slot's bytes can take inflated.
    bool ended = false, bad = false;
    while (slot.members.size() < membersPerSlot()) {
      size_t blockSize = 0, headerSize = 0;
      const int member = bgzfMember(buf.data() + at, len - at, blockSize, headerSize);
      if (member < 0) {
        notBgzf = true;
        break;
      }
      // The member, and the next one's first two bytes, are needed.
      const size_t rest = len - at;
      if (member == 0 || rest < blockSize + 2) {
        if (!inputEnded) {
          if (!readMore()) {
            ended = bad = true;
            slot.why = readWhy;
            break;
          }
          continue;
        }
        if (rest == 0) {
          ended = true;
          break;
        }
        // A member cut short, or one whose stated size runs past the file's
        // end, is read on as a stream (as one thread reads it): a cut member
        // then gives what it holds before the cut, a wrong size is no error.
        if (member == 0 || rest != blockSize ||
            !fitsItsData(buf.data() + at, blockSize, headerSize, true)) {
          notBgzf = true;
          break;
        }
      } else if (!fitsItsData(buf.data() + at, blockSize, headerSize, false)) {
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
      std::lock_guard<std::mutex> lock(mu_);
      ++packed_;
      // The stream decoder, should it follow, goes on after the packed slots.
      published_ = packed_;
    }
    packedCv_.notify_all();
    readyCv_.notify_all();
    if (ended || notBgzf) break;
  }
  if (!notBgzf) return;
  // The rest as any gzip data, with the decoder made when the file was
  // opened: unused so far, it waits for a member's start.
  decodeStream(std::vector<unsigned char>(buf.data() + at, buf.data() + len), inputEnded);
}

void BgzfSource::inflate(size_t k) {
  Slot& slot = slots_[k % slots_.size()];
  size_t made = 0;
  size_t offset = 0;
  bool bad = false;
  for (const auto& [blockSize, headerSize] : slot.members) {
    size_t outLen = 0;
    if (!inflateBgzfMember(slot.packed + offset, blockSize, headerSize, slot.data + made,
                           sizes_.slotBytes - made, outLen)) {
      bad = true;
      break;
    }
    made += outLen;
    offset += blockSize;
  }
  std::memset(slot.data + made, 0, kReadPadding);
  std::lock_guard<std::mutex> lock(mu_);
  slot.size = made;
  if (bad) {
    slot.last = slot.failed = true;
    slot.why = "damaged gzip data";
  }
}

// Rather than wait, the caller of read() inflates its next slot itself.
bool BgzfSource::makeWhileWaiting(std::unique_lock<std::mutex>& lock) {
  if (stop_ || claimed_ != released_ || claimed_ >= packed_) return false;
  const size_t k = claimed_++;
  lock.unlock();
  inflate(k);
  lock.lock();
  slots_[k % slots_.size()].ready = true;
  return true;
}

PieceSource* BgzfSource::pieces() {
  if (failed_ || sizes_.threads < 2 || sizes_.decodeInCaller) return nullptr;
  // A gzip file that does not start as BGZF is a stream (claim() handles
  // one that goes on as a stream too).
  std::lock_guard<std::mutex> lock(mu_);
  inPieces_ = true;
  pieceBase_ = released_;
  nextPiece_ = holding_ ? released_ + 1 : released_;
  firstPiece_ = holding_;
  return this;
}

void BgzfSource::pieceOf(size_t k, size_t from, Piece& piece) {
  const Slot& slot = slots_[k % slots_.size()];
  piece = Piece{};
  piece.index = k - pieceBase_;
  piece.data = reinterpret_cast<const char*>(slot.data) + from;
  piece.size = slot.size - from;
  piece.last = slot.last;
  piece.failed = slot.failed;
  if (slot.failed) piece.why = slot.why;
}

bool BgzfSource::claim(Piece& piece, bool& inflateIt) {
  inflateIt = false;
  if (firstPiece_) {
    // The rest of the slot read() was in.
    firstPiece_ = false;
    pieceOf(released_, pos_, piece);
    lastGiven_ = piece.last;
    return true;
  }
  if (stop_ || lastGiven_) return false;
  const size_t k = nextPiece_;
  Slot& slot = slots_[k % slots_.size()];
  if (k < packed_) {
    inflateIt = true;
  } else if (!(k < published_ && slot.ready)) {
    return false;
  }
  ++nextPiece_;
  lastGiven_ = slot.last;
  if (inflateIt) {
    piece = Piece{};
    piece.index = k - pieceBase_;
  } else {
    pieceOf(k, 0, piece);
  }
  return true;
}

bool BgzfSource::take(Piece& piece) {
  bool inflateIt = false;
  {
    std::unique_lock<std::mutex> lock(mu_);
    for (;;) {
      if (claim(piece, inflateIt)) break;
      if (stop_ || lastGiven_) return false;
      readyCv_.wait(lock);
    }
    if (!inflateIt) return true;
  }
  const size_t k = piece.index + pieceBase_;
  inflate(k);
  std::lock_guard<std::mutex> lock(mu_);
  pieceOf(k, 0, piece);
  return true;
}

void BgzfSource::release(uint64_t) { StreamSource::release(slots_[released_ % slots_.size()]); }

void BgzfSource::stop() { stopAll(); }
