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

// Copies up to cap bytes into buf. Returns the count, 0 at the end of the
// data, -1 when the file cannot be read or decoded (truncated, corrupt).
long readSource(ByteSource& src, char* buf, size_t cap);
