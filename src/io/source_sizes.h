// Buffer sizes of a byte source. The defaults suit large inputs; tests shrink
// them to drive every buffer boundary with small files.
#pragma once

#include <cstddef>
#include <string>

#include "io/source.h"

class ThreadStarter;

struct SourceSizes {
  size_t readBlock = size_t{1} << 20;  // compressed bytes per read()
  size_t slotBytes = size_t{1} << 20;  // decoded bytes per hand-over buffer
  size_t slots = 3;                    // hand-over buffers between the threads
  // Threads that read the source in pieces side by side: a plain file in
  // chunks, the members of a BGZF file inflated apart. With one, BGZF is read
  // like any gzip file.
  int threads = 1;
  size_t chunkBytes = size_t{1} << 20;  // bytes of a plain file per piece
  // A compressed stream (gzip at one thread, zstd) is decoded by the reader
  // itself as it reads, into slots that stay in its cache, with no thread of
  // its own: for a reader that does little with each byte, where handing
  // the bytes from one core to another costs more than it saves.
  bool decodeInCaller = false;
  // Starts the source's threads; null for the system. A decoding thread
  // that is refused leaves the decoding to the reader (as decodeInCaller),
  // and a BGZF file is then read as a stream.
  const ThreadStarter* threadStarter = nullptr;
};

ByteSourcePtr openSourceSized(const std::string& path, const SourceSizes& sizes);
