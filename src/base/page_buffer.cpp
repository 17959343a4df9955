#include "base/page_buffer.h"

#include <sys/mman.h>

#include <cstdint>
#include <new>
#include <utility>

namespace {

constexpr size_t kHugePage = size_t{2} << 20;

}  // namespace

PageBuffer::PageBuffer(size_t bytes, bool huge) {
  if (bytes == 0) return;
  if (!huge || bytes < kHugePage / 2) {
    data_ = new unsigned char[bytes];
    size_ = bytes;
    return;
  }
  // Rounded up to whole huge pages, and mapped one huge page larger so that
  // the buffer can start on a huge-page boundary.
  const size_t size = (bytes + kHugePage - 1) / kHugePage * kHugePage;
  const size_t mapBytes = size + kHugePage;
  void* map = ::mmap(nullptr, mapBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (map == MAP_FAILED) throw std::bad_alloc();
  const uintptr_t at = (reinterpret_cast<uintptr_t>(map) + kHugePage - 1) / kHugePage * kHugePage;
  map_ = map;
  mapBytes_ = mapBytes;
  data_ = reinterpret_cast<unsigned char*>(at);
  size_ = size;
#ifdef MADV_HUGEPAGE
  // Only advice: without huge pages the buffer works the same.
  ::madvise(data_, size_, MADV_HUGEPAGE);
#endif
}

PageBuffer::~PageBuffer() { free(); }

PageBuffer::PageBuffer(PageBuffer&& other) noexcept
    : map_(std::exchange(other.map_, nullptr)),
      mapBytes_(std::exchange(other.mapBytes_, 0)),
      data_(std::exchange(other.data_, nullptr)),
      size_(std::exchange(other.size_, 0)) {}

PageBuffer& PageBuffer::operator=(PageBuffer&& other) noexcept {
  if (this != &other) {
    free();
    map_ = std::exchange(other.map_, nullptr);
    mapBytes_ = std::exchange(other.mapBytes_, 0);
    data_ = std::exchange(other.data_, nullptr);
    size_ = std::exchange(other.size_, 0);
  }
  return *this;
}

void PageBuffer::free() {
  if (map_)
    ::munmap(map_, mapBytes_);
  else
    delete[] data_;
  map_ = nullptr;
  mapBytes_ = 0;
  data_ = nullptr;
  size_ = 0;
}
