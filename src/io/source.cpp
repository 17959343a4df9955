#include "io/source.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

struct ByteSource {
  int fd = -1;
};

void ByteSourceDeleter::operator()(ByteSource* s) const {
  if (s->fd >= 0) ::close(s->fd);
  delete s;
}

ByteSourcePtr openSource(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return nullptr;
  ByteSourcePtr s(new ByteSource);
  s->fd = fd;
  return s;
}

long readSource(ByteSource& src, char* buf, size_t cap) {
  for (;;) {
    ssize_t n = ::read(src.fd, buf, cap);
    if (n >= 0) return static_cast<long>(n);
    if (errno != EINTR) return -1;
  }
}
