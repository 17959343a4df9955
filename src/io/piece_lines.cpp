#include "io/piece_lines.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "base/thread_start.h"
#include "io/line_rules.h"

PieceLines::PieceLines(PieceSource& source, std::string_view unread, const RowParser& parser,
                       size_t maxLine, int threads, const ThreadStarter* starter)
    : src_(source),
      unread_(unread),
      parser_(parser),
      maxLine_(std::max<size_t>(maxLine, 1)),
      ring_(source.slots()),
      starter_(starter),
      wanted_(static_cast<size_t>(std::max(threads, 1))),
      most_(std::min(wanted_, std::max<size_t>(source.threads(), 1))) {
  addThread();
  callerMakes_ = workers_.empty();
}

PieceLines::~PieceLines() {
  src_.stop();
  {
    std::lock_guard<std::mutex> lock(startMu_);
    closing_ = true;
  }
  for (std::thread& t : workers_) t.join();
}

void PieceLines::addThread() {
  std::lock_guard<std::mutex> lock(startMu_);
  if (closing_ || refused_ || workers_.size() >= most_) return;
  std::thread t;
  if (!startThread(starter_, t, [this] { work(); })) {
    refused_ = true;
    return;
  }
  workers_.push_back(std::move(t));
}

size_t PieceLines::threadsStarted() {
  std::lock_guard<std::mutex> lock(startMu_);
  return workers_.size();
}

bool PieceLines::threadRefused() {
  std::lock_guard<std::mutex> lock(startMu_);
  // Fewer buffers than wanted matter only when they kept threads from being started.
  return refused_ || (src_.threadsCut() && workers_.size() >= most_);
}

void PieceLines::make(Piece& p) {
  Inner& inner = ring_[p.index % ring_.size()];
  inner.piece = std::move(p);
  parseInner(inner.piece, inner);
  {
    std::lock_guard<std::mutex> lock(mu_);
    inner.ready = true;
  }
  parsed_.notify_all();
}

void PieceLines::work() {
  for (;;) {
    Piece p;
    if (!src_.take(p)) return;
    // Another piece may follow, which this thread leaves to a new one.
    if (!p.last) addThread();
    make(p);
  }
}

void PieceLines::parseInner(const Piece& piece, Inner& inner) const {
  Stretch& s = inner.stretch;
  s.clear();
  const char* data = piece.data;
  const size_t size = piece.size;
  const char* end = data + size;
  const char* nl = static_cast<const char*>(std::memchr(data, '\n', size));
  inner.newline = nl != nullptr;
  inner.headEnd = inner.tailStart = size;
  if (!nl) return;
  inner.headEnd = static_cast<size_t>(nl - data);
  int64_t lineNo = 0;
  const char* b = parser_.addLines(nl + 1, end, end, end + kReadPadding, maxLine_, lineNo, s);
  if (!b) return;
  inner.tailStart = static_cast<size_t>(b - data);
  s.lines = lineNo;
}

PieceLines::Inner& PieceLines::nextPiece() {
  if (holding_) {
    {
      std::lock_guard<std::mutex> lock(mu_);
      ring_[current_ % ring_.size()].ready = false;
    }
    src_.release(current_);
    ++current_;
    holding_ = false;
  }
  Inner& want = ring_[current_ % ring_.size()];
  if (callerMakes_) {
    // Pieces are asked for in order, and none after the last.
    Piece p;
    if (!src_.take(p)) {
      p = Piece{};
      p.index = current_;
      p.last = p.failed = true;
      p.why = "the input could not be read on";
    }
    make(p);
  }
  std::unique_lock<std::mutex> lock(mu_);
  parsed_.wait(lock, [&] { return want.ready; });
  holding_ = true;
  return want;
}

Stretch* PieceLines::next() {
  for (;;) {
    if (queuePos_ < queue_.size()) return queue_[queuePos_++];
    if (ended_) return nullptr;
    queue_.clear();
    queuePos_ = 0;
    take();
  }
}

// The stretch of the line held in carry_ (joined across pieces, or the last
// line): line number 1 of its stretch, cut as the parser cuts every line.
Stretch& PieceLines::lineStretch(Stretch& s, bool hadLineFeed) {
  s.clear();
  const size_t length = carry_.size();
  carry_.append(kReadPadding, '\0');
  // Its length was checked against the limit as it was joined.
  parser_.addLine(carry_.data(), carry_.data() + length, hadLineFeed, 1, length,
                  carry_.data() + carry_.size(), s);
  s.lines = 1;
  return s;
}

void PieceLines::tooLong() {
  Stretch& s = edges_[0];
  s.clear();
  s.tooLong = 1;
  queue_.push_back(&s);
  ended_ = true;
}

void PieceLines::take() {
  Inner* in = &own_;
  if (!unreadTaken_) {
    unreadTaken_ = true;
    own_.piece = Piece{};
    own_.piece.data = unread_.data();
    own_.piece.size = unread_.size();
    parseInner(own_.piece, own_);
  } else {
    in = &nextPiece();
  }
  const Piece& p = in->piece;
  if (in->newline) {
    // The line that ends at the piece's first line feed.
    if (lineTooLong(carry_.size() + in->headEnd, maxLine_)) return tooLong();
    carry_.append(p.data, in->headEnd);
    queue_.push_back(&lineStretch(edges_[0], true));
    queue_.push_back(&in->stretch);
    if (in->stretch.tooLong) {
      ended_ = true;
      return;
    }
    carry_.assign(p.data + in->tailStart, p.size - in->tailStart);
  } else {
    if (lineTooLong(carry_.size() + p.size, maxLine_)) return tooLong();
    carry_.append(p.data, p.size);
  }
  if (!p.last) return;
  ended_ = true;
  if (p.failed) {
    // The lines before the error are out; an unfinished one is not.
    Stretch& s = edges_[1];
    s.clear();
    s.failed = true;
    s.why = p.why;
    queue_.push_back(&s);
  } else if (!carry_.empty()) {
    queue_.push_back(&lineStretch(edges_[1], false));
  }
}
