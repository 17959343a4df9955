#include "io/chunked_lines.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace {

// Bytes after the data that may be read by the row scanner (never used).
constexpr size_t kPadding = 64;
// A line that goes on past its chunk's end is read on in pieces of this size.
constexpr size_t kReadOn = size_t{64} << 10;

// Reads up to n bytes at offset into p; the count, or -1.
long readAt(int fd, char* p, size_t n, uint64_t offset) {
  size_t done = 0;
  while (done < n) {
    const ssize_t got = ::pread(fd, p + done, n - done, static_cast<off_t>(offset + done));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return -1;
    if (got == 0) break;
    done += static_cast<size_t>(got);
  }
  return static_cast<long>(done);
}

}  // namespace

void ChunkedParser::Slot::reserve(size_t n, size_t keep) {
  if (n <= capacity) return;
  const size_t grown = std::max(n, capacity + capacity / 2);
  std::unique_ptr<char[]> more(new char[grown]);
  if (keep > 0) std::memcpy(more.get(), buf.get(), keep);
  buf = std::move(more);
  capacity = grown;
}

ChunkedParser::ChunkedParser(int fd, uint64_t start, uint64_t end, const RowParser& parser,
                             int threads, size_t chunkBytes, size_t maxLine)
    : fd_(fd),
      start_(start),
      end_(std::max(start, end)),
      parser_(parser),
      chunk_(std::max<size_t>(chunkBytes, 1)),
      maxLine_(maxLine),
      chunks_((end_ - start_ + chunk_ - 1) / chunk_) {
  const int n = std::max(threads, 1);
  slots_.resize(static_cast<size_t>(2 * n));
  for (int i = 0; i < n; ++i) workers_.emplace_back(&ChunkedParser::work, this);
}

ChunkedParser::~ChunkedParser() {
  {
    std::lock_guard<std::mutex> lock(mu_);
    stop_ = true;
  }
  changed_.notify_all();
  for (std::thread& t : workers_) t.join();
}

void ChunkedParser::work() {
  const uint64_t ring = slots_.size();
  for (;;) {
    uint64_t k;
    {
      std::unique_lock<std::mutex> lock(mu_);
      // A slot is free once the consumer has moved past its chunk.
      changed_.wait(lock,
                    [&] { return stop_ || nextChunk_ >= chunks_ || nextChunk_ < current_ + ring; });
      if (stop_ || nextChunk_ >= chunks_) return;
      k = nextChunk_++;
    }
    Slot& slot = slots_[k % ring];
    parseChunk(k, slot);
    {
      std::lock_guard<std::mutex> lock(mu_);
      slot.ready = true;
    }
    changed_.notify_all();
  }
}

Stretch* ChunkedParser::next() {
  const uint64_t ring = slots_.size();
  std::unique_lock<std::mutex> lock(mu_);
  if (holding_) {
    slots_[current_ % ring].ready = false;
    ++current_;
    holding_ = false;
    changed_.notify_all();
  }
  if (current_ >= chunks_) return nullptr;
  Slot& slot = slots_[current_ % ring];
  changed_.wait(lock, [&] { return slot.ready; });
  holding_ = true;
  return &slot.stretch;
}

void ChunkedParser::parseChunk(uint64_t k, Slot& slot) {
  Stretch& s = slot.stretch;
  s.clear();
  const uint64_t begin = start_ + k * chunk_;
  const uint64_t end = std::min(begin + chunk_, end_);
  // One byte before the chunk tells whether a line starts at its first byte.
  const uint64_t from = begin > start_ ? begin - 1 : begin;
  size_t have = static_cast<size_t>(end - from);
  // Room for the chunk, and for one piece read on past its end.
  slot.reserve(std::max(have, chunk_ + 1) + kReadOn + kPadding, 0);
  char* buf = slot.buf.get();
  const auto fail = [&] {
    s.failed = true;
    s.why = std::strerror(errno);
  };
  const long got = readAt(fd_, buf, have, from);
  if (got < 0) return fail();
  have = static_cast<size_t>(got);
  // The row scanner may look past a line's end, within the padding.
  std::memset(buf + have, 0, kPadding);
  size_t at = begin - from;  // the first line start in the chunk
  if (begin > start_ && buf[0] != '\n') {
    const void* nl = std::memchr(buf + at, '\n', have - std::min(at, have));
    if (!nl) return;  // no line starts in this chunk
    at = static_cast<size_t>(static_cast<const char*>(nl) - buf) + 1;
  }
  const size_t chunkEnd = static_cast<size_t>(end - from);  // lines must start before it
  uint64_t fileOffset = from;
  int64_t lineNo = 0;
  while (at < chunkEnd && at < have) {
    // The lines that end within what was read, then one that goes on past it.
    const char* stop = parser_.addLines(buf + at, buf + have, buf + chunkEnd, buf + have + kPadding,
                                        maxLine_, lineNo, s);
    if (!stop) return;
    at = static_cast<size_t>(stop - buf);
    if (at >= chunkEnd || at >= have) break;
    size_t scanned = at;
    const char* nl = nullptr;
    for (;;) {
      nl = static_cast<const char*>(std::memchr(buf + scanned, '\n', have - scanned));
      if (nl || fileOffset + have >= end_) break;
      if (have - at > maxLine_) break;
      // The line goes on past what was read: read on.
      scanned = have;
      slot.reserve(have + kReadOn + kPadding, have);
      buf = slot.buf.get();
      const long more = readAt(fd_, buf + have, kReadOn, fileOffset + have);
      if (more < 0) return fail();
      if (more == 0) break;
      have += static_cast<size_t>(more);
      std::memset(buf + have, 0, kPadding);
    }
    if (!parser_.addLine(buf + at, nl ? nl : buf + have, nl != nullptr, ++lineNo, maxLine_,
                         buf + have + kPadding, s))
      return;
    at = nl ? static_cast<size_t>(nl - buf) + 1 : have;
  }
  (void)fileOffset;
  s.lines = lineNo;
}

