/*
 * Reads an uncompressed input in one of two ways. As a stream, it hands out the already-read head
 * bytes first and then reads the descriptor. For a regular file read with more than one thread, it
 * serves the rest of the file as numbered chunks read by position. pieces() fixes where the chunks
 * start and how many there are. take() hands out chunk numbers in order, but waits while every
 * buffer still holds a chunk that has not been released. release() and stop() wake those waiters,
 * either to go on or to give up.
 */
#include "io/plain_source.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace {

// Reads up to n bytes at offset into p; the count, or -1.
long readAt(int fd, char* p, size_t n, uint64_t offset) {
  // pread may return fewer bytes than asked, so it is called again from the new offset until n
  // bytes are in, EINTR is retried, and a return of 0 (end of file) ends the loop with a short
  // count.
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

PlainSource::PlainSource(int fd, std::string head, const SourceSizes& sizes)
    : ByteSource(fd, InputFormat::Plain), head_(std::move(head)), sizes_(sizes) {
  struct stat st;
  // Only a regular file gets a size and can be split into pieces, since only it can be read again
  // at any offset.
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
    regular_ = true;
    size_ = static_cast<uint64_t>(st.st_size);
  }
}

long PlainSource::readSome(char* buf, size_t cap) {
  size_t k = 0;
  if (headPos_ < head_.size()) {
    k = std::min(cap, head_.size() - headPos_);
    std::memcpy(buf, head_.data() + headPos_, k);
    headPos_ += k;
    given_ += k;
    // When the head alone fills the buffer, the descriptor is not read, so a call never blocks
    // while bytes are already in hand.
    if (k == cap) return static_cast<long>(k);
  }
  const long got = readFd(fd_, buf + k, cap - k);
  if (got < 0) {
    fail(std::strerror(errno));
    // Head bytes already copied are returned rather than -1, so they are not lost; the failure
    // stays recorded through fail().
    return k > 0 ? static_cast<long>(k) : -1;
  }
  given_ += static_cast<uint64_t>(got);
  return static_cast<long>(k) + got;
}

bool PlainSource::inPieces() const { return regular_ && !failed_ && sizes_.threads > 1; }

PieceSource* PlainSource::pieces() {
  if (!inPieces()) return nullptr;
  const size_t chunk = std::max<size_t>(sizes_.chunkBytes, 1);
  // Chunks begin where stream reading stopped, so bytes already handed out by read() are not read
  // twice.
  start_ = given_;
  // One chunk even when nothing is left, so that the end is a piece too.
  count_ = std::max<uint64_t>((std::max(size_, start_) - start_ + chunk - 1) / chunk, 1);
  // Two buffers a thread, and no more than there are chunks.
  chunks_.resize(
      static_cast<size_t>(std::min<uint64_t>(2 * static_cast<uint64_t>(sizes_.threads), count_)));
  return this;
}

bool PlainSource::take(Piece& piece) {
  uint64_t k;
  {
    std::unique_lock<std::mutex> lock(mu_);
    // The chunk next_ has a free buffer once enough chunks are released: with 4 buffers and 2
    // released, chunks up to number 5 may be taken.
    freed_.wait(lock, [&] { return stop_ || next_ >= count_ || next_ < released_ + slots(); });
    if (stop_ || next_ >= count_) return false;
    k = next_++;
  }
  // The read runs outside the lock, so several threads read their chunks at once.
  readChunk(k, piece);
  return true;
}

void PlainSource::readChunk(uint64_t k, Piece& piece) {
  const size_t chunk = std::max<size_t>(sizes_.chunkBytes, 1);
  Chunk& c = chunks_[k % chunks_.size()];
  if (!c.buf) c.buf.reset(new char[chunk + kReadPadding]);
  const uint64_t from = start_ + k * chunk;
  // Each chunk but the last covers chunkBytes bytes; for example, 10 bytes left with 4-byte chunks
  // gives 3 chunks of 4, 4 and 2 bytes, and with nothing left the single chunk reads 0 bytes.
  const size_t want =
      from < size_ ? static_cast<size_t>(std::min<uint64_t>(chunk, size_ - from)) : 0;
  piece = Piece{};
  piece.index = k;
  piece.data = c.buf.get();
  piece.last = k + 1 == count_;
  const long got = readAt(fd_, c.buf.get(), want, from);
  if (got < 0) {
    piece.why = std::strerror(errno);
    // A read error ends the pieces: the piece carries the message and is marked both failed and
    // last.
    piece.failed = piece.last = true;
    return;
  }
  piece.size = static_cast<size_t>(got);
  // The bytes after the data are zeroed so that a parser may read up to kReadPadding bytes past
  // the end.
  std::memset(c.buf.get() + piece.size, 0, kReadPadding);
}

void PlainSource::release(uint64_t) {
  {
    std::lock_guard<std::mutex> lock(mu_);
    ++released_;
  }
  freed_.notify_all();
}

void PlainSource::stop() {
  {
    std::lock_guard<std::mutex> lock(mu_);
    stop_ = true;
  }
  freed_.notify_all();
}
