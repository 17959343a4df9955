/*
 * Decodes a compressed descriptor into a ring of fixed-size slots and hands their bytes out
 * through readSome and viewSome. A worker thread runs decodeStream, filling slot published_ % n
 * and publishing it, while the caller takes slot released_ % n through held() and releases it once
 * used up. mu_ guards ready, published_, released_, stop_ and releaseWanted_; readyCv_ wakes the
 * caller and freedCv_ wakes the worker. When decodeInCaller is set, or no thread starts, start()
 * prepares decoding itself and held() fills each slot on demand. DecodeState carries the
 * compressed bytes from slot to slot: the head bytes first, then reads from the descriptor.
 */
#include "io/stream_source.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>

#include "base/thread_start.h"

StreamSource::StreamSource(int fd, InputFormat format, std::unique_ptr<Decoder> decoder,
                           std::string head, const SourceSizes& sizes, bool hugeBuffers)
    : ByteSource(fd, format),
      head_(std::move(head)),
      decoder_(std::move(decoder)),
      sizes_(sizes),
      hugeBuffers_(hugeBuffers) {}

StreamSource::~StreamSource() { finish(); }

void StreamSource::finish() {
  // stop_ is set before the join, so a worker blocked in waitReleased returns false and ends
  // instead of holding up the join forever.
  stopAll();
  if (worker_.joinable()) worker_.join();
}

void StreamSource::stopAll() {
  {
    std::lock_guard<std::mutex> lock(mu_);
    // Set under the lock so that the wait predicates see it; both kinds of waiter are woken after
    // the lock is let go.
    stop_ = true;
  }
  freedCv_.notify_all();
  readyCv_.notify_all();
}

bool StreamSource::makeSlots(size_t packedBytes, bool failWithout) {
  slots_.resize(sizes_.slots);
  // Rounds each slot up to a multiple of 64 bytes. For example, if slotBytes plus kReadPadding is
  // 1000, the stride is (1000 + 63) / 64 * 64 = 1024.
  const size_t slotStride = (sizes_.slotBytes + kReadPadding + 63) / 64 * 64;
  try {
    slotMemory_ = PageBuffer(slotStride * slots_.size(), hugeBuffers_);
    if (packedBytes > 0) packedMemory_ = PageBuffer(packedBytes * slots_.size(), hugeBuffers_);
  } catch (const std::bad_alloc&) {
    // On failure, slots_ keeps its size, but the data pointers of its slots stay null.
    slotMemory_ = PageBuffer();
    if (failWithout) fail("not enough memory for the decoding buffers");
    return false;
  }
  for (size_t i = 0; i < slots_.size(); ++i) {
    slots_[i].data = slotMemory_.data() + i * slotStride;
    if (packedBytes > 0) slots_[i].packed = packedMemory_.data() + i * packedBytes;
  }
  return true;
}

bool StreamSource::start() {
  // Slots are made only when none exist yet, so a source that already made them with packed space
  // keeps its own.
  if (slots_.empty() && !makeSlots(0)) return false;
  if (!sizes_.decodeInCaller &&
      startThread(sizes_.threadStarter, worker_, [this] { decodeAhead(); }))
    return true;
  // Without a thread of its own (none wanted, or none could be started) the
  // reader decodes as it reads.
  threadRefused_ = !sizes_.decodeInCaller;
  // From here on, held() fills each slot in the calling thread, and threadRefused_ records whether
  // a thread was wanted but not started.
  sizes_.decodeInCaller = true;
  // Only the decoding state is prepared here; fillSlot then runs from held(), one slot per call.
  beginStream(std::vector<unsigned char>(head_.begin(), head_.end()), false);
  return true;
}

void StreamSource::publish(Slot& slot) {
  {
    std::lock_guard<std::mutex> lock(mu_);
    slot.ready = true;
    ++published_;
  }
  readyCv_.notify_all();
}

