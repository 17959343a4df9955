// The lines of a source read in pieces (a plain file's chunks, a BGZF file's
// inflated buffers) by several threads at once. Each thread takes a piece,
// makes it (reads or inflates it) and parses the lines that lie wholly
// inside it; the line that runs from one piece into the next is joined and
// parsed here, by the caller, which hands out the stretches in file order.
// Memory stays a few pieces per thread whatever the file's size.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "io/row_parser.h"
#include "io/source.h"

class ThreadStarter;

class PieceLines {
 public:
  // unread: bytes already taken from the source but not parsed, starting a
  // line (kReadPadding readable bytes after them); then the pieces of
  // source, taken by up to that many threads, started by starter (the
  // system when null). A thread is started only for a piece that no other
  // has taken: never more threads than pieces. When none can be started,
  // the caller of next() makes the pieces itself.
  // The source, the parser and the starter must outlive this object.
  PieceLines(PieceSource& source, std::string_view unread, const RowParser& parser, size_t maxLine,
             int threads, const ThreadStarter* starter = nullptr);
  ~PieceLines();
  PieceLines(const PieceLines&) = delete;
  PieceLines& operator=(const PieceLines&) = delete;

  // The next stretch, valid until the next call; nullptr after the last.
  // In file order: the line joined across a piece's start, then the piece's
  // inner lines, and at the end a last line without a line feed.
  Stretch* next();

  // The threads started so far, and whether one was refused (then no more
  // are started) or the source had buffers for fewer than wanted.
  size_t threadsStarted();
  bool threadRefused();
  // The threads asked for.
  size_t threadsWanted() const { return wanted_; }

  // The lines inside one piece: those after its first line feed that end
  // with a line feed; head: the bytes before the first line feed (all of
  // them when there is none); tail: the bytes after the last one.
  struct Inner {
    Piece piece;
    Stretch stretch;
    bool newline = false;
    size_t headEnd = 0, tailStart = 0;
    bool ready = false;
  };

 private:
  void work();
  // One more thread, while fewer than wanted have been started.
  void addThread();
  // Makes and parses piece p.
  void make(Piece& p);
  void parseInner(const Piece& piece, Inner& inner) const;
  // The next piece in order, once parsed.
  Inner& nextPiece();
  void take();
  Stretch& lineStretch(Stretch& s, bool hadLineFeed);
  void tooLong();

  PieceSource& src_;
  std::string_view unread_;
  const RowParser& parser_;
  size_t maxLine_;
  std::vector<Inner> ring_;  // by piece number
  Inner own_;                // the unread bytes
  std::mutex mu_;
  std::condition_variable parsed_;
  uint64_t current_ = 0;  // the piece handed out next
  bool holding_ = false;  // the stretches of piece current_ are out

  const ThreadStarter* starter_;
  size_t wanted_;
  size_t most_;         // as many as the source has buffers for
  std::mutex startMu_;  // guards the three below
  std::vector<std::thread> workers_;
  bool refused_ = false;  // a thread was refused: no more are started
  bool closing_ = false;  // the destructor joins the threads
  // No thread could be started: the caller makes the pieces (set before any
  // piece is taken).
  bool callerMakes_ = false;

  std::string carry_;  // the line that goes on into the next piece
  Stretch edges_[2];   // the joined line, the last line
  std::vector<Stretch*> queue_;
  size_t queuePos_ = 0;
  bool unreadTaken_ = false;
  bool ended_ = false;
};
