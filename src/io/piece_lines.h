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

class PieceLines {
 public:
  // unread: bytes already taken from the source but not parsed, starting a
  // line (kReadPadding readable bytes after them); then the pieces of
  // source, taken by that many threads.
  // The source and the parser must outlive this object.
  PieceLines(PieceSource& source, std::string_view unread, const RowParser& parser, size_t maxLine,
             int threads);
  ~PieceLines();
  PieceLines(const PieceLines&) = delete;
  PieceLines& operator=(const PieceLines&) = delete;

  // The next stretch, valid until the next call; nullptr after the last.
  // In file order: the line joined across a piece's start, then the piece's
  // inner lines, and at the end a last line without a line feed.
  Stretch* next();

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
  std::vector<std::thread> workers_;

  std::string carry_;  // the line that goes on into the next piece
  Stretch edges_[2];   // the joined line, the last line
  std::vector<Stretch*> queue_;
  size_t queuePos_ = 0;
  bool unreadTaken_ = false;
  bool ended_ = false;
};
