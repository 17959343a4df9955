// A compressed input decoded as a stream (gzip members, zstd frames) by a
// thread of its own into a ring of buffers, while the caller reads the
// previous ones; or, for a reader that only screens the bytes
// (SourceSizes::decodeInCaller), by the caller itself as it reads, into one
// buffer that stays in its processor's cache.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "base/page_buffer.h"
#include "io/decompress.h"
#include "io/source.h"
#include "io/source_sizes.h"

class StreamSource : public ByteSource {
 public:
  // The first bytes of fd, already read to tell the format, come first.
  StreamSource(int fd, InputFormat format, std::unique_ptr<Decoder> decoder, std::string head,
               const SourceSizes& sizes, bool hugeBuffers);
  ~StreamSource() override;
  // Starts the decoding thread (none when the caller decodes, or when it is
  // refused: the caller then decodes); false (and failed) without the memory
  // for its buffers.
  bool start();
  bool inPlace() const override { return true; }

 protected:
  // One hand-over buffer of decoded bytes.
  struct Slot {
    unsigned char* data = nullptr;  // slotBytes, then kReadPadding more
    size_t size = 0;
    bool last = false;    // nothing follows this buffer
    bool failed = false;  // and the input ended in an error after its bytes
    std::string why;      // the reason of the failure
    bool ready = false;   // filled, for the caller to read
    // BGZF: the whole members this buffer is inflated from, back to back.
    unsigned char* packed = nullptr;
    size_t packedLen = 0;
    std::vector<std::pair<size_t, size_t>> members;  // size and header size of each
  };

  // The buffers, slotBytes each (and packedBytes of compressed members when
  // not 0). False without the memory (and failed when failWithout).
  bool makeSlots(size_t packedBytes, bool failWithout = true);
  // The decoding thread's work.
  virtual void decodeAhead();
  // Decodes one stream after the other into slot after slot: first the bytes
  // already read (rest), then the file from where it was left (at its end
  // when inputEnded).
  void decodeStream(std::vector<unsigned char> rest, bool inputEnded);
  // The same in steps: decoding starts from rest, then each fillSlot()
  // decodes the next slot's bytes; true when nothing follows them.
  void beginStream(std::vector<unsigned char> rest, bool inputEnded);
  bool fillSlot(Slot& slot);
  // The decoding thread publishes slot published_ % n, filled.
  void publish(Slot& slot);
  // Decoding thread side: when released_ is below needed, waits until it
  // reaches wanted (at least needed); false when stopped.
  bool waitReleased(size_t needed, size_t wanted);
  // The caller's slot, released_ % n, once it is filled; and its release.
  Slot& held();
  void release(Slot& slot);
  // While the caller waits for its slot: makes it itself when it can (the
  // lock held on entry and exit); false when it cannot.
  virtual bool makeWhileWaiting(std::unique_lock<std::mutex>&) { return false; }
  // The thread ends, and whoever waits for a slot stops waiting.
  void stopAll();
  // stopAll(), and the thread joined: a derived source calls it first in its
  // destructor, as the thread runs its code.
  void finish();

  std::string head_;
  std::unique_ptr<Decoder> decoder_;
  // Where the decoding stands between two slots: the compressed bytes in
  // hand, taken first from rest, then from the file.
  struct DecodeState {
    std::vector<unsigned char> rest;
    size_t restAt = 0;
    bool inputEnded = false;
    std::unique_ptr<unsigned char[]> inBuf;  // read into before it is read: not cleared
    size_t inCap = 0;
    const unsigned char* in = nullptr;
    size_t inLen = 0;
    bool readError = false;
    std::string readWhy;  // why the file could not be read
  };
  DecodeState decode_;
  SourceSizes sizes_;
  // Huge pages pay for the buffers only when many bytes pass through them:
  // a small file's buffers come from the heap, where the next file reuses them.
  bool hugeBuffers_;
  std::vector<Slot> slots_;
  PageBuffer slotMemory_;    // every slot's data, one after the other
  PageBuffer packedMemory_;  // every slot's packed members (BGZF)
  std::mutex mu_;
  std::condition_variable readyCv_, freedCv_;
  size_t published_ = 0, released_ = 0;
  bool stop_ = false;
  // The decoding thread waits for released_ to reach this (0: it does not
  // wait); the caller wakes it only then.
  size_t releaseWanted_ = 0;
  // Caller side only: whether slot released_ % n is known to be filled,
  // which saves taking the lock on every read; and the next byte in it.
  bool holding_ = false;
  size_t pos_ = 0;

 private:
  // The held slot with bytes left to hand out (those used up released on
  // the way); null at the end of the data (status 0) or after a failure
  // (status -1, the reason set).
  Slot* slotWithBytes(long& status);
  // Moves the compressed bytes left to inBuf's start and tops it up: from
  // rest while it lasts, then from the file. False on a read error.
  bool refill();
  long readSome(char* buf, size_t cap) override;
  long viewSome(const char*& data) override;

  std::thread worker_;
};