bool StreamSource::waitReleased(size_t needed, size_t wanted) {
  std::unique_lock<std::mutex> lock(mu_);
  if (!stop_ && released_ < needed) {
    // release() notifies only when released_ reaches releaseWanted_; max keeps the target from
    // falling below needed.
    releaseWanted_ = std::max(needed, wanted);
    freedCv_.wait(lock, [&] { return stop_ || released_ >= releaseWanted_; });
    // Back to 0 so that release() stops waking this thread.
    releaseWanted_ = 0;
  }
  return !stop_;
}

void StreamSource::decodeAhead() {
  // The head bytes, already read to tell the format, are decoded before anything more is read from
  // the descriptor.
  decodeStream(std::vector<unsigned char>(head_.begin(), head_.end()), false);
}

void StreamSource::beginStream(std::vector<unsigned char> rest, bool inputEnded) {
  DecodeState& d = decode_;
  d.rest = std::move(rest);
  d.restAt = 0;
  d.inputEnded = inputEnded;
  // Room for the bytes a decoder leaves unconsumed at a stream boundary.
  d.inCap = sizes_.readBlock + kFormatProbeBytes;
  d.inBuf.reset(new unsigned char[d.inCap]);
  d.in = d.inBuf.get();
  d.inLen = 0;
  d.readWhy.clear();
  // The first top-up happens here, so the first fillSlot starts with bytes in hand; a read failure
  // waits in readError until fillSlot reports it.
  d.readError = !refill();
}

bool StreamSource::refill() {
  DecodeState& d = decode_;
  const size_t capacity = d.inCap;
  // memmove, because the unconsumed bytes at in may overlap the start of inBuf.
  std::memmove(d.inBuf.get(), d.in, d.inLen);
  d.in = d.inBuf.get();
  if (d.restAt < d.rest.size()) {
    // Limited to the free room. For example, with 6 rest bytes left and inLen 98 of inCap 100,
    // only 2 bytes are copied.
    const size_t k = std::min(d.rest.size() - d.restAt, capacity - d.inLen);
    std::memcpy(d.inBuf.get() + d.inLen, d.rest.data() + d.restAt, k);
    d.restAt += k;
    d.inLen += k;
    // The descriptor is not read while rest lasts, so the head bytes always come before the file's
    // bytes.
    return true;
  }
  const size_t room = std::min(sizes_.readBlock, capacity - d.inLen);
  const long got = room > 0 ? readFd(fd_, d.inBuf.get() + d.inLen, room) : -1;
  if (got < 0) {
    d.readWhy = std::strerror(errno);
    return false;
  }
  // A zero-byte read marks the end of the file.
  if (got == 0) d.inputEnded = true;
  d.inLen += static_cast<size_t>(got);
  return true;
}

bool StreamSource::fillSlot(Slot& slot) {
  DecodeState& d = decode_;
  unsigned char* out = slot.data;
  size_t outLen = sizes_.slotBytes;
  bool last = false, bad = false;
  slot.why.clear();
  while (outLen > 0) {
    if (d.readError) {
      last = bad = true;
      slot.why = d.readWhy;
      break;
    }
    // The loop relies on run advancing in and out and shrinking inLen and outLen; a false result
    // ends the data as damaged.
    if (!decoder_->run(d.in, d.inLen, out, outLen)) {
      last = bad = true;
      slot.why = std::string("damaged ") + formatName(format_) + " data";
      break;
    }
    // The slot is full. last stays false even at the end of input; the next call finds the end.
    if (outLen == 0) break;
    if (d.inputEnded && d.restAt == d.rest.size()) {
      // A stream cut short, or stray bytes the decoder could not place.
      last = true;
      // The data are bad when the decoder stopped in the middle of a stream, or when compressed
      // bytes remain unused.
      bad = !decoder_->atBoundary() || d.inLen > 0;
      if (!decoder_->atBoundary())
        slot.why =
            std::string("the ") + formatName(format_) + " data end early (the file is cut short)";
      else if (d.inLen > 0)
        slot.why = std::string("unexpected bytes after the ") + formatName(format_) + " data";
      break;
    }
    // The output still has room, so more input is fetched before decoding again.
    d.readError = !refill();
  }
  // For example, with slotBytes 65536 and 1000 bytes of room left, size is 64536.
  slot.size = sizes_.slotBytes - outLen;
  // Zeroes the padding after the data, so a reader may look up to kReadPadding bytes past size.
  std::memset(slot.data + slot.size, 0, kReadPadding);
  slot.last = last;
  slot.failed = bad;
  return last;
}

