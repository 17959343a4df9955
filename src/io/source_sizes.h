// Buffer sizes of a byte source. The defaults suit large inputs; tests shrink
// them to drive every buffer boundary with small files.
#pragma once

#include <cstddef>
#include <string>

#include "io/source.h"

struct SourceSizes {
  size_t readBlock = size_t{1} << 20;  // compressed bytes per read()
  size_t slotBytes = size_t{1} << 20;  // decoded bytes per hand-over buffer
  size_t slots = 3;                    // hand-over buffers between the threads
  // Threads that read the source in pieces side by side: a plain file in
  // chunks, the members of a BGZF file inflated apart. With one, BGZF is read
  // like any gzip file.
  int threads = 1;
  size_t chunkBytes = size_t{1} << 20;  // bytes of a plain file per piece
};

ByteSourcePtr openSourceSized(const std::string& path, const SourceSizes& sizes);
