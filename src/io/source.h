// The bytes of one input file. The format (plain, gzip/bgzip, zstd) is
// chosen by the file's first bytes, never by its name, and picks the kind of
// source: a plain file, a streaming decoder, or BGZF members inflated apart.
//
// Every source is read from the start through read(). A source that can be
// read by several threads at once (a plain file in chunks, BGZF in its
// inflated buffers) then hands out the rest as pieces (pieces()).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "io/decompress.h"

class ThreadStarter;

// Bytes after the end of the data handed out that may be read (their
// contents mean nothing): a row scanner can then look at whole blocks past a
// short line's end.
inline constexpr size_t kReadPadding = 64;

// A stretch of a source's bytes, numbered from 0 in the source's order from
// the first piece on; the kReadPadding bytes after them may be read.
struct Piece {
  const char* data = nullptr;
  size_t size = 0;
  uint64_t index = 0;
  bool last = false;    // nothing follows
  bool failed = false;  // and the input ended in an error after these bytes
  std::string why;      // the reason of the failure
};

// Pieces for several threads: each takes the next piece in order and makes
// its bytes itself (reads or inflates them), so that pieces are made side by
// side; the one caller that uses them in order hands them back.
class PieceSource {
 public:
  virtual ~PieceSource() = default;
  // Pieces k and k + slots() are never out at the same time.
  virtual size_t slots() const = 0;
  // The most threads the source has buffers for; fewer than asked when the
  // memory for as many could not be had (threadsCut()).
  virtual size_t threads() const = 0;
  virtual bool threadsCut() const { return false; }
  // The next piece, made; waits until one can be taken. False once the last
  // one has been taken, or after stop().
  virtual bool take(Piece& piece) = 0;
  // The oldest piece out, done with: its memory is used again.
  virtual void release(uint64_t index) = 0;
  // Ends every take, now and later.
  virtual void stop() = 0;
};

class ByteSource {
 public:
  virtual ~ByteSource();
  ByteSource(const ByteSource&) = delete;
  ByteSource& operator=(const ByteSource&) = delete;

  // Copies up to cap bytes into buf. Returns the count, 0 at the end of the
  // data, -1 when the file cannot be read or decoded (truncated, corrupt).
  long read(char* buf, size_t cap);

  // Whether readInPlace() gives the bytes where the source decoded them.
  virtual bool inPlace() const { return false; }
  // Where inPlace(): the next bytes as the source holds them, for a caller
  // that has no use for a copy. The count, 0 at the end of the data, -1 when
  // the file cannot be read or decoded (as read()); data stays valid, with
  // kReadPadding bytes after it that may be read, until the next call of
  // either read.
  long readInPlace(const char*& data) {
    if (failed_) return -1;
    return viewSome(data);
  }

  // Whether pieces() is likely to be given: the caller then reads only a
  // little through read().
  virtual bool inPieces() const { return false; }
  // The bytes after those read so far, in pieces for several threads (read()
  // is not used any more); nullptr when this source is read by one thread.
  // Owned by the source.
  virtual PieceSource* pieces() { return nullptr; }

  // Why the source failed (empty while it has not). Set before the failure
  // is seen through read() or a piece.
  const std::string& error() const { return why_; }
  // The format recognised from the first bytes.
  InputFormat format() const { return format_; }
  // Compressed in a format this build has no decoder for.
  bool lacksDecoder() const { return noDecoder_; }
  // The source's decoding thread was refused: the reader decodes as it
  // reads, and a BGZF file is read as a stream.
  bool threadRefused() const { return threadRefused_; }

 protected:
  ByteSource(int fd, InputFormat format) : fd_(fd), format_(format) {}
  // read(), while nothing has failed.
  virtual long readSome(char* buf, size_t cap) = 0;
  // readInPlace(), while nothing has failed; only called where inPlace().
  virtual long viewSome(const char*& /*data*/) { return -1; }
  // The source fails for good, for this reason.
  void fail(std::string why) {
    why_ = std::move(why);
    failed_ = true;
  }

  int fd_;
  InputFormat format_;
  bool failed_ = false;
  bool noDecoder_ = false;
  bool threadRefused_ = false;
  std::string why_;
};

using ByteSourcePtr = std::unique_ptr<ByteSource>;

// nullptr when the file cannot be opened (errno tells why). A plain file or
// a BGZF file is read in pieces by that many threads.
ByteSourcePtr openSource(const std::string& path, int threads = 1);
// Standard input, plain or compressed as a file would be; a decoding thread
// is started by starter (the system when null).
ByteSourcePtr openStandardInput(const ThreadStarter* starter = nullptr);

// Reads from fd, retrying when interrupted: the count, or -1.
long readFd(int fd, void* buf, size_t cap);
// The whole of a small regular file as it is (no decoding); false when it
// cannot be opened or read, or is not a regular file.
bool readWholeFile(const std::string& path, std::string& text);
