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
#include <thread>
#include <vector>

#include "io/row_parser.h"

class ChunkedParser {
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
  Stretch* next();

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
