#include <signal.h>

#include "app/entry.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace {

// The allocator keeps the memory an input frees for the next one: buffers of
// a few MiB come from one heap instead of fresh mappings, and freed memory is
// not handed back at once. Fresh pages cost a fault each, and with one heap
// per thread an input run beside another got new pages for every input.
void keepFreedMemory() {
#if defined(__GLIBC__)
  mallopt(M_ARENA_MAX, 1);
  mallopt(M_MMAP_THRESHOLD, 32 << 20);
  mallopt(M_TRIM_THRESHOLD, 256 << 20);
#endif
}

// A write past the file size limit (ulimit -f) fails with EFBIG, so that the
// input fails with its message as on a full disk, instead of the signal
// ending the run without a word and leaving its temporary files.
void writesPastTheSizeLimitFail() { ::signal(SIGXFSZ, SIG_IGN); }

}  // namespace

int main(int argc, char** argv) {
  keepFreedMemory();
  writesPastTheSizeLimitFail();
  return runMain(argc, argv);
}