void StreamSource::decodeStream(std::vector<unsigned char> rest, bool inputEnded) {
  const size_t n = slots_.size();
  beginStream(std::move(rest), inputEnded);
  for (;;) {
    // Slot published_ % n is free once the caller has released the one n
    // before it.
    const size_t free = published_ + 1 > n ? published_ + 1 - n : 0;
    if (!waitReleased(free, free)) return;
    Slot& slot = slots_[published_ % n];  // only this thread changes published_
    const bool last = fillSlot(slot);
    publish(slot);
    // The worker ends after publishing the last slot.
    if (last) return;
  }
}

StreamSource::Slot& StreamSource::held() {
  const size_t n = slots_.size();
  if (!holding_ && sizes_.decodeInCaller) {
    Slot& slot = slots_[released_ % n];
    fillSlot(slot);  // never after the last: that one is not released
    // No lock is taken, because in this mode no other thread touches the slots.
    slot.ready = holding_ = true;
  } else if (!holding_) {
    std::unique_lock<std::mutex> lock(mu_);
    while (!slots_[released_ % n].ready) {
      // A derived source may produce the slot itself while the caller waits; otherwise the caller
      // sleeps until publish() wakes it.
      if (makeWhileWaiting(lock)) continue;
      readyCv_.wait(lock);
    }
    // Later calls skip the lock until this slot is released.
    holding_ = true;
  }
  return slots_[released_ % n];
}

void StreamSource::release(Slot& slot) {
  bool wake = false;
  {
    std::lock_guard<std::mutex> lock(mu_);
    slot.ready = false;
    ++released_;
    // The worker is woken only when it waits for this count.
    wake = releaseWanted_ != 0 && released_ >= releaseWanted_;
  }
  if (wake) freedCv_.notify_all();
  holding_ = false;
  // The next slot is read from its start.
  pos_ = 0;
}

StreamSource::Slot* StreamSource::slotWithBytes(long& status) {
  for (;;) {
    Slot& slot = held();
    if (pos_ < slot.size) return &slot;
    // The last slot is never released, so each later call returns the same status again.
    if (slot.last) {
      status = 0;
      if (slot.failed) {
        why_ = slot.why;
        status = -1;
      }
      return nullptr;
    }
    // A slot that is used up is released, and the loop moves on to the next one.
    release(slot);
  }
}

long StreamSource::readSome(char* buf, size_t cap) {
  long status = 0;
  Slot* slot = slotWithBytes(status);
  if (!slot) return status;
  // Copies at most cap bytes; the rest stay for the next call.
  const size_t k = std::min(cap, slot->size - pos_);
  std::memcpy(buf, slot->data + pos_, k);
  pos_ += k;
  return static_cast<long>(k);
}

long StreamSource::viewSome(const char*& data) {
  long status = 0;
  Slot* slot = slotWithBytes(status);
  if (!slot) return status;
  // The slot stays held, and its bytes in place, until the next call.
  data = reinterpret_cast<const char*>(slot->data) + pos_;
  const size_t k = slot->size - pos_;
  // Marks the slot as used up, so the next call releases it and moves on.
  pos_ = slot->size;
  return static_cast<long>(k);
}
