// Working buffers of a few MiB that are written over and over (decoded and
// compressed bytes): mapped on their own and marked for huge pages where the
// system offers them, which saves a page fault per 4 KiB on first use and
// most address-translation misses after.
#pragma once

#include <cstddef>

class PageBuffer {
 public:
  PageBuffer() = default;
  // At least bytes bytes, not cleared. Without huge, from the ordinary heap:
  // for buffers used briefly, which the next one may then reuse. Throws
  // std::bad_alloc when the memory cannot be had.
  explicit PageBuffer(size_t bytes, bool huge = true);
  ~PageBuffer();
  PageBuffer(PageBuffer&& other) noexcept;
  PageBuffer& operator=(PageBuffer&& other) noexcept;
  PageBuffer(const PageBuffer&) = delete;
  PageBuffer& operator=(const PageBuffer&) = delete;

  unsigned char* data() const { return data_; }
  size_t size() const { return size_; }

 private:
  void free();
  void* map_ = nullptr;  // the mapping, for its release
  size_t mapBytes_ = 0;
  unsigned char* data_ = nullptr;
  size_t size_ = 0;
};
