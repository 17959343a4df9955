// Streaming decoders for the compressed input formats, and the choice of
// format from a file's first bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

enum class InputFormat { Plain, Gzip, Zstd };

// "gzip", "zstd" or "plain".
const char* formatName(InputFormat format);

// Bytes needed to tell the formats apart.
constexpr size_t kFormatProbeBytes = 4;

// gzip (bgzip is gzip) by 1f 8b, zstd by its frame magic or a skippable
// frame's (as pzstd writes first); anything else, including a file shorter
// than the magic, is plain text.
InputFormat detectFormat(const unsigned char* head, size_t n);

// Decodes one format, stream after stream (gzip members, zstd frames), as
// the bytes arrive.
struct Decoder {
  virtual ~Decoder() = default;

  // Consumes input and produces output, advancing both. Returns false on
  // invalid data. Returns true when no further progress can be made: the
  // output is full, or more input is needed. Input left unconsumed must be
  // offered again, followed by the next bytes.
  virtual bool run(const unsigned char*& in, size_t& inLen, unsigned char*& out,
                   size_t& outLen) = 0;

  // True between two streams, where the input may end (also in zero bytes
  // after the last one, which are skipped; any other byte after them is
  // invalid data).
  virtual bool atBoundary() const = 0;
};

// nullptr when this build has no decoder for the format.
std::unique_ptr<Decoder> makeDecoder(InputFormat format);

// BGZF, the blocked gzip that bgzip writes: gzip members of at most 64 KiB
// each, whose header's extra field "BC" gives the member's size, so that the
// members can be found without decoding and inflated apart.
inline constexpr size_t kBgzfMaxBlock = size_t{1} << 16;
// The smallest member bgzfMember() takes: its header with the "BC" field,
// and the trailer.
inline constexpr size_t kBgzfMinMember = 26;
// For the bytes at in (n of them): 1 when they start a BGZF member (its size
// in blockSize, its header's in headerSize), 0 when more bytes are needed to
// tell, -1 when they do not.
int bgzfMember(const unsigned char* in, size_t n, size_t& blockSize, size_t& headerSize);
// Inflates one whole BGZF member into out (room for outCap bytes, at least
// kBgzfMaxBlock; more room lets the decoder write without staging), checking
// its CRC and length; the bytes made in outLen. False when damaged.
bool inflateBgzfMember(const unsigned char* member, size_t blockSize, size_t headerSize,
                       unsigned char* out, size_t outCap, size_t& outLen);
