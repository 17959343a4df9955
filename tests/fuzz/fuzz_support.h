// Shared pieces of the fuzz targets: a failed check that stops the run with
// its reason, the input as a file, bytes taken one field at a time, and the
// documented fate of a p-value text computed the plain way.
#pragma once

#include <sys/mman.h>
#include <unistd.h>

#include <cfloat>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "base/numtext.h"
#include "io/pvalue.h"

// A finding: print why (with the text involved) and abort, so that libFuzzer
// keeps the input.
[[noreturn]] inline void fuzzFail(const char* file, int line, const std::string& what) {
  std::fprintf(stderr, "\n%s:%d: check failed: %s\n", file, line, what.c_str());
  std::fflush(stderr);
  std::abort();
}
#define FUZZ_CHECK(cond, what)                                                       \
  do {                                                                               \
    if (!(cond)) fuzzFail(__FILE__, __LINE__, #cond + std::string(" -- ") + (what)); \
  } while (0)

// Text for messages: printable bytes as they are, others escaped.
inline std::string shown(std::string_view s) {
  std::string out = "\"";
  for (unsigned char c : s) {
    if (c >= 0x20 && c < 0x7f && c != '"' && c != '\\') {
      out += static_cast<char>(c);
    } else {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\x%02x", c);
      out += buf;
    }
  }
  return out + "\"";
}

inline std::string bitsOf(double x) {
  char buf[64];
  uint64_t u;
  std::memcpy(&u, &x, sizeof u);
  std::snprintf(buf, sizeof buf, "%.17g (%016llx)", x, static_cast<unsigned long long>(u));
  return buf;
}

inline bool sameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Takes fields from the front of the input; past its end every field is 0.
class ByteCursor {
 public:
  ByteCursor(const uint8_t* data, size_t size) : p_(data), n_(size) {}
  uint8_t u8() {
    if (n_ == 0) return 0;
    --n_;
    return *p_++;
  }
  uint16_t u16() { return static_cast<uint16_t>(u8() | u8() << 8); }
  uint32_t u32() { return u16() | static_cast<uint32_t>(u16()) << 16; }
  uint64_t u64() { return u32() | static_cast<uint64_t>(u32()) << 32; }
  double real() {
    const uint64_t u = u64();
    double x;
    std::memcpy(&x, &u, sizeof x);
    return x;
  }
  size_t left() const { return n_; }
  std::string_view rest() {
    std::string_view r(reinterpret_cast<const char*>(p_), n_);
    p_ += n_;
    n_ = 0;
    return r;
  }

 private:
  const uint8_t* p_;
  size_t n_;
};

// The input as a file the product can open by name: an anonymous memory file
// reached through /proc/self/fd, gone when closed.
class MemFile {
 public:
  explicit MemFile(std::string_view bytes) {
    fd_ = memfd_create("fuzz-input", MFD_CLOEXEC);
    if (fd_ < 0) fuzzFail(__FILE__, __LINE__, "memfd_create failed");
    for (size_t done = 0; done < bytes.size();) {
      const ssize_t k = ::write(fd_, bytes.data() + done, bytes.size() - done);
      if (k <= 0) fuzzFail(__FILE__, __LINE__, "write to the memory file failed");
      done += static_cast<size_t>(k);
    }
    path_ = "/proc/self/fd/" + std::to_string(fd_);
  }
  ~MemFile() { ::close(fd_); }
  MemFile(const MemFile&) = delete;
  MemFile& operator=(const MemFile&) = delete;
  const std::string& path() const { return path_; }

 private:
  int fd_ = -1;
  std::string path_;
};

// What the reader must make of a p-value text, from the general conversion
// alone: no screen, no fast path.
inline PValueFate expectedPValueFate(std::string_view text, double inlimit, bool log10p,
                                     double& strength) {
  double v = 0.0;
  const bool converts = parseDouble(text, v);
  if (log10p) {
    if (!converts || std::isnan(v) || v == HUGE_VAL) return PValueFate::Unusable;
    if (!(v >= -std::log10(inlimit))) return PValueFate::AboveLimit;
    strength = v > 0 ? v : 0.0;
    return PValueFate::Kept;
  }
  // Below the double range the text still holds the strength.
  if (!converts || v == 0.0)
    return strengthBelowRange(text, strength) ? PValueFate::Kept : PValueFate::Unusable;
  if (!(v > 0)) return PValueFate::Unusable;
  if (v > inlimit) return PValueFate::AboveLimit;
  if (!(v < DBL_MIN && strengthBelowRange(text, strength))) strength = -std::log10(v);
  return PValueFate::Kept;
}

inline const char* fateName(PValueFate f) {
  switch (f) {
    case PValueFate::Kept:
      return "kept";
    case PValueFate::Unusable:
      return "unusable";
    case PValueFate::AboveLimit:
      return "above";
  }
  return "?";
}