DecodedLines::DecodedLines(ByteSource& src, std::string_view unread, const RowParser& parser,
                           size_t maxLine)
    : src_(src),
      unread_(unread),
      parser_(parser),
      maxLine_(std::max<size_t>(maxLine, 1)),
      ring_(sourceBuffers(src)) {
  workSet_ = setDecodedWork(src_, this);
}

DecodedLines::~DecodedLines() {
  if (workSet_) setDecodedWork(src_, nullptr);
}

void DecodedLines::decoded(uint64_t index, const char* data, size_t size) {
  parseInner(data, size, ring_[index % ring_.size()]);
}

void DecodedLines::parseInner(const char* data, size_t size, Inner& inner) const {
  Stretch& s = inner.stretch;
  s.clear();
  const char* end = data + size;
  const char* nl = static_cast<const char*>(std::memchr(data, '\n', size));
  inner.newline = nl != nullptr;
  inner.headEnd = inner.tailStart = size;
  if (!nl) return;
  inner.headEnd = static_cast<size_t>(nl - data);
  int64_t lineNo = 0;
  const char* b = parser_.addLines(nl + 1, end, end, end + kDecodedPadding, maxLine_, lineNo, s);
  if (!b) return;
  inner.tailStart = static_cast<size_t>(b - data);
  s.lines = lineNo;
}

Stretch* DecodedLines::next() {
  for (;;) {
    if (queuePos_ < queue_.size()) return queue_[queuePos_++];
    if (ended_) return nullptr;
    queue_.clear();
    queuePos_ = 0;
    take();
  }
}

// The stretch of the line held in carry_ (joined across buffers, or the last
// line): line number 1 of its stretch; with one carriage return before its
// line feed removed when it had one.
Stretch& DecodedLines::lineStretch(Stretch& s, bool hadLineFeed) {
  s.clear();
  const size_t length = carry_.size();
  carry_.append(kDecodedPadding, '\0');
  // Its length was checked against the limit as it was joined.
  parser_.addLine(carry_.data(), carry_.data() + length, hadLineFeed, 1, length,
                  carry_.data() + carry_.size(), s);
  s.lines = 1;
  return s;
}

void DecodedLines::tooLong() {
  Stretch& s = edges_[0];
  s.clear();
  s.tooLong = 1;
  queue_.push_back(&s);
  ended_ = true;
}

void DecodedLines::take() {
  DecodedPiece p;
  if (!unreadTaken_) {
    unreadTaken_ = true;
    p.data = unread_.data();
    p.size = unread_.size();
  } else {
    nextDecoded(src_, p);
  }
  Inner* in = &own_;
  if (p.worked) {
    in = &ring_[p.index % ring_.size()];
  } else {
    parseInner(p.data, p.size, own_);
  }
  if (in->newline) {
    // The line that ends at the buffer's first line feed.
    if (carry_.size() + in->headEnd > maxLine_) return tooLong();
    carry_.append(p.data, in->headEnd);
    queue_.push_back(&lineStretch(edges_[0], true));
    queue_.push_back(&in->stretch);
    if (in->stretch.tooLong) {
      ended_ = true;
      return;
    }
    carry_.assign(p.data + in->tailStart, p.size - in->tailStart);
  } else {
    if (carry_.size() + p.size > maxLine_) return tooLong();
    carry_.append(p.data, p.size);
  }
  if (!p.last) return;
  ended_ = true;
  if (p.failed) {
    // The lines before the error are out; an unfinished one is not.
    Stretch& s = edges_[1];
    s.clear();
    s.failed = true;
    s.why = sourceError(src_);
    queue_.push_back(&s);
  } else if (!carry_.empty()) {
    queue_.push_back(&lineStretch(edges_[1], false));
  }
}
