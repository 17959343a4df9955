// The lines of a plain file from a byte offset on, parsed in chunks on
// several threads and handed out in file order: each chunk holds the lines
// that start in it, so a line that crosses a chunk's end belongs to the
// chunk it starts in. Memory stays a few chunks per thread whatever the
// file's size.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "io/row_parser.h"
#include "io/source.h"

// Stretches of parsed lines in file order.
class StretchSource {
 public:
  virtual ~StretchSource() = default;
  // The next stretch, valid until the next call; nullptr after the last.
  virtual Stretch* next() = 0;
};

class ChunkedParser final : public StretchSource {
 public:
  // Lines of the file open at fd (read with pread, not owned) from byte
  // start to byte end; chunkBytes per chunk; lines longer than maxLine stop
  // the parsing.
  ChunkedParser(int fd, uint64_t start, uint64_t end, const RowParser& parser, int threads,
                size_t chunkBytes, size_t maxLine);
  ~ChunkedParser();
  ChunkedParser(const ChunkedParser&) = delete;
  ChunkedParser& operator=(const ChunkedParser&) = delete;

  // The next chunk's rows, in file order, valid until the next call; nullptr
  // after the last chunk.
  Stretch* next() override;

 private:
  struct Slot {
    Stretch stretch;
    // The chunk's bytes; allocated once at the chunk size (and a line's
    // reading on), never cleared: fresh pages cost a fault each.
    std::unique_ptr<char[]> buf;
    size_t capacity = 0;
    bool ready = false;
    // Room for at least n bytes, keeping the first keep.
    void reserve(size_t n, size_t keep);
  };
  void work();
  void parseChunk(uint64_t k, Slot& slot);

  int fd_;
  uint64_t start_, end_;
  const RowParser& parser_;
  size_t chunk_, maxLine_;
  uint64_t chunks_;
  std::vector<Slot> slots_;
  std::mutex mu_;
  std::condition_variable changed_;
  uint64_t nextChunk_ = 0;  // the next chunk a worker takes
  uint64_t current_ = 0;    // the chunk handed out (or about to be)
  bool holding_ = false;    // the consumer holds slot current_
  bool stop_ = false;
  std::vector<std::thread> workers_;
};

// The lines of a source whose buffers are decoded side by side (BGZF): the
// lines that lie wholly inside a buffer are parsed by the thread that
// inflated it; the line that runs from one buffer into the next is joined
// and parsed here, as are the buffers decoded before the work was handed
// over (and the bytes the header's reading left unread).
class DecodedLines final : public StretchSource, public DecodedWork {
 public:
  // unread: bytes already taken from src but not parsed, starting a line
  // (kDecodedPadding readable bytes after them). The parser must outlive
  // this object.
  DecodedLines(ByteSource& src, std::string_view unread, const RowParser& parser, size_t maxLine);
  ~DecodedLines() override;
  // False when the source decodes nothing side by side: then unused.
  bool active() const { return workSet_; }
  DecodedLines(const DecodedLines&) = delete;
  DecodedLines& operator=(const DecodedLines&) = delete;

  // Stretches in file order: the line joined across a buffer's start, then
  // the buffer's inner lines, and at the end a last line without a line feed.
  Stretch* next() override;
  void decoded(uint64_t index, const char* data, size_t size) override;

  // The lines inside one buffer: those after its first line feed that end
  // with a line feed; head: the bytes before the first line feed (all of
  // them when there is none); tail: the bytes after the last one.
  struct Inner {
    Stretch stretch;
    bool newline = false;
    size_t headEnd = 0, tailStart = 0;
  };

 private:
  void parseInner(const char* data, size_t size, Inner& inner) const;
  void take();
  Stretch& lineStretch(Stretch& s, bool hadLineFeed);
  void tooLong();

  ByteSource& src_;
  std::string_view unread_;
  const RowParser& parser_;
  size_t maxLine_;
  bool workSet_ = false;
  std::vector<Inner> ring_;  // by buffer number, for the buffers the inflaters parse
  Inner own_;                // a buffer parsed here
  std::string carry_;        // the line that goes on into the next buffer
  Stretch edges_[2];         // the joined line, the last line
  std::vector<Stretch*> queue_;
  size_t queuePos_ = 0;
  bool unreadTaken_ = false;
  bool ended_ = false;
};
