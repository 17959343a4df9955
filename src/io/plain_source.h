// An uncompressed input. A regular file is read again at any offset, so its
// rest can be read in chunks by several threads at once.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "io/source.h"
#include "io/source_sizes.h"

class PlainSource final : public ByteSource, private PieceSource {
 public:
  // The first bytes of fd, already read to tell the format, come first.
  PlainSource(int fd, std::string head, const SourceSizes& sizes);

  bool inPieces() const override;
  PieceSource* pieces() override;

 private:
  long readSome(char* buf, size_t cap) override;

  size_t slots() const override { return chunks_.size(); }
  size_t threads() const override { return static_cast<size_t>(sizes_.threads); }
  bool take(Piece& piece) override;
  void release(uint64_t index) override;
  void stop() override;
  // Reads chunk k into its buffer.
  void readChunk(uint64_t k, Piece& piece);

  std::string head_;
  size_t headPos_ = 0;
  uint64_t given_ = 0;  // bytes handed out by read()
  SourceSizes sizes_;
  bool regular_ = false;
  uint64_t size_ = 0;  // of a regular file

  // Chunk k covers the bytes from start_ + k * chunkBytes, into buffer
  // k % chunks_.size(); a buffer is free again once the caller has released
  // its chunk.
  struct Chunk {
    // Allocated once at the chunk size, never cleared: fresh pages cost a
    // fault each.
    std::unique_ptr<char[]> buf;
  };
  std::vector<Chunk> chunks_;
  uint64_t start_ = 0, count_ = 0;
  std::mutex mu_;
  std::condition_variable freed_;
  uint64_t next_ = 0;      // the next chunk to take
  uint64_t released_ = 0;  // chunks released
  bool stop_ = false;
};
