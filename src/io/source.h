// A byte stream over one input file. The format (plain, gzip/bgzip, zstd) is
// chosen by the file's first bytes, never by its name.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "io/decompress.h"

struct ByteSource;

struct ByteSourceDeleter {
  void operator()(ByteSource* s) const;
};
using ByteSourcePtr = std::unique_ptr<ByteSource, ByteSourceDeleter>;

// nullptr when the file cannot be opened (errno tells why). A BGZF file is
// inflated by that many threads side by side.
ByteSourcePtr openSource(const std::string& path, int inflaters = 1);
// Standard input, plain or compressed as a file would be.
ByteSourcePtr openStandardInput();

// Why the source failed (empty while it has not).
const std::string& sourceError(const ByteSource& src);
// The format recognised from the first bytes.
InputFormat sourceFormat(const ByteSource& src);

// Compressed in a format this build has no decoder for.
bool sourceLacksDecoder(const ByteSource& src);

// An uncompressed regular file, which can be read again at any offset: its
// descriptor (still the source's) and size.
bool sourceIsPlainFile(const ByteSource& src, int& fd, uint64_t& size);

// Work on the decoded bytes of a BGZF file whose members are inflated side
// by side, done by the inflating threads before the bytes are handed out.
class DecodedWork {
 public:
  virtual ~DecodedWork() = default;
  // Buffer `index` (counted from 0) holds [data, data + size); the
  // kDecodedPadding bytes after them are zero and may be read.
  virtual void decoded(uint64_t index, const char* data, size_t size) = 0;
};
inline constexpr size_t kDecodedPadding = 64;

// The buffers decoded from now on go to work (nullptr: none; returns once no
// thread is in the old work). False when the source inflates nothing side by
// side.
bool setDecodedWork(ByteSource& src, DecodedWork* work);
// Whether the source's first bytes may start a BGZF file that it will inflate
// side by side (gzip whose first member has only the extra-field flag).
bool sourceLooksSideBySide(const ByteSource& src);
// The number of buffers between the decoding threads and the caller.
size_t sourceBuffers(const ByteSource& src);

// Decoded bytes handed out a buffer at a time, for a caller that reads them
// in place: the rest of the buffer readSource was reading, then buffer after
// buffer. Valid until the next call; readSource is not used any more.
struct DecodedPiece {
  const char* data = nullptr;  // kDecodedPadding readable bytes follow
  size_t size = 0;
  uint64_t index = 0;   // the buffer's number, as given to DecodedWork
  bool worked = false;  // the work has seen exactly these bytes
  bool last = false;    // nothing follows (then repeated, empty)
  bool failed = false;  // and the input ended in an error after these bytes
};
void nextDecoded(ByteSource& src, DecodedPiece& piece);

// Copies up to cap bytes into buf. Returns the count, 0 at the end of the
// data, -1 when the file cannot be read or decoded (truncated, corrupt).
long readSource(ByteSource& src, char* buf, size_t cap);
