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
  // Threads that inflate the members of a BGZF file side by side; with one,
  // BGZF is read like any gzip file.
  int inflaters = 1;
};

ByteSourcePtr openSourceSized(const std::string& path, const SourceSizes& sizes);
